#include "transfer/uFallbackCopy.h"

#include "core/AtomicFile.h"
#include "core/ProgramDir.h"
#include "transfer/uDatabaseCopy.h"
#include "transfer/uStoredRows.h"

#include <QDataStream>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QSqlError>
#include <QSqlField>
#include <algorithm>
#include <cstring>
#include <functional>
#include <sqlite3.h>

namespace FallbackCopy {

// The rows of a database with what the comparison needs of their links.
struct TSnapshot
{
    QHash<QString, TTableMarks> tables;
    QHash<qint64, qint64> orderCustomer; // order -> its customer
    QHash<qint64, qint64> itemProduct;   // item -> its product
    QHash<qint64, qint64> productChart;  // product -> its default chart
};

namespace {

const quint32 kMagic = 0x50424c46;
const qint32 kFormat = 2;

const QString kCustomers = QStringLiteral("Customers");
const QString kOrders = QStringLiteral("Brevanta");
const QString kItems = QStringLiteral("OrderItems");
const QString kProducts = QStringLiteral("Products");
const QString kCharts = QStringLiteral("States");
const QString kMemos = QStringLiteral("Tasks");

QString selectColumns(const QString& table)
{
    QStringList names;
    for (const QString& c : Schema::columns(table))
        names << '[' + c + ']';
    return "select " + names.join(QStringLiteral(", ")) + " from " + table;
}

QString keyColumn(const QString& table)
{
    return Schema::columns(table).value(0);
}

bool hasTable(const QSqlDatabase& db, const QString& table)
{
    for (const QString& name : db.tables())
        if (name.compare(table, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A row's mark: FNV-1a over each value. NULL, 0 and an empty text read alike everywhere in the
// program, so they mark alike; a number marks by its value as a double, whatever type the engine gives
// it; a text by its UTF-8 bytes. Fixed here, so a mark kept in a file compares across versions.
class TMark
{
public:
    void text(const char* data, qsizetype size)
    {
        add(data, size);
        add("\x1f", 1);
    }
    void number(double value)
    {
        if (value != 0)
            add(reinterpret_cast<const char*>(&value), sizeof value);
        add("\x1f", 1);
    }
    void value(const QVariant& v)
    {
        if (v.isNull())
            text(nullptr, 0);
        else if (v.typeId() == QMetaType::QString) {
            const QByteArray bytes = v.toString().toUtf8();
            text(bytes.constData(), bytes.size());
        } else if (v.typeId() == QMetaType::QByteArray) {
            const QByteArray bytes = v.toByteArray();
            text(bytes.constData(), bytes.size());
        } else {
            number(v.toDouble());
        }
    }
    quint64 result() const { return m_hash; }

private:
    void add(const char* data, qsizetype size)
    {
        for (qsizetype i = 0; i < size; ++i)
            m_hash = (m_hash ^ quint8(data[i])) * 0x100000001b3ULL;
    }
    quint64 m_hash = 0xcbf29ce484222325ULL;
};

quint64 fingerprint(const QSqlRecord& row)
{
    TMark mark;
    for (int i = 0; i < row.count(); ++i)
        mark.value(row.value(i));
    return mark.result();
}

// The rows of one statement, each value read as it is stored on a SQLite file (a file of many
// thousand orders is marked in seconds, not minutes).
class TRows : public TStoredRows
{
public:
    TRows(const QSqlDatabase& db, const QString& sql)
        : TStoredRows(db, sql, [&db, &sql] { return Db::execOn(db, sql); })
    {}
    qint64 integer(int column) const
    {
        return m_statement ? sqlite3_column_int64(m_statement, column) : m_query.value(column).toLongLong();
    }
    QString text(int column) const
    {
        if (!m_statement)
            return m_query.value(column).toString();
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column)),
                                 sqlite3_column_bytes(m_statement, column));
    }
    quint64 fingerprint(int columns) const
    {
        TMark mark;
        for (int i = 0; i < columns; ++i) {
            if (!m_statement) {
                mark.value(m_query.value(i));
                continue;
            }
            switch (sqlite3_column_type(m_statement, i)) {
            case SQLITE_NULL:
                mark.text(nullptr, 0);
                break;
            case SQLITE_INTEGER:
                mark.number(double(sqlite3_column_int64(m_statement, i)));
                break;
            case SQLITE_FLOAT:
                mark.number(sqlite3_column_double(m_statement, i));
                break;
            case SQLITE_BLOB:
                mark.text(static_cast<const char*>(sqlite3_column_blob(m_statement, i)),
                          sqlite3_column_bytes(m_statement, i));
                break;
            default:
                mark.text(reinterpret_cast<const char*>(sqlite3_column_text(m_statement, i)),
                          sqlite3_column_bytes(m_statement, i));
            }
        }
        return mark.result();
    }
};

QString customerLabel(const QString& name, const QString& company)
{
    if (company.isEmpty())
        return name;
    if (name.isEmpty())
        return company;
    return name + QStringLiteral(" (") + company + ')';
}

QString orderLabel(const QString& internalNo, const QString& customerNo, const QString& customer)
{
    const QString number = internalNo.isEmpty() ? customerNo : internalNo;
    return (number.isEmpty() ? QString() : number + ' ') + QStringLiteral("of ") +
           (customer.isEmpty() ? QStringLiteral("a customer the file does not hold") : customer);
}

QString productLabel(const QString& category, const QString& model)
{
    return (category + ' ' + model).trimmed();
}

const TTableMarks& marksOf(const QHash<QString, TTableMarks>& tables, const QString& table)
{
    static const TTableMarks none;
    const auto found = tables.constFind(table);
    return found == tables.cend() ? none : *found;
}

TSnapshot readSnapshot(const QSqlDatabase& db)
{
    TSnapshot s;
    QHash<qint64, qint64> chartOrder; // chart -> the order whose chart or item's chart it is
    // Customers come before the orders and the orders and items before the charts.
    for (const QString& table : Schema::tableNames()) {
        if (!hasTable(db, table))
            continue;
        const QStringList columns = Schema::columns(table);
        const auto at = [&columns](const char* name) { return int(columns.indexOf(QLatin1String(name))); };
        TRows q(db,
                Db::dialect(selectColumns(table) + " order by [" + columns.first() + ']', Db::engine(db)));
        const TTableMarks& customers = marksOf(s.tables, kCustomers);
        TTableMarks& marks = s.tables[table];
        const int orderColumn = table == kItems ? at("BrevantaID") : at("OrderID");
        while (q.next()) {
            const qint64 key = q.integer(0);
            TRowMark mark;
            mark.fingerprint = q.fingerprint(int(columns.size()));
            const auto number = [&q](int column) { return q.integer(column); };
            if (table == kCustomers) {
                mark.label = customerLabel(q.text(at("FullName")), q.text(at("CompanyName")));
            } else if (table == kOrders) {
                mark.order = key;
                const qint64 customer = number(at("CustomerID"));
                s.orderCustomer.insert(key, customer);
                mark.label = orderLabel(q.text(at("InternalOrderNo")), q.text(at("CustomerOrderNo")),
                                        customers.value(customer).label);
                if (const qint64 chart = number(at("MasterStatesID")))
                    chartOrder.insert(chart, key);
            } else if (table == kItems) {
                mark.order = number(orderColumn);
                s.itemProduct.insert(key, number(at("ProductID")));
                if (const qint64 chart = number(at("StatesID")); chart && !chartOrder.contains(chart))
                    chartOrder.insert(chart, mark.order);
            } else if (table == kProducts) {
                mark.label = productLabel(q.text(at("ProductCategory")), q.text(at("ProductModel")));
                s.productChart.insert(key, number(at("DefaultStateID")));
            } else if (table == kCharts) {
                mark.order = chartOrder.value(key);
            } else if (orderColumn >= 0) {
                mark.order = number(orderColumn);
            }
            marks.insert(key, mark);
        }
    }
    return s;
}

QList<qint64> sortedKeys(const TTableMarks& marks)
{
    QList<qint64> keys = marks.keys();
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The rows of each order, by key.
QHash<qint64, QList<qint64>> rowsByOrder(const TTableMarks& marks)
{
    QHash<qint64, QList<qint64>> rows;
    for (const qint64 key : sortedKeys(marks))
        if (const qint64 order = marks.value(key).order)
            rows[order].append(key);
    return rows;
}

QString plural(int n, const QString& one, const QString& many)
{
    return n == 1 ? one : many.arg(n);
}

enum class TOnServer { AsAtFallback, Changed, Gone };

// Copies the changes on the server's connection within the caller's transaction.
class TCopier
{
public:
    TCopier(const QSqlDatabase& file, const QSqlDatabase& server, const TBaseline& baseline,
            const TSnapshot& fileNow)
        : m_file(file), m_server(server), m_base(baseline), m_now(fileNow),
          m_lock(Db::engine(server) == TDbEngine::PostgreSQL ? QStringLiteral(" for update") : QString())
    {
        for (const QString& table : {kItems, kMemos}) {
            m_nowRows.insert(table, rowsByOrder(now(table)));
            m_baseRows.insert(table, rowsByOrder(base(table)));
        }
        m_nowRows.insert(kCharts, rowsByOrder(now(kCharts)));
        m_baseRows.insert(kCharts, rowsByOrder(base(kCharts)));
    }

    TCopyResult result;

    void changedCustomer(const TChange& change)
    {
        QSqlRecord onServer;
        const TOnServer state = compare(kCustomers, change.key, &onServer);
        if (state != TOnServer::AsAtFallback) {
            refuse(change, state);
            return;
        }
        const int version = versionOf(onServer);
        update(kCustomers, change.key, fileRow(kCustomers, change.key),
               {{QStringLiteral("RowVersion"), version + 1}}, version);
        m_customers.insert(change.key, change.key);
        result.copied << change.text;
    }

    void changedProduct(const TChange& change)
    {
        const qint64 key = change.key;
        const qint64 chart = m_now.productChart.value(key);
        const bool rowChanged =
            base(kProducts).value(key).fingerprint != now(kProducts).value(key).fingerprint;
        const bool chartNew = chart && !base(kCharts).contains(chart);
        const bool chartChanged =
            chart && !chartNew &&
            base(kCharts).value(chart).fingerprint != now(kCharts).value(chart).fingerprint;
        QSqlRecord onServer;
        TOnServer state = compare(kProducts, key, &onServer);
        if (state == TOnServer::AsAtFallback && chartChanged)
            state = compare(kCharts, chart);
        if (state != TOnServer::AsAtFallback) {
            refuse(change, state);
            return;
        }
        if (chartChanged)
            update(kCharts, chart, fileRow(kCharts, chart));
        if (rowChanged || chartNew) {
            const int version = versionOf(onServer);
            update(kProducts, key, fileRow(kProducts, key),
                   {{QStringLiteral("DefaultStateID"), chartNew ? copyChart(chart) : chart},
                    {QStringLiteral("RowVersion"), version + 1}},
                   version);
        }
        m_products.insert(key, key);
        result.copied << change.text;
    }

    void newOrder(const TChange& change)
    {
        const QSqlRecord order = fileRow(kOrders, change.key);
        if (order.isEmpty())
            return;
        const qint64 fileCustomer = order.value(QStringLiteral("CustomerID")).toLongLong();
        if (!now(kCustomers).contains(fileCustomer)) {
            result.notCopied << change.text + QStringLiteral(": its customer is not in the file");
            return;
        }
        QString number = order.value(QStringLiteral("InternalOrderNo")).toString();
        if (!number.isEmpty() && numberTaken(number)) {
            const QString fresh = NextFreeInternalOrderNo(m_server, number);
            result.renumbered << now(kOrders).value(change.key).label + QStringLiteral(" is now ") + fresh;
            number = fresh;
        }
        const qint64 id = insert(kOrders, order,
                                 {{QStringLiteral("CustomerID"), customerFor(fileCustomer)},
                                  {QStringLiteral("MasterStatesID"),
                                   copyChart(order.value(QStringLiteral("MasterStatesID")).toLongLong())},
                                  {QStringLiteral("InternalOrderNo"), number},
                                  {QStringLiteral("RowVersion"), 0}});
        for (const qint64 item : m_nowRows.value(kItems).value(change.key)) {
            const QSqlRecord row = fileRow(kItems, item);
            insert(kItems, row,
                   {{QStringLiteral("BrevantaID"), id},
                    {QStringLiteral("ProductID"),
                     productFor(row.value(QStringLiteral("ProductID")).toLongLong())},
                    {QStringLiteral("StatesID"),
                     copyChart(row.value(QStringLiteral("StatesID")).toLongLong())}});
        }
        for (const qint64 memo : m_nowRows.value(kMemos).value(change.key))
            insert(kMemos, fileRow(kMemos, memo), {{QStringLiteral("OrderID"), id}});
        result.copied << change.text;
    }

    void changedOrder(const TChange& change)
    {
        const qint64 order = change.key;
        struct TPlan
        {
            QString table;
            QList<qint64> added, changed, gone;
        };
        QVector<TPlan> plans;
        for (const QString& table : {kCharts, kItems, kMemos}) {
            TPlan plan{table, {}, {}, {}};
            const QList<qint64> before = m_baseRows.value(table).value(order);
            for (const qint64 key : m_nowRows.value(table).value(order)) {
                if (!before.contains(key))
                    plan.added << key;
                else if (base(table).value(key).fingerprint != now(table).value(key).fingerprint)
                    plan.changed << key;
            }
            for (const qint64 key : before)
                if (!now(table).contains(key))
                    plan.gone << key;
            plans << plan;
        }
        // Every row the file changed or deleted must be on the server as the file had it, and so must
        // the order itself.
        QSqlRecord onServer;
        TOnServer state = compare(kOrders, order, &onServer);
        for (const TPlan& plan : plans) {
            for (const qint64 key : plan.changed)
                if (state == TOnServer::AsAtFallback)
                    state = compare(plan.table, key);
            for (const qint64 key : plan.gone)
                if (state == TOnServer::AsAtFallback && compare(plan.table, key) == TOnServer::Changed)
                    state = TOnServer::Changed;
        }
        if (state != TOnServer::AsAtFallback) {
            refuse(change, state);
            return;
        }
        const TPlan& charts = plans.at(0);
        const TPlan& items = plans.at(1);
        const TPlan& memos = plans.at(2);
        for (const qint64 key : charts.changed)
            update(kCharts, key, fileRow(kCharts, key));
        if (base(kOrders).value(order).fingerprint != now(kOrders).value(order).fingerprint) {
            const QSqlRecord row = fileRow(kOrders, order);
            const int version = versionOf(onServer);
            update(kOrders, order, row,
                   {{QStringLiteral("CustomerID"),
                     customerFor(row.value(QStringLiteral("CustomerID")).toLongLong())},
                    {QStringLiteral("MasterStatesID"),
                     chartFor(row.value(QStringLiteral("MasterStatesID")).toLongLong())},
                    {QStringLiteral("RowVersion"), version + 1}},
                   version);
        }
        const auto itemLinks = [this](const QSqlRecord& row) {
            return QHash<QString, QVariant>{
                {QStringLiteral("ProductID"),
                 productFor(row.value(QStringLiteral("ProductID")).toLongLong())},
                {QStringLiteral("StatesID"), chartFor(row.value(QStringLiteral("StatesID")).toLongLong())}};
        };
        for (const qint64 key : items.added) {
            const QSqlRecord row = fileRow(kItems, key);
            QHash<QString, QVariant> links = itemLinks(row);
            links.insert(QStringLiteral("BrevantaID"), order);
            insert(kItems, row, links);
        }
        for (const qint64 key : items.changed) {
            const QSqlRecord row = fileRow(kItems, key);
            update(kItems, key, row, itemLinks(row));
        }
        for (const qint64 key : items.gone)
            remove(kItems, key);
        for (const qint64 key : memos.added)
            insert(kMemos, fileRow(kMemos, key), {{QStringLiteral("OrderID"), order}});
        for (const qint64 key : memos.changed)
            update(kMemos, key, fileRow(kMemos, key));
        for (const qint64 key : memos.gone)
            remove(kMemos, key);
        // A chart goes only when nothing on the server uses it any more.
        for (const qint64 key : charts.gone)
            if (!chartInUse(key))
                remove(kCharts, key);
        result.copied << change.text;
    }

    void newCustomer(const TChange& change)
    {
        bool existed = false;
        customerFor(change.key, &existed);
        result.copied << change.text + (existed ? QStringLiteral(" (the server had this customer already)")
                                                : QString());
    }

    void newProduct(const TChange& change)
    {
        bool existed = false;
        productFor(change.key, &existed);
        result.copied << change.text +
                             (existed ? QStringLiteral(" (the server had this product already)") : QString());
    }

private:
    const TTableMarks& base(const QString& table) const { return marksOf(m_base.tables, table); }
    const TTableMarks& now(const QString& table) const { return marksOf(m_now.tables, table); }

    QSqlRecord rowOn(const QSqlDatabase& db, const QString& table, qint64 key,
                     const QString& lock = QString()) const
    {
        QSqlQuery q =
            Db::execOn(db, selectColumns(table) + " where [" + keyColumn(table) + "] = :p_key" + lock,
                       {{QStringLiteral("p_key"), key}});
        return q.next() ? q.record() : QSqlRecord();
    }
    QSqlRecord fileRow(const QString& table, qint64 key) const { return rowOn(m_file, table, key); }

    // The server's row against the file's row at the fallback; held until the copy ends.
    TOnServer compare(const QString& table, qint64 key, QSqlRecord* row = nullptr) const
    {
        const QSqlRecord onServer = rowOn(m_server, table, key, m_lock);
        if (row)
            *row = onServer;
        if (onServer.isEmpty())
            return TOnServer::Gone;
        const auto was = base(table).constFind(key);
        return was != base(table).cend() && fingerprint(onServer) == was->fingerprint
                   ? TOnServer::AsAtFallback
                   : TOnServer::Changed;
    }

    static int versionOf(const QSqlRecord& row) { return row.value(QStringLiteral("RowVersion")).toInt(); }

    void refuse(const TChange& change, TOnServer state)
    {
        result.notCopied << change.text + (state == TOnServer::Gone
                                               ? QStringLiteral(": deleted on the server meanwhile")
                                               : QStringLiteral(": changed on the server meanwhile"));
    }

    // A value the file holds as NULL: an empty text in a text column (which the find statements compare
    // with "="), NULL in any other, which the server would not take as an empty text.
    QVariant nullFor(const QString& table, const QString& column)
    {
        auto fields = m_fields.constFind(table);
        if (fields == m_fields.cend())
            fields = m_fields.insert(
                table,
                m_server.record(Db::engine(m_server) == TDbEngine::PostgreSQL ? table.toLower() : table));
        return fields->field(column).metaType().id() == QMetaType::QString ? QVariant(QString(""))
                                                                           : QVariant();
    }

    TParams values(const QString& table, const QSqlRecord& row, const QHash<QString, QVariant>& links)
    {
        TParams params;
        const QStringList columns = Schema::columns(table);
        for (int i = 1; i < columns.size(); ++i) {
            const QString& column = columns.at(i);
            const QVariant value = links.contains(column) ? links.value(column) : row.value(i);
            params.append({column, value.isNull() ? nullFor(table, column) : value});
        }
        return params;
    }

    qint64 insert(const QString& table, const QSqlRecord& row, const QHash<QString, QVariant>& links = {})
    {
        return Db::insertOn(m_server, table, values(table, row, links));
    }

    // Writes the file's row over the server's; with a version, only over the row of that version.
    void update(const QString& table, qint64 key, const QSqlRecord& row,
                const QHash<QString, QVariant>& links = {}, int version = -1)
    {
        QStringList sets;
        TParams params;
        for (const auto& [column, value] : values(table, row, links)) {
            sets << '[' + column + "] = :p_" + column;
            params.append({QStringLiteral("p_") + column, value});
        }
        params.append({QStringLiteral("p_key"), key});
        QString sql = "update " + table + " set " + sets.join(QStringLiteral(", ")) + " where [" +
                      keyColumn(table) + "] = :p_key";
        if (version >= 0) {
            sql += QStringLiteral(" and coalesce([RowVersion], 0) = :p_version");
            params.append({QStringLiteral("p_version"), version});
        }
        if (Db::execOn(m_server, sql, params).numRowsAffected() != 1)
            throw DbError(
                QStringLiteral("the %1 row %2 changed while it was being copied").arg(table).arg(key));
    }

    void remove(const QString& table, qint64 key)
    {
        Db::execOn(m_server, "delete from " + table + " where [" + keyColumn(table) + "] = :p_key",
                   {{QStringLiteral("p_key"), key}});
    }

    bool chartInUse(qint64 chart) const
    {
        QSqlQuery q =
            Db::execOn(m_server,
                       QStringLiteral("select count(*) from Brevanta where MasterStatesID = :p_id union all "
                                      "select count(*) from OrderItems where StatesID = :p_id union all "
                                      "select count(*) from Products where DefaultStateID = :p_id"),
                       {{QStringLiteral("p_id"), chart}});
        while (q.next())
            if (q.value(0).toLongLong() > 0)
                return true;
        return false;
    }

    bool numberTaken(const QString& number) const
    {
        QSqlQuery q = Db::execOn(
            m_server, QStringLiteral("select count(*) from Brevanta where InternalOrderNo = :p_no"),
            {{QStringLiteral("p_no"), number}});
        return q.next() && q.value(0).toLongLong() > 0;
    }

    // The server's row for a row of the file: the same key where the server holds the same record (as
    // at the fallback, or by its name); else the first with all the identifying columns alike; else a
    // copy.
    qint64 counterpart(const QString& table, qint64 fileKey, const QStringList& identity,
                       QHash<qint64, qint64>& map,
                       const std::function<QHash<QString, QVariant>(const QSqlRecord&)>& links, bool* existed)
    {
        if (existed)
            *existed = true;
        if (fileKey == 0)
            return 0;
        if (map.contains(fileKey))
            return map.value(fileKey);
        const QSqlRecord row = fileRow(table, fileKey);
        if (row.isEmpty())
            return 0;
        // The same key names the same record when the name matches (the first two columns): an address
        // changed on either side does not make it another customer.
        const auto sameIdentity = [&](const QSqlRecord& other) {
            for (const QString& column : identity.mid(0, 2))
                if (other.value(column).toString() != row.value(column).toString())
                    return false;
            return true;
        };
        if (base(table).contains(fileKey)) {
            QSqlRecord onServer;
            const TOnServer state = compare(table, fileKey, &onServer);
            if (state == TOnServer::AsAtFallback || (state == TOnServer::Changed && sameIdentity(onServer))) {
                map.insert(fileKey, fileKey);
                return fileKey;
            }
        }
        QStringList where;
        TParams params;
        for (const QString& column : identity) {
            where << '[' + column + "] = :p_" + column;
            params.append({QStringLiteral("p_") + column, row.value(column).toString()});
        }
        QSqlQuery found =
            Db::execOn(m_server,
                       "select [" + keyColumn(table) + "] from " + table + " where " +
                           where.join(QStringLiteral(" and ")) + " order by [" + keyColumn(table) + ']',
                       params);
        qint64 key = found.next() ? found.value(0).toLongLong() : 0;
        if (!key) {
            if (existed)
                *existed = false;
            QHash<QString, QVariant> own = links(row);
            own.insert(QStringLiteral("RowVersion"), 0);
            key = insert(table, row, own);
        }
        map.insert(fileKey, key);
        return key;
    }

    qint64 customerFor(qint64 fileKey, bool* existed = nullptr)
    {
        return counterpart(
            kCustomers, fileKey,
            {QStringLiteral("FullName"), QStringLiteral("CompanyName"), QStringLiteral("EmailAddress")},
            m_customers, [](const QSqlRecord&) { return QHash<QString, QVariant>(); }, existed);
    }

    qint64 productFor(qint64 fileKey, bool* existed = nullptr)
    {
        return counterpart(
            kProducts, fileKey, {QStringLiteral("ProductCategory"), QStringLiteral("ProductModel")},
            m_products,
            [this](const QSqlRecord& row) {
                return QHash<QString, QVariant>{
                    {QStringLiteral("DefaultStateID"),
                     copyChart(row.value(QStringLiteral("DefaultStateID")).toLongLong())}};
            },
            existed);
    }

    // A chart of the file as a new chart on the server, once however many rows use it.
    qint64 copyChart(qint64 fileKey)
    {
        if (fileKey == 0)
            return 0;
        if (m_charts.contains(fileKey))
            return m_charts.value(fileKey);
        const QSqlRecord row = fileRow(kCharts, fileKey);
        const qint64 key = row.isEmpty() ? 0 : insert(kCharts, row);
        m_charts.insert(fileKey, key);
        return key;
    }

    // A chart of an order the server holds as the file had it: a chart that was there at the fallback
    // is the server's of the same key; one made since is copied.
    qint64 chartFor(qint64 fileKey) { return base(kCharts).contains(fileKey) ? fileKey : copyChart(fileKey); }

    QSqlDatabase m_file;
    QSqlDatabase m_server;
    const TBaseline& m_base;
    const TSnapshot& m_now;
    const QString m_lock;
    QHash<QString, QHash<qint64, QList<qint64>>> m_nowRows, m_baseRows;
    QHash<qint64, qint64> m_customers, m_products, m_charts; // the file's key -> the server's
    QHash<QString, QSqlRecord> m_fields;                     // the server's columns of each table
};

} // namespace

TBaseline TakeBaseline(const QSqlDatabase& file, const QString& server)
{
    TBaseline baseline;
    baseline.server = server;
    baseline.tables = readSnapshot(file).tables;
    return baseline;
}

QString BaselineFile()
{
    return ProgramDir::file(QStringLiteral("PellomarBrevantaLite.fallback"));
}

bool SaveBaseline(const TBaseline& baseline, QString* error)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << kMagic << kFormat << baseline.server << qint32(baseline.tables.size());
        for (auto table = baseline.tables.cbegin(); table != baseline.tables.cend(); ++table) {
            out << table.key() << qint32(table->size());
            for (auto row = table->cbegin(); row != table->cend(); ++row)
                out << row.key() << row->fingerprint << row->order << row->label;
        }
    }
    return AtomicFiles::WriteFile(BaselineFile(), bytes, error);
}

