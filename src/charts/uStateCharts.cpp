/*
 * Keeps a chart's stages and moves them between the States table, a template INI file and a
 * drawing surface. The chart owns its stages, which come from LoadFromStates, LoadTemplate or
 * CopyStagesFrom and are deleted by ClearStages. Layout measures each stage, sizes Surface, and
 * draws the frame and the stages; Redraw repeats this at the last size. ClickStage toggles ticks,
 * may call the e-mail hook, redraws, and writes only the stages the click changed, putting the
 * earlier ticks back if the write fails. SaveStagesProgressIfStill and StoredTicks compare the
 * stored ticks with the ticks the chart showed.
 */
#include "charts/uStateCharts.h"

#include "charts/uChartPainting.h"
#include "charts/uStatePresets.h"
#include "core/Fonts.h"
#include "core/IniFile.h"
#include "core/ProgramDir.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

using namespace ChartPainting;

namespace {
// Used by every chart that has no EmailHook of its own; set with SetDefaultEmailHook.
TChartEmailHook* g_defaultEmailHook = nullptr;

constexpr QRgb FrameBorder = 0xFF94A6D4;
constexpr QRgb FrameTitle = 0xFF3861BE;
constexpr QRgb FrameRule = 0xFFA6BAE6;

// One set of columns per stage number: stageColumn(3, "Text") gives State3Text.
QString stageColumn(int n, const char* field)
{
    return QStringLiteral("State") + QString::number(n) + QLatin1String(field);
}

// For example, templateSection(2) gives the section name "Stage 2".
QString templateSection(int n)
{
    return QStringLiteral("Stage ") + QString::number(n);
}

// Painting stores a fully clear pixel as clear black; the corners outside a frame stay clear white,
// so a copy without alpha (the e-mail picture) shows them white.
void whitenClearCorners(QImage& image, int left, int top, int right, int bottom)
{
    // The frame is given in the picture's units; its pixels may be more (a high-DPI picture).
    const qreal ratio = image.devicePixelRatio();
    // A frame right edge of 200 at ratio 2 becomes pixel 400, and the 8-unit corner becomes 16
    // pixels.
    left = qRound(left * ratio), top = qRound(top * ratio), right = qRound(right * ratio);
    bottom = qRound(bottom * ratio);
    const int corner = qRound(8 * ratio);
    // Clipped to the picture, so a frame larger than the surface cannot reach outside it.
    const QRect area = QRect(left, top, right - left, bottom - top).intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // Rows between the top and bottom corner bands are skipped. In the corner rows only the
        // outer columns on each side are checked, and only fully clear pixels are changed.
        if (y >= top + corner && y < bottom - corner)
            continue;
        // Reads each pixel as 32 bits; Layout converts the surface to ARGB32 before the frame is
        // drawn.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            if ((x < left + corner || x >= right - corner) && qAlpha(line[x]) == 0)
                line[x] = 0x00FFFFFF;
        }
    }
}
} // namespace

QString ChartTemplateFile()
{
    return ProgramDir::file(QString::fromLatin1(ProgramFiles::ChartTemplate));
}

TGraphicalStateChart::TGraphicalStateChart(TOrder* owner, TOrderItem* item, bool isItemChart)
    : Owner(owner), Item(item), IsItemChart(isItemChart)
{}

TGraphicalStateChart::~TGraphicalStateChart()
{
    // The stages belong to the chart and are deleted with it.
    ClearStages();
}

void TGraphicalStateChart::SetDefaultEmailHook(TChartEmailHook* hook)
{
    g_defaultEmailHook = hook;
}

TChartEmailHook* TGraphicalStateChart::DefaultEmailHook()
{
    return g_defaultEmailHook;
}

TChartEmailHook* TGraphicalStateChart::emailHook() const
{
    // A chart's own hook takes precedence over the default one.
    return EmailHook ? EmailHook : g_defaultEmailHook;
}

