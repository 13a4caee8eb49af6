#pragma once

#include <QFont>

// Registers Tahoma from the fonts-wine package when present (fontconfig does not list it); its bold
// is emboldened from the regular outlines.
void LoadApplicationFonts();
// The Tahoma of fonts-wine asks for its typographic values, which put lines one size apart: the
// descenders of a line touch the capitals of the next. This gives the font file a line gap that spaces
// wrapped lines as readers expect; one line keeps its ascent and height, so nothing placed moves.
QByteArray WithLineGap(QByteArray font);
// Tahoma at a point size (drawn surfaces are 96 dpi, so 10 pt is 13.33 px), falling back to sans set
// as much smaller as it runs wider than Tahoma, so the windows fit whichever face the desktop gives.
QFont TahomaFont(double pointSize, bool bold = false);
QFont TahomaPixelFont(int pixelSize, bool bold = false);
// The factor (at most 1) that makes a line of the font as wide as in Tahoma.
double FallbackScale(const QFont& font);
// The heaviest sans face available, for titles.
QFont HeavyFont(double pointSize);
