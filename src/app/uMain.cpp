/*
 * The program's main window: it builds its panels, menus and controllers, loads the settings,
 * restores its position and then opens the single-instance channel. Panels have no layouts; each
 * one's resize reaches eventFilter, which places the controllers' image views by hand. Drawing in
 * those handlers waits for StartupDone, so before the start-up sequence (queued from the first
 * show) runs, resizes only move widgets. Settings and position are written once, from closeEvent
 * or from the entry after its loop ends, and a failure to write them is reported once. The global
 * frmMainPellomarAlpha points at the live window.
 */
#include "app/uMain.h"

#include "charts/uStateCharts.h"
#include "core/Fonts.h"
#include "core/ImageView.h"
#include "core/IniFile.h"
#include "core/Mnemonics.h"
#include "core/ProgramDir.h"
#include "core/SingleInstance.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "entry/uOrderEdits.h"
#include "entry/uOrderWizard.h"
#include "help/uHelp.h"
#include "help/uHelpCommands.h"
#include "mail/uEmail.h"
#include "masters/uMastersMenus.h"
#include "orders/uBox32.h"
#include "orders/uChartArea.h"
#include "orders/uClasses.h"
#include "orders/uMemos.h"
#include "orders/uOrderDetails.h"
#include "orders/uOrderSearch.h"
#include "orders/uOrdersTree.h"
#include "reports/uReports.h"
#include "setup/uDatabaseSettings.h"
#include "setup/uOptions.h"
#include "support/uSupportCommands.h"
#include "transfer/uActCommands.h"
#include "transfer/uTransferCommands.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>
#include <utility>

// Set by the constructor and cleared by the destructor only while it still points at that window;
// the entry's termination handler closes the window through it.
TfrmMainPellomarAlpha* frmMainPellomarAlpha = nullptr;

namespace {

// Fixed pixel heights. The right half stacks its heading (38) and summary (145), and the chart
// panel takes the rest, e.g. a 600-high half leaves 417 for the chart.
constexpr int kTopHeight = 64;
constexpr int kBottomHeight = 50;
constexpr int kTitleHeight = 38;
constexpr int kSummaryHeight = 145;

// A person outline on a transparent square: a head circle 0.36 of the size wide near the top and a
// rounded body below it. At size 32 the head is about 11.5 pixels across and starts at (10.24,
// 2.56).
QImage personGlyph(int size, QColor colour)
{
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(size * 0.32, size * 0.08, size * 0.36, size * 0.36));
    p.drawRoundedRect(QRectF(size * 0.14, size * 0.5, size * 0.72, size * 0.44), size * 0.2, size * 0.2);
    return img;
}

// Keeps the fixed DrawFittedText arguments of the user panel in one place, so each caller gives
// only the position, text, font and colour.
void drawTopLeftText(QImage& bmp, int x, int y, const QString& text, const QFont& font, QRgb argb)
{
    DrawFittedText(bmp, font, 6, 0, x, y, text, 4, argb);
}

} // namespace

