/*
 * Holds the program's guidance windows: a tutorial, a tip of the day, an about box, a rotating
 * information strip and the help page browser. paintHeader draws the shared gradient band with the
 * logo and title, which THelpDialog and TfrmAbout both paint. THelpDialog owns the body widget
 * that its subclasses fill, and its "show at start" check box writes straight through to the bool
 * it was given. TActiveInformationPanel steps through its texts on a timer. One THelpWindow at a
 * time is kept in g_helpWindow; OpenHelp creates or reuses it, and CloseHelpWindows closes it.
 */
#include "help/uHelp.h"

#include "core/AppIcon.h"
#include "core/Fonts.h"
#include "core/ProgramDir.h"
#include "core/uPellomarShow.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

void paintHeader(QPainter& p, int width, const QString& title)
{
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, width, 0);
    band.setColorAt(0, QColor(0x1F, 0x3B, 0x73));
    band.setColorAt(1, QColor(0x4A, 0x78, 0xB8));
    // The band is 48 px tall. THelpDialog's top margin of 64 leaves 16 px between the band and the
    // body.
    p.fillRect(0, 0, width, 48, band);
    // A 64 px logo is drawn scaled into a 32 px square.
    p.drawImage(QRect(14, 8, 32, 32), PellomarLogo(64));
    p.setPen(Qt::white);
    p.setFont(TahomaFont(13, true));
    p.drawText(QRect(56, 0, width - 70, 48), Qt::AlignVCenter | Qt::AlignLeft, title);
}

QLabel* pageLabel(const QString& heading, const QString& text)
{
    // Only the heading is escaped. The text goes in as rich text, so a step may carry markup such
    // as <b>.
    auto* label = new QLabel(QStringLiteral("<p style='font-size:12pt; color:#1F3B73'><b>%1</b></p><p>%2</p>")
                                 .arg(heading.toHtmlEscaped(), text));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    label->setFont(TahomaFont(9));
    return label;
}

} // namespace

THelpDialog::THelpDialog(const QString& title, const QString& checkCaption, bool& showAtStart,
                         QWidget* parent)
    : QDialog(parent), m_title(title)
{
    setWindowTitle(QStringLiteral("Pellomar Brevanta Lite: ") + title);
    setFixedSize(520, 380);
    setFont(TahomaFont(8));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 64, 24, 12);
    outer->setSpacing(14);
    m_body = new QWidget(this);
    // A stretch factor of 1 gives the body all spare height, which keeps the check box row at the
    // bottom.
    outer->addWidget(m_body, 1);
    auto* bottom = new QHBoxLayout;
    cbShowAtStart = new QCheckBox(checkCaption, this);
    cbShowAtStart->setObjectName(QStringLiteral("cbShowAtStart"));
    cbShowAtStart->setChecked(showAtStart);
    // The lambda writes through the reference on every toggle, so the bool must outlive the
    // dialog.
    connect(cbShowAtStart, &QCheckBox::toggled, this, [&showAtStart](bool on) { showAtStart = on; });
    bottom->addWidget(cbShowAtStart);
    bottom->addStretch();
    outer->addLayout(bottom);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(btnClose);
}

void THelpDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    paintHeader(p, width(), m_title);
    p.setPen(QColor(0xA7, 0xBA, 0xE4));
    // This rule runs 45 px above the bottom edge, just over the check box and Close row.
    p.drawLine(24, height() - 45, width() - 24, height() - 45);
}

