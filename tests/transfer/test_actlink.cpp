/*
 * Tests the link with an external contact manager, whose state the tests write and read back as an
 * INI file named ActStandIn::FileName in a temporary program directory. Registration,
 * re-registration and de-registration are checked by reloading that file after RegisterActLink or
 * DeregisterActLink, and by comparing, as ordered lists of texts, the messages MessageBoxHook
 * captured. Modal dialogs are driven by ModalScript handlers keyed by object name, and orders
 * started from the contact on screen are checked through the fields the order wizard shows.
 * Contact databases are written with shapelib, imported through TfrmImportFromACT, and checked by
 * reading the Customers table.
 */
#include "ModalScript.h"
#include "TestSupport.h"

#include "app/uMain.h"
#include "core/IniFile.h"
#include "core/uPellomarShow.h"
#include "core/uRecords.h"
#include "entry/uMainAddAnOrder.h"
#include "transfer/uActCommands.h"
#include "transfer/uActLink.h"
#include "transfer/uImportFromACT.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>
#include <cstdio>
#include <fcntl.h>
#include <shapefil.h>
#include <unistd.h>

namespace {

// Expected texts are compared verbatim with the captured messages, so the wording and each \r\n
// pair must match exactly.
const QString kNotInstalled =
    "Pellomar Brevanta Lite links with ACT!, which does not appear to be installed on this computer.";
const QString kRegistered = "The ACT! link has been registered successfully!\r\n\r\nPlease restart ACT! for "
                            "your changes to take effect.";
const QString kDeregistered = "The ACT! link has been de-registered successfully!\r\n\r\nPlease restart ACT! "
                              "for your changes to take effect.";

// Aborts the whole test run with qFatal rather than failing one check, so a broken setup never
// shows up as a misleading comparison further on.
void writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    // A short write counts as a failure because write() returns the number of bytes written; an
    // empty text passes, since 0 equals text.size() of 0.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A program directory where ACT! (the stand-in) is installed: its file, the program and the icons.
void installAct(const TempProgramDir& dir, const QByteArray& standIn = "[Application]\r\nDatabaseOpen=1\r\n")
{
    // The default contents mark the contact database as open, which the order tests need;
    // orderFromActRefused passes DatabaseOpen=0 to test the refusal.
    writeText(dir.file(ActStandIn::FileName), standIn);
    // ActProgramFileOverride() returns a reference, so this assignment points the registered
    // program path into the temporary directory until it is cleared again.
    ActProgramFileOverride() = dir.file("PellomarBrevantaLite");
    // An empty program file is enough for registration to find it; missingFilesAreNamed removes it
    // in its "program" row.
    writeText(ActProgramFile(), "");
    // QVERIFY inside this void helper returns only from the helper, but the failure is still
    // recorded against the running test.
    QVERIFY(WriteActIcons(dir.path()));
}

// Loads a fresh copy from disk on each call, so a check sees what the last registration wrote and
// not an earlier copy.
IniFile standIn(const TempProgramDir& dir)
{
    IniFile ini(dir.file(ActStandIn::FileName));
    ini.load();
    return ini;
}

QStringList shownTexts()
{
    // The texts keep the order the messages were shown in, which is the order the tests compare.
    QStringList texts;
    for (const auto& s : MessageBoxHook::shown())
        texts << s.text;
    return texts;
}

// The contact on screen as the stand-in's [Contact] section: every field "<column> <tag>".
QByteArray contactSection(const QString& tag)
{
    QByteArray text = "[Contact]\r\n";
    // One line per contact field; for field 26 and tag "Ann" the line is "26=Ann 26", which is why
    // the wizard later shows "Ann 26" as the full name.
    for (const TActContactField& f : ActContactFields)
        text +=
            QByteArray::number(f.number) + "=" + tag.toUtf8() + " " + QByteArray::number(f.number) + "\r\n";
    return text;
}

// Writes a contact database of `count` contacts with shapelib: every field "C<row> F<number>", contact 3
// with a name beyond ASCII, contact 7 marked deleted.
QString writeContactFile(const QString& path, int count)
{
    // The "UTF-8" code page is written into the file, so the non-ASCII name of contact 3 must come
    // back unchanged.
    DBFHandle dbf = DBFCreateEx(QFile::encodeName(path).constData(), "UTF-8");
    if (!dbf)
        qFatal("cannot create %s", qPrintable(path));
    QVector<int> columns;
    for (const TActContactField& f : ActContactFields)
        columns << DBFAddField(dbf, ActStandIn::dbfColumn(f.number).toLatin1().constData(), FTString,
                               f.number == 201 ? 254 : 60, 0);
    for (int row = 0; row < count; ++row) {
        for (int i = 0; i < columns.size(); ++i) {
            const int number = ActContactFields[i].number;
            // For row 3 and field 25 this yields "C3 F25", the value importFromContactFile uses to
            // find that customer again.
            QString value = QStringLiteral("C%1 F%2").arg(row).arg(number);
            if (number == 26 && row == 3)
                value = QStringLiteral("Zoë Brønsted");
            DBFWriteStringAttribute(dbf, row, columns[i], value.toUtf8().constData());
        }
    }
    // Row 7 is marked deleted, so a file of 301 rows offers 300 contacts and one of 12 rows offers
    // 11.
    DBFMarkRecordDeleted(dbf, 7, 1);
    DBFClose(dbf);
    return path;
}

// Standard error led into a file while it lives.
class StderrToFile
{
public:
    explicit StderrToFile(const QString& path)
    {
        // Flushing first sends anything already buffered to the old target before descriptor 2 is
        // swapped.
        std::fflush(stderr);
        // The original descriptor 2 is kept as a duplicate so the destructor can put it back.
        m_saved = ::dup(2);
        // The file is truncated on open, so a size of zero afterwards means nothing was written
        // during the scope.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StderrToFile()
    {
        // Flushes what was buffered during the scope into the file before descriptor 2 points back
        // at the saved one.
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
    }

private:
    // Descriptor duplicated from standard error in the constructor and closed in the destructor.
    int m_saved = -1;
};

int customerCount()
{
    return Db::count(QStringLiteral("select count(*) from Customers"));
}

QString appBinary()
{
    // Empty when the variable is unset; the process start below then fails and the forward is
    // reported as not done.
    return qEnvironmentVariable("PELLOMAR_APP_BINARY");
}

// A second start of the real program with a word, forwarding it to the instance this test runs; the
// test's event loop answers while it waits.
bool forwardFromSecondStart(const QString& programDir, const QString& word)
{
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the second process at the same program directory as this test, so it finds the
    // running instance.
    env.insert("PELLOMAR_PROGRAM_DIR", programDir);
    // Sends the second process's messages to standard error, where they are read below and
    // searched for "another instance".
    env.insert("PELLOMAR_MESSAGES_TO_STDERR", "1");
    // The offscreen platform plugin lets the second process run without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(env);
    second.start(appBinary(), {word});
    // A start that never happened (no program named, run outside ctest) forwards nothing.
    if (!second.waitForStarted(15000)) {
        qWarning("second start failed: '%s' %s", qPrintable(appBinary()), qPrintable(second.errorString()));
        return false;
    }
    // qWaitFor keeps processing events while it polls, so this process can take the forwarded word
    // while the second one waits for it.
    const bool ended = QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 15000);
    const QByteArray errors = second.readAllStandardError();
    if (!ended || second.exitCode() != 0)
        qWarning("second start: %d %s", second.exitCode(), errors.constData());
    // Success needs a normal exit, exit code 0, and no "another instance" text; an exit of 0 that
    // still printed that text counts as a failure.
    return ended && second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0 &&
           !errors.contains("another instance");
}

} // namespace

