/*
 * Paints the fixed parts of the framed dialogs with QPainter. Background draws the border,
 * heading, step counter and rule onto a new screen image. The other helpers draw labels, notes,
 * field frames and titled panels onto a painter the caller holds. Field makes a frameless line
 * edit meant to sit inside the frame FieldFrame draws around the same rectangle.
 */
#include "core/DialogKit.h"

#include "core/DialogArt.h"
#include "core/Fonts.h"

#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace DialogKit {

QImage Background(const QSize& size, const QString& heading, const QString& step)
{
    QImage image = FramedDialogBackground(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont stepFont = TahomaFont(10, true);
    // The step is right-aligned to end 34 units from the right edge.
    const int stepX = size.width() - 34 - QFontMetrics(stepFont, &image).horizontalAdvance(step);
    // The heading keeps clear of the step ("2 of 4"): in a wider font than the layout was drawn for it
    // is set smaller until it fits, on the same baseline.
    QFont headingFont = TahomaFont(14, true);
    // Metrics come from the starting 14-point font and are kept, so the baseline stays put while
    // the heading shrinks half a point at a time, down to 8, to fit between x 38 and either 12
    // units before the step or 28 from the right edge.
    const QFontMetrics metrics(headingFont, &image);
    const int room = (step.isEmpty() ? size.width() - 28 : stepX - 12) - 38;
    while (headingFont.pointSizeF() > 8 && QFontMetrics(headingFont, &image).horizontalAdvance(heading) > room)
        headingFont.setPointSizeF(headingFont.pointSizeF() - 0.5);
    p.setFont(headingFont);
    p.setPen(QColor::fromRgba(HeadingColour));
    p.drawText(38, 12 + metrics.ascent(), heading);
    if (!step.isEmpty()) {
        p.setFont(stepFont);
        p.setPen(QColor::fromRgba(RuleColour));
        p.drawText(stepX, 12 + metrics.ascent(), step);
    }
    p.setPen(QColor::fromRgba(RuleColour));
    p.drawLine(28, 40, size.width() - 28, 40);
    return image;
}

void Label(QPainter& p, int x, int y, const QString& text, bool bold)
{
    const QFont font = TahomaFont(8, bold);
    p.setFont(font);
    p.setPen(QColor::fromRgba(LabelColour));
    // y is the top of the text; the ascent measured for the painter's own device turns it into the
    // baseline.
    p.drawText(x, y + QFontMetrics(font, p.device()).ascent(), text);
}

void Note(QPainter& p, const QRect& rect, const QString& text)
{
    p.setFont(TahomaFont(8));
    p.setPen(QColor::fromRgba(NoteColour));
    p.drawText(rect, Qt::TextWordWrap, text);
}

void FieldFrame(QPainter& p, const QRect& rect)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor::fromRgba(FieldBorder), 1));
    p.setBrush(Qt::white);
    // The frame sits 3.5 units outside rect, so an edit placed on rect keeps a margin, and the
    // half unit puts the 1-unit line on whole pixels; save and restore leave the caller's pen,
    // brush and hints as they were.
    p.drawRoundedRect(QRectF(rect).adjusted(-3.5, -3.5, 3.5, 3.5), 4, 4);
    p.restore();
}

QLineEdit* Field(QWidget* parent, const char* name, const QRect& geometry, int maxLength)
{
    auto* edit = place<QLineEdit>(parent, name, geometry);
    edit->setMaxLength(maxLength);
    edit->setFrame(false);
    edit->setFont(TahomaFont(9));
    return edit;
}

void Panel(QPainter& p, const QRect& rect, QRgb fill, const QString& title)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor::fromRgba(FieldBorder), 1));
    p.setBrush(QColor::fromRgba(fill));
    // Inset by half a unit so the 1-unit border falls inside rect; the title's underline sits 19
    // units down, inset 8 on each side.
    p.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    if (!title.isEmpty()) {
        const QFont font = TahomaFont(8, true);
        p.setFont(font);
        p.setPen(QColor::fromRgba(0xFF3861BE));
        p.drawText(rect.left() + 12, rect.top() + 5 + QFontMetrics(font, p.device()).ascent(), title);
        p.setPen(QColor::fromRgba(0xFFA6BAE6));
        p.drawLine(rect.left() + 8, rect.top() + 19, rect.right() - 8, rect.top() + 19);
    }
    p.restore();
}

} // namespace DialogKit