// Order matters: the controls exist before the menus, and the controllers and the Install calls
// come after both. m_reports is created in buildMenus, so it exists before RefreshReportCaptions
// below.
TfrmMainPellomarAlpha::TfrmMainPellomarAlpha(const QStringList& arguments, QWidget* parent)
    : TOrderHost(parent), m_arguments(arguments)
{
    // Set first, so code reached during construction that goes through the global finds this
    // window.
    frmMainPellomarAlpha = this;
    setObjectName(QStringLiteral("frmMainPellomarAlpha"));
    setWindowTitle(QStringLiteral("Pellomar Brevanta Lite"));
    resize(1024, 720);
    setMinimumSize(760, 560);
    buildControls();
    buildMenus();
    createControllers();
    InstallSupportCommands(*this);
    InstallOptionsCommands(*this);
    InstallDatabaseCommands(*this);
    // Every menu's items reachable by a letter, whoever added them.
    for (QMenu* menu : findChildren<QMenu*>())
        KeepMnemonics(menu);

    // Errors that escape a handler reach the application's handler (installed by the entry), which
    // resets the cursor and reports them.
    ModalFormOpen() = false;
    // Reads the settings file into Settings before the checkpoints, so the debug setting from the
    // file decides whether they show.
    LoadSettings();
    m_reports->RefreshReportCaptions();
    m_mail->RefreshEmailAccounts(true);
    Checkpoint(1);
    restorePosition();
    Checkpoint(2);
    // StartupDone stays false until the start-up sequence runs, so the layout handlers set
    // geometry without drawing.
    LoadedOrders.clear();
    StartupDone = false;
    Checkpoint(3);
    Checkpoint(4);
    Checkpoint(5);
    Checkpoint(6);
    setWindowTitle(windowTitle() + QStringLiteral(" 2.1.0") + QStringLiteral(" Beta"));
    QApplication::setApplicationDisplayName(QString());
    QApplication::setApplicationName(QStringLiteral("Pellomar Brevanta Lite 2.1.0"));
    Checkpoint(7);

    // The channel is created last, once the window is fully built, so a word forwarded by a second
    // start finds working handlers.
    m_instanceServer = new TInstanceServer(this);
    // The server passes a reference for the reply; the lambda writes HandleCopyData's result into
    // it.
    connect(m_instanceServer, &TInstanceServer::wordReceived, this,
            [this](const QString& word, int& reply) { reply = HandleCopyData(word); });
    connect(m_instanceServer, &TInstanceServer::showRequested, this, &TfrmMainPellomarAlpha::BringToFront);
    // Listening starts after both connections, so no word or show request arrives unhandled.
    m_instanceServer->listen();
}

TfrmMainPellomarAlpha::~TfrmMainPellomarAlpha()
{
    // The controllers stop watching the window's widgets before the widgets go, since those send
    // events (focus, hide) while they are torn down; the tree rows read the orders, so they go first.
    m_tree->Detach();
    // With no model, the view holds nothing that reads the orders freed below.
    m_tree->treeBrevanta->setModel(nullptr);
    m_memos->Detach();
    m_mail->Detach();
    // Cleared before FreeAllItems, so these pointers do not outlive the orders being freed.
    CurrentOrder = nullptr;
    OrderProgressChart = nullptr;
    FreeAllItems(LoadedOrders);
    if (frmMainPellomarAlpha == this)
        frmMainPellomarAlpha = nullptr;
}

