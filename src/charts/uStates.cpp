/*
 * Lays out and paints single stages of a chart onto the chart's Surface. Captions are wrapped with
 * the stage font, measured against the surface or, without one, against a 1×1 image set to 96 dpi.
 * Measure gives the height a stage takes; drawBox fixes the box and envelope rectangles, then
 * paints the frame, face, connector arrow to the next stage, caption, tick, envelope and e-mail
 * mark. DrawHover repaints a laid-out stage in its hover look over the same area. Rectangles are
 * set even when there is no surface to paint on, in which case only the painting is skipped.
 */
#include "charts/uStates.h"

#include "charts/uChartPainting.h"
#include "charts/uStateCharts.h"
#include "charts/uStatePictures.h"
#include "core/Fonts.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

using namespace StageLook;
using namespace ChartPainting;

namespace {
// Surfaces are laid out for 96 dpi; a bare image stands in when a stage has no surface yet.
const QImage& measuringDevice()
{
    // Built once; giving it the surface resolution makes widths measured before a surface exists
    // agree with those measured on it.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.setDotsPerMeterX(ChartSurfaceDotsPerMeter);
        image.setDotsPerMeterY(ChartSurfaceDotsPerMeter);
        return image;
    }();
    return device;
}

QFontMetrics stageMetrics(const QImage* surface)
{
    // Font metrics depend on the device's dpi, so the measuring device has to match the surface
    // being drawn.
    return QFontMetrics(StageFont(), surface ? surface : &measuringDevice());
}

void fillTriangle(QPainter& p, const QPolygonF& triangle, QRgb argb)
{
    // Filled only, no outline, so the triangle keeps the exact colour of the shaft it tops.
    QPainterPath path;
    path.addPolygon(triangle);
    path.closeSubpath();
    p.fillPath(path, QColor::fromRgba(argb));
}

void drawPicture(QPainter& p, TStagePicture picture, int left, int top, qreal opacity = 1.0)
{
    const QImage& image = StagePicture(picture);
    // save and restore keep the opacity from carrying over to later drawing on the same painter.
    p.save();
    p.setOpacity(opacity);
    p.drawImage(QRect(QPoint(left, top), image.size()), image);
    p.restore();
}

void preparePainter(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

// A word wider than the width goes on as many lines as it needs, each piece ending in "-".
// The width inside a box of that width that a caption line may take.
int captionRoom(int boxWidth)
{
    // Eight pixels of padding, clamped to at least 1: a box 100 wide gives 92, a box 6 wide gives
    // 1.
    return qMax(1, boxWidth - 8);
}

void breakWord(const QString& word, int width, const QFontMetrics& metrics, QStringList& lines)
{
    QString rest = word;
    // Each pass takes the longest prefix that fits with its hyphen, but at least one character
    // even if that one does not fit, so the loop always shortens rest. With every character
    // equally wide and ten plus a hyphen fitting, a 25-character word gives two 10-character
    // pieces with hyphens and a last 5-character piece without.
    while (rest.size() > 1 && metrics.horizontalAdvance(rest) > width) {
        int n = 1;
        while (n + 1 < rest.size() && metrics.horizontalAdvance(rest.left(n + 1) + '-') <= width)
            ++n;
        lines << rest.left(n) + '-';
        rest = rest.mid(n);
    }
    lines << rest;
}
} // namespace

QFont StageLook::StageFont()
{
    return TahomaFont(10, true);
}

TGraphicalState::TGraphicalState(TGraphicalStateChart* chart, const QString& text, bool completed,
                                 TDateTime completedDate, TDateTime emailedDate, const QString& emailText,
                                 bool current, bool overdue, bool emailed, bool emailPrompt)
    : Chart(chart), Text(text), EmailText(emailText), Completed(completed), Current(current),
      Overdue(overdue), EmailPrompt(emailPrompt), Emailed(emailed), EmailedDate(emailedDate),
      CompletedDate(completedDate)
{}

// Completed wins over overdue; an overdue stage takes the current-overdue fill only when it is
// also current.
QRgb TGraphicalState::BoxFill() const
{
    if (Completed)
        return FillCompleted;
    if (Overdue)
        return Current ? FillCurrentOverdue : FillOtherOverdue;
    return Current ? FillCurrent : FillOther;
}

QRgb TGraphicalState::background() const
{
    // A stage without a chart paints on the default chart background.
    return Chart ? Chart->Background : TGraphicalStateChart::DefaultBackground;
}