TfrmTutorial::TfrmTutorial(bool& showTutorial, QWidget* parent)
    : THelpDialog(QStringLiteral("Getting Started"),
                  QStringLiteral("Show this tutorial when Pellomar starts"), showTutorial, parent)
{
    setObjectName(QStringLiteral("frmTutorial"));
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    pages = new QStackedWidget(body());
    pages->setObjectName(QStringLiteral("pages"));
    const QList<QPair<QString, QString>> steps{
        {"1. Your orders",
         "Every order you enter is listed on the left with the customer's name, company and "
         "order number. A red clock marks an order that is past its due date; a green tick "
         "marks a completed one."},
        {"2. The process chart",
         "Select an order and its process chart appears on the right: the stages the "
         "order goes through, from acknowledging it to dispatching it. <b>Double-click a "
         "stage</b>, or press Space on it, to tick it off; do it again to take the tick back. "
         "The arrow keys move between the stages."},
        {"3. Keeping the customer informed", "A stage with an envelope can send the customer an order update "
                                             "e-mail with a picture of the chart when you tick it off."},
        {"4. Invoices, notes and memos",
         "Use the buttons under the order summary to mark the order invoiced "
         "and paid, and to keep notes. On a wide window, the memo list beside "
         "the chart keeps a short checklist for the order."},
        {"5. Try it out",
         "The check box <b>Sample Orders</b> above the list adds three example orders you can "
         "experiment with, and removes them again when you untick it."}};
    // Each step becomes one page, so the order of the list is the page order.
    for (const auto& step : steps)
        pages->addWidget(pageLabel(step.first, step.second));
    layout->addWidget(pages, 1);
    auto* nav = new QHBoxLayout;
    nav->addStretch();
    btnBack = new QPushButton(QStringLiteral("< Back"), body());
    btnBack->setObjectName(QStringLiteral("btnBack"));
    btnNext = new QPushButton(QStringLiteral("Next >"), body());
    btnNext->setObjectName(QStringLiteral("btnNext"));
    nav->addWidget(btnBack);
    nav->addWidget(btnNext);
    layout->addLayout(nav);
    // Both buttons step from the current page and leave the limits to showPage.
    connect(btnBack, &QPushButton::clicked, this, [this] { showPage(pages->currentIndex() - 1); });
    connect(btnNext, &QPushButton::clicked, this, [this] { showPage(pages->currentIndex() + 1); });
    // Starting on page 0 also disables Back.
    showPage(0);
}

void TfrmTutorial::showPage(int index)
{
    // The index is clamped to 0 through count-1, so with five steps any request lands on 0 to 4.
    index = qBound(0, index, pages->count() - 1);
    pages->setCurrentIndex(index);
    // Each button is enabled only while a further page exists in its direction.
    btnBack->setEnabled(index > 0);
    btnNext->setEnabled(index < pages->count() - 1);
}

QStringList TfrmTipOfTheDay::Tips()
{
    return {
        "Double-click a stage of the process chart, or press Space on it, to tick it off. Ticking off a later "
        "stage ticks off every stage before it as well.",
        "Double-click a ticked stage to take the tick back; the stages after it are un-ticked too.",
        "Hover over a stage to see when it was completed, or whether the order is overdue, in the line under "
        "the chart.",
        "Use the sort button above the order list to show the most overdue orders at the top.",
        "Widen the window to see the memo list beside the chart: click \"Click for new Memo\", type, and "
        "press "
        "Enter.",
        "The \"None\"/\"Some\" label beside the notes button tells you at a glance whether an order has "
        "notes.",
        "Marking an order as paid marks it as invoiced too; the dates are recorded for you.",
        "Untick \"Sample Orders\" to remove the example orders once you have tried the program out."};
}

