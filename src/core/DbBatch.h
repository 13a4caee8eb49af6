#pragma once

#include "core/uOrders.h"

#include <QJsonObject>
#include <QStringList>
#include <QVector>

namespace Db {

// Writes that belong together, sent to the server as one statement: each part is a WITH query that
// writes or locks a row and hands it on, later parts take values from the rows earlier ones wrote.
// One round trip, all or nothing. Server only.
//
// A gate is a part that must give its row for anything after it to run (a row locked, a counter
// counted, a row claimed at the version read); when one gives none, nothing after it runs. Only the
// last gate may write itself, so that a refusal writes nothing at all.
class Batch
{
public:
    // A gate: a select ... for update, or an update ... returning, whose condition includes :passed
    // (the gates before it gave their rows). Returns the part's number.
    int gate(const QString& sql, TParams params);
    // An insert of the row, when the gates before it passed and `onlyIf` (an expr, or invalid for
    // none) holds. Returns the part's number.
    int insert(const QString& table, const TParams& values, const QVariant& onlyIf = QVariant());
    // Sets columns of the row with the key, counting its RowVersion, when the gates before it passed.
    int update(const QString& table, const QString& keyColumn, int key, const TParams& values);

    // Values for later parts: a column of the row a part wrote (null when it wrote none), and an SQL
    // expression whose :names are taken from params (plain values, columns, other expressions).
    static QVariant column(int part, const QString& name);
    static QVariant expr(const QString& sql, const TParams& params = {});

    // Runs the statement; false when a gate gave no row (then nothing was written). Throws DbError.
    bool run();
    // A column of the row the part wrote or locked; null when none.
    QVariant value(int part, const QString& name) const;

private:
    QString render(const QVariant& value);
    QString passed() const;
    int add(const QString& sql, bool gate);

    QStringList m_parts;
    QVector<int> m_gates;
    bool m_gateWrote = false;
    TParams m_params;
    QVector<QJsonObject> m_rows;
};

} // namespace Db
