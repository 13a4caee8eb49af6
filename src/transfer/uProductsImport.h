#pragma once

#include "transfer/uCsvWizard.h"

class QWidget;

// The product import: the same four pages for the one product dialect.
class TfrmProductsImport : public TCsvImportWizard
{
    Q_OBJECT
public:
    explicit TfrmProductsImport(QWidget* parent = nullptr);

protected:
    bool readPreview(TImportRows& rows, TSkippedRows& skipped) override;
    TRowReader rowStream() const override;
    bool dropOtherLengths() const override;
    bool cleanText() const override;
};

// Menu Products, "Import Products...".
void RunProductsImport(QWidget* parent);
