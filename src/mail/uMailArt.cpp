/*
 * Draws the order update template's pictures in code: a dashed placeholder logo, a gradient rule,
 * a title banner carrying the stage mark, and a small logo with the mark and two lines of text.
 * TemplatePictureArt maps each of the four names in TemplatePictureNames to its drawing and
 * answers a null image for any other, so the two lists must change together. Every picture starts
 * from an opaque canvas filled white.
 */
#include "mail/uMailArt.h"

#include "core/Fonts.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor kNavy(0x1F, 0x3B, 0x73);
const QColor kBlue(0x31, 0x6A, 0xC5);
const QColor kPale(0xA7, 0xBA, 0xE4);

// RGB32 has no alpha, so the fill is opaque; anything that needs transparent corners is drawn on a
// separate ARGB32 image first.
QImage canvas(int w, int h, QColor fill = Qt::white)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(fill);
    return img;
}

// Three rising stage boxes with a tick: the product's mark.
void drawMark(QPainter& p, QRectF r)
{
    p.setRenderHint(QPainter::Antialiasing);
    // Sizes are fractions of r. For the banner's 66x46 rect, each box is about 40.9 by 10.1, and
    // each next box moves 7.9 right and 14.7 down (bh plus 4.6), so the third ends near y 41.6,
    // inside r.
    const qreal bw = r.width() * 0.62, bh = r.height() * 0.22;
    const QColor fills[] = {QColor(0xC0, 0xC0, 0xC0), kPale, QColor(0xE7, 0xEC, 0xF8)};
    for (int i = 0; i < 3; ++i) {
        QRectF box(r.left() + i * r.width() * 0.12, r.top() + i * (bh + r.height() * 0.1), bw, bh);
        p.setPen(QPen(QColor(0x4B, 0x5B, 0x5A), 1.2));
        p.setBrush(fills[i]);
        p.drawRoundedRect(box, bh * 0.3, bh * 0.3);
    }
    QPainterPath tick;
    // The tick's points are fractions of r in its right part, with a pen 7% of r's height thick
    // (about 3.2 for a height of 46).
    tick.moveTo(r.left() + r.width() * 0.70, r.top() + r.height() * 0.30);
    tick.lineTo(r.left() + r.width() * 0.80, r.top() + r.height() * 0.42);
    tick.lineTo(r.left() + r.width() * 0.98, r.top() + r.height() * 0.10);
    p.setPen(QPen(QColor(0x2E, 0x9E, 0x4F), r.height() * 0.07, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
}

QImage blankLogo()
{
    QImage img = canvas(200, 80);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kPale, 1.5, Qt::DashLine));
    // A frame inset 4 pixels on each side of the 200x80 canvas; the text is centred in that same
    // rect.
    p.drawRoundedRect(QRectF(4, 4, 192, 72), 10, 10);
    p.setPen(kPale.darker(120));
    p.setFont(TahomaFont(11, true));
    p.drawText(QRect(4, 4, 192, 72), Qt::AlignCenter, QStringLiteral("Your Logo"));
    return img;
}

QImage horizontalLine()
{
    QImage img = canvas(600, 6);
    QPainter p(&img);
    // White at both ends fades into blue at the centre; only rows 2 and 3 of the 6-pixel image are
    // filled, and the rest stays white.
    QLinearGradient g(0, 0, 600, 0);
    g.setColorAt(0, Qt::white);
    g.setColorAt(0.15, kPale);
    g.setColorAt(0.5, kBlue);
    g.setColorAt(0.85, kPale);
    g.setColorAt(1, Qt::white);
    p.fillRect(QRect(0, 2, 600, 2), g);
    return img;
}

QImage yourOrderUpdate()
{
    QImage img = canvas(600, 70);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 600, 0);
    g.setColorAt(0, kNavy);
    g.setColorAt(1, kBlue);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0, 0, 600, 70), 12, 12);
    p.setPen(Qt::white);
    p.setFont(TahomaFont(20, true));
    // The title's rect ends at x 464, short of the mark drawn at x 510.
    p.drawText(QRect(24, 0, 440, 70), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Your Order Update"));
    // The mark gets its own transparent image so the banner's gradient shows around its boxes; the
    // braces end painter m before drawImage reads the image.
    QImage mark(70, 50, QImage::Format_ARGB32);
    mark.fill(Qt::transparent);
    {
        QPainter m(&mark);
        drawMark(m, QRectF(2, 2, 66, 46));
    }
    // The 70x50 mark at y 10 leaves 10 pixels above and below in the 70-pixel banner, and 20 to
    // the right edge.
    p.drawImage(510, 10, mark);
    return img;
}

QImage productLogo()
{
    QImage img = canvas(180, 48);
    QPainter p(&img);
    // Drawn straight onto the white canvas; the two text lines start at x 58, right of the mark's
    // 4..52 span.
    drawMark(p, QRectF(4, 6, 48, 36));
    p.setPen(kNavy);
    p.setFont(TahomaFont(9, true));
    p.drawText(QRect(58, 6, 120, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Pellomar"));
    p.setPen(QColor(0x6B, 0x6B, 0x63));
    p.setFont(TahomaFont(8));
    p.drawText(QRect(58, 24, 120, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Brevanta Lite"));
    return img;
}

} // namespace

QStringList TemplatePictureNames()
{
    return {QStringLiteral("BlankLogo.jpg"), QStringLiteral("HorizontalLine.gif"),
            QStringLiteral("your_order_update.jpg"), QStringLiteral("Pellomar_Background_Logo.jpg")};
}

QImage TemplatePictureArt(const QString& name)
{
    // Names are matched exactly and case-sensitively.
    if (name == QLatin1String("BlankLogo.jpg"))
        return blankLogo();
    if (name == QLatin1String("HorizontalLine.gif"))
        return horizontalLine();
    if (name == QLatin1String("your_order_update.jpg"))
        return yourOrderUpdate();
    if (name == QLatin1String("Pellomar_Background_Logo.jpg"))
        return productLogo();
    return QImage();
}
