#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QVector>
#include <deque>
#include <functional>

// One row read from an import file: its values, left to right, and the file line it begins on.
struct TImportRow : QStringList
{
    using QStringList::QStringList;
    explicit TImportRow(const QStringList& values, int line = 0) : QStringList(values), Line(line) {}
    int Line = 0; // counted from 1; 0 for a row that was not read from a file
    // Set when the line gives no row, only a note of why it is skipped (rows read as a stream).
    QString SkipReason;
};
using TImportRows = QVector<TImportRow>;

// A row of the file that is not imported, and why.
struct TSkippedRow
{
    int Line = 0;
    QString Reason;
};
// The rows of a file that are not imported. Without a Limit every one is named; with one, the Limit
// lowest lines are named and Further counts the others, so that a file of nothing but bad lines costs
// no more than a file of good ones.
struct TSkippedRows : QVector<TSkippedRow>
{
    using QVector<TSkippedRow>::QVector;
    static constexpr qsizetype kNamed = 1000; // the Limit of an import
    qsizetype Limit = -1;
    qsizetype Further = 0;
    qsizetype Count() const { return size() + Further; }
    void Note(int line, const QString& reason);
    void Merge(const TSkippedRows& other);

private:
    qsizetype m_highestAt = -1; // where the highest named line was found, and which it was
    int m_highestLine = 0;
};

// The programs whose CSV dialects the customer import reads; Standard is RFC 4180 with a detected
// separator and encoding.
enum class TImportType { None, Act, Maximizer, Goldmine, Outlook, OutlookExpress, Other, Standard };

// The lines at most the preview reads, and the characters of a value it keeps: it shows where the
// data begins, and a value of a megabyte would cost the grid its memory and speed.
constexpr int kPreviewLines = 60;
constexpr qsizetype kPreviewValueLength = 256;
// The lines a quoted value may run on over: a stray quote must not swallow the rest of the file, so a
// value that does not close within them leaves its first line standing alone.
constexpr int kMaxJoinedLines = 100;
// What one row may hold: a line of the file longer than kMaxRowLength bytes is never held, nor a record
// of more characters; such a row, and one of more than kMaxRowValues values, is skipped with its line
// and why. A record that grows too long while its quoted value is open takes the lines up to where the
// value closes with it, however many: they are read, never held, and none of them is stored.
constexpr qsizetype kMaxRowLength = qsizetype(1) << 20;
constexpr qsizetype kMaxRowValues = 1000;
// The limits in force: those above, smaller ones in tests and fuzzing.
struct TRowLimits
{
    qsizetype length = kMaxRowLength;
    qsizetype values = kMaxRowValues;
};
TRowLimits& RowLimits();
// Why such a row is skipped; last: the last line it took, when more than its first.
QString RowTooLongReason(int first = 0, int last = 0);
QString TooManyValuesReason();

// File text as UTF-8 (with or without byte order mark) when it is valid UTF-8, else as Windows-1252.
QString DecodeImportText(const QByteArray& bytes);

// Joins physical lines that belong to one record because a quoted value runs over a line break; the
// break is kept inside the value. A quote that never closes joins nothing. The lines come one at a
// time: each record goes to onRecord with the line (counted from 1) it begins on, once the lines after
// it decide it; no more than kMaxJoinedLines + 1 lines and kMaxRowLength characters and a line are held.
// A record that grows longer, or that holds a line too long to hold, goes to onSkipped with the reason:
// its lines are passed over until its value closes.
class TRecordJoiner
{
public:
    TRecordJoiner(const std::function<void(QString& record, int line)>& onRecord,
                  const std::function<void(int line, const QString& reason)>& onSkipped);
    void Add(const QString& line);
    void AddTooLong(); // a line too long to hold (kMaxRowLength)
    void Finish();     // after the last line

private:
    struct Line
    {
        QString text;
        bool tooLong = false;
    };
    void run(bool atEnd);
    void give(qsizetype lines);
    void drop(qsizetype lines);
    void skipped(int last);

    std::function<void(QString&, int)> m_onRecord;
    std::function<void(int, const QString&)> m_onSkipped;
    std::deque<Line> m_lines; // from line m_line on
    int m_line = 1;
    qsizetype m_checked = 0; // the lines after the first known not to close its quoted value
    qsizetype m_held = 0;    // the characters of the first line and those checked
    int m_passingFrom = 0;   // the first line of a record too long to hold, while its lines are passed
};