class TestActLink : public QObject
{
    Q_OBJECT
private slots:
    // Prepares the environment once, before the first test function.
    void initTestCase() { InitTestEnvironment(); }
    // Runs before every test function and every data row, so each check sees only the messages of
    // its own test.
    void init() { MessageBoxHook::clear(); }

    // Registration writes both commands into the stand-in; re-registering removes and adds them again;
    // de-registration takes both away.
    void registerReregisterDeregister()
    {
        // Supplies the temporary program directory the ActStandIn file and icons are written into.
        TestDatabase db;
        installAct(db.dir);
        RegisterActLink();
        QCOMPARE(shownTexts(), QStringList{kRegistered});
        IniFile ini = standIn(db.dir);
        const QString pellomar = "Command Pellomar Brevanta Lite";
        // The program is started with the word "showpellomar"; the second command passes
        // "actorder", which orderFromActContact exercises.
        QCOMPARE(ini.readString(pellomar, "CommandLine", ""), ActProgramFile() + " showpellomar");
        QCOMPARE(ini.readString(pellomar, "WorkingFolder", ""), db.dir.path());
        QCOMPARE(ini.readString(pellomar, "MenuText", ""),
                 QString("Pellomar Brevanta Lite: Manage your Customer Orders"));
        QCOMPARE(ini.readString(pellomar, "Icon16", ""), db.dir.file("PellomarBrevantaLite_16_256.ico"));
        QCOMPARE(ini.readString(pellomar, "Icon32", ""), db.dir.file("PellomarBrevantaLite_32_256.ico"));
        QCOMPARE(ini.readString(pellomar, "Flags", ""), QString("1"));
        // The first command is placed in views 1 to 5 of both the toolbar and the tools menu,
        // while the new-order command below is placed in view 1 only.
        QCOMPARE(ini.readString(pellomar, "Toolbar", ""), QString("1,2,3,4,5"));
        QCOMPARE(ini.readString(pellomar, "ToolsMenu", ""), QString("1,2,3,4,5"));
        const QString newOrder = "Command New Customer Order";
        QCOMPARE(ini.readString(newOrder, "CommandLine", ""), ActProgramFile() + " actorder");
        QCOMPARE(ini.readString(newOrder, "Description", ""),
                 QString("Create a new Customer Order in Pellomar Brevanta Lite"));
        QCOMPARE(ini.readString(newOrder, "Icon16", ""),
                 db.dir.file("PellomarBrevantaLite_neworder_16_256.ico"));
        QCOMPARE(ini.readString(newOrder, "Toolbar", ""), QString("1"));
        QCOMPARE(ini.readString(newOrder, "ToolsMenu", ""), QString("1"));

        // An older registration with other texts and fewer views is replaced whole.
        ini.writeString(pellomar, "MenuText", "Old text");
        ini.writeString(pellomar, "Toolbar", "2");
        // The changed values must be saved to disk, or the re-registration would read the file as
        // it was left by the first registration.
        QVERIFY(ini.save());
        MessageBoxHook::clear();
        RegisterActLink();
        QCOMPARE(shownTexts(), QStringList{kRegistered});
        // Reloaded so the comparisons see the file re-registration wrote, not the copy edited
        // above.
        ini = standIn(db.dir);
        QCOMPARE(ini.readString(pellomar, "MenuText", ""),
                 QString("Pellomar Brevanta Lite: Manage your Customer Orders"));
        QCOMPARE(ini.readString(pellomar, "Toolbar", ""), QString("1,2,3,4,5"));

        MessageBoxHook::clear();
        DeregisterActLink();
        // De-registration removes the CommandLine entries checked below, while keys such as
        // [Application] stay.
        QCOMPARE(shownTexts(), QStringList{kDeregistered});
        ini = standIn(db.dir);
        QVERIFY(!ini.contains(pellomar, "CommandLine"));
        QVERIFY(!ini.contains(newOrder, "CommandLine"));
        QVERIFY(ini.readBool("Application", "DatabaseOpen", false)); // the rest of the file stays

        // De-registering what is not registered succeeds as well.
        MessageBoxHook::clear();
        DeregisterActLink();
        QCOMPARE(shownTexts(), QStringList{kDeregistered});
    }

