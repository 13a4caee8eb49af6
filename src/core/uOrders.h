#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

class QThread;
class QSqlDriver;
class TNoticeLink;

// A statement failed. Each user action catches it, shows its own sentence and abandons the action.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// A store met another PC's change (the order was deleted meanwhile, say) and wrote nothing; what()
// is the sentence for the user.
class TCollision : public DbError
{
public:
    enum class TRowKind { Order, Customer, Product };
    explicit TCollision(const QString& sentence, TRowKind kind = TRowKind::Order)
        : DbError(sentence), Kind(kind)
    {}
    QString UserMessage() const { return QString::fromStdString(what()); }
    TRowKind Kind;
    static TCollision OrderDeleted();
    static TCollision OrderChanged();
    static TCollision CustomerChanged();
    static TCollision CustomerDeleted();
    static TCollision ProductChanged();
    static TCollision ProductDeleted();
};

// The server does not answer (stopped, restarting, out of reach); nothing was written.
class TServerAway : public DbError
{
public:
    TServerAway();
    static QString Sentence();
};

// Writes what the database driver said to standard error; message boxes never show it.
void LogDbError(const DbError& error);

struct sqlite3;

// Named parameters with their values, in the order they are bound.
using TParams = QVector<std::pair<QString, QVariant>>;

enum class TDbEngine { SQLite, PostgreSQL };

// How the link to a server is secured: as the client library does by default (encrypted when the
// server offers it), always encrypted, or encrypted with the server's certificate checked against a
// certificate authority and the server's name. The numbers are those of the settings file.
enum class TDbLink { Default = 0, Encrypted = 1, Verified = 2 };

// Where the orders live: the SQLite file of the program directory, or a database on a PostgreSQL
// server shared by several PCs.
struct TDatabaseTarget
{
    TDbEngine Engine = TDbEngine::SQLite;
    QString Host = QStringLiteral("localhost");
    int Port = 5432;
    QString Name = QStringLiteral("pellomar");
    QString User;
    QString Password; // never written to the settings file
    TDbLink Link = TDbLink::Default;
    QString CaFile; // the certificate authority a verified link checks the server against
    bool server() const { return Engine == TDbEngine::PostgreSQL; }
    // "the database pellomar on server:5432", for messages.
    QString describe() const;
};

// The data module: owns the connection "dbOrders" to the database file of the program directory or
// to the configured server.
class TdmOrders : public QObject
{
    Q_OBJECT
public:
    explicit TdmOrders(QObject* parent = nullptr);
    ~TdmOrders() override;

    // Opens the database, creating every missing table and index (on a new file, the installer's
    // part). False when it cannot be opened; LastError then says why.
    bool Connect();
    void Disconnect();
    bool Connected() const;
    QSqlDatabase dbOrders() const;
    QString databaseFile() const;
    // The database Connect opens: the settings' choice unless set here.
    const TDatabaseTarget& Target() const { return m_target; }
    // Sets both the database to open and the one chosen.
    void SetTarget(const TDatabaseTarget& target) { m_target = m_chosen = target; }
    // The database the settings choose; another is in use after the server did not answer at start.
    const TDatabaseTarget& Chosen() const { return m_chosen; }
    void SetChosen(const TDatabaseTarget& chosen) { m_chosen = chosen; }
    // Opens the file for this session, the server staying the choice.
    void UseFileForNow() { m_target = TDatabaseTarget(); }
    bool UsingChosen() const;
    QString LastError() const { return m_lastError; }

    // A server connection that stopped answering (a restart, the network): until it answers again
    // every statement fails with TServerAway. It is tried again every few seconds, and at once when a
    // statement needs it.
    bool ServerAway() const { return m_away; }
    // Opens the lost connection again; true once the server answers.
    bool Reconnect();
    // A statement met a lost connection.
    void NoteConnectionLost();
    static int RetryIntervalMs();

    static QString connectionName() { return QStringLiteral("dbOrders"); }
    // Opens a connection of that name to the target (without the schema); false with the reason.
    static bool Open(const TDatabaseTarget& target, const QString& name, QString* error);
    // Creates every missing table and index on an open connection; throws DbError.
    static void CreateSchema(QSqlDatabase& db);
    // Listens on the notice channel again after the connection was opened again.
    static void ListenAgain(QSqlDatabase& db);
    // Starts work in a thread of its own on a second connection to the same database (not open when
    // none could be opened; closed after the work); the caller waits for the thread returned. On a
    // server the first call after Connect gets a connection opened beside the main one while that
    // opened: the work itself only ever runs after the schema was checked.
    std::unique_ptr<QThread> RunOnSecondConnection(std::function<void(QSqlDatabase&)> work);