TGraphicalState* TGraphicalStateChart::AddStage(const QString& caption, bool completed,
                                                TDateTime completedDate, TDateTime emailedDate,
                                                const QString& emailText, bool current, bool overdue,
                                                bool emailed, bool emailPrompt)
{
    auto* stage = new TGraphicalState(this, Db::cut255(caption), completed, completedDate, emailedDate,
                                      Db::cut255(emailText), current, overdue, emailed, emailPrompt);
    // The chart owns the stage from here on; ClearStages deletes it.
    Stages.append(stage);
    return stage;
}

void TGraphicalStateChart::ClearStages()
{
    qDeleteAll(Stages);
    Stages.clear();
}

TStatement TGraphicalStateChart::StatesRead(int stateId)
{
    return {QStringLiteral("Select * from States where StateID =:p_s"), {{"p_s", stateId}}};
}

bool TGraphicalStateChart::LoadFromStates(int stateId, TDateTime due)
{
    // The old stages are dropped and StateID is set even if the read then fails or finds no row. A
    // missing row loads no stages and still counts as success.
    ClearStages();
    StateID = stateId;
    try {
        TCursor row(StatesRead(stateId));
        if (!row.next())
            return true;
        // All stages get the same overdue flag, set only when a due date is given (non-zero) and
        // has passed.
        const bool overdue = due != 0 && Now() > due;
        int lastCompleted = 0;
        // Stages are read in order up to the first empty caption, at most MaxChartStages.
        for (int n = 1; n <= MaxChartStages; ++n) {
            const QString caption = row.text(row.column(stageColumn(n, "Text")));
            if (caption.isEmpty())
                break;
            const bool completed = row.boolean(row.column(stageColumn(n, "Completed")));
            bool current = false;
            if (completed)
                lastCompleted = n;
            else
                current = n == 1 || lastCompleted == n - 1;
            AddStage(caption, completed, row.number(row.column(stageColumn(n, "CompletedDate"))),
                     row.number(row.column(stageColumn(n, "EmailedDate"))),
                     row.text(row.column(stageColumn(n, "EmailText"))), current, overdue,
                     row.boolean(row.column(stageColumn(n, "Emailed"))),
                     row.boolean(row.column(stageColumn(n, "EmailPrompt"))));
        }
    } catch (const DbError&) {
        // On a database error the chart is left without stages and failure is reported.
        ClearStages();
        return false;
    }
    if (!Stages.isEmpty())
        Stages.last()->IsLast = true;
    return true;
}

bool TGraphicalStateChart::SaveStageProgress(int index)
{
    return SaveStagesProgress({index});
}

namespace {
// The stored row ticks the stages `shown` ticks: a condition for a statement on that row.
QString ticksCondition(const QVector<TGraphicalStateChart::TProgress>& shown, TParams& params)
{
    // Each shown stage adds a clause that compares its stored tick, NULL read as 0, with the shown
    // tick. For two stages, one shown ticked and one unticked, this gives "and
    // coalesce([State1Completed], 0) = :p_wasState1Completed and coalesce([State2Completed], 0) =
    // :p_wasState2Completed", bound to 1 and 0.
    QString condition;
    for (int i = 0; i < shown.size(); ++i) {
        const QString column = stageColumn(i + 1, "Completed");
        condition += QStringLiteral(" and coalesce([") + column + QStringLiteral("], 0) = :p_was") + column;
        params.append({QStringLiteral("p_was") + column, shown.at(i).Completed ? 1 : 0});
    }
    return condition;
}
} // namespace

