#include "core/uOrders.h"

#include "core/HeldPasswords.h"
#include "core/NoticeLink.h"
#include "core/ProgramDir.h"
#include "core/StoredText.h"
#include "core/uDatabaseTarget.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlDriver>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <iterator>
#include <dlfcn.h>
#include <libpq-fe.h>
#include <link.h>
#include <mutex>
#include <sqlite3.h>

TdmOrders* dmOrders = nullptr;

void LogDbError(const DbError& error)
{
    std::fprintf(stderr, "database: %s\n", error.what());
}

namespace {

// The change counter of a row two PCs may edit; rows from before it count from 0.
const char* const kRowVersionType = "INTEGER DEFAULT 0";

struct ColumnDef
{
    QString name;
    QString type;
};

QVector<ColumnDef> customerColumns()
{
    QVector<ColumnDef> c{{"CustomerID", "INTEGER PRIMARY KEY AUTOINCREMENT"}};
    for (const char* n : {"FullName",
                          "Salutation",
                          "CompanyName",
                          "EmailAddress",
                          "FirstName",
                          "LastName",
                          "Title",
                          "Address1",
                          "Address2",
                          "Address3",
                          "City",
                          "PostalCode",
                          "Region",
                          "Country",
                          "InvoiceAddress1",
                          "InvoiceAddress2",
                          "InvoiceAddress3",
                          "InvoiceCity",
                          "InvoicePostalCode",
                          "InvoiceRegion",
                          "InvoiceCountry",
                          "MaritalStatus",
                          "SpouseName",
                          "SpousesInterests",
                          "ChildrenNames",
                          "Hometown",
                          "ContactsInterests",
                          "Notes"})
        c.append(ColumnDef{n, "TEXT"});
    c.append(ColumnDef{"CreationDate", "REAL"});
    c.append(ColumnDef{"EditDate", "REAL"});
    c.append(ColumnDef{"WebSite", "TEXT"});
    c.append(ColumnDef{"Valid", "INTEGER"});
    for (const char* n : {"WorkPhone", "WorkExtension", "HomePhone", "MobilePhone", "FaxNumber",
                          "ImportedType", "ImportFile"})
        c.append(ColumnDef{n, "TEXT"});
    c.append(ColumnDef{"RowVersion", kRowVersionType});
    return c;
}

QVector<ColumnDef> tableColumns(const QString& table)
{
    if (table == QLatin1String("Customers"))
        return customerColumns();
    if (table == QLatin1String("Brevanta"))
        return {{"OrderID", "INTEGER PRIMARY KEY AUTOINCREMENT"},
                {"CustomerID", "INTEGER"},
                {"OrderCreationDate", "REAL"},
                {"OrderCompletionDate", "REAL"},
                {"CustomerOrderNo", "TEXT"},
                {"InternalOrderNo", "TEXT"},
                {"MasterStatesID", "INTEGER"},
                {"OrderCompleted", "INTEGER"},
                {"OrderDueDate", "REAL"},
                {"OrderAckDate", "REAL"},
                {"OrderAcknowledged", "INTEGER"},
                {"ItemsCount", "INTEGER"},
                {"OrderInvoiced", "INTEGER"},
                {"OrderInvoicedDate", "REAL"},
                {"OrderPaid", "INTEGER"},
                {"OrderPaidDate", "REAL"},
                {"PackingAndCarriage", "REAL"},
                {"DeliveryCourier", "TEXT"},
                {"TrackingNumber", "TEXT"},
                {"OrderNotes", "TEXT"},
                {"RowVersion", kRowVersionType}};
    if (table == QLatin1String("OrderItems"))
        return {{"OrderItemsID", "INTEGER PRIMARY KEY AUTOINCREMENT"},
                {"BrevantaID", "INTEGER"},
                {"ProductID", "INTEGER"},
                {"Quantity", "INTEGER"},
                {"Price", "REAL"},
                {"StatesID", "INTEGER"}};
    if (table == QLatin1String("Products"))
        return {{"ProductID", "INTEGER PRIMARY KEY AUTOINCREMENT"},
                {"ProductCategory", "TEXT"},
                {"ProductModel", "TEXT"},
                {"Price", "REAL"},
                {"DefaultStateID", "INTEGER"},
                {"RowVersion", kRowVersionType}};
    if (table == QLatin1String("States")) {
        QVector<ColumnDef> c{{"StateID", "INTEGER PRIMARY KEY AUTOINCREMENT"}, {"EntryKey", "TEXT"}};
        for (int n = 1; n <= 7; ++n) {
            const QString s = "State" + QString::number(n);
            c.append(ColumnDef{s + "Text", "TEXT"});
            c.append(ColumnDef{s + "Completed", "INTEGER"});
            c.append(ColumnDef{s + "EmailText", "TEXT"});
            c.append(ColumnDef{s + "EmailPrompt", "INTEGER"});
            c.append(ColumnDef{s + "Emailed", "INTEGER"});
            c.append(ColumnDef{s + "EmailedDate", "REAL"});
            c.append(ColumnDef{s + "CompletedDate", "REAL"});
        }
        return c;
    }
    if (table == QLatin1String("Tasks"))
        return {{"TaskID", "INTEGER PRIMARY KEY AUTOINCREMENT"},
                {"OrderID", "INTEGER"},
                {"TaskShort", "TEXT"},
                {"TaskLong", "TEXT"},
                {"Completed", "INTEGER"},
                {"CreatedDate", "REAL"},
                {"CompletedDate", "REAL"}};
    if (table == QLatin1String("EmailStore"))
        return {{"EmailID", "INTEGER PRIMARY KEY AUTOINCREMENT"},
                {"To", "TEXT"},
                {"From", "TEXT"},
                {"CC", "TEXT"},
                {"BCC", "TEXT"},
                {"Title", "TEXT"},
                {"Body", "TEXT"},
                {"HTMLBody", "TEXT"},
                {"DateSent", "REAL"},
                {"OrderID", "INTEGER"},
                {"CustomerID", "INTEGER"},
                {"ProductID", "INTEGER"}};
    if (table == QLatin1String("EmailMessages"))
        return {{"MessageID", "INTEGER PRIMARY KEY AUTOINCREMENT"},
                {"EmailID", "INTEGER"},
                {"OrderID", "INTEGER"},
                {"DateSent", "REAL"},
                {"Sender", "TEXT"},
                {"Recipients", "TEXT"},
                {"CC", "TEXT"},
                {"Subject", "TEXT"},
                {"PlainText", "TEXT"},
                {"HTMLText", "TEXT"},
                {"Pictures", "TEXT"}};
    // The files a kept message carried; the data only while it may still have to be sent again.
    if (table == QLatin1String("EmailAttachments"))
        return {{"AttachmentID", "INTEGER PRIMARY KEY AUTOINCREMENT"},
                {"MessageID", "INTEGER"},
                {"FileName", "TEXT"},
                {"ContentType", "TEXT"},
                {"Data", "TEXT"}};
    // Numbers every PC counts up in the database, by name (the internal order numbers).
    if (table == QLatin1String("Counters"))
        return {{"CounterID", "INTEGER PRIMARY KEY AUTOINCREMENT"},
                {"CounterName", "TEXT"},
                {"CounterValue", "INTEGER"}};
    // A kept message that did not go out: why, the try that sent it again, the log row it is to get and,
    // for an order update, the stage to mark e-mailed when it goes out (States row, stage from 1).
    if (table == QLatin1String("EmailFailures"))
        return {{"FailureID", "INTEGER PRIMARY KEY AUTOINCREMENT"},
                {"MessageID", "INTEGER"},
                {"Failure", "TEXT"},
                {"RetriedBy", "INTEGER"},
                {"LogOrderID", "INTEGER"},
                {"LogCustomerID", "INTEGER"},
                {"LogBody", "TEXT"},
                {"LogStatesID", "INTEGER"},
                {"LogStage", "INTEGER"}};
    return {};
}

QString quoted(const QString& column, TDbEngine engine)
{
    // The server folds unquoted names to lower case; quoting the folded name keeps To and From usable.
    return engine == TDbEngine::PostgreSQL ? '"' + column.toLower() + '"' : '[' + column + ']';
}

QString columnType(const QString& type, TDbEngine engine)
{
    if (engine == TDbEngine::SQLite)
        return type;
    if (type.startsWith(QLatin1String("INTEGER PRIMARY KEY")))
        return QStringLiteral("integer generated by default as identity primary key");
    if (type == QLatin1String("REAL"))
        return QStringLiteral("double precision");
    return type.toLower();
}

QVariant bindable(const QVariant& value)
{
    // A null QString would be stored as NULL and then never match "=" in the find statements.
    if (value.typeId() == QMetaType::QString && value.toString().isNull())
        return QVariant(QStringLiteral(""));
    // Whatever a statement stores or looks for holds no NUL or other control character; the line
    // characters are left to the columns' own rule (insert, update).
    if (value.typeId() == QMetaType::QString)
        return QVariant(StoredText::Clean(value.toString(), true));
    // Yes/no columns hold 0 and 1 on both engines.
    if (value.typeId() == QMetaType::Bool)
        return QVariant(value.toBool() ? 1 : 0);
    return value;
}

} // namespace

