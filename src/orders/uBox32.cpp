/*
 * Draws the order summary picture into a shared QImage. TCleverBox32 keeps a label column and a
 * value column of TCleverString32 lines and draws them inside a rounded frame whose right and
 * bottom edges are capped by maxima. Each line shows its full text, the first shorter form that
 * fits, or a cut without dots. TOrderSummaryBox fills fixed label and value lines from an order's
 * numbers, statuses and dates, then adds a title, a heading and a rule. The free functions build
 * the line values and a spoken text that uses the lines' full text.
 */
#include "orders/uBox32.h"

#include "core/Fonts.h"
#include "orders/uClasses.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

void drawText(QImage* bitmap, const QFont& font, QRgb colour, int x, int y, const QString& text)
{
    QPainter p(bitmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(QColor::fromRgba(colour));
    // QPainter::drawText takes a baseline, so the top y is moved down by the ascent: with y 7 and
    // an ascent of 11, the baseline lies at 18.
    p.drawText(x, y + QFontMetrics(font, bitmap).ascent(), text);
}

void applyLine(TCleverString32* line, const TSummaryLine& values)
{
    line->text = values.text;
    line->shorterForms = values.shorter;
    line->colour = values.colour;
    line->font.setBold(values.bold);
    // Clearing these makes the next Draw choose the shown text afresh.
    line->shortened = false;
    line->displayText.clear();
}

QString datePhrase(const QString& format, TDateTime value, int days, const QString& futureWords)
{
    const QString date = FormatDateTime(format, value);
    // For example, days -3 gives the date followed by ", 3 days ago", and days 2 gives ", 2"
    // followed by futureWords.
    if (days == 0)
        return date + QStringLiteral(", Today");
    if (days > 0)
        return date + QStringLiteral(", ") + QString::number(days) + futureWords;
    return date + QStringLiteral(", ") + QString::number(-days) + QStringLiteral(" days ago");
}

int daysFromToday(TDateTime value)
{
    // Whole-day numbers are compared, so any time earlier today still counts as 0 days.
    return WholeDays(value) - WholeDays(Now());
}

} // namespace

QString ShortenWithoutDots(const QString& text, int availableWidth, const QFontMetrics& metrics)
{
    if (text.isEmpty() || availableWidth <= 0)
        return QString();
    const int average = std::max(1, metrics.averageCharWidth());
    int n = std::clamp(availableWidth / average, 0, int(text.size()));
    auto fits = [&](int count) { return metrics.horizontalAdvance(text.left(count)) < availableWidth; };
    // The guess is walked one character at a time to the longest prefix that is strictly narrower
    // than the space. With 50 pixels and an average width of 6, the guess is 8 characters; if
    // those measure 52, it tries 7. The result is empty when not even one character fits.
    if (fits(n)) {
        while (n < text.size() && fits(n + 1))
            ++n;
    } else {
        while (n > 0 && !fits(n))
            --n;
    }
    return text.left(n);
}

int TCleverString32::Draw(int atX, int atY, int availableWidth)
{
    x = atX;
    y = atY;
    if (!bitmap || bitmap->isNull())
        return 0;
    const QFontMetrics metrics(font, bitmap);
    shortened = metrics.horizontalAdvance(text) > availableWidth;
    displayText.clear();
    if (shortened) {
        // The first shorter form that fits, in list order, wins.
        for (const QString& form : shorterForms)
            if (metrics.horizontalAdvance(form) <= availableWidth) {
                displayText = form;
                break;
            }
        // When none fits, the last shorter form is cut to the width, or the full text when there
        // are no shorter forms.
        if (displayText.isEmpty())
            displayText = ShortenWithoutDots(shorterForms.isEmpty() ? text : shorterForms.last(), availableWidth,
                                             metrics);
    }
    const QString shown = shownText();
    if (!shown.isEmpty())
        drawText(bitmap, font, colour, x, y, shown);
    // An empty line keeps its height so that labels and values stay side by side.
    return metrics.height();
}

// Right and bottom are capped at the maxima here and in SetBounds, while left and top are taken as
// given.
TCleverBox32::TCleverBox32(QImage* bitmap, int left, int top, int right, int bottom, int maximumRight,
                           int maximumBottom)
    : m_maximumRight(maximumRight), m_maximumBottom(maximumBottom), m_left(left), m_top(top),
      m_right(std::min(right, maximumRight)), m_bottom(std::min(bottom, maximumBottom)), m_bitmap(bitmap)
{}

TCleverBox32::~TCleverBox32() = default;

void TCleverBox32::SetBounds(int right, int bottom)
{
    m_right = std::min(right, m_maximumRight);
    m_bottom = std::min(bottom, m_maximumBottom);
}

