/*
 * Draws the program's icon on a 256-unit square in two forms, a raster image scaled by QPainter to
 * any requested size and SVG text, both built from the same shape and colour constants so they
 * show the same picture. AppIcon gathers the raster form at several fixed sizes into one QIcon.
 * PellomarLogo is separate: it paints its own picture on a 100-unit square and shares none of
 * these constants.
 */
#include "core/AppIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// On a 256-unit square: a blue tile, a white order sheet, and a process chart of three stages, the
// first two done (green, ticked), the last still open.
const QColor TileTop(0x4A, 0x78, 0xB8);
const QColor TileBottom(0x23, 0x46, 0x84);
const QColor Sheet(0xFF, 0xFF, 0xFF);
const QColor Lines(0xB8, 0xC6, 0xDE);
const QColor Done(0x3C, 0xA5, 0x4A);
const QColor Open(0xC9, 0xCF, 0xD8);
const QRectF TileRect(8, 8, 240, 240);
const double TileRadius = 44;
const QRectF SheetRect(52, 34, 152, 188);
const double SheetRadius = 12;
const QRectF TextLines[] = {{76, 62, 104, 12}, {76, 88, 72, 12}};
const QPointF Stages[] = {{86, 168}, {128, 132}, {170, 168}};
const double StageRadius = 20;
const double LinkWidth = 10;

QString hex(const QColor& c)
{
    return c.name(QColor::HexRgb);
}

} // namespace

QImage AppIconImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    // A new QImage holds no defined pixels, so it is cleared to transparent; this keeps the
    // corners outside the rounded tile see-through.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Every coordinate below is in the 256-unit space; for size 32 the scale is 0.125, so the
    // tile's 240-unit side becomes 30 pixels.
    p.scale(size / 256.0, size / 256.0);
    // The gradient runs straight down from the tile's top edge (y 8) to its bottom edge (y 248),
    // in the same 256-unit coordinates.
    QLinearGradient tile(0, TileRect.top(), 0, TileRect.bottom());
    tile.setColorAt(0, TileTop);
    tile.setColorAt(1, TileBottom);
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(TileRect, TileRadius, TileRadius);
    p.setBrush(Sheet);
    p.drawRoundedRect(SheetRect, SheetRadius, SheetRadius);
    p.setBrush(Lines);
    for (const QRectF& line : TextLines)
        p.drawRoundedRect(line, 6, 6);
    // The link line is drawn before the stage circles, so each circle covers the line's end at its
    // centre.
    p.setPen(QPen(Lines, LinkWidth, Qt::SolidLine, Qt::RoundCap));
    p.drawPolyline(Stages, 3);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        p.setBrush(i < 2 ? Done : Open);
        p.drawEllipse(Stages[i], StageRadius, StageRadius);
    }
    p.setPen(QPen(Sheet, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // Ticks go only on the first two stages, in the sheet colour; for the stage at (86,168) the
    // tick runs through (77,168), (83,175) and (95,161).
    for (int i = 0; i < 2; ++i) {
        const QPointF c = Stages[i];
        const QPointF tick[] = {c + QPointF(-9, 0), c + QPointF(-3, 7), c + QPointF(9, -7)};
        p.drawPolyline(tick, 3);
    }
    return image;
}

QIcon AppIcon()
{
    QIcon icon;
    // Each size is a separately drawn pixmap, so small sizes are rendered at their own resolution
    // rather than shrunk from a large one.
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(AppIconImage(size)));
    return icon;
}