namespace Db {
QVariant columnValue(const QString& column, const QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        return value;
    return QVariant(StoredText::ForColumn(column, value.toString()));
}
} // namespace Db

namespace {


const char* const kIndexes[] = {"ixBrevantaCustomer on Brevanta(CustomerID)",
                                "ixItemsOrder on OrderItems(BrevantaID)",
                                "ixItemsProduct on OrderItems(ProductID)",
                                "ixTasksOrder on Tasks(OrderID)",
                                "ixCustomersCompany on Customers(CompanyName)",
                                "ixProductsCategory on Products(ProductCategory)",
                                "ixStatesEntryKey on States(EntryKey)",
                                "ixMessagesEmail on EmailMessages(EmailID)",
                                "ixMessagesOrder on EmailMessages(OrderID)",
                                "ixAttachmentsMessage on EmailAttachments(MessageID)",
                                "ixFailuresMessage on EmailFailures(MessageID)"};

// Whether a failed statement met a connection the server no longer answers on: the server's own
// "connection" and "shutting down" states, or a failure that a probe of the connection shares.
bool connectionLost(const QSqlDatabase& db, const QSqlError& error)
{
    if (Db::engine(db) != TDbEngine::PostgreSQL)
        return false;
    const QString state = error.nativeErrorCode();
    if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P")))
        return true;
    if (!state.isEmpty())
        return false;
    QSqlQuery probe(db);
    return !probe.exec(QStringLiteral("select 1"));
}

// Throws the failure of a statement on the orders connection: TServerAway when the server is gone.
[[noreturn]] void fail(const QSqlDatabase& db, const QSqlError& error, const QString& context)
{
    const DbError failure(error.text() + context);
    if (dmOrders && db.connectionName() == TdmOrders::connectionName() && connectionLost(db, error)) {
        LogDbError(failure);
        dmOrders->NoteConnectionLost();
        throw TServerAway();
    }
    throw failure;
}

void run(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw DbError(q.lastError().text() + QStringLiteral(" in: ") + sql);
}

// The columns the table has, lower case.
QSet<QString> presentColumns(QSqlDatabase& db, const QString& table)
{
    QSqlQuery q(db);
    const bool ok = Db::engine(db) == TDbEngine::PostgreSQL
                        ? q.exec(QStringLiteral("select column_name from information_schema.columns where "
                                                "table_schema = current_schema() and table_name = '%1'")
                                     .arg(table.toLower()))
                        : q.exec(QStringLiteral("pragma table_info(%1)").arg(table));
    if (!ok)
        throw DbError(q.lastError().text());
    const int name = Db::engine(db) == TDbEngine::PostgreSQL ? 0 : q.record().indexOf(QStringLiteral("name"));
    QSet<QString> columns;
    while (q.next())
        columns.insert(q.value(name).toString().toLower());
    return columns;
}

} // namespace

TServerAway::TServerAway() : DbError(Sentence()) {}

QString TServerAway::Sentence()
{
    return QStringLiteral("The database server is not answering at the moment, so this was not done; "
                          "Pellomar Brevanta Lite keeps trying to reach it.");
}

TCollision TCollision::OrderDeleted()
{
    return TCollision(
        QStringLiteral("This order was deleted on another computer; your changes were not saved."));
}

TCollision TCollision::OrderChanged()
{
    return TCollision(
        QStringLiteral("This order was changed on another computer; your changes were not saved."));
}

TCollision TCollision::CustomerChanged()
{
    return TCollision(
        QStringLiteral("This customer was changed on another computer; your changes were not saved."),
        TRowKind::Customer);
}

TCollision TCollision::CustomerDeleted()
{
    return TCollision(
        QStringLiteral("This customer was deleted on another computer; your changes were not saved."),
        TRowKind::Customer);
}

TCollision TCollision::ProductChanged()
{
    return TCollision(
        QStringLiteral("This product was changed on another computer; your changes were not saved."),
        TRowKind::Product);
}

TCollision TCollision::ProductDeleted()
{
    return TCollision(
        QStringLiteral("This product was deleted on another computer; your changes were not saved."),
        TRowKind::Product);
}

QString TDatabaseTarget::describe() const
{
    if (!server())
        return QStringLiteral("the database file");
    return QStringLiteral("the database %1 on %2:%3").arg(Name, Host).arg(Port);
}

namespace {
// The driver and the server's address of a connection to the target.
QSqlDatabase addConnection(const TDatabaseTarget& target, const QString& name)
{
    if (!target.server()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(ProgramDir::file(ProgramFiles::Database));
        return db;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(target.Host);
    db.setPort(target.Port);
    db.setDatabaseName(target.Name);
    db.setUserName(target.User);
    db.setPassword(target.Password);
    db.setConnectOptions(DatabaseTargets::ConnectOptions(target));
    return db;
}
} // namespace

namespace {
bool schemaCurrent(QSqlDatabase& db, TDbEngine engine);
bool schemaCurrent(const TKeptRows* state);
QString schemaStateSql(TDbEngine engine);

// Rows read on the notice link at the start before anything asked for them: a cursor or the item reader
// of the first load takes them, each once.
QHash<QString, std::shared_ptr<const TKeptRows>>& earlyRows()
{
    static QHash<QString, std::shared_ptr<const TKeptRows>> kept;
    return kept;
}
// Cleared by a store on any connection of any thread: the rows are not taken from then on.
std::atomic<bool> g_earlyKept{false};
} // namespace

// Over a slow link opening a server connection costs several round trips (the driver sends its own
// statements), so on a Connect without a notice link the second connection of the first load opens
// while the main one does, and checks the schema while the main one starts listening.
struct TdmOrders::TSecondLink
{
    enum class Schema { Unknown, Current, Check };
    struct Handover
    {
        std::mutex lock;
        std::condition_variable changed;
        std::function<void(QSqlDatabase&)> work;
        Schema schema = Schema::Unknown;
        bool checked = false;
        bool given = false;
        bool dropped = false;
    };
    std::shared_ptr<Handover> handover = std::make_shared<Handover>();
    std::unique_ptr<QThread> thread;

