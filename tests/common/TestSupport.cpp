/*
 * Shared setup and checks for the test programs. It provides temporary program directories that
 * PELLOMAR_PROGRAM_DIR points at, and a freshly emptied per-program database on the shared
 * PostgreSQL test server when PELLOMAR_TEST_PG is set. It also has a main-window fixture that
 * dismisses the program's own startup windows, row and schema readers over Db, triggers that make
 * writes fail, a file-size limit that acts as a full disk, and a way to rerun this program as a
 * second PC. TestDatabase and MainWindowFixture declare their dir member before module, so the
 * directory, its environment and any server reset exist before the module is made.
 */
#include "TestSupport.h"

#include <QSqlError>
#include <QSqlQuery>

#include "core/DateTimeUtils.h"
#include "core/Fonts.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>

namespace {

// The "_pg" run of a test program: one database of the shared test server per program, emptied for
// each program directory so every test starts as on a new file.
void resetServerDatabase()
{
    // Without this variable the run is on SQLite and nothing is reset; with it, the variable names
    // a folder whose port file holds the server's port.
    const QString server = qEnvironmentVariable("PELLOMAR_TEST_PG");
    if (server.isEmpty())
        return;
    QFile portFile(server + QStringLiteral("/port"));
    if (!portFile.open(QIODevice::ReadOnly))
        qFatal("no test server port in %s", qPrintable(server));
    const int port = QString::fromLatin1(portFile.readAll()).trimmed().toInt();
    // The database is named after the executable, lower-cased, so that each test program gets a
    // database of its own; for example, a program called test_core uses the database test_core.
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).baseName().toLower();
    TDatabaseTarget target;
    target.Engine = TDbEngine::PostgreSQL;
    target.Host = QStringLiteral("127.0.0.1");
    target.Port = port;
    target.User = QStringLiteral("pellomar");
    const QString connection = QStringLiteral("test-reset");
    // The first pass connects to the server's postgres database to create the program's database
    // if it is missing; the second pass connects to that database to empty it. The second pass
    // needs the database to exist, so the order matters.
    for (const QString& database : {QStringLiteral("postgres"), name}) {
        target.Name = database;
        QString error;
        if (!TdmOrders::Open(target, connection, &error))
            qFatal("test server: %s", qPrintable(error));
        {
            // The handle and the query live in this inner block so that they are gone before
            // removeDatabase, which warns about a connection still in use.
            QSqlDatabase db = QSqlDatabase::database(connection, false);
            QSqlQuery q(db);
            if (database == QLatin1String("postgres")) {
                // A returned row means the database already exists, so create runs only when no
                // row came back; a failing create stops the whole program.
                q.exec("select 1 from pg_database where datname = '" + name + "'");
                if (!q.next() && !q.exec("create database " + name))
                    qFatal("test server: %s", qPrintable(q.lastError().text()));
            } else {
                // With this time-out, a drop that waits on another connection still holding the
                // schema fails after ten seconds and ends the run, instead of hanging.
                q.exec(QStringLiteral("set lock_timeout = '10s'"));
                // Dropping and recreating public removes every table, index, trigger and function
                // in one step, so the program's database starts empty.
                if (!q.exec(QStringLiteral("drop schema if exists public cascade")) ||
                    !q.exec(QStringLiteral("create schema public")))
                    qFatal("test server: %s", qPrintable(q.lastError().text()));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }
    qputenv("PELLOMAR_DATABASE",
            QStringLiteral("postgresql://pellomar@127.0.0.1:%1/%2").arg(port).arg(name).toUtf8());
}

} // namespace

bool OnServer()
{
    return qEnvironmentVariableIsSet("PELLOMAR_TEST_PG");
}

// The previous value is kept for the destructor to restore; qgetenv gives empty for an unset
// variable, so an unset variable and an empty one both end up unset again.
TempProgramDir::TempProgramDir() : m_previous(qgetenv("PELLOMAR_PROGRAM_DIR"))
{
    qputenv("PELLOMAR_PROGRAM_DIR", m_dir.path().toLocal8Bit());
    // This runs for every TempProgramDir, including the ones inside TestDatabase and
    // MainWindowFixture, so on the server each of them wipes the program's database.
    resetServerDatabase();
}

TempProgramDir::~TempProgramDir()
{
    if (m_previous.isEmpty())
        qunsetenv("PELLOMAR_PROGRAM_DIR");
    else
        qputenv("PELLOMAR_PROGRAM_DIR", m_previous);
}

QString TempProgramDir::file(const QString& name) const
{
    return QDir(m_dir.path()).filePath(name);
}

void InitTestEnvironment()
{
    Db::ConfigureSQLite();
    LoadApplicationFonts();
    Regional::set(TRegional::english());
    MessageBoxHook::setCapture(true);
    // Starts the record of shown message boxes empty, so each test reads only its own boxes.
    MessageBoxHook::clear();
    // A weekly update check that falls due in a test stays on this machine (nothing listens there).
    if (!qEnvironmentVariableIsSet("PELLOMAR_UPDATE_BASE_URL"))
        qputenv("PELLOMAR_UPDATE_BASE_URL", "http://127.0.0.1:9");
}

// dir is declared before module, so the directory exists before the module connects; a failed
// connect ends the whole test program through qFatal.
TestDatabase::TestDatabase() : module(std::make_unique<TdmOrders>())
{
    if (!module->Connect())
        qFatal("test database could not be created in %s", qPrintable(dir.path()));
}

TestDatabase::~TestDatabase()
{
    // Releases the module before the dir member's destructor restores PELLOMAR_PROGRAM_DIR and
    // removes the folder.
    module.reset();
}

#include "app/uMain.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTimer>
#include <QTreeView>

MainWindowFixture::MainWindowFixture(const QByteArray& settingsText, bool installMarker)
{
    InitTestEnvironment();
    QFile::copy(QStringLiteral(PELLOMAR_SOURCE_DIR "/resources/Style.plm"), dir.file("Style.plm"));
    // Empty text writes no settings file at all, so the program starts from its own defaults.
    if (!settingsText.isEmpty()) {
        QFile ini(dir.file("PellomarBrevantaLite.ini"));
        if (ini.open(QIODevice::WriteOnly)) {
            ini.write(settingsText);
            // Registering the ACT! link at start is its own tests' business; elsewhere its
            // not-installed message would join every start.
            if (!settingsText.contains("RegisterAct="))
                ini.write("\r\n[Preferences]\r\nRegisterAct=0\r\n");
        }
    }
    // Only the presence of install.tmp counts; the file is created empty.
    if (installMarker) {
        QFile marker(dir.file("install.tmp"));
        if (marker.open(QIODevice::WriteOnly))
            marker.close();
    }
    // The timer is on the heap and deleted first in the destructor, so it stops before the window
    // it watches goes away.
    m_modalCloser = new QTimer();
    m_modalCloser->setInterval(30);
    // Every 30 ms the top modal window is checked; only the three named windows are rejected and
    // recorded, and any other modal window is left for the test to act in.
    QObject::connect(m_modalCloser, &QTimer::timeout, [this] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        static const QStringList ownWindows{"frmTutorial", "frmTipOfTheDay", "frmStartupWizard"};
        if (dialog && ownWindows.contains(dialog->objectName())) {
            closedModals << dialog->objectName();
            dialog->reject();
        }
    });
    m_modalCloser->start();
    // The timer already runs when the window is built, so these windows are caught as soon as the
    // event loop turns.
    window = std::make_unique<TfrmMainPellomarAlpha>();
    module = std::make_unique<TdmOrders>();
}

