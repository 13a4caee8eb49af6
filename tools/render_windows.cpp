// Draws the program's windows to PNG files so they can be looked at without a desktop:
// render_windows <folder> [--palette dark] [--scale 2]
// (the main window is drawn at its minimum size and wider, with the sample orders). --palette dark
// starts from the Fusion style with a dark palette, as a dark desktop theme gives; --scale 2 draws as
// on a high-DPI screen (QT_SCALE_FACTOR), the pictures at twice the pixels.
#include "PictureChecks.h"
#include "app/uMain.h"
#include "app/uSplash.h"
#include "charts/uEditProcessChart.h"
#include "charts/uStagePage.h"
#include "charts/uStateCharts.h"
#include "core/Fonts.h"
#include "core/Theme.h"
#include "core/uDatabaseTarget.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "entry/uAddASubItem.h"
#include "entry/uCompleteOrder.h"
#include "entry/uMainAddAnOrder.h"
#include "entry/uSetupProcessChart.h"
#include "help/uHelp.h"
#include "mail/uSendProgress.h"
#include "masters/uCustomerDialogs.h"
#include "masters/uExtraCustomerDetails.h"
#include "masters/uManageCustomers.h"
#include "masters/uManageProducts.h"
#include "masters/uProductDialogs.h"
#include "orders/uClasses.h"
#include "orders/uInvoicesAndPayments.h"
#include "orders/uOrderSearch.h"
#include "orders/uOrdersNotes.h"
#include "orders/uOrdersTree.h"
#include "setup/uDatabaseSettings.h"
#include "setup/uOptions.h"
#include "setup/uStartupWizard.h"
#include "support/uExceptionHandler.h"
#include "support/uFeatureRequest.h"
#include "support/uWebUpdate.h"
#include "transfer/uActLink.h"
#include "transfer/uBackupDB.h"
#include "transfer/uCustomerImport.h"
#include "transfer/uImportFromACT.h"
#include "transfer/uProductsImport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <shapefil.h>