    explicit TSecondLink(const TDatabaseTarget& target)
    {
        thread.reset(QThread::create([target, handover = handover] {
            const QString name = QStringLiteral("dbOrdersOpenedAhead");
            {
                QSqlDatabase db = addConnection(target, name);
                const Schema schema = !db.open()                                 ? Schema::Unknown
                                      : schemaCurrent(db, TDbEngine::PostgreSQL) ? Schema::Current
                                                                                 : Schema::Check;
                {
                    std::lock_guard<std::mutex> held(handover->lock);
                    handover->schema = schema;
                    handover->checked = true;
                }
                handover->changed.notify_all();
                std::function<void(QSqlDatabase&)> work;
                {
                    std::unique_lock<std::mutex> held(handover->lock);
                    handover->changed.wait(held, [&] { return handover->given || handover->dropped; });
                    work = std::move(handover->work);
                }
                if (work)
                    work(db);
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        }));
        thread->start();
    }
    // Whether the database holds this schema complete, as read on this connection; false when it
    // must be checked on the main one (also when this one could not be opened).
    bool schemaFoundCurrent()
    {
        std::unique_lock<std::mutex> held(handover->lock);
        handover->changed.wait(held, [&] { return handover->checked; });
        return handover->schema == Schema::Current;
    }
    std::unique_ptr<QThread> give(std::function<void(QSqlDatabase&)> work)
    {
        {
            std::lock_guard<std::mutex> held(handover->lock);
            handover->work = std::move(work);
            handover->given = true;
        }
        handover->changed.notify_all();
        return std::move(thread);
    }
    ~TSecondLink()
    {
        if (!thread)
            return;
        {
            std::lock_guard<std::mutex> held(handover->lock);
            handover->dropped = true;
        }
        handover->changed.notify_all();
        thread->wait();
    }
};

// The main connection opened in a thread of its own, then handed to the window's thread, and the
// notice link beside it.
struct TdmOrders::TOpenedAhead
{
    TDatabaseTarget target;
    std::unique_ptr<TNoticeLink> link;
    std::unique_ptr<QThread> thread;
    bool ok = false;
    QString error;
};

std::unique_ptr<TdmOrders::TOpenedAhead>& TdmOrders::openedAhead()
{
    static std::unique_ptr<TOpenedAhead> ahead;
    return ahead;
}

void TdmOrders::OpenAhead(const QVector<QStringList>& firstReads)
{
    DropOpenedAhead();
    auto ahead = std::make_unique<TOpenedAhead>();
    ahead->target = ConfiguredDatabaseTarget();
    if (ahead->target.server() && DatabaseTargets::LinkProblem(ahead->target).isEmpty()) {
        // The notice link checks the schema and reads the first load; the driver's connection opens
        // beside it, for everything after.
        QVector<TNoticeLink::TRead> reads{{schemaStateSql(TDbEngine::PostgreSQL), 1}};
        for (const QStringList& read : firstReads)
            reads.append({Db::dialect(read.join(QStringLiteral(";\n")), TDbEngine::PostgreSQL), int(read.size())});
        ahead->link = std::make_unique<TNoticeLink>(ahead->target, Db::NoticeChannel(), reads);
        TOpenedAhead* a = ahead.get();
        QThread* window = QThread::currentThread();
        a->thread.reset(QThread::create([a, window] {
            QSqlDatabase db = addConnection(a->target, connectionName());
            a->ok = db.isValid() && db.open();
            if (!a->ok)
                a->error = db.isValid() ? DatabaseTargets::RefusedLink(a->target, db.lastError().text().trimmed())
                                        : QStringLiteral("the database driver is not installed");
            // From here on only the window's thread uses it.
            if (db.driver())
                db.driver()->moveToThread(window);
        }));
        a->thread->start();
    }
    openedAhead() = std::move(ahead);
}

std::unique_ptr<TdmOrders::TOpenedAhead> TdmOrders::takeOpenedAhead(const TDatabaseTarget& target)
{
    std::unique_ptr<TOpenedAhead> ahead = std::move(openedAhead());
    if (!ahead || !ahead->thread)
        return nullptr;
    const TDatabaseTarget& opened = ahead->target;
    if (opened.Host == target.Host && opened.Port == target.Port && opened.Name == target.Name &&
        opened.User == target.User && opened.Password == target.Password && opened.Link == target.Link &&
        opened.CaFile == target.CaFile && target.server())
        return ahead;
    openedAhead() = std::move(ahead);
    DropOpenedAhead();
    return nullptr;
}

void TdmOrders::DropOpenedAhead()
{
    std::unique_ptr<TOpenedAhead> ahead = std::move(openedAhead());
    if (!ahead || !ahead->thread)
        return;
    ahead->thread->wait();
    ahead->link.reset();
    if (QSqlDatabase::contains(connectionName())) {
        QSqlDatabase::database(connectionName(), false).close();
        QSqlDatabase::removeDatabase(connectionName());
    }
}

TdmOrders::TdmOrders(QObject* parent) : QObject(parent), m_retry(new QTimer(this))
{
    dmOrders = this;
    m_target = m_chosen = openedAhead() ? openedAhead()->target : ConfiguredDatabaseTarget();
    // On a server: tries a lost connection again, and notices a server that went away while idle (its
    // change notices would stop unnoticed).
    m_retry->setInterval(RetryIntervalMs());
    connect(m_retry, &QTimer::timeout, this, [this] {
        if (m_away) {
            Reconnect();
            return;
        }
        if (!QSqlDatabase::contains(connectionName()))
            return;
        QSqlDatabase db = dbOrders();
        // The driver closes a connection whose server went away.
        if (!db.isOpen()) {
            NoteConnectionLost();
            return;
        }
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("select 1")) && connectionLost(db, probe.lastError()))
            NoteConnectionLost();
    });
}

int TdmOrders::RetryIntervalMs()
{
    return 3000;
}

bool TdmOrders::UsingChosen() const
{
    return m_target.server() == m_chosen.server() &&
           (!m_target.server() || (m_target.Host == m_chosen.Host && m_target.Port == m_chosen.Port &&
                                   m_target.Name == m_chosen.Name && m_target.User == m_chosen.User));
}

void TdmOrders::NoteConnectionLost()
{
    if (m_away || !m_target.server())
        return;
    m_away = true;
    emit serverAway();
}

bool TdmOrders::Reconnect()
{
    FinishOpening();
    if (!m_away)
        return true;
    if (!QSqlDatabase::contains(connectionName()))
        return false;
    {
        // The same connection opened again, so every holder of it carries on.
        QSqlDatabase db = QSqlDatabase::database(connectionName(), false);
        db.close();
        if (!db.open())
            return false;
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("select 1"))) {
            db.close();
            return false;
        }
        // A notice link that went with the server is not made again: this connection listens.
        m_listen.reset();
        m_ownBackend = 0;
        ListenAgain(db);
        forwardNotices(db);
    }
    m_away = false;
    emit serverBack();
    return true;
}

TdmOrders::~TdmOrders()
{
    Disconnect();
    if (dmOrders == this)
        dmOrders = nullptr;
}

QString TdmOrders::databaseFile() const
{
    return ProgramDir::file(ProgramFiles::Database);
}

void TdmOrders::ListenAgain(QSqlDatabase& db)
{
    QSqlDriver* driver = db.driver();
    if (!driver || Db::engine(db) != TDbEngine::PostgreSQL)
        return;
    // A connection opened again listens on nothing, whatever the driver still lists.
    if (driver->subscribedToNotifications().contains(Db::NoticeChannel()))
        driver->unsubscribeFromNotification(Db::NoticeChannel());
    driver->subscribeToNotification(Db::NoticeChannel());
}

void TdmOrders::forwardNotices(QSqlDatabase& db)
{
    QSqlDriver* driver = db.driver();
    if (!driver || driver == m_forwarded)
        return;
    m_forwarded = driver;
    connect(driver, &QSqlDriver::notification, this,
            [this](const QString& name, QSqlDriver::NotificationSource source, const QVariant& payload) {
                if (name == Db::NoticeChannel())
                    emit notice(payload.toString(), source == QSqlDriver::SelfSource);
            });
}

void TdmOrders::listenOnDriver(QSqlDatabase& db)
{
    if (!db.driver()->subscribedToNotifications().contains(Db::NoticeChannel()))
        db.driver()->subscribeToNotification(Db::NoticeChannel());
    forwardNotices(db);
}

bool TdmOrders::Listen()
{
    if (!m_target.server() || !Connected())
        return false;
    if (m_listen) {
        m_listen->StartTelling();
        return true;
    }
    QSqlDatabase db = dbOrders();
    listenOnDriver(db);
    return Listening();
}

bool TdmOrders::Listening() const
{
    if (m_listen)
        return m_listen->Open();
    if (!Connected())
        return false;
    QSqlDriver* driver = dbOrders().driver();
    return driver && driver->subscribedToNotifications().contains(Db::NoticeChannel());
}

void TdmOrders::dropSecondLink()
{
    m_second.reset();
}

