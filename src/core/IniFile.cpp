/*
 * Holds an INI file in memory as sections of entries in file order, with case-folded hashes from
 * names to positions so lookups are direct and text() writes lines back in their order. load
 * decodes the bytes, splits lines and fills sections, entries and indexes; reads go through
 * findSection and findEntry, writes through sectionFor, which appends a section when the name is
 * new. Comments, lines without "=" and repeated keys are kept as verbatim entries so they survive
 * a save. save writes text() as UTF-8 unless the file's UTF-16 was broken.
 */
#include "core/IniFile.h"

#include "core/TextDecoding.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

// Blanks as the profile functions skip them; ^Z is the end-of-file mark of old DOS files.
bool isIniSpace(QChar c)
{
    return c.isSpace() || c == QChar(0x1A);
}

QStringView trimmedIni(QStringView text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && isIniSpace(text[begin]))
        ++begin;
    while (end > begin && isIniSpace(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

bool isQuote(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

bool isEnclosedInQuotes(const QString& value)
{
    // Needs two characters with the same quote at both ends: a lone '"' or "'a\"" does not count.
    return value.size() >= 2 && isQuote(value.front()) && value.back() == value.front();
}

// Decoded by hand: the text must keep exactly the units of the file, and a broken file must be told.
QString fromUtf16(QByteArrayView bytes, bool bigEndian, bool* asItStands)
{
    // An odd trailing byte is dropped here and marks the text as not read as it stands.
    const qsizetype units = bytes.size() / 2;
    QString text(units, Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < units; ++i) {
        // Two bytes make one unit in the file's byte order: 0x41 0x00 little-endian gives 'A'.
        const char16_t first = uchar(bytes[2 * i]), second = uchar(bytes[2 * i + 1]);
        *out++ = QChar(bigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first));
    }
    *asItStands = bytes.size() % 2 == 0;
    // A high surrogate followed by a low one is a pair and skipped together; any other surrogate
    // marks the text as broken and ends the scan.
    for (qsizetype i = 0; i < units && *asItStands; ++i) {
        if (text[i].isHighSurrogate() && i + 1 < units && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            *asItStands = false;
    }
    return text;
}

QString decodeText(const QByteArray& bytes, bool* asItStands)
{
    *asItStands = true;
    // FF FE is little-endian and FE FF big-endian; the first byte alone tells them apart, and the
    // mark itself is sliced off.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return fromUtf16(QByteArrayView(bytes).sliced(2), bytes.startsWith('\xFE'), asItStands);
    QByteArrayView body(bytes);
    // Every leading UTF-8 mark goes, however many an editor left.
    while (body.startsWith("\xEF\xBB\xBF"))
        body = body.sliced(3);
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = utf8(body);
    // Any invalid UTF-8 sends the whole body through FromWindows1252, not just the bad bytes.
    return utf8.hasError() ? FromWindows1252(body) : text;
}

} // namespace

IniFile::IniFile(const QString& fileName) : m_fileName(fileName) {}

void IniFile::load()
{
    // Clears the previous contents first; a missing file leaves the object empty and still
    // saveable.
    m_sections.clear();
    m_sectionIndex.clear();
    m_readAsItStands = true;
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString content = decodeText(file.readAll(), &m_readAsItStands);
    // Editors that add a mark to a file that already has one leave several; none of them is text.
    qsizetype start = 0;
    while (start < content.size() && content[start] == QChar(0xFEFF))
        ++start;
    const QStringView all = QStringView(content).mid(start);
    int current = -1;
    // Lines end at CR or LF, and CR LF counts as one break: "a\r\nb" gives the lines "a" and "b".
    for (qsizetype pos = 0; pos < all.size();) {
        qsizetype end = pos;
        while (end < all.size() && all[end] != QLatin1Char('\n') && all[end] != QLatin1Char('\r'))
            ++end;
        const QStringView line = all.mid(pos, end - pos);
        pos = end + 1;
        if (end + 1 < all.size() && all[end] == QLatin1Char('\r') && all[end + 1] == QLatin1Char('\n'))
            ++pos;

        const QStringView trimmed = trimmedIni(line);
        // A header needs '[' first and a ']' anywhere; text after ']' is ignored and the name
        // trimmed, so "[ Main ] x" opens "Main". A repeated header reopens the same section,
        // merging its keys into the first.
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.contains(QLatin1Char(']'))) {
            const QStringView name = trimmed.mid(1, trimmed.indexOf(QLatin1Char(']')) - 1);
            current = sectionFor(trimmedIni(name).toString());
            continue;
        }
        if (trimmed.isEmpty())
            continue;
        // Keys before any header go to one nameless section, created on first need.
        if (current < 0)
            current = sectionFor(QString());
        Section& section = m_sections[current];
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Comment lines and lines without '=' are kept whole so text() writes them back unchanged.
        if (eq < 0 || trimmed.startsWith(QLatin1Char(';'))) {
            section.entries.append(Entry{line.toString(), QString(), true});
            continue;
        }
        const QString key = trimmedIni(line.left(eq)).toString();
        const QString folded = key.toCaseFolded();
        if (section.keyIndex.contains(folded)) {
            // The first occurrence wins, as the profile functions read it; the later line stays as it is.
            section.entries.append(Entry{line.toString(), QString(), true});
            continue;
        }
        // The index holds the entry's position in entries, which stays valid because entries are
        // only appended.
        section.keyIndex.insert(folded, int(section.entries.size()));
        section.entries.append(Entry{key, trimmedIni(line.mid(eq + 1)).toString(), false});
    }
}

bool IniFile::save() const
{
    // Returning before commit() discards the temporary file, so a failed write leaves the old file
    // in place.
    if (!m_readAsItStands)
        return false;
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text().toUtf8();
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

QString IniFile::text() const
{
    QString out;
    bool first = true;
    for (const Section& s : m_sections) {
        if (s.erased)
            continue;
        // A nameless first section is written without a header; later sections get a blank line
        // before their header.
        if (!s.name.isEmpty() || !first) {
            if (!first)
                out += QStringLiteral("\r\n");
            out += '[' + s.name + QStringLiteral("]\r\n");
        }
        for (const Entry& e : s.entries)
            out += (e.isComment ? e.key : e.key + '=' + e.value) + QStringLiteral("\r\n");
        first = false;
    }
    return out;
}

int IniFile::findSection(const QString& name) const
{
    return m_sectionIndex.value(name.toCaseFolded(), -1);
}

const IniFile::Entry* IniFile::findEntry(const QString& section, const QString& key) const
{
    const int s = findSection(section);
    if (s < 0)
        return nullptr;
    const int e = m_sections[s].keyIndex.value(key.toCaseFolded(), -1);
    // The pointer points into the vector and holds only until the next write or load.
    return e < 0 ? nullptr : &m_sections[s].entries[e];
}

int IniFile::sectionFor(const QString& name)
{
    const QString folded = name.toCaseFolded();
    const auto found = m_sectionIndex.constFind(folded);
    if (found != m_sectionIndex.constEnd())
        return found.value();
    // A new section goes to the end, and its position becomes its index entry.
    m_sections.append(Section{name, {}, {}});
    m_sectionIndex.insert(folded, int(m_sections.size() - 1));
    return int(m_sections.size() - 1);
}

bool IniFile::contains(const QString& section, const QString& key) const
{
    return findEntry(section, key) != nullptr;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const Entry* e = findEntry(section, key);
    if (!e)
        return def;
    // One pair of like quotes is removed: a stored "'x'" reads as x.
    return isEnclosedInQuotes(e->value) ? e->value.mid(1, e->value.size() - 2) : e->value;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    const QString text = readString(section, key, QString());
    bool ok = false;
    // Decimal first, then a "0x" prefix as hex: "0x1F" gives 31, while "12abc" or an empty value
    // gives def.
    const int value = text.trimmed().toInt(&ok, 10);
    if (ok)
        return value;
    if (text.trimmed().startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const int hex = text.trimmed().mid(2).toInt(&ok, 16);
        if (ok)
            return hex;
    }
    return def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    // Any non-zero integer is true; text that is no integer gives def.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    // A value is one line; line breaks would split it into a stray key on reading.
    QString stored = value;
    // CR LF becomes one space, so "a\r\nb" is stored as "a b".
    stored.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace('\r', ' ').replace('\n', ' ');
    // Reading drops blanks at the ends and one pair of enclosing quotes; a pair of quotes keeps them.
    if (!stored.isEmpty() &&
        (isIniSpace(stored.front()) || isIniSpace(stored.back()) || isEnclosedInQuotes(stored)))
        stored = '"' + stored + '"';
    // An existing key keeps its place and the spelling it was first written with; a new key goes
    // to the end of its section.
    Section& s = m_sections[sectionFor(section)];
    const QString folded = key.toCaseFolded();
    const auto found = s.keyIndex.constFind(folded);
    if (found != s.keyIndex.constEnd()) {
        s.entries[found.value()].value = stored;
        return;
    }
    s.keyIndex.insert(folded, int(s.entries.size()));
    s.entries.append(Entry{key, stored, false});
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList IniFile::sectionKeys(const QString& section) const
{
    QStringList keys;
    const int s = findSection(section);
    // Keys in file order and as written, without comments or repeated-key lines.
    if (s >= 0)
        for (const Entry& e : m_sections[s].entries)
            if (!e.isComment)
                keys << e.key;
    return keys;
}

void IniFile::eraseSection(const QString& section)
{
    const int s = findSection(section);
    if (s < 0)
        return;
    // Removing it from the vector would move every later section and renumber the whole index.
    m_sections[s] = Section{QString(), {}, {}, true};
    // With the name gone from the index, a later write to it appends a fresh section at the end.
    m_sectionIndex.remove(section.toCaseFolded());
}
