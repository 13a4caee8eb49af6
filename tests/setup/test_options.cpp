// The options dialog and the startup wizard on real widgets, and the rules they share.
#include "ModalScript.h"
#include "TestSupport.h"

#include "app/uMain.h"
#include "charts/uEditProcessChart.h"
#include "charts/uStateCharts.h"
#include "core/uPellomarShow.h"
#include "help/uHelp.h"
#include "mail/uEmail.h"
#include "reports/uReports.h"
#include "setup/uOptions.h"
#include "setup/uStartupWizard.h"
#include "setup/uWalkingFigure.h"
#include "transfer/uCustomerImport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

namespace {

QByteArray savedText(const TSettings& settings, const QString& file)
{
    settings.Save(file);
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

int namedStages(const TGraphicalStateChart& chart)
{
    int n = 0;
    for (const TGraphicalState* stage : chart.Stages)
        n += stage->Text.isEmpty() ? 0 : 1;
    return n;
}

void waitForPage(TfrmStartupWizard& wizard, int page)
{
    QTRY_VERIFY_WITH_TIMEOUT(!wizard.Walking(), 5000);
    QCOMPARE(wizard.Page(), page);
}

} // namespace

class TestOptions : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempProgramDir> dir;

private slots:
    void init()
    {
        InitTestEnvironment();
        dir = std::make_unique<TempProgramDir>();
        MessageBoxHook::clear();
    }
    void cleanup() { dir.reset(); }

