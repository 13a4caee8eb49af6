/*
 * Drives the main orders window end to end under QtTest. Each slot builds a MainWindowFixture with
 * the quiet preferences and starts it. It then selects a sample order through the tree and checks
 * the tree, the progress chart, the summary box, the memo panel and the dialogs against what
 * Db::select reads back from the tables. Helpers in the anonymous namespace select an order by its
 * customer number, send synthetic mouse moves, find a stage's centre, and drive a modal dialog
 * from a timer because opening it blocks the test. Any step meant to see a refused write must sit
 * between RefuseWrites and AllowWrites.
 */
#include "TestSupport.h"

#include "app/uMain.h"
#include "charts/uStateCharts.h"
#include "core/ImageView.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "core/uRecords.h"
#include "entry/uSampleOrders.h"
#include "orders/uBox32.h"
#include "orders/uChartArea.h"
#include "orders/uClasses.h"
#include "orders/uInvoicesAndPayments.h"
#include "orders/uOrderImages.h"
#include "orders/uOrderLoading.h"
#include "orders/uOrdersNotes.h"
#include "orders/uOrdersTree.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QTreeView>
#include <QTreeWidget>
#include <QtMath>
#include <QtTest>

namespace {

// Preferences that turn off the tutorial and the tips, passed to each MainWindowFixture so no
// extra window or message interferes with the counts of shown messages.
const QByteArray kQuiet = "[Preferences]\r\nShowTutorial=0\r\nShowTips=0\r\n";

// Puts the tree's current index on the row of the order with this customer number and returns the
// window's CurrentOrder as it stands afterwards. Returns nullptr when no row matches, so callers
// QVERIFY the result before using it.
TOrder* select(TfrmMainPellomarAlpha& w, const QString& customerOrderNo)
{
    const QModelIndex row = OrderRow(w, customerOrderNo);
    if (!row.isValid())
        return nullptr;
    w.findChild<QTreeView*>("treeBrevanta")->setCurrentIndex(row);
    return w.CurrentOrder;
}

// Sends a button-less mouse move straight to the widget, with the global position mapped from the
// local one, so hover handling runs synchronously without moving the real cursor.
void moveOver(QWidget* widget, const QPoint& pos)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(pos), widget->mapToGlobal(QPointF(pos)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// Centre of a stage's box in the progress image's coordinates, from BoxRect turned into a QRect.
QPoint centreOf(const TGraphicalState* stage)
{
    return stage->BoxRect.toQRect().center();
}

// Double-clicks the centre of the stage at this index in the chart the window currently shows. The
// index must be within Stages.
void doubleClickStage(TfrmMainPellomarAlpha& w, int index)
{
    QTest::mouseDClick(w.findChild<TImage32View*>("imgOrderProgress"), Qt::LeftButton, Qt::NoModifier,
                       centreOf(w.OrderProgressChart->Stages.at(index)));
}

// Reads the stored Brevanta row of the order afresh, so checks see the database and not the
// in-memory TOrder. The vector is empty when no row has that id, and callers take first() of it.
QVector<TRow> orderRow(int orderId)
{
    return Db::select("select * from Brevanta where OrderID=:id", {{"id", orderId}});
}

// Runs an action that opens a modal dialog of type T and drives the dialog with `act`.
template <class T, class Open, class Act> void withDialog(Open open, Act act)
{
    // Set inside the timer callback. It stays false when no modal dialog of type T was active when
    // the 50 ms timer fired.
    bool acted = false;
    // The timer is armed before open() so that it fires inside the dialog's modal event loop.
    // Capturing by reference relies on open() not returning until that loop ends.
    QTimer::singleShot(50, [&] {
        // qobject_cast gives nullptr when no modal widget is active or when the active one is of
        // another type, such as a message box.
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (dialog)
            act(dialog);
        acted = dialog != nullptr;
    });
    open();
    // On failure the report carries the last message box text, so a message shown in place of the
    // dialog is visible.
    QVERIFY2(acted, qPrintable(MessageBoxHook::lastText()));
}

} // namespace

// Every slot except imageRule, statusLine and invoiceCheckBoxCaptionsHaveRoom builds its own
// MainWindowFixture, so no window is shared between slots.
class TestOrdersView : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before all slots.
    void initTestCase() { InitTestEnvironment(); }
    // Runs before every slot, so the list of shown messages and the last message text start empty
    // in each.
    void init() { MessageBoxHook::clear(); }

    // The three sample orders load as three top-level rows. The overdue order carries image 4 and
    // three item children, and its text is HTML with the company on a grey second line. The other
    // rows carry image 0.
    void samplesInTheTree()
    {
        MainWindowFixture f(kQuiet, true);
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        QCOMPARE(w.findChild<QTreeView*>("treeBrevanta")->model()->rowCount(), 3);
        const QModelIndex o1 = OrderRow(w, "P-2004-345");
        QVERIFY(o1.isValid());
        QCOMPARE(o1.data(TOrdersTree::ImageRole).toInt(), 4); // overdue
        QCOMPARE(o1.model()->rowCount(o1), 3);
        QVERIFY(o1.data().toString().startsWith("<html>"));
        QVERIFY(o1.data().toString().contains("<br><font color=clGray>Big Import Co.</font>"));
        QCOMPARE(o1.model()->index(0, 0, o1).data().toString(),
                 QString("<html><font color=\"clGray\">5 x Panasonic PKX-400</font>"));
        double total = 0;
        QMap<QString, double> values;
        // Sums OrderValue over every loaded order while keying each value by its customer number.
        for (const TOrder* o : w.LoadedOrders) {
            values[o->CustomerOrderNo] = o->OrderValue;
            total += o->OrderValue;
        }
        QCOMPARE(values.value("P-2004-345"), 2773.0);
        // The total is compared in cents through qRound(total * 100), so double rounding cannot
        // break an exact compare: 357095 stands for 3570.95.
        QCOMPARE(qRound(total * 100), 357095);
        // Only the overdue order's row may carry a non-zero image; every other top-level row must
        // show 0.
        for (int i = 0; i < 3; ++i)
            if (w.findChild<QTreeView*>("treeBrevanta")->model()->index(i, 0) != o1)
                QCOMPARE(w.findChild<QTreeView*>("treeBrevanta")->model()->index(i, 0).data(TOrdersTree::ImageRole).toInt(),
                         0);
        // The tree's header must take no height, so the order rows start at its top.
        QVERIFY(w.findChild<QTreeView*>("treeBrevanta")->header()->height() == 0);
    }

