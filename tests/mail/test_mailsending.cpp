/*
 * Drives the main window's e-mail paths end to end against a local test SMTP server (SmtpServer),
 * and checks three things: what arrives on the wire, what the user is shown, and what is stored in
 * EmailStore, EmailMessages, EmailFailures and EmailAttachments. Each test builds a fresh
 * MainWindowFixture with one customer and one order through startWindowWithOrder, then points
 * account 1 at a server with useServer. The sending calls open modal dialogs and block until those
 * close, so a ModalDriver or ModalScript is set up before each call to fill in, send or cancel
 * whatever opens. MessageBoxHook's recorded texts are what the assertions read. cleanup undoes the
 * fixture, the CA file variable, the client time-out and the attachment chooser after every slot,
 * so no test inherits another's state.
 */
#include "ModalScript.h"
#include "ScriptServer.h"
#include "TestSupport.h"
#include "app/uMain.h"
#include "charts/uStateCharts.h"
#include "charts/uStatePresets.h"
#include "core/ImageView.h"
#include "core/uPellomarShow.h"
#include "core/uRecords.h"
#include "mail/uEmail.h"
#include "mail/uEmailDisplay.h"
#include "mail/uPasswords.h"
#include "mail/uSendMail.h"
#include "mail/uSendPackingList.h"
#include "mail/uSentEmails.h"
#include "mail/uTemplates.h"
#include "orders/uClasses.h"
#include "orders/uOrdersTree.h"
#include "reports/uReports.h"
#include "setup/uOptions.h"
#include "support/uFeatureRequest.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>
#include <functional>

namespace {

// The log-in password for the server's --auth option and for the password dialog. Its non-ASCII
// letters have different UTF-8 and Latin-1 bytes, so the later search of the program directory can
// look for both encodings.
const QString kPassword = QStringLiteral("s3cret-Ünï");

// Copies every file below from into to, keeping each file's path relative to from. Parent folders
// are made first because QFile::copy creates none, and a target that already exists is left as it
// is.
void copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // file.mid(from.size()) keeps the leading separator: from "/r/Templates" and file
        // "/r/Templates/Default.html" give "/Default.html", which appended to to lands inside it.
        const QString target = to + file.mid(from.size());
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(file, target);
    }
}

// The INI text every fixture but one starts from. Account 1 is the default with server, address,
// sender name and CC set, and its port is replaced by useServer in each test that sends. Accounts
// 2 and 3 carry only names. The company name holds an ampersand and the names hold accented
// letters, so escaping and encoding show up in the messages. Lines end in CRLF and the text is
// returned as UTF-8 bytes.
QByteArray settingsText()
{
    return QStringLiteral("[E-mail]\r\nAccountName1=Work\r\nAccountAsDefault1=1\r\nSMTPServer1=127.0.0.1\r\n"
                          "SMTPPort1=1\r\nYourEmail1=ann@tomson.example\r\nUserName1=Ann Tömson\r\n"
                          "UserCC1=boss@tomson.example\r\nAccountName2=Home\r\nAccountName3=Away\r\n"
                          "[Registration]\r\nName=Ann Tömson\r\nCompany=Tomson & Daughters\r\n"
                          "[Preferences]\r\nShowTutorial=0\r\nShowTips=0\r\nCompanyAddress1=1 Mill Lane\r\n"
                          "CompanyTel=0123 456\r\n")
        .toUtf8();
}

// Acts inside the modal windows that open while a call runs: the preview, the send-mail dialog and
// the password dialog. A mail dialog that comes back after a send that failed is given up ("Don't
// Send E-mail"), unless the handler asked to see it again by clearing the dialog's "driven" mark.
class ModalDriver : public QObject
{
public:
    // Called on a mail dialog's first appearance. When unset, the driver just presses Send. The
    // handler must itself close the dialog or press a button, because the driver returns and the
    // dialog's modal loop keeps running.
    std::function<void(TMailDialogBase*)> onMailDialog;
    // Typed into the SMTP password dialog. When empty, the driver rejects that dialog instead, as
    // a user with nothing to give would.
    QString password;
    // Sets the dialog's remember-password box. Left true, it lets the starttls row find the
    // password in the keychain afterwards.
    bool remember = true;
    // Counts every sighting of the password dialog, rejected ones included, so a test can prove
    // that a remembered password is not asked for a second time.
    int passwordAsked = 0;
    // The timer starts at once and lives as long as the driver. A driver declared before a sending
    // call therefore acts inside every modal loop that call opens, and it stops when the driver
    // leaves scope.
    ModalDriver()
    {
        // Runs every tick from whichever event loop is spinning, modal ones included. Only the
        // topmost modal widget is looked at, so a message box shown above a mail dialog is not
        // touched here.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (auto* d = qobject_cast<TMailDialogBase*>(w)) {
                // A dialog already handled is never handed to the handler again. The only thing
                // done to it on later ticks is cancelling it once it has finished and been shown
                // again.
                if (d->property("driven").toBool()) {
                    // closed is set by the finished signal. A dialog that comes back after a
                    // failed send (finished, then shown again as the same object) is therefore
                    // given up with Don't Send. The flag is cleared first, so the cancel happens
                    // once per return.
                    if (d->property("closed").toBool()) {
                        d->setProperty("closed", false);
                        d->elbtnCancelEmail->click();
                    }
                    return;
                }
                // isValid is false only on the first visit. A handler that sets driven to false
                // keeps the property valid, so the finished connection is made once per dialog
                // even when the dialog is driven again.
                if (!d->property("driven").isValid())
                    connect(d, &QDialog::finished, d, [d] { d->setProperty("closed", true); });
                // Marked before the handler runs. A handler that wants the dialog back after a
                // failure must therefore clear the mark itself, as failedSendKeepsTheDialog does,
                // or the driver cancels the returned dialog.
                d->setProperty("driven", true);
                if (onMailDialog)
                    onMailDialog(d);
                else
                    d->elbtnSendEmail->click();
            } else if (auto* p = qobject_cast<TfrmSmtpPassword*>(w)) {
                // Counted before the empty check, so a rejected dialog still counts as asked.
                ++passwordAsked;
                if (password.isEmpty()) {
                    // Rejecting ends the log-in attempt without a password.
                    p->reject();
                    return;
                }
                // The password is filled in, the box set and the dialog accepted within one tick,
                // so the dialog never waits for a person.
                p->edPassword->setText(password);
                p->cbRememberPassword->setChecked(remember);
                p->accept();
            }
        });
        // The same 20 ms period as the stall watcher in failuresAndSecurity. It is short enough
        // that the calls under test are not held up noticeably.
        m_timer.start(20);
    }

private:
    // Owned by the driver, so its connection dies with it. No tick can reach a handler whose
    // captured locals have already gone out of scope.
    QTimer m_timer;
};

