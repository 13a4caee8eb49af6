/*
 * Builds the customer import window on the shared CSV wizard by adding a panel of radio buttons to
 * the introduction page, one for each program that can have written the file. Turning a button on
 * sets SourceDialect, and the wizard's hooks then read the file according to it. Standard files go
 * to the standard CSV reader with the values flag passed through, while every other type goes to
 * the customer reader, which ignores that flag. Only Maximizer files drop rows of a different
 * length, and every type except Standard has its text cleaned.
 */
#include "transfer/uCustomerImport.h"

#include "core/DialogKit.h"
#include "core/uPellomarShow.h"

#include <QButtonGroup>
#include <QRadioButton>

using namespace DialogKit;

TfrmCustomerImport::TfrmCustomerImport(QWidget* parent)
    : TCsvImportWizard(CustomerTarget(), QStringLiteral("Customer"), parent)
{
    setObjectName(QStringLiteral("frmCustomerImport"));
    setWindowTitle(QStringLiteral("Pellomar Brevanta Lite: Import Customers"));
    panImportTypeSelection =
        place<QWidget>(tabIntroduction, "panImportTypeSelection", QRect(24, 146, 514, 240));
    // Each button sits 26 pixels below the one before it, so row 2 (Goldmine) is placed at y = 48
    // + 2 * 26 = 100.
    auto option = [this](const char* name, const QString& caption, int row) {
        return place<QRadioButton>(panImportTypeSelection, name, caption, QRect(22, 48 + row * 26, 480, 22));
    };
    optImportAct =
        option("optImportAct",
               QStringLiteral("ACT! (Note: use 'Import Customers from ACT!' menu option to import your "
                              "ACT! .dbf files)"),
               0);
    optImportMaximizer = option("optImportMaximizer", QStringLiteral("Maximizer"), 1);
    optImportGoldmine = option("optImportGoldmine", QStringLiteral("Goldmine"), 2);
    optImportOutlook = option("optImportOutlook", QStringLiteral("Microsoft Outlook"), 3);
    optImportOutlookExpress =
        option("optImportOutlookExpress", QStringLiteral("Microsoft Outlook Express"), 4);
    optImportOther = option("optImportOther", QStringLiteral("Microsoft Excel (or Custom)"), 5);
    optImportStandard = option("optImportStandard", QStringLiteral("Standard CSV (UTF-8 or Windows)"), 6);
    auto* group = new QButtonGroup(this);
    const std::pair<QRadioButton*, TImportType> types[] = {
        {optImportAct, TImportType::Act},
        {optImportMaximizer, TImportType::Maximizer},
        {optImportGoldmine, TImportType::Goldmine},
        {optImportOutlook, TImportType::Outlook},
        {optImportOutlookExpress, TImportType::OutlookExpress},
        {optImportOther, TImportType::Other},
        {optImportStandard, TImportType::Standard}};
    for (const auto& [button, type] : types) {
        group->addButton(button);
        // The binding is copied into the capture because a structured binding cannot be captured
        // directly. Only the button that turns on acts, so the toggle of the button turning off is
        // ignored.
        connect(button, &QRadioButton::toggled, this, [this, type = type](bool on) {
            if (on) {
                SourceDialect = type;
                updateIntroductionNext();
            }
        });
    }
    drawIntroduction(true);
}

bool TfrmCustomerImport::readPreview(TImportRows& rows, TSkippedRows& skipped)
{
    return ReadCustomerFile(ImportFileName, SourceDialect, true, rows, &skipped);
}

TRowReader TfrmCustomerImport::rowStream() const
{
    // The reader keeps its own copies of the name and type, so a later change to the window's
    // fields does not alter a reader already made.
    const QString fileName = ImportFileName;
    if (SourceDialect == TImportType::Standard)
        return [fileName](const std::function<void(TImportRow&)>& onRow, bool values) {
            return ReadStandardCsvFile(fileName, -1, onRow, values);
        };
    const TImportType type = SourceDialect;
    // The values flag is unnamed here because the customer file reader takes no such choice.
    return [fileName, type](const std::function<void(TImportRow&)>& onRow, bool) {
        return ReadCustomerFileRows(fileName, type, -1, onRow);
    };
}

bool TfrmCustomerImport::dropOtherLengths() const
{
    return SourceDialect == TImportType::Maximizer;
}

bool TfrmCustomerImport::cleanText() const
{
    return SourceDialect != TImportType::Standard;
}

bool TfrmCustomerImport::readyForNext() const
{
    // SourceDialect stays None until some button is turned on, so Next waits for a type as well as
    // for the wizard's own checks.
    return TCsvImportWizard::readyForNext() && SourceDialect != TImportType::None;
}

void RunCustomerImport(QWidget* parent)
{
    TfrmCustomerImport* frmCustomerImport = nullptr;
    RunModalForm(frmCustomerImport, parent);
}
