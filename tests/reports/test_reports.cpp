/*
 * Checks the order printout and the sales overview reports end to end. Report objects are built
 * from the fixtures and exported to PDF, then read back with the poppler tools pdftotext and
 * pdfinfo. Some tests instead paint single bands into images and probe the darkest pixel of small
 * areas. Helper functions for address lines, titles and sales figures are checked directly against
 * a pinned date. The last tests drive main window commands through a fixture, using a single-shot
 * timer to inspect and close each modal dialog while its trigger blocks.
 */
#include "ReportFixtures.h"
#include "TestSupport.h"

#include "app/uMain.h"
#include "core/uPellomarShow.h"
#include "reports/uBandReport.h"
#include "reports/uReportInvoicingSummary.h"
#include "reports/uReportOrderDetails.h"
#include "reports/uReports.h"

#include <QAction>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Runs a tool and returns its standard output as UTF-8. It returns a null string when the tool
// fails to start, does not finish within 30 seconds or exits with a non-zero code.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of a PDF in drawing order: each drawn string stays whole.
QString pdfText(const QString& path)
{
    // With -raw the text comes out in drawing order, and the trailing - sends it to standard
    // output instead of a file.
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), path, QStringLiteral("-")});
}

// Returns the number after pdfinfo's Pages: line. When the tool failed or printed no such line it
// returns -1, so any comparison with a real page count fails.
int pdfPages(const QString& path)
{
    const QString info = run(QStringLiteral("pdfinfo"), {path});
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Darkest pixel of a small area, as a grey level (0 black, 255 white).
int darkest(const QImage& image, const QRect& area)
{
    // QRect bounds are inclusive, so QRect(84, 2, 3, 10) scans x 84 to 86 and y 2 to 11. The tests
    // treat any result below 80 as a drawn line.
    int level = 255;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            level = std::min(level, qGray(image.pixel(x, y)));
    return level;
}

QImage paintBand(const TBand& band, const TBandPlace& place = {})
{
    // The image is 720 pixels wide and as tall as the band height truncated to whole pixels. Its
    // white background means any dark pixel comes from the band's own painting.
    QImage image(720, int(band.height), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    band.paint(p, place);
    return image;
}

// Pinned dates: Friday 15 March 2024, midday.
TDateTime pinnedNow()
{
    // TDateTime counts in days, so adding 0.5 moves the date to noon. Fixing "now" keeps lateness
    // and rates independent of the day the tests run.
    return EncodeDate(2024, 3, 15) + 0.5;
}

std::unique_ptr<TOrder> datedOrder(TDateTime created, double value = 100)
{
    auto order = std::make_unique<TOrder>();
    order->OrderCreationDate = created;
    // A value of zero or less gives an order with no items; otherwise the order gets one item of
    // one unit at that price.
    if (value > 0) {
        TOrderItem* item = order->AddItem();
        item->Quantity = 1;
        item->Price = value;
    }
    return order;
}

// The list holds non-owning pointers, so the vector must outlive every use of it.
QList<TOrder*> raw(const std::vector<std::unique_ptr<TOrder>>& orders)
{
    QList<TOrder*> list;
    for (const auto& order : orders)
        list << order.get();
    return list;
}

// INI-style preference lines with CRLF endings that set ShowTutorial and ShowTips to 0. Tests
// append further sections to this text.
const QByteArray kQuiet = "[Preferences]\r\nShowTutorial=0\r\nShowTips=0\r\n";

} // namespace

class TestReports : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        InitTestEnvironment();
        // Passes when pdfinfo -v yields output or the binary exists in /usr/bin. Without poppler,
        // every PDF check below would read empty text.
        QVERIFY2(!run(QStringLiteral("pdfinfo"), {QStringLiteral("-v")}).isNull() ||
                     QFile::exists(QStringLiteral("/usr/bin/pdfinfo")),
                 "poppler-utils are needed");
    }
    // Clearing the hook before each test stops a message from an earlier test from satisfying a
    // later check.
    void init() { MessageBoxHook::clear(); }

    void orderPrintoutText_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // The number of times the delivery address's first line must appear in the PDF. It appears
        // twice when the invoice block repeats the delivery block, and once when an invoice
        // country gives the invoice block its own content.
        QTest::addColumn<int>("deliveryAddressCount");
        QTest::newRow("prices on") << ""
                                   << QStringList{"Packing List",
                                                  "Quantity:",
                                                  "Value:",
                                                  "Total Value:",
                                                  "3 units",
                                                  "$59.97 ($19.99 per unit)",
                                                  "$219.89",
                                                  "Page 1 of 1",
                                                  "Customer's Order No:",
                                                  "P-2004-345",
                                                  "Tracking Number:",
                                                  "PX 4471 9920 GB",
                                                  "This document shows product values only"}
                                   << QStringList{} << 2;
        // With two items the quantities are 3 and 4 units. With prices off, every money figure and
        // the dollar sign must vanish.
        QTest::newRow("prices off") << "prices off" << QStringList{"Quantity:", "3 units", "4 units"}
                                    << QStringList{"Value:", "Total Value:", "$", "per unit"} << 2;
        QTest::newRow("invoice fields empty")
            << "" << QStringList{"Invoice To:", "Deliver To:", "Hampshire, SO14 3AB"} << QStringList{} << 2;
        // An invoice country alone gives an invoice block of the company name, blank lines and
        // that country, so the delivery address prints only once.
        QTest::newRow("only invoice country")
            << "invoice country" << QStringList{"Norway", "Hampshire, SO14 3AB"} << QStringList{} << 1;
        // With the region cleared, the postcode line must not start with a comma.
        QTest::newRow("postal code alone")
            << "postcode only" << QStringList{"SO14 3AB"} << QStringList{"Hampshire", ", SO14 3AB"} << 2;
        QTest::newRow("no items") << "no items" << QStringList{"Total Value:", "$0.00"}
                                  << QStringList{"units", "Model"} << 2;
        // The long title is cut and ends in an ellipsis, so its closing words never reach the
        // page.
        QTest::newRow("title too long") << "long title" << QStringList{"Delivery Note", "..."}
                                        << QStringList{"Conformity for the Goods"} << 2;
        QTest::newRow("no fax") << "no fax" << QStringList{"Tel: 01632 960000"} << QStringList{"Fax"} << 2;
        QTest::newRow("with fax") << "" << QStringList{"Tel: 01632 960000, Fax: 01632 960001"}
                                  << QStringList{} << 2;
        QTest::newRow("sender lines")
            << ""
            << QStringList{"Unit 4, Riverside Park, Mill Lane", "Guildford, Surrey, GU1 1AA, United Kingdom"}
            << QStringList{} << 2;
    }

    // Each case of the printout, rendered to PDF and read back.
    void orderPrintoutText()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        QFETCH(int, deliveryAddressCount);
        TempProgramDir dir;
        TSettings settings = sampleSettings();
        // Every row except "no items" uses two lines, which gives the fixture's 219.89 total.
        auto order = sampleOrder(change == "no items" ? 0 : 2);
        if (change == "prices off")
            settings.PrintOrderPricesAndTotals = false;
        if (change == "invoice country")
            order->EditCustomer().InvoiceCountry = QStringLiteral("Norway");
        if (change == "postcode only")
            order->EditCustomer().Region.clear();
        if (change == "long title")
            settings.CustomerOrderReportTitle =
                QStringLiteral("Delivery Note and Certificate of Conformity for the Goods Print");
        if (change == "no fax")
            settings.CompanyFax.clear();
        TfrmReportOrderDetails report(settings);
        // SetOrder comes before BuildReport, which renders the order that was set.
        report.SetOrder(order.get());
        const QString path = dir.file("order.pdf");
        // The second argument of exportPdf is the Letter flag, as in the multi-page test below, so
        // this output uses Letter paper.
        QVERIFY(report.BuildReport().exportPdf(path, true, report.caption()));
        const QString text = pdfText(path);
        for (const QString& s : present)
            QVERIFY2(text.contains(s), qPrintable(s + " missing in:\n" + text));
        for (const QString& s : absent)
            QVERIFY2(!text.contains(s), qPrintable(s + " found in:\n" + text));
        QCOMPARE(text.count(QStringLiteral("12 Harbour Road")), deliveryAddressCount);
        // In every case, two items must still fit on one page.
        QCOMPARE(pdfPages(path), 1);
    }

    void composedLines()
    {
        QCOMPARE(RegionLine("Surrey", "GU1 1AA"), QStringLiteral("Surrey, GU1 1AA"));
        QCOMPARE(RegionLine("", "GU1 1AA"), QStringLiteral("GU1 1AA"));
        QCOMPARE(RegionLine("Surrey", ""), QStringLiteral("Surrey"));
        // When both parts are empty the result is empty rather than a lone comma.
        QCOMPARE(RegionLine("", ""), QString());
        TSettings s;
        s.CompanyAddress2 = QStringLiteral("Mill Lane");
        s.CompanyRegion = QStringLiteral("Surrey");
        // Missing first parts leave no stray comma at the start of a sender line.
        QCOMPARE(SenderAddressLine1(s), QStringLiteral("Mill Lane"));
        QCOMPARE(SenderAddressLine2(s), QStringLiteral("Surrey"));
        auto order = sampleOrder(0);
        order->EditCustomer().InvoiceCountry = QStringLiteral("Norway");
        // With only an invoice country, the invoice block has seven lines: the company name, five
        // blanks and the country.
        QCOMPARE(InvoiceBlock(*order), (QStringList{"Big Import Co.", "", "", "", "", "", "Norway"}));
        order->EditCustomer().InvoiceCountry.clear();
        // Without an invoice country, the invoice block matches the delivery block.
        QCOMPARE(InvoiceBlock(*order), DeliveryBlock(*order));
        QCOMPARE(FittedReportTitle(QStringLiteral("Packing List")), QStringLiteral("Packing List"));
        // Five copies of the 13-character title make 65 characters. The fitted result must end in
        // an ellipsis and stay under 40 characters.
        const QString fitted = FittedReportTitle(QString(QStringLiteral("Packing List ")).repeated(5));
        QVERIFY(fitted.endsWith(QStringLiteral("...")) && fitted.size() < 40);
        TOrderItem item(order.get());
        for (int quantity : {1, 2}) {
            item.Quantity = quantity;
            // The singular is used only for one unit: 1 gives "1 unit" and 2 gives "2 units".
            QCOMPARE(QuantityText(item),
                     quantity == 1 ? QStringLiteral("1 unit") : QStringLiteral("2 units"));
        }
    }

    void connectors_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("continues");
        QTest::newRow("single item") << 1 << 0 << false;
        // With two items the first continues below itself, while the second, being last, stops.
        QTest::newRow("first of two") << 2 << 0 << true;
        QTest::newRow("second of two") << 2 << 1 << false;
    }

    // The connector comes down into every item and goes on below all but the last.
    void connectors()
    {
        QFETCH(int, items);
        QFETCH(int, index);
        QFETCH(bool, continues);
        TempProgramDir dir;
        const TSettings settings = sampleSettings();
        auto order = sampleOrder(items);
        TfrmReportOrderDetails report(settings);
        report.SetOrder(order.get());
        const TBandReport built = report.BuildReport();
        QCOMPARE(int(built.details.size()), items);
        // Each detail band is painted on its own, so the probes see only that item's connector.
        const QImage band = paintBand(built.details.at(size_t(index)));
        // The probes use fixed pixel positions: a vertical strip at x 84 to 86 near the top, a
        // horizontal strip at x 120 to 129 around y 23, and a strip from y 30 to 45 below the
        // item.
        QVERIFY(darkest(band, QRect(84, 2, 3, 10)) < 80);   // into the item
        QVERIFY(darkest(band, QRect(120, 22, 10, 3)) < 80); // across to it
        QCOMPARE(darkest(band, QRect(84, 30, 3, 16)) < 80, continues);
        // The title band leads the line down from the customer picture only when there are items.
        const QImage title = paintBand(built.title);
        // The title band must carry the line down at its foot, y 526 to 529, and every row here
        // has at least one item.
        QVERIFY(darkest(title, QRect(84, 526, 3, 4)) < 80);
    }

    void logo_data()
    {
        QTest::addColumn<bool>("stretch");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("probe");
        QTest::addColumn<bool>("covered");
        // A 50 x 25 logo that is stretched reaches the far probe at 670,95. At its own size it
        // covers the probe at 520,20 but not 670,95.
        QTest::newRow("small, stretched") << true << QSize(50, 25) << QPoint(670, 95) << true;
        QTest::newRow("small, own size") << false << QSize(50, 25) << QPoint(670, 95) << false;
        QTest::newRow("small, own size, inside") << false << QSize(50, 25) << QPoint(520, 20) << true;
        // An 800 x 200 logo is four times wider than tall. Shrunk whole with its proportions kept,
        // it covers 670,40 but does not reach down to 600,95.
        QTest::newRow("large, own size, shrunk whole") << false << QSize(800, 200) << QPoint(670, 40) << true;
        QTest::newRow("large, own size, proportions kept")
            << false << QSize(800, 200) << QPoint(600, 95) << false;
    }

    // The logo box of the title band with a plain red logo from the settings.
    void logo()
    {
        QFETCH(bool, stretch);
        QFETCH(QSize, size);
        QFETCH(QPoint, probe);
        QFETCH(bool, covered);
        TempProgramDir dir;
        QImage red(size, QImage::Format_RGB32);
        // A plain red image turns coverage into a direct pixel comparison against pure red.
        red.fill(Qt::red);
        QVERIFY(red.save(dir.file("logo.png")));
        TSettings settings = sampleSettings();
        settings.UseCustomCompanyLogo = true;
        settings.CustomCompanyLogoPath = dir.file("logo.png");
        settings.StretchCompanyLogo = stretch;
        auto order = sampleOrder(1);
        TfrmReportOrderDetails report(settings);
        report.SetOrder(order.get());
        const QImage title = paintBand(report.BuildReport().title);
        QCOMPARE(title.pixel(probe) == qRgb(255, 0, 0), covered);
        // This point lies outside the box, and no case may paint it red.
        QVERIFY(title.pixel(QPoint(478, 50)) != qRgb(255, 0, 0)); // never outside its box
    }

    void longOrderOverSeveralPages_data()
    {
        QTest::addColumn<bool>("letter");
        QTest::newRow("Letter") << true;
        QTest::newRow("A4") << false;
    }

    // Sixty items run over four pages: each item once, the continuation header and page numbers on
    // each page, the connector carried to the foot of every page that is followed by more items.
    void longOrderOverSeveralPages()
    {
        QFETCH(bool, letter);
        TempProgramDir dir;
        const TSettings settings = sampleSettings();
        auto order = sampleOrder(60);
        TfrmReportOrderDetails report(settings);
        report.SetOrder(order.get());
        const TBandReport built = report.BuildReport();
        // The page count and the exported PDF must both give four pages on either paper size.
        QCOMPARE(built.pageCount(letter), 4);
        const QString path = dir.file("long.pdf");
        QVERIFY(built.exportPdf(path, letter, report.caption()));
        QCOMPARE(pdfPages(path), 4);
        const QString text = pdfText(path);
        for (int i = 1; i <= 60; ++i)
            QCOMPARE(text.count(QRegularExpression(QStringLiteral("\\bModel %1\\n").arg(i))), 1);
        // The continuation header appears only on pages 2 to 4, so three times.
        QCOMPARE(text.count(QStringLiteral("Packing List (continued): Big Import Co.")), 3);
        for (int page = 1; page <= 4; ++page)
            QVERIFY(text.contains(QStringLiteral("Page %1 of 4").arg(page)));
        QVERIFY(text.contains(QStringLiteral("Total Value:")));

        // The same pages through a printer, as the preview and printing draw them.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.file("printed.pdf"));
        ApplyReportPaper(printer, letter);
        QVERIFY(built.print(printer));
        QCOMPARE(pdfPages(dir.file("printed.pdf")), 4);
        QCOMPARE(pdfText(dir.file("printed.pdf")), text);

        // This is the page body height that layout works with: the body of the chosen page layout
        // minus the footer height.
        const double body = ReportBodySize(ReportPageLayout(letter)).height() - TBandReport::kFooterHeight;
        const auto pages = built.layout(body);
        // Every page except the last must end on a band marked lastOnPage that fits inside the
        // body.
        for (size_t p = 0; p + 1 < pages.size(); ++p) {
            const TBandReport::TPlaced& last = pages[p].back();
            QVERIFY(last.place.lastOnPage);
            QVERIFY(last.y + last.band->height <= body);
            // Its continuation reaches the foot of the page body.
            TBandPlace place = last.place;
            // The image is made taller by spaceBelow so that the paint can extend the connector
            // through the gap below the last band.
            QImage foot(720, int(last.band->height + place.spaceBelow), QImage::Format_RGB32);
            foot.fill(Qt::white);
            QPainter painter(&foot);
            last.band->paint(painter, place);
            painter.end();
            // The two rows at height-3 and height-2, x 84 to 86, must be dark, which shows the
            // line reaches the foot of the body.
            QVERIFY(darkest(foot, QRect(84, foot.height() - 3, 3, 2)) < 80);
        }
        // The summary band closes the last page.
        QVERIFY(pages.back().back().band == &built.summary);
    }

    // The additional text runs over several lines; what follows moves down instead of overlapping.
    void longAdditionalText()
    {
        TempProgramDir dir;
        TSettings settings = sampleSettings();
        // Eight repeats of the sentence plus an end marker make text far longer than one line. The
        // marker must survive in the PDF, which shows that the wrapped text is drawn in full.
        settings.OrderPrintoutAdditionalText = QString(QStringLiteral("Goods remain our property until paid "
                                                                      "in full. "))
                                                   .repeated(8) +
                                               QStringLiteral("Last words.");
        auto order = sampleOrder(1);
        TfrmReportOrderDetails report(settings);
        report.SetOrder(order.get());
        const TBandReport built = report.BuildReport();
        // The title band must grow past this height to make room for the wrapped lines.
        QVERIFY(built.title.height > 531);
        const QString path = dir.file("text.pdf");
        QVERIFY(built.exportPdf(path, false, report.caption()));
        QVERIFY(pdfText(path).contains(QStringLiteral("Last words.")));
    }

    void salesRates_data()
    {
        QTest::addColumn<int>("orders");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("perMonth");
        QTest::addColumn<QString>("valuePerMonth");
        QTest::addColumn<QString>("perWeek");
        QTest::addColumn<QString>("valuePerWeek");
        // The expected rates fit a 30-day month and a 7-day week, with a rate never above the
        // order count when the span is shorter than the period. For 10 orders of $100 over 60
        // days: 10 / 60 x 30 = 5 a month and 1000 / 60 x 7 = 116.67 a week.
        QTest::newRow("single order") << 1 << 0 << "1"
                                      << "$100.00"
                                      << "1"
                                      << "$100.00";
        QTest::newRow("10 over 60 days") << 10 << 60 << "5"
                                         << "$500.00"
                                         << "1"
                                         << "$116.67";
        QTest::newRow("10 over 70 days") << 10 << 70 << "4"
                                         << "$428.57"
                                         << "1"
                                         << "$100.00";
        // A 20-day span is shorter than a month, so all 3 orders and $300 count for the month,
        // while a week gets 300 / 20 x 7 = 105.00.
        QTest::newRow("3 over 20 days") << 3 << 20 << "3"
                                        << "$300.00"
                                        << "1"
                                        << "$105.00";
    }

    void salesRates()
    {
        QFETCH(int, orders);
        QFETCH(int, days);
        std::vector<std::unique_ptr<TOrder>> list;
        const TDateTime first = EncodeDate(2024, 1, 1);
        for (int i = 0; i < orders; ++i)
            list.push_back(datedOrder(first + (orders > 1 ? days * i / double(orders - 1) : 0)));
        const TSalesFigures f = ComputeSalesFigures(raw(list), pinnedNow());
        QCOMPARE(f.days, double(days));
        QCOMPARE(f.firstDate, first);
        // The last date is first + days because the final offset is days x (orders - 1) / (orders
        // - 1).
        QCOMPARE(f.lastDate, first + days);
        QFETCH(QString, perMonth);
        QFETCH(QString, valuePerMonth);
        QFETCH(QString, perWeek);
        QFETCH(QString, valuePerWeek);
        // The "0" format rounds to whole orders, so 4.29 a month shows as 4 and 1.17 a week as 1.
        QCOMPARE(FormatFloat("0", f.ordersPerMonth), perMonth);
        QCOMPARE(FormatMoney(f.valuePerMonth, "$"), valuePerMonth);
        QCOMPARE(FormatFloat("0", f.ordersPerWeek), perWeek);
        QCOMPARE(FormatMoney(f.valuePerWeek, "$"), valuePerWeek);
    }

    // Which orders count where: completion, invoicing, lateness, no items.
    void salesFigures()
    {
        const TDateTime now = pinnedNow();
        std::vector<std::unique_ptr<TOrder>> list;
        auto add = [&](double value) -> TOrder& {
            // All orders share one creation date; only their flags, due dates and values differ.
            list.push_back(datedOrder(EncodeDate(2024, 3, 1), value));
            return *list.back();
        };
        add(100).OrderCompleted = true; // completed
        TOrder& paid = add(200);        // invoiced and paid, open
        paid.OrderInvoiced = paid.OrderPaid = true;
        TOrder& unpaid = add(400); // invoiced, unpaid, completed
        unpaid.OrderInvoiced = unpaid.OrderCompleted = true;
        // This order is due half a day before now, so it is overdue. The order due 0.1 days after
        // now is not overdue yet.
        add(800).OrderDueDate = EncodeDate(2024, 3, 14) + 0.5; // due yesterday
        add(1600).OrderDueDate = now + 0.1;                    // due later today
        // A zero due date counts as no due date, so this empty order is not overdue.
        add(0).OrderDueDate = 0;                               // no items, no due date
        const TSalesFigures f = ComputeSalesFigures(raw(list), now);
        // Total: 100 + 200 + 400 + 800 + 1600 + 0 = 3,100 over 6 orders. The completed orders are
        // 100 and 400, and the other four make 2,600. Only the 400 order is invoiced and unpaid,
        // and only the open 800 order is past due.
        QCOMPARE(FigureLine(f.total, "$"), QStringLiteral("6, $3,100.00"));
        QCOMPARE(FigureLine(f.completed, "$"), QStringLiteral("2, $500.00"));
        QCOMPARE(FigureLine(f.incomplete, "$"), QStringLiteral("4, $2,600.00"));
        QCOMPARE(FigureLine(f.invoicedUnpaid, "$"), QStringLiteral("1, $400.00"));
        QCOMPARE(FigureLine(f.overdue, "$"), QStringLiteral("1, $800.00"));
    }

    void trendMonths()
    {
        std::vector<std::unique_ptr<TOrder>> list;
        list.push_back(datedOrder(EncodeDate(2023, 11, 20), 100));
        list.push_back(datedOrder(EncodeDate(2024, 2, 3), 50));
        list.push_back(datedOrder(EncodeDate(2024, 2, 28), 25));
        list.back()->OrderCompleted = true;
        const QVector<TMonthValue> months = MonthlyValues(raw(list));
        // The months run from the earliest order's month to the latest order's month, so the two
        // months between them appear with zero values.
        QCOMPARE(months.size(), 4); // Nov, Dec, Jan, Feb: empty months keep their place
        QCOMPARE(months.first().month, 11);
        QCOMPARE(months.first().open, 100.0);
        QCOMPARE(months.at(1).open + months.at(1).completed, 0.0);
        // In the last month, the completed 25 counts as completed and the 50 counts as open.
        QCOMPARE(months.last().open, 50.0);
        QCOMPARE(months.last().completed, 25.0);
        // 930 spread over 5 steps is 186 per step, and the expected step is 200. A zero maximum
        // still gives a step of 1 rather than 0.
        QCOMPARE(NiceAxisStep(930, 5), 200.0);
        QCOMPARE(NiceAxisStep(0, 5), 1.0);
    }

    void salesReportPdf_data()
    {
        QTest::addColumn<bool>("letter");
        QTest::newRow("Letter") << true;
        QTest::newRow("A4") << false;
    }

    void salesReportPdf()
    {
        QFETCH(bool, letter);
        TempProgramDir dir;
        // Fixing "now" makes the printed report date the pinned day.
        SetNowOverride(pinnedNow());
        const TSettings settings = sampleSettings();
        std::vector<std::unique_ptr<TOrder>> list;
        list.push_back(datedOrder(EncodeDate(2023, 12, 4), 1234.5));
        list.push_back(datedOrder(EncodeDate(2024, 3, 2), 99.5));
        list.back()->OrderCompleted = true;
        TfrmReportInvoicingSummary report(settings);
        const QString path = dir.file("sales.pdf");
        QVERIFY(report.BuildReport(raw(list), pinnedNow()).exportPdf(path, letter, report.caption()));
        // The override is cleared before the remaining checks, so later tests see the real clock.
        SetNowOverride(0);
        QCOMPARE(pdfPages(path), 1);
        const QString text = pdfText(path);
        // 1234.5 + 99.5 gives the 1,334.00 total, and the date range in the text runs from the
        // first order to the last.
        for (const QString s :
             {"Sales Overview Report", "User:", "Anna Field", "Field Electronics Ltd", "15 Mar 2024",
              "Report on Orders from 04 Dec 2023 to 02 Mar 2024.", "Total Orders:", "2, $1,334.00",
              "Orders Completed (Dispatched):", "1, $99.50", "Incomplete Orders:", "1, $1,234.50",
              "Orders Per Month:", "Order Value Per Week:", "Dec 23", "Mar 24", "Completed", "Open",
              "$1,500"})
            QVERIFY2(text.contains(s), qPrintable(s));
    }

    // A report that cannot be written says so and leaves nothing behind.
    void exportFailure()
    {
        TempProgramDir dir;
        const TSettings settings = sampleSettings();
        auto order = sampleOrder(1);
        TfrmReportOrderDetails report(settings);
        report.SetOrder(order.get());
        // The folders on this path do not exist, so writing must fail.
        const QString path = dir.file("missing/folder/order.pdf");
        QVERIFY(!ExportReport(report.BuildReport(), path, true, report.caption()));
        // The failure is reported through a message box, whose text the hook captures.
        QVERIFY(MessageBoxHook::lastText().contains(QStringLiteral("could not be saved")));
        QVERIFY(!QFile::exists(path));
        QStringList written;
        // A one-page report written as PNG must list exactly one file, under the given name.
        QVERIFY(report.BuildReport().exportPng(dir.file("order.png"), true, 40, &written));
        QCOMPARE(written, QStringList{dir.file("order.png")});
    }

    void commandsOnTheMainWindow()
    {
        // The extra Preferences section sets the report title, which goes into the captions of the
        // print commands.
        MainWindowFixture f(kQuiet + "[Preferences]\r\nCustomerOrderReportTitle=Delivery Note\r\n");
        QVERIFY(f.start());
        const QString caption = QStringLiteral("Print this Order (Delivery Note)");
        auto* print = f.window->findChild<QAction*>("tbiCustomerOrderReport");
        auto* popup = f.window->findChild<QAction*>("tbiCustomerOrderReportPopup");
        auto* button = f.window->findChild<QToolButton*>("btnPrintOrder");
        QVERIFY(print && popup && button);
        QCOMPARE(print->text(), caption);
        QCOMPARE(popup->text(), caption);
        QCOMPARE(button->toolTip(), caption);
        QVERIFY(f.window->popupmenuCustomerTree->actions().contains(popup));
        f.window->Settings.CustomerOrderReportTitle = QStringLiteral("Packing List");
        // RefreshReportCaptions is called after the change so the captions are rebuilt from the
        // new title.
        f.window->Reports()->RefreshReportCaptions();
        QCOMPARE(print->text(), QStringLiteral("Print this Order (Packing List)"));

        QStringList orderMenu;
        // The menus that hold the print action are found through its associated objects.
        // Separators are skipped, so positions count only real commands.
        for (QObject* object : print->associatedObjects())
            if (auto* menu = qobject_cast<QMenu*>(object))
                for (QAction* a : menu->actions())
                    if (!a->isSeparator())
                        orderMenu << a->objectName();
        QVERIFY(orderMenu.indexOf("tbiDeleteOrder") < orderMenu.indexOf("tbiCustomerOrderReport"));
        // Sending the printout by e-mail sits right under printing it.
        QCOMPARE(orderMenu.indexOf("tbiEmailPackingList"), orderMenu.indexOf("tbiCustomerOrderReport") + 1);
        QCOMPARE(orderMenu.indexOf("tbiSalesReport"), orderMenu.indexOf("tbiEmailPackingList") + 1);
        QCOMPARE(orderMenu.indexOf("tbiPrintSetup"), orderMenu.indexOf("tbiSalesReport") + 1);
        QCOMPARE(orderMenu.last(), QStringLiteral("tbiExit"));

        // Nothing selected, nothing loaded: the two refusals, and no preview.
        f.window->ClearCurrentOrder();
        f.window->findChild<QTreeView*>("treeBrevanta")->clearSelection();
        button->click();
        QCOMPARE(MessageBoxHook::lastText(), QStringLiteral("Please select an Order first."));
        // No orders are loaded, so the sales report must refuse as well.
        QVERIFY(f.window->LoadedOrders.isEmpty());
        f.window->findChild<QAction*>("tbiSalesReport")->trigger();
        QCOMPARE(MessageBoxHook::lastText(), QStringLiteral("Please add an Order before running a Report."));
    }

    // Both previews open modal and maximised with their pages drawn.
    void previewsFromTheMainWindow()
    {
        MainWindowFixture f(kQuiet, true);
        QVERIFY(f.start());
        // The second fixture argument must leave orders loaded, and this check requires that.
        QVERIFY(!f.window->LoadedOrders.isEmpty());
        const QModelIndex row = f.window->findChild<QTreeView*>("treeBrevanta")->model()->index(0, 0);
        QVERIFY(row.isValid());
        f.window->findChild<QTreeView*>("treeBrevanta")->setCurrentIndex(row);
        // An item row prints the order it belongs to.
        QVERIFY(row.model()->rowCount(row) > 0);
        f.window->findChild<QTreeView*>("treeBrevanta")->setCurrentIndex(row.model()->index(0, 0, row));
        QVERIFY(f.window->CurrentOrder);
        for (const char* command : {"tbiCustomerOrderReportPopup", "tbiSalesReport"}) {
            QString title;
            bool maximised = false;
            int pages = 0;
            bool modalFlag = false;
            bool exportOffered = false;
            QSize size;
            double zoom = 0;
            // trigger blocks while the preview runs modally, so this timer inspects the dialog
            // from inside its event loop and then rejects it. The captured values are checked once
            // trigger returns.
            QTimer::singleShot(100, [&] {
                auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                title = dialog->windowTitle();
                maximised = dialog->windowState() & Qt::WindowMaximized;
                modalFlag = ModalFormOpen();
                exportOffered = dialog->findChild<QAction*>("actExportReport") != nullptr;
                size = dialog->size();
                if (auto* preview = dialog->findChild<QPrintPreviewWidget*>()) {
                    pages = preview->pageCount();
                    // A failing QCOMPARE here only returns from the lambda, not from the test.
                    QCOMPARE(preview->zoomMode(), QPrintPreviewWidget::FitInView);
                    zoom = preview->zoomFactor();
                }
                dialog->reject();
            });
            f.window->findChild<QAction*>(command)->trigger();
            QVERIFY2(title.startsWith("Pellomar Brevanta Lite: "), command);
            QVERIFY(maximised);
            QVERIFY(modalFlag);
            // The modal flag must be set while the preview is open and cleared once it closes.
            QVERIFY(!ModalFormOpen());
            QVERIFY(exportOffered);
            QCOMPARE(pages, 1);
            // No window manager maximises it here: it opens at a size to read a page by, the page whole.
            QVERIFY2(size.width() >= 500 && size.height() >= 450,
                     qPrintable(QString("%1 x %2").arg(size.width()).arg(size.height())));
            QVERIFY2(zoom > 0.3, qPrintable(QString::number(zoom)));
        }
        // After both previews, the order report still holds the order that was current.
        QCOMPARE(f.window->Reports()->frmReportOrderDetails->Order(), f.window->CurrentOrder);
    }

    // The printer chosen in the set-up keeps the reports' paper: A4 from the setting, 10 mm margins.
    void printSetupKeepsThePaper()
    {
        MainWindowFixture f(kQuiet + "[Paper]\r\nSize=0\r\n");
        QVERIFY(f.start());
        // The printer is first set to Letter, so the A4 checked afterwards must come from the
        // set-up command applying the paper setting.
        ApplyReportPaper(SelectedPrinter(), true);
        bool shown = false;
        QTimer::singleShot(100, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                // Only the print set-up dialog counts. It is rejected, and the paper must still be
                // set.
                shown = dialog->objectName() == "dlgPrintSetup";
                dialog->reject();
            }
        });
        f.window->findChild<QAction*>("tbiPrintSetup")->trigger();
        QVERIFY(shown);
        const QPageLayout layout = SelectedPrinter().pageLayout();
        QCOMPARE(layout.pageSize().id(), QPageSize::A4);
        QCOMPARE(layout.orientation(), QPageLayout::Portrait);
        QCOMPARE(layout.margins(QPageLayout::Millimeter), QMarginsF(10, 10, 10, 10));
    }
};

// The Q_OBJECT class is defined in this .cpp file, so its moc output is included at the end of the
// file.
QTEST_MAIN(TestReports)
#include "test_reports.moc"
