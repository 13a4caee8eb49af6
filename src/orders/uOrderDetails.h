#pragma once

#include <QObject>
#include <memory>

class QLabel;
class QPushButton;
class QWidget;
class TImage32View;
class TOrderHost;
class TOrderSummaryBox;

// The right half's summary box and notes label, and the invoices and notes dialogs behind its buttons.
// Its panel goes into parent; summaryBox is where the box it draws is kept.
class TOrderDetails : public QObject
{
    Q_OBJECT
public:
    TOrderDetails(TOrderHost& main, QWidget* parent, std::unique_ptr<TOrderSummaryBox>& summaryBox);
    void CreateSummaryBox();
    void SizeSummaryBox();
    void RefreshDetails();
    void EditInvoices();
    void EditNotes();
    void SetNotesLabel(bool hasNotes);
    // The box without values while the orders are read again.
    void ClearSummary();

    TImage32View* imgMiddleMiddle;
    QPushButton* btnEditInvoices;
    QPushButton* btnNotes;
    QLabel* lblNotesNone;
    std::unique_ptr<TOrderSummaryBox>& SummaryBox;

private:
    TOrderHost& m;
};
