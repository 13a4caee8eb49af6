/*
 * Builds a one-page sales overview from a list of orders. ComputeSalesFigures tallies counts and
 * values by order status and derives per-month and per-week rates. MonthlyValues spreads order
 * values over every calendar month in the span, and DrawTrendChart turns those months into stacked
 * bars against a money axis rounded by NiceAxisStep. BuildReport copies all figures and settings
 * into local values and returns a report whose single title band paints everything, with no detail
 * bands and a zero-height summary.
 */
#include "reports/uReportInvoicingSummary.h"

#include "core/Settings.h"
#include "orders/uClasses.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

// Sums quantity times price over the items on each call, whatever total the order itself holds; an
// order with no items is worth 0.
double SalesOrderValue(const TOrder& order)
{
    double value = 0;
    for (const TOrderItem* item : order.Items)
        value += item->Quantity * item->Price;
    return value;
}

TSalesFigures ComputeSalesFigures(const QList<TOrder*>& orders, TDateTime now)
{
    TSalesFigures f;
    auto add = [](TSalesFigure& figure, double value) {
        ++figure.count;
        figure.value += value;
    };
    // The first order seeds both dates so the min and max start from a real date and not the zero
    // default; with no orders both dates stay 0 and every figure stays 0.
    bool first = true;
    for (const TOrder* order : orders) {
        if (first) {
            f.firstDate = f.lastDate = order->OrderCreationDate;
            first = false;
        } else {
            f.firstDate = std::min(f.firstDate, order->OrderCreationDate);
            f.lastDate = std::max(f.lastDate, order->OrderCreationDate);
        }
        const double v = SalesOrderValue(*order);
        add(f.total, v);
        // Each order counts in exactly one of completed or incomplete. Overdue is drawn only from
        // incomplete orders, while invoiced-unpaid is counted whatever the completion state.
        if (order->OrderCompleted) {
            add(f.completed, v);
        } else {
            add(f.incomplete, v);
            // A due date of 0 is "not set", not a date long past.
            if (order->OrderDueDate != 0 && order->OrderDueDate < now)
                add(f.overdue, v);
        }
        if (order->OrderInvoiced && !order->OrderPaid)
            add(f.invoicedUnpaid, v);
    }
    // The span is treated as days, with 30 per month and 7 per week: 12 orders over 90 days give 4
    // per month, and 90/7 is about 12.86 weeks, giving about 0.93 per week.
    f.days = f.lastDate - f.firstDate;
    const double months = f.days / 30;
    const double weeks = f.days / 7;
    // Spans shorter than a month or a week report the whole total as the rate, so 5 orders over 10
    // days show 5 per month, not 15.
    f.ordersPerMonth = f.days >= 30 ? f.total.count / months : f.total.count;
    f.valuePerMonth = f.days >= 30 ? f.total.value / months : f.total.value;
    f.ordersPerWeek = f.days >= 7 ? f.total.count / weeks : f.total.count;
    f.valuePerWeek = f.days >= 7 ? f.total.value / weeks : f.total.value;
    return f;
}

QString FigureLine(const TSalesFigure& figure, const QString& currencySymbol)
{
    return QString::number(figure.count) + QStringLiteral(", ") + FormatMoney(figure.value, currencySymbol);
}

QString PeriodLine(const TSalesFigures& figures)
{
    return QStringLiteral("Report on Orders from ") +
           FormatDateTime(QStringLiteral("dd mmm yyyy"), figures.firstDate) + QStringLiteral(" to ") +
           FormatDateTime(QStringLiteral("dd mmm yyyy"), figures.lastDate) + QStringLiteral(".");
}

QVector<TMonthValue> MonthlyValues(const QList<TOrder*>& orders)
{
    QVector<TMonthValue> months;
    if (orders.isEmpty())
        return months;
    auto monthIndex = [](TDateTime value) {
        const QDate date = DateTimeToQt(value).date();
        return date.year() * 12 + date.month() - 1;
    };
    int first = monthIndex(orders.first()->OrderCreationDate);
    int last = first;
    for (const TOrder* order : orders) {
        first = std::min(first, monthIndex(order->OrderCreationDate));
        last = std::max(last, monthIndex(order->OrderCreationDate));
    }
    // Every month from first to last gets an entry, including months with no orders, which stay at
    // zero and show as gaps in the chart.
    for (int m = first; m <= last; ++m)
        months.append({m / 12, m % 12 + 1, 0, 0});
    for (const TOrder* order : orders) {
        TMonthValue& month = months[monthIndex(order->OrderCreationDate) - first];
        (order->OrderCompleted ? month.completed : month.open) += SalesOrderValue(*order);
    }
    return months;
}

