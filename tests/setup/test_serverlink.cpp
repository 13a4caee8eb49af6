// How the link to the server is secured: the choice in the Database window and the settings file, and
// real connections to a server of this test's own that speaks only TLS, with certificates the test makes
// (its own certificate authority, one for the server's name, one for another name), and to the plain
// shared test server.
#include "ModalScript.h"
#include "TestSupport.h"

#include "app/uMain.h"
#include "core/IniFile.h"
#include "core/Settings.h"
#include "core/uDatabaseTarget.h"
#include "core/NoticeLink.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "setup/uDatabaseSettings.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>
#include <pwd.h>
#include <unistd.h>

namespace {

bool run(const QString& program, const QStringList& args, const QString& folder,
         const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    const bool ok = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
                    process.exitCode() == 0;
    if (!ok)
        qWarning("%s %s: %s", qPrintable(program), qPrintable(args.join(' ')), process.readAll().constData());
    return ok;
}

// The server runs as "postgres" under root; it must read its certificate, key and host rules.
void giveToServerUser(const QString& path)
{
    if (geteuid() != 0)
        return;
    if (const passwd* user = getpwnam("postgres"))
        QVERIFY(chown(QFile::encodeName(path).constData(), user->pw_uid, user->pw_gid) == 0);
}

// A certificate authority of the test, and server certificates it signs.
class TestCertificates
{
public:
    explicit TestCertificates(const QString& folder) : m_folder(folder) {}
    bool authority(const QString& name)
    {
        return run("openssl",
                   {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                    name + ".key", "-out", name + ".crt", "-days", "2", "-subj", "/CN=Test authority " + name,
                    "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
                   m_folder);
    }
    // A server certificate for the names ("DNS:localhost,IP:127.0.0.1") signed by the authority.
    bool server(const QString& name, const QString& commonName, const QString& names, const QString& authority)
    {
        QFile ext(m_folder + '/' + name + ".ext");
        if (!ext.open(QIODevice::WriteOnly) || ext.write("subjectAltName=" + names.toLatin1() + "\n") <= 0)
            return false;
        ext.close();
        const bool ok =
            run("openssl",
                {"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                 name + ".key", "-out", name + ".csr", "-subj", "/CN=" + commonName},
                m_folder) &&
            run("openssl",
                {"x509", "-req", "-in", name + ".csr", "-CA", authority + ".crt", "-CAkey", authority + ".key",
                 "-CAcreateserial", "-out", name + ".crt", "-days", "2", "-extfile", name + ".ext"},
                m_folder);
        // The server takes a key only its own user can read.
        return ok && QFile::setPermissions(m_folder + '/' + name + ".key", QFile::ReadOwner | QFile::WriteOwner);
    }
    QString file(const QString& name) const { return m_folder + '/' + name; }

private:
    QString m_folder;
};

const char* const kServerScript = PELLOMAR_TEST_SOURCE_DIR "/tests/common/postgres-server.sh";

} // namespace

class TestServerLink : public QObject
{
    Q_OBJECT
    QString m_dir;         // this test's server and certificates
    QString m_serverCert;  // the certificate the server shows now ("right" or "wrong")
    int m_port = 0;
    QString m_caWithQuote; // our authority again, under a path with a space and a quote

    QString certs() const { return m_dir + QStringLiteral("/certs"); }

    // Starts (or restarts) this test's server showing that certificate; it takes only TLS connections.
    bool serveWith(const QString& cert)
    {
        if (cert == m_serverCert)
            return true;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PELLOMAR_PG_SERVER_OPTIONS",
                   QStringLiteral("-c ssl=on -c ssl_cert_file=%1/%2.crt -c ssl_key_file=%1/%2.key -c hba_file=%1/hba.conf")
                       .arg(certs(), cert));
        const QString server = m_dir + QStringLiteral("/server");
        const bool ok = m_serverCert.isEmpty()
                            ? run(kServerScript, {"start", server}, m_dir, env)
                            : run(kServerScript, {"halt", server}, m_dir) && run(kServerScript, {"resume", server}, m_dir, env);
        m_serverCert = ok ? cert : QString();
        return ok;
    }

