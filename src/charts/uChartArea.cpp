/*
 * Lays out and drives the chart panel of the main window: it sizes the frame bitmap and the
 * scrolled order-chart view, lays out and repaints the charts held on the main window, and draws a
 * one-line status for a stage under the chart. Pointer movement over the chart view feeds hover
 * tracking and that status line. A double-click ticks a stage, then stores the stage progress and
 * the order's completion in one transaction, putting back the earlier progress when the write
 * fails. All state it works on (current order, the shown chart pointers, the images) lives on the
 * main window given to the constructor, which is also this object's QObject parent.
 */
#include "charts/uChartArea.h"

#include "charts/uStateCharts.h"
#include "core/Fonts.h"
#include "core/ImageView.h"
#include "core/uMain.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "help/uHelp.h"
#include "orders/uClasses.h"
#include "orders/uOrderLoading.h"
#include "orders/uOrdersTree.h"
#include "orders/uSharedChanges.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeWidget>

namespace {
constexpr QRgb kChartBackground = 0xFFFFF3DA;
}

// The main window is the parent, so this object goes with it; these two connections are the only
// way pointer events reach the chart.
TChartArea::TChartArea(TfrmMainPellomarAlpha& main) : QObject(&main), m(main)
{
    connect(m.imgOrderProgress, &TImage32View::mouseMoved, this, &TChartArea::PointerMoved);
    connect(m.imgOrderProgress, &TImage32View::mouseDoubleClicked, this, &TChartArea::DoubleClicked);
}

// Caps the drawing width at FrameMaxWidth and spends the surplus on the memo panel: e.g. with a
// surplus of 150, MemoPanelMinExtra 120 and a link room of 90 the panel shows, while a surplus of
// 100 hides it.
void TChartArea::ArrangeChartArea()
{
    int w = m.imgMiddleBottom->width();
    // The panel also waits until its link fits: the list inside it is 20 pixels narrower than the
    // room beside the chart frame.
    const int linkRoom = m.lblTasks->fontMetrics().horizontalAdvance(m.lblTasks->text()) + 20;
    if (w > FrameMaxWidth) {
        if (w - FrameMaxWidth > qMax(MemoPanelMinExtra, linkRoom))
            m.ShowMemoPanel();
        else if (m.MemoPanelShown())
            m.HideMemoPanel();
        w = FrameMaxWidth;
    } else if (m.MemoPanelShown()) {
        m.HideMemoPanel();
    }
    m.imgMiddleBottom->SizeBitmapToControl();
    // The scroll area sits 8 pixels in from each side and 24 from the top, leaving 28 below; the
    // bitmap is 8 smaller again. Frame 600x300 gives a 584x248 view at (8,24) and a 576x240
    // bitmap.
    const int viewWidth = w - 16;
    const int viewHeight = m.imgMiddleBottom->height() - 52;
    m.imgOrderProgressScroll->setGeometry(8, 24, qMax(1, viewWidth), qMax(1, viewHeight));
    m.imgOrderProgress->SetBitmapSize(viewWidth - 8, viewHeight - 8, kChartBackground);
    // The view takes the bitmap's size so the scroll area can scroll over the whole image.
    m.imgOrderProgress->resize(m.imgOrderProgress->Bitmap().size());
}

void TChartArea::RepaintChartArea()
{
    QImage& frame = m.imgMiddleBottom->Bitmap();
    frame.fill(0xFFFFFFFF);
    // The frame chart gets the same capped width that ArrangeChartArea gave the frame.
    if (m.ProgressFrameChart)
        m.ProgressFrameChart->Layout(qMin(m.imgMiddleBottom->width(), FrameMaxWidth),
                                     m.imgMiddleBottom->height());
    m.imgMiddleBottom->update();
    if (m.OrderProgressChart) {
        const QSize size = m.imgOrderProgress->Bitmap().size();
        // Surface is pointed again at the view's current bitmap before layout, so the chart draws
        // into the image sized by the last arrange.
        m.OrderProgressChart->Surface = &m.imgOrderProgress->Bitmap();
        m.OrderProgressChart->Layout(size.width(), size.height());
        m.imgOrderProgress->resize(m.imgOrderProgress->Bitmap().size());
        m.imgOrderProgress->update();
    }
}

