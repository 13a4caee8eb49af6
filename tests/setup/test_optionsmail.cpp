// The options dialog's password (system keychain, never the settings file) and its "Test" against a
// real SMTP server. Runs under tests/mail/with-keyring.sh.
#include "ModalScript.h"
#include "ScriptServer.h"
#include "TestSupport.h"

#include "core/uPellomarShow.h"
#include "mail/uPasswords.h"
#include "setup/uOptions.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QtTest>

namespace {
const QString kPassword = QStringLiteral("s3cret-Zoë");
}

class TestOptionsMail : public QObject
{
    Q_OBJECT

    QTemporaryDir certDir;
    QString certFile, keyFile;

private slots:
    void initTestCase()
    {
        InitTestEnvironment();
        qputenv("PELLOMAR_SMTP_TIMEOUT", "3");
        certFile = certDir.filePath("cert.pem");
        keyFile = certDir.filePath("key.pem");
        QVERIFY(MakeTestCertificate(certFile, keyFile));
        qputenv("PELLOMAR_SMTP_CA_FILE", certFile.toLocal8Bit());
    }
    void init() { MessageBoxHook::clear(); }

    // Typed in the dialog, kept by Save in the keychain, shown again by the next dialog; the settings
    // file never holds it. Emptying it forgets it.
    void passwordRoundTrip()
    {
        TempProgramDir dir;
        const QString key = SmtpPasswords::KeyFor("ann", "mail.example.com");
        SmtpPasswords::Forget(key);
        TSettings settings;
        {
            TfrmOptions dialog(settings);
            dialog.show();
            dialog.cboEmailAccounts->setCurrentIndex(2);
            emit dialog.cboEmailAccounts->activated(2);
            dialog.txtSMTPServer->setText("mail.example.com");
            dialog.txtSMTPLogin->setText("ann");
            dialog.txtSMTPPassword->setText(kPassword);
            dialog.elbtnSave->click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        QCOMPARE(MessageBoxHook::shown().size(), 0);
        QCOMPARE(settings.account(3).SMTPLogin, QString("ann"));
        SmtpPasswords::ForgetSession();
        QCOMPARE(SmtpPasswords::Find(key), kPassword);
        const QString ini = dir.file("PellomarBrevantaLite.ini");
        QVERIFY(settings.Save(ini));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(!f.readAll().contains(kPassword.toUtf8()));

        SmtpPasswords::ForgetSession();
        TfrmOptions again(settings);
        again.show();
        again.cboEmailAccounts->setCurrentIndex(2);
        emit again.cboEmailAccounts->activated(2);
        QCOMPARE(again.txtSMTPPassword->text(), kPassword);
        // A new server takes the password along.
        again.txtSMTPServer->setText("smtp.example.com");
        again.elbtnSave->click();
        SmtpPasswords::ForgetSession();
        const QString moved = SmtpPasswords::KeyFor("ann", "smtp.example.com");
        QCOMPARE(SmtpPasswords::Find(moved), kPassword);

        SmtpPasswords::ForgetSession();
        TfrmOptions last(settings);
        last.show();
        last.cboEmailAccounts->setCurrentIndex(2);
        emit last.cboEmailAccounts->activated(2);
        last.txtSMTPPassword->clear();
        last.elbtnSave->click();
        SmtpPasswords::ForgetSession();
        QVERIFY(SmtpPasswords::Find(moved).isEmpty());
        SmtpPasswords::Forget(key);
    }

    void testButton_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("security");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("answer");
        QTest::newRow("plain, no log-in") << "plain" << 0 << ""
                                          << "Connected (no log-in); the server answered: 250";
        QTest::newRow("starttls, log-in")
            << "starttls" << 1 << kPassword << "Connected and logged in; the server answered: 235";
        QTest::newRow("ssl/tls, log-in")
            << "tls" << 2 << kPassword << "Connected and logged in; the server answered: 235";
        QTest::newRow("log-in not offered")
            << "plain" << 0 << kPassword << "Connected, but the server offers no log-in; it answered: 250";
        QTest::newRow("wrong password") << "starttls" << 1 << "wrong"
                                        << "The server refused the log-in: 535";
        QTest::newRow("nobody listening") << "none" << 0 << ""
                                          << "The test failed: ";
    }
    // Connects, logs in and answers in one line; the server receives no message.
    void testButton()
    {
        QFETCH(QString, mode);
        QFETCH(int, security);
        QFETCH(QString, password);
        QFETCH(QString, answer);
        TempProgramDir dir;
        SmtpServer server;
        int port = 0;
        if (mode == "none") {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost);
            port = probe.serverPort();
        } else {
            QStringList args{"--mode", mode};
            if (mode != "plain")
                args << "--cert" << certFile << "--key" << keyFile << "--auth" << ("ann:" + kPassword);
            QVERIFY(server.start(args, dir.file("received")));
            port = server.port;
        }
        TSettings settings;
        TfrmOptions dialog(settings);
        dialog.show();
        dialog.txtSMTPServer->setText("127.0.0.1");
        dialog.txtSMTPPort->setText(QString::number(port));
        dialog.cboSMTPSecurity->setCurrentIndex(security);
        dialog.txtSMTPLogin->setText(password.isEmpty() ? QString() : QStringLiteral("ann"));
        dialog.txtSMTPPassword->setText(password);
        dialog.elbtnTestSMTP->click();
        const QString shown = MessageBoxHook::lastText();
        QVERIFY2(shown.startsWith(answer), qPrintable(shown));
        QVERIFY2(!shown.contains('\n'), qPrintable(shown));
        QCOMPARE(server.received(), 0);
        dialog.elbtnCancel->click();
    }

    // A server that takes the connection and never speaks: while the test waits, the program's events
    // go on (the script's timer acts in the "E-mailing" window), and its Cancel ends the test at once,
    // with no message. The limit is far away, so only the Cancel can end it.
    void testButtonSilentServerCancelled()
    {
        qputenv("PELLOMAR_SMTP_TIMEOUT", "60");
        TempProgramDir dir;
        SmtpServer server;
        QVERIFY(server.start({"--mode", "silent"}, dir.file("received")));
        TSettings settings;
        TfrmOptions dialog(settings);
        dialog.show();
        dialog.txtSMTPServer->setText("127.0.0.1");
        dialog.txtSMTPPort->setText(QString::number(server.port));
        bool sawWindow = false;
        ModalScript script;
        script.on("frmEmailing", [&](QDialog* d) {
            sawWindow = true;
            d->findChild<QPushButton*>()->click();
        });
        script.run([&] { dialog.elbtnTestSMTP->click(); });
        qputenv("PELLOMAR_SMTP_TIMEOUT", "3");
        QVERIFY(sawWindow);
        QCOMPARE(MessageBoxHook::lastText(), QString());
        dialog.elbtnCancel->click();
    }
};

QTEST_MAIN(TestOptionsMail)
#include "test_optionsmail.moc"
