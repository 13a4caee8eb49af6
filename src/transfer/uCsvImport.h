#pragma once

#include "transfer/uCsvReading.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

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
