// The main window as assistive technology and the keyboard alone meet it: names and descriptions through
// Qt's accessibility interfaces, the chart's stages as children, and the daily work done with keys.
#include "TestSupport.h"

#include "app/uMain.h"
#include "charts/uChartView.h"
#include "charts/uStateCharts.h"
#include "core/ImageView.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "orders/uClasses.h"
#include "orders/uOrdersTree.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

namespace {

const QByteArray kQuiet = "[Preferences]\r\nShowTutorial=0\r\nShowTips=0\r\n";

// Returns the window's current order after making the tree row for this customer order number
// current, or nullptr when no row matches, so QVERIFY(select(...)) fails on an unknown number; the
// result is whatever CurrentOrder holds once setCurrentIndex has run.
TOrder* select(TfrmMainPellomarAlpha& w, const QString& customerOrderNo)
{
    const QModelIndex row = OrderRow(w, customerOrderNo);
    if (!row.isValid())
        return nullptr;
    w.findChild<QTreeView*>("treeBrevanta")->setCurrentIndex(row);
    return w.CurrentOrder;
}

QAccessibleInterface* accessible(QObject* object)
{
    // May return null for an object with no interface; everyControlIsNamed counts such a control
    // as unnamed rather than dereferencing it.
    return QAccessible::queryAccessibleInterface(object);
}

// Every interface below root, depth first.
void collect(QAccessibleInterface* root, QList<QAccessibleInterface*>& into)
{
    // Each child is appended before its own children are visited, so the list is in pre-order; a
    // null child is skipped together with its whole subtree.
    for (int i = 0; i < root->childCount(); ++i) {
        if (QAccessibleInterface* child = root->child(i)) {
            into << child;
            collect(child, into);
        }
    }
}

// The stored progress of an order: each stage's completed and e-mailed flags, and the order's completion.
QString storedProgress(const TOrder* order)
{
    // Reads the saved rows rather than the in-memory chart, so equal strings mean equal stored
    // state; both queries take first() and so expect the row to exist.
    const TRow states =
        Db::select("select * from States where StateID=:id", {{"id", order->MasterStatesID}}).first();
    QString text;
    // Walks all MaxChartStages columns however many stages the chart shows; stage 1 completed and
    // e-mailed with stage 2 untouched gives "1ce 2-- ", each entry followed by a space before
    // "completed" or "open".
    for (int n = 1; n <= TGraphicalStateChart::MaxChartStages; ++n)
        text += QStringLiteral("%1%2%3 ")
                    .arg(n)
                    .arg(states.boolean(QStringLiteral("State%1Completed").arg(n)) ? 'c' : '-')
                    .arg(states.boolean(QStringLiteral("State%1Emailed").arg(n)) ? 'e' : '-');
    const TRow row =
        Db::select("select OrderCompleted from Brevanta where OrderID=:id", {{"id", order->OrderID}}).first();
    return text + (row.boolean("OrderCompleted") ? "completed" : "open");
}

TChartView* chartView(TfrmMainPellomarAlpha& w)
{
    // The chart is looked up by name as a TImage32View and then cast, so this is null if that
    // widget is not a TChartView.
    return qobject_cast<TChartView*>(w.findChild<TImage32View*>("imgOrderProgress"));
}

bool focusWindow(TfrmMainPellomarAlpha& w)
{
    // Key clicks and focus changes are only dependable on the active window; the result is false
    // if activation does not arrive within the wait.
    w.activateWindow();
    return QTest::qWaitForWindowActive(&w);
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    // Set once before any test so every queryAccessibleInterface call below gets a live interface.
    void initTestCase() { QAccessible::setActive(true); }

    // Buttons, fields, lists and pictures of the main window all have a name; the pictures that carry
    // information say what they show.
    void everyControlIsNamed()
    {
        MainWindowFixture f(kQuiet, true);
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        // The summary and chart descriptions checked at the end describe this order.
        QVERIFY(select(w, "P-2004-345"));

        QStringList unnamed;
        QList<QWidget*> controls;
        // Only visible buttons, picture views, item views and line edits are gathered; hidden
        // widgets are left out of the name check.
        for (QWidget* widget : w.findChildren<QWidget*>()) {
            if (!widget->isVisible())
                continue;
            if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<TImage32View*>(widget) ||
                qobject_cast<QAbstractItemView*>(widget) || qobject_cast<QLineEdit*>(widget))
                controls << widget;
        }
        // Guards against the filter matching too little, which would let the empty unnamed list
        // pass without checking anything.
        QVERIFY(controls.size() > 15);
        for (QWidget* widget : std::as_const(controls)) {
            QAccessibleInterface* iface = accessible(widget);
            // An entry is "objectName/className", so the failure message names each offending
            // widget.
            if (!iface || iface->text(QAccessible::Name).trimmed().isEmpty())
                unnamed << widget->objectName() + QLatin1Char('/') + widget->metaObject()->className();
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char(' '))));
        // Nor is anything else a reader meets unnamed, the panels that hold them included (an empty cell
        // of the tree and the splitter's grip aside).
        QList<QAccessibleInterface*> all;
        // This second pass covers the whole accessible tree from the window down, not only
        // widgets, so containers and non-widget children are held to the same rule.
        collect(accessible(&w), all);
        for (QAccessibleInterface* iface : std::as_const(all)) {
            if (iface->state().invisible || iface->role() == QAccessible::TreeItem ||
                iface->role() == QAccessible::Grip)
                continue;
            // Entries with no backing object are reported by their role number.
            if (iface->text(QAccessible::Name).trimmed().isEmpty())
                unnamed << (iface->object() ? iface->object()->objectName() : QString::number(iface->role()));
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char(' '))));

        const TOrder* order = w.CurrentOrder;
        // Assumes a widget of that name exists; a missing one would give a null interface here.
        const auto description = [&](const char* name) {
            return accessible(w.findChild<QWidget*>(name))->text(QAccessible::Description);
        };
        QVERIFY2(description("imgMiddleMiddle").contains(order->CustomerOrderNo), qPrintable(description("imgMiddleMiddle")));
        QVERIFY(description("imgMiddleMiddle").contains(order->InternalOrderNo));
        QVERIFY(description("imgMiddleMiddle").contains(QStringLiteral("Due")));
        // The picture for today must read exactly as the date in that format, with no extra words.
        QCOMPARE(description("imgToday"), FormatDateTime(QStringLiteral("dd mmm yyyy"), Now()));
        QVERIFY(description("imgTopLeft").contains(w.Settings.Name));
        // The chart's text must equal ChartDescription for the same chart, which in the stage test
        // reads as "2 of 4 stages done".
        QCOMPARE(description("imgOrderProgress"),
                 ChartDescription(w.OrderProgressChart));
        QVERIFY(description("imgOrderProgress").contains(QStringLiteral(" stages done")));

        // Nothing selected: the summary says so rather than keeping the last order's lines.
        w.findChild<QTreeView*>("treeBrevanta")->clearSelection();
        // Read right after clearSelection with no event processing, so the summary's description
        // has to change as soon as the selection does.
        QVERIFY(!description("imgMiddleMiddle").contains(order->InternalOrderNo));
        QVERIFY(description("imgMiddleMiddle").contains(QStringLiteral("None Selected")));
    }

    // Rows of the orders tree read as words: no markup in any cell of any column.
    void treeTextIsPlain()
    {
        MainWindowFixture f(kQuiet, true);
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        auto* tree = w.findChild<QTreeView*>("treeBrevanta");
        // Expanding first puts the child rows' cells into the accessible tree as well.
        tree->expandAll();
        QList<QAccessibleInterface*> all;
        collect(accessible(tree), all);
        QStringList texts;
        for (QAccessibleInterface* iface : std::as_const(all))
            texts << iface->text(QAccessible::Name);
        // Ensures the tree actually filled, so the markup check does not pass on an empty list.
        QVERIFY(texts.size() > 10);
        QStringList marked;
        // Any '<' or an escaped ampersand in a cell's name counts as markup reaching the reader.
        for (const QString& text : std::as_const(texts))
            if (text.contains(QLatin1Char('<')) || text.contains(QLatin1String("&amp;")))
                marked << text;
        QCOMPARE(marked, QStringList());
        const TOrder* order = select(w, "P-2004-345");
        QVERIFY(order);
        // A customer row is expected to read "FullName, CompanyName"; the failure message shows
        // the first twelve texts for comparison.
        const QString caption = order->Customer().FullName + QStringLiteral(", ") + order->Customer().CompanyName;
        QVERIFY2(texts.contains(caption), qPrintable(caption + " in " + texts.mid(0, 12).join(QLatin1Char('|'))));
        QVERIFY(texts.contains(QStringLiteral("P-2004-345")));
    }

    void stageDescription_data()
    {
        // The index is zero-based while the expected text counts stages from 1.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("expected");
        QTest::newRow("done and e-mailed") << 0 << "Stage 1 of 4, Order received, done on 12 Dec 2026, customer e-mailed";
        QTest::newRow("done") << 1 << "Stage 2 of 4, Goods dispatched, done on 14 Dec 2026";
        QTest::newRow("next") << 2 << "Stage 3 of 4, Delivered, in progress";
        QTest::newRow("later") << 3 << "Stage 4 of 4, Invoiced, not started";
    }

    void stageDescription()
    {
        QFETCH(int, index);
        QFETCH(QString, expected);
        // Every data row builds the same four stages; only the index compared changes between
        // rows.
        TGraphicalStateChart chart(nullptr, nullptr, false);
        chart.AddStage("Order received", true, EncodeDate(2026, 12, 12), EncodeDate(2026, 12, 12), "", false,
                       false, true, true);
        chart.AddStage("Goods dispatched", true, EncodeDate(2026, 12, 14), 0, "", false, false, false, true);
        chart.AddStage("Delivered", false, 0, 0, "", true, false, false, true);
        chart.AddStage("Invoiced", false, 0, 0, "", false, false, false, true);
        QCOMPARE(StageDescription(chart, index), expected);
        // Two of the four stages are added with the second argument true, and the summary counts
        // them as "2 of 4".
        QCOMPARE(ChartDescription(&chart), QStringLiteral("2 of 4 stages done"));
        // Overdue shows on the open stages of a late order.
        chart.Stages.at(2)->Overdue = true;
        // Marking the open third stage overdue adds ", overdue" to the end of its description.
        QVERIFY(StageDescription(chart, 2).endsWith(QStringLiteral(", overdue")));
    }

    // The chart is a list whose children are its stages, with caption, state and place.
    void chartStagesAreChildren()
    {
        MainWindowFixture f(kQuiet, true);
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        QVERIFY(select(w, "P-2004-345"));
        TChartView* view = chartView(w);
        QVERIFY(view);
        TGraphicalStateChart* chart = w.OrderProgressChart;
        QAccessibleInterface* iface = accessible(view);
        // The view exposes a list with one child per stage of the current chart.
        QCOMPARE(iface->role(), QAccessible::List);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Order progress"));
        QCOMPARE(iface->childCount(), chart->Stages.size());
        QVERIFY(chart->Stages.size() >= 4);
        for (int i = 0; i < iface->childCount(); ++i) {
            QAccessibleInterface* stage = iface->child(i);
            // Each child must be a valid list item whose index and parent round-trip to the chart
            // interface.
            QVERIFY(stage && stage->isValid());
            QCOMPARE(stage->role(), QAccessible::ListItem);
            QCOMPARE(iface->indexOfChild(stage), i);
            QCOMPARE(stage->parent(), iface);
            // Only the start of the name is fixed; completion date, e-mail and overdue parts may
            // follow.
            QVERIFY(stage->text(QAccessible::Name).startsWith(
                QStringLiteral("Stage %1 of %2, %3").arg(i + 1).arg(chart->Stages.size()).arg(chart->Stages.at(i)->Text)));
            QCOMPARE(bool(stage->state().checked), chart->Stages.at(i)->Completed);
            // A pointer comparison, so childAt at the centre of a stage's rectangle must return
            // the very interface that child() returned.
            QCOMPARE(iface->childAt(stage->rect().center().x(), stage->rect().center().y()), stage);
        }
        // Ticked through the reader's action, the stage and those before it read as done.
        QAccessibleInterface* third = iface->child(2);
        // The third stage is ticked through its toggle action; QTRY allows the change to land
        // after queued events are processed.
        QVERIFY(third->actionInterface());
        third->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QTRY_VERIFY(chart->Stages.at(2)->Completed);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(iface->child(i)->state().checked);
            QVERIFY(iface->child(i)->text(QAccessible::Name).contains(QStringLiteral(", done on ")));
        }
        QVERIFY(!iface->child(3)->state().checked);
        // Another order: the children follow its chart.
        QVERIFY(select(w, "PO-ELE-041234"));
        // The same chart interface is queried after the order changes, so it has to read the
        // current chart rather than a copy taken earlier.
        QCOMPARE(iface->childCount(), w.OrderProgressChart->Stages.size());
        QCOMPARE(iface->child(0)->text(QAccessible::Name),
                 StageDescription(*w.OrderProgressChart, 0));
    }

    // Space and Enter on a stage store what a double-click on it stores, step by step.
    void keysTickAsADoubleClickDoes()
    {
        // Stage indexes ticked in order; each run records the starting progress plus one entry per
        // step, four strings in all.
        const QList<int> steps{2, 3, 1};
        QStringList byMouse;
        {
            // Each half builds its own fixture, and the final comparison includes the starting
            // entries, so both runs must begin from the same stored state.
            MainWindowFixture f(kQuiet, true);
            QVERIFY(f.start());
            TfrmMainPellomarAlpha& w = *f.window;
            const TOrder* order = select(w, "P-2004-345");
            QVERIFY(order);
            byMouse << storedProgress(order);
            for (int index : steps) {
                // A double-click at the centre of the stage's box.
                QTest::mouseDClick(chartView(w), Qt::LeftButton, Qt::NoModifier,
                                   w.OrderProgressChart->Stages.at(index)->BoxRect.toQRect().center());
                byMouse << storedProgress(order);
            }
        }
        QStringList byKeys;
        {
            MainWindowFixture f(kQuiet, true);
            QVERIFY(f.start());
            TfrmMainPellomarAlpha& w = *f.window;
            const TOrder* order = select(w, "P-2004-345");
            QVERIFY(order);
            // The window must be active before the chart can take keyboard focus.
            QVERIFY(focusWindow(w));
            TChartView* view = chartView(w);
            view->setFocus(Qt::TabFocusReason);
            QVERIFY(view->hasFocus());
            byKeys << storedProgress(order);
            // Each step uses a different key, so step 0 ticks with Space, step 1 with Return and
            // step 2 with Enter.
            const QList<Qt::Key> activate{Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter};
            for (int step = 0; step < steps.size(); ++step) {
                // Home, then Down to the stage.
                QTest::keyClick(view, Qt::Key_Home);
                // Odd steps move with Right and even steps with Down; for step 1 (stage 3) that is
                // Home then three Right presses, landing on KeyStage 3.
                for (int i = 0; i < steps.at(step); ++i)
                    QTest::keyClick(view, step % 2 ? Qt::Key_Right : Qt::Key_Down);
                // The key position is checked before activating, so a wrong move fails here rather
                // than as a mismatch at the end.
                QCOMPARE(view->KeyStage(), steps.at(step));
                QTest::keyClick(view, activate.at(step));
                byKeys << storedProgress(order);
            }
            // Keys past either end stay on the chart's stages.
            QTest::keyClick(view, Qt::Key_End);
            // Down after End must stay on the last stage, and Up after Home must stay on the
            // first.
            QTest::keyClick(view, Qt::Key_Down);
            QCOMPARE(view->KeyStage(), w.OrderProgressChart->Stages.size() - 1);
            QTest::keyClick(view, Qt::Key_Home);
            QTest::keyClick(view, Qt::Key_Up);
            QCOMPARE(view->KeyStage(), 0);
            // A click puts the keys on the stage clicked, and ticks nothing.
            const QString before = storedProgress(order);
            // A single click at the third stage moves the key position there and must store
            // nothing.
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier,
                              w.OrderProgressChart->Stages.at(2)->BoxRect.toQRect().center());
            QCOMPARE(view->KeyStage(), 2);
            QCOMPARE(storedProgress(order), before);
            // Without an order, Space asks for one as a double-click does.
            w.findChild<QTreeView*>("treeBrevanta")->clearSelection();
            view->setFocus(Qt::TabFocusReason);
            // Clearing first makes lastText report only the box raised by this Space.
            MessageBoxHook::clear();
            QTest::keyClick(view, Qt::Key_Space);
            QCOMPARE(MessageBoxHook::lastText(), QStringLiteral("Please select an Order first."));
        }
        // All four snapshots must match between mouse and keys.
        QCOMPARE(byKeys, byMouse);
        // Entry 2 follows ticking stage index 3 and the order reads completed; entry 3 follows
        // ticking stage index 1 and it reads open again.
        QVERIFY(byMouse.at(2).endsWith(QStringLiteral("completed")));
        QVERIFY(byMouse.at(3).endsWith(QStringLiteral("open")));
    }

    // E on a stage with an envelope does what a double-click on the envelope does, and a reader finds it
    // as the stage's "Send e-mail" action; a stage without one leaves the key alone.
    void envelopeByKey()
    {
        MainWindowFixture f(kQuiet, true);
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        QVERIFY(select(w, "110/9476-0738")); // some stages with an envelope, some without
        QVERIFY(focusWindow(w));
        TChartView* view = chartView(w);
        int withEnvelope = -1, without = -1;
        // Ends with the last stage index that has an EmailPrompt and the last that lacks one; with
        // prompts on stages 0 and 2 of four, withEnvelope is 2 and without is 3.
        for (int i = 0; i < w.OrderProgressChart->Stages.size(); ++i)
            (w.OrderProgressChart->Stages.at(i)->EmailPrompt ? withEnvelope : without) = i;
        QVERIFY(withEnvelope >= 0 && without >= 0);

        // Texts of every box shown since the last clear, in the order shown.
        const auto shownTexts = [] {
            QStringList texts;
            for (const auto& box : MessageBoxHook::shown())
                texts << box.text;
            return texts;
        };
        MessageBoxHook::clear();
        // The double-click on the envelope's centre sets the expected result, which must raise at
        // least one box.
        QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier,
                           w.OrderProgressChart->Stages.at(withEnvelope)->EmailIconRect.toQRect().center());
        const QStringList byMouse = shownTexts();
        QVERIFY(!byMouse.isEmpty());

        view->setFocus(Qt::TabFocusReason);
        // Setting the key stage directly skips navigation, which the previous test already covers.
        view->SetKeyStage(withEnvelope);
        MessageBoxHook::clear();
        QTest::keyClick(view, Qt::Key_E);
        QCOMPARE(shownTexts(), byMouse);

        view->SetKeyStage(without);
        MessageBoxHook::clear();
        QTest::keyClick(view, Qt::Key_E);
        // E on a stage without an envelope must raise no box at all.
        QVERIFY(MessageBoxHook::shown().isEmpty());

        QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(view);
        QVERIFY(chart);
        // The action list carries "Send e-mail" only for the stage with an envelope.
        QVERIFY(chart->child(withEnvelope)->actionInterface()->actionNames().contains("Send e-mail"));
        QVERIFY(!chart->child(without)->actionInterface()->actionNames().contains("Send e-mail"));
    }

    // Tab goes find field, orders, chart, memos, summary buttons; the memo panel works from the keys.
    void tabOrderAndMemosByKeys()
    {
        MainWindowFixture f(kQuiet, true);
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        // The test waits for the memo panel after the resize, because lblTasks and treeTasklist
        // must be in the tab chain checked below.
        w.resize(1400, 800);
        QTRY_VERIFY(w.MemoPanelShown());
        const TOrder* order = select(w, "P-2004-345");
        QVERIFY(order);
        QVERIFY(focusWindow(w));
        // Ctrl+F is the starting point: it must put the keys on the find field.
        QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.findChild<QLineEdit*>("edFindOrder")));
        QStringList visited;
        for (int i = 0; i < 6; ++i) {
            // Each Tab goes to whichever widget has focus at that moment, so the chain is followed
            // as a user would follow it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, QStringList({"treeBrevanta", "imgOrderProgress", "lblTasks", "treeTasklist",
                                              "btnEditInvoices", "btnNotes"}));

        // Each of them looks different with the keys on it.
        QStringList unmarked;
        auto* search = w.findChild<QWidget*>("edFindOrder");
        // For each control, focus first goes elsewhere (to the tree for the find field, to the
        // find field for the rest) and a grab is taken; the control is then focused and grabbed
        // again, and equal images mean the focus is not visible.
        for (const QString& name : QStringList{"edFindOrder"} + visited) {
            QWidget* control = w.findChild<QWidget*>(name);
            (control == search ? w.findChild<QWidget*>("treeBrevanta") : search)->setFocus(Qt::TabFocusReason);
            // Lets the widget repaint for its new focus state before it is grabbed.
            QApplication::processEvents();
            const QImage without = control->grab().toImage();
            control->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            if (control->grab().toImage() == without)
                unmarked << name;
        }
        QCOMPARE(unmarked, QStringList());

        // A new memo: Enter on the link, the text, Enter.
        auto* link = w.findChild<QLabel*>("lblTasks");
        link->setFocus(Qt::TabFocusReason);
        // Return on the link must put the keys in edTasks; Return after typing must bring them
        // back to the link.
        QTest::keyClick(link, Qt::Key_Return);
        auto* edit = w.findChild<QLineEdit*>("edTasks");
        QTRY_VERIFY(edit->hasFocus());
        QTest::keyClicks(edit, "Ring the courier");
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_VERIFY(link->hasFocus());
        auto* memos = w.findChild<QTreeWidget*>("treeTasklist");
        // The new memo is expected as the last top-level item.
        QTreeWidgetItem* added = memos->topLevelItem(memos->topLevelItemCount() - 1);
        QCOMPARE(added->text(0), QStringLiteral("Ring the courier"));
        // Space on it ticks it off in the database.
        memos->setFocus(Qt::TabFocusReason);
        memos->setCurrentItem(added);
        // Space on the current memo ticks its box, and the saved row must agree.
        QTest::keyClick(memos, Qt::Key_Space);
        QCOMPARE(added->checkState(0), Qt::Checked);
        // Column 1 of the memo row holds the TaskID used to find the stored task.
        QCOMPARE(Db::select("select Completed from Tasks where TaskID=:id", {{"id", added->text(1).toInt()}})
                     .first()
                     .boolean("Completed"),
                 true);
    }
};

// The test class is declared in this .cpp with Q_OBJECT, so its moc output is included here;
// QTEST_MAIN runs the private slots in declaration order.
QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
