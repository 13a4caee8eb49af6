/*
 * Shares one printer for the whole program among the report commands, and runs the print preview,
 * the export and the printer set-up. The controller, made on the main window, creates the order
 * printout and sales report builders, puts their actions on the Orders menu, the tree's pop-up
 * menu and a toolbar button, and connects them. Each command builds a TBandReport and hands it to
 * PreviewReport, which puts the report paper on the shared printer, paints pages through the
 * report's print and offers an Export button that goes through ExportReport. PrintSetup edits the
 * same printer, then puts the report paper back on it.
 */
#include "reports/uReports.h"

#include "core/OrderHost.h"
#include "core/uPellomarShow.h"
#include "reports/uBandReport.h"
#include "reports/uReportInvoicingSummary.h"
#include "reports/uReportOrderDetails.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

QPrinter& SelectedPrinter()
{
    // Lives as long as the program: the choice of "Print Setup..." holds for every later run.
    static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
    return *printer;
}

void ApplyReportPaper(QPrinter& printer, bool letter)
{
    // The layout's margins count: painting starts inside them, not at the paper's edge.
    printer.setFullPage(false);
    printer.setPageLayout(ReportPageLayout(letter));
}

bool ExportReport(const TBandReport& report, const QString& path, bool letter, const QString& title)
{
    // Only a ".png" suffix, in any case, picks pictures. Any other suffix, or none, writes a PDF,
    // so "week.PNG" gives pictures and "week.txt" gives a PDF.
    const bool pictures = QFileInfo(path).suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0;
    const bool done = pictures ? report.exportPng(path, letter, 150) : report.exportPdf(path, letter, title);
    if (!done)
        ShowPlainMessage(QStringLiteral("The report could not be saved to \"") + path +
                         QStringLiteral("\"."));
    return done;
}

void PreviewReport(const TBandReport& report, const QString& caption, bool letter, QWidget* parent)
{
    QPrinter& printer = SelectedPrinter();
    ApplyReportPaper(printer, letter);
    printer.setDocName(caption);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("dlgReportPreview"));
    dialog.setWindowTitle(caption);
    // The dialog asks for pages whenever it needs them, such as on opening, on zoom or on print,
    // and the report paints onto the printer it is given each time. The report is held by
    // reference, which holds because exec below returns before this function does.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&report](QPrinter* target) { report.print(*target); });
    // Export goes on the preview's own toolbar, found among its children. When no toolbar is
    // found, the preview has no Export.
    if (auto* bar = dialog.findChild<QToolBar*>()) {
        bar->addSeparator();
        QAction* exportAction = bar->addAction(QStringLiteral("Export..."));
        exportAction->setObjectName(QStringLiteral("actExportReport"));
        exportAction->setToolTip(QStringLiteral("Save the report as a PDF document or as pictures"));
        // Everything is captured by reference: report, caption, letter and the dialog all outlive
        // the modal exec below.
        QObject::connect(exportAction, &QAction::triggered, &dialog, [&] {
            const QString pdf = QStringLiteral("PDF Document (*.pdf)");
            const QString png = QStringLiteral("PNG Pictures, one per page (*.png)");
            QString filter = pdf;
            // The suggested name is the caption after its last ": ", so a caption ending in ":
            // Order Printout" suggests "Order Printout.pdf".
            QString path = QFileDialog::getSaveFileName(&dialog, QStringLiteral("Export Report"),
                                                        caption.section(QStringLiteral(": "), -1) +
                                                            QStringLiteral(".pdf"),
                                                        pdf + QStringLiteral(";;") + png, &filter);
            if (path.isEmpty())
                return;
            // A name typed without an extension takes the one of the chosen filter, so "Week 12"
            // with the PNG filter becomes "Week 12.png" and is written as pictures.
            if (QFileInfo(path).suffix().isEmpty())
                path += filter == png ? QStringLiteral(".png") : QStringLiteral(".pdf");
            ExportReport(report, path, letter, caption);
        });
    }
    // Without a window manager to maximise it the dialog would open at its small size hint: give it a
    // page-sized window and show whole pages.
    if (auto* preview = dialog.findChild<QPrintPreviewWidget*>())
        preview->setZoomMode(QPrintPreviewWidget::FitInView);
    // Up to 900 x 1000, kept within nine tenths of the screen: a 1280 x 800 screen gives 900 x
    // 720.
    const QRect screen = dialog.screen()->availableGeometry();
    dialog.resize(qMin(900, screen.width() * 9 / 10), qMin(1000, screen.height() * 9 / 10));
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    // The shared flag is up only while the dialog runs, and it comes down as soon as exec returns.
    ModalFormOpen() = true;
    dialog.exec();
    ModalFormOpen() = false;
}