TCleverString32* TCleverBox32::addLine(const QString& text, bool inLabelColumn, const QFont& font,
                                       QRgb colour, int gap)
{
    auto line = std::make_unique<TCleverString32>();
    line->text = text;
    line->inLabelColumn = inLabelColumn;
    line->font = font;
    line->colour = colour;
    line->gap = gap;
    line->bitmap = m_bitmap;
    auto& lines = inLabelColumn ? m_labelLines : m_valueLines;
    // The box owns its lines, and the returned pointer stays usable while the box lives. A line's
    // place in its column is the order of these calls, which is also its drawing order from top to
    // bottom.
    lines.push_back(std::move(line));
    return lines.back().get();
}

bool TCleverBox32::canDraw() const
{
    return m_bitmap && !m_bitmap->isNull();
}

void TCleverBox32::Draw()
{
    if (!canDraw())
        return;
    // The whole picture is cleared first, so every Draw repaints from scratch and any extras must
    // be drawn after it.
    m_bitmap->fill(SummaryColours::White);
    // The frame is drawn only when it has positive width and height. The columns below are drawn
    // in any case.
    if (m_right > m_left && m_bottom > m_top) {
        QPainter p(m_bitmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF frame(m_left, m_top, m_right - m_left, m_bottom - m_top);
        QPainterPath outer;
        outer.addRoundedRect(frame, 7, 7);
        p.fillPath(outer, QColor::fromRgba(SummaryColours::Frame));
        QPainterPath inner;
        inner.addRoundedRect(frame.adjusted(1, 1, -1, -1), 7, 7);
        p.fillPath(inner, QColor::fromRgba(SummaryColours::Background));
    }
    drawColumn(m_labelLines, m_left + m_labelIndent);
    drawColumn(m_valueLines, m_valueColumnX);
}

void TCleverBox32::drawColumn(const std::vector<std::unique_ptr<TCleverString32>>& lines, int x)
{
    int y = m_firstLineY;
    for (const auto& line : lines)
        y += line->Draw(x, y, m_right - m_labelIndent - x) + line->gap;
}

TSummaryLine InvoiceStatusLine(bool invoiced, bool completed)
{
    // Invoiced before completion shows red as early, completed without an invoice shows red, and
    // neither shows in the plain label colour without bold.
    if (invoiced && completed)
        return {QStringLiteral("Invoiced"), SummaryColours::Value, true};
    if (invoiced)
        return {QStringLiteral("Invoiced Early"), SummaryColours::Red, true};
    if (completed)
        return {QStringLiteral("Not Invoiced"), SummaryColours::Red, true};
    return {QStringLiteral("Not Invoiced"), SummaryColours::Label, false};
}

TSummaryLine PaymentStatusLine(bool invoiced, bool paid)
{
    // Paid wins whatever the invoice state; an unpaid order turns red only once it is invoiced.
    if (paid)
        return {QStringLiteral("Paid"), SummaryColours::Value, true};
    if (invoiced)
        return {QStringLiteral("Not Paid"), SummaryColours::Red, true};
    return {QStringLiteral("Not Paid"), SummaryColours::Label, false};
}

TSummaryLine DueDateLine(TDateTime dueDate, bool completed)
{
    const int days = daysFromToday(dueDate);
    QRgb colour = SummaryColours::Value;
    // A due date of today is orange. A past due date turns red only while the order is not
    // completed; a completed order stays in the value colour.
    if (days == 0)
        colour = SummaryColours::Orange;
    else if (days < 0 && !completed)
        colour = SummaryColours::Red;
    const QString words = QStringLiteral(" days time");
    return {datePhrase(QStringLiteral("dddddd"), dueDate, days, words), colour, true,
            {datePhrase(QStringLiteral("ddddd"), dueDate, days, words)}};
}

QString CreationDatePhrase(TDateTime creationDate, bool numeric)
{
    return datePhrase(numeric ? QStringLiteral("ddddd") : QStringLiteral("dddddd"), creationDate,
                      daysFromToday(creationDate), QStringLiteral(" days into the future"));
}

TOrderSummaryBox::TOrderSummaryBox(QImage* bitmap, int left, int top, int right, int bottom, int maximumRight,
                                   int maximumBottom)
    : TCleverBox32(bitmap, left, top, right, bottom, maximumRight, maximumBottom), m_font(TahomaFont(8))
{
    using namespace SummaryColours;
    // The two status labels at the end have no value line beside them. They carry their state in
    // their own text, which SetOrderValues rewrites.
    addLine(QStringLiteral("Internal Order No.:  "), true, m_font, Label);
    addLine(QStringLiteral("Order Due Date:  "), true, m_font, Label);
    addLine(QStringLiteral("Order Created:  "), true, m_font, Label, 10);
    addLine(QStringLiteral("Order Value:  "), true, m_font, Label);
    addLine(QStringLiteral("Not Invoiced"), true, m_font, Label);
    addLine(QStringLiteral("Not Paid"), true, m_font, Label);
    addLine(QString(), false, m_font, Value);
    addLine(QString(), false, m_font, Value);
    addLine(QString(), false, m_font, Value, 10);
    addLine(QString(), false, m_font, Value);
}

void TOrderSummaryBox::SetOrderValues(const QString& customerOrderNo, const QString& internalOrderNo,
                                      bool completed, bool paid, bool invoiced, TDateTime creationDate,
                                      TDateTime dueDate, const QString& valueText)
{
    m_heading = customerOrderNo;
    m_internalOrderNo = internalOrderNo;
    m_completed = completed;
    m_paid = paid;
    m_invoiced = invoiced;
    m_creationDate = creationDate;
    m_dueDate = dueDate;
    m_valueText = valueText;

    applyLine(labelLine(InvoiceStatusLabel), InvoiceStatusLine(invoiced, completed));
    applyLine(labelLine(PaymentStatusLabel), PaymentStatusLine(invoiced, paid));

    TCleverString32* internal = valueLine(InternalOrderNoValue);
    applyLine(internal, {internalOrderNo, internal->colour, internal->font.bold()});
    applyLine(valueLine(DueDateValue), DueDateLine(dueDate, completed));
    TCleverString32* created = valueLine(CreatedValue);
    applyLine(created, {CreationDatePhrase(creationDate), created->colour, created->font.bold(),
                        {CreationDatePhrase(creationDate, true)}});
    applyLine(valueLine(OrderValueValue), {valueText, SummaryColours::Black, true});
}

void TOrderSummaryBox::ClearValues()
{
    // Only the value lines and the heading are emptied; the status labels keep their last text.
    for (int i = 0; i < valueLineCount(); ++i) {
        TCleverString32* line = valueLine(i);
        line->text.clear();
        line->shorterForms.clear();
        line->displayText.clear();
        line->shortened = false;
    }
    m_heading.clear();
}

void TOrderSummaryBox::Draw()
{
    // The base Draw wipes the picture, so the title, heading and rule must come after it. canDraw
    // is checked again because the base returns early when there is no surface.
    TCleverBox32::Draw();
    if (!canDraw())
        return;
    QImage* surface = bitmap();
    const QFont titleFont = TahomaFont(8, true);
    const QString title = QStringLiteral("Order Summary:");
    drawText(surface, titleFont, SummaryColours::Value, left() + 12, top() + 7, title);
    // The heading starts in the value column, or after the title where a wider font makes that longer;
    // it obeys the same right margin as the lines, so a long order number stays inside the frame.
    const int headingX =
        qMax(valueColumnX(), left() + 12 + QFontMetrics(titleFont, surface).horizontalAdvance(title) + 6);
    const QFont headingFont = TahomaFont(10, true);
    const int available = right() - labelIndent() - headingX;
    const QFontMetrics metrics(headingFont, surface);
    const QString heading = metrics.horizontalAdvance(m_heading) > available
                                ? ShortenWithoutDots(m_heading, available, metrics)
                                : m_heading;
    if (!heading.isEmpty())
        drawText(surface, headingFont, SummaryColours::Black, headingX, top() + 4, heading);
    // The rule is a 1-pixel line at top+21 between 8-pixel insets, and it is skipped when the box
    // is too narrow for it.
    if (right() - 8 >= left() + 8) {
        QPainter p(surface);
        p.fillRect(QRect(QPoint(left() + 8, top() + 21), QPoint(right() - 8, top() + 21)),
                   QColor::fromRgba(SummaryColours::Rule));
    }
}

QString SummaryValueText(const TOrder& order, const QString& currencySymbol)
{
    // Summed in double like OrderValue: single precision loses cents above about 100,000.
    double total = 0;
    for (const TOrderItem* item : order.Items)
        if (item)
            total += item->Quantity * item->Price;
    return FormatMoney(total, currencySymbol);
}

void ShowOrderSummary(TOrderSummaryBox& box, const TOrder& order, const QString& currencySymbol)
{
    box.SetOrderValues(order.CustomerOrderNo, order.InternalOrderNo, order.OrderCompleted, order.OrderPaid,
                       order.OrderInvoiced, order.OrderCreationDate, order.OrderDueDate,
                       SummaryValueText(order, currencySymbol));
    box.Draw();
}

void ShowSummaryNoneSelected(TOrderSummaryBox& box)
{
    const TDateTime now = Now();
    box.SetOrderValues(QString(), QString(), false, false, false, now, now, QString());
    // SetOrderValues first resets the status labels to their plain texts, and ClearValues then
    // blanks the value lines. The heading is set last because ClearValues empties it.
    box.ClearValues();
    box.setHeading(QStringLiteral("None Selected"));
    box.Draw();
}

QString SummarySpokenText(const TOrderSummaryBox& box)
{
    // Whole lines, also where the picture shortens them.
    QStringList parts{QStringLiteral("Order Summary: ") + box.heading()};
    for (int i = 0; i < box.labelLineCount(); ++i) {
        QString line = box.labelLine(i)->text.trimmed();
        // Label and value lines are paired by index. A label with no value line, or with an empty
        // one, is spoken alone, and lines that end up empty are skipped.
        if (i < box.valueLineCount() && !box.valueLine(i)->text.trimmed().isEmpty())
            line += QLatin1Char(' ') + box.valueLine(i)->text.trimmed();
        if (!line.isEmpty())
            parts << line;
    }
    return parts.join(QStringLiteral("; "));
}
