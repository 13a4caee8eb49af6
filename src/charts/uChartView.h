#pragma once

#include "core/ImageView.h"

class TGraphicalStateChart;

// What a stage is, in words for a screen reader: "Stage 3 of 5, Goods dispatched, done on 12 Dec 2026,
// customer e-mailed".
QString StageDescription(const TGraphicalStateChart& chart, int index);
// The chart in one sentence: how many of its stages are done.
QString ChartDescription(const TGraphicalStateChart* chart);

// The view of the main window's process chart. It takes the focus, marks the stage the keys are on with a
// frame in the palette's highlight colour, moves between stages with the arrow keys, and answers Space or
// Enter as a double-click on that stage (the same signal, so the same handler). Assistive technology sees
// its stages as children with their captions and states.
class TChartView : public TImage32View
{
    Q_OBJECT
public:
    // shownChart is the chart on display, followed as it changes (null while none).
    TChartView(TGraphicalStateChart*& shownChart, QWidget* parent = nullptr, const QString& name = QString());

    TGraphicalStateChart* Chart() const { return m_chart; }
    // The stage the keys are on (-1 without stages); a newly shown chart starts on its first open stage.
    int KeyStage();
    void SetKeyStage(int index);
    // The double-click on a stage's box, as the keys give it.
    void ActivateStage(int index);
    // The double-click on a stage's envelope (its e-mail, written again); false for a stage without one.
    bool ActivateEnvelope(int index);

signals:
    // The keys moved to another stage.
    void keyStageChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void followChart();
    TGraphicalStateChart*& m_chart;
    const TGraphicalStateChart* m_followed = nullptr;
    int m_followedStages = -1;
    int m_keyStage = -1;
};