std::optional<TBaseline> LoadBaseline(QString* error)
{
    QFile file(BaselineFile());
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    qint32 format = 0, tables = 0;
    TBaseline baseline;
    in >> magic >> format;
    if (magic != kMagic || format != kFormat) {
        *error =
            QStringLiteral("%1 is not a record this version of the program can read").arg(BaselineFile());
        return std::nullopt;
    }
    in >> baseline.server >> tables;
    for (qint32 t = 0; t < tables && in.status() == QDataStream::Ok; ++t) {
        QString name;
        qint32 rows = 0;
        in >> name >> rows;
        TTableMarks& marks = baseline.tables[name];
        for (qint32 r = 0; r < rows && in.status() == QDataStream::Ok; ++r) {
            qint64 key = 0;
            TRowMark mark;
            in >> key >> mark.fingerprint >> mark.order >> mark.label;
            marks.insert(key, mark);
        }
    }
    if (in.status() != QDataStream::Ok) {
        *error = QStringLiteral("%1 is damaged").arg(BaselineFile());
        return std::nullopt;
    }
    return baseline;
}

void ForgetBaseline()
{
    QFile::remove(BaselineFile());
}

bool TChanges::copiable() const
{
    return std::any_of(changes.cbegin(), changes.cend(),
                       [](const TChange& c) { return c.kind < TKind::DeletedOrder; });
}

