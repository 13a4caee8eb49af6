/*
 * Removes control characters from text before it is stored, keeping tab, CR and LF only in columns
 * that hold several lines and turning each break into one space elsewhere. ForColumn chooses the
 * mode from the column's name.
 */
#include "core/StoredText.h"

#include <algorithm>

namespace StoredText {

namespace {

bool isLineCharacter(QChar c)
{
    return c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

} // namespace

QString Clean(const QString& text, bool multiLine)
{
    // Text with no control character is returned as it is, without building a copy.
    if (std::none_of(text.begin(), text.end(), IsControl))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!IsControl(c)) {
            out += c;
        } else if (isLineCharacter(c)) {
            // In one-line mode a CR directly before an LF is dropped so the pair yields a single
            // space: "a\r\nb" becomes "a b", as does "a\rb".
            if (multiLine)
                out += c;
            else if (!(c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')))
                out += QLatin1Char(' '); // CR LF is one break: one space
        }
    }
    return out;
}

bool IsMultiLineColumn(const QString& column)
{
    // Any column named State, then anything, then EmailText, such as State3EmailText, also counts
    // as multi-line.
    return column == QLatin1String("Notes") || column == QLatin1String("OrderNotes") ||
           column == QLatin1String("TaskLong") || column == QLatin1String("Body") ||
           column == QLatin1String("HTMLBody") || column == QLatin1String("PlainText") ||
           column == QLatin1String("HTMLText") || column == QLatin1String("Pictures") ||
           column == QLatin1String("Failure") || column == QLatin1String("LogBody") ||
           (column.startsWith(QLatin1String("State")) && column.endsWith(QLatin1String("EmailText")));
}

QString ForColumn(const QString& column, const QString& text)
{
    return Clean(text, IsMultiLineColumn(column));
}

} // namespace StoredText
