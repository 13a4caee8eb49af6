/*
 * Turns the data module's state into what the main window shows. The three DatabaseStatus
 * functions work out the status line's text, the title's note and whether Back to the Server is
 * offered, and TDatabaseStatus applies them to the window. TDatabaseStatus hooks the global
 * dmOrders lazily, because the module may not exist yet when it is built. Each Refresh first tries
 * to attach, then rewrites the status line, the title's suffix and the action's visibility.
 * TfrmFallbackCopy lists, in sections under a note, what was entered on the file, and reads the
 * list back through Lines.
 */
#include "setup/uDatabaseStatus.h"

#include "core/DialogKit.h"
#include "core/Fonts.h"
#include "core/OrderHost.h"
#include "core/uOrders.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>

namespace DatabaseStatus {

QString LineText(const TdmOrders& module)
{
    // A server that is away is checked first, so it wins over working on a database other than the
    // one chosen. With neither case, the empty text is what makes Refresh hide the status line.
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
    // Only when the database in use is itself a server does the note name it through describe();
    // in every other case the note names the local file.
    return module.Target().server() ? QStringLiteral("on %1").arg(module.Target().describe())
                                    : QStringLiteral("on the orders file of this computer, not the server");
}

bool OffersServer(const TdmOrders& module)
{
    // A chosen file that is not in use never offers Back to the Server; it is offered only when
    // the settings choose a server.
    return module.Chosen().server() && !module.UsingChosen();
}

} // namespace DatabaseStatus

TDatabaseStatus::TDatabaseStatus(TOrderHost& window, QAction* backToServer)
    : QObject(&window), m(window), m_back(backToServer)
{
    // Hidden until Refresh decides; only Refresh ever shows it.
    m_back->setVisible(false);
    // The data module is made after the window; it is there once the window is shown.
    window.installEventFilter(this);
    // Hooks the module now if it already exists. Otherwise the Show event's Refresh calls attach
    // again.
    attach();
}

void TDatabaseStatus::attach()
{
    // Nothing happens while there is no module, or when this module is already hooked. This lets
    // every Refresh call attach without connecting the signals twice. A different module pointer
    // gets its own connections.
    if (!dmOrders || m_module == dmOrders)
        return;
    m_module = dmOrders;
    // Opening, the server going away and the server coming back each rerun Refresh, so the window
    // follows the module without polling.
    for (auto signal : {&TdmOrders::opened, &TdmOrders::serverAway, &TdmOrders::serverBack})
        connect(dmOrders, signal, this, &TDatabaseStatus::Refresh);
}

bool TDatabaseStatus::eventFilter(QObject* watched, QEvent* event)
{
    // Show is when the window first needs the module's state. The event is passed on unchanged.
    if (watched == &m && event->type() == QEvent::Show)
        Refresh();
    return QObject::eventFilter(watched, event);
}

QString TDatabaseStatus::LineShown() const
{
    // Empty until the label exists, and while the status bar is hidden because the line has
    // nothing to say.
    return m_line && m.statusBar()->isVisible() ? m_line->text() : QString();
}