QStringList TChanges::lines(bool copiable) const
{
    QStringList lines;
    for (const TChange& c : changes)
        if ((c.kind < TKind::DeletedOrder) == copiable)
            lines << c.text;
    return lines;
}

TChanges FindChanges(const QSqlDatabase& file, const TBaseline& baseline)
{
    const auto snapshot = std::make_shared<const TSnapshot>(readSnapshot(file));
    const TSnapshot& now = *snapshot;
    const auto before = [&baseline](const QString& table) -> const TTableMarks& {
        return marksOf(baseline.tables, table);
    };
    const auto after = [&now](const QString& table) -> const TTableMarks& {
        return marksOf(now.tables, table);
    };
    const auto differs = [&](const QString& table, qint64 key) {
        return before(table).value(key).fingerprint != after(table).value(key).fingerprint;
    };

    // What changed of each order the file had then and has now.
    QMap<qint64, QStringList> orderParts;
    QSet<qint64> looseCharts; // charts of no order changed or made since
    const auto note = [&](qint64 order, const QString& part) {
        if (order == 0 || !before(kOrders).contains(order) || !after(kOrders).contains(order))
            return;
        QStringList& parts = orderParts[order];
        if (!parts.contains(part))
            parts << part;
    };
    const std::pair<QString, QString> parts[] = {{kOrders, QStringLiteral("details")},
                                                 {kItems, QStringLiteral("items")},
                                                 {kCharts, QStringLiteral("stages")},
                                                 {kMemos, QStringLiteral("memos")}};
    for (const auto& [table, part] : parts) {
        for (auto row = after(table).cbegin(); row != after(table).cend(); ++row) {
            const auto was = before(table).constFind(row.key());
            if (was != before(table).cend() && was->fingerprint == row->fingerprint &&
                was->order == row->order)
                continue;
            note(row->order, part);
            if (was != before(table).cend())
                note(was->order, part);
            if (table == kCharts && row->order == 0)
                looseCharts.insert(row.key());
        }
        for (auto row = before(table).cbegin(); row != before(table).cend(); ++row)
            if (!after(table).contains(row.key()))
                note(row->order, part);
    }

    TChanges result;
    result.file = snapshot;
    const auto add = [&result](TKind kind, qint64 key, const QString& text) {
        result.changes.append(TChange{kind, key, text});
    };
    QSet<qint64> copiedOrders;
    for (const qint64 key : sortedKeys(after(kOrders)))
        if (!before(kOrders).contains(key)) {
            add(TKind::NewOrder, key, QStringLiteral("New order ") + after(kOrders).value(key).label);
            copiedOrders.insert(key);
        }
    for (auto order = orderParts.cbegin(); order != orderParts.cend(); ++order) {
        add(TKind::ChangedOrder, order.key(),
            QStringLiteral("Changed order %1 (%2)")
                .arg(after(kOrders).value(order.key()).label, order->join(QStringLiteral(", "))));
        copiedOrders.insert(order.key());
    }
    // Customers and products new since go with the orders that use them.
    QSet<qint64> usedCustomers, usedProducts;
    for (const qint64 order : copiedOrders)
        usedCustomers.insert(now.orderCustomer.value(order));
    for (auto item = after(kItems).cbegin(); item != after(kItems).cend(); ++item)
        if (copiedOrders.contains(item->order))
            usedProducts.insert(now.itemProduct.value(item.key()));

    for (const qint64 key : sortedKeys(after(kCustomers))) {
        const QString& label = after(kCustomers).value(key).label;
        if (!before(kCustomers).contains(key)) {
            if (!usedCustomers.contains(key))
                add(TKind::NewCustomer, key, QStringLiteral("New customer ") + label);
        } else if (differs(kCustomers, key)) {
            add(TKind::ChangedCustomer, key, QStringLiteral("Changed customer ") + label);
        }
    }
    for (const qint64 key : sortedKeys(after(kProducts))) {
        const QString& label = after(kProducts).value(key).label;
        if (!before(kProducts).contains(key)) {
            if (!usedProducts.contains(key))
                add(TKind::NewProduct, key, QStringLiteral("New product ") + label);
        } else if (differs(kProducts, key) || looseCharts.contains(now.productChart.value(key))) {
            add(TKind::ChangedProduct, key, QStringLiteral("Changed product ") + label);
        }
    }

    const std::tuple<QString, TKind, QString> deletions[] = {
        {kOrders, TKind::DeletedOrder, QStringLiteral("Order %1 was deleted on this computer only")},
        {kCustomers, TKind::DeletedCustomer, QStringLiteral("Customer %1 was deleted on this computer only")},
        {kProducts, TKind::DeletedProduct, QStringLiteral("Product %1 was deleted on this computer only")}};
    for (const auto& [table, kind, text] : deletions)
        for (const qint64 key : sortedKeys(before(table)))
            if (!after(table).contains(key))
                add(kind, key, text.arg(before(table).value(key).label));

    // The e-mail log stays with the computer that sent the messages.
    const auto added = [&](const QString& table) {
        int n = 0;
        for (auto row = after(table).cbegin(); row != after(table).cend(); ++row)
            n += before(table).contains(row.key()) ? 0 : 1;
        return n;
    };
    const int sent = added(QStringLiteral("EmailStore"));
    const int failed = added(QStringLiteral("EmailFailures"));
    if (sent + failed > 0) {
        QStringList what;
        if (sent)
            what << plural(sent, QStringLiteral("1 e-mail sent"), QStringLiteral("%1 e-mails sent"));
        if (failed)
            what << plural(failed, QStringLiteral("1 e-mail that could not be sent"),
                           QStringLiteral("%1 e-mails that could not be sent"));
        add(TKind::Other, 0,
            what.join(QStringLiteral(" and ")) +
                QStringLiteral(": they stay in the e-mail log of this computer"));
    }
    return result;
}