void TGraphicalState::WrapCaption(int width, int breakWidth)
{
    // A negative break width breaks long words at the full width.
    if (breakWidth < 0)
        breakWidth = width;
    Lines.clear();
    if (Text.isEmpty())
        return;
    const QFontMetrics metrics = stageMetrics(Chart ? Chart->Surface : nullptr);
    // A caption only stays on one line while it is at least 120 pixels narrower than the width: at
    // width 300 it must measure under 180. Otherwise each blank-separated word gets its own line;
    // words are not packed together.
    if (metrics.horizontalAdvance(Text) < width - 120) {
        Lines << Text;
        return;
    }
    // Every blank ends a line, so runs of blanks leave empty lines.
    for (const QString& word : Text.split(QLatin1Char(' ')))
        breakWord(word, breakWidth, metrics, Lines);
}

int TGraphicalState::Measure(int width)
{
    LayoutWidth = width;
    // Long words break at the width of the box they are drawn in, not of the whole chart.
    if (Lines.isEmpty())
        WrapCaption(width, captionRoom(Chart && Chart->Compact ? width - 27 : width - 65));
    BoxHeight = LineHeight * Lines.size();
    // StageGap is added so the result is the step to the next stage's top.
    return BoxHeight + StageGap;
}

int TGraphicalState::DrawNormal(int x, int y, int boxWidth)
{
    return drawBox(x, y, boxWidth, false);
}

int TGraphicalState::DrawCompact(int x, int y, int boxWidth)
{
    return drawBox(x, y, boxWidth, true);
}

int TGraphicalState::drawBox(int x, int y, int boxWidth, bool compact)
{
    if (Lines.isEmpty())
        WrapCaption(boxWidth, captionRoom(boxWidth));
    // The box is centred on x: boxWidth 120 at x 200 spans 140 to 260.
    const int h = boxWidth / 2;
    int height = LineHeight * Lines.size();
    // An empty caption keeps one line of height in the normal layout but none in the compact one.
    if (!compact && height == 0)
        height = LineHeight;
    BoxHeight = height;
    // The rectangles are set before the surface check so a stage has its box and envelope
    // positions even when nothing is painted. The envelope sits 20 pixels right of the box, 18 by
    // 15, centred on the box's height.
    BoxRect = TPixelRect{x - h, y, x + h, y + height};
    if (!compact && EmailPrompt)
        EmailIconRect = TPixelRect{x + h + 20, y + height / 2 - 8, x + h + 38, y + height / 2 + 7};
    HoverDrawn = false;

    QImage* surface = Chart ? Chart->Surface : nullptr;
    if (!surface || surface->isNull())
        return y + height + StageGap;

    const QRgb bg = background();
    const QRgb line = Completed ? BorderCompleted : Border;
    {
        QPainter p(surface);
        preparePainter(p);
        // The normal erase reaches x + h + 43 to cover the envelope and its mark beside the box.
        if (compact)
            fillOpaque(p, x - h - 4, y - 3, x + h + 4, y + height + 3, bg);
        else
            fillOpaque(p, x - h - 10, y - 3, x + h + 43, y + height + 3, bg);
        // The border is a rounded rectangle 3 pixels larger than the face painted over it.
        fillRounded(p, x - h - 3, y - 3, x + h + 3, y + height + 3, 7, line);
        fillRounded(p, x - h, y, x + h, y + height, 5, Completed ? FaceCompleted : BoxFill());

        // The connector is a 2-pixel shaft of 11 pixels below the box with a triangle whose tip is
        // 10 pixels down.
        if (!IsLast) {
            // The background goes first over the whole arrow, so a translucent connector looks the same
            // however often it is redrawn.
            fillOpaque(p, x - 1, y + height, x + 1, y + height + 11, bg);
            fillOpaque(p, x - 5, y + height + 6, x + 5, y + height + 11, bg);
            fillBlended(p, x - 1, y + height, x + 1, y + height + 11, line);
            fillTriangle(p,
                         QPolygonF{QPointF(x, y + height + 10), QPointF(x + 5, y + height + 6),
                                   QPointF(x - 5, y + height + 6)},
                         line);
        }
        drawCaption(p, x, y, height, boxWidth, Completed ? CaptionCompleted : Caption);
        if (Completed)
            drawPicture(p, TStagePicture::TickLarge, x + h - 18, y + height / 2 - 7);
        if (!compact && EmailPrompt)
            drawPicture(p, TStagePicture::Envelope, EmailIconRect.Left, EmailIconRect.Top);
    }
    // The marks open their own painter, so they come after the block's painter has ended; a device
    // takes only one active painter at a time.
    if (!compact && EmailPrompt) {
        // A small tick when e-mailed, a cross when completed but not e-mailed, nothing otherwise.
        if (Emailed)
            DrawEmailedMark();
        else if (Completed)
            DrawNotEmailedMark();
    }
    return y + height + StageGap;
}