bool TGraphicalStateChart::SaveStagesProgress(const QVector<int>& indexes)
{
    TParams values;
    for (int index : indexes) {
        // An index out of range fails the whole save before anything is written.
        if (index < 0 || index >= Stages.size())
            return false;
        const TGraphicalState* stage = Stages.at(index);
        const int n = index + 1;
        // The four progress columns of every listed stage go into a single update of the row.
        values += {{stageColumn(n, "Completed"), stage->Completed},
                   {stageColumn(n, "CompletedDate"), stage->CompletedDate},
                   {stageColumn(n, "Emailed"), stage->Emailed},
                   {stageColumn(n, "EmailedDate"), stage->EmailedDate}};
    }
    // An empty list writes nothing and counts as saved.
    if (values.isEmpty())
        return true;
    try {
        Db::update(QStringLiteral("States"), QStringLiteral("StateID"), StateID, values);
    } catch (const DbError&) {
        return false;
    }
    return true;
}

QString TGraphicalStateChart::StagesProgressUpdate(const QVector<int>& indexes, const QVector<TProgress>& shown,
                                                   TParams& params) const
{
    QStringList sets;
    for (int index : indexes) {
        // An index out of range returns a null string, which SaveStagesProgressIfStill treats as
        // failure.
        if (index < 0 || index >= Stages.size())
            return QString();
        const TGraphicalState* stage = Stages.at(index);
        const int n = index + 1;
        for (const auto& v : {std::pair<const char*, QVariant>{"Completed", stage->Completed},
                              {"CompletedDate", stage->CompletedDate},
                              {"Emailed", stage->Emailed},
                              {"EmailedDate", stage->EmailedDate}}) {
            const QString column = stageColumn(n, v.first);
            // Each column is bound to p_ plus its own name, as in [State2Emailed] =
            // :p_State2Emailed.
            sets << '[' + column + QStringLiteral("] = :p_") + column;
            params.append({QStringLiteral("p_") + column, v.second});
        }
    }
    // Empty but not null, so the caller can tell "nothing to write" apart from a bad index.
    if (sets.isEmpty())
        return QStringLiteral("");
    params.append({QStringLiteral("p_sid"), StateID});
    const QString condition = ticksCondition(shown, params);
    // One statement compares and writes, so two PCs' clicks on the same ticks cannot both pass.
    return QStringLiteral("update States set ") + sets.join(QStringLiteral(", ")) +
           QStringLiteral(" where StateID = :p_sid") + condition;
}

bool TGraphicalStateChart::SaveStagesProgressIfStill(const QVector<int>& indexes,
                                                     const QVector<TProgress>& shown)
{
    TParams params;
    const QString update = StagesProgressUpdate(indexes, shown, params);
    if (update.isNull())
        return false;
    if (update.isEmpty())
        return true;
    try {
        // If no row is touched, the row is gone or its stored ticks no longer match those shown,
        // so the save is reported as failed.
        return Db::exec(update, params).numRowsAffected() > 0;
    } catch (const DbError&) {
        return false;
    }
}

TGraphicalStateChart::TStoredTicks TGraphicalStateChart::StoredTicks(int orderID,
                                                                     const QVector<TProgress>& shown) const
{
    TParams params{{QStringLiteral("p_oid"), orderID}, {QStringLiteral("p_sid"), StateID}};
    const QString condition = ticksCondition(shown, params);
    try {
        // One query reads two counts: whether the order is still in Brevanta, and whether the
        // States row still holds the ticks shown.
        QSqlQuery q = Db::exec(QStringLiteral("select (select count(*) from Brevanta where OrderID = :p_oid), "
                                              "(select count(*) from States where StateID = :p_sid") +
                                   condition + ')',
                               params);
        if (!q.next())
            return TStoredTicks::Unreadable;
        // A missing order is reported first, whatever the second count says.
        if (q.value(0).toLongLong() == 0)
            return TStoredTicks::OrderGone;
        return q.value(1).toLongLong() > 0 ? TStoredTicks::AsShown : TStoredTicks::Changed;
    } catch (const TServerAway&) {
        // An unreachable server is reported apart from other database errors, which are logged.
        return TStoredTicks::ServerAway;
    } catch (const DbError& e) {
        LogDbError(e);
        return TStoredTicks::Unreadable;
    }
}

