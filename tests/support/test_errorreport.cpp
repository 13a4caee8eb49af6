#include "TestSupport.h"
#include "core/HeldPasswords.h"
#include "core/uPellomarShow.h"
#include "support/uExceptionHandler.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

namespace {

const QStringList kSystemLabels = {"Build - ",
                                   "Language - ",
                                   "User - ",
                                   "Computer Name - ",
                                   "Color Depth - ",
                                   "Platform - ",
                                   "Processor Number - ",
                                   "Processor Type - ",
                                   "Registered Company - ",
                                   "Registered Owner - ",
                                   "Screen Height - ",
                                   "Screen Width - ",
                                   "Temporary Path - ",
                                   "Time Zone - ",
                                   "Time Difference - ",
                                   "Version - ",
                                   "Windows Path - ",
                                   "System Path - "};

const QStringList kLocaleLabels = {"Local Calendar Type - ",
                                   "Local Currency Digits - ",
                                   "Local Currency - ",
                                   "Local Digits - ",
                                   "Local First Day of Week - ",
                                   "Local First Week of Year - ",
                                   "Local Zero - ",
                                   "Local Measurement System - ",
                                   "Local Negative Currency Format - ",
                                   "Local Negative Number Format - ",
                                   "Local Time - ",
                                   "Local Morning Symbol - ",
                                   "Local Afternoon Symbol - ",
                                   "Local Currency Symbol - ",
                                   "Local Date Separator - ",
                                   "Local Decimal Separator - ",
                                   "Local Numeric Grouping - ",
                                   "Local List Separator - ",
                                   "Local Long Date Format - ",
                                   "Local Month Decimal Separator - ",
                                   "Local Currency Grouping - ",
                                   "Local Thousand Separator - ",
                                   "Local Negative Sign - ",
                                   "Local Positive Sign - ",
                                   "Local Short Date Format - ",
                                   "Local Thousand - ",
                                   "Local TimeSeparator - ",
                                   "Local ShortTimeFormat - "};

} // namespace

class TestErrorReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InitTestEnvironment(); }
    void init() { MessageBoxHook::clear(); }

    void reportWithSettingsFile()
    {
        TempProgramDir dir;
        const QString ini = dir.file("PellomarBrevantaLite.ini");
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Registration]\r\nName=Ann\r\n\r\n\r\n[Paper]\r\nSize=1\r\n");
        f.close();
        const QStringList lines = ErrorReport::Lines(QString(), ini);
        // An empty message keeps its line between the two empty lines.
        QCOMPARE(lines.mid(0, 6),
                 QStringList({"Error Information:", "", "", "", "Pellomar Information:", ""}));
        QVERIFY2(QRegularExpression("^Error Date/Time - \\d\\d [A-Z][a-z]{2} \\d{4}\\d\\d:\\d\\d:\\d\\d$")
                     .match(lines[6])
                     .hasMatch(),
                 qPrintable(lines[6]));
        QCOMPARE(lines.mid(7, 4), QStringList({"Pellomar Version - 2.1.0 Build 0021", "",
                                               "Pellomar Configuration Files:", ""}));
        QCOMPARE(lines.mid(11, 11),
                 QStringList({"<Start of " + ini + ">", "[Registration]", "Name=Ann", "", "", "[Paper]",
                              "Size=1", "<End of " + ini + ">", "", "System Information:", ""}));
        QCOMPARE(lines[22], QStringLiteral("<Start of Fonts>"));
    }

    void reportWithoutSettingsFile()
    {
        TempProgramDir dir;
        const QString ini = dir.file("PellomarBrevantaLite.ini");
        const QStringList lines = ErrorReport::Lines(QStringLiteral("Boom"), ini);
        QCOMPARE(lines[2], QStringLiteral("Boom"));
        QCOMPARE(lines.mid(11, 4),
                 QStringList({"Unable to find configuration file - " + ini, "", "System Information:", ""}));
    }

    void systemSectionInOrder()
    {
        qputenv("PELLOMAR_TEST_DB_PASSWORD", "hunter2");
        qputenv("PELLOMAR_TEST_PLAIN", "visible value");
        QStringList lines;
        ErrorReport::AppendSystemInformation(lines);
        QCOMPARE(lines.first(), QStringLiteral("<Start of Fonts>"));
        QVERIFY(lines.contains("Tahoma") || lines.size() > 3);
        const int printers = lines.indexOf("<Start of Printers>");
        QCOMPARE(lines[printers - 1], QStringLiteral("<End of Fonts>"));
        const int plus = lines.indexOf("Plus! not installed");
        QCOMPARE(lines[plus - 1], QStringLiteral("<End of Printers>"));
        // Every label is written, with or without a value, in its place.
        const QStringList labels = kSystemLabels + kLocaleLabels;
        for (int i = 0; i < labels.size(); ++i)
            QVERIFY2(lines[plus + 1 + i].startsWith(labels[i]), qPrintable(lines[plus + 1 + i]));
        QVERIFY(lines[plus + 5].endsWith(" bit"));
        QVERIFY(lines[plus + 11].endsWith(" Pixel(s)"));
        QVERIFY(lines[plus + 15].endsWith(" min(s)"));
        const int env = plus + 1 + labels.size();
        QCOMPARE(lines.mid(env, 2), QStringList({"", "<Start of Environment>"}));
        QCOMPARE(lines.last(), QStringLiteral("<End of Environment>"));
        QVERIFY(lines.contains("PELLOMAR_TEST_DB_PASSWORD=(hidden)"));
        QVERIFY(lines.contains("PELLOMAR_TEST_PLAIN=visible value"));
        QVERIFY(!lines.join('\n').contains("hunter2"));
        qunsetenv("PELLOMAR_TEST_DB_PASSWORD");
        qunsetenv("PELLOMAR_TEST_PLAIN");
    }

    void hiddenValues_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("line");
        QTest::newRow("password") << "SMTP_PASSWORD=pw"
                                  << "SMTP_PASSWORD=(hidden)";
        QTest::newRow("pass, any case") << "db_pass=pw"
                                        << "db_pass=(hidden)";
        QTest::newRow("secret") << "CLIENT_SECRET=s"
                                << "CLIENT_SECRET=(hidden)";
        QTest::newRow("token") << "GH_TOKEN=t"
                               << "GH_TOKEN=(hidden)";
        QTest::newRow("key") << "API_KEY=k=v"
                             << "API_KEY=(hidden)";
        QTest::newRow("credential") << "AWS_CREDENTIALS_FILE=/x"
                                    << "AWS_CREDENTIALS_FILE=(hidden)";
        QTest::newRow("value only") << "HOME=/token/key"
                                    << "HOME=/token/key";
        QTest::newRow("empty value") << "LANG="
                                     << "LANG=";
    }
    void hiddenValues()
    {
        QFETCH(QString, entry);
        QFETCH(QString, line);
        QCOMPARE(ErrorReport::EnvironmentLine(entry), line);
    }

    void hideSecrets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hidden");
        QTest::newRow("database address")
            << "PELLOMAR_DATABASE=postgresql://ann:Pw%40rd1@db.example:5432/pellomar"
            << "PELLOMAR_DATABASE=postgresql://ann:(hidden)@db.example:5432/pellomar";
        QTest::newRow("@ not written as %40") << "x smtp://ann:p@ss@mail:25/ y"
                                              << "x smtp://ann:(hidden)@mail:25/ y";
        QTest::newRow("two in a line, quoted") << "\"ftp://a:b@h\" <https://c:d@e/f>"
                                               << "\"ftp://a:(hidden)@h\" <https://c:(hidden)@e/f>";
        QTest::newRow("no password") << "https://ann@host/x https://host:8080/a https://host/a@b"
                                     << "https://ann@host/x https://host:8080/a https://host/a@b";
        QTest::newRow("held password anywhere") << "Note=the word Tr0ub4dor! twice: Tr0ub4dor!"
                                                << "Note=the word (hidden) twice: (hidden)";
        QTest::newRow("short held password as a value")
            << "Code=q7\nLabel - q7\nq7\nq7x q7"
            << "Code=(hidden)\nLabel - (hidden)\n(hidden)\nq7x q7";
        QTest::newRow("longest first") << "Tr0ub4dor!Tr0ub4dor!"
                                       << "(hidden)";

        // Address passwords written without percent-encoding, none of them held.
        QTest::newRow("address password with a blank")
            << "PELLOMAR_DATABASE=postgresql://ann:my secret pw@db.example:5432/x"
            << "PELLOMAR_DATABASE=postgresql://ann:(hidden)@db.example:5432/x";
        QTest::newRow("address password with a quote") << "login smtp://ann:pa\"ss@mail:25 refused"
                                                       << "login smtp://ann:(hidden)@mail:25 refused";
        QTest::newRow("address password with <") << "<smtp://ann:pa<ss@mail>"
                                                 << "<smtp://ann:(hidden)@mail>";
        QTest::newRow("address password with @ and a blank") << "smtp://ann:p@ss word@mail/ sent"
                                                             << "smtp://ann:(hidden)@mail/ sent";
        QTest::newRow("port and path, then an e-mail address")
            << "GET https://host:8080/update failed for ann@example.com"
            << "GET https://host:8080/update failed for ann@example.com";
        QTest::newRow("address in quotes, then an e-mail address")
            << "url=\"smtp://ann:pw7x@mail\" user=\"bob@example.com\""
            << "url=\"smtp://ann:(hidden)@mail\" user=\"bob@example.com\"";
        QTest::newRow("user:password@host without a scheme")
            << "could not connect to ann:S3cret9@db.example:5432\nPELLOMAR_DB=ann:x:y@10.0.0.1"
            << "could not connect to ann:(hidden)@db.example:5432\nPELLOMAR_DB=ann:(hidden)@10.0.0.1";
        QTest::newRow("no password without a scheme")
            << "mailto:ann@example.com Error: to ann@example.com at 10:30 (Time - 14:05:09)"
            << "mailto:ann@example.com Error: to ann@example.com at 10:30 (Time - 14:05:09)";

        // Held passwords as they may be written.
        QTest::newRow("another case") << "TR0UB4DOR! and tr0ub4dor! refused; Code=Q7"
                                      << "(hidden) and (hidden) refused; Code=(hidden)";
        QTest::newRow("HTML-escaped") << "<td>s3cr&amp;t&lt;&quot;x y</td> <td>s3cr&#38;t&#x3C;&#34;x y</td>"
                                      << "<td>(hidden)</td> <td>(hidden)</td>";
        QTest::newRow("percent-encoded") << "pass=s3cr%26t%3C%22x%20y&b=Tr0ub4dor%21&c=s3cr%26t%3c%22x+y"
                                         << "pass=(hidden)&b=(hidden)&c=(hidden)";
        QTest::newRow("base64")
            << "AUTH PLAIN " + QString::fromLatin1(QByteArray("\0ann\0Tr0ub4dor!", 15).toBase64()) +
                   "\nAuthorization: Basic " + QByteArray("ann:ab").toBase64() + "\n334 " +
                   QByteArray("ab").toBase64() + " " +
                   QByteArray("xTr0ub4dor!x").toBase64(QByteArray::Base64UrlEncoding)
            << "AUTH PLAIN (hidden)\nAuthorization: Basic (hidden)\n334 (hidden) (hidden)";
        // A short password is hidden where it stands as a value, not inside words and stack frames.
        QTest::newRow("short held password as a value, not in words")
            << "password ab refused; AUTH: 'ab'; x?user=ann&pass=ab&y=1; label - AB.\n"
               "#3 0x7fab in ab::run() at abc.cpp:12 (ab) tab table"
            << "password (hidden) refused; AUTH: '(hidden)'; x?user=ann&pass=(hidden)&y=1; label - "
               "(hidden).\n"
               "#3 0x7fab in ab::run() at abc.cpp:12 (ab) tab table";
    }
    void hideSecrets()
    {
        QFETCH(QString, text);
        QFETCH(QString, hidden);
        QCOMPARE(ErrorReport::HideSecrets(
                     text, {"q7", "ab", "Tr0ub4dor!", "Tr0ub4dor!Tr0ub4dor!", "s3cr&t<\"x y", ""}),
                 hidden);
    }

    // What the window shows and copies holds no password: not the server address's, not one the
    // program holds wherever it stands (the settings file, the error itself).
    void reportHidesPasswords()
    {
        TempProgramDir dir;
        QFile settings(dir.file("PellomarBrevantaLite.ini"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[E-mail]\r\nUserCC1=Kept-Secret-77\r\n");
        settings.close();
        HeldPasswords::Remember(QStringLiteral("Kept-Secret-77"));
        qputenv("PELLOMAR_TEST_ADDRESS", "postgresql://ann:Url-Secret-55@127.0.0.1:1/x");
        TfrmExceptionHandler window;
        QString shownReport, clipboard;
        QTimer driver;
        connect(&driver, &QTimer::timeout, [&] {
            if (!window.isVisible() || !shownReport.isEmpty())
                return;
            shownReport = window.elmemErrorReport->toPlainText();
            HandleApplicationError(QStringLiteral("Later: Kept-Secret-77"));
            window.btnCopyToClipboard->click();
            clipboard = QGuiApplication::clipboard()->text();
            window.btnContinue->click();
        });
        driver.start(10);
        HandleApplicationError(QStringLiteral("Could not log in with Kept-Secret-77"));
        qunsetenv("PELLOMAR_TEST_ADDRESS");
        QVERIFY(shownReport.contains("Could not log in with (hidden)"));
        QVERIFY(shownReport.contains("UserCC1=(hidden)"));
        QVERIFY(shownReport.contains("PELLOMAR_TEST_ADDRESS=postgresql://ann:(hidden)@127.0.0.1:1/x"));
        QVERIFY(clipboard.endsWith("Later: (hidden)"));
        for (const QString& text : {shownReport, clipboard}) {
            QVERIFY(!text.contains("Kept-Secret-77"));
            QVERIFY(!text.contains("Url-Secret-55"));
        }
    }

    void windowThroughTheApplicationHandler()
    {
        TempProgramDir dir;
        TfrmExceptionHandler window;
        QCOMPARE(frmExceptionHandler, &window);
        QString shownReport, clipboard;
        bool stayedOpen = false;
        int exited = 0;
        TfrmExceptionHandler::ExitProgram() = [&] { ++exited; };
        int step = 0;
        QTimer driver;
        connect(&driver, &QTimer::timeout, [&] {
            if (!window.isVisible() || step != 0)
                return;
            step = 1;
            shownReport = window.elmemErrorReport->toPlainText();
            window.btnCopyToClipboard->click();
            clipboard = QGuiApplication::clipboard()->text();
            stayedOpen = window.isVisible();
            // A second error while the report is open joins it; the window does not open again.
            HandleApplicationError(QStringLiteral("Second fault"));
            window.btnContinue->click();
        });
        driver.start(10);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        HandleApplicationError(QStringLiteral("First fault"));
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!window.isVisible());
        QCOMPARE(step, 1);
        QVERIFY(shownReport.startsWith("Error Information:\n\nFirst fault\n\nPellomar Information:\n\n"));
        QVERIFY(shownReport.contains("Unable to find configuration file - " +
                                     dir.file("PellomarBrevantaLite.ini") + "\n\nSystem Information:\n"));
        QCOMPARE(clipboard, shownReport);
        QVERIFY(stayedOpen);
        QCOMPARE(MessageBoxHook::shown().size(), 1);
        QVERIFY(MessageBoxHook::shown()[0].standard);
        QCOMPARE(MessageBoxHook::lastText(),
                 QStringLiteral("The Error Information has been copied to the Clipboard"));
        const QString afterSecond = window.elmemErrorReport->toPlainText();
        QVERIFY(afterSecond.startsWith(shownReport));
        QVERIFY(afterSecond.endsWith("Second fault"));

        // The next error starts a report of its own; "Exit Pellomar" ends the program.
        step = 0;
        driver.disconnect();
        connect(&driver, &QTimer::timeout, [&] {
            if (window.isVisible() && step == 0) {
                step = 1;
                shownReport = window.elmemErrorReport->toPlainText();
                window.btnExit->click();
            }
        });
        HandleApplicationError(QStringLiteral("Third fault"));
        QVERIFY(shownReport.startsWith("Error Information:\n\nThird fault\n"));
        QVERIFY(!shownReport.contains("First fault"));
        QVERIFY(!shownReport.contains("Second fault"));
        QCOMPARE(exited, 1);
        QVERIFY(!window.isVisible());
    }
};

QTEST_MAIN(TestErrorReport)
#include "test_errorreport.moc"
