/*
 * Qt Test cases for the order-update e-mail code. They cover placeholder filling in order and
 * settings text, cutting of marked sections, picture references in the preview and sending forms,
 * the plain-text alternative, the process-chart picture cut, address-field and header-line checks,
 * and the MIME writer with its encoders. Most tests are data-driven: each *_data slot declares
 * columns and rows, and the slot of the same name fetches one row at a time with QFETCH.
 * Order-based tests start from fillOrder's fixed values, so their expected strings depend on those
 * values. The logo test creates a TempProgramDir and writes its logo file there.
 */
#include "TestSupport.h"
#include "core/ProgramDir.h"
#include "core/Settings.h"
#include "mail/uChartPicture.h"
#include "mail/uMime.h"
#include "mail/uTemplates.h"
#include "orders/uClasses.h"

#include <QFile>
#include <QtTest>

namespace {

// Sets the customer names, due date and order numbers that the expected strings of the
// placeholder, section and message tests are written against; fields left unset keep whatever
// TOrder starts with.
void fillOrder(TOrder& o)
{
    o.EditCustomer().Salutation = QStringLiteral("Mr Whitcombe");
    o.EditCustomer().Title = QStringLiteral("Mr");
    o.EditCustomer().FirstName = QStringLiteral("Graham");
    o.EditCustomer().LastName = QStringLiteral("Whitcombe");
    o.EditCustomer().FullName = QStringLiteral("Graham Whitcombe");
    // The due date carries a fraction added to the whole date, but the expected text shows only
    // the long date, so that fraction is never printed.
    o.OrderDueDate = EncodeDate(2024, 5, 6) + 0.75;
    o.CustomerOrderNo = QStringLiteral("PO-77");
    o.InternalOrderNo = QStringLiteral("W12");
}

// A drawing whose every row has its own colour: red = row / 4, green = row % 256, blue 0.
QImage rowCoded(int height)
{
    // Each row's red and green pair differs from every other row's for heights up to 1024, so a
    // pixel tells which source row it came from; the test reads column 100, inside the 225
    // columns.
    QImage img(225, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        std::fill_n(reinterpret_cast<QRgb*>(img.scanLine(y)), 225, qRgb(y / 4, y % 256, 0));
    return img;
}

} // namespace

class TestTemplates : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { InitTestEnvironment(); }

