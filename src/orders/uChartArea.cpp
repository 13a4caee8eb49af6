/*
 * Runs the main window's chart area: a fixed-width frame panel with a status strip near its
 * bottom, and inside it a scroll area holding the selected order's chart view. ArrangeChartArea
 * sizes the panel, shows or hides the memo panel beside it, and sizes the chart bitmap;
 * RepaintChartArea and ShowOrderChart then lay charts out onto those bitmaps. Hover and key moves
 * write the strip through DrawStatusLine and ClearStatusLine. A double-click ticks a stage, but
 * only after the stored ticks are checked against the shown ones; any failed store rolls the chart
 * and order back and reloads the order. OrderProgressChart is a reference to the main window's
 * pointer, so assigning it changes what that pointer holds too.
 */
#include "orders/uChartArea.h"

#include "charts/uChartView.h"
#include "charts/uStateCharts.h"
#include "core/Fonts.h"
#include "core/ImageView.h"
#include "core/OrderHost.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "orders/uClasses.h"
#include "orders/uMemos.h"
#include "orders/uOrderLoading.h"
#include "orders/uOrdersTree.h"
#include "orders/uSharedChanges.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeView>

namespace {
constexpr QRgb kChartBackground = 0xFFFFF3DA;
}

TChartArea::TChartArea(TOrderHost& main, QWidget* parent, TGraphicalStateChart*& shownChart)
    : QObject(&main), OrderProgressChart(shownChart), m(main)
{
    imgMiddleBottom = new TImage32View(parent, QStringLiteral("imgMiddleBottom"));
    // The scroll area is a child of the frame panel; widgetResizable is off so the chart view
    // keeps its bitmap's size and the scroll bars appear when that is larger than the viewport.
    imgOrderProgressScroll = new QScrollArea(imgMiddleBottom);
    imgOrderProgressScroll->setObjectName(QStringLiteral("imgOrderProgressScroll"));
    imgOrderProgressScroll->setFrameShape(QFrame::NoFrame);
    imgOrderProgressScroll->setWidgetResizable(false);
    imgOrderProgressScroll->setStyleSheet(
        QStringLiteral("QScrollArea { background: #FFF3DA; } QScrollBar:vertical { width: 8px; } "
                       "QScrollBar:horizontal { height: 8px; }"));
    imgOrderProgress = new TChartView(shownChart, nullptr, QStringLiteral("imgOrderProgress"));
    imgOrderProgressScroll->setWidget(imgOrderProgress);
    // The chart itself takes the focus and the keys; its scroll area passes them on.
    imgOrderProgressScroll->setFocusPolicy(Qt::NoFocus);
    imgOrderProgressScroll->setAccessibleName(QStringLiteral("Order progress chart"));
    imgOrderProgressScroll->viewport()->setAccessibleName(QStringLiteral("Order progress chart"));
    imgMiddleBottom->setAccessibleName(QStringLiteral("Order progress panel"));
    // The cast is needed because keyStageChanged is declared on TChartView while the member is
    // typed as TImage32View.
    connect(static_cast<TChartView*>(imgOrderProgress), &TChartView::keyStageChanged, this,
            &TChartArea::DrawStatusLine);
    connect(imgOrderProgress, &TImage32View::mouseMoved, this, &TChartArea::PointerMoved);
    connect(imgOrderProgress, &TImage32View::mouseDoubleClicked, this, &TChartArea::DoubleClicked);
}

void TChartArea::CreateFrameChart()
{
    ProgressFrameChart = std::make_unique<TGraphicalStateChart>(nullptr, nullptr, false);
    // The frame chart draws straight onto the frame panel's bitmap, under the scroll area.
    ProgressFrameChart->Surface = &imgMiddleBottom->Bitmap();
    ProgressFrameChart->ShowFrame = true;
}