MainWindowFixture::~MainWindowFixture()
{
    delete m_modalCloser;
    window.reset();
    module.reset();
    // Clears any application-wide style sheet so that the next fixture starts without one.
    qApp->setStyleSheet(QString());
}

bool MainWindowFixture::start()
{
    window->show();
    // Waits for the window's flag while processing events, for up to 10 seconds; false means the
    // orders did not load in time.
    return QTest::qWaitFor([this] { return window->OrdersLoadedAtStart; }, 10000);
}

void MainWindowFixture::letOwnWindowsOpen()
{
    // Only stops the timer; names already recorded stay in closedModals.
    m_modalCloser->stop();
}

QModelIndex OrderRow(TfrmMainPellomarAlpha& window, const QString& customerOrderNo)
{
    // Only top-level rows are searched. Column 1 holds markup, so the number is matched between
    // '>' and '<'; for example, '>A12<' finds <b>A12</b> but not <b>A123</b>.
    const QAbstractItemModel* rows = window.findChild<QTreeView*>("treeBrevanta")->model();
    for (int i = 0; i < rows->rowCount(); ++i) {
        const QModelIndex row = rows->index(i, 0);
        if (row.siblingAtColumn(1).data().toString().contains('>' + customerOrderNo + '<'))
            return row;
    }
    return {};
}