bool TGraphicalStateChart::SaveProgress(bool all, int index)
{
    if (!all)
        return SaveStageProgress(index);
    bool saved = true;
    // With all set, every stage is saved in turn even after a failure, because the call comes
    // before &&; saved ends false if any save failed.
    for (int i = 0; i < Stages.size(); ++i)
        saved = SaveStageProgress(i) && saved;
    return saved;
}

void TGraphicalStateChart::WriteDefinitions(int stateId)
{
    // Nothing is written for a state ID that is not positive or for a chart without stages.
    // Columns of stages past Stages.size() keep their stored values.
    if (stateId <= 0 || Stages.isEmpty())
        return;
    TParams values;
    for (int i = 0; i < Stages.size(); ++i) {
        const TGraphicalState* stage = Stages.at(i);
        values.append({stageColumn(i + 1, "Text"), Db::cut255(stage->Text)});
        values.append({stageColumn(i + 1, "EmailText"), Db::cut255(stage->EmailText)});
        values.append({stageColumn(i + 1, "EmailPrompt"), stage->EmailPrompt});
    }
    // Database errors are not caught here and reach the caller.
    Db::update(QStringLiteral("States"), QStringLiteral("StateID"), stateId, values);
}

void TGraphicalStateChart::LoadTemplate(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        // Without a template file the built-in preset stages are used.
        for (const TPresetStage& s : DefaultTemplateStages())
            AddStage(s.Text, false, 0, 0, s.EmailText, true, false, false, s.EmailPrompt);
        return;
    }
    IniFile ini(path);
    ini.load();
    for (int n = 1; n <= MaxChartStages; ++n) {
        const QString section = templateSection(n);
        const QString caption = ini.readString(section, QStringLiteral("StageText"), QString());
        // Stages end at the first section with no StageText.
        if (caption.isEmpty())
            break;
        const bool prompt = ini.readBool(section, QStringLiteral("EmailPrompt"), true);
        QString email = ini.readString(section, QStringLiteral("EmailText"),
                                       QStringLiteral("Stage %1 is complete").arg(n));
        // In the file a line break is written as <br>; here it becomes a lone CR.
        email.replace(QStringLiteral("<br>"), QStringLiteral("\r"));
        AddStage(caption, false, 0, 0, email, true, false, false, prompt);
    }
}

bool TGraphicalStateChart::SaveTemplate(const QString& path) const
{
    IniFile ini(path);
    ini.load();
    for (int n = 1; n <= MaxChartStages; ++n) {
        const QString section = templateSection(n);
        if (n <= Stages.size()) {
            const TGraphicalState* stage = Stages.at(n - 1);
            QString email = stage->EmailText;
            // Each CR is written as <br> and each LF is dropped, so a CR LF break comes back from
            // LoadTemplate as a lone CR.
            email.replace(QLatin1Char('\r'), QStringLiteral("<br>")).remove(QLatin1Char('\n'));
            ini.writeString(section, QStringLiteral("StageText"), stage->Text);
            ini.writeString(section, QStringLiteral("EmailText"), email);
            ini.writeBool(section, QStringLiteral("EmailPrompt"), stage->EmailPrompt);
        } else {
            ini.writeString(section, QStringLiteral("StageText"), QString());
            ini.writeString(section, QStringLiteral("EmailText"), QString());
            ini.writeBool(section, QStringLiteral("EmailPrompt"), false);
        }
    }
    return ini.save();
}

void TGraphicalStateChart::CopyStagesFrom(const TGraphicalStateChart& other)
{
    // Copies are made before the own stages go, so a chart may copy itself.
    QList<TGraphicalState*> copies;
    // Copies keep the texts, the prompt and the dates, but start unticked, current, not overdue
    // and not e-mailed.
    for (const TGraphicalState* s : other.Stages)
        copies.append(new TGraphicalState(this, s->Text, false, s->CompletedDate, s->EmailedDate,
                                          s->EmailText, true, false, false, s->EmailPrompt));
    const int otherId = other.StateID;
    ClearStages();
    // Copying a chart without stages leaves this one empty and keeps its own StateID.
    if (copies.isEmpty())
        return;
    Stages = copies;
    StateID = otherId;
}

