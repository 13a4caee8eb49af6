#include "TestSupport.h"

#include "app/uMain.h"
#include "core/ImageView.h"
#include "core/IniFile.h"
#include "core/Mnemonics.h"
#include "core/SingleInstance.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QSqlRecord>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>
#include <unistd.h>

namespace {

QString appBinary()
{
    return qEnvironmentVariable("PELLOMAR_APP_BINARY");
}

// The real program on a program directory, its message boxes printed instead of shown.
struct ProgramRun
{
    QTemporaryDir binDir;
    QProcess process;
    ProgramRun(const QString& programDir, const QStringList& args, bool asNobody = false)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PELLOMAR_PROGRAM_DIR", programDir);
        env.insert("PELLOMAR_MESSAGES_TO_STDERR", "1");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        if (asNobody) {
            process.start("setpriv",
                          QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", appBinary()} +
                              args);
        } else {
            process.start(appBinary(), args);
        }
    }
    ~ProgramRun()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
    QString errors() { return QString::fromLocal8Bit(process.readAllStandardError()); }
};

const QByteArray kQuietStart = "[Preferences]\r\nShowTutorial=0\r\nShowTips=0\r\n";

bool writeQuietSettings(const TempProgramDir& dir)
{
    QFile ini(dir.file("PellomarBrevantaLite.ini"));
    return ini.open(QIODevice::WriteOnly) && ini.write(kQuietStart) == kQuietStart.size();
}

