/*
 * Tests the progress chart editor dialog and the chart page of the new-order setup. It covers
 * their controls, how a chart is copied in, how the stage count grows and shrinks, how typing
 * reaches the drawn chart, field placeholders, length limits, Cancel, the tree pop-up command that
 * writes to a States row, and loading stages from a template file. Helpers build charts and States
 * rows, write template files and change spin boxes by key presses. withDialog drives a modal
 * window from a zero-delay timer, because the call that opens it blocks until it closes.
 */
#include "TestSupport.h"

#include "app/uMain.h"
#include "charts/uEditProcessChart.h"
#include "charts/uStagePage.h"
#include "charts/uStateCharts.h"
#include "core/ImageView.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "entry/uSetupProcessChart.h"
#include "orders/uClasses.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Preferences text for the main window fixture that turns off the tutorial and the tips, so no
// extra window opens during the test.
const QByteArray kQuiet = "[Preferences]\r\nShowTutorial=0\r\nShowTips=0\r\n";

// Stage n gets the caption "Step n" and the e-mail text "Text n". The tests below rely on stage 1
// being the only completed one and on odd stages having their prompt box checked: with three
// stages, cb1 and cb3 are checked and cb2 is not.
void addStages(TGraphicalStateChart& chart, int count)
{
    for (int n = 1; n <= count; ++n)
        chart.AddStage(QStringLiteral("Step %1").arg(n), n == 1, n == 1 ? 45000 : 0, 0,
                       QStringLiteral("Text %1").arg(n), n != 1, false, false, n % 2 == 1);
}

// A missing widget is logged by type and name before the caller dereferences the null, so the
// failure in the log says what was looked for.
template <class T> T* child(QWidget* window, const QString& name)
{
    T* widget = window->findChild<T*>(name);
    if (!widget)
        qWarning("no %s named %s", T::staticMetaObject.className(), qPrintable(name));
    return widget;
}

// Changes the value with Up and Down keys, so the spin box reacts as it would to a user. If a key
// no longer moves the value (a limit is reached), the loop stops instead of spinning forever. For
// example, going from 5 to 3 takes two Down presses.
void stepSpin(QSpinBox* spin, int to)
{
    spin->setFocus();
    while (spin->value() != to) {
        const int before = spin->value();
        QTest::keyClick(spin, spin->value() < to ? Qt::Key_Up : Qt::Key_Down);
        if (spin->value() == before)
            return;
    }
}

// The captions, e-mail texts and prompts a States row holds, up to its first empty caption.
QStringList storedCaptions(int stateId)
{
    // A fresh chart loaded straight from the row shows what was written, independent of any
    // editor's copy.
    TGraphicalStateChart chart(nullptr, nullptr, false);
    chart.LoadFromStates(stateId, 0);
    QStringList captions;
    for (const TGraphicalState* stage : chart.Stages)
        captions << stage->Text;
    return captions;
}

// Fills stages 1 to stages of a new States row with the caption "Row n", the e-mail text "Mail n"
// and the prompt set, and marks only stage 1 completed. It returns what Db::insert gives back,
// which the tests use as the StateID.
int insertStatesRow(int stages)
{
    TParams values;
    for (int n = 1; n <= stages; ++n) {
        values.append({QStringLiteral("State%1Text").arg(n), QStringLiteral("Row %1").arg(n)});
        values.append({QStringLiteral("State%1EmailText").arg(n), QStringLiteral("Mail %1").arg(n)});
        values.append({QStringLiteral("State%1EmailPrompt").arg(n), 1});
        values.append({QStringLiteral("State%1Completed").arg(n), n == 1 ? 1 : 0});
    }
    return Db::insert(QStringLiteral("States"), values);
}

