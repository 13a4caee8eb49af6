/*
 * Builds the printout of one order as a banded report. BuildReport copies sender settings and
 * customer fields into a title band, calls NextDetail repeatedly to make one 48-unit band per
 * item, and adds a total summary, a continuation header and a page-number footer. NextDetail walks
 * the items through ItemCounter, so BuildReport resets it before the loop. A thin connector line
 * at x 85 runs from the customer figure in the title band down through the item bands, branches to
 * each item, and is carried to the page foot when items continue overleaf.
 */
#include "reports/uReportOrderDetails.h"

#include "core/DateTimeUtils.h"
#include "core/Fonts.h"
#include "core/Settings.h"
#include "core/uPellomarShow.h"
#include "orders/uClasses.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>

namespace {

const QColor kBlue(0x1F, 0x3F, 0xA0);
const QColor kTitleGrey = QColor::fromRgba(0xFFB9B9AF);
// Left edges of the two columns, and the x of the connector line; the title band's stub and every
// item band use the same x, so the line joins up across bands.
constexpr double kLeft = 56;
constexpr double kRight = 384;
constexpr double kConnectorX = 85;

// Present parts joined by ", ": an empty first part leaves no leading comma.
QString joinPresent(const QStringList& parts)
{
    // {"", "B"} gives "B", {"A", "", "C"} gives "A, C", and all-empty parts give an empty string.
    QStringList present;
    for (const QString& part : parts)
        if (!part.isEmpty())
            present << part;
    return present.join(QStringLiteral(", "));
}

} // namespace

QString RegionLine(const QString& region, const QString& postalCode)
{
    return joinPresent({region, postalCode});
}

QString SenderAddressLine1(const TSettings& s)
{
    return joinPresent({s.CompanyAddress1, s.CompanyAddress2, s.CompanyAddress3});
}

QString SenderAddressLine2(const TSettings& s)
{
    return joinPresent({s.CompanyCity, s.CompanyRegion, s.CompanyPostcode, s.CompanyCountry});
}

QString SenderContacts(const TSettings& s)
{
    // "Tel: " is written even when no number is set; the fax part is added only when set.
    QString line = QStringLiteral("Tel: ") + s.CompanyTel;
    if (!s.CompanyFax.isEmpty())
        line += QStringLiteral(", Fax: ") + s.CompanyFax;
    return line;
}

// Seven entries, with blanks kept, so each line keeps a fixed row in the title band's seven-row
// loop.
QStringList DeliveryBlock(const TOrder& o)
{
    return {o.Customer().CompanyName, o.Customer().Address1, o.Customer().Address2, o.Customer().Address3, o.Customer().City, RegionLine(o.Customer().Region, o.Customer().PostalCode),
            o.Customer().Country};
}

QStringList InvoiceBlock(const TOrder& o)
{
    const QStringList fields{o.Customer().InvoiceAddress1, o.Customer().InvoiceAddress2,   o.Customer().InvoiceAddress3, o.Customer().InvoiceCity,
                             o.Customer().InvoiceRegion,   o.Customer().InvoicePostalCode, o.Customer().InvoiceCountry};
    bool any = false;
    for (const QString& field : fields)
        any = any || !field.isEmpty();
    // When all seven invoice fields are empty the delivery address stands in; the company name
    // comes first either way.
    if (!any)
        return DeliveryBlock(o);
    return {o.Customer().CompanyName,     o.Customer().InvoiceAddress1, o.Customer().InvoiceAddress2,
            o.Customer().InvoiceAddress3, o.Customer().InvoiceCity,     RegionLine(o.Customer().InvoiceRegion, o.Customer().InvoicePostalCode),
            o.Customer().InvoiceCountry};
}

// A quantity of 1 reads "1 unit"; any other count, including 0, reads "units".
QString QuantityText(const TOrderItem& item)
{
    return QString::number(item.Quantity) +
           (item.Quantity == 1 ? QStringLiteral(" unit") : QStringLiteral(" units"));
}