QVariant TRow::value(const QString& column) const
{
    // An unknown column reads like NULL, so text gives "", integer and number give 0, and boolean
    // gives false.
    const int index = m_record.indexOf(column);
    return index < 0 ? QVariant() : m_record.value(index);
}

QString TRow::text(const QString& column) const
{
    const QVariant v = value(column);
    // Returns a non-null empty string for NULL, so comparisons with QString("") hold.
    return v.isNull() ? QString("") : v.toString();
}

int TRow::integer(const QString& column) const
{
    const QVariant v = value(column);
    // The value is read as 64 bits and then narrowed to int.
    return v.isNull() ? 0 : int(v.toLongLong());
}

double TRow::number(const QString& column) const
{
    const QVariant v = value(column);
    return v.isNull() ? 0.0 : v.toDouble();
}

bool TRow::boolean(const QString& column) const
{
    const QVariant v = value(column);
    // Any non-zero value is true; text that does not parse as a number gives 0 and so false.
    return !v.isNull() && v.toLongLong() != 0;
}

namespace Db {
QVector<TRow> select(const QString& sql, const TParams& params)
{
    // A statement that fails already throws from exec; an error met while stepping through the
    // rows is caught after the loop.
    QSqlQuery q = exec(sql, params);
    QVector<TRow> rows;
    while (q.next())
        rows.append(TRow(q.record()));
    if (q.lastError().isValid())
        throw DbError(q.lastError().text());
    return rows;
}
} // namespace Db

namespace {
QString refusalName(const QString& table, const QString& operation)
{
    // Both functions derive the same trigger name, so AllowWrites drops what RefuseWrites made;
    // for example, table Brevanta and operation Update give refuse_update_brevanta.
    return QStringLiteral("refuse_%1_%2").arg(operation, table).toLower();
}
} // namespace

void RefuseWrites(const QString& table, const QString& operation, const QString& message,
                  const QString& whenColumn, const QString& whenValue)
{
    QString quoted = message;
    // Single quotes are doubled so that the message can sit inside an SQL string literal; O'Brien
    // becomes O''Brien.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    const QString name = refusalName(table, operation);
    // For example, column Status and value X give " when (new.Status = 'X')"; with no column,
    // every row of that operation is refused.
    const QString when = whenColumn.isEmpty() ? QString()
                                              : QStringLiteral(" when (new.%1 = '%2')").arg(whenColumn, whenValue);
    // A PostgreSQL trigger must call a function, so one shared function raises its first trigger
    // argument as the error; SQLite's trigger body raises the abort itself.
    if (OnServer()) {
        // "Create or replace" lets every call define the function again without an error.
        Db::exec(QStringLiteral("create or replace function refuse_writes() returns trigger language plpgsql as "
                                "$$ begin raise exception '%', tg_argv[0]; end $$"));
        Db::exec(QStringLiteral("create trigger %1 before %2 on %3 for each row%5 execute function "
                                "refuse_writes('%4')")
                     .arg(name, operation, table, quoted, when));
    } else {
        Db::exec(QStringLiteral("create trigger %1 before %2 on %3%5 begin select raise(abort, '%4'); end")
                     .arg(name, operation, table, quoted, when));
    }
}

void AllowWrites(const QString& table, const QString& operation)
{
    const QString name = refusalName(table, operation);
    // A PostgreSQL trigger is dropped by name on its table, while an SQLite trigger name is unique
    // in the whole database.
    Db::exec(OnServer() ? QStringLiteral("drop trigger %1 on %2").arg(name, table)
                        : QStringLiteral("drop trigger %1").arg(name));
}