double NiceAxisStep(double max, int ticks)
{
    if (max <= 0 || ticks <= 0)
        return 1;
    // For max 1234 and 5 ticks: rough is 246.8 and power is 100; 1×100 and 2×100 fall short, so
    // the step is 500. A max of zero or less, or no ticks, gives 1.
    const double rough = max / ticks;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * power >= rough)
            return factor * power;
    return 10 * power;
}

namespace {

QString axisMoney(double value, const QString& currencySymbol)
{
    QString text = FormatMoney(value, currencySymbol);
    // A trailing decimal separator plus "00" is chopped (3 characters), so a whole amount loses
    // its zero cents on the axis while an amount with cents keeps them.
    const QString noCents = QString(Regional::current().DecimalSeparator) + QStringLiteral("00");
    if (text.endsWith(noCents))
        text.chop(3);
    return text;
}

} // namespace

void DrawTrendChart(QPainter& p, const QRectF& rect, const QVector<TMonthValue>& months,
                    const QString& currencySymbol)
{
    const QColor completedColour(0x3C, 0x6E, 0x9F);
    const QColor openColour(0xE3, 0xA3, 0x3B);
    const QColor ink(0x44, 0x44, 0x44);
    const QFont small = ReportFont(p, 8);
    const QFontMetricsF metrics(small, p.device());
    // Saved and restored so the antialiasing and pen changes below do not carry into the rest of
    // the band.
    p.save();

    // Legend along the top right.
    // A little room at the right: the device's measure of a word can be narrower than its drawing.
    double legendX = rect.right() - 24;
    // Entries are placed right to left, so Open ends up rightmost with Completed to its left; each
    // word is followed leftwards by its swatch 14 units back and a further 16-unit gap.
    for (const auto& entry : {std::make_pair(QStringLiteral("Open"), openColour),
                              std::make_pair(QStringLiteral("Completed"), completedColour)}) {
        legendX -= metrics.horizontalAdvance(entry.first);
        DrawReportText(p, legendX, rect.top(), entry.first, small, 0, ink);
        legendX -= 14;
        p.fillRect(QRectF(legendX, rect.top() + 2, 10, 10), entry.second);
        legendX -= 16;
    }

    double max = 0;
    for (const TMonthValue& m : months)
        max = std::max(max, m.completed + m.open);
    const double step = NiceAxisStep(max, 5);
    // Top is a whole number of steps, at least one step and at least max; the 1e-9 keeps a max
    // that is an exact multiple from rounding up to an extra step. Max 1234 with step 500 gives
    // top 1500 and gridlines 0, 500, 1000, 1500.
    const double top = std::max(step, std::ceil(max / step - 1e-9) * step);
    double labelWidth = 0;
    // The half step of slack lets the top gridline through despite error building up in the
    // repeated additions to v.
    for (double v = 0; v <= top + step / 2; v += step)
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(axisMoney(v, currencySymbol)));
    // The plot leaves the widest axis label plus 10 at the left, 24 at the top for the legend row,
    // and one text line plus 10 below for the month labels.
    const QRectF plot = rect.adjusted(labelWidth + 10, 24, -4, -(metrics.height() + 10));

    // Without antialiasing the 1-unit gridlines stay crisp and do not blur across two pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (double v = 0; v <= top + step / 2; v += step) {
        const double y = plot.bottom() - v / top * plot.height();
        p.setPen(QPen(v == 0 ? ink : QColor(0xE0, 0xE0, 0xDA), 1));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        const QString label = axisMoney(v, currencySymbol);
        // Each label ends 6 units left of the plot and is centred vertically on its gridline.
        DrawReportText(p, plot.left() - 6 - metrics.horizontalAdvance(label), y - metrics.height() / 2, label,
                       small, 0, ink);
    }

    const int count = months.size();
    if (count > 0) {
        // Each month gets an equal slot; its bar takes 64% of the slot, at most 48 units and never
        // under 1.
        const double slot = plot.width() / count;
        const double barWidth = std::max(1.0, std::min(slot * 0.64, 48.0));
        const double labelRoom = metrics.horizontalAdvance(QStringLiteral("Sep 88")) + 8;
        // Labels go on every nth month so each label has the width of "Sep 88" plus 8: a slot of
        // 20 with room 50 labels every third month.
        const int every = std::max(1, int(std::ceil(labelRoom / slot)));
        for (int i = 0; i < count; ++i) {
            const TMonthValue& m = months.at(i);
            const double x = plot.left() + slot * i + (slot - barWidth) / 2;
            const double completedHeight = m.completed / top * plot.height();
            const double openHeight = m.open / top * plot.height();
            p.fillRect(QRectF(x, plot.bottom() - completedHeight, barWidth, completedHeight),
                       completedColour);
            // The open value is stacked on top of the completed value, so the bar's full height is
            // the month's total.
            p.fillRect(QRectF(x, plot.bottom() - completedHeight - openHeight, barWidth, openHeight),
                       openColour);
            if (i % every == 0) {
                const QString label =
                    FormatDateTime(QStringLiteral("mmm yy"), EncodeDate(m.year, m.month, 1));
                const double centre = plot.left() + slot * i + slot / 2;
                DrawReportText(p, centre - metrics.horizontalAdvance(label) / 2, plot.bottom() + 5, label,
                               small, 0, ink);
            }
        }
    }
    p.restore();
}

