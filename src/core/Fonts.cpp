#include "core/Fonts.h"

#include <QFile>
#include <QFontDatabase>

namespace {
QString& tahomaFamily()
{
    static QString family = QStringLiteral("Tahoma");
    return family;
}
} // namespace

void LoadApplicationFonts()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    // Only the regular face: the bold file's outlines are drawn thin on bold-wide advances (only its
    // embedded bitmaps are bold), so bold text came out light and loosely spaced. Bold is made from
    // the regular outlines instead, which is heavy and evenly spaced at every size.
    for (const char* path : {"/usr/share/wine/fonts/tahoma.ttf"}) {
        if (!QFile::exists(QString::fromLatin1(path)))
            continue;
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(path));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            tahomaFamily() = families.first();
    }
}

QFont TahomaFont(double pointSize, bool bold)
{
    QFont font(tahomaFamily());
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

QFont TahomaPixelFont(int pixelSize, bool bold)
{
    QFont font(tahomaFamily());
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QFont HeavyFont(double pointSize)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setWeight(QFont::Black);
    return font;
}