    void numberPreview_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("preview");
        QTest::newRow("five digits") << "ABC-" << 42 << "ABC-00042";
        QTest::newRow("more digits") << "ABC-" << 123456 << "ABC-123456";
        QTest::newRow("default") << "W" << 1 << "W00001";
    }
    // The rule, and the dialog's preview following every change of either field.
    void numberPreview()
    {
        QFETCH(QString, prefix);
        QFETCH(int, number);
        QFETCH(QString, preview);
        QCOMPARE(InternalOrderNumberPreview(prefix, number), preview);
        TSettings settings;
        TfrmOptions dialog(settings);
        dialog.show();
        dialog.txtInternalOrderNoPrefix->setText(prefix);
        dialog.seInternalOrderNo->setValue(number);
        QCOMPARE(dialog.txtOrderNumberPreview->text(), preview);
        QVERIFY(!dialog.txtOrderNumberPreview->isEnabled());
    }

    void ports()
    {
        const struct
        {
            const char* text;
            int port; // 0: not a port
        } cases[] = {{"25", 25}, {" 587 ", 587}, {"465", 465}, {"65535", 65535}, {"abc", 0}, {"", 0},
                     {"0", 0},   {"65536", 0},   {"-25", 0},   {"2 5", 0},       {"25.0", 0}};
        for (const auto& c : cases)
            QCOMPARE(ParsePort(QString::fromLatin1(c.text)).value_or(0), c.port);
        QCOMPARE(PortText(587), QString("587"));
        QCOMPARE(PortText(465), QString("465"));
        QCOMPARE(PortText(0), QString("25"));
        QCOMPARE(PortText(70000), QString("25"));
    }

    void portLetters_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes stores 25") << int(mrYes);
        QTest::newRow("No stays") << int(mrNo);
    }
    void portLetters()
    {
        QFETCH(int, answer);
        TSettings settings;
        settings.account(1).SMTPPort = 587;
        const TSettings before = settings;
        TfrmOptions dialog(settings);
        dialog.show();
        dialog.txtSMTPPort->setText("smtp");
        dialog.txtUserName->setText("Anna Field");
        MessageBoxHook::queueAnswer(answer);
        dialog.elbtnSave->click();
        QCOMPARE(MessageBoxHook::lastText(), QString("You have entered an invalid SMTP Port.\r\n\r\nDo you "
                                                     "wish to accept the default Port of 25?"));
        QCOMPARE(MessageBoxHook::shown().last().icon, int(mtWarning));
        if (answer == mrYes) {
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(settings.account(1).SMTPPort, 25);
            QCOMPARE(settings.account(1).UserName, QString("Anna Field"));
        } else {
            QVERIFY(dialog.isVisible());
            QCOMPARE(dialog.txtSMTPPort->text(), QString("smtp"));
            QCOMPARE(settings.account(1).SMTPPort, 587);
            QCOMPARE(savedText(settings, dir->file("a.ini")), savedText(before, dir->file("b.ini")));
        }
    }

    // Enter in a field saves; on a focused Cancel it cancels.
    void enterKey()
    {
        for (bool onCancel : {false, true}) {
            TSettings settings;
            TfrmOptions dialog(settings);
            dialog.show();
            QVERIFY(dialog.elbtnSave->isDefault());
            dialog.pgcMain->setCurrentIndex(1);
            dialog.txtCompanyCity->setText("Cork");
            QWidget* target = onCancel ? static_cast<QWidget*>(dialog.elbtnCancel) : dialog.txtCompanyCity;
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Return);
            QVERIFY(!dialog.isVisible());
            QCOMPARE(dialog.result(), int(onCancel ? QDialog::Rejected : QDialog::Accepted));
            QCOMPARE(settings.CompanyCity, onCancel ? QString() : QString("Cork"));
        }
    }

    // Switching accounts with a bad port answered No keeps the account and what was typed in it.
    void accountSwitchKeepsTypedFields()
    {
        TSettings settings;
        TfrmOptions dialog(settings);
        dialog.show();
        dialog.txtSMTPPort->setText("x");
        dialog.txtCCEmail->setText("office@example.com");
        MessageBoxHook::queueAnswer(mrNo);
        dialog.cboEmailAccounts->setCurrentIndex(1);
        emit dialog.cboEmailAccounts->activated(1);
        QCOMPARE(dialog.ShownAccount(), 1);
        QCOMPARE(dialog.cboEmailAccounts->currentIndex(), 0);
        QCOMPARE(dialog.txtCCEmail->text(), QString("office@example.com"));
    }

    void defaultAccount()
    {
        TSettings settings;
        settings.account(1).AccountName = "Work";
        settings.account(2).AccountName = "Home";
        settings.account(2).AccountAsDefault = true; // two marked: the first one wins
        TfrmOptions dialog(settings);
        dialog.show();
        QCOMPARE(dialog.cboEmailAccounts->itemText(0), QString("Account 1 - Work (Default)"));
        QCOMPARE(dialog.cboEmailAccounts->itemText(1), QString("Account 2 - Home"));
        QCOMPARE(dialog.cboEmailAccounts->itemText(2), QString("Account 3 - "));
        QVERIFY(!dialog.AccountCopies()[1].AccountAsDefault);

        dialog.cboEmailAccounts->setCurrentIndex(1);
        emit dialog.cboEmailAccounts->activated(1);
        QCOMPARE(dialog.ShownAccount(), 2);
        QVERIFY(!dialog.chkUseEmailAccountAsDefault->isChecked());
        dialog.chkUseEmailAccountAsDefault->click();
        QCOMPARE(dialog.cboEmailAccounts->itemText(0), QString("Account 1 - Work"));
        QCOMPARE(dialog.cboEmailAccounts->itemText(1), QString("Account 2 - Home (Default)"));
        dialog.chkUseEmailAccountAsDefault->click(); // cannot be unticked
        QVERIFY(dialog.chkUseEmailAccountAsDefault->isChecked());
        dialog.elbtnSave->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!settings.account(1).AccountAsDefault);
        QVERIFY(settings.account(2).AccountAsDefault);
        QVERIFY(!settings.account(3).AccountAsDefault);
    }

    // Every field of every tab reaches its setting on Save, and a stored port of 587 stays 587.
    void saveWritesEveryTab()
    {
        TSettings settings;
        settings.account(1).SMTPPort = 587;
        TfrmOptions dialog(settings);
        dialog.show();
        QCOMPARE(dialog.txtSMTPPort->text(), QString("587"));
        dialog.cboCurrencySymbol->setCurrentText("EUR");
        dialog.cboPageSize->setCurrentIndex(0);
        dialog.chkWeeklyWebUpdateCheck->setChecked(false);
        dialog.txtCompanyCity->setText("Leeds");
        dialog.txtCustomerOrderReportTitle->setText("Delivery Note");
        dialog.chkPrintOrderPricesAndTotals->setChecked(false);
        dialog.cboSMTPSecurity->setCurrentIndex(1);
        dialog.txtSMTPLogin->setText("anna");
        dialog.elbtnSave->click();
        QCOMPARE(settings.CurrencySymbol, QString("EUR"));
        QCOMPARE(settings.Size, 0);
        QVERIFY(!settings.WeeklyCheck);
        QCOMPARE(settings.CompanyCity, QString("Leeds"));
        QCOMPARE(settings.CustomerOrderReportTitle, QString("Delivery Note"));
        QVERIFY(!settings.PrintOrderPricesAndTotals);
        QCOMPARE(settings.account(1).SMTPPort, 587);
        QCOMPARE(settings.account(1).SMTPSecurity, 1);
        QCOMPARE(settings.account(1).SMTPLogin, QString("anna"));
        QCOMPARE(dialog.cboCurrencySymbol->lineEdit()->maxLength(), 3);
        QCOMPARE(dialog.txtCompanyAddress1->maxLength(), 28);
        QCOMPARE(dialog.txtCustomerOrderReportTitle->maxLength(), 30);
        QCOMPARE(dialog.txtOrderPrintoutAdditionalText->maxLength(), 125);
    }

    void cancelKeepsEverything()
    {
        TSettings settings;
        settings.Name = "Anna Field";
        const TSettings before = settings;
        TfrmOptions dialog(settings);
        dialog.show();
        dialog.cboCurrencySymbol->setCurrentText("GBP");
        dialog.seInternalOrderNo->setValue(77);
        dialog.txtCompanyAddress1->setText("1 High Street");
        dialog.txtAccountName->setText("Changed");
        dialog.txtSMTPPort->setText("2525");
        dialog.chkUseEmailAccountAsDefault->click();
        dialog.chkGenerateInternalOrderNo->setChecked(false);
        dialog.elbtnCancel->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(savedText(settings, dir->file("a.ini")), savedText(before, dir->file("b.ini")));
    }

    void deletedLogoFile()
    {
        const QString logo = dir->file("logo.bmp");
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(logo, "BMP"));
        TSettings settings;
        settings.UseCustomCompanyLogo = true;
        settings.CustomCompanyLogoPath = logo;
        {
            TfrmOptions dialog(settings);
            dialog.show();
            QCOMPARE(MessageBoxHook::shown().size(), 0);
            QVERIFY(dialog.chkUseCustomImage->isChecked());
            QVERIFY(!dialog.imgCompanyLogo->isHidden());
            QVERIFY(dialog.lblNoCompanyLogoSelected->isHidden());
            QCOMPARE(dialog.imgCompanyLogo->pixmap().size(), QSize(40, 20));
        }
        QVERIFY(QFile::remove(logo));
        TfrmOptions dialog(settings);
        dialog.show();
        QCOMPARE(MessageBoxHook::lastText(),
                 "Cannot find image file - " + logo + "\r\n\r\nResetting to default.");
        QVERIFY(!dialog.chkUseCustomImage->isChecked());
        QVERIFY(dialog.txtCustomImagePath->text().isEmpty());
        QVERIFY(dialog.imgCompanyLogo->isHidden());
        QVERIFY(!dialog.lblNoCompanyLogoSelected->isHidden());
        dialog.elbtnSave->click();
        QVERIFY(!settings.UseCustomCompanyLogo);
        QVERIFY(settings.CustomCompanyLogoPath.isEmpty());
    }

    // "Modify" writes the template file when the editor answers OK, and only then.
    void modifyDefaultChart()
    {
        TSettings settings;
        TfrmOptions dialog(settings);
        dialog.show();
        const QString file = ChartTemplateFile();
        ModalScript cancel;
        cancel.on("frmEditProcessChart",
                  [](QDialog* d) { static_cast<TfrmEditProcessChart*>(d)->btnCancel->click(); });
        cancel.run([&] { dialog.elbtnModify->click(); });
        QVERIFY(!QFile::exists(file));
        ModalScript finish;
        finish.on("frmEditProcessChart", [](QDialog* d) {
            auto* editor = static_cast<TfrmEditProcessChart*>(d);
            editor->seNumStages->setValue(3);
            editor->btnFinish->click();
        });
        finish.run([&] { dialog.elbtnModify->click(); });
        QCOMPARE(finish.done(), 1);
        QVERIFY(QFile::exists(file));
        QCOMPARE(namedStages(dialog.DefaultChart()), 3);
        TGraphicalStateChart reread(nullptr, nullptr, false);
        reread.LoadTemplate(file);
        QCOMPARE(namedStages(reread), 3);
        dialog.elbtnCancel->click();
        QVERIFY(QFile::exists(file)); // Cancel does not undo the file
    }

    void logoFileDialogTitle()
    {
        TSettings settings;
        TfrmOptions dialog(settings);
        dialog.show();
        QCOMPARE(FileDialogTitle([&] { dialog.btnBrowseImage->click(); }),
                 QString("Choose the Company Logo for the Printout"));
        QVERIFY(dialog.isVisible());
    }

    // Tools "Startup Wizard..." beside "Options..." runs the first start's wizard again.
    void wizardFromTheMenu()
    {
        dir.reset();
        MainWindowFixture fx("[Preferences]\r\nShowTutorial=0\r\nShowTips=0\r\n");
        QVERIFY(fx.start());
        QVERIFY(fx.closedModals.isEmpty());
        QAction* wizard = fx.window->findChild<QAction*>("tbiStartupWizard");
        QVERIFY(wizard);
        QCOMPARE(wizard->text(), QString("Startup Wizard..."));
        auto* tools = qobject_cast<QMenu*>(wizard->parent());
        QVERIFY(tools);
        const QList<QAction*> actions = tools->actions();
        QCOMPARE(actions.indexOf(wizard), actions.indexOf(fx.window->findChild<QAction*>("tbiOptions")) + 1);
        wizard->trigger(); // the fixture closes it as it comes up
        QCOMPARE(fx.closedModals, QStringList{"frmStartupWizard"});
        QVERIFY(fx.window->isEnabled());
    }

    // Tools "Options...": after Save the main window shows the new printout title; the e-mail offers
    // open the same dialog.
    void mainWindowMenu()
    {
        dir.reset();
        MainWindowFixture fx(
            "[Preferences]\r\nShowTutorial=0\r\nShowTips=0\r\n[E-mail]\r\nSMTPServer1=mail.example.com\r\n"
            "YourEmail1=anna@example.com\r\nUserName1=Anna\r\n");
        QVERIFY(fx.start());
        QAction* options = fx.window->findChild<QAction*>("tbiOptions");
        QVERIFY(options);
        QVERIFY(fx.window->Mail()->OpenOptionsDialog);
        ModalScript script;
        script.on("frmOptions", [](QDialog* d) {
            auto* dialog = static_cast<TfrmOptions*>(d);
            dialog->txtCustomerOrderReportTitle->setText("Delivery Note");
            dialog->cboCurrencySymbol->setCurrentText("EUR");
            dialog->elbtnSave->click();
        });
        MessageBoxHook::clear();
        script.run([&] { options->trigger(); });
        QCOMPARE(script.done(), 1);
        QCOMPARE(MessageBoxHook::shown().size(), 0); // account 1 configured, no order selected: no question
        QCOMPARE(fx.window->Settings.CurrencySymbol, QString("EUR"));
        QVERIFY(fx.window->Reports()->tbiCustomerOrderReport->text().contains("Delivery Note"));
        QVERIFY(!ModalFormOpen());
    }

    void savedSettingsReachTheFile_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("Options, Save") << "tbiOptions";
        QTest::newRow("Options, Cancel") << "cancel";
        QTest::newRow("tip of the day") << "tbiTipOfTheDay";
        QTest::newRow("tutorial") << "tbiTutorial";
        QTest::newRow("sample orders") << "cbSampleOrders";
    }
    // What a window keeps in the settings is in the file as soon as the window closes, while the
    // program runs on: a crash or a power cut afterwards loses none of it.
    void savedSettingsReachTheFile()
    {
        QFETCH(QString, window);
        dir.reset();
        // Account 1 set up, so that no question about it comes after the window.
        MainWindowFixture fx("[Preferences]\r\nShowTutorial=0\r\nShowTips=0\r\n[E-mail]\r\nSMTPServer1=mail.example.com"
                             "\r\nYourEmail1=anna@example.com\r\nUserName1=Anna\r\n");
        QVERIFY(fx.start());
        fx.letOwnWindowsOpen();
        const QString file = fx.dir.file("PellomarBrevantaLite.ini");
        const auto stored = [&file] {
            TSettings settings;
            settings.Load(file);
            return settings;
        };
        MessageBoxHook::clear();
        if (window == "tbiOptions" || window == "cancel") {
            ModalScript script;
            script.on("frmOptions", [&window](QDialog* d) {
                auto* dialog = static_cast<TfrmOptions*>(d);
                dialog->txtCompanyAddress1->setText("1 High Street");
                dialog->txtUserEmail->setText("anna@field.example");
                (window == "cancel" ? dialog->elbtnCancel : dialog->elbtnSave)->click();
            });
            script.run([&] { fx.window->findChild<QAction*>("tbiOptions")->trigger(); });
            QCOMPARE(script.done(), 1);
            const bool saved = window != "cancel";
            QCOMPARE(stored().CompanyAddress1, saved ? QString("1 High Street") : QString());
            QCOMPARE(stored().account(1).YourEmail, QString(saved ? "anna@field.example" : "anna@example.com"));
        } else if (window == "cbSampleOrders") {
            QVERIFY(!stored().DemoEntryAdded);
            fx.window->findChild<QCheckBox*>("cbSampleOrders")->click();
            QVERIFY(fx.window->Settings.DemoEntryAdded);
            QVERIFY(stored().DemoEntryAdded);
            QCOMPARE(stored().DemoOrderID, fx.window->Settings.DemoOrderID);
            QVERIFY(stored().DemoOrderID[0] > 0);
        } else {
            const bool tips = window == "tbiTipOfTheDay";
            QVERIFY(!(tips ? stored().ShowTips : stored().ShowTutorial));
            ModalScript script;
            script.on(tips ? "frmTipOfTheDay" : "frmTutorial", [](QDialog* d) {
                auto* dialog = static_cast<THelpDialog*>(d);
                dialog->cbShowAtStart->setChecked(true);
                dialog->btnClose->click();
            });
            script.run([&] { fx.window->findChild<QAction*>(window)->trigger(); });
            QCOMPARE(script.done(), 1);
            QVERIFY(tips ? stored().ShowTips : stored().ShowTutorial);
        }
        QVERIFY2(MessageBoxHook::shown().isEmpty(), qPrintable(MessageBoxHook::lastText()));
    }

    void figureFrames()
    {
        int walked = 0;
        for (int frame = 0; frame < WalkingFigureFrames; ++frame) {
            const QImage image = WalkingFigureFrame(frame);
            QCOMPARE(image.size(), QSize(69, 121));
            walked += WalkingFigureStep(frame);
        }
        QCOMPARE(walked * 2, 56); // sixteen ticks per page
    }

    void wizardNeedsNameAndCompany()
    {
        TSettings settings;
        TfrmStartupWizard wizard(settings);
        wizard.show();
        wizard.edUserName->setText("Anna Field");
        wizard.btnNext->click();
        QCOMPARE(MessageBoxHook::lastText(), QString("You must enter a Name and Company to continue."));
        QCOMPARE(wizard.Page(), 0);
        QVERIFY(!wizard.Walking());
    }

    void wizardCancelledImportStays()
    {
        TestDatabase db;
        TSettings settings;
        settings.Name = "Anna Field";
        settings.Company = "Field Electronics";
        TfrmStartupWizard wizard(settings);
        wizard.show();
        wizard.btnNext->click();
        waitForPage(wizard, 1);
        QVERIFY(wizard.radiobtnACTImport->isVisible());
        wizard.radiobtnTextImport->setChecked(true);
        ModalScript script;
        script.on("frmCustomerImport", [](QDialog* d) { d->reject(); });
        script.run([&] { wizard.btnNext->click(); });
        QCOMPARE(script.done(), 1);
        QCOMPARE(wizard.Page(), 1);
        QVERIFY(!wizard.Walking());
        wizard.radiobtnACTImport->setChecked(true);
        ModalScript act;
        act.on("frmImportFromACT", [](QDialog* d) { d->reject(); });
        act.run([&] { wizard.btnNext->click(); });
        QCOMPARE(act.done(), 1);
        QCOMPARE(wizard.Page(), 1);
        wizard.radiobtnLeaveUntilLater->setChecked(true);
        wizard.btnNext->click();
        waitForPage(wizard, 2);
        QVERIFY(!wizard.radiobtnACTImport->isVisible());
    }

    // A stored port of 587 is offered and kept; the e-mail address typed does not change the name.
    void wizardKeepsPortAndWritesAccount()
    {
        TSettings settings;
        settings.account(1).SMTPPort = 587;
        settings.account(1).SMTPServer = "mail.example.com";
        TfrmStartupWizard wizard(settings);
        wizard.show();
        wizard.edUserName->setText("Anna Field");
        wizard.edUserCompany->setText("Field Electronics");
        for (int page = 1; page <= 3; ++page) {
            wizard.btnNext->click();
            waitForPage(wizard, page);
        }
        QCOMPARE(wizard.edSMTPPort->text(), QString("587"));
        QCOMPARE(wizard.edUserCompany->text(), QString("mail.example.com"));
        wizard.edUserName->setText("anna@example.com");
        wizard.edSMTPPort->setText("port");
        wizard.btnNext->click();
        QCOMPARE(MessageBoxHook::lastText(),
                 QString("Please enter an SMTP Port from 1 to 65535 (usually 25, 587 or 465)."));
        QCOMPARE(wizard.Page(), 3);
        QVERIFY(!wizard.Walking());
        QCOMPARE(settings.Name, QString());
        wizard.edSMTPPort->setText("587");
        wizard.btnNext->click();
        waitForPage(wizard, 4);
        QCOMPARE(wizard.btnNext->text(), QString("Finish"));
        wizard.btnNext->click();
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        QCOMPARE(settings.Name, QString("Anna Field"));
        QCOMPARE(settings.Company, QString("Field Electronics"));
        QCOMPARE(settings.account(1).YourEmail, QString("anna@example.com"));
        QCOMPARE(settings.account(1).UserName, QString("Anna Field"));
        QCOMPARE(settings.account(1).SMTPServer, QString("mail.example.com"));
        QCOMPARE(settings.account(1).SMTPPort, 587);
    }

    void wizardEnterWalksToFinish()
    {
        TSettings settings;
        settings.Name = "Anna Field";
        settings.Company = "Field Electronics";
        settings.account(1).SMTPPort = 0;
        TfrmStartupWizard wizard(settings);
        wizard.show();
        QApplication::setActiveWindow(&wizard);
        int presses = 0;
        while (wizard.isVisible() && presses < 20) {
            QTRY_VERIFY_WITH_TIMEOUT(!wizard.Walking(), 5000);
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            QTest::keyClick(focus, Qt::Key_Return);
            ++presses;
        }
        QVERIFY(!wizard.isVisible());
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        // Name to company, Next; an option on pages 2 and 3; address to server to port, Next; Finish.
        QCOMPARE(presses, 8);
        QCOMPARE(settings.account(1).SMTPPort, 25);
        QCOMPARE(settings.account(1).UserName, QString("Anna Field"));
    }

    // The first start after installation: the wizard's customer import finds the database connected
    // (its columns offered, its rows stored), and the sample orders follow as before.
    void firstStartWizardImports()
    {
        auto writeFile = [this](const QString& name, const QByteArray& text) {
            QFile file(dir->file(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        };
        writeFile("PellomarBrevantaLite.ini",
                  "[Preferences]\r\nFirstRun=1\r\nShowTutorial=0\r\nShowTips=0\r\nRegisterAct=0\r\n");
        writeFile("install.tmp", "");
        writeFile("contacts.csv", "FullName,CompanyName\r\nAnn Lee,Lee Tools\r\nBo Chen,Chen & Co\r\n");
        auto window = std::make_unique<TfrmMainPellomarAlpha>();
        auto module = std::make_unique<TdmOrders>();
        QStringList links;
        bool finished = false;
        ModalScript wizardScript;
        wizardScript.on("frmStartupWizard", [&](QDialog* d) {
            auto* wizard = static_cast<TfrmStartupWizard*>(d);
            wizard->edUserName->setText("Anna Field");
            wizard->edUserCompany->setText("Field Electronics");
            wizard->btnNext->click();
            waitForPage(*wizard, 1);
            wizard->radiobtnTextImport->setChecked(true);
            ModalScript importScript;
            importScript.on("frmCustomerImport", [&](QDialog* d) {
                auto* import = static_cast<TfrmCustomerImport*>(d);
                import->SetImportFileName(dir->file("contacts.csv"));
                import->optImportStandard->click();
                import->btnIntroductionNext->click();
                import->chkFirstRowContainsTitles->setChecked(true);
                import->btnImportStartNext->click();
                const QTreeWidgetItem* top = import->treeFieldMappings->topLevelItem(0);
                for (int i = 0; top && i < top->childCount(); ++i)
                    links << top->child(i)->text(1);
                import->btnSelectFieldMappingsNext->click();
                import->btnImport->click();
                import->btnImportFieldsFinish->click();
            });
            importScript.run([&] { wizard->btnNext->click(); });
            QCOMPARE(importScript.done(), 1);
            waitForPage(*wizard, 2);
            wizard->radiobtnLeaveUntilLater->setChecked(true);
            wizard->btnNext->click();
            waitForPage(*wizard, 3);
            wizard->btnNext->click();
            waitForPage(*wizard, 4);
            wizard->btnNext->click();
            finished = wizard->result() == QDialog::Accepted;
        });
        wizardScript.run([&] {
            window->show();
            QVERIFY(QTest::qWaitFor([&] { return window->OrdersLoadedAtStart; }, 20000));
        });
        QCOMPARE(wizardScript.done(), 1);
        QCOMPARE(links, (QStringList{"FullName", "CompanyName"}));
        QVERIFY(finished);
        QCOMPARE(window->Settings.Name, QString("Anna Field"));
        QCOMPARE(Db::count("select count(*) from Customers where FullName in ('Ann Lee', 'Bo Chen')"), 2);
        QVERIFY(window->cbSampleOrders->isChecked());
        QCOMPARE(window->LoadedOrders.size(), 3);
        for (const auto& shown : MessageBoxHook::shown())
            QVERIFY2(!shown.text.contains("Database"), qPrintable(shown.text));
        window.reset();
        module.reset();
    }

    void wizardClosedWritesNothing()
    {
        TSettings settings;
        const TSettings before = settings;
        TfrmStartupWizard wizard(settings);
        wizard.show();
        wizard.edUserName->setText("Anna Field");
        wizard.edUserCompany->setText("Field Electronics");
        wizard.btnNext->click();
        waitForPage(wizard, 1);
        wizard.close();
        QCOMPARE(savedText(settings, dir->file("a.ini")), savedText(before, dir->file("b.ini")));
    }
};

QTEST_MAIN(TestOptions)
#include "test_options.moc"
