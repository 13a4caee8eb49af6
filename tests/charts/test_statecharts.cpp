/*
 * Drives the graphical state chart through its public behaviour: loading stages from a States row,
 * completing and un-completing them by clicks, offering e-mails through a hook, saving progress,
 * drawing onto a QImage surface, hit testing and hover, reading and writing the stage template
 * file, and copying stages between charts. Most tests build a fresh TestDatabase and a
 * LoadedChart, then click, save or lay out and compare the chart's fields, the stored row or
 * surface pixels. init() pins the clock to Noon, empties the message-box record and removes the
 * default e-mail hook, and cleanup() releases the clock, so each test starts from the same state.
 */
#include "TestSupport.h"
#include "charts/uStateCharts.h"
#include "charts/uStatePresets.h"
#include "core/IniFile.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"

#include <QFile>
#include <QtTest>

namespace {
// Fixed clock for every test: EncodeDate gives midnight and adding half a day gives midday, so due
// and completion dates below are whole or fractional day offsets from it (Noon + 0.25 is six hours
// later).
const TDateTime Noon = EncodeDate(2024, 5, 6) + 0.5;

// Stands in for the e-mail module: answers as told and remembers the stages asked for.
class AnsweringHook : public TChartEmailHook
{
public:
    // The same answer is returned for every call, so one hook tests exactly one reply.
    explicit AnsweringHook(int answer) : m_answer(answer) {}
    // Records each stage index the chart offers to e-mail; tests compare asked to see which stages
    // were offered and in what order.
    int SendOrderUpdateEmail(TGraphicalStateChart&, int stageIndex) override
    {
        asked.append(stageIndex);
        return m_answer;
    }
    QVector<int> asked;

private:
    int m_answer;
};

// value(0) returns a default TRow when no row has this id, so a missing row reads as empty values
// instead of failing.
TRow stateRow(int id)
{
    const QVector<TRow> rows = Db::select("select * from States where StateID = :p", {{"p", id}});
    return rows.value(0);
}

// Integer midpoint of the box, e.g. Left 10 and Right 30 give x 20; tests use it as a click or
// hover point on the box itself rather than its envelope icon.
QPoint boxCentre(const TGraphicalState* s)
{
    return QPoint((s->BoxRect.Left + s->BoxRect.Right) / 2, (s->BoxRect.Top + s->BoxRect.Bottom) / 2);
}

// A point a fixed offset inside the envelope icon's top-left corner; hitTest expects it to land on
// the icon.
QPoint iconCentre(const TGraphicalState* s)
{
    return QPoint(s->EmailIconRect.Left + 9, s->EmailIconRect.Top + 7);
}

// A chart loaded from a new preset row, laid out on its own surface.
struct LoadedChart
{
    // The default due date is ten days after Noon, so no stage starts overdue. Surface is assigned
    // before Layout because Layout resizes and draws into it.
    explicit LoadedChart(int preset = spStandard, TDateTime due = Noon + 10)
    {
        id = AddPresetStatesRow(preset);
        chart.Surface = &surface;
        chart.LoadFromStates(id, due);
        chart.Layout(260, 100);
    }
    // Snapshot of each stage's Completed flag in order, for comparing against a literal vector.
    QVector<bool> completed() const
    {
        QVector<bool> v;
        for (const TGraphicalState* s : chart.Stages)
            v << s->Completed;
        return v;
    }
    // Snapshot of each stage's Current flag in order.
    QVector<bool> current() const
    {
        QVector<bool> v;
        for (const TGraphicalState* s : chart.Stages)
            v << s->Current;
        return v;
    }
    int id = 0;
    // Starts ten pixels high; Layout changes its height to fit the chart.
    QImage surface{260, 10, QImage::Format_ARGB32};
    // Declared after surface, so it is destroyed first and never outlives the surface it points
    // to.
    TGraphicalStateChart chart{nullptr, nullptr, false};
};
} // namespace