std::unique_ptr<QThread> TdmOrders::RunOnSecondConnection(std::function<void(QSqlDatabase&)> work)
{
    FinishOpening();
    if (m_second) {
        const std::unique_ptr<TSecondLink> second = std::move(m_second);
        return second->give(std::move(work));
    }
    std::unique_ptr<QThread> thread(QThread::create([work = std::move(work)] {
        const QString name = QStringLiteral("dbOrdersSecond");
        {
            QSqlDatabase db = QSqlDatabase::cloneDatabase(connectionName(), name);
            db.open();
            work(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }));
    thread->start();
    return thread;
}

bool TdmOrders::Open(const TDatabaseTarget& target, const QString& name, QString* error)
{
    const QString linkProblem = DatabaseTargets::LinkProblem(target);
    if (!linkProblem.isEmpty()) {
        if (error)
            *error = linkProblem;
        return false;
    }
    bool ok = false;
    {
        if (target.server())
            HeldPasswords::Remember(target.Password);
        QSqlDatabase db = addConnection(target, name);
        if (db.isValid() && db.open() && target.server()) {
            ok = true; // the driver's own statements at opening have had their answers
        } else if (db.isValid() && db.isOpen()) {
            // A file that is not a database opens; the first read tells.
            QSqlQuery probe(db);
            ok = probe.exec(QStringLiteral("select count(*) from sqlite_master"));
            if (!ok && error)
                *error = probe.lastError().text();
            if (!ok)
                db.close();
        } else if (error) {
            *error = db.isValid() ? DatabaseTargets::RefusedLink(target, db.lastError().text().trimmed())
                                  : QStringLiteral("the database driver is not installed");
        }
    }
    if (!ok)
        QSqlDatabase::removeDatabase(name);
    return ok;
}

bool TdmOrders::Connect()
{
    // Taken before Disconnect, which would close it: the only connection there is yet.
    std::unique_ptr<TOpenedAhead> ahead = takeOpenedAhead(m_target);
    if (!ahead)
        Disconnect();
    m_away = false;
    m_retry->stop();
    m_lastError.clear();
    // Other PCs' changes are told from the opening on (what came before, the first load reads): on the
    // notice link opened at the start, which listened before it read, or else on this connection, while
    // the second one checks the schema.
    bool schemaKnown = false;
    if (ahead) {
        HeldPasswords::Remember(m_target.Password);
        if (std::unique_ptr<TNoticeLink> link = std::move(ahead->link); link && link->Ready()) {
            QHash<QString, std::shared_ptr<const TKeptRows>> rows = link->TakeRows();
            schemaKnown = schemaCurrent(rows.take(schemaStateSql(TDbEngine::PostgreSQL)).get());
            if (schemaKnown) {
                earlyRows() = std::move(rows);
                g_earlyKept = true;
            }
            m_listen = std::move(link);
            connect(m_listen.get(), &TNoticeLink::notice, this,
                    [this](const QString& payload, int backend) { emit notice(payload, backend == ownBackend()); });
            connect(m_listen.get(), &TNoticeLink::lost, this, [this] {
                // Deleted later: it is telling this.
                m_listen.release()->deleteLater();
                if (!m_away && Connected())
                    Listen();
            });
        }
        if (schemaKnown) {
            // The link has answered for the server and read the first load: the connection finishes
            // opening when a statement first needs it.
            m_opening = std::move(ahead);
            m_retry->start();
            emit opened();
            return true;
        }
        ahead->thread->wait();
        if (!ahead->ok) {
            m_lastError = ahead->error;
            QSqlDatabase::removeDatabase(connectionName());
            m_listen.reset();
            dropSecondLink();
            return false;
        }
    } else {
        if (m_target.server() && DatabaseTargets::LinkProblem(m_target).isEmpty())
            m_second = std::make_unique<TSecondLink>(m_target);
        if (!Open(m_target, connectionName(), &m_lastError)) {
            dropSecondLink();
            return false;
        }
    }
    QSqlDatabase db = QSqlDatabase::database(connectionName(), false);
    if (m_target.server() && !m_listen)
        listenOnDriver(db);
    try {
        // Every table and index that is missing is made, so a file that lost one keeps its orders.
        if (!m_second || !m_second->schemaFoundCurrent()) {
            Db::DropEarlyRows();
            CreateSchema(db);
        }
    } catch (const DbError& e) {
        m_lastError = QString::fromUtf8(e.what());
        db.close();
        m_listen.reset();
        dropSecondLink();
        return false;
    }
    if (m_target.server())
        m_retry->start();
    emit opened();
    return true;
}

void TdmOrders::FinishOpening() const
{
    // A connection that did not open is found closed by the statement that needs it, which tells
    // that the server is away and tries it again.
    if (const std::unique_ptr<TOpenedAhead> opening = std::move(m_opening))
        opening->thread->wait();
}

int TdmOrders::ownBackend() const
{
    if (!m_ownBackend && Connected()) {
        // The driver names the type as it declared it, or as the client library's header spells it.
        const QVariant handle = dbOrders().driver()->handle();
        if (handle.isValid() &&
            (qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0))
            m_ownBackend = PQbackendPID(*static_cast<PGconn* const*>(handle.constData()));
    }
    return m_ownBackend;
}

namespace {
void createTables(QSqlDatabase& db, TDbEngine engine)
{
    for (const QString& table : Schema::tableNames()) {
        QStringList defs;
        for (const ColumnDef& c : tableColumns(table))
            defs << quoted(c.name, engine) + ' ' + columnType(c.type, engine);
        run(db, "create table if not exists " + table + " (" + defs.join(", ") + ")");
        // A database made by an older version gets the columns added since.
        const QSet<QString> present = presentColumns(db, table);
        for (const ColumnDef& c : tableColumns(table))
            if (!present.contains(c.name.toLower()))
                run(db, "alter table " + table + " add column " + quoted(c.name, engine) + ' ' +
                            columnType(c.type, engine));
    }
    for (const char* index : kIndexes)
        run(db, Db::dialect("create index if not exists " + QString::fromLatin1(index), engine));
    run(db, QStringLiteral("create unique index if not exists ixCountersName on Counters(CounterName)"));
}
} // namespace

namespace {

// The number of the schema this program makes: raise it with every table, column, index or trigger
// added, so that each database gets them once.
const int kSchemaVersion = 1;

// One statement: the schema number the database keeps, and how many of the tables, indexes and
// (on the server) triggers the schema needs are there. Fails on a database without the number.
QString schemaStateSql(TDbEngine engine)
{
    QStringList names;
    for (const QString& table : Schema::tableNames())
        names << '\'' + table.toLower() + '\'';
    for (const char* index : kIndexes)
        names << '\'' + QString::fromLatin1(index).section(' ', 0, 0).toLower() + '\'';
    names << QStringLiteral("'ixcountersname'");
    if (engine == TDbEngine::SQLite)
        return "select (select max(Version) from SchemaVersion), (select count(*) from sqlite_master where "
               "type in ('table', 'index') and lower(name) in (" +
               names.join(',') + "))";
    return "select (select max(Version) from SchemaVersion), (select count(*) from pg_class c join pg_namespace n "
           "on n.oid = c.relnamespace where n.nspname = current_schema() and c.relname in (" +
           names.join(',') +
           ")) + (select count(*) from pg_trigger t join pg_class c on c.oid = t.tgrelid join pg_namespace n "
           "on n.oid = c.relnamespace where t.tgname = 'pellomar_notice' and n.nspname = current_schema())";
}

// Whether the row of that statement tells this schema (or a later one) complete.
bool schemaStateCurrent(const QVariant& version, const QVariant& present, TDbEngine engine)
{
    const int wanted = int(Schema::tableNames().size() + std::size(kIndexes) + 1) +
                       (engine == TDbEngine::PostgreSQL ? int(Db::ChangeNoticeSchema().size()) - 1 : 0);
    return !version.isNull() && version.toInt() >= kSchemaVersion && present.toInt() >= wanted;
}

// Whether the database holds this schema (or a later one) complete; false when it must be checked.
bool schemaCurrent(QSqlDatabase& db, TDbEngine engine)
{
    QSqlQuery q(db);
    if (!q.exec(schemaStateSql(engine)) || !q.next())
        return false;
    return schemaStateCurrent(q.value(0), q.value(1), engine);
}

// The same from the row of that statement read on the notice link.
bool schemaCurrent(const TKeptRows* state)
{
    if (!state || state->size() != 1 || state->columns.count() < 2)
        return false;
    return schemaStateCurrent(state->value(0, 0), state->value(0, 1), TDbEngine::PostgreSQL);
}

void storeSchemaVersion(QSqlDatabase& db)
{
    run(db, QStringLiteral("create table if not exists SchemaVersion (Version INTEGER)"));
    run(db, QStringLiteral("delete from SchemaVersion where Version < %1").arg(kSchemaVersion));
    run(db, QStringLiteral("insert into SchemaVersion (Version) select %1 where not exists "
                           "(select 1 from SchemaVersion)")
                .arg(kSchemaVersion));
}

void ensureNoticeTriggers(QSqlDatabase& db)
{
    // Replacing the triggers locks their tables, so it is done only when one is missing.
    QSqlQuery present(db);
    if (!present.exec(QStringLiteral("select count(*) from pg_trigger t join pg_class c on c.oid = t.tgrelid "
                                     "join pg_namespace n on n.oid = c.relnamespace "
                                     "where t.tgname = 'pellomar_notice' and n.nspname = current_schema()")))
        throw DbError(present.lastError().text());
    const int wanted = int(Db::ChangeNoticeSchema().size()) - 1; // the function, then one per table
    if (present.next() && present.value(0).toInt() == wanted)
        return;
    for (const QString& statement : Db::ChangeNoticeSchema())
        run(db, statement);
}

} // namespace

void TdmOrders::CreateSchema(QSqlDatabase& db)
{
    const TDbEngine engine = Db::engine(db);
    // A start on a database that is up to date reads one row: the statements that make sure of each
    // table, column, index and trigger run once per schema number.
    if (schemaCurrent(db, engine))
        return;
    // All in one transaction (on a file also one write to the disk instead of one a statement). On the
    // server a second PC starting meanwhile waits for the lock, then finds the schema made.
    if (!db.transaction())
        throw DbError(db.lastError().text());
    try {
        if (engine == TDbEngine::PostgreSQL) {
            run(db, QStringLiteral("select pg_advisory_xact_lock(7311520954)"));
            run(db, QStringLiteral("create table if not exists SchemaVersion (Version INTEGER)"));
            if (schemaCurrent(db, engine)) {
                if (!db.commit())
                    throw DbError(db.lastError().text());
                return;
            }
        }
        createTables(db, engine);
        if (engine == TDbEngine::PostgreSQL)
            ensureNoticeTriggers(db);
        storeSchemaVersion(db);
    } catch (...) {
        db.rollback();
        throw;
    }
    if (!db.commit())
        throw DbError(db.lastError().text());
}

namespace {
QString withLiterals(const QString& sql, const TParams& params);

// Rows copied out of a result of the driver's.
struct TValueRows : TKeptRows
{
    QVector<QVector<QVariant>> rows;
    int size() const override { return int(rows.size()); }
    QVariant value(int row, int column) const override { return rows.at(row).value(column); }
};

// The rows read ahead, by the text the server was sent for each statement.
QHash<QString, std::shared_ptr<const TKeptRows>>& readAhead()
{
    static QHash<QString, std::shared_ptr<const TKeptRows>> kept;
    return kept;
}

// Only the window's thread reads ahead; a statement of another thread leaves the kept rows alone.
bool windowThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The text a statement is sent to the server as; null when its values cannot be written into it.
QString serverText(const TStatement& statement)
{
    const QString text = Db::dialect(statement.sql, TDbEngine::PostgreSQL);
    return statement.params.isEmpty() ? text : withLiterals(text, statement.params);
}

std::shared_ptr<const TKeptRows> takeReadAhead(const QString& sql, const TParams& params)
{
    if (readAhead().isEmpty() || !windowThread())
        return nullptr;
    // Another statement between the reading ahead and this one leaves the rest to read anew.
    std::shared_ptr<const TKeptRows> rows = readAhead().take(serverText({sql, params}));
    if (!rows)
        readAhead().clear();
    return rows;
}
} // namespace

TCursor::TCursor(const QString& sql, const TParams& params)
    : m_kept(params.isEmpty() && g_earlyKept
                 ? Db::TakeEarlyRows(Db::dialect(sql, TDbEngine::PostgreSQL))
                 : nullptr)
{
    if (!m_kept)
        m_kept = takeReadAhead(sql, params);
    if (m_kept) {
        m_columns = m_kept->columns;
        return;
    }
    m_query = Db::exec(sql, params);
    m_columns = Db::columnsOf(m_query);
}

QVariant TCursor::value(int column) const
{
    if (!m_kept)
        return m_query.value(column);
    return m_at >= 0 && m_at < m_kept->size() && column < m_columns.count() ? m_kept->value(m_at, column)
                                                                           : QVariant();
}

bool TCursor::nextResult()
{
    if (m_kept) {
        if (!m_kept->next)
            return false;
        m_kept = m_kept->next;
        m_columns = m_kept->columns;
        m_at = -1;
        return true;
    }
    if (!m_query.nextResult()) {
        if (m_query.lastError().isValid())
            fail(QSqlDatabase::database(TdmOrders::connectionName(), false), m_query.lastError(), QString());
        return false;
    }
    m_columns = Db::columnsOf(m_query);
    return true;
}

int TCursor::size() const
{
    return m_kept ? m_kept->size() : m_query.size();
}

bool TCursor::next()
{
    if (m_kept) {
        m_at = qMin(m_at + 1, m_kept->size());
        return m_at < m_kept->size();
    }
    if (m_query.next())
        return true;
    if (m_query.lastError().isValid())
        fail(QSqlDatabase::database(TdmOrders::connectionName(), false), m_query.lastError(), QString());
    return false;
}

QString TCursor::text(int column) const
{
    if (column < 0)
        return QString("");
    const QVariant v = value(column);
    return v.isNull() ? QString("") : v.toString();
}

int TCursor::integer(int column) const
{
    if (column < 0)
        return 0;
    const QVariant v = value(column);
    return v.isNull() ? 0 : int(v.toLongLong());
}

double TCursor::number(int column) const
{
    if (column < 0)
        return 0.0;
    const QVariant v = value(column);
    return v.isNull() ? 0.0 : v.toDouble();
}

bool TCursor::boolean(int column) const
{
    if (column < 0)
        return false;
    const QVariant v = value(column);
    return !v.isNull() && v.toLongLong() != 0;
}

void TdmOrders::Disconnect()
{
    FinishOpening();
    m_ownBackend = 0;
    m_retry->stop();
    // A connection still opening ahead is waited for before it is closed.
    DropOpenedAhead();
    dropSecondLink();
    m_listen.reset();
    m_forwarded = nullptr;
    Db::DropEarlyRows();
    if (!QSqlDatabase::contains(connectionName()))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName(), false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName());
}

bool TdmOrders::Connected() const
{
    if (m_opening)
        return true;
    return QSqlDatabase::contains(connectionName()) &&
           QSqlDatabase::database(connectionName(), false).isOpen();
}

QSqlDatabase TdmOrders::dbOrders() const
{
    FinishOpening();
    return QSqlDatabase::database(connectionName(), false);
}

namespace {
// True when the database driver reads with the SQLite library linked here, so that its connection can
// be read directly. A driver with a library of its own inside is only ever read through Qt.
bool driverSharesSqlite()
{
    static const bool shared = [] {
        QByteArray plugin;
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void* found) {
                if (!info->dlpi_name || !std::strstr(info->dlpi_name, "libqsqlite"))
                    return 0;
                *static_cast<QByteArray*>(found) = info->dlpi_name;
                return 1;
            },
            &plugin);
        void* driver = plugin.isEmpty() ? nullptr : dlopen(plugin.constData(), RTLD_LAZY | RTLD_NOLOAD);
        if (!driver)
            return false;
        const bool same = dlsym(driver, "sqlite3_step") == reinterpret_cast<void*>(&sqlite3_step);
        dlclose(driver);
        return same;
    }();
    return shared;
}
} // namespace

