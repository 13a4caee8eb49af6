#pragma once

#include "charts/uStateCharts.h"

#include <QObject>
#include <QPoint>
#include <memory>

class QScrollArea;
class TImage32View;
class TMemoPanel;
class TOrderHost;
class TGraphicalState;

// The chart area of the main window: the "Order Progress:" frame, the selected order's chart with its
// hover status line, and double-clicks that tick stages off. Its frame goes into parent; shownChart is
// the chart it draws (the main window's empty chart while no order is shown).
class TChartArea : public QObject
{
    Q_OBJECT
public:
    TChartArea(TOrderHost& main, QWidget* parent, TGraphicalStateChart*& shownChart);

    static constexpr int FrameMaxWidth = 375;
    static constexpr int MemoPanelMinExtra = 100;

    void ArrangeChartArea();
    void RepaintChartArea();
    void ShowOrderChart(class TOrder* order);
    void ClearChart();
    void PointerMoved(const QPoint& viewPoint);
    void DoubleClicked(const QPoint& viewPoint);
    // The status line for a stage (empty text: strip left clear).
    static QString StatusText(const TGraphicalState& stage, bool firstOrPreviousCompleted, quint32* colour);
    void DrawStatusLine(int stageIndex);
    void ClearStatusLine();
    // After a click that stored nothing: the order read again and shown as the database holds it
    // (shown: the ticks the window showed before the click), with a sentence that says why.
    void ShowStoredProgress(int orderID, const QVector<TGraphicalStateChart::TProgress>& shown,
                            bool collided = false);
    // The "Order Progress:" frame, drawn once the window is shown.
    void CreateFrameChart();

    TImage32View* imgMiddleBottom;
    QScrollArea* imgOrderProgressScroll;
    TImage32View* imgOrderProgress;
    TGraphicalStateChart*& OrderProgressChart;
    std::unique_ptr<TGraphicalStateChart> ProgressFrameChart;
    // The memo panel beside the chart, set by the main window.
    TMemoPanel* Memos = nullptr;

signals:
    // The pointer moved over the chart.
    void pointerMoved();

private:
    TOrderHost& m;
};