TfrmReportInvoicingSummary::TfrmReportInvoicingSummary(const TSettings& settings, QObject* parent)
    : QObject(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("frmReportInvoicingSummary"));
}

TBandReport TfrmReportInvoicingSummary::BuildReport(const QList<TOrder*>& orders, TDateTime now)
{
    const TSettings& s = m_settings;
    const TSalesFigures f = ComputeSalesFigures(orders, now);
    const QString currency = s.currency();
    // The logo is loaded into the member and then copied so the paint closure holds its own image.
    LoadCompanyLogo(s, m_logo);
    const QImage logo = m_logo;
    const bool stretch = s.StretchCompanyLogo;
    const QString userName = s.Name;
    const QString company = s.Company;
    const QString reportDate = FormatDateTime(QStringLiteral("dd mmm yyyy"), now);
    const QString period = PeriodLine(f);
    const QVector<TMonthValue> months = MonthlyValues(orders);
    // Each row pairs a y position in band units with its caption and value, drawn at x 56 and x
    // 272.
    const QVector<std::pair<double, std::pair<QString, QString>>> lines{
        {208, {QStringLiteral("Total Orders:"), FigureLine(f.total, currency)}},
        {248, {QStringLiteral("Orders Completed (Dispatched):"), FigureLine(f.completed, currency)}},
        {280, {QStringLiteral("Orders Completed (Invoiced):"), FigureLine(f.invoicedUnpaid, currency)}},
        {320, {QStringLiteral("Incomplete Orders:"), FigureLine(f.incomplete, currency)}},
        {360, {QStringLiteral("Orders Overdue for Dispatch:"), FigureLine(f.overdue, currency)}},
        {472, {QStringLiteral("Orders Per Month:"), FormatFloat(QStringLiteral("0"), f.ordersPerMonth)}},
        {504, {QStringLiteral("Order Value Per Month:"), FormatMoney(f.valuePerMonth, currency)}},
        {544, {QStringLiteral("Orders Per Week:"), FormatFloat(QStringLiteral("0"), f.ordersPerWeek)}},
        {576, {QStringLiteral("Order Value Per Week:"), FormatMoney(f.valuePerWeek, currency)}},
    };

    TBandReport report;
    // 930 covers everything down to the chart's bottom at 660 + 264 = 924.
    report.title.height = 930;
    report.title.paint = [=](QPainter& p, const TBandPlace&) {
        const QFont normal = ReportFont(p, 10);
        const QFont bold = ReportFont(p, 10, true);
        DrawHeadingPicture(p, QRectF(56, 17, 187, 20), QStringLiteral("Sales Overview Report"));
        DrawLogo(p, QRectF(464, 64, 200, 100), logo, stretch);
        DrawReportText(p, 56, 64, QStringLiteral("User:"), bold);
        // The width 464 - 272 - 8 keeps these values clear of the logo box, which starts at x 464.
        DrawReportText(p, 272, 64, userName, bold, 464 - 272 - 8);
        DrawReportText(p, 56, 88, QStringLiteral("Company:"), bold);
        DrawReportText(p, 272, 88, company, bold, 464 - 272 - 8);
        DrawReportText(p, 56, 112, QStringLiteral("Report Date:"), bold);
        DrawReportText(p, 272, 112, reportDate, bold, 464 - 272 - 8);
        DrawReportText(p, 56, 144, period, normal, 464 - 56 - 8);
        DrawDivider(p, QRectF(54, 178, 619, 8));
        for (const auto& line : lines) {
            DrawReportText(p, 56, line.first, line.second.first, normal);
            DrawReportText(p, 272, line.first, line.second.second, normal, 673 - 272);
        }
        DrawDivider(p, QRectF(54, 402, 619, 8));
        DrawReportText(p, 56, 432, QStringLiteral("Order Statistics:"), bold);
        DrawDivider(p, QRectF(54, 606, 619, 8));
        DrawHeadingPicture(p, QRectF(56, 626, 187, 20), QStringLiteral("Order Value Per Month"));
        DrawTrendChart(p, QRectF(56, 660, 617, 264), months, currency);
    };
    // A zero-height summary adds nothing; every figure lives in the title band.
    report.summary.height = 0;
    report.footerText = [](int, int) {
        return QStringLiteral("Pellomar Brevanta Lite: Sales Overview Report");
    };
    return report;
}
