// Imports a customer file of the standard CSV type into a program directory's database the way the
// import window does (reading, linking by titles, one transaction) and prints the milliseconds taken.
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
    TImportRows rows;
    if (!ReadCustomerFile(QString::fromLocal8Bit(argv[2]), TImportType::Standard, false, rows) ||
        rows.isEmpty())
        return 1;
    const QStringList captions = rows.takeFirst();
    const TImportTarget target = CustomerTarget();
    const QStringList links = AutoLinkCaptions(captions, OfferedColumns(target));
    QVector<TImportLink> linked;
    for (int i = 0; i < links.size(); ++i)
        if (links[i] != NoneLink())
            linked.append(TImportLink{links[i], captions[i], i});
    try {
        StoreImportRows(target, linked, rows, false);
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("%lld rows in %lld ms\n", static_cast<long long>(rows.size()),
                static_cast<long long>(timer.elapsed()));
    return 0;
}
