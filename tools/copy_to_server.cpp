// Copies a program directory's database file to an empty server database, as the Database menu's move
// does (for the server rows of the benchmark).
//   copy_to_server <program dir> postgresql://user@host:port/name
#include "core/uDatabaseTarget.h"
#include "transfer/uDatabaseCopy.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: copy_to_server <program dir> postgresql://user@host:port/name\n");
        return 2;
    }
    qputenv("PELLOMAR_PROGRAM_DIR", QByteArray(argv[1]));
    const TDatabaseTarget server = DatabaseTargets::FromUrl(QString::fromLocal8Bit(argv[2]));
    QString error;
    if (!server.server() || !DatabaseCopy::MoveFileToServer(server, &error)) {
        std::fprintf(stderr, "copy_to_server: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