void TChartArea::ArrangeChartArea()
{
    int w = imgMiddleBottom->width();
    // The panel also waits until its link fits: the list inside it is 20 pixels narrower than the
    // room beside the chart frame.
    const int linkRoom = Memos->LinkWidth() + 20;
    // The memo panel is shown only when the room beyond the 375-pixel frame exceeds both
    // MemoPanelMinExtra and the link's needs; e.g. a 600-pixel panel with a 90-pixel link leaves
    // 225 > max(100, 110), so it shows, while a 450-pixel panel leaves 75 and hides it.
    if (w > FrameMaxWidth) {
        if (w - FrameMaxWidth > qMax(MemoPanelMinExtra, linkRoom))
            Memos->ShowMemoPanel();
        else if (Memos->MemoPanelShown())
            Memos->HideMemoPanel();
        w = FrameMaxWidth;
    } else if (Memos->MemoPanelShown()) {
        Memos->HideMemoPanel();
    }
    imgMiddleBottom->SizeBitmapToControl();
    // With w capped at 375 the scroll area sits at (8, 24) and is 359 wide; the chart bitmap is 8
    // pixels smaller in each direction, here 351 wide and 60 pixels shorter than the panel.
    const int viewWidth = w - 16;
    const int viewHeight = imgMiddleBottom->height() - 52;
    imgOrderProgressScroll->setGeometry(8, 24, qMax(1, viewWidth), qMax(1, viewHeight));
    imgOrderProgress->SetBitmapSize(viewWidth - 8, viewHeight - 8, kChartBackground);
    // The view is resized to the bitmap's actual size rather than the requested one, so the scroll
    // area scrolls over exactly what was drawn.
    imgOrderProgress->resize(imgOrderProgress->BitmapSize());
}

void TChartArea::RepaintChartArea()
{
    QImage& frame = imgMiddleBottom->Bitmap();
    // Filling the whole bitmap first also wipes the status strip, which stays empty until the next
    // hover or key move.
    frame.fill(0xFFFFFFFF);
    if (ProgressFrameChart)
        ProgressFrameChart->Layout(qMin(imgMiddleBottom->width(), FrameMaxWidth), imgMiddleBottom->height());
    imgMiddleBottom->update();
    if (OrderProgressChart) {
        const QSize size = imgOrderProgress->BitmapSize();
        OrderProgressChart->Surface = &imgOrderProgress->Bitmap();
        OrderProgressChart->Layout(size.width(), size.height());
        // Resized after Layout, so the view follows the bitmap's size as it stands once the chart
        // is laid out.
        imgOrderProgress->resize(imgOrderProgress->BitmapSize());
        imgOrderProgress->update();
    }
}

void TChartArea::ShowOrderChart(TOrder* order)
{
    TGraphicalStateChart* chart = order->Chart();
    chart->Surface = &imgOrderProgress->Bitmap();
    // A chart's stages are read from the stored states once per order; later selections of the
    // same order reuse them.
    if (!order->ChartLoaded) {
        chart->LoadFromStates(order->MasterStatesID, order->OrderDueDate);
        order->ChartLoaded = true;
    }
    OrderProgressChart = chart;
    chart->ClearHover();
    // The status line spoke of a stage of the order shown before.
    ClearStatusLine();
    const QSize view = imgOrderProgressScroll->size();
    // Laid out to the scroll area's size less 8, matching the margin ArrangeChartArea gives the
    // bitmap.
    chart->Layout(view.width() - 8, view.height() - 8);
    imgOrderProgress->resize(imgOrderProgress->BitmapSize());
    imgOrderProgress->update();
}

void TChartArea::ClearChart()
{
    // Writes through to the main window's pointer, so the chart view, given the same pointer, also
    // stops drawing the old chart.
    OrderProgressChart = nullptr;
    RepaintChartArea();
    ClearStatusLine();
    // The repaint only redraws the frame, so the chart bitmap is blanked here to the background
    // colour the scroll area's style sheet also uses.
    imgOrderProgress->Bitmap().fill(kChartBackground);
    imgOrderProgress->update();
}

