// Two PCs edit the same order, customer or product: the second store of what both read is refused with
// its sentence and writes nothing. The other PC is this program run again on the same database (the
// same file on SQLite, the same server database in the "_pg" run).
#include "TestSupport.h"

#include "app/uMain.h"
#include "charts/uStateCharts.h"
#include "core/DateTimeUtils.h"
#include "core/ImageView.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "entry/uOrderEdits.h"
#include "entry/uOrderStoring.h"
#include "masters/uCustomerDialogs.h"
#include "masters/uCustomerRecords.h"
#include "masters/uProductDialogs.h"
#include "masters/uProductRecords.h"
#include "orders/uClasses.h"
#include "orders/uOrderLoading.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>
#include <cstdio>

namespace {

const QByteArray kQuiet = "[Preferences]\r\nShowTutorial=0\r\nShowTips=0\r\n";

const QString kOrderChanged =
    QStringLiteral("This order was changed on another computer; your changes were not saved.");

int productOf(int orderID)
{
    return Db::count("select ProductID from OrderItems where BrevantaID = :o", {{"o", orderID}});
}

// The other PC: one store through the program's own functions, of a row it reads first.
int runOtherPc(const QStringList& args)
{
    TdmOrders module;
    if (!module.Connect()) {
        std::fprintf(stderr, "other PC: %s\n", qPrintable(module.LastError()));
        return 2;
    }
    const QString action = args.value(0);
    const int id = args.value(1).toInt();
    const QString text = args.value(2);
    try {
        if (action == QLatin1String("basics")) {
            TOrder order;
            if (!ReadOrderByID(id, &order))
                return 1;
            StoreOrderBasics(id, order.RowVersion, order.CustomerOrderNo, text, order.OrderDueDate);
        } else if (action == QLatin1String("invoice")) {
            TOrder order;
            if (!ReadOrderByID(id, &order))
                return 1;
            order.OrderInvoiced = true;
            order.OrderInvoicedDate = Now();
            StoreOrderInformation(order, TOrderFlags::Invoicing);
        } else if (action == QLatin1String("tick")) {
            // A double-click on the first stage of the order's chart as stored now.
            TOrder order;
            if (!ReadOrderByID(id, &order))
                return 1;
            TGraphicalStateChart* chart = order.Chart();
            chart->LoadFromStates(order.MasterStatesID, order.OrderDueDate);
            const QVector<TGraphicalStateChart::TProgress> before = chart->Progress();
            chart->Stages.at(0)->Completed = true;
            chart->Stages.at(0)->CompletedDate = Now();
            if (!chart->SaveStagesProgressIfStill({0}, before))
                return 1;
        } else if (action == QLatin1String("customer")) {
            TOrder carrier;
            int version = 0;
            if (!LoadCustomerInto(id, carrier, &version))
                return 1;
            carrier.EditCustomer().FullName = text;
            UpdateCustomerFrom(id, version, carrier);
        } else if (action == QLatin1String("product")) {
            const TRow row = Db::select("select * from Products where ProductID = :p", {{"p", id}}).value(0);
            UpdateProduct(id, row.integer("RowVersion"), text, row.text("ProductModel"), row.number("Price"));
        } else {
            return 3;
        }
    } catch (const DbError& e) {
        std::fprintf(stderr, "other PC: %s\n", e.what());
        return 1;
    }
    return 0;
}

QString otherPc(const TestDatabase& db, const QStringList& args)
{
    return RunOtherPc(args, db.dir.path());
}

// Every row of the tables two PCs edit, to show that a refused store wrote nothing.
QString snapshot()
{
    QStringList rows;
    for (const QString& table : {QStringLiteral("Brevanta"), QStringLiteral("Customers"),
                                 QStringLiteral("Products"), QStringLiteral("OrderItems"),
                                 QStringLiteral("States")})
        for (const TRow& row : Db::select("select * from " + table + " order by 1")) {
            QStringList values;
            for (int i = 0; i < row.record().count(); ++i)
                values << row.record().value(i).toString();
            rows << table + ':' + values.join('|');
        }
    return rows.join('\n');
}

} // namespace

