// Draws the icon files of the commands registered in ACT! into a folder (resources/, staged with the
// program): render_act_icons <folder>
#include "transfer/uActCommands.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: render_act_icons <folder>\n");
        return 2;
    }
    if (!WriteActIcons(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "the icon files could not be written\n");
        return 1;
    }
    return 0;
}
