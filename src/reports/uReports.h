#pragma once

#include <QObject>
#include <QString>

class QAction;
class QPrinter;
class QToolButton;
class QWidget;
class TBandReport;
class TOrderHost;
class TfrmReportInvoicingSummary;
class TfrmReportOrderDetails;
class TOrder;

// The printer the reports use: the one chosen last in "Print Setup...", else the system's default.
QPrinter& SelectedPrinter();
// Puts the reports' paper (Letter or A4, portrait, 10 mm margins) on the printer.
void ApplyReportPaper(QPrinter& printer, bool letter);

// Shows a report in the print preview, modal and maximised; the preview prints and exports it.
void PreviewReport(const TBandReport& report, const QString& caption, bool letter, QWidget* parent);
// Writes the report as PDF, or as PNG pictures (one per page) when the name ends in ".png"; shows a
// message and answers false when the file cannot be written.
bool ExportReport(const TBandReport& report, const QString& path, bool letter, const QString& title);

// The report commands of the main window: the order printout, the sales overview and the printer
// set-up, on the Orders menu, the tree's pop-up menu and the toolbar.
class TReportsController : public QObject
{
    Q_OBJECT
public:
    explicit TReportsController(TOrderHost& window);
    ~TReportsController() override;

    QAction* tbiCustomerOrderReport;
    QAction* tbiCustomerOrderReportPopup;
    QAction* tbiSalesReport;
    QAction* tbiPrintSetup;
    QToolButton* btnPrintOrder;
    TfrmReportOrderDetails* frmReportOrderDetails;
    TfrmReportInvoicingSummary* frmReportInvoicingSummary;

    // "Print this Order (<title>)" on the commands; at start and after the options change.
    void RefreshReportCaptions();
    void PrintSelectedOrder();
    // The order's printout written as the preview's Export writes it; false after saying why not.
    bool ExportOrder(const TOrder& order, const QString& path);
    void RunSalesReport();
    void PrintSetup();

private:
    TOrderHost& m;
};
