// The store path of the CSV imports: the input imported as a stream, as the import window does it, into
// the Customers or Products table of one database opened for the whole run, with linked columns of
// every kind (text of one line and of lines, date, whole number, price, a full name made of first and
// last name). Every row counted is stored, none is refused, and the first rows hold their values as
// the import cleans them. The rows stored go again after each input.
#include "CsvFuzzCase.h"
#include "FuzzSupport.h"

#include "core/StoredText.h"
#include "core/uOrders.h"
#include "transfer/uCsvImport.h"
#include "transfer/uCsvReading.h"

#include <QBuffer>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

QVector<TImportLink> linksFor(bool products, bool composed)
{
    if (products)
        return {{QStringLiteral("ProductCategory"), QString(), 0},
                {QStringLiteral("ProductModel"), QString(), 1},
                {QStringLiteral("Price"), QString(), 2}};
    QVector<TImportLink> links{{QStringLiteral("CompanyName"), QString(), 0},
                               {QStringLiteral("Notes"), QString(), 1},
                               {QStringLiteral("CreationDate"), QString(), 2},
                               {QStringLiteral("Valid"), QString(), 3},
                               {QStringLiteral("EmailAddress"), QString(), 4}};
    if (composed)
        links << TImportLink{QStringLiteral("FirstName"), QString(), 5}
              << TImportLink{QStringLiteral("LastName"), QString(), 6};
    else
        links << TImportLink{QStringLiteral("FullName"), QString(), 5};
    return links;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    Fuzz::init(argc, argv);
    // Kept to the end of the process: at exit Qt's connection list may already be gone.
    static auto* module = new TdmOrders;
    Fuzz::check(module->Connect(), "the database did not open");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    const TCsvFuzzCase input(data, size);
    const quint32 h = input.hash;
    const TImportType type = input.type;
    const bool products = input.products, standard = input.standard;
    const TImportChoices choices = input.choices;
    const TImportTarget target = products ? ProductTarget() : CustomerTarget();
    const QVector<TImportLink> links = linksFor(products, ((h >> 20) & 1) != 0);
    const bool cleanText = !standard;

    const TRowReader read = [&](const std::function<void(TImportRow&)>& onRow, bool values) {
        return products   ? ReadProductFileRows(device, -1, onRow)
               : standard ? ReadStandardCsvFile(device, -1, onRow, values)
                          : ReadCustomerFileRows(device, type, -1, onRow);
    };
    // The rows the import keeps, to compare the first stored ones with.
    TImportRows kept;
    TImportRowFilter filter(choices, nullptr, [&kept](TImportRow& row) {
        if (kept.size() < 3)
            kept.append(row);
    });
    read([&filter](TImportRow& row) { filter.Add(row); }, true);
    filter.Finish();

    // Rows stored before (the database's own) stay out of the comparison.
    const QString key = products ? QStringLiteral("ProductID") : QStringLiteral("CustomerID");
    const int before =
        Db::count(QStringLiteral("select coalesce(max(%1), 0) from %2").arg(key, target.table));
    const int total = CountImportRows(read, choices);
    Fuzz::check(total >= 0, "a readable input did not read");
    TSkippedRows skipped;
    int stored = 0;
    try {
        Fuzz::check(ImportFileRows(target, links, read, choices, cleanText, &skipped, &stored, total),
                    "a readable input did not read");
    } catch (const DbError& e) {
        Fuzz::fail("the store refused a row", QByteArray(e.what()));
    }
    Fuzz::check(stored == total, "another number of rows stored than counted");
    QSqlQuery query = Db::exec(
        QStringLiteral("select * from %1 where %2 > %3 order by %2").arg(target.table, key).arg(before));
    int row = 0;
    while (query.next()) {
        if (row < kept.size()) {
            for (const TImportLink& link : links) {
                const QString value = kept.at(row).value(link.index);
                const QString cleaned = cleanText ? SqlText(value) : value;
                const QVariant field = query.record().value(link.column);
                if (link.column == QLatin1String("Valid") || link.column == QLatin1String("Price") ||
                    link.column == QLatin1String("CreationDate"))
                    continue; // numbers: the conversions are fuzz_csv's
                Fuzz::check(field.toString() == StoredText::ForColumn(link.column, cleaned),
                            "a stored value differs from the value read",
                            (link.column + QLatin1Char('|') + value + QLatin1Char('|') + field.toString())
                                .toUtf8());
            }
        }
        ++row;
    }
    Fuzz::check(row == stored, "another number of rows in the table than stored");
    Db::exec(QStringLiteral("delete from %1 where %2 > %3").arg(target.table, key).arg(before));
    return 0;
}