void TGraphicalStateChart::Layout(int width, int minHeight)
{
    ChartWidth = width;
    ChartHeight = minHeight;
    if (Surface) {
        if (Surface->format() != QImage::Format_ARGB32)
            *Surface = Surface->convertToFormat(QImage::Format_ARGB32);
        Surface->setDotsPerMeterX(ChartSurfaceDotsPerMeter);
        Surface->setDotsPerMeterY(ChartSurfaceDotsPerMeter);
    }

    int total = 0;
    for (TGraphicalState* stage : std::as_const(Stages))
        total += stage->Measure(width);
    // Stage heights are capped at MaxStagesHeight, then 32 is added for the frame's title band (12
    // without a frame), and the result is never below minHeight. Stages measuring 300 with a frame
    // and minHeight 345 give 332, raised to 345.
    total = std::min(total, MaxStagesHeight) + (ShowFrame ? 32 : 12);
    total = std::max(total, minHeight);
    const qreal ratio = Surface ? Surface->devicePixelRatio() : 1;
    // Heights are in picture units; the surface's pixel height is that height times its device
    // pixel ratio.
    if (Surface && Surface->height() != qRound(total * ratio)) {
        // Pixels right of the chart belong to whoever shares the surface: keep them.
        *Surface = Surface->copy(0, 0, Surface->width(), qRound(total * ratio));
        Surface->setDotsPerMeterX(ChartSurfaceDotsPerMeter);
        Surface->setDotsPerMeterY(ChartSurfaceDotsPerMeter);
    }
    // Also when the surface already had this height, so the whole of it is cleared and redrawn.
    ChartHeight = total;
    if (Surface && !Surface->isNull())
        drawFrame(0, 0, width, ChartHeight);

    LeftMargin = 12;
    TopMargin = ShowFrame ? 32 : 12;
    // Width 212 gives StageWidth 185, a normal box of 147, and centre x = 12 + 73 + 1 = 86.
    StageWidth = width - 27;
    const int boxWidth = Compact ? StageWidth : StageWidth - 38;
    const int x = LeftMargin + boxWidth / 2 + 1;
    int y = TopMargin;
    for (int i = 0; i < Stages.size(); ++i) {
        TGraphicalState* stage = Stages.at(i);
        // A stage is last when it ends the list, when the next stage has no caption, or when it is
        // stage number MaxStages.
        stage->IsLast = i == Stages.size() - 1 || Stages.at(i + 1)->Text.isEmpty() || i == MaxStages - 1;
        // With MaxStages at 0, every stage is drawn.
        if (MaxStages > 0 && i >= MaxStages)
            break;
        // Each draw returns the y at which the next stage starts.
        y = Compact ? stage->DrawCompact(x, y, boxWidth) : stage->DrawNormal(x, y, boxWidth);
        // A stage with an empty caption is drawn and then ends the chart.
        if (stage->Text.isEmpty())
            break;
    }
}

void TGraphicalStateChart::drawFrame(int left, int top, int right, int bottom)
{
    {
        QPainter p(Surface);
        p.setRenderHint(QPainter::Antialiasing);
        // Without a frame the whole area is filled with Background and nothing else is drawn.
        if (!ShowFrame) {
            fillOpaque(p, left, top, right, bottom, Background);
            return;
        }
        fillOpaque(p, left, top, right, bottom, 0x00FFFFFF);
        fillRounded(p, left, top, right, bottom, 7, FrameBorder);
        // One radius less keeps the 1-pixel border even around the corners.
        fillRounded(p, left + 1, top + 1, right - 1, bottom - 1, 6, Background);
    }
    // Runs after the first painter has closed, because it writes pixels directly.
    whitenClearCorners(*Surface, left, top, right, bottom);
    DrawFittedText(*Surface, TahomaFont(8, true), 2, 0, left + 12, top + 5, Title, 1, FrameTitle);
    QPainter p(Surface);
    // A one-pixel rule under the title band, inset 8 from each side.
    fillOpaque(p, left + 8, top + 19, right - 8, top + 20, FrameRule);
}

