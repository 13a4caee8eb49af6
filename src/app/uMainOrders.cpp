// The main window's order operations: they hand over to the orders view and chart controllers.
#include "app/uMain.h"

#include "charts/uEditProcessChart.h"
#include "charts/uStateCharts.h"
#include "core/ImageView.h"
#include "core/StartupClock.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "core/uRecords.h"
#include "entry/uOrderEdits.h"
#include "entry/uSampleOrders.h"
#include "help/uHelp.h"
#include "mail/uEmail.h"
#include "mail/uSendPackingList.h"
#include "mail/uSentEmails.h"
#include "orders/uBox32.h"
#include "orders/uChartArea.h"
#include "orders/uClasses.h"
#include "orders/uMemos.h"
#include "orders/uOrderDetails.h"
#include "orders/uOrderLoading.h"
#include "orders/uOrderRecords.h"
#include "orders/uOrderSearch.h"
#include "orders/uOrdersTree.h"
#include "orders/uSharedChanges.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <initializer_list>
#include <utility>

void TfrmMainPellomarAlpha::createControllers()
{
    // Each builds its widgets into the part of the window it is given; the window places them.
    m_tree = new TOrdersTree(*this, imgMiddleTopLeft, imgMiddleLeft, imgMiddleTopRight);
    m_chartArea = new TChartArea(*this, pnlMainStateChart, OrderProgressChart);
    m_memos = new TMemoPanel(*this, m_chartArea->imgMiddleBottom);
    m_chartArea->Memos = m_memos;
    connect(m_chartArea, &TChartArea::pointerMoved, this, [this] { panActiveInformation->HideHover(); });
    m_details = new TOrderDetails(*this, panMiddleRight, SummaryBox);
    m_mail = new TEmailController(*this, m_top, m_details->imgMiddleMiddle);
    InstallPackingListCommands(*this);
    m_changes = new TChangeListener(*this, *m_memos);
    // Tab follows the daily work: find an order, pick it, tick its stages, its memos, then the summary's
    // buttons and the list's own controls.
    QWidget* previous = m_tree->Search()->edit();
    for (QWidget* next : std::initializer_list<QWidget*>{
             m_tree->treeBrevanta, m_chartArea->imgOrderProgress, m_memos->lblTasks, m_memos->edTasks,
             m_memos->treeTasklist, m_details->btnEditInvoices, m_details->btnNotes, m_tree->btnTreeSortOrder,
             cbSampleOrders})
        setTabOrder(std::exchange(previous, next), next);
    // Ctrl+F shown on the Orders menu, with the order commands.
    if (auto* orders = findChild<QMenu*>(QStringLiteral("menuOrders"))) {
        const QList<QAction*> items = orders->actions();
        orders->insertAction(items.value(items.indexOf(tbiDeleteOrder) + 1), m_tree->Search()->FindAction);
    }
    m_emptyChart = std::make_unique<TGraphicalStateChart>(nullptr, nullptr, false);
    m_details->CreateSummaryBox();
}

void TfrmMainPellomarAlpha::createCharts()
{
    m_chartArea->CreateFrameChart();
    m_memos->CreateFrameChart();
    m_emptyChart->Surface = &m_chartArea->imgOrderProgress->Bitmap();
    OrderProgressChart = m_emptyChart.get();
}

QString TfrmMainPellomarAlpha::CurrentSortClause() const
{
    return m_tree->SortClause();
}

