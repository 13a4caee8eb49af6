#include "transfer/uCsvReading.h"

#include "core/TextDecoding.h"

#include <QFile>
#include <QStringDecoder>
#include <QUtf8StringView>

#include <algorithm>
#include <cstring>
#include <deque>
#include <utility>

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

QString noQuotedValue()
{
    return QStringLiteral("no value in double quotes");
}

// A row read as a stream into rows (for the preview with its values cut short), or its line into skipped
// when it gives no row.
void collectRow(TImportRow& row, TImportRows& rows, TSkippedRows* skipped, bool preview = false)
{
    if (preview)
        for (QString& value : row)
            if (value.size() > kPreviewValueLength) // a copy: a cut text keeps its memory
                value = value.first(kPreviewValueLength - 1) + QChar(0x2026); // an ellipsis
    if (row.SkipReason.isEmpty())
        rows.append(row);
    else if (skipped)
        skipped->append({row.Line, row.SkipReason});
}

QString valueCount(qsizetype n)
{
    return n == 1 ? QStringLiteral("1 value") : QStringLiteral("%1 values").arg(n);
}

// A row that only says why its line is skipped.
void giveSkipped(const std::function<void(TImportRow&)>& sink, int line, const QString& reason)
{
    TImportRow row;
    row.Line = line;
    row.SkipReason = reason;
    sink(row);
}

struct CsvCollector
{
    std::function<void(TImportRow&)> sink;
    TImportRow current;
    qsizetype further = 0; // values of the current row beyond kMaxRowValues, not held
    int line = 0;          // where the record being read begins
    int tooLongTo = 0;     // the line that makes the record being read too long, when one does
    int maxRows = -1;
    int count = 0;      // rows handed on
    bool values = true; // off: rows of empty values, only their number counts

    bool full() const { return maxRows >= 0 && count >= maxRows; }
    void forget()
    {
        current.clear();
        further = 0;
    }
};

void onField(void* data, size_t length, void* target)
{
    auto* collector = static_cast<CsvCollector*>(target);
    if (collector->current.size() >= RowLimits().values) {
        ++collector->further;
        return;
    }
    collector->current.append(
        collector->values ? QString::fromUtf8(static_cast<const char*>(data), qsizetype(length)) : QString());
}

void onRowEnd(int, void* target)
{
    auto* collector = static_cast<CsvCollector*>(target);
    if (collector->tooLongTo > 0) {
        if (!collector->full())
            giveSkipped(collector->sink, collector->line,
                        RowTooLongReason(collector->line, collector->tooLongTo));
    } else if (collector->further > 0) {
        if (!collector->full())
            giveSkipped(collector->sink, collector->line, TooManyValuesReason());
    } else if (!collector->full()) {
        collector->current.Line = collector->line;
        ++collector->count;
        collector->sink(collector->current);
    }
    collector->forget();
}
} // namespace

QString RowTooLongReason(int first, int last)
{
    const qsizetype length = RowLimits().length;
    const QString size = length % (qsizetype(1) << 20) == 0 ? QStringLiteral("%1 MB").arg(length >> 20)
                                                              : QStringLiteral("%1 bytes").arg(length);
    QString reason = QStringLiteral("more than %1 of text in one row").arg(size);
    if (last > first)
        reason += QStringLiteral(" (lines %1 to %2)").arg(first).arg(last);
    return reason;
}

TRowLimits& RowLimits()
{
    static TRowLimits limits;
    return limits;
}

QString TooManyValuesReason()
{
    return QStringLiteral("more than %1 values in one row").arg(RowLimits().values);
}

void TSkippedRows::Note(int line, const QString& reason)
{
    if (Limit < 0 || size() < Limit) {
        append({line, reason});
        return;
    }
    ++Further;
    if (isEmpty())
        return;
    // Rows come about in line order, so a new line is mostly past the highest named one: only counted.
    auto byLine = [](const TSkippedRow& a, const TSkippedRow& b) { return a.Line < b.Line; };
    if (m_highestAt < 0 || m_highestAt >= size() || at(m_highestAt).Line != m_highestLine) {
        m_highestAt = std::max_element(begin(), end(), byLine) - begin();
        m_highestLine = at(m_highestAt).Line;
    }
    if (line >= m_highestLine)
        return;
    (*this)[m_highestAt] = {line, reason};
    m_highestAt = std::max_element(begin(), end(), byLine) - begin();
    m_highestLine = at(m_highestAt).Line;
}