QString TChartArea::StatusText(const TGraphicalState& stage, bool firstOrPreviousCompleted, quint32* colour)
{
    // The cases are checked in order, so a completed stage reports its date even when it is also
    // marked overdue; the colour is left untouched when the result is empty.
    if (stage.Completed) {
        *colour = 0xFF316AC5;
        return QStringLiteral("Completed:  ") +
               FormatDateTime(QStringLiteral("dd mmm YYYY, tt"), stage.CompletedDate);
    }
    if (stage.Overdue) {
        *colour = 0xFFFF1010;
        return QStringLiteral("Overdue");
    }
    // A stage that is neither completed nor overdue is "In Progress" only when it is the first or
    // the one before it is done; e.g. stage 3 after a ticked stage 2.
    if (firstOrPreviousCompleted) {
        *colour = 0xFF316AC5;
        return QStringLiteral("In Progress");
    }
    return QString();
}

void TChartArea::ClearStatusLine()
{
    QImage& bmp = imgMiddleBottom->Bitmap();
    // The strip runs from x = 4 to at most x = 370 and covers the 16 rows from 20 to 5 pixels
    // above the bottom; with the frame at its 375-pixel maximum the 371 cap and width - 4 agree.
    const int right = qMin(LogicalSize(bmp).width() - 4, 371);
    QPainter p(&bmp);
    p.fillRect(
        QRect(QPoint(4, LogicalSize(bmp).height() - 20), QPoint(right - 1, LogicalSize(bmp).height() - 5)),
        QColor::fromRgba(kChartBackground));
    p.end();
    imgMiddleBottom->update();
}

void TChartArea::DrawStatusLine(int stageIndex)
{
    // Cleared first so an index out of range or a stage with no status leaves the strip empty
    // rather than showing the previous stage.
    ClearStatusLine();
    if (!m.CurrentOrder)
        return;
    const TGraphicalStateChart* chart = m.CurrentOrder->Chart();
    if (stageIndex < 0 || stageIndex >= chart->Stages.size())
        return;
    const TGraphicalState& stage = *chart->Stages[stageIndex];
    const bool firstOrPrevious = stageIndex == 0 || chart->Stages[stageIndex - 1]->Completed;
    quint32 colour = 0;
    const QString text = StatusText(stage, firstOrPrevious, &colour);
    if (text.isEmpty())
        return;
    QImage& bmp = imgMiddleBottom->Bitmap();
    QPainter p(&bmp);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = TahomaFont(8);
    p.setFont(font);
    p.setPen(QColor::fromRgba(colour));
    // Clipped to the same rectangle ClearStatusLine fills, so a long completion text cannot spill
    // outside what the next clear will erase.
    p.setClipRect(QRect(QPoint(4, LogicalSize(bmp).height() - 20),
                        QPoint(qMin(LogicalSize(bmp).width() - 4, 371) - 1, LogicalSize(bmp).height() - 5)));
    p.drawText(10, LogicalSize(bmp).height() - 20 + QFontMetrics(font, &bmp).ascent(), text);
    p.end();
    imgMiddleBottom->update();
}

void TChartArea::PointerMoved(const QPoint& viewPoint)
{
    // Emitted before any check, so listeners hear of every move even while no chart is shown.
    emit pointerMoved();
    if (!OrderProgressChart)
        return;
    try {
        const int r = OrderProgressChart->TrackHover(viewPoint);
        imgOrderProgress->update();
        // TrackHover's result is read as: negative clears the strip, positive names stage r - 1,
        // zero leaves the strip as it is.
        if (r < 0)
            ClearStatusLine();
        else if (r > 0)
            DrawStatusLine(r - 1);
    } catch (...) {
    }
}

