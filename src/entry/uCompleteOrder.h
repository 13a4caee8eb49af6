#pragma once

#include "entry/uOrderStoring.h"

#include <QDialog>

class QPushButton;
class QScrollArea;
class QTreeWidget;
class TImage32View;
class TfrmAddASubItem;
class TfrmMainAddAnOrder;
class TGraphicalStateChart;
struct TSettings;

// Step 4 of the new order wizard: what is about to be stored, and "Finish" that stores it.
class TfrmCompleteOrder : public QDialog
{
    Q_OBJECT
public:
    TfrmCompleteOrder(TfrmMainAddAnOrder& step1, const TfrmAddASubItem* step2, TSettings& settings,
                      QWidget* parent = nullptr);

    bool EditMode = false;
    bool Shown = false;
    TCompletionSummary Summary;
    TGraphicalStateChart* SummaryChart = nullptr;

    QTreeWidget* treeCustomerOrder;
    TImage32View* imgChart;
    QTreeWidget* treeCustomer;
    QTreeWidget* treeProducts;
    QPushButton* btnCancel;
    QPushButton* btnFinish;

    // The rows of the edit summary: the order basics that changed, the items added and removed.
    static QVector<TSummaryRow> EditBasicsRows(const TfrmMainAddAnOrder& step1);
    static QVector<TSummaryRow> EditItemRows(const QStringList& itemEditLog);

public slots:
    // Cancel and Escape both ask before the wizard's entries are dropped.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillTree(QTreeWidget* tree, const QVector<TSummaryRow>& rows);
    void fillChanges();
    void onFinish();

    TfrmMainAddAnOrder& m_step1;
    const TfrmAddASubItem* m_step2;
    TSettings& m_settings;
    QScrollArea* m_chartScroll;
};
