// Writes the reports as PDF on Letter and A4 so their pages can be looked at:
// render_reports <folder>
#include "../tests/reports/ReportFixtures.h"
#include "core/Fonts.h"
#include "reports/uReportInvoicingSummary.h"
#include "reports/uReportOrderDetails.h"
#include "reports/uReports.h"

#include <QApplication>
#include <QDir>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTemporaryDir>

// Exports the order-details report and the invoicing summary as PDF on two paper sizes into the
// folder named by the first argument, or the current folder, then saves a PNG of the print preview
// dialog. The settings come from the test fixtures, with a custom logo saved into a temporary
// folder that the environment variable also names. Each report object takes its settings at
// construction and an order through SetOrder, and BuildReport gives the report that is then
// exported or printed.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    LoadApplicationFonts();
    Regional::set(TRegional::english());
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    QDir().mkpath(folder.path());
    // The temporary folder, with the logo in it, is removed when programDir goes out of scope at
    // the end of main.
    QTemporaryDir programDir;
    qputenv("PELLOMAR_PROGRAM_DIR", QFile::encodeName(programDir.path()));
    TSettings settings = sampleSettings();
    settings.UseCustomCompanyLogo = true;
    settings.CustomCompanyLogoPath = programDir.filePath(QStringLiteral("logo.png"));
    sampleLogo().save(settings.CustomCompanyLogoPath);

    auto typical = sampleOrder(3);
    typical->EditCustomer().InvoiceAddress1 = QStringLiteral("Accounts Payable, PO Box 118");
    typical->EditCustomer().InvoiceCity = QStringLiteral("London");
    typical->EditCustomer().InvoicePostalCode = QStringLiteral("EC1A 1BB");
    typical->EditCustomer().InvoiceCountry = QStringLiteral("United Kingdom");
    // The third item gets a long category and a large quantity: 1200 × 1499.99 gives a line value
    // of 1799988, and the loop below sums every line again so the order total matches the edited
    // line.
    typical->Items.at(2)->ProductCategory = QStringLiteral("Professional Broadcast Monitor with Stand");
    typical->Items.at(2)->Quantity = 1200;
    typical->Items.at(2)->Price = 1499.99;
    typical->Items.at(2)->LineValue = 1200 * 1499.99;
    typical->OrderValue = 0;
    for (const TOrderItem* item : typical->Items)
        typical->OrderValue += item->LineValue;
    auto long60 = sampleOrder(60);

    for (const bool letter : {true, false}) {
        const QString paper = letter ? QStringLiteral("letter") : QStringLiteral("a4");
        TfrmReportOrderDetails order(settings);
        order.SetOrder(typical.get());
        order.BuildReport().exportPdf(folder.filePath(QStringLiteral("order_%1.pdf").arg(paper)), letter, "");
        order.SetOrder(long60.get());
        order.BuildReport().exportPdf(folder.filePath(QStringLiteral("order60_%1.pdf").arg(paper)), letter,
                                      "");

        TSettings plain = settings;
        plain.PrintOrderPricesAndTotals = false;
        plain.StretchCompanyLogo = false;
        plain.CustomerOrderReportTitle = QStringLiteral("Delivery Note and Certificate of Conformity");
        TfrmReportOrderDetails other(plain);
        other.SetOrder(typical.get());
        other.BuildReport().exportPdf(folder.filePath(QStringLiteral("order_plain_%1.pdf").arg(paper)),
                                      letter, "");

        // The vector owns the 40 orders while list holds plain pointers into them, so the vector
        // must live until BuildReport has run. Item counts cycle 1 to 4, creation days are 11
        // apart, the first 30 are completed and every i divisible by 3 marks 14 as invoiced; i =
        // 5, for example, has 2 items, is completed and is not invoiced.
        std::vector<std::unique_ptr<TOrder>> orders;
        QList<TOrder*> list;
        for (int i = 0; i < 40; ++i) {
            orders.push_back(sampleOrder(1 + i % 4));
            TOrder& o = *orders.back();
            o.OrderCreationDate = EncodeDate(2023, 1, 5) + i * 11;
            o.OrderCompleted = i < 30;
            o.OrderInvoiced = i % 3 == 0;
            o.OrderDueDate = o.OrderCreationDate + 14;
            list << &o;
        }
        TfrmReportInvoicingSummary sales(settings);
        sales.BuildReport(list, EncodeDate(2024, 3, 15))
            .exportPdf(folder.filePath(QStringLiteral("sales_%1.pdf").arg(paper)), letter, "");
    }
    // The preview window as the commands show it, on the typical order.
    {
        TfrmReportOrderDetails order(settings);
        order.SetOrder(typical.get());
        const TBandReport report = order.BuildReport();
        QPrinter printer(QPrinter::HighResolution);
        ApplyReportPaper(printer, false);
        QPrintPreviewDialog preview(&printer);
        // The lambda holds report by reference; report is declared before the dialog, so it
        // outlives it.
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested,
                         [&report](QPrinter* target) { report.print(*target); });
        preview.resize(1000, 800);
        preview.show();
        // Twenty rounds of events let the dialog lay out and paint its pages before it is grabbed.
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        preview.grab().save(folder.filePath(QStringLiteral("preview.png")));
    }
    return 0;
}
