#pragma once

#include "core/uOrders.h"

#include <QMap>
#include <QSqlRecord>
#include <QModelIndex>
#include <QString>
#include <QTemporaryDir>
#include <QVector>
#include <memory>

class TdmOrders;

// True in the "_pg" run of a test program, where the orders live on the shared test server.
bool OnServer();

// A temporary program directory for one test: PELLOMAR_PROGRAM_DIR points at it while it lives.
class TempProgramDir
{
public:
    TempProgramDir();
    ~TempProgramDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};

// Fonts, a fixed English locale and captured message boxes: the same start for every test.
void InitTestEnvironment();

// A test's program directory with a connected database created from the schema.
class TestDatabase
{
public:
    TestDatabase();
    ~TestDatabase();
    TempProgramDir dir;
    std::unique_ptr<TdmOrders> module;
};

class TfrmMainPellomarAlpha;
class QTimer;

// The real main window on a temporary program directory, started as the entry starts it. The tutorial,
// tip and startup wizard windows, which open on their own, are closed and their names recorded.
class MainWindowFixture
{
public:
    // settingsText: the settings file to start with (empty: none); tutorial and tips are off unless given,
    // and so is the ACT! link's registration unless the text names RegisterAct.
    explicit MainWindowFixture(
        const QByteArray& settingsText = "[Preferences]\r\nShowTutorial=0\r\nShowTips=0\r\n",
        bool installMarker = false);
    ~MainWindowFixture();
    // Shows the window and waits until the orders are loaded and the tree is built.
    bool start();
    // From now on the tutorial, tip and wizard windows stay open for the test to act in.
    void letOwnWindowsOpen();
    TempProgramDir dir;
    std::unique_ptr<TfrmMainPellomarAlpha> window;
    std::unique_ptr<TdmOrders> module;
    QStringList closedModals;

private:
    QTimer* m_modalCloser;
};

// The row of the main window's orders tree that shows that customer order number; null when none.
QModelIndex OrderRow(TfrmMainPellomarAlpha& window, const QString& customerOrderNo);

// A row copied whole and read by column name, for checks on what a test wrote or the program stored;
// NULL reads as empty text, 0 or false.
class TRow
{
public:
    TRow() = default;
    explicit TRow(const QSqlRecord& record) : m_record(record) {}
    QString text(const QString& column) const;
    int integer(const QString& column) const;
    double number(const QString& column) const;
    bool boolean(const QString& column) const;
    bool has(const QString& column) const { return m_record.indexOf(column) >= 0; }
    const QSqlRecord& record() const { return m_record; }

private:
    QVariant value(const QString& column) const;
    QSqlRecord m_record;
};

// Makes the database refuse one kind of write ("insert", "update" or "delete") to a table with the
// given error text, as a full disk or a locked file would; AllowWrites takes it back. With a column,
// only rows whose new value of it equals whenValue are refused.
void RefuseWrites(const QString& table, const QString& operation,
                  const QString& message = QStringLiteral("refused"), const QString& whenColumn = QString(),
                  const QString& whenValue = QString());
void AllowWrites(const QString& table, const QString& operation);
// Whether the connected database has that table or index, whatever the engine's spelling.
bool HasTable(const QString& name);
bool HasIndex(const QString& name);

// A full disk, as a process sees it: while it lives, a write that would reach beyond the given size
// fails (EFBIG) instead of stopping the process. Files already larger can still be read.
class FullDisk
{
public:
    explicit FullDisk(qint64 bytes);
    ~FullDisk();
    // The same for a child process started by this QProcess.
    static void applyTo(class QProcess& process, qint64 bytes);

private:
    qint64 m_previous;
};

// Every file under the folder, by relative path, with its bytes (a folder: its name with "/").
QMap<QString, QByteArray> FolderSnapshot(const QString& folder);

namespace Db {
// All rows of a select, read at once.
QVector<TRow> select(const QString& sql, const TParams& params = {});
} // namespace Db

// Another PC on the same database: this test program run again with PELLOMAR_TEST_OTHER_PC set, in
// programDir (empty: a program directory of its own; on SQLite the same one shares the file). Its
// main hands the arguments to its own other-PC code. Its standard output, or "failed" when it did not
// end with 0.
QString RunOtherPc(const QStringList& args, const QString& programDir = QString());
bool IsOtherPc();

// An order of a one-stage chart and one item (2 x "Lamp L-1" at 5) for the customer of company "Shared
// Ltd", stored as the wizard's Finish stores it; its key.
int StoreTestOrder(const QString& customerOrderNo, const QString& customer);
// The internal order numbers' counter, as a database that has handed out numbers up to value has it.
void SetOrderNumberCounter(int value);
