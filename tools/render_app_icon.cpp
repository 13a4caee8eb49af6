// Draws the program's icon files for the desktop (hicolor sizes and the scalable picture) into a
// folder: render_app_icon <folder>   (resources/icons/, installed by the package)
#include "core/AppIcon.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: render_app_icon <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral(".")))
        return 1;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString name = folder.filePath(QStringLiteral("%1.png").arg(size));
        if (!AppIconImage(size).save(name)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
            return 1;
        }
    }
    QFile svg(folder.filePath(QStringLiteral("scalable.svg")));
    if (!svg.open(QIODevice::WriteOnly) || svg.write(AppIconSvg().toUtf8()) < 0)
        return 1;
    return 0;
}
