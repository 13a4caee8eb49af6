/*
 * Turns captions that start with "<html>" into Qt rich text and paints them in item views.
 * ToRichText keeps only the font, br, b, i and u tags, swaps cl colour names inside font tags for
 * hex colours and escapes all other text. paint and sizeHint lay the result out in a
 * QTextDocument, and paint first shortens each line with ElideToWidth so it fits the text
 * rectangle. Captions without the prefix go to the standard delegate unchanged.
 */
#include "core/HtmlItemDelegate.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

QString colourFor(const QString& name)
{
    // The name is lowercased before lookup, so "clGray" finds "clgray"; an unknown name comes back
    // as passed, so "#123456" or "red" passes through.
    static const QHash<QString, QString> colours{
        {"clgray", "#808080"},   {"clgrey", "#808080"},   {"clnavy", "#000080"},   {"clred", "#FF0000"},
        {"clblue", "#0000FF"},   {"clgreen", "#008000"},  {"clblack", "#000000"},  {"clwhite", "#FFFFFF"},
        {"clmaroon", "#800000"}, {"clolive", "#808000"},  {"clpurple", "#800080"}, {"clteal", "#008080"},
        {"clsilver", "#C0C0C0"}, {"cllime", "#00FF00"},   {"clyellow", "#FFFF00"}, {"clfuchsia", "#FF00FF"},
        {"claqua", "#00FFFF"},   {"cldkgray", "#808080"}, {"clltgray", "#C0C0C0"}};
    return colours.value(name.toLower(), name);
}

// Escapes text between tags, leaving the entities that Escaped() wrote as they are.
QString escapeLoose(const QString& text)
{
    // Matched only where it starts at the '&' itself: "&amp;" and "&#60;" stay, while "AT&T"
    // becomes "AT&amp;T" because "&T" has no closing ';'.
    static const QRegularExpression entity(QStringLiteral("&(#[0-9]+|#[xX][0-9a-fA-F]+|[A-Za-z]+);"));
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            out += QLatin1String("&gt;");
        else if (c == QLatin1Char('&') && !entity
                                               .match(text, i, QRegularExpression::NormalMatch,
                                                      QRegularExpression::AnchorAtOffsetMatchOption)
                                               .hasMatch())
            out += QLatin1String("&amp;");
        else
            out += c;
    }
    return out;
}

} // namespace

QString THtmlItemDelegate::ToRichText(const QString& caption)
{
    QString text = caption;
    // "<html>" is not one of the kept tags, so leaving it in would escape it into visible text.
    if (text.startsWith(QLatin1String("<html>"), Qt::CaseInsensitive))
        text = text.mid(6);
    // Data inside the markup (names typed by the user) may hold "<" or "&": escape everything that is
    // not one of the tags the captions use.
    static const QRegularExpression tag(QStringLiteral("<(/?font[^>]*|br|/?b|/?i|/?u)>"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString out;
    int last = 0;
    // Text between the end of the previous tag and the start of this one is escaped, and the tag
    // is copied: "A<b>&x</b>" gives "A", "<b>", "&amp;x", "</b>".
    auto it = tag.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += escapeLoose(text.mid(last, m.capturedStart() - last));
        QString t = m.captured(0);
        static const QRegularExpression colour(QStringLiteral("color\\s*=\\s*\"?(cl\\w+)\"?"),
                                               QRegularExpression::CaseInsensitiveOption);
        // Only the first color attribute of a tag is rewritten, quoted or not: <font color=clGray>
        // becomes <font color="#808080">; values not starting with "cl" stay as they are.
        const auto c = colour.match(t);
        if (c.hasMatch())
            t.replace(c.capturedStart(), c.capturedLength(), "color=\"" + colourFor(c.captured(1)) + "\"");
        out += t;
        last = m.capturedEnd();
    }
    // The text after the last tag, or the whole caption when it has no tag.
    out += escapeLoose(text.mid(last));
    return out;
}

QString THtmlItemDelegate::PlainText(const QString& caption)
{
    QTextDocument doc;
    doc.setHtml(ToRichText(caption));
    return doc.toPlainText();
}

void THtmlItemDelegate::ElideToWidth(QTextDocument& document, int width)
{
    // No wrapping, so each line is measured and shortened as one piece.
    document.setTextWidth(-1);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // "<br>" makes a line break inside the block: each line is shortened on its own, in its format.
        const QStringList lines = block.text().split(QChar::LineSeparator);
        // Lines are handled from last to first, so replacing a line with its shorter elided form
        // never shifts the positions of lines still to do. For a block at 0 holding "Ann",
        // separator, "Co" (6 characters), start goes 6, then 4 for "Co", 3 past the separator, 0
        // for "Ann".
        int start = block.position() + block.text().size();
        for (int i = int(lines.size()) - 1; i >= 0; --i) {
            const QString& line = lines.at(i);
            start -= int(line.size());
            if (!line.isEmpty()) {
                QTextCursor cursor(&document);
                // A cursor reports the format of the character before it, so start + 1 gives the
                // format of the line's first character.
                cursor.setPosition(start + 1);
                const QTextCharFormat format = cursor.charFormat();
                // Properties the format leaves unset come from the document's default font, so the
                // measured width matches what is drawn.
                const QFontMetrics metrics(format.font().resolve(document.defaultFont()));
                if (metrics.horizontalAdvance(line) > width) {
                    cursor.setPosition(start);
                    cursor.setPosition(start + int(line.size()), QTextCursor::KeepAnchor);
                    // The selection is replaced with the elided text in the same format; a
                    // negative width is clamped to 0.
                    cursor.insertText(metrics.elidedText(line, Qt::ElideRight, qMax(0, width)), format);
                }
            }
            --start; // the separator before this line
        }
    }
}

void THtmlItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString caption = opt.text;
    if (!caption.startsWith(QLatin1String("<html>"), Qt::CaseInsensitive)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // With the text cleared the style draws background, selection and focus but not the raw
    // markup.
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    QTextDocument doc;
    doc.setDefaultFont(opt.font);
    doc.setDocumentMargin(0);
    doc.setHtml(ToRichText(caption));
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    // Keeps 2 px clear on each side: 4 off the width here, 2 added to the left below.
    ElideToWidth(doc, textRect.width() - 4);
    painter->save();
    // Centres the text vertically; text taller than the rectangle starts at its top rather than
    // above it.
    painter->translate(textRect.left() + 2,
                       textRect.top() + qMax(0, (textRect.height() - int(doc.size().height())) / 2));
    painter->setClipRect(QRect(0, 0, textRect.width(), textRect.height()));
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette = opt.palette;
    // Selected rows use the highlighted-text colour for text that takes its colour from the
    // palette.
    if (opt.state & QStyle::State_Selected)
        ctx.palette.setColor(QPalette::Text, opt.palette.color(QPalette::HighlightedText));
    doc.documentLayout()->draw(painter, ctx);
    painter->restore();
}

QSize THtmlItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // A fixed row height wins over the caption's needs.
    if (m_rowHeight > 0)
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), m_rowHeight);
    if (!opt.text.startsWith(QLatin1String("<html>"), Qt::CaseInsensitive))
        return QStyledItemDelegate::sizeHint(option, index);
    QTextDocument doc;
    doc.setDefaultFont(opt.font);
    doc.setDocumentMargin(0);
    doc.setHtml(ToRichText(opt.text));
    // 8 px wider and 4 px taller than the laid-out caption, leaving room around the margins paint
    // keeps.
    return QSize(int(doc.idealWidth()) + 8, int(doc.size().height()) + 4);
}