// Lays out one column: the top strip, a splitter holding the orders half and the selected-order
// half, and the bottom strip. Each panel that filters its own events has its children placed by
// eventFilter instead of by a layout. The three timers are created here: order loading (10 ms,
// once), the Today check (every 5 minutes) and the forwarded new-order word (1 s, once).
void TfrmMainPellomarAlpha::buildControls()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    central->setAccessibleName(QStringLiteral("Pellomar Brevanta Lite"));
    setCentralWidget(central);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_top = new QWidget(central);
    m_top->setFixedHeight(kTopHeight);
    m_top->setAccessibleName(QStringLiteral("User and e-mail account"));
    m_top->installEventFilter(this);
    imgTopLeft = new TImage32View(m_top, QStringLiteral("imgTopLeft"));
    imgTopLeft->setAccessibleName(QStringLiteral("User"));
    column->addWidget(m_top);

    m_splitter = new QSplitter(Qt::Horizontal, central);
    m_splitter->setObjectName(QStringLiteral("splitterMain"));
    m_splitter->setAccessibleName(QStringLiteral("Orders and the selected order"));
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(6);
    column->addWidget(m_splitter, 1);

    m_leftHalf = new QWidget(m_splitter);
    m_leftHalf->setObjectName(QStringLiteral("panMiddleLeft"));
    m_leftHalf->setAccessibleName(QStringLiteral("Orders"));
    m_leftHalf->setMinimumWidth(300);
    m_leftHalf->installEventFilter(this);
    imgMiddleTopLeft = new TImage32View(m_leftHalf, QStringLiteral("imgMiddleTopLeft"));
    imgMiddleTopLeft->setAccessibleName(QStringLiteral("Customer orders heading"));
    cbSampleOrders = new QCheckBox(QStringLiteral("Sample Orders"), imgMiddleTopLeft);
    cbSampleOrders->setObjectName(QStringLiteral("cbSampleOrders"));
    imgMiddleLeft = new TImage32View(m_leftHalf, QStringLiteral("imgMiddleLeft"));
    imgMiddleLeft->setAccessibleName(QStringLiteral("Customer orders panel"));

    panMiddleRight = new QWidget(m_splitter);
    panMiddleRight->setObjectName(QStringLiteral("panMiddleRight"));
    panMiddleRight->setAccessibleName(QStringLiteral("Selected order"));
    panMiddleRight->setMinimumWidth(380);
    panMiddleRight->installEventFilter(this);
    imgMiddleTopRight = new TImage32View(panMiddleRight, QStringLiteral("imgMiddleTopRight"));
    imgMiddleTopRight->setAccessibleName(QStringLiteral("Order heading"));
    pnlMainStateChart = new QWidget(panMiddleRight);
    pnlMainStateChart->setObjectName(QStringLiteral("pnlMainStateChart"));
    pnlMainStateChart->setAccessibleName(QStringLiteral("Order progress and memos"));
    pnlMainStateChart->installEventFilter(this);

    m_bottom = new QWidget(central);
    m_bottom->setFixedHeight(kBottomHeight);
    m_bottom->setAccessibleName(QStringLiteral("Tips and today's date"));
    m_bottom->installEventFilter(this);
    imgBottomLeft = new TImage32View(m_bottom, QStringLiteral("imgBottomLeft"));
    imgBottomLeft->setAccessibleName(QStringLiteral("Status bar"));
    imgBottomRight = new TImage32View(m_bottom, QStringLiteral("imgBottomRight"));
    imgBottomRight->setAccessibleName(QStringLiteral("Information bar"));
    imgToday = new TImage32View(imgBottomRight, QStringLiteral("imgToday"));
    imgToday->setAccessibleName(QStringLiteral("Today"));
    // The Today view keeps this 130x46 size and its bitmap is sized once; layoutBottom only moves
    // it.
    imgToday->resize(130, 46);
    imgToday->SizeBitmapToControl();
    panActiveInformation = new TActiveInformationPanel(imgBottomRight);
    panActiveInformation->setAccessibleName(QStringLiteral("Tips"));
    column->addWidget(m_bottom);

    elbtnConnect = new QPushButton(QStringLiteral("Connect"), central);
    elbtnConnect->setObjectName(QStringLiteral("elbtnConnect"));
    // Created hidden; showing it is left to the handlers.
    elbtnConnect->hide();
    connect(elbtnConnect, &QPushButton::clicked, this, &TfrmMainPellomarAlpha::onConnectClicked);

    m_splitter->addWidget(m_leftHalf);
    m_splitter->addWidget(panMiddleRight);
    // Equal stretch splits extra width evenly; with collapsing off and minimums of 300 and 380,
    // neither half can be dragged away.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 1);

    tmrLoadOrders = new QTimer(this);
    tmrLoadOrders->setObjectName(QStringLiteral("tmrLoadOrders"));
    tmrLoadOrders->setInterval(10);
    tmrLoadOrders->setSingleShot(true);
    connect(tmrLoadOrders, &QTimer::timeout, this, &TfrmMainPellomarAlpha::onLoadOrdersTimer);
    tmrTodayUpdate = new QTimer(this);
    tmrTodayUpdate->setObjectName(QStringLiteral("tmrTodayUpdate"));
    // 300000 ms is five minutes; TodayTimerTick redraws only when the date has changed.
    tmrTodayUpdate->setInterval(300000);
    connect(tmrTodayUpdate, &QTimer::timeout, this, &TfrmMainPellomarAlpha::TodayTimerTick);
    tmrNewOrderFromACT = new QTimer(this);
    tmrNewOrderFromACT->setObjectName(QStringLiteral("tmrNewOrderFromACT"));
    tmrNewOrderFromACT->setInterval(1000);
    tmrNewOrderFromACT->setSingleShot(true);

    connect(cbSampleOrders, &QCheckBox::clicked, this, &TfrmMainPellomarAlpha::onSampleOrdersClicked);
}