QString AppIconSvg()
{
    // The viewBox spans the same 0 to 256 units as the raster drawing, and the gradient's y1=0 to
    // y2=1 runs down the height of whatever shape it fills, matching the raster gradient.
    QString svg = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
                                 "viewBox=\"0 0 256 256\">\n"
                                 "  <defs><linearGradient id=\"tile\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
                                 "<stop offset=\"0\" stop-color=\"%1\"/><stop offset=\"1\" stop-color=\"%2\"/>"
                                 "</linearGradient></defs>\n")
                      .arg(hex(TileTop), hex(TileBottom));
    // Only rx is written; SVG uses rx for ry when ry is absent, which matches the equal radii of
    // drawRoundedRect.
    auto rect = [](const QRectF& r, double radius, const QString& fill) {
        return QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" fill=\"%6\"/>\n")
            .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).arg(radius).arg(fill);
    };
    svg += rect(TileRect, TileRadius, QStringLiteral("url(#tile)"));
    svg += rect(SheetRect, SheetRadius, hex(Sheet));
    for (const QRectF& line : TextLines)
        svg += rect(line, 6, hex(Lines));
    svg += QStringLiteral("  <polyline points=\"%1,%2 %3,%4 %5,%6\" fill=\"none\" stroke=\"%7\" "
                          "stroke-width=\"%8\" stroke-linecap=\"round\"/>\n")
               .arg(Stages[0].x()).arg(Stages[0].y()).arg(Stages[1].x()).arg(Stages[1].y())
               .arg(Stages[2].x()).arg(Stages[2].y()).arg(hex(Lines)).arg(LinkWidth);
    for (int i = 0; i < 3; ++i)
        svg += QStringLiteral("  <circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"%4\"/>\n")
                   .arg(Stages[i].x()).arg(Stages[i].y()).arg(StageRadius).arg(hex(i < 2 ? Done : Open));
    // The tick offsets (-9,0), (-3,7) and (9,-7) are the same as in the raster drawing, so both
    // forms place the ticks identically.
    for (int i = 0; i < 2; ++i) {
        const QPointF c = Stages[i];
        svg += QStringLiteral("  <polyline points=\"%1,%2 %3,%4 %5,%6\" fill=\"none\" stroke=\"%7\" "
                              "stroke-width=\"6\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n")
                   .arg(c.x() - 9).arg(c.y()).arg(c.x() - 3).arg(c.y() + 7).arg(c.x() + 9).arg(c.y() - 7)
                   .arg(hex(Sheet));
    }
    return svg + QStringLiteral("</svg>\n");
}

QImage PellomarLogo(int size)
{
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // This picture uses its own 100-unit space, so a size of 50 halves every coordinate below.
    p.scale(size / 100.0, size / 100.0);
    // Three stage boxes joined by arrows, the last one ticked: the program in one picture.
    const QColor done(0x31, 0x6A, 0xC5), open(0xFF, 0xF3, 0xDA), edge(0x7A, 0x8F, 0xB8);
    // Box i has its top at 6+i*32, so the boxes span y 6 to 28, 38 to 60 and 70 to 92; each arrow
    // runs from y 29+i*32 down to 37+i*32, filling the 10-unit gap below box i.
    for (int i = 0; i < 3; ++i) {
        QRectF box(14, 6 + i * 32, 72, 22);
        QPainterPath path;
        path.addRoundedRect(box, 6, 6);
        p.setPen(QPen(edge, 1.6));
        p.setBrush(i < 2 ? done : open);
        p.drawPath(path);
        if (i < 2) {
            QPainterPath arrow;
            arrow.moveTo(44, 29 + i * 32);
            arrow.lineTo(56, 29 + i * 32);
            arrow.lineTo(50, 37 + i * 32);
            arrow.closeSubpath();
            p.setPen(Qt::NoPen);
            p.setBrush(edge);
            p.drawPath(arrow);
        }
    }
    // The tick is drawn last, with no fill, so it lies over the boxes drawn before it.
    QPen tick(QColor(0x2E, 0x9E, 0x5B), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(tick);
    p.setBrush(Qt::NoBrush);
    QPainterPath t;
    t.moveTo(58, 78);
    t.lineTo(68, 88);
    t.lineTo(92, 60);
    p.drawPath(t);
    return img;
}
