/*
 * Unit tests of the core layer, driven by QtTest. They cover date and number formatting, the
 * settings file reader and writer, the company logo fallback, schema creation, repair and
 * versioning, value round trips through the database, keychain calls when no keychain service
 * answers, bold font weight, caption eliding, and message boxes both captured and on screen.
 * initTestCase sets the shared environment once, and init empties the recorded message boxes
 * before each test. Each test that needs a database opens its own TempProgramDir or TestDatabase,
 * so on the PostgreSQL run every one of them resets the program's server database. Checks that
 * make sense only for a file or only for the server skip themselves through OnServer.
 */
#include "TestSupport.h"

#include "core/DateTimeUtils.h"
#include "core/Fonts.h"
#include "core/HtmlItemDelegate.h"
#include "core/IniFile.h"
#include "core/Keychain.h"
#include "core/Settings.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"

#include <QElapsedTimer>
#include <QtDBus/QDBusConnection>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSqlRecord>
#include <QTextCursor>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <thread>

class TestCore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { InitTestEnvironment(); }
    // Each test reads MessageBoxHook from an empty record, whatever an earlier test showed.
    void init() { MessageBoxHook::clear(); }

    // On a session bus where no keychain runs or can be started, every keychain call fails at once
    // (QtKeychain would wait for its half-minute time-out) and the message is one sentence.
    void keychainAbsentIsToldAtOnce()
    {
        QTemporaryDir dir;
        QFile config(dir.filePath("bus.conf"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // A private session bus that listens on a socket in the temporary folder and allows any
        // send, receive and name ownership; no service directory is given, so nothing can be
        // started on demand.
        config.write("<busconfig><type>session</type><listen>unix:dir=" + dir.path().toLocal8Bit() +
                     "</listen><policy context=\"default\"><allow send_destination=\"*\"/>"
                     "<allow receive_sender=\"*\"/><allow own=\"*\"/>"
                     "</policy></busconfig>");
        config.close();
        QProcess bus;
        // --print-address=1 writes the bus address to standard output, where it is read as the
        // first line below.
        bus.start("dbus-daemon", {"--config-file=" + config.fileName(), "--nofork", "--print-address=1"});
        QVERIFY2(bus.waitForStarted(), "dbus-daemon is needed");
        // Allows up to 20 seconds for the daemon to print its address.
        QTRY_VERIFY_WITH_TIMEOUT(bus.canReadLine(), 20000);
        const QByteArray address = bus.readLine().trimmed();
        const QByteArray before = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        // Only this process's environment is switched to the private bus; the earlier value is put
        // back at the end.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);

        // The clock covers every keychain call together; under ten seconds shows that none of them
        // waited for a time-out.
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!Keychain::Answers());
        QString error;
        QVERIFY(!Keychain::Write("Pellomar test", "ann@mail", "pw", &error));
        // Write and Read both report the same fixed error text, which NotKeptMessage turns into
        // the one sentence below.
        QCOMPARE(error, Keychain::NoKeychainError());
        error.clear();
        QVERIFY(Keychain::Read("Pellomar test", "ann@mail", &error).isEmpty());
        QCOMPARE(error, Keychain::NoKeychainError());
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        const QString told = Keychain::NotKeptMessage(Keychain::NoKeychainError());
        QCOMPARE(told, QString("No keychain answers on this desktop, so the password is kept only until the "
                               "program closes."));
        // Any other error is appended to the general message after a blank line.
        QVERIFY(Keychain::NotKeptMessage("The keychain is locked").endsWith("\r\n\r\nThe keychain is locked"));

        // A keychain's name taken on the bus (here by the test itself) is one that answers.
        QVERIFY(QDBusConnection::sessionBus().registerService("org.freedesktop.secrets"));
        QVERIFY(Keychain::Answers());
        QDBusConnection::sessionBus().unregisterService("org.freedesktop.secrets");
        // The private daemon is stopped and the environment is restored, so later tests see the
        // caller's bus again.
        bus.terminate();
        bus.waitForFinished();
        qputenv("DBUS_SESSION_BUS_ADDRESS", before);
    }

    void formatDateTime_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        // 5 March 2026 at 14:07:09: 14*3600 + 7*60 + 9 = 50829 seconds, and 50829 / 86400 is about
        // 0.5883 of a day added to the date's day number.
        const double day = EncodeDate(2026, 3, 5) + (14 * 3600 + 7 * 60 + 9) / 86400.0;
        QTest::newRow("dd mmm yyyy") << "dd mmm yyyy" << day << "05 Mar 2026";
        // dddddd gives the long date and ddddd the short one, both in the English regional format
        // set by InitTestEnvironment.
        QTest::newRow("dddddd") << "dddddd" << day << "Thursday, 5 March 2026";
        QTest::newRow("ddddd") << "ddddd" << day << "05/03/2026";
        QTest::newRow("tt") << "tt" << day << "14:07:09";
        QTest::newRow("t") << "t" << day << "14:07";
        QTest::newRow("status line") << "dd mmm YYYY, tt" << day << "05 Mar 2026, 14:07:09";
        // mm right after h is read as minutes, not as the month, which gives 14:07.
        QTest::newRow("h:nn after hour m") << "d/m/yy h:mm" << day << "5/3/26 14:07";
        QTest::newRow("quoted") << "\"Due\" dd" << day << "Due 05";
        // am/pm switches to a 12-hour clock, so 14 becomes 2; the marker keeps the case it has in
        // the format.
        QTest::newRow("12-hour") << "h:nn am/pm" << day << "2:07 pm";
        QTest::newRow("12-hour, its case") << "hh:nn AM/PM" << day << "02:07 PM";
        // Day 0 is the origin of the day count, 30 December 1899 (see dayCounts).
        QTest::newRow("epoch") << "dd/mm/yyyy" << 0.0 << "30/12/1899";
    }
    void formatDateTime()
    {
        QFETCH(QString, format);
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(FormatDateTime(format, value), expected);
    }

    void formatFloat_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("money") << "#,##0.00" << 1234.5 << "1,234.50";
        QTest::newRow("millions") << "#,##0.00" << 1234567.891 << "1,234,567.89";
        QTest::newRow("small") << "#,##0.00" << 0.5 << "0.50";
        QTest::newRow("negative") << "#,##0.00" << -2773.0 << "-2,773.00";
        // 2.25 is exact in binary, so this is a true tie, and it rounds up.
        QTest::newRow("half up") << "0.0" << 2.25 << "2.3";
        // The format "0" rounds to a whole number, so 59.97 gives 60.
        QTest::newRow("whole") << "0" << 59.97 << "60";
        QTest::newRow("padded") << "00000" << 7.0 << "00007";
        // Zero padding is only a minimum width; more digits are all kept.
        QTest::newRow("wider than pad") << "00000" << 123456.0 << "123456";
        // 5*399 + 2*369 + 40 = 1995 + 738 + 40 = 2773.
        QTest::newRow("sample total") << "#,##0.00" << 5 * 399 + 2 * 369 + 40.0 << "2,773.00";
    }
    void formatFloat()
    {
        QFETCH(QString, format);
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(FormatFloat(format, value), expected);
    }

    void dayCounts()
    {
        QCOMPARE(EncodeDate(1899, 12, 30), 0.0);
        // Day 2 because 31 December 1899 is day 1.
        QCOMPARE(EncodeDate(1900, 1, 1), 2.0);
        const QDateTime dt(QDate(2026, 12, 11), QTime(18, 0));
        // The round trip through the day count keeps the time of day exactly, since 18:00 is 0.75
        // of a day and is exact in binary.
        QCOMPARE(DateTimeToQt(DateTimeFromQt(dt)), dt);
        // WholeDays drops the fraction and leaves the date's day number.
        QCOMPARE(WholeDays(DateTimeFromQt(dt)), int(EncodeDate(2026, 12, 11)));
    }

    void iniProfileRules()
    {
        TempProgramDir dir;
        const QString file = dir.file("a.ini");
        QFile raw(file);
        QVERIFY(raw.open(QIODevice::WriteOnly));
        // The AccountName1 value contains '=' and ';', which must stay part of the value;
        // SMTPPort1 is not a number, so reading it as an integer gives the default.
        raw.write("[E-mail]\r\nAccountName1=Sales = UK; main\r\nSMTPPort1=abc\r\n[Other]\r\nx=1\r\n");
        raw.close();
        IniFile ini(file);
        ini.load();
        // Section and key are found whatever their case.
        QCOMPARE(ini.readString("e-mail", "accountname1", ""), QString("Sales = UK; main"));
        QCOMPARE(ini.readInteger("E-mail", "SMTPPort1", 25), 25);
        QCOMPARE(ini.readBool("Other", "x", false), true);
        ini.writeString("E-mail", "New", "v");
        // A line break cannot be stored inside one line of the file, so the value comes back with
        // a single space in its place.
        ini.writeString("Other", "x", "line1\r\nline2");
        QVERIFY(ini.save());
        IniFile again(file);
        again.load();
        // A new key goes after the existing keys of its section.
        QCOMPARE(again.sectionKeys("E-mail"), QStringList({"AccountName1", "SMTPPort1", "New"}));
        QCOMPARE(again.readString("Other", "x", ""), QString("line1 line2"));
    }

    void settingsDefaultsAndOrder()
    {
        TempProgramDir dir;
        const QString file = dir.file("PellomarBrevantaLite.ini");
        TSettings s;
        s.Load(file);
        // Loading a file that does not exist yet gives the defaults.
        QCOMPARE(s.account(1).AccountAsDefault, true);
        QCOMPARE(s.account(2).AccountAsDefault, false);
        QCOMPARE(s.account(3).SMTPPort, 25);
        QCOMPARE(s.InternalOrderPrefix, QString("W"));
        QCOMPARE(s.CurrencySymbol, QString()); // none chosen: amounts carry the desktop's
        QCOMPARE(s.currency(), Regional::current().CurrencySymbol);
        QCOMPARE(s.LastWeeklyCheck, WholeDays(Now()));
        QCOMPARE(s.OrderPrintoutAdditionalText.left(14), QString("This document "));
        QVERIFY(s.Save(file));

        IniFile ini(file);
        ini.load();
        QStringList email;
        // The expected order is the seven table keys for account 1, then for accounts 2 and 3,
        // then SMTPSecurity1 to 3 and SMTPLogin1 to 3.
        for (int n = 1; n <= 3; ++n)
            for (const char* k : {"AccountName", "AccountAsDefault", "SMTPServer", "SMTPPort", "YourEmail",
                                  "UserName", "UserCC"})
                email << k + QString::number(n);
        // The security and log-in keys follow the table's keys.
        for (const char* k : {"SMTPSecurity", "SMTPLogin"})
            for (int n = 1; n <= 3; ++n)
                email << k + QString::number(n);
        QCOMPARE(ini.sectionKeys("E-mail"), email);
        QCOMPARE(ini.sectionKeys("Order Settings"),
                 QStringList({"DefaultLeadTimeDays", "GenerateInternalOrderNo", "NextInternalOrderNo",
                              "InternalOrderPrefix"}));
        // The sum fixes DemoEntry at 33 keys without listing them.
        QCOMPARE(ini.sectionKeys("DemoEntry").size(), 3 + 3 + 8 + 3 + 8 + 7 + 1);
        QCOMPARE(ini.sectionKeys("DemoEntry").last(), QString("DemoEntryAdded"));
        QCOMPARE(ini.sectionKeys("Preferences").first(), QString("UseCustomCompanyLogo"));
        QCOMPARE(ini.sectionKeys("Preferences").last(), QString("OrderPrintoutAdditionalText"));
        QCOMPARE(ini.readString("Preferences", "StretchCompanyLogo", ""), QString("1"));
        QCOMPARE(ini.readString("Preferences", "UseCustomCompanyLogo", ""), QString("0"));
        // Each section appears once, in the order its first key comes.
        const QString text = ini.text();
        QCOMPARE(text.count("[Order Settings]"), 1);
        QVERIFY(text.indexOf("[E-mail]") < text.indexOf("[Regional Settings]"));
        QVERIFY(text.indexOf("[DemoEntry]") < text.indexOf("[Registration]"));
    }

    void settingsValues()
    {
        TempProgramDir dir;
        const QString file = dir.file("s.ini");
        QFile raw(file);
        QVERIFY(raw.open(QIODevice::WriteOnly));
        // The file holds values out of the usual range, a non-zero value other than 1, and a
        // Position section that TSettings does not read.
        raw.write("[Paper]\r\nSize=-1\r\n[Preferences]\r\nShowTips=7\r\nShowTutorial=0\r\n[WebUpdate]\r\n"
                  "LastWeeklyCheck=0\r\n[Position]\r\nLeft=10\r\n");
        raw.close();
        TSettings s;
        s.Load(file);
        QVERIFY(!s.isLetterPaper());
        // Any non-zero value counts as on.
        QVERIFY(s.ShowTips);
        QVERIFY(!s.ShowTutorial);
        // A stored 0 is kept and not replaced by today's default.
        QCOMPARE(s.LastWeeklyCheck, 0);
        for (int size : {0, 2, -1})
            QVERIFY(TSettings().Size == 1 && (s.Size = size, !s.isLetterPaper()));
        s.account(2).AccountName = "Shop=1; Sales";
        // WholeDays turns 2 January 2026 at 18:00 into that date's day number before it is stored.
        s.LastWeeklyCheck = WholeDays(EncodeDate(2026, 1, 2) + 0.75);
        QVERIFY(s.Save(file));
        TSettings back;
        back.Load(file);
        QCOMPARE(back.account(2).AccountName, QString("Shop=1; Sales"));
        QCOMPARE(back.LastWeeklyCheck, int(EncodeDate(2026, 1, 2)));
        IniFile ini(file);
        ini.load();
        QCOMPARE(ini.readString("Position", "Left", ""), QString("10")); // other sections are kept
    }

    void companyLogo()
    {
        TempProgramDir dir;
        TSettings s;
        QImage bmp(10, 10, QImage::Format_ARGB32);
        bmp.fill(Qt::black);
        // The image starts black so that the white fill can be seen.
        LoadCompanyLogo(s, bmp); // no files at all: white
        QCOMPARE(bmp.pixel(5, 5), qRgb(255, 255, 255));
        QImage fallback(4, 3, QImage::Format_RGB32);
        fallback.fill(Qt::red);
        QVERIFY(fallback.save(dir.file("TovrikLogo.bmp"), "BMP"));
        QImage custom(6, 2, QImage::Format_RGB32);
        custom.fill(Qt::blue);
        QVERIFY(custom.save(dir.file("mine.bmp"), "BMP"));
        s.UseCustomCompanyLogo = true;
        // A custom path that does not exist falls back to the 4x3 picture in the program
        // directory.
        s.CustomCompanyLogoPath = dir.file("missing.bmp");
        LoadCompanyLogo(s, bmp);
        QCOMPARE(bmp.size(), QSize(4, 3));
        s.CustomCompanyLogoPath = dir.file("mine.bmp");
        // An existing custom file takes precedence over the fallback, so the first pixel is blue.
        LoadCompanyLogo(s, bmp);
        QCOMPARE(bmp.pixel(0, 0), qRgb(0, 0, 255));
        // A custom file that exists but is not a picture brings up the error message.
        QFile broken(dir.file("mine.bmp"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
        broken.close();
        LoadCompanyLogo(s, bmp);
        QCOMPARE(
            MessageBoxHook::lastText(),
            QString(
                "An error occurred while accessing the Company Logo.\r\n\r\nPlease contact Tovrik Ltd for "
                "support."));
    }

    void databaseSchema()
    {
        TestDatabase db;
        // Every listed table exists with every one of its columns; "where 1 = 0" returns no rows
        // but still gives the column record.
        for (const QString& t : Schema::tableNames()) {
            QVERIFY2(HasTable(t), qPrintable(t));
            const QSqlRecord rec = Db::exec("select * from " + t + " where 1 = 0").record();
            for (const QString& c : Schema::columns(t))
                QVERIFY2(rec.indexOf(c) >= 0, qPrintable(t + "." + c));
        }
        // 2 + 7*7 = 51 columns.
        QCOMPARE(Schema::columns("States").size(), 2 + 7 * 7);
        QCOMPARE(Schema::columns("Customers").size(), 41);
    }

    void nullReadsAsEmptyAndApostrophes()
    {
        TestDatabase db;
        // The insert leaves CompanyName and EmailAddress NULL; the apostrophe and the non-ASCII
        // letter pass through as a bound value.
        Db::exec("insert into Customers (FullName) values (:n)", {{"n", "Seán O'Brien"}});
        const QVector<TRow> rows = Db::select(
            Queries::qryFindExistingCustomer,
            {{"P_FullName", "Seán O'Brien"}, {"P_CompanyName", QString()}, {"P_EmailAddress", QString()}});
        QCOMPARE(rows.size(), 0); // NULL columns never equal an empty text
        // With empty texts instead of NULL, the same query finds the row.
        Db::exec("update Customers set CompanyName='', EmailAddress=''");
        const QVector<TRow> found = Db::select(
            Queries::qryFindExistingCustomer,
            {{"P_FullName", "Seán O'Brien"}, {"P_CompanyName", QString()}, {"P_EmailAddress", QString()}});
        QCOMPARE(found.size(), 1);
        const TRow& row = found.first();
        // Columns left unset read through TRow as empty text, 0 and false.
        QCOMPARE(row.text("Salutation"), QString(""));
        QCOMPARE(row.number("CreationDate"), 0.0);
        QCOMPARE(row.boolean("Valid"), false);
        QCOMPARE(row.integer("Valid"), 0);
        // A statement on a table that does not exist throws DbError from exec.
        QVERIFY_THROWS_EXCEPTION(DbError, Db::exec("select * from NoSuchTable"));
    }

    void connectFailsOnUnusableFile()
    {
        if (OnServer())
            QSKIP("the orders are not in a file");
        TempProgramDir dir;
        QVERIFY(QDir().mkpath(dir.file("PellomarBrevantaLite.mdb"))); // a folder where the file should be
        TdmOrders module;
        // Connect reports the failure and leaves the module unconnected, and the program goes on.
        QVERIFY(!module.Connect());
        QVERIFY(!module.Connected());
    }

    // A file that lost a table or an index gets them back at connect; its rows stay. A file that is
    // not a database is refused and left as it was.
    void connectRepairsMissingTablesAndIndexes()
    {
        TempProgramDir dir;
        {
            // The first module's scope ends before the second one connects, so the second connect
            // starts from a closed database.
            TdmOrders module;
            QVERIFY(module.Connect());
            Db::insert("Customers", {{"FullName", "Kept"}});
            // A table and an index are dropped outside the schema code.
            Db::exec("drop table Tasks");
            Db::exec("drop index ixItemsOrder");
        }
        TdmOrders module;
        QVERIFY(module.Connect());
        QVERIFY(HasTable("Tasks"));
        QVERIFY(HasIndex("ixItemsOrder"));
        QCOMPARE(Db::count("select count(*) from Customers where FullName = 'Kept'"), 1);
        module.Disconnect();
        // The junk-file half of the test applies only to the SQLite file.
        if (OnServer())
            return;

        QFile junk(dir.file("PellomarBrevantaLite.mdb"));
        QVERIFY(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // 4096 bytes of 'x', which are compared byte for byte afterwards to show that the refused
        // connect wrote nothing.
        const QByteArray text(4096, 'x');
        junk.write(text);
        junk.close();
        QVERIFY(!module.Connect());
        QVERIFY(junk.open(QIODevice::ReadOnly));
        QCOMPARE(junk.readAll(), text);
    }

    // Values come back from the database as they were given, whatever characters or numbers they hold.
    void valuesStoredAsGiven_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");
        // Text that looks like a bound name and an SQL comment must stay plain text.
        QTest::newRow("quotes and a name") << "O'Brien's :p_text -- not a comment" << -0.1;
        QTest::newRow("backslashes") << "C:\\Orders\\new \\' end" << 1e-7;
        // This value is beyond 2^53, so the double is already rounded; subtracting the same double
        // must still give exactly 0.
        QTest::newRow("whole and large") << "'" << 123456789012345678.0;
        QTest::newRow("negative after minus") << "-" << -2.5;
    }
    void valuesStoredAsGiven()
    {
        QFETCH(QString, text);
        QFETCH(double, number);
        TempProgramDir dir;
        TdmOrders module;
        QVERIFY(module.Connect());
        const int id = Db::insert("Products", {{"ProductCategory", text}, {"Price", number}, {"DefaultStateID", 0}});
        // The row comes back only if the stored text equals the bound one, and the difference is 0
        // only if the number came back unchanged.
        const QVector<TRow> rows =
            Db::select("select ProductCategory, Price - :p_less as less from Products where ProductID = :p_id "
                       "and ProductCategory = :p_text",
                       {{"p_less", number}, {"p_id", id}, {"p_text", text}});
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].text("ProductCategory"), text);
        QCOMPARE(rows[0].number("less"), 0.0);
    }

    // The schema is made sure of once per schema number: a start on an up-to-date database checks no
    // column (a column dropped behind its back stays gone), one on an older number adds what is missing
    // and stores the number, so the next start checks nothing again.
    void schemaCheckedOncePerVersion()
    {
        TempProgramDir dir;
        const auto hasNotes = [] {
            return Db::columnNames(Db::exec("select * from Brevanta where 1 = 0").record())
                .contains(QStringLiteral("OrderNotes"));
        };
        const auto version = [] { return Db::count("select max(Version) from SchemaVersion"); };
        int current = 0;
        {
            TdmOrders module;
            QVERIFY(module.Connect());
            // current is the highest number the module stores, at least 1.
            current = version();
            QVERIFY(current >= 1);
            // The column is dropped while the version stays current.
            Db::exec("alter table Brevanta drop column OrderNotes");
        }
        {
            TdmOrders module;
            QVERIFY(module.Connect());
            // With the number current, connect checks nothing, so the column stays missing.
            QVERIFY(!hasNotes());
            // Version 0 makes the database look older than the program.
            Db::exec("update SchemaVersion set Version = 0");
        }
        {
            TdmOrders module;
            QVERIFY(module.Connect());
            // The older number makes connect add the column back and store the current number
            // again, still in a single row.
            QVERIFY(hasNotes());
            QCOMPARE(version(), current);
            QCOMPARE(Db::count("select count(*) from SchemaVersion"), 1);
            Db::exec("alter table Brevanta drop column OrderNotes");
        }
        TdmOrders module;
        QVERIFY(module.Connect());
        // The number is current again, so the column dropped last stays gone.
        QVERIFY(!hasNotes());
    }

    // Two PCs starting at once on a server of an older schema: the second waits while the first
    // upgrades, then finds the new number and upgrades nothing again.
    void schemaUpgradedOnceByTwoPcs()
    {
        if (!OnServer())
            QSKIP("one PC at a time on a file");
        TempProgramDir dir;
        TdmOrders module;
        QVERIFY(module.Connect());
        const int current = Db::count("select max(Version) from SchemaVersion");
        // Version 0 and the missing column give both connects a reason to upgrade.
        Db::exec("update SchemaVersion set Version = 0");
        Db::exec("alter table Brevanta drop column OrderNotes"); // left to the other PC's upgrade
        // The target is kept so that the thread can open its own connection to the same database.
        const TDatabaseTarget target = module.Target();
        module.Disconnect();
        // These are atomic because this thread and the other one both read them; holding is also
        // set on failure, so QTRY_VERIFY does not wait out its time-out.
        std::atomic<bool> holding{false}, done{false};
        QString otherError;
        // The other PC, in the middle of its upgrade: it holds the lock until this one waits for it.
        std::thread other([&] {
            {
                QString error;
                if (!TdmOrders::Open(target, "other-pc", &error)) {
                    otherError = error;
                    holding = done = true;
                    return;
                }
                QSqlDatabase db = QSqlDatabase::database("other-pc", false);
                QSqlQuery q(db);
                // An explicit transaction keeps the transaction-scoped advisory lock taken next
                // until commit.
                q.exec("begin");
                q.exec("select pg_advisory_xact_lock(7311520954)");
                holding = true;
                // Checks every 10 ms, up to 3000 times, for an advisory lock that has not been
                // granted, which shows another connection waiting on one.
                for (int i = 0; i < 3000; ++i) {
                    QSqlQuery waiting(db);
                    waiting.exec("select count(*) from pg_locks where locktype = 'advisory' and not granted");
                    if (waiting.next() && waiting.value(0).toInt() > 0)
                        break;
                    QThread::msleep(10);
                }
                // Stores the current number before releasing the lock, as a finished upgrade
                // would, but leaves the column out; the missing column is how the later check
                // shows that the waiting start did nothing.
                q.exec(QStringLiteral("update SchemaVersion set Version = %1").arg(current));
                q.exec("commit");
                db.close();
            }
            QSqlDatabase::removeDatabase("other-pc");
            done = true;
        });
        QTRY_VERIFY(holding.load());
        QVERIFY2(otherError.isEmpty(), qPrintable(otherError));
        // Connect waits here until the thread commits and its lock is released.
        const bool connected = module.Connect();
        other.join();
        QVERIFY(connected);
        QVERIFY(done.load());
        QCOMPARE(Db::count("select count(*) from SchemaVersion"), 1);
        QCOMPARE(Db::count("select max(Version) from SchemaVersion"), current);
        // The start that waited found the other's upgrade done and checked nothing itself.
        QVERIFY(!Db::columnNames(Db::exec("select * from Brevanta where 1 = 0").record())
                     .contains(QStringLiteral("OrderNotes")));
    }

    // Bold text carries clearly more ink than regular text of the same size over the same advance,
    // at every size the windows use.
    void boldTextIsHeavy_data()
    {
        QTest::addColumn<double>("points");
        for (double points : {8.0, 9.0, 10.0, 12.0})
            QTest::newRow(qPrintable(QString::number(points))) << points;
    }
    void boldTextIsHeavy()
    {
        QFETCH(double, points);
        const QString text = QStringLiteral("Customer Orders (3) 110/9476-0738 Today");
        // Draws the text in black on white and sums the darkness (255 minus grey) over the image.
        // The sum is divided by the text's advance, so that bold's wider run does not count as
        // extra ink by itself.
        auto inkPerPixelOfAdvance = [&](bool bold) {
            const QFont font = TahomaFont(points, bold);
            QImage image(600, 60, QImage::Format_ARGB32);
            // The image resolution is fixed so that a point size gives the same pixel size
            // everywhere; the metrics below use the same image.
            image.setDotsPerMeterX(3780);
            image.setDotsPerMeterY(3780);
            image.fill(Qt::white);
            QPainter p(&image);
            p.setFont(font);
            p.setPen(Qt::black);
            p.drawText(4, 40, text);
            p.end();
            double ink = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    ink += 255 - qGray(image.pixel(x, y));
            return ink / QFontMetrics(font, &image).horizontalAdvance(text);
        };
        const double regular = inkPerPixelOfAdvance(false);
        const double bold = inkPerPixelOfAdvance(true);
        // Bold must carry at least 30% more ink per pixel of advance.
        QVERIFY2(bold > regular * 1.3, qPrintable(QString("bold %1, regular %2").arg(bold).arg(regular)));
    }

    // Tree captions wider than their column are shortened line by line with "…"; each line keeps its
    // colour, and a caption that fits is left alone.
    void htmlCaptionsElideLineByLine()
    {
        const QString caption =
            QStringLiteral("<html>Mrs. Bartholomea Wolfeschlegelsteinhausen (sample)<br>"
                           "<font color=clGray>Rexmith International Trading Pty Ltd</font>");
        QTextDocument doc;
        doc.setDefaultFont(TahomaFont(8));
        doc.setDocumentMargin(0);
        // clGray has to come out as #808080, which is checked on the second line below.
        doc.setHtml(THtmlItemDelegate::ToRichText(caption));
        THtmlItemDelegate::ElideToWidth(doc, 120);
        // In raw text, <br> becomes QChar::LineSeparator, which splits the two lines.
        const QStringList lines = doc.toRawText().split(QChar::LineSeparator);
        QCOMPARE(lines.size(), 2);
        const QFontMetrics metrics(TahomaFont(8));
        for (const QString& line : lines) {
            // U+2026 is the single ellipsis character.
            QVERIFY2(line.endsWith(QChar(0x2026)), qPrintable(line));
            QVERIFY2(metrics.horizontalAdvance(line) <= 120, qPrintable(line));
        }
        QVERIFY(lines[0].startsWith("Mrs. Barth"));
        QVERIFY(lines[1].startsWith("Rexmith"));
        QTextCursor cursor(&doc);
        cursor.setPosition(int(lines[0].size()) + 3);
        QCOMPARE(cursor.charFormat().foreground().color(), QColor("#808080"));

        QTextDocument fits;
        fits.setDefaultFont(TahomaFont(8));
        fits.setHtml(THtmlItemDelegate::ToRichText("<html>Ann<br><font color=clGray>Co</font>"));
        THtmlItemDelegate::ElideToWidth(fits, 120);
        // Both lines of a caption that fits keep their text, with no ellipsis.
        QCOMPARE(fits.toRawText(), QString("Ann") + QChar::LineSeparator + "Co");
    }

    void messageBoxCapture()
    {
        ShowPlainMessage("Plain");
        // A queued answer is used once; the next Yes/No box, with none queued, answers No.
        MessageBoxHook::queueAnswer(mrYes);
        QCOMPARE(ShowMessageBox("Sure?", mtWarning, mbYesNo), int(mrYes));
        QCOMPARE(ShowMessageBox("Again?", mtWarning, mbYesNo), int(mrNo));
        QCOMPARE(MessageBoxHook::shown().size(), 3);
        // -1 marks a plain message that has no icon type.
        QCOMPARE(MessageBoxHook::shown()[0].icon, -1);
        QCOMPARE(MessageBoxHook::shown()[1].icon, int(mtWarning));
        QVERIFY(MessageBoxHook::shown()[1].yesNo);
    }

    // The real window: Enter answers No in a Yes/No box, a plain box has only OK.
    void messageBoxWindow()
    {
        // Capture is off so that the real window opens; the timer fires inside the box's modal
        // loop, because ShowMessageBox blocks until the box is closed.
        MessageBoxHook::setCapture(false);
        QTimer::singleShot(50, [] {
            auto* box = qobject_cast<TfrmPellomarShow*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QVERIFY(box->height() < 200 && box->width() < 454); // sized to its one word
            QCOMPARE(box->windowTitle(), QString("Pellomar Brevanta Lite:"));
            QVERIFY(box->btnYes->isVisible());
            // In a Yes/No box the OK button reads No and takes Enter, so Return answers No.
            QCOMPARE(box->btnOK->text(), QString("No"));
            QCOMPARE(box->lblText->text(), QString("Delete?"));
            QTest::keyClick(box, Qt::Key_Return);
        });
        const int answer = ShowMessageBox("Delete?", mtConfirmation, mbYesNo);
        QTimer::singleShot(50, [] {
            auto* box = qobject_cast<TfrmPellomarShow*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QVERIFY(!box->btnYes->isVisible());
            QCOMPARE(box->btnOK->text(), QString("OK"));
            // ModalFormOpen is true while the box is up and false again once it is closed.
            QVERIFY(ModalFormOpen());
            box->btnOK->click();
        });
        ShowPlainMessage("Hello");
        // Capture is switched back on for the tests that follow.
        MessageBoxHook::setCapture(true);
        QCOMPARE(answer, int(mrNo));
        QVERIFY(!ModalFormOpen());
    }

    void ellipsize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The result keeps the text's length: the first half, rounded up, followed by dots. For
        // example, 6 letters give 3 letters and 3 dots, and 3 give 2 and 1; texts of 2 letters or
        // fewer are left as they are.
        QTest::newRow("6") << "abcdef"
                           << "abc...";
        QTest::newRow("4") << "abcd"
                           << "ab..";
        QTest::newRow("3") << "abc"
                           << "ab.";
        QTest::newRow("2") << "ab"
                           << "ab";
        QTest::newRow("0") << ""
                           << "";
    }
    void ellipsize()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(Ellipsize(text), expected);
    }

    void drawFittedText()
    {
        QImage bmp(120, 30, QImage::Format_ARGB32);
        bmp.fill(Qt::white);
        const QFont font("Tahoma", 10);
        const QFontMetrics fm(font, &bmp);
        QVERIFY(DrawFittedText(bmp, font, 0, 0, 2, 2, "Fits", 4, 0xFF000000));
        // With this top, a line of this font would end one pixel below the 30-pixel image, so the
        // call returns false.
        QVERIFY(!DrawFittedText(bmp, font, 0, 0, 2, 30 - fm.height() + 1, "Too tall", 4, 0xFF000000));
        const QString longText = "A rather long customer name that cannot fit";
        const QString shortened = ShortenToWidth(longText, 100, fm);
        QVERIFY(shortened.endsWith("..."));
        QVERIFY(fm.horizontalAdvance(shortened) < 100);
        // A width of 0 gives an empty text, not just the dots.
        QCOMPARE(ShortenToWidth(longText, 0, fm), QString());
        QImage narrow(40, 30, QImage::Format_ARGB32);
        narrow.fill(Qt::white);
        // The call still returns true for a text far wider than the 40-pixel image.
        QVERIFY(DrawFittedText(narrow, font, 0, 0, 40, 0, longText, 4, 0xFF000000));
        QCOMPARE(narrow.pixel(39, 10), qRgba(255, 255, 255, 255)); // nothing drawn without room
    }
};

// QTEST_MAIN builds the QApplication that the widget and painting tests need.
QTEST_MAIN(TestCore)
#include "test_core.moc"
