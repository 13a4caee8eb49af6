/*
 * Draws a check box whose caption is split into lines and laid out by hand: each line sits one
 * font height plus LineGap below the last, and the indicator is centred on the block of text.
 * sizeHint, indicatorRect and paintEvent all use the same pitch and the same line list, so a
 * change to the layout has to be made in all three.
 */
#include "core/SpacedCheckBox.h"

#include <QPainter>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QStylePainter>

TSpacedCheckBox::TSpacedCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {}

QStringList TSpacedCheckBox::lines() const
{
    // CR LF, a lone CR or a lone LF each split the caption, and every line is trimmed, so spaces
    // around a break do not shift the text.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList result = text().split(breaks);
    for (QString& line : result)
        line = line.trimmed();
    return result;
}

QRect TSpacedCheckBox::indicatorRect() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const int w = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this);
    const int h = style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, this);
    const int pitch = fontMetrics().height() + LineGap;
    const int textHeight = pitch * int(lines().size()) - LineGap;
    // For a 16-pixel font, two lines give a pitch of 20 and a block of 36 (the gap after the last
    // line is not counted), so a 13-pixel indicator starts at (36-13)/2 = 11; a block shorter than
    // the indicator puts it at 0.
    return QRect(0, qMax(0, (textHeight - h) / 2), w, h);
}

QSize TSpacedCheckBox::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    int width = 0;
    for (const QString& line : lines())
        width = qMax(width, metrics.horizontalAdvance(line));
    const int pitch = metrics.height() + LineGap;
    const QRect indicator = indicatorRect();
    const int spacing = style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, this);
    // The height is whichever is taller, the indicator or the text block.
    return QSize(indicator.width() + spacing + width + 2,
                 qMax(indicator.height(), pitch * int(lines().size()) - LineGap));
}

bool TSpacedCheckBox::hitButton(const QPoint& pos) const
{
    return rect().contains(pos);
}

void TSpacedCheckBox::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect = indicatorRect();
    p.drawPrimitive(QStyle::PE_IndicatorCheckBox, option);
    const QFontMetrics metrics = fontMetrics();
    const int x =
        option.rect.right() + 1 + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, this);
    const int pitch = metrics.height() + LineGap;
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    int y = 0;
    for (const QString& line : lines()) {
        p.drawText(x, y + metrics.ascent(), line);
        y += pitch;
    }
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The focus frame runs from 2 pixels left of the text to the right edge over the whole
        // height, leaving the indicator outside it.
        focus.rect = QRect(x - 2, 0, width() - x + 2, height());
        p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}