// The customer dialects: dialect rule, inner-quote rule, values and row lengths.
QString ApplyOutlookRule(const QString& line);
QString ApplyQuoteNormalisation(const QString& line);
QString ApplyInnerQuoteRule(const QString& line);
// The values of one line into row; false when it has no double quote.
bool ReadQuotedRow(const QString& line, TImportRow& row);
// The rows of the lines, given one at a time, as the type reads them, before the row lengths are fixed:
// each row goes to onRow as soon as it is read, and a line with text but no double quote, a row too long
// or of too many values as a row with its SkipReason.
class TCustomerRecords
{
public:
    TCustomerRecords(TImportType type, const std::function<void(TImportRow&)>& onRow);
    void Add(const QString& line) { m_joiner.Add(line); }
    void AddTooLong() { m_joiner.AddTooLong(); }
    void Finish() { m_joiner.Finish(); }

private:
    void read(QString& record, int line);

    TImportType m_type;
    std::function<void(TImportRow&)> m_onRow;
    TRecordJoiner m_joiner;
    TImportRow m_row;
};
// Rows of another length than the expected one (-1: the first row's) are dropped (dropOthers) and
// noted in skipped, or shorter ones padded.
// One row's part of FixRowLengths: false when the row is dropped.
bool FixRowLength(TImportRow& row, bool dropOthers, TSkippedRows* skipped, qsizetype expected);
void FixRowLengths(TImportRows& rows, bool dropOthers, TSkippedRows* skipped = nullptr,
                   qsizetype expected = -1);

// The product dialect, one line into row: quotes removed, every comma separates (rows of another length
// are dropped by FixRowLengths); false when the line gives no row. A row of more than kMaxRowValues
// values comes back empty with its SkipReason.
bool ReadProductRow(const QString& line, TImportRow& row);

// The rows an import stores: the rows above the chosen first row and the title row are left out
// (never the last remaining row), then the row lengths are fixed against the titles when the first row
// holds them, else against the first row left. skipped keeps only rows from the first row on, in line
// order.
void SkipLeadingRows(TImportRows& rows, int firstDataRow, bool firstRowHasTitles, bool dropOthers,
                     TSkippedRows* skipped = nullptr);

// RFC 4180 reading: quoted separators, doubled quotes and line breaks inside quoted values arrive as
// written; the separator (comma or semicolon) is the one more frequent on the first line that has
// either; blank lines give no row; a quoted value runs over at most kMaxJoinedLines line breaks.
// At most maxRows rows (-1: all); rows too long or of too many values are left out.
TImportRows ReadStandardCsv(const QString& text, int maxRows = -1);
QChar DetectSeparator(const QString& text);
// ReadStandardCsv of a file's decoded text, read as a stream: each row goes to onRow as it is read,
// so that no more than a block of the file and the lines of one record (kMaxRowLength) are held; a row
// too long or of too many values goes to onRow with its SkipReason (not counted in maxRows). Without
// values the rows hold empty values, as many as they would have (for counting). False when the file
// cannot be read.
bool ReadStandardCsvFile(const QString& fileName, int maxRows, const std::function<void(TImportRow&)>& onRow,
                         bool values = true);

// Reads an import file as the given type, before the row lengths are fixed; the preview reads the
// first lines (rows for Standard) and keeps the beginning of each value (kPreviewValueLength). Lines that
// give no row are noted in skipped. False when the file cannot be read.
bool ReadCustomerFile(const QString& fileName, TImportType type, bool preview, TImportRows& rows,
                      TSkippedRows* skipped = nullptr);
bool ReadProductFile(const QString& fileName, bool preview, TImportRows& rows,
                     TSkippedRows* skipped = nullptr);
// The same of the other customer types and of products read as a stream (at most maxLines lines, -1: all):
// each row goes to onRow as it is read, a customer line that gives no row and a row too long or of too
// many values as a row with its SkipReason. No more than a block of the file and the lines of one record
// (kMaxRowLength) are held.
bool ReadCustomerFileRows(const QString& fileName, TImportType type, int maxLines,
                          const std::function<void(TImportRow&)>& onRow);
bool ReadProductFileRows(const QString& fileName, int maxLines,
                         const std::function<void(TImportRow&)>& onRow);

// The same readings of an open device (from its start) instead of a file; false when it cannot go back
// to its start.
bool ReadStandardCsvFile(QIODevice& device, int maxRows, const std::function<void(TImportRow&)>& onRow,
                         bool values = true);
bool ReadCustomerFileRows(QIODevice& device, TImportType type, int maxLines,
                          const std::function<void(TImportRow&)>& onRow);
bool ReadProductFileRows(QIODevice& device, int maxLines, const std::function<void(TImportRow&)>& onRow);
bool ReadCustomerFile(QIODevice& device, TImportType type, bool preview, TImportRows& rows,
                      TSkippedRows* skipped = nullptr);
bool ReadProductFile(QIODevice& device, bool preview, TImportRows& rows, TSkippedRows* skipped = nullptr);