void TChartArea::ShowOrderChart(TOrder* order)
{
    TGraphicalStateChart* chart = order->Chart();
    chart->Surface = &m.imgOrderProgress->Bitmap();
    // An order's states are loaded once; ChartLoaded keeps later showings from reloading them.
    if (!order->ChartLoaded) {
        chart->LoadFromStates(order->MasterStatesID, order->OrderDueDate);
        order->ChartLoaded = true;
    }
    m.OrderProgressChart = chart;
    // Hover from the chart shown before must not carry over to this one.
    chart->ClearHover();
    // The status line spoke of a stage of the order shown before.
    ClearStatusLine();
    const QSize view = m.imgOrderProgressScroll->size();
    // The same 8-pixel margin inside the scroll area that ArrangeChartArea uses.
    chart->Layout(view.width() - 8, view.height() - 8);
    m.imgOrderProgress->resize(m.imgOrderProgress->Bitmap().size());
    m.imgOrderProgress->update();
}

void TChartArea::ClearChart()
{
    // Nulled first, so RepaintChartArea skips the order chart and PointerMoved ignores movement
    // from now on.
    m.OrderProgressChart = nullptr;
    RepaintChartArea();
    ClearStatusLine();
    m.imgOrderProgress->Bitmap().fill(kChartBackground);
    m.imgOrderProgress->update();
}

// Precedence is completed, then overdue, then in progress when the stage is first or follows a
// completed one. Otherwise it returns an empty string and leaves colour unset, which
// DrawStatusLine takes as nothing to draw.
QString TChartArea::StatusText(const TGraphicalState& stage, bool firstOrPreviousCompleted, quint32* colour)
{
    if (stage.Completed) {
        *colour = 0xFF316AC5;
        return QStringLiteral("Completed:  ") +
               FormatDateTime(QStringLiteral("dd mmm YYYY, tt"), stage.CompletedDate);
    }
    if (stage.Overdue) {
        *colour = 0xFFFF1010;
        return QStringLiteral("Overdue");
    }
    if (firstOrPreviousCompleted) {
        *colour = 0xFF316AC5;
        return QStringLiteral("In Progress");
    }
    return QString();
}

// The strip runs from x 4 to min(width-4, 371)-1 and from height-20 to height-5: a 600x300 bitmap
// clears (4,280)-(370,295). DrawStatusLine clips to the same rectangle.
void TChartArea::ClearStatusLine()
{
    QImage& bmp = m.imgMiddleBottom->Bitmap();
    const int right = qMin(bmp.width() - 4, 371);
    QPainter p(&bmp);
    p.fillRect(QRect(QPoint(4, bmp.height() - 20), QPoint(right - 1, bmp.height() - 5)),
               QColor::fromRgba(kChartBackground));
    p.end();
    m.imgMiddleBottom->update();
}

void TChartArea::DrawStatusLine(int stageIndex)
{
    ClearStatusLine();
    // stageIndex is zero-based and is checked against the current order's chart; out of range
    // leaves the line cleared.
    if (!m.CurrentOrder)
        return;
    const TGraphicalStateChart* chart = m.CurrentOrder->Chart();
    if (stageIndex < 0 || stageIndex >= chart->Stages.size())
        return;
    const TGraphicalState& stage = *chart->Stages[stageIndex];
    // E.g. stage 2 with stage 1 completed counts as started, so it reads "In Progress" unless it
    // is itself completed or overdue.
    const bool firstOrPrevious = stageIndex == 0 || chart->Stages[stageIndex - 1]->Completed;
    quint32 colour = 0;
    const QString text = StatusText(stage, firstOrPrevious, &colour);
    if (text.isEmpty())
        return;
    QImage& bmp = m.imgMiddleBottom->Bitmap();
    QPainter p(&bmp);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = TahomaFont(8);
    p.setFont(font);
    p.setPen(QColor::fromRgba(colour));
    p.setClipRect(
        QRect(QPoint(4, bmp.height() - 20), QPoint(qMin(bmp.width() - 4, 371) - 1, bmp.height() - 5)));
    // Baseline at the strip's top plus the ascent, so the text's top lines up with the strip's
    // top.
    p.drawText(10, bmp.height() - 20 + QFontMetrics(font, &bmp).ascent(), text);
    p.end();
    m.imgMiddleBottom->update();
}