TCopyResult CopyChanges(const QSqlDatabase& file, const QSqlDatabase& server, const TBaseline& baseline,
                        const TChanges& changes)
{
    QSqlDatabase target = server;
    DatabaseCopy::TTargetTransaction transaction(target);
    const TSnapshot now = changes.file ? *changes.file : readSnapshot(file);
    TCopier copier(file, server, baseline, now);
    // The customers and products the orders use first, so the orders find them as stored.
    for (const TKind kind : {TKind::ChangedCustomer, TKind::ChangedProduct, TKind::NewOrder,
                             TKind::ChangedOrder, TKind::NewCustomer, TKind::NewProduct, TKind::DeletedOrder,
                             TKind::DeletedCustomer, TKind::DeletedProduct, TKind::Other})
        for (const TChange& change : changes.changes) {
            if (change.kind != kind)
                continue;
            switch (kind) {
            case TKind::ChangedCustomer:
                copier.changedCustomer(change);
                break;
            case TKind::ChangedProduct:
                copier.changedProduct(change);
                break;
            case TKind::NewOrder:
                copier.newOrder(change);
                break;
            case TKind::ChangedOrder:
                copier.changedOrder(change);
                break;
            case TKind::NewCustomer:
                copier.newCustomer(change);
                break;
            case TKind::NewProduct:
                copier.newProduct(change);
                break;
            default:
                copier.result.notCopied << change.text;
            }
        }
    transaction.commit();
    return copier.result;
}

