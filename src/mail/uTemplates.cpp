/*
 * Turns the order-update HTML template into a message: placeholder words are replaced with order,
 * settings and picture values, and optional sections are kept or cut out. The HTML can also be
 * read back as plain text. FillPlaceholders makes a single left-to-right pass and never rescans a
 * value it inserted. BuildOrderUpdateHtml relies on that: it fills the typed comments and the
 * stage's body text first and inserts the finished pieces into the template last. User values go
 * through HtmlText before any "<br>" is added, so the only markup they bring is what this code
 * adds. MailFiles finds the template and its pictures and reads the template with CR LF line ends.
 */
#include "mail/uTemplates.h"

#include "core/DateTimeUtils.h"
#include "core/ProgramDir.h"
#include "core/Settings.h"
#include "orders/uClasses.h"

#include <QFile>
#include <QFileInfo>
#include <QTextDocument>
#include <QUrl>

QString ReplaceAll(const QString& text, const QString& word, const QString& value)
{
    // An empty word would match at every position and the scan would never move past it, so the
    // text comes back unchanged.
    if (word.isEmpty())
        return text;
    QString result;
    result.reserve(text.size());
    int from = 0;
    // The search resumes in the original text after each match, so a value that contains the word
    // is copied but not searched; e.g. "a[X]b[X]" with "[X]" to "1" gives "a1b1".
    for (int at = text.indexOf(word, 0, Qt::CaseSensitive); at >= 0;
         at = text.indexOf(word, from, Qt::CaseSensitive)) {
        result += QStringView(text).mid(from, at - from);
        result += value;
        from = at + word.size();
    }
    result += QStringView(text).mid(from);
    return result;
}

QString FillPlaceholders(const QString& text, const TPlaceholders& values)
{
    // The first characters of all words; most positions are skipped after one lookup, before any
    // word is compared.
    QString firsts;
    for (const auto& v : values)
        if (!v.first.isEmpty() && !firsts.contains(v.first.front()))
            firsts += v.first.front();
    QString result;
    result.reserve(text.size());
    const QStringView all(text);
    qsizetype from = 0;
    for (qsizetype at = 0; at < all.size(); ++at) {
        if (!firsts.contains(all[at]))
            continue;
        // Words are tried in list order and the first that starts here wins, so when two entries
        // share a word, or one word begins another, the earlier entry decides.
        for (const auto& [word, value] : values) {
            if (word.isEmpty() || !all.mid(at).startsWith(word))
                continue;
            result += all.mid(from, at - from);
            result += value;
            from = at + word.size();
            // The loop's ++at then lands on the first character after the replaced word, so the
            // scan restarts behind the inserted value.
            at = from - 1;
            break;
        }
    }
    result += all.mid(from);
    return result;
}

namespace {

QString crToBreak(const QString& value)
{
    return ReplaceAll(value, QStringLiteral("\r"), QStringLiteral("<br>"));
}

// The eight order placeholders in the order of their table, then CR; a CR inside a value becomes
// "<br>" as well. For HTML every value goes in as text, so a "<" in a name cannot change the message.
TPlaceholders orderPlaceholders(const TOrder& order, bool html = true)
{
    // Escaping comes before the CR conversion so the "<br>" added for a line break is not itself
    // escaped; with html false the values go in unescaped.
    const auto value = [html](const QString& v) { return crToBreak(html ? HtmlText(v) : v); };
    return {{QStringLiteral("[SALUTATION]"), value(order.Customer().Salutation)},
            {QStringLiteral("[TITLE]"), value(order.Customer().Title)},
            {QStringLiteral("[FIRST_NAME]"), value(order.Customer().FirstName)},
            {QStringLiteral("[LAST_NAME]"), value(order.Customer().LastName)},
            {QStringLiteral("[FULL_NAME]"), value(order.Customer().FullName)},
            {QStringLiteral("[ORDER_DUE_DATE]"),
             value(FormatDateTime(Regional::current().LongDateFormat, WholeDays(order.OrderDueDate)))},
            {QStringLiteral("[CUSTOMER_ORDER_NO]"), value(order.CustomerOrderNo)},
            {QStringLiteral("[INTERNAL_ORDER_NO]"), value(order.InternalOrderNo)},
            {QStringLiteral("\r"), QStringLiteral("<br>")}};
}

} // namespace