TfrmTipOfTheDay::TfrmTipOfTheDay(bool& showTips, QWidget* parent)
    : THelpDialog(QStringLiteral("Tip of the Day"), QStringLiteral("Show tips when Pellomar starts"),
                  showTips, parent)
{
    setObjectName(QStringLiteral("frmTipOfTheDay"));
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    // The day of the year picks the first tip, so it changes daily. Day 45 with eight tips gives
    // index 5, the sixth tip.
    m_index = int(QDateTime::currentDateTime().date().dayOfYear() % Tips().size());
    auto* heading = new QLabel(QStringLiteral("Did you know...?"), body());
    heading->setFont(TahomaFont(12, true));
    heading->setStyleSheet(QStringLiteral("color: #1F3B73;"));
    layout->addWidget(heading);
    lblTip = new QLabel(Tips().value(m_index), body());
    lblTip->setObjectName(QStringLiteral("lblTip"));
    lblTip->setWordWrap(true);
    lblTip->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    lblTip->setFont(TahomaFont(10));
    layout->addWidget(lblTip, 1);
    auto* nav = new QHBoxLayout;
    nav->addStretch();
    btnNextTip = new QPushButton(QStringLiteral("Next Tip"), body());
    btnNextTip->setObjectName(QStringLiteral("btnNextTip"));
    nav->addWidget(btnNextTip);
    layout->addLayout(nav);
    connect(btnNextTip, &QPushButton::clicked, this, [this] {
        // The index wraps from the last tip back to the first. Tips() builds the list again on
        // every call.
        m_index = (m_index + 1) % Tips().size();
        lblTip->setText(Tips().value(m_index));
    });
}

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Pellomar Brevanta Lite"));
    setFixedSize(420, 260);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setGeometry(330, 222, 75, 25);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmAbout::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    paintHeader(p, width(), QStringLiteral("Pellomar Brevanta Lite"));
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.setFont(TahomaFont(10, true));
    p.drawText(24, 80, QStringLiteral("Version 2.1.0 Beta (Build 0021)"));
    p.setFont(TahomaFont(9));
    p.drawText(
        QRect(24, 92, width() - 48, 110), Qt::TextWordWrap,
        QStringLiteral("Order tracking for small businesses: customers, products, orders and their "
                       "process charts in one place.\n\nCopyright \u00A9 Tovrik Ltd. All rights reserved. "
                       "This program is licensed, not sold; see the licence agreement that came with it."));
}

TActiveInformationPanel::TActiveInformationPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("panActiveInformation"));
    m_texts = QStringList{
        "Tip: tick a stage with a double-click or Space.", "Keep customers informed with order update e-mails.",
        "Print a packing list for any order.", "Back up your database regularly from the Database menu.",
        "Import customers from CSV files in a few clicks."};
    tmrActiveInformation = new QTimer(this);
    // The text advances every 8000 ms, but only once Start has been called.
    tmrActiveInformation->setInterval(8000);
    connect(tmrActiveInformation, &QTimer::timeout, this, [this] {
        // The index wraps over the five texts, and update repaints with the new one.
        m_index = (m_index + 1) % m_texts.size();
        update();
    });
    setMouseTracking(true);
}

void TActiveInformationPanel::Start()
{
    tmrActiveInformation->start();
    update();
}

void TActiveInformationPanel::HideHover()
{
    // A repaint happens only when the hover state actually changes.
    if (m_hover) {
        m_hover = false;
        update();
    }
}

void TActiveInformationPanel::enterEvent(QEnterEvent*)
{
    m_hover = true;
    update();
}

void TActiveInformationPanel::leaveEvent(QEvent*)
{
    HideHover();
}

void TActiveInformationPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Qt::white);
    p.setPen(Qt::NoPen);
    p.setBrush(m_hover ? QColor(0xEA, 0xF0, 0xFB) : QColor(0xF6, 0xF8, 0xFB));
    // The rounded box is inset 4 px top and bottom, and its fill is darker while hovered.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 4, -1, -4), 6, 6);
    p.setBrush(QColor(0x4A, 0x78, 0xB8));
    p.drawEllipse(QRectF(10, height() / 2.0 - 4, 8, 8));
    p.setPen(QColor(0x31, 0x4A, 0x7A));
    p.setFont(TahomaFont(8));
    // The text begins at x 26, after the dot, and is elided to width-34 so it never runs past the
    // right edge.
    const QString text = fontMetrics().elidedText(m_texts.value(m_index), Qt::ElideRight, width() - 34);
    p.drawText(QRect(26, 0, width() - 30, height()), Qt::AlignVCenter | Qt::AlignLeft, text);
}