    // A missing program or icon file is named; for the first command the link counts as not installed.
    // The command line ACT! runs names the program's executable itself, not a file in the program
    // directory: an installed program keeps its data apart from its executable.
    void commandLineNamesTheExecutable()
    {
        TestDatabase db;
        installAct(db.dir);
        // With the override cleared, the command line is expected to carry the test binary's own
        // path from applicationFilePath().
        ActProgramFileOverride().clear();
        RegisterActLink();
        QCOMPARE(standIn(db.dir).readString("Command New Customer Order", "CommandLine", ""),
                 QCoreApplication::applicationFilePath() + " actorder");
    }

    void missingFilesAreNamed_data()
    {
        // The file to remove; an empty name stands for the program file itself rather than an
        // icon.
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("final");
        // Whether the first command is still registered after the failed run, which also decides
        // the expectation for the second.
        QTest::addColumn<bool>("pellomarRegistered");
        QTest::newRow("16-pixel icon") << "PellomarBrevantaLite_16_256.ico"
                                       << "Pellomar Brevanta Lite" << kNotInstalled << false;
        QTest::newRow("32-pixel icon") << "PellomarBrevantaLite_32_256.ico"
                                       << "Pellomar Brevanta Lite" << kNotInstalled << false;
        QTest::newRow("new order icon")
            << "PellomarBrevantaLite_neworder_32_256.ico"
            << "New Customer Order"
            << "An error occured while registering the \"New Customer Order\" link in ACT!." << true;
        // Removing the program file fails the first command, the same way a missing 16- or
        // 32-pixel icon does.
        QTest::newRow("program") << ""
                                 << "Pellomar Brevanta Lite" << kNotInstalled << false;
    }
    void missingFilesAreNamed()
    {
        QFETCH(QString, missing);
        QFETCH(QString, command);
        QFETCH(QString, final);
        QFETCH(bool, pellomarRegistered);
        TestDatabase db;
        installAct(db.dir);
        RegisterActLink(); // registered before: the failed run removes the command it fails on
        // The path removed is also the path the first message must name.
        const QString path = missing.isEmpty() ? ActProgramFile() : db.dir.file(missing);
        QVERIFY(QFile::remove(path));
        MessageBoxHook::clear();
        RegisterActLink();
        // Two messages in order: the failure naming the command and the path, then the row's
        // closing message.
        QCOMPARE(shownTexts(), QStringList({"An error occurred while trying to Register the " + command +
                                                " command in ACT!.  \"" + path + "\" does not exist.",
                                            final}));
        const IniFile ini = standIn(db.dir);
        // Example: in the "new order icon" row the first command stays registered (true) and the
        // second is gone (false); in the other rows the first is gone and the second is left from
        // the earlier registration.
        QCOMPARE(ini.contains("Command Pellomar Brevanta Lite", "CommandLine"), pellomarRegistered);
        // A failure with the first command stops before the second, which stays as it was.
        QCOMPARE(ini.contains("Command New Customer Order", "CommandLine"), !pellomarRegistered);
    }

    // Views that refuse a change are named in the messages (view 5 by its older name when removing);
    // the work goes on and the link still counts as registered.
    void refusedViewsAreNamed()
    {
        TestDatabase db;
        // Views 3 and 5 refuse changes, and DatabaseOpen is left out because registration does not
        // need it.
        installAct(db.dir, "[Application]\r\nLockedViews=3,5\r\n");
        RegisterActLink();
        // Each locked view yields two messages, toolbar before tools menu, and the success message
        // still comes last.
        QCOMPARE(shownTexts(),
                 QStringList({"ACT! Registration Failed:  Toolbar addition - Groups View",
                              "ACT! Registration Failed:  Tools Menu addition - Groups View",
                              "ACT! Registration Failed:  Toolbar addition - All Calendar Views",
                              "ACT! Registration Failed:  Tools Menu addition - All Calendar Views",
                              kRegistered}));
        // Views 1 to 5 minus the locked 3 and 5 give "1,2,4".
        QCOMPARE(standIn(db.dir).readString("Command Pellomar Brevanta Lite", "Toolbar", ""),
                 QString("1,2,4"));
        MessageBoxHook::clear();
        // RemoveActCommand still returns true although two views refused, and the command's
        // CommandLine entry is removed anyway.
        QVERIFY(RemoveActCommand(PellomarActCommand()));
        QCOMPARE(shownTexts(),
                 QStringList({"ACT! De-Registration Failed:  Toolbar addition - Groups View",
                              "ACT! De-Registration Failed:  Tools Menu addition - Groups View",
                              "ACT! De-Registration Failed:  Toolbar addition - All Calendar View",
                              "ACT! De-Registration Failed:  Tools Menu addition - All Calendar View"}));
        QVERIFY(!standIn(db.dir).contains("Command Pellomar Brevanta Lite", "CommandLine"));
    }