    // Opening a server connection costs round trips of its own: the program starts opening its
    // connection to the configured server in the background while its window is built, and beside it
    // a link of the client library's own that reads the first load's statements (firstReads, each one
    // cursor's text) and then listens for the other PCs' changes. The first Connect takes both (and
    // the data module its target). DropOpenedAhead closes what was not taken. Nothing is opened ahead
    // for a file.
    static void OpenAhead(const QVector<QStringList>& firstReads = {});
    static void DropOpenedAhead();

    // Listens for the other PCs' changes (on a server): on the link opened at the start while it lasts,
    // else on the connection. From the first call on they are told by notice.
    bool Listen();
    bool Listening() const;
    // After a Connect that took the first load from the link, the connection may still be opening:
    // waits for it (done before any statement runs on it).
    void FinishOpening() const;

signals:
    // A change notice from the server; own when this program's connection stored it.
    void notice(const QString& payload, bool own);
    // Connect made the connection anew (the old one, with what listened on it, is gone).
    void opened();
    // The server stopped answering; it answers again (what listened on the connection must listen again).
    void serverAway();
    void serverBack();

private:
    TDatabaseTarget m_target;
    TDatabaseTarget m_chosen;
    QString m_lastError;
    bool m_away = false;
    QTimer* m_retry = nullptr;
    struct TSecondLink;
    std::unique_ptr<TSecondLink> m_second; // opened at Connect on a server, waiting for its work
    void dropSecondLink();
    std::unique_ptr<TNoticeLink> m_listen; // the link opened at the start, listening
    mutable int m_ownBackend = 0;          // the server's process of the connection, once asked
    int ownBackend() const;
    QPointer<QSqlDriver> m_forwarded;      // the driver whose notices are told as this module's
    void listenOnDriver(QSqlDatabase& db);
    void forwardNotices(QSqlDatabase& db);
    struct TOpenedAhead;
    mutable std::unique_ptr<TOpenedAhead> m_opening; // the connection taken while it still opens
    static std::unique_ptr<TOpenedAhead>& openedAhead();
    // What is being opened ahead for this target; null when nothing is.
    static std::unique_ptr<TOpenedAhead> takeOpenedAhead(const TDatabaseTarget& target);
};

// The database the settings choose: the environment's PELLOMAR_DATABASE
// ("postgresql://user:password@host:port/name") when set, else the [Database] section of the
// settings file, with the server password from the keychain.
TDatabaseTarget ConfiguredDatabaseTarget();

// The single data module; set while one exists.
extern TdmOrders* dmOrders;

// A statement with its values, as TCursor and Db::exec take them.
struct TStatement
{
    QString sql;
    TParams params;
};

// The rows of a statement read before a cursor asked for them, as the cursor would read them; next:
// those of the statement after it in the same text.
struct TKeptRows
{
    virtual ~TKeptRows() = default;
    virtual int size() const = 0;
    virtual QVariant value(int row, int column) const = 0;
    QSqlRecord columns;
    std::shared_ptr<const TKeptRows> next;
};

// The rows of one statement, read one at a time as they arrive; nothing of the result is copied.
// Columns are found by name once per statement (column), then read by position: NULL reads as empty
// text, 0 or false, and so does a position of -1 (a column the statement does not have).
class TCursor
{
public:
    // Prepares, binds and runs the statement; throws DbError on failure.
    // A statement read ahead (Db::ReadAhead) reads the rows kept.
    explicit TCursor(const QString& sql, const TParams& params = {});
    explicit TCursor(const TStatement& statement) : TCursor(statement.sql, statement.params) {}
    // Moves to the next row; false after the last. Throws DbError when a row cannot be read.
    bool next();
    // Moves to the result of the next statement of a text that held several (the server runs them
    // in one round trip); false when there is none. Throws DbError when it failed.
    bool nextResult();
    // The number of rows where the engine has them all at once (the server), else -1.
    int size() const;
    // The position of the first column of that name (the order's CustomerID before the customer's).
    int column(const QString& name) const { return m_columns.indexOf(name); }
    QString text(int column) const;
    int integer(int column) const;
    double number(int column) const;
    bool boolean(int column) const;

private:
    QVariant value(int column) const;
    QSqlQuery m_query;
    QSqlRecord m_columns;
    std::shared_ptr<const TKeptRows> m_kept; // the rows when read ahead
    int m_at = -1;
};

