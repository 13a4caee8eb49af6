// What was entered on the orders file while the server did not answer: found against the marks taken at
// the fallback and copied to the server. The server is the connection of the test (in the "_pg" run the
// test server, else a file of its own); the orders file starts as a copy of it, as moving a file to the
// server leaves it.
#include "ModalScript.h"
#include "TestSupport.h"

#include "core/DateTimeUtils.h"
#include "core/ProgramDir.h"
#include "core/uPellomarShow.h"
#include "setup/uDatabaseSettings.h"
#include "setup/uDatabaseStatus.h"
#include "transfer/uDatabaseCopy.h"
#include "transfer/uFallbackCopy.h"

#include <QFile>
#include <QPushButton>
#include <QtTest>

using namespace FallbackCopy;

namespace {

QVariant valueOn(const QSqlDatabase& db, const QString& sql, const TParams& params = {})
{
    QSqlQuery q = Db::execOn(db, sql, params);
    return q.next() ? q.value(0) : QVariant();
}

int orderKey(const QSqlDatabase& db, const QString& customerOrderNo)
{
    return valueOn(db, "select OrderID from Brevanta where CustomerOrderNo = :p_no",
                   {{"p_no", customerOrderNo}})
        .toInt();
}

} // namespace

class TestFallbackCopy : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<DatabaseCopy::TScopedConnection> m_file;
    int m_mine = 0, m_clash = 0;

    QSqlDatabase file() const { return m_file->db(); }
    QSqlDatabase server() const { return Db::database(); }
    qint64 addOnFile(const QString& table, const TParams& values)
    {
        return Db::insertOn(file(), table, values);
    }
    void runOnFile(const QString& sql, const TParams& params = {}) { Db::execOn(file(), sql, params); }
    QString serverText(const QString& sql, const TParams& params = {})
    {
        return valueOn(server(), sql, params).toString();
    }

    // A new order of a new customer on the file, with a chart, one item of the product both hold and a
    // memo, as the wizard stores them; its key.
    qint64 newOrderOnFile(const QString& customerOrderNo, const QString& internalNo)
    {
        const qint64 customer = addOnFile("Customers", {{"FullName", "Nina New"},
                                                        {"Salutation", "Nina"},
                                                        {"CompanyName", "New Co"},
                                                        {"EmailAddress", "nina@new.example"},
                                                        {"RowVersion", 0}});
        const auto chart = [this](const QString& key) {
            return addOnFile("States",
                             {{"EntryKey", key}, {"State1Text", "Acknowledge"}, {"State1EmailPrompt", 0}});
        };
        const qint64 order = addOnFile("Brevanta", {{"CustomerID", customer},
                                                    {"OrderCreationDate", Now()},
                                                    {"CustomerOrderNo", customerOrderNo},
                                                    {"InternalOrderNo", internalNo},
                                                    {"MasterStatesID", chart("order")},
                                                    {"ItemsCount", 1},
                                                    {"RowVersion", 0}});
        const qint64 product =
            valueOn(file(), "select ProductID from Products order by ProductID").toLongLong();
        addOnFile("OrderItems", {{"BrevantaID", order},
                                 {"ProductID", product},
                                 {"Quantity", 3},
                                 {"Price", 7.5},
                                 {"StatesID", chart("item")}});
        addOnFile("Tasks", {{"OrderID", order},
                            {"TaskShort", "Call Nina"},
                            {"TaskLong", ""},
                            {"Completed", 0},
                            {"CreatedDate", Now()}});
        return order;
    }

