/*
 * Sets up the fuzz targets: an offscreen Qt application, a temporary program directory and English
 * regional values, plus helpers for scratch files, splitting input into fields and aborting on a
 * failed check. init must run first, because g_dir stays null until then and the helpers that use
 * it dereference it.
 */
#include "FuzzSupport.h"

#include "core/DateTimeUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace Fuzz {

namespace {
QTemporaryDir* g_dir = nullptr;
} // namespace

void init(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's own warnings about odd input are not findings; they only slow the run down.
    qputenv("QT_LOGGING_RULES", "*=false");
    // Static, so the application and folder live until the process ends, and a repeated call does
    // not build them again.
    static QGuiApplication app(*argc, *argv);
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/pellomar-fuzz-XXXXXX"));
    if (!dir.isValid())
        fail("no temporary folder");
    g_dir = &dir;
    // Points the program directory at the temporary folder.
    qputenv("PELLOMAR_PROGRAM_DIR", QFile::encodeName(dir.path()));
    Regional::set(TRegional::english());
}

QString programDir()
{
    return g_dir->path();
}

QString scratchFile(const QString& name)
{
    return QDir(g_dir->path()).filePath(name);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail("cannot write a scratch file", path.toUtf8());
}

Fields::Fields(const uint8_t* data, size_t size)
    : m_fields(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\xFF'))
{}

int Fields::number(int index, int modulo) const
{
    const QByteArray b = bytes(index);
    // Example: first byte 200 with modulo 16 gives 8.
    return b.isEmpty() ? 0 : uchar(b.at(0)) % modulo;
}

void fail(const char* what, const QByteArray& detail)
{
    std::fprintf(stderr, "FUZZ CHECK FAILED: %s\n", what);
    if (!detail.isEmpty())
        std::fprintf(stderr, "%s\n", detail.left(2000).toPercentEncoding(" <>@:;,=\"/").constData());
    std::fflush(stderr);
    // abort, not exit, so libFuzzer records the input as a crash.
    std::abort();
}

} // namespace Fuzz
