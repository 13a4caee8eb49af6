#include "setup/uDatabaseStatus.h"

#include "core/OrderHost.h"
#include "core/uOrders.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QStatusBar>

namespace DatabaseStatus {

QString LineText(const TdmOrders& module)
{
    if (module.ServerAway())
        return QStringLiteral("The server is not answering: nothing can be read or saved until it answers. Trying "
                              "again every few seconds...");
    if (!module.UsingChosen())
        return QStringLiteral(
            "Working on the orders file of this computer, not on the server chosen: what is "
            "entered now stays in the file until Database, Back to the Server returns to the "
            "server and offers to copy it there.");
    return QString();
}

QString TitleNote(const TdmOrders& module)
{
    if (module.UsingChosen())
        return QString();
    return module.Target().server() ? QStringLiteral("on %1").arg(module.Target().describe())
                                    : QStringLiteral("on the orders file of this computer, not the server");
}

bool OffersServer(const TdmOrders& module)
{
    return module.Chosen().server() && !module.UsingChosen();
}

} // namespace DatabaseStatus

TDatabaseStatus::TDatabaseStatus(TOrderHost& window, QAction* backToServer)
    : QObject(&window), m(window), m_back(backToServer)
{
    m_back->setVisible(false);
    // The data module is made after the window; it is there once the window is shown.
    window.installEventFilter(this);
    attach();
}

void TDatabaseStatus::attach()
{
    if (!dmOrders || m_module == dmOrders)
        return;
    m_module = dmOrders;
    for (auto signal : {&TdmOrders::opened, &TdmOrders::serverAway, &TdmOrders::serverBack})
        connect(dmOrders, signal, this, &TDatabaseStatus::Refresh);
}

bool TDatabaseStatus::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m && event->type() == QEvent::Show)
        Refresh();
    return QObject::eventFilter(watched, event);
}

QString TDatabaseStatus::LineShown() const
{
    return m_line && m.statusBar()->isVisible() ? m_line->text() : QString();
}

void TDatabaseStatus::Refresh()
{
    attach();
    if (!m_module)
        return;
    const QString line = DatabaseStatus::LineText(*m_module);
    if (!m_line && !line.isEmpty()) {
        m_line = new QLabel(m.statusBar());
        m_line->setObjectName(QStringLiteral("lblDatabaseStatus"));
        m_line->setStyleSheet(QStringLiteral("color: #A01010; font-weight: bold;"));
        m_line->setWordWrap(true);
        m.statusBar()->addWidget(m_line, 1);
    }
    if (m_line) {
        m_line->setText(line);
        m_line->setToolTip(line.isEmpty() ? QString()
                                          : QStringLiteral("In use: %1. Chosen in the settings: %2.")
                                                .arg(m_module->Target().describe(), m_module->Chosen().describe()));
        // The line takes room only while it has something to say.
        m.statusBar()->setVisible(!line.isEmpty());
    }
    QString title = m.windowTitle();
    if (!m_note.isEmpty() && title.endsWith(m_note))
        title.chop(m_note.size());
    const QString note = DatabaseStatus::TitleNote(*m_module);
    m_note = note.isEmpty() ? QString() : QStringLiteral(" - ") + note;
    m.setWindowTitle(title + m_note);
    m_back->setVisible(DatabaseStatus::OffersServer(*m_module));
}