namespace Db {
// Sets SQLite up for how the program uses it, before the first connection opens: each connection is
// used by one thread at a time, and nothing reads SQLite's memory statistics.
void ConfigureSQLite();
// The SQLite connection under a connection through the SQLite driver, for the few places that read or
// write many rows; null on a server, and when the driver carries a SQLite library of its own.
sqlite3* sqliteHandle(const QSqlDatabase& db);
QSqlDatabase database();
// False while the server is away and does not answer a try made now; true on a file.
bool ServerAnswers();
// Whether the orders are on a server, without waiting for a connection that is still opening.
bool OnServer();
TDbEngine engine(const QSqlDatabase& db);
// The statement in the dialect of the connection's engine: [Column] quoting and LIKE matching as
// SQLite has them. Statements are written once, for both engines.
QString dialect(const QString& sql, TDbEngine engine);
// On a server: runs the statements in one round trip and keeps their rows until the event loop runs
// again or another statement runs; a TCursor made meanwhile for one of them, with the same values,
// reads the kept rows instead of asking the server again. Nothing on a file, where a read costs no
// round trip; nothing kept when the reading fails (each then reads and fails on its own).
void ReadAhead(const QVector<TStatement>& statements);
// Rows the notice link read at the start for that text (in the server's dialect), once; null when
// there are none (on a file, after the first load, after a store, or when the reading failed).
std::shared_ptr<const TKeptRows> TakeEarlyRows(const QString& text);
// The first load is done: whatever it did not take goes.
void DropEarlyRows();
// Prepares, binds and runs a statement on another connection; throws DbError on failure.
// StatementsSent counts them, so that a test can tell how many a store takes.
QSqlQuery execOn(const QSqlDatabase& db, const QString& sql, const TParams& params = {});
qint64 StatementsSent();
// The statement with each :name replaced by text(name); names inside quotes and :: casts are left
// alone. Null when text gives null for a name, or a quote is left open.
QString ReplaceNames(const QString& sql, const std::function<QString(const QString&)>& text);
// A value as its column stores it: a text as StoredText keeps it for that column, others as they are.
QVariant columnValue(const QString& column, const QVariant& value);
// Inserts a row on a connection and returns its key (values may hold the key itself).
int insertOn(const QSqlDatabase& db, const QString& table, const TParams& values);
// The columns of a result just run, without the table each comes from (the server would be asked).
QSqlRecord columnsOf(QSqlQuery& query);
// The column names of a result as the schema spells them (a server folds them to lower case).
QStringList columnNames(const QSqlRecord& record);
// The server's triggers that tell other PCs of each change (see TChangeListener).
QStringList ChangeNoticeSchema();
// The channel they tell it on, which a server connection listens on from its opening.
QString NoticeChannel();
// Around writing many rows with their keys: the server stops telling each row and new keys are made
// past the highest written; at the end other PCs are told to reload everything.
void BeginBulkWrite(QSqlDatabase& db);
void EndBulkWrite(QSqlDatabase& db);
// Prepares, binds and runs a statement; throws DbError on failure.
QSqlQuery exec(const QString& sql, const TParams& params = {});
// The single number a count statement answers.
int count(const QString& sql, const TParams& params = {});
// Inserts a row and returns the key the database gave it.
int insert(const QString& table, const TParams& values);
// Sets columns of the row with the given key; returns the number of rows changed.
int update(const QString& table, const QString& keyColumn, int key, const TParams& values);
// Inside a transaction: holds the order's row until the transaction ends, so another PC cannot change
// or delete it meanwhile; throws TCollision::OrderDeleted when it is gone.
void LockOrder(int orderID);
// The same for any row; false when it is gone.
bool LockRow(const QString& table, const QString& keyColumn, int key);
// Orders, customers and products count their stores in RowVersion. Inside a transaction: counts a store
// of the row as read at loadedVersion and returns the new count; throws `changed` when another PC stored
// it since, `deleted` when it is gone. Nothing is written then.
int ClaimRow(const QString& table, const QString& keyColumn, int key, int loadedVersion,
             const TCollision& changed, const TCollision& deleted);
// The same for an order: TCollision::OrderChanged or OrderDeleted.
int ClaimOrder(int orderID, int loadedVersion);
// Sets columns of the row as read at loadedVersion and counts the store, in one statement (no
// transaction needed); throws `changed` or `deleted` as ClaimRow does, nothing written. The new count.
int UpdateClaimed(const QString& table, const QString& keyColumn, int key, int loadedVersion,
                  const TParams& values, const TCollision& changed, const TCollision& deleted);
// A number every PC counts up (the internal order numbers): its value, 0 before the first count.
int ReadCounter(const QString& name);
// Inside a transaction: the same, with the counter held until the transaction ends, so that another PC
// reads it only after this one has set and stored it.
int LockCounter(const QString& name);
void SetCounter(const QString& name, int value);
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
// Every table; a database made before the kept e-mails' tables existed gets them when it is connected.
QStringList tableNames();
// The tables every orders database has, old or new.
QStringList originalTableNames();
QStringList columns(const QString& table); // every column, key first
} // namespace Schema