void TChartArea::PointerMoved(const QPoint& viewPoint)
{
    // The other panel's hover is hidden on every move, even when no chart is shown.
    m.panActiveInformation->HideHover();
    if (!m.OrderProgressChart)
        return;
    try {
        const int r = m.OrderProgressChart->TrackHover(viewPoint);
        m.imgOrderProgress->update();
        // A negative result clears the line, a positive one names stage r-1, zero leaves the line
        // as it was.
        if (r < 0)
            ClearStatusLine();
        else if (r > 0)
            DrawStatusLine(r - 1);
    } catch (...) {
    }
}

// Acts only with an order selected in the tree and a double-click that hits a stage. Exceptions
// from any step end the handler quietly.
void TChartArea::DoubleClicked(const QPoint& viewPoint)
{
    try {
        if (!m.OrdersTree()->OrderSelected())
            return;
        TGraphicalStateChart* chart = m.OrderProgressChart;
        if (!chart || chart->HitTest(viewPoint) <= 0)
            return;
        // A stage of an order deleted elsewhere would be written nowhere.
        if (!OrderStillStored(m.CurrentOrder->OrderID))
            return;
        // The chart's own order is preferred; the current order is used when the chart has none.
        TOrder* order = chart->Owner ? chart->Owner : m.CurrentOrder;
        // Taken before the click so a refused write can put the chart and the order back exactly.
        const QVector<TGraphicalStateChart::TProgress> before = chart->Progress();
        const bool wasCompleted = order->OrderCompleted;
        const TDateTime wasCompletedOn = order->OrderCompletionDate;
        chart->ClickStage(viewPoint, false);
        // Completion is stamped with the time of each double-click that leaves every stage done;
        // clearing it keeps the earlier date.
        if (chart->AllCompleted()) {
            order->OrderCompleted = true;
            order->OrderCompletionDate = Now();
        } else {
            order->OrderCompleted = false;
        }
        // The ticks and the order's completion are stored together or not at all; a refused write
        // (a locked file, a server gone) leaves the chart and the tree as stored, with one message.
        bool stored = false;
        try {
            Db::Transaction transaction;
            // commit is reached only when the stages were saved and storing the order's completion
            // did not throw.
            if (chart->SaveStagesProgress(chart->ChangedStages())) {
                StoreOrderInformation(*order, TOrderFlags::Completion);
                transaction.commit();
                stored = true;
            }
        } catch (const DbError&) {
        }
        if (!stored) {
            chart->RestoreProgress(before);
            order->OrderCompleted = wasCompleted;
            order->OrderCompletionDate = wasCompletedOn;
            m.imgOrderProgress->update();
            ShowPlainMessage(QStringLiteral("The progress of this Order could not be saved."));
            return;
        }
        m.imgOrderProgress->update();
        const QList<QTreeWidgetItem*> selected = m.treeBrevanta->selectedItems();
        // Only a top-level row has its images redrawn; a selected child row is left alone.
        if (!selected.isEmpty() && !selected.first()->parent())
            m.OrdersTree()->SetOrderRowImages(selected.first(), m.CurrentOrder);
        m.RefreshDetails();
    } catch (...) {
    }
}