QString ItemValueText(const TOrderItem& item, const QString& currencySymbol, bool prices)
{
    // Empty when prices are hidden, so the value column stays blank; the " (" before the unit
    // price is where NextDetail splits a value that is too wide.
    if (!prices)
        return QString();
    return FormatMoney(item.LineValue, currencySymbol) + QStringLiteral(" (") +
           FormatMoney(item.Price, currencySymbol) + QStringLiteral(" per unit)");
}

QString FittedReportTitle(const QString& title)
{
    // The picture's own measure: a 96 dpi bitmap of the title area, text at x 5 with a margin of 5.
    const QImage picture(356, 40, QImage::Format_ARGB32);
    const QFontMetrics metrics(HeavyFont(20), &picture);
    // A font taller than the 40-pixel picture gives an empty title, so no title is drawn.
    if (metrics.height() > picture.height())
        return QString();
    const int x = 5;
    const int rightMargin = 5;
    // The title fits when it ends within 351 (356 less the margin); otherwise it is shortened to
    // 346 wide.
    if (x + metrics.horizontalAdvance(title) <= picture.width() - rightMargin)
        return title;
    return ShortenToWidth(title, picture.width() - rightMargin - x, metrics);
}

TfrmReportOrderDetails::TfrmReportOrderDetails(const TSettings& settings, QObject* parent)
    : QObject(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("frmReportOrderDetails"));
}

bool TfrmReportOrderDetails::NextDetail(TBand& band, bool prices)
{
    // Returns false once there is no order or every item has been used, which ends BuildReport's
    // loop; each true call uses up one item.
    if (!m_order || ItemCounter >= m_order->Items.size())
        return false;
    const TOrderItem& item = *m_order->Items.at(ItemCounter);
    // Only the last item stops the connector below its branch.
    const bool last = ItemCounter == m_order->Items.size() - 1;
    // The texts are copied out so the closure does not read the order when it paints.
    const QString name = item.ProductCategory;
    const QString model = item.ProductModel;
    const QString quantity = QuantityText(item);
    const QString value = ItemValueText(item, m_settings.currency(), prices);
    band.height = 48;
    band.paint = [=](QPainter& p, const TBandPlace& place) {
        const QFont font = ReportFont(p, 10);
        DrawReportText(p, 168, 0, name, font, 244);
        DrawReportText(p, 168, 24, model, font, 244, QColor(0x55, 0x55, 0x55));
        // The quantity wraps to at most two lines of 120 at x 424.
        DrawReportLines(p, 424, 0, WrapReportText(p, quantity, font, 120, 2), font, kBlue);
        // A value too wide for its column puts the unit price on the second line.
        const QStringList valueLines =
            QFontMetricsF(font, p.device()).horizontalAdvance(value) <= 160
                ? QStringList{value}
                : QStringList{value.section(QStringLiteral(" ("), 0, 0),
                              QStringLiteral("(") + value.section(QStringLiteral(" ("), 1)};
        // Each value line is cut to one line of 160 with an ellipsis, so at most two lines appear.
        QStringList shown;
        for (const QString& line : valueLines)
            shown << WrapReportText(p, line, font, 160, 1);
        DrawReportLines(p, 552, 0, shown, font, kBlue);
        DrawShortDivider(p, QRectF(168, 40, 545, 9));
        p.save();
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(Qt::black, 1));
        // The connector drops from the band top to y 23 and branches right to x 161, just short of
        // the item text at 168.
        p.drawLine(QPointF(kConnectorX, 0), QPointF(kConnectorX, 23));
        p.drawLine(QPointF(kConnectorX, 23), QPointF(161, 23));
        // The last item gets no line below its branch, so the connector ends there.
        if (!last) {
            // Runs on to the foot of the page when the next item starts the next page.
            const double bottom = 48 + (place.lastOnPage ? place.spaceBelow : 0);
            p.drawLine(QPointF(kConnectorX, 20), QPointF(kConnectorX, bottom));
        }
        p.restore();
    };
    // Advanced only after the band is built, so the next call reads the following item.
    ++ItemCounter;
    return true;
}

