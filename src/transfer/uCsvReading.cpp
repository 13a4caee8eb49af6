#include "transfer/uCsvReading.h"

#include "core/TextDecoding.h"

#include <QFile>
#include <QStringDecoder>

#include <csv.h>

namespace {
const QChar kQuote = QLatin1Char('"');
const QChar kComma = QLatin1Char(',');

// Whether a quoted value is still open at the end of the line. A value opens with a quote at its start
// and closes with a quote before a comma or the line end, so a quote inside a word (12" Pizza) opens
// nothing.
bool endsInsideQuotes(const QString& line, bool inside)
{
    bool fieldStart = !inside;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (inside) {
            if (c == kQuote) {
                if (i + 1 < line.size() && line.at(i + 1) == kQuote) {
                    ++i;
                } else if (i + 1 == line.size() || line.at(i + 1) == kComma) {
                    inside = false;
                }
            }
        } else if (c == kComma) {
            fieldStart = true;
            continue;
        } else if (fieldStart && c == kQuote) {
            inside = true;
        }
        fieldStart = false;
    }
    return inside;
}

struct CsvCollector
{
    TImportRows rows;
    TImportRow current;
    int maxRows = -1;
};

void onField(void* data, size_t length, void* target)
{
    auto* collector = static_cast<CsvCollector*>(target);
    collector->current.append(QString::fromUtf8(static_cast<const char*>(data), qsizetype(length)));
}

void onRowEnd(int, void* target)
{
    auto* collector = static_cast<CsvCollector*>(target);
    if (collector->maxRows < 0 || collector->rows.size() < collector->maxRows)
        collector->rows.append(collector->current);
    collector->current.clear();
}
} // namespace

QString DecodeImportText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return FromWindows1252(bytes);
    return text;
}

QStringList SplitImportLines(const QString& text, int maxLines)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size && (maxLines < 0 || lines.size() < maxLines)) {
        qsizetype end = start;
        while (end < size && text.at(end) != QLatin1Char('\n') && text.at(end) != QLatin1Char('\r'))
            ++end;
        lines.append(text.mid(start, end - start));
        if (end < size && text.at(end) == QLatin1Char('\r') && end + 1 < size &&
            text.at(end + 1) == QLatin1Char('\n'))
            ++end;
        start = end + 1;
    }
    return lines;
}

bool ReadImportLines(const QString& fileName, QStringList& lines, int maxLines)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    lines = SplitImportLines(DecodeImportText(file.readAll()), maxLines);
    return file.error() == QFileDevice::NoError;
}

QStringList JoinQuotedLineBreaks(const QStringList& lines)
{
    // A stray quote must not swallow the rest of the file: a value closes within this many lines or
    // its line stands alone.
    constexpr int kMaxJoined = 100;
    QStringList joined;
    joined.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!endsInsideQuotes(lines.at(i), false)) {
            joined.append(lines.at(i));
            continue;
        }
        qsizetype last = -1;
        bool inside = true;
        for (qsizetype j = i + 1; j < lines.size() && j - i <= kMaxJoined; ++j) {
            inside = endsInsideQuotes(lines.at(j), true);
            if (!inside) {
                last = j;
                break;
            }
        }
        if (last < 0) {
            joined.append(lines.at(i));
            continue;
        }
        QString record = lines.at(i);
        for (qsizetype j = i + 1; j <= last; ++j)
            record += QLatin1Char('\n') + lines.at(j);
        joined.append(record);
        i = last;
    }
    return joined;
}

QString ApplyOutlookRule(const QString& line)
{
    static const QString empty = QStringLiteral("\"\"");
    QString out;
    out.reserve(line.size() + 16);
    if (line.startsWith(kComma))
        out += empty;
    for (qsizetype i = 0; i < line.size(); ++i) {
        out += line.at(i);
        if (line.at(i) == kComma && (i + 1 == line.size() || line.at(i + 1) == kComma))
            out += empty;
    }
    return out;
}

QString ApplyQuoteNormalisation(const QString& line)
{
    QString text = line;
    const qsizetype quotes = text.count(kQuote);
    if (quotes > 0 && quotes % 2 == 0) {
        bool inside = false;
        for (QChar& c : text) {
            if (c == kQuote)
                inside = !inside;
            else if (inside && c == kComma)
                c = QLatin1Char(' ');
        }
    }
    if (!text.contains(kComma))
        return text;
    const QStringList values = text.split(kComma);
    QString out;
    out.reserve(text.size() + 2 * values.size());
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += kComma;
        const QString& value = values.at(i);
        if (value.isEmpty())
            out += QStringLiteral("\"\"");
        else if (value.startsWith(kQuote))
            out += value;
        else
            out += kQuote + value + kQuote;
    }
    return out;
}

QString ApplyInnerQuoteRule(const QString& line)
{
    QString out = line;
    const qsizetype n = out.size();
    for (qsizetype i = 2; i < n - 2; ++i) {
        if (out.at(i) != kQuote)
            continue;
        if (line.at(i - 1) == kComma || line.at(i + 1) == kComma)
            continue;
        out[i] = QLatin1Char('\'');
    }
    return out;
}

