/*
 * Drives the feature-request dialog end to end through the main window. Each test builds a
 * main-window fixture from generated settings text, starts a local SMTP test server and points
 * account 1's SMTP port at it. It then clicks the toolbar button and acts inside the modal dialog
 * from a polling timer. After the dialog closes, the tests compare the last message box text, what
 * the server received and the rows written to the EmailStore table. cleanup tears down the server
 * before the fixture and resets the attachment chooser, so each test starts with no file chosen.
 */
#include "ScriptServer.h"
#include "TestSupport.h"
#include "app/uMain.h"
#include "core/uPellomarShow.h"
#include "mail/uEmail.h"
#include "mail/uMailDialog.h"
#include "support/uFeatureRequest.h"
#include "support/uSupportAddresses.h"

#include <QCheckBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <functional>

namespace {

// Expected value of the To header, the first envelope recipient and the logged To column.
const QString kMailbox = QString::fromLatin1(SupportAddresses::FeatureRequestMailbox);

QByteArray settingsText(const QString& address)
{
    // Account 1 is the default account. Its SMTP port of 1 is only a placeholder that startWindow
    // overwrites once the test server has a port. The address argument fills YourEmail1, so a test
    // can choose a sender that the server treats differently. UserCC1 is the value that later
    // appears in the logged CC column.
    return QStringLiteral("[E-mail]\r\nAccountName1=Work\r\nAccountAsDefault1=1\r\nSMTPServer1=127.0.0.1\r\n"
                          "SMTPPort1=1\r\nYourEmail1=%1\r\nUserName1=Ann Tömson\r\n"
                          "UserCC1=boss@tomson.example\r\n[Preferences]\r\nShowTutorial=0\r\nShowTips=0\r\n")
        .arg(address)
        .toUtf8();
}

QString makeFile(const QString& path, qint64 size)
{
    // The path is returned even if the file could not be opened, so a failed write shows up later
    // as a wrong size or a missing file rather than here.
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(QByteArray(size, 'x'));
        f.close();
    }
    return path;
}

} // namespace

class TestFeatureRequest : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindowFixture> fx;
    std::unique_ptr<SmtpServer> server;

    void startWindow(const QString& address = QStringLiteral("ann@tomson.example"))
    {
        // Must run before runDialog. The fixture reads the settings first, and the SMTP port can
        // be set only after the server has started and reported the port it listens on.
        fx = std::make_unique<MainWindowFixture>(settingsText(address));
        QVERIFY(fx->start());
        server = std::make_unique<SmtpServer>();
        QVERIFY(server->start({}, fx->dir.file("received")));
        fx->window->Settings.account(1).SMTPPort = server->port;
    }

    // Clicks the toolbar button and lets act() work inside the dialog once it is open.
    void runDialog(const std::function<void(TfrmFeatureRequest*)>& act)
    {
        // button->click() blocks while the modal dialog runs its own event loop, so act has to be
        // delivered by this timer, which polls every 10 ms for the active modal widget.
        QTimer driver;
        bool acted = false;
        connect(&driver, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<TfrmFeatureRequest*>(QApplication::activeModalWidget());
            // acted keeps act from running a second time if the dialog is still the active modal
            // widget on a later tick.
            if (dialog && !acted) {
                acted = true;
                act(dialog);
            }
        });
        driver.start(10);
        auto* button = fx->window->tbMain->findChild<QToolButton*>(QStringLiteral("elsbFeatureRequest"));
        QVERIFY(button);
        button->click();
        // Once click returns, the dialog has closed. These checks fail if act never ran, if a
        // modal form is still open, or if the main window was left disabled.
        QVERIFY(acted);
        QVERIFY(!ModalFormOpen());
        QVERIFY(fx->window->isEnabled());
    }

    QVector<TRow> logRows()
    {
        // Ordered by EmailID, oldest first. The tests expect exactly one row after a successful
        // send and none after a cancel, a refusal or a failed transfer.
        return Db::select(QStringLiteral("select * from EmailStore order by EmailID"));
    }