QString HtmlText(const QString& value)
{
    return value.toHtmlEscaped();
}

QString ApplyOrderPlaceholders(const QString& text, const TOrder& order)
{
    return FillPlaceholders(text, orderPlaceholders(order));
}

QString ExtractPlainText(const QString& templateText, const TOrder& order)
{
    static const QString start = QStringLiteral("[PLAIN_TEXT_START]");
    static const QString end = QStringLiteral("[PLAIN_TEXT_END]");
    // Only the first start marker counts, and the end marker is looked for after it; e.g.
    // "x[PLAIN_TEXT_START]Hi[PLAIN_TEXT_END]" yields "Hi" with its placeholders filled.
    const int s = templateText.indexOf(start);
    if (s < 0)
        return QString();
    const QString rest = templateText.mid(s + start.size());
    const int e = rest.indexOf(end);
    if (e < 0)
        return QString();
    return FillPlaceholders(rest.left(e), orderPlaceholders(order, false));
}

QString RemoveTagAround(const QString& text, const QString& word)
{
    QString result = text;
    for (qsizetype at = result.indexOf(word); at >= 0; at = result.indexOf(word, at)) {
        // The word is inside a tag when a "<" comes before it and the first ">" after that "<"
        // lies beyond the word; e.g. "<p><img src=\"[W]\"></p>" becomes "<p></p>".
        const qsizetype open = result.lastIndexOf(QLatin1Char('<'), at);
        const qsizetype close = result.indexOf(QLatin1Char('>'), at + word.size());
        const bool inTag = open >= 0 && close >= 0 && result.indexOf(QLatin1Char('>'), open) > at;
        if (inTag && QStringView(result).mid(open).startsWith(QLatin1String("<img"), Qt::CaseInsensitive)) {
            result.remove(open, close + 1 - open);
            // The text after the cut has moved left, so the search resumes where the tag began.
            at = open;
        } else {
            // Removing the word moves the following text to at, which is why at is left as it is
            // for the next search.
            result.remove(at, word.size());
        }
    }
    return result;
}

QString PlainTextOfHtml(const QString& html)
{
    QTextDocument doc;
    doc.setHtml(html);
    QStringList lines;
    bool blank = true; // no blank line at the top, and never two in a row
    for (QString line : doc.toPlainText().split(QLatin1Char('\n'))) {
        line.remove(QChar::ObjectReplacementCharacter); // pictures have no text
        line = line.trimmed();
        // Leading blank lines and any blank after another blank are dropped; e.g. lines "", "A",
        // "", "", "B" give "A", "", "B".
        if (line.isEmpty() && blank)
            continue;
        blank = line.isEmpty();
        lines << line;
    }
    // Trailing blank lines go too, so the text ends on its last words.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(QStringLiteral("\r\n"));
}

QString RemoveSection(const QString& text, const QString& startMarker, const QString& endMarker)
{
    const int s = text.indexOf(startMarker);
    if (s < 0)
        return text;
    // An end marker before the start closes nothing: joining around it would repeat the text between.
    const int e = text.indexOf(endMarker, s + startMarker.size());
    if (e < 0)
        return text;
    return text.left(s) + text.mid(e + endMarker.size());
}

