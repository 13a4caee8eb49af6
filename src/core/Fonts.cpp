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
} // namespace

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
        if (!QFile::exists(QString::fromLatin1(path)))
            continue;
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(path));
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
