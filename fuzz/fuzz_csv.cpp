// The CSV imports: the file as each of the seven customer import types reads it and as the product
// import reads it, with the rows an import keeps, the automatic links and the value conversions.
#include "FuzzSupport.h"

#include "core/StoredText.h"
#include "entry/uOrderStoring.h"
#include "masters/uProductRecords.h"
#include "transfer/uCsvImport.h"
#include "transfer/uCsvReading.h"

namespace {

const TImportType kTypes[] = {TImportType::Act,     TImportType::Maximizer,      TImportType::Goldmine,
                              TImportType::Outlook, TImportType::OutlookExpress, TImportType::Other,
                              TImportType::Standard};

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
    const QString file = Fuzz::scratchFile(QStringLiteral("import.csv"));
    Fuzz::writeFile(file, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    // The wizard's choices, varied with the input but fixed for it.
    const int firstDataRow = int(size % 4) + 1;
    const bool titles = size % 3 == 0;

    for (const TImportType type : kTypes) {
        for (const bool preview : {true, false}) {
            TImportRows rows;
            Fuzz::check(ReadCustomerFile(file, type, preview, rows), "a readable file did not read");
            if (preview)
                Fuzz::check(rows.size() <= kPreviewLines, "the preview read more than its lines");
            else
                checkRows(rows, type == TImportType::Maximizer, firstDataRow, titles, false);
        }
    }
    // The import of a file read as a stream keeps and names as skipped the rows the file read whole
    // gives, and counts them; the standard type's counting reading without values gives their lengths.
    const TImportChoices choices{firstDataRow, titles, size % 2 == 0};
    for (const int type : {0, 1, 2, 3, 4, 5, 6, -1}) {
        const bool products = type < 0;
        const TImportType customerType = products ? TImportType::None : kTypes[type];
        const bool standard = customerType == TImportType::Standard;
        TImportRows whole;
        TSkippedRows wholeSkipped;
        if (products)
            ReadProductFile(file, false, whole);
        else
            ReadCustomerFile(file, customerType, false, whole, &wholeSkipped);
        if (standard) {
            qsizetype counted = 0;
            ReadStandardCsvFile(file, -1, [&](TImportRow& row) {
                Fuzz::check(counted < whole.size() && row.size() == whole.at(counted).size() &&
                                row.Line == whole.at(counted).Line,
                            "the counting reading gave another row");
                ++counted;
            }, false);
            Fuzz::check(counted == whole.size(), "the counting reading gave another number of rows");
        }
        SkipLeadingRows(whole, choices.firstDataRow, choices.firstRowHasTitles, choices.dropOthers, &wholeSkipped);
        const TRowReader read = [&](const std::function<void(TImportRow&)>& onRow, bool values) {
            return products ? ReadProductFileRows(file, -1, onRow)
                   : standard ? ReadStandardCsvFile(file, -1, onRow, values)
                              : ReadCustomerFileRows(file, customerType, -1, onRow);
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
        Fuzz::check(skipped.size() == wholeSkipped.size(), "the stream skipped another number of rows");
        for (qsizetype i = 0; i < skipped.size() && i < wholeSkipped.size(); ++i)
            Fuzz::check(skipped.at(i).Line == wholeSkipped.at(i).Line &&
                            skipped.at(i).Reason == wholeSkipped.at(i).Reason,
                        "the stream skipped another row");
    }
    for (const bool preview : {true, false}) {
        TImportRows rows;
        Fuzz::check(ReadProductFile(file, preview, rows), "a readable file did not read");
        if (preview)
            Fuzz::check(rows.size() <= kPreviewLines, "the preview read more than its lines");
        else
            checkRows(rows, true, firstDataRow, titles, true);
    }
    return 0;
}
