#include "core/Fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>

namespace {
QString& tahomaFamily()
{
    static QString family = QStringLiteral("Tahoma");
    return family;
}

// The windows are laid out for Tahoma. The face a desktop gives instead (DejaVu Sans where only the
// package's dependencies are installed) runs wider and would cut captions and labels off: it is set
// smaller, so that a line of it is as wide as in Tahoma.
const QString kReference = QStringLiteral("Order Summary: Sample Orders, Customer Orders 0123456789");
constexpr double kTahomaReferenceWidth = 2799.7; // at 100 px, regular and the bold made from it

double scales[2] = {0, 0}; // regular, bold; 0 until measured

double widthScale(bool bold)
{
    double& s = scales[bold ? 1 : 0];
    if (s == 0) {
        if (!qGuiApp)
            return 1;
        QFont probe(tahomaFamily());
        probe.setStyleHint(QFont::SansSerif);
        probe.setBold(bold);
        s = FallbackScale(probe);
    }
    return s;
}
// Lines of text one below the other, in thousandths of the font's size: 13 px at 8 pt.
constexpr int kLineHeightPerMille = 1200;
} // namespace

QByteArray WithLineGap(QByteArray font)
{
    auto u16 = [&](qsizetype at) { return quint16((uchar(font[at]) << 8) | uchar(font[at + 1])); };
    auto u32 = [&](qsizetype at) { return (quint32(u16(at)) << 16) | u16(at + 2); };
    auto table = [&](const char* tag, qsizetype length) -> qsizetype {
        const int tables = font.size() >= 12 ? u16(4) : 0;
        for (int i = 0; i < tables && 12 + 16 * (i + 1) <= font.size(); ++i) {
            const qsizetype entry = 12 + 16 * i;
            if (font.mid(entry, 4) == tag)
                return u32(entry + 8) + length <= font.size() ? qsizetype(u32(entry + 8)) : -1;
        }
        return -1;
    };
    // Its small sizes come with bitmaps whose line values have no gap; which values a renderer takes
    // then depends on what it drew before. The bitmaps go: every size is drawn from the outlines.
    for (const char* bitmaps : {"EBLC", "EBDT", "EBSC"}) {
        const int tables = font.size() >= 12 ? u16(4) : 0;
        for (int i = 0; i < tables && 12 + 16 * (i + 1) <= font.size(); ++i)
            if (font.mid(12 + 16 * i, 4) == bitmaps)
                font[12 + 16 * i] = 'x';
    }
    const qsizetype head = table("head", 20), hhea = table("hhea", 10), os2 = table("OS/2", 74);
    if (head < 0 || hhea < 0 || os2 < 0 || !(u16(os2 + 62) & 0x80)) // only where the typographic values count
        return font;
    const int unitsPerEm = u16(head + 18);
    // Drawn from the outlines, the ascent is rounded to the nearest pixel where the bitmaps' values
    // rounded it up: half a pixel at 8 pt keeps one line where it was.
    const int ascender = qint16(u16(os2 + 68)) + unitsPerEm * 3 / 80, descender = qint16(u16(os2 + 70));
    if (ascender < 0x8000) {
        font[os2 + 68] = char(ascender >> 8);
        font[os2 + 69] = char(ascender & 0xFF);
    }
    const int gap = kLineHeightPerMille * unitsPerEm / 1000 - ascender + descender;
    // Both places a renderer takes the gap from: the typographic values and the horizontal header.
    for (const qsizetype at : {os2 + 72, hhea + 8}) {
        if (gap > qint16(u16(at)) && gap < 0x8000) {
            font[at] = char(gap >> 8);
            font[at + 1] = char(gap & 0xFF);
        }
    }
    return font;
}

double FallbackScale(const QFont& font)
{
    QFont probe(font);
    probe.setPixelSize(100);
    const double width = QFontMetricsF(probe).horizontalAdvance(kReference);
    return width > kTahomaReferenceWidth * 1.01 ? kTahomaReferenceWidth / width : 1.0;
}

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
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const int id = QFontDatabase::addApplicationFontFromData(WithLineGap(file.readAll()));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            tahomaFamily() = families.first();
    }
    scales[0] = scales[1] = 0;
}

QFont TahomaFont(double pointSize, bool bold)
{
    QFont font(tahomaFamily());
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize * widthScale(bold));
    font.setBold(bold);
    return font;
}

QFont TahomaPixelFont(int pixelSize, bool bold)
{
    QFont font(tahomaFamily());
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(qMax(1, qRound(pixelSize * widthScale(bold))));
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