void writeTemplate(const QString& path, int stages)
{
    QFile file(path);
    // QVERIFY in a void helper returns only from the helper, so the calling test goes on without
    // the file.
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Each stage becomes a section with CR LF line ends. The e-mail text carries a <br>, and stage
    // 2 has its prompt off, which is what the setup test checks for cb2 and elmemo1.
    for (int n = 1; n <= stages; ++n)
        file.write(QStringLiteral("[Stage %1]\r\nStageText=Tpl %1\r\nEmailText=Line one<br>Line two\r\n"
                                  "EmailPrompt=%2\r\n")
                       .arg(n)
                       .arg(n == 2 ? 0 : 1)
                       .toUtf8());
}

// Runs an action that opens a modal dialog of type T and drives the dialog with act.
template <class T, class Open, class Act> bool withDialog(Open open, Act act)
{
    bool acted = false;
    // The timer fires only once the dialog's own event loop runs inside open(). act must close the
    // dialog, or open() never returns. acted stays false when no modal widget of type T was active
    // at that moment.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            acted = true;
            act(dialog);
        }
    });
    open();
    return acted;
}

} // namespace

class TestChartEditor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { InitTestEnvironment(); }
    // Clearing the hook makes each lastText check see only this test's message boxes.
    void init() { MessageBoxHook::clear(); }

    void windowsAndControls()
    {
        TfrmEditProcessChart editor;
        QCOMPARE(editor.size(), QSize(710, 477));
        QCOMPARE(editor.windowTitle(), QString("Pellomar Brevanta Lite: Edit Progress Chart"));
        TfrmSetupProcessChartStages setup;
        QCOMPARE(setup.size(), QSize(710, 594));
        QCOMPARE(setup.windowTitle(), QString("Pellomar Brevanta Lite: New Order  Step 3 of 4"));
        QCOMPARE(setup.btnNext->text(), QString("Next ...>"));
        // Both windows carry seven stage pages "ts1" to "ts7". Each page holds its caption edit,
        // prompt box, e-mail memo and two insert buttons, and every prompt box starts checked in a
        // fresh window.
        for (QWidget* window : {static_cast<QWidget*>(&editor), static_cast<QWidget*>(&setup)}) {
            QCOMPARE(child<QTabWidget>(window, "pcMain")->count(), 7);
            for (int n = 1; n <= 7; ++n) {
                const QString k = QString::number(n);
                QVERIFY(child<TStagePage>(window, "ts" + k));
                QCOMPARE(child<QLineEdit>(window, "ed" + k)->parentWidget()->objectName(), "ts" + k);
                QVERIFY(child<QCheckBox>(window, "cb" + k)->isChecked());
                QVERIFY(child<QPlainTextEdit>(window, "elmemo" + k));
                QCOMPARE(child<QWidget>(window, "btnMMCF" + k)->toolTip(),
                         QString("Insert Customer Details"));
                QCOMPARE(child<QWidget>(window, "btnMMOF" + k)->toolTip(), QString("Insert Order Details"));
            }
            QCOMPARE(child<QMenu>(window, "popupmenu_CustomerFields")->actions().size(), 5);
            QCOMPARE(child<QMenu>(window, "popupmenu_OrderFields")->actions().size(), 3);
        }
        QVERIFY(child<TImage32View>(&editor, "imgviewChart"));
        QVERIFY(child<TImage32View>(&setup, "imgProcessChart"));
    }

    // Loading copies the stages fresh: progress marks are dropped, the source stays as it was.
    void loadForEditing()
    {
        TGraphicalStateChart source(nullptr, nullptr, false);
        addStages(source, 3);
        source.StateID = 17;
        // A 300-character caption shows that the loaded copy is cut to 255 while the source keeps
        // all 300.
        source.Stages[1]->Text = QString(300, 'c');
        TfrmEditProcessChart editor;
        editor.LoadForEditing(source);
        TGraphicalStateChart& chart = *editor.EditorChart;
        QCOMPARE(chart.Stages.size(), 3);
        QCOMPARE(chart.StateID, 17);
        // The completed mark on stage 1 of the source is not carried into the editor's copy.
        QVERIFY(!chart.Stages[0]->Completed);
        QCOMPARE(chart.Stages[1]->Text.size(), 255);
        QCOMPARE(source.Stages[1]->Text.size(), 300);
        QCOMPARE(editor.seNumStages->value(), 3);
        QCOMPARE(child<QLineEdit>(&editor, "ed1")->text(), QString("Step 1"));
        QCOMPARE(child<QLineEdit>(&editor, "ed2")->text().size(), 255); // the typing limit is not a cut
        QCOMPARE(child<QPlainTextEdit>(&editor, "elmemo3")->toPlainText(), QString("Text 3"));
        QVERIFY(!child<QCheckBox>(&editor, "cb2")->isChecked());
        QVERIFY(child<QCheckBox>(&editor, "cb4")->isChecked());
        // Only the tabs of the three stages are enabled: index 2 is the last enabled one and index
        // 3 is the first disabled one.
        QVERIFY(editor.pcMain->isTabEnabled(2));
        QVERIFY(!editor.pcMain->isTabEnabled(3));
        // The copy draws into the image view's bitmap; a box with height shows that a drawing
        // happened.
        QVERIFY(chart.Surface == &editor.imgviewChart->Bitmap());
        QVERIFY(chart.Stages[2]->BoxRect.Bottom > chart.Stages[2]->BoxRect.Top); // drawn
    }

    void lowerFiveToThreeThenFinish()
    {
        TestDatabase db;
        // Stepping a five-stage row down to 3 sets MaxStages to 3 but keeps five stages in the
        // chart. Finish blanks stages 4 and 5, so the row written back yields three captions.
        const int row = insertStatesRow(5);
        TGraphicalStateChart source(nullptr, nullptr, false);
        source.LoadFromStates(row, 0);
        TfrmEditProcessChart editor;
        editor.LoadForEditing(source);
        stepSpin(editor.seNumStages, 3);
        QCOMPARE(editor.EditorChart->MaxStages, 3);
        QVERIFY(!editor.pcMain->isTabEnabled(3));
        QTest::mouseClick(editor.btnFinish, Qt::LeftButton);
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        const TGraphicalStateChart& chart = *editor.EditorChart;
        QCOMPARE(chart.Stages.size(), 5);
        QCOMPARE(chart.Stages[2]->Text, QString("Row 3"));
        for (int i : {3, 4}) {
            QVERIFY(chart.Stages[i]->Text.isEmpty());
            QVERIFY(chart.Stages[i]->EmailText.isEmpty());
        }
        editor.EditorChart->WriteDefinitions(row);
        QCOMPARE(storedCaptions(row), QStringList({"Row 1", "Row 2", "Row 3"}));
        // Definitions only: the progress of the row stays.
        QCOMPARE(Db::select("select State1Completed from States where StateID=:p", {{"p", row}})
                     .value(0)
                     .boolean("State1Completed"),
                 true);
    }

    // Raising three stages to five adds two blank stages with the prompt set and no completed
    // mark. cb4, unchecked before the raise, stays so, while cb5 starts checked.
    void raiseThreeToFive()
    {
        TGraphicalStateChart source(nullptr, nullptr, false);
        addStages(source, 3);
        TfrmEditProcessChart editor;
        editor.LoadForEditing(source);
        child<QCheckBox>(&editor, "cb4")->setChecked(false); // a page not in use keeps its look
        stepSpin(editor.seNumStages, 5);
        const TGraphicalStateChart& chart = *editor.EditorChart;
        QCOMPARE(chart.Stages.size(), 5);
        QCOMPARE(chart.MaxStages, 5);
        for (int i : {3, 4}) {
            QVERIFY(chart.Stages[i]->Text.isEmpty());
            QVERIFY(chart.Stages[i]->EmailPrompt);
            QVERIFY(!chart.Stages[i]->Completed);
        }
        QVERIFY(!child<QCheckBox>(&editor, "cb4")->isChecked());
        QVERIFY(child<QCheckBox>(&editor, "cb5")->isChecked());
        QVERIFY(editor.pcMain->isTabEnabled(4));
        QVERIFY(!editor.pcMain->isTabEnabled(5));
        // Back down and up again adds nothing.
        stepSpin(editor.seNumStages, 2);
        stepSpin(editor.seNumStages, 4);
        QCOMPARE(chart.Stages.size(), 5);
    }

    // Captions and prompts reach the chart as they are typed; e-mail texts only at Finish.
    void typingReachesThePreview()
    {
        TGraphicalStateChart source(nullptr, nullptr, false);
        addStages(source, 3);
        TfrmEditProcessChart editor;
        editor.show();
        editor.LoadForEditing(source);
        TGraphicalStateChart& chart = *editor.EditorChart;
        // The bitmap is copied so that later drawings can be compared with it.
        const QImage before = editor.imgviewChart->Bitmap().copy();
        QLineEdit* ed2 = child<QLineEdit>(&editor, "ed2");
        ed2->setFocus();
        ed2->selectAll();
        // With all of "Step 2" selected, the typed caption replaces it, and the longer caption is
        // wrapped into several lines.
        QTest::keyClicks(ed2, "Check the goods very well");
        QCOMPARE(chart.Stages[1]->Text, QString("Check the goods very well"));
        QVERIFY(chart.Stages[1]->Lines.size() > 1); // wrapped again
        const QImage typed = editor.imgviewChart->Bitmap().copy();
        QVERIFY(typed != before);

        QPlainTextEdit* memo = child<QPlainTextEdit>(&editor, "elmemo2");
        memo->setFocus();
        // Ctrl+End puts the caret at the end of the memo, so " more" is appended. Neither the
        // chart's e-mail text nor the picture changes until Finish.
        QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(memo, " more");
        QCOMPARE(chart.Stages[1]->EmailText, QString("Text 2"));
        QCOMPARE(editor.imgviewChart->Bitmap(), typed);

        // Unlike the memo, a click on the prompt box changes the chart and its picture at once.
        QTest::mouseClick(child<QCheckBox>(&editor, "cb3"), Qt::LeftButton);
        QVERIFY(!chart.Stages[2]->EmailPrompt);
        QVERIFY(editor.imgviewChart->Bitmap() != typed);

        // Return puts a "\n" in the memo, and Finish stores it as CR LF, giving "Text 2
        // more\r\nx".
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, "x");
        QTest::mouseClick(editor.btnFinish, Qt::LeftButton);
        QCOMPARE(chart.Stages[1]->EmailText, QString("Text 2 more\r\nx"));
    }

    // Each row names an insert button on page 3, the menu item to choose, and the text that item
    // inserts.
    void placeholderAtTheCaret_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("placeholder");
        const QString c = "btnMMCF3", o = "btnMMOF3";
        QTest::newRow("salutation") << c << "miSalutation"
                                    << "[SALUTATION]";
        QTest::newRow("title") << c << "miTitle"
                               << "[TITLE]";
        QTest::newRow("first name") << c << "miFirstName"
                                    << "[FIRST_NAME]";
        QTest::newRow("last name") << c << "miLastName"
                                   << "[LAST_NAME]";
        QTest::newRow("full name") << c << "miFullName"
                                   << "[FULL_NAME]";
        QTest::newRow("due date") << o << "miOrderDueDate"
                                  << "[ORDER_DUE_DATE]";
        QTest::newRow("order no") << o << "miOrderNo"
                                  << "[CUSTOMER_ORDER_NO]";
        QTest::newRow("internal no") << o << "miInternalOrderNo"
                                     << "[INTERNAL_ORDER_NO]";
    }

    void placeholderAtTheCaret()
    {
        QFETCH(QString, button);
        QFETCH(QString, item);
        QFETCH(QString, placeholder);
        TGraphicalStateChart source(nullptr, nullptr, false);
        addStages(source, 4);
        TfrmEditProcessChart editor;
        editor.show();
        editor.LoadForEditing(source);
        // Page 3 is made current so that its insert button can be clicked.
        editor.pcMain->setCurrentIndex(2);
        QPlainTextEdit* memo = child<QPlainTextEdit>(&editor, "elmemo3");
        memo->setFocus();
        QTest::keyClick(memo, Qt::Key_End);
        // End then Left puts the caret before the "3" of "Text 3", so the insertion is expected in
        // the middle.
        QTest::keyClick(memo, Qt::Key_Left); // between "Text " and "3"
        QTest::mouseClick(child<QWidget>(&editor, button), Qt::LeftButton);
        auto* menu = child<QMenu>(&editor, button.startsWith("btnMMCF") ? "popupmenu_CustomerFields"
                                                                        : "popupmenu_OrderFields");
        QTRY_VERIFY(menu->isVisible());
        // Chosen with the keys, which every platform plugin delivers to an open menu (a click on an
        // item of a menu that has just opened is not carried out by every one).
        QAction* action = child<QAction>(&editor, item);
        // The loop is bounded by the number of actions plus one, so an item that is never reached
        // ends in the QCOMPARE failure below instead of hanging.
        for (int step = 0; menu->activeAction() != action && step <= menu->actions().size(); ++step)
            QTest::keyClick(menu, Qt::Key_Down);
        QCOMPARE(menu->activeAction(), action);
        QTest::keyClick(menu, Qt::Key_Return);
        QTRY_VERIFY(!menu->isVisible());
        // The placeholder lands at the caret, focus goes back to the memo, and the other stages'
        // memos keep their text.
        QCOMPARE(memo->toPlainText(), "Text " + placeholder + "3");
        QTRY_COMPARE(editor.focusWidget(), memo);
        QCOMPARE(child<QPlainTextEdit>(&editor, "elmemo1")->toPlainText(), QString("Text 1"));
        QTest::mouseClick(editor.btnFinish, Qt::LeftButton);
        QCOMPARE(editor.EditorChart->Stages[2]->EmailText, "Text " + placeholder + "3");
        QCOMPARE(editor.EditorChart->Stages[3]->EmailText, QString("Text 4"));
    }

    // Typing stops at 255 characters (a line break counts two); insertions go past it, Finish cuts.
    void emailTextLimits()
    {
        TGraphicalStateChart source(nullptr, nullptr, false);
        addStages(source, 2);
        TfrmEditProcessChart editor;
        editor.show();
        editor.LoadForEditing(source);
        QPlainTextEdit* memo = child<QPlainTextEdit>(&editor, "elmemo1");
        memo->setFocus();
        memo->selectAll();
        // 250 a's plus a line break that counts two come to 252, leaving room for only 3 of the 10
        // b's. The memo then holds 250 + 1 + 3 = 254 characters.
        QTest::keyClicks(memo, QString(250, 'a'));
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, QString(10, 'b'));
        QCOMPARE(memo->toPlainText(), QString(250, 'a') + "\n" + QString(3, 'b'));
        QTest::keyClick(memo, Qt::Key_Return); // no room for CR LF
        QCOMPARE(memo->toPlainText().size(), 254);
        memo->selectAll();
        // With page 1 current, InsertPlaceholder writes into elmemo1 at the caret after the 255
        // c's. Three 15-character insertions go past the limit to 300.
        QTest::keyClicks(memo, QString(255, 'c'));
        editor.pcMain->setCurrentIndex(0);
        for (int i = 0; i < 3; ++i)
            editor.StagePages->InsertPlaceholder(QString(15, 'p'));
        QCOMPARE(memo->toPlainText().size(), 300);
        QTest::mouseClick(editor.btnFinish, Qt::LeftButton);
        // The 45 p's follow the c's, so cutting at 255 leaves only the c's.
        QCOMPARE(editor.EditorChart->Stages[0]->EmailText, QString(255, 'c'));

        QLineEdit* ed = child<QLineEdit>(&editor, "ed2");
        ed->setFocus();
        ed->selectAll();
        // Of 40 characters typed into a caption, 35 are kept.
        QTest::keyClicks(ed, QString(40, 'e'));
        QCOMPARE(ed->text(), QString(35, 'e'));
    }

    void cancelChangesNothing()
    {
        TGraphicalStateChart source(nullptr, nullptr, false);
        addStages(source, 3);
        TfrmEditProcessChart editor;
        editor.show();
        editor.LoadForEditing(source);
        // The editor works on its own copy. A typed caption and a raise to five stages, then
        // Cancel, leave the source with three stages, its caption, its completed mark and
        // MaxStages 0.
        QTest::keyClicks(child<QLineEdit>(&editor, "ed1"), "zzz");
        stepSpin(editor.seNumStages, 5);
        QTest::mouseClick(editor.btnCancel, Qt::LeftButton);
        QCOMPARE(editor.result(), int(QDialog::Rejected));
        QCOMPARE(source.Stages.size(), 3);
        QCOMPARE(source.Stages[0]->Text, QString("Step 1"));
        QVERIFY(source.Stages[0]->Completed);
        QCOMPARE(source.MaxStages, 0);
    }

    // The tree pop-up's "Progress Chart..." on a sample order: Cancel writes nothing; Finish writes the
    // definitions into the order's row and reloads the orders.
    void progressChartFromTheTree()
    {
        MainWindowFixture f(kQuiet, true);
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        QAction* item = w.findChild<QAction*>("tbiEditCustomerOrderProgressChart");
        QVERIFY(item);
        QCOMPARE(item->text(), QString("Progress Chart..."));
        QVERIFY(w.popupmenuCustomerTree->actions().contains(w.popupmenuEditThisOrder->menuAction()));
        QVERIFY(w.popupmenuEditThisOrder->actions().contains(w.popupmenuEditOrderDetails->menuAction()));
        QVERIFY(w.popupmenuEditOrderDetails->actions().contains(item));

        // With no tree selection and no current order, the command shows a message instead of
        // opening the editor.
        w.findChild<QTreeView*>("treeBrevanta")->clearSelection();
        w.CurrentOrder = nullptr;
        item->trigger();
        QCOMPARE(MessageBoxHook::lastText(), QString("Please select an Order first."));

        // Making the first tree row current sets it as the current order.
        w.findChild<QTreeView*>("treeBrevanta")
            ->setCurrentIndex(w.findChild<QTreeView*>("treeBrevanta")->model()->index(0, 0));
        TOrder* order = w.CurrentOrder;
        QVERIFY(order);
        const int row = order->MasterStatesID;
        const QString customerOrderNo = order->CustomerOrderNo;
        const QStringList before = storedCaptions(row);
        // The whole row is kept so that, after Cancel, every field can be compared and not only
        // the captions.
        const QVector<TRow> rowBefore = Db::select("select * from States where StateID=:p", {{"p", row}});
        QVERIFY(before.size() >= 3);
        // An order whose chart was never loaded: the editor loads it from the row first.
        order->Chart()->ClearStages();
        order->ChartLoaded = false;

        bool modalOpen = false;
        // In the first run, Cancel is pressed after an edit. ModalFormOpen is true only while the
        // dialog is up, the row stays field for field, and CurrentOrder keeps the same pointer.
        QVERIFY(withDialog<TfrmEditProcessChart>([&] { item->trigger(); },
                                                 [&](TfrmEditProcessChart* d) {
                                                     modalOpen = ModalFormOpen();
                                                     QCOMPARE(child<QLineEdit>(d, "ed1")->text(),
                                                              before.at(0));
                                                     QTest::keyClicks(child<QLineEdit>(d, "ed1"), "!");
                                                     QTest::mouseClick(d->btnCancel, Qt::LeftButton);
                                                 }));
        QVERIFY(modalOpen);
        QVERIFY(!ModalFormOpen());
        QCOMPARE(Db::select("select * from States where StateID=:p", {{"p", row}}).value(0).record(),
                 rowBefore.value(0).record());
        QCOMPARE(w.CurrentOrder, order); // nothing reloaded

        // The second run types "Confirm", steps to two stages and presses Finish. Only the
        // definitions change: two captions are stored, and each of the seven completed flags keeps
        // its old value.
        QVERIFY(withDialog<TfrmEditProcessChart>([&] { item->trigger(); },
                                                 [&](TfrmEditProcessChart* d) {
                                                     QLineEdit* ed1 = child<QLineEdit>(d, "ed1");
                                                     ed1->selectAll();
                                                     QTest::keyClicks(ed1, "Confirm");
                                                     stepSpin(d->seNumStages, 2);
                                                     QTest::mouseClick(d->btnFinish, Qt::LeftButton);
                                                 }));
        QCOMPARE(storedCaptions(row), QStringList({"Confirm", before.at(1)}));
        const TRow after = Db::select("select * from States where StateID=:p", {{"p", row}}).value(0);
        for (int n = 1; n <= 7; ++n)
            QCOMPARE(after.boolean(QString("State%1Completed").arg(n)),
                     rowBefore.value(0).boolean(QString("State%1Completed").arg(n)));
        // The orders in memory were loaded again: none still holds the chart as it was before.
        bool found = false;
        // Every loaded order with the same customer order number either has not loaded its chart
        // yet or shows "Confirm" as its first caption.
        for (TOrder* o : std::as_const(w.LoadedOrders)) {
            if (o->CustomerOrderNo != customerOrderNo)
                continue;
            found = true;
            QVERIFY(!o->ChartLoaded || o->Chart()->Stages.value(0)->Text == "Confirm");
        }
        QVERIFY(found);
    }

    void setupPageFromTheTemplate_data()
    {
        QTest::addColumn<int>("templateStages"); // 0: no template file
        QTest::addColumn<QStringList>("captions");
        // Without a template file the page offers the built-in four stages with their prompts set;
        // with a five-stage file it offers "Tpl 1" to "Tpl 5".
        QTest::newRow("built-in") << 0 << QStringList{"Acknowledge", "Allocate Stock", "Pack", "Dispatch"};
        QTest::newRow("five") << 5 << QStringList{"Tpl 1", "Tpl 2", "Tpl 3", "Tpl 4", "Tpl 5"};
    }

    void setupPageFromTheTemplate()
    {
        QFETCH(int, templateStages);
        QFETCH(QStringList, captions);
        TempProgramDir dir;
        // A template file is written only for the five-stage row; the built-in row expects none in
        // the TempProgramDir.
        if (templateStages)
            writeTemplate(ChartTemplateFile(), templateStages);
        TAddOrder holder;
        TfrmSetupProcessChartStages page(holder.Order(), false);
        // The page loads its stages on its first show. Shown() is false until then, and the hide
        // and show at the end leave the stage count as it was.
        QVERIFY(!page.Shown());
        page.show();
        QVERIFY(page.Shown());
        // The edit heading stays hidden when the page is built with false, and shows when it is
        // built with true, as in the last test.
        QVERIFY(!page.imgEditHeading->isVisible());
        const TGraphicalStateChart* chart = holder.Order()->Chart();
        QCOMPARE(page.SetupChart(), chart);
        QStringList loaded;
        for (const TGraphicalState* stage : chart->Stages) {
            loaded << stage->Text;
            if (!templateStages)
                QVERIFY(stage->EmailPrompt);
        }
        QCOMPARE(loaded, captions);
        QCOMPARE(page.seNumStages->value(), captions.size());
        // Tab k-1 is enabled exactly when k is within the number of captions: four tabs for the
        // built-in set, five for the template.
        for (int k = 1; k <= 7; ++k)
            QCOMPARE(page.pcMain->isTabEnabled(k - 1), k <= captions.size());
        QCOMPARE(child<QLineEdit>(&page, "ed1")->text(), captions.first());
        if (templateStages) {
            QVERIFY(!child<QCheckBox>(&page, "cb2")->isChecked());
            // The template's <br> appears as a line break in the memo, and cb2 is unchecked
            // because stage 2's EmailPrompt is 0.
            QCOMPARE(child<QPlainTextEdit>(&page, "elmemo1")->toPlainText(), QString("Line one\nLine two"));
        }
        page.hide();
        page.show(); // a later show changes nothing
        QCOMPARE(chart->Stages.size(), captions.size());
    }

    void setupPageNextWithTwoStages()
    {
        TestDatabase db;
        TAddOrder holder;
        auto* page = new TfrmSetupProcessChartStages(holder.Order(), false);
        int result = -1;
        // ShowCreatedFormModal runs the page as a modal window, and its return value is what
        // result is checked against.
        QVERIFY(withDialog<TfrmSetupProcessChartStages>([&] { result = ShowCreatedFormModal(page); },
                                                        [](TfrmSetupProcessChartStages* d) {
                                                            stepSpin(d->seNumStages, 2);
                                                            QTest::mouseClick(d->btnNext, Qt::LeftButton);
                                                        }));
        QCOMPARE(result, int(QDialog::Accepted));
        TGraphicalStateChart* chart = holder.Order()->Chart();
        QVERIFY(chart->Surface == nullptr); // the page's picture went with the page
        // The four built-in stages remain, with stages 3 and 4 blanked after the step down to two.
        // Since storedCaptions stops at the first empty caption, the written row gives back only
        // the first two captions.
        QCOMPARE(chart->Stages.size(), 4);
        QVERIFY(chart->Stages[2]->Text.isEmpty() && chart->Stages[3]->Text.isEmpty());
        QVERIFY(chart->Stages[1]->EmailText.startsWith("Dear [SALUTATION]\r\n\r\nThe stock"));
        const int row = insertStatesRow(4);
        chart->WriteDefinitions(row);
        QCOMPARE(storedCaptions(row), QStringList({"Acknowledge", "Allocate Stock"}));
    }

    void setupPageCancelAndEditMode()
    {
        TempProgramDir dir;
        writeTemplate(ChartTemplateFile(), 5);
        TOrder order;
        addStages(*order.Chart(), 3);
        // The order's chart draws on this image before the page opens. The last check shows that
        // the chart's Surface points at it again once the page is gone.
        QImage mainSurface(10, 10, QImage::Format_ARGB32);
        order.Chart()->Surface = &mainSurface;
        auto page = std::make_unique<TfrmSetupProcessChartStages>(&order, true);
        page->show();
        QVERIFY(page->imgEditHeading->isVisible());
        QCOMPARE(page->SetupChart(), order.Chart());
        QCOMPARE(order.Chart()->Stages.size(), 3); // the order's own stages, not the template
        QCOMPARE(child<QLineEdit>(page.get(), "ed3")->text(), QString("Step 3"));
        QVERIFY(order.Chart()->Stages[0]->Completed); // marks are left alone
        // The queued Yes answers the confirmation that Escape brings up, so the page closes as
        // rejected.
        MessageBoxHook::queueAnswer(mrYes);           // the order's entries are dropped only when confirmed
        QTest::keyClick(page.get(), Qt::Key_Escape);
        QCOMPARE(page->result(), int(QDialog::Rejected));
        QCOMPARE(MessageBoxHook::lastText(),
                 QString("Are you sure you want to cancel all impending changes ?"));
        // Destroying the page is what the Surface check after it depends on.
        page.reset();
        QVERIFY(order.Chart()->Surface == &mainSurface); // drawn where it was drawn before
    }
};

// QTEST_MAIN creates the application object the widgets need and runs each private slot, with init
// before every test function.
QTEST_MAIN(TestChartEditor)
#include "test_charteditor.moc"