namespace {

QString lineOrEmpty(const QString& value, const QString& prefix = QString())
{
    // An empty value yields nothing, not a lone "<BR>", so a missing address line leaves no gap;
    // e.g. CompanyTel "123" with prefix "Tel: " gives "Tel: 123<BR>".
    return value.isEmpty() ? QString() : prefix + HtmlText(value) + QStringLiteral("<BR>");
}

QString fileUrl(const QString& path)
{
    return HtmlText(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString());
}

// Typed text as HTML: escaped, its line breaks kept as "<br>".
QString typedText(const QString& text)
{
    QString t = HtmlText(text);
    // CR LF is replaced first so one Windows line break becomes one "<br>", not two; the lone CR
    // and LF passes then catch the rest.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    t.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
    t.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return t;
}

} // namespace

QString BuildOrderUpdateHtml(const QString& templateText, THtmlForm form, const TOrderUpdateInputs& in)
{
    // Without settings in the inputs, a default-constructed TSettings is read, so s always refers
    // to an object.
    static const TSettings defaults;
    const TSettings& s = in.settings ? *in.settings : defaults;
    // The plain-text section never reaches the HTML; ExtractPlainText reads it from the template
    // separately.
    QString h =
        RemoveSection(templateText, QStringLiteral("[PLAIN_TEXT_START]"), QStringLiteral("[PLAIN_TEXT_END]"));
    // With the chart, every marker is removed and the content between them stays; without it, the
    // first marked section is cut whole.
    if (in.includeChart) {
        h = ReplaceAll(h, QStringLiteral("[PROCESS_CHART_START]"), QString());
        h = ReplaceAll(h, QStringLiteral("[PROCESS_CHART_END]"), QString());
    } else {
        h = RemoveSection(h, QStringLiteral("[PROCESS_CHART_START]"), QStringLiteral("[PROCESS_CHART_END]"));
    }

    // Without a logo of the user's own the message has none: no stand-in picture reaches the customer.
    const QString logo = MailFiles::CompanyLogoFile(s);
    // Every occurrence of the logo word goes now, so the later [IMG_COMPANYLOGO] entries find
    // nothing to replace.
    if (logo.isEmpty())
        h = RemoveTagAround(h, QStringLiteral("[IMG_COMPANYLOGO]"));

    // Empty without an order, so [CUSTOMER_ORDER_NO] then vanishes from the comments and the
    // template.
    const QString orderNo = in.order ? HtmlText(in.order->CustomerOrderNo) : QString();
    // The placeholders after the comments in the order of their table; they work inside the stage's
    // text and the comments as well, which are filled in on their own before they are inserted.
    TPlaceholders later{
        {QStringLiteral("[CUSTOMER_ORDER_NO]"), orderNo},
        {QStringLiteral("[COMPANY_NAME]"), HtmlText(s.Company)},
        {QStringLiteral("[YOUR_NAME]"), HtmlText(s.Name)},
        {QStringLiteral("[YOUR_ADDRESS1]"), lineOrEmpty(s.CompanyAddress1)},
        {QStringLiteral("[YOUR_ADDRESS2]"), lineOrEmpty(s.CompanyAddress2)},
        {QStringLiteral("[YOUR_ADDRESS3]"), lineOrEmpty(s.CompanyAddress3)},
        {QStringLiteral("[YOUR_CITY]"), lineOrEmpty(s.CompanyCity)},
        {QStringLiteral("[YOUR_REGION]"), lineOrEmpty(s.CompanyRegion)},
        {QStringLiteral("[YOUR_POSTCODE]"), lineOrEmpty(s.CompanyPostcode)},
        {QStringLiteral("[YOUR_COUNTRY]"), lineOrEmpty(s.CompanyCountry)},
        {QStringLiteral("[YOUR_TEL]"), lineOrEmpty(s.CompanyTel, QStringLiteral("Tel: "))},
        {QStringLiteral("[YOUR_FAX]"), lineOrEmpty(s.CompanyFax, QStringLiteral("Fax: "))},
    };
    if (form == THtmlForm::Preview) {
        const std::pair<const char*, QString> pictures[] = {
            {"[IMG_COMPANYLOGO]", logo},
            {"[IMG_PELLOMAR_LOGO]",
             MailFiles::TemplatePicture(QStringLiteral("Pellomar_Background_Logo.jpg"))},
            {"[IMG_HORIZ_LINE]", MailFiles::TemplatePicture(QStringLiteral("HorizontalLine.gif"))},
            {"[IMG_YOUR_ORDER_UPDATE]", MailFiles::TemplatePicture(QStringLiteral("your_order_update.jpg"))},
            {"[IMG_PROCESSCHART]", MailFiles::ChartPictureJpg()},
        };
        for (const auto& [word, path] : pictures)
            later.append({QLatin1String(word), fileUrl(path)});
    } else {
        const std::pair<const char*, const char*> pictures[] = {
            {"[IMG_BACKGROUND]", "cid:background"},
            {"[IMG_COMPANYLOGO]", "cid:companylogo"},
            {"[IMG_PELLOMAR_BACKGROUND]", "cid:pmbackground"},
            {"[IMG_PELLOMAR_LOGO]", "cid:pmlogo"},
            {"[IMG_HORIZ_LINE]", "cid:horizline"},
            {"[IMG_YOUR_ORDER_UPDATE]", "cid:yourorderupdate"},
            {"[IMG_PROCESSCHART]", "cid:pmchart"},
        };
        for (const auto& [word, cid] : pictures)
            later.append({QLatin1String(word), QLatin1String(cid)});
    }

    // The comments are escaped, given their line breaks and filled on their own. Since inserted
    // values are never rescanned, words in them would stay unreplaced if the comments were only
    // inserted into the body or template.
    const QString comments = FillPlaceholders(typedText(in.comments), later);
    // In the body the order's placeholders come first, so its [CUSTOMER_ORDER_NO] entry wins over
    // the duplicate in later, and its "\r" entry turns the body's line breaks into "<br>".
    TPlaceholders forBody = in.order ? orderPlaceholders(*in.order) : TPlaceholders{};
    forBody.append({QStringLiteral("[EMAIL_COMMENTS]"), comments});
    forBody += later;
    // The template gets only the body, the comments and the later words; it has no order
    // placeholders and no "\r" entry, so its own CR LF line ends stay as they are.
    TPlaceholders forTemplate{
        {QStringLiteral("[BODY_TEXT]"), FillPlaceholders(HtmlText(in.bodyText), forBody)},
        {QStringLiteral("[EMAIL_COMMENTS]"), comments}};
    forTemplate += later;
    h = FillPlaceholders(h, forTemplate);
    return h;
}

