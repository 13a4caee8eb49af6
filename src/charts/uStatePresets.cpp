/*
 * Builds the preset stage sets of a chart and the stored States rows made from them. A table of
 * e-mail texts, each joined from paragraphs and kept with its bracketed placeholders as written,
 * is looked up by short name. PresetStages turns a preset number into captions with their prompt
 * flag and text. DefaultTemplateStages gives four stages whose Allocate Stock and Dispatch texts
 * are worded slightly apart from the table's. AddPresetStatesRow writes a chosen preset into seven
 * stage slots of a new row and shows a message when the insert fails.
 */
#include "charts/uStatePresets.h"

#include "core/uOrders.h"
#include "core/uPellomarShow.h"

#include <QHash>

namespace {
const QString Greeting = QStringLiteral("Dear [SALUTATION]");
const QString Thanks = QStringLiteral("Thanks.");
const QString KeepUpdated = QStringLiteral("We will keep you updated as the order progresses.");

// The table is a function-local static, built on the first call and shared after. The "T" text is
// the only one whose greeting ends in a comma.
const QHash<QString, QString>& emailTexts()
{
    static const QHash<QString, QString> texts{
        {"A",
         JoinParagraphs({Greeting,
                         "We acknowledge receipt of your order [CUSTOMER_ORDER_NO].  This order is due to be "
                         "dispatched on [ORDER_DUE_DATE].  " +
                             KeepUpdated,
                         Thanks})},
        {"B", JoinParagraphs(
                  {Greeting,
                   "The stock for your order [CUSTOMER_ORDER_NO] has been allocated. This stock will be "
                   "packed and dispatched in due course.  This order is due to be dispatched on "
                   "[ORDER_DUE_DATE].  " +
                       KeepUpdated,
                   Thanks})},
        {"C",
         JoinParagraphs({Greeting,
                         "The stock for your order [CUSTOMER_ORDER_NO] has been packed ready for dispatch.  "
                         "This order is due to be dispatched on [ORDER_DUE_DATE].  " +
                             KeepUpdated,
                         Thanks})},
        {"D",
         JoinParagraphs({Greeting,
                         "Your order [CUSTOMER_ORDER_NO] has been dispatched.  The details of the 'shipment' "
                         "are available upon request.",
                         Thanks})},
        {"M", JoinParagraphs(
                  {Greeting,
                   "Your order [CUSTOMER_ORDER_NO] has been manufactured and will be tested, packed, and "
                   "dispatched in due course.  " +
                       KeepUpdated,
                   Thanks})},
        {"T", JoinParagraphs(
                  {Greeting + ",",
                   "Your order [CUSTOMER_ORDER_NO] has been tested and will be packed and dispatched in "
                   "due course.  " +
                       KeepUpdated,
                   Thanks})},
        {"R1", JoinParagraphs(
                   {Greeting,
                    "Your order [CUSTOMER_ORDER_NO] for the repair of your television has been allocated "
                    "the return reference number of RMA[INTERNAL_ORDER_NO].  We will arrange for the "
                    "television to be collected from your premises.  " +
                        KeepUpdated,
                    Thanks})},
        {"R2", JoinParagraphs({Greeting, "Your order [CUSTOMER_ORDER_NO]:",
                               "The television for repair has been received at our premises.  " + KeepUpdated,
                               Thanks})},
        {"R3", JoinParagraphs(
                   {Greeting, "Your order [CUSTOMER_ORDER_NO]:",
                    "Your television has been repaired  and is presently being packaged and prepared for "
                    "return.  " +
                        KeepUpdated,
                    Thanks})},
        {"R4",
         JoinParagraphs({Greeting,
                         "Your order [CUSTOMER_ORDER_NO] has been re-dispatched to you.  The details of the "
                         "'shipment' are available upon request.",
                         Thanks})},
    };
    return texts;
}

// The caption and the name are read as Latin-1; a name missing from the table, such as the empty
// name of the Collect stage, gives an empty e-mail text.
TPresetStage stage(const char* text, bool prompt, const char* emailName)
{
    return TPresetStage{QString::fromLatin1(text), prompt, PresetEmailText(QString::fromLatin1(emailName))};
}
} // namespace