void TGraphicalStateChart::Redraw()
{
    // Uses the last width, with ChartHeight as the minimum height, so a redraw never makes the
    // chart shorter.
    Layout(ChartWidth, ChartHeight);
}

void TGraphicalStateChart::LayoutCompact(int width, int minHeight)
{
    // Compact lasts for this one layout only; a later Redraw draws in normal mode.
    Compact = true;
    Layout(width, minHeight);
    Compact = false;
}

int TGraphicalStateChart::HitTest(const QPoint& point) const
{
    // Returns -1 for a chart without stages and 0 for a miss. Otherwise it returns 2i+1 for the
    // box of stage i and 2i+2 for its e-mail icon, so the third stage's icon gives 6. A box is
    // checked before that stage's icon.
    if (Stages.isEmpty())
        return -1;
    for (int i = 0; i < Stages.size(); ++i) {
        if (Stages.at(i)->BoxRect.Contains(point))
            return 2 * i + 1;
        if (Stages.at(i)->EmailIconRect.Contains(point))
            return 2 * i + 2;
    }
    return 0;
}

int TGraphicalStateChart::TrackHover(const QPoint& point)
{
    // The result is the 1-based number of a newly hovered stage, -1 when a hover was only taken
    // off, and 0 when nothing changed. A newly hovered stage wins over a removed hover.
    int result = 0;
    for (int i = 0; i < Stages.size(); ++i) {
        TGraphicalState* stage = Stages.at(i);
        const TPixelRect box = stage->BoxRect;
        const bool inBox = box.Contains(point);
        if (inBox && !stage->HoverDrawn) {
            stage->DrawHover(true, false);
            result = i + 1;
        }
        if (!inBox && stage->HoverDrawn) {
            stage->DrawNormal(box.Left + box.Width() / 2, box.Top, box.Width());
            if (result == 0)
                result = -1;
        }
        // The e-mail icon gets its hover look only when the box hover is not already drawn.
        if (stage->EmailIconRect.Contains(point) && !stage->HoverDrawn)
            stage->DrawHover(false, true);
    }
    return result;
}

void TGraphicalStateChart::ClearHover()
{
    // Only the flags are reset; nothing is redrawn.
    for (TGraphicalState* stage : std::as_const(Stages))
        stage->HoverDrawn = false;
}

void TGraphicalStateChart::sendEmail(int index)
{
    TChartEmailHook* hook = emailHook();
    // With no hook, no e-mail is sent and the stage's e-mail fields stay as they were.
    if (!hook)
        return;
    TGraphicalState* stage = Stages.at(index);
    int answer = mrNone;
    try {
        answer = hook->SendOrderUpdateEmail(*this, index);
    } catch (const std::exception&) {
        // The tick itself still counts and is saved; the e-mail simply did not happen.
        answer = mrNone;
    }
    // Yes marks the stage e-mailed now, No marks it not e-mailed, and any other answer leaves both
    // fields alone.
    if (answer == mrYes) {
        stage->Emailed = true;
        stage->EmailedDate = Now();
    } else if (answer == mrNo) {
        stage->Emailed = false;
    }
}

QVector<TGraphicalStateChart::TProgress> TGraphicalStateChart::Progress() const
{
    QVector<TProgress> progress;
    for (const TGraphicalState* s : Stages)
        progress << TProgress{s->Completed, s->Current, s->Emailed, s->CompletedDate, s->EmailedDate};
    return progress;
}