namespace {

// The value as a literal of the server's SQL: a quoted text for all but the fractional numbers, so
// that the server takes it as the type the statement needs there, as it does a bound value. Null for
// a value that has no literal here.
QString literal(const QVariant& value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return std::isnan(d) ? QStringLiteral("'NaN'") : d > 0 ? QStringLiteral("'Infinity'")
                                                                    : QStringLiteral("'-Infinity'");
        const QString text = d == std::floor(d) && std::fabs(d) < 1e15
                                 ? QString::number(qint64(d))
                                 : QString::number(d, 'g', QLocale::FloatingPointShortest);
        // A minus right after another would start a comment.
        return d < 0 ? '(' + text + ')' : text;
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return '\'' + value.toString() + '\'';
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("'1'") : QStringLiteral("'0'");
    case QMetaType::QString: {
        QString text = value.toString();
        if (text.contains(QChar(0)))
            return QString();
        text.replace(QLatin1Char('\''), QLatin1String("''"));
        // Backslashes are plain characters in an E'' text only once doubled, whatever the server's
        // standard_conforming_strings says.
        if (text.contains(QLatin1Char('\\'))) {
            text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
            return QStringLiteral("E'") + text + '\'';
        }
        return '\'' + text + '\'';
    }
    default:
        return QString();
    }
}

// The statement with each :name replaced by the literal of its value; names inside quotes and the
// server's :: casts are left alone. Null when a name has no value or a value no literal.
QString withLiterals(const QString& sql, const TParams& params)
{
    QHash<QString, QString> literals;
    for (const auto& p : params) {
        const QString text = literal(bindable(p.second));
        if (text.isNull())
            return QString();
        literals.insert(p.first.toLower(), text);
    }
    return Db::ReplaceNames(sql, [&literals](const QString& name) { return literals.value(name.toLower()); });
}

} // namespace

