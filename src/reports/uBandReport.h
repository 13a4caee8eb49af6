#pragma once

#include <QColor>
#include <QFont>
#include <QPageLayout>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QPainter;
class QPrinter;

// Where a band lands; lets a band draw lines that run on to the next page.
struct TBandPlace
{
    int page = 1; // from 1
    int pageCount = 1;
    bool lastOnPage = false; // more bands follow on the next page
    double spaceBelow = 0;   // free body height under the band on its page
};

// One band of a report. Units are 1/96 inch; the painter's origin is the band's top left.
struct TBand
{
    double height = 0;
    std::function<void(QPainter&, const TBandPlace&)> paint;
};

// Paper of the reports: Letter or A4, portrait, 10 mm margins.
QPageLayout ReportPageLayout(bool letter);
// Height and width of the printable area in 1/96 inch.
QSizeF ReportBodySize(const QPageLayout& layout);

// A banded report: a title band, detail bands, a summary band, a page footer on every page and an
// optional header on the pages after the first. A band that does not fit the rest of a page starts
// the next one.
class TBandReport
{
public:
    TBand title;
    std::vector<TBand> details;
    TBand summary;
    TBand pageHeader; // height 0: none
    std::function<QString(int page, int pageCount)> footerText;
    static constexpr double kFooterHeight = 24;

    struct TPlaced
    {
        const TBand* band;
        double y;
        TBandPlace place;
    };
    // The bands page by page for a printable area of the given height (1/96 inch).
    std::vector<std::vector<TPlaced>> layout(double bodyHeight) const;
    int pageCount(bool letter) const;

    // Paints every page on a painter whose origin is the printable area's top left; newPage moves to
    // the next sheet and answers false when the device failed.
    bool paint(QPainter& painter, const QPageLayout& layout, const std::function<bool()>& newPage) const;
    bool print(QPrinter& printer) const;
    // False (with nothing left behind) when the file cannot be written.
    bool exportPdf(const QString& path, bool letter, const QString& documentTitle) const;
    // One picture per page: base.png, base-2.png, ...; the written files in *written.
    bool exportPng(const QString& path, bool letter, int dpi, QStringList* written = nullptr) const;
};

// Fonts and text in report units on whatever device the painter draws (printer, PDF, picture).
QFont ReportFont(const QPainter& painter, double pointSize, bool bold = false);
QFont ReportHeavyFont(const QPainter& painter, double pointSize);
// Text with its top left at x,y; shortened with an ellipsis beyond maxWidth (0: no limit).
void DrawReportText(QPainter& painter, double x, double y, const QString& text, const QFont& font,
                    double maxWidth = 0, const QColor& colour = Qt::black);
// Text broken into at most maxLines lines of the width; the last line ends in an ellipsis when cut.
QStringList WrapReportText(const QPainter& painter, const QString& text, const QFont& font, double width,
                           int maxLines);
// Lines drawn from y down; returns the height used.
double DrawReportLines(QPainter& painter, double x, double y, const QStringList& lines, const QFont& font,
                       const QColor& colour = Qt::black);

// The pictures the reports share: a soft rule, a dotted short rule, a heading plate with words, a
// small customer figure and the company logo box.
void DrawDivider(QPainter& painter, const QRectF& rect);
void DrawShortDivider(QPainter& painter, const QRectF& rect);
void DrawHeadingPicture(QPainter& painter, const QRectF& rect, const QString& words);
void DrawCustomerPicture(QPainter& painter, const QRectF& rect);
// The logo in its box: scaled to the box when stretched, otherwise at its own size (one pixel per
// 1/96 inch), shrunk to the box keeping its proportions when larger.
void DrawLogo(QPainter& painter, const QRectF& box, const QImage& logo, bool stretch);
