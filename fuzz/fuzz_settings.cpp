// The settings file: read as the program reads it at start, written back as it writes it at the end,
// and read again. What was read must come back unchanged, and texts the user typed (with line breaks,
// "=", brackets and quotes) must come back as typed without adding keys or sections.
#include "FuzzSupport.h"

#include "core/IniFile.h"
#include "core/Settings.h"

#include <QFile>

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The settings as a fresh file holds them: equal texts mean equal settings.
QByteArray savedFresh(const TSettings& settings)
{
    const QString path = Fuzz::scratchFile(QStringLiteral("fresh.ini"));
    QFile::remove(path);
    Fuzz::check(settings.Save(path), "settings could not be saved to a fresh file");
    return readFile(path);
}

// Every section with every key and the value it reads, in file order: the section before the first
// "[name]" line of the file's text, then the sections those lines name.
QString readings(const IniFile& ini)
{
    QStringList sections{QString()};
    for (const QString& line : ini.text().split(QStringLiteral("\r\n")))
        if (line.startsWith(QLatin1Char('[')) && line.contains(QLatin1Char(']')))
            sections << line.mid(1, line.indexOf(QLatin1Char(']')) - 1);
    QString out;
    QStringList seen;
    for (const QString& section : std::as_const(sections)) {
        if (seen.contains(section, Qt::CaseInsensitive))
            continue;
        seen << section;
        out += QLatin1Char('[') + section + QStringLiteral("]\n");
        for (const QString& key : ini.sectionKeys(section))
            out += key + QLatin1Char('=') + ini.readString(section, key, QStringLiteral("(missing)")) +
                   QLatin1Char('\n');
    }
    return out;
}

// A typed value as it reads back: one line.
QString asStored(QString value)
{
    return value.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace('\r', ' ').replace('\n', ' ');
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    Fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = Fuzz::scratchFile(QStringLiteral("PellomarBrevantaLite.ini"));

    // The file as the profile functions see it: once written back, it reads back the same.
    Fuzz::writeFile(path, bytes);
    IniFile ini(path);
    ini.load();
    const QString first = readings(ini);
    if (ini.save()) {
        IniFile again(path);
        again.load();
        Fuzz::check(readings(again) == first, "the settings file read differently after it was written back",
                    first.toUtf8() + "\n-- became --\n" + readings(again).toUtf8());
        again.eraseSection(QStringLiteral("Position"));
        Fuzz::check(again.sectionKeys(QStringLiteral("Position")).isEmpty(), "a section not erased");
    }

    // The settings: loaded, changed by the user, saved into the same file, loaded again.
    Fuzz::writeFile(path, bytes);
    TSettings settings;
    settings.Load(path);
    const QString typed = QString::fromUtf8(bytes);
    settings.Company = typed;
    settings.account(1).UserCC = typed.section(QLatin1Char('\n'), -1);
    settings.account(2).AccountName = typed.left(40);
    settings.OrderPrintoutAdditionalText = typed.right(40);
    if (!settings.Save(path))
        return 0; // a file that could not be read as it stands is left alone
    TSettings reread;
    reread.Load(path);
    Fuzz::check(reread.Company == asStored(settings.Company), "a typed value did not read back",
                settings.Company.toUtf8() + "\n-- read back as --\n" + reread.Company.toUtf8());
    Fuzz::check(savedFresh(reread) == savedFresh(settings), "a setting changed on the way through the file",
                readFile(path));
    return 0;
}
