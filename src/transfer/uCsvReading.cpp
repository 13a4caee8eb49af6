#include "transfer/uCsvReading.h"

#include "core/TextDecoding.h"

#include <QFile>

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

QString valueCount(qsizetype n)
{
    return n == 1 ? QStringLiteral("1 value") : QStringLiteral("%1 values").arg(n);
}

struct CsvCollector
{
    TImportRows rows;
    TImportRow current;
    int line = 0; // where the record being read begins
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
    if (collector->maxRows < 0 || collector->rows.size() < collector->maxRows) {
        collector->current.Line = collector->line;
        collector->rows.append(collector->current);
    }
    collector->current.clear();
}
} // namespace

QString DecodeImportText(const QByteArray& bytes)
{
    return FromUtf8OrWindows1252(bytes);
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

QStringList JoinQuotedLineBreaks(const QStringList& lines, QVector<int>* startLines)
{
    QStringList joined;
    joined.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (startLines)
            startLines->append(int(i + 1));
        if (!endsInsideQuotes(lines.at(i), false)) {
            joined.append(lines.at(i));
            continue;
        }
        qsizetype last = -1;
        bool inside = true;
        for (qsizetype j = i + 1; j < lines.size() && j - i <= kMaxJoinedLines; ++j) {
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

TImportRows ReadQuotedRows(const QStringList& lines, TSkippedRows* skipped)
{
    TImportRows rows;
    rows.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        qsizetype p = line.indexOf(kQuote);
        if (p < 0) {
            if (skipped && !line.trimmed().isEmpty())
                skipped->append({int(i + 1), QStringLiteral("no value in double quotes")});
            continue;
        }
        TImportRow row;
        row.Line = int(i + 1);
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

TImportRows ReadCustomerRows(const QStringList& lines, TImportType type, TSkippedRows* skipped)
{
    QVector<int> startLines;
    QStringList records = JoinQuotedLineBreaks(lines, &startLines);
    for (QString& record : records) {
        if (type == TImportType::Outlook)
            record = ApplyOutlookRule(record);
        else if (type == TImportType::OutlookExpress || type == TImportType::Other)
            record = ApplyQuoteNormalisation(record);
        record = ApplyInnerQuoteRule(record);
    }
    // Records are numbered by the line they begin on.
    const qsizetype before = skipped ? skipped->size() : 0;
    TImportRows rows = ReadQuotedRows(records, skipped);
    for (TImportRow& row : rows)
        row.Line = startLines.value(row.Line - 1);
    for (qsizetype i = before; skipped && i < skipped->size(); ++i)
        (*skipped)[i].Line = startLines.value((*skipped)[i].Line - 1);
    return rows;
}

void FixRowLengths(TImportRows& rows, bool dropOthers, TSkippedRows* skipped, qsizetype expected)
{
    if (rows.isEmpty())
        return;
    if (expected < 0)
        expected = rows.first().size();
    TImportRows kept;
    kept.reserve(rows.size());
    for (TImportRow& row : rows) {
        if (row.size() != expected) {
            if (dropOthers) {
                if (skipped)
                    skipped->append(
                        {row.Line,
                         QStringLiteral("%1 where %2 expected").arg(valueCount(row.size())).arg(expected)});
                continue;
            }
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
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString text = lines.at(i);
        text.remove(kQuote);
        if (text.isEmpty())
            continue;
        TImportRow row(text.split(kComma), int(i + 1));
        if (row.size() > 1 && text.endsWith(kComma))
            row.removeLast();
        rows.append(row);
    }
    return rows;
}

void SkipLeadingRows(TImportRows& rows, int firstDataRow, bool firstRowHasTitles, bool dropOthers,
                     TSkippedRows* skipped)
{
    const qsizetype skip =
        qBound(qsizetype(0), qsizetype(firstDataRow - 1), qMax(qsizetype(0), rows.size() - 1));
    rows.remove(0, skip);
    // What stands above the chosen first row was left out by the user, not skipped.
    if (skipped && !rows.isEmpty()) {
        const int firstLine = rows.first().Line;
        skipped->removeIf([firstLine](const TSkippedRow& s) { return s.Line < firstLine; });
    }
    // The titles say how many values a row has; a first data row of another length does not.
    qsizetype expected = -1;
    if (firstRowHasTitles && rows.size() > 1) {
        expected = rows.first().size();
        rows.removeFirst();
    }
    FixRowLengths(rows, dropOthers, skipped, expected);
    if (skipped)
        std::stable_sort(skipped->begin(), skipped->end(),
                         [](const TSkippedRow& a, const TSkippedRow& b) { return a.Line < b.Line; });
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

namespace {
// libcsv's parser, fed one physical line at a time so that the lines of a record can be counted.
class StandardCsvParser
{
public:
    explicit StandardCsvParser(char separator) : m_separator(separator) { start(); }
    ~StandardCsvParser() { csv_free(&m_parser); }
    bool ok() const { return m_ok; }
    void feed(const char* data, qsizetype length, CsvCollector& collector)
    {
        csv_parse(&m_parser, data, size_t(length), onField, onRowEnd, &collector);
    }
    void finish(CsvCollector& collector) { csv_fini(&m_parser, onField, onRowEnd, &collector); }
    // libcsv's states: a row not begun, a field begun (quoted or not), a quote that may close a field.
    bool insideRecord() const { return m_parser.pstate != 0; }
    bool insideQuotes() const { return m_parser.pstate == 2 && m_parser.quoted; }
    // Forgets the record begun, without giving a row.
    void restart()
    {
        csv_free(&m_parser);
        start();
    }

private:
    void start()
    {
        m_ok = csv_init(&m_parser, CSV_APPEND_NULL) == 0;
        csv_set_delim(&m_parser, static_cast<unsigned char>(m_separator));
    }
    csv_parser m_parser{};
    char m_separator;
    bool m_ok = false;
};

// Where each physical line of the bytes begins; a line ends after LF, CR or CR LF.
QVector<qsizetype> lineStarts(const QByteArray& bytes)
{
    QVector<qsizetype> starts;
    for (qsizetype i = 0; i < bytes.size();) {
        starts.append(i);
        while (i < bytes.size() && bytes.at(i) != '\n' && bytes.at(i) != '\r')
            ++i;
        if (i < bytes.size() && bytes.at(i) == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n')
            ++i;
        if (i < bytes.size())
            ++i;
    }
    starts.append(bytes.size());
    return starts;
}
} // namespace

TImportRows ReadStandardCsv(const QString& text, int maxRows)
{
    const QChar separator = DetectSeparator(text);
    const QByteArray bytes = text.toUtf8();
    const QVector<qsizetype> starts = lineStarts(bytes);
    const qsizetype lineCount = starts.size() - 1;
    StandardCsvParser parser(char(separator.toLatin1()));
    if (!parser.ok())
        return {};
    CsvCollector collector;
    collector.maxRows = maxRows;
    auto lineText = [&](qsizetype line) { return bytes.constData() + starts.at(line); };
    auto lineLength = [&](qsizetype line) { return starts.at(line + 1) - starts.at(line); };
    qsizetype recordStart = 0;
    for (qsizetype line = 0; line < lineCount && (maxRows < 0 || collector.rows.size() < maxRows);) {
        if (!parser.insideRecord()) {
            recordStart = line;
            collector.line = int(line + 1);
        }
        parser.feed(lineText(line), lineLength(line), collector);
        ++line;
        if (parser.insideQuotes() && (line - recordStart > kMaxJoinedLines || line == lineCount)) {
            // A quote that does not close in time (or at all) is a stray one: its line is read alone,
            // and the lines after it as records of their own.
            parser.restart();
            collector.current.clear();
            qsizetype length = lineLength(recordStart);
            while (length > 0 &&
                   (lineText(recordStart)[length - 1] == '\n' || lineText(recordStart)[length - 1] == '\r'))
                --length;
            parser.feed(lineText(recordStart), length, collector);
            parser.finish(collector);
            line = recordStart + 1;
        }
    }
    parser.finish(collector);
    return collector.rows;
}

bool ReadCustomerFile(const QString& fileName, TImportType type, bool preview, TImportRows& rows,
                      TSkippedRows* skipped)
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
    rows = ReadCustomerRows(lines, type, skipped);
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
