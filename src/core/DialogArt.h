#pragma once

#include <QImage>
#include <QSize>

// An image measured in window units with the pixels of the screen (twice as many each way on a
// high-DPI screen at 200 %): what is painted on it is as sharp as the widgets' own drawing. Only for
// pictures shown in the windows; pictures that leave the program keep their own size.
QImage ScreenImage(const QSize& size, QImage::Format format = QImage::Format_ARGB32);

// The background of the program's picture windows: white with a soft blue border built from corner and
// edge pieces, so it stretches to any size without blurring.
QImage FramedDialogBackground(const QSize& size);
// The eight border pieces (four corners, then top, right, bottom, left edges), 24 x 24 each.
QImage DialogBorderPiece(int index);