class TestCollisions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { InitTestEnvironment(); }
    void init() { MessageBoxHook::clear(); }

    // This PC read the order; the other PC then changed its internal number. Each store of an edit
    // of the order is refused and writes nothing; read again, the same store goes through, and a
    // second store of this PC's own after it does too.
    void orderStoresAfterAnotherPcsChange_data()
    {
        QTest::addColumn<QString>("edit");
        for (const char* edit : {"order basics", "select customer", "ordered items", "whole order"})
            QTest::newRow(edit) << QString::fromLatin1(edit);
    }
    void orderStoresAfterAnotherPcsChange()
    {
        QFETCH(QString, edit);
        const auto store = [&edit](TOrder& o) {
            if (edit == "order basics") {
                StoreOrderBasics(o.OrderID, o.RowVersion, "PO-MINE", o.InternalOrderNo, o.OrderDueDate);
            } else if (edit == "select customer") {
                o.EditCustomer().FullName = "Newly Named";
                StoreSelectedCustomer(o, o.OrderID, o.RowVersion);
            } else if (edit == "ordered items") {
                o.Items.first()->Quantity = 7;
                StoreOrderedItems(o, {});
            } else {
                o.CustomerOrderNo = "PO-MINE";
                o.Items.first()->Quantity = 7;
                StoreEditedOrder(o, {}, o.MasterStatesID);
            }
        };
        TestDatabase db;
        const int id = StoreTestOrder("PO-1", "Ann Field");
        TOrder mine;
        QVERIFY(ReadOrderByID(id, &mine));

        QCOMPARE(otherPc(db, {"basics", QString::number(id), "W-ELSEWHERE"}), QString());
        const QString afterOther = snapshot();
        try {
            store(mine);
            QFAIL("stored over the other PC's change");
        } catch (const TCollision& e) {
            QCOMPARE(e.UserMessage(), kOrderChanged);
        }
        QCOMPARE(snapshot(), afterOther);

        TOrder again;
        QVERIFY(ReadOrderByID(id, &again));
        QCOMPARE(again.InternalOrderNo, QString("W-ELSEWHERE"));
        store(again);
        TOrder stored;
        QVERIFY(ReadOrderByID(id, &stored));
        QCOMPARE(stored.InternalOrderNo, QString("W-ELSEWHERE"));
        QVERIFY(snapshot() != afterOther);
        // The order read after that store is stored again without a collision.
        store(stored);
    }

    // A stage tick stored from an order read before another PC set its invoice flag leaves the flag,
    // and the flag stored from such a copy leaves the tick's completion.
    void flagsOfOneActionLeaveTheOthers()
    {
        TestDatabase db;
        const int id = StoreTestOrder("PO-1", "Ann Field");
        TOrder mine;
        QVERIFY(ReadOrderByID(id, &mine));
        QCOMPARE(otherPc(db, {"invoice", QString::number(id)}), QString());
        mine.OrderCompleted = true;
        mine.OrderCompletionDate = Now();
        StoreOrderInformation(mine, TOrderFlags::Completion);
        TOrder stored;
        QVERIFY(ReadOrderByID(id, &stored));
        QVERIFY(stored.OrderInvoiced);
        QVERIFY(stored.OrderCompleted);

        TOrder before;
        QVERIFY(ReadOrderByID(id, &before));
        Db::exec("update Brevanta set OrderCompleted = 0 where OrderID = :o", {{"o", id}});
        before.OrderPaid = true;
        StoreOrderInformation(before, TOrderFlags::Invoicing);
        QVERIFY(ReadOrderByID(id, &stored));
        QVERIFY(!stored.OrderCompleted);
        QVERIFY(stored.OrderPaid);
        QVERIFY(stored.OrderInvoiced);
    }

    // Both PCs opened the same customer or product; the other stores first. Finish tells the
    // collision, writes nothing and shows the stored row in the window, which stays open; Finish again
    // stores this PC's entry over it.
    void masterWindowAfterAnotherPcsChange_data()
    {
        QTest::addColumn<bool>("customer");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("customer")
            << true << "This customer was changed on another computer; your changes were not saved.";
        QTest::newRow("product")
            << false << "This product was changed on another computer; your changes were not saved.";
    }
    void masterWindowAfterAnotherPcsChange()
    {
        QFETCH(bool, customer);
        QFETCH(QString, sentence);
        TestDatabase db;
        const int order = StoreTestOrder("PO-1", "Ann Field");
        std::unique_ptr<QDialog> window;
        QLineEdit* field = nullptr;
        QPushButton* finish = nullptr;
        int id = 0;
        if (customer) {
            auto* edit = new TfrmEditACustomer();
            id = Db::count("select CustomerID from Brevanta where OrderID = :o", {{"o", order}});
            QVERIFY(edit->Load(id));
            field = edit->edFullname;
            finish = edit->btnFinish;
            window.reset(edit);
        } else {
            auto* edit = new TfrmEditAProduct("$");
            id = productOf(order);
            QVERIFY(edit->Load(id));
            field = edit->edProdBaseType;
            finish = edit->btnFinish;
            window.reset(edit);
        }
        window->show();
        QCOMPARE(otherPc(db, {customer ? "customer" : "product", QString::number(id), "From Elsewhere"}),
                 QString());
        const QString afterOther = snapshot();
        field->setText("Typed Here");
        finish->click();
        QCOMPARE(MessageBoxHook::lastText(), sentence);
        QCOMPARE(snapshot(), afterOther);
        QVERIFY(window->isVisible());
        QCOMPARE(field->text(), QString("From Elsewhere"));

        field->setText("Typed Here");
        finish->click();
        QCOMPARE(window->result(), int(QDialog::Accepted));
        QCOMPARE(MessageBoxHook::shown().size(), 1);
        const QString column = customer ? "select FullName from Customers where CustomerID = :k"
                                        : "select ProductCategory from Products where ProductID = :k";
        QCOMPARE(Db::select(column, {{"k", id}}).value(0).text(customer ? "FullName" : "ProductCategory"),
                 QString("Typed Here"));
    }

    // This PC shows an order's chart with no stage ticked; the other PC ticks the first stage. A tick
    // here (on the second stage, which would tick the first as well) stores nothing, and the window
    // then shows what the database holds, with one sentence. The other PC's tick comes before the
    // double-click, or while the stage's e-mail is being asked about.
    void refusedTickShowsWhatIsStored_data()
    {
        QTest::addColumn<bool>("duringTheEmail");
        QTest::newRow("before the click") << false;
        QTest::newRow("while the e-mail is asked about") << true;
    }
    void refusedTickShowsWhatIsStored()
    {
        QFETCH(bool, duringTheEmail);
        MainWindowFixture f(kQuiet, true);
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        w.findChild<QTreeView*>("treeBrevanta")->setCurrentIndex(OrderRow(w, "P-2004-345"));
        TOrder* order = w.CurrentOrder;
        QVERIFY(order && order->CustomerOrderNo == "P-2004-345");
        TGraphicalStateChart* chart = w.OrderProgressChart;
        QCOMPARE(chart->Stages.size(), 4);
        const auto storedTicks = [order] {
            const TRow row =
                Db::select("select * from States where StateID = :s", {{"s", order->MasterStatesID}}).value(0);
            QString ticks;
            for (int n = 1; n <= 4; ++n)
                ticks += row.boolean(QString("State%1Completed").arg(n)) ? 'X' : '-';
            return ticks;
        };
        const auto shownTicks = [&w] {
            QString ticks;
            for (const TGraphicalState* stage : w.OrderProgressChart->Stages)
                ticks += stage->Completed ? 'X' : '-';
            return ticks;
        };
        QCOMPARE(shownTicks(), QString("----"));
        const QString otherTick = QString::number(order->OrderID);
        QString other = QStringLiteral("not run");
        if (duringTheEmail)
            MessageBoxHook::setObserver([&](const MessageBoxHook::Shown&) {
                if (other == QLatin1String("not run"))
                    other = RunOtherPc({"tick", otherTick}, f.dir.path());
            });
        else
            other = RunOtherPc({"tick", otherTick}, f.dir.path());
        MessageBoxHook::clear();
        QTest::mouseDClick(w.findChild<TImage32View*>("imgOrderProgress"), Qt::LeftButton, Qt::NoModifier,
                           chart->Stages.at(1)->BoxRect.toQRect().center());
        MessageBoxHook::setObserver(nullptr);
        QCOMPARE(other, QString());

        QCOMPARE(storedTicks(), QString("X---"));
        QCOMPARE(MessageBoxHook::lastText(), kOrderChanged);
        QVERIFY(w.CurrentOrder && w.CurrentOrder->OrderID == order->OrderID);
        QCOMPARE(w.OrderProgressChart, chart);
        QCOMPARE(shownTicks(), QString("X---"));
        QVERIFY(!w.CurrentOrder->OrderCompleted);
        // (the e-mail question of the stage is asked only when the click acts on what is stored)
        QCOMPARE(MessageBoxHook::shown().size(), duringTheEmail ? 2 : 1);

        // The window now shows what is stored: the same click goes through.
        MessageBoxHook::clear();
        QTest::mouseDClick(w.findChild<TImage32View*>("imgOrderProgress"), Qt::LeftButton, Qt::NoModifier,
                           chart->Stages.at(1)->BoxRect.toQRect().center());
        QCOMPARE(storedTicks(), QString("XX--"));
        QCOMPARE(shownTicks(), QString("XX--"));
        QVERIFY(MessageBoxHook::lastText() != kOrderChanged);
    }

    // A database of an older version, without the change counters, gets them when it is connected:
    // its rows count from 0 and are stored as before.
    void olderDatabaseGetsTheCounters()
    {
        TestDatabase db;
        const int id = StoreTestOrder("PO-1", "Ann Field");
        for (const char* table : {"Brevanta", "Customers", "Products"})
            Db::exec(QStringLiteral("alter table %1 drop column RowVersion").arg(table));
        QVERIFY(!Db::select("select * from Brevanta").value(0).has("RowVersion"));
        QVERIFY(db.module->Connect());
        for (const char* table : {"Brevanta", "Customers", "Products"})
            QCOMPARE(Db::count(QStringLiteral("select count(*) from %1 where RowVersion = 0").arg(table)), 1);
        TOrder mine;
        QVERIFY(ReadOrderByID(id, &mine));
        StoreOrderBasics(id, mine.RowVersion, "PO-2", mine.InternalOrderNo, mine.OrderDueDate);
        QCOMPARE(Db::count("select RowVersion from Brevanta"), 1);
    }
};

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (IsOtherPc())
        return runOtherPc(app.arguments().mid(1));
    TestCollisions test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_collisions.moc"
