// Imports a customer file of the standard CSV type into a program directory's database the way the
// import window does (titles from the preview, the rows counted, then read as a stream and stored in
// one transaction) and prints the milliseconds taken.
//   bench_import <program dir> <file.csv>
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
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_import <program dir> <file.csv>\n");
        return 2;
    }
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
    if (!ReadCustomerFile(file, TImportType::Standard, true, preview) || preview.isEmpty())
        return 1;
    const QStringList captions = preview.first();
    const TImportTarget target = CustomerTarget();
    const QStringList links = AutoLinkCaptions(captions, OfferedColumns(target));
    QVector<TImportLink> linked;
    for (int i = 0; i < links.size(); ++i)
        if (links[i] != NoneLink())
            linked.append(TImportLink{links[i], captions[i], i});
    const TRowReader read = [&file](const std::function<void(TImportRow&)>& onRow, bool values) {
        return ReadStandardCsvFile(file, -1, onRow, values);
    };
    const TImportChoices choices{1, true, false};
    TSkippedRows skipped;
    int stored = 0;
    try {
        const int total = CountImportRows(read, choices);
        if (total < 0 || !ImportFileRows(target, linked, read, choices, false, &skipped, &stored, total,
                                         [](int, int) {}))
            return 1;
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("%d rows in %lld ms\n", stored, static_cast<long long>(timer.elapsed()));
    return 0;
}
