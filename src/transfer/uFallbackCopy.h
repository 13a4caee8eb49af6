#pragma once

#include "core/uOrders.h"

#include <QHash>
#include <QStringList>
#include <QVector>
#include <memory>
#include <optional>

// What was entered on the orders file of this computer while the server chosen did not answer, and
// copying it to the server once it answers again. The file's rows are marked when the program falls
// back to it; what differs from the marks later is what was added, changed or deleted meanwhile.
namespace FallbackCopy {

// One row of the file as it was at the fallback.
struct TRowMark
{
    quint64 fingerprint = 0; // of every column's value
    qint64 order = 0;        // the order the row belongs to (an order's own key), 0 for none
    QString label;           // orders, customers and products: how the user knows them
};
using TTableMarks = QHash<qint64, TRowMark>;

struct TBaseline
{
    QString server; // the server fallen back from, as TDatabaseTarget::describe() names it
    double takenAt = 0;
    QHash<QString, TTableMarks> tables;
};

// Marks every row of the database (the file at the fallback). Throws DbError.
TBaseline TakeBaseline(const QSqlDatabase& file, const QString& server);
// Kept beside the database until the changes were offered to the server.
QString BaselineFile();
bool SaveBaseline(const TBaseline& baseline, QString* error);
// Nothing when there is none; with error set when the file is there but cannot be read.
std::optional<TBaseline> LoadBaseline(QString* error);
void ForgetBaseline();

enum class TKind {
    NewOrder,
    ChangedOrder,
    NewCustomer,
    ChangedCustomer,
    NewProduct,
    ChangedProduct,
    // never copied, only named
    DeletedOrder,
    DeletedCustomer,
    DeletedProduct,
    Other
};

struct TChange
{
    TKind kind = TKind::Other;
    qint64 key = 0; // in the file
    QString text;   // one line for the user
};

struct TSnapshot;

struct TChanges
{
    QVector<TChange> changes;
    std::shared_ptr<const TSnapshot> file; // the file as it was read, for the copy
    bool isEmpty() const { return changes.isEmpty(); }
    // Something the copy can take to the server (deletions and e-mails it cannot).
    bool copiable() const;
    QStringList lines(bool copiable) const;
};

// What the file holds now that it did not hold, or held otherwise, at the fallback. Throws DbError.
TChanges FindChanges(const QSqlDatabase& file, const TBaseline& baseline);

struct TCopyResult
{
    QStringList copied;
    QStringList renumbered; // new internal order numbers the copy gave
    QStringList notCopied;  // with the reason
};

// Copies the changes to the server in one transaction. New orders go with their customers, products,
// charts, items and memos, under new keys; a customer or product the server has already (by name) is
// used instead of a copy. Changes of rows the file had at the fallback are stored only over the row as
// it was then (its version and every value): a row changed or deleted on the server meanwhile is left
// as it is and the change named as not copied. An internal order number the server has already is
// replaced by the next after the highest of its prefix there. Throws DbError; nothing is copied then.
TCopyResult CopyChanges(const QSqlDatabase& file, const QSqlDatabase& server, const TBaseline& baseline,
                        const TChanges& changes);

// The next internal order number after the highest the server holds with that number's prefix (the
// text before its closing digits), at least five digits.
QString NextFreeInternalOrderNo(const QSqlDatabase& server, const QString& taken);

} // namespace FallbackCopy
