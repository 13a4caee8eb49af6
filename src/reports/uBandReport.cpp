/*
 * Lays a TBandReport's bands out on pages and paints them to a printer, a PDF or PNG files, and
 * provides the drawing helpers the bands' paint callbacks use. Every layout measure is in units of
 * 1/96 inch: ReportBodySize measures the printable area in them, and paintPage scales the painter
 * by the device's logical DPI over 96. Each output computes the body, calls layout with the height
 * left above the footer, then calls paintPage per page. paintPage draws the page header from page
 * 2 on, each band moved to its y, and the footer text. Fonts are divided by the same scale so
 * their point sizes come out right after it.
 */
#include "reports/uBandReport.h"

#include "core/Fonts.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextLayout>

namespace {

constexpr double kUnitsPerInch = 96;

double deviceScale(const QPaintDevice* device)
{
    // For a 600 dpi PDF writer this is 6.25; at 96 dpi it is 1.
    return device->logicalDpiY() / kUnitsPerInch;
}

QString pageFileName(const QString& path, int page)
{
    // Page 1 keeps the path as given; later pages get "-N" before the suffix, so page 3 of
    // "out/report.png" is "out/report-3.png". completeBaseName keeps inner dots, so "a.b.png"
    // becomes "a.b-2.png".
    if (page == 1)
        return path;
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    return info.path() + QStringLiteral("/") + info.completeBaseName() + QStringLiteral("-") +
           QString::number(page) + suffix;
}

} // namespace

