#pragma once

#include <QDialog>

class QImage;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class TGraphicalStateChart;
class TImage32View;
class TOrder;
class TStagePages;

// Step 3 of the new order wizard: the process chart of the holder's order, set up in place. A new
// order starts from the chart template file (or the built-in four stages); in EditMode the page edits
// the chart the order already has. "Next ...>" answers QDialog::Accepted, "Cancel" QDialog::Rejected.
class TfrmSetupProcessChartStages : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSetupProcessChartStages(TOrder* holderOrder = nullptr, bool editMode = false,
                                         QWidget* parent = nullptr);
    ~TfrmSetupProcessChartStages() override;

    // May be changed until the page is first shown.
    bool EditMode;
    void SetHolderOrder(TOrder* order) { m_holder = order; }
    TOrder* HolderOrder() const { return m_holder; }
    // The holder order's chart while this page shows it (not owned); none before the first show.
    TGraphicalStateChart* SetupChart() const { return m_setupChart; }
    // The page has been filled (first show); later shows change nothing.
    bool Shown() const { return m_shown; }
    // What the first show does; callable before showing (rendering, tests).
    void Prepare();

    TStagePages* StagePages;
    QLabel* imgMain3;
    QLabel* imgEditHeading;
    QSpinBox* seNumStages;
    QTabWidget* pcMain;
    QScrollArea* imgProcessChartScroll;
    TImage32View* imgProcessChart;
    QPushButton* btnCancel;
    QPushButton* btnNext;

public slots:
    // The order holds the wizard's earlier entries: Cancel and Escape ask before they are dropped.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onNext();

    TOrder* m_holder;
    TGraphicalStateChart* m_setupChart = nullptr;
    QImage* m_previousSurface = nullptr;
    bool m_shown = false;
};