// Parented to the window, so it lives as long as the window. m gives access to the window's
// settings, menus and current order.
TReportsController::TReportsController(TOrderHost& window) : QObject(&window), m(window)
{
    frmReportOrderDetails = new TfrmReportOrderDetails(m.Settings, this);
    frmReportInvoicingSummary = new TfrmReportInvoicingSummary(m.Settings, this);

    auto makeAction = [&](const char* name, const QString& text) {
        // The actions belong to the window, not to the controller.
        auto* action = new QAction(text, &m);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    // The order commands start without text; RefreshReportCaptions at the end of the constructor
    // gives them their captions.
    tbiCustomerOrderReport = makeAction("tbiCustomerOrderReport", QString());
    tbiCustomerOrderReport->setShortcut(QKeySequence::Print);
    tbiSalesReport = makeAction("tbiSalesReport", QStringLiteral("Sales Report..."));
    tbiPrintSetup = makeAction("tbiPrintSetup", QStringLiteral("Print Setup..."));
    tbiCustomerOrderReportPopup = makeAction("tbiCustomerOrderReportPopup", QString());

    // On the Orders menu after the order commands, before Exit.
    const QObjectList menus = m.tbiDeleteOrder->associatedObjects();
    // Only menus among the objects that show Delete Order are used, and only the first one found
    // gets the commands. When Delete Order is its last item, value gives nullptr, so the separator
    // and commands go at the end.
    for (QObject* object : menus) {
        auto* menu = qobject_cast<QMenu*>(object);
        if (!menu)
            continue;
        const QList<QAction*> actions = menu->actions();
        const int at = int(actions.indexOf(m.tbiDeleteOrder));
        QAction* before = actions.value(at + 1);
        menu->insertSeparator(before);
        menu->insertActions(before, {tbiCustomerOrderReport, tbiSalesReport, tbiPrintSetup});
        break;
    }
    // The pop-up order command goes just before the tree's new-order item.
    m.popupmenuCustomerTree->insertAction(m.tbiNewOrderPopup, tbiCustomerOrderReportPopup);

    btnPrintOrder = new QToolButton(m.tbMain);
    btnPrintOrder->setObjectName(QStringLiteral("btnPrintOrder"));
    btnPrintOrder->setText(QStringLiteral("Print Order"));
    m.tbMain->addWidget(btnPrintOrder);

    connect(tbiCustomerOrderReport, &QAction::triggered, this, &TReportsController::PrintSelectedOrder);
    connect(tbiCustomerOrderReportPopup, &QAction::triggered, this, &TReportsController::PrintSelectedOrder);
    connect(btnPrintOrder, &QToolButton::clicked, this, &TReportsController::PrintSelectedOrder);
    connect(tbiSalesReport, &QAction::triggered, this, &TReportsController::RunSalesReport);
    connect(tbiPrintSetup, &QAction::triggered, this, &TReportsController::PrintSetup);
    RefreshReportCaptions();
}

TReportsController::~TReportsController() = default;

void TReportsController::RefreshReportCaptions()
{
    // A title "Packing List" gives "Print this Order (Packing List)" on both actions and as the
    // button's tooltip.
    const QString caption =
        QStringLiteral("Print this Order (") + m.Settings.CustomerOrderReportTitle + QStringLiteral(")");
    tbiCustomerOrderReport->setText(caption);
    tbiCustomerOrderReportPopup->setText(caption);
    btnPrintOrder->setToolTip(caption);
}

void TReportsController::PrintSelectedOrder()
{
    if (!m.OrderSelected())
        return;
    // The builder keeps only a pointer to the order and reads it in BuildReport, so the order must
    // be set first.
    frmReportOrderDetails->SetOrder(m.CurrentOrder);
    const TBandReport report = frmReportOrderDetails->BuildReport();
    PreviewReport(report, frmReportOrderDetails->caption(), m.Settings.isLetterPaper(), &m);
}

bool TReportsController::ExportOrder(const TOrder& order, const QString& path)
{
    // The one builder is pointed at this order. PrintSelectedOrder sets its own order before
    // building, so the two can share it.
    frmReportOrderDetails->SetOrder(&order);
    const TBandReport report = frmReportOrderDetails->BuildReport();
    return ExportReport(report, path, m.Settings.isLetterPaper(), frmReportOrderDetails->caption());
}

void TReportsController::RunSalesReport()
{
    if (m.LoadedOrders.isEmpty()) {
        ShowPlainMessage(QStringLiteral("Please add an Order before running a Report."));
        return;
    }
    // The summary is built from every loaded order, with the current time passed in.
    const TBandReport report = frmReportInvoicingSummary->BuildReport(m.LoadedOrders, Now());
    PreviewReport(report, frmReportInvoicingSummary->caption(), m.Settings.isLetterPaper(), &m);
}

void TReportsController::PrintSetup()
{
    // This is the same printer the previews use, so the choice made here reaches them.
    QPrinter& printer = SelectedPrinter();
    QPrintDialog dialog(&printer, &m);
    dialog.setObjectName(QStringLiteral("dlgPrintSetup"));
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    ModalFormOpen() = true;
    dialog.exec();
    ModalFormOpen() = false;
    // The reports' own paper wins over what the dialog chose.
    ApplyReportPaper(printer, m.Settings.isLetterPaper());
}
