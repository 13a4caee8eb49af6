// The main window's start-up sequence: theme, write test, database link, first-start wizard, tutorial
// and tips, the weekly update check, then the orders.
#include "app/uMain.h"

#include "core/IniFile.h"
#include "core/ProgramDir.h"
#include "core/StartupClock.h"
#include "core/Theme.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "help/uHelp.h"
#include "help/uHelpCommands.h"
#include "orders/uOrderDetails.h"
#include "orders/uOrdersTree.h"
#include "setup/uDatabaseSettings.h"
#include "setup/uStartupWizard.h"
#include "support/uSupportCommands.h"
#include "transfer/uActCommands.h"

#include <QCheckBox>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <cstdio>
#include <utility>

void TfrmMainPellomarAlpha::loadTheme()
{
    UseProgramPalette();
    try {
        QFile theme(ProgramDir::file(ProgramFiles::Theme));
        if (!theme.open(QIODevice::ReadOnly))
            throw std::runtime_error("theme missing");
        qApp->setStyleSheet(QString::fromUtf8(theme.readAll()));
    } catch (...) {
        ShowPlainMessage(QStringLiteral("An Error occurred while trying to load the Pellomar Theme file."));
    }
}

void TfrmMainPellomarAlpha::writeTest()
{
    IniFile test(ProgramDir::file(ProgramFiles::WriteTest));
    test.load();
    test.writeString(QStringLiteral("Test"), QStringLiteral("Test"), QStringLiteral("Test"));
    // The probe is only a question: once answered it leaves nothing in the user's folder.
    QString reason;
    if (test.save(&reason)) {
        QFile::remove(ProgramDir::file(ProgramFiles::WriteTest));
    } else {
        ++WriteTestWarnings;
        m_startupErrors << QStringLiteral(
                               "Pellomar Brevanta Lite cannot save anything in its data folder:\r\n%1\r\n\r\n%2"
                               "\r\n\r\nYour orders, settings and backups are kept there, so changes may be "
                               "lost. Give your user account permission to write to this folder, then start the "
                               "program again.")
                               .arg(QDir::toNativeSeparators(ProgramDir::path()), reason);
    }
}

void TfrmMainPellomarAlpha::connectDatabase()
{
    if (std::exchange(m_databaseLinkMade, true))
        return;
    if (!dmOrders || !DatabaseChoice::ConnectAtStart(*dmOrders))
        m_startupErrors << QStringLiteral(
            "An Error occurred while Pellomar was initialising the Database Link.");
}

void TfrmMainPellomarAlpha::StartupSequence()
{
    if (TerminationRequested())
        return;
    Checkpoint(8);
    loadTheme();
    Checkpoint(9);
    writeTest();
    Checkpoint(10);
    OrderDetails()->SizeSummaryBox();
    RefreshDetails();
    Checkpoint(11);

    if (QFileInfo::exists(ProgramDir::file(ProgramFiles::Settings))) {
        Checkpoint(12);
        FirstStartAfterInstall = false;
        const QString marker = ProgramDir::file(ProgramFiles::InstallMarker);
        if (QFileInfo::exists(marker)) {
            Checkpoint(13);
            FirstStartAfterInstall = true;
            QFile::remove(marker);
            Checkpoint(14);
            if (Settings.Name.isEmpty() || Settings.Company.isEmpty() || Settings.FirstRun) {
                Checkpoint(15);
                Settings.FirstRun = false;
                // Its import pages read the column lists and store customers and products.
                connectDatabase();
                RunStartupWizard(Settings, this);
                // Its imports may store on connections of their own: the orders are read anew.
                Db::DropEarlyRows();
                Checkpoint(16);
                // The currency symbol stays the desktop's until the options choose one; the paper
                // follows the desktop's currency.
                Settings.Size = Regional::current().CurrencySymbol == QLatin1String("$") ? 1 : 0;
                Checkpoint(17);
                SaveSettings();
            }
        }
    }
    Checkpoint(18);
    if (Settings.RegisterAct) {
        Settings.RegisterAct = false;
        RegisterActLinkAtStart();
    }
    Checkpoint(35);

    Checkpoint(36);
    if (!StartupDone) {
        Checkpoint(37);
        connectDatabase();
        Checkpoint(38);
        createCharts();
        Checkpoint(39);
        m_tree->treeBrevanta->header()->setFixedHeight(0);
        m_tree->treeBrevanta->header()->setSectionsMovable(false);
        Checkpoint(40);
        ArrangeChartArea();
        StartupDone = true;
        Checkpoint(41);
    }

    Checkpoint(42);
    DrawTitleAndLines();
    ArrangeChartArea();
    RepaintChartArea();
    cbSampleOrders->setChecked(Settings.DemoEntryAdded);
    showStartupErrors();
    Checkpoint(43);

    showTutorialAndTips();
    if (TerminationRequested())
        return;
    Checkpoint(44);
    RunWeeklyUpdateCheck(*this);
    if (TerminationRequested())
        return;
    Checkpoint(45);

    if (FirstStartAfterInstall && !cbSampleOrders->isChecked()) {
        FirstStartAfterInstall = false;
        cbSampleOrders->setChecked(true);
        ToggleSampleOrders();
    }
    tmrLoadOrders->start();
    Checkpoint(46);
    panActiveInformation->Start();
    Checkpoint(47);
    if (!m_arguments.isEmpty() && m_arguments.first() == QLatin1String("actorder"))
        PendingActOrder = true;
    ModalFormOpen() = false;
    Checkpoint(48);
}

void TfrmMainPellomarAlpha::showStartupErrors()
{
    if (m_startupErrors.isEmpty())
        return;
    // The warnings of the write test and the database link wait until the window is drawn, so they
    // do not sit over a blank window.
    DrawUserAndEmail();
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const QStringList errors = std::exchange(m_startupErrors, {});
    for (const QString& text : errors)
        ShowMessageBox(text, mtError, mbOK);
}

void TfrmMainPellomarAlpha::showTutorialAndTips()
{
    if (Settings.ShowTutorial)
        RunTutorial(*this);
    if (Settings.ShowTips)
        RunTipOfTheDay(*this);
}

void TfrmMainPellomarAlpha::onLoadOrdersTimer()
{
    tmrLoadOrders->stop();
    elbtnConnect->click();
    if (PendingActOrder)
        tmrNewOrderFromACT->start();
}

void TfrmMainPellomarAlpha::onConnectClicked()
{
    elbtnConnect->hide();
    DrawUserAndEmail();
    // The window is drawn once, with the loading panel, as the orders start to load.
    ReloadOrders();
    OrdersLoadedAtStart = true;
    if (StartupClock::quitAfterLoad()) {
        // A selection in the middle of the list shows what choosing an order costs at this size.
        QTreeView* tree = m_tree->treeBrevanta;
        const QModelIndex row = tree->model()->index(tree->model()->rowCount() / 2, 0);
        if (row.isValid()) {
            const qint64 before = StartupClock::elapsedNs();
            tree->setCurrentIndex(row);
            StartupClock::mark("order selected");
            StartupClock::note(QStringLiteral("selecting an order took %1 ms")
                                   .arg((StartupClock::elapsedNs() - before) / 1e6, 0, 'f', 1));
        }
        std::fputs(qPrintable(StartupClock::report()), stderr);
        close();
    }
}
