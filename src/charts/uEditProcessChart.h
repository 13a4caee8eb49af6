#pragma once

#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class TGraphicalStateChart;
class TImage32View;
class TStagePages;

// The process chart editor: the number of stages, one page per stage and a live preview. It edits a
// private copy of a chart; the caller reads EditorChart after the dialog answered OK.
class TfrmEditProcessChart : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEditProcessChart(QWidget* parent = nullptr);
    ~TfrmEditProcessChart() override;

    // Fills EditorChart (fresh copies of the source's stages) and the controls.
    void LoadForEditing(const TGraphicalStateChart& source);
    void SetStageCount(int n);
    void RedrawPreview();

    std::unique_ptr<TGraphicalStateChart> EditorChart;
    TStagePages* StagePages;
    QLabel* imgMain;
    QSpinBox* seNumStages;
    QTabWidget* pcMain;
    QScrollArea* imgviewChartScroll;
    TImage32View* imgviewChart;
    QPushButton* btnCancel;
    QPushButton* btnFinish;

private:
    void onFinish();
};

// Runs the editor modally on a copy of source (the main window's modal flag set meanwhile). True, with
// the edited stages in edited, when it closed with Finish.
bool RunChartEditor(const TGraphicalStateChart& source, TGraphicalStateChart& edited, QWidget* parent);
