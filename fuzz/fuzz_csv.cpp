// The CSV readers alone, from memory: the input as one of the seven customer import types or the product
// import reads it (preview and whole), with the rows an import keeps, counts and names as skipped, the
// automatic links, the value conversions and what one row may hold. The type, the wizard's choices and
// the row limits (the program's or small ones, so that short inputs reach the skipping) come from the
// input's hash; storing the rows is fuzz_csv_store's.
#include "CsvFuzzCase.h"
#include "FuzzSupport.h"

#include "core/StoredText.h"
#include "entry/uOrderStoring.h"
#include "masters/uProductRecords.h"
#include "transfer/uCsvImport.h"
#include "transfer/uCsvReading.h"

#include <QBuffer>

namespace {

QStringList customerColumns()
{
    return QStringList{QStringLiteral("(None)"),        QStringLiteral("Address1"),
                       QStringLiteral("Address2"),      QStringLiteral("Address3"),
                       QStringLiteral("ChildrenNames"), QStringLiteral("City"),
                       QStringLiteral("CompanyName"),   QStringLiteral("ContactsInterests"),
                       QStringLiteral("Country"),       QStringLiteral("CreationDate"),
                       QStringLiteral("EditDate"),      QStringLiteral("EmailAddress"),
                       QStringLiteral("FaxNumber"),     QStringLiteral("FirstName"),
                       QStringLiteral("FullName"),      QStringLiteral("HomePhone"),
                       QStringLiteral("LastName"),      QStringLiteral("Notes"),
                       QStringLiteral("Salutation"),    QStringLiteral("Title"),
                       QStringLiteral("WebSite")};
}

// Every row read keeps within what one row may hold.
void checkLimits(const TImportRows& rows)
{
    for (const TImportRow& row : rows) {
        Fuzz::check(row.SkipReason.isEmpty(), "a skipped row among the rows read");
        Fuzz::check(row.size() <= RowLimits().values, "a row of more values than a row may hold");
        qsizetype length = 0;
        for (const QString& value : row)
            length += value.size();
        Fuzz::check(length <= RowLimits().length, "a row longer than a row may hold",
                    QByteArray::number(length));
    }
}

// What the wizard does with the rows read: the first row's captions link themselves, the rows above
// the first data row and the title row go, the row lengths are fixed.
void checkRows(TImportRows rows, bool dropOthers, int firstDataRow, bool titles, bool products)
{
    if (!rows.isEmpty()) {
        const QStringList captions = rows.first();
        const QStringList offered =
            products ? QStringList{QStringLiteral("(None)"), QStringLiteral("Price"),
                                   QStringLiteral("ProductCategory"), QStringLiteral("ProductModel")}
                     : customerColumns();
        const QStringList links = AutoLinkCaptions(captions, offered);
        Fuzz::check(links.size() == captions.size(), "one link per caption");
        for (qsizetype i = 0; i < links.size(); ++i) {
            Fuzz::check(offered.contains(links.at(i)), "a link names an offered column");
            if (links.at(i) != NoneLink())
                Fuzz::check(links.indexOf(links.at(i)) == i, "a column linked twice");
        }
    }
    const qsizetype before = rows.size();
    // The length every row is fixed to: the title row's when titles stand above two or more rows, else
    // the first row's.
    const qsizetype skip = qBound(qsizetype(0), qsizetype(firstDataRow - 1), qMax(qsizetype(0), before - 1));
    const bool titleRow = titles && before - skip > 1;
    const qsizetype titleLength = titleRow ? rows.at(skip).size() : -1;
    TSkippedRows skipped;
    SkipLeadingRows(rows, firstDataRow, titles, dropOthers, &skipped);
    Fuzz::check(rows.size() <= before, "skipping rows added rows");
    // Rows of another length than the titles may all go, but never silently.
    Fuzz::check(before == 0 || !rows.isEmpty() || !skipped.isEmpty(),
                "skipping left no row and named none although one was read");
    if (rows.isEmpty())
        return;
    const qsizetype expected = titleRow ? titleLength : rows.first().size();
    for (const TImportRow& row : rows) {
        Fuzz::check(dropOthers ? row.size() == expected : row.size() >= expected, "row length not fixed");
        // The values as the import converts them; the first rows are enough to reach every kind.
        if (&row - rows.constData() < 2) {
            for (const QString& value : row) {
                const QString text = SqlText(value);
                Fuzz::check(!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')),
                            "a line break survived SqlText");
                // As the import stores them: no control character in a one-line column, only tab and
                // line breaks in one that may hold lines.
                for (const QChar c : StoredText::ForColumn(QStringLiteral("EmailAddress"), value))
                    Fuzz::check(c.category() != QChar::Other_Control,
                                "a control character in a one-line value", value.toUtf8());
                for (const QChar c : StoredText::ForColumn(QStringLiteral("Notes"), value))
                    Fuzz::check(c.category() != QChar::Other_Control || c == QLatin1Char('\t') ||
                                    c == QLatin1Char('\r') || c == QLatin1Char('\n'),
                                "a control character in a value of lines", value.toUtf8());
                ImportDateValue(value);
                CleanPriceText(value).toDouble();
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    Fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    const TCsvFuzzCase input(data, size);
    const TImportType type = input.type;
    const bool products = input.products, standard = input.standard;
    const TImportChoices choices = input.choices;

    auto readWhole = [&](bool preview, TImportRows& rows, TSkippedRows* skipped) {
        return products ? ReadProductFile(device, preview, rows, skipped)
                        : ReadCustomerFile(device, type, preview, rows, skipped);
    };
    TImportRows preview;
    Fuzz::check(readWhole(true, preview, nullptr), "a readable input did not read");
    Fuzz::check(preview.size() <= kPreviewLines, "the preview read more than its lines");
    checkLimits(preview);
    for (const TImportRow& row : preview)
        for (const QString& value : row)
            Fuzz::check(value.size() <= kPreviewValueLength, "the preview kept a long value whole");

    TImportRows whole;
    TSkippedRows wholeSkipped;
    Fuzz::check(readWhole(false, whole, &wholeSkipped), "a readable input did not read");
    checkLimits(whole);
    checkRows(whole, choices.dropOthers, choices.firstDataRow, choices.firstRowHasTitles, products);

    // The standard type's counting reading without values gives the rows' number and lengths.
    if (standard) {
        qsizetype counted = 0;
        ReadStandardCsvFile(
            device, -1,
            [&](TImportRow& row) {
                if (!row.SkipReason.isEmpty())
                    return;
                Fuzz::check(counted < whole.size() && row.size() == whole.at(counted).size() &&
                                row.Line == whole.at(counted).Line,
                            "the counting reading gave another row");
                ++counted;
            },
            false);
        Fuzz::check(counted == whole.size(), "the counting reading gave another number of rows");
    }

    // The import of the input read as a stream keeps and names as skipped the rows the input read whole
    // gives, and counts them.
    SkipLeadingRows(whole, choices.firstDataRow, choices.firstRowHasTitles, choices.dropOthers,
                    &wholeSkipped);
    const TRowReader read = [&](const std::function<void(TImportRow&)>& onRow, bool values) {
        return products   ? ReadProductFileRows(device, -1, onRow)
               : standard ? ReadStandardCsvFile(device, -1, onRow, values)
                          : ReadCustomerFileRows(device, type, -1, onRow);
    };
    Fuzz::check(CountImportRows(read, choices) == whole.size(), "the rows counted are not those kept");
    TImportRows streamed;
    TSkippedRows skipped;
    TImportRowFilter filter(choices, &skipped, [&streamed](TImportRow& row) { streamed.append(row); });
    read([&filter](TImportRow& row) { filter.Add(row); }, true);
    filter.Finish();
    Fuzz::check(streamed.size() == whole.size(), "the stream kept another number of rows");
    for (qsizetype i = 0; i < streamed.size() && i < whole.size(); ++i)
        Fuzz::check(streamed.at(i) == whole.at(i) && streamed.at(i).Line == whole.at(i).Line,
                    "the stream kept another row");
    // The stream names the lowest lines up to its limit and counts the others.
    Fuzz::check(skipped.Count() == wholeSkipped.Count(), "the stream skipped another number of rows");
    Fuzz::check(skipped.size() <= TSkippedRows::kNamed, "the stream named more rows than its limit");
    for (qsizetype i = 0; i < skipped.size() && i < wholeSkipped.size(); ++i)
        Fuzz::check(skipped.at(i).Line == wholeSkipped.at(i).Line &&
                        skipped.at(i).Reason == wholeSkipped.at(i).Reason,
                    "the stream skipped another row");
    Fuzz::check(ImportedMessage(int(streamed.size()), skipped) ==
                    ImportedMessage(int(whole.size()), wholeSkipped),
                "the stream's closing message differs");
    return 0;
}