void TGraphicalState::drawCaption(QPainter& p, int x, int y, int h, int boxWidth, QRgb colour) const
{
    const QFont font = StageFont();
    const QFontMetrics metrics(font, p.device());
    p.setFont(font);
    p.setPen(QColor::fromRgba(colour));
    const int n = Lines.size();
    const int th = metrics.height();
    // A line wrapped for a wider layout than the present one is shortened inside its box.
    const int room = captionRoom(boxWidth);
    for (int i = 0; i < n; ++i) {
        const QString text = metrics.elidedText(Lines.at(i), Qt::ElideRight, room);
        const int tw = metrics.horizontalAdvance(text);
        // One line is centred in the box; with several, line i is centred at (i + 1) × ((h − 10) /
        // n), so h = 48 and n = 3 put them at 12, 24 and 36 below y.
        const int top = n == 1 ? y + h / 2 - th / 2 : y + (i + 1) * ((h - 10) / n) - th / 2;
        // Centred on x horizontally; the baseline is the line top plus the ascent.
        p.drawText(x - tw / 2, top + metrics.ascent(), text);
    }
}

void TGraphicalState::DrawHover(bool boxHover, bool iconHover)
{
    // The geometry comes from the rectangles the last drawBox set.
    const int left = BoxRect.Left, top = BoxRect.Top, right = BoxRect.Right, bottom = BoxRect.Bottom;
    const int h = (right - left) / 2;
    const int height = BoxHeight;
    QImage* surface = Chart ? Chart->Surface : nullptr;
    const bool canDraw = surface && !surface->isNull();

    if (boxHover) {
        if (Lines.isEmpty())
            WrapCaption(right - left);
        if (canDraw) {
            QPainter p(surface);
            preparePainter(p);
            // Wide enough to take the part of the completed tick that stands out of the box.
            fillOpaque(p, left - 3, top - 3, right + 11, bottom + 3, background());
            // The hover frame uses BorderHover, the caption always uses the normal caption colour,
            // and a completed stage's tick is drawn at 100/255 opacity.
            fillRounded(p, left - 3, top - 3, right + 3, bottom + 3, 7, BorderHover);
            fillRounded(p, left, top, right, bottom, 5, BoxFill());
            drawCaption(p, left + h, top, height, right - left, Caption);
            if (Completed)
                drawPicture(p, TStagePicture::TickLarge, left + 2 * h - 18, top + height / 2 - 7,
                            100.0 / 255.0);
        }
    }
    if (iconHover && EmailPrompt) {
        // Recomputed from BoxRect with the same offsets drawBox uses.
        EmailIconRect =
            TPixelRect{left + 2 * h + 20, top + height / 2 - 8, left + 2 * h + 38, top + height / 2 + 7};
        if (canDraw) {
            QPainter p(surface);
            preparePainter(p);
            // The hovered envelope and its mark replace the normal ones instead of blending over them.
            fillOpaque(p, EmailIconRect.Left, EmailIconRect.Top - 2, EmailIconRect.Left + 24,
                       EmailIconRect.Top + 19, background());
            drawPicture(p, TStagePicture::EnvelopeHover, EmailIconRect.Left, EmailIconRect.Top);
        }
        // The mark was erased with the envelope, so it is painted again.
        if (Emailed)
            DrawEmailedMark();
        else if (Completed)
            DrawNotEmailedMark();
    }
    // Set even when nothing could be painted; drawBox clears it.
    HoverDrawn = true;
}

void TGraphicalState::DrawEmailedMark()
{
    QImage* surface = Chart ? Chart->Surface : nullptr;
    if (!surface || surface->isNull())
        return;
    QPainter p(surface);
    preparePainter(p);
    // The tick is nudged 2 pixels right and up from the envelope's corner.
    drawPicture(p, TStagePicture::TickSmall, EmailIconRect.Left + 2, EmailIconRect.Top - 2);
}

void TGraphicalState::DrawNotEmailedMark()
{
    QImage* surface = Chart ? Chart->Surface : nullptr;
    if (!surface || surface->isNull())
        return;
    QPainter p(surface);
    preparePainter(p);
    // The cross is nudged 1 pixel right and 3 down from the envelope's corner.
    drawPicture(p, TStagePicture::Cross, EmailIconRect.Left + 1, EmailIconRect.Top + 3);
}
