// Imports a file into a program directory's database the way the import window does (the preview, titles
// from it, the rows counted, then read as a stream and stored in one transaction) and prints the
// milliseconds taken and the closing message's count of rows skipped.
//   bench_import <program dir> <file.csv> [type]
// type: standard (the default), act, maximizer, goldmine, outlook, outlookexpress, other, or products.
#include "core/ProgramDir.h"
#include "core/uOrders.h"
#include "transfer/uCsvImport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: bench_import <program dir> <file.csv> [type]\n");
        return 2;
    }
    const QString typeName = argc == 4 ? QString::fromLatin1(argv[3]) : QStringLiteral("standard");
    const std::pair<const char*, TImportType> types[] = {
        {"standard", TImportType::Standard},   {"act", TImportType::Act},
        {"maximizer", TImportType::Maximizer}, {"goldmine", TImportType::Goldmine},
        {"outlook", TImportType::Outlook},     {"outlookexpress", TImportType::OutlookExpress},
        {"other", TImportType::Other},         {"products", TImportType::None}};
    TImportType type = TImportType::Standard;
    bool known = false;
    for (const auto& [name, value] : types)
        if (typeName == QLatin1String(name)) {
            type = value;
            known = true;
        }
    if (!known) {
        std::fprintf(stderr, "bench_import: no import type %s\n", argv[3]);
        return 2;
    }
    const bool products = type == TImportType::None;
    qputenv("PELLOMAR_PROGRAM_DIR", QByteArray(argv[1]));
    QFile::remove(ProgramDir::file(ProgramFiles::Database));
    TdmOrders module;
    if (!module.Connect())
        return 1;
    QElapsedTimer timer;
    timer.start();
    // As the import window does it: the titles from the preview, then the file read as a stream.
    const QString file = QString::fromLocal8Bit(argv[2]);
    TImportRows preview;
    const bool previewed =
        products ? ReadProductFile(file, true, preview) : ReadCustomerFile(file, type, true, preview);
    if (!previewed || preview.isEmpty())
        return 1;
    const QStringList captions = preview.first();
    const TImportTarget target = products ? ProductTarget() : CustomerTarget();
    const QStringList links = AutoLinkCaptions(captions, OfferedColumns(target));
    QVector<TImportLink> linked;
    for (int i = 0; i < links.size(); ++i)
        if (links[i] != NoneLink())
            linked.append(TImportLink{links[i], captions[i], i});
    // Products from a file of other titles: the first three values as name, model and price.
    if (products && linked.isEmpty())
        linked = {{QStringLiteral("ProductCategory"), QString(), 0},
                  {QStringLiteral("ProductModel"), QString(), 1},
                  {QStringLiteral("Price"), QString(), 2}};
    const TRowReader read = [&file, type, products](const std::function<void(TImportRow&)>& onRow,
                                                    bool values) {
        if (products)
            return ReadProductFileRows(file, -1, onRow);
        if (type == TImportType::Standard)
            return ReadStandardCsvFile(file, -1, onRow, values);
        return ReadCustomerFileRows(file, type, -1, onRow);
    };
    const TImportChoices choices{1, true, products || type == TImportType::Maximizer};
    TSkippedRows skipped;
    int stored = 0;
    try {
        const int total = CountImportRows(read, choices);
        if (total < 0 || !ImportFileRows(target, linked, read, choices, type != TImportType::Standard,
                                         &skipped, &stored, total, [](int, int) {}))
            return 1;
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("%d rows in %lld ms, %lld skipped", stored, static_cast<long long>(timer.elapsed()),
                static_cast<long long>(skipped.Count()));
    if (!skipped.isEmpty())
        std::printf(" (line %d: %s)", skipped.first().Line, qPrintable(skipped.first().Reason));
    std::printf("\n");
    return 0;
}