void TGraphicalStateChart::RestoreProgress(const QVector<TProgress>& progress)
{
    for (int i = 0; i < Stages.size() && i < progress.size(); ++i) {
        TGraphicalState* s = Stages.at(i);
        const TProgress& p = progress.at(i);
        s->Completed = p.Completed;
        s->Current = p.Current;
        s->Emailed = p.Emailed;
        s->CompletedDate = p.CompletedDate;
        s->EmailedDate = p.EmailedDate;
    }
    Redraw();
}

bool TGraphicalStateChart::ClickStage(const QPoint& point, bool save)
{
    m_changedStages.clear();
    int index = -1;
    bool onBox = false;
    // The first stage whose box or e-mail icon holds the point is taken; a hit on the box means a
    // tick click.
    for (int i = 0; i < Stages.size() && index < 0; ++i) {
        if (Stages.at(i)->BoxRect.Contains(point)) {
            index = i;
            onBox = true;
        } else if (Stages.at(i)->EmailIconRect.Contains(point)) {
            index = i;
        }
    }
    if (index < 0)
        return false;

    // The snapshot lets the save write only what changed, and lets the old ticks be put back if
    // the save fails.
    const QVector<TProgress> before = Progress();
    TGraphicalState* stage = Stages.at(index);
    if (onBox) {
        const TDateTime now = Now();
        const int count = Stages.size();
        stage->Completed = !stage->Completed;
        // Ticking a stage also ticks every earlier unticked stage with the same time and makes the
        // next stage current. Ticking stage 3 of 5 with only stage 1 done ticks stages 2 and 3,
        // and stage 4 becomes current.
        if (stage->Completed) {
            stage->CompletedDate = now;
            stage->Current = false;
            if (index + 1 < count)
                Stages.at(index + 1)->Current = true;
            for (int j = 0; j < index; ++j) {
                if (!Stages.at(j)->Completed) {
                    Stages.at(j)->Completed = true;
                    Stages.at(j)->CompletedDate = now;
                }
            }
        } else {
            // Unticking makes the stage current and unticks every later stage, clearing their
            // current flags too.
            stage->Current = true;
            for (int j = index + 1; j < count; ++j) {
                Stages.at(j)->Completed = false;
                Stages.at(j)->Current = false;
            }
        }
        // Redrawn before the hook runs, so the new tick already shows while it runs.
        Redraw();
        // Only a newly ticked stage with its prompt on that has not been e-mailed yet offers the
        // e-mail.
        if (stage->Completed && stage->EmailPrompt && !stage->Emailed)
            sendEmail(index);
    } else {
        sendEmail(index);
    }
    Redraw();
    // Only what this click changes is written, so a stage another computer ticked meanwhile stays.
    m_changedStages = {index};
    const QVector<TProgress> after = Progress();
    // Current is not compared, so a stage whose only change is its current flag is not written;
    // SaveStagesProgress has no column for it.
    for (int i = 0; i < after.size(); ++i) {
        const TProgress &a = after.at(i), &b = before.at(i);
        if (i != index && (a.Completed != b.Completed || a.Emailed != b.Emailed ||
                           a.CompletedDate != b.CompletedDate || a.EmailedDate != b.EmailedDate))
            m_changedStages << i;
    }
    // On failure the snapshot is restored and redrawn. The click still returns true because it hit
    // a stage.
    if (save && !SaveStagesProgress(m_changedStages)) {
        RestoreProgress(before);
        ShowPlainMessage(QStringLiteral("The progress of this Order could not be saved."));
    }
    return true;
}

bool TGraphicalStateChart::AllCompleted() const
{
    // Stages without a caption are skipped, and a chart with no captioned stage does not count as
    // complete.
    bool any = false;
    for (const TGraphicalState* stage : Stages) {
        if (stage->Text.isEmpty())
            continue;
        if (!stage->Completed)
            return false;
        any = true;
    }
    return any;
}
