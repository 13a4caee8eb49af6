/*
 * Makes the chart picture an order update e-mail carries and writes it to files. SaveChartPicture
 * points the chart's Surface at a temporary 225-wide image, lays it out, and passes the drawing to
 * CutChartBand. It writes the BMP, then the JPG read back from it, and restores the chart's
 * surface, its pixels and its frame flag. CutChartBand picks a 250-row window by the stage's box
 * bottom and fades its cut edges through lightenRow.
 */
#include "mail/uChartPicture.h"

#include "charts/uStateCharts.h"
#include "mail/uTemplates.h"
#include "orders/uClasses.h"

namespace {

constexpr int kBand = 250;
// Amounts added to each channel, largest at the cut edge: the edge row gains 230, the eighth row
// in only 22.
constexpr int kFade[8] = {230, 202, 172, 142, 112, 82, 52, 22};

void lightenRow(QImage& image, int y, int amount)
{
    // Rows outside the image are skipped, so fading an image shorter than 8 rows touches only the
    // rows it has.
    if (y < 0 || y >= image.height())
        return;
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
        const QRgb p = row[x];
        // Each channel is clamped at 255 and alpha is kept, so a white row stays white.
        row[x] = qRgba(qMin(255, qRed(p) + amount), qMin(255, qGreen(p) + amount),
                       qMin(255, qBlue(p) + amount), qAlpha(p));
    }
}

} // namespace

void FadeTopEdge(QImage& image)
{
    for (int i = 0; i < 8; ++i)
        lightenRow(image, i, kFade[i]);
}

void FadeBottomEdge(QImage& image)
{
    for (int i = 0; i < 8; ++i)
        lightenRow(image, image.height() - 1 - i, kFade[i]);
}

QImage CutChartBand(const QImage& drawing, bool orderCompleted, int stageBoxBottom)
{
    const QImage source = drawing.convertToFormat(QImage::Format_ARGB32);
    const int h = source.height();
    // A drawing of at most 250 rows is returned whole, converted, with no fade.
    if (h <= kBand)
        return source;
    QImage cut;
    const int b = stageBoxBottom;
    if (orderCompleted) {
        cut = source.copy(0, h - kBand, source.width(), kBand);
        FadeTopEdge(cut);
    } else if (b >= 125 && b + 125 <= h) {
        cut = source.copy(0, b - 125, source.width(), kBand);
        FadeBottomEdge(cut);
        FadeTopEdge(cut);
    } else if (b >= 125) {
        cut = source.copy(0, h - kBand, source.width(), kBand);
        FadeTopEdge(cut);
    } else {
        cut = source.copy(0, 0, source.width(), kBand);
        FadeBottomEdge(cut);
    }
    return cut;
}

bool SaveChartPicture(TGraphicalStateChart& chart, int stageIndex)
{
    QImage* display = chart.Surface;
    const QImage kept = display ? *display : QImage();

    QImage drawing(225, 1, QImage::Format_ARGB32);
    drawing.fill(0xFFFFFFFF);
    chart.Surface = &drawing;
    chart.ShowFrame = true;
    chart.LayoutCompact(225, 1);
    const TGraphicalState* stage = chart.Stages.value(stageIndex);
    const bool completed = chart.Owner && chart.Owner->OrderCompleted;
    const QImage cut = CutChartBand(drawing, completed, stage ? stage->BoxRect.Bottom : 0);

    const bool saved = cut.save(MailFiles::ChartPictureBmp(), "BMP") &&
                       QImage(MailFiles::ChartPictureBmp()).save(MailFiles::ChartPictureJpg(), "JPG");

    chart.Surface = display;
    chart.ShowFrame = false;
    if (display)
        *display = kept;
    return saved;
}