namespace MailFiles {

QString TemplateFile()
{
    return ProgramDir::file(QStringLiteral("Templates/Default.html"));
}

QString TemplatePicture(const QString& name)
{
    return ProgramDir::file(QStringLiteral("Templates/images/") + name);
}

QString ChartPictureBmp()
{
    return ProgramDir::file(QStringLiteral("chart_saved.bmp"));
}

QString ChartPictureJpg()
{
    return ProgramDir::file(QStringLiteral("chart_saved.jpg"));
}

QString CompanyLogoFile(const TSettings& settings)
{
    // The custom path is used only when it is chosen, not empty and names an existing regular
    // file; a missing file or a folder gives empty, and so no logo.
    if (settings.UseCustomCompanyLogo && !settings.CustomCompanyLogoPath.isEmpty() &&
        QFileInfo(settings.CustomCompanyLogoPath).isFile())
        return settings.CustomCompanyLogoPath;
    return QString();
}

bool ReadTemplate(const QString& path, QString& text)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Read as UTF-8; CR LF becomes LF so both line endings split alike, and one empty last piece
    // left by a final line break is dropped; e.g. "a\r\nb\n" becomes "a\r\nb".
    QString all = QString::fromUtf8(f.readAll());
    all.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = all.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    text = lines.join(QStringLiteral("\r\n"));
    return true;
}

} // namespace MailFiles