void TChartArea::DoubleClicked(const QPoint& viewPoint)
{
    try {
        if (!m.OrdersTree()->OrderSelected())
            return;
        TGraphicalStateChart* chart = OrderProgressChart;
        // A HitTest of zero or less means the click was not on a stage, and nothing is stored.
        if (!chart || chart->HitTest(viewPoint) <= 0)
            return;
        TOrder* order = chart->Owner ? chart->Owner : m.CurrentOrder;
        const int orderID = order->OrderID;
        // The ticks as shown before the click, used both to check the stored ticks and to roll
        // back if the store fails.
        const QVector<TGraphicalStateChart::TProgress> before = chart->Progress();
        // A stage of an order deleted elsewhere would be written nowhere; a click on ticks another PC
        // changed meanwhile would act on a chart nobody saw here (and might send its e-mail): the
        // stored chart is shown instead.
        switch (chart->StoredTicks(m.CurrentOrder->OrderID, before)) {
        case TGraphicalStateChart::TStoredTicks::ServerAway:
            ShowPlainMessage(TServerAway::Sentence());
            return;
        case TGraphicalStateChart::TStoredTicks::OrderGone:
            ReportCollision(TCollision::OrderDeleted());
            return;
        case TGraphicalStateChart::TStoredTicks::Changed:
            ShowStoredProgress(orderID, before);
            return;
        case TGraphicalStateChart::TStoredTicks::AsShown:
        case TGraphicalStateChart::TStoredTicks::Unreadable:
            break;
        }
        const bool wasCompleted = order->OrderCompleted;
        const TDateTime wasCompletedOn = order->OrderCompletionDate;
        chart->ClickStage(viewPoint, false);
        // The completion date is stamped only when the click completes every stage; unticking one
        // clears the flag but keeps the old date.
        if (chart->AllCompleted()) {
            order->OrderCompleted = true;
            order->OrderCompletionDate = Now();
        } else {
            order->OrderCompleted = false;
        }
        // The ticks and the order's completion are stored together or not at all, and only onto the
        // ticks the window showed. A refused write (another PC's tick, a locked file, a server gone)
        // stores nothing; the window then shows what is stored.
        bool stored = false;
        bool collided = false;
        try {
            stored = StoreTicksAndCompletion(*order, *chart, chart->ChangedStages(), before);
        } catch (const TCollision&) {
            // Another PC stored the order (its flags, its notes) since it was read here.
            collided = true;
        } catch (const DbError&) {
        }
        // Stage ticks and the order's completion flag and date are put back together, so the
        // window never shows a state that was not stored.
        if (!stored) {
            // As before the click while the database cannot be read.
            chart->RestoreProgress(before);
            order->OrderCompleted = wasCompleted;
            order->OrderCompletionDate = wasCompletedOn;
            imgOrderProgress->update();
            ShowStoredProgress(orderID, before, collided);
            return;
        }
        imgOrderProgress->update();
        // The row's pictures follow the order's state.
        m.OrdersTree()->Model()->OrdersChanged({m.CurrentOrder});
        m.RefreshDetails();
    } catch (...) {
    }
}

void TChartArea::ShowStoredProgress(int orderID, const QVector<TGraphicalStateChart::TProgress>& shown,
                                    bool collided)
{
    // The order is read again first, so the comparison below is against what is now stored.
    m.RefreshOrders({orderID});
    const TOrder* order = m.CurrentOrder;
    QString sentence = collided ? TCollision::OrderChanged().UserMessage()
                                : QStringLiteral("The progress of this Order could not be saved.");
    // A missing order, or a different one now current, overrides the other sentences with the
    // deleted-order message.
    if (!order || order->OrderID != orderID) {
        sentence = TCollision::OrderDeleted().UserMessage();
    } else if (order->ChartLoaded) {
        const QVector<TGraphicalStateChart::TProgress> now = order->Chart()->Progress();
        // Stages are compared only by their Completed flag; a different stage count counts as a
        // change. When the reloaded chart is not yet loaded this check is skipped and the first
        // sentence stands.
        bool same = now.size() == shown.size();
        for (int i = 0; same && i < now.size(); ++i)
            same = now.at(i).Completed == shown.at(i).Completed;
        if (!same)
            sentence = TCollision::OrderChanged().UserMessage();
    }
    ShowPlainMessage(sentence);
}