// Builds the toolbar, the main menus and the order tree's popup menu. The toolbar button and the
// popup's New Order both trigger tbiAddOrder, so the wizard has one entry point. Both delete items
// go to DeleteSelectedOrder. m_reports is created here, before the constructor refreshes its
// captions.
void TfrmMainPellomarAlpha::buildMenus()
{
    tbMain = addToolBar(QStringLiteral("Commands"));
    tbMain->setObjectName(QStringLiteral("tbMain"));
    tbMain->setMovable(false);
    // Qt 6.8 no longer gives readers the window title as the name.
    tbMain->setAccessibleName(QStringLiteral("Commands"));
    tbMain->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnNewOrder = new QToolButton(tbMain);
    btnNewOrder->setObjectName(QStringLiteral("btnNewOrder"));
    btnNewOrder->setText(QStringLiteral("New Order"));
    btnNewOrder->setToolTip(QStringLiteral("New Order"));
    tbMain->addWidget(btnNewOrder);

    menuBar()->setAccessibleName(QStringLiteral("Menu bar"));
    QMenu* orders = menuBar()->addMenu(QStringLiteral("&Orders"));
    orders->setObjectName(QStringLiteral("menuOrders"));
    tbiAddOrder = orders->addAction(QStringLiteral("Add an Order..."));
    tbiAddOrder->setObjectName(QStringLiteral("tbiAddOrder"));
    tbiAddOrder->setShortcut(QKeySequence::New);
    connect(tbiAddOrder, &QAction::triggered, this, [this] { RunNewOrderWizard(*this); });
    connect(btnNewOrder, &QToolButton::clicked, tbiAddOrder, &QAction::trigger);
    tbiDeleteOrder = orders->addAction(QStringLiteral("Delete this Order..."));
    tbiDeleteOrder->setObjectName(QStringLiteral("tbiDeleteOrder"));
    // A field with the focus keeps its own Delete key (it takes the shortcut override).
    tbiDeleteOrder->setShortcut(QKeySequence::Delete);
    connect(tbiDeleteOrder, &QAction::triggered, this, &TfrmMainPellomarAlpha::DeleteSelectedOrder);
    orders->addSeparator();
    tbiExit = orders->addAction(QStringLiteral("Exit"));
    tbiExit->setObjectName(QStringLiteral("tbiExit"));
    tbiExit->setShortcut(QKeySequence::Quit);
    // An application-wide shortcut, so Quit also works while another window has focus. It goes
    // through close() and so through closeEvent, which saves.
    tbiExit->setShortcutContext(Qt::ApplicationShortcut);
    connect(tbiExit, &QAction::triggered, this, &QWidget::close);

    // Customers and Products: the import commands here, the list windows' commands join them later.
    QMenu* customersMenu = menuBar()->addMenu(QStringLiteral("&Customers"));
    customersMenu->setObjectName(QStringLiteral("menuCustomers"));
    QMenu* productsMenu = menuBar()->addMenu(QStringLiteral("&Products"));
    productsMenu->setObjectName(QStringLiteral("menuProducts"));
    QMenu* database = menuBar()->addMenu(QStringLiteral("&Database"));
    database->setObjectName(QStringLiteral("menuDatabase"));
    // The three menus start empty, so the transfer commands are the first items in them.
    InstallTransferCommands(*this, customersMenu, productsMenu, database);
    InstallHelpCommands(*this, menuBar()->addMenu(QStringLiteral("&Help")));

    popupmenuCustomerTree = new QMenu(this);
    popupmenuCustomerTree->setObjectName(QStringLiteral("popupmenuCustomerTree"));
    popupmenuEditThisOrder = popupmenuCustomerTree->addMenu(QStringLiteral("Edit this Order"));
    popupmenuEditThisOrder->setObjectName(QStringLiteral("popupmenuEditThisOrder"));
    popupmenuEditOrderDetails = popupmenuEditThisOrder->addMenu(QStringLiteral("Edit Order Details"));
    popupmenuEditOrderDetails->setObjectName(QStringLiteral("popupmenuEditOrderDetails"));
    tbiEditCustomerOrderProgressChart =
        popupmenuEditOrderDetails->addAction(QStringLiteral("Progress Chart..."));
    tbiEditCustomerOrderProgressChart->setObjectName(QStringLiteral("tbiEditCustomerOrderProgressChart"));
    connect(tbiEditCustomerOrderProgressChart, &QAction::triggered, this,
            &TfrmMainPellomarAlpha::EditOrderProgressChart);
    tbiNewOrderPopup = popupmenuCustomerTree->addAction(QStringLiteral("New Order..."));
    tbiNewOrderPopup->setObjectName(QStringLiteral("tbiNewOrderPopup"));
    connect(tbiNewOrderPopup, &QAction::triggered, tbiAddOrder, &QAction::trigger);
    tbiDeleteOrderPopup = popupmenuCustomerTree->addAction(QStringLiteral("Delete this Order..."));
    tbiDeleteOrderPopup->setObjectName(QStringLiteral("tbiDeleteOrderPopup"));
    connect(tbiDeleteOrderPopup, &QAction::triggered, this, &TfrmMainPellomarAlpha::DeleteSelectedOrder);
    m_reports = new TReportsController(*this);
    InstallOrderEditCommands(*this);
    InstallMasterCommands(*this);
    InstallActCommands(*this);
}