namespace Db {

QString ReplaceNames(const QString& sql, const std::function<QString(const QString&)>& text)
{
    QString out;
    out.reserve(sql.size() + 64);
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = sql.indexOf(c, i + 1);
            if (end < 0)
                return QString();
            out += QStringView(sql).mid(i, end - i + 1);
            i = end;
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < n && sql.at(i + 1) == QLatin1Char(':')) {
            out += QLatin1String("::");
            ++i;
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < n && (sql.at(i + 1).isLetter() || sql.at(i + 1) == QLatin1Char('_'))) {
            qsizetype end = i + 1;
            while (end < n && (sql.at(end).isLetterOrNumber() || sql.at(end) == QLatin1Char('_')))
                ++end;
            const QString replaced = text(sql.mid(i + 1, end - i - 1));
            if (replaced.isNull())
                return QString();
            out += replaced;
            i = end - 1;
            continue;
        }
        out += c;
    }
    return out;
}


void ConfigureSQLite()
{
    // Without them SQLite locks each connection on every call and every allocation on one lock for
    // all threads, which the start's two readers then wait on. Refused (and harmless) once SQLite
    // has started.
    sqlite3_config(SQLITE_CONFIG_MULTITHREAD);
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    if (engine(db) != TDbEngine::SQLite || !db.driver() || !driverSharesSqlite())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

bool OnServer()
{
    if (dmOrders && dmOrders->Connected())
        return dmOrders->Target().server();
    return engine(database()) == TDbEngine::PostgreSQL;
}

bool ServerAnswers()
{
    return !dmOrders || !dmOrders->ServerAway() || dmOrders->Reconnect();
}

QSqlDatabase database()
{
    if (dmOrders)
        dmOrders->FinishOpening();
    if (!QSqlDatabase::contains(TdmOrders::connectionName()))
        throw DbError(QStringLiteral("The database is not connected."));
    QSqlDatabase db = QSqlDatabase::database(TdmOrders::connectionName(), false);
    if (dmOrders && !db.isOpen())
        dmOrders->NoteConnectionLost(); // the driver closed it: the server went away
    // An action that needs the server tries it at once.
    if (dmOrders && dmOrders->ServerAway() && !dmOrders->Reconnect())
        throw TServerAway();
    if (!db.isOpen())
        throw DbError(QStringLiteral("The database is not connected."));
    return db;
}

TDbEngine engine(const QSqlDatabase& db)
{
    return db.driverName() == QLatin1String("QPSQL") ? TDbEngine::PostgreSQL : TDbEngine::SQLite;
}

QString dialect(const QString& sql, TDbEngine engine)
{
    if (engine == TDbEngine::SQLite)
        return sql;
    static QHash<QString, QString> done;
    const auto found = done.constFind(sql);
    if (found != done.constEnd())
        return *found;
    static const QRegularExpression bracketed(QStringLiteral("\\[([A-Za-z_][A-Za-z0-9_]*)\\]"));
    static const QRegularExpression like(QStringLiteral("\\blike\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString text = sql;
    QRegularExpressionMatch m;
    for (qsizetype from = 0; (m = bracketed.match(text, from)).hasMatch();) {
        const QString name = '"' + m.captured(1).toLower() + '"';
        text.replace(m.capturedStart(), m.capturedLength(), name);
        from = m.capturedStart() + name.size();
    }
    // SQLite's LIKE ignores the case of ASCII letters.
    text.replace(like, QStringLiteral("ilike"));
    done.insert(sql, text);
    return text;
}

namespace {
std::atomic<qint64> g_statementsSent{0};
}

std::shared_ptr<const TKeptRows> TakeEarlyRows(const QString& text)
{
    if (!windowThread() || earlyRows().isEmpty())
        return nullptr;
    if (!g_earlyKept) {
        earlyRows().clear();
        return nullptr;
    }
    return earlyRows().take(text);
}

void DropEarlyRows()
{
    g_earlyKept = false;
    if (windowThread())
        earlyRows().clear();
}

qint64 StatementsSent()
{
    return g_statementsSent.load();
}

void ReadAhead(const QVector<TStatement>& statements)
{
    readAhead().clear();
    if (statements.isEmpty() || !windowThread())
        return;
    try {
        QSqlDatabase db = database();
        if (engine(db) != TDbEngine::PostgreSQL)
            return;
        QStringList texts;
        for (const TStatement& statement : statements) {
            texts << serverText(statement);
            if (texts.last().isNull())
                return;
        }
        QSqlQuery q = execOn(db, texts.join(QStringLiteral(";\n")));
        QHash<QString, std::shared_ptr<const TKeptRows>> kept;
        for (const QString& text : std::as_const(texts)) {
            auto rows = std::make_shared<TValueRows>();
            rows->columns = columnsOf(q);
            const int count = rows->columns.count();
            while (q.next()) {
                QVector<QVariant> row(count);
                for (int c = 0; c < count; ++c)
                    row[c] = q.value(c);
                rows->rows.append(std::move(row));
            }
            kept.insert(text, std::move(rows));
            if (&text != &texts.last() && !q.nextResult())
                return;
        }
        readAhead() = std::move(kept);
        // Kept for the readers of this moment only: whatever runs later reads what is stored then.
        QTimer::singleShot(0, [] { readAhead().clear(); });
    } catch (const DbError&) {
    }
}

QSqlQuery execOn(const QSqlDatabase& db, const QString& sql, const TParams& params)
{
    ++g_statementsSent;
    if (!readAhead().isEmpty() && windowThread())
        readAhead().clear();
    // Rows read at the start are only taken while nothing was stored since.
    if (g_earlyKept.load(std::memory_order_relaxed) &&
        !sql.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive))
        g_earlyKept = false;
    QSqlQuery q(db);
    const bool server = engine(db) == TDbEngine::PostgreSQL;
    // Forward-only reading streams rows on the server's connection, which would cut off a result
    // still being read when the next statement runs; there the whole result is fetched.
    q.setForwardOnly(!server);
    const QString text = dialect(sql, engine(db));
    // On the server the driver would prepare, run and drop a statement with values, a round trip each:
    // the values go into the text as literals instead, and the statement costs one.
    if (server && !params.isEmpty()) {
        const QString inlined = withLiterals(text, params);
        if (!inlined.isNull()) {
            if (!q.exec(inlined))
                fail(db, q.lastError(), QStringLiteral(" in: ") + inlined);
            return q;
        }
    }
    // A statement without values runs as it is: the server prepares no schema changes.
    if (params.isEmpty()) {
        if (!q.exec(text))
            fail(db, q.lastError(), QStringLiteral(" in: ") + text);
        return q;
    }
    if (!q.prepare(text))
        fail(db, q.lastError(), QStringLiteral(" in: ") + text);
    for (const auto& p : params)
        q.bindValue(':' + p.first, bindable(p.second));
    if (!q.exec())
        fail(db, q.lastError(), QStringLiteral(" in: ") + text);
    return q;
}

QSqlQuery exec(const QString& sql, const TParams& params)
{
    return execOn(database(), sql, params);
}

int count(const QString& sql, const TParams& params)
{
    QSqlQuery q = exec(sql, params);
    if (!q.next())
        throw DbError(q.lastError().text());
    return int(q.value(0).toLongLong());
}

int insertOn(const QSqlDatabase& db, const QString& table, const TParams& values)
{
    QStringList columns, holders;
    TParams params;
    for (const auto& v : values) {
        columns << '[' + v.first + ']';
        holders << ":p_" + v.first;
        params.append({"p_" + v.first, columnValue(v.first, v.second)});
    }
    QString sql = "insert into " + table +
                  (values.isEmpty() ? QStringLiteral(" default values")
                                    : " (" + columns.join(", ") + ") values (" + holders.join(", ") + ")");
    const bool server = engine(db) == TDbEngine::PostgreSQL;
    if (server)
        sql += " returning [" + Schema::columns(table).value(0) + ']';
    QSqlQuery q = execOn(db, sql, params);
    const QVariant id = server ? (q.next() ? q.value(0) : QVariant()) : q.lastInsertId();
    if (!id.isValid() || id.isNull())
        throw DbError(QStringLiteral("The new row of ") + table + QStringLiteral(" has no key."));
    return int(id.toLongLong());
}

int insert(const QString& table, const TParams& values)
{
    return insertOn(database(), table, values);
}

int update(const QString& table, const QString& keyColumn, int key, const TParams& values)
{
    QStringList sets;
    TParams params;
    for (const auto& v : values) {
        sets << '[' + v.first + "] = :p_" + v.first;
        params.append({"p_" + v.first, columnValue(v.first, v.second)});
    }
    params.append({QStringLiteral("p_key"), key});
    QSqlQuery q =
        exec("update " + table + " set " + sets.join(", ") + " where [" + keyColumn + "] = :p_key", params);
    return q.numRowsAffected();
}

QSqlRecord columnsOf(QSqlQuery& query)
{
    if (query.isForwardOnly())
        return query.record();
    // On the server the driver asks for the table of each column (a round trip per table and connection)
    // unless the result is read forward only; only the names and types are wanted here. The mode is
    // only looked at by the record and by moving through the rows, so it is set back before any row is
    // read.
    query.setForwardOnly(true);
    const QSqlRecord record = query.record();
    query.setForwardOnly(false);
    return record;
}

QStringList columnNames(const QSqlRecord& record)
{
    static QHash<QString, QString> spelled;
    if (spelled.isEmpty())
        for (const QString& table : Schema::tableNames())
            for (const QString& column : Schema::columns(table))
                spelled.insert(column.toLower(), column);
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names << spelled.value(record.fieldName(i).toLower(), record.fieldName(i));
    return names;
}

void BeginBulkWrite(QSqlDatabase& db)
{
    if (engine(db) != TDbEngine::PostgreSQL)
        return;
    for (const QString& table : Schema::tableNames())
        execOn(db, "alter table " + table + " disable trigger user");
}

void EndBulkWrite(QSqlDatabase& db)
{
    if (engine(db) != TDbEngine::PostgreSQL)
        return;
    for (const QString& table : Schema::tableNames()) {
        const QString key = Schema::columns(table).value(0).toLower();
        execOn(db, QStringLiteral("select setval(pg_get_serial_sequence('%1', '%2'), coalesce(max(%2), 0) + 1, "
                                  "false) from %1")
                       .arg(table.toLower(), key));
        execOn(db, "alter table " + table + " enable trigger user");
    }
    execOn(db, QStringLiteral("select pg_notify('pellomar_changes', 'all')"));
}

QString NoticeChannel()
{
    return QStringLiteral("pellomar_changes");
}

QStringList ChangeNoticeSchema()
{
    // Each change another PC makes is told on the channel "pellomar_changes" as "table key": the
    // order for orders, items and memos, the chart for charts; customers and products as a whole.
    QStringList statements{QStringLiteral(
        "create or replace function pellomar_notice() returns trigger language plpgsql as $$\n"
        "declare r record;\n"
        "begin\n"
        "  if tg_level = 'STATEMENT' then\n"
        "    perform pg_notify('pellomar_changes', tg_table_name);\n"
        "    return null;\n"
        "  end if;\n"
        "  if tg_op = 'DELETE' then r := old; else r := new; end if;\n"
        "  perform pg_notify('pellomar_changes', tg_table_name || ' ' || coalesce(to_jsonb(r)->>tg_argv[0], ''));\n"
        "  return null;\n"
        "end $$")};
    for (const auto& [table, key] : {std::make_pair("Brevanta", "orderid"), std::make_pair("OrderItems", "brevantaid"),
                                     std::make_pair("Tasks", "orderid"), std::make_pair("States", "stateid")})
        statements << QStringLiteral("create or replace trigger pellomar_notice after insert or update or delete "
                                     "on %1 for each row execute function pellomar_notice('%2')")
                          .arg(QLatin1String(table), QLatin1String(key));
    for (const char* table : {"Customers", "Products"})
        statements << QStringLiteral("create or replace trigger pellomar_notice after insert or update or delete "
                                     "on %1 for each statement execute function pellomar_notice()")
                          .arg(QLatin1String(table));
    return statements;
}

void LockOrder(int orderID)
{
    if (!LockRow(QStringLiteral("Brevanta"), QStringLiteral("OrderID"), orderID))
        throw TCollision::OrderDeleted();
}

bool LockRow(const QString& table, const QString& keyColumn, int key)
{
    // SQLite has one writer at a time anyway; the server locks just this row.
    QString sql = "select [" + keyColumn + "] from " + table + " where [" + keyColumn + "] = :p_key";
    if (engine(database()) == TDbEngine::PostgreSQL)
        sql += QStringLiteral(" for update");
    return exec(sql, {{QStringLiteral("p_key"), key}}).next();
}

int ClaimRow(const QString& table, const QString& keyColumn, int key, int loadedVersion,
             const TCollision& changed, const TCollision& deleted)
{
    // One statement compares and counts, so two stores of the same version cannot both pass; on the
    // server it also holds the row until the transaction ends.
    return UpdateClaimed(table, keyColumn, key, loadedVersion, {}, changed, deleted);
}

int UpdateClaimed(const QString& table, const QString& keyColumn, int key, int loadedVersion,
                  const TParams& values, const TCollision& changed, const TCollision& deleted)
{
    QStringList sets;
    TParams params;
    for (const auto& v : values) {
        sets << '[' + v.first + "] = :p_" + v.first;
        params.append({"p_" + v.first, columnValue(v.first, v.second)});
    }
    sets << QStringLiteral("[RowVersion] = coalesce([RowVersion], 0) + 1");
    params.append({QStringLiteral("p_key"), key});
    params.append({QStringLiteral("p_version"), loadedVersion});
    const QSqlQuery q = exec("update " + table + " set " + sets.join(", ") + " where [" + keyColumn +
                                 "] = :p_key and coalesce([RowVersion], 0) = :p_version",
                             params);
    if (q.numRowsAffected() > 0)
        return loadedVersion + 1;
    if (count("select count(*) from " + table + " where [" + keyColumn + "] = :p_key",
              {{QStringLiteral("p_key"), key}}) == 0)
        throw deleted;
    throw changed;
}

int ReadCounter(const QString& name)
{
    QSqlQuery q = exec(QStringLiteral("select CounterValue from Counters where CounterName = :p_name"),
                       {{QStringLiteral("p_name"), name}});
    return q.next() ? q.value(0).toInt() : 0;
}

int LockCounter(const QString& name)
{
    // The row is made the first time, once even when two PCs count at once; writing first also takes
    // SQLite's write lock before anything is read. On the server one statement makes or locks the row
    // and reads it.
    if (engine(database()) == TDbEngine::PostgreSQL) {
        QSqlQuery q = exec(QStringLiteral("insert into Counters (CounterName, CounterValue) values (:p_name, 0) "
                                          "on conflict (CounterName) do update set CounterValue = "
                                          "Counters.CounterValue returning CounterValue"),
                           {{QStringLiteral("p_name"), name}});
        return q.next() ? q.value(0).toInt() : 0;
    }
    exec(QStringLiteral("insert into Counters (CounterName, CounterValue) values (:p_name, 0) "
                        "on conflict (CounterName) do nothing"),
         {{QStringLiteral("p_name"), name}});
    QSqlQuery q = exec(QStringLiteral("select CounterValue from Counters where CounterName = :p_name"),
                       {{QStringLiteral("p_name"), name}});
    return q.next() ? q.value(0).toInt() : 0;
}

void SetCounter(const QString& name, int value)
{
    exec(QStringLiteral("update Counters set CounterValue = :p_value where CounterName = :p_name"),
         {{QStringLiteral("p_value"), value}, {QStringLiteral("p_name"), name}});
}

int ClaimOrder(int orderID, int loadedVersion)
{
    return ClaimRow(QStringLiteral("Brevanta"), QStringLiteral("OrderID"), orderID, loadedVersion,
                    TCollision::OrderChanged(), TCollision::OrderDeleted());
}

QString cut255(const QString& text)
{
    return text.left(255);
}

Transaction::Transaction()
{
    QSqlDatabase db = database();
    m_active = db.transaction();
    if (!m_active)
        fail(db, db.lastError(), QStringLiteral(" (a transaction could not be started)"));
}

Transaction::~Transaction()
{
    if (m_active)
        QSqlDatabase::database(TdmOrders::connectionName(), false).rollback();
}

void Transaction::commit()
{
    if (m_active) {
        QSqlDatabase db = database();
        if (!db.commit())
            fail(db, db.lastError(), QString());
    }
    m_active = false;
}

} // namespace Db

namespace Schema {
QStringList originalTableNames()
{
    return {"Customers", "Brevanta", "OrderItems", "Products", "States", "Tasks", "EmailStore"};
}
QStringList tableNames()
{
    return originalTableNames() << QStringLiteral("EmailMessages") << QStringLiteral("EmailAttachments")
                                << QStringLiteral("EmailFailures") << QStringLiteral("Counters");
}
QStringList columns(const QString& table)
{
    QStringList names;
    for (const ColumnDef& c : tableColumns(table))
        names << c.name;
    return names;
}
} // namespace Schema

namespace Queries {

QString qryOrderDetails(const QString& orderLine)
{
    return "select Brevanta.*, Customers.* from Brevanta,Customers\n"
           "where Brevanta.CustomerID = Customers.CustomerID\n" +
           orderLine;
}

QString qryOrderDetailsByOrderID(const QString& orderLine)
{
    return "select Brevanta.*, Customers.* from Brevanta,Customers\n"
           "where Brevanta.CustomerID = Customers.CustomerID\n"
           "and OrderID=:P_OrderID\n" +
           orderLine;
}

const QString qryOrderItems = "select OrderItems.*, Products.* from OrderItems,Products\n"
                              "where OrderItems.BrevantaID=:P_BrevantaID\n"
                              "and OrderItems.ProductID = Products.ProductID\n"
                              "order by OrderItems.OrderItemsID";
// Only the columns an item keeps, so that the product's others are not read again with every item.
const QString qryAllOrderItems = "select OrderItems.BrevantaID, OrderItems.OrderItemsID, OrderItems.ProductID, "
                                 "OrderItems.Quantity, OrderItems.Price, OrderItems.StatesID, "
                                 "Products.ProductCategory, Products.ProductModel from OrderItems,Products\n"
                                 "where OrderItems.ProductID = Products.ProductID\n"
                                 "order by OrderItems.BrevantaID, OrderItems.OrderItemsID";
const QString qryOrderCount = "select count(*) from Brevanta,Customers\n"
                              "where Brevanta.CustomerID = Customers.CustomerID";
const QString qryOrderUpdate = "select * from Brevanta \nwhere OrderID=:P_OrderID";
const QString qryStateUpdate = "select * from States\nwhere StateID = :P_StateID";
const QString qryCompanies = "select distinct CompanyName \nfrom Customers \nwhere CompanyName like :p_name\n"
                             "order by CompanyName";
const QString qryFullNames =
    "select FullName from Customers \nwhere CompanyName = :P_companyname\norder by FullName";
const QString qryExtraFields =
    "select Salutation,EMailAddress,Title, FirstName, LastName, \n"
    "Address1, Address2, Address3, Country, City, Region, PostalCode, \n"
    "WorkPhone, WorkExtension, HomePhone, MobilePhone, \n"
    "FaxNumber, WebSite, Notes, InvoiceAddress1, InvoiceAddress2, \n"
    "InvoiceAddress3, InvoiceCity, InvoiceRegion, InvoiceCountry, InvoicePostalCode \n"
    "from Customers \nwhere FullName = :P_fullname \nand CompanyName = :P_companyname \norder by Salutation";
const QString qryProductCategory = "select distinct ProductCategory \nfrom Products \n"
                                   "where ProductCategory like :p_name\norder by ProductCategory ";
const QString qryProductModels = "select distinct ProductModel, ProductCategory from Products \n"
                                 "where ProductCategory = :P_companyname\norder by ProductModel";
const QString qryProductExtraFields = "select Price\nfrom Products \nwhere ProductModel= :P_ProductModel \n"
                                      "and ProductCategory = :P_ProductName";
const QString qryFindExistingCustomer = "select * from Customers\nwhere FullName=:P_FullName\n"
                                        "and CompanyName=:P_CompanyName\nand EmailAddress=:P_EmailAddress";
const QString qryIsCustomerUsed = "SELECT OrderID from Brevanta\nwhere CustomerID=:P_CustomerID";
const QString qryIsProductUsed = "SELECT OrderItemsID from OrderItems\nwhere ProductID=:P_ProductID";
const QString qryFindNewCustomer = "select * from Customers\nwhere FullName=:P_FullName \n"
                                   "and Salutation=:P_Salutation\nand CompanyName=:P_CompanyName\n"
                                   "and EmailAddress=:P_EmailAddress\norder by CustomerID";
const QString qryFindNewProduct = "select * from Products\nwhere ProductModel=:P_ProductModel\n"
                                  "and ProductCategory=:P_ProductName\nand Price=:P_Price\n"
                                  "and DefaultStateID=:P_DefaultStateID\norder by ProductID";
const QString qryFindNewState = "select * from States order by StateID";
const QString qryFindNewOrder = "select * from Brevanta order by OrderID";
const QString qryFindNewOrderItem = "select * from OrderItems order by OrderItemsID";
const QString qryFindNewTask = "select * from Tasks\nwhere OrderID=:P_OrderID\nand TaskShort=:P_TaskShort\n"
                               "and TaskLong=:P_TaskLong\nand Completed=:P_Completed\n"
                               "and CreatedDate=:P_CreatedDate\norder by TaskID";
const QString qryDeleteCustomerOrder = "delete from Brevanta\nwhere OrderID=:P_OrderID";
const QString qryDeleteState = "delete from States\nwhere StateID=:P_StateID";
const QString qryDeleteOrderItem = "delete from OrderItems\nwhere OrderItemsID=:P_OrderItemID";
const QString qryDeleteCustomer = "delete from Customers where CustomerID=:P_CustomerID";
const QString qryDeleteProduct = "delete from Products where ProductID=:P_ProductID";
const QString qryDeleteTask = "delete from Tasks where TaskID=:P_TaskID";
const QString qryCustomerFieldLookup =
    "SELECT [FullName], [Salutation], [CompanyName], [EmailAddress], [FirstName], [LastName], [Address1], "
    "[Address2], [Address3], [City], [PostalCode], [Region], [Country], [InvoiceAddress1], "
    "[InvoiceAddress2], "
    "[InvoiceAddress3], [InvoiceCity], [InvoicePostalCode], [InvoiceRegion], [InvoiceCountry], [Title], "
    "[MaritalStatus], [SpouseName], [SpousesInterests], [ChildrenNames], [Hometown], [ContactsInterests], "
    "[Notes], [CreationDate], [EditDate], [WebSite], [Valid], [WorkPhone], [WorkExtension], [HomePhone], "
    "[MobilePhone], [FaxNumber]\nFROM Customers;";
const QString qryProductFieldLookup = "SELECT ProductCategory, ProductModel, Price\nFROM Products;";
const QString qryArchive =
    "select Brevanta.OrderID, Brevanta.OrderCreationDate, Brevanta.OrderCompletionDate, "
    "Brevanta.CustomerOrderNo, "
    "Brevanta.InternalOrderNo, Brevanta.OrderCompleted, Brevanta.OrderDueDate, Brevanta.OrderAckDate, "
    "Brevanta.OrderAcknowledged, Brevanta.OrderInvoiced, Brevanta.OrderInvoicedDate, Brevanta.OrderPaid, "
    "Brevanta.OrderPaidDate, Customers.FullName, Customers.Salutation, Customers.CompanyName, "
    "Customers.EmailAddress\nfrom Brevanta inner join Customers on Brevanta.CustomerID = "
    "Customers.CustomerID\n"
    "order by Brevanta.InternalOrderNo Desc";
const QString qryArchiveOrderItems =
    "select Products.ProductCategory, Products.ProductModel, OrderItems.Price, OrderItems.Quantity\n"
    "from OrderItems inner join Products on OrderItems.ProductID = Products.ProductID\n"
    "where OrderItems.BrevantaID=:P_BrevantaID";
const QString qryArchiveOrderTasks =
    "select \nTaskShort,TaskLong,CreatedDate,Completed,CompletedDate\nfrom Tasks\n"
    "where OrderID=:P_OrderID";
const QString qryArchiveCustomers =
    "SELECT Customers.FullName, Customers.Salutation, Customers.CompanyName, Customers.EmailAddress, "
    "Customers.FirstName, Customers.LastName, Customers.Address1, Customers.Address2, Customers.Address3, "
    "Customers.City, Customers.PostalCode, Customers.Region, Customers.Country, Customers.InvoiceAddress1, "
    "Customers.InvoiceAddress2, Customers.InvoiceAddress3, Customers.InvoiceCity, "
    "Customers.InvoicePostalCode, "
    "Customers.InvoiceRegion, Customers.InvoiceCountry, Customers.Title, Customers.MaritalStatus, "
    "Customers.SpouseName, Customers.SpousesInterests, Customers.ChildrenNames, Customers.Hometown, "
    "Customers.ContactsInterests, Customers.Notes, Customers.CreationDate, Customers.EditDate, "
    "Customers.WebSite, Customers.Valid, Customers.WorkPhone, Customers.WorkExtension, Customers.HomePhone, "
    "Customers.MobilePhone, Customers.FaxNumber, Customers.ImportedType, Customers.ImportFile\n"
    "FROM Customers\nORDER BY Customers.CompanyName";
const QString qryArchiveProducts =
    "SELECT Products.ProductCategory, Products.ProductModel, Products.Price\nFROM Products\n"
    "ORDER BY Products.ProductCategory";

} // namespace Queries