    // A due time equal to now is not overdue, one second earlier is overdue (image 4), and a
    // completed order shows image 2 whatever its due time.
    void imageRule_data()
    {
        QTest::addColumn<bool>("completed");
        QTest::addColumn<double>("dueOffset");
        QTest::addColumn<int>("image");
        // TDateTime counts days, so one second is 1/86400 of a day.
        const double second = 1.0 / 86400;
        QTest::newRow("open, due later") << false << 1.0 << 0;
        QTest::newRow("due exactly now") << false << 0.0 << 0;
        QTest::newRow("due a second ago") << false << -second << 4;
        QTest::newRow("completed beats overdue") << true << -10.0 << 2;
        QTest::newRow("completed, due later") << true << 5.0 << 2;
    }
    void imageRule()
    {
        QFETCH(bool, completed);
        QFETCH(double, dueOffset);
        QFETCH(int, image);
        // A fixed day plus 0.5, which is midday, so the result never depends on the real clock.
        const TDateTime now = EncodeDate(2026, 12, 11) + 0.5;
        QCOMPARE(OrderImageIndex(completed, now + dueOffset, now), image);
    }

    void selectionShowsChartSummaryAndMemos()
    {
        MainWindowFixture f(kQuiet, true);
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        // Wide enough for the memo panel to show; the wait lets the resize settle before the order
        // is selected.
        w.resize(1200, 760);
        QTest::qWait(50);
        // Statements are counted from here on to measure what selecting an order costs.
        const qint64 before = Db::StatementsSent();
        TOrder* order = select(w, "P-2004-345");
        QVERIFY(order);
        QVERIFY(order->ChartLoaded);
        // Its chart, memos and e-mail counts come in one statement, also once the events have settled
        // (the counts wait for the selection to settle); on a file each is a read of its own.
        QCoreApplication::processEvents();
        // The one-statement rule is checked only when the target is a server; on a file no count
        // is compared.
        if (dmOrders->Target().server())
            QCOMPARE(Db::StatementsSent() - before, 1);
        QVERIFY(w.findChild<QLabel*>("lblEmailsSent")->isVisibleTo(&w));
        QCOMPARE(w.OrderProgressChart, order->Chart());
        QCOMPARE(order->Chart()->Stages.size(), 4);
        QCOMPARE(w.SummaryBox->heading(), QString("P-2004-345"));
        QCOMPARE(w.findChild<QTreeWidget*>("treeTasklist")->topLevelItemCount(), 3);
        QVERIFY(w.findChild<QTreeView*>("treeBrevanta")->isExpanded(OrderRow(w, "P-2004-345")));
        QVERIFY(w.MemoPanelShown());
        // Clicking an item of the order already shown does nothing.
        order->Chart()->Stages.at(0)->Text = "changed";
        // Row 1 under the order's row is its second item child, which belongs to the order already
        // shown.
        w.findChild<QTreeView*>("treeBrevanta")->setCurrentIndex(
            w.OrdersTree()->Model()->index(1, 0, OrderRow(w, "P-2004-345")));
        QCOMPARE(order->Chart()->Stages.at(0)->Text, QString("changed"));
        QCOMPARE(w.CurrentOrder, order);
        // A click on empty space below the rows keeps the order selected.
        QTest::mouseClick(w.findChild<QTreeView*>("treeBrevanta")->viewport(), Qt::LeftButton, {},
                          QPoint(20, w.findChild<QTreeView*>("treeBrevanta")->viewport()->height() - 3));
        QCOMPARE(w.CurrentOrder, order);
        // Exactly one row stays selected after the click below the rows.
        QCOMPARE(w.findChild<QTreeView*>("treeBrevanta")->selectionModel()->selectedRows().size(), 1);
        // Narrow: the memo panel hides, but the memos are still loaded.
        w.resize(800, 700);
        QTest::qWait(50);
        QVERIFY(!w.MemoPanelShown());
        QCOMPARE(w.findChild<QTreeWidget*>("treeTasklist")->topLevelItemCount(), 3);
        // Nothing selected: "None Selected".
        w.findChild<QTreeView*>("treeBrevanta")->clearSelection();
        QCOMPARE(w.CurrentOrder, nullptr);
        QCOMPARE(w.findChild<QLabel*>("lblNotesNone")->text(), QString("None"));
        QCOMPARE(w.findChild<QTreeWidget*>("treeTasklist")->topLevelItemCount(), 0);
    }