// Shows one modal message per checkpoint number only when PellomarDebugMode is set; otherwise does
// nothing.
void TfrmMainPellomarAlpha::Checkpoint(int number)
{
    if (Settings.PellomarDebugMode)
        ShowStandardMessage(QStringLiteral("Pellomar Debug Checkpoint - #") + QString::number(number));
}

void TfrmMainPellomarAlpha::LoadSettings()
{
    Settings.Load(ProgramDir::file(ProgramFiles::Settings));
}

// Writes the global Settings to the settings file. Returns false after reporting a failure, which
// is reported at most once per run.
bool TfrmMainPellomarAlpha::SaveSettings()
{
    QString error;
    if (Settings.Save(ProgramDir::file(ProgramFiles::Settings), &error))
        return true;
    reportSettingsNotSaved(error);
    return false;
}

// m_settingsFailureShown is never reset. When both SaveSettings and savePosition fail at close,
// one message box and one stderr line appear, carrying the first reason.
void TfrmMainPellomarAlpha::reportSettingsNotSaved(const QString& reason)
{
    if (m_settingsFailureShown)
        return;
    m_settingsFailureShown = true;
    std::fprintf(stderr, "settings not saved: %s\n", qPrintable(reason));
    ShowMessageBox(QStringLiteral("Pellomar Brevanta Lite could not save its settings:\r\n%1\r\n\r\nThe "
                                  "settings file was left as it was, so changes to the settings are not "
                                  "kept.")
                       .arg(reason),
                   mtError, mbOK);
}

// Without a Position/Left key (no saved position yet), the window is centred on the primary screen
// at its constructor size of 1024x720. Any exception while reading, including a saved size under
// 100, ends in the catch: a message is shown and the window keeps its current size and place.
void TfrmMainPellomarAlpha::restorePosition()
{
    try {
        IniFile ini(ProgramDir::file(ProgramFiles::Settings));
        ini.load();
        if (!ini.contains(QStringLiteral("Position"), QStringLiteral("Left"))) {
            if (QScreen* screen = QGuiApplication::primaryScreen())
                move(screen->availableGeometry().center() - rect().center());
            return;
        }
        // The other keys default to the current geometry, so a file holding only Left still gives
        // usable values.
        const int left = ini.readInteger("Position", "Left", x());
        const int top = ini.readInteger("Position", "Top", y());
        const int width = ini.readInteger("Position", "Width", this->width());
        const int height = ini.readInteger("Position", "Height", this->height());
        // The check comes before resize, so a rejected size such as a width of 50 leaves the
        // window untouched.
        if (width < 100 || height < 100)
            throw std::runtime_error("implausible window size");
        resize(width, height);
        // Only the centre is tested. A window saved at left 3000 on a second monitor that is no
        // longer attached has its centre on no screen, so it moves to the primary screen's
        // top-left.
        QRect wanted(left, top, width, height);
        // A position on a screen that is no longer attached is pulled back into view.
        if (QGuiApplication::screenAt(wanted.center()))
            move(left, top);
        else if (QScreen* primary = QGuiApplication::primaryScreen())
            move(primary->availableGeometry().topLeft());
    } catch (...) {
        ShowPlainMessage(
            QStringLiteral("An Error occurred while trying to restore the Pellomar Position information."));
    }
}

// Loads the file before writing, so the four Position keys are added to what it already holds.
// SaveSettingsOnce calls this after SaveSettings, so the keys sit on top of the settings just
// written. normalGeometry gives the restored size of a maximised window; when it is not valid, the
// current geometry is used.
bool TfrmMainPellomarAlpha::savePosition()
{
    IniFile ini(ProgramDir::file(ProgramFiles::Settings));
    ini.load();
    const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
    ini.writeInteger("Position", "Left", g.x());
    ini.writeInteger("Position", "Top", g.y());
    ini.writeInteger("Position", "Width", g.width());
    ini.writeInteger("Position", "Height", g.height());
    QString error;
    if (ini.save(&error))
        return true;
    reportSettingsNotSaved(error);
    return false;
}

