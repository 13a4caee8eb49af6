/*
 * Records named phase times and resident memory against one monotonic clock started at program
 * entry, and joins them with free-text notes into the report. All state lives in function-local
 * statics; mark does nothing until start has run and only when PELLOMAR_QUIT_AFTER_LOAD is set,
 * while note always keeps its line.
 */
#include "core/StartupClock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QVector>
#include <unistd.h>

namespace {
QElapsedTimer& startClock()
{
    static QElapsedTimer timer;
    return timer;
}
struct Phase
{
    const char* name;
    qint64 ns;
    qint64 residentKB;
};
QVector<Phase>& phases()
{
    static QVector<Phase> list;
    return list;
}

QStringList& notes()
{
    static QStringList list;
    return list;
}

qint64 residentKB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field of statm is the resident page count; times the page size in KB it gives KB,
    // so 5000 pages of 4 KB are 20000 KB. An unreadable file gives 0.
    return fields.size() > 1 ? fields[1].toLongLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}
} // namespace

namespace StartupClock {
void start()
{
    startClock().start();
}

void mark(const char* phase)
{
    // Only a measured start pays for the readings.
    if (startClock().isValid() && quitAfterLoad())
        phases().append(Phase{phase, startClock().nsecsElapsed(), residentKB()});
}

void note(const QString& line)
{
    notes().append(line);
}

qint64 elapsedNs()
{
    return startClock().isValid() ? startClock().nsecsElapsed() : 0;
}

bool quitAfterLoad()
{
    return qEnvironmentVariableIsSet("PELLOMAR_QUIT_AFTER_LOAD");
}

QString report()
{
    QString text;
    // Nanoseconds become milliseconds with one decimal, and KB become whole MB by integer
    // division, so 1536 KB shows as 1 MB.
    for (const Phase& p : phases())
        text += QStringLiteral("%1 %2 ms, %3 MB resident\n")
                    .arg(QString::fromLatin1(p.name))
                    .arg(p.ns / 1e6, 0, 'f', 1)
                    .arg(p.residentKB / 1024);
    for (const QString& line : notes())
        text += line + '\n';
    return text;
}
} // namespace StartupClock