class TestStateCharts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { InitTestEnvironment(); }
    void init()
    {
        MessageBoxHook::clear();
        // The chart reads the overridden time when stamping completion and e-mail dates; cleanup
        // passes 0 to drop the override.
        SetNowOverride(Noon);
        // Removes any default hook a previous test installed, so charts offer no e-mail unless a
        // test sets one.
        TGraphicalStateChart::SetDefaultEmailHook(nullptr);
    }
    void cleanup() { SetNowOverride(0); }

    void loadFromStates()
    {
        TestDatabase db;
        LoadedChart c;
        QCOMPARE(c.chart.StateID, c.id);
        // The standard preset has four stages.
        QCOMPARE(c.chart.Stages.size(), 4);
        // With nothing completed only the first stage is current.
        QCOMPARE(c.current(), (QVector<bool>{true, false, false, false}));
        QVERIFY(c.chart.Stages.last()->IsLast);
        // Text B has 256 characters: the chart keeps 255 and loses the closing full stop.
        QCOMPARE(c.chart.Stages.at(1)->EmailText.size(), 255);
        QVERIFY(c.chart.Stages.at(1)->EmailText.endsWith("Thanks"));
        QVERIFY(!c.chart.Stages.at(0)->Overdue);

        // Due one day before Noon, so the clock is past the due date and the third stage is marked
        // overdue.
        LoadedChart overdue(spStandard, Noon - 1);
        QVERIFY(overdue.chart.Stages.at(2)->Overdue);
        // A due date of 0 is "not set": nothing is overdue.
        LoadedChart undated(spStandard, 0);
        for (const TGraphicalState* s : undated.chart.Stages)
            QVERIFY(!s->Overdue);
    }

    // The Manufacture preset is edited so two stages are done and the fourth caption is blank; the
    // blank caption ends the stage list even though State5Text is set, giving three stages.
    void loadDerivesCurrentAndStopsAtEmptyCaption()
    {
        TestDatabase db;
        const int id = AddPresetStatesRow(spManufacture);
        Db::update("States", "StateID", id,
                   {{"State1Completed", true},
                    {"State2Completed", true},
                    {"State4Text", ""},
                    {"State5Text", "Ship"}});
        TGraphicalStateChart chart(nullptr, nullptr, false);
        QVERIFY(chart.LoadFromStates(id, Noon + 1));
        QCOMPARE(chart.Stages.size(), 3);
        // The first incomplete stage after the completed run becomes current.
        QVERIFY(!chart.Stages.at(0)->Current && !chart.Stages.at(1)->Current && chart.Stages.at(2)->Current);

        // A stored gap in the completed run is shown as stored.
        Db::update("States", "StateID", id, {{"State1Completed", false}, {"State4Text", "Pack"}});
        chart.LoadFromStates(id, Noon + 1);
        QCOMPARE(chart.Stages.size(), 5);
        // As checked here, an incomplete stage is current when it is first or follows a completed
        // one, so the gap gives two current stages.
        QVERIFY(chart.Stages.at(0)->Current);
        QVERIFY(chart.Stages.at(1)->Completed);
        QVERIFY(chart.Stages.at(2)->Current);
        QVERIFY(!chart.Stages.at(3)->Current);
    }

    void loadWithoutStages()
    {
        TestDatabase db;
        TGraphicalStateChart chart(nullptr, nullptr, false);
        chart.AddStage("Old", false, 0, 0, "", true, false, false, true);
        // An id with no row still loads successfully: StateID is taken and the stage added before
        // is dropped.
        QVERIFY(chart.LoadFromStates(4711, Noon));
        QCOMPARE(chart.StateID, 4711);
        QVERIFY(chart.Stages.isEmpty());
        // An empty chart answers -1 to any hit test, unlike a miss on a chart with stages, which
        // answers 0.
        QCOMPARE(chart.HitTest(QPoint(50, 20)), -1);
        QVERIFY(!chart.AllCompleted());

        // Preset 3 gives a row with no stages.
        const int empty = AddPresetStatesRow(3);
        QVERIFY(chart.LoadFromStates(empty, Noon));
        QVERIFY(chart.Stages.isEmpty());
        QImage surface(200, 10, QImage::Format_ARGB32);
        chart.Surface = &surface;
        chart.Layout(200, 1);
        // An empty chart still lays out to a height of 12 pixels when the minimum asked is
        // smaller.
        QCOMPARE(surface.height(), 12);
        // Saving with no stages succeeds and shows no message.
        QVERIFY(chart.SaveProgress(true));
        QVERIFY(MessageBoxHook::shown().isEmpty());
    }

    void cascade()
    {
        TestDatabase db;
        LoadedChart c;
        // Completion dates below are stamped with this later time.
        SetNowOverride(Noon + 0.25);
        // Clicking the third box completes it and every stage before it, all with the same date,
        // and moves Current to the fourth.
        QVERIFY(c.chart.ClickStage(boxCentre(c.chart.Stages.at(2))));
        QCOMPARE(c.completed(), (QVector<bool>{true, true, true, false}));
        QVERIFY(c.chart.Stages.at(3)->Current);
        QVERIFY(!c.chart.Stages.at(2)->Current);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(c.chart.Stages.at(i)->CompletedDate, Noon + 0.25);
        const TRow stored = stateRow(c.id);
        // Stored columns count from 1 while Stages counts from 0, so Stages.at(2) is State3;
        // stages never completed are stored with date 0.
        for (int n = 1; n <= 4; ++n) {
            QCOMPARE(stored.boolean(QString("State%1Completed").arg(n)), n <= 3);
            QCOMPARE(stored.number(QString("State%1CompletedDate").arg(n)), n <= 3 ? Noon + 0.25 : 0.0);
        }

        SetNowOverride(Noon + 0.5);
        // Clicking a completed box un-completes it and every later stage; earlier stages stay
        // completed and the clicked one becomes current again.
        c.chart.ClickStage(boxCentre(c.chart.Stages.at(1)));
        QCOMPARE(c.completed(), (QVector<bool>{true, false, false, false}));
        QVERIFY(c.chart.Stages.at(1)->Current);
        QVERIFY(!c.chart.Stages.at(2)->Current && !c.chart.Stages.at(3)->Current);
        // Un-completing keeps the dates.
        QCOMPARE(c.chart.Stages.at(2)->CompletedDate, Noon + 0.25);
        QCOMPARE(stateRow(c.id).boolean("State2Completed"), false);
        QCOMPARE(stateRow(c.id).boolean("State1Completed"), true);
        QVERIFY(!c.chart.AllCompleted());

        // Clicking the last box completes every stage.
        c.chart.ClickStage(boxCentre(c.chart.Stages.at(3)));
        QVERIFY(c.chart.AllCompleted());
        // A click outside every box and icon returns false.
        QVERIFY(!c.chart.ClickStage(QPoint(2, 2)));
    }

    // A tick writes only the stages it changes: what another computer stored for the others stays.
    void tickKeepsOtherStagesStored()
    {
        TestDatabase db;
        LoadedChart c;
        // Writes stage 4 behind the chart's back, as another computer would.
        Db::exec("update States set State4Completed = 1, State4CompletedDate = 7 where StateID = :id",
                 {{"id", c.id}});
        // The click completes stages 0 and 1 only; stage 4's stored flag and date 7 must survive.
        QVERIFY(c.chart.ClickStage(boxCentre(c.chart.Stages.at(1))));
        const TRow stored = stateRow(c.id);
        QVERIFY(stored.boolean("State1Completed") && stored.boolean("State2Completed"));
        QVERIFY(!stored.boolean("State3Completed"));
        QVERIFY(stored.boolean("State4Completed"));
        QCOMPARE(stored.number("State4CompletedDate"), 7.0);
        QVERIFY(MessageBoxHook::shown().isEmpty());
    }

    // Each row pairs a reply with the stored result: yes marks the stage e-mailed at Noon, no
    // clears the flag but keeps the earlier date 3.0, and none leaves both as they were.
    void emailAnswers_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("emailed");
        QTest::addColumn<double>("emailedDate");
        QTest::newRow("sent") << int(mrYes) << true << Noon;
        QTest::newRow("not sent") << int(mrNo) << false << 3.0;
        QTest::newRow("nothing composed") << int(mrNone) << true << 3.0;
    }
    void emailAnswers()
    {
        QFETCH(int, answer);
        QFETCH(bool, emailed);
        QFETCH(double, emailedDate);
        TestDatabase db;
        LoadedChart c;
        TGraphicalState* env = c.chart.Stages.at(0);
        // An envelope click sends whatever the stage's state: here not completed but marked e-mailed before.
        env->Emailed = true;
        env->EmailedDate = 3.0;
        // The hook is set on this chart only, not as the default.
        AnsweringHook hook(answer);
        c.chart.EmailHook = &hook;
        // An icon click returns true, offers exactly stage 0 and does not complete the stage.
        QVERIFY(c.chart.ClickStage(iconCentre(env)));
        QCOMPARE(hook.asked, QVector<int>{0});
        QVERIFY(!env->Completed);
        QCOMPARE(env->Emailed, emailed);
        QCOMPARE(env->EmailedDate, emailedDate);
        // The reply is written to the row too, not only to the chart.
        QCOMPARE(stateRow(c.id).boolean("State1Emailed"), emailed);
        QCOMPARE(stateRow(c.id).number("State1EmailedDate"), emailedDate);
    }

    void emailOnCompletion()
    {
        TestDatabase db;
        LoadedChart c(spRepair);
        AnsweringHook hook(mrYes);
        // The chart was built before this default was set and still asks this hook, so the default
        // is looked up when an e-mail is offered.
        TGraphicalStateChart::SetDefaultEmailHook(&hook);
        // Clicking stage 1 cascades stage 0 to completed, but only the clicked stage is offered.
        c.chart.ClickStage(boxCentre(c.chart.Stages.at(1)));
        QCOMPARE(hook.asked, QVector<int>{1}); // only the stage clicked, not the cascaded one
        QVERIFY(c.chart.Stages.at(1)->Emailed);
        QVERIFY(!c.chart.Stages.at(0)->Emailed);

        // "Collect" offers no e-mail.
        c.chart.ClickStage(boxCentre(c.chart.Stages.at(2)));
        QCOMPARE(hook.asked.size(), 1);

        // Un-completing an e-mailed stage offers nothing and keeps the e-mail flags.
        c.chart.ClickStage(boxCentre(c.chart.Stages.at(1)));
        QCOMPARE(hook.asked.size(), 1);
        QVERIFY(!c.chart.Stages.at(1)->Completed);
        QVERIFY(c.chart.Stages.at(1)->Emailed);

        // Completing it again: already e-mailed, so no offer.
        c.chart.ClickStage(boxCentre(c.chart.Stages.at(1)));
        QCOMPARE(hook.asked.size(), 1);
    }

    // With no hook at all, completing a stage does not mark it e-mailed, an icon click leaves the
    // flag alone, and no message is shown.
    void noHookLeavesEmailFlags()
    {
        TestDatabase db;
        LoadedChart c;
        c.chart.ClickStage(boxCentre(c.chart.Stages.at(0)));
        QVERIFY(c.chart.Stages.at(0)->Completed);
        QVERIFY(!c.chart.Stages.at(0)->Emailed);
        c.chart.Stages.at(1)->Emailed = true;
        c.chart.ClickStage(iconCentre(c.chart.Stages.at(1)));
        QVERIFY(c.chart.Stages.at(1)->Emailed);
        QVERIFY(MessageBoxHook::shown().isEmpty());
    }

    void saveFailureIsReported()
    {
        TestDatabase db;
        LoadedChart c;
        // Without the table every save fails.
        Db::exec("drop table States");
        // ClickStage still reports the click as handled even though saving failed.
        QVERIFY(c.chart.ClickStage(boxCentre(c.chart.Stages.at(1))));
        // The chart goes back to what is stored.
        QVERIFY(!c.chart.Stages.at(0)->Completed);
        QVERIFY(!c.chart.Stages.at(1)->Completed);
        // A failed save is reported to the user with this exact text.
        QCOMPARE(MessageBoxHook::lastText(), QString("The progress of this Order could not be saved."));
        // Saving one stage reports the failure through its return value.
        QVERIFY(!c.chart.SaveStageProgress(0));
    }

    void saveProgress()
    {
        TestDatabase db;
        LoadedChart c;
        const QVector<TRow> before = Db::select("select * from States");
        TGraphicalState* s = c.chart.Stages.at(2);
        s->Completed = true;
        s->CompletedDate = Noon;
        s->Emailed = true;
        s->EmailedDate = Noon + 1;
        c.chart.Stages.at(3)->Completed = true;
        // Saving with false and index 2 writes only that stage, so stage 3's change stays unsaved
        // until the full save that follows.
        QVERIFY(c.chart.SaveProgress(false, 2));
        TRow row = stateRow(c.id);
        QVERIFY(row.boolean("State3Completed"));
        QCOMPARE(row.number("State3CompletedDate"), Noon);
        QVERIFY(row.boolean("State3Emailed"));
        QCOMPARE(row.number("State3EmailedDate"), Noon + 1);
        QVERIFY(!row.boolean("State4Completed"));
        QVERIFY(c.chart.SaveProgress(true));
        QVERIFY(stateRow(c.id).boolean("State4Completed"));
        // An index beyond the stages is refused.
        QVERIFY(!c.chart.SaveStageProgress(9));
    }

    // WriteDefinitions copies captions, e-mail texts and prompts into another row, leaving that
    // row's progress as stored.
    void writeDefinitions()
    {
        TestDatabase db;
        LoadedChart c(spManufacture);
        const int other = AddPresetStatesRow(spStandard);
        Db::update("States", "StateID", other, {{"State1Completed", true}});
        // A 300-character caption is stored cut to 255.
        c.chart.Stages.at(0)->Text = QString(300, 'x');
        c.chart.Stages.at(0)->EmailText = "Hello\r\nthere";
        c.chart.Stages.at(1)->EmailPrompt = false;
        // takeLast hands the stage pointer to the test, which deletes it; the shorter list leaves
        // State5Text empty in the row written.
        delete c.chart.Stages.takeLast();
        c.chart.WriteDefinitions(other);
        const TRow row = stateRow(other);
        QCOMPARE(row.text("State1Text"), QString(255, 'x'));
        QCOMPARE(row.text("State1EmailText"), QString("Hello\r\nthere"));
        QCOMPARE(row.text("State2Text"), QString("Manufacture"));
        QVERIFY(!row.boolean("State2EmailPrompt"));
        QCOMPARE(row.text("State4Text"), QString("Pack"));
        QVERIFY(row.boolean("State1Completed")); // progress stays
        QCOMPARE(row.text("State5Text"), QString());
        // Id 0 names no row; the test only requires that this call returns.
        c.chart.WriteDefinitions(0);
    }

    // HitTest codes, as checked here: a stage's box gives 2 × index + 1 and its icon 2 × index +
    // 2, so stage 0's box is 1, stage 1's box 3, its icon 4 and stage 3's icon 8; a miss gives 0.
    void hitTest()
    {
        TestDatabase db;
        LoadedChart c;
        const TGraphicalState* s1 = c.chart.Stages.at(1);
        QCOMPARE(c.chart.HitTest(boxCentre(c.chart.Stages.at(0))), 1);
        QCOMPARE(c.chart.HitTest(boxCentre(s1)), 3);
        // The top-left corner counts as inside the box, while the right edge is outside it, so the
        // test point there falls beyond the box.
        QCOMPARE(c.chart.HitTest(QPoint(s1->BoxRect.Left, s1->BoxRect.Top)), 3);
        QCOMPARE(c.chart.HitTest(QPoint(s1->BoxRect.Right, s1->BoxRect.Top)), 0);
        QCOMPARE(c.chart.HitTest(iconCentre(s1)), 4);
        // Within the icon's columns the icon wins over the box beneath it.
        QCOMPARE(c.chart.HitTest(QPoint(s1->EmailIconRect.Left, s1->BoxRect.Top + 10)), 4);
        QCOMPARE(c.chart.HitTest(QPoint(s1->BoxRect.Left + 20, s1->BoxRect.Bottom + 5)), 0);
        QCOMPARE(c.chart.HitTest(iconCentre(c.chart.Stages.at(3))), 8);
    }

    // TrackHover reports the 1-based number of the stage entered, 0 while the hovered stage stays
    // the same and -1 on leaving every stage; hover is drawn around the box on the surface.
    void trackHover()
    {
        TestDatabase db;
        LoadedChart c;
        TGraphicalState* s2 = c.chart.Stages.at(2);
        QCOMPARE(c.chart.TrackHover(boxCentre(s2)), 3);
        QVERIFY(s2->HoverDrawn);
        QCOMPARE(c.surface.pixel(s2->BoxRect.Left - 2, s2->BoxRect.Top + 10), StageLook::BorderHover);
        QCOMPARE(c.chart.TrackHover(boxCentre(s2) + QPoint(1, 0)), 0);
        QCOMPARE(c.chart.TrackHover(QPoint(2, 2)), -1);
        QVERIFY(!s2->HoverDrawn);
        QCOMPARE(c.surface.pixel(s2->BoxRect.Left - 2, s2->BoxRect.Top + 10), StageLook::Border);
        // Moving onto the icon of the stage left just before enters that stage again without
        // reporting it.
        QCOMPARE(c.chart.TrackHover(iconCentre(s2)), 0);
        QVERIFY(s2->HoverDrawn);
        // Moving from one box straight to another: the entered one is reported.
        c.chart.TrackHover(QPoint(2, 2));
        c.chart.TrackHover(boxCentre(c.chart.Stages.at(0)));
        // Going straight from stage 0 to stage 1 reports stage 1 as its 1-based number 2.
        QCOMPARE(c.chart.TrackHover(boxCentre(c.chart.Stages.at(1))), 2);
        c.chart.ClearHover();
        QVERIFY(!c.chart.Stages.at(1)->HoverDrawn);
    }

    // No database here: stages come straight from the preset list, with some completed and
    // e-mailed so every look is drawn.
    void hoverLeavesNoTrace()
    {
        QImage surface(260, 10, QImage::Format_ARGB32);
        TGraphicalStateChart chart(nullptr, nullptr, false);
        chart.Surface = &surface;
        for (const TPresetStage& s : PresetStages(spStandard))
            chart.AddStage(s.Text, false, 0, 0, s.EmailText, false, false, false, s.EmailPrompt);
        chart.Stages.at(0)->Completed = chart.Stages.at(1)->Completed = true;
        chart.Stages.at(0)->Emailed = true;
        chart.Layout(260, 1);
        const QImage before = surface.copy();
        for (int round = 0; round < 3; ++round) {
            // std::as_const keeps the range loop from detaching the shared QVector.
            for (const TGraphicalState* s : std::as_const(chart.Stages)) {
                chart.TrackHover(boxCentre(s));
                chart.TrackHover(boxCentre(s) + QPoint(3, 1));
                chart.TrackHover(iconCentre(s));
                chart.TrackHover(iconCentre(s) + QPoint(1, 1));
            }
        }
        chart.TrackHover(QPoint(1, 1));
        // Hovering and leaving every box and icon three times must leave the surface
        // pixel-identical to the first drawing.
        QCOMPARE(surface, before);
    }

    void maxStages()
    {
        TestDatabase db;
        LoadedChart c(spManufacture);
        // The surface keeps its height here; the whole of it must still be redrawn.
        c.surface.fill(0);
        // Only three stages are shown; the third is treated as the last.
        c.chart.MaxStages = 3;
        c.chart.Layout(260, 1);
        QVERIFY(c.chart.Stages.at(2)->IsLast);
        // The fourth box still gets a position 14 pixels below the third, but nothing is drawn
        // there.
        QCOMPARE(c.chart.Stages.at(3)->BoxRect.Top, c.chart.Stages.at(2)->BoxRect.Bottom + 14);
        const TGraphicalState* third = c.chart.Stages.at(2);
        const int x = third->BoxRect.Left + third->BoxRect.Width() / 2;
        // No arrow under the third box, and nothing drawn where the fourth would be.
        for (int y = third->BoxRect.Bottom + 4; y < third->BoxRect.Bottom + 14; ++y)
            QCOMPARE(c.surface.pixel(x, y), c.chart.Background);
        QVERIFY(!c.chart.Stages.at(1)->IsLast);
        // Between the second and third box the arrow is drawn in the border colour.
        QCOMPARE(c.surface.pixel(x, c.chart.Stages.at(1)->BoxRect.Bottom + 5), StageLook::Border);
    }

    // Seven stages with long captions overflow the cap, so the surface stops at the capped height,
    // 20 pixels taller with the frame.
    void heightCap_data()
    {
        QTest::addColumn<bool>("frame");
        QTest::addColumn<int>("height");
        QTest::newRow("plain") << false << 1012;
        QTest::newRow("framed") << true << 1032;
    }
    void heightCap()
    {
        QFETCH(bool, frame);
        QFETCH(int, height);
        QImage surface(300, 50, QImage::Format_ARGB32);
        TGraphicalStateChart chart(nullptr, nullptr, false);
        chart.Surface = &surface;
        chart.ShowFrame = frame;
        for (int i = 0; i < 7; ++i)
            chart.AddStage("Allocate Stock Pack Dispatch Repair Collect Received Test", false, 0, 0, "",
                           i == 0, false, false, true);
        chart.Layout(300, 1);
        QCOMPARE(surface.height(), height);
        QCOMPARE(chart.ChartHeight, height);
        QCOMPARE(surface.width(), 300);
        // The last box is positioned beyond the capped surface.
        QVERIFY(chart.Stages.last()->BoxRect.Top > height);
        // A larger minimum height wins.
        chart.Layout(300, 1500);
        QCOMPARE(surface.height(), 1500);
        chart.Layout(300, 1);
        QCOMPARE(surface.height(), height);
    }

    void frame()
    {
        // The surface is wider than the layout width, so the columns beyond 300 show whether the
        // chart draws outside its width.
        QImage surface(375, 160, QImage::Format_ARGB32);
        surface.fill(0xFF123456);
        TGraphicalStateChart chart(nullptr, nullptr, false);
        chart.Surface = &surface;
        chart.ShowFrame = true;
        chart.Layout(300, 160);
        QCOMPARE(surface.height(), 160);
        // With the frame shown the stages start 32 pixels down, below the title.
        QCOMPARE(chart.TopMargin, 32);
        QCOMPARE(surface.pixel(0, 0), 0x00FFFFFFu);       // the rounded corner stays clear
        QCOMPARE(surface.pixel(0, 80), 0xFF94A6D4u);      // border
        QCOMPARE(surface.pixel(1, 80), chart.Background); // inside
        QCOMPARE(surface.pixel(150, 19), 0xFFA6BAE6u);    // the rule under the title
        QCOMPARE(surface.pixel(350, 80), 0xFF123456u);    // right of the frame: untouched
        bool titleDrawn = false;
        // Looks for a clearly blue pixel in the title area as proof the title was drawn.
        for (int x = 12; x < 80 && !titleDrawn; ++x)
            for (int y = 5; y < 18; ++y)
                titleDrawn = titleDrawn || qBlue(surface.pixel(x, y)) > qRed(surface.pixel(x, y)) + 60;
        QVERIFY(titleDrawn);
        chart.ShowFrame = false;
        chart.Layout(300, 160);
        // Without the frame the corner is painted with the background.
        QCOMPARE(surface.pixel(0, 0), chart.Background);
    }

    // A caption of one long word stays inside its box: broken to the box's width at the first layout,
    // shortened when a later layout makes the box narrower; no caption ink beside the box.
    void longWordStaysInsideItsBox_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::newRow("normal") << false;
        QTest::newRow("compact") << true;
    }
    void longWordStaysInsideItsBox()
    {
        QFETCH(bool, compact);
        QImage surface(320, 50, QImage::Format_ARGB32);
        TGraphicalStateChart chart(nullptr, nullptr, false);
        chart.Surface = &surface;
        chart.AddStage("Acknowledgement/Re-dispatch/Confirmation/Paperwork", false, 0, 0, "", true, false,
                       false, false);
        TGraphicalState* stage = chart.Stages.first();
        // Counts non-background pixels in the box's rows more than 4 pixels to the left or right
        // of the box.
        auto inkBesideTheBox = [&](int width) {
            const TPixelRect box = stage->BoxRect;
            int ink = 0;
            for (int y = box.Top; y < box.Bottom; ++y)
                for (int x = 0; x < width; ++x)
                    if ((x < box.Left - 4 || x >= box.Right + 4) && surface.pixel(x, y) != chart.Background)
                        ++ink;
            return ink;
        };
        // Runs the same checks through either layout.
        const auto layout = [&](int width) {
            if (compact)
                chart.LayoutCompact(width, 1);
            else
                chart.Layout(width, 1);
        };
        layout(320);
        // The single long word is broken over several lines.
        QVERIFY(stage->Lines.size() > 1);
        const QFontMetrics metrics(StageLook::StageFont(), &surface);
        // Every line fits inside the box's width.
        for (const QString& line : stage->Lines)
            QVERIFY2(metrics.horizontalAdvance(line) < stage->BoxRect.Right - stage->BoxRect.Left,
                     qPrintable(line));
        QCOMPARE(inkBesideTheBox(320), 0);
        // The narrower second layout must shorten the lines so no ink falls beside the box.
        layout(160);
        QCOMPARE(inkBesideTheBox(160), 0);
    }

    void compactLayout()
    {
        TestDatabase db;
        LoadedChart c(spRepair);
        QImage mail(225, 1, QImage::Format_ARGB32);
        c.chart.Surface = &mail;
        c.chart.ShowFrame = true;
        const TPixelRect icon = c.chart.Stages.at(0)->EmailIconRect;
        // At this width the compact layout is not used, and the boxes are 198 wide.
        c.chart.LayoutCompact(225, 1);
        QVERIFY(!c.chart.Compact);
        QCOMPARE(c.chart.Stages.at(0)->BoxRect.Width(), 198);
        // The icon position stays as the first layout placed it.
        QCOMPARE(c.chart.Stages.at(0)->EmailIconRect, icon);
        // Captions were wrapped at the first layout (260 wide): one line each.
        QCOMPARE(mail.height(), 32 + 6 * 34);
    }

    void templateRoundTrip()
    {
        TempProgramDir dir;
        TGraphicalStateChart chart(nullptr, nullptr, false);
        chart.AddStage("Acknowledge", false, 0, 0, "Dear you,\r\n\r\nThanks.", true, false, false, true);
        chart.AddStage("Collect", true, 1, 2, "", false, false, true, false);
        chart.AddStage("Ship", false, 0, 0, "One\rTwo", false, false, false, true);
        // SaveTemplate writes pellomar_states.ini in the program directory.
        QVERIFY(chart.SaveTemplate());
        QVERIFY(QFile::exists(dir.file("pellomar_states.ini")));

        TGraphicalStateChart loaded(nullptr, nullptr, false);
        loaded.LoadTemplate();
        QCOMPARE(loaded.Stages.size(), 3);
        // A CR LF pair is stored as <br> and read back as a single CR, so the blank line becomes
        // two CRs.
        QCOMPARE(loaded.Stages.at(0)->EmailText, QString("Dear you,\r\rThanks."));
        QCOMPARE(loaded.Stages.at(1)->Text, QString("Collect"));
        QVERIFY(!loaded.Stages.at(1)->EmailPrompt);
        // Progress is not kept in the template: loaded stages are neither completed nor e-mailed.
        QVERIFY(!loaded.Stages.at(1)->Completed && !loaded.Stages.at(1)->Emailed);
        // Unlike LoadFromStates, a template marks loaded stages current, as also checked for every
        // stage in builtInTemplate.
        QVERIFY(loaded.Stages.at(1)->Current);
        QCOMPARE(loaded.Stages.at(2)->EmailText, QString("One\rTwo"));

        IniFile ini(dir.file("pellomar_states.ini"));
        ini.load();
        QCOMPARE(ini.readString("Stage 1", "EmailText", "?"), QString("Dear you,<br><br>Thanks."));
        // Sections past the chart's three stages are written too, with an empty caption and prompt
        // 0.
        QCOMPARE(ini.readString("Stage 4", "StageText", "?"), QString());
        QCOMPARE(ini.readString("Stage 7", "EmailPrompt", "?"), QString("0"));
    }

    void templateReading()
    {
        TempProgramDir dir;
        IniFile ini(dir.file("pellomar_states.ini"));
        ini.writeString("Stage 1", "StageText", "One");
        ini.writeString("Stage 1", "EmailText", "a<br>b");
        ini.writeString("Stage 2", "StageText", "Two");
        ini.writeString("Stage 3", "StageText", "");
        ini.writeString("Stage 4", "StageText", "Four");
        QVERIFY(ini.save());
        TGraphicalStateChart chart(nullptr, nullptr, false);
        chart.LoadTemplate();
        // The blank Stage 3 caption ends the list, so Stage 4 is not read.
        QCOMPARE(chart.Stages.size(), 2);
        QCOMPARE(chart.Stages.at(0)->EmailText, QString("a\rb"));
        // A stage without EmailText gets "Stage N is complete" with its 1-based number, and a
        // missing prompt reads as true.
        QCOMPARE(chart.Stages.at(1)->EmailText, QString("Stage 2 is complete"));
        QVERIFY(chart.Stages.at(1)->EmailPrompt);

        ini.writeString("Stage 3", "StageText", "Three");
        ini.writeString("Stage 5", "StageText", "Five");
        QVERIFY(ini.save());
        TGraphicalStateChart five(nullptr, nullptr, false);
        five.LoadTemplate();
        // Filling Stage 3 joins the run up to Stage 5.
        QCOMPARE(five.Stages.size(), 5);
        QCOMPARE(five.Stages.at(4)->EmailText, QString("Stage 5 is complete"));
    }

    void builtInTemplate()
    {
        TempProgramDir dir;
        TGraphicalStateChart chart(nullptr, nullptr, false);
        // With no ini file the built-in four stages are used.
        chart.LoadTemplate();
        QCOMPARE(chart.Stages.size(), 4);
        const QStringList captions{"Acknowledge", "Allocate Stock", "Pack", "Dispatch"};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(chart.Stages.at(i)->Text, captions.at(i));
            QVERIFY(chart.Stages.at(i)->EmailPrompt && chart.Stages.at(i)->Current);
        }
        // The second built-in e-mail text is 250 characters long.
        QCOMPARE(chart.Stages.at(1)->EmailText.size(), 250);
        QVERIFY(chart.Stages.at(3)->EmailText.contains("details of the shipment"));
    }

    void copyStages()
    {
        TGraphicalStateChart source(nullptr, nullptr, false);
        source.StateID = 12;
        source.AddStage("Pack", true, 5, 6, "mail", false, true, true, false);
        TGraphicalStateChart copy(nullptr, nullptr, false);
        copy.StateID = 3;
        copy.AddStage("Old", false, 0, 0, "", true, false, false, true);
        // The copy takes StateID, captions, e-mail texts, prompts and dates, but resets Completed,
        // Emailed and Overdue and marks the stage current.
        copy.CopyStagesFrom(source);
        QCOMPARE(copy.StateID, 12);
        QCOMPARE(copy.Stages.size(), 1);
        const TGraphicalState* s = copy.Stages.first();
        // The copied stage is a new object whose Chart points to the copy.
        QCOMPARE(s->Chart, &copy);
        QCOMPARE(s->Text, QString("Pack"));
        QCOMPARE(s->EmailText, QString("mail"));
        QVERIFY(!s->EmailPrompt);
        QCOMPARE(s->CompletedDate, 5.0);
        QCOMPARE(s->EmailedDate, 6.0);
        QVERIFY(!s->Completed && !s->Emailed && !s->Overdue && s->Current);
        QVERIFY(s != source.Stages.first());

        // Copying a chart onto itself keeps its stages.
        copy.CopyStagesFrom(copy);
        QCOMPARE(copy.Stages.size(), 1);
        QCOMPARE(copy.Stages.first()->Text, QString("Pack"));

        TGraphicalStateChart empty(nullptr, nullptr, false);
        // Copying from a chart with no stages clears the list but leaves StateID as it was.
        copy.CopyStagesFrom(empty);
        QVERIFY(copy.Stages.isEmpty());
        QCOMPARE(copy.StateID, 12);
    }

    void allCompleted()
    {
        TGraphicalStateChart chart(nullptr, nullptr, false);
        // An empty chart is not all completed.
        QVERIFY(!chart.AllCompleted());
        chart.AddStage("A", true, 0, 0, "", false, false, false, true);
        // A stage with an empty caption is ignored, so one completed captioned stage makes the
        // chart completed.
        chart.AddStage("", false, 0, 0, "", false, false, false, true);
        QVERIFY(chart.AllCompleted());
        chart.AddStage("B", false, 0, 0, "", true, false, false, true);
        QVERIFY(!chart.AllCompleted());
        chart.Stages.at(0)->Text.clear();
        chart.Stages.at(2)->Text.clear();
        // With every caption blank nothing counts, so the chart reads as not completed, as an
        // empty chart does.
        QVERIFY(!chart.AllCompleted());
    }

    // AddStage cuts caption and e-mail text to 255 characters; the new stage has no lines, no
    // hover and an empty rectangle until Layout runs.
    void addStageCuts()
    {
        TGraphicalStateChart chart(nullptr, nullptr, false);
        const TGraphicalState* s =
            chart.AddStage(QString(300, 'c'), false, 0, 0, PresetEmailText("R1"), true, false, false, true);
        QCOMPARE(s->Text.size(), 255);
        QCOMPARE(s->EmailText, PresetEmailText("R1").left(255));
        QVERIFY(!s->IsLast && !s->HoverDrawn && s->Lines.isEmpty());
        QCOMPARE(s->BoxRect, TPixelRect{});
    }
};

// QTEST_MAIN provides main(); the moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TestStateCharts)
#include "test_statecharts.moc"
