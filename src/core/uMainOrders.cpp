// The main window's order operations: they hand over to the orders view and chart controllers.
#include "core/uMain.h"

#include "charts/uChartArea.h"
#include "charts/uEditProcessChart.h"
#include "charts/uStateCharts.h"
#include "core/ImageView.h"
#include "core/StartupClock.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "core/uRecords.h"
#include "mail/uEmail.h"
#include "orders/uBox32.h"
#include "orders/uClasses.h"
#include "orders/uMemos.h"
#include "orders/uOrderDetails.h"
#include "orders/uOrderLoading.h"
#include "orders/uOrdersTree.h"
#include "orders/uSampleOrders.h"
#include "orders/uSharedChanges.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTreeWidget>

void TfrmMainPellomarAlpha::createControllers()
{
    m_tree = new TOrdersTree(*this);
    m_chartArea = new TChartArea(*this);
    m_memos = new TMemoPanel(*this);
    m_details = new TOrderDetails(*this);
    m_mail = new TEmailController(*this);
    m_changes = new TChangeListener(*this);
    m_emptyChart = std::make_unique<TGraphicalStateChart>(nullptr, nullptr, false);
    m_details->CreateSummaryBox();
}

void TfrmMainPellomarAlpha::createCharts()
{
    // This progress chart and the memo chart below each draw onto their own image's bitmap, so
    // those images must exist before this runs.
    ProgressFrameChart = std::make_unique<TGraphicalStateChart>(nullptr, nullptr, false);
    ProgressFrameChart->Surface = &imgMiddleBottom->Bitmap();
    ProgressFrameChart->ShowFrame = true;
    MemoFrameChart = std::make_unique<TGraphicalStateChart>(nullptr, nullptr, false);
    MemoFrameChart->Surface = &imgTasks->Bitmap();
    MemoFrameChart->Background = 0xFFDAE2F4;
    MemoFrameChart->ShowFrame = true;
    MemoFrameChart->Title = QStringLiteral("Order Memos:");
    // The placeholder chart made in createControllers is shown until an order is picked, so
    // createControllers has to run first.
    m_emptyChart->Surface = &imgOrderProgress->Bitmap();
    OrderProgressChart = m_emptyChart.get();
    const QString panel = QStringLiteral("background: #DAE2F4;");
    // Appending keeps whatever style sheet the task list already has.
    treeTasklist->setStyleSheet(treeTasklist->styleSheet() + panel);
}

QString TfrmMainPellomarAlpha::CurrentSortClause() const
{
    return m_tree->SortClause();
}

void TfrmMainPellomarAlpha::LoadAllOrders()
{
    // The selection and the chart pointer are dropped before LoadedOrders is read again, so
    // nothing refers to an order from the old list while it loads.
    CurrentOrder = nullptr;
    OrderProgressChart = nullptr;
    if (SummaryBox) {
        SummaryBox->ClearValues();
        SummaryBox->Draw();
        imgMiddleMiddle->update();
    }
    // The placeholder is emptied and pointed at its image again, then becomes the shown chart, so
    // the chart area repaints blank during the load.
    m_emptyChart->ClearStages();
    m_emptyChart->Surface = &imgOrderProgress->Bitmap();
    OrderProgressChart = m_emptyChart.get();
    RepaintChartArea();
    treeBrevanta->hide();
    lblOrderLoadingStatus->setText(QStringLiteral("Loading your Orders..."));
    // A range of 0 to 1 at 0 shows an empty bar until the first progress call reports the real
    // total.
    prgOrderLoadingStatus->setRange(0, 1);
    prgOrderLoadingStatus->setValue(0);
    panDatabaseLoading->show();
    panDatabaseLoading->raise();
    // Input events are held back, so the loading panel paints but no click can reach the window
    // halfway through the load.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    StartupClock::mark("loading orders");
    ::LoadAllOrders(LoadedOrders, CurrentSortClause(), [this](int done, int total) {
        // The maximum is kept at least 1, because a QProgressBar with minimum and maximum both 0
        // shows a busy indicator; with total 0 the bar stays at 0 of 1.
        prgOrderLoadingStatus->setRange(0, qMax(1, total));
        prgOrderLoadingStatus->setValue(done);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    panDatabaseLoading->hide();
    StartupClock::mark("orders loaded");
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
    // The tree is rebuilt only after the whole load has finished.
    LoadAllOrders();
    RebuildTree();
    // From the first load on, and after a reconnect, other PCs' changes are followed.
    m_changes->Start();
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
    m_chartArea->ShowOrderChart(order);
}

void TfrmMainPellomarAlpha::ClearCurrentOrder()
{
    // The order is unset first, so the refresh, chart clearing and memo clearing that follow find
    // no order selected.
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
    CurrentOrder = nullptr;
    // The placeholder takes over from the order's chart before the sample orders are added or
    // removed.
    OrderProgressChart = m_emptyChart.get();
    ::ToggleSampleOrders(Settings, LoadedOrders);
    // The box follows the stored setting, so it shows the actual state after the toggle.
    cbSampleOrders->setChecked(Settings.DemoEntryAdded);
    ReloadOrders();
    RefreshDetails();
}

void TfrmMainPellomarAlpha::onSampleOrdersClicked()
{
    // The box stays disabled for the whole toggle and is enabled again on both the normal path and
    // the exception path before the exception is rethrown.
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
    // The order is kept locally because CurrentOrder is cleared before the delete.
    TOrder* order = CurrentOrder;
    const int answer =
        ShowMessageBox(QStringLiteral("Are you sure you want to Delete the Complete Order from ") +
                           order->FullName + QStringLiteral(", ") + order->CompanyName + QStringLiteral("?"),
                       mtWarning, mbYesNo);
    // Any answer but Yes leaves the order untouched.
    if (answer != mrYes)
        return;
    CurrentOrder = nullptr;
    OrderProgressChart = m_emptyChart.get();
    DeleteOrder(order, LoadedOrders);
    RebuildTree();
    RefreshDetails();
}

void TfrmMainPellomarAlpha::EditOrderProgressChart()
{
    if (!OrderSelected())
        return;
    TOrder* order = CurrentOrder;
    TGraphicalStateChart* chart = order->Chart();
    // An order's chart stages are read from the database only once, the first time the chart is
    // edited.
    if (!order->ChartLoaded) {
        chart->LoadFromStates(order->MasterStatesID, order->OrderDueDate);
        order->ChartLoaded = true;
    }
    // The editor writes into this separate chart, so the order's own chart stays unchanged when
    // the editor is cancelled.
    TGraphicalStateChart edited(nullptr, nullptr, false);
    if (!RunChartEditor(*chart, edited, this))
        return;
    // The order may have been deleted on another computer while the editor was open; in that case
    // nothing is written.
    if (!OrderStillStored(order->OrderID))
        return;
    try {
        edited.WriteDefinitions(order->MasterStatesID);
    } catch (const DbError& e) {
        // TServerAway is a DbError too, so a lost server is also only reported here, and the
        // reload below still runs.
        HandleApplicationError(QString::fromLocal8Bit(e.what()));
    }
    // The reload is skipped while the server is away, so the edited chart shows once it answers
    // again.
    ReloadOrders();
    RefreshDetails();
}