TBandReport TfrmReportOrderDetails::BuildReport()
{
    TBandReport report;
    // Without an order the report has no bands and no footer text.
    if (!m_order)
        return report;
    const TOrder& o = *m_order;
    const TSettings& s = m_settings;
    const bool prices = s.PrintOrderPricesAndTotals;
    LoadCompanyLogo(s, m_logo);
    const QImage logo = m_logo;
    const bool stretch = s.StretchCompanyLogo;
    const QString title = s.CustomerOrderReportTitle;
    const QString fittedTitle = FittedReportTitle(title);
    const QString sender = s.Company;
    const QString address1 = SenderAddressLine1(s);
    const QString address2 = SenderAddressLine2(s);
    const QString contacts = SenderContacts(s);
    const QStringList invoice = InvoiceBlock(o);
    const QStringList delivery = DeliveryBlock(o);
    const QString customerOrderNo = o.CustomerOrderNo;
    const QString internalOrderNo = o.InternalOrderNo;
    const QString fullName = o.Customer().FullName;
    const QString workPhone = o.Customer().WorkPhone;
    const QString courier = o.DeliveryCourier;
    const QString tracking = o.TrackingNumber;
    const QString companyName = o.Customer().CompanyName;
    const QString additional = s.OrderPrintoutAdditionalText;
    const bool hasItems = !o.Items.isEmpty();

    // A long additional text takes more lines and pushes the rest of the title band down.
    double extra = 0;
    {
        // A 1×1 image is enough here: only the number of wrapped lines (at most 12) is needed,
        // before any output device exists.
        QImage measure(1, 1, QImage::Format_ARGB32);
        QPainter p(&measure);
        const QFont small = ReportFont(p, 8);
        const int lines = WrapReportText(p, additional, small, 657, 12).size();
        // Each line past the first adds one line spacing: three lines at a spacing of 13 give 26
        // and a title height of 557.
        extra = lines > 1 ? (lines - 1) * QFontMetricsF(small, &measure).lineSpacing() : 0;
    }

    // 531 is where the connector stub ends, so the stub meets the first item band's line at that
    // band's top.
    report.title.height = 531 + extra;
    report.title.paint = [=](QPainter& p, const TBandPlace&) {
        const QFont normal = ReportFont(p, 10);
        const QFont bold = ReportFont(p, 10, true);
        const QFont small = ReportFont(p, 8);
        const QFont smallBold = ReportFont(p, 8, true);
        // x 53 is 48 plus the x of 5 that FittedReportTitle measured from.
        DrawReportText(p, 48 + 5, 1, fittedTitle, ReportHeavyFont(p, 20), 0, kTitleGrey);
        DrawLogo(p, QRectF(480, 5, 200, 100), logo, stretch);
        DrawReportText(p, kLeft, 48, sender, smallBold, 416);
        DrawReportText(p, kLeft, 72, address1, small, 416);
        DrawReportText(p, kLeft, 88, address2, small, 416);
        DrawReportText(p, kLeft, 105, contacts, small, 657);
        DrawDivider(p, QRectF(54, 130, 659, 8));

        DrawReportText(p, kLeft, 144, QStringLiteral("Invoice To:"), bold);
        DrawReportText(p, kRight, 144, QStringLiteral("Deliver To:"), bold);
        for (int i = 0; i < 7; ++i) {
            // value(i) gives an empty string past a list's end, so short blocks leave blank rows;
            // the invoice column stops 12 short of the delivery column.
            DrawReportText(p, kLeft, 160 + 16 * i, invoice.value(i), normal, kRight - kLeft - 12);
            DrawReportText(p, kRight, 160 + 16 * i, delivery.value(i), normal, 713 - kRight);
        }
        DrawDivider(p, QRectF(54, 282, 659, 8));

        // Captions and values at fixed places; values are capped at their column's width or at the
        // right edge at 713.
        const struct
        {
            double x, y;
            const char* caption;
            QString value;
            double valueX, valueWidth;
        } fields[] = {
            {kLeft, 296, "Customer's Order No:", customerOrderNo, 208, kRight - 208 - 12},
            {kLeft, 312, "Internal Order No:", internalOrderNo, 208, kRight - 208 - 12},
            {kRight, 296, "For the attention of:", fullName, 528, 713 - 528},
            {kRight, 312, "Tel:", workPhone, 528, 713 - 528},
            {kRight, 328, "Delivery Courier:", courier, 528, 713 - 528},
            {kRight, 344, "Tracking Number:", tracking, 528, 713 - 528},
        };
        for (const auto& f : fields) {
            DrawReportText(p, f.x, f.y, QString::fromLatin1(f.caption), bold);
            DrawReportText(p, f.valueX, f.y, f.value, normal, f.valueWidth);
        }
        DrawDivider(p, QRectF(54, 370, 659, 8));
        DrawReportText(p, kLeft, 382, QStringLiteral("Additional Information:"), smallBold);
        DrawReportLines(p, kLeft, 398, WrapReportText(p, additional, small, 657, 12), small);

        // The shift comes after the additional text so everything below moves down by the same
        // extra height added to the band.
        p.translate(0, extra);
        DrawDivider(p, QRectF(54, 418, 659, 8));
        DrawHeadingPicture(p, QRectF(54, 440, 136, 24), QStringLiteral("Order Summary"));
        DrawCustomerPicture(p, QRectF(56, 476, 58, 48));
        DrawReportText(p, 128, 480, companyName, bold, 416 - 128);
        DrawReportText(p, 128, 504, fullName, normal, 416 - 128);
        DrawReportText(p, 424, 504, QStringLiteral("Quantity:"), bold);
        if (prices)
            DrawReportText(p, 552, 504, QStringLiteral("Value:"), bold);
        DrawShortDivider(p, QRectF(168, 522, 545, 9));
        // The stub is drawn only when items follow, since otherwise no item band would continue
        // it.
        if (hasItems) {
            p.save();
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(QPen(Qt::black, 1));
            p.drawLine(QPointF(kConnectorX, 524), QPointF(kConnectorX, 531));
            p.restore();
        }
    };

    // Without this reset a second BuildReport would find the counter past the last item and make
    // no item bands.
    ItemCounter = 0;
    // The band is reset each round so no height or paint carries over; push_back stores a copy.
    for (TBand band; NextDetail(band, prices); band = TBand())
        report.details.push_back(band);

    const QString total = prices ? FormatMoney(o.OrderValue, s.currency()) : QString();
    // The height stays 40 when prices are hidden, leaving blank space at the end.
    report.summary.height = 40;
    report.summary.paint = [=](QPainter& p, const TBandPlace&) {
        if (!prices)
            return;
        const QFont bold = ReportFont(p, 10, true);
        DrawReportText(p, 408, 12, QStringLiteral("Total Value:"), bold);
        DrawReportText(p, 552, 12, total, bold, 160);
    };

    // Repeats the Quantity and Value captions at the same x as the item columns (424 and 552) and
    // names the order, so pages after the first can be read on their own.
    report.pageHeader.height = 40;
    report.pageHeader.paint = [=](QPainter& p, const TBandPlace&) {
        const QString heading =
            title + QStringLiteral(" (continued): ") + companyName +
            (customerOrderNo.isEmpty() ? QString()
                                       : QStringLiteral(", Customer's Order No: ") + customerOrderNo);
        // The heading is cut to end 12 short of the quantity column.
        DrawReportText(p, kLeft, 4, heading, ReportFont(p, 8), 424 - kLeft - 12, QColor(0x55, 0x55, 0x55));
        const QFont bold = ReportFont(p, 10, true);
        DrawReportText(p, 424, 2, QStringLiteral("Quantity:"), bold);
        if (prices)
            DrawReportText(p, 552, 2, QStringLiteral("Value:"), bold);
        DrawDivider(p, QRectF(54, 22, 659, 8));
    };

    // For example "Page 2 of 3".
    report.footerText = [](int page, int pageCount) {
        return QStringLiteral("Page ") + QString::number(page) + QStringLiteral(" of ") +
               QString::number(pageCount);
    };
    return report;
}