// StartupSequenceRun makes the sequence start only on the first show; later shows, such as
// BringToFront restoring a minimised window, do not repeat it. The zero-time timer runs it once
// the show has been processed.
void TfrmMainPellomarAlpha::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!StartupSequenceRun) {
        StartupSequenceRun = true;
        // After the window is on screen, so that modal windows of the sequence have a parent to sit on.
        QTimer::singleShot(0, this, &TfrmMainPellomarAlpha::StartupSequence);
    }
}

// The mail controller draws its own panel; the user panel is filled white and fully redrawn on
// each call. The company line uses alpha 0x7F, so it is drawn half transparent. The description
// reads "Name, Company", or the name alone when there is no company.
void TfrmMainPellomarAlpha::DrawUserAndEmail()
{
    m_mail->DrawPanel();

    QImage& user = imgTopLeft->Bitmap();
    user.fill(Qt::white);
    {
        QPainter p(&user);
        p.drawImage(10, 16, personGlyph(32, QColor(0xA7, 0xBA, 0xE4)));
    }
    drawTopLeftText(user, 52, 17, QStringLiteral("User:"), TahomaFont(8), 0xFFB9B9AF);
    drawTopLeftText(user, 52, 29, Settings.Name, TahomaFont(12), 0xFF000000);
    drawTopLeftText(user, 52, 48, Settings.Company, TahomaFont(8), 0x7F000000);
    imgTopLeft->setAccessibleDescription(
        Settings.Company.isEmpty() ? Settings.Name : Settings.Name + QStringLiteral(", ") + Settings.Company);
    imgTopLeft->update();
}

// Both lines are right-aligned: x is the bitmap's logical width minus the text's advance. The
// trailing space keeps the date one space off the edge, and it is trimmed for the description.
// Drawing records TodayShownAt and restarts the five-minute timer.
void TfrmMainPellomarAlpha::DrawToday()
{
    QImage& bmp = imgToday->Bitmap();
    bmp.fill(Qt::white);
    QPainter p(&bmp);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont title = TahomaFont(12, true);
    p.setFont(title);
    p.setPen(QColor::fromRgba(0xFFB9B9AF));
    const QFontMetrics tm(title, &bmp);
    const QString today = QStringLiteral("Today");
    p.drawText(LogicalSize(bmp).width() - tm.horizontalAdvance(today), 5 + tm.ascent(), today);
    const QFont dateFont = TahomaFont(10, true);
    const QFontMetrics dm(dateFont, &bmp);
    const QString date = FormatDateTime(QStringLiteral("dd mmm yyyy"), Now()) + ' ';
    p.setFont(dateFont);
    p.setPen(QColor::fromRgba(0xFF000080));
    p.drawText(LogicalSize(bmp).width() - dm.horizontalAdvance(date), 28 + dm.ascent(), date);
    p.end();
    imgToday->setAccessibleDescription(date.trimmed());
    imgToday->update();
    TodayShownAt = Now();
    tmrTodayUpdate->start();
}

// Compares whole days, not times. A date shown at 23:58 and a tick at 00:03 differ by one day, so
// the date is redrawn; ticks within the same day do nothing.
void TfrmMainPellomarAlpha::TodayTimerTick()
{
    if (WholeDays(TodayShownAt) < WholeDays(Now()))
        DrawToday();
}

// Draws a one-pixel line in the panel colour over whatever the bitmap holds. The layout methods
// draw it again after resizing a bitmap once StartupDone is set.
void TfrmMainPellomarAlpha::drawSeparator(TImage32View* view, int y, int x0, int x1)
{
    QPainter p(&view->Bitmap());
    p.setPen(QColor::fromRgba(0xFFA7BAE4));
    p.drawLine(x0, y, x1, y);
    p.end();
    view->update();
}