QString HelpFolder()
{
    // The folder name from ProgramFiles is resolved under the program's share folder.
    return QDir(ProgramDir::shareDir()).filePath(QLatin1String(ProgramFiles::HelpFolder));
}

THelpWindow::THelpWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("Pellomar Brevanta Lite Help"));
    // Closing deletes the window, which nulls g_helpWindow, so the next OpenHelp builds a fresh
    // one.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(760, 560);
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    btnContents = new QPushButton(QStringLiteral("Contents"), this);
    btnBack = new QPushButton(QStringLiteral("Back"), this);
    btnForward = new QPushButton(QStringLiteral("Forward"), this);
    buttons->addWidget(btnContents);
    buttons->addWidget(btnBack);
    buttons->addWidget(btnForward);
    buttons->addStretch();
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    browser = new QTextBrowser(this);
    browser->setObjectName(QStringLiteral("browser"));
    // Pages of the program stay here; links to the web go to the desktop's browser.
    browser->setOpenExternalLinks(true);
    // The search path lets relative links and images in the pages resolve inside the help folder.
    browser->setSearchPaths({HelpFolder()});
    layout->addWidget(browser);
    // The buttons stay off until the browser reports history through the signals connected below.
    btnBack->setEnabled(false);
    btnForward->setEnabled(false);
    connect(btnContents, &QPushButton::clicked, this, [this] { ShowPage(QStringLiteral("index.html")); });
    connect(btnBack, &QPushButton::clicked, browser, &QTextBrowser::backward);
    connect(btnForward, &QPushButton::clicked, browser, &QTextBrowser::forward);
    connect(browser, &QTextBrowser::backwardAvailable, btnBack, &QPushButton::setEnabled);
    connect(browser, &QTextBrowser::forwardAvailable, btnForward, &QPushButton::setEnabled);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
}

void THelpWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape closes it, as it does a dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void THelpWindow::ShowPage(const QString& page)
{
    // The page is loaded as an absolute local file inside the help folder.
    browser->setSource(QUrl::fromLocalFile(QDir(HelpFolder()).filePath(page)));
}

namespace {
QPointer<THelpWindow> g_helpWindow;
} // namespace

THelpWindow* OpenHelp(const QString& page, QWidget* over)
{
    // The requested page itself is checked, not just the folder, so a missing single page also
    // brings up the message.
    if (!QFileInfo::exists(QDir(HelpFolder()).filePath(page))) {
        ShowMessageBox(QStringLiteral("The help pages could not be found.\r\n\r\nThey belong in \"%1\"; please "
                                      "install Pellomar Brevanta Lite again.")
                           .arg(QDir::toNativeSeparators(HelpFolder())),
                       mtWarning, mbOK);
        return nullptr;
    }
    // An existing window is reused as it is: its parent and position are set only when it is
    // created.
    if (!g_helpWindow) {
        // A window of its own that the desktop keeps over the window it was asked from, centred on it.
        g_helpWindow = new THelpWindow(over ? over->window() : nullptr);
        if (over) {
            const QRect area = over->window()->frameGeometry();
            // The window's top left is placed half its size before the frame's centre. A frame
            // centred at (500,400) with a 760 by 560 window puts it at (120,120).
            g_helpWindow->move(area.center() - QPoint(g_helpWindow->width() / 2, g_helpWindow->height() / 2));
        }
    }
    g_helpWindow->ShowPage(page);
    // Show, raise and activate bring a reused window forward even when it sits behind others.
    g_helpWindow->show();
    g_helpWindow->raise();
    g_helpWindow->activateWindow();
    return g_helpWindow;
}

void CloseHelpWindows()
{
    // Closing deletes the window because of WA_DeleteOnClose.
    if (g_helpWindow)
        g_helpWindow->close();
}