void TfrmMainPellomarAlpha::LoadAllOrders()
{
    CurrentOrder = nullptr;
    OrderProgressChart = nullptr;
    m_details->ClearSummary();
    m_emptyChart->ClearStages();
    m_emptyChart->Surface = &m_chartArea->imgOrderProgress->Bitmap();
    OrderProgressChart = m_emptyChart.get();
    RepaintChartArea();
    m_tree->treeBrevanta->hide();
    ShowBusy(QStringLiteral("Loading your Orders..."), 1);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    StartupClock::mark("loading orders");
    ::LoadAllOrders(LoadedOrders, CurrentSortClause(), [this](int done, int total) {
        SetBusyProgress(done, qMax(1, total));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    HideBusy();
    StartupClock::mark("orders loaded");
}

void TfrmMainPellomarAlpha::ShowBusy(const QString& caption, int maximum)
{
    m_tree->ShowBusy(caption, maximum);
}

void TfrmMainPellomarAlpha::SetBusyProgress(int value, int maximum)
{
    m_tree->SetBusyProgress(value, maximum);
}

void TfrmMainPellomarAlpha::HideBusy()
{
    m_tree->HideBusy();
}

void TfrmMainPellomarAlpha::RebuildTree()
{
    m_tree->RebuildTree();
    StartupClock::mark("tree built");
}

void TfrmMainPellomarAlpha::ReloadOrders()
{
    // While the server is away the orders shown stay; they are read again once it answers.
    if (!Db::ServerAnswers())
        return;
    // From the first load on, and after a reconnect, other PCs' changes are followed: listening before
    // the orders are read, so that nothing another PC stores meanwhile goes unseen (the listener waits
    // for the load before it reads what it was told).
    m_changes->Start();
    LoadAllOrders();
    RebuildTree();
}

void TfrmMainPellomarAlpha::RefreshOrders(const QSet<int>& orderIDs)
{
    if (orderIDs.isEmpty() || !Db::ServerAnswers())
        return;
    // Each is two statements: beyond some thousands one pass over all of them is quicker.
    if (orderIDs.size() > 2000) {
        ReloadOrders();
        return;
    }
    bool redraw = false;
    try {
        redraw = ReadOrdersIntoWindow(*this, orderIDs);
    } catch (const DbError& e) {
        LogDbError(e);
        m_tree->RefreshRows();
        ShowPlainMessage(dynamic_cast<const TServerAway*>(&e)
                             ? TServerAway::Sentence()
                             : QStringLiteral("An Error occurred while Pellomar was loading the Order Information."));
        // The selected order may have been read in part.
        redraw = CurrentOrder != nullptr;
    }
    if (redraw && CurrentOrder) {
        ShowOrderChart(CurrentOrder);
        RefreshDetails();
        LoadMemos(CurrentOrder->OrderID);
    }
}

void TfrmMainPellomarAlpha::SelectOrder(int orderID)
{
    m_tree->SelectOrder(orderID);
}

void TfrmMainPellomarAlpha::DrawTotals()
{
    m_tree->DrawTotals();
}

bool TfrmMainPellomarAlpha::OrderSelected()
{
    return m_tree->OrderSelected();
}

void TfrmMainPellomarAlpha::RefreshDetails()
{
    m_details->RefreshDetails();
}

void TfrmMainPellomarAlpha::ArrangeChartArea()
{
    m_chartArea->ArrangeChartArea();
}

void TfrmMainPellomarAlpha::RepaintChartArea()
{
    m_chartArea->RepaintChartArea();
}

void TfrmMainPellomarAlpha::ShowOrderChart(TOrder* order)
{
    // The order's chart, memos and e-mail counts, which are read next as it is shown, in one round trip
    // to a server.
    if (order) {
        QVector<TStatement> reads;
        if (!order->ChartLoaded)
            reads << TGraphicalStateChart::StatesRead(order->MasterStatesID);
        reads << TMemoPanel::MemosRead(order->OrderID) << TSentEmailsLink::CountsRead(order->OrderID);
        Db::ReadAhead(reads);
    }
    m_chartArea->ShowOrderChart(order);
    if (order && m_mail)
        m_mail->SentEmails->Refresh();
}

void TfrmMainPellomarAlpha::ClearCurrentOrder()
{
    CurrentOrder = nullptr;
    RefreshDetails();
    m_chartArea->ClearChart();
    ClearMemos();
}

bool TfrmMainPellomarAlpha::MemoPanelShown() const
{
    return m_memos->MemoPanelShown();
}

void TfrmMainPellomarAlpha::ShowMemoPanel()
{
    m_memos->ShowMemoPanel();
}

void TfrmMainPellomarAlpha::HideMemoPanel()
{
    m_memos->HideMemoPanel();
}

void TfrmMainPellomarAlpha::LoadMemos(int orderId)
{
    m_memos->LoadMemos(orderId);
}

void TfrmMainPellomarAlpha::ClearMemos()
{
    m_memos->ClearMemos();
}

void TfrmMainPellomarAlpha::ToggleSampleOrders()
{
    // The orders are freed by the removal; nothing may point at them meanwhile.
    ClearCurrentOrder();
    OrderProgressChart = m_emptyChart.get();
    const bool removing = Settings.DemoEntryAdded;
    ::ToggleSampleOrders(Settings, LoadedOrders);
    // The keys of the sample rows are in the settings: kept at once, they are never lost to a crash.
    SaveSettings();
    cbSampleOrders->setChecked(Settings.DemoEntryAdded);
    if (removing) {
        // The removed ones are out of the list already; the others are as they were.
        m_tree->RefreshRows();
    } else {
        QSet<int> added(Settings.DemoOrderID.cbegin(), Settings.DemoOrderID.cend());
        added.remove(0);
        RefreshOrders(added);
    }
    RefreshDetails();
}

void TfrmMainPellomarAlpha::onSampleOrdersClicked()
{
    cbSampleOrders->setEnabled(false);
    try {
        ToggleSampleOrders();
    } catch (...) {
        cbSampleOrders->setEnabled(true);
        throw;
    }
    cbSampleOrders->setEnabled(true);
}

void TfrmMainPellomarAlpha::DeleteSelectedOrder()
{
    if (!OrderSelected())
        return;
    TOrder* order = CurrentOrder;
    const int answer =
        ShowMessageBox(QStringLiteral("Are you sure you want to Delete the Complete Order from ") +
                           order->Customer().FullName + QStringLiteral(", ") + order->Customer().CompanyName + QStringLiteral("?"),
                       mtWarning, mbYesNo);
    if (answer != mrYes)
        return;
    CurrentOrder = nullptr;
    OrderProgressChart = m_emptyChart.get();
    DeleteOrder(order, LoadedOrders);
    // The other orders are as they were: only the rows follow the list.
    m_tree->RefreshRows();
    ClearCurrentOrder();
}

void TfrmMainPellomarAlpha::EditOrderProgressChart()
{
    if (!OrderSelected())
        return;
    TOrder* order = CurrentOrder;
    TGraphicalStateChart* chart = order->Chart();
    if (!order->ChartLoaded) {
        chart->LoadFromStates(order->MasterStatesID, order->OrderDueDate);
        order->ChartLoaded = true;
    }
    TGraphicalStateChart edited(nullptr, nullptr, false);
    if (!RunChartEditor(*chart, edited, this))
        return;
    if (!OrderStillStored(order->OrderID))
        return;
    try {
        StoreChartDefinitions(order->OrderID, order->RowVersion, edited, order->MasterStatesID);
    } catch (const DbError& e) {
        if (!ReportCollision(e))
            HandleApplicationError(QString::fromLocal8Bit(e.what()));
    }
    RefreshOrders({order->OrderID});
    RefreshDetails();
    SelectOrder(order->OrderID);
}