    TDatabaseTarget tlsServer(TDbLink link, const QString& ca, const QString& host = QStringLiteral("127.0.0.1")) const
    {
        TDatabaseTarget target;
        target.Engine = TDbEngine::PostgreSQL;
        target.Host = host;
        target.Port = m_port;
        target.Name = QStringLiteral("postgres");
        target.User = QStringLiteral("pellomar");
        target.Link = link;
        target.CaFile = ca;
        return target;
    }

private slots:
    void initTestCase()
    {
        InitTestEnvironment();
        if (!OnServer())
            return;
        m_dir = QStringLiteral("/tmp/pellomar-link-%1").arg(QCoreApplication::applicationPid());
        QDir(m_dir).removeRecursively();
        QVERIFY(QDir().mkpath(certs()));
        for (const QString& folder : {m_dir, certs()})
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ReadOther | QFile::ExeOther));
        TestCertificates made(certs());
        QVERIFY(made.authority("ours"));
        QVERIFY(made.authority("other"));
        QVERIFY(made.server("right", "localhost", "DNS:localhost,IP:127.0.0.1", "ours"));
        QVERIFY(made.server("wrong", "db.elsewhere.test", "DNS:db.elsewhere.test", "ours"));
        QFile hba(made.file("hba.conf"));
        QVERIFY(hba.open(QIODevice::WriteOnly));
        hba.write("local all all trust\nhostssl all all 127.0.0.1/32 trust\n");
        hba.close();
        for (const QString& name : {"certs", "certs/right.crt", "certs/right.key", "certs/wrong.crt",
                                    "certs/wrong.key", "certs/hba.conf"})
            giveToServerUser(m_dir + '/' + name);
        QVERIFY(QDir().mkpath(certs() + "/a b"));
        m_caWithQuote = certs() + "/a b/office's ca.crt";
        QVERIFY(QFile::copy(made.file("ours.crt"), m_caWithQuote));
        QVERIFY(serveWith("right"));
        QFile port(m_dir + "/server/port");
        QVERIFY(port.open(QIODevice::ReadOnly));
        m_port = port.readAll().trimmed().toInt();
        QVERIFY(m_port > 0);
    }
    void cleanupTestCase()
    {
        if (m_dir.isEmpty())
            return;
        run(kServerScript, {"stop", m_dir + "/server"}, QDir::tempPath());
        QDir(m_dir).removeRecursively();
    }
    void init() { MessageBoxHook::clear(); }

    // The choice comes from a PELLOMAR_DATABASE address as from the settings file, and is read back as
    // written; a file from before knows no choice and gets the default.
    void settingsKeepTheLink_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("link");
        QTest::addColumn<QString>("ca");
        QTest::newRow("default") << "" << 0 << "";
        QTest::newRow("encrypted") << "?sslmode=require" << 1 << "";
        QTest::newRow("verified") << "?sslmode=verify-full&sslrootcert=/etc/office%20ca/root.crt" << 2
                                  << "/etc/office ca/root.crt";
    }
    void settingsKeepTheLink()
    {
        QFETCH(QString, query);
        QFETCH(int, link);
        QFETCH(QString, ca);
        TempProgramDir dir;
        const TDatabaseTarget target =
            DatabaseTargets::FromUrl("postgresql://office:s3cret@db.example.test:6543/orders" + query);
        QCOMPARE(int(target.Link), link);
        QCOMPARE(target.CaFile, ca);
        TSettings settings;
        DatabaseTargets::ToSettings(target, settings);
        const QString file = dir.file("PellomarBrevantaLite.ini");
        QVERIFY(settings.Save(file));
        IniFile ini(file);
        ini.load();
        QCOMPARE(ini.readInteger("Database", "Link", -1), link);
        QCOMPARE(ini.readString("Database", "CertificateAuthority", "none"), ca);
        TSettings read;
        read.Load(file);
        const TDatabaseTarget back = DatabaseTargets::FromSettings(read);
        QCOMPARE(int(back.Link), link);
        QCOMPARE(back.CaFile, ca);
        QCOMPARE(back.Host, QString("db.example.test"));

        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("[Database]\r\nEngine=PostgreSQL\r\nHost=db.example.test\r\n");
        old.close();
        read.Load(file);
        QCOMPARE(DatabaseTargets::FromSettings(read).Link, TDbLink::Default);
    }

    // The window shows the choice, changes it by keyboard, takes the authority file from Browse... and
    // refuses a verified link without a readable one.
    void dialogChoosesTheLink()
    {
        TempProgramDir dir;
        const QString ca = dir.file("office ca.crt"), other = dir.file("other.pem");
        for (const QString& name : {ca, other}) {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("-----BEGIN CERTIFICATE-----\n");
        }
        TDatabaseTarget current = DatabaseTargets::FromUrl("postgresql://office@db.example.test:6543/orders");
        current.Link = TDbLink::Verified;
        current.CaFile = ca;
        TDatabaseTarget chosen;
        TfrmDatabase frm(current, false, &chosen);
        frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        QCOMPARE(frm.cboLink->currentIndex(), int(TDbLink::Verified));
        QCOMPARE(frm.edCaFile->text(), ca);
        QVERIFY(frm.edCaFile->isEnabled() && frm.btnCaFile->isEnabled());
        for (QWidget* control : {static_cast<QWidget*>(frm.cboLink), static_cast<QWidget*>(frm.edCaFile),
                                 static_cast<QWidget*>(frm.btnCaFile)}) {
            QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
            QVERIFY(control->focusPolicy() & Qt::TabFocus);
        }

        // Tab from the password reaches the choice; the authority only counts for a verified link.
        frm.edPassword->setFocus();
        QTest::keyClick(frm.edPassword, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(frm.cboLink));
        QTest::keyClick(frm.cboLink, Qt::Key_Up);
        QCOMPARE(frm.cboLink->currentIndex(), int(TDbLink::Encrypted));
        QVERIFY(!frm.edCaFile->isEnabled() && !frm.btnCaFile->isEnabled());
        QCOMPARE(frm.Target().Link, TDbLink::Encrypted);
        QTest::keyClick(frm.cboLink, Qt::Key_Down);
        QCOMPARE(frm.cboLink->currentIndex(), int(TDbLink::Verified));
        QVERIFY(frm.edCaFile->isEnabled());

        frm.edCaFile->clear();
        frm.btnSave->click();
        QCOMPARE(MessageBoxHook::lastText(),
                 QString("Please choose the certificate authority file the server's certificate is checked against."));
        frm.edCaFile->setText(dir.file("missing.crt"));
        frm.btnSave->click();
        QCOMPARE(MessageBoxHook::lastText(),
                 QString("The certificate authority file %1 cannot be read.").arg(dir.file("missing.crt")));
        QVERIFY(frm.isVisible());

        // The path typed into the file dialog's name field, then Open (selectFile would wait for the
        // dialog to have read the folder).
        QTimer picker;
        picker.setInterval(20);
        connect(&picker, &QTimer::timeout, this, [&] {
            auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            auto* name = files ? files->findChild<QLineEdit*>("fileNameEdit") : nullptr;
            if (name && files->isVisible()) {
                name->setText(other);
                static_cast<QDialog*>(files)->accept();
            }
        });
        picker.start();
        frm.btnCaFile->setFocus();
        QTest::keyClick(frm.btnCaFile, Qt::Key_Space);
        picker.stop();
        QCOMPARE(frm.edCaFile->text(), other);
        frm.btnSave->click();
        QCOMPARE(frm.result(), int(QDialog::Accepted));
        QCOMPARE(chosen.Link, TDbLink::Verified);
        QCOMPARE(chosen.CaFile, other);
        QCOMPARE(chosen.Host, QString("db.example.test"));
    }

    // Each choice against a server that shows the right certificate, one for another name, and the
    // plain test server: what connects is encrypted where the choice asks for it (and the window's test
    // says how), what is refused says why in one sentence.
    void connections_data()
    {
        QTest::addColumn<QString>("serverCert"); // empty: the plain shared test server
        QTest::addColumn<int>("link");
        QTest::addColumn<QString>("ca");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("refusal"); // empty: connects
        QTest::addColumn<bool>("encrypted");
        const QString unverified = "The server's certificate could not be verified";
        QTest::newRow("verified") << "right" << 2 << "ours" << "127.0.0.1" << "" << true;
        QTest::newRow("verified by name") << "right" << 2 << "ours" << "localhost" << "" << true;
        QTest::newRow("verified, path with a space and a quote") << "right" << 2 << "quoted" << "127.0.0.1" << ""
                                                                 << true;
        QTest::newRow("verified, another authority")
            << "right" << 2 << "other" << "127.0.0.1"
            << unverified + " with the chosen certificate authority." << false;
        QTest::newRow("encrypted") << "right" << 1 << "" << "127.0.0.1" << "" << true;
        QTest::newRow("default") << "right" << 0 << "" << "127.0.0.1" << "" << true;
        QTest::newRow("verified, another name")
            << "wrong" << 2 << "ours" << "127.0.0.1"
            << unverified + ", as it is not made out for the name 127.0.0.1." << false;
        QTest::newRow("verified by name, another name")
            << "wrong" << 2 << "ours" << "localhost"
            << unverified + ", as it is not made out for the name localhost." << false;
        QTest::newRow("encrypted, another name") << "wrong" << 1 << "" << "127.0.0.1" << "" << true;
        QTest::newRow("encrypted, plain server")
            << "" << 1 << "" << ""
            << "The server does not offer an encrypted link, which this connection requires." << false;
        QTest::newRow("default, plain server") << "" << 0 << "" << "" << "" << false;
    }
    void connections()
    {
        if (!OnServer())
            QSKIP("needs the test server");
        QFETCH(QString, serverCert);
        QFETCH(int, link);
        QFETCH(QString, ca);
        QFETCH(QString, host);
        QFETCH(QString, refusal);
        QFETCH(bool, encrypted);
        TempProgramDir dir;
        TDatabaseTarget target;
        if (serverCert.isEmpty()) {
            target = DatabaseTargets::FromUrl(qEnvironmentVariable("PELLOMAR_DATABASE"));
            target.Link = TDbLink(link);
        } else {
            QVERIFY(serveWith(serverCert));
            target = tlsServer(TDbLink(link), ca == "quoted" ? m_caWithQuote
                                              : ca.isEmpty() ? QString()
                                                             : certs() + '/' + ca + ".crt",
                               host);
        }
        QString error;
        const bool opened = TdmOrders::Open(target, "link-test", &error);
        {
            // The link the program opens at its start beside the driver's connection is secured the same
            // way: refused where that is, encrypted where that is.
            const QString ssl = "select ssl from pg_stat_ssl where pid = pg_backend_pid()";
            TNoticeLink notices(target, Db::NoticeChannel(), {{ssl, 1}});
            QCOMPARE(notices.Ready(), opened);
            if (opened) {
                const auto rows = notices.TakeRows().value(ssl);
                QVERIFY(rows && rows->size() == 1);
                QCOMPARE(rows->value(0, 0).toBool(), encrypted);
            }
        }
        if (!refusal.isEmpty()) {
            QVERIFY(!opened);
            QCOMPARE(error, refusal);
            // The window's test shows it on one line after the server it names.
            QCOMPARE(DatabaseChoice::TestConnection(target),
                     QString("Could not connect to %1: %2").arg(target.describe(), refusal));
            return;
        }
        QVERIFY2(opened, qPrintable(error));
        const QString line = DatabaseChoice::TestConnection(target);
        QVERIFY2(line.startsWith("Connected: PostgreSQL ") &&
                     line.endsWith(!encrypted                ? " over a link that is not encrypted."
                                   : link == int(TDbLink::Verified) ? " over an encrypted link, its certificate verified."
                                                                  : " over an encrypted link."),
                 qPrintable(line));
        {
            QSqlQuery q(QSqlDatabase::database("link-test", false));
            QVERIFY(q.exec("select ssl from pg_stat_ssl where pid = pg_backend_pid()") && q.next());
            QCOMPARE(q.value(0).toBool(), encrypted);
            QSqlDatabase::database("link-test", false).close();
        }
        QSqlDatabase::removeDatabase("link-test");
    }

    // Chosen in Database...: the program works on the server that takes only TLS (its start, its
    // listener and the re-read all connect the same way), and the settings file keeps the choice.
    void windowWorksOverAVerifiedLink()
    {
        if (!OnServer())
            QSKIP("needs the test server");
        QVERIFY(serveWith("right"));
        MainWindowFixture f;
        QVERIFY(f.start());
        const TDatabaseTarget server = tlsServer(TDbLink::Verified, m_caWithQuote);
        ModalScript script;
        script.on("frmDatabase", [&](QDialog* d) {
            auto* frm = static_cast<TfrmDatabase*>(d);
            frm->rbServer->setChecked(true);
            frm->edHost->setText(server.Host);
            frm->edPort->setText(QString::number(server.Port));
            frm->edDatabaseName->setText(server.Name);
            frm->edUser->setText(server.User);
            frm->edPassword->clear();
            frm->cboLink->setCurrentIndex(int(TDbLink::Verified));
            frm->edCaFile->setText(server.CaFile);
            frm->btnSave->click();
        });
        auto* settings = f.window->findChild<QAction*>("tbiDatabaseSettings");
        QVERIFY(settings);
        script.run([&] { settings->trigger(); });
        QCOMPARE(script.done(), 1);
        QVERIFY2(MessageBoxHook::shown().isEmpty(), qPrintable(MessageBoxHook::lastText()));
        QCOMPARE(f.module->Target().Port, m_port);
        QCOMPARE(f.module->Target().Link, TDbLink::Verified);
        QVERIFY(StoreTestOrder("PO-TLS", "Tess Link") > 0);
        f.window->ReloadOrders();
        QTRY_VERIFY(OrderRow(*f.window, "PO-TLS").isValid());

        IniFile ini(f.dir.file("PellomarBrevantaLite.ini"));
        ini.load();
        QCOMPARE(ini.readInteger("Database", "Link", -1), int(TDbLink::Verified));
        QCOMPARE(ini.readString("Database", "CertificateAuthority", ""), m_caWithQuote);
        const QByteArray url = qgetenv("PELLOMAR_DATABASE");
        qunsetenv("PELLOMAR_DATABASE");
        const TDatabaseTarget configured = ConfiguredDatabaseTarget();
        qputenv("PELLOMAR_DATABASE", url);
        QCOMPARE(configured.Port, m_port);
        QCOMPARE(configured.Link, TDbLink::Verified);
        QCOMPARE(configured.CaFile, m_caWithQuote);
    }
};

QTEST_MAIN(TestServerLink)
#include "test_serverlink.moc"