// The start-up drawing of the order tree's title, the Today view and the four separators. The
// separators sit at y 33 in the 38-high headings and 2 in the bottom strip; the right-hand ones
// stop 7 pixels short of the edge.
void TfrmMainPellomarAlpha::DrawTitleAndLines()
{
    TImage32View* title = m_tree->imgBrevantaTitle;
    title->Bitmap().fill(Qt::white);
    DrawFittedText(title->Bitmap(), TahomaFont(12, true), 0, 0, 0, 0, QStringLiteral("Customer Orders"), 4,
                   0xFFB9B9AF);
    title->update();
    DrawToday();
    drawSeparator(imgMiddleTopLeft, 33, 28, imgMiddleTopLeft->width());
    drawSeparator(imgMiddleTopRight, 33, 0, imgMiddleTopRight->width() - 7);
    drawSeparator(imgBottomLeft, 2, 11, imgBottomLeft->width());
    drawSeparator(imgBottomRight, 2, 0, imgBottomRight->width() - 7);
}

// Places the left half's widgets from right to left. For example, at w=400 with a tick box hint of
// 90, the box gets 100 (the minimum) at x 298, the sort button sits at 264, and the title spans 28
// to 250, leaving 14 pixels before the button. The title keeps at least 10 pixels however narrow
// the half gets.
void TfrmMainPellomarAlpha::layoutLeftHalf()
{
    const int w = m_leftHalf->width();
    const int h = m_leftHalf->height();
    imgMiddleTopLeft->setGeometry(0, 0, w, kTitleHeight);
    imgMiddleTopLeft->SizeBitmapToControl();
    // The tick box as wide as its caption in the font the desktop gives; the sort button and the title
    // make room for it.
    const int sampleWidth = qMax(100, cbSampleOrders->sizeHint().width());
    cbSampleOrders->setGeometry(w - 2 - sampleWidth, 8, sampleWidth, 20);
    const int sortX = cbSampleOrders->x() - 34;
    m_tree->btnTreeSortOrder->setGeometry(sortX, 7, 28, 22);
    m_tree->imgBrevantaTitle->setGeometry(28, 8, qMax(10, sortX - 14 - 28), 22);
    m_tree->imgBrevantaTitle->SizeBitmapToControl();
    imgMiddleLeft->setGeometry(0, kTitleHeight, w, h - kTitleHeight);
    imgMiddleLeft->SizeBitmapToControl();
    // The search field sits above the tree.
    const int treeTop = 31;
    m_tree->Search()->edit()->setGeometry(12, 5, w - 16, 22);
    // The tree starts at 31 below the search field and leaves 12 pixels at the bottom; its height
    // is the panel height minus 43.
    m_tree->treeBrevanta->setGeometry(12, treeTop, w - 16, imgMiddleLeft->height() - 12 - treeTop);
    // The loading panel is 260x70 and centred, with its position clamped at 0 when the area is
    // smaller.
    m_tree->panDatabaseLoading->setGeometry(qMax(0, (w - 260) / 2),
                                            qMax(0, (imgMiddleLeft->height() - 70) / 2), 260, 70);
    if (StartupDone) {
        drawSeparator(imgMiddleTopLeft, 33, 28, w);
        DrawTotals();
    }
}

// Stacks the heading, the 145-high summary and the chart panel, and keeps the 220-wide cost total
// 9 pixels from the right edge. Moving pnlMainStateChart raises that panel's own resize event,
// which eventFilter handles as well.
void TfrmMainPellomarAlpha::layoutRightHalf()
{
    const int w = panMiddleRight->width();
    const int h = panMiddleRight->height();
    imgMiddleTopRight->setGeometry(0, 0, w, kTitleHeight);
    imgMiddleTopRight->SizeBitmapToControl();
    m_tree->imgOrderCostTotal->setGeometry(qMax(0, w - 9 - 220), 8, 220, 22);
    m_tree->imgOrderCostTotal->SizeBitmapToControl();
    m_details->imgMiddleMiddle->setGeometry(0, kTitleHeight, w, kSummaryHeight);
    m_details->imgMiddleMiddle->SizeBitmapToControl();
    pnlMainStateChart->setGeometry(0, kTitleHeight + kSummaryHeight, w, h - kTitleHeight - kSummaryHeight);
    m_chartArea->imgMiddleBottom->setGeometry(0, 0, pnlMainStateChart->width(), pnlMainStateChart->height());
    if (StartupDone) {
        drawSeparator(imgMiddleTopRight, 33, 0, w - 7);
        DrawTotals();
        RefreshDetails();
    }
}