    void doubleClickTicksStagesAndCompletesTheOrder()
    {
        MainWindowFixture f(kQuiet, true);
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        TOrder* order = select(w, "P-2004-345");
        QVERIFY(order);
        // The chart pointer is taken once; the checks below expect the double clicks to update
        // this same chart rather than replace it.
        TGraphicalStateChart* chart = w.OrderProgressChart;
        QTest::mouseClick(w.findChild<TImage32View*>("imgOrderProgress"), Qt::LeftButton, Qt::NoModifier,
                          centreOf(chart->Stages.at(2)));
        QVERIFY(!chart->Stages.at(2)->Completed); // a single click does nothing

        // Double-clicking stage index 2 ticks it and both stages before it, and stores
        // State3Completed as true in the order's States row. The order stays open while the last
        // stage is unticked.
        doubleClickStage(w, 2);
        for (int i = 0; i < 3; ++i)
            QVERIFY(chart->Stages.at(i)->Completed);
        QVERIFY(!order->OrderCompleted);
        QCOMPARE(Db::select("select State3Completed from States where StateID=:id",
                            {{"id", order->MasterStatesID}})
                     .first()
                     .boolean("State3Completed"),
                 true);

        // Ticking the last stage, index 3, completes the order. The completion time must be within
        // 0.001 day (about 86 seconds) of Now(), the tree image becomes 2, and OrderCompleted is
        // stored.
        doubleClickStage(w, 3);
        QVERIFY(order->OrderCompleted);
        QVERIFY(qAbs(order->OrderCompletionDate - Now()) < 0.001);
        QCOMPARE(OrderRow(w, "P-2004-345").data(TOrdersTree::ImageRole).toInt(), 2);
        QCOMPARE(orderRow(order->OrderID).first().boolean("OrderCompleted"), true);

        // Double-clicking the already ticked stage index 1 unticks it, keeps stage 0 ticked, makes
        // stage 1 current and reopens the order. The order is past due, so its image goes back to
        // 4 and the stored flag to false.
        doubleClickStage(w, 1);
        QVERIFY(chart->Stages.at(0)->Completed);
        QVERIFY(!chart->Stages.at(1)->Completed);
        QVERIFY(chart->Stages.at(1)->Current);
        QVERIFY(!order->OrderCompleted);
        QCOMPARE(OrderRow(w, "P-2004-345").data(TOrdersTree::ImageRole).toInt(), 4); // open and past due
        QCOMPARE(orderRow(order->OrderID).first().boolean("OrderCompleted"), false);

        // The gap between two boxes changes nothing.
        const QPoint gap(centreOf(chart->Stages.at(0)).x(), chart->Stages.at(0)->BoxRect.Bottom + 6);
        QTest::mouseDClick(w.findChild<TImage32View*>("imgOrderProgress"), Qt::LeftButton, Qt::NoModifier,
                           gap);
        QVERIFY(chart->Stages.at(0)->Completed);
    }

