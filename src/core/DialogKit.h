#pragma once

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

class QLineEdit;
class QPainter;

// The one style of the program's picture windows (wizard steps, dialogs, list windows): a framed
// white background, a heading in grey with "n of m" at the right, a blue rule under it, field labels,
// rounded field frames and titled panels. Windows draw their picture with these and put their
// controls on it with place().
namespace DialogKit {

constexpr QRgb HeadingColour = 0xFFB9B9AF;
constexpr QRgb RuleColour = 0xFFA7BAE4;
constexpr QRgb LabelColour = 0xFF1F3B73;
constexpr QRgb NoteColour = 0xFF606060;
constexpr QRgb FieldBorder = 0xFF94A6D4;
constexpr QRgb StagePanel = 0xFFB0C0E7;   // the blue panel behind stage pages
constexpr QRgb PreviewPanel = 0xFFFFF3DA; // the cream panel behind previews
constexpr QRgb InfoPanel = 0xFFDAE2F4;    // pale blue panels

// The framed background with its heading, optional step text ("1 of 4") and the rule under both.
QImage Background(const QSize& size, const QString& heading, const QString& step = QString());
// A label in the field-label style with its top left corner at (x, y).
void Label(QPainter& p, int x, int y, const QString& text, bool bold = false);
// Wrapped note text in a rectangle.
void Note(QPainter& p, const QRect& rect, const QString& text);
// A rounded frame around an edit field; the control sits inside rect.
void FieldFrame(QPainter& p, const QRect& rect);
// A rounded panel with a title line (empty: no title).
void Panel(QPainter& p, const QRect& rect, QRgb fill, const QString& title = QString());

// An edit without its own frame, to sit inside a FieldFrame drawn on the window's picture.
QLineEdit* Field(QWidget* parent, const char* name, const QRect& geometry, int maxLength = 255);

// A control created on parent with its object name, caption (where it takes one) and geometry.
template <class T> T* place(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* widget = new T(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}
template <class T> T* place(QWidget* parent, const char* name, const QString& caption, const QRect& geometry)
{
    auto* widget = new T(caption, parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

} // namespace DialogKit