void TSkippedRows::Merge(const TSkippedRows& other)
{
    for (const TSkippedRow& row : other)
        Note(row.Line, row.Reason);
    Further += other.Further;
}

QString DecodeImportText(const QByteArray& bytes)
{
    return FromUtf8OrWindows1252(bytes);
}

TRecordJoiner::TRecordJoiner(const std::function<void(QString&, int)>& onRecord,
                             const std::function<void(int, const QString&)>& onSkipped)
    : m_onRecord(onRecord), m_onSkipped(onSkipped)
{}

void TRecordJoiner::Add(const QString& line)
{
    m_lines.push_back({line, false});
    run(false);
}

void TRecordJoiner::AddTooLong()
{
    m_lines.push_back({QString(), true});
    run(false);
}

void TRecordJoiner::Finish()
{
    run(true);
    if (m_passingFrom > 0)
        skipped(m_line - 1);
}

void TRecordJoiner::run(bool atEnd)
{
    while (!m_lines.empty()) {
        if (m_passingFrom > 0) {
            // The lines of a record too long to hold are passed over until its value closes.
            const Line& line = m_lines.front();
            const bool ends = line.tooLong || !endsInsideQuotes(line.text, true);
            drop(1);
            if (ends)
                skipped(m_line - 1);
            continue;
        }
        if (m_lines.front().tooLong) {
            m_onSkipped(m_line, RowTooLongReason());
            drop(1);
            continue;
        }
        if (m_checked == 0) {
            if (!endsInsideQuotes(m_lines.front().text, false)) {
                give(1);
                continue;
            }
            m_held = m_lines.front().text.size();
        }
        // The first line opens a quoted value: the first of the next lines that closes it ends the record.
        // Each of them is looked at once, as a line that begins inside the value.
        bool closed = false, tooLong = false;
        while (!closed && !tooLong && m_checked + 1 < qsizetype(m_lines.size()) &&
               m_checked < kMaxJoinedLines) {
            const Line& line = m_lines[size_t(++m_checked)];
            // A line too long to hold ends the record it falls into.
            closed = line.tooLong || !endsInsideQuotes(line.text, true);
            m_held += 1 + line.text.size();
            tooLong = line.tooLong || m_held > RowLimits().length;
        }
        if (tooLong) {
            const int first = m_line;
            drop(m_checked + 1);
            if (closed)
                m_onSkipped(first, RowTooLongReason(first, m_line - 1));
            else
                m_passingFrom = first;
        } else if (closed) {
            give(m_checked + 1);
        } else if (m_checked >= kMaxJoinedLines || atEnd) {
            give(1); // a stray quote: its line stands alone
        } else {
            return; // the next lines decide
        }
    }
}

void TRecordJoiner::give(qsizetype lines)
{
    QString record = m_lines.front().text;
    for (qsizetype i = 1; i < lines; ++i)
        record += QLatin1Char('\n') + m_lines[size_t(i)].text;
    m_onRecord(record, m_line);
    drop(lines);
}

void TRecordJoiner::drop(qsizetype lines)
{
    m_lines.erase(m_lines.begin(), m_lines.begin() + lines);
    m_line += int(lines);
    m_checked = 0;
}