private slots:
    // Set once before any test, so every window created later reads the short 3-second timeout
    // from the environment.
    void initTestCase() { qputenv("PELLOMAR_SMTP_TIMEOUT", "3"); }
    void cleanup()
    {
        // The server is reset before the fixture whose folder it writes into. The chooser is then
        // reset to return an empty string, so a test that never sets it chooses no file.
        server.reset();
        fx.reset();
        TMailDialogBase::ChooseAttachmentFile() = [](QWidget*) { return QString(); };
    }

    void shortensPaths_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("shortened");
        // The path is "/" plus letters, so its length counts characters exactly. At 71 characters
        // it stays whole; at 72 or more it becomes the first 34 characters, "...", and the last
        // 34.
        QTest::newRow("71") << 71 << false;
        QTest::newRow("72") << 72 << true;
        QTest::newRow("80") << 80 << true;
    }
    void shortensPaths()
    {
        QFETCH(int, length);
        QFETCH(bool, shortened);
        QString path = QStringLiteral("/");
        // The letters cycle from 'b' because i starts at 1; only the total length matters.
        for (int i = 1; i < length; ++i)
            path += QChar('a' + i % 26);
        const QString caption = ShortenAttachmentPath(path);
        if (!shortened)
            QCOMPARE(caption, path);
        else
            QCOMPARE(caption, path.left(34) + "..." + path.right(34));
    }

    void sendsWithCopyAndAttachment_data()
    {
        QTest::addColumn<bool>("ccMyself");
        QTest::newRow("CC to myself") << true;
        QTest::newRow("no copy") << false;
    }
    void sendsWithCopyAndAttachment()
    {
        QFETCH(bool, ccMyself);
        startWindow();
        // A file of exactly MaxFeatureRequestAttachment bytes is still accepted. The
        // one-byte-larger case is refused in refusedAttachmentsKeepTheDialogOpen.
        const QString file = makeFile(fx->dir.file("exactly_1MB.bin"), MaxFeatureRequestAttachment);
        TMailDialogBase::ChooseAttachmentFile() = [&](QWidget*) { return file; };
        runDialog([&](TfrmFeatureRequest* d) {
            // The dialog opens with the CC-myself box checked and no attachment chosen.
            QVERIFY(d->cbCCMyself->isChecked());
            QCOMPARE(d->lblAttachment->text(), QStringLiteral("No Attachment"));
            d->memoFeatureRequestText->setPlainText(QStringLiteral("Please add a dark theme.\nThanks, Ann"));
            d->cbCCMyself->setChecked(ccMyself);
            d->elsbAttachment->click();
            QCOMPARE(d->lblAttachment->toolTip(), file);
            d->btnSend->click();
        });
        QCOMPARE(MessageBoxHook::lastText(), QStringLiteral("The Feature Request has been sent."));
        QCOMPARE(server->received(), 1);
        const QJsonObject m = server->message();
        QVERIFY(m["subject"].toString().startsWith("Feature Request from ann@tomson.example on "));
        QCOMPARE(m["to"].toString(), kMailbox);
        // When the box is checked, the sender's address is the Cc header and the second envelope
        // recipient. When it is unchecked, Cc is empty and only the mailbox is a recipient.
        QCOMPARE(m["cc"].toString(), ccMyself ? QStringLiteral("ann@tomson.example") : QString());
        QStringList recipients;
        for (const QJsonValue& v : m["rcpt_tos"].toArray())
            recipients << v.toString();
        QCOMPARE(recipients,
                 ccMyself ? QStringList({kMailbox, "ann@tomson.example"}) : QStringList({kMailbox}));
        QString plain;
        QJsonObject attached;
        // Scans the MIME parts: the text/plain part carries the body, and the part with attachment
        // disposition carries the file's type, content id, name and size.
        for (const QJsonValue& v : m["parts"].toArray()) {
            const QJsonObject p = v.toObject();
            if (p["type"] == "text/plain")
                plain = p["text"].toString();
            if (p["disposition"] == "attachment")
                attached = p;
        }
        QVERIFY(plain.contains("Please add a dark theme."));
        QCOMPARE(attached["type"].toString(), QStringLiteral("application/octet-stream"));
        QCOMPARE(attached["cid"].toString(), QStringLiteral("<attach_1>"));
        QCOMPARE(attached["filename"].toString(), QStringLiteral("exactly_1MB.bin"));
        QCOMPARE(attached["size"].toInt(), int(MaxFeatureRequestAttachment));

        // The log row differs from the sent headers. CC holds the settings' UserCC1 and BCC holds
        // the sender's address, whichever way the checkbox was set. From joins the user name to
        // the address, and HTMLBody equals the plain body.
        const QVector<TRow> rows = logRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].text("To"), kMailbox);
        QCOMPARE(rows[0].text("From"), QStringLiteral("Ann Tömson<ann@tomson.example>"));
        QCOMPARE(rows[0].text("CC"), QStringLiteral("boss@tomson.example"));
        QCOMPARE(rows[0].text("BCC"), QStringLiteral("ann@tomson.example"));
        QCOMPARE(rows[0].text("Title"), m["subject"].toString());
        QCOMPARE(rows[0].text("Body"), QStringLiteral("Please add a dark theme.\nThanks, Ann"));
        QCOMPARE(rows[0].text("HTMLBody"), rows[0].text("Body"));
        QCOMPARE(rows[0].integer("OrderID"), 0);
        QCOMPARE(rows[0].integer("CustomerID"), 0);
    }

    void refusedAttachmentsKeepTheDialogOpen_data()
    {
        QTest::addColumn<qint64>("size"); // -1: deleted before Send
        QTest::addColumn<QString>("message");
        QTest::newRow("one byte over 1 MB") << qint64(MaxFeatureRequestAttachment + 1)
                                            << "Your attached file is greater than 1 MB and may not be sent.";
        QTest::newRow("deleted before Send")
            << qint64(-1) << "Your attached file cannot be included with this message.";
    }
    void refusedAttachmentsKeepTheDialogOpen()
    {
        QFETCH(qint64, size);
        QFETCH(QString, message);
        startWindow();
        // qMax keeps the file at least one byte long for the deleted case, which needs a real file
        // to choose before it is removed.
        const QString file = makeFile(fx->dir.file("big.bin"), qMax<qint64>(size, 1));
        TMailDialogBase::ChooseAttachmentFile() = [&](QWidget*) { return file; };
        runDialog([&](TfrmFeatureRequest* d) {
            d->elsbAttachment->click();
            if (size < 0)
                QFile::remove(file);
            // Cleared so that lastText reports only the refusal triggered by Send.
            MessageBoxHook::clear();
            d->btnSend->click();
            QCOMPARE(MessageBoxHook::lastText(), message);
            // A refusal leaves the dialog open and drops the attachment, so Cancel is needed
            // before runDialog can return.
            QVERIFY(d->isVisible());
            QVERIFY(d->AttachmentPath.isEmpty());
            QCOMPARE(d->lblAttachment->text(), QStringLiteral("No Attachment"));
            QCOMPARE(d->lblAttachment->toolTip(), QStringLiteral("No Attachment"));
            d->btnCancel->click();
        });
        QCOMPARE(server->received(), 0);
        QVERIFY(logRows().isEmpty());
    }

    void cancelSendsNothing()
    {
        startWindow();
        runDialog([](TfrmFeatureRequest* d) {
            d->memoFeatureRequestText->setPlainText(QStringLiteral("never sent"));
            d->btnCancel->click();
        });
        QCOMPARE(server->received(), 0);
        QVERIFY(logRows().isEmpty());
    }

    void failedTransferHasItsOwnWording()
    {
        // The server refuses the copy's recipient, which fails the transfer.
        startWindow(QStringLiteral("ann.reject@tomson.example"));
        runDialog([](TfrmFeatureRequest* d) {
            d->memoFeatureRequestText->setPlainText(QStringLiteral("x"));
            d->btnSend->click();
        });
        // Only the start of the text is compared; the full text is printed if it does not match.
        QVERIFY2(MessageBoxHook::lastText().startsWith(
                     "Error occurred while E-mailing Data File.  Please check your Email options."),
                 qPrintable(MessageBoxHook::lastText()));
        // The refused recipient fails the whole transfer, so nothing is counted as received and
        // nothing is logged.
        QCOMPARE(server->received(), 0);
        QVERIFY(logRows().isEmpty());
    }
};

QTEST_MAIN(TestFeatureRequest)
#include "test_featurerequest.moc"