TImportRows ReadQuotedRows(const QStringList& lines)
{
    TImportRows rows;
    rows.reserve(lines.size());
    for (const QString& line : lines) {
        qsizetype p = line.indexOf(kQuote);
        if (p < 0)
            continue;
        TImportRow row;
        while (p >= 0) {
            const qsizetype q = line.indexOf(kQuote, p + 1);
            if (q < 0) {
                // A value that never closes runs to the end of its line.
                row.append(line.mid(p + 1));
                break;
            }
            row.append(line.mid(p + 1, q - p - 1));
            if (q + 2 < line.size() && line.at(q + 1) == kComma && line.at(q + 2) == kQuote)
                p = q + 2;
            else
                p = line.indexOf(kQuote, q + 1);
        }
        rows.append(row);
    }
    return rows;
}

TImportRows ReadCustomerRows(const QStringList& lines, TImportType type)
{
    QStringList records = JoinQuotedLineBreaks(lines);
    for (QString& record : records) {
        if (type == TImportType::Outlook)
            record = ApplyOutlookRule(record);
        else if (type == TImportType::OutlookExpress || type == TImportType::Other)
            record = ApplyQuoteNormalisation(record);
        record = ApplyInnerQuoteRule(record);
    }
    return ReadQuotedRows(records);
}

void FixRowLengths(TImportRows& rows, bool dropOthers)
{
    if (rows.isEmpty())
        return;
    const qsizetype expected = rows.first().size();
    TImportRows kept;
    kept.reserve(rows.size());
    for (TImportRow& row : rows) {
        if (row.size() != expected) {
            if (dropOthers)
                continue;
            while (row.size() < expected)
                row.append(QString());
        }
        kept.append(std::move(row));
    }
    rows = std::move(kept);
}

TImportRows ReadProductRows(const QStringList& lines)
{
    TImportRows rows;
    rows.reserve(lines.size());
    for (const QString& line : lines) {
        QString text = line;
        text.remove(kQuote);
        if (text.isEmpty())
            continue;
        TImportRow row = text.split(kComma);
        if (row.size() > 1 && text.endsWith(kComma))
            row.removeLast();
        rows.append(row);
    }
    return rows;
}

void SkipLeadingRows(TImportRows& rows, int firstDataRow, bool firstRowHasTitles, bool dropOthers)
{
    const qsizetype skip =
        qBound(qsizetype(0), qsizetype(firstDataRow - 1), qMax(qsizetype(0), rows.size() - 1));
    rows.remove(0, skip);
    if (firstRowHasTitles && rows.size() > 1)
        rows.removeFirst();
    FixRowLengths(rows, dropOthers);
}

QChar DetectSeparator(const QString& text)
{
    // The first line that has either separator decides, so that a title line above the data does not.
    int commas = 0, semicolons = 0;
    bool inside = false;
    for (const QChar c : text) {
        if (c == kQuote) {
            inside = !inside;
        } else if (!inside && (c == QLatin1Char('\n') || c == QLatin1Char('\r'))) {
            if (commas + semicolons > 0)
                break;
        } else if (!inside && c == kComma) {
            ++commas;
        } else if (!inside && c == QLatin1Char(';')) {
            ++semicolons;
        }
    }
    return semicolons > commas ? QLatin1Char(';') : kComma;
}

TImportRows ReadStandardCsv(const QString& text, int maxRows)
{
    const QChar separator = DetectSeparator(text);
    const QByteArray bytes = text.toUtf8();
    csv_parser parser;
    if (csv_init(&parser, CSV_APPEND_NULL) != 0)
        return {};
    csv_set_delim(&parser, char(separator.toLatin1()));
    CsvCollector collector;
    collector.maxRows = maxRows;
    // In pieces, so that a preview stops early on a long file.
    constexpr qsizetype kChunk = 64 * 1024;
    for (qsizetype at = 0; at < bytes.size(); at += kChunk) {
        const qsizetype length = qMin(kChunk, bytes.size() - at);
        csv_parse(&parser, bytes.constData() + at, size_t(length), onField, onRowEnd, &collector);
        if (maxRows >= 0 && collector.rows.size() >= maxRows)
            break;
    }
    csv_fini(&parser, onField, onRowEnd, &collector);
    csv_free(&parser);
    return collector.rows;
}

bool ReadCustomerFile(const QString& fileName, TImportType type, bool preview, TImportRows& rows)
{
    if (type == TImportType::Standard) {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        rows = ReadStandardCsv(DecodeImportText(file.readAll()), preview ? kPreviewLines : -1);
        return file.error() == QFileDevice::NoError;
    }
    QStringList lines;
    if (!ReadImportLines(fileName, lines, preview ? kPreviewLines : -1))
        return false;
    rows = ReadCustomerRows(lines, type);
    return true;
}

bool ReadProductFile(const QString& fileName, bool preview, TImportRows& rows)
{
    QStringList lines;
    if (!ReadImportLines(fileName, lines, preview ? kPreviewLines : -1))
        return false;
    rows = ReadProductRows(lines);
    return true;
}
