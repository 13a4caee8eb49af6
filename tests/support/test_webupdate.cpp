/*
 * Tests the web update window and its helpers against a local Python HTTP(S) server that serves a
 * temporary site folder. initTestCase creates a self-signed certificate and writes the update
 * program under several file names. It then starts a plain server and a TLS server; the TLS one
 * logs its requests and redirects to the plain one. Environment variables set the timeout, the CA
 * file and the base URL that the code under test reads. Each window test writes the description
 * file, chooses a server mode through useBase, shows TfrmWebUpdate and waits on its buttons. It
 * then checks labels, message box texts and the program folder. The EndProgram and
 * InstalledByPackageManager hooks are replaced so that nothing actually exits.
 */
#include "ScriptServer.h"
#include "TestSupport.h"
#include "app/uMain.h"
#include "core/ProgramDir.h"
#include "core/uPellomarShow.h"
#include "support/uSupportAddresses.h"
#include "support/uWebUpdate.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>
#include <limits>
#include <zlib.h>

namespace {

// The script lives in the source tree; the macro supplies the source directory at build time.
const QString kServerScript = QStringLiteral(PELLOMAR_TEST_SOURCE_DIR "/tests/support/http_server.py");
// Expected first message both when the description check stalls and when a download stalls
// halfway.
const QString kReadTimeout = QStringLiteral("A Read Timeout has occurred while downloading the Update.");
// The test HTTP(S) server.
class HttpServer : public ScriptServer
{
public:
    // Every instance runs the same script; only the arguments choose the folder, the certificate,
    // the log and the redirect target.
    bool start(const QStringList& args) { return ScriptServer::start(kServerScript, args); }
};

// Question the window shows after a transfer error's own message; the tests expect it as the
// second text.
const QString kVisit =
    QStringLiteral("An Error occurred while checking for the Pellomar Web Update.\r\n\r\nWould you "
                   "like to visit the Pellomar Web Site?");

quint32 crcOf(const QByteArray& data)
{
    // zlib crc32 seeded with 0 over the whole array. It is the same value that writeDescription
    // announces for the update program unless a test overrides it.
    return quint32(crc32(0L, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A QVERIFY inside a void helper returns only from this helper on failure; the calling test
    // keeps running.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QStringList shownTexts()
{
    // Only the texts are compared, in the order MessageBoxHook::shown returns them.
    QStringList texts;
    for (const auto& s : MessageBoxHook::shown())
        texts << s.text;
    return texts;
}

} // namespace

class TestWebUpdate : public QObject
{
    Q_OBJECT

    QTemporaryDir site;
    QString certFile, keyFile;
    QByteArray updateProgram;
    std::unique_ptr<HttpServer> tls;
    std::unique_ptr<HttpServer> plain;

    void writeDescription(const QByteArray& version, const QByteArray& build,
                          const QByteArray& separator = "\r\n", qint64 crc = -1,
                          const QByteArray& fileName = "pellomar_update.sh")
    {
        // Ten lines, in this order: version, release date, build, offer HTML, update file name,
        // size and CRC of updateProgram, then the HTML for a newer major version, for nothing
        // newer, and for the download prompt. A negative crc means the real CRC is used; any other
        // value is announced as given, which forces a mismatch.
        const QByteArray lines[] = {version,
                                    "12 Mar 2004",
                                    build,
                                    "<p>The <b>offer</b></p>",
                                    fileName,
                                    QByteArray::number(updateProgram.size()),
                                    QByteArray::number(crc < 0 ? qint64(crcOf(updateProgram)) : crc),
                                    "<p>A new major version</p>",
                                    "<p>Nothing newer</p>",
                                    "<p>Download it now</p>"};
        QByteArray text;
        for (const QByteArray& line : lines)
            text += line + separator;
        QFile f(site.filePath("pellomar/update/pellomar_brevanta_lite_update.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // The TLS server writes one tab-separated line per request here; downloadAndInstall reads the
    // last of them.
    QString requestLog() const { return site.filePath("requests.log"); }

    void useBase(const QString& mode, bool secure = true)
    {
        qputenv("PELLOMAR_UPDATE_BASE_URL", QStringLiteral("%1://127.0.0.1:%2/%3")
                                                .arg(secure ? "https" : "http")
                                                .arg(secure ? tls->port : plain->port)
                                                .arg(mode)
                                                .toUtf8());
    }

private slots:
    void initTestCase()
    {
        InitTestEnvironment();
        // A short timeout, so the stall and slow modes end in a read timeout well inside the
        // tests' 10 to 15 second waits.
        qputenv("PELLOMAR_HTTP_TIMEOUT_MS", "1500");
        certFile = site.filePath("cert.pem");
        keyFile = site.filePath("key.pem");
        // The generated certificate also serves as the CA file the update code trusts.
        // checkFailures unsets that variable to produce an untrusted certificate.
        QVERIFY(MakeTestCertificate(certFile, keyFile));
        qputenv("PELLOMAR_UPDATE_CA_FILE", certFile.toUtf8());
        QVERIFY(QDir(site.path()).mkpath("pellomar/update"));
        // The update program leaves a mark where it runs, so the test sees that it was started.
        updateProgram = "#!/bin/sh\necho started > \"$(dirname \"$0\")/update_ran\"\n";
        // The same program also under the name of a file the program keeps.
        for (const char* name :
             {"pellomar_update.sh", "PellomarBrevantaLite.mdb", "PellomarBrevantaLite.ini"}) {
            QFile program(site.filePath(QStringLiteral("pellomar/update/") + name));
            QVERIFY(program.open(QIODevice::WriteOnly));
            program.write(updateProgram);
        }
        // The plain server starts first because the TLS server's redirect target needs its port.
        plain = std::make_unique<HttpServer>();
        QVERIFY(plain->start({"--dir", site.path()}));
        tls = std::make_unique<HttpServer>();
        QVERIFY(tls->start({"--dir", site.path(), "--cert", certFile, "--key", keyFile, "--log", requestLog(),
                            "--redirect-to", QStringLiteral("http://127.0.0.1:%1/ok").arg(plain->port)}));
        // Replaced with a no-op so that installing an update never ends the test process. Tests
        // that count calls install their own hook and restore this one afterwards.
        TfrmWebUpdate::EndProgram() = [] {};
    }
    void cleanupTestCase()
    {
        // Stopped in the reverse order of starting.
        tls.reset();
        plain.reset();
    }
    // Every test starts with an empty record of shown message boxes.
    void init() { MessageBoxHook::clear(); }

    void parsesAndDecides_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("outcome");
        // The running version here is 2.1.0 build 0021, as the label checked in checkOutcomes
        // shows. An equal or older version gives UpToDate. A higher patch, minor or build gives
        // Offered, and a higher major gives NewerMajor. Blank lines with any line ending are
        // skipped. A non-numeric build or empty text gives Failed.
        QTest::newRow("CR LF, same version")
            << QByteArray("2.1.0\r\nd\r\n0021\r\n") << int(TUpdateOutcome::UpToDate);
        QTest::newRow("CR, newer release") << QByteArray("2.1.1\rd\r0021\r") << int(TUpdateOutcome::Offered);
        QTest::newRow("LF, newer build") << QByteArray("2.1.0\nd\n0022\n") << int(TUpdateOutcome::Offered);
        QTest::newRow("newer minor") << QByteArray("2.2.0\nd\n0021") << int(TUpdateOutcome::Offered);
        QTest::newRow("newer major") << QByteArray("3.0.0\nd\n0021") << int(TUpdateOutcome::NewerMajor);
        QTest::newRow("older") << QByteArray("2.0.9\nd\n0020") << int(TUpdateOutcome::UpToDate);
        QTest::newRow("empty lines") << QByteArray("\n\r\n2.1.1\n\n\r\rd\r\n\n0021")
                                     << int(TUpdateOutcome::Offered);
        QTest::newRow("build not a number") << QByteArray("2.1.1\nd\nnew") << int(TUpdateOutcome::Failed);
        QTest::newRow("empty") << QByteArray() << int(TUpdateOutcome::Failed);
    }
    void parsesAndDecides()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, outcome);
        // Parsing and deciding are separate steps: DecideUpdate sees only the parsed description.
        const TUpdateDescription d = ParseUpdateDescription(text);
        QCOMPARE(int(DecideUpdate(d)), outcome);
        if (outcome != int(TUpdateOutcome::Failed))
            QCOMPARE(d.LatestReleaseDate, QStringLiteral("d"));
    }

    void crcAndNames()
    {
        // The CRC of "123456789" is the standard check value; the 64-bit reading keeps the low 32 bits.
        TempProgramDir dir;
        QFile f(dir.file("check"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("123456789");
        f.close();
        quint32 crc = 0;
        QVERIFY(FileCrc32(f.fileName(), crc));
        QCOMPARE(crc, 0xCBF43926u);
        // A seven-line description whose seventh line is the CRC field.
        QCOMPARE(
            ParseUpdateDescription("1\n2\n3\n4\n5\n6\n" + QByteArray::number(0x1CBF43926LL)).UpdateFileCRC,
            0xCBF43926u);
        QCOMPARE(SafeUpdateFileName("../../bin/evil"), QStringLiteral("evil"));
        QCOMPARE(SafeUpdateFileName("..\\setup.exe"), QStringLiteral("setup.exe"));
        QCOMPARE(SafeUpdateFileName(".."), QString());
        // 3725.9 seconds is 1 hour, 2 minutes and 5.9 seconds. It shows as 1:02:05, so the
        // fraction is dropped rather than rounded up.
        QCOMPARE(FormatHoursMinutesSeconds(3725.9), QStringLiteral("1:02:05"));
        // A stalled download of a huge announced size (found by fuzzing: beyond what an integer holds).
        QCOMPARE(FormatHoursMinutesSeconds(9223372036854775807.0 / 0.5), QStringLiteral("99999:59:59"));
        // Infinity is clamped to the same maximum text as values beyond the range of a 64-bit
        // integer.
        QCOMPARE(FormatHoursMinutesSeconds(std::numeric_limits<double>::infinity()),
                 QStringLiteral("99999:59:59"));
        // A fuzz corpus seed whose announced size, divided by a rate of 0.5, reaches the same
        // clamp.
        QFile seed(QStringLiteral(PELLOMAR_TEST_SOURCE_DIR) + "/fuzz/corpus/fuzz_update/major.txt");
        QVERIFY(seed.open(QIODevice::ReadOnly));
        const TUpdateDescription huge = ParseUpdateDescription(seed.readAll());
        QCOMPARE(FormatHoursMinutesSeconds(huge.UpdateFileSize / 0.5), QStringLiteral("99999:59:59"));
    }

    void addressRules_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://www.example.com/x" << true;
        QTest::newRow("http elsewhere") << "http://www.example.com/x" << false;
        QTest::newRow("http test server") << "http://127.0.0.1:8000/x" << true;
        QTest::newRow("ftp") << "ftp://127.0.0.1/x" << false;
    }
    void addressRules()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(SupportAddresses::IsAllowedUpdateUrl(QUrl(url)), allowed);
        QVERIFY(
            !SupportAddresses::IsAllowedRedirect(QUrl("https://127.0.0.1/a"), QUrl("http://127.0.0.1/b")));
        QVERIFY(SupportAddresses::IsAllowedRedirect(QUrl("http://127.0.0.1/a"), QUrl("https://127.0.0.1/b")));
    }

    void updateAddresses()
    {
        // With the base URL set, the paths are appended to it. The bool argument switches to the
        // internet_sites/tovrik layout.
        qputenv("PELLOMAR_UPDATE_BASE_URL", "https://127.0.0.1:1/base/");
        QCOMPARE(
            SupportAddresses::UpdateDescriptionUrl(false).toString(),
            QStringLiteral("https://127.0.0.1:1/base/pellomar/update/pellomar_brevanta_lite_update.txt"));
        // toString shows the space in the file name decoded, so it is compared as a plain space.
        QCOMPARE(SupportAddresses::UpdateFileUrl(true, "setup 2.sh").toString(),
                 QStringLiteral("https://127.0.0.1:1/base/internet_sites/tovrik/pellomar/update/setup 2.sh"));
        qunsetenv("PELLOMAR_UPDATE_BASE_URL");
        // With the variable unset, the true flag gives AlternateUpdateHost and a differently named
        // description file.
        QCOMPARE(SupportAddresses::UpdateDescriptionUrl(true).toString(),
                 QString::fromLatin1(SupportAddresses::AlternateUpdateHost) +
                     "/internet_sites/tovrik/pellomar/update/pellomar_update.txt");
        // The built-in address for the default layout passes IsAllowedUpdateUrl.
        QVERIFY(SupportAddresses::IsAllowedUpdateUrl(SupportAddresses::UpdateDescriptionUrl(false)));
    }

    // A copy the package manager installed hears of a newer version but offers no download: the package
    // manager installs it, nothing is written beside the program.
    void packagedCopyLeavesTheUpdateToThePackageManager()
    {
        writeDescription("2.1.1", "0022", "\r\n");
        useBase("ok");
        // The hook is changed only until the check finishes, then restored before the assertions
        // so that later tests see a normal install.
        TfrmWebUpdate::InstalledByPackageManager() = [] { return true; };
        TfrmWebUpdate w(false);
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(w.elbtnUpgradeLater->isEnabled(), 10000);
        TfrmWebUpdate::InstalledByPackageManager() = [] { return false; };
        QCOMPARE(w.lblStatus->text(),
                 QStringLiteral("A new version of Pellomar Brevanta Lite is available!"));
        // No Update Now is offered, the later button reads Finish, and the page text points to the
        // package manager instead.
        QVERIFY(!w.elbtnFinish->isEnabled());
        QCOMPARE(w.elbtnUpgradeLater->text(), QStringLiteral("Finish"));
        QVERIFY(w.htmlCheck->toPlainText().contains(
            "installed by your system's package manager. Please install version 2.1.1 with it"));
        QVERIFY(MessageBoxHook::shown().isEmpty());
        w.elbtnUpgradeLater->click();
        QVERIFY(!w.isVisible());
        QVERIFY(!QFileInfo::exists(ProgramDir::file(UpdateFolder)));
    }

    void checkOutcomes_data()
    {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QByteArray>("build");
        QTest::addColumn<QByteArray>("separator");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("updateNow");
        QTest::addColumn<QString>("later");
        QTest::addColumn<QString>("html");
        const QString available = QStringLiteral("A new version of Pellomar Brevanta Lite is available!");
        const QString upToDate = QStringLiteral("Your Pellomar Brevanta Lite is up-to-date!");
        // Each row gives version, build and separator, and expects the status text, whether Update
        // Now is enabled, the label of the later button and a fragment of the HTML shown. A newer
        // major version is reported as available, yet offers no Update Now and only Finish.
        QTest::newRow("up to date") << QByteArray("2.1.0") << QByteArray("0021") << QByteArray("\r\n")
                                    << upToDate << false << "Finish"
                                    << "Nothing newer";
        QTest::newRow("newer release") << QByteArray("2.1.1") << QByteArray("0021") << QByteArray("\n")
                                       << available << true << "Update Later"
                                       << "The offer";
        QTest::newRow("newer build") << QByteArray("2.1.0") << QByteArray("0022") << QByteArray("\r")
                                     << available << true << "Update Later"
                                     << "The offer";
        QTest::newRow("newer major") << QByteArray("3.0.0") << QByteArray("0021") << QByteArray("\r\n")
                                     << available << false << "Finish"
                                     << "A new major version";
        QTest::newRow("empty lines between")
            << QByteArray("2.1.1") << QByteArray("0021") << QByteArray("\r\n\r\n\n") << available << true
            << "Update Later"
            << "The offer";
    }
    void checkOutcomes()
    {
        QFETCH(QByteArray, version);
        QFETCH(QByteArray, build);
        QFETCH(QByteArray, separator);
        QFETCH(QString, status);
        QFETCH(bool, updateNow);
        QFETCH(QString, later);
        QFETCH(QString, html);
        writeDescription(version, build, separator);
        useBase("ok");
        TfrmWebUpdate w(false);
        // Checked before show, so these are the texts the window has as soon as it is constructed.
        QCOMPARE(w.lblCurrentVersion->text(), QStringLiteral("2.1.0 Build 0021 - Released on 09 Feb 2004"));
        QCOMPARE(w.lblStatus->text(),
                 QStringLiteral("Please wait while Pellomar Brevanta Lite checks for an updated version!"));
        w.show();
        // The later button is enabled only once the check has ended, so it serves as the
        // completion signal.
        QTRY_VERIFY_WITH_TIMEOUT(w.elbtnUpgradeLater->isEnabled(), 10000);
        QCOMPARE(w.lblStatus->text(), status);
        QCOMPARE(w.lblLatestVersion->text(),
                 QString::fromLatin1(version + " Build " + build + " - Released on 12 Mar 2004"));
        QCOMPARE(w.elbtnFinish->text(), QStringLiteral("Update Now!"));
        QCOMPARE(w.elbtnFinish->isEnabled(), updateNow);
        QCOMPARE(w.elbtnUpgradeLater->text(), later);
        QVERIFY(w.htmlCheck->isVisible());
        QVERIFY(w.htmlCheck->toPlainText().contains(html));
        // A completed check leaves the progress bar at 100.
        QCOMPARE(w.progressBar->value(), 100);
        QVERIFY(MessageBoxHook::shown().isEmpty());
        w.elbtnUpgradeLater->click();
        QVERIFY(!w.isVisible());
    }

    void checkFailures_data()
    {
        // base: the update host, with TLS and PLAIN for the two servers' addresses.
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<QStringList>("messages");
        // A 404 shows the server's code and reason, then the visit question.
        QTest::newRow("404") << "TLS/ok/missing" << true
                             << QStringList{"Transfer ended with code 404 - File not found", kVisit};
        QTest::newRow("never answers") << "TLS/stall" << true << QStringList{kReadTimeout, kVisit};
        QTest::newRow("plain http on 127.0.0.1, 404")
            << "PLAIN/ok/missing" << true
            << QStringList{"Transfer ended with code 404 - File not found", kVisit};
        QTest::newRow("certificate not trusted") << "TLS/ok" << false << QStringList{"Error: SSL", kVisit};
        QTest::newRow("nobody listens")
            << "NOBODY/ok" << true
            << QStringList{"The update server could not be reached: Connection refused", kVisit};
        QTest::newRow("hangs up") << "TLS/hangup" << true
                                  << QStringList{"The update server closed the connection without an answer.",
                                                 kVisit};
        // A non-local http base is refused, and the error names the full description URL built
        // from it.
        QTest::newRow("plain http elsewhere") << "http://localhost:1/ok" << true
                                              << QStringList{"Error: Only secure (HTTPS) addresses are used "
                                                             "for updates: http://localhost:1/ok/pellomar/"
                                                             "update/pellomar_brevanta_lite_update.txt",
                                                             kVisit};
    }
    void checkFailures()
    {
        QFETCH(QString, base);
        QFETCH(bool, trusted);
        QFETCH(QStringList, messages);
        writeDescription("2.1.0", "0021");
        // The placeholders are replaced with the ports of the running servers.
        base.replace("TLS", QStringLiteral("https://127.0.0.1:%1").arg(tls->port));
        base.replace("PLAIN", QStringLiteral("http://127.0.0.1:%1").arg(plain->port));
        if (base.startsWith("NOBODY")) {
            QTcpServer closed; // a port that was free a moment ago
            // closed is destroyed at the end of this block, so the port is free again and nothing
            // answers there.
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            base.replace("NOBODY", QStringLiteral("https://127.0.0.1:%1").arg(closed.serverPort()));
        }
        qputenv("PELLOMAR_UPDATE_BASE_URL", base.toUtf8());
        // Without the CA file, the self-signed certificate is untrusted. It is restored after the
        // window closes so that later tests trust it again.
        if (!trusted)
            qunsetenv("PELLOMAR_UPDATE_CA_FILE");
        TfrmWebUpdate w(false);
        w.show();
        // A failed check closes the window by itself after its messages, so invisibility is the
        // end signal. The 15-second wait leaves room for the read-timeout row.
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 15000);
        qputenv("PELLOMAR_UPDATE_CA_FILE", certFile.toUtf8());
        const QStringList shown = shownTexts();
        QCOMPARE(shown.size(), messages.size());
        // The TLS library's own words follow the start of the sentence.
        QVERIFY2(shown[0].startsWith(messages[0]), qPrintable(shown[0]));
        QCOMPARE(shown[1], messages[1]);
        // Every failure row ends with the Failed outcome.
        QCOMPARE(w.Outcome, TUpdateOutcome::Failed);
    }

    void closingDuringTheCheckEndsItQuietly()
    {
        useBase("stall");
        TfrmWebUpdate w(false);
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&] {
            // Stall mode keeps the request open, so this close lands while the check is still
            // waiting. Afterwards no message box may appear.
            if (w.progressBar->value() == 33 && w.isVisible())
                w.close();
        });
        closer.start(10);
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 10000);
        QVERIFY(MessageBoxHook::shown().isEmpty());
    }

    // The real program: a weekly look that has fallen due opens the window at start, and the new day of
    // the look is in the settings file after the program ends.
    void realProgramLooksWeekly()
    {
        const QString binary = qEnvironmentVariable("PELLOMAR_APP_BINARY");
        if (binary.isEmpty())
            QSKIP("PELLOMAR_APP_BINARY names the built program");
        TempProgramDir dir;
        QFile ini(dir.file("PellomarBrevantaLite.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // LastWeeklyCheck=0 makes the weekly look due. The ok/missing base makes the description
        // request answer 404.
        ini.write("[Preferences]\r\nShowTutorial=0\r\nShowTips=0\r\n[WebUpdate]\r\nLastWeeklyCheck=0\r\n");
        ini.close();
        useBase("ok/missing");
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Messages and form names are read from stderr, and the offscreen platform needs no
        // display.
        env.insert("PELLOMAR_MESSAGES_TO_STDERR", "1");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        program.start(binary, {"IGNORE"});
        QVERIFY(program.waitForStarted(10000));
        QByteArray errors;
        QTRY_VERIFY_WITH_TIMEOUT(
            (errors += program.readAllStandardError()).contains("Would you like to visit"), 20000);
        program.terminate();
        QVERIFY(program.waitForFinished(20000));
        QVERIFY(errors.contains("FORM: frmWebUpdate"));
        QVERIFY(errors.contains("MESSAGE: Transfer ended with code 404 - File not found"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        // WholeDays(Now()) is today's day count, the value the look must store. The collected
        // stderr is printed on failure.
        QVERIFY2(ini.readAll().contains("LastWeeklyCheck=" + QByteArray::number(WholeDays(Now()))),
                 errors.constData());
    }

    void weeklyCheckAtStart_data()
    {
        QTest::addColumn<QByteArray>("webUpdate");
        QTest::addColumn<bool>("opened");
        // The window opens only for the due row. With WeeklyCheck=0, or with no LastWeeklyCheck
        // key, it stays closed.
        QTest::newRow("due") << QByteArray("WeeklyCheck=1\r\nLastWeeklyCheck=0\r\n") << true;
        QTest::newRow("switched off") << QByteArray("WeeklyCheck=0\r\nLastWeeklyCheck=0\r\n") << false;
        QTest::newRow("looked today") << QByteArray("WeeklyCheck=1\r\n") << false;
    }
    void weeklyCheckAtStart()
    {
        QFETCH(QByteArray, webUpdate);
        QFETCH(bool, opened);
        writeDescription("2.1.0", "0021");
        useBase("ok");
        MainWindowFixture f("[Preferences]\r\nShowTutorial=0\r\nShowTips=0\r\n[WebUpdate]\r\n" + webUpdate);
        QString status;
        QTimer closer;
        // Answers whichever web update window becomes modal, both during f.start() for the weekly
        // look and later during the menu trigger. It records the status text and closes the window
        // with the later button.
        connect(&closer, &QTimer::timeout, [&] {
            auto* w = qobject_cast<TfrmWebUpdate*>(QApplication::activeModalWidget());
            if (w && w->elbtnUpgradeLater->isEnabled()) {
                status = w->lblStatus->text();
                w->elbtnUpgradeLater->click();
            }
        });
        closer.start(20);
        QVERIFY(f.start());
        // status is filled only if the window opened during start.
        QCOMPARE(!status.isEmpty(), opened);
        if (opened) {
            QCOMPARE(status, QStringLiteral("Your Pellomar Brevanta Lite is up-to-date!"));
            // The look stores today's day number in the settings.
            QCOMPARE(f.window->Settings.LastWeeklyCheck, WholeDays(Now()));
        }
        // The menu command opens the same window.
        QMenu* tools = f.window->menuBar()->findChild<QMenu*>(QStringLiteral("menuTools"));
        QVERIFY(tools);
        QAction* item = f.window->findChild<QAction*>(QStringLiteral("tbiWebUpdate"));
        QVERIFY(item && tools->actions().contains(item));
        QCOMPARE(item->text(), QStringLiteral("Web Update..."));
        status.clear();
        // trigger returns only after the timer has closed the modal window, so status is already
        // set here.
        item->trigger();
        QCOMPARE(status, QStringLiteral("Your Pellomar Brevanta Lite is up-to-date!"));
        QVERIFY(!ModalFormOpen());
    }

    void downloadAndInstall_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("fileName");
        // moved tests a redirect that stays on the TLS server. The database-named row checks that
        // a file named like a kept file lands only in the update folder.
        QTest::newRow("direct") << "ok"
                                << "pellomar_update.sh";
        QTest::newRow("redirected on the same secure server") << "moved"
                                                              << "pellomar_update.sh";
        QTest::newRow("named as the database") << "ok"
                                               << "PellomarBrevantaLite.mdb";
    }
    // The checked update goes into its own folder; every file the program keeps stays as it was.
    void downloadAndInstall()
    {
        QFETCH(QString, mode);
        QFETCH(QString, fileName);
        TempProgramDir dir;
        writeFile(dir.file("PellomarBrevantaLite.mdb"), "orders");
        writeFile(dir.file("PellomarBrevantaLite.ini"), "[Registration]\r\nName=Ann\r\n");
        // Snapshot of the program directory before anything is downloaded; the site folder is a
        // separate directory.
        const auto kept = FolderSnapshot(dir.path());
        writeDescription("2.1.1", "0021", "\r\n", -1, fileName.toUtf8());
        useBase(mode);
        TfrmWebUpdate w(false);
        int ended = 0;
        // Counts end requests instead of exiting.
        TfrmWebUpdate::EndProgram() = [&] { ++ended; };
        w.show();
        // Update Now becomes enabled when the check finds an offer.
        QTRY_VERIFY_WITH_TIMEOUT(w.elbtnFinish->isEnabled(), 10000);
        w.elbtnFinish->click();
        QCOMPARE(w.pageControl->currentWidget(), w.tabPromptUpdate);
        QVERIFY(w.htmlPrompt->toPlainText().contains("Download it now"));
        w.elbtnDownloadUpdate->click();
        QCOMPARE(w.pageControl->currentWidget(), w.tabDownloadUpdate);
        // The download completes inside the click, so its completion message has already been
        // recorded.
        QCOMPARE(shownTexts(),
                 QStringList{"Your Pellomar Brevanta Lite Update is downloaded!  Please click on "
                             "\"Install Update Now!\" to install this new update."});
        QCOMPARE(w.lblBytesRemaining->text(), QStringLiteral("Download Complete!"));
        QCOMPARE(w.BytesReceived, qint64(updateProgram.size()));
        QVERIFY(w.elbtnInstallUpdate->isEnabled());
        QVERIFY(!w.elbtnCancelUpdate->isEnabled());
        QFile saved(dir.file("Update/" + fileName));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), updateProgram);
        // The only allowed changes are the new Update folder and the downloaded file inside it.
        auto withUpdate = kept;
        withUpdate.insert("Update/", {});
        withUpdate.insert("Update/" + fileName, updateProgram);
        QCOMPARE(FolderSnapshot(dir.path()), withUpdate);

        MessageBoxHook::clear();
        // Answering No to the install question ends nothing, keeps the window open and leaves the
        // saved file non-executable.
        MessageBoxHook::queueAnswer(mrNo);
        w.elbtnInstallUpdate->click();
        QCOMPARE(ended, 0);
        QVERIFY(w.isVisible());
        QVERIFY(!QFileInfo(saved).isExecutable());
        // Answering Yes calls EndProgram once and closes the window. The file is made executable
        // and started, and it writes update_ran beside itself.
        MessageBoxHook::queueAnswer(mrYes);
        w.elbtnInstallUpdate->click();
        QCOMPARE(ended, 1);
        QVERIFY(!w.isVisible());
        QCOMPARE(MessageBoxHook::lastText(),
                 QStringLiteral("The Update will now be installed.  Once the Update has "
                                "finished, please start Pellomar Brevanta Lite again as "
                                "normal."));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.file("Update/update_ran")), 10000);
        QVERIFY(QFileInfo(saved).isExecutable());
        // The download names the program; the last request of the log is the update program's.
        QFile log(requestLog());
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The last log line is tab-separated: the requested path first, then a field naming the
        // running version and build and ending in a bracketed part.
        const QList<QByteArray> last = log.readAll().trimmed().split('\n').last().split('\t');
        QVERIFY(last[0].endsWith("/pellomar/update/" + fileName.toUtf8()));
        QVERIFY(last[1].startsWith("Pellomar Brevanta Lite 2.1.0 Build 0021 - ["));
        QVERIFY(last[1].endsWith("]"));
        // Restores the no-op so that the lambda capturing ended is not called after this test
        // returns.
        TfrmWebUpdate::EndProgram() = [] {};
    }

    void changedAfterCheckIsNotStarted()
    {
        TempProgramDir dir;
        writeDescription("2.1.1", "0021");
        useBase("ok");
        TfrmWebUpdate w(false);
        int ended = 0;
        TfrmWebUpdate::EndProgram() = [&] { ++ended; };
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(w.elbtnFinish->isEnabled(), 10000);
        w.elbtnFinish->click();
        w.elbtnDownloadUpdate->click();
        QVERIFY(w.elbtnInstallUpdate->isEnabled());
        // Appending to the downloaded file after the check makes it no longer match what the
        // description announced. Answering Yes must then refuse with the contents message, close
        // the window without ending the program, and leave the file non-executable.
        QFile changed(dir.file("Update/pellomar_update.sh"));
        QVERIFY(changed.open(QIODevice::Append));
        changed.write("echo more\n");
        changed.close();
        MessageBoxHook::clear();
        MessageBoxHook::queueAnswer(mrYes);
        w.elbtnInstallUpdate->click();
        QCOMPARE(MessageBoxHook::lastText(),
                 QStringLiteral(
                     "An error occurred while checking the contents of the Update.  Please try again."));
        QCOMPARE(ended, 0);
        QVERIFY(!w.isVisible());
        QVERIFY(!QFileInfo(changed).isExecutable());
        TfrmWebUpdate::EndProgram() = [] {};
    }

    void downloadFailures_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<qint64>("crc");
        QTest::addColumn<QByteArray>("fileName");
        QTest::addColumn<QStringList>("messages");
        const QString badContents =
            QStringLiteral("An error occurred while checking the contents of the Update.  Please try again.");
        // truncate ends the transfer short, and slow stalls partway until the read timeout. A
        // wrong CRC is refused whatever the file is named. redirect sends the file request to the
        // plain server, and that redirect is not followed.
        QTest::newRow("truncated") << "truncate" << qint64(-1) << QByteArray("pellomar_update.sh")
                                   << QStringList{"Complete update file was not downloaded"};
        QTest::newRow("stalls halfway")
            << "slow" << qint64(-1) << QByteArray("pellomar_update.sh") << QStringList{kReadTimeout, kVisit};
        QTest::newRow("CRC mismatch")
            << "ok" << qint64(12345) << QByteArray("pellomar_update.sh") << QStringList{badContents};
        QTest::newRow("CRC mismatch, named as the database")
            << "ok" << qint64(12345) << QByteArray("PellomarBrevantaLite.mdb") << QStringList{badContents};
        QTest::newRow("CRC mismatch, named as the settings")
            << "ok" << qint64(12345) << QByteArray("PellomarBrevantaLite.ini") << QStringList{badContents};
        QTest::newRow("redirect to plain http")
            << "redirect" << qint64(-1) << QByteArray("pellomar_update.sh")
            << QStringList{QStringLiteral(
                               "Error: The server redirected the transfer to an address that is not secure "
                               "(http://127.0.0.1:%1/ok/pellomar/update/pellomar_update.sh); it was not "
                               "followed.")
                               .arg(plain->port),
                           kVisit};
    }
    // A refused or failed download leaves every file of the program directory byte for byte as it was.
    void downloadFailures()
    {
        QFETCH(QString, mode);
        QFETCH(qint64, crc);
        QFETCH(QByteArray, fileName);
        QFETCH(QStringList, messages);
        TempProgramDir dir;
        writeFile(dir.file("PellomarBrevantaLite.ini"), "[Registration]\r\nName=Ann\r\n");
        writeFile(dir.file("PellomarBrevantaLite.mdb"), "orders");
        const auto before = FolderSnapshot(dir.path());
        writeDescription("2.1.1", "0021", "\r\n", crc, fileName);
        useBase(mode);
        TfrmWebUpdate w(false);
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(w.elbtnFinish->isEnabled(), 10000);
        w.elbtnFinish->click();
        w.elbtnDownloadUpdate->click();
        // Each failure closes the window within the download click, so no later install is
        // possible.
        QVERIFY(!w.isVisible());
        QVERIFY(!w.elbtnInstallUpdate->isEnabled());
        // Joined, so that a mismatch prints every text on both sides.
        QCOMPARE(shownTexts().join(" | "), messages.join(" | "));
        // Compared with the snapshot taken before the description was written, so even an empty
        // Update folder would fail this check.
        QCOMPARE(FolderSnapshot(dir.path()), before);
    }

    void cancelDuringDownload()
    {
        TempProgramDir dir;
        writeDescription("2.1.1", "0021");
        useBase("slow");
        TfrmWebUpdate w(false);
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(w.elbtnFinish->isEnabled(), 10000);
        w.elbtnFinish->click();
        bool cancelled = false;
        QTimer canceller;
        // Cancel is pressed only once, and only after some bytes have arrived while the cancel
        // button is enabled, which is in the middle of the slow download.
        connect(&canceller, &QTimer::timeout, [&] {
            if (w.BytesReceived > 0 && w.elbtnCancelUpdate->isEnabled() && !cancelled) {
                cancelled = true;
                w.elbtnCancelUpdate->click();
            }
        });
        canceller.start(10);
        // The click returns only after the download has ended; cancelled proves the cancel
        // happened during it.
        w.elbtnDownloadUpdate->click();
        QVERIFY(cancelled);
        QVERIFY(!w.isVisible());
        QVERIFY(MessageBoxHook::shown().isEmpty());
        // Cancelling shows no message and leaves no partial file in the update folder.
        QVERIFY(!QFile::exists(dir.file("Update/pellomar_update.sh")));
    }
};

QTEST_MAIN(TestWebUpdate)
#include "test_webupdate.moc"
