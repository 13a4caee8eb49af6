#pragma once

#include "transfer/uCsvReading.h"
#include "transfer/uRowInsert.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

namespace Db {
class Transaction;
}

// The caption of a field without a link.
QString NoneLink();

// One linked file field: the table column, the field's caption and its position (0-based).
struct TImportLink
{
    QString column;
    QString caption;
    int index = 0;
};

// What is imported where: the table, its offered columns and the checks of its links.
struct TImportTarget
{
    QString table;           // "Customers" or "Products"
    QString lookupQuery;     // the statement whose field list names the offered columns
    QStringList required;    // the two columns that must be linked
    QString requiredMessage; // the messages when both, only the first or only the second are missing
    QString firstMissingMessage;
    QString secondMissingMessage;
    // A required column that, when nothing links to it, is made of the linked ones of these columns
    // joined by a space (address books give first and last name, seldom a full name).
    QString composed;
    QStringList composedFrom;
};
TImportTarget CustomerTarget();
TImportTarget ProductTarget();

// "(None)" and the columns of the target's look-up statement, sorted without regard to case. Throws
// DbError when the statement fails.
QStringList OfferedColumns(const TImportTarget& target);

// The link of each caption: first every caption equal to an offered column (without regard to case),
// then the remaining ones through the titles other programs write ("E-mail Address", "Company",
// "Business Phone", ...). Each column at most once; "(None)" where nothing fits.
QStringList AutoLinkCaptions(const QStringList& captions, const QStringList& offered);

// The links in field order without "(None)"; an empty text when they pass, else the message to show.
// With final off only the duplicate check runs. A composed column counts as linked when one of its parts
// is.
QString CheckLinks(const QVector<TImportLink>& links, const TImportTarget& target, bool final);

// A value made fit for a one-line column: double quote, line feed and carriage return become spaces.
QString SqlText(const QString& value);

// A date-time in the regional short date format, optionally with a time; 0 when it does not read.
double ImportDateValue(const QString& text);

// The closing message of an import: the sentence, how many rows were stored and skipped, the line and
// reason of the first few skipped ones, and a note on the file after them.
QString ImportedMessage(int stored, const TSkippedRows& skipped, const QString& note = QString());

// Stores one row per import row in one transaction through one prepared statement; values are bound
// as parameters; a composed column that is not linked is filled from its parts. cleanText passes text values
// through SqlText (not for the standard type, whose values arrive as written). progress(done, total) is
// called after every row. Throws DbError on the first failing row, with nothing stored.
void StoreImportRows(const TImportTarget& target, const QVector<TImportLink>& links, const TImportRows& rows,
                     bool cleanText, const std::function<void(int, int)>& progress = {});

// How a linked column's value is stored: a date, a whole number, a price, text of one line or of lines.
enum class TImportValueKind { Date, Integer, Price, Line, Lines };

// StoreImportRows one row at a time, for rows read as a stream: the transaction begins with the store
// and ends with Commit (without it nothing is stored). Store throws DbError on a failing row; with more
// rows per statement (TRowInsert) a Store after it or Commit may throw, naming that row.
class TImportStore
{
public:
    TImportStore(const TImportTarget& target, const QVector<TImportLink>& links, bool cleanText,
                 int rowsPerStatement = 1);
    ~TImportStore();
    void Store(const TImportRow& row);
    void Commit();
    int Stored() const { return m_stored; } // the rows given to Store

private:
    [[noreturn]] void refused();

    QVector<TImportLink> m_links;
    QVector<TImportValueKind> m_kinds; // by link
    bool m_cleanText;
    QVector<int> m_parts;
    QStringList m_texts;  // the row's values, for a composed column
    QString m_cleaned;
    std::unique_ptr<Db::Transaction> m_transaction;
    std::unique_ptr<TRowInsert> m_insert;
    int m_stored = 0;
};

// What the user chose about the rows of a file (SkipLeadingRows).
struct TImportChoices
{
    int firstDataRow = 1;
    bool firstRowHasTitles = false;
    bool dropOthers = false;
};

// SkipLeadingRows for rows that come one at a time: each row is handed on as soon as the rows above
// it decide about it, so only the first few are held. A row with a SkipReason is only noted in skipped,
// which names no more than TSkippedRows::kNamed rows unless it has a Limit of its own.
class TImportRowFilter
{
public:
    TImportRowFilter(const TImportChoices& choices, TSkippedRows* skipped,
                     const std::function<void(TImportRow&)>& onRow);
    void Add(TImportRow& row);
    void Finish(); // after the last row

private:
    static constexpr qsizetype kUndecided = -2;
    void pass(TImportRow& row);

    TImportChoices m_choices;
    TSkippedRows* m_skipped;
    std::function<void(TImportRow&)> m_onRow;
    TImportRows m_waiting;
    qsizetype m_above = 0;  // rows above the first row no longer waiting
    TSkippedRows m_pending; // notes that may stand above the first row
    qsizetype m_expected = kUndecided;
};

// Reads a file's rows into onRow (values: false when only their number and lengths are wanted); false when
// the file cannot be read.
using TRowReader = std::function<bool(const std::function<void(TImportRow&)>& onRow, bool values)>;

// The rows an import of the file would store (SkipLeadingRows), counted on a reading that keeps no
// values; -1 when the file cannot be read.
int CountImportRows(const TRowReader& read, const TImportChoices& choices);

// The import of a file read as a stream: its rows are left out and fixed as SkipLeadingRows does and
// stored as StoreImportRows does, while no more than a few of them are held. progress(done, total) after
// every row. False when the file cannot be read (nothing stored); throws DbError on the first failing
// row, with nothing stored.
bool ImportFileRows(const TImportTarget& target, const QVector<TImportLink>& links, const TRowReader& read,
                    const TImportChoices& choices, bool cleanText, TSkippedRows* skipped, int* stored,
                    int total = 0, const std::function<void(int, int)>& progress = {});