QString NextFreeInternalOrderNo(const QSqlDatabase& server, const QString& taken)
{
    qsizetype end = taken.size();
    while (end > 0 && taken.at(end - 1) >= QLatin1Char('0') && taken.at(end - 1) <= QLatin1Char('9'))
        --end;
    const QString prefix = taken.left(end);
    const int width = std::max<int>(5, int(taken.size() - end));
    // "like" only narrows the rows read; the prefix is compared exactly below.
    QSqlQuery q = Db::execOn(
        server, QStringLiteral("select InternalOrderNo from Brevanta where InternalOrderNo like :p_prefix"),
        {{QStringLiteral("p_prefix"), prefix + '%'}});
    qint64 highest = 0;
    while (q.next()) {
        const QString number = q.value(0).toString();
        if (!number.startsWith(prefix) || number.size() == prefix.size())
            continue;
        bool digits = true;
        for (qsizetype i = prefix.size(); i < number.size() && digits; ++i)
            digits = number.at(i) >= QLatin1Char('0') && number.at(i) <= QLatin1Char('9');
        bool ok = false;
        const qint64 value = digits ? number.mid(prefix.size()).toLongLong(&ok) : 0;
        if (ok)
            highest = std::max(highest, value);
    }
    return prefix + QString::number(highest + 1).rightJustified(width, QLatin1Char('0'));
}

} // namespace FallbackCopy
