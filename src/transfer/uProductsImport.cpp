/*
 * Supplies the product file reading for the shared CSV import wizard, which is built with
 * ProductTarget and the "Product" name. readPreview reads the chosen file through ReadProductFile,
 * and rowStream returns a reader that passes each row of that file to a callback. The constructor
 * draws the introduction page with the product line format. Both flag overrides answer true.
 */
#include "transfer/uProductsImport.h"

#include "core/uPellomarShow.h"

TfrmProductsImport::TfrmProductsImport(QWidget* parent)
    : TCsvImportWizard(ProductTarget(), QStringLiteral("Product"), parent)
{
    setObjectName(QStringLiteral("frmProductsImport"));
    setWindowTitle(QStringLiteral("Pellomar Brevanta Lite: Import Products"));
    drawIntroduction(false,
                     QStringLiteral("One product per line, its values separated by commas, for example "
                                    "Chair,CH-1,9.00. Double quotes are ignored and every comma separates "
                                    "values, so write a price such as 1250.00 without a thousands "
                                    "separator."));
}

bool TfrmProductsImport::readPreview(TImportRows& rows, TSkippedRows&)
{
    return ReadProductFile(ImportFileName, true, rows);
}

TRowReader TfrmProductsImport::rowStream() const
{
    const QString fileName = ImportFileName;
    // Captures the file name by value, so the reader uses the name as it was when the stream was
    // created.
    return [fileName](const std::function<void(TImportRow&)>& onRow, bool) {
        return ReadProductFileRows(fileName, -1, onRow);
    };
}

bool TfrmProductsImport::dropOtherLengths() const
{
    return true;
}

bool TfrmProductsImport::cleanText() const
{
    return true;
}

void RunProductsImport(QWidget* parent)
{
    TfrmProductsImport* frmProductsImport = nullptr;
    RunModalForm(frmProductsImport, parent);
}
