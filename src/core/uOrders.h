#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVector>
#include <stdexcept>
#include <utility>

// A statement failed. Each user action catches it, shows its own sentence and abandons the action.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Writes what the database driver said to standard error; message boxes never show it.
void LogDbError(const DbError& error);

// Named parameters with their values, in the order they are bound.
using TParams = QVector<std::pair<QString, QVariant>>;

// The data module: owns the connection "dbOrders" to the database file of the program directory.
class TdmOrders : public QObject
{
    Q_OBJECT
public:
    explicit TdmOrders(QObject* parent = nullptr);
    ~TdmOrders() override;

    // Opens the database, creating the file with every table when it is missing (the installer's
    // part), and makes sure the look-up indexes exist. False when it cannot be opened.
    bool Connect();
    void Disconnect();
    bool Connected() const;
    QSqlDatabase dbOrders() const;
    QString databaseFile() const;

    static QString connectionName() { return QStringLiteral("dbOrders"); }

private:
    void createSchema(QSqlDatabase& db);
};

// The single data module; set while one exists.
extern TdmOrders* dmOrders;

// The rows of one statement, read one at a time as they arrive; nothing of the result is copied.
// Columns are found by name once per statement (column), then read by position: NULL reads as empty
// text, 0 or false, and so does a position of -1 (a column the statement does not have).
class TCursor
{
public:
    // Prepares, binds and runs the statement; throws DbError on failure.
    explicit TCursor(const QString& sql, const TParams& params = {});
    // Moves to the next row; false after the last. Throws DbError when a row cannot be read.
    bool next();
    // The position of the first column of that name (the order's CustomerID before the customer's).
    int column(const QString& name) const { return m_columns.indexOf(name); }
    QString text(int column) const;
    int integer(int column) const;
    double number(int column) const;
    bool boolean(int column) const;

private:
    QSqlQuery m_query;
    QSqlRecord m_columns;
};

namespace Db {
QSqlDatabase database();
// Prepares, binds and runs a statement; throws DbError on failure.
QSqlQuery exec(const QString& sql, const TParams& params = {});
// The single number a count statement answers.
int count(const QString& sql, const TParams& params = {});
// Inserts a row and returns the key the database gave it.
int insert(const QString& table, const TParams& values);
// Sets columns of the row with the given key; returns the number of rows changed.
int update(const QString& table, const QString& keyColumn, int key, const TParams& values);
// Cuts a text to the 255 characters a text column holds.
QString cut255(const QString& text);

// All or nothing for a multi-step store: rolls back unless committed.
class Transaction
{
public:
    Transaction();
    ~Transaction();
    void commit();

private:
    bool m_active = false;
};
} // namespace Db

// The statements of the data module, in the database's dialect.
namespace Queries {
QString
qryOrderDetails(const QString& orderLine = QStringLiteral("order by Brevanta.OrderCreationDate Desc"));
QString qryOrderDetailsByOrderID(
    const QString& orderLine = QStringLiteral("order by Brevanta.OrderCreationDate Desc"));
extern const QString qryOrderItems;
// The items of every order with their products, by order and item key; and how many orders the
// orders query lists.
extern const QString qryAllOrderItems;
extern const QString qryOrderCount;
extern const QString qryOrderUpdate;
extern const QString qryStateUpdate;
extern const QString qryCompanies;
extern const QString qryFullNames;
extern const QString qryExtraFields;
extern const QString qryProductCategory;
extern const QString qryProductModels;
extern const QString qryProductExtraFields;
extern const QString qryFindExistingCustomer;
extern const QString qryIsCustomerUsed;
extern const QString qryIsProductUsed;
extern const QString qryFindNewCustomer;
extern const QString qryFindNewProduct;
extern const QString qryFindNewState;
extern const QString qryFindNewOrder;
extern const QString qryFindNewOrderItem;
extern const QString qryFindNewTask;
extern const QString qryDeleteCustomerOrder;
extern const QString qryDeleteState;
extern const QString qryDeleteOrderItem;
extern const QString qryDeleteCustomer;
extern const QString qryDeleteProduct;
extern const QString qryDeleteTask;
extern const QString qryCustomerFieldLookup;
extern const QString qryProductFieldLookup;
extern const QString qryArchive;
extern const QString qryArchiveOrderItems;
extern const QString qryArchiveOrderTasks;
extern const QString qryArchiveCustomers;
extern const QString qryArchiveProducts;
} // namespace Queries

// Column lists of the tables, in declaration order (without the key unless named).
namespace Schema {
QStringList tableNames();
QStringList columns(const QString& table); // every column, key first
} // namespace Schema
