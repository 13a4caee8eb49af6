#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

// The program's icon, drawn rather than loaded, so the window has it wherever the program runs; the
// packaged icon files are drawn by tools/render_app_icon from the same shapes.
inline const char* const AppIconName = "com.tovrik.PellomarBrevantaLite"; // also the desktop file's name
QImage AppIconImage(int size);
QIcon AppIcon();
// The same picture as SVG text, for the scalable icon.
QString AppIconSvg();
// The program's logo mark, drawn in code at any size.
QImage PellomarLogo(int size);