bool HasTable(const QString& name)
{
    // The comparison ignores case because the server folds unquoted names to lower case.
    for (const QString& table : Db::database().tables())
        if (table.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool HasIndex(const QString& name)
{
    // pg_indexes keeps the folded, lower-case name, hence lower(:n); sqlite_master keeps the name
    // as it was created.
    return Db::count(OnServer() ? QStringLiteral("select count(*) from pg_indexes where indexname = lower(:n)")
                                : QStringLiteral("select count(*) from sqlite_master where name = :n"),
                     {{QStringLiteral("n"), name}}) == 1;
}

namespace {
void limitFileSize(qint64 bytes)
{
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the process;
    // the signal stays ignored after the limit is lifted.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {};
    getrlimit(RLIMIT_FSIZE, &limit);
    // A negative size raises the soft limit to the hard one, which is how a previous unlimited
    // state is restored.
    limit.rlim_cur = bytes < 0 ? limit.rlim_max : rlim_t(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
}
} // namespace

FullDisk::FullDisk(qint64 bytes)
{
    struct rlimit limit = {};
    getrlimit(RLIMIT_FSIZE, &limit);
    // An unlimited soft limit is stored as -1, so that the destructor goes through the negative
    // branch of limitFileSize.
    m_previous = limit.rlim_cur == RLIM_INFINITY ? -1 : qint64(limit.rlim_cur);
    limitFileSize(bytes);
}

FullDisk::~FullDisk()
{
    limitFileSize(m_previous);
}

void FullDisk::applyTo(QProcess& process, qint64 bytes)
{
    // The modifier runs in the child after fork and before exec, so only the child's limit
    // changes.
    process.setChildProcessModifier([bytes] { limitFileSize(bytes); });
}

QMap<QString, QByteArray> FolderSnapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    // Hidden and system entries are included, so dot-files count too.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        if (it.fileInfo().isDir()) {
            // Each folder gets its own entry with a trailing slash and empty bytes, so an empty
            // folder still shows up in a comparison.
            files.insert(name + QLatin1Char('/'), QByteArray());
            continue;
        }
        QFile f(path);
        // A file that cannot be opened stores a marker text instead of being left out, so its
        // presence is still compared.
        files.insert(name, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)"));
    }
    return files;
}

bool IsOtherPc()
{
    return qEnvironmentVariableIsSet("PELLOMAR_TEST_OTHER_PC");
}

QString RunOtherPc(const QStringList& args, const QString& programDir)
{
    // The directory is removed when this function returns, after the child has ended.
    QTemporaryDir own;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PELLOMAR_TEST_OTHER_PC"), QStringLiteral("1"));
    env.insert(QStringLiteral("PELLOMAR_PROGRAM_DIR"), programDir.isEmpty() ? own.path() : programDir);
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Runs this same executable again; the child's main sees PELLOMAR_TEST_OTHER_PC.
    process.start(QCoreApplication::applicationFilePath(), args);
    // A time-out after one minute, a crash and a non-zero exit all give "failed".
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return QStringLiteral("failed");
    // Standard error goes on to this test's console; only standard output comes back, trimmed.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

#include "charts/uStateCharts.h"
#include "entry/uOrderStoring.h"
#include "orders/uClasses.h"

void SetOrderNumberCounter(int value)
{
    // The lock and the new value go through one transaction, committed after both.
    Db::Transaction transaction;
    Db::LockCounter(QStringLiteral("InternalOrderNo"));
    Db::SetCounter(QStringLiteral("InternalOrderNo"), value);
    transaction.commit();
}

int StoreTestOrder(const QString& customerOrderNo, const QString& customer)
{
    TOrder order;
    order.EditCustomer().FullName = customer;
    order.EditCustomer().CompanyName = QStringLiteral("Shared Ltd");
    // The salutation is the first word of the name; for example, "Ann Lee" gives "Ann".
    order.EditCustomer().Salutation = customer.section(' ', 0, 0);
    order.CustomerOrderNo = customerOrderNo;
    // The internal number is derived from the customer number; for example, A1 gives W-A1.
    order.InternalOrderNo = QStringLiteral("W-") + customerOrderNo;
    // The order is due ten days from now, since date values count whole days.
    order.OrderDueDate = Now() + 10;
    order.Chart()->AddStage(QStringLiteral("Acknowledge"), false, 0, 0, QString(), true, false, false, false);
    TOrderItem* item = order.AddItem();
    item->ProductCategory = QStringLiteral("Lamp");
    item->ProductModel = QStringLiteral("L-1");
    item->Quantity = 2;
    item->Price = 5;
    QVector<TSummaryRow> customers, products;
    // Empty customer and product lists go to the summary builder; the key is read from
    // order.OrderID after storing.
    StoreNewOrder(order, BuildNewOrderSummary(order, QStringLiteral("$"), customers, products));
    return order.OrderID;
}

