#pragma once

#include <QByteArray>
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
using TSkippedRows = QVector<TSkippedRow>;

// The programs whose CSV dialects the customer import reads; Standard is RFC 4180 with a detected
// separator and encoding.
enum class TImportType { None, Act, Maximizer, Goldmine, Outlook, OutlookExpress, Other, Standard };

// The lines at most the preview reads.
constexpr int kPreviewLines = 60;
// The lines a quoted value may run on over: a stray quote must not swallow the rest of the file, so a
// value that does not close within them leaves its first line standing alone.
constexpr int kMaxJoinedLines = 100;

// File text as UTF-8 (with or without byte order mark) when it is valid UTF-8, else as Windows-1252.
QString DecodeImportText(const QByteArray& bytes);

// Joins physical lines that belong to one record because a quoted value runs over a line break; the
// break is kept inside the value. A quote that never closes joins nothing. The lines come one at a
// time: each record goes to onRecord with the line (counted from 1) it begins on, once the lines after
// it decide it; no more than kMaxJoinedLines + 1 lines are held.
class TRecordJoiner
{
public:
    explicit TRecordJoiner(const std::function<void(QString& record, int line)>& onRecord);
    void Add(const QString& line);
    void Finish(); // after the last line

private:
    void run(bool atEnd);
    void give(qsizetype lines);

    std::function<void(QString&, int)> m_onRecord;
    std::deque<QString> m_lines; // from line m_line on
    int m_line = 1;
    qsizetype m_checked = 0; // the lines after the first known not to close its quoted value
};

// The customer dialects: dialect rule, inner-quote rule, values and row lengths.
QString ApplyOutlookRule(const QString& line);
QString ApplyQuoteNormalisation(const QString& line);
QString ApplyInnerQuoteRule(const QString& line);
// The values of one line into row; false when it has no double quote.
bool ReadQuotedRow(const QString& line, TImportRow& row);
// The rows of the lines, given one at a time, as the type reads them, before the row lengths are fixed:
// each row goes to onRow as soon as it is read, and a line with text but no double quote as a row with
// its SkipReason.
class TCustomerRecords
{
public:
    TCustomerRecords(TImportType type, const std::function<void(TImportRow&)>& onRow);
    void Add(const QString& line) { m_joiner.Add(line); }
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
// are dropped by FixRowLengths); false when the line gives no row.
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
// At most maxRows rows (-1: all).
TImportRows ReadStandardCsv(const QString& text, int maxRows = -1);
QChar DetectSeparator(const QString& text);
// ReadStandardCsv of a file's decoded text, read as a stream: each row goes to onRow as it is read,
// so that no more than a block of the file and the lines of one record are held. Without values the rows
// hold empty values, as many as they would have (for counting). False when the file cannot be read.
bool ReadStandardCsvFile(const QString& fileName, int maxRows, const std::function<void(TImportRow&)>& onRow,
                         bool values = true);

// Reads an import file as the given type, before the row lengths are fixed; the preview reads the
// first lines (rows for Standard). Lines that give no row are noted in skipped. False when the file
// cannot be read.
bool ReadCustomerFile(const QString& fileName, TImportType type, bool preview, TImportRows& rows,
                      TSkippedRows* skipped = nullptr);
bool ReadProductFile(const QString& fileName, bool preview, TImportRows& rows);
// The same of the other customer types and of products read as a stream (at most maxLines lines, -1: all):
// each row goes to onRow as it is read, a customer line that gives no row as a row with its SkipReason.
// No more than a block of the file and the lines of one record are held.
bool ReadCustomerFileRows(const QString& fileName, TImportType type, int maxLines,
                          const std::function<void(TImportRow&)>& onRow);
bool ReadProductFileRows(const QString& fileName, int maxLines, const std::function<void(TImportRow&)>& onRow);