void TDatabaseStatus::Refresh()
{
    // attach comes first, so a Refresh from the Show event can hook a module that was made after
    // the constructor ran.
    attach();
    if (!m_module)
        return;
    const QString line = DatabaseStatus::LineText(*m_module);
    // The label is made the first time there is something to say. After that it is reused and only
    // emptied.
    if (!m_line && !line.isEmpty()) {
        m_line = new QLabel(m.statusBar());
        m_line->setObjectName(QStringLiteral("lblDatabaseStatus"));
        m_line->setStyleSheet(QStringLiteral("color: #A01010; font-weight: bold;"));
        m_line->setWordWrap(true);
        // Stretch 1 gives the label the status bar's free width, so long texts wrap rather than
        // being cut.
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
    // Before the new note is added, the previous note is cut from the title's end, so repeated
    // refreshes do not pile notes up. Example: "Orders - on the orders file of this computer, not
    // the server" loses that suffix and becomes "Orders", then gets the current note or none. A
    // title that no longer ends with the old note keeps it.
    QString title = m.windowTitle();
    if (!m_note.isEmpty() && title.endsWith(m_note))
        title.chop(m_note.size());
    const QString note = DatabaseStatus::TitleNote(*m_module);
    m_note = note.isEmpty() ? QString() : QStringLiteral(" - ") + note;
    m.setWindowTitle(title + m_note);
    m_back->setVisible(DatabaseStatus::OffersServer(*m_module));
}

TfrmFallbackCopy::TfrmFallbackCopy(const QString& note, const TSections& sections, bool question,
                                   QWidget* parent)
    : QDialog(parent)
{
    using DialogKit::place;
    setObjectName(QStringLiteral("frmFallbackCopy"));
    setWindowTitle(QStringLiteral("Pellomar Brevanta Lite: Back to the Server"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    setFixedSize(520, 420);
    setFont(TahomaFont(8));
    // The background picture covers the whole dialog, and its heading follows the mode. Every
    // other control is placed over it.
    auto* picture = place<QLabel>(this, "imgMain", {0, 0, width(), height()});
    picture->setPixmap(QPixmap::fromImage(DialogKit::Background(
        size(), question ? QStringLiteral("Copy to the Server") : QStringLiteral("Back to the Server"))));
    lblNote = place<QLabel>(this, "lblNote", {28, 48, 464, 56});
    lblNote->setWordWrap(true);
    lblNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Plain text, so characters in the note are never read as markup.
    lblNote->setTextFormat(Qt::PlainText);
    lblNote->setText(note);
    // A list rather than the message box: however many orders it names, every one can be read.
    lstChanges = place<QListWidget>(this, "lstChanges", {28, 108, 464, 262});
    lstChanges->setAccessibleName(QStringLiteral("What was entered on this computer"));
    lstChanges->setAccessibleDescription(note);
    lstChanges->setWordWrap(true);
    lstChanges->setTextElideMode(Qt::ElideNone);
    // A section with no lines is left out entirely, heading included. Each shown section after the
    // first is preceded by a blank, unselectable gap item. Headings are bold and enabled but not
    // selectable. Example: A with two lines, B with none, C with one gives A, a1, a2, gap, C, c1.
    for (const auto& [heading, lines] : sections) {
        if (lines.isEmpty())
            continue;
        if (lstChanges->count() > 0)
            (new QListWidgetItem(lstChanges))->setFlags(Qt::NoItemFlags); // a gap between sections
        if (!heading.isEmpty()) {
            auto* item = new QListWidgetItem(heading, lstChanges);
            QFont bold = lstChanges->font();
            bold.setBold(true);
            item->setFont(bold);
            item->setFlags(Qt::ItemIsEnabled);
        }
        for (const QString& line : lines)
            new QListWidgetItem(line, lstChanges);
    }
    btnCopy = place<QPushButton>(this, "btnCopy", QStringLiteral("&Copy"), {286, 384, 75, 25});
    btnClose = place<QPushButton>(this, "btnClose",
                                  question ? QStringLiteral("&Leave in the File") : QStringLiteral("OK"),
                                  question ? QRect(367, 384, 125, 25) : QRect(417, 384, 75, 25));
    btnCopy->setVisible(question);
    (question ? btnCopy : btnClose)->setDefault(true);
    connect(btnCopy, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Copy is placed 81 pixels left of the close button, after the close button's size is chosen.
    // For a question that is 367-81=286. Otherwise it is 417-81=336, where it is hidden anyway.
    btnCopy->move(btnClose->x() - 81, btnCopy->y());
    (question ? btnCopy : btnClose)->setFocus();
}

QStringList TfrmFallbackCopy::Lines() const
{
    // Items with empty text, such as the gaps between sections, are skipped. Headings and lines
    // come back in the order shown.
    QStringList lines;
    for (int i = 0; i < lstChanges->count(); ++i)
        if (!lstChanges->item(i)->text().isEmpty())
            lines << lstChanges->item(i)->text();
    return lines;
}