    // A tick the database refuses (a locked file, a server gone) is stored neither in part nor whole:
    // one message, and the chart, the order and its tree icon stay as stored.
    void refusedTickKeepsWhatIsStored_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("stage");
        QTest::newRow("stages refused") << "States" << 2;
        QTest::newRow("completion refused") << "Brevanta" << 3;
    }
    void refusedTickKeepsWhatIsStored()
    {
        QFETCH(QString, table);
        QFETCH(int, stage);
        MainWindowFixture f(kQuiet, true);
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        TOrder* order = select(w, "P-2004-345");
        QVERIFY(order);
        TGraphicalStateChart* chart = w.OrderProgressChart;
        // For stage 3, stages 0 to 2 are ticked first while writes still succeed, so the only
        // refused write is the completion.
        if (stage == 3)
            doubleClickStage(w, 2); // the last stage then completes the order
        // Reads the whole stored States record, so the comparison afterwards covers every column
        // and not just one flag.
        const auto storedStates = [&] {
            return Db::select("select * from States where StateID=:id", {{"id", order->MasterStatesID}})
                .first()
                .record();
        };
        // The stored record, the in-memory ticks and the tree icon are all captured before the
        // refusal and compared after it.
        const QSqlRecord statesBefore = storedStates();
        QVector<bool> ticked;
        for (const TGraphicalState* s : chart->Stages)
            ticked << s->Completed;
        const int icon = OrderRow(w, "P-2004-345").data(TOrdersTree::ImageRole).toInt();
        // Drops messages shown while preparing, so only the refused tick's messages are inspected.
        MessageBoxHook::clear();

        // Updates to the table fail only between these two lines, and AllowWrites runs before any
        // check can fail.
        RefuseWrites(table, "update", "database is locked");
        doubleClickStage(w, stage);
        AllowWrites(table, "update");

        QStringList texts;
        for (const auto& shown : MessageBoxHook::shown())
            texts << shown.text;
        // (the e-mail question of the stage comes first: the tick itself is not refused until stored)
        QVERIFY(!texts.isEmpty());
        QCOMPARE(texts.last(), QString("The progress of this Order could not be saved."));
        // The failure text appears exactly once and no message contains Error; the joined texts
        // are printed when this fails.
        QVERIFY2(texts.count(texts.last()) == 1 && !texts.join('|').contains("Error"),
                 qPrintable(texts.join('|')));
        // Every stage keeps the tick it had before the refused double click.
        for (int i = 0; i < chart->Stages.size(); ++i)
            QCOMPARE(chart->Stages.at(i)->Completed, ticked.at(i));
        QVERIFY(!order->OrderCompleted);
        QCOMPARE(storedStates(), statesBefore);
        QCOMPARE(orderRow(order->OrderID).first().boolean("OrderCompleted"), false);
        QCOMPARE(OrderRow(w, "P-2004-345").data(TOrdersTree::ImageRole).toInt(), icon);
    }

    // Each row gives the stage's state, the expected status text and the colour value StatusText
    // writes. A stage that is neither completed nor overdue, with an unfinished stage before it,
    // gets an empty text and colour 0.
    void statusLine_data()
    {
        QTest::addColumn<bool>("completed");
        QTest::addColumn<bool>("overdue");
        QTest::addColumn<bool>("previousDone");
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("colour");
        // The completed text has two spaces after the colon and the time to the second, taken from
        // when.
        QTest::newRow("completed") << true << true << false << "Completed:  05 Mar 2026, 14:07:09"
                                   << 0xFF316AC5u;
        QTest::newRow("overdue") << false << true << true << "Overdue" << 0xFFFF1010u;
        QTest::newRow("in progress") << false << false << true << "In Progress" << 0xFF316AC5u;
        QTest::newRow("later stage") << false << false << false << "" << 0u;
    }
    void statusLine()
    {
        QFETCH(bool, completed);
        QFETCH(bool, overdue);
        QFETCH(bool, previousDone);
        QFETCH(QString, text);
        QFETCH(uint, colour);
        // The fraction is (14*3600 + 7*60 + 9) / 86400 = 50829/86400 of a day, which the completed
        // row expects as 14:07:09.
        const TDateTime when = EncodeDate(2026, 3, 5) + (14 * 3600 + 7 * 60 + 9) / 86400.0;
        TGraphicalState stage(nullptr, "Pack", completed, when, 0, "", !completed, overdue, false, true);
        // StatusText writes the colour through this pointer. Starting at 0 makes the last row
        // check that 0 is the colour left there.
        quint32 shown = 0;
        QCOMPARE(TChartArea::StatusText(stage, previousDone, &shown), text);
        QCOMPARE(shown, quint32(colour));
    }

    void hoverWritesTheStatusLine()
    {
        MainWindowFixture f(kQuiet, true);
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        QVERIFY(select(w, "P-2004-345"));
        const QImage& frame = w.findChild<TImage32View*>("imgMiddleBottom")->Bitmap();
        // The status line is read as an 80 by 14 pixel strip, 10 pixels from the left and 20 from
        // the bottom of the bottom image. Comparing pixels avoids reading the text itself.
        const auto strip = [&] { return frame.copy(10, frame.height() - 20, 80, 14); };
        const QImage before = strip();
        moveOver(w.findChild<TImage32View*>("imgOrderProgress"),
                 centreOf(w.OrderProgressChart->Stages.at(1)));
        QVERIFY(strip() != before); // "Overdue", the sample order is past due
        // Looks for any pixel with red above 200 and green below 120 in the strip, the overdue
        // text's colour.
        bool red = false;
        const QImage text = strip();
        for (int y = 0; y < text.height(); ++y)
            for (int x = 0; x < text.width(); ++x)
                red = red || (qRed(text.pixel(x, y)) > 200 && qGreen(text.pixel(x, y)) < 120);
        QVERIFY(red);
        // Moving near the image's top-left corner must restore the strip exactly as before the
        // hover.
        moveOver(w.findChild<TImage32View*>("imgOrderProgress"), QPoint(2, 2));
        QCOMPARE(strip(), before);
        // Another order shown: the line no longer speaks of the stage of the one before.
        moveOver(w.findChild<TImage32View*>("imgOrderProgress"),
                 centreOf(w.OrderProgressChart->Stages.at(1)));
        QVERIFY(strip() != before);
        // Selecting another order clears the line although the pointer has not moved.
        QVERIFY(select(w, "PO-ELE-041234"));
        QCOMPARE(strip(), before);
        moveOver(w.findChild<TImage32View*>("imgOrderProgress"),
                 centreOf(w.OrderProgressChart->Stages.at(1)));
        // Clearing the selection while a stage is hovered also restores the blank line.
        w.findChild<QTreeView*>("treeBrevanta")->clearSelection();
        QCOMPARE(strip(), before);
    }

    void sortOrders()
    {
        MainWindowFixture f(kQuiet, true);
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        QVERIFY(select(w, "P-2004-345"));
        // Triggering the sort action reloads the orders, which clears the selection and the memo
        // list.
        w.findChild<QAction*>("tbiMostOverdueOrderAtTop")->trigger();
        QCOMPARE(w.CurrentOrder, nullptr); // a reload leaves nothing selected, and shows nothing
        QCOMPARE(w.findChild<QTreeWidget*>("treeTasklist")->topLevelItemCount(), 0);
        QVERIFY(w.findChild<QAction*>("tbiMostOverdueOrderAtTop")->isChecked());
        QVERIFY(!w.findChild<QAction*>("tbiMostRecentEntryAtTop")->isChecked());
        QCOMPARE(w.LoadedOrders.size(), 3);
        // Most overdue at top means ascending due dates: each order is due no later than the next.
        for (int i = 1; i < w.LoadedOrders.size(); ++i)
            QVERIFY(w.LoadedOrders[i - 1]->OrderDueDate <= w.LoadedOrders[i]->OrderDueDate);
        QCOMPARE(w.LoadedOrders.first()->CustomerOrderNo, QString("P-2004-345"));
        w.findChild<QAction*>("tbiMostRecentEntryAtTop")->trigger();
        // Most recent entry at top means descending creation dates.
        for (int i = 1; i < w.LoadedOrders.size(); ++i)
            QVERIFY(w.LoadedOrders[i - 1]->OrderCreationDate >= w.LoadedOrders[i]->OrderCreationDate);
    }

    void manyOrdersLoadQuickly()
    {
        // Made without the second argument; the tree is later expected to hold exactly the 3000
        // orders added here.
        MainWindowFixture f(kQuiet);
        QVERIFY(f.start());
        {
            // One transaction around all 9000 inserts; commit ends it before the load is timed.
            Db::Transaction t;
            const int customer =
                Db::insert("Customers", {{"FullName", "Bulk Buyer"}, {"CompanyName", "Bulk Ltd"}});
            const int product =
                Db::insert("Products", {{"ProductCategory", "Widget"}, {"ProductModel", "W-1"}});
            for (int i = 0; i < 3000; ++i) {
                const int order = Db::insert("Brevanta", {{"CustomerID", customer},
                                                          {"CustomerOrderNo", QString("PO-%1").arg(i)},
                                                          {"OrderDueDate", Now() + i % 40 - 20},
                                                          {"OrderCreationDate", Now() - i}});
                // Each order gets two items of quantity 2 at 1.5, so its value is 2 * 2 * 1.5 =
                // 6.0, as checked on the first loaded order.
                for (int j = 0; j < 2; ++j)
                    Db::insert(
                        "OrderItems",
                        {{"BrevantaID", order}, {"ProductID", product}, {"Quantity", 2}, {"Price", 1.5}});
            }
            t.commit();
        }
        // Only ReloadOrders and the row count are timed, bounded at 8000 ms; the elapsed time is
        // printed on failure.
        QElapsedTimer timer;
        timer.start();
        f.window->ReloadOrders();
        QCOMPARE(f.window->findChild<QTreeView*>("treeBrevanta")->model()->rowCount(), 3000);
        QVERIFY2(timer.elapsed() < 8000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(f.window->LoadedOrders.first()->OrderValue, 6.0);
    }

    void orderWithoutCustomerIsNotShown()
    {
        MainWindowFixture f(kQuiet, true);
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        // Deleting the customer of one sample order leaves its Brevanta row with no customer. The
        // reload must drop that order from both the tree and LoadedOrders.
        Db::exec("delete from Customers where CompanyName = 'MoneyCorp LLC'");
        w.ReloadOrders();
        QCOMPARE(w.findChild<QTreeView*>("treeBrevanta")->model()->rowCount(), 2);
        QCOMPARE(w.LoadedOrders.size(), 2);
    }

    void invoicesDialog()
    {
        MainWindowFixture f(kQuiet, true);
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        TOrder* order = select(w, "P-2004-345");
        QVERIFY(order);

        // Paid ticks invoiced; paid without invoiced asks, and No keeps the dialog open.
        MessageBoxHook::queueAnswer(mrNo);
        withDialog<TfrmInvoicesAndPayments>(
            [&] { w.findChild<QPushButton*>("btnEditInvoices")->click(); },
            [](TfrmInvoicesAndPayments* d) {
                // Ticking Paid ticks Invoiced with it.
                d->cbPaid->setChecked(true);
                QVERIFY(d->cbInvoiced->isChecked());
                d->cbInvoiced->setChecked(false);
                d->btnNext->click();
                // Answering No keeps the dialog open, so it is closed with Cancel and neither flag
                // is stored.
                QVERIFY(d->isVisible());
                QCOMPARE(MessageBoxHook::lastText(),
                         QString("You have indicated that your Order has been paid but no "
                                 "Invoice has been issued.  Do you wish to continue?"));
                d->btnCancel->click();
            });
        QVERIFY(!order->OrderPaid && !order->OrderInvoiced);

        // Ticking Paid alone and pressing Next stores both flags, with the invoiced date set to
        // now within 0.001 day.
        withDialog<TfrmInvoicesAndPayments>([&] { w.findChild<QPushButton*>("btnEditInvoices")->click(); },
                                            [](TfrmInvoicesAndPayments* d) {
                                                d->cbPaid->setChecked(true);
                                                d->btnNext->click();
                                            });
        QVERIFY(order->OrderPaid && order->OrderInvoiced);
        TRow row = orderRow(order->OrderID).first();
        QVERIFY(row.boolean("OrderPaid") && row.boolean("OrderInvoiced"));
        const double invoicedAt = row.number("OrderInvoicedDate");
        QVERIFY(qAbs(invoicedAt - Now()) < 0.001);
        QCOMPARE(w.SummaryBox->paid(), true);

        // Clearing keeps the date; OK without a change writes nothing.
        withDialog<TfrmInvoicesAndPayments>([&] { w.findChild<QPushButton*>("btnEditInvoices")->click(); },
                                            [](TfrmInvoicesAndPayments* d) {
                                                d->cbPaid->setChecked(false);
                                                d->cbInvoiced->setChecked(false);
                                                d->btnNext->click();
                                            });
        row = orderRow(order->OrderID).first();
        QVERIFY(!row.boolean("OrderInvoiced"));
        QCOMPARE(row.number("OrderInvoicedDate"), invoicedAt);
        // Sets the stored paid date to 1. Pressing Next without a change must leave that value,
        // showing that an unchanged dialog writes nothing.
        Db::exec("update Brevanta set OrderPaidDate = 1 where OrderID=:id", {{"id", order->OrderID}});
        withDialog<TfrmInvoicesAndPayments>([&] { w.findChild<QPushButton*>("btnEditInvoices")->click(); },
                                            [](TfrmInvoicesAndPayments* d) { d->btnNext->click(); });
        QCOMPARE(orderRow(order->OrderID).first().number("OrderPaidDate"), 1.0);
    }

    void notesKeepQuotes()
    {
        MainWindowFixture f(kQuiet, true);
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        TOrder* order = select(w, "P-2004-345");
        QVERIFY(order);
        QCOMPARE(w.findChild<QLabel*>("lblNotesNone")->text(), QString("None"));
        // Mixes single and double quotes, a semicolon and a line break, all of which the round
        // trip through the database must keep.
        const QString notes = "Customer's \"fragile\" goods; call O'Neill.\nSecond line";
        withDialog<TfrmOrdersNotes>([&] { w.findChild<QPushButton*>("btnNotes")->click(); },
                                    [&](TfrmOrdersNotes* d) {
                                        d->memoNotes->setPlainText(notes);
                                        d->btnFinish->click();
                                    });
        QCOMPARE(orderRow(order->OrderID).first().text("OrderNotes"), notes);
        QCOMPARE(order->OrderNotes, notes);
        // The label switches from None to Some once notes are stored.
        QCOMPARE(w.findChild<QLabel*>("lblNotesNone")->text(), QString("Some"));
        // Reopening shows the stored text and the order number; Cancel discards the edit, so the
        // stored notes stay unchanged.
        withDialog<TfrmOrdersNotes>([&] { w.findChild<QPushButton*>("btnNotes")->click(); },
                                    [&](TfrmOrdersNotes* d) {
                                        QCOMPARE(d->memoNotes->toPlainText(), notes);
                                        QCOMPARE(d->CustomerOrderNo, QString("P-2004-345"));
                                        d->memoNotes->setPlainText("discarded");
                                        d->btnCancel->click();
                                    });
        QCOMPARE(orderRow(order->OrderID).first().text("OrderNotes"), notes);
        QVERIFY(!ModalFormOpen());
    }

    void memos()
    {
        MainWindowFixture f(kQuiet, true);
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        w.resize(1200, 760);
        QTest::qWait(50);
        TOrder* order = select(w, "P-2004-345");
        QVERIFY(order && w.MemoPanelShown());
        // Counts the order's stored Tasks rows; the sample order starts with three.
        const auto count = [&] {
            return Db::select("select count(*) as n from Tasks where OrderID=:id", {{"id", order->OrderID}})
                .first()
                .integer("n");
        };
        // A click on the label swaps it for the edit. Enter on an empty edit stores nothing and
        // swaps back to the label.
        QTest::mouseClick(w.findChild<QLabel*>("lblTasks"), Qt::LeftButton);
        QVERIFY(w.findChild<QLineEdit*>("edTasks")->isVisible());
        QTest::keyClick(w.findChild<QLineEdit*>("edTasks"), Qt::Key_Return); // empty: nothing stored
        QVERIFY(!w.findChild<QLineEdit*>("edTasks")->isVisible() &&
                w.findChild<QLabel*>("lblTasks")->isVisible());
        QCOMPARE(count(), 3);

        QTest::mouseClick(w.findChild<QLabel*>("lblTasks"), Qt::LeftButton);
        // 120 characters are typed but the edit keeps 99, so the stored memo is 99 long.
        const QString text = QString(120, 'x');
        QTest::keyClicks(w.findChild<QLineEdit*>("edTasks"), text);
        QCOMPARE(w.findChild<QLineEdit*>("edTasks")->text().size(), 99);
        QTest::keyClick(w.findChild<QLineEdit*>("edTasks"), Qt::Key_Return);
        QCOMPARE(count(), 4); // one insert, though Enter also takes the focus away
        QCOMPARE(w.findChild<QTreeWidget*>("treeTasklist")->topLevelItemCount(), 4);
        QTreeWidgetItem* added = w.findChild<QTreeWidget*>("treeTasklist")->topLevelItem(3);
        QCOMPARE(added->text(0), QString(99, 'x'));
        // Column 1 of a memo row holds its stored TaskID as text.
        const int taskId = added->text(1).toInt();
        QVERIFY(taskId > 0);

        // Checking the row stores Completed with a CompletedDate above 0; unchecking stores
        // Completed as false.
        added->setCheckState(0, Qt::Checked);
        TRow task = Db::select("select * from Tasks where TaskID=:id", {{"id", taskId}}).first();
        QVERIFY(task.boolean("Completed"));
        QVERIFY(task.number("CompletedDate") > 0);
        added->setCheckState(0, Qt::Unchecked);
        QVERIFY(!Db::select("select * from Tasks where TaskID=:id", {{"id", taskId}})
                     .first()
                     .boolean("Completed"));
    }

    // The database refuses a memo or a tick: the user is told in plain words (no SQL), the typed text
    // stays in the edit, nothing is listed as stored, and the tick goes back.
    void memoFailuresKeepWhatWasTyped()
    {
        MainWindowFixture f(kQuiet, true);
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        w.resize(1200, 760);
        QTest::qWait(50);
        QVERIFY(select(w, "P-2004-345") && w.MemoPanelShown());
        // Both inserts and updates on Tasks fail from here to the end of the slot.
        RefuseWrites("Tasks", "insert", "attempt to write a readonly database");
        RefuseWrites("Tasks", "update", "attempt to write a readonly database");
        QTest::mouseClick(w.findChild<QLabel*>("lblTasks"), Qt::LeftButton);
        QTest::keyClicks(w.findChild<QLineEdit*>("edTasks"), "Ring the courier");
        QTest::keyClick(w.findChild<QLineEdit*>("edTasks"), Qt::Key_Return);
        // The refused insert shows one message; the list keeps its three rows and the edit stays
        // open with the typed text.
        QCOMPARE(MessageBoxHook::shown().size(), 1);
        QCOMPARE(w.findChild<QTreeWidget*>("treeTasklist")->topLevelItemCount(), 3);
        QCOMPARE(w.findChild<QLineEdit*>("edTasks")->text(), QString("Ring the courier"));
        QVERIFY(w.findChild<QLineEdit*>("edTasks")->isVisible());

        QTreeWidgetItem* first = w.findChild<QTreeWidget*>("treeTasklist")->topLevelItem(0);
        const Qt::CheckState before = first->checkState(0);
        // Flips the first memo's check; the refused update must put the check back and show a
        // second message.
        first->setCheckState(0, before == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        QCOMPARE(first->checkState(0), before);
        QCOMPARE(MessageBoxHook::shown().size(), 2);
        // Every message speaks of a memo and contains none of the listed SQL, table or error
        // words, in any case.
        for (const auto& shown : MessageBoxHook::shown()) {
            QVERIFY2(shown.text.contains("memo"), qPrintable(shown.text));
            for (const char* raw : {"insert", "update", "Tasks", "readonly", "fetch"})
                QVERIFY2(!shown.text.contains(raw, Qt::CaseInsensitive), qPrintable(shown.text));
        }
    }

    // From the minimum size up: the memo panel shows only where its link fits, and neither list ever
    // needs a sideways scroll bar.
    void layoutFromMinimumSizeUp()
    {
        MainWindowFixture f(kQuiet, true);
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        QVERIFY(select(w, "P-2004-345"));
        // Steps the width from the minimum to 1400 by 40 at minimum height, letting each resize
        // settle for 20 ms. The width is printed on any failure.
        for (int width = w.minimumWidth(); width <= 1400; width += 40) {
            w.resize(width, w.minimumHeight());
            QTest::qWait(20);
            const QString at = QString::number(width);
            QVERIFY2(!w.findChild<QTreeView*>("treeBrevanta")->horizontalScrollBar()->isVisible(),
                     qPrintable(at));
            // The memo panel checks apply only at widths where the panel shows.
            if (!w.MemoPanelShown())
                continue;
            // The link label's text, measured in the label's own font, must fit within the label's
            // width.
            QVERIFY2(w.findChild<QLabel*>("lblTasks")
                             ->fontMetrics()
                             .horizontalAdvance(w.findChild<QLabel*>("lblTasks")->text()) <=
                         w.findChild<QLabel*>("lblTasks")->width(),
                     qPrintable(at));
            QVERIFY2(!w.findChild<QTreeWidget*>("treeTasklist")->horizontalScrollBar()->isVisible(),
                     qPrintable(at));
            // The memo image's right edge must lie inside the bottom image.
            QVERIFY2(w.findChild<TImage32View*>("imgTasks")->geometry().right() <
                         w.findChild<TImage32View*>("imgMiddleBottom")->width(),
                     qPrintable(at));
        }
    }

    // A long memo is shown whole in the panel: its row wraps and grows, again when the panel narrows;
    // the keys' memo shows its text as a tip, and a screen reader gets the whole text as well.
    void longMemoWrapsAndReadsWhole()
    {
        MainWindowFixture f(kQuiet, true);
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        w.resize(1400, 760);
        QTest::qWait(50);
        QVERIFY(select(w, "P-2004-345") && w.MemoPanelShown());
        const QString text = "Ring the courier before ten and ask for the crate to go on the early van, "
                             "not the late one";
        QTest::mouseClick(w.findChild<QLabel*>("lblTasks"), Qt::LeftButton);
        QTest::keyClicks(w.findChild<QLineEdit*>("edTasks"), text);
        QTest::keyClick(w.findChild<QLineEdit*>("edTasks"), Qt::Key_Return);
        auto* memos = w.findChild<QTreeWidget*>("treeTasklist");
        QTreeWidgetItem* memo = memos->topLevelItem(memos->topLevelItemCount() - 1);
        QTreeWidgetItem* shortMemo = memos->topLevelItem(0);
        QCOMPARE(memo->text(0), text);
        // Each line of the wrapped text has its room in the row.
        const auto wraps = [&] {
            const QRect row = memos->visualItemRect(memo);
            const QFontMetrics metrics = memos->fontMetrics();
            const int lines = qCeil(metrics.horizontalAdvance(text) / double(row.width() - 24));
            return lines > 1 && row.height() >= lines * metrics.height() &&
                   row.height() > memos->visualItemRect(shortMemo).height() &&
                   row.right() <= memos->viewport()->width();
        };
        // Row heights change only after layout events, so these checks retry.
        QTRY_VERIFY(wraps());
        const int wide = memos->visualItemRect(memo).height();
        // Narrowing the window by 260 pixels must make the row taller again and still fit every
        // line.
        w.resize(w.width() - 260, w.height());
        QTRY_VERIFY(memos->visualItemRect(memo).height() > wide);
        QTRY_VERIFY(wraps());

        // The window is activated and the list focused on the long memo before the tip is read;
        // the tip must become the memo's whole text.
        memos->setCurrentItem(memo);
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        memos->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(memos->hasFocus());
        QTRY_COMPARE(QToolTip::text(), text);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(memos);
        QVERIFY(list);
        bool described = false;
        // Finds the accessible cell whose name is the memo text and requires its description to be
        // the whole text too. described stays false when no cell has that name.
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface* cell = list->child(i);
            if (cell && cell->text(QAccessible::Name) == text)
                described = cell->text(QAccessible::Description) == text;
        }
        QVERIFY(described);
    }

    // A long order number is not cut when the tree has the room; the names keep at least half of it.
    void orderNumberColumnTakesTheRoom()
    {
        MainWindowFixture f(kQuiet, true);
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        const QString number = "PO-2026-0000123456-SPARE-PARTS";
        // Gives one sample order a long number and reloads so the tree shows it.
        Db::exec("update Brevanta set CustomerOrderNo = :n where CustomerOrderNo = 'P-2004-345'",
                 {{"n", number}});
        w.ReloadOrders();
        auto* tree = w.findChild<QTreeView*>("treeBrevanta");
        // Width the number needs in the tree's font; at 1400 by 800 column 1 must be wider than
        // that.
        const int needed = tree->fontMetrics().horizontalAdvance(number);
        w.resize(1400, 800);
        QTest::qWait(20);
        QVERIFY2(tree->header()->sectionSize(1) > needed,
                 qPrintable(QString("%1 <= %2").arg(tree->header()->sectionSize(1)).arg(needed)));
        // Column 0 keeps at least half the viewport, with one pixel of slack for rounding.
        QVERIFY(tree->header()->sectionSize(0) >= tree->viewport()->width() / 2 - 1);
        // At the minimum size column 1 may shrink, but not below kNumberColumnMinimum, and no
        // sideways scroll bar shows.
        w.resize(w.minimumSize());
        QTest::qWait(20);
        QVERIFY(tree->header()->sectionSize(0) >= tree->viewport()->width() / 2 - 1);
        QVERIFY(tree->header()->sectionSize(1) >= TOrdersTree::kNumberColumnMinimum);
        QVERIFY(!tree->horizontalScrollBar()->isVisible());
    }

    // The two lines of each check box caption in the invoices dialog have air between them, and the
    // caption takes the click.
    void invoiceCheckBoxCaptionsHaveRoom()
    {
        // The dialog is shown on its own, without a fixture, and only its two check boxes are
        // grabbed.
        TfrmInvoicesAndPayments dialog;
        dialog.show();
        for (QCheckBox* box : {dialog.cbInvoiced, dialog.cbPaid}) {
            const QImage image = box->grab().toImage();
            // Pixels left of x = 20 are skipped so the box's indicator does not count as caption
            // ink.
            const int textLeft = 20;
            QVector<bool> inked;
            // Marks a pixel row as inked when any pixel from textLeft rightward has a grey value
            // below 128.
            for (int y = 0; y < image.height(); ++y) {
                bool ink = false;
                for (int x = textLeft; x < image.width() && !ink; ++x)
                    ink = qGray(image.pixel(x, y)) < 128;
                inked << ink;
            }
            const int first = int(inked.indexOf(true));
            const int last = int(inked.lastIndexOf(true));
            // From the first to the last inked row, widestGap is the longest run of blank rows.
            // For a two-line caption that is the space between its lines, which must be at least
            // 3.
            int widestGap = 0, gap = 0;
            for (int y = first; y <= last; ++y) {
                gap = inked[y] ? 0 : gap + 1;
                widestGap = qMax(widestGap, gap);
            }
            QVERIFY2(first >= 0 && widestGap >= 3,
                     qPrintable(box->objectName() + QString(" gap %1").arg(widestGap)));
            const bool before = box->isChecked();
            // The click lands 10 pixels from the right and 4 from the bottom, on the caption
            // rather than the indicator, and must flip the box.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 10, box->height() - 4));
            QCOMPARE(box->isChecked(), !before);
        }
    }

    // A sample order the user took over (a memo of their own) stays when the box is unticked: the
    // user is told, the box shows that no samples are left, and ticking it adds a new set beside it.
    void sampleOrdersBoxLeavesATakenOverOrder()
    {
        MainWindowFixture f(kQuiet, true);
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        TOrder* order = select(w, "P-2004-345");
        QVERIFY(order);
        // Adds a memo of the user's own to the sample order; AddTask returns its new id, which
        // must be above 0.
        QVERIFY(AddTask("Ring Zoe about the delivery", false, order->OrderID) > 0);
        MessageBoxHook::clear();

        // Unticking removes the samples but keeps the taken-over order. It shows one message
        // naming that order and leaves DemoEntryAdded false.
        w.cbSampleOrders->click();
        QVERIFY(!w.cbSampleOrders->isChecked());
        QVERIFY(!w.Settings.DemoEntryAdded);
        QCOMPARE(MessageBoxHook::shown().size(), 1);
        QCOMPARE(MessageBoxHook::lastText(), StayedSamplesMessage({"P-2004-345"}));
        // Only that order remains, with its four memos, four stages and three items.
        QCOMPARE(w.findChild<QTreeView*>("treeBrevanta")->model()->rowCount(), 1);
        order = select(w, "P-2004-345");
        QVERIFY(order);
        QCOMPARE(w.findChild<QTreeWidget*>("treeTasklist")->topLevelItemCount(), 4);
        QCOMPARE(w.OrderProgressChart->Stages.size(), 4);
        QCOMPARE(order->Items.size(), 3);

        // Ticking again adds a new set of three samples beside the kept order, four rows in all.
        w.cbSampleOrders->click();
        QVERIFY(w.cbSampleOrders->isChecked());
        QCOMPARE(w.findChild<QTreeView*>("treeBrevanta")->model()->rowCount(), 4);
    }

    void sampleOrdersCheckBoxAndDelete()
    {
        MainWindowFixture f(kQuiet, true);
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        select(w, "PO-ELE-041234");
        // Queued before the delete action, so its confirmation is answered Yes.
        MessageBoxHook::queueAnswer(mrYes);
        w.tbiDeleteOrder->trigger();
        QVERIFY(MessageBoxHook::lastText().startsWith(
            "Are you sure you want to Delete the Complete Order from "));
        QVERIFY(MessageBoxHook::lastText().endsWith(", MoneyCorp LLC?"));
        QCOMPARE(w.findChild<QTreeView*>("treeBrevanta")->model()->rowCount(), 2);
        QCOMPARE(w.CurrentOrder, nullptr);

        // After one sample was deleted, unticking removes the rest and every customer row, and the
        // box stays enabled.
        w.cbSampleOrders->click(); // remove
        QVERIFY(!w.cbSampleOrders->isChecked());
        QVERIFY(w.cbSampleOrders->isEnabled());
        QCOMPARE(w.findChild<QTreeView*>("treeBrevanta")->model()->rowCount(), 0);
        QCOMPARE(Db::select("select * from Customers").size(), 0);
        // Orders read are counted so the re-add can be shown to read just the three samples.
        const qint64 read = OrdersRead();
        w.cbSampleOrders->click(); // and back
        QVERIFY(w.cbSampleOrders->isChecked());
        QCOMPARE(w.findChild<QTreeView*>("treeBrevanta")->model()->rowCount(), 3);
        // Only the three are read, and they stand as a whole reload puts them.
        QCOMPARE(OrdersRead() - read, 3);
        // Lists the loaded orders' ids in their order; a full reload must give the same list.
        const auto ids = [&w] {
            QList<int> ids;
            for (const TOrder* order : w.LoadedOrders)
                ids << order->OrderID;
            return ids;
        };
        const QList<int> added = ids();
        w.ReloadOrders();
        QCOMPARE(ids(), added);

        MessageBoxHook::clear();
        // With nothing selected, Delete only prompts the user to select an order.
        w.findChild<QTreeView*>("treeBrevanta")->clearSelection();
        w.tbiDeleteOrder->trigger();
        QCOMPARE(MessageBoxHook::lastText(), QString("Please select an Order first."));
    }
};

// Generates main(), which creates the application object the widget tests need and runs every
// slot.
QTEST_MAIN(TestOrdersView)
#include "test_ordersview.moc"
