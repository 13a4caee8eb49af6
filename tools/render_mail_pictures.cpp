// Writes the e-mail template's pictures into a folder (resources/Templates/images), and with a second
// folder the default printout logo "TovrikLogo.bmp" there (resources). Qt cannot write GIF, so the
// divider is written as PNG beside its name for ImageMagick to convert:
//   render_mail_pictures resources/Templates/images resources
//   convert HorizontalLine.gif.png HorizontalLine.gif && rm HorizontalLine.gif.png
#include "core/Fonts.h"
#include "mail/uMailArt.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {
// The logo printed on packing lists until the user chooses their own: a blue emblem with a ticked
// stage column beside the program's name.
QImage defaultLogo()
{
    QImage image(400, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x31, 0x6A, 0xC5));
    p.drawRoundedRect(QRectF(20, 40, 120, 120), 22, 22);
    for (int i = 0; i < 3; ++i) {
        p.setBrush(i < 2 ? QColor(0xDA, 0xE2, 0xF4) : QColor(0xFF, 0xFF, 0xFF));
        p.drawRoundedRect(QRectF(40, 58 + i * 32, 80, 22), 6, 6);
    }
    p.setPen(QPen(QColor(0x2E, 0x9E, 0x5B), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF{QPointF(104, 69), QPointF(112, 77), QPointF(128, 56)});
    p.drawPolyline(QPolygonF{QPointF(104, 101), QPointF(112, 109), QPointF(128, 88)});
    QFont name = TahomaFont(26, true);
    p.setFont(name);
    p.setPen(QColor(0x1F, 0x3B, 0x73));
    p.drawText(QRectF(160, 50, 230, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Pellomar"));
    p.setFont(TahomaFont(15));
    p.setPen(QColor(0x31, 0x6A, 0xC5));
    p.drawText(QRectF(162, 100, 230, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Brevanta Lite"));
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.setFont(TahomaFont(9));
    p.drawText(QRectF(162, 130, 230, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Orders on track"));
    return image;
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: render_mail_pictures FOLDER\n", stderr);
        return 2;
    }
    LoadApplicationFonts();
    QDir dir(QString::fromLocal8Bit(argv[1]));
    dir.mkpath(QStringLiteral("."));
    if (argc > 2) {
        const QString logo = QDir(QString::fromLocal8Bit(argv[2])).filePath(QStringLiteral("TovrikLogo.bmp"));
        if (!defaultLogo().save(logo, "BMP")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(logo));
            return 1;
        }
    }
    for (const QString& name : TemplatePictureNames()) {
        QString file = dir.filePath(name);
        if (name.endsWith(QLatin1String(".gif")))
            file += QStringLiteral(".png");
        if (!TemplatePictureArt(name).save(file, nullptr, 92)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