QString JoinParagraphs(const QStringList& paragraphs)
{
    // Paragraphs are separated by two carriage returns, so {"a", "b"} becomes "a\r\rb"; a single
    // paragraph comes back unchanged.
    return paragraphs.join(QStringLiteral("\r\r"));
}

QString PresetEmailText(const QString& name)
{
    // An unknown name gives an empty string, since QHash::value returns a default-built value.
    return emailTexts().value(name);
}

QVector<TPresetStage> PresetStages(int preset)
{
    // Any number other than the three presets gives an empty list.
    switch (preset) {
    case spStandard:
        return {stage("Acknowledge", true, "A"), stage("Allocate Stock", true, "B"), stage("Pack", true, "C"),
                stage("Dispatch", true, "D")};
    case spManufacture:
        return {stage("Acknowledge", true, "A"), stage("Manufacture", true, "M"), stage("Test", true, "T"),
                stage("Pack", true, "C"), stage("Dispatch", true, "D")};
    case spRepair:
        // Collect is the only preset stage with the prompt off, and it has no e-mail text.
        return {stage("Acknowledge", true, "A"), stage("Allocate Return No.", true, "R1"),
                stage("Collect", false, ""),     stage("Received", true, "R2"),
                stage("Repair", true, "R3"),     stage("Re-dispatch", true, "R4")};
    default:
        return {};
    }
}

// Beside the spStandard set, Allocate Stock says "This will be" instead of "This stock will be",
// and Dispatch writes shipment without quotes.
QVector<TPresetStage> DefaultTemplateStages()
{
    return {stage("Acknowledge", true, "A"),
            TPresetStage{
                QStringLiteral("Allocate Stock"), true,
                JoinParagraphs({Greeting,
                                "The stock for your order [CUSTOMER_ORDER_NO] has been allocated. This will "
                                "be packed and dispatched in due course.  This order is due to be "
                                "dispatched on [ORDER_DUE_DATE].  " +
                                    KeepUpdated,
                                Thanks})},
            stage("Pack", true, "C"),
            TPresetStage{
                QStringLiteral("Dispatch"), true,
                JoinParagraphs({Greeting,
                                "Your order [CUSTOMER_ORDER_NO] has been dispatched.  The details of the "
                                "shipment are available upon request.",
                                Thanks})}};
}

int AddPresetStatesRow(int preset)
{
    TParams values;
    // For any other preset the value list stays empty, so the insert is given no columns.
    if (preset == spStandard || preset == spManufacture || preset == spRepair) {
        const QVector<TPresetStage> stages = PresetStages(preset);
        // Seven slots, the same count as TGraphicalStateChart::MaxChartStages; a four-stage preset
        // fills slots 1 to 4 and leaves 5 to 7 default.
        for (int n = 1; n <= 7; ++n) {
            // Stages past the set keep the e-mail prompt on, as the stored presets always had it.
            const TPresetStage s = n <= stages.size() ? stages.at(n - 1) : TPresetStage{};
            // Column names are built from the slot, e.g. n = 3 gives State3Text, State3EmailText,
            // State3EmailPrompt and so on.
            const QString p = QStringLiteral("State") + QString::number(n);
            values.append({p + "Text", s.Text});
            values.append({p + "EmailText", s.EmailText});
            values.append({p + "EmailPrompt", s.EmailPrompt});
            // Every slot starts unticked and not e-mailed, with both dates at 0.0.
            values.append({p + "Completed", false});
            values.append({p + "Emailed", false});
            values.append({p + "EmailedDate", 0.0});
            values.append({p + "CompletedDate", 0.0});
        }
    }
    try {
        // Only a positive id counts as inserted; a zero or negative id and a DbError both fall
        // through to the message and a result of 0, which callers must treat as failure.
        const int id = Db::insert(QStringLiteral("States"), values);
        if (id > 0)
            return id;
    } catch (const DbError&) {
    }
    ShowPlainMessage(QStringLiteral("An Error occurred while adding the New State."));
    return 0;
}