    // The last three rows pin the edges: a value that holds the word is not searched again, an
    // empty value just deletes the word, and an absent word leaves the text as it was.
    void replaceAll_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("every occurrence") << "a[X]b[X]"
                                          << "[X]"
                                          << "1"
                                          << "a1b1";
        QTest::newRow("case-sensitive") << "[x][X]"
                                        << "[X]"
                                        << "1"
                                        << "[x]1";
        QTest::newRow("value not rescanned") << "[X]"
                                             << "[X]"
                                             << "[X][X]"
                                             << "[X][X]";
        QTest::newRow("empty value") << "a [X] b"
                                     << "[X]"
                                     << ""
                                     << "a  b";
        QTest::newRow("absent") << "abc"
                                << "[X]"
                                << "1"
                                << "abc";
    }
    void replaceAll()
    {
        QFETCH(QString, text);
        QFETCH(QString, word);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(ReplaceAll(text, word, value), expected);
    }

    void orderPlaceholders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Each order placeholder maps to one fillOrder field, and ORDER_DUE_DATE comes out as
        // weekday, day, month name and year.
        QTest::newRow("all eight")
            << "[SALUTATION]|[TITLE]|[FIRST_NAME]|[LAST_NAME]|[FULL_NAME]|[ORDER_DUE_DATE]|[CUSTOMER_ORDER_"
               "NO]|"
               "[INTERNAL_ORDER_NO]"
            << "Mr Whitcombe|Mr|Graham|Whitcombe|Graham Whitcombe|Monday, 6 May 2024|PO-77|W12";
        // Only the exact upper-case bracketed word matches; lower case, inner spaces and unknown
        // words pass through untouched.
        QTest::newRow("lower case and spaces stay") << "[salutation] [ SALUTATION ] [OTHER]"
                                                    << "[salutation] [ SALUTATION ] [OTHER]";
        // Each CR becomes <br>, so two CRs give two breaks; an LF after a CR is kept, giving <br>
        // followed by a newline.
        QTest::newRow("double CR") << "One\r\rTwo"
                                   << "One<br><br>Two";
        QTest::newRow("CR LF") << "One\r\nTwo"
                               << "One<br>\nTwo";
        // [COMPANY_NAME] comes from the settings, not from the order, so this function leaves it
        // for BuildOrderUpdateHtml.
        QTest::newRow("company stays") << "[COMPANY_NAME]"
                                       << "[COMPANY_NAME]";
    }
    void orderPlaceholders()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        TOrder o;
        fillOrder(o);
        QCOMPARE(ApplyOrderPlaceholders(text, o), expected);
    }

    // Values go in as they are: a placeholder inside a value is never filled in, so values cannot
    // multiply each other (these two once grew to gigabytes).
    void placeholdersInsideValuesStay()
    {
        TOrder o;
        fillOrder(o);
        o.EditCustomer().Salutation = QStringLiteral("[TITLE]").repeated(1000);
        o.EditCustomer().Title = QStringLiteral("[FIRST_NAME]").repeated(1000);
        o.EditCustomer().FirstName = QStringLiteral("[COMPANY_NAME]\r");
        // Salutation and Title hold 1000 copies of other placeholders, and the output holds them
        // verbatim. The CR in FirstName still turns into <br>, so line-break handling applies to
        // inserted values while placeholder filling does not.
        QCOMPARE(ApplyOrderPlaceholders("[SALUTATION]|[TITLE]|[FIRST_NAME]", o),
                 o.Customer().Salutation + '|' + o.Customer().Title + QStringLiteral("|[COMPANY_NAME]<br>"));

        TSettings settings;
        settings.Company = QStringLiteral("[YOUR_NAME][BODY_TEXT]");
        settings.Name = QStringLiteral("[COMPANY_NAME]").repeated(1000);
        TOrderUpdateInputs in;
        in.order = &o;
        in.settings = &settings;
        in.bodyText = QStringLiteral("[FIRST_NAME]/[COMPANY_NAME]/[EMAIL_COMMENTS]");
        in.comments = QStringLiteral("[YOUR_NAME]");
        // Each of the three copies is built the same way. [BODY_TEXT] is the body with its own
        // placeholders filled once: FirstName's placeholder text becomes [COMPANY_NAME]<br>, then
        // come the company text and the comments. [EMAIL_COMMENTS] is the comments with their
        // [YOUR_NAME] filled from settings.Name. [COMPANY_NAME] is settings.Company as it stands.
        // No inserted value is scanned again, so the 1000 copies in settings.Name stay literal and
        // the result is just three copies.
        const QString html =
            BuildOrderUpdateHtml(QStringLiteral("[BODY_TEXT]#[EMAIL_COMMENTS]#[COMPANY_NAME]").repeated(3),
                                 THtmlForm::Sending, in);
        const QString one = "[COMPANY_NAME]<br>/[YOUR_NAME][BODY_TEXT]/" + settings.Name + '#' +
                            settings.Name + "#[YOUR_NAME][BODY_TEXT]";
        QCOMPARE(html, one.repeated(3));
    }

    // Whatever is put in goes in as text; the template's own markup stays markup.
    void insertedValuesAreText_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // Each row sends one value in through a different input, and expected is its escaped form
        // inside the template's own tags. In comments, CR LF and a bare LF both become <br>, and a
        // double quote is written as &quot;.
        QTest::newRow("comments") << "comments"
                                  << "Delivery < 2 days & free."
                                  << "<i>Delivery &lt; 2 days &amp; free.</i>";
        QTest::newRow("comment lines") << "comments"
                                       << "one\r\ntwo\nthree <b>"
                                       << "<i>one<br>two<br>three &lt;b&gt;</i>";
        QTest::newRow("name") << "name"
                              << "Ann <b>Bold</b>"
                              << "<div>Dear Ann &lt;b&gt;Bold&lt;/b&gt;,</div>";
        QTest::newRow("order number") << "orderNo"
                                      << "PO<1>&\"2\""
                                      << "<title>PO&lt;1&gt;&amp;&quot;2&quot;</title>";
        // The stage text is escaped and its CR becomes <br>, yet its own [FIRST_NAME] is still
        // filled, so escaping acts on the text while placeholders in it keep working.
        QTest::newRow("stage text") << "body"
                                    << "Ready & <script>x</script>\r[FIRST_NAME]"
                                    << "<div>Ready &amp; &lt;script&gt;x&lt;/script&gt;<br>Graham</div>";
        QTest::newRow("company") << "company"
                                 << "A&B <Ltd>"
                                 << "<b>A&amp;B &lt;Ltd&gt;</b>";
        QTest::newRow("sender name") << "yourName"
                                     << "<img src=x>"
                                     << "<u>&lt;img src=x&gt;</u>";
        // A non-empty address line is followed by <BR> inside its cell.
        QTest::newRow("address") << "address"
                                 << "1 <Mill> Lane"
                                 << "<td>1 &lt;Mill&gt; Lane<BR></td>";
    }
    void insertedValuesAreText()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        TOrder o;
        fillOrder(o);
        TSettings s;
        TOrderUpdateInputs in;
        in.order = &o;
        in.settings = &s;
        in.bodyText = QStringLiteral("Dear [SALUTATION],");
        // Only one input changes per row. The others keep fillOrder's values or the default
        // TSettings values, and bodyText keeps the salutation placeholder so the name row shows
        // through [BODY_TEXT].
        if (field == "comments")
            in.comments = value;
        else if (field == "name")
            o.EditCustomer().Salutation = value;
        else if (field == "orderNo")
            o.CustomerOrderNo = value;
        else if (field == "body")
            in.bodyText = value;
        else if (field == "company")
            s.Company = value;
        else if (field == "yourName")
            s.Name = value;
        else if (field == "address")
            s.CompanyAddress1 = value;
        const QString t = QStringLiteral("<title>[CUSTOMER_ORDER_NO]</title>"
                                         "<div>[BODY_TEXT]</div><i>[EMAIL_COMMENTS]</i><b>[COMPANY_NAME]</b>"
                                         "<u>[YOUR_NAME]</u><td>[YOUR_ADDRESS1]</td>");
        // Both forms must escape alike, and the startsWith check shows that nothing is put before
        // the template's first tag.
        for (THtmlForm form : {THtmlForm::Preview, THtmlForm::Sending}) {
            const QString html = BuildOrderUpdateHtml(t, form, in);
            QVERIFY2(html.contains(expected), qPrintable(html));
            QVERIFY(html.startsWith("<title>"));
        }
    }

    void sections_data()
    {
        QTest::addColumn<QString>("templ");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("html");
        // ExtractPlainText returns the first marked section with order placeholders filled and CR
        // LF turned into <br> plus a newline; the HTML form drops the whole section, markers
        // included.
        QTest::newRow("first text") << "[PLAIN_TEXT_START]Hi [FIRST_NAME]\r\n[PLAIN_TEXT_END]<p>x</p>"
                                    << "Hi Graham<br>\n"
                                    << "<p>x</p>";
        // Without an end marker there is no section: the plain text is empty and the HTML keeps
        // the start marker.
        QTest::newRow("no end") << "<p>[PLAIN_TEXT_START]a</p>"
                                << ""
                                << "<p>[PLAIN_TEXT_START]a</p>";
        QTest::newRow("none") << "<p>a</p>"
                              << ""
                              << "<p>a</p>";
        // Inside the plain section only order placeholders are filled, so [BODY_TEXT] and
        // [COMPANY_NAME] come out as they went in.
        QTest::newRow("body text stays in plain")
            << "x[PLAIN_TEXT_START][BODY_TEXT] [COMPANY_NAME][PLAIN_TEXT_END]y"
            << "[BODY_TEXT] [COMPANY_NAME]"
            << "xy";
    }
    void sections()
    {
        QFETCH(QString, templ);
        QFETCH(QString, plain);
        QFETCH(QString, html);
        TOrder o;
        fillOrder(o);
        QCOMPARE(ExtractPlainText(templ, o), plain);
        TOrderUpdateInputs in;
        in.order = &o;
        // No settings are given here; none of these templates uses settings placeholders outside
        // the section that is removed.
        QCOMPARE(BuildOrderUpdateHtml(templ, THtmlForm::Sending, in), html);
    }

    void removeSection_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Only the first start marker and the first end marker after it are cut, markers included,
        // and later pairs stay.
        QTest::newRow("first only") << "a<S>b<E>c<S>d<E>"
                                    << "ac<S>d<E>";
        // An end marker before the start is skipped, because the search for the end begins after
        // the start.
        QTest::newRow("end before start") << "a<E>b<S>c<E>d"
                                          << "a<E>bd";
        // With no end after the start nothing is removed, even though an end appears earlier.
        QTest::newRow("only an end before start") << "a<E>b<S>c"
                                                  << "a<E>b<S>c";
        QTest::newRow("missing end") << "a<S>b"
                                     << "a<S>b";
        QTest::newRow("missing start") << "a<E>b"
                                       << "a<E>b";
    }
    void removeSection()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(RemoveSection(text, "<S>", "<E>"), expected);
    }

    void chartSection()
    {
        TOrder o;
        fillOrder(o);
        // The template has two chart sections. With the chart included, every chart marker is
        // dropped, the contents are kept, and the picture placeholder becomes the cid:pmchart
        // reference. Without it only the first section is removed, as RemoveSection does, and the
        // second stays with its markers.
        const QString t = "A[PROCESS_CHART_START]<img src=\"[IMG_PROCESSCHART]\">[PROCESS_CHART_END]B"
                          "[PROCESS_CHART_START]C[PROCESS_CHART_END]";
        TOrderUpdateInputs in;
        in.order = &o;
        in.includeChart = true;
        QCOMPARE(BuildOrderUpdateHtml(t, THtmlForm::Sending, in),
                 QStringLiteral("A<img src=\"cid:pmchart\">BC"));
        in.includeChart = false;
        QCOMPARE(BuildOrderUpdateHtml(t, THtmlForm::Sending, in),
                 QStringLiteral("AB[PROCESS_CHART_START]C[PROCESS_CHART_END]"));
    }

    void companyAndPictures()
    {
        TempProgramDir dir;
        TOrder o;
        fillOrder(o);
        TSettings s;
        s.Company = QStringLiteral("Tom & <Co>");
        s.Name = QStringLiteral("Ann");
        s.CompanyAddress1 = QStringLiteral("1 Road");
        s.CompanyAddress3 = QStringLiteral("Area");
        s.CompanyFax = QStringLiteral("55");
        s.UseCustomCompanyLogo = true;
        // The logo file does not exist yet; it is written near the end of the test to show the
        // case where it does.
        s.CustomCompanyLogoPath = dir.file("gone.bmp");
        TOrderUpdateInputs in;
        in.order = &o;
        in.settings = &s;
        in.bodyText = QStringLiteral("Body for [COMPANY_NAME]");
        in.comments = QStringLiteral("line1\nline2 [YOUR_NAME]");
        // Empty address and telephone fields give nothing, filled ones are followed by <BR>, and
        // the fax gets a label. In the sending form the background and line pictures become cid
        // references, while the logo is empty because its file is missing.
        const QString t =
            "[BODY_TEXT]|[EMAIL_COMMENTS]|[YOUR_ADDRESS1][YOUR_ADDRESS2][YOUR_ADDRESS3]|[YOUR_TEL]|"
            "[YOUR_FAX]|[IMG_COMPANYLOGO]|[IMG_BACKGROUND]|[IMG_HORIZ_LINE]";
        QCOMPARE(
            BuildOrderUpdateHtml(t, THtmlForm::Sending, in),
            QStringLiteral("Body for Tom &amp; &lt;Co&gt;|line1<br>line2 Ann|1 Road<BR>Area<BR>||Fax: 55<BR>|"
                           "|cid:background|cid:horizline"));
        // No logo of the user's own: the message has no logo picture at all.
        const QString logoTag =
            QStringLiteral("<td><img src=\"[IMG_COMPANYLOGO]\" alt=\"[COMPANY_NAME]\"></td>");
        // With the logo file missing, the whole <img> tag goes in both forms, leaving an empty
        // cell.
        for (THtmlForm form : {THtmlForm::Preview, THtmlForm::Sending})
            QCOMPARE(BuildOrderUpdateHtml("<tr>" + logoTag + "</tr>", form, in),
                     QStringLiteral("<tr><td></td></tr>"));
        // Turning the custom logo off removes every logo tag, not only the first.
        s.UseCustomCompanyLogo = false;
        QCOMPARE(BuildOrderUpdateHtml(logoTag + logoTag, THtmlForm::Sending, in),
                 QStringLiteral("<td></td><td></td>"));
        s.UseCustomCompanyLogo = true;
        // The preview form uses file paths instead of cid references: the logo placeholder is
        // gone, the background placeholder is left as it is, and the horizontal line becomes a
        // path.
        const QString preview = BuildOrderUpdateHtml(t, THtmlForm::Preview, in);
        QVERIFY(!preview.contains("BlankLogo"));
        QVERIFY(!preview.contains("[IMG_COMPANYLOGO]"));
        QVERIFY(preview.contains("|[IMG_BACKGROUND]|"));
        QVERIFY(preview.endsWith("/Templates/images/HorizontalLine.gif"));

        // Once the file exists (two bytes are enough here), the preview points at its path and the
        // sending form uses cid:companylogo with the company name escaped in alt.
        QFile logo(s.CustomCompanyLogoPath);
        QVERIFY(logo.open(QIODevice::WriteOnly));
        logo.write("BM");
        logo.close();
        QVERIFY(BuildOrderUpdateHtml("[IMG_COMPANYLOGO]", THtmlForm::Preview, in).endsWith("/gone.bmp"));
        QCOMPARE(BuildOrderUpdateHtml(logoTag, THtmlForm::Sending, in),
                 QStringLiteral("<td><img src=\"cid:companylogo\" alt=\"Tom &amp; &lt;Co&gt;\"></td>"));
    }

    // The plain alternative says what the HTML says: stage text, comments and names as plain words.
    void plainTextOfTheMessage()
    {
        QString t;
        QVERIFY(MailFiles::ReadTemplate(
            QStringLiteral(PELLOMAR_TEST_SOURCE_DIR "/resources/Templates/Default.html"), t));
        TOrder o;
        fillOrder(o);
        o.EditCustomer().Salutation = QStringLiteral("Ann <b>Bold</b>");
        TSettings s;
        s.Company = QStringLiteral("Tom & Co");
        s.Name = QStringLiteral("Ann");
        s.CompanyAddress1 = QStringLiteral("1 Road");
        TOrderUpdateInputs in;
        in.order = &o;
        in.settings = &s;
        in.bodyText = QStringLiteral("Dear [SALUTATION],\r\rYour order [CUSTOMER_ORDER_NO] is packed.");
        in.comments = QStringLiteral("Delivery < 2 days & free.");
        // The shipped default template is built in its sending form and then turned into plain
        // text, which must carry the same words unescaped, with CR LF line breaks.
        const QString plain = PlainTextOfHtml(BuildOrderUpdateHtml(t, THtmlForm::Sending, in));
        for (const char* words :
             {"Dear Ann <b>Bold</b>,\r\n\r\nYour order PO-77 is packed.", "Delivery < 2 days & free.",
              "Your order reference: PO-77", "Kind regards,\r\nAnn", "Tom & Co\r\n1 Road"})
            QVERIFY2(plain.contains(QString::fromUtf8(words)), qPrintable(plain));
        // No HTML breaks, entities or leftover placeholders may remain, and there must never be
        // two blank lines in a row.
        for (const char* markup : {"<br>", "<BR>", "&amp;", "&lt;", "[", "\r\n\r\n\r\n", "\xEF\xBF\xBC"})
            QVERIFY2(!plain.contains(QString::fromUtf8(markup)), markup);
        QVERIFY(!plain.startsWith("\r\n"));
        QVERIFY(!plain.endsWith("\n"));
    }

    void shippedTemplateUsesEveryPlaceholder()
    {
        QString t;
        QVERIFY(MailFiles::ReadTemplate(
            QStringLiteral(PELLOMAR_TEST_SOURCE_DIR "/resources/Templates/Default.html"), t));
        // Each listed marker and placeholder must appear at least once in the shipped template.
        for (const char* word : {"[PLAIN_TEXT_START]",  "[PLAIN_TEXT_END]",  "[PROCESS_CHART_START]",
                                 "[PROCESS_CHART_END]", "[SALUTATION]",      "[CUSTOMER_ORDER_NO]",
                                 "[INTERNAL_ORDER_NO]", "[ORDER_DUE_DATE]",  "[BODY_TEXT]",
                                 "[EMAIL_COMMENTS]",    "[COMPANY_NAME]",    "[YOUR_NAME]",
                                 "[YOUR_ADDRESS1]",     "[YOUR_ADDRESS2]",   "[YOUR_ADDRESS3]",
                                 "[YOUR_CITY]",         "[YOUR_REGION]",     "[YOUR_POSTCODE]",
                                 "[YOUR_COUNTRY]",      "[YOUR_TEL]",        "[YOUR_FAX]",
                                 "[IMG_BACKGROUND]",    "[IMG_COMPANYLOGO]", "[IMG_PELLOMAR_BACKGROUND]",
                                 "[IMG_PELLOMAR_LOGO]", "[IMG_HORIZ_LINE]",  "[IMG_YOUR_ORDER_UPDATE]",
                                 "[IMG_PROCESSCHART]"})
            QVERIFY2(t.contains(QLatin1String(word)), word);
        QVERIFY(!t.contains("<script", Qt::CaseInsensitive));
        QVERIFY(!t.contains("http://", Qt::CaseInsensitive) || t.count("http://") == 1); // only the doctype
    }

    void chartBand_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<int>("boxBottom");
        QTest::addColumn<int>("firstRow");
        QTest::addColumn<bool>("topFaded");
        QTest::addColumn<bool>("bottomFaded");
        // The cut keeps at most 250 rows. In these rows the first kept row is the box bottom minus
        // 125, clamped between 0 and height minus 250: 300 gives 175, 100 gives 0, and 500 gives
        // 375 clamped to 350. A completed order takes the last 250 rows whatever the box. An edge
        // is faded only where rows were cut off beyond it.
        QTest::newRow("short drawing whole") << 250 << false << 200 << 0 << false << false;
        QTest::newRow("box at 300") << 600 << false << 300 << 175 << true << true;
        QTest::newRow("box at 100") << 600 << false << 100 << 0 << false << true;
        QTest::newRow("box at 500") << 600 << false << 500 << 350 << true << false;
        QTest::newRow("completed order") << 600 << true << 100 << 350 << true << false;
    }
    void chartBand()
    {
        QFETCH(int, height);
        QFETCH(bool, completed);
        QFETCH(int, boxBottom);
        QFETCH(int, firstRow);
        QFETCH(bool, topFaded);
        QFETCH(bool, bottomFaded);
        TempProgramDir dir;
        const QImage drawing = rowCoded(height);
        // Through the saved bitmap, as the e-mail takes it.
        QVERIFY(CutChartBand(drawing, completed, boxBottom).save(MailFiles::ChartPictureBmp(), "BMP"));
        // The saved bitmap is read back and converted to the drawing's format, so its pixels
        // compare directly with qRgb values.
        const QImage cut = QImage(MailFiles::ChartPictureBmp()).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(cut.height(), qMin(height, 250));
        // The expected colour is the source row's colour with lighten added to red, green and
        // blue, each capped at 255; blue is 0 in the drawing, so it equals lighten.
        auto expectedAt = [&](int row, int lighten) {
            const QRgb src = drawing.pixel(0, firstRow + row);
            return qRgb(qMin(255, qRed(src) + lighten), qMin(255, qGreen(src) + lighten), qMin(255, lighten));
        };
        // These are the lightening amounts for the eight rows nearest a faded edge, outermost
        // first: the edge row gets 230 and the eighth row in gets 22.
        const int fade[8] = {230, 202, 172, 142, 112, 82, 52, 22};
        for (int row = 0; row < cut.height(); ++row) {
            int lighten = 0;
            if (topFaded && row < 8)
                lighten += fade[row];
            // The bottom fade is indexed from the last row, so that row gets fade[0].
            if (bottomFaded && row >= cut.height() - 8)
                lighten += fade[cut.height() - 1 - row];
            QVERIFY2(cut.pixel(100, row) == expectedAt(row, lighten), qPrintable(QString::number(row)));
        }
    }

    void addressChecks_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("kind"); // TAddressKind
        QTest::addColumn<QString>("problem"); // its start; empty: usable
        // Sender takes one bare address, Single takes one address with or without a display name,
        // and List takes any number of addresses, none included.
        const int sender = int(TAddressKind::Sender), single = int(TAddressKind::Single),
                  list = int(TAddressKind::List);
        const QString control = "The To \"";
        // 64 + 1 + 189 = 254 characters: the longest address there is.
        const QString longest = QString(64, 'l') + "@" + QString(62, 'd') + "." + QString(60, 'e') + "." +
                                QString(63, 'f') + ".x";
        QTest::newRow("one address") << "ann@x.example" << sender << "";
        QTest::newRow("one address with a name") << "Ann <a@x>" << single << "";
        QTest::newRow("a name with a comma") << "\"Ångström, Zoë\" <z@x>" << single << "";
        QTest::newRow("a list with names") << "A <a@x>; b@y, \"C, D\" <c@z>;; " << list << "";
        QTest::newRow("empty list") << " " << list << "";
        // Blank or separator-only input counts as empty for Sender and Single, but it is accepted
        // as an empty List.
        QTest::newRow("empty single") << "" << sender << "The To is empty.";
        QTest::newRow("empty To") << " ; " << single << "The To is empty.";
        // Control characters are refused wherever they appear, and the message shows the value
        // with them escaped, as \r\n or \x00.
        QTest::newRow("CR LF and a header") << "zoe@customer.example\r\nBcc: evil@x.example" << list
                                            << "The To \"zoe@customer.example\\r\\nBcc: evil@x.example\" "
                                               "cannot be used: it holds a line break";
        QTest::newRow("LF inside the name") << "Zoe\n <z@x>" << list << control;
        QTest::newRow("NUL") << QString("z@x") + QChar(0) << sender << "The To \"z@x\\x00\" cannot be used";
        QTest::newRow("line separator") << QString("z@x") + QChar(0x2028) << list << control;
        // Commas and semicolons both separate addresses, so a second address fails Single and
        // Sender with a count of addresses.
        QTest::newRow("two with a comma")
            << "zoe@customer.example, spy@evil.example" << single
            << "The To \"zoe@customer.example, spy@evil.example\" holds 2 addresses; it takes exactly one.";
        QTest::newRow("two with a semicolon")
            << "zoe@customer.example;spy@evil.example" << single << "The To \"zoe@customer.example;spy@evil.example\" holds 2";
        QTest::newRow("two with names") << "Zoe <a@x>, Spy <b@y>" << single << "The To \"Zoe <a@x>, Spy <b@y>\" holds 2";
        QTest::newRow("two for the sender") << "a@x, b@y" << sender << "The To \"a@x, b@y\" holds 2";
        QTest::newRow("a name for the sender")
            << "Ann <a@x>" << sender << "The To \"Ann <a@x>\" is not a single";
        QTest::newRow("no @") << "ann" << list << "The To \"ann\" cannot be used: \"ann\" is not an e-mail";
        QTest::newRow("two @") << "a@b@c" << single << "The To";
        QTest::newRow("space in the address") << "a b@c" << list << "The To";
        QTest::newRow("second address in brackets") << "x <a@b> <c@d>" << single << "The To";
        QTest::newRow("bracket in the address") << "<a@b>c@d>" << list << "The To";
        QTest::newRow("command in the address") << "a@b>\tRCPT TO:<c@d" << list << control;
        // 254 characters pass. One more in the local part fails, and the message quotes the first
        // 120 characters of the value followed by an ellipsis.
        QTest::newRow("254 characters") << longest << single << "";
        QTest::newRow("255 characters") << "m" + longest << sender
                                        << "The To \"m" + longest.left(119) +
                                               "...\" cannot be used: its address is 255 characters long, and "
                                               "an e-mail address has at most 254.";
        QTest::newRow("255 in a list") << "a@x, Z <m" + longest + ">" << list << "The To \"a@x, Z <m";
        // 63 letters, ü, @ and the 189-character domain make 254 characters but 255 bytes in
        // UTF-8, so the limit counts encoded bytes.
        QTest::newRow("255 in UTF-8") << QString(63, 'l') + "ü@" + longest.mid(65) << single
                                      << "The To";
        // The address is 254 characters, but with the 14-character name prefix and the closing
        // bracket the field is 269 long, above 255; the quote again shows 120 characters.
        QTest::newRow("more than the field holds")
            << "Zoe Ångström <" + longest + ">" << single
            << "The To \"Zoe Ångström <" + longest.left(106) + "...\" is 269 characters long; an address "
                                                               "field holds at most 255.";
        // 52 copies of the five-character entry make 260 characters, so even a list of valid
        // addresses fails on field length.
        QTest::newRow("a list longer than the field")
            << QString("a@x, ").repeated(52) << list << "The To \"a@x, a@x";
    }
    void addressChecks()
    {
        QFETCH(QString, value);
        QFETCH(int, kind);
        QFETCH(QString, problem);
        const QString found = AddressFieldProblem(QStringLiteral("To"), value, TAddressKind(kind));
        // An expected problem is matched as a prefix of the message, so a row can pin just its
        // start.
        QVERIFY2(problem.isEmpty() ? found.isEmpty() : found.startsWith(problem), qPrintable(found));
    }

    // A header line may hold 998 characters (RFC 5322): a longer one is refused with the header's name.
    void headerLineLimit_data()
    {
        QTest::addColumn<int>("nameLength");
        QTest::addColumn<QString>("problem");
        // "From: \"" + name + "\" <ann@x.example>" is the name's length plus 24.
        QTest::newRow("974 characters of name: 998 in all") << 974 << "";
        QTest::newRow("975: 999") << 975
                                  << "The From header line of this e-mail is 999 characters long; a line of an "
                                     "e-mail may have at most 998.";
    }
    void headerLineLimit()
    {
        QFETCH(int, nameLength);
        QFETCH(QString, problem);
        TMailMessage m;
        m.SenderName = QString(nameLength, QLatin1Char('N'));
        m.SenderAddress = QStringLiteral("ann@x.example");
        m.Recipients = QStringLiteral("zoe@y.example");
        m.Subject = QStringLiteral("Hello");
        m.Body = QStringLiteral("Text");
        // The address checks pass, so Problem() reports only the line length, and it agrees with
        // checking the serialised bytes directly.
        QCOMPARE(m.AddressProblem(), QString());
        QCOMPARE(m.Problem(), problem);
        QCOMPARE(HeaderLineProblem(m.Serialise()), problem);
        // A continuation line is named by the header it continues; a line outside any header as such.
        QCOMPARE(HeaderLineProblem("Subject: a\r\n " + QByteArray(999, 'x') + "\r\n"),
                 QStringLiteral("The Subject header line of this e-mail is 1000 characters long; a line of an "
                                "e-mail may have at most 998."));
        // After the blank line that ends the headers, a long line is reported without a header
        // name.
        QCOMPARE(HeaderLineProblem("A: b\r\n\r\n" + QByteArray(999, 'x')).left(38),
                 QStringLiteral("A line of this e-mail is 999 character"));
    }

    // Values written into headers never end a header line early: no header can be added, and no bare
    // CR or LF leaves the writer.
    void mimeWriterKeepsHeaderLines()
    {
        TMailMessage m;
        // Every header value and part field below carries CR, LF or CR LF followed by text shaped
        // like another header.
        m.SenderName = QStringLiteral("Ann\r\nBcc: evil@x.example");
        m.SenderAddress = QStringLiteral("ann@x.example\r\nX-Evil: 1");
        m.Recipients = QStringLiteral("Zo\re <z@y.example\n>, w@y.example\r\nX-Evil: 2");
        m.CCList = QStringLiteral("\"C\nD\" <c@y.example>");
        m.Subject = QStringLiteral("Hi\r\nX-Evil: 3\rX-Evil: 4\nX-Evil: 5");
        m.Mailer = QStringLiteral("Mailer\r\nX-Evil: 6");
        TMimePart text;
        text.ContentType = "text/plain";
        text.Text = QStringLiteral("body\rline\nline\r\n");
        TMimePart file;
        file.ContentType = "application/octet-stream\r\nX-Evil: 7";
        file.ContentID = "id\r\nX-Evil: 8";
        file.FileName = QStringLiteral("a\r\nX-Evil: 9.txt");
        file.Attachment = true;
        file.Data = "data";
        m.Parts << text << file;
        const QByteArray out = m.Serialise();
        // Every CR must be followed by LF and every LF preceded by CR, so no bare CR or LF from a
        // value reaches the output.
        for (qsizetype i = 0; i < out.size(); ++i) {
            if (out[i] == '\r')
                QVERIFY2(i + 1 < out.size() && out[i + 1] == '\n', qPrintable(QString::number(i)));
            if (out[i] == '\n')
                QVERIFY2(i > 0 && out[i - 1] == '\r', qPrintable(QString::number(i)));
        }
        QVERIFY(!out.contains("\r\nX-Evil"));
        QVERIFY(!out.contains("\r\nBcc"));
        // Names are read only from the head, up to the first blank line. Lines starting with a
        // space or tab are continuations and are skipped, so the list shows exactly which headers
        // were written and in what order.
        const QByteArray head = out.left(out.indexOf("\r\n\r\n"));
        QStringList names;
        for (const QByteArray& line : head.split('\n'))
            if (!line.startsWith(' ') && !line.startsWith('\t'))
                names << QString::fromLatin1(line.left(line.indexOf(':')));
        QCOMPARE(names, QStringList({"Date", "From", "To", "Cc", "Subject", "Message-ID", "X-Mailer",
                                     "MIME-Version", "Content-Type"}));
    }

    void mimeHeadersAndEncoding()
    {
        // A pure-ASCII word is left as it is, while one with non-ASCII characters becomes a UTF-8
        // base64 encoded word.
        QCOMPARE(EncodeHeaderWord("Plain"), QByteArray("Plain"));
        QCOMPARE(EncodeHeaderWord(QStringLiteral("Zoë")), QByteArray("=?UTF-8?B?Wm/Dqw==?="));
        // A name with a comma or quotes is put in quotes, and its inner quotes are
        // backslash-escaped.
        QCOMPARE(EncodeMailbox({QStringLiteral("Smith, \"J\""), "j@x.org"}),
                 QByteArray("\"Smith, \\\"J\\\"\" <j@x.org>"));
        // Commas and semicolons separate, empty entries are dropped, and a comma inside quotes
        // stays in the name, so four separators give three mailboxes.
        const QList<TMailbox> boxes = ParseAddressList("A <a@x>; b@y, \"C, D\" <c@z>;; ");
        QCOMPARE(boxes.size(), 3);
        QCOMPARE(boxes[2].Name, QStringLiteral("C, D"));
        QCOMPARE(boxes[2].Address, QStringLiteral("c@z"));
        // '=' becomes =3D, a space before a line break becomes =20, and a dot at the start of a
        // line becomes =2E; the 100 x's are split by soft line breaks.
        const QByteArray qp =
            EncodeQuotedPrintable(QByteArray("a=b ") + "\r\n.dot\r\n" + QByteArray(100, 'x'));
        QVERIFY(qp.startsWith("a=3Db=20\r\n=2Edot\r\n"));
        // Split on LF, each line keeps its CR, so a limit of 77 allows 76 characters plus the CR.
        for (const QByteArray& line : qp.split('\n'))
            QVERIFY(line.size() <= 77);
        // An offset of 3600 seconds is written as +0100; the day is unpadded while hours, minutes
        // and seconds are padded to two digits.
        QCOMPARE(RfcDate(QDateTime(QDate(2024, 5, 6), QTime(9, 5, 1), Qt::OffsetFromUTC, 3600)),
                 QByteArray("Mon, 6 May 2024 09:05:01 +0100"));
    }
};

QTEST_MAIN(TestTemplates)
#include "test_templates.moc"