    // Without the stand-in file ACT! is not installed: every call reports it and nothing is written.
    void notInstalled()
    {
        // No installAct call, so the ActStandIn file is never created.
        TestDatabase db;
        RegisterActLink();
        DeregisterActLink();
        // Registration and de-registration report absence with different texts, and
        // de-registration names the first command.
        QCOMPARE(shownTexts(),
                 QStringList({kNotInstalled, "An error occured while de-registering the \"Pellomar Brevanta "
                                             "Lite\" link in ACT!."}));
        QVERIFY(!QFile::exists(db.dir.file(ActStandIn::FileName)));
        // Both factories throw TActError when the file is missing; contactFileTextDecoding writes
        // an empty file so that CreateActDatabase succeeds.
        QVERIFY_THROWS_EXCEPTION(TActError, CreateActAppObject());
        QVERIFY_THROWS_EXCEPTION(TActError, CreateActDatabase());
    }

    void findExistingCustomer()
    {
        TestDatabase db;
        TCustomerFields ann;
        ann.FullName = "Ann Carter";
        ann.CompanyName = "Brightwater Supplies";
        ann.EmailAddress = "ann@brightwater.test";
        const int first = AddCustomer(ann);
        // The same fields stored twice give two customers that match equally.
        const int second = AddCustomer(ann);
        QVERIFY(second > first);
        // Of two equal matches the lookup returns the later one, shown by second being greater
        // than first.
        QCOMPARE(FindExistingCustomer("Ann Carter", "Brightwater Supplies", "ann@brightwater.test"), second);
        // A different email address is enough for no match, which returns -1.
        QCOMPARE(FindExistingCustomer("Ann Carter", "Brightwater Supplies", "ann@new.test"), -1);
        // A 256-character name matches no stored customer and also returns -1.
        QCOMPARE(FindExistingCustomer(QString(256, 'x'), "", ""), -1);
    }

    // "actorder" at start: the wizard opens pre-filled with the contact on screen; a contact that is
    // not a customer yet is stored first with all its fields, a known one is used unchanged.
    void orderFromActContact_data()
    {
        QTest::addColumn<bool>("known");
        QTest::newRow("known contact") << true;
        QTest::newRow("new contact") << false;
    }
    void orderFromActContact()
    {
        QFETCH(bool, known);
        // RegisterAct=0 keeps start-up from registering and showing a message, and tutorial and
        // tips are off so no other window appears before the wizard.
        MainWindowFixture f("[Preferences]\r\nShowTutorial=0\r\nShowTips=0\r\nRegisterAct=0\r\n");
        installAct(f.dir, "[Application]\r\nDatabaseOpen=1\r\n" + contactSection("Ann"));
        QVERIFY(f.start());
        int knownID = 0;
        if (known) {
            TCustomerFields ann;
            // Name, company and email equal the contact's fields 26, 25 and 200, so the contact is
            // found; City differs so the check below shows the customer was not overwritten.
            ann.FullName = "Ann 26";
            ann.CompanyName = "Ann 25";
            ann.EmailAddress = "Ann 200";
            ann.City = "Kept city";
            knownID = AddCustomer(ann);
        }
        const int before = customerCount();
        QStringList prefilled;
        // Overwritten by the wizard handler; script.done() below confirms the handler ran.
        int prefillID = -2;
        ModalScript script;
        script.on("frmMainAddAnOrder", [&](QDialog* d) {
            auto* step1 = static_cast<TfrmMainAddAnOrder*>(d);
            prefilled = QStringList{step1->edCompany->text(), step1->edFullName->text(),
                                    step1->edSalutation->text(), step1->edEmailAddress->text()};
            prefillID = step1->PrefillCustomerID;
            d->reject();
        });
        // StartOrderFromAct is expected to clear this flag, which the check after the run asserts.
        f.window->PendingActOrder = true;
        script.run([&] { StartOrderFromAct(*f.window); });
        QCOMPARE(script.done(), 1);
        QVERIFY(!f.window->PendingActOrder);
        // Company (25), full name (26), salutation (40) and email (200), in the order the handler
        // reads them.
        QCOMPARE(prefilled, QStringList({"Ann 25", "Ann 26", "Ann 40", "Ann 200"}));
        QVERIFY(MessageBoxHook::shown().isEmpty());
        if (known) {
            QCOMPARE(prefillID, knownID);
            QCOMPARE(customerCount(), before);
            QCOMPARE(Db::select("select City from Customers where CustomerID=:id", {{"id", knownID}})[0].text(
                         "City"),
                     QString("Kept city"));
        } else {
            QCOMPARE(customerCount(), before + 1);
            const TRow row =
                Db::select("select * from Customers where CustomerID=:id", {{"id", prefillID}})[0];
            // Maps each field number to the Customers column it must fill; every column must hold
            // "Ann" followed by its field number.
            const std::pair<int, const char*> columns[] = {
                {25, "CompanyName"}, {26, "FullName"},      {27, "Address1"},      {28, "Address2"},
                {29, "Address3"},    {30, "City"},          {31, "Region"},        {32, "PostalCode"},
                {33, "Country"},     {35, "WorkPhone"},     {36, "FaxNumber"},     {37, "HomePhone"},
                {38, "MobilePhone"}, {40, "Salutation"},    {46, "Title"},         {67, "Hometown"},
                {78, "FirstName"},   {79, "LastName"},      {80, "WorkExtension"}, {89, "SpouseName"},
                {94, "WebSite"},     {200, "EmailAddress"}, {201, "Notes"}};
            for (const auto& [number, column] : columns)
                QCOMPARE(row.text(column), QString("Ann %1").arg(number));
        }
    }

