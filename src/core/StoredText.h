#pragma once

#include <QString>

// Text as the database keeps it. NUL and the other control characters go (a NUL cuts a value short
// in other programs and the server refuses it); tab, CR and LF stay where a value may hold lines and
// become spaces elsewhere, so that no name or address is split into lines.
namespace StoredText {
// A control character (C0, DEL, C1) or a line or paragraph separator: the categories Cc, Zl and Zp,
// which Unicode keeps fixed, compared directly and inline, since this runs on every character stored.
inline bool IsControl(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
}
QString Clean(const QString& text, bool multiLine);
// The text columns that may hold lines: notes, memos, e-mail texts.
bool IsMultiLineColumn(const QString& column);
// Clean for that column.
QString ForColumn(const QString& column, const QString& text);
} // namespace StoredText
