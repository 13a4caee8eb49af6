#pragma once

#include <QStyledItemDelegate>

class QTextDocument;

// Draws tree captions written as "<html>Name<br><font color=clGray>Company</font>", mapping the colour
// names clGray, clNavy, clRed ... to real colours. Every tree list of the program uses it.
class THtmlItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return nullptr;
    }

    // The caption as Qt rich text: colour names replaced, the "<html>" prefix dropped, text escaped
    // where it is not markup (entities are kept).
    static QString ToRichText(const QString& caption);
    // A value from the database as caption text: a name like "<b>x</b>" shows as typed.
    static QString Escaped(const QString& value) { return value.toHtmlEscaped(); }
    // The plain text of a caption (what a reader sees).
    static QString PlainText(const QString& caption);

    // Shortens every line of the document that is wider than width with "…", keeping its look, so
    // that a long name stops short of the next column instead of being cut off.
    static void ElideToWidth(QTextDocument& document, int width);

    // A fixed height for every row (0: as tall as the caption needs).
    void setRowHeight(int height) { m_rowHeight = height; }

private:
    int m_rowHeight = 0;
};
