#pragma once

#include "transfer/uCsvWizard.h"

class QRadioButton;
class QWidget;

// The customer import: the four pages with the choice of the program that wrote the file.
class TfrmCustomerImport : public TCsvImportWizard
{
    Q_OBJECT
public:
    explicit TfrmCustomerImport(QWidget* parent = nullptr);

    TImportType SourceDialect = TImportType::None;
    QWidget* panImportTypeSelection;
    QRadioButton* optImportAct;
    QRadioButton* optImportMaximizer;
    QRadioButton* optImportGoldmine;
    QRadioButton* optImportOutlook;
    QRadioButton* optImportOutlookExpress;
    QRadioButton* optImportOther;
    QRadioButton* optImportStandard;

protected:
    bool readPreview(TImportRows& rows, TSkippedRows& skipped) override;
    TRowReader rowStream() const override;
    bool dropOtherLengths() const override;
    bool cleanText() const override;
    bool readyForNext() const override;
};

// Menu Customers, "Import Customers from .CSV...".
void RunCustomerImport(QWidget* parent);