bool waitForInstance()
{
    return QTest::qWaitFor([] { return SingleInstance::isRunning(); }, 10000);
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        InitTestEnvironment();
        QVERIFY2(QFile::exists(appBinary()), "PELLOMAR_APP_BINARY must name the built program");
    }
    void init() { MessageBoxHook::clear(); }

    // No settings file, no marker: the database is created, the tutorial and tips are shown (both on by
    // default), and the close writes every key with its default.
    void firstStartCreatesDatabaseAndSettings()
    {
        MainWindowFixture f{QByteArray()};
        QVERIFY(f.start());
        QVERIFY(OnServer() || QFile::exists(f.dir.file("PellomarBrevantaLite.mdb")));
        QVERIFY(HasTable("Brevanta"));
        QCOMPARE(f.closedModals, QStringList({"frmTutorial", "frmTipOfTheDay"}));
        QCOMPARE(f.window->windowTitle(), QString("Pellomar Brevanta Lite 2.1.0 Beta"));
        QVERIFY(!f.window->cbSampleOrders->isChecked()); // no marker: no samples
        QCOMPARE(f.window->LoadedOrders.size(), 0);
        QVERIFY(!QFile::exists(f.dir.file("test.ini"))); // the write test leaves nothing behind
        f.window->close();

        IniFile ini(f.dir.file("PellomarBrevantaLite.ini"));
        ini.load();
        TSettings defaults;
        QCOMPARE(ini.readString("Order Settings", "InternalOrderPrefix", ""), QString("W"));
        QCOMPARE(ini.readString("E-mail", "AccountAsDefault1", ""), QString("1"));
        QCOMPARE(ini.readString("E-mail", "AccountAsDefault2", ""), QString("0"));
        QCOMPARE(ini.readString("Preferences", "CustomerOrderReportTitle", ""), QString("Packing List"));
        QCOMPARE(ini.readInteger("WebUpdate", "LastWeeklyCheck", -1), defaults.LastWeeklyCheck);
        QCOMPARE(ini.sectionKeys("E-mail").size(), 21 + 6);
        QCOMPARE(ini.sectionKeys("Preferences").size(), 20);
        QVERIFY(ini.contains("Position", "Left"));
    }

    // A settings file that cannot be written (a folder in its place): every save says so, the user is
    // told once (not again at the close), and nothing is put in the folder's place.
    void failedSettingsSaveIsToldOnce()
    {
        MainWindowFixture f;
        QVERIFY(f.start());
        const QString ini = f.dir.file("PellomarBrevantaLite.ini");
        QVERIFY(QFile::remove(ini));
        QVERIFY(QDir().mkpath(ini + "/inside"));
        MessageBoxHook::clear();
        QVERIFY(!f.window->SaveSettings());
        QVERIFY(!f.window->SaveSettings());
        f.window->close();
        int told = 0;
        for (const auto& shown : MessageBoxHook::shown())
            told += shown.text.startsWith("Pellomar Brevanta Lite could not save its settings:");
        QCOMPARE(told, 1);
        QCOMPARE(MessageBoxHook::shown().size(), 1);
        QVERIFY(QFileInfo(ini + "/inside").isDir());
    }

    // With the installer's marker the first start adds the sample orders, sets the currency from the
    // regional settings and removes the marker; the startup wizard comes first.
    void firstStartAfterInstallationAddsSamples()
    {
        MainWindowFixture f("[Preferences]\r\nFirstRun=1\r\nShowTutorial=0\r\nShowTips=0\r\n", true);
        QVERIFY(f.start());
        QCOMPARE(f.closedModals, QStringList({"frmStartupWizard"}));
        QVERIFY(!QFile::exists(f.dir.file("install.tmp")));
        QVERIFY(f.window->cbSampleOrders->isChecked());
        QVERIFY(f.window->Settings.DemoEntryAdded);
        QVERIFY(!f.window->Settings.FirstRun);
        QCOMPARE(f.window->LoadedOrders.size(), 3);
        QCOMPARE(f.window->findChild<QTreeView*>("treeBrevanta")->model()->rowCount(), 3);
    }

    void debugCheckpoints()
    {
        MainWindowFixture f("[Preferences]\r\nShowTutorial=0\r\nShowTips=0\r\nPellomarDebugMode=1\r\n");
        QVERIFY(f.start());
        QStringList shown;
        for (const auto& s : MessageBoxHook::shown())
            if (s.standard)
                shown << s.text;
        QCOMPARE(shown.first(), QString("Pellomar Debug Checkpoint - #1"));
        QVERIFY(shown.contains("Pellomar Debug Checkpoint - #37"));
        QCOMPARE(shown.last(), QString("Pellomar Debug Checkpoint - #48"));
    }

    void copyDataHandler()
    {
        MainWindowFixture f(kQuietStart);
        QVERIFY(f.start());
        f.window->hide();
        QCOMPARE(f.window->HandleCopyData(""), 0);
        QVERIFY(!f.window->isVisible());
        ModalFormOpen() = true;
        QCOMPARE(f.window->HandleCopyData("showpellomar"), 22);
        QVERIFY(!f.window->isVisible()); // a dialog is open: nothing happens behind it
        ModalFormOpen() = false;
        QCOMPARE(f.window->HandleCopyData("something"), 22);
        QVERIFY(!f.window->isVisible());
        QCOMPARE(f.window->HandleCopyData("showpellomar"), 22);
        QVERIFY(f.window->isVisible());
        QCOMPARE(f.window->HandleCopyData("actorder"), 22);
        QVERIFY(f.window->tmrNewOrderFromACT->isActive());
    }

    void todayBoxFollowsTheDate()
    {
        MainWindowFixture f(kQuietStart);
        QVERIFY(f.start());
        QVERIFY(f.window->tmrTodayUpdate->isActive());
        QCOMPARE(f.window->tmrTodayUpdate->interval(), 300000);
        const QImage before = f.window->imgToday->Bitmap().copy();
        SetNowOverride(Now() + 1);
        f.window->TodayTimerTick();
        SetNowOverride(0);
        QVERIFY(f.window->imgToday->Bitmap() != before);
        QCOMPARE(WholeDays(f.window->TodayShownAt), WholeDays(Now()) + 1);
    }

    // A second start forwards its word or shows the notice and ends; "ignore" starts a full instance.
    void secondInstance()
    {
        TempProgramDir dir;
        QVERIFY(writeQuietSettings(dir));
        ProgramRun first(dir.path(), {});
        QVERIFY(waitForInstance());
        QCOMPARE(SingleInstance::forwardWord("showpellomar"), 22);
        QCOMPARE(SingleInstance::forwardWord(""), 0);

        for (const QString& word : {QString(), QString("ACTORDER")}) {
            ProgramRun second(dir.path(), word.isEmpty() ? QStringList() : QStringList{word});
            QVERIFY(second.process.waitForFinished(10000));
            QCOMPARE(second.process.exitCode(), 0);
            QVERIFY2(second.errors().contains(
                         "MESSAGE: There is another instance of Pellomar already running.\\n\\n"
                         "This instance of Pellomar will now exit."),
                     qPrintable(word));
        }
        {
            // A word the program does not know ends it before any window or notice.
            ProgramRun unknown(dir.path(), {"nonsense"});
            QVERIFY(unknown.process.waitForFinished(10000));
            QCOMPARE(unknown.process.exitCode(), 2);
            QVERIFY(!unknown.errors().contains("another instance"));
        }
        {
            ProgramRun forwarded(dir.path(), {"showpellomar"});
            QVERIFY(forwarded.process.waitForFinished(10000));
            QVERIFY(!forwarded.errors().contains("another instance"));
        }
        ProgramRun ignoring(dir.path(), {"iGnOrE"});
        QVERIFY(!ignoring.process.waitForFinished(2500)); // still running: a full second instance
        QCOMPARE(first.process.state(), QProcess::Running);
    }

    // Two programs started at the same moment on one program directory: exactly one runs, the other
    // shows the notice and ends, whichever of them got there first.
    void simultaneousStartsLeaveOneInstance()
    {
        for (int round = 0; round < 3; ++round) {
            TempProgramDir dir;
            QVERIFY(writeQuietSettings(dir));
            ProgramRun a(dir.path(), {});
            ProgramRun b(dir.path(), {});
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return a.process.state() == QProcess::NotRunning ||
                           b.process.state() == QProcess::NotRunning;
                },
                30000));
            QTest::qWait(1500);
            ProgramRun& ended = a.process.state() == QProcess::NotRunning ? a : b;
            ProgramRun& running = &ended == &a ? b : a;
            QCOMPARE(running.process.state(), QProcess::Running);
            QCOMPARE(ended.process.exitCode(), 0);
            QVERIFY(ended.errors().contains("There is another instance of Pellomar already running."));
            QVERIFY(SingleInstance::isRunning());
        }
    }

    // SIGTERM closes through the close handler: the settings are written.
    void terminationSavesSettings()
    {
        TempProgramDir dir;
        QVERIFY(writeQuietSettings(dir));
        ProgramRun run(dir.path(), {});
        QVERIFY(waitForInstance());
        QTest::qWait(300);
        run.process.terminate();
        QVERIFY(run.process.waitForFinished(10000));
        IniFile saved(dir.file("PellomarBrevantaLite.ini"));
        saved.load();
        QVERIFY(saved.contains("Preferences", "OrderPrintoutAdditionalText"));
        QVERIFY(saved.contains("Position", "Width"));
    }

    // An instance started with IGNORE beside a running one neither takes over nor removes its channel:
    // after it ends, a plain start still finds the first one.
    void ignoringInstanceLeavesTheChannelAlone()
    {
        TempProgramDir dir;
        QVERIFY(writeQuietSettings(dir));
        ProgramRun first(dir.path(), {});
        QVERIFY(waitForInstance());
        {
            ProgramRun ignoring(dir.path(), {"IGNORE"});
            QVERIFY(!ignoring.process.waitForFinished(2500));
            ignoring.process.terminate();
            QVERIFY(ignoring.process.waitForFinished(10000));
        }
        QVERIFY(SingleInstance::isRunning());
        ProgramRun third(dir.path(), {});
        QVERIFY(third.process.waitForFinished(10000));
        QVERIFY(third.errors().contains("There is another instance of Pellomar already running."));
        QCOMPARE(first.process.state(), QProcess::Running);
    }

    // A termination request while a start-up window is open ends the program: no later window opens,
    // the settings are written and the channel is free for the next start.
    void terminationDuringStartupWindow()
    {
        TempProgramDir dir;
        QFile ini(dir.file("PellomarBrevantaLite.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Preferences]\r\nShowTutorial=1\r\nShowTips=1\r\n");
        ini.close();
        ProgramRun run(dir.path(), {});
        QString errors;
        QVERIFY(QTest::qWaitFor(
            [&] {
                errors += run.errors();
                return errors.contains("FORM: frmTutorial");
            },
            10000));
        run.process.terminate();
        QVERIFY(run.process.waitForFinished(10000));
        errors += run.errors();
        QVERIFY2(!errors.contains("frmTipOfTheDay"), qPrintable(errors));
        QVERIFY(!SingleInstance::isRunning());
        IniFile saved(dir.file("PellomarBrevantaLite.ini"));
        saved.load();
        QVERIFY(saved.contains("Position", "Width"));
        QVERIFY(saved.contains("Preferences", "OrderPrintoutAdditionalText"));
    }

    // Each menu once, in the order users know; the list windows' commands first in their menus.
    void menuBarOrder()
    {
        MainWindowFixture f;
        QStringList titles;
        for (QAction* a : f.window->menuBar()->actions())
            titles << a->text().remove('&');
        QCOMPARE(titles, QStringList({"Orders", "Customers", "Products", "Database", "Tools", "Help"}));
        auto* customers = f.window->menuBar()->findChild<QMenu*>("menuCustomers");
        QVERIFY(customers);
        QCOMPARE(customers->actions().value(0)->text(), QString("Manage Customers..."));
        QCOMPARE(customers->actions().value(1)->text(), QString("Import Customers from .CSV..."));
    }

    // The commands' keys in the platform's standard form, shown in the menus; every menu title and
    // item has a letter of its own within its menu.
    void keysAndMnemonics()
    {
        MainWindowFixture f;
        const std::pair<const char*, QKeySequence> keys[] = {
            {"tbiAddOrder", QKeySequence::New},
            {"tbiDeleteOrder", QKeySequence::Delete},
            {"tbiCustomerOrderReport", QKeySequence::Print},
            {"tbiFindOrder", QKeySequence::Find},
            {"tbiEditOrder", QKeySequence(Qt::CTRL | Qt::Key_E)},
            {"tbiHelp", QKeySequence::HelpContents},
            {"tbiExit", QKeySequence::Quit}};
        for (const auto& [name, key] : keys) {
            auto* action = f.window->findChild<QAction*>(name);
            QVERIFY2(action, name);
            QCOMPARE(action->shortcut(), key);
            bool inMenu = false;
            for (QObject* o : action->associatedObjects())
                inMenu |= qobject_cast<QMenu*>(o) != nullptr;
            QVERIFY2(inMenu, name);
        }
        auto lettersOf = [](const QList<QAction*>& actions, const QString& where) {
            QSet<QChar> letters;
            for (QAction* a : actions) {
                if (a->isSeparator() || a->text().isEmpty() || !a->isVisible())
                    continue;
                const int at = MnemonicPosition(a->text());
                QVERIFY2(at >= 0, qPrintable(where + ": " + a->text()));
                const QChar letter = a->text()[at].toLower();
                QVERIFY2(!letters.contains(letter), qPrintable(where + ": " + a->text()));
                letters.insert(letter);
            }
        };
        lettersOf(f.window->menuBar()->actions(), "menu bar");
        const QList<QMenu*> menus = f.window->findChildren<QMenu*>();
        QVERIFY(menus.size() >= 8);
        for (QMenu* menu : menus) {
            emit menu->aboutToShow(); // as it opens
            lettersOf(menu->actions(), menu->objectName() + " " + menu->title());
        }
    }

    // Delete on the orders tree asks before deleting the selected order; in the search field it is the
    // field's own key.
    void deleteKey()
    {
        MainWindowFixture f(kQuietStart, true);
        QVERIFY(f.start());
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        auto* tree = f.window->findChild<QTreeView*>("treeBrevanta");
        tree->setCurrentIndex(tree->model()->index(0, 0));
        const int orders = int(f.window->LoadedOrders.size());
        auto* search = f.window->findChild<QLineEdit*>("edFindOrder");
        search->setText("ab");
        search->setFocus();
        search->setCursorPosition(0);
        QTest::keyClick(search, Qt::Key_Delete);
        QCOMPARE(search->text(), QString("b"));
        QVERIFY(MessageBoxHook::lastText().isEmpty());
        search->clear();
        tree->setFocus();
        tree->setCurrentIndex(tree->model()->index(0, 0));
        MessageBoxHook::queueAnswer(mrNo);
        QTest::keyClick(tree, Qt::Key_Delete);
        QVERIFY(MessageBoxHook::lastText().startsWith("Are you sure you want to Delete the Complete Order"));
        QCOMPARE(f.window->LoadedOrders.size(), orders);
    }

    // The start-up warnings appear over a drawn window, not a blank one.
    void startupWarningsOverADrawnWindow()
    {
        if (OnServer())
            QSKIP("the orders are not in a file");
        MainWindowFixture f;
        QVERIFY(QDir().mkpath(f.dir.file("PellomarBrevantaLite.mdb"))); // the database cannot open
        auto inked = [](const QImage& image) {
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qGray(image.pixel(x, y)) < 230)
                        return true;
            return false;
        };
        bool titleDrawn = false, todayDrawn = false, shown = false;
        MessageBoxHook::setObserver([&](const MessageBoxHook::Shown& box) {
            if (!box.text.contains("Database Link"))
                return;
            shown = true;
            titleDrawn = inked(f.window->findChild<TImage32View*>("imgBrevantaTitle")->Bitmap());
            todayDrawn = inked(f.window->imgToday->Bitmap());
        });
        f.start();
        MessageBoxHook::setObserver({});
        QVERIFY(shown);
        QVERIFY(titleDrawn);
        QVERIFY(todayDrawn);
    }

    // A program directory the user cannot write to: one warning, and the program still runs.
    void readOnlyProgramDirectory()
    {
        TempProgramDir dir;
        QVERIFY(writeQuietSettings(dir));
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                                      QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
        QFile::setPermissions(dir.file("PellomarBrevantaLite.ini"), QFile::ReadOwner | QFile::ReadOther);
        const bool root = ::geteuid() == 0; // root writes anywhere: run as nobody instead
        ProgramRun run(dir.path(), {}, root);
        QVERIFY(run.process.waitForStarted(5000));
        QVERIFY(!run.process.waitForFinished(4000));
        const QString errors = run.errors();
        // It names the folder and why it cannot be written.
        QCOMPARE(errors.count("MESSAGE: Pellomar Brevanta Lite cannot save anything in its data folder:"), 1);
        QVERIFY2(errors.contains(QDir::toNativeSeparators(dir.path())), qPrintable(errors));
        QVERIFY2(errors.contains("Permission denied"), qPrintable(errors));
        // The server's orders do not depend on the directory.
        QCOMPARE(errors.contains("An Error occurred while Pellomar was initialising the Database Link."),
                 !OnServer());
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