// The text pdftotext reads from a PDF file; empty when it cannot.
QString pdfText(const QString& file)
{
    // pdftotext must be on the PATH. The "-" output argument sends the text to standard output,
    // and -enc UTF-8 matches the decoding below.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
    // Waits up to 30 seconds. A missing, slow or failing tool yields an empty string, so the
    // callers' contains checks fail instead of hanging.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A local port where nothing listens.
int portOfNobody()
{
    // Port 0 lets the system choose a free local port. The probe stops listening when it leaves
    // scope, so a connection to that port is refused at once instead of waiting. serverPort gives
    // 0 if listen failed.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// The parts of a received message by content type (the first of each), and the HTML's pictures by id.
struct TReceivedParts
{
    // Keeps only the first part of each type. In the order update's layout, for example, only the
    // first of the three image/jpeg parts is reachable here; pictures are found through byCid.
    QMap<QString, QJsonObject> byType;
    // Keyed by the cid with its angle brackets, such as "<pmchart>". A later part with the same
    // cid replaces an earlier one.
    QMap<QString, QJsonObject> byCid;
    // Every part's type in message order, multipart containers included, so whole layouts can be
    // compared.
    QStringList layout;
    // Reads the "parts" array the test server writes for a received message. Each entry is a JSON
    // object with at least a type, plus text, cid, filename, disposition or saved where they
    // apply.
    explicit TReceivedParts(const QJsonObject& message)
    {
        for (const QJsonValue& v : message["parts"].toArray()) {
            const QJsonObject p = v.toObject();
            layout << p["type"].toString();
            if (!byType.contains(p["type"].toString()))
                byType[p["type"].toString()] = p;
            if (!p["cid"].toString().isEmpty())
                byCid[p["cid"].toString()] = p;
        }
    }
    // Empty when no part of that type arrived, because value() gives an empty object whose text is
    // empty.
    QString text(const char* type) const { return byType.value(QLatin1String(type))["text"].toString(); }
    // Reads the file the server saved for the first part of that type. A missing part or an
    // unreadable file gives empty bytes, so a startsWith("%PDF-") check on it fails.
    QByteArray saved(const char* type) const
    {
        QFile f(byType.value(QLatin1String(type))["saved"].toString());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

// Each slot builds its own window in fx, and cleanup destroys it after every slot, data rows
// included. order points into that window's data, so it is cleared at the same time.
class TestMailSending : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindowFixture> fx;
    // Set by startWindowWithOrder to the window's CurrentOrder. It is valid only until cleanup
    // resets fx.
    TOrder* order = nullptr;
    // A self-signed certificate and key made once for the whole run inside certDir. The TLS rows
    // hand both to the server, and trusted rows also name certFile as the CA file.
    QString certFile, keyFile;
    // Removes the certificate files when the test object is destroyed at the end of the run.
    QTemporaryDir certDir;

    TfrmMainPellomarAlpha& w() { return *fx->window; }
    // The window's e-mail controller. SendOrderUpdateEmail, SendCustomerEmail, SendPackingList,
    // SendAgain and the account actions are all reached through it.
    TEmailController& mail() { return *fx->window->Mail(); }

    // Builds the fixture from settingsText, copies the shipped templates, and starts the window.
    // It then adds one customer with accented names and one order on the standard preset, and
    // selects the first row of the orders tree so that the window's CurrentOrder is that order.
    // email becomes the customer's address; nothingComposed passes an empty one to test the
    // missing recipient.
    void startWindowWithOrder(const QString& email = QStringLiteral("zoe@customer.example"))
    {
        fx = std::make_unique<MainWindowFixture>(settingsText());
        // The templates must be in place before start. The order update reads
        // Templates/Default.html, and nothingComposed deletes that file to make loading fail.
        copyTree(QStringLiteral(PELLOMAR_TEST_SOURCE_DIR "/resources/Templates"), fx->dir.file("Templates"));
        QVERIFY(fx->start());
        TCustomerFields c;
        c.FullName = QStringLiteral("Zoë Ångström");
        c.FirstName = QStringLiteral("Zoë");
        c.LastName = QStringLiteral("Ångström");
        c.Salutation = QStringLiteral("Zoë");
        c.EmailAddress = email;
        const int customer = AddCustomer(c);
        // The preset gives the chart the stages the tests use: Stages[0] maps to State1 columns
        // and Stages[1] to State2 columns of the States row.
        const int states = AddPresetStatesRow(spStandard);
        QVERIFY(AddOrder(QStringLiteral("PO-ZÅ-1"), QStringLiteral("W7"), 1, customer, states) > 0);
        // The order was added straight to the database, so the tree must be reloaded before it
        // shows a row to select.
        w().ReloadOrders();
        const QModelIndex row = w().findChild<QTreeView*>("treeBrevanta")->model()->index(0, 0);
        QVERIFY(row.isValid());
        // Selecting the row is what sets CurrentOrder. Reading it before this would give a null
        // pointer and fail the QVERIFY below.
        w().findChild<QTreeView*>("treeBrevanta")->setCurrentIndex(row);
        order = w().CurrentOrder;
        QVERIFY(order);
        QCOMPARE(order->Customer().FullName, QStringLiteral("Zoë Ångström"));
    }

    // Changes only account 1, the default in settingsText, so any send through the current account
    // reaches the given port. Security 0, 1 and 2 are what the rows use for plain, STARTTLS and
    // implicit TLS. An empty login means the account does not log in.
    void useServer(int port, int security = 0, const QString& login = QString())
    {
        TEmailAccount& a = w().Settings.account(1);
        a.SMTPPort = port;
        a.SMTPSecurity = security;
        a.SMTPLogin = login;
    }

    QVector<TRow> logRows()
    {
        // EmailStore gets one row per message that went out. Failed tries add none here, so its
        // size counts successful sends.
        return Db::select(QStringLiteral("select * from EmailStore order by EmailID"));
    }
    // The kept messages with their failure (when any), oldest first.
    QVector<TRow> keptRows()
    {
        // The left join keeps a message that has no failure row; its Failure and RetriedBy come
        // back empty. A failed message has EmailID 0, and a sent one carries the ID of its
        // EmailStore row.
        return Db::select(QStringLiteral("select * from EmailMessages left join EmailFailures on "
                                         "EmailFailures.MessageID = EmailMessages.MessageID order by "
                                         "EmailMessages.MessageID"));
    }
    // Looks up the action by object name anywhere under the window, and gives null when none has
    // that name.
    QAction* action(const char* name) { return w().findChild<QAction*>(QLatin1String(name)); }

private slots:
    void initTestCase()
    {
        // Far enough for a busy machine: a test that needs the time-out sets it once the server stalls.
        qunsetenv("PELLOMAR_SMTP_TIMEOUT");
        // Both files go in the temporary directory, so no key material is left behind after the
        // run.
        certFile = certDir.filePath("cert.pem");
        keyFile = certDir.filePath("key.pem");
        // Everything TLS depends on this pair. Without it the TLS rows could not start their
        // server, so the whole case stops here.
        QVERIFY(MakeTestCertificate(certFile, keyFile));
    }
    void cleanup()
    {
        // The window is destroyed first, while the objects it still refers to exist.
        fx.reset();
        order = nullptr;
        // Stops later tests from trusting the test certificate.
        qunsetenv("PELLOMAR_SMTP_CA_FILE");
        // Undoes the one-second time-out that the stall and silent rows set, so the next test gets
        // the client's usual wait.
        TSmtpClient::SetTimeoutSeconds(0);
        // A chooser that picks no file. Any chooser a test installed that captures its locals is
        // gone before those locals could be used again.
        TMailDialogBase::ChooseAttachmentFile() = [](QWidget*) { return QString(); };
    }

    void orderUpdateArrivesWhole()
    {
        startWindowWithOrder();
        SmtpServer server;
        // No options gives the plain server. Each received message's parts are saved under
        // "received" in the fixture directory, and that is where the saved picture and attachment
        // files come from.
        QVERIFY(server.start({}, fx->dir.file("received")));
        useServer(server.port);
        // Completing a stage on the chart reaches the mail controller through this hook. The check
        // ties the chart's default hook to this window's controller.
        QVERIFY(TGraphicalStateChart::DefaultEmailHook() == &mail());
        // A small file whose contents start like a PDF. The chooser hands it over when the
        // preview's attachment button is clicked.
        QFile attachment(fx->dir.file("terms.pdf"));
        QVERIFY(attachment.open(QIODevice::WriteOnly));
        attachment.write("%PDF-1.4 terms");
        attachment.close();
        TMailDialogBase::ChooseAttachmentFile() = [&](QWidget*) { return attachment.fileName(); };
        ModalDriver driver;
        // keyClicks types the way a user does, while insert adds the accented name directly.
        // Together they leave "Thank you, Zoë" in the comments, and the HTML check below looks for
        // exactly that.
        driver.onMailDialog = [](TMailDialogBase* d) {
            auto* preview = static_cast<TfrmEmailDisplay*>(d);
            QTest::keyClicks(preview->memAdditionalComments, QStringLiteral("Thank you, "));
            preview->memAdditionalComments->insert(QStringLiteral("Zoë"));
            preview->elsbAttachment->click();
            preview->elbtnSendEmail->click();
        };
        TGraphicalStateChart* chart = order->Chart();
        // \r marks a line break in stage text. It becomes <br> in the HTML and CRLF in the plain
        // part, and the bracketed fields are filled from the order and the customer, as the checks
        // below show.
        chart->Stages[1]->EmailText =
            QStringLiteral("Dear [SALUTATION],\r\rYour order [CUSTOMER_ORDER_NO] is on its way.");
        // Recorded so the later check can prove that drawing the larger, framed e-mail chart did
        // not leave the window's chart at another size.
        const QSize displaySize = w().findChild<TImage32View*>("imgOrderProgress")->Bitmap().size();
        // Stage index 1 is the second stage. mrYes is the result of a message that was sent.
        QCOMPARE(mail().SendOrderUpdateEmail(*chart, 1), int(mrYes));
        QCOMPARE(MessageBoxHook::lastText(), QStringLiteral("The Order Update E-mail has been sent."));
        QVERIFY(w().isEnabled());
        QVERIFY(!mail().lblEmailing->isVisible());
        // The e-mail drawing is 225 wide with its frame; the window's chart has its own surface back.
        QCOMPARE(QImage(fx->dir.file("chart_saved.bmp")).width(), 225);
        // The JPEG sent as pmchart is the same drawing as the BMP, frame included.
        QCOMPARE(QImage(fx->dir.file("chart_saved.jpg")).size(),
                 QImage(fx->dir.file("chart_saved.bmp")).size());
        // After the e-mail drawing, the chart must draw onto the window's bitmap again, and
        // without the frame.
        QVERIFY(chart->Surface == &w().findChild<TImage32View*>("imgOrderProgress")->Bitmap());
        QVERIFY(!chart->ShowFrame);
        QCOMPARE(w().findChild<TImage32View*>("imgOrderProgress")->Bitmap().size(), displaySize);

        const QJsonObject m = server.message();
        QCOMPARE(m["subject"].toString(), QStringLiteral("Order Update: PO-ZÅ-1"));
        QCOMPARE(m["from"].toString(), QStringLiteral("Ann Tömson <ann@tomson.example>"));
        QCOMPARE(m["mail_from"].toString(), QStringLiteral("ann@tomson.example"));
        // Two envelope recipients, the customer and the account's CC. The log below still names
        // the sender in its BCC column, and oneAddressPerField's rows show the same two RCPT TO.
        QCOMPARE(m["rcpt_tos"].toArray().size(), 2);
        // The mailer header must begin with the product name, version and build, followed by a
        // bracketed part.
        QVERIFY(m["mailer"].toString().startsWith("Pellomar Brevanta Lite 2.1.0 Build 0021 - ["));
        QVERIFY(!m["date"].toString().isEmpty());
        // The Message-ID's domain is the one in the sender's address.
        QVERIFY(m["message_id"].toString().endsWith("@tomson.example>"));

        QStringList layout;
        QMap<QString, QJsonObject> byCid;
        QString html, plain;
        // Builds the layout and the cid map by hand; TReceivedParts does the same for later tests.
        // html and plain each keep the last part of their type, and this message has one of each.
        for (const QJsonValue& v : m["parts"].toArray()) {
            const QJsonObject p = v.toObject();
            layout << p["type"].toString();
            if (!p["cid"].toString().isEmpty())
                byCid[p["cid"].toString()] = p;
            if (p["type"] == "text/html")
                html = p["text"].toString();
            if (p["type"] == "text/plain")
                plain = p["text"].toString();
            // Every text part, plain or HTML, must be UTF-8 and quoted-printable, so the accented
            // names survive the transfer.
            if (p["type"].toString().startsWith("text/")) {
                QCOMPARE(p["charset"].toString(), QStringLiteral("utf-8"));
                QCOMPARE(p["cte"].toString(), QStringLiteral("quoted-printable"));
            }
        }
        // multipart/mixed holds the alternative part and then the attachment. The alternative
        // holds the plain text and then the related part, and the related part holds the HTML with
        // its four pictures: the GIF line and three JPEGs.
        QCOMPARE(layout, QStringList({"multipart/mixed", "multipart/alternative", "text/plain",
                                      "multipart/related", "text/html", "image/gif", "image/jpeg",
                                      "image/jpeg", "image/jpeg", "application/octet-stream"}));
        // No logo is set: no stand-in picture and no reference to one.
        QVERIFY(!byCid.contains("<companylogo>"));
        QVERIFY(!html.contains("companylogo"));
        // Each cid the HTML must use, paired with the file name its inline part must carry.
        const std::pair<const char*, const char*> pictures[] = {
            {"<horizline>", "HorizontalLine.gif"},
            {"<yourorderupdate>", "your_order_update.jpg"},
            {"<pmlogo>", "Pellomar_Background_Logo.jpg"},
            {"<pmchart>", "chart_saved.jpg"}};
        for (const auto& [cid, file] : pictures) {
            QVERIFY2(byCid.contains(cid), cid);
            QCOMPARE(byCid[cid]["filename"].toString(), QString::fromLatin1(file));
            QCOMPARE(byCid[cid]["disposition"].toString(), QStringLiteral("inline"));
            // "<pmchart>" becomes "cid:pmchart". The angle brackets are dropped because the HTML
            // refers to the picture without them.
            const QString ref = QStringLiteral("cid:") + QString::fromLatin1(cid).mid(1).chopped(1);
            // Searched with surrounding quotes, so a reference counts only as a whole attribute
            // value.
            QVERIFY2(html.contains("\"" + ref + "\""), cid);
        }
        // The chosen file also has a cid, but it goes as an attachment, not inline, under its own
        // file name.
        QCOMPARE(byCid["<file_attach_1>"]["filename"].toString(), QStringLiteral("terms.pdf"));
        QCOMPARE(byCid["<file_attach_1>"]["disposition"].toString(), QStringLiteral("attachment"));
        // The stage's \r\r became <br><br>, [SALUTATION] became Zoë, and [CUSTOMER_ORDER_NO]
        // became the order number.
        QVERIFY(html.contains(QStringLiteral("Dear Zoë,<br><br>Your order PO-ZÅ-1 is on its way.")));
        QVERIFY(html.contains(QStringLiteral("Thank you, Zoë")));
        // The company name's ampersand is escaped in the HTML. The plain part below keeps it bare.
        QVERIFY(html.contains(QStringLiteral("Tomson &amp; Daughters")));
        QVERIFY(html.contains(QStringLiteral("1 Mill Lane<BR>")));
        // The template's plain-text marker must not survive into the HTML that is sent.
        QVERIFY(!html.contains(QStringLiteral("[PLAIN_TEXT_START]")));
        // The plain alternative is the same message: stage text, comments, signature; no markup.
        QVERIFY2(plain.contains(QStringLiteral("Dear Zoë,\r\n\r\nYour order PO-ZÅ-1 is on its way.")),
                 qPrintable(plain));
        QVERIFY(plain.contains(QStringLiteral("Thank you, Zoë")));
        QVERIFY(plain.contains(QStringLiteral("Tomson & Daughters")));
        QVERIFY(plain.contains(QStringLiteral("Kind regards,")));
        QVERIFY(!plain.contains(QLatin1Char('<')));
        QVERIFY(!plain.contains(QStringLiteral("&amp;")));
        // Screenshots are taken only when PELLOMAR_SHOTS names a folder, so ordinary runs write
        // nothing outside the fixture.
        if (!qEnvironmentVariableIsEmpty("PELLOMAR_SHOTS")) {
            // The received HTML with the received pictures, as a mail client shows it.
            QTextBrowser view;
            view.resize(660, 900);
            // Registers each saved picture under the same cid URL the HTML uses, so the browser
            // can show the message with its pictures and without a network.
            for (auto it = byCid.begin(); it != byCid.end(); ++it)
                view.document()->addResource(QTextDocument::ImageResource,
                                             QUrl("cid:" + it.key().mid(1).chopped(1)),
                                             QImage(it.value()["saved"].toString()));
            view.setHtml(html);
            view.grab().save(qEnvironmentVariable("PELLOMAR_SHOTS") + "/received.png");
        }

        // One log row for one sent message.
        const QVector<TRow> rows = logRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].text("To"), QStringLiteral("zoe@customer.example"));
        // The logged From has no space before the "<", unlike the From header checked above.
        QCOMPARE(rows[0].text("From"), QStringLiteral("Ann Tömson<ann@tomson.example>"));
        QCOMPARE(rows[0].text("CC"), QStringLiteral("boss@tomson.example"));
        QCOMPARE(rows[0].text("BCC"), QStringLiteral("ann@tomson.example"));
        QCOMPARE(rows[0].text("Title"), QStringLiteral("Order Update: PO-ZÅ-1"));
        // Body keeps the stage's own text with its placeholders and \r breaks, not the filled-in
        // message.
        QCOMPARE(rows[0].text("Body"), chart->Stages[1]->EmailText);
        // HTMLBody keeps only the first 255 characters of the HTML that was sent.
        QCOMPARE(rows[0].text("HTMLBody"), html.left(255));
        QCOMPARE(rows[0].integer("OrderID"), order->OrderID);
        QCOMPARE(rows[0].integer("CustomerID"), order->CustomerID);
        QVERIFY(rows[0].number("DateSent") > 0);
    }

    // Each row sets up one server behaviour and one account choice, and names the result and the
    // text that must be shown. The detail is searched from the third line of the shown text on,
    // after the first line and the blank line under it.
    void failuresAndSecurity_data()
    {
        QTest::addColumn<QString>("mode");     // server mode; "none": nothing listening
        QTest::addColumn<int>("security");     // the account's choice
        QTest::addColumn<bool>("trustCert");   // the test CA file named
        QTest::addColumn<QString>("password"); // typed in the password dialog; empty: no log-in
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("sentence"); // the first line shown
        QTest::addColumn<QString>("detail");   // part of the line under it
        // The first line shown when the session could not be opened, including log-in and
        // certificate failures.
        const QString connect =
            QStringLiteral("Error connecting to SMTP Server.  Please check your E-mail options.");
        // The first line shown when the session opened but the message could not be handed over.
        const QString transfer =
            QStringLiteral("Error occurred while E-mailing Data File.  Please check your E-mail options.");
        const QString sent = QStringLiteral("The Order Update E-mail has been sent.");
        // The server demands a log-in and gets the right password through the dialog. The row's
        // extra checks also cover remembering the password.
        QTest::newRow("starttls with log-in")
            << "starttls" << 1 << true << kPassword << "" << int(mrYes) << sent << "";
        QTest::newRow("implicit tls") << "tls" << 2 << true << ""
                                      << "" << int(mrYes) << sent << "";
        // The server expects kPassword while the dialog types "wrong". The server's 535 answer
        // appears in the detail, and the failure is reported as a connection error.
        QTest::newRow("wrong password") << "starttls" << 1 << true << "wrong"
                                        << "" << int(mrNo) << connect << "535";
        // Without the CA file the client refuses the self-signed certificate, and the detail names
        // the certificate.
        QTest::newRow("certificate not trusted") << "tls" << 2 << false << ""
                                                 << "" << int(mrNo) << connect << "certificate";
        // "onnect" matches the socket's refusal text whether it says Connection or connect.
        QTest::newRow("nothing listening") << "none" << 0 << false << ""
                                           << "" << int(mrNo) << connect << "onnect";
        // The server answers 550 to this recipient, so the error belongs to the transfer, not to
        // the connection.
        QTest::newRow("recipient rejected") << "plain" << 0 << false << ""
                                            << "reject@customer.example" << int(mrNo) << transfer << "550";
        // The server stops answering after the message data. The short time-out set by the watcher
        // below ends the session, and the transfer error says the server did not answer.
        QTest::newRow("server stalls after data") << "stall" << 0 << false << ""
                                                  << "" << int(mrNo) << transfer << "did not answer";
        // The server took the message before it refused QUIT: sent, and not to be offered twice.
        QTest::newRow("closing refused") << "quitfails" << 0 << false << ""
                                         << "" << int(mrYes) << sent << "";
        // The server accepts the connection but never sends its greeting, so the failure counts as
        // a connection error.
        QTest::newRow("server never speaks") << "silent" << 0 << false << ""
                                             << "" << int(mrNo) << connect << "did not answer";
    }
    void failuresAndSecurity()
    {
        QFETCH(QString, mode);
        QFETCH(int, security);
        QFETCH(bool, trustCert);
        QFETCH(QString, password);
        QFETCH(QString, to);
        QFETCH(int, result);
        QFETCH(QString, sentence);
        QFETCH(QString, detail);
        startWindowWithOrder();
        SmtpServer server;
        // For "none" the port is one that was free a moment ago. The probe closes at the end of
        // the block, so nothing listens there.
        int port = 0;
        if (mode == "none") {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost);
            port = probe.serverPort();
        } else {
            // stall and quitfails run the plain server with an extra switch added.
            const bool plainVariant = mode == "stall" || mode == "quitfails";
            QStringList args{"--mode", plainVariant ? QStringLiteral("plain") : mode};
            if (mode == "stall")
                args << "--stall";
            if (mode == "quitfails")
                args << "--quit-fails";
            if (mode == "starttls" || mode == "tls")
                args << "--cert" << certFile << "--key" << keyFile;
            // Any typed password makes the server require a log-in as ann with the real password,
            // so a row that types "wrong" is refused.
            if (!password.isEmpty())
                args << "--auth" << ("ann:" + kPassword);
            QVERIFY(server.start(args, fx->dir.file("received")));
            port = server.port;
        }
        // Trusting the test certificate is what lets the TLS rows succeed; the untrusted row
        // leaves the variable unset.
        if (trustCert)
            qputenv("PELLOMAR_SMTP_CA_FILE", certFile.toLocal8Bit());
        // The account logs in as ann only when the row types a password, so the other rows never
        // see the password dialog.
        useServer(port, security, password.isEmpty() ? QString() : QStringLiteral("ann"));
        SmtpPasswords::Forget(SmtpPasswords::KeyFor("ann", "127.0.0.1"));
        ModalDriver driver;
        driver.password = password;
        // With no To given, the driver's default just presses Send on the preview. A "to" value
        // replaces the customer's address first.
        if (!to.isEmpty())
            driver.onMailDialog = [to](TMailDialogBase* d) {
                d->txtEmailTo->setText(to);
                d->elbtnSendEmail->click();
            };
        // A stalling server tells when it holds the session; only then does the time-out become short,
        // so that it is the stall that ends the session, however slowly the machine got there.
        QTimer stallEnder;
        // Polls until the server has reported STALLED at least once, then sets a one-second client
        // time-out and stops polling.
        connect(&stallEnder, &QTimer::timeout, &stallEnder, [&] {
            if (server.said("STALLED") > 0) {
                stallEnder.stop();
                TSmtpClient::SetTimeoutSeconds(1);
            }
        });
        // Only the stall and silent servers report STALLED, so the watcher runs only for those
        // rows.
        if (mode == "stall" || mode == "silent")
            stallEnder.start(20);
        MessageBoxHook::clear();
        // Returns only after the whole session and its message box, with the driver answering each
        // modal window meanwhile.
        QCOMPARE(mail().SendOrderUpdateEmail(*order->Chart(), 1), result);
        QVERIFY(w().isEnabled());
        const QString shown = MessageBoxHook::lastText();
        // section("\r\n", 0, 0) is the first line. section("\r\n", 2) is everything after the
        // blank line under it.
        QCOMPARE(shown.section("\r\n", 0, 0), sentence);
        QVERIFY2(shown.section("\r\n", 2).contains(detail), qPrintable(shown));
        // Only a send that went out reaches the log.
        QCOMPARE(logRows().size(), result == mrYes ? 1 : 0);
        // A failed try is kept to be sent again; a sent one is kept as sent.
        QCOMPARE(keptRows().size(), 1);
        // EmailID is non-zero only when the kept message reached the log. A failure is kept with
        // EmailID 0.
        QCOMPARE(keptRows()[0].integer("EmailID") != 0, result == mrYes);
        if (result == mrYes)
            QCOMPARE(server.received(), 1);
        if (mode == "stall" || mode == "silent")
            QCOMPARE(server.said("STALLED"), 1);
        if (!password.isEmpty())
            QCOMPARE(driver.passwordAsked, 1);

        if (QTest::currentDataTag() == QLatin1String("starttls with log-in")) {
            QCOMPARE(server.message()["login"].toString(), QStringLiteral("ann"));
            // Remembered: in the keychain, in no file of the program directory.
            SmtpPasswords::ForgetSession();
            QCOMPARE(SmtpPasswords::Find(SmtpPasswords::KeyFor("ann", "127.0.0.1")), kPassword);
            // Settings are saved first, so the search below also covers what the program writes to
            // disk.
            w().SaveSettings();
            QDirIterator it(fx->dir.path(), QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile f(it.next());
                QVERIFY(f.open(QIODevice::ReadOnly));
                const QByteArray content = f.readAll();
                // Checked in both UTF-8 and Latin-1 bytes, since kPassword's accented letters
                // differ between the two.
                QVERIFY2(!content.contains(kPassword.toUtf8()) && !content.contains(kPassword.toLatin1()),
                         qPrintable(f.fileName()));
            }
            // The next e-mail does not ask again.
            QCOMPARE(mail().SendOrderUpdateEmail(*order->Chart(), 1), int(mrYes));
            QCOMPARE(driver.passwordAsked, 1);
        }
        if (QTest::currentDataTag() == QLatin1String("wrong password"))
            QCOMPARE(SmtpPasswords::Find(SmtpPasswords::KeyFor("ann", "127.0.0.1")), QString());
    }

    // A server that takes the connection and never speaks: the window goes on (the script's timer
    // fires and finds the "E-mailing" window with the panel's progress shown), and Cancel ends the
    // session at once: nothing sent, nothing logged, no error message. The limit is far away, so only
    // the Cancel can end it.
    void silentServerCancelled()
    {
        startWindowWithOrder();
        SmtpServer server;
        // A server that never greets. Only the user's Cancel can end this session.
        QVERIFY(server.start({"--mode", "silent"}, fx->dir.file("received")));
        useServer(server.port);
        ModalDriver driver;
        bool sawProgress = false;
        // Unlike ModalDriver, the script acts on the modal window whose object name it is given.
        ModalScript script;
        script.on("frmEmailing", [&](QDialog* d) {
            // Read while the wait is on: the main window's e-mailing label and its progress bar
            // must both be visible.
            sawProgress = mail().lblEmailing->isVisible() && mail().prgEmailing->isVisible();
            // findChild takes the first push button the dialog holds, its Cancel.
            d->findChild<QPushButton*>()->click();
        });
        MessageBoxHook::clear();
        int result = 0;
        // run executes the call while the script watches for the windows it knows.
        script.run([&] { result = mail().SendOrderUpdateEmail(*order->Chart(), 1); });
        QCOMPARE(result, int(mrNo));
        // The frmEmailing handler ran exactly once.
        QCOMPARE(script.done(), 1);
        QVERIFY(sawProgress);
        // A cancelled session shows no message at all.
        QCOMPARE(MessageBoxHook::lastText(), QString());
        QVERIFY(!mail().lblEmailing->isVisible());
        QVERIFY(w().isEnabled());
        QCOMPARE(logRows().size(), 0);
        // Called off by the user: no failure to keep.
        QCOMPARE(keptRows().size(), 0);
    }

    void stageTickSendsThroughChart()
    {
        startWindowWithOrder();
        SmtpServer server;
        QVERIFY(server.start({}, fx->dir.file("received")));
        useServer(server.port);
        TGraphicalStateChart* chart = order->Chart();
        // Every stage is set to prompt for an e-mail, so completing a stage by double-click goes
        // through the e-mail path.
        for (TGraphicalState* s : chart->Stages)
            s->EmailPrompt = true;
        // The chart is drawn before the double-clicks, which aim at the centre of each stage's
        // BoxRect.
        w().RepaintChartArea();
        ModalDriver driver;
        // The driver presses Send on the preview, so the first stage is completed and its update
        // sent to the live server.
        QTest::mouseDClick(w().findChild<TImage32View*>("imgOrderProgress"), Qt::LeftButton, Qt::NoModifier,
                           chart->Stages[0]->BoxRect.toQRect().center());
        QVERIFY(chart->Stages[0]->Completed);
        QVERIFY(chart->Stages[0]->Emailed);
        // The progress bar's maximum equals the size of the last message the client built, so
        // progress is measured against that message.
        QCOMPARE(mail().prgEmailing->maximum(), int(mail().Client.LastMessage().size()));
        QVERIFY(mail().SentEmails->lblEmailsSent->text().contains("E-mails sent (1)"));
        if (!qEnvironmentVariableIsEmpty("PELLOMAR_SHOTS"))
            w().grab().save(qEnvironmentVariable("PELLOMAR_SHOTS") + "/main.png");

        // Moves the account to a port that was just freed, so the second stage's e-mail cannot
        // connect.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        useServer(probe.serverPort());
        probe.close();
        QTest::mouseDClick(w().findChild<TImage32View*>("imgOrderProgress"), Qt::LeftButton, Qt::NoModifier,
                           chart->Stages[1]->BoxRect.toQRect().center());
        // The stage is still completed when its e-mail fails; only its Emailed mark stays off.
        QVERIFY(chart->Stages[1]->Completed);
        QVERIFY(!chart->Stages[1]->Emailed);
        QVERIFY(MessageBoxHook::shown().last().text.startsWith("Error connecting to SMTP Server."));
        // The same marks as stored: State1Emailed goes with Stages[0] and State2Emailed with
        // Stages[1].
        const QVector<TRow> states =
            Db::select("select * from States where StateID = :p", {{"p", order->MasterStatesID}});
        QVERIFY(states.value(0).boolean("State1Emailed"));
        QVERIFY(!states.value(0).boolean("State2Emailed"));

        // The order's sent e-mails, listed and opened read-only; the one that failed is listed too.
        bool listed = false;
        // Queued before the link is activated, so it fires inside the modal list's own event loop.
        // If no TfrmSentEmails is modal by then, listed stays false and the check fails.
        QTimer::singleShot(50, [&] {
            auto* frm = qobject_cast<TfrmSentEmails*>(QApplication::activeModalWidget());
            if (!frm)
                return;
            // Two rows, newest first: the failed second try heads the list and the sent update is
            // below it. Send Again is enabled because the selected message failed.
            listed =
                frm->treeSentEmails->topLevelItemCount() == 2 &&
                frm->treeSentEmails->topLevelItem(1)->text(2) == QStringLiteral("Order Update: PO-ZÅ-1") &&
                frm->treeSentEmails->topLevelItem(1)->text(3) == QStringLiteral("Sent") &&
                frm->treeSentEmails->topLevelItem(0)->text(3) == QStringLiteral("Failed") &&
                frm->btnSendAgain->isEnabled() &&
                frm->txtSentEmail->toPlainText().contains("zoe@customer.example");
            // Rejecting ends the list's modal loop, which lets the emit below return.
            frm->reject();
        });
        // Emitting linkActivated does what clicking the label's link does.
        emit mail().SentEmails->lblEmailsSent->linkActivated("#");
        QVERIFY(listed);
    }

    // Each sent message is kept whole beside its log row, and the order's sent e-mails show it as the
    // customer received it: the order update with its pictures, and the customer e-mail written while
    // the order was selected.
    void sentMessagesKeptWhole()
    {
        startWindowWithOrder();
        SmtpServer server;
        QVERIFY(server.start({}, fx->dir.file("received")));
        useServer(server.port);
        TGraphicalStateChart* chart = order->Chart();
        // The 300 x's take the HTML far beyond the 255 characters the log keeps, while the kept
        // message must hold all of it.
        const QString longText = QStringLiteral("Dear [SALUTATION],\r") + QString(300, QLatin1Char('x')) +
                                 QStringLiteral("\rThe end of a long text.");
        chart->Stages[0]->EmailText = longText;
        ModalDriver driver;
        driver.onMailDialog = [](TMailDialogBase* d) {
            // A < and an & in the comments test escaping in the HTML the viewer later shows.
            static_cast<TfrmEmailDisplay*>(d)->memAdditionalComments->setText("Delivery < 2 days & free.");
            d->elbtnSendEmail->click();
        };
        QCOMPARE(mail().SendOrderUpdateEmail(*chart, 0), int(mrYes));
        QString html, plain;
        for (const QJsonValue& v : server.message()["parts"].toArray()) {
            const QJsonObject p = v.toObject();
            if (p["type"] == "text/html")
                html = p["text"].toString();
            if (p["type"] == "text/plain")
                plain = p["text"].toString();
        }
        // Far longer than the log column, so the kept copy, and not the log, has to carry it.
        QVERIFY(html.size() > 1000);
        // The customer e-mail is written in TfrmSendMail, which has a plain message box instead of
        // comments.
        driver.onMailDialog = [](TMailDialogBase* d) {
            static_cast<TfrmSendMail*>(d)->memEmail->setPlainText(
                QStringLiteral("Hello Zoë,\nsee you <soon>."));
            d->txtEmailSubject->setText(QStringLiteral("Your visit"));
            d->elbtnSendEmail->click();
        };
        mail().btnSendEmail->click();
        QCOMPARE(MessageBoxHook::lastText(), QStringLiteral("The E-mail has been sent."));

        // Turns CRLF into \n and trims the ends. The wire uses CRLF and may end the text with a
        // line break, as customerEmail shows, while the kept copy may not.
        const auto lines = [](QString t) {
            return t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed();
        };
        const QVector<TRow> log = logRows();
        const QVector<TRow> kept =
            Db::select(QStringLiteral("select * from EmailMessages order by MessageID"));
        QCOMPARE(log.size(), 2);
        QCOMPARE(kept.size(), 2);
        // Each kept message points to its own log row.
        QCOMPARE(kept[0].integer("EmailID"), log[0].integer("EmailID"));
        QCOMPARE(kept[0].integer("OrderID"), order->OrderID);
        QCOMPARE(kept[0].text("Subject"), QStringLiteral("Order Update: PO-ZÅ-1"));
        QCOMPARE(kept[0].text("Recipients"), QStringLiteral("zoe@customer.example"));
        QCOMPARE(kept[0].text("CC"), QStringLiteral("boss@tomson.example"));
        QCOMPARE(lines(kept[0].text("HTMLText")), lines(html));
        QCOMPARE(lines(kept[0].text("PlainText")), lines(plain));
        // The chart picture is kept with the message under its cid name, so the viewer can show it
        // later.
        QVERIFY(kept[0].text("Pictures").contains(QStringLiteral("pmchart ")));
        // The spec's log row: customer e-mails name no order; the kept message lists it under the order.
        QCOMPARE(log[1].integer("OrderID"), 0);
        QCOMPARE(kept[1].integer("EmailID"), log[1].integer("EmailID"));
        QCOMPARE(kept[1].integer("OrderID"), order->OrderID);
        // Kept exactly as typed, with \n line ends and no HTML.
        QCOMPARE(kept[1].text("PlainText"), QStringLiteral("Hello Zoë,\nsee you <soon>."));
        QCOMPARE(kept[1].text("HTMLText"), QString());

        // Refreshed so the counter reflects both new rows.
        mail().SentEmails->Refresh();
        QVERIFY(mail().SentEmails->lblEmailsSent->text().contains("E-mails sent (2)"));
        TfrmSentEmails viewer(order->OrderID, order->CustomerOrderNo);
        viewer.resize(700, 900);
        QCOMPARE(viewer.treeSentEmails->topLevelItemCount(), 2);
        // Row 1 is the older order update, since the list puts the newest first.
        QTreeWidgetItem* update = viewer.treeSentEmails->topLevelItem(1);
        QCOMPARE(update->text(2), QStringLiteral("Order Update: PO-ZÅ-1"));
        // Selecting the row shows that message in the viewer.
        viewer.treeSentEmails->setCurrentItem(update);
        const QString shown = viewer.txtSentEmail->toPlainText();
        QVERIFY(shown.contains(QStringLiteral("The end of a long text.")));
        QVERIFY(shown.contains(QStringLiteral("Delivery < 2 days & free.")));
        QVERIFY(shown.contains(QStringLiteral("Tomson & Daughters")));
        // The viewer registers the kept pictures under their cid URLs, so cid:pmchart resolves to
        // the chart 225 pixels wide.
        const QImage chartShown = viewer.txtSentEmail->document()
                                      ->resource(QTextDocument::ImageResource, QUrl("cid:pmchart"))
                                      .value<QImage>();
        QCOMPARE(chartShown.width(), 225);
        if (!qEnvironmentVariableIsEmpty("PELLOMAR_SHOTS")) {
            viewer.show();
            QTest::qWait(50);
            viewer.grab().save(qEnvironmentVariable("PELLOMAR_SHOTS") + "/viewer.png");
        }
        // Row 0 is the newer customer e-mail, shown with its subject line.
        viewer.treeSentEmails->setCurrentItem(viewer.treeSentEmails->topLevelItem(0));
        QVERIFY(viewer.txtSentEmail->toPlainText().contains(QStringLiteral("Hello Zoë,\nsee you <soon>.")));
        QVERIFY(viewer.txtSentEmail->toPlainText().contains(QStringLiteral("Subject: Your visit")));
    }

    void switchedAccountSendsFromIt()
    {
        startWindowWithOrder();
        SmtpServer server;
        QVERIFY(server.start({}, fx->dir.file("received")));
        useServer(server.port);
        // Account 2 copies account 1's server settings, then gets its own name, address and sender
        // name, so a message sent from it can be told apart.
        TEmailAccount& home = w().Settings.account(2);
        home = w().Settings.account(1);
        home.AccountName = QStringLiteral("Home");
        home.YourEmail = QStringLiteral("ann@home.example");
        home.UserName = QStringLiteral("Ann at Home");
        ModalDriver driver;
        driver.onMailDialog = [](TMailDialogBase* d) {
            // Choosing account 2 in the dialog switches the sending account before Send.
            d->tbiEmailAccount2->trigger();
            d->elbtnSendEmail->click();
        };
        QCOMPARE(mail().SendOrderUpdateEmail(*order->Chart(), 0), int(mrYes));
        // The switch made in the dialog also changes the controller's current account.
        QCOMPARE(mail().CurrentEmailAccount, 2);
        QCOMPARE(server.message()["from"].toString(), QStringLiteral("Ann at Home <ann@home.example>"));
        const TRow row = logRows().value(0);
        // The From header names account 2, but the log's From and BCC still name account 1's
        // sender.
        QCOMPARE(row.text("From"), QStringLiteral("Ann Tömson<ann@tomson.example>"));
        QCOMPARE(row.text("BCC"), QStringLiteral("ann@tomson.example"));
    }

    // Both rows stop before any dialog opens. The first line of the message shown must begin with
    // message.
    void nothingComposed_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("templatePresent");
        QTest::addColumn<QString>("message");
        QTest::newRow("no recipient")
            << "" << true << "You must enter a To: E-mail address before sending an E-mail.";
        // The expected text ends in the full path of the missing template, which the test appends.
        QTest::newRow("no template") << "zoe@customer.example" << false << "Error loading HTML Template - ";
    }
    void nothingComposed()
    {
        QFETCH(QString, email);
        QFETCH(bool, templatePresent);
        QFETCH(QString, message);
        startWindowWithOrder(email);
        if (!templatePresent)
            QVERIFY(QFile::remove(fx->dir.file("Templates/Default.html")));
        ModalDriver driver;
        // mrNone: nothing was composed and no dialog opened. Had one opened, the driver would have
        // pressed Send.
        QCOMPARE(mail().SendOrderUpdateEmail(*order->Chart(), 1), int(mrNone));
        QVERIFY(MessageBoxHook::lastText().startsWith(message));
        if (!templatePresent)
            QCOMPARE(MessageBoxHook::lastText(), message + fx->dir.file("Templates/Default.html"));
    }

    void previewFollowsCommentsChartAndAccount()
    {
        // No server is started: the preview is cancelled, so nothing needs to connect.
        startWindowWithOrder();
        QString htmlWithComment, htmlWithoutChart;
        bool accountKept = false;
        ModalDriver driver;
        driver.onMailDialog = [&](TMailDialogBase* d) {
            auto* preview = static_cast<TfrmEmailDisplay*>(d);
            QTest::keyClicks(preview->memAdditionalComments, QStringLiteral("Note 42"));
            // Read right after typing, so the preview's HTML must already include the comment.
            htmlWithComment = preview->WebBrowser1->toHtml();
            // Unticking the chart removes its picture from the preview, and ticking it again
            // brings it back.
            preview->elcb_IncludeProcessChart->click();
            htmlWithoutChart = preview->WebBrowser1->toHtml();
            QVERIFY(!htmlWithoutChart.contains("chart_saved.jpg"));
            preview->elcb_IncludeProcessChart->click();
            QVERIFY(preview->WebBrowser1->toHtml().contains("chart_saved.jpg"));
            // Account 2 is not configured: declining keeps account 1 in the dialog and the main window.
            MessageBoxHook::queueAnswer(mrNo);
            preview->tbiEmailAccount2->trigger();
            // Declining leaves account 1 chosen in both the preview's and the main window's
            // account actions, and in the controller.
            accountKept = preview->tbiEmailAccount1->isChecked() && !preview->tbiEmailAccount2->isChecked() &&
                          mail().CurrentEmailAccount == 1 && mail().tbiEmailAccount1->isChecked();
            if (!qEnvironmentVariableIsEmpty("PELLOMAR_SHOTS"))
                preview->grab().save(qEnvironmentVariable("PELLOMAR_SHOTS") + "/preview.png");
            // Don't Send makes the call return mrNo.
            preview->elbtnCancelEmail->click();
        };
        QCOMPARE(mail().SendOrderUpdateEmail(*order->Chart(), 1), int(mrNo));
        QVERIFY(htmlWithComment.contains("Note 42"));
        QVERIFY(htmlWithComment.contains("chart_saved.jpg"));
        QVERIFY(accountKept);
        // The comments typed in a cancelled preview stay in the controller as EmailComments.
        QCOMPARE(mail().EmailComments, QStringLiteral("Note 42"));
        QCOMPARE(logRows().size(), 0);
    }

    void customerEmail()
    {
        startWindowWithOrder();
        SmtpServer server;
        QVERIFY(server.start({}, fx->dir.file("received")));
        useServer(server.port);
        ModalDriver driver;
        // Cancelling the first dialog sends and logs nothing.
        driver.onMailDialog = [](TMailDialogBase* d) { d->elbtnCancelEmail->click(); };
        mail().btnSendEmail->click();
        QCOMPARE(logRows().size(), 0);
        driver.onMailDialog = [](TMailDialogBase* d) {
            static_cast<TfrmSendMail*>(d)->memEmail->setPlainText(QStringLiteral("Hello Zoë,\nsee you."));
            if (!qEnvironmentVariableIsEmpty("PELLOMAR_SHOTS"))
                d->grab().save(qEnvironmentVariable("PELLOMAR_SHOTS") + "/sendmail.png");
            d->elbtnSendEmail->click();
        };
        mail().btnSendEmail->click();
        QCOMPARE(MessageBoxHook::lastText(), QStringLiteral("The E-mail has been sent."));
        const QJsonArray parts = server.message()["parts"].toArray();
        QCOMPARE(parts.size(), 1);
        // The customer e-mail is a single plain part. Its \n line ends arrive as CRLF, with a
        // final line end added.
        QCOMPARE(parts[0].toObject()["text"].toString(), QStringLiteral("Hello Zoë,\r\nsee you.\r\n"));
        const QVector<TRow> rows = logRows();
        QCOMPARE(rows.size(), 1);
        // Both IDs are 0 and HTMLBody is empty, since a customer e-mail names no order and has no
        // HTML.
        QCOMPARE(rows[0].integer("OrderID"), 0);
        QCOMPARE(rows[0].integer("CustomerID"), 0);
        QCOMPARE(rows[0].text("HTMLBody"), QString());
    }

    // A send that fails brings "Send E-mail" back with everything typed; Send again goes out.
    void failedSendKeepsTheDialog()
    {
        startWindowWithOrder();
        // A port that was free a moment ago; the probe closes at the end of the block.
        int nobody = 0;
        {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost);
            nobody = probe.serverPort();
        }
        useServer(nobody);
        // Started now but not used until the dialog comes back, so the first send must fail.
        SmtpServer server;
        QVERIFY(server.start({}, fx->dir.file("received")));
        ModalDriver driver;
        int shown = 0;
        QString subjectBack, textBack, failure;
        driver.onMailDialog = [&](TMailDialogBase* d) {
            auto* dialog = static_cast<TfrmSendMail*>(d);
            // The first showing fills in the dialog. The second, after the failure, reads back
            // what it still holds and moves the account to the live server.
            if (++shown == 1) {
                dialog->txtEmailSubject->setText(QStringLiteral("Spare parts"));
                dialog->memEmail->setPlainText(QStringLiteral("Hello Zoë,\nthey are ready."));
            } else {
                failure = MessageBoxHook::lastText();
                subjectBack = dialog->txtEmailSubject->text();
                textBack = dialog->memEmail->toPlainText();
                // Repointed while the dialog is open, so the second Send reaches the server.
                useServer(server.port);
            }
            // Cleared each time, so when the dialog returns after the failure the driver hands it
            // to this handler instead of pressing Don't Send.
            dialog->setProperty("driven", false);
            dialog->elbtnSendEmail->click();
        };
        MessageBoxHook::clear();
        mail().btnSendEmail->click();
        // Shown twice: once to write the message, once after the failure.
        QCOMPARE(shown, 2);
        QVERIFY2(failure.startsWith(QStringLiteral("Error connecting to SMTP Server.")), qPrintable(failure));
        QCOMPARE(subjectBack, QStringLiteral("Spare parts"));
        QCOMPARE(textBack, QStringLiteral("Hello Zoë,\nthey are ready."));
        QCOMPARE(MessageBoxHook::lastText(), QStringLiteral("The E-mail has been sent."));
        QCOMPARE(server.received(), 1);
        QCOMPARE(server.message()["subject"].toString(), QStringLiteral("Spare parts"));
        QCOMPARE(logRows().size(), 1);
        // The failed try is kept and names the one that went out; nothing is left to send again.
        const QVector<TRow> kept = keptRows();
        QCOMPARE(kept.size(), 2);
        // The stored Failure is exactly the text the user was shown.
        QCOMPARE(kept[0].text("Failure"), failure);
        // RetriedBy links the failed try to the kept message that went out.
        QCOMPARE(kept[0].integer("RetriedBy"), kept[1].integer("MessageID"));
        QCOMPARE(kept[1].integer("EmailID"), logRows()[0].integer("EmailID"));
        // Nothing of this order is left waiting to be sent again.
        QCOMPARE(TSentEmailsLink::UnsentFor(order->OrderID), 0);
    }

    // An order update that could not be sent offers what was typed (recipients, subject, comments) at the
    // next try of the same stage.
    void failedOrderUpdateKeepsWhatWasTyped()
    {
        startWindowWithOrder();
        int nobody = 0;
        {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost);
            nobody = probe.serverPort();
        }
        useServer(nobody);
        ModalDriver driver;
        // The handler leaves driven set. When the preview comes back after the failure, the driver
        // presses Don't Send, and the call returns mrNo.
        driver.onMailDialog = [](TMailDialogBase* d) {
            auto* preview = static_cast<TfrmEmailDisplay*>(d);
            preview->txtEmailSubject->setText(QStringLiteral("Your parts"));
            preview->txtEmailCC->setText(QStringLiteral("stores@tomson.example"));
            preview->memAdditionalComments->setText(QStringLiteral("Ready on Monday."));
            preview->elbtnSendEmail->click();
        };
        QCOMPARE(mail().SendOrderUpdateEmail(*order->Chart(), 1), int(mrNo));

        // Only now does a server listen, for the second try of the same stage.
        SmtpServer server;
        QVERIFY(server.start({}, fx->dir.file("received")));
        useServer(server.port);
        QStringList offered;
        driver.onMailDialog = [&](TMailDialogBase* d) {
            auto* preview = static_cast<TfrmEmailDisplay*>(d);
            offered << preview->txtEmailSubject->text() << preview->txtEmailCC->text()
                    << preview->memAdditionalComments->text();
            preview->elbtnSendEmail->click();
        };
        QCOMPARE(mail().SendOrderUpdateEmail(*order->Chart(), 1), int(mrYes));
        // The second preview opens with the subject, CC and comments of the failed try.
        QCOMPARE(offered, (QStringList{"Your parts", "stores@tomson.example", "Ready on Monday."}));
        QCOMPARE(server.message()["subject"].toString(), QStringLiteral("Your parts"));

        // Sent, nothing more is carried over.
        offered.clear();
        // Rejecting only closes the dialog; this step checks only what the preview offers.
        driver.onMailDialog = [&](TMailDialogBase* d) {
            offered << static_cast<TfrmEmailDisplay*>(d)->txtEmailSubject->text();
            d->reject();
        };
        mail().SendOrderUpdateEmail(*order->Chart(), 1);
        // Back to the default subject built from the order number.
        QCOMPARE(offered, QStringList{QStringLiteral("Order Update: ") + order->CustomerOrderNo});
    }

    // An order update the server refused comes back in its preview with everything typed, so that a
    // wrong address can be put right and sent; the try that failed names the one that went out.
    void failedOrderUpdateComesBack()
    {
        // The customer's stored address is one the server refuses with 550, so the first send
        // fails in the transfer.
        startWindowWithOrder(QStringLiteral("reject@customer.example"));
        SmtpServer server;
        QVERIFY(server.start({}, fx->dir.file("received")));
        useServer(server.port);
        ModalDriver driver;
        int shown = 0;
        QStringList back;
        QString failure;
        driver.onMailDialog = [&](TMailDialogBase* d) {
            auto* preview = static_cast<TfrmEmailDisplay*>(d);
            if (++shown == 1) {
                preview->txtEmailSubject->setText(QStringLiteral("Your parts"));
                preview->txtEmailCC->setText(QStringLiteral("stores@tomson.example"));
                preview->memAdditionalComments->setText(QStringLiteral("Ready on Monday."));
                // Unticks the process chart, and the returned preview must keep it unticked.
                preview->elcb_IncludeProcessChart->click();
            } else {
                failure = MessageBoxHook::lastText();
                back << preview->txtEmailTo->text() << preview->txtEmailSubject->text()
                     << preview->txtEmailCC->text() << preview->memAdditionalComments->text()
                     << QString::number(preview->elcb_IncludeProcessChart->isChecked());
                // Correcting the address is all the second showing changes before Send.
                preview->txtEmailTo->setText(QStringLiteral("zoe@customer.example"));
            }
            // Cleared each time so the returned preview reaches this handler again instead of
            // being given up.
            d->setProperty("driven", false);
            d->elbtnSendEmail->click();
        };
        MessageBoxHook::clear();
        QCOMPARE(mail().SendOrderUpdateEmail(*order->Chart(), 1), int(mrYes));
        QCOMPARE(shown, 2);
        QVERIFY2(failure.startsWith(QStringLiteral("Error occurred while E-mailing Data File.")) &&
                     failure.contains(QStringLiteral("550")),
                 qPrintable(failure));
        QCOMPARE(back, (QStringList{"reject@customer.example", "Your parts", "stores@tomson.example",
                                    "Ready on Monday.", "0"}));
        QCOMPARE(MessageBoxHook::lastText(), QStringLiteral("The Order Update E-mail has been sent."));
        // Every RCPT TO heard over both sessions. The first stopped at the refused address, so the
        // CC typed in the preview was heard only once, after the corrected address.
        QCOMPARE(server.rcptTo(),
                 (QStringList{"reject@customer.example", "zoe@customer.example", "stores@tomson.example"}));
        const QJsonObject m = server.message();
        QCOMPARE(m["subject"].toString(), QStringLiteral("Your parts"));
        const TReceivedParts parts(m);
        QVERIFY(parts.text("text/html").contains(QStringLiteral("Ready on Monday.")));
        // No chart picture was sent, because the box stayed unticked.
        QVERIFY(!parts.byCid.contains("<pmchart>"));

        const QVector<TRow> log = logRows();
        QCOMPARE(log.size(), 1);
        // The log names the corrected address.
        QCOMPARE(log[0].text("To"), QStringLiteral("zoe@customer.example"));
        const QVector<TRow> kept = keptRows();
        QCOMPARE(kept.size(), 2);
        // The failed try is kept with the address it was refused for.
        QCOMPARE(kept[0].text("Recipients"), QStringLiteral("reject@customer.example"));
        QCOMPARE(kept[0].text("Failure"), failure);
        QCOMPARE(kept[0].integer("RetriedBy"), kept[1].integer("MessageID"));
        QCOMPARE(kept[1].integer("EmailID"), log[0].integer("EmailID"));
        QCOMPARE(TSentEmailsLink::UnsentFor(order->OrderID), 0);

        // Sent: the next preview starts afresh.
        QStringList offered;
        driver.onMailDialog = [&](TMailDialogBase* d) {
            offered << d->txtEmailTo->text() << d->txtEmailSubject->text();
            d->reject();
        };
        // Sent once, so the next preview starts afresh with the customer's address and the default
        // subject; rejecting it gives mrNo.
        QCOMPARE(mail().SendOrderUpdateEmail(*order->Chart(), 1), int(mrNo));
        QCOMPARE(offered, (QStringList{"reject@customer.example", "Order Update: PO-ZÅ-1"}));
    }

    // Enter in a one-line field of either dialog moves on and sends nothing; a line break in the
    // message stays a line break; Ctrl+Enter sends.
    void enterDoesNotSend()
    {
        startWindowWithOrder();
        SmtpServer server;
        QVERIFY(server.start({}, fx->dir.file("received")));
        useServer(server.port);
        ModalDriver driver;
        QStringList stillOpen;
        // Presses Return and then Enter on each field, and records the field's name after every
        // press that leaves the dialog visible. A field that sends nothing therefore appears
        // twice.
        auto pressEnter = [&](TMailDialogBase* d, const QList<QWidget*>& fields) {
            for (QWidget* field : fields)
                for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
                    QTest::keyClick(field, key);
                    if (d->isVisible())
                        stillOpen << field->objectName();
                }
        };
        driver.onMailDialog = [&](TMailDialogBase* d) {
            auto* dialog = static_cast<TfrmSendMail*>(d);
            pressEnter(d, {d->txtEmailTo, d->txtEmailCC, d->txtEmailSubject});
            QTest::keyClicks(dialog->memEmail, QStringLiteral("Hello"));
            // Return inside the message makes a line break, and the dialog stays open.
            QTest::keyClick(dialog->memEmail, Qt::Key_Return);
            QTest::keyClicks(dialog->memEmail, QStringLiteral("Zoe"));
            if (d->isVisible())
                stillOpen << dialog->memEmail->objectName();
            // Ctrl+Return sends the message.
            QTest::keyClick(dialog->memEmail, Qt::Key_Return, Qt::ControlModifier);
        };
        mail().btnSendEmail->click();
        // Three one-line fields twice each, plus the message box once: seven entries.
        QCOMPARE(stillOpen, QStringList({"txtEmailTo", "txtEmailTo", "txtEmailCC", "txtEmailCC",
                                         "txtEmailSubject", "txtEmailSubject", "memEmail"}));
        QCOMPARE(server.received(), 1);
        // The message as typed, with its line break turned into CRLF and a final line end added.
        QCOMPARE(server.message()["parts"].toArray()[0].toObject()["text"].toString(),
                 QStringLiteral("Hello\r\nZoe\r\n"));

        // The order update preview: Enter in its fields sends nothing; its Don't Send sends nothing.
        stillOpen.clear();
        driver.onMailDialog = [&](TMailDialogBase* d) {
            auto* preview = static_cast<TfrmEmailDisplay*>(d);
            pressEnter(d, {d->txtEmailTo, d->txtEmailCC, d->txtEmailSubject, preview->memAdditionalComments});
            d->elbtnCancelEmail->click();
        };
        QCOMPARE(mail().SendOrderUpdateEmail(*order->Chart(), 1), int(mrNo));
        // Four fields pressed twice each, and the preview stayed open every time.
        QCOMPARE(stillOpen.size(), 8);
        // Still the one message from the first dialog.
        QCOMPARE(server.received(), 1);
    }

    // An address with a line break (an imported contact, a pasted value, a changed account) would add
    // header lines or a second message: wherever it comes from it is refused with a message naming it,
    // the server receives nothing and nothing is logged.
    void hostileAddressesSendNothing_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("message"); // the start of the message shown
        // The address is quoted with its line break written out as backslash-r backslash-n, so the
        // shown message cannot break lines itself.
        const QString shown =
            QStringLiteral("\"zoe@customer.example\\r\\nBcc: evil@x.example\" cannot be used");
        QTest::newRow("customer's, order update") << "customer update"
                                                  << "The customer's e-mail address " + shown;
        QTest::newRow("customer's, customer e-mail") << "customer mail"
                                                     << "The customer's e-mail address " + shown;
        // Only the start is checked for the typed To. The dialog comes back afterwards, and its
        // text is compared separately.
        QTest::newRow("To typed") << "to typed"
                                  << "The To address";
        QTest::newRow("CC typed in the preview") << "cc typed"
                                                 << "The CC address";
        QTest::newRow("account's sender") << "sender"
                                          << "The sender address " + shown;
        QTest::newRow("account's CC") << "account cc"
                                      << "The CC address " + shown;
        QTest::newRow("CC to myself of a feature request") << "feature"
                                                           << "The sender address " + shown;
        // TSmtpClient used directly, with no dialog. Its outcome's detail is shown through
        // ShowPlainMessage and must name the To address.
        QTest::newRow("the client itself") << "client"
                                           << "The To address " + shown;
    }
    void hostileAddressesSendNothing()
    {
        QFETCH(QString, where);
        QFETCH(QString, message);
        const QString bad = QStringLiteral("zoe@customer.example\r\nBcc: evil@x.example");
        startWindowWithOrder();
        SmtpServer server;
        QVERIFY(server.start({}, fx->dir.file("received")));
        useServer(server.port);
        ModalDriver driver;
        int shown = 0;
        QString toBack;
        // The first showing may type the bad address and send. A second showing means the send was
        // refused and the dialog came back.
        driver.onMailDialog = [&](TMailDialogBase* d) {
            if (++shown > 1) {
                // A refused send brings "Send E-mail" back as typed, to correct or give up.
                toBack = d->txtEmailTo->text();
                d->elbtnCancelEmail->click();
                return;
            }
            if (where == "to typed")
                d->txtEmailTo->setText(bad);
            if (where == "cc typed")
                d->txtEmailCC->setText(bad);
            // Cleared so a dialog that comes back after the refusal reaches this handler, which
            // records its To and gives up.
            d->setProperty("driven", false);
            d->elbtnSendEmail->click();
        };
        TEmailAccount& account = w().Settings.account(1);
        // Written straight into the customer record, past any checks on entry.
        if (where.startsWith("customer"))
            order->EditCustomer().EmailAddress = bad; // as an old database may hold it
        if (where == "sender" || where == "feature")
            account.YourEmail = bad;
        if (where == "account cc")
            account.UserCC = bad;
        // When the bad address comes from the record or the account, the call stops before any
        // dialog and returns mrNone. When it is typed into a dialog, the returned dialog is given
        // up and the call returns mrNo.
        if (where == "customer update" || where == "sender" || where == "account cc") {
            QCOMPARE(mail().SendOrderUpdateEmail(*order->Chart(), 1), int(mrNone));
        } else if (where == "customer mail" || where == "to typed") {
            QCOMPARE(mail().SendCustomerEmail(*order), int(where == "customer mail" ? mrNone : mrNo));
        } else if (where == "cc typed") {
            QCOMPARE(mail().SendOrderUpdateEmail(*order->Chart(), 1), int(mrNo));
        } else if (where == "feature") {
            // The feature request sends a copy to the sender, so a bad sender address refuses it
            // too.
            QVERIFY(!SendFeatureRequest(w(), QStringLiteral("More colours"), true, QString()));
        } else {
            TSmtpServer target;
            target.Host = QStringLiteral("127.0.0.1");
            target.Port = server.port;
            TMailMessage m;
            m.SenderAddress = QStringLiteral("ann@tomson.example");
            m.Recipients = bad;
            TSmtpClient client;
            // Goes straight to the client, with no dialog.
            const TSmtpOutcome outcome = client.Send(target, m);
            QVERIFY(!outcome.ok());
            // Cleared just before, so lastText is the client's own detail.
            MessageBoxHook::clear();
            ShowPlainMessage(outcome.detail);
        }
        QVERIFY2(MessageBoxHook::lastText().startsWith(message), qPrintable(MessageBoxHook::lastText()));
        // The returned dialog still holds the bad address as typed, ready to correct.
        if (where == "to typed")
            QCOMPARE(toBack, bad);
        // The client's own detail lacks the closing sentence that the program's messages add.
        if (where != "client")
            QVERIFY(MessageBoxHook::lastText().endsWith("Nothing has been sent."));
        QVERIFY(w().isEnabled());
        QCOMPARE(server.received(), 0);
        QCOMPARE(logRows().size(), 0);
        // Refused before anything was sent: nothing kept to send again.
        QCOMPARE(keptRows().size(), 0);
    }

    // A field holding a list (an imported customer record, a pasted value, a message kept by an older
    // version) must not add recipients: every address field takes exactly one address, the CC field a
    // list, in every path that sends, and the server hears the RCPT TO of that one address only. An
    // address longer than 254 characters, a value longer than its field (which would cut it without a
    // word) and a header line longer than 998 are refused by name.
    void oneAddressPerField_data()
    {
        QTest::addColumn<QString>("path");  // update, customer, packing list, send again, feature, options
        QTest::addColumn<QString>("field"); // customer (the record), to (typed), cc, sender, sender name
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("rcpt"); // every RCPT TO the server heard
        QTest::addColumn<QString>("message");  // the start of the message shown; empty: sent
        const QString zoe = QStringLiteral("zoe@customer.example"), boss = QStringLiteral("boss@tomson.example");
        const QString commaList = QStringLiteral("zoe@customer.example, spy@evil.example");
        // The end of every message about a field holding two addresses.
        const QString twoOf = QStringLiteral("\" holds 2 addresses; it takes exactly one.");
        // 64 + 1 + 189 = 254 characters: the longest address there is.
        const QString longest = QString(64, 'l') + "@" + QString(62, 'd') + "." + QString(60, 'e') + "." +
                                QString(63, 'f') + ".x";
        QTest::newRow("comma list in the record, order update")
            << "update" << "customer" << commaList << QStringList()
            << "The customer's e-mail address \"" + commaList + twoOf;
        QTest::newRow("semicolon list in the record, customer e-mail")
            << "customer" << "customer" << "zoe@customer.example;spy@evil.example" << QStringList()
            << "The customer's e-mail address \"zoe@customer.example;spy@evil.example" + twoOf;
        QTest::newRow("named list in the record, packing list")
            << "packing list" << "customer" << "Zoe <a@x.example>, Spy <b@y.example>" << QStringList()
            << "The customer's e-mail address \"Zoe <a@x.example>, Spy <b@y.example>" + twoOf;
        QTest::newRow("list typed into To, order update")
            << "update" << "to" << commaList << QStringList() << "The To address \"" + commaList + twoOf;
        QTest::newRow("named list typed into To, customer e-mail")
            << "customer" << "to" << "Zoe <a@x.example>, Spy <b@y.example>" << QStringList()
            << "The To address \"Zoe <a@x.example>, Spy <b@y.example>" + twoOf;
        QTest::newRow("list kept by an older version, Send Again")
            << "send again" << "kept" << commaList << QStringList() << "The To address \"" + commaList + twoOf;
        QTest::newRow("list as the sender, feature request")
            << "feature" << "sender" << "ann@tomson.example, spy@evil.example" << QStringList()
            << "The sender address \"ann@tomson.example, spy@evil.example" + twoOf;
        QTest::newRow("list as the sender, Options test")
            << "options" << "sender" << "ann@tomson.example; spy@evil.example" << QStringList()
            << "The sender address \"ann@tomson.example; spy@evil.example" + twoOf;
        // A comma inside a quoted display name does not split the address. It goes out as one
        // recipient, with the account's CC.
        QTest::newRow("a name with a comma is one address")
            << "update" << "customer" << "\"Ångström, Zoë\" <zoe@customer.example>" << QStringList{zoe, boss}
            << "";
        // The CC field takes a list: both CC addresses are heard after the customer's.
        QTest::newRow("the account's CC is a list")
            << "update" << "cc" << "boss@tomson.example; stores@tomson.example"
            << QStringList{zoe, boss, "stores@tomson.example"} << "";
        // 254 characters fit the To field whole and reach the server unchanged.
        QTest::newRow("the longest address fills the To field whole")
            << "customer" << "customer" << longest << QStringList{longest, boss} << "";
        // "m" + longest is 255 characters long. The message quotes its first 120 characters ("m"
        // plus 119) followed by "...".
        QTest::newRow("an address of 255 characters")
            << "update" << "customer" << "m" + longest << QStringList()
            << "The customer's e-mail address \"m" + longest.left(119) +
                   "...\" cannot be used: its address is 255 characters long";
        // "Zoe Ångström <" is 14 characters, the address 254 and ">" 1, which makes 269. The
        // message quotes the first 120 characters (14 + 106).
        QTest::newRow("more than the To field holds")
            << "customer" << "customer" << "Zoe Ångström <" + longest + ">" << QStringList()
            << "The customer's e-mail address \"Zoe Ångström <" + longest.left(106) +
                   "...\" is 269 characters long; an address field holds at most 255.";
        // A sender name of 1000 characters makes the From header line longer than the 998 a line
        // may have.
        QTest::newRow("a sender name beyond a header line")
            << "update" << "sender name" << QString(1000, 'N') << QStringList()
            << "The From header line of this e-mail is 1029 characters long; a line of an e-mail may have at "
               "most 998.";
    }
    void oneAddressPerField()
    {
        QFETCH(QString, path);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QStringList, rcpt);
        QFETCH(QString, message);
        startWindowWithOrder();
        SmtpServer server;
        QVERIFY(server.start({}, fx->dir.file("received")));
        useServer(server.port);
        TEmailAccount& account = w().Settings.account(1);
        // Each row plants its value in exactly one place before the send.
        if (field == "customer")
            order->EditCustomer().EmailAddress = value; // as an imported record may hold it
        if (field == "cc")
            account.UserCC = value;
        if (field == "sender")
            account.YourEmail = value;
        if (field == "sender name")
            account.UserName = value;
        ModalDriver driver;
        QString shownTo;
        // Records the To field as the dialog shows it, after any typed value.
        driver.onMailDialog = [&](TMailDialogBase* d) {
            if (field == "to")
                d->txtEmailTo->setText(value);
            shownTo = d->txtEmailTo->text();
            d->elbtnSendEmail->click();
        };
        MessageBoxHook::clear();
        int result = mrNone;
        if (path == "update") {
            result = mail().SendOrderUpdateEmail(*order->Chart(), 1);
        } else if (path == "customer") {
            result = mail().SendCustomerEmail(*order);
        } else if (path == "packing list") {
            result = mail().SendPackingList(*order);
        } else if (path == "feature") {
            result = SendFeatureRequest(w(), QStringLiteral("More colours"), true, QString()) ? mrYes : mrNo;
        } else if (path == "send again") {
            // Inserts a kept message and its failure row directly, with EmailID 0 and no
            // RetriedBy, as a failed try leaves them. SendAgain then uses the recipients exactly
            // as stored.
            const int kept = Db::insert(QStringLiteral("EmailMessages"),
                                        {{"EmailID", 0},
                                         {"OrderID", order->OrderID},
                                         {"DateSent", Now()},
                                         {"Sender", "Ann<ann@tomson.example>"},
                                         {"Recipients", value},
                                         {"CC", ""},
                                         {"Subject", "Your parts"},
                                         {"PlainText", "Ready."},
                                         {"HTMLText", ""},
                                         {"Pictures", ""}});
            Db::insert(QStringLiteral("EmailFailures"), {{"MessageID", kept},
                                                        {"Failure", "Error connecting to SMTP Server."},
                                                        {"RetriedBy", 0},
                                                        {"LogOrderID", order->OrderID},
                                                        {"LogCustomerID", order->CustomerID},
                                                        {"LogBody", "Ready."}});
            // SendAgain gives true when the message went out.
            result = mail().SendAgain(kept) ? mrYes : mrNo;
        } else {
            // The Options dialog is filled with the test server and the listed sender, then its
            // test button is clicked. result stays mrNone in this branch, so only the message
            // shown and the server's silence are checked.
            TfrmOptions options(w().Settings);
            options.show();
            options.txtSMTPServer->setText(QStringLiteral("127.0.0.1"));
            options.txtSMTPPort->setText(QString::number(server.port));
            options.txtUserEmail->setText(value);
            options.elbtnTestSMTP->click();
        }
        // Checked first in every row: empty whenever the address was refused before any RCPT TO.
        QCOMPARE(server.rcptTo(), rcpt);
        QVERIFY(w().isEnabled());
        if (message.isEmpty()) {
            QCOMPARE(result, int(mrYes));
            QCOMPARE(server.received(), 1);
            QStringList heard;
            for (const QJsonValue& v : server.message()["rcpt_tos"].toArray())
                heard << v.toString();
            QCOMPARE(heard, rcpt);
            QCOMPARE(logRows().size(), 1);
            // A single address from the record goes into the To field, the log and the wire whole.
            if (field == "customer") {
                // Into the To field and onto the wire whole.
                QCOMPARE(shownTo, value);
                QCOMPARE(logRows()[0].text("To"), value);
            }
            if (value.contains(QStringLiteral("Zoë")))
                QCOMPARE(server.message()["to"].toString(), QStringLiteral("\"Ångström, Zoë\" <zoe@customer.example>"));
            return;
        }
        QVERIFY(result != mrYes);
        QStringList texts;
        for (const auto& shown : MessageBoxHook::shown())
            texts << shown.text;
        // The refusal need not be the last message shown, so every shown text is searched.
        QVERIFY2(std::any_of(texts.begin(), texts.end(), [&](const QString& t) { return t.startsWith(message); }),
                 qPrintable(texts.join("\n---\n")));
        QCOMPARE(server.received(), 0);
        QCOMPARE(logRows().size(), 0);
    }

    // The order printout goes to the customer as a PDF attachment with a short message that can be
    // changed: the PDF is the printout's Export, the message is escaped like the other e-mails, and
    // the log keeps it under the order with the attachment's name.
    void packingListArrivesAsPdf()
    {
        startWindowWithOrder();
        SmtpServer server;
        QVERIFY(server.start({}, fx->dir.file("received")));
        useServer(server.port);

        // On the Orders menu, the tree's pop-up menu and the print button's menu, below printing.
        QAction* fromMenu = action("tbiEmailPackingList");
        QVERIFY(fromMenu);
        // The first widget holding the action must be the Orders menu; value(0) gives null if none
        // does.
        QMenu* ordersMenu = qobject_cast<QMenu*>(fromMenu->associatedObjects().value(0));
        QVERIFY(ordersMenu);
        // The action right after print in the menu. If print is missing, indexOf gives -1 and this
        // returns the menu's first action.
        const auto below = [](QMenu* menu, QAction* print) {
            const QList<QAction*> actions = menu->actions();
            return actions.value(actions.indexOf(print) + 1);
        };
        TReportsController& reports = *w().Reports();
        QCOMPARE(below(ordersMenu, reports.tbiCustomerOrderReport), fromMenu);
        QCOMPARE(below(w().popupmenuCustomerTree, reports.tbiCustomerOrderReportPopup),
                 action("tbiEmailPackingListPopup"));
        QVERIFY(reports.btnPrintOrder->menu());
        // The print button's menu holds exactly these two actions, in this order.
        QCOMPARE(reports.btnPrintOrder->menu()->actions(),
                 (QList<QAction*>{action("tbiPrintOrderButton"), action("tbiEmailPackingListButton")}));
        // The captions follow the printout's title (a menu letter marked as each menu opens).
        w().Settings.CustomerOrderReportTitle = QStringLiteral("Delivery Note");
        // Refreshes the captions from the new title; the print button's menu gets its mnemonic
        // letter as it opens.
        reports.RefreshReportCaptions();
        emit reports.btnPrintOrder->menu()->aboutToShow();
        // remove('&') drops the mnemonic mark before comparing.
        QCOMPARE(action("tbiPrintOrderButton")->text().remove('&'), QStringLiteral("Print this Order (Delivery Note)"));
        QCOMPARE(action("tbiEmailPackingListButton")->text().remove('&'), QStringLiteral("E-mail this Delivery Note"));
        // Set back without a refresh call, so opening the Orders menu alone has to update its
        // caption.
        w().Settings.CustomerOrderReportTitle = QStringLiteral("Packing List");
        emit ordersMenu->aboutToShow();
        QCOMPARE(fromMenu->text().remove('&'), QStringLiteral("E-mail this Packing List"));

        const QString fileName = QStringLiteral("Packing List PO-ZÅ-1.pdf");
        QStringList offered;
        ModalDriver driver;
        // The packing list is written in its own dialog type, so the cast must succeed.
        driver.onMailDialog = [&](TMailDialogBase* d) {
            auto* dialog = qobject_cast<TfrmSendPackingList*>(d);
            QVERIFY(dialog);
            offered << d->windowTitle() << d->txtEmailTo->text() << d->txtEmailCC->text()
                    << d->txtEmailSubject->text() << d->lblAttachment->text()
                    << QString::number(d->elsbAttachment->isVisible());
            QVERIFY(dialog->memEmail->toPlainText().startsWith(QStringLiteral("Dear Zoë,\n\n")));
            QVERIFY(dialog->memEmail->toPlainText().contains(QStringLiteral("Packing List of your order PO-ZÅ-1.")));
            // Appended with markup and a < and &, so the HTML must show them as text.
            dialog->memEmail->appendPlainText(QStringLiteral("Delivery < 2 days & free.\nAnn <b>Bold</b>"));
            if (!qEnvironmentVariableIsEmpty("PELLOMAR_SHOTS"))
                d->grab().save(qEnvironmentVariable("PELLOMAR_SHOTS") + "/packinglist.png");
            d->elbtnSendEmail->click();
        };
        fromMenu->trigger();
        QCOMPARE(MessageBoxHook::lastText(), QStringLiteral("The E-mail has been sent."));
        QCOMPARE(offered, (QStringList{"Pellomar Brevanta Lite: E-mail this Packing List", "zoe@customer.example",
                                       "boss@tomson.example", "Packing List: PO-ZÅ-1", fileName, "0"}));
        QVERIFY(w().isEnabled());

        QCOMPARE(server.received(), 1);
        const QJsonObject m = server.message();
        QCOMPARE(m["subject"].toString(), QStringLiteral("Packing List: PO-ZÅ-1"));
        QCOMPARE(m["from"].toString(), QStringLiteral("Ann Tömson <ann@tomson.example>"));
        const TReceivedParts parts(m);
        // Like the order update's layout, but with two JPEGs (no chart) and the PDF in place of a
        // chosen file.
        QCOMPARE(parts.layout, QStringList({"multipart/mixed", "multipart/alternative", "text/plain",
                                            "multipart/related", "text/html", "image/gif", "image/jpeg",
                                            "image/jpeg", "application/pdf"}));
        const QJsonObject pdf = parts.byType["application/pdf"];
        QCOMPARE(pdf["filename"].toString(), fileName);
        QCOMPARE(pdf["disposition"].toString(), QStringLiteral("attachment"));
        // The bytes the server saved for the attachment must start with the PDF signature.
        const QByteArray pdfData = parts.saved("application/pdf");
        QVERIFY(pdfData.startsWith("%PDF-"));
        // The printout's own Export of the same order reads the same.
        const QString attached = fx->dir.file("attached.pdf"), exported = fx->dir.file("exported.pdf");
        {
            QFile f(attached);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(pdfData);
        }
        // The printout's own export of the same order, to compare with the attachment.
        QVERIFY(reports.ExportOrder(*order, exported));
        const QString text = pdfText(attached);
        QVERIFY2(text.contains(QStringLiteral("PO-ZÅ-1")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Packing List")));
        QCOMPARE(text, pdfText(exported));

        const QString html = parts.text("text/html"), plain = parts.text("text/plain");
        QVERIFY(html.contains(QStringLiteral("Dear Zoë,<br><br>Please find attached the Packing List of your "
                                             "order PO-ZÅ-1.")));
        // The appended text is escaped, and its line break became <br>.
        QVERIFY2(html.contains(QStringLiteral("Delivery &lt; 2 days &amp; free.<br>Ann &lt;b&gt;Bold&lt;/b&gt;")),
                 qPrintable(html));
        QVERIFY(!html.contains(QStringLiteral("<b>Bold")));
        QVERIFY(!html.contains(QStringLiteral("pmchart")));
        QVERIFY(html.contains(QStringLiteral("Tomson &amp; Daughters")));
        QVERIFY(plain.contains(QStringLiteral("Delivery < 2 days & free.")));
        QVERIFY(plain.contains(QStringLiteral("Ann <b>Bold</b>")));
        QVERIFY(plain.contains(QStringLiteral("Kind regards,")));
        if (!qEnvironmentVariableIsEmpty("PELLOMAR_SHOTS")) {
            QTextBrowser view;
            view.resize(660, 760);
            for (auto it = parts.byCid.begin(); it != parts.byCid.end(); ++it)
                view.document()->addResource(QTextDocument::ImageResource,
                                             QUrl("cid:" + it.key().mid(1).chopped(1)),
                                             QImage(it.value()["saved"].toString()));
            view.setHtml(html);
            view.grab().save(qEnvironmentVariable("PELLOMAR_SHOTS") + "/received-packinglist.png");
        }

        const QVector<TRow> log = logRows();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].text("Title"), QStringLiteral("Packing List: PO-ZÅ-1"));
        QCOMPARE(log[0].integer("OrderID"), order->OrderID);
        QCOMPARE(log[0].integer("CustomerID"), order->CustomerID);
        // The log cuts the HTML at 255 characters, as for the order update.
        QCOMPARE(log[0].text("HTMLBody"), html.left(255));
        const QVector<TRow> kept = keptRows();
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept[0].integer("EmailID"), log[0].integer("EmailID"));
        QCOMPARE(kept[0].text("Failure"), QString());
        // A sent message keeps its attachment's name, not the file.
        const QVector<TRow> files = Db::select(QStringLiteral("select * from EmailAttachments"));
        QCOMPARE(files.size(), 1);
        QCOMPARE(files[0].text("FileName"), fileName);
        QCOMPARE(files[0].text("ContentType"), QStringLiteral("application/pdf"));
        // Unlike a failed packing list, whose file is kept as base64 in Data, as
        // failedMessageSentAgain shows.
        QCOMPARE(files[0].text("Data"), QString());

        QVERIFY(mail().SentEmails->lblEmailsSent->text().contains("E-mails sent (1)"));
        // Given the mail controller, the viewer could send a failed message again.
        TfrmSentEmails viewer(order->OrderID, order->CustomerOrderNo, nullptr, &mail());
        QCOMPARE(viewer.treeSentEmails->topLevelItemCount(), 1);
        QTreeWidgetItem* row = viewer.treeSentEmails->topLevelItem(0);
        QCOMPARE(row->text(2), QStringLiteral("Packing List: PO-ZÅ-1"));
        QCOMPARE(row->text(3), QStringLiteral("Sent"));
        // Column 4 names the attachment.
        QCOMPARE(row->text(4), fileName);
        QVERIFY(viewer.txtSentEmail->toPlainText().contains(QStringLiteral("Attachment: ") + fileName));
        QVERIFY(viewer.txtSentEmail->toPlainText().contains(QStringLiteral("Delivery < 2 days & free.")));
        // A sent message cannot be sent again.
        QVERIFY(!viewer.btnSendAgain->isEnabled());
    }

    void packingListNeedsAnOrder()
    {
        startWindowWithOrder();
        // With no order selected, the pop-up menu's action has nothing to send.
        w().OrdersTree()->treeBrevanta->clearSelection();
        ModalDriver driver;
        int dialogs = 0;
        driver.onMailDialog = [&](TMailDialogBase* d) {
            ++dialogs;
            d->reject();
        };
        MessageBoxHook::clear();
        // The pop-up menu's copy of the action behaves like the Orders menu's.
        action("tbiEmailPackingListPopup")->trigger();
        QCOMPARE(MessageBoxHook::lastText(), QStringLiteral("Please select an Order first."));
        // Refused before any dialog, and nothing was kept.
        QCOMPARE(dialogs, 0);
        QCOMPARE(keptRows().size(), 0);
    }

    void packingListFileNames_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("orderNo");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "Packing List" << "PO-1" << "Packing List PO-1.pdf";
        // A blank title falls back to "Packing List".
        QTest::newRow("no title set") << "  " << "PO-1" << "Packing List PO-1.pdf";
        QTest::newRow("path characters") << "Delivery Note" << "A/B\\C:D*?\"<>|" << "Delivery Note A_B_C_D______.pdf";
        // The CRLF pair becomes a single space.
        QTest::newRow("line break") << "Packing List" << "PO\r\n2" << "Packing List PO 2.pdf";
        // A title of dots alone with no order number gives "Order.pdf".
        QTest::newRow("dots alone") << ".." << "" << "Order.pdf";
    }
    void packingListFileNames()
    {
        QFETCH(QString, title);
        QFETCH(QString, orderNo);
        QFETCH(QString, name);
        // The raw title goes through PackingListTitle first, and that is where a blank one gets
        // its fallback.
        QCOMPARE(PackingListFileName(PackingListTitle(title), orderNo), name);
    }

    // A message that could not be sent is kept with its failure and listed under its order; "Send
    // Again" in the viewer sends it as it was written, through the current account, and logs it as
    // sent; the failed try stays in the list with its failure and names the try that sent it.
    void failedMessageSentAgain_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("order update") << "update";
        QTest::newRow("customer e-mail") << "customer";
        QTest::newRow("packing list") << "packing list";
    }
    void failedMessageSentAgain()
    {
        QFETCH(QString, kind);
        startWindowWithOrder();
        // A free port with nothing listening, so the first send fails while connecting.
        useServer(portOfNobody());
        ModalDriver driver;
        int shown = 0;
        driver.onMailDialog = [&](TMailDialogBase* d) {
            // Written and sent once; back after the failure, given up.
            if (++shown > 1) {
                d->elbtnCancelEmail->click();
                return;
            }
            d->txtEmailSubject->setText(QStringLiteral("Ready & waiting"));
            // Only the customer e-mail has a message box to type into; the other two keep their
            // generated text.
            if (auto* mailDialog = qobject_cast<TfrmSendMail*>(d))
                mailDialog->memEmail->setPlainText(QStringLiteral("Hello Zoë,\nready <now>."));
            // Cleared so the dialog that comes back after the failure reaches the handler, which
            // gives it up.
            d->setProperty("driven", false);
            d->elbtnSendEmail->click();
        };
        MessageBoxHook::clear();
        if (kind == "update")
            QCOMPARE(mail().SendOrderUpdateEmail(*order->Chart(), 1), int(mrNo));
        else if (kind == "customer")
            QCOMPARE(mail().SendCustomerEmail(*order), int(mrNo));
        else
            QCOMPARE(mail().SendPackingList(*order), int(mrNo));
        const QString failure = MessageBoxHook::lastText();
        QVERIFY2(failure.startsWith(QStringLiteral("Error connecting to SMTP Server.")), qPrintable(failure));
        QCOMPARE(logRows().size(), 0);
        QVector<TRow> kept = keptRows();
        QCOMPARE(kept.size(), 1);
        // A failure is kept with EmailID 0 and no RetriedBy until a later try sends it.
        QCOMPARE(kept[0].integer("EmailID"), 0);
        QCOMPARE(kept[0].integer("OrderID"), order->OrderID);
        QCOMPARE(kept[0].text("Subject"), QStringLiteral("Ready & waiting"));
        QCOMPARE(kept[0].text("Failure"), failure);
        QCOMPARE(kept[0].integer("RetriedBy"), 0);
        const int failedId = kept[0].integer("MessageID");
        if (kind == "packing list") {
            // The file itself is kept, to be sent again.
            const QVector<TRow> files = Db::select(QStringLiteral("select * from EmailAttachments"));
            QCOMPARE(files.size(), 1);
            // The failed packing list keeps the PDF itself in Data as base64, so Send Again has
            // the file.
            QVERIFY(QByteArray::fromBase64(files[0].text("Data").toLatin1()).startsWith("%PDF-"));
        }
        // Nothing sent, yet the order's e-mails are reached: the message is there to be sent again.
        const QString link = mail().SentEmails->lblEmailsSent->text();
        QVERIFY2(link.contains("E-mails sent (0)") && link.contains("1 failed") && link.contains("href"),
                 qPrintable(link));
        if (!qEnvironmentVariableIsEmpty("PELLOMAR_SHOTS") && kind == "packing list")
            w().grab().save(qEnvironmentVariable("PELLOMAR_SHOTS") + "/main-failed.png");

        SmtpServer server;
        QVERIFY(server.start({}, fx->dir.file("received")));
        useServer(server.port);
        // Given the mail controller, the viewer's Send Again can send through it.
        TfrmSentEmails viewer(order->OrderID, order->CustomerOrderNo, nullptr, &mail());
        viewer.resize(760, 760);
        QCOMPARE(viewer.treeSentEmails->topLevelItemCount(), 1);
        QCOMPARE(viewer.treeSentEmails->topLevelItem(0)->text(3), QStringLiteral("Failed"));
        QVERIFY(viewer.txtSentEmail->toPlainText().contains(QStringLiteral("Error connecting to SMTP Server.")));
        QVERIFY(viewer.btnSendAgain->isEnabled());
        if (!qEnvironmentVariableIsEmpty("PELLOMAR_SHOTS") && kind == "packing list") {
            viewer.show();
            QTest::qWait(50);
            viewer.grab().save(qEnvironmentVariable("PELLOMAR_SHOTS") + "/viewer-unsent.png");
        }
        // Reads the order's States row afresh on each call, so each check sees what Send Again
        // stored.
        const auto stageEmailed = [&] {
            return Db::select("select * from States where StateID = :p", {{"p", order->MasterStatesID}}).value(0);
        };
        QVERIFY(!stageEmailed().boolean("State2Emailed"));
        // Sends the kept message through account 1, which now points at the live server.
        viewer.btnSendAgain->click();
        QCOMPARE(MessageBoxHook::lastText(), QStringLiteral("The E-mail has been sent."));
        // The order update's stage is e-mailed now, as the first try would have left it: stored, and shown.
        QCOMPARE(stageEmailed().boolean("State2Emailed"), kind == "update");
        QCOMPARE(stageEmailed().number("State2EmailedDate") > 0, kind == "update");
        QCOMPARE(order->Chart()->Stages[1]->Emailed, kind == "update");
        QVERIFY(!order->Chart()->Stages[0]->Emailed);

        QCOMPARE(server.received(), 1);
        const QJsonObject m = server.message();
        QCOMPARE(m["subject"].toString(), QStringLiteral("Ready & waiting"));
        QCOMPARE(m["to"].toString(), QStringLiteral("zoe@customer.example"));
        QCOMPARE(m["cc"].toString(), QStringLiteral("boss@tomson.example"));
        const TReceivedParts parts(m);
        const auto lines = [](QString t) {
            return t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed();
        };
        // The customer e-mail goes out as one plain part, exactly as typed.
        if (kind == "customer") {
            QCOMPARE(parts.layout, QStringList{"text/plain"});
            QCOMPARE(lines(parts.text("text/plain")), QStringLiteral("Hello Zoë,\nready <now>."));
        } else {
            // The HTML as it was written, with its pictures.
            QCOMPARE(lines(parts.text("text/html")), lines(kept[0].text("HTMLText")));
            QVERIFY(parts.byCid.contains("<horizline>"));
            QCOMPARE(parts.byCid.contains("<pmchart>"), kind == "update");
            QCOMPARE(QImage(parts.byCid["<horizline>"]["saved"].toString()).isNull(), false);
            QVERIFY(lines(parts.text("text/plain")).contains(QStringLiteral("Kind regards,")));
        }
        if (kind == "packing list") {
            QCOMPARE(parts.byType["application/pdf"]["filename"].toString(), QStringLiteral("Packing List PO-ZÅ-1.pdf"));
            QVERIFY(parts.saved("application/pdf").startsWith("%PDF-"));
            QVERIFY(pdfText(parts.byType["application/pdf"]["saved"].toString()).contains(QStringLiteral("PO-ZÅ-1")));
        }

        // Logged as the first try would have been; the failed try names the one that sent it.
        const QVector<TRow> log = logRows();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].text("Title"), QStringLiteral("Ready & waiting"));
        // A customer e-mail's log row names no order or customer, as on a first try.
        QCOMPARE(log[0].integer("OrderID"), kind == "customer" ? 0 : order->OrderID);
        QCOMPARE(log[0].integer("CustomerID"), kind == "customer" ? 0 : order->CustomerID);
        if (kind == "update")
            QCOMPARE(log[0].text("Body"), order->Chart()->Stages[1]->EmailText);
        kept = keptRows();
        QCOMPARE(kept.size(), 2);
        QCOMPARE(kept[0].integer("MessageID"), failedId);
        QCOMPARE(kept[0].text("Failure"), failure);
        // The failed try now names the kept message that went out.
        QCOMPARE(kept[0].integer("RetriedBy"), kept[1].integer("MessageID"));
        QCOMPARE(kept[1].integer("EmailID"), log[0].integer("EmailID"));
        QCOMPARE(kept[1].integer("OrderID"), order->OrderID);

        QCOMPARE(viewer.treeSentEmails->topLevelItemCount(), 2);
        QCOMPARE(viewer.treeSentEmails->topLevelItem(0)->text(3), QStringLiteral("Sent"));
        // Newest first: the sent copy, then the failed try, now marked as tried again. Send Again
        // is off for both.
        QCOMPARE(viewer.treeSentEmails->topLevelItem(1)->text(3), QStringLiteral("Failed, tried again"));
        QVERIFY(!viewer.btnSendAgain->isEnabled());
        viewer.treeSentEmails->setCurrentItem(viewer.treeSentEmails->topLevelItem(1));
        QVERIFY(viewer.txtSentEmail->toPlainText().contains(QStringLiteral("Error connecting to SMTP Server.")));
        QVERIFY(viewer.txtSentEmail->toPlainText().contains(QStringLiteral("Sent again on")));
        QVERIFY(!viewer.btnSendAgain->isEnabled());
        if (!qEnvironmentVariableIsEmpty("PELLOMAR_SHOTS") && kind == "packing list") {
            viewer.show();
            QTest::qWait(50);
            viewer.grab().save(qEnvironmentVariable("PELLOMAR_SHOTS") + "/viewer-sentagain.png");
        }
        mail().SentEmails->Refresh();
        // The failed try no longer counts; only the sent message does.
        QCOMPARE(mail().SentEmails->lblEmailsSent->text(), QStringLiteral("<a href=\"#\">E-mails sent (1)</a>"));
        // Sent once: it is not sent twice.
        MessageBoxHook::clear();
        // A failed message that was already sent again is refused with a message, and the server
        // receives nothing more.
        QVERIFY(!mail().SendAgain(failedId));
        QCOMPARE(MessageBoxHook::lastText(), QStringLiteral("This E-mail has been sent again already."));
        QCOMPARE(server.received(), 1);
    }

    // Sent again and failed again: each try is kept with its own failure; only the last is offered.
    void sendAgainFailsAgain()
    {
        startWindowWithOrder();
        useServer(portOfNobody());
        ModalDriver driver;
        // Sends straight away, to a port where nothing listens.
        driver.onMailDialog = [](TMailDialogBase* d) { d->elbtnSendEmail->click(); };
        QCOMPARE(mail().SendOrderUpdateEmail(*order->Chart(), 1), int(mrNo));
        const int first = keptRows().value(0).integer("MessageID");
        MessageBoxHook::clear();
        // Sending again fails too, and adds a second kept message.
        QVERIFY(!mail().SendAgain(first));
        QVERIFY(MessageBoxHook::lastText().startsWith(QStringLiteral("Error connecting to SMTP Server.")));
        QVector<TRow> kept = keptRows();
        QCOMPARE(kept.size(), 2);
        QCOMPARE(kept[0].integer("RetriedBy"), kept[1].integer("MessageID"));
        // The second try is unsent as well, and not yet retried.
        QCOMPARE(kept[1].integer("EmailID"), 0);
        QCOMPARE(kept[1].integer("RetriedBy"), 0);
        // Only the last failed try counts as waiting to be sent.
        QCOMPARE(TSentEmailsLink::UnsentFor(order->OrderID), 1);
        TfrmSentEmails viewer(order->OrderID, order->CustomerOrderNo, nullptr, &mail());
        QCOMPARE(viewer.treeSentEmails->topLevelItemCount(), 2);
        // The newest failed try heads the list and can be sent again; the older one, already
        // retried, cannot.
        QCOMPARE(viewer.treeSentEmails->topLevelItem(0)->text(3), QStringLiteral("Failed"));
        QVERIFY(viewer.btnSendAgain->isEnabled());
        viewer.treeSentEmails->setCurrentItem(viewer.treeSentEmails->topLevelItem(1));
        QVERIFY(!viewer.btnSendAgain->isEnabled());
        QVERIFY(viewer.txtSentEmail->toPlainText().contains(QStringLiteral("Tried again, not sent either")));

        // The next try of the same stage from the chart sends what the last try kept, and says so.
        SmtpServer server;
        QVERIFY(server.start({}, fx->dir.file("received")));
        useServer(server.port);
        // The chart's next try of the same stage sends what the last failed try kept.
        QCOMPARE(mail().SendOrderUpdateEmail(*order->Chart(), 1), int(mrYes));
        kept = keptRows();
        QCOMPARE(kept.size(), 3);
        // The second failed try now names the third, which went out.
        QCOMPARE(kept[1].integer("RetriedBy"), kept[2].integer("MessageID"));
        QCOMPARE(TSentEmailsLink::UnsentFor(order->OrderID), 0);
    }

    void accountsAtStartAndChecks()
    {
        // Account 2 is the default and has only a name; account 1 is not the default.
        fx = std::make_unique<MainWindowFixture>(
            "[E-mail]\r\nAccountAsDefault1=0\r\nAccountAsDefault2=1\r\nAccountName2=Home\r\n"
            "[Preferences]\r\nShowTutorial=0\r\nShowTips=0\r\n");
        QVERIFY(fx->start());
        QCOMPARE(mail().CurrentEmailAccount, 2);
        QVERIFY(mail().tbiEmailAccount2->isChecked());
        QCOMPARE(mail().tbiEmailAccount2->text(), QStringLiteral("Home"));
        // An account without a name gets a numbered caption instead of an empty menu entry.
        QCOMPARE(mail().tbiEmailAccount3->text(), QStringLiteral("Account 3")); // no name: not an empty entry
        TEmailAccount& a = w().Settings.account(2);
        a.SMTPServer = "h";
        a.YourEmail = "a@b";
        a.UserName = "A";
        a.SMTPPort = 0;
        // Server, address and sender name set: a port of 0 still counts as configured, -1 does
        // not, and account 4 does not exist.
        QVERIFY(mail().IsEmailAccountConfigured(2));
        a.SMTPPort = -1;
        QVERIFY(!mail().IsEmailAccountConfigured(2));
        QVERIFY(!mail().IsEmailAccountConfigured(4));
        // Yes opens the options dialog; closed unchanged, the account menu asks again (declined here).
        MessageBoxHook::clear();
        // Yes to the question about the default account opens Options. No to the question asked
        // again after Options closes unchanged.
        MessageBoxHook::queueAnswer(mrYes);
        MessageBoxHook::queueAnswer(mrNo);
        ModalScript options;
        options.on("frmOptions", [](QDialog* d) { static_cast<TfrmOptions*>(d)->elbtnCancel->click(); });
        options.run([&] { QVERIFY(!mail().EnsureEmailConfigured()); });
        QCOMPARE(options.done(), 1);
        // Three messages: the question about the default account, the question about this account,
        // and the final refusal.
        QCOMPARE(MessageBoxHook::shown().size(), 3);
        QVERIFY(
            MessageBoxHook::shown()[0].text.startsWith("Your E-mail Options have not been configured for the "
                                                       "default account."));
        QVERIFY(MessageBoxHook::shown()[1].text.startsWith(
            "Your E-mail Options have not been configured for this account."));
        QVERIFY(MessageBoxHook::lastText().startsWith("You cannot send e-mail until"));

        // An unconfigured account chosen from the main window's menu and declined: nothing changes.
        MessageBoxHook::queueAnswer(mrNo);
        // The queued No declines configuring account 3, so the current account stays 2.
        mail().tbiEmailAccount3->trigger();
        QCOMPARE(mail().CurrentEmailAccount, 2);
        QVERIFY(mail().tbiEmailAccount2->isChecked());
        QVERIFY(!mail().tbiEmailAccount3->isChecked());

        // Every logged text is cut to 255 characters, the sender's address included.
        TEmailLogRow row;
        // 300 n's followed by "<a@b>": the stored From is the first 255 characters, all n's, so
        // the address is cut off.
        row.From = QString(300, QLatin1Char('n')) + QStringLiteral("<a@b>");
        row.HTMLBody = QString(400, QLatin1Char('h'));
        mail().LogSentEmail(row);
        const TRow logged = Db::select("select * from EmailStore").value(0);
        QCOMPARE(logged.text("From"), QString(255, QLatin1Char('n')));
        QCOMPARE(logged.text("HTMLBody").size(), 255);
    }
};

// Creates the QApplication the widgets need and runs each private slot, with each _data slot
// feeding the test that shares its name.
QTEST_MAIN(TestMailSending)
#include "test_mailsending.moc"