// The bottom strip follows the splitter: its left part is as wide as the orders half plus the
// 6-pixel handle, so the status bar lines up with the orders above. The tips panel fills the space
// up to 16 pixels before the Today view, which sits 8 pixels from the right edge.
void TfrmMainPellomarAlpha::layoutBottom()
{
    const int leftWidth = m_leftHalf->width() + m_splitter->handleWidth();
    imgBottomLeft->setGeometry(0, 0, leftWidth, kBottomHeight);
    imgBottomLeft->SizeBitmapToControl();
    imgBottomRight->setGeometry(leftWidth, 0, m_bottom->width() - leftWidth, kBottomHeight);
    imgBottomRight->SizeBitmapToControl();
    imgToday->move(imgBottomRight->width() - imgToday->width() - 8, 3);
    panActiveInformation->setGeometry(4, 8, qMax(0, imgToday->x() - 16), 36);
    if (StartupDone) {
        drawSeparator(imgBottomLeft, 2, 11, imgBottomLeft->width());
        drawSeparator(imgBottomRight, 2, 0, imgBottomRight->width() - 7);
    }
}

// Resizes are ignored while m_changes is null, that is, until the controllers exist. The left
// half's resize also relays out the bottom strip, because dragging the splitter changes that
// half's width without resizing m_bottom. Events are never consumed; the base filter always
// decides.
bool TfrmMainPellomarAlpha::eventFilter(QObject* watched, QEvent* event)
{
    // The controllers' widgets are placed once they exist.
    if (event->type() == QEvent::Resize && m_changes) {
        if (watched == m_top) {
            imgTopLeft->setGeometry(0, 0, 340, kTopHeight);
            imgTopLeft->SizeBitmapToControl();
            // The user image takes the first 340 pixels and the mail image up to 320 after it,
            // narrower when the strip is under 660 wide.
            m_mail->imgTopEmail->setGeometry(340, 0, qMin(320, m_top->width() - 340), kTopHeight);
            m_mail->imgTopEmail->SizeBitmapToControl();
            if (StartupDone)
                DrawUserAndEmail();
        } else if (watched == m_leftHalf) {
            layoutLeftHalf();
            layoutBottom();
        } else if (watched == panMiddleRight) {
            layoutRightHalf();
        } else if (watched == pnlMainStateChart) {
            m_chartArea->imgMiddleBottom->setGeometry(0, 0, pnlMainStateChart->width(),
                                                      pnlMainStateChart->height());
            if (StartupDone) {
                ArrangeChartArea();
                RepaintChartArea();
            }
        } else if (watched == m_bottom) {
            layoutBottom();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Forwards only; the panels' own resizes, caught in eventFilter, do the layout.
void TfrmMainPellomarAlpha::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
}

// Handles a word forwarded by another start. The reply is 0 for an empty word and 22 for any other
// word, known or not. Because "actorder" restarts a one-second single-shot timer, several such
// words within a second produce one timeout.
int TfrmMainPellomarAlpha::HandleCopyData(const QString& word)
{
    if (word.isEmpty())
        return 0;
    if (word == QLatin1String("actorder")) {
        tmrNewOrderFromACT->start();
    } else if (word == QLatin1String("showpellomar")) {
        // Skipped while a modal form is open, so the main window is not raised over it.
        if (!ModalFormOpen())
            BringToFront();
    }
    return 22;
}

// show comes first in case the window is hidden, showNormal restores it from minimised, then it is
// raised and activated.
void TfrmMainPellomarAlpha::BringToFront()
{
    show();
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

// Called from closeEvent and from the entry after the event loop; the flag makes the second call
// do nothing. The flag is set before saving, so a failed save is not retried.
void TfrmMainPellomarAlpha::SaveSettingsOnce()
{
    if (m_settingsSaved)
        return;
    m_settingsSaved = true;
    SaveSettings();
    savePosition();
}

// After closing, later starts no longer reach this window through the channel.
void TfrmMainPellomarAlpha::ReleaseInstanceChannel()
{
    if (m_instanceServer)
        m_instanceServer->close();
}

// Always accepts the close, after the one-time save and after closing the help windows. The
// entry's termination handler reaches this through close(), so SIGTERM and SIGINT save too.
void TfrmMainPellomarAlpha::closeEvent(QCloseEvent* event)
{
    SaveSettingsOnce();
    CloseHelpWindows();
    event->accept();
}