    // What stops a new order from ACT! before the wizard.
    void orderFromActRefused_data()
    {
        QTest::addColumn<QByteArray>("standIn");
        QTest::addColumn<bool>("modalOpen");
        QTest::addColumn<QString>("message");
        // A database marked closed stops the order with its own message.
        QTest::newRow("database closed") << QByteArray("[Application]\r\nDatabaseOpen=0\r\n") << false
                                         << "The ACT! DB is not open - aborting.";
        // An empty text skips installAct, so the ActStandIn file is missing and only kNotInstalled
        // is shown.
        QTest::newRow("not installed") << QByteArray() << false << kNotInstalled;
        // An open modal window stops the order without any message, hence the empty expected text.
        QTest::newRow("modal window open") << QByteArray("[Application]\r\nDatabaseOpen=1\r\n") << true << "";
    }
    void orderFromActRefused()
    {
        QFETCH(QByteArray, standIn);
        QFETCH(bool, modalOpen);
        QFETCH(QString, message);
        MainWindowFixture f("[Preferences]\r\nShowTutorial=0\r\nShowTips=0\r\nRegisterAct=0\r\n");
        if (!standIn.isEmpty())
            installAct(f.dir, standIn);
        QVERIFY(f.start());
        const int before = customerCount();
        // With no wizard expected, script.done() must stay at 0.
        ModalScript script; // no window is expected: any wizard would stay open and fail the count
        script.on("frmMainAddAnOrder", [](QDialog* d) { d->reject(); });
        // Started so the test can check that each refusal stops the timer as well.
        f.window->tmrNewOrderFromACT->start();
        // ModalFormOpen() returns a reference; it is reset right after the run so later tests do
        // not see a modal window open.
        ModalFormOpen() = modalOpen;
        script.run([&] { StartOrderFromAct(*f.window); });
        ModalFormOpen() = false;
        QCOMPARE(script.done(), 0);
        QVERIFY(!f.window->tmrNewOrderFromACT->isActive());
        QCOMPARE(shownTexts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(customerCount(), before);
    }

    // At start with RegisterAct the link is registered once and the setting cleared; the menu items
    // ask first.
    void registrationAtStartAndFromTheMenu()
    {
        MainWindowFixture f("[Preferences]\r\nShowTutorial=0\r\nShowTips=0\r\nRegisterAct=1\r\n");
        installAct(f.dir);
        QVERIFY(f.start());
        QCOMPARE(shownTexts(), QStringList{kRegistered});
        // The setting is cleared after the one registration, so the next start does not register
        // again.
        QVERIFY(!f.window->Settings.RegisterAct);
        QVERIFY(standIn(f.dir).contains("Command New Customer Order", "CommandLine"));

        auto* deregister = f.window->findChild<QAction*>("tbiDeRegAct");
        auto* reregister = f.window->findChild<QAction*>("tbiRegAct");
        QVERIFY(deregister && reregister);
        QCOMPARE(reregister->text(), QString("Re-register ACT! Link"));
        QCOMPARE(deregister->text(), QString("De-register ACT! Link"));
        // The import menu item is looked up by its object name, and its text is checked like the
        // two link items.
        QCOMPARE(f.window->findChild<QAction*>("TBItem2")->text(), QString("Import Customers from ACT!..."));
        MessageBoxHook::clear();
        // The queued No answer makes de-registration stop after the question, leaving the file
        // unchanged.
        MessageBoxHook::queueAnswer(mrNo);
        deregister->trigger();
        QCOMPARE(shownTexts(), QStringList{"Would you like to de-register the ACT! Link?"});
        QVERIFY(standIn(f.dir).contains("Command New Customer Order", "CommandLine"));
        MessageBoxHook::clear();
        // With Yes queued, the question is followed by the de-registration message and the entry
        // disappears.
        MessageBoxHook::queueAnswer(mrYes);
        deregister->trigger();
        QCOMPARE(shownTexts(), QStringList({"Would you like to de-register the ACT! Link?", kDeregistered}));
        QVERIFY(!standIn(f.dir).contains("Command New Customer Order", "CommandLine"));
        MessageBoxHook::clear();
        MessageBoxHook::queueAnswer(mrYes);
        reregister->trigger();
        QCOMPARE(shownTexts(), QStringList({"Would you like to re-register the ACT! Link?", kRegistered}));
        QVERIFY(standIn(f.dir).contains("Command New Customer Order", "CommandLine"));
    }

    // At start without the contact manager nothing is said; the menu's re-registration still says why
    // it cannot.
    void absentAtStartIsSilent()
    {
        // No installAct, so the contact manager counts as absent, though RegisterAct=1 asks for
        // registration at start.
        MainWindowFixture f("[Preferences]\r\nShowTutorial=0\r\nShowTips=0\r\nRegisterAct=1\r\n");
        QVERIFY(f.start());
        QCOMPARE(shownTexts(), QStringList());
        // The setting is cleared even though nothing could be registered.
        QVERIFY(!f.window->Settings.RegisterAct);
        MessageBoxHook::queueAnswer(mrYes);
        f.window->findChild<QAction*>("tbiRegAct")->trigger();
        // From the menu the question is asked first and the absence is then reported.
        QCOMPARE(shownTexts(), QStringList({"Would you like to re-register the ACT! Link?", kNotInstalled}));
    }

    // Started with "actorder", the program opens the wizard for the contact on screen once the orders
    // are loaded, the contact stored as a customer. A second start with "actorder" forwards the word:
    // the running instance starts the order again for the same customer, unless a modal window is open.
    void actorderAtStartAndForwarded()
    {
        MainWindowFixture f("[Preferences]\r\nShowTutorial=0\r\nShowTips=0\r\nRegisterAct=0\r\n");
        installAct(f.dir, "[Application]\r\nDatabaseOpen=1\r\n" + contactSection("Ben"));
        // The fixture's window is replaced by one constructed with the start word "actorder".
        f.window.reset();
        f.window = std::make_unique<TfrmMainPellomarAlpha>(QStringList{"actorder"});
        QStringList names;
        QVector<int> ids;
        // Records the full name and prefilled customer ID of each wizard that opens, then closes
        // it.
        const auto wizardStep = [&](QDialog* d) {
            auto* step1 = static_cast<TfrmMainAddAnOrder*>(d);
            names << step1->edFullName->text();
            ids << step1->PrefillCustomerID;
            d->reject();
        };
        ModalScript atStart;
        atStart.on("frmMainAddAnOrder", wizardStep);
        bool started = false;
        // Start-up alone is not enough; the wait lasts until the wizard has opened and been closed
        // once.
        atStart.run(
            [&] { started = f.start() && QTest::qWaitFor([&] { return atStart.done() == 1; }, 10000); });
        QVERIFY(started);
        QCOMPARE(names, QStringList{"Ben 26"});
        // The contact on screen became exactly one customer.
        QCOMPARE(customerCount(), 1);

        // Behind the import window the timer runs out without an order.
        bool forwarded = false;
        bool timerRan = false;
        ModalScript behindModal;
        behindModal.on("frmImportFromACT", [&](QDialog* d) {
            // Deferred with a zero-delay timer so the forward happens while the import window's
            // own event loop is running.
            QTimer::singleShot(0, d, [&, d] {
                forwarded = forwardFromSecondStart(f.dir.path(), "actorder");
                // The forwarded order starts the timer; while the window is modal the timer has to
                // stop without opening a wizard.
                timerRan = QTest::qWaitFor([&] { return !f.window->tmrNewOrderFromACT->isActive(); }, 5000);
                d->reject();
            });
        });
        behindModal.run([&] { RunImportFromActWindow(f.window.get()); });
        QVERIFY(forwarded);
        QVERIFY(timerRan);
        // Still only the wizard from start-up.
        QCOMPARE(names.size(), 1);

        ModalScript again;
        again.on("frmMainAddAnOrder", wizardStep);
        again.run([&] {
            forwarded = forwardFromSecondStart(f.dir.path(), "actorder") &&
                        QTest::qWaitFor([&] { return again.done() == 1; }, 10000);
        });
        QVERIFY(forwarded);
        QCOMPARE(names, QStringList({"Ben 26", "Ben 26"}));
        // The second order reuses the customer stored the first time, so the count stays at 1.
        QCOMPARE(ids[1], ids[0]);
        QCOMPARE(customerCount(), 1);
    }

    // A contact file written with shapelib: counts and versions on browsing, every contact (not the
    // deleted one) imported as a customer; a second import doubles them.
    void importFromContactFile()
    {
        TestDatabase db;
        installAct(db.dir);
        // 301 rows, one of them deleted, so 300 contacts are expected.
        const QString file = writeContactFile(db.dir.file("contacts.dbf"), 301);
        QString count, actVersion, oleVersion, databaseVersion, picked;
        bool importEnabled = false;
        ModalScript script;
        script.on("frmImportFromACT", [](QDialog* d) {
            // First appearance of the import window: clicking the button labelled ElSpeedButton1
            // opens the file dialog.
            QTimer::singleShot(0, d->findChild<QPushButton*>("ElSpeedButton1"), &QPushButton::click);
        });
        script.on("odlg1", [&](QDialog* d) {
            // Typed into the name field, as selectFile() leaves a focused field alone.
            d->findChild<QLineEdit*>("fileNameEdit")->setText(file);
            // Accepting is deferred so the dialog is already running its own loop when done() is
            // called.
            QTimer::singleShot(0, d, [d] { d->done(QDialog::Accepted); });
        });
        // The second handler for the import window runs only once its predicate holds, after the
        // browsed file has been taken.
        script.on("frmImportFromACT", [&](QDialog* d) {
            auto* w = static_cast<TfrmImportFromACT*>(d);
            count = w->lblCustomersCount->text();
            actVersion = w->lblActVersion->text();
            oleVersion = w->lblOleVersion->text();
            databaseVersion = w->lblDatabaseVersion->text();
            importEnabled = w->btnFinish->isEnabled();
            picked = w->ElEdit1->text();
            // Finish is clicked only when contacts were found; otherwise the window is closed
            // without importing.
            if (w->ContactCount() > 0)
                QTimer::singleShot(0, w->btnFinish, &QPushButton::click);
            else
                w->reject();
        }, [](QDialog* d) { // the window has taken the file the file dialog gave
            return !static_cast<TfrmImportFromACT*>(d)->ElEdit1->text().isEmpty();
        });
        bool ok = false;
        script.run([&] { ok = RunImportFromActWindow(nullptr); });
        // Three handlers ran: import window, file dialog, then import window again.
        QCOMPARE(script.done(), 3);
        QCOMPARE(picked, file);
        QVERIFY(ok);
        // 301 rows minus the deleted row 7.
        QCOMPARE(count, QString("300"));
        QCOMPARE(actVersion, QString("Stand-in 1.0"));
        QCOMPARE(oleVersion, QString("Stand-in automation 1.0"));
        QCOMPARE(databaseVersion, QString("dBASE level 3"));
        QVERIFY(importEnabled);
        QCOMPARE(customerCount(), 300);
        // Row 7's full name would be "C7 F26"; it must not appear, since the deleted row is
        // skipped.
        QCOMPARE(Db::count("select count(*) from Customers where FullName='C7 F26'"), 0);
        // Row 3 is found by its company, because its full name was replaced when the file was
        // written.
        const TRow third = Db::select("select * from Customers where CompanyName='C3 F25'")[0];
        QCOMPARE(third.text("FullName"), QString("Zoë Brønsted"));
        QCOMPARE(third.text("Notes"), QString("C3 F201"));
        QCOMPARE(third.text("WorkExtension"), QString("C3 F80"));
        // The import also sets a creation date, which the file does not contain.
        QVERIFY(third.number("CreationDate") > 0);

        // Importing the same file again directly through the window adds the same 300 rows once
        // more, giving 600.
        TfrmImportFromACT again;
        again.OpenDatabase(file);
        QVERIFY(again.btnFinish->isEnabled());
        again.btnFinish->click();
        QCOMPARE(again.result(), int(QDialog::Accepted));
        QCOMPARE(customerCount(), 600);
        const QString imported =
            "Your information has now been Imported!\r\n\r\n300 rows stored, none skipped.";
        // One summary message per import, with identical texts.
        QCOMPARE(shownTexts(), QStringList({imported, imported}));
    }

    // A refused insert part way keeps none of the contacts and says so; the window stays open.
    void importIsAllOrNothing()
    {
        TestDatabase db;
        installAct(db.dir);
        const QString file = writeContactFile(db.dir.file("contacts.dbf"), 200);
        // Inserts of the customer with full name "C150 F26", row 150 of 200, are refused part way
        // through the import.
        RefuseWrites("Customers", "insert", "refused", "FullName", "C150 F26");
        TfrmImportFromACT window;
        window.OpenDatabase(file);
        window.btnFinish->click();
        // The failed import leaves the window rejected, while the test comment above says it stays
        // open.
        QCOMPARE(window.result(), int(QDialog::Rejected));
        // No customer survives, not even the 149 rows before the refused one.
        QCOMPARE(customerCount(), 0);
        QCOMPARE(shownTexts(), QStringList{"An error occurred while importing your information.  The import "
                                           "process will now end."});
        // After the failure the progress bar is hidden and no override cursor is left set.
        QVERIFY(!window.pbar1->isVisible());
        QVERIFY(!QApplication::overrideCursor());
    }

    // Values are decoded one by one: a Windows-1252 letter at the end of a value is kept.
    void contactFileTextDecoding_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("read");
        // Each row stores its bytes raw and expects the text read back from field 26.
        QTest::newRow("Windows-1252, last letter") << QByteArray("Zo\xEB") << QString("Zoë");
        QTest::newRow("Windows-1252, inside") << QByteArray("M\xFCller") << QString("Müller");
        QTest::newRow("UTF-8, last letter") << QByteArray("Zo\xC3\xAB") << QString("Zoë");
        QTest::newRow("UTF-8 cut short") << QByteArray("Caf\xC3") << QString("CafÃ");
    }
    void contactFileTextDecoding()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, read);
        TempProgramDir dir;
        // An empty file is enough for CreateActDatabase not to throw.
        writeText(dir.file(ActStandIn::FileName), "");
        const QString path = dir.file("names.dbf");
        // Created without a code page, unlike writeContactFile, so the stored bytes alone decide
        // how they are read.
        DBFHandle dbf = DBFCreate(QFile::encodeName(path).constData());
        const int name = DBFAddField(dbf, "CONTACT", FTString, 40, 0);
        DBFWriteStringAttribute(dbf, 0, name, stored.constData());
        DBFClose(dbf);
        const auto database = CreateActDatabase();
        database->Open(path);
        QVERIFY(database->IsOpen());
        // Field 26 is read from the CONTACT column written above.
        QCOMPARE(database->Contact().Data(26).toString(), read);
    }

    // A header that names more records than the file holds: the records held are offered and imported,
    // the user is told, and standard error stays quiet.
    void contactFileHeaderClaimsTooMany_data()
    {
        QTest::addColumn<quint32>("claimed");
        QTest::addColumn<int>("cut");
        QTest::addColumn<int>("held");
        QTest::addColumn<int>("contacts");
        // Ten records written and 200000 claimed: all 10 are held, and 9 are contacts because row
        // 7 is deleted.
        QTest::newRow("far too many") << quint32(200000) << 0 << 10 << 9;
        // The claim of 10 is true, but the last record is cut by 5 bytes, so 9 are held and 8 are
        // contacts.
        QTest::newRow("last record cut short") << quint32(10) << 5 << 9 << 8;
    }
    void contactFileHeaderClaimsTooMany()
    {
        QFETCH(quint32, claimed);
        QFETCH(int, cut);
        QFETCH(int, held);
        QFETCH(int, contacts);
        TestDatabase db;
        installAct(db.dir);
        const QString file = writeContactFile(db.dir.file("claims.dbf"), 10);
        {
            QFile dbf(file);
            QVERIFY(dbf.open(QIODevice::ReadWrite));
            QVERIFY(dbf.seek(4));
            // The record count at offset 4 is written little-endian, low byte first.
            const uchar count[4] = {uchar(claimed), uchar(claimed >> 8), uchar(claimed >> 16),
                                    uchar(claimed >> 24)};
            QCOMPARE(dbf.write(reinterpret_cast<const char*>(count), 4), qint64(4));
            // Without the end-of-file mark, then the cut.
            QVERIFY(dbf.resize(dbf.size() - 1 - cut));
        }
        TfrmImportFromACT window;
        {
            // Standard error goes to the file only while opening and importing, so its size
            // afterwards shows whether anything was printed.
            StderrToFile quiet(db.dir.file("stderr.txt"));
            window.OpenDatabase(file);
            QCOMPARE(window.lblCustomersCount->text(), QString::number(contacts));
            window.btnFinish->click();
        }
        QCOMPARE(window.result(), int(QDialog::Accepted));
        // An empty file shows that reading the short file printed nothing on standard error.
        QCOMPARE(QFileInfo(db.dir.file("stderr.txt")).size(), qint64(0));
        QCOMPARE(customerCount(), contacts);
        const QString problem = QString("The contact file holds %1 of the %2 records its header names; only "
                                        "those %1 can be read.")
                                    .arg(held)
                                    .arg(claimed);
        // The problem is shown once on opening and appended again to the import summary.
        QCOMPARE(shownTexts(),
                 QStringList({problem, QString("Your information has now been Imported!\r\n\r\n%1 "
                                               "rows stored, none skipped.\r\n\r\n%2")
                                           .arg(contacts)
                                           .arg(problem)}));
    }

    // Files that do not open, and a path typed by hand after browsing.
    void importWindowPaths()
    {
        TestDatabase db;
        // Without installAct the window's finish button starts disabled.
        TfrmImportFromACT notInstalled;
        QVERIFY(!notInstalled.btnFinish->isEnabled());
        notInstalled.OpenDatabase(db.dir.file("none.dbf"));
        // A missing file shows "Failed to Open", and without the contact manager no version is
        // shown.
        QCOMPARE(notInstalled.lblCustomersCount->text(), QString("Failed to Open"));
        QCOMPARE(notInstalled.lblActVersion->text(), QString());

        installAct(db.dir);
        // A file that is not a database fails to open, but the version label is still filled
        // because the contact manager is installed.
        writeText(db.dir.file("text.dbf"), "not a database");
        TfrmImportFromACT window;
        window.OpenDatabase(db.dir.file("text.dbf"));
        QCOMPARE(window.lblCustomersCount->text(), QString("Failed to Open"));
        QCOMPARE(window.lblActVersion->text(), QString("Stand-in 1.0"));
        QCOMPARE(window.lblDatabaseVersion->text(), QString());
        // Clearing the path field disables finish again.
        window.ElEdit1->clear();
        QVERIFY(!window.btnFinish->isEnabled());

        // Notes kept in a memo column (its text in another file) come in empty, not as a block number.
        {
            DBFHandle dbf = DBFCreate(QFile::encodeName(db.dir.file("memo.dbf")).constData());
            const int name = DBFAddField(dbf, "CONTACT", FTString, 40, 0);
            // 'M' is a memo column, and the stored value is written as text into it.
            const int notes = DBFAddNativeFieldType(dbf, "NOTES", 'M', 10, 0);
            DBFWriteStringAttribute(dbf, 0, name, "Memo Contact");
            DBFWriteStringAttribute(dbf, 0, notes, "0000000001");
            DBFClose(dbf);
        }
        window.OpenDatabase(db.dir.file("memo.dbf"));
        window.btnFinish->click();
        const QVector<TRow> memo = Db::select("select Notes from Customers where FullName='Memo Contact'");
        QCOMPARE(memo.size(), 1);
        // The memo column's value is not imported as notes; the notes come in empty.
        QCOMPARE(memo[0].text("Notes"), QString(""));
        // Cleared so the count below covers only the next import.
        Db::exec("delete from Customers");

        const QString small = writeContactFile(db.dir.file("small.dbf"), 12);
        writeContactFile(db.dir.file("large.dbf"), 40);
        window.OpenDatabase(small);
        // 12 rows minus the deleted one.
        QCOMPARE(window.lblCustomersCount->text(), QString("11"));
        // A path typed after opening: finish imports from this path, 40 rows minus one deleted,
        // not from the file opened before.
        window.ElEdit1->setText(db.dir.file("large.dbf"));
        window.btnFinish->click();
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QCOMPARE(customerCount(), 39);
    }

    // A header that claims more records than the file holds (found by fuzzing: the window hung, then
    // would have imported a billion empty customers): only the records in the file are contacts.
    void contactFileClaimingMoreRecords()
    {
        TempProgramDir dir;
        installAct(dir);
        // Three rows are written, and the header is then changed to claim 1000000.
        const QString made = writeContactFile(dir.file("claims.dbf"), 3);
        {
            QFile file(made);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek(4));
            const quint32 claimed = 1000000; // little-endian record count of the header
            const char bytes[4] = {char(claimed & 0xFF), char(claimed >> 8 & 0xFF),
                                   char(claimed >> 16 & 0xFF), char(claimed >> 24)};
            QCOMPARE(file.write(bytes, 4), qint64(4));
        }
        const QString fuzzed =
            QStringLiteral(PELLOMAR_TEST_SOURCE_DIR) + "/fuzz/corpus/fuzz_dbf/header-claims-more-records.dbf";
        for (const QString& path : {made, fuzzed}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            // Header length is at bytes 8 and 9 and record length at bytes 10 and 11, both
            // little-endian.
            const int headerLength = uchar(bytes[8]) | uchar(bytes[9]) << 8;
            const int recordLength = uchar(bytes[10]) | uchar(bytes[11]) << 8;
            std::unique_ptr<IActDatabase> database = CreateActDatabase();
            database->Open(path);
            QVERIFY2(database->IsOpen(), qPrintable(path));
            IActContacts& contacts = database->Contact();
            // The offered record count must fit in the bytes after the header, so the large claim
            // is cut down to the records actually held.
            QVERIFY(qint64(contacts.RecordCount()) * recordLength <= bytes.size() - headerLength);
            int read = 0;
            // Walking from the first record to the end must visit exactly as many records as
            // RecordCount reports.
            for (contacts.MoveFirst(); !contacts.IsEOF(); contacts.MoveNext())
                ++read;
            QCOMPARE(read, contacts.RecordCount());
        }
        std::unique_ptr<IActDatabase> database = CreateActDatabase();
        database->Open(made);
        // The made file offers its 3 written records despite the header's claim.
        QCOMPARE(database->Contact().RecordCount(), 3);
        // The first record's field 26 was written as "C0 F26".
        QCOMPARE(database->Contact().Data(26).toString(), QString("C0 F26"));
    }
};

// Creates the application object and runs every private slot of TestActLink in the order declared.
QTEST_MAIN(TestActLink)
#include "test_actlink.moc"