private slots:
    void init()
    {
        InitTestEnvironment();
        m_db = std::make_unique<TestDatabase>();
        m_mine = StoreTestOrder("PO-MINE", "Mia Mine");
        m_clash = StoreTestOrder("PO-CLASH", "Carl Clash");
        // On a server the file is the program directory's own; on SQLite that one is the "server".
        const QString fileName =
            OnServer() ? ProgramDir::file(ProgramFiles::Database) : m_db->dir.file("file.mdb");
        QString error;
        QVERIFY2(DatabaseCopy::CopyToFile(fileName, &error), qPrintable(error));
        m_file = std::make_unique<DatabaseCopy::TScopedConnection>(fileName, &error);
        QVERIFY2(m_file->open(), qPrintable(error));
    }
    void cleanup()
    {
        m_file.reset();
        m_db.reset();
    }

    // A file nobody touched has nothing to offer; the marks survive being kept and read back, and a
    // damaged record of them is refused by name.
    void marksKeptAndRead()
    {
        const TBaseline marks = TakeBaseline(file(), "the server");
        QVERIFY(FindChanges(file(), marks).isEmpty());
        QString error;
        QVERIFY(SaveBaseline(marks, &error));
        const std::optional<TBaseline> read = LoadBaseline(&error);
        QVERIFY(read);
        QCOMPARE(read->server, QString("the server"));
        QCOMPARE(read->tables.value("Brevanta").size(), 2);
        QCOMPARE(read->tables.value("Brevanta").value(m_mine).fingerprint,
                 marks.tables.value("Brevanta").value(m_mine).fingerprint);
        QCOMPARE(read->tables.value("Brevanta").value(m_mine).label,
                 QString("W-PO-MINE of Mia Mine (Shared Ltd)"));
        QVERIFY(FindChanges(file(), *read).isEmpty());

        QFile damaged(BaselineFile());
        QVERIFY(damaged.open(QIODevice::ReadWrite));
        damaged.resize(damaged.size() / 2);
        damaged.close();
        error.clear();
        QVERIFY(!LoadBaseline(&error));
        QVERIFY2(error.endsWith("is damaged"), qPrintable(error));
        ForgetBaseline();
        error.clear();
        QVERIFY(!LoadBaseline(&error));
        QVERIFY(error.isEmpty());
    }

    // A new order of a new customer with its memo, a stage ticked and an item and a memo changed on
    // another order, a customer's address changed: all reach the server, under the server's own keys
    // where the file's are taken, the internal order number the server has already replaced. The order
    // another PC changed meanwhile keeps the server's values and is named.
    void copiesWhatWasEntered()
    {
        const TBaseline marks = TakeBaseline(file(), "the server");

        const qint64 fileOrder = newOrderOnFile("PO-NEW", "W00003");
        const qint64 mineChart =
            valueOn(file(), "select MasterStatesID from Brevanta where OrderID = :p_id", {{"p_id", m_mine}})
                .toLongLong();
        runOnFile("update States set State1Completed = 1, State1CompletedDate = :p_now where StateID = :p_id",
                  {{"p_now", Now()}, {"p_id", mineChart}});
        runOnFile(
            "update Brevanta set OrderNotes = 'noted', RowVersion = RowVersion + 1 where OrderID = :p_id",
            {{"p_id", m_mine}});
        runOnFile("update OrderItems set Quantity = 4 where BrevantaID = :p_id", {{"p_id", m_mine}});
        addOnFile("Tasks", {{"OrderID", m_mine},
                            {"TaskShort", "Mine memo"},
                            {"TaskLong", ""},
                            {"Completed", 0},
                            {"CreatedDate", Now()}});
        runOnFile("update Brevanta set CustomerOrderNo = 'PO-CLASH-FILE', RowVersion = RowVersion + 1 where "
                  "OrderID = :p_id",
                  {{"p_id", m_clash}});
        runOnFile("update Customers set EmailAddress = 'mia@mine.example', RowVersion = RowVersion + 1 where "
                  "FullName = 'Mia Mine'");
        // A new order of a customer both hold, whom another PC changes meanwhile: still the same one.
        const qint64 carl =
            valueOn(file(), "select CustomerID from Brevanta where OrderID = :p_id", {{"p_id", m_clash}})
                .toLongLong();
        addOnFile("Brevanta", {{"CustomerID", carl},
                               {"CustomerOrderNo", "PO-CARL"},
                               {"InternalOrderNo", "W-PO-CARL"},
                               {"RowVersion", 0}});
        Db::exec("update Customers set WorkPhone = '0113 496 0000', RowVersion = RowVersion + 1 where "
                 "CustomerID = :p_id",
                 {{"p_id", carl}});

        // Meanwhile on the server: another PC edits the clashing order and stores orders of its own, one
        // under the key the file gave its new order and with its internal order number.
        Db::exec("update Brevanta set OrderNotes = 'server note', RowVersion = RowVersion + 1 where OrderID "
                 "= :p_id",
                 {{"p_id", m_clash}});
        const int theirs = StoreTestOrder("PO-THEIRS", "Tess Other");
        const int later = StoreTestOrder("PO-LATER", "Tess Other");
        QCOMPARE(qint64(theirs), fileOrder);
        Db::exec("update Brevanta set InternalOrderNo = 'W00003' where OrderID = :p_id", {{"p_id", theirs}});
        Db::exec("update Brevanta set InternalOrderNo = 'W00007' where OrderID = :p_id", {{"p_id", later}});
        const int mineVersion =
            valueOn(server(), "select RowVersion from Brevanta where OrderID = :p_id", {{"p_id", m_mine}})
                .toInt();

        const TChanges changes = FindChanges(file(), marks);
        QVERIFY(changes.copiable());
        QCOMPARE(
            changes.lines(true),
            QStringList({"New order W00003 of Nina New (New Co)",
                         "New order W-PO-CARL of Carl Clash (Shared Ltd)",
                         "Changed order W-PO-MINE of Mia Mine (Shared Ltd) (details, items, stages, memos)",
                         "Changed order W-PO-CLASH of Carl Clash (Shared Ltd) (details)",
                         "Changed customer Mia Mine (Shared Ltd)"}));
        QVERIFY(changes.lines(false).isEmpty());

        const TCopyResult result = CopyChanges(file(), server(), marks, changes);
        QCOMPARE(
            result.copied,
            QStringList({"Changed customer Mia Mine (Shared Ltd)", "New order W00003 of Nina New (New Co)",
                         "New order W-PO-CARL of Carl Clash (Shared Ltd)",
                         "Changed order W-PO-MINE of Mia Mine (Shared Ltd) (details, items, "
                         "stages, memos)"}));
        QCOMPARE(result.notCopied,
                 QStringList({"Changed order W-PO-CLASH of Carl Clash (Shared Ltd) (details): "
                              "changed on the server meanwhile"}));
        QCOMPARE(result.renumbered, QStringList({"W00003 of Nina New (New Co) is now W00008"}));

        // The new order under a key of the server's, with everything of its own pointing at it.
        const int copied = orderKey(server(), "PO-NEW");
        QVERIFY(copied > later);
        const TRow order =
            Db::select("select * from Brevanta where OrderID = :p_id", {{"p_id", copied}}).value(0);
        QCOMPARE(order.text("InternalOrderNo"), QString("W00008"));
        QCOMPARE(serverText("select FullName from Customers where CustomerID = :p_id",
                            {{"p_id", order.integer("CustomerID")}}),
                 QString("Nina New"));
        QCOMPARE(Db::count("select count(*) from Customers where FullName = 'Nina New'"), 1);
        QCOMPARE(serverText("select State1Text from States where StateID = :p_id",
                            {{"p_id", order.integer("MasterStatesID")}}),
                 QString("Acknowledge"));
        QCOMPARE(serverText("select TaskShort from Tasks where OrderID = :p_id", {{"p_id", copied}}),
                 QString("Call Nina"));
        const TRow item =
            Db::select("select * from OrderItems where BrevantaID = :p_id", {{"p_id", copied}}).value(0);
        QCOMPARE(item.integer("Quantity"), 3);
        QVERIFY(item.integer("StatesID") != order.integer("MasterStatesID"));
        QCOMPARE(serverText("select ProductCategory from Products where ProductID = :p_id",
                            {{"p_id", item.integer("ProductID")}}),
                 QString("Lamp"));
        QCOMPARE(Db::select("select CustomerID from Brevanta where CustomerOrderNo = 'PO-CARL'")
                     .value(0)
                     .integer("CustomerID"),
                 int(carl));
        QCOMPARE(Db::count("select count(*) from Customers where FullName = 'Carl Clash'"), 1);
        // The other PC's orders are as it stored them.
        QCOMPARE(serverText("select CustomerOrderNo from Brevanta where OrderID = :p_id", {{"p_id", theirs}}),
                 QString("PO-THEIRS"));
        QCOMPARE(Db::count("select count(*) from Tasks where OrderID = :p_id", {{"p_id", theirs}}), 0);

        // The changed order: over the version the file had, counted once more.
        const TRow mine =
            Db::select("select * from Brevanta where OrderID = :p_id", {{"p_id", m_mine}}).value(0);
        QCOMPARE(mine.text("OrderNotes"), QString("noted"));
        QCOMPARE(mine.integer("RowVersion"), mineVersion + 1);
        QCOMPARE(Db::count("select count(*) from States where StateID = :p_id and State1Completed = 1",
                           {{"p_id", mine.integer("MasterStatesID")}}),
                 1);
        QCOMPARE(Db::count("select count(*) from OrderItems where BrevantaID = :p_id and Quantity = 4",
                           {{"p_id", m_mine}}),
                 1);
        QCOMPARE(Db::count("select count(*) from Tasks where OrderID = :p_id and TaskShort = 'Mine memo'",
                           {{"p_id", m_mine}}),
                 1);
        QCOMPARE(serverText("select EmailAddress from Customers where CustomerID = :p_id",
                            {{"p_id", mine.integer("CustomerID")}}),
                 QString("mia@mine.example"));
        // The clash: the server's own.
        const TRow clash =
            Db::select("select * from Brevanta where OrderID = :p_id", {{"p_id", m_clash}}).value(0);
        QCOMPARE(clash.text("CustomerOrderNo"), QString("PO-CLASH"));
        QCOMPARE(clash.text("OrderNotes"), QString("server note"));
    }

    // A deletion and the e-mail log stay behind, named; a change of an order another PC deleted
    // meanwhile is named too; nothing of it reaches the server.
    void namesWhatStaysBehind()
    {
        const TBaseline marks = TakeBaseline(file(), "the server");
        runOnFile("delete from Tasks");
        runOnFile("delete from OrderItems where BrevantaID = :p_id", {{"p_id", m_mine}});
        runOnFile("delete from Brevanta where OrderID = :p_id", {{"p_id", m_mine}});
        addOnFile("EmailStore", {{"To", "mia@mine.example"}, {"Title", "Your order"}, {"OrderID", m_clash}});
        const TChanges deletions = FindChanges(file(), marks);
        QVERIFY(!deletions.copiable());
        QCOMPARE(deletions.lines(false),
                 QStringList({"Order W-PO-MINE of Mia Mine (Shared Ltd) was deleted on this computer only",
                              "1 e-mail sent: they stay in the e-mail log of this computer"}));

        addOnFile("Tasks", {{"OrderID", m_clash},
                            {"TaskShort", "Clash memo"},
                            {"TaskLong", ""},
                            {"Completed", 0},
                            {"CreatedDate", Now()}});
        Db::exec("delete from Brevanta where OrderID = :p_id", {{"p_id", m_clash}});
        const int orders = Db::count("select count(*) from Brevanta");
        const TChanges changes = FindChanges(file(), marks);
        const TCopyResult result = CopyChanges(file(), server(), marks, changes);
        QVERIFY(result.copied.isEmpty());
        QCOMPARE(
            result.notCopied,
            QStringList({"Changed order W-PO-CLASH of Carl Clash (Shared Ltd) (memos): deleted on the server "
                         "meanwhile",
                         "Order W-PO-MINE of Mia Mine (Shared Ltd) was deleted on this computer only",
                         "1 e-mail sent: they stay in the e-mail log of this computer"}));
        QCOMPARE(Db::count("select count(*) from Brevanta"), orders);
        QCOMPARE(Db::count("select count(*) from Tasks where TaskShort = 'Clash memo'"), 0);
        QCOMPARE(Db::count("select count(*) from Brevanta where OrderID = :p_id", {{"p_id", m_mine}}), 1);
    }

    void nextFreeNumber_data()
    {
        QTest::addColumn<QString>("taken");
        QTest::addColumn<QString>("next");
        QTest::newRow("highest of the prefix") << "W00003"
                                               << "W00008";
        QTest::newRow("other prefix ignored") << "ABC-1"
                                              << "ABC-00042";
        QTest::newRow("digits only") << "12"
                                     << "00013";
        QTest::newRow("longer number kept wide") << "X0000009"
                                                 << "X0000010";
    }
    // After the highest number of the same prefix; numbers of other prefixes or with letters after the
    // prefix do not count.
    void nextFreeNumber()
    {
        QFETCH(QString, taken);
        QFETCH(QString, next);
        for (const char* number : {"W00003", "W00007", "W0000A", "WX00099", "ABC-41", "12", "X0000009"})
            Db::exec("update Brevanta set InternalOrderNo = :p_no where OrderID = :p_id",
                     {{"p_no", QString(number)},
                      {"p_id", StoreTestOrder(QString("PO-") + number, "Nora Number")}});
        QCOMPARE(NextFreeInternalOrderNo(server(), taken), next);
    }

    // Marks left by a session on the file are offered when the next start reaches the server.
    void offeredAtTheNextStart()
    {
        if (!OnServer())
            QSKIP("about a server chosen in the settings");
        QString error;
        QVERIFY(SaveBaseline(TakeBaseline(file(), ConfiguredDatabaseTarget().describe()), &error));
        newOrderOnFile("PO-NEW", "W-PO-NEW");
        QStringList listed, told;
        ModalScript script;
        script.on("frmFallbackCopy", [&listed](QDialog* d) {
            listed = static_cast<TfrmFallbackCopy*>(d)->Lines();
            static_cast<TfrmFallbackCopy*>(d)->btnCopy->click();
        });
        script.on("frmFallbackCopy", [&told](QDialog* d) {
            told = static_cast<TfrmFallbackCopy*>(d)->Lines();
            static_cast<TfrmFallbackCopy*>(d)->btnClose->click();
        });
        script.run([&] { QVERIFY(DatabaseChoice::ConnectAtStart(*m_db->module)); });
        QCOMPARE(script.done(), 2);
        QCOMPARE(listed, QStringList({"To copy:", "New order W-PO-NEW of Nina New (New Co)"}));
        QCOMPARE(told, QStringList({"Copied:", "New order W-PO-NEW of Nina New (New Co)"}));
        QVERIFY(orderKey(server(), "PO-NEW") > 0);
        QVERIFY(!QFile::exists(BaselineFile()));
    }
};

QTEST_MAIN(TestFallbackCopy)
#include "test_fallbackcopy.moc"