QPageLayout ReportPageLayout(bool letter)
{
    return QPageLayout(QPageSize(letter ? QPageSize::Letter : QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
}

QSizeF ReportBodySize(const QPageLayout& layout)
{
    // On Letter, 8.5 inches minus two 10 mm margins is about 7.71 inches, about 740 units wide.
    const QRectF inches = layout.paintRect(QPageLayout::Inch);
    return inches.size() * kUnitsPerInch;
}

// Bands are never split. A band that would cross bodyHeight starts a new page, and the first band
// after a break is placed without checking again, so a band taller than a page simply overruns its
// own page. Pages after the first start below the page header's height. The title is placed only
// when it has height; the summary is always placed. Each placement then learns its page number,
// the page count and the space below it.
std::vector<std::vector<TBandReport::TPlaced>> TBandReport::layout(double bodyHeight) const
{
    std::vector<std::vector<TPlaced>> pages(1);
    double y = 0;
    bool pageHasBand = false;
    auto place = [&](const TBand& band) {
        // With bodyHeight 900 and a page header of 40, bands of 500 and 450 need 950, so the
        // second starts page 2 at y 40.
        if (pageHasBand && y + band.height > bodyHeight) {
            pages.emplace_back();
            y = pageHeader.height;
        }
        pages.back().push_back({&band, y, {}});
        y += band.height;
        pageHasBand = true;
    };
    if (title.height > 0)
        place(title);
    for (const TBand& band : details)
        place(band);
    place(summary);
    const int count = int(pages.size());
    for (int p = 0; p < count; ++p) {
        for (TPlaced& placed : pages[size_t(p)]) {
            placed.place.page = p + 1;
            placed.place.pageCount = count;
            // Clamped at 0 for a band that overruns the body.
            placed.place.spaceBelow = std::max(0.0, bodyHeight - placed.y - placed.band->height);
        }
        // Only pages before the last have their final band flagged.
        if (p + 1 < count && !pages[size_t(p)].empty())
            pages[size_t(p)].back().place.lastOnPage = true;
    }
    return pages;
}

int TBandReport::pageCount(bool letter) const
{
    // Uses the same A4 or Letter layout with 10 mm margins that the exports use.
    return int(layout(ReportBodySize(ReportPageLayout(letter)).height() - kFooterHeight).size());
}

namespace {

void paintPage(QPainter& painter, const TBandReport& report, const std::vector<TBandReport::TPlaced>& bands,
               int page, int pageCount, const QSizeF& body)
{
    const double bodyHeight = body.height() - TBandReport::kFooterHeight;
    painter.save();
    const double scale = deviceScale(painter.device());
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The page header is only painted from page 2, at the top of the body; on page 1 layout starts
    // bands at 0.
    if (page > 1 && report.pageHeader.height > 0 && report.pageHeader.paint) {
        painter.save();
        TBandPlace place;
        place.page = page;
        place.pageCount = pageCount;
        report.pageHeader.paint(painter, place);
        painter.restore();
    }
    for (const TBandReport::TPlaced& placed : bands) {
        if (!placed.band->paint)
            continue;
        // Each band paints from its own top at 0. save and restore keep one band's pen, font or
        // transform from reaching the next.
        painter.save();
        painter.translate(0, placed.y);
        placed.band->paint(painter, placed.place);
        painter.restore();
    }
    if (report.footerText) {
        const QFont font = ReportFont(painter, 8);
        painter.setFont(font);
        painter.setPen(QColor(0x55, 0x55, 0x55));
        // The footer fills the kFooterHeight strip below the height layout filled, with its text
        // bottom-aligned.
        painter.drawText(QRectF(0, bodyHeight, body.width(), TBandReport::kFooterHeight),
                         Qt::AlignHCenter | Qt::AlignBottom, report.footerText(page, pageCount));
    }
    painter.restore();
}

} // namespace

bool TBandReport::paint(QPainter& painter, const QPageLayout& pageLayout,
                        const std::function<bool()>& newPage) const
{
    const QSizeF body = ReportBodySize(pageLayout);
    const auto pages = layout(body.height() - kFooterHeight);
    for (size_t p = 0; p < pages.size(); ++p) {
        // newPage runs only between pages. A false return stops painting, and the remaining pages
        // are never drawn.
        if (p > 0 && !newPage())
            return false;
        paintPage(painter, *this, pages[p], int(p) + 1, int(pages.size()), body);
    }
    return true;
}

bool TBandReport::print(QPrinter& printer) const
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const bool done = paint(painter, printer.pageLayout(), [&printer] { return printer.newPage(); });
    // end is always called, and both it and the painting must succeed.
    return painter.end() && done;
}

bool TBandReport::exportPdf(const QString& path, bool letter, const QString& documentTitle) const
{
    bool done = false;
    {
        QPdfWriter writer(path);
        writer.setPageLayout(ReportPageLayout(letter));
        writer.setResolution(600);
        writer.setTitle(documentTitle);
        writer.setCreator(QStringLiteral("Pellomar Brevanta Lite"));
        QPainter painter;
        if (painter.begin(&writer)) {
            done = paint(painter, writer.pageLayout(), [&writer] { return writer.newPage(); });
            done = painter.end() && done;
        }
    }
    if (!done)
        QFile::remove(path);
    return done;
}

bool TBandReport::exportPng(const QString& path, bool letter, int dpi, QStringList* written) const
{
    const QPageLayout pageLayout = ReportPageLayout(letter);
    const QSizeF body = ReportBodySize(pageLayout);
    const auto pages = layout(body.height() - kFooterHeight);
    const QRect full = pageLayout.fullRectPixels(dpi);
    const QRect paintRect = pageLayout.paintRectPixels(dpi);
    for (size_t p = 0; p < pages.size(); ++p) {
        QImage image(full.size(), QImage::Format_RGB32);
        // Sets the image's logical DPI to dpi, so deviceScale is dpi/96; at 300 dpi this is
        // qRound(300 / 0.0254) = 11811 dots per meter and a scale of 3.125.
        const int dotsPerMeter = qRound(dpi / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            // The image holds the full page while painting starts at the printable area's corner,
            // so the margins stay white.
            painter.translate(paintRect.topLeft());
            paintPage(painter, *this, pages[p], int(p) + 1, int(pages.size()), body);
        }
        const QString name = pageFileName(path, int(p) + 1);
        // A failed save stops at that page; files already saved stay on disk and stay listed in
        // written.
        if (!image.save(name, "PNG"))
            return false;
        if (written)
            *written << name;
    }
    return true;
}

QFont ReportFont(const QPainter& painter, double pointSize, bool bold)
{
    // The painter is already scaled, so the size is divided back: 9 pt on a 600 dpi device asks
    // for 1.44 pt, which the 6.25 scale brings back to 9 pt.
    return TahomaFont(pointSize / deviceScale(painter.device()), bold);
}

QFont ReportHeavyFont(const QPainter& painter, double pointSize)
{
    return HeavyFont(pointSize / deviceScale(painter.device()));
}

void DrawReportText(QPainter& painter, double x, double y, const QString& text, const QFont& font,
                    double maxWidth, const QColor& colour)
{
    if (text.isEmpty())
        return;
    const QFontMetricsF metrics(font, painter.device());
    // A maxWidth of 0 or less draws the whole text without eliding.
    const QString shown = maxWidth > 0 ? metrics.elidedText(text, Qt::ElideRight, maxWidth) : text;
    painter.setFont(font);
    painter.setPen(colour);
    // y is the text's top; adding the ascent gives the baseline drawText expects.
    painter.drawText(QPointF(x, y + metrics.ascent()), shown);
}

// Normalises CRLF, splits into paragraphs and lays each one out to width with QTextLayout, keeping
// trimmed lines up to maxLines. Everything past that limit goes into rest, and once the limit is
// reached whole paragraphs go there without layout. When text was cut, it is joined to the last
// line and elided, so that line ends in an ellipsis.
QStringList WrapReportText(const QPainter& painter, const QString& text, const QFont& font, double width,
                           int maxLines)
{
    QStringList lines;
    const QStringList paragraphs =
        QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split('\n');
    QString rest;
    for (const QString& paragraph : paragraphs) {
        if (lines.size() >= maxLines) {
            rest += QStringLiteral(" ") + paragraph;
            continue;
        }
        QTextLayout textLayout(paragraph, font, painter.device());
        textLayout.beginLayout();
        for (QTextLine line = textLayout.createLine(); line.isValid(); line = textLayout.createLine()) {
            line.setLineWidth(width);
            const QString part = paragraph.mid(line.textStart(), line.textLength()).trimmed();
            if (lines.size() < maxLines)
                lines << part;
            else
                rest += QStringLiteral(" ") + part;
        }
        textLayout.endLayout();
    }
    if (!rest.trimmed().isEmpty() && !lines.isEmpty()) {
        // Force the ellipsis: what follows the last line was cut.
        const QFontMetricsF metrics(font, painter.device());
        QString last = lines.last() + QStringLiteral(" ") + rest.trimmed();
        lines.last() = metrics.elidedText(last, Qt::ElideRight, width);
        // The joined text fitted the width, so elidedText added no ellipsis and one is appended
        // here.
        if (lines.last() == last)
            lines.last() += QChar(0x2026);
    }
    return lines;
}

double DrawReportLines(QPainter& painter, double x, double y, const QStringList& lines, const QFont& font,
                       const QColor& colour)
{
    const QFontMetricsF metrics(font, painter.device());
    double top = y;
    for (const QString& line : lines) {
        DrawReportText(painter, x, top, line, font, 0, colour);
        top += metrics.lineSpacing();
    }
    // Returns the height used, lines times line spacing: 3 lines at a spacing of 15 return 45.
    return top - y;
}

void DrawDivider(QPainter& painter, const QRectF& rect)
{
    painter.save();
    // The bar is 1.5 units tall and centred on rect; its colour fades to alpha 40 over the outer
    // 8% at each end.
    QLinearGradient fade(rect.left(), 0, rect.right(), 0);
    fade.setColorAt(0, QColor(0xB9, 0xB9, 0xAF, 40));
    fade.setColorAt(0.08, QColor(0xB9, 0xB9, 0xAF));
    fade.setColorAt(0.92, QColor(0xB9, 0xB9, 0xAF));
    fade.setColorAt(1, QColor(0xB9, 0xB9, 0xAF, 40));
    const double middle = rect.center().y();
    painter.fillRect(QRectF(rect.left(), middle - 0.75, rect.width(), 1.5), fade);
    painter.restore();
}

void DrawShortDivider(QPainter& painter, const QRectF& rect)
{
    painter.save();
    QPen pen(QColor(0xC4, 0xC4, 0xBC), 1, Qt::DotLine);
    painter.setPen(pen);
    const double middle = rect.center().y();
    painter.drawLine(QPointF(rect.left(), middle), QPointF(rect.right(), middle));
    painter.restore();
}

void DrawHeadingPicture(QPainter& painter, const QRectF& rect, const QString& words)
{
    painter.save();
    painter.setPen(QPen(QColor(0xD2, 0xD2, 0xC8), 1));
    QLinearGradient shade(0, rect.top(), 0, rect.bottom());
    shade.setColorAt(0, QColor(0xF6, 0xF6, 0xF2));
    shade.setColorAt(1, QColor(0xE6, 0xE6, 0xDE));
    painter.setBrush(shade);
    // Inset by half a unit so the 1-unit pen stays inside rect.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    const QFont font = ReportFont(painter, 10, true);
    const QFontMetricsF metrics(font, painter.device());
    // Inset 7 units on each side, hence the width minus 14, and centred vertically by the font's
    // height.
    DrawReportText(painter, rect.left() + 7, rect.center().y() - metrics.height() / 2, words, font,
                   rect.width() - 14, QColor(0x5E, 0x5E, 0x56));
    painter.restore();
}

void DrawCustomerPicture(QPainter& painter, const QRectF& rect)
{
    painter.save();
    painter.setPen(QPen(QColor(0xC9, 0xD2, 0xE0), 1));
    painter.setBrush(QColor(0xF0, 0xF3, 0xF8));
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    const QColor figure(0x7F, 0x93, 0xB2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(figure);
    const double cx = rect.center().x();
    // The head's radius is 17% of the height, centred 34% down. The shoulders are a cubic curve
    // between points 4 units above the bottom, 27% of the width each side of centre, with control
    // points 58% down.
    const double head = rect.height() * 0.17;
    painter.drawEllipse(QPointF(cx, rect.top() + rect.height() * 0.34), head, head);
    QPainterPath shoulders;
    const double top = rect.top() + rect.height() * 0.58;
    const double half = rect.width() * 0.27;
    shoulders.moveTo(cx - half, rect.bottom() - 4);
    shoulders.cubicTo(cx - half, top, cx + half, top, cx + half, rect.bottom() - 4);
    shoulders.closeSubpath();
    painter.drawPath(shoulders);
    painter.restore();
}

void DrawLogo(QPainter& painter, const QRectF& box, const QImage& logo, bool stretch)
{
    if (logo.isNull())
        return;
    painter.save();
    // Clipped to box, and drawn from its top-left corner when not stretched.
    painter.setClipRect(box);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (stretch) {
        painter.drawImage(box, logo);
    } else {
        // Own size; a logo larger than the box is shrunk whole rather than cut off.
        QSizeF size(logo.size());
        // For example a 400 by 100 logo in a 200 by 100 box is drawn at 200 by 50; a smaller logo
        // keeps its own size.
        if (size.width() > box.width() || size.height() > box.height())
            size.scale(box.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(box.topLeft(), size), logo);
    }
    painter.restore();
}