void TRecordJoiner::skipped(int last)
{
    m_onSkipped(m_passingFrom, RowTooLongReason(m_passingFrom, last));
    m_passingFrom = 0;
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

bool ReadQuotedRow(const QString& line, TImportRow& row)
{
    qsizetype p = line.indexOf(kQuote);
    if (p < 0)
        return false;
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
    return true;
}

TCustomerRecords::TCustomerRecords(TImportType type, const std::function<void(TImportRow&)>& onRow)
    : m_type(type), m_onRow(onRow),
      m_joiner([this](QString& record, int line) { read(record, line); },
               [this](int line, const QString& reason) { giveSkipped(m_onRow, line, reason); })
{}

void TCustomerRecords::read(QString& record, int line)
{
    if (m_type == TImportType::Outlook)
        record = ApplyOutlookRule(record);
    else if (m_type == TImportType::OutlookExpress || m_type == TImportType::Other)
        record = ApplyQuoteNormalisation(record);
    record = ApplyInnerQuoteRule(record);
    // Records are numbered by the line they begin on.
    m_row.clear();
    m_row.Line = line;
    m_row.SkipReason.clear();
    if (!ReadQuotedRow(record, m_row)) {
        if (record.trimmed().isEmpty())
            return;
        m_row.SkipReason = noQuotedValue();
    } else if (m_row.size() > RowLimits().values) {
        m_row.clear();
        m_row.SkipReason = TooManyValuesReason();
    }
    m_onRow(m_row);
}

bool FixRowLength(TImportRow& row, bool dropOthers, TSkippedRows* skipped, qsizetype expected)
{
    if (row.size() == expected)
        return true;
    if (dropOthers) {
        if (skipped)
            skipped->Note(row.Line,
                          QStringLiteral("%1 where %2 expected").arg(valueCount(row.size())).arg(expected));
        return false;
    }
    while (row.size() < expected)
        row.append(QString());
    return true;
}

void FixRowLengths(TImportRows& rows, bool dropOthers, TSkippedRows* skipped, qsizetype expected)
{
    if (rows.isEmpty())
        return;
    if (expected < 0)
        expected = rows.first().size();
    TImportRows kept;
    kept.reserve(rows.size());
    for (TImportRow& row : rows)
        if (FixRowLength(row, dropOthers, skipped, expected))
            kept.append(std::move(row));
    rows = std::move(kept);
}

bool ReadProductRow(const QString& line, TImportRow& row)
{
    QString text = line;
    text.remove(kQuote);
    if (text.isEmpty())
        return false;
    const qsizetype values = text.count(kComma) + (text.endsWith(kComma) ? 0 : 1);
    if (values > RowLimits().values) {
        row.SkipReason = TooManyValuesReason();
        return true;
    }
    row.append(text.split(kComma));
    if (row.size() > 1 && text.endsWith(kComma))
        row.removeLast();
    return true;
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

// Whether an RFC 4180 quoted value that is open at the start of a line is still open at its end.
class QuoteScanner
{
public:
    explicit QuoteScanner(char separator) : m_separator(separator) {}
    // From inside a quoted value; true when the record ends in the line.
    void restart()
    {
        m_inside = true;
        m_quote = false;
    }
    bool endsRecord(QByteArrayView line)
    {
        for (const char c : line) {
            if (m_inside) {
                if (m_quote) {
                    m_quote = false;
                    if (c == '"')
                        continue; // a doubled quote
                    m_inside = false;
                } else {
                    m_quote = c == '"';
                    continue;
                }
            }
            if (c == '\n' || c == '\r')
                return true;
            if (c == m_separator)
                m_fieldStart = true;
            else if (c == '"' && m_fieldStart)
                m_inside = true;
            else
                m_fieldStart = false;
        }
        return false;
    }

private:
    char m_separator;
    bool m_inside = true, m_quote = false, m_fieldStart = false;
};

// The reading of RFC 4180 records from UTF-8 lines given one at a time. The lines since the record
// being read began are kept, so that a stray quote can be read again as a line of its own; no more, and
// no more than kMaxRowLength of them: a record that grows longer is passed over to its end and given as
// a row with its SkipReason.
class StandardCsvLines
{
public:
    // windows1252: the lines are Windows-1252, read as UTF-8 one line at a time, so that what a row may
    // hold is measured in the file's bytes whether its values are read or only counted.
    StandardCsvLines(char separator, int maxRows, const std::function<void(TImportRow&)>& sink, bool values,
                     bool windows1252 = false)
        : m_parser(separator), m_scanner(separator), m_windows1252(windows1252)
    {
        m_collector.sink = sink;
        m_collector.maxRows = maxRows;
        m_collector.values = values;
    }
    bool ok() const { return m_parser.ok(); }
    bool full() const { return m_collector.full(); }

    // One physical line with its line break.
    void add(QByteArray line)
    {
        m_lines.push_back({std::move(line), false});
        // Whether a line is the last one decides how a quote open in it ends, so the newest line waits.
        run(false);
    }
    // A line too long to hold.
    void tooLong()
    {
        m_lines.push_back({QByteArray(), true});
        run(false);
    }
    // After the last line.
    void finish()
    {
        run(true);
        if (m_passingFrom >= 0)
            skipped(lineEnd());
        m_parser.finish(m_collector);
    }

private:
    struct Line
    {
        QByteArray bytes;
        bool tooLong = false;
    };
    const Line& lineAt(qsizetype line) const { return m_lines[size_t(line - m_first)]; }
    qsizetype lineEnd() const { return m_first + qsizetype(m_lines.size()); }

    // The record from m_passingFrom to the line (counted from 1) is too long.
    void skipped(qsizetype last)
    {
        if (!full())
            giveSkipped(m_collector.sink, int(m_passingFrom + 1),
                        RowTooLongReason(int(m_passingFrom + 1), int(last)));
        m_passingFrom = -1;
    }
    // Forgets the record begun, without giving a row.
    void forgetRecord()
    {
        m_parser.restart();
        m_collector.forget();
    }

    void run(bool atEnd)
    {
        const qsizetype lineCount = lineEnd();
        while (m_next < (atEnd ? lineCount : lineCount - 1) && !full()) {
            const Line& line = lineAt(m_next);
            if (m_passingFrom >= 0) {
                // The lines of a record too long to hold are passed over until it ends.
                ++m_next;
                if (line.tooLong || m_scanner.endsRecord(line.bytes))
                    skipped(m_next);
            } else if (line.tooLong) {
                // A line too long to hold ends the record it falls into.
                if (m_parser.insideRecord()) {
                    forgetRecord();
                    m_passingFrom = m_recordStart;
                    skipped(m_next + 1);
                } else {
                    giveSkipped(m_collector.sink, int(m_next + 1), RowTooLongReason());
                }
                ++m_next;
            } else {
                read(line.bytes, lineCount);
            }
            // Lines before the record being read are not needed again.
            const qsizetype keepFrom = m_parser.insideRecord() ? m_recordStart : m_next;
            while (m_first < keepFrom) {
                m_lines.pop_front();
                ++m_first;
            }
        }
    }

    void read(const QByteArray& text, qsizetype lineCount)
    {
        if (!m_parser.insideRecord()) {
            m_recordStart = m_next;
            m_collector.line = int(m_next + 1);
            m_held = 0;
        }
        // A record that ends in this line is given as it is read: whether it is too long is known before.
        m_held += text.size();
        m_collector.tooLongTo = m_held > RowLimits().length ? int(m_next + 1) : 0;
        feed(text, text.size());
        m_collector.tooLongTo = 0;
        ++m_next;
        if (m_parser.insideRecord() && m_held > RowLimits().length) {
            forgetRecord();
            m_passingFrom = m_recordStart;
            m_scanner.restart();
        } else if (m_parser.insideQuotes() &&
                   (m_next - m_recordStart > kMaxJoinedLines || m_next == lineCount)) {
            // A quote that does not close in time (or at all) is a stray one: its line is read alone,
            // and the lines after it as records of their own.
            forgetRecord();
            const QByteArray& first = lineAt(m_recordStart).bytes;
            qsizetype length = first.size();
            while (length > 0 && (first[length - 1] == '\n' || first[length - 1] == '\r'))
                --length;
            feed(first, length);
            m_parser.finish(m_collector);
            m_next = m_recordStart + 1;
        }
    }

    void feed(const QByteArray& line, qsizetype length)
    {
        if (!m_windows1252) {
            m_parser.feed(line.constData(), length, m_collector);
            return;
        }
        const QByteArray utf8 = FromWindows1252(QByteArrayView(line).first(length)).toUtf8();
        m_parser.feed(utf8.constData(), utf8.size(), m_collector);
    }

    StandardCsvParser m_parser;
    QuoteScanner m_scanner;
    bool m_windows1252;
    CsvCollector m_collector;
    std::deque<Line> m_lines; // the lines from m_first on
    qsizetype m_first = 0;
    qsizetype m_next = 0; // the next line to read
    qsizetype m_recordStart = 0;
    qsizetype m_held = 0;         // the bytes of the record being read
    qsizetype m_passingFrom = -1; // the record too long to hold whose lines are passed over
};

// Splits bytes into physical lines (a line ends after LF, CR or CR LF), keeping the line breaks; the
// rest that may still grow is left in the bytes. A line longer than kMaxRowLength is never held: the
// reader is told of it (tooLong) and the rest of it is passed over.
class LineSplitter
{
public:
    template <class Reader> void take(QByteArray& bytes, bool atEnd, Reader& reader)
    {
        const char* data = bytes.constData();
        const qsizetype size = bytes.size();
        qsizetype start = 0;
        // The next CR and LF, found by memchr (this runs over every byte of the file) and each looked for
        // again only once passed; null when there is none left.
        const char* lf = nullptr;
        const char* cr = nullptr;
        bool lfLeft = true, crLeft = true;
        while (start < size && !reader.full()) {
            const char* from = data + start;
            if (lfLeft && (!lf || lf < from)) {
                lf = static_cast<const char*>(std::memchr(from, '\n', size_t(size - start)));
                lfLeft = lf;
            }
            if (crLeft && (!cr || cr < from)) {
                cr = static_cast<const char*>(std::memchr(from, '\r', size_t(size - start)));
                crLeft = cr;
            }
            const char* end = !cr ? lf : !lf ? cr : std::min(cr, lf);
            if (!end) {
                if (m_passing) {
                    start = size;
                } else if (size - start > RowLimits().length) {
                    reader.tooLong();
                    m_passing = true;
                    start = size;
                }
                break;
            }
            const qsizetype length = end - from;
            qsizetype i = end - data;
            if (*end == '\r') {
                if (i + 1 == size && !atEnd) {
                    if (m_passing)
                        start = i;
                    break; // an LF may follow in the next block
                }
                if (i + 1 < size && data[i + 1] == '\n')
                    ++i;
            }
            if (m_passing)
                m_passing = false;
            else if (length > RowLimits().length)
                reader.tooLong();
            else
                reader.add(bytes.mid(start, i + 1 - start));
            start = i + 1;
        }
        if (atEnd && start < size && !reader.full()) {
            if (!m_passing) {
                if (size - start > RowLimits().length)
                    reader.tooLong();
                else
                    reader.add(bytes.mid(start));
            }
            start = size;
        }
        bytes.remove(0, start);
    }

private:
    bool m_passing = false; // inside a line too long to hold
};

// DetectSeparator over text given in parts (the characters it looks for are the same bytes in UTF-8
// and in Windows-1252).
class SeparatorDetector
{
public:
    void add(QByteArrayView bytes)
    {
        for (qsizetype i = 0; i < bytes.size() && !m_decided; ++i) {
            const char c = bytes[i];
            if (c == '"') {
                m_inside = !m_inside;
            } else if (!m_inside && (c == '\n' || c == '\r')) {
                if (m_commas + m_semicolons > 0)
                    m_decided = true;
            } else if (!m_inside && c == ',') {
                ++m_commas;
            } else if (!m_inside && c == ';') {
                ++m_semicolons;
            }
        }
    }
    char separator() const { return m_semicolons > m_commas ? ';' : ','; }
    bool decided() const { return m_decided; }

private:
    int m_commas = 0, m_semicolons = 0;
    bool m_inside = false, m_decided = false;
};

// The length of the bytes that holds whole UTF-8 sequences only; the rest waits for the next block.
qsizetype wholeUtf8(QByteArrayView bytes)
{
    qsizetype end = bytes.size();
    for (qsizetype back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const uchar c = uchar(bytes[bytes.size() - back]);
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte: look further back for its lead
        if (c >= 0xC0) {
            const qsizetype needed = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            if (back < needed)
                end = bytes.size() - back;
        }
        break;
    }
    return end;
}

constexpr qint64 kBlockSize = 1 << 20;

// The next block of a device; no more than is left of a file, so that a small one costs a small buffer.
QByteArray readBlock(QIODevice& device)
{
    const qint64 left = device.isSequential() ? kBlockSize : device.size() - device.pos();
    return device.read(qBound(qint64(1), left, kBlockSize));
}

// A first reading of the whole device: whether it is valid UTF-8 (checkEncoding; the encoding is the
// whole file's, DecodeImportText) and which separator it uses. Without the encoding it stops once the
// separator is decided. The device is read from its start, and left there; false when it cannot go back.
bool scanDevice(QIODevice& device, bool checkEncoding, SeparatorDetector& separator, bool& utf8)
{
    utf8 = true;
    if (!device.seek(0))
        return false;
    QByteArray pending;
    while (!device.atEnd() && (checkEncoding || !separator.decided())) {
        const QByteArray block = readBlock(device);
        if (block.isEmpty())
            break;
        separator.add(block);
        if (!utf8 || !checkEncoding)
            continue;
        pending += block;
        const qsizetype whole = wholeUtf8(pending);
        utf8 = QUtf8StringView(QByteArrayView(pending).first(whole)).isValidUtf8();
        pending.remove(0, whole);
    }
    if (utf8 && checkEncoding && !pending.isEmpty())
        utf8 = QUtf8StringView(pending).isValidUtf8();
    return device.seek(0);
}

// What a line of text is given to: the line, or a null text and tooLong for one too long to hold.
using TLineSink = std::function<void(const QString& line, bool tooLong)>;

// The lines of a file's decoded text (DecodeImportText; lines end at CR LF, LF or CR, and a final line
// break starts no further line), given one at a time to onLine (at most maxLines, -1: all).
class TextLines
{
public:
    TextLines(bool utf8, int maxLines, const TLineSink& onLine)
        : m_utf8(utf8), m_maxLines(maxLines), m_onLine(onLine)
    {}
    bool full() const { return m_maxLines >= 0 && m_count >= m_maxLines; }
    // One physical line with its line break.
    void add(const QByteArray& line)
    {
        qsizetype length = line.size();
        while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
            --length;
        const QByteArrayView text = QByteArrayView(line).first(length);
        // Lines of valid UTF-8 are valid each, and decode as the whole text does.
        m_onLine(m_utf8 ? m_decoder(text) : FromWindows1252(text), false);
        ++m_count;
    }
    void tooLong()
    {
        m_onLine(QString(), true);
        ++m_count;
    }

private:
    bool m_utf8;
    int m_maxLines;
    TLineSink m_onLine;
    QStringDecoder m_decoder{QStringDecoder::Utf8,
                             QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
    int m_count = 0;
};

// The decoded lines of a device as a stream, from its start; false when it cannot be read.
bool readTextLines(QIODevice& device, int maxLines, const TLineSink& onLine)
{
    SeparatorDetector separator;
    bool utf8 = true;
    if (!scanDevice(device, true, separator, utf8))
        return false;
    TextLines lines(utf8, maxLines, onLine);
    LineSplitter splitter;
    QByteArray bytes;
    bool first = true;
    while (!device.atEnd() && !lines.full()) {
        const QByteArray block = readBlock(device);
        if (block.isEmpty())
            break;
        bytes += block;
        // A byte order mark is no part of the first value (and would hide its opening quote).
        if (std::exchange(first, false) && bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        splitter.take(bytes, false, lines);
    }
    splitter.take(bytes, true, lines);
    return true;
}

// A reading of a device done on the file: false when it cannot be opened or read.
bool readFile(const QString& fileName, const std::function<bool(QIODevice&)>& read)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const bool read_ = read(file);
    return read_ && file.error() == QFileDevice::NoError;
}
} // namespace

TImportRows ReadStandardCsv(const QString& text, int maxRows)
{
    TImportRows rows;
    StandardCsvLines reader(
        char(DetectSeparator(text).toLatin1()), maxRows,
        [&rows](TImportRow& row) {
            if (row.SkipReason.isEmpty())
                rows.append(row);
        },
        true);
    if (!reader.ok())
        return {};
    QByteArray bytes = text.toUtf8();
    LineSplitter().take(bytes, true, reader);
    reader.finish();
    return rows;
}

bool ReadStandardCsvFile(QIODevice& device, int maxRows, const std::function<void(TImportRow&)>& onRow,
                         bool values)
{
    // The encoding is the whole file's (DecodeImportText), so a first reading checks it and finds
    // the separator; the second one hands on the rows. Without values the encoding does not matter: the
    // separators, quotes and line breaks are the same bytes in both.
    SeparatorDetector separator;
    bool utf8 = true;
    if (!scanDevice(device, values, separator, utf8))
        return false;
    StandardCsvLines reader(separator.separator(), maxRows, onRow, values, !utf8);
    if (!reader.ok())
        return true;
    LineSplitter splitter;
    QByteArray bytes;
    while (!device.atEnd() && !reader.full()) {
        const QByteArray block = readBlock(device);
        if (block.isEmpty())
            break;
        bytes += block;
        splitter.take(bytes, false, reader);
    }
    if (!reader.full())
        splitter.take(bytes, true, reader);
    reader.finish();
    return true;
}

bool ReadStandardCsvFile(const QString& fileName, int maxRows, const std::function<void(TImportRow&)>& onRow,
                         bool values)
{
    return readFile(fileName, [&](QIODevice& device) { return ReadStandardCsvFile(device, maxRows, onRow, values); });
}

bool ReadCustomerFileRows(QIODevice& device, TImportType type, int maxLines,
                          const std::function<void(TImportRow&)>& onRow)
{
    TCustomerRecords records(type, onRow);
    if (!readTextLines(device, maxLines, [&records](const QString& line, bool tooLong) {
            if (tooLong)
                records.AddTooLong();
            else
                records.Add(line);
        }))
        return false;
    records.Finish();
    return true;
}

bool ReadCustomerFileRows(const QString& fileName, TImportType type, int maxLines,
                          const std::function<void(TImportRow&)>& onRow)
{
    return readFile(fileName, [&](QIODevice& device) { return ReadCustomerFileRows(device, type, maxLines, onRow); });
}

bool ReadProductFileRows(QIODevice& device, int maxLines, const std::function<void(TImportRow&)>& onRow)
{
    int line = 0;
    TImportRow row;
    return readTextLines(device, maxLines, [&](const QString& text, bool tooLong) {
        row.clear();
        row.Line = ++line;
        row.SkipReason = tooLong ? RowTooLongReason() : QString();
        if (tooLong || ReadProductRow(text, row))
            onRow(row);
    });
}

bool ReadProductFileRows(const QString& fileName, int maxLines, const std::function<void(TImportRow&)>& onRow)
{
    return readFile(fileName, [&](QIODevice& device) { return ReadProductFileRows(device, maxLines, onRow); });
}

bool ReadCustomerFile(QIODevice& device, TImportType type, bool preview, TImportRows& rows, TSkippedRows* skipped)
{
    rows.clear();
    const auto collect = [&](TImportRow& row) { collectRow(row, rows, skipped, preview); };
    if (type == TImportType::Standard)
        return ReadStandardCsvFile(device, preview ? kPreviewLines : -1, collect);
    return ReadCustomerFileRows(device, type, preview ? kPreviewLines : -1, collect);
}

bool ReadCustomerFile(const QString& fileName, TImportType type, bool preview, TImportRows& rows,
                      TSkippedRows* skipped)
{
    rows.clear();
    return readFile(fileName,
                    [&](QIODevice& device) { return ReadCustomerFile(device, type, preview, rows, skipped); });
}

bool ReadProductFile(QIODevice& device, bool preview, TImportRows& rows, TSkippedRows* skipped)
{
    rows.clear();
    return ReadProductFileRows(device, preview ? kPreviewLines : -1,
                               [&](TImportRow& row) { collectRow(row, rows, skipped, preview); });
}

bool ReadProductFile(const QString& fileName, bool preview, TImportRows& rows, TSkippedRows* skipped)
{
    rows.clear();
    return readFile(fileName, [&](QIODevice& device) { return ReadProductFile(device, preview, rows, skipped); });
}
