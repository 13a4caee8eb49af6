// Writes the e-mail template's pictures into a folder (resources/Templates/images). Qt cannot write
// GIF, so the divider is written as PNG beside its name for ImageMagick to convert:
//   render_mail_pictures resources/Templates/images
//   convert HorizontalLine.gif.png HorizontalLine.gif && rm HorizontalLine.gif.png
#include "core/Fonts.h"
#include "mail/uMailArt.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdio>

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