// Renders dialogs and the main window to PNG files in a folder from fixed sample input, so their
// look can be checked without a desktop session. Options are parsed before the QApplication exists
// because the scale factor must already be in the environment when Qt starts. Most pictures go
// through one helper that shows a widget, lets pending events run, grabs it and hides it; the main
// window at its sizes and the mail progress window are grabbed directly after longer event
// processing. A temporary program folder with a settings file is prepared before the main window
// is built, and later dialogs take their settings from that window.
int main(int argc, char* argv[])
{
    QString folder = QStringLiteral(".");
    bool dark = false;
    // Any argument that is not one of the two options becomes the folder, the last one winning; an
    // option with nothing after it is taken as the folder too, so a trailing --scale names a
    // folder called --scale. For example, out --palette dark --scale 2 gives the folder out, a
    // dark palette and a scale of 2.
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        if (arg == "--palette" && i + 1 < argc)
            dark = QByteArray(argv[++i]) == "dark";
        else if (arg == "--scale" && i + 1 < argc)
            qputenv("QT_SCALE_FACTOR", argv[++i]);
        else
            folder = QString::fromLocal8Bit(arg);
    }
    // Built only after the loop, so QT_SCALE_FACTOR is already in the environment when Qt reads it
    // at start.
    QApplication app(argc, argv);
    if (dark) {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(Pictures::DarkDesktopPalette());
    }
    LoadApplicationFonts();
    app.setFont(TahomaFont(8));
    QDir().mkpath(folder);
    // As the main window does at start: its own palette, then the theme.
    UseProgramPalette();
    // The style sheet is read from the source tree; if it cannot be opened, the windows are drawn
    // without it.
    QFile theme(QStringLiteral(PELLOMAR_SOURCE_DIR "/resources/Style.plm"));
    if (theme.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(theme.readAll()));
    // Shows the widget, runs one round of pending events so it is laid out and painted, writes
    // name.png into the folder and hides it again. Because it hides, callers that click buttons on
    // the same dialog between pictures call show() first.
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
    // icons and names pair by index; only i == 2, the warning, gets Yes and No buttons, the others
    // OK.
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
    {
        // Set before THelpWindow is built, and the block scope destroys the help window right
        // after its picture.
        qputenv("PELLOMAR_SHARE_DIR", PELLOMAR_SOURCE_DIR "/resources");
        THelpWindow help;
        help.ShowPage(QStringLiteral("getting-started.html"));
        help.show();
        save(help, "help");
    }
    TfrmInvoicesAndPayments invoices;
    save(invoices, "invoices");
    TfrmBackupDB exportDialog;
    // The first tick and the status line are set by hand, so the dialog looks mid-export without
    // running one.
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
    // Set before the main window is built; the folder is removed when programDir leaves scope at
    // the end of main.
    qputenv("PELLOMAR_PROGRAM_DIR", QFile::encodeName(programDir.path()));
    {
        // The settings file sets the tutorial, tips and first-run keys to 0 and fills the
        // registration section; install.tmp is created empty. Both files are closed when the block
        // ends, before the main window exists.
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
        // none.ini is never written into the folder, so the template is loaded from a path with no
        // file.
        TGraphicalStateChart source(nullptr, nullptr, false);
        source.LoadTemplate(programDir.filePath(QStringLiteral("none.ini")));
        TfrmEditProcessChart editor;
        editor.LoadForEditing(source);
        // The count is set to 5 before Pages.at(4), the fifth page, is given its text; then the
        // third tab is made current.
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
    // Waits at most 20000 ms, 20 seconds, processing events in slices of up to 50 ms; if
    // OrdersLoadedAtStart never turns true, the pictures are taken anyway.
    while (!window.OrdersLoadedAtStart && waited.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    // The statement gives one sample customer a very long full name and company name, and
    // ReloadOrders then reads the changed rows into the window.
    Db::exec(QStringLiteral("update Customers set FullName = 'Mrs. Bartholomea Wolfeschlegelsteinhausen-"
                            "Bergerdorff (sample)', CompanyName = 'Rexmith International Trading and "
                            "Distribution Pty Ltd' where CompanyName = 'Rexmith Pty Ltd'"));
    window.ReloadOrders();
    // index(0, 0) is invalid when the model has no rows, and then nothing is selected.
    const QModelIndex row = window.findChild<QTreeView*>("treeBrevanta")->model()->index(0, 0);
    if (row.isValid())
        window.findChild<QTreeView*>("treeBrevanta")->setCurrentIndex(row);
    // Three sizes give main_WxH.png files, e.g. main_900x640.png; the window is grabbed directly,
    // not through save, so it stays shown, and ten rounds of events let it lay out at each size.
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
        // A partial company name with one round of events gives the lookup picture; the full
        // details follow for the second picture.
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
        // Two models of the same product are added with quantity 2 through the add button, then a
        // partial name is left typed in the field.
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
        // The order's chart template is loaded before step 4 is built from both earlier steps.
        step1.Order()->Chart()->LoadTemplate();
        TfrmCompleteOrder step4(step1, &step2, window.Settings);
        save(step4, "wizard_step4");
        TfrmExtraCustomerDetails details;
        details.Load(step1.Order());
        details.edCity->setText(QStringLiteral("London"));
        save(details, "extra_details");
    }
    // The customer and product windows on the sample data, and the edit flows of a stored order.
    {
        TfrmManageCustomers customers;
        customers.LoadList(QString());
        save(customers, "manage_customers");
        TfrmAddACustomer addCustomer;
        addCustomer.edFullname->setText(QStringLiteral("Ms. Olive Brennan"));
        save(addCustomer, "customer_add");
        TfrmEditACustomer editCustomer;
        // QList::value(0) gives a default-constructed row when the list is empty, so Load then
        // gets that row's default ID.
        editCustomer.Load(customers.Rows().value(0).ID);
        save(editCustomer, "customer_edit");
        TfrmManageProducts products(window.Settings.CurrencySymbol);
        products.LoadList(QString());
        save(products, "manage_products");
        TfrmAddAProduct addProduct(window.Settings.CurrencySymbol);
        addProduct.edProdBaseType->setText(QStringLiteral("Television"));
        addProduct.edUnitPrice->setText(QStringLiteral("4500.99"));
        save(addProduct, "product_add");
        TfrmEditAProduct editProduct(window.Settings.CurrencySymbol);
        editProduct.Load(products.Rows().value(0).ID);
        save(editProduct, "product_edit");
    }
    // The edit flows need a stored order; with none loaded these four pictures are skipped. All of
    // them use the first loaded order.
    if (!window.LoadedOrders.isEmpty()) {
        const TOrder& stored = *window.LoadedOrders.first();
        TfrmMainAddAnOrder basics(window.Settings);
        basics.EditMode = true;
        basics.PrepareOrderBasicsEdit(stored);
        save(basics, "edit_order_basics");
        TfrmMainAddAnOrder customer(window.Settings);
        customer.EditMode = true;
        customer.PrepareSelectCustomerEdit(stored);
        save(customer, "edit_select_customer");
        TfrmMainAddAnOrder full(window.Settings);
        full.LoadExistingOrder(stored);
        save(full, "edit_full_step1");
        // The items dialog is turned into its edit form by hand: mode, button text, title and
        // background.
        TfrmAddASubItem items(full.Order(), window.Settings.CurrencySymbol);
        items.EditMode = true;
        items.btnNext->setText(QStringLiteral("Finish"));
        items.setWindowTitle(QStringLiteral("Customer Order - Edit Order Items"));
        items.DrawBackground(QStringLiteral("Edit an existing Order: Order Items"), QStringLiteral("1 of 1"));
        save(items, "edit_ordered_items");
    }
    // Back at 900 × 640, the search text is typed into the tree's search field and the window is
    // grabbed directly, as above.
    window.resize(QSize(900, 640));
    window.OrdersTree()->Search()->edit()->setText(QStringLiteral("big"));
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    window.grab().save(QDir(folder).filePath(QStringLiteral("main_search.png")));
    {
        // The update window's three pages, filled as after a check that offers an update.
        TfrmWebUpdate update(false);
        // 3600000 ms is one hour, so the timer does not fire between these pictures; it is stopped
        // after the last one.
        update.tmrWebUpdate->setInterval(3600000);
        save(update, "webupdate_checking");
        update.lblLatestVersion->setText(QStringLiteral("2.1.1 Build 0022 - Released on 12 Mar 2004"));
        update.lblStatus->setText(QStringLiteral("A new version of Pellomar Brevanta Lite is available!"));
        update.progressBar->setValue(100);
        update.htmlCheck->setHtml(
            QStringLiteral("<p><b>Pellomar Brevanta Lite 2.1.1</b> prints packing lists "
                           "faster and sends e-mails with a smaller chart picture.</p>"));
        update.htmlCheck->show();
        update.elbtnFinish->setText(QStringLiteral("Update Now!"));
        update.elbtnFinish->setEnabled(true);
        update.elbtnUpgradeLater->setText(QStringLiteral("Update Later"));
        update.elbtnUpgradeLater->setEnabled(true);
        save(update, "webupdate_offered");
        update.pageControl->setCurrentWidget(update.tabPromptUpdate);
        update.htmlPrompt->setHtml(
            QStringLiteral("<p>The update is 1.2 MB. Click <b>Download!</b> to fetch it "
                           "now.</p>"));
        save(update, "webupdate_prompt");
        update.pageControl->setCurrentWidget(update.tabDownloadUpdate);
        // 524288 of 1258291 bytes is about 42 percent; the bar's maximum is set to the total, and
        // UpdateLabels is called only after both fields are set.
        update.BytesTotal = 1258291;
        update.BytesReceived = 524288;
        update.progressBar->setMaximum(int(update.BytesTotal));
        update.UpdateLabels();
        update.lblTransferRate->setText(QStringLiteral("51.2 KB/s"));
        update.elbtnCancelUpdate->setEnabled(true);
        save(update, "webupdate_download");
        update.tmrWebUpdate->stop();

        TfrmExceptionHandler error;
        // The report lines are joined with newlines into the memo.
        error.elmemErrorReport->setPlainText(
            ErrorReport::Lines(QStringLiteral("Access violation at address 0040A1B2."),
                               QDir(folder).filePath(QStringLiteral("PellomarBrevantaLite.ini")))
                .join('\n'));
        save(error, "error_report");

        TfrmFeatureRequest request;
        request.memoFeatureRequestText->setPlainText(
            QStringLiteral("It would help us if the sales report could be grouped by product category."));
        const QString longPath = QStringLiteral(
            "/home/ann/Documents/Pellomar/Feature requests/2026/sales report grouping sketch.png");
        // The label shows the path after ShortenAttachmentPath, not the full long path.
        request.lblAttachment->setText(ShortenAttachmentPath(longPath));
        save(request, "feature_request");
    }
    // The CSV imports' four pages on a small address book export, and the product import's first page.
    {
        const QString csv = programDir.filePath(QStringLiteral("contacts.csv"));
        QFile file(csv);
        file.open(QIODevice::WriteOnly);
        // A header and three rows separated by semicolons, with CRLF line ends, escaped non-ASCII
        // bytes, quoted fields (one with a doubled quote) and an empty phone field.
        file.write("First Name;Last Name;Company;E-mail Address;Business Phone;Notes;Name\r\n"
                   "Zo\xC3\xAB;M\xC3\xBCller;K\xC3\xB6ln Bikes GmbH;zoe@example.com;0221 555 01;\"Call "
                   "first\";Zo\xC3\xAB M\xC3\xBCller\r\n"
                   "Sean;O'Brien;O'Brien & Co;sean@example.com;01 555 0199;;Sean O'Brien\r\n"
                   "Ann;Lee;Bolt Ltd;ann@example.com;;\"12\"\" Pizza oven\";Ann Lee\r\n");
        file.close();
        TfrmCustomerImport import;
        import.SetImportFileName(csv);
        import.optImportStandard->setChecked(true);
        // Each later page is reached by clicking its Next button; show() comes before each click
        // because save hid the dialog.
        save(import, "import_customers_1");
        import.show();
        import.btnIntroductionNext->click();
        import.chkFirstRowContainsTitles->setChecked(true);
        save(import, "import_customers_2");
        import.show();
        import.btnImportStartNext->click();
        import.treeFieldMappings->setCurrentItem(import.treeFieldMappings->topLevelItem(0)->child(2));
        // The picture shows the third child of the first top-level mapping item as current.
        save(import, "import_customers_3");
        import.show();
        import.btnSelectFieldMappingsNext->click();
        import.btnImport->click();
        save(import, "import_customers_4");
        TfrmProductsImport products;
        save(products, "import_products_1");
    }
    // The options dialog, one picture per tab, and the startup wizard's five pages with the figure
    // caught mid-walk.
    {
        // A copy of the window's settings gets mail account 1 and a company address filled; the
        // window's own settings stay as they are.
        TSettings settings = window.Settings;
        settings.account(1).AccountName = QStringLiteral("I'm At Work");
        settings.account(1).SMTPServer = QStringLiteral("mail.field-electronics.example");
        settings.account(1).SMTPPort = 587;
        settings.account(1).SMTPSecurity = 1;
        settings.account(1).SMTPLogin = QStringLiteral("anna");
        settings.account(1).YourEmail = QStringLiteral("anna@field-electronics.example");
        settings.account(1).UserName = QStringLiteral("Anna Field");
        settings.CompanyAddress1 = QStringLiteral("Unit 4, Riverside Park");
        settings.CompanyCity = QStringLiteral("Leeds");
        TfrmOptions options(settings);
        const char* tabs[] = {"options_general", "options_company", "options_logo",
                              "options_email",   "options_stages",  "options_printout"};
        // Six tabs, indexes 0 to 5, one picture each; show() again since save hid the dialog.
        for (int i = 0; i < 6; ++i) {
            options.show();
            options.pgcMain->setCurrentIndex(i);
            save(options, tabs[i]);
        }
        // Name and company are cleared so the wizard starts empty, then typed into its fields.
        settings.Name.clear();
        settings.Company.clear();
        TfrmStartupWizard wizard(settings);
        wizard.show();
        QApplication::processEvents();
        wizard.edUserName->setText(QStringLiteral("Anna Field"));
        wizard.edUserCompany->setText(QStringLiteral("Field Electronics Ltd"));
        const char* pages[] = {"wizard_start_1", "wizard_start_2", "wizard_start_3", "wizard_start_4",
                               "wizard_start_5"};
        // For each page the loop waits while Walking() is true, WaitForMoreEvents blocking until
        // the next event arrives, then saves. Page 4 is the last, so the loop stops before a fifth
        // Next; after the first Next, six events are processed so the figure is caught walking,
        // giving six pictures in all.
        for (int page = 0; page < 5; ++page) {
            wizard.show();
            while (wizard.Walking())
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            save(wizard, pages[page]);
            if (page == 4)
                break;
            wizard.show();
            wizard.Next();
            if (page == 0) {
                for (int ticks = 0; ticks < 6; ++ticks)
                    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
                save(wizard, "wizard_start_walking");
                wizard.show();
            }
        }
    }
    // The ACT! import before and after a contact file of three contacts is opened.
    {
        // An ini-style file under ActStandIn::FileName with DatabaseOpen=1 is written into the
        // program folder first.
        QFile standIn(programDir.filePath(QString::fromLatin1(ActStandIn::FileName)));
        standIn.open(QIODevice::WriteOnly);
        standIn.write("[Application]\r\nDatabaseOpen=1\r\n");
        standIn.close();
        const QString dbfPath = programDir.filePath(QStringLiteral("contacts.dbf"));
        // A DBF file with one COMPANY text field, 60 wide, and three rows of the same company;
        // DBFClose writes it out before the import opens it.
        DBFHandle dbf = DBFCreate(QFile::encodeName(dbfPath).constData());
        const int company = DBFAddField(dbf, "COMPANY", FTString, 60, 0);
        for (int row = 0; row < 3; ++row)
            DBFWriteStringAttribute(dbf, row, company, "Brightwater Supplies");
        DBFClose(dbf);
        TfrmImportFromACT actImport;
        save(actImport, "import_act_1");
        actImport.OpenDatabase(QDir::toNativeSeparators(dbfPath));
        actImport.pbar1->setRange(0, 3);
        actImport.pbar1->setValue(1);
        actImport.pbar1->show();
        actImport.lblImporting->setText(QStringLiteral("Importing..."));
        save(actImport, "import_act_2");
    }
    // The database choice, on a server, and as the target of a move.
    {
        // One parsed server target feeds all three dialogs, false for the choice and true for the
        // move; the choice's result label is filled by hand, first as a success, then as a
        // refusal.
        TDatabaseTarget server = DatabaseTargets::FromUrl(
            QStringLiteral("postgresql://office@orders.field-electronics.example:5432/pellomar?sslmode=verify-full&"
                           "sslrootcert=/etc/ssl/field-electronics/office-ca.crt"));
        TfrmDatabase choice(server, false);
        choice.lblTestResult->setText(
            QStringLiteral("Connected: PostgreSQL 15.18 answers for the database pellomar on "
                           "orders.field-electronics.example:5432 over an encrypted link, its certificate "
                           "verified."));
        save(choice, "database_choice");
        choice.lblTestResult->setText(
            QStringLiteral("Could not connect to the database pellomar on orders.field-electronics.example:5432: "
                           "The server's certificate could not be verified, as it is not made out for the name "
                           "orders.field-electronics.example."));
        save(choice, "database_choice_refused");
        TfrmDatabase move(server, true);
        save(move, "database_move");
    }
    // The "E-mailing..." window over a session that a silent local server holds; cancelled once drawn.
    {
        // The server listens on loopback on a port the system picks but never answers, so the
        // session waits; 700 ms later the timer grabs the active modal dialog, if there is one,
        // and cancels the client.
        QTcpServer silent;
        silent.listen(QHostAddress::LocalHost);
        TSmtpClient client;
        TSmtpServer server;
        server.Host = QStringLiteral("127.0.0.1");
        server.Port = silent.serverPort();
        QTimer::singleShot(700, [&] {
            if (auto* progress = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                progress->grab().save(QDir(folder).filePath(QStringLiteral("mail_progress.png")));
                client.Cancel();
            }
        });
        RunSmtpSession(&window, client, [&] { return client.TestLogin(server); });
    }
    window.close();
    return 0;
}
