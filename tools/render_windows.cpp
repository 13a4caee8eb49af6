// Draws the program's windows to PNG files so they can be looked at without a desktop:
// render_windows <folder>
// (the main window is drawn at its minimum size and wider, with the sample orders)
#include "charts/uEditProcessChart.h"
#include "charts/uSetupProcessChart.h"
#include "charts/uStagePage.h"
#include "charts/uStateCharts.h"
#include "core/Fonts.h"
#include "core/uMain.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "core/uSplash.h"
#include "entry/uAddASubItem.h"
#include "entry/uCompleteOrder.h"
#include "entry/uMainAddAnOrder.h"
#include "help/uHelp.h"
#include "masters/uExtraCustomerDetails.h"
#include "orders/uClasses.h"
#include "orders/uInvoicesAndPayments.h"
#include "orders/uOrdersNotes.h"
#include "transfer/uBackupDB.h"
#include "transfer/uCustomerImport.h"
#include "transfer/uProductsImport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    LoadApplicationFonts();
    app.setFont(TahomaFont(8));
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);
    QFile theme(QStringLiteral(PELLOMAR_SOURCE_DIR "/resources/Style.plm"));
    if (theme.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(theme.readAll()));
    auto save = [&](QWidget& w, const char* name) {
        w.show();
        QApplication::processEvents();
        w.grab().save(QDir(folder).filePath(QString::fromLatin1(name) + ".png"));
        w.hide();
    };
    TfrmSplash splash;
    save(splash, "splash");
    const TMsgIcon icons[] = {mtInformation, mtConfirmation, mtWarning, mtError};
    const char* names[] = {"message_information", "message_confirmation", "message_warning", "message_error"};
    for (int i = 0; i < 4; ++i) {
        TfrmPellomarShow box;
        box.setText(
            QStringLiteral("Are you sure you want to Delete the Complete Order from Mr. Graham Whitcombe "
                           "(sample), Big Import Co.?"));
        box.setButtons(i == 2 ? mbYesNo : mbOK);
        box.drawIcon(icons[i]);
        save(box, names[i]);
    }
    TfrmPellomarShow plain;
    plain.setText(QStringLiteral("Please select an Order first."));
    save(plain, "message_plain");
    bool on = true;
    TfrmTutorial tutorial(on);
    save(tutorial, "tutorial");
    TfrmTipOfTheDay tips(on);
    save(tips, "tips");
    TfrmAbout about;
    save(about, "about");
    TfrmInvoicesAndPayments invoices;
    save(invoices, "invoices");
    TfrmBackupDB exportDialog;
    exportDialog.imgTick[0]->show();
    exportDialog.lblStatus->setText(QStringLiteral("Exporting your Customers..."));
    save(exportDialog, "export");
    TfrmOrdersNotes notes(0);
    notes.CustomerOrderNo = QStringLiteral("P-2004-345");
    notes.memoNotes->setPlainText(QStringLiteral("Deliver to the side entrance; call ahead."));
    save(notes, "notes");

    // The main window with the sample orders and one long-named customer, at its minimum size and
    // wider, with an order selected.
    QTemporaryDir programDir;
    qputenv("PELLOMAR_PROGRAM_DIR", QFile::encodeName(programDir.path()));
    {
        QFile settings(programDir.filePath(QStringLiteral("PellomarBrevantaLite.ini")));
        settings.open(QIODevice::WriteOnly);
        settings.write("[Preferences]\r\nShowTutorial=0\r\nShowTips=0\r\nFirstRun=0\r\n"
                       "[Registration]\r\nName=Anna Field\r\nCompany=Field Electronics Ltd\r\n");
        QFile marker(programDir.filePath(QStringLiteral("install.tmp")));
        marker.open(QIODevice::WriteOnly);
    }
    QFile::copy(QStringLiteral(PELLOMAR_SOURCE_DIR "/resources/Style.plm"),
                programDir.filePath(QStringLiteral("Style.plm")));
    // The chart editor on the built-in stages, five of them, on the third page; the wizard's stage
    // step for a new order (no template: the built-in stages) and in edit mode.
    {
        TGraphicalStateChart source(nullptr, nullptr, false);
        source.LoadTemplate(programDir.filePath(QStringLiteral("none.ini")));
        TfrmEditProcessChart editor;
        editor.LoadForEditing(source);
        editor.seNumStages->setValue(5);
        editor.StagePages->Pages.at(4)->ed->setText(QStringLiteral("Invoice and follow up payment"));
        editor.pcMain->setCurrentIndex(2);
        save(editor, "chart_editor");
        TAddOrder holder;
        TfrmSetupProcessChartStages setup(holder.Order(), false);
        save(setup, "setup_chart_stages");
        TfrmSetupProcessChartStages edit(holder.Order(), true);
        save(edit, "setup_chart_stages_edit");
    }
    MessageBoxHook::setCapture(true);
    TfrmMainPellomarAlpha window(QStringList{});
    TdmOrders module;
    window.show();
    QElapsedTimer waited;
    waited.start();
    while (!window.OrdersLoadedAtStart && waited.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    Db::exec(QStringLiteral("update Customers set FullName = 'Mrs. Bartholomea Wolfeschlegelsteinhausen-"
                            "Bergerdorff (sample)', CompanyName = 'Rexmith International Trading and "
                            "Distribution Pty Ltd' where CompanyName = 'Rexmith Pty Ltd'"));
    window.ReloadOrders();
    if (QTreeWidgetItem* row = window.treeBrevanta->topLevelItem(0))
        window.treeBrevanta->setCurrentItem(row);
    for (const QSize size : {window.minimumSize(), QSize(900, 640), QSize(1200, 760)}) {
        window.resize(size);
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
        window.grab().save(
            QDir(folder).filePath(QStringLiteral("main_%1x%2.png").arg(size.width()).arg(size.height())));
    }
    // The new order wizard's steps on the sample data.
    {
        TfrmMainAddAnOrder step1(window.Settings);
        step1.show();
        step1.edCompany->setText(QStringLiteral("Big"));
        QApplication::processEvents();
        save(step1, "wizard_step1_lookup");
        step1.edCompany->setText(QStringLiteral("Big Import Co."));
        step1.edFullName->setText(QStringLiteral("Mr. Graham Whitcombe (sample)"));
        step1.edSalutation->setText(QStringLiteral("Graham"));
        step1.edEmailAddress->setText(QStringLiteral("graham.whitcombe@bigimport.example.com"));
        step1.edCustomersOrderNumber->setText(QStringLiteral("P-2004-777"));
        step1.edCustomersOrderNumber->setFocus();
        QApplication::processEvents();
        save(step1, "wizard_step1");
        TfrmAddASubItem step2(step1.Order(), window.Settings.CurrencySymbol);
        step2.show();
        for (const auto& entry :
             {std::make_pair("Panasonic PKX-400", "399"), std::make_pair("Sony DP-550", "199")}) {
            step2.edProductName->setText(QStringLiteral("Television"));
            step2.edProductModel->setText(QString::fromLatin1(entry.first));
            step2.edProductPrice->setText(QString::fromLatin1(entry.second));
            step2.edProductQuantity->setText(QStringLiteral("2"));
            step2.elbtnAddNewSubitem->click();
        }
        step2.edProductName->setText(QStringLiteral("Tele"));
        QApplication::processEvents();
        save(step2, "wizard_step2");
        step1.Order()->Chart()->LoadTemplate();
        TfrmCompleteOrder step4(step1, &step2, window.Settings);
        save(step4, "wizard_step4");
        TfrmExtraCustomerDetails details;
        details.Load(step1.Order());
        details.edCity->setText(QStringLiteral("London"));
        save(details, "extra_details");
    }
    // The CSV imports' four pages on a small address book export, and the product import's first page.
    {
        const QString csv = programDir.filePath(QStringLiteral("contacts.csv"));
        QFile file(csv);
        file.open(QIODevice::WriteOnly);
        file.write("First Name;Last Name;Company;E-mail Address;Business Phone;Notes;Name\r\n"
                   "Zo\xC3\xAB;M\xC3\xBCller;K\xC3\xB6ln Bikes GmbH;zoe@example.com;0221 555 01;\"Call "
                   "first\";Zo\xC3\xAB M\xC3\xBCller\r\n"
                   "Sean;O'Brien;O'Brien & Co;sean@example.com;01 555 0199;;Sean O'Brien\r\n"
                   "Ann;Lee;Bolt Ltd;ann@example.com;;\"12\"\" Pizza oven\";Ann Lee\r\n");
        file.close();
        TfrmCustomerImport import;
        import.SetImportFileName(csv);
        import.optImportStandard->setChecked(true);
        save(import, "import_customers_1");
        import.show();
        import.btnIntroductionNext->click();
        import.chkFirstRowContainsTitles->setChecked(true);
        save(import, "import_customers_2");
        import.show();
        import.btnImportStartNext->click();
        import.treeFieldMappings->setCurrentItem(import.treeFieldMappings->topLevelItem(0)->child(2));
        save(import, "import_customers_3");
        import.show();
        import.btnSelectFieldMappingsNext->click();
        import.btnImport->click();
        save(import, "import_customers_4");
        TfrmProductsImport products;
        save(products, "import_products_1");
    }
    window.close();
    return 0;
}
