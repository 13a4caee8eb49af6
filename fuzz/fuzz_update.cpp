// The update description fetched from the web server: parsed, compared with this version, and the name
// the update program would be saved under.
#include "FuzzSupport.h"

#include "core/ProgramDir.h"
#include "support/uWebUpdate.h"

#include <QDir>
#include <QFileInfo>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    Fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const TUpdateDescription d = ParseUpdateDescription(text);
    const QString values[] = {d.LatestVersion,  d.LatestReleaseDate, d.LatestBuild,  d.UpdateOfferText,
                              d.UpdateFileName, d.NewerMajorText,    d.UpToDateText, d.DownloadPromptText};
    for (const QString& value : values)
        Fuzz::check(!value.contains(QLatin1Char('\r')) && !value.contains(QLatin1Char('\n')),
                    "a value of the description holds a line break");
    DecideUpdate(d);

    // The saved update must stay a plain file in the program folder.
    const QString name = SafeUpdateFileName(d.UpdateFileName);
    if (!name.isEmpty()) {
        Fuzz::check(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')),
                    "the update file name holds a folder", name.toUtf8());
        Fuzz::check(name != QLatin1String(".") && name != QLatin1String(".."),
                    "the update file name is . or ..");
        // Where the download is saved. Qt reads a name starting with ":" as one of its resources, which
        // cannot be written: the save fails with its message, nothing lands outside the folder.
        const QString path = ProgramDir::file(name);
        if (!path.startsWith(QLatin1Char(':')))
            Fuzz::check(QFileInfo(QDir::cleanPath(path)).absolutePath() ==
                            QDir(Fuzz::programDir()).absolutePath(),
                        "the update file leaves the program folder", path.toUtf8());
    }
    // The download labels: the time left for the announced size at a stalled rate of half a byte a
    // second, and the time taken so far.
    FormatHoursMinutesSeconds(double(d.UpdateFileSize) / 0.5);
    FormatHoursMinutesSeconds(double(d.UpdateFileCRC));
    return 0;
}
