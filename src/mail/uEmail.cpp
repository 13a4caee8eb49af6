/*
 * Drives the order window's outgoing e-mail: the account panel, the toolbar button, three send
 * flows and the resending of a kept failure. Each flow checks the current account and addresses,
 * resets the shared Server and Message with PrepareMessage, and runs its dialog through
 * sendFromDialog. On each try a compose callback refills Message from the fields and the account
 * chosen at that moment, and SendAndKeep sends it. A success is logged in EmailStore and
 * EmailMessages, a failure kept in EmailFailures for SendAgain, with repeats chained through
 * RetriedBy.
 */
#include "mail/uEmail.h"

#include "core/Fonts.h"
#include "core/ImageView.h"
#include "core/OrderHost.h"
#include "core/uOrders.h"
#include "core/Keychain.h"
#include "core/uPellomarShow.h"
#include "mail/uChartPicture.h"
#include "mail/uEmailDisplay.h"
#include "mail/uPasswords.h"
#include "mail/uSendMail.h"
#include "mail/uSendPackingList.h"
#include "mail/uSendProgress.h"
#include "mail/uSentEmails.h"
#include "mail/uTemplates.h"
#include "orders/uClasses.h"
#include "reports/uReports.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <memory>
#include <tuple>

namespace {

const QString kNotConfiguredForAccount =
    QStringLiteral("Your E-mail options have not been configured for this account.");

// Puts the server's detail below the sentence after a blank line; an empty detail leaves the
// sentence alone.
QString withDetail(const QString& sentence, const QString& detail)
{
    return detail.isEmpty() ? sentence : sentence + QStringLiteral("\r\n\r\n") + detail;
}

// A usable account needs a server, a user name and a sender address; any port of zero or above
// passes.
bool accountValuesComplete(const TEmailAccount& a)
{
    return !a.SMTPServer.isEmpty() && a.SMTPPort >= 0 && !a.UserName.isEmpty() && !a.YourEmail.isEmpty();
}

// False after saying which address cannot be used; each entry is caption, value and what it may hold.
bool addressesUsable(std::initializer_list<std::tuple<const char*, QString, TAddressKind>> fields)
{
    // Stops at the first field with a problem, so only one message is shown even when several
    // addresses are bad.
    for (const auto& [caption, value, kind] : fields) {
        const QString problem = AddressFieldProblem(QLatin1String(caption), value, kind);
        if (!problem.isEmpty()) {
            ShowPlainMessage(problem + QStringLiteral("\r\n\r\nNothing has been sent."));
            return false;
        }
    }
    return true;
}

// False after saying which address of the account or the customer cannot be used: checked before
// they fill the fields of a window, which would cut a longer value.
bool addressesReadyFor(const TEmailAccount& account, const QString& customerAddress)
{
    return addressesUsable({{"sender address", account.YourEmail, TAddressKind::Sender},
                            {"CC address", account.UserCC, TAddressKind::List},
                            {"customer's e-mail address", customerAddress, TAddressKind::Single}});
}

// False after saying why: the account lacks a value, or an address of the account or the customer
// cannot be used.
bool accountReadyFor(const TEmailAccount& account, const QString& customerAddress)
{
    // The value check comes first, so an incomplete account gives the general message rather than
    // an address complaint.
    if (!accountValuesComplete(account)) {
        ShowPlainMessage(kNotConfiguredForAccount);
        return false;
    }
    return addressesReadyFor(account, customerAddress);
}

QString fromText(const TEmailAccount& a)
{
    return a.UserName + QLatin1Char('<') + a.YourEmail + QLatin1Char('>');
}

// Reads the whole file into a part named by its file name; if the file cannot be opened the part
// comes back with no data, type or content id.
TMimePart picturePart(const QString& path, const QByteArray& contentId)
{
    TMimePart part;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return part;
    part.Data = f.readAll();
    part.ContentType = ContentTypeForFile(path, part.Data);
    part.ContentID = contentId;
    part.FileName = QFileInfo(path).fileName();
    return part;
}

// Draws an envelope outline: a rounded rectangle inset by 2 pixels and a flap whose two lines meet
// at the middle, 58% down; for 28 by 20 that point is (14, 11.6).
QImage envelopeGlyph(int width, int height, QColor colour)
{
    QImage img(width, height, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 2));
    p.setBrush(Qt::NoBrush);
    QRectF r(2, 2, width - 4, height - 4);
    p.drawRoundedRect(r, 3, 3);
    p.drawLine(r.topLeft() + QPointF(2, 2), QPointF(width / 2.0, height * 0.58));
    p.drawLine(QPointF(width / 2.0, height * 0.58), r.topRight() + QPointF(-2, 2));
    return img;
}

} // namespace

TEmailController::TEmailController(TOrderHost& main, QWidget* panelParent, QWidget* detailsPanel)
    : QObject(&main), m(main)
{
    imgTopEmail = new TImage32View(panelParent, QStringLiteral("imgTopEmail"));
    imgTopEmail->setAccessibleName(QStringLiteral("E-mail account"));
    sbtnEmailSelect = new QToolButton(imgTopEmail);
    sbtnEmailSelect->setObjectName(QStringLiteral("sbtnEmailSelect"));
    sbtnEmailSelect->setToolTip(QStringLiteral("E-mail Account"));
    sbtnEmailSelect->setAccessibleName(QStringLiteral("Choose the e-mail account"));
    sbtnEmailSelect->setArrowType(Qt::DownArrow);
    // MakeAccountMenu fills these three slots in account order 1 to 3; accountItem and
    // accountCaptions read the fields they are copied into.
    QAction* items[3];
    popupmenuEmailAccount = MakeAccountMenu(
        &m, this, [this](int account) { accountItemTriggered(account); }, items);
    tbiEmailAccount1 = items[0];
    tbiEmailAccount2 = items[1];
    tbiEmailAccount3 = items[2];
    connect(sbtnEmailSelect, &QToolButton::clicked, this, [this] {
        // The menu opens just below the button, at its bottom-left corner.
        popupmenuEmailAccount->popup(sbtnEmailSelect->mapToGlobal(QPoint(0, sbtnEmailSelect->height())));
    });

    lblEmailing = new QLabel(QStringLiteral("E-mailing..."), imgTopEmail);
    lblEmailing->setObjectName(QStringLiteral("lblEmailing"));
    lblEmailing->setFont(TahomaFont(8, true));
    lblEmailing->hide();
    prgEmailing = new QProgressBar(imgTopEmail);
    prgEmailing->setObjectName(QStringLiteral("prgEmailing"));
    prgEmailing->setTextVisible(false);
    prgEmailing->hide();
    // Resizes of the panel reach eventFilter, which keeps the button, label and bar pinned to its
    // right edge.
    imgTopEmail->installEventFilter(this);

    tbMain = m.tbMain;
    btnSendEmail = new QToolButton(tbMain);
    btnSendEmail->setObjectName(QStringLiteral("btnSendEmail"));
    btnSendEmail->setText(QStringLiteral("E-mail this Customer"));
    btnSendEmail->setToolTip(QStringLiteral("E-mail this Customer"));
    tbMain->addWidget(btnSendEmail);
    connect(btnSendEmail, &QToolButton::clicked, this, &TEmailController::onSendEmailClicked);

    // The client calls these on this thread while its session runs on a worker.
    Client.OnBegin = [this](qint64 total) {
        lblEmailing->show();
        prgEmailing->show();
        // QProgressBar takes int, so a byte total above INT_MAX is capped, and progress is capped
        // to the same maximum.
        prgEmailing->setRange(0, int(qMin<qint64>(total, INT_MAX)));
        prgEmailing->setValue(0);
    };
    Client.OnProgress = [this](qint64 done) {
        prgEmailing->setValue(int(qMin<qint64>(done, prgEmailing->maximum())));
    };
    Client.OnEnd = [this] {
        prgEmailing->setValue(prgEmailing->maximum());
        lblEmailing->hide();
        prgEmailing->hide();
    };
    SentEmails = new TSentEmailsLink(m, detailsPanel);
    // Every logged or kept message emits EmailLogged, so the sent-e-mail list is refreshed after
    // each try that reached the server.
    connect(this, &TEmailController::EmailLogged, SentEmails, &TSentEmailsLink::Refresh);
    TGraphicalStateChart::SetDefaultEmailHook(this);
}

TEmailController::~TEmailController()
{
    // Clears the hook only when it still points here, so a controller that registered itself later
    // keeps its hook.
    if (TGraphicalStateChart::DefaultEmailHook() == this)
        TGraphicalStateChart::SetDefaultEmailHook(nullptr);
}

void TEmailController::Detach()
{
    imgTopEmail->removeEventFilter(this);
}

QMenu* MakeAccountMenu(QWidget* parent, QObject* context, const std::function<void(int)>& chosen,
                       QAction* items[3])
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("popupmenuEmailAccount"));
    // The group makes the three checkable items exclusive; each item passes its 1-based number, so
    // the third item calls chosen(3). The menu belongs to parent and the connections end with
    // context.
    auto* group = new QActionGroup(menu);
    const char* const names[] = {"tbiEmailAccount1", "tbiEmailAccount2", "tbiEmailAccount3"};
    const char* const captions[] = {"I'm At Work", "I'm at Home", "I'm in Transit"};
    for (int i = 0; i < 3; ++i) {
        items[i] = menu->addAction(QLatin1String(captions[i]));
        items[i]->setObjectName(QLatin1String(names[i]));
        items[i]->setCheckable(true);
        group->addAction(items[i]);
        QObject::connect(items[i], &QAction::triggered, context, [chosen, i] { chosen(i + 1); });
    }
    return menu;
}

QString EmailAccountCaption(int n, const TEmailAccount& account)
{
    const QString name = account.AccountName.trimmed();
    // A name that is blank once trimmed falls back to the number, so spaces alone for account 2
    // give Account 2; any other name is returned untrimmed.
    return name.isEmpty() ? QStringLiteral("Account %1").arg(n) : account.AccountName;
}

bool TEmailController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == imgTopEmail && event->type() == QEvent::Resize) {
        // Positions come from the width only: at width 300 the button sits at x 264 and the label
        // and bar at x 150. The event is still passed on.
        const int w = imgTopEmail->width();
        sbtnEmailSelect->setGeometry(w - 36, 22, 26, 22);
        lblEmailing->setGeometry(w - 150, 6, 110, 14);
        prgEmailing->setGeometry(w - 150, 46, 110, 10);
    }
    return QObject::eventFilter(watched, event);
}

QString TEmailController::MailerName()
{
    return QStringLiteral("Pellomar Brevanta Lite 2.1.0 Build 0021 - []");
}

QAction* TEmailController::accountItem(int n) const
{
    // Any number outside 1 to 3 gives null, so callers loop only over 1 to 3.
    return n == 1 ? tbiEmailAccount1 : n == 2 ? tbiEmailAccount2 : n == 3 ? tbiEmailAccount3 : nullptr;
}

QStringList TEmailController::accountCaptions() const
{
    return {tbiEmailAccount1->text(), tbiEmailAccount2->text(), tbiEmailAccount3->text()};
}

bool TEmailController::IsEmailAccountConfigured(int n) const
{
    // Numbers outside 1 to 3 count as not configured.
    if (n < 1 || n > 3)
        return false;
    return accountValuesComplete(m.Settings.account(n));
}

void TEmailController::checkCurrentItem()
{
    // Only the current account's item is checked, which also takes the check off an item the group
    // checked but that was not adopted. The panel is redrawn only once startup is done.
    for (int n = 1; n <= 3; ++n)
        accountItem(n)->setChecked(n == CurrentEmailAccount);
    if (m.StartupDone)
        m.DrawUserAndEmail();
}

void TEmailController::SelectEmailAccount(int n, bool force)
{
    // With force the account is taken even when incomplete; a number outside 1 to 3 leaves the
    // current account as it is and only refreshes the checks.
    if (force || IsEmailAccountConfigured(n)) {
        if (n >= 1 && n <= 3)
            CurrentEmailAccount = n;
        checkCurrentItem();
        return;
    }
    const int answer = ShowMessageBox(
        QStringLiteral(
            "Your E-mail Options have not been configured for this account.\r\n\r\nWould you like to "
            "configure your E-mail Options now?"),
        mtInformation, mbYesNo);
    // After the options dialog the requested account is not adopted: RefreshEmailAccounts renames
    // the items and rechecks the current account.
    if (answer == mrYes && OpenOptionsDialog) {
        OpenOptionsDialog();
        RefreshEmailAccounts(false);
    }
    checkCurrentItem();
}

void TEmailController::accountItemTriggered(int n)
{
    // Choosing the current account again only restores its check.
    if (n != CurrentEmailAccount)
        SelectEmailAccount(n, false);
    else
        checkCurrentItem();
}

void TEmailController::RefreshEmailAccounts(bool startup)
{
    for (int n = 1; n <= 3; ++n)
        accountItem(n)->setText(EmailAccountCaption(n, m.Settings.account(n)));
    if (startup) {
        // Walks from 3 down so the lowest-numbered default wins: with accounts 2 and 3 flagged k
        // ends at 2, with none flagged it stays 1. Startup forces that choice even if the account
        // is incomplete.
        int k = 1;
        for (int n = 3; n >= 1; --n)
            if (m.Settings.account(n).AccountAsDefault)
                k = n;
        SelectEmailAccount(k, true);
    } else {
        SelectEmailAccount(CurrentEmailAccount, false);
    }
}

bool TEmailController::EnsureEmailConfigured()
{
    // True at once for a complete current account; otherwise it asks, opens the options when a
    // dialog is set, and checks again, so a declined question or a still incomplete account gives
    // false.
    if (IsEmailAccountConfigured(CurrentEmailAccount))
        return true;
    const int answer = ShowMessageBox(
        QStringLiteral(
            "Your E-mail Options have not been configured for the default account.\r\n\r\nWould you "
            "like to configure your E-mail Options now?"),
        mtInformation, mbYesNo);
    if (answer != mrYes)
        return false;
    if (OpenOptionsDialog) {
        OpenOptionsDialog();
        RefreshEmailAccounts(false);
    }
    if (IsEmailAccountConfigured(CurrentEmailAccount))
        return true;
    ShowPlainMessage(
        QStringLiteral("You cannot send e-mail until your E-mail Options are correctly configured.  "
                       "Please review your options and try again."));
    return false;
}

void TEmailController::PrepareMessage(const QString& server, int port, const QString& senderName,
                                      const QString& senderAddress)
{
    // A default-constructed server drops the security, login and password of an earlier send;
    // SetServerAccount fills them again at send time.
    Server = TSmtpServer();
    Server.Host = server;
    Server.Port = port;
    Message.Clear();
    Message.SenderName = senderName;
    Message.SenderAddress = senderAddress;
    Message.Mailer = MailerName();
}

void TEmailController::SetServerAccount(const TEmailAccount& account)
{
    // Called inside each compose step, so the account picked in the dialog when Send is pressed,
    // not the one it opened with, sets server, login and sender.
    Server.Host = account.SMTPServer;
    Server.Port = account.SMTPPort;
    Server.Security = account.SMTPSecurity;
    Server.Login = account.SMTPLogin;
    Message.SenderName = account.UserName;
    Message.SenderAddress = account.YourEmail;
}

bool TEmailController::obtainPassword()
{
    // No login means the server is used without authentication and no password is asked.
    if (Server.Login.isEmpty())
        return true;
    const QString key = SmtpPasswords::KeyFor(Server.Login, Server.Host);
    Server.Password = SmtpPasswords::Find(key);
    if (!Server.Password.isEmpty())
        return true;
    TfrmSmtpPassword dialog(Server.Login, Server.Host, &m);
    // Cancelling gives false with no failure text, so the caller gives up without keeping
    // anything.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Server.Password = dialog.Password();
    QString error;
    // A password that cannot be kept is still used for this send; only a warning is shown.
    if (!SmtpPasswords::Store(key, Server.Password, dialog.Remember(), &error))
        ShowPlainMessage(Keychain::NotKeptMessage(error));
    return true;
}

bool TEmailController::SendPreparedMessage(const QString& transferFailedText, QString* failure)
{
    // The sentence of a failed session, shown and told to the caller.
    const auto failed = [failure](const QString& text) {
        ShowPlainMessage(text);
        if (failure)
            *failure = text;
        return false;
    };
    // A message the Problem check rejects is never sent and, with no failure text, is not kept as
    // failed.
    if (const QString problem = Message.Problem(); !problem.isEmpty()) {
        ShowPlainMessage(problem + QStringLiteral("\r\n\r\nNothing has been sent."));
        return false;
    }
    if (!obtainPassword())
        return false;
    // Busy until the server takes the message; the modal window keeps input off the main window.
    lblEmailing->show();
    // A range of 0 to 0 shows a busy bar until OnBegin sets the real total.
    prgEmailing->setRange(0, 0);
    prgEmailing->show();
    const TSmtpOutcome outcome = RunSmtpSession(&m, Client, [this] { return Client.Send(Server, Message); });
    m.setEnabled(true);
    lblEmailing->hide();
    prgEmailing->hide();
    if (outcome.loginRefused)
        SmtpPasswords::Forget(SmtpPasswords::KeyFor(Server.Login, Server.Host));
    // A cancelled session gives false without failure text, so SendAndKeep keeps nothing.
    if (outcome.cancelled)
        return false;
    switch (outcome.step) {
    case TSmtpOutcome::Sent:
        return true;
    case TSmtpOutcome::ConnectFailed:
        return failed(
            withDetail(QStringLiteral("Error connecting to SMTP Server.  Please check your E-mail options."),
                       outcome.detail));
    case TSmtpOutcome::TransferFailed:
        return failed(withDetail(
            transferFailedText.isEmpty()
                ? QStringLiteral(
                      "Error occurred while E-mailing Data File.  Please check your E-mail options.")
                : transferFailedText,
            outcome.detail));
    }
    return false;
}

int TEmailController::keepMessage(const TEmailLogRow& row, int emailId, const QString& failure, double when)
{
    const TKeptMessage kept = KeepMessage(Message);
    // Files the message under ListedOrderID when set, else OrderID, so a plain customer e-mail
    // still lands under its order.
    const int messageId = Db::insert(QStringLiteral("EmailMessages"),
                                     {{"EmailID", emailId},
                                      {"OrderID", row.ListedOrderID ? row.ListedOrderID : row.OrderID},
                                      {"DateSent", when},
                                      {"Sender", row.From},
                                      {"Recipients", row.To},
                                      {"CC", row.CC},
                                      {"Subject", row.Title},
                                      {"PlainText", kept.PlainText},
                                      {"HTMLText", kept.HTMLText},
                                      {"Pictures", kept.Pictures}});
    // A sent message keeps the names of its files; one still to be sent keeps the files themselves.
    for (const TMimePart& part : Message.Parts)
        if (part.Attachment)
            Db::insert(QStringLiteral("EmailAttachments"),
                       {{"MessageID", messageId},
                        {"FileName", part.FileName},
                        {"ContentType", QString::fromLatin1(part.ContentType)},
                        {"Data", failure.isEmpty() ? QString() : QString::fromLatin1(part.Data.toBase64())}});
    // A failure also keeps the log fields SendAgain needs to rebuild the row; RetriedBy 0 marks it
    // as not yet repeated.
    if (!failure.isEmpty())
        Db::insert(QStringLiteral("EmailFailures"), {{"MessageID", messageId},
                                                     {"Failure", failure},
                                                     {"RetriedBy", 0},
                                                     {"LogOrderID", row.OrderID},
                                                     {"LogCustomerID", row.CustomerID},
                                                     {"LogBody", row.Body},
                                                     {"LogStatesID", row.StatesID},
                                                     {"LogStage", row.Stage}});
    // The try this one repeats may have been tried again since: the last of those is the one repeated.
    int repeated = row.Retries;
    // Retries is the failed message this send repeats. If that one was repeated since, RetriedBy
    // leads to the later try, and the walk follows it to the last failure, at most 1000 steps.
    // Example: failure 5 was retried by 8, which failed with RetriedBy 0, so a send with Retries 5
    // ends on 8.
    for (int step = 0; repeated && step < 1000; ++step) {
        TCursor failed(QStringLiteral("select RetriedBy from EmailFailures where MessageID = :p_id"),
                       {{"p_id", repeated}});
        if (!failed.next()) {
            repeated = 0; // it was sent after all
            break;
        }
        if (failed.integer(0) == 0)
            break;
        repeated = failed.integer(0);
    }
    // The last failure of the chain now points at this message; the RetriedBy = 0 condition leaves
    // a failure another send has already marked alone.
    if (repeated)
        Db::exec(QStringLiteral("update EmailFailures set RetriedBy = :p_new where MessageID = :p_old and "
                                "RetriedBy = 0"),
                 {{"p_new", messageId}, {"p_old", repeated}});
    return messageId;
}

int TEmailController::KeepFailedEmail(const TEmailLogRow& row, const QString& failure)
{
    try {
        Db::Transaction transaction;
        // Nothing goes into EmailStore for a failure, so the EmailID is 0; the id returned lets
        // the next try repeat this one.
        const int messageId = keepMessage(row, 0, failure, Now());
        transaction.commit();
        return messageId;
    } catch (const std::exception&) {
        // Any exception gives a message and 0, which sendFromDialog reads as nothing kept.
        ShowPlainMessage(QStringLiteral("Error updating E-mail Table"));
        return 0;
    }
}

bool TEmailController::SendAndKeep(const TEmailLogRow& row, int* keptFailure, const QString& transferFailedText)
{
    if (keptFailure)
        *keptFailure = 0;
    QString failure;
    if (SendPreparedMessage(transferFailedText, &failure)) {
        LogSentEmail(row);
        emit EmailLogged();
        return true;
    }
    // Empty failure text means the send was refused or cancelled before any session failed, so
    // nothing is kept or logged.
    if (failure.isEmpty())
        return false;
    const int kept = KeepFailedEmail(row, failure);
    if (keptFailure)
        *keptFailure = kept;
    emit EmailLogged();
    return false;
}

int TEmailController::LogSentEmail(const TEmailLogRow& row)
{
    try {
        Db::Transaction transaction;
        const TDateTime now = Now();
        // Text columns go through Db::cut255; keepMessage stores its own copy in EmailMessages in
        // the same transaction, with the same time, linked by emailId.
        const int emailId = Db::insert(QStringLiteral("EmailStore"), {{"To", Db::cut255(row.To)},
                                                                      {"From", Db::cut255(row.From)},
                                                                      {"CC", Db::cut255(row.CC)},
                                                                      {"BCC", Db::cut255(row.BCC)},
                                                                      {"Title", Db::cut255(row.Title)},
                                                                      {"Body", Db::cut255(row.Body)},
                                                                      {"HTMLBody", Db::cut255(row.HTMLBody)},
                                                                      {"DateSent", now},
                                                                      {"OrderID", row.OrderID},
                                                                      {"CustomerID", row.CustomerID},
                                                                      {"ProductID", 0}});
        const int messageId = keepMessage(row, emailId, QString(), now);
        transaction.commit();
        return messageId;
    } catch (const std::exception&) {
        ShowPlainMessage(QStringLiteral("Error updating E-mail Table"));
        return 0;
    }
}

void TEmailController::DrawPanel()
{
    QImage& email = imgTopEmail->Bitmap();
    // The whole panel is repainted from white: envelope, label, then the account name.
    email.fill(Qt::white);
    {
        // The painter is closed before DrawFittedText draws on the same image.
        QPainter p(&email);
        p.drawImage(10, 20, envelopeGlyph(28, 20, QColor(0xA7, 0xBA, 0xE4)));
    }
    DrawFittedText(email, TahomaFont(8), 6, 0, 46, 17, QStringLiteral("E-mail:"), 4, 0xFFA9A99F);
    DrawAccountName();
}

void TEmailController::DrawAccountName()
{
    // Clamped so a current account outside 1 to 3 still shows account 1 or 3.
    const int n = qBound(1, CurrentEmailAccount, 3);
    const QString name = EmailAccountCaption(n, m.Settings.account(n));
    QImage& bmp = imgTopEmail->Bitmap();
    DrawFittedText(bmp, TahomaFont(12), 44, 0, 46, 29, name, 4, 0xFF000000);
    imgTopEmail->setAccessibleDescription(name);
    imgTopEmail->update();
}

void TEmailController::CopyAccountMenuToDialog(TMailDialogBase& dialog)
{
    dialog.SetAccounts(accountCaptions(), CurrentEmailAccount);
    // A choice in the dialog goes through SelectEmailAccount and the list is reset from the
    // result, so a choice that was not adopted shows the current account again. The dialog is held
    // by reference and must outlive any call.
    dialog.OnAccountChosen = [this, &dialog](int n) {
        if (n != CurrentEmailAccount)
            SelectEmailAccount(n, false);
        dialog.SetAccounts(accountCaptions(), CurrentEmailAccount);
    };
}

int TEmailController::SendOrderUpdateEmail(TGraphicalStateChart& chart, int stageIndex)
{
    // Re-enables the main window on every return, the early ones included.
    struct Enable
    {
        TOrderHost& w;
        ~Enable() { w.setEnabled(true); }
    } enableAfterwards{m};
    TOrder* order = chart.Owner;
    TGraphicalState* stage = chart.Stages.value(stageIndex);
    // Without an order or a stage at that index nothing is shown.
    if (!order || !stage)
        return mrNone;
    if (!EnsureEmailConfigured())
        return mrNone;

    const TEmailAccount composing = m.Settings.account(CurrentEmailAccount);
    const QString subject = QStringLiteral("Order Update: ") + order->CustomerOrderNo;
    // Set before the checks below, so it holds the stage's text with the order's placeholders
    // filled even when nothing is sent.
    EmailBodyText = ApplyOrderPlaceholders(stage->EmailText, *order);
    const QString to = order->Customer().EmailAddress;
    if (!accountValuesComplete(composing)) {
        ShowPlainMessage(kNotConfiguredForAccount);
        return mrNone;
    }
    if (to.isEmpty()) {
        ShowPlainMessage(QStringLiteral("You must enter a To: E-mail address before sending an E-mail."));
        return mrNone;
    }
    if (!addressesReadyFor(composing, to))
        return mrNone;
    PrepareMessage(composing.SMTPServer, composing.SMTPPort, composing.UserName, composing.YourEmail);
    const QString templatePath = MailFiles::TemplateFile();
    QString templateText;
    if (!QFileInfo(templatePath).isFile() || !MailFiles::ReadTemplate(templatePath, templateText)) {
        ShowPlainMessage(QStringLiteral("Error loading HTML Template - ") + templatePath);
        return mrNone;
    }

    // The picture is written before the preview opens, and the chart area is repainted since its
    // surface was borrowed for the drawing.
    SaveChartPicture(chart, stageIndex);
    m.RepaintChartArea();

    TfrmEmailDisplay* frmEmailDisplay = nullptr;
    CreateFormChecked(frmEmailDisplay, &m);
    if (!frmEmailDisplay)
        return mrNone;
    std::unique_ptr<TfrmEmailDisplay> dialog(frmEmailDisplay);
    CopyAccountMenuToDialog(*dialog);
    dialog->TemplateText = templateText;
    dialog->Inputs.order = order;
    dialog->Inputs.bodyText = stage->EmailText;
    dialog->Inputs.settings = &m.Settings;
    // The dialog writes its comments into EmailComments, which carries them to the next preview.
    dialog->CommentsTarget = &EmailComments;
    dialog->txtEmailTo->setText(to);
    dialog->txtEmailSubject->setText(subject);
    dialog->txtEmailCC->setText(composing.UserCC);
    dialog->memAdditionalComments->setText(EmailComments);
    dialog->Open();
    // The preview opens with an empty comment line, unless the last try of this very update failed.
    const bool offered = UnsentUpdate.OrderID == order->OrderID && UnsentUpdate.Stage == stageIndex;
    if (offered) {
        dialog->txtEmailTo->setText(UnsentUpdate.To);
        dialog->txtEmailSubject->setText(UnsentUpdate.Subject);
        dialog->txtEmailCC->setText(UnsentUpdate.CC);
        dialog->memAdditionalComments->setText(UnsentUpdate.Comments);
    }

    TDialogTries tries;
    // A retry after an earlier failure repeats that kept message, so its failure gets linked to
    // this send.
    tries.repeats = offered ? UnsentUpdate.FailedMessageID : 0;
    const bool sent = sendFromDialog(
        *dialog,
        [&] {
            // The fields are read on each try, so edits made after a failed try are what goes out.
            const QString sendTo = dialog->txtEmailTo->text();
            const QString sendSubject = dialog->txtEmailSubject->text();
            const QString sendCC = dialog->txtEmailCC->text();
            EmailComments = dialog->memAdditionalComments->text();
            const bool includeChart = dialog->elcb_IncludeProcessChart->isChecked();
            const QString attachment = dialog->AttachmentPath;
            Message.CCList = sendCC;
            Message.BCCList.clear();
            Message.Subject = sendSubject;
            SetServerAccount(m.Settings.account(CurrentEmailAccount));

            TOrderUpdateInputs in;
            in.order = order;
            in.bodyText = stage->EmailText;
            in.comments = EmailComments;
            in.includeChart = includeChart;
            in.settings = &m.Settings;
            const QString htmlText = BuildOrderUpdateHtml(templateText, THtmlForm::Sending, in);
            // Rebuilds the parts from the HTML; an attachment whose file still exists is added
            // after them as octet-stream.
            composeTemplateMessage(htmlText, includeChart);
            if (!attachment.isEmpty() && QFileInfo(attachment).isFile()) {
                TMimePart file = picturePart(attachment, "file_attach_1");
                file.ContentType = "application/octet-stream";
                file.Attachment = true;
                Message.Parts << file;
            }
            Message.Recipients = sendTo;

            TEmailLogRow row;
            row.To = sendTo;
            row.From = fromText(composing);
            row.CC = sendCC;
            row.BCC = composing.YourEmail;
            row.Title = sendSubject;
            row.Body = stage->EmailText;
            row.HTMLBody = htmlText;
            row.OrderID = order->OrderID;
            row.CustomerID = order->CustomerID;
            row.StatesID = chart.StateID;
            // Stored 1-based, as markStageEmailed expects: stage index 0 is logged as 1.
            row.Stage = stageIndex + 1;
            return row;
        },
        &tries);
    if (!sent) {
        // Given up after a try that failed: the next preview of this update offers what was typed.
        if (tries.failed)
            UnsentUpdate = {order->OrderID,
                            stageIndex,
                            dialog->txtEmailTo->text(),
                            dialog->txtEmailCC->text(),
                            dialog->txtEmailSubject->text(),
                            dialog->memAdditionalComments->text(),
                            tries.repeats};
        // Parts hold file data, so they are cleared on both outcomes and do not reach the next
        // message.
        Message.Parts.clear();
        return mrNo;
    }
    // A sent update drops any offer of unsent fields.
    UnsentUpdate = {};
    ShowPlainMessage(QStringLiteral("The Order Update E-mail has been sent."));
    Message.Parts.clear();
    return mrYes;
}

int TEmailController::SendCustomerEmail(TOrder& order)
{
    if (!EnsureEmailConfigured())
        return mrNone;
    const TEmailAccount composing = m.Settings.account(CurrentEmailAccount);
    const QString subject = QStringLiteral("Order Update: ") + order.CustomerOrderNo;
    if (!accountReadyFor(composing, order.Customer().EmailAddress))
        return mrNone;
    PrepareMessage(composing.SMTPServer, composing.SMTPPort, composing.UserName, composing.YourEmail);
    Message.Body.clear();

    TfrmSendMail* frmSendMail = nullptr;
    CreateFormChecked(frmSendMail, &m);
    if (!frmSendMail)
        return mrNone;
    std::unique_ptr<TfrmSendMail> dialog(frmSendMail);
    CopyAccountMenuToDialog(*dialog);
    dialog->txtEmailTo->setText(order.Customer().EmailAddress);
    dialog->txtEmailSubject->setText(subject);
    dialog->txtEmailCC->setText(composing.UserCC);
    dialog->memEmail->clear();
    dialog->AttachmentPath.clear();
    const bool sent = sendFromDialog(*dialog, [&] {
        const QString to = dialog->txtEmailTo->text();
        const QString cc = dialog->txtEmailCC->text();
        const QString sendSubject = dialog->txtEmailSubject->text();
        const QString text = dialog->memEmail->toPlainText();
        SetServerAccount(m.Settings.account(CurrentEmailAccount));
        Message.CCList = cc;
        Message.BCCList.clear();
        Message.Subject = sendSubject;
        // The typed text goes out as a single plain-text part, with no template or pictures.
        Message.Body = text;
        Message.Parts.clear();
        TMimePart plain;
        plain.ContentType = "text/plain";
        plain.Text = text;
        Message.Parts << plain;
        if (!dialog->AttachmentPath.isEmpty() && QFileInfo(dialog->AttachmentPath).isFile()) {
            TMimePart file = picturePart(dialog->AttachmentPath, QByteArray());
            file.Attachment = true;
            Message.Parts << file;
        }
        Message.Recipients = to;
        TEmailLogRow row;
        row.To = to;
        row.From = fromText(composing);
        row.CC = cc;
        row.BCC = composing.YourEmail;
        row.Title = sendSubject;
        row.Body = text;
        // Only ListedOrderID is set, so the kept message is filed under the order while OrderID
        // and CustomerID stay as the row leaves them.
        row.ListedOrderID = order.OrderID;
        return row;
    });
    if (!sent)
        return mrNo;
    ShowPlainMessage(QStringLiteral("The E-mail has been sent."));
    Message.Parts.clear();
    return mrYes;
}

bool TEmailController::sendFromDialog(TMailDialogBase& dialog, const std::function<TEmailLogRow()>& compose,
                                      TDialogTries* tries)
{
    TDialogTries own;
    // Without a caller's tries a local one is used, so repeat links still hold within this call.
    TDialogTries& t = tries ? *tries : own;
    // A send that fails brings the dialog back with everything typed, to try again or give up.
    for (;;) {
        // The flag is up only while the dialog runs modally.
        ModalFormOpen() = true;
        const int result = dialog.exec();
        ModalFormOpen() = false;
        // Any result but mrYes ends the loop without sending.
        if (result != mrYes)
            return false;
        TEmailLogRow row = compose();
        row.Retries = t.repeats;
        int kept = 0;
        if (SendAndKeep(row, &kept))
            return true;
        t.failed = true;
        // The next try repeats the failure just kept; when keeping failed, the earlier link is
        // reused.
        if (kept)
            t.repeats = kept;
    }
}

void TEmailController::composeTemplateMessage(const QString& htmlText, bool includeChart)
{
    // Parts restart from the HTML and its plain alternative; pictures follow.
    Message.Parts.clear();
    TMimePart html;
    html.ContentType = "text/html";
    html.Text = htmlText;
    // The alternative for readers without HTML says the same: made from the message, not the template.
    Message.Body = PlainTextOfHtml(htmlText);
    TMimePart plain;
    plain.ContentType = "text/plain";
    plain.Text = Message.Body;
    Message.Parts << html << plain;
    const std::pair<QString, QByteArray> pictures[] = {
        {MailFiles::TemplatePicture(QStringLiteral("HorizontalLine.gif")), "horizline"},
        {MailFiles::CompanyLogoFile(m.Settings), "companylogo"},
        {MailFiles::TemplatePicture(QStringLiteral("your_order_update.jpg")), "yourorderupdate"},
        {MailFiles::TemplatePicture(QStringLiteral("Pellomar_Background_Logo.jpg")), "pmlogo"},
    };
    // Each picture whose file exists goes in under its content id; missing files are skipped
    // without notice.
    for (const auto& [path, cid] : pictures)
        if (QFileInfo(path).isFile())
            Message.Parts << picturePart(path, cid);
    // The chart picture is the JPG that SaveChartPicture wrote.
    if (includeChart && QFileInfo(MailFiles::ChartPictureJpg()).isFile())
        Message.Parts << picturePart(MailFiles::ChartPictureJpg(), "pmchart");
}

int TEmailController::SendPackingList(TOrder& order)
{
    if (!EnsureEmailConfigured())
        return mrNone;
    const TEmailAccount composing = m.Settings.account(CurrentEmailAccount);
    if (!accountReadyFor(composing, order.Customer().EmailAddress))
        return mrNone;
    const QString templatePath = MailFiles::TemplateFile();
    QString templateText;
    if (!QFileInfo(templatePath).isFile() || !MailFiles::ReadTemplate(templatePath, templateText)) {
        ShowPlainMessage(QStringLiteral("Error loading HTML Template - ") + templatePath);
        return mrNone;
    }
    // The very file the printout's Export writes, made once and attached to every try.
    const QString title = PackingListTitle(m.Settings.CustomerOrderReportTitle);
    const QString fileName = PackingListFileName(title, order.CustomerOrderNo);
    // The folder and the PDF in it are removed when this function returns; the bytes are read into
    // pdf first and reused on every try.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        ShowPlainMessage(QStringLiteral("The ") + title + QStringLiteral(" could not be made: ") +
                         folder.errorString());
        return mrNone;
    }
    const QString pdfPath = folder.filePath(fileName);
    // A failed export gives mrNone with no message here.
    if (!m.Reports()->ExportOrder(order, pdfPath))
        return mrNone;
    TMimePart pdf;
    {
        QFile file(pdfPath);
        if (!file.open(QIODevice::ReadOnly)) {
            ShowPlainMessage(QStringLiteral("The ") + title + QStringLiteral(" could not be read: ") +
                             file.errorString());
            return mrNone;
        }
        pdf.Data = file.readAll();
    }
    pdf.ContentType = "application/pdf";
    pdf.FileName = fileName;
    pdf.Attachment = true;
    PrepareMessage(composing.SMTPServer, composing.SMTPPort, composing.UserName, composing.YourEmail);

    TfrmSendPackingList* frm = nullptr;
    CreateFormChecked(frm, title, fileName, &m);
    if (!frm)
        return mrNone;
    std::unique_ptr<TfrmSendPackingList> dialog(frm);
    CopyAccountMenuToDialog(*dialog);
    dialog->txtEmailTo->setText(order.Customer().EmailAddress);
    dialog->txtEmailCC->setText(composing.UserCC);
    dialog->txtEmailSubject->setText(title + QStringLiteral(": ") + order.CustomerOrderNo);
    dialog->memEmail->setPlainText(PackingListMessage(order, title));
    const bool sent = sendFromDialog(*dialog, [&] {
        const QString to = dialog->txtEmailTo->text();
        const QString cc = dialog->txtEmailCC->text();
        const QString subject = dialog->txtEmailSubject->text();
        QString text = dialog->memEmail->toPlainText();
        SetServerAccount(m.Settings.account(CurrentEmailAccount));
        Message.Recipients = to;
        Message.CCList = cc;
        Message.BCCList.clear();
        Message.Subject = subject;
        // The typed message goes in as the template's text, which keeps its line breaks as CRs.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\r")).replace(QLatin1Char('\n'), QLatin1Char('\r'));
        TOrderUpdateInputs in;
        in.order = &order;
        in.bodyText = text;
        in.includeChart = false;
        in.settings = &m.Settings;
        const QString htmlText = BuildOrderUpdateHtml(templateText, THtmlForm::Sending, in);
        composeTemplateMessage(htmlText, false);
        Message.Parts << pdf;
        TEmailLogRow row;
        row.To = to;
        row.From = fromText(composing);
        row.CC = cc;
        row.BCC = composing.YourEmail;
        row.Title = subject;
        // The log keeps the text as typed, before the CR change.
        row.Body = dialog->memEmail->toPlainText();
        row.HTMLBody = htmlText;
        row.OrderID = order.OrderID;
        row.CustomerID = order.CustomerID;
        return row;
    });
    // Cleared whether or not the message went out.
    Message.Parts.clear();
    if (!sent)
        return mrNo;
    ShowPlainMessage(QStringLiteral("The E-mail has been sent."));
    return mrYes;
}

bool TEmailController::SendAgain(int messageId)
{
    const QString unreadable = QStringLiteral("The sent e-mails of this Order could not be read.");
    TEmailLogRow row;
    QString plain, html, pictures;
    QList<TMimePart> files;
    try {
        TCursor failure(QStringLiteral("select * from EmailFailures where MessageID = :p_id"), {{"p_id", messageId}});
        TCursor kept(QStringLiteral("select * from EmailMessages where MessageID = :p_id"), {{"p_id", messageId}});
        // Both the failure row and the kept message must exist; either missing gives the
        // unreadable message.
        if (!failure.next() || !kept.next()) {
            ShowPlainMessage(unreadable);
            return false;
        }
        // A failure already repeated by another message is refused, so it is not resent through
        // this path.
        if (failure.integer(failure.column("RetriedBy")) != 0) {
            ShowPlainMessage(QStringLiteral("This E-mail has been sent again already."));
            return false;
        }
        row.OrderID = failure.integer(failure.column("LogOrderID"));
        row.CustomerID = failure.integer(failure.column("LogCustomerID"));
        row.Body = failure.text(failure.column("LogBody"));
        row.StatesID = failure.integer(failure.column("LogStatesID"));
        row.Stage = failure.integer(failure.column("LogStage"));
        row.ListedOrderID = kept.integer(kept.column("OrderID"));
        row.To = kept.text(kept.column("Recipients"));
        row.CC = kept.text(kept.column("CC"));
        row.Title = kept.text(kept.column("Subject"));
        plain = kept.text(kept.column("PlainText"));
        html = kept.text(kept.column("HTMLText"));
        pictures = kept.text(kept.column("Pictures"));
        TCursor attached(QStringLiteral("select * from EmailAttachments where MessageID = :p_id order by "
                                        "AttachmentID"),
                         {{"p_id", messageId}});
        const int name = attached.column("FileName"), type = attached.column("ContentType"),
                  data = attached.column("Data");
        while (attached.next()) {
            TMimePart file;
            file.FileName = attached.text(name);
            file.ContentType = attached.text(type).toLatin1();
            // Attachment bytes were stored in base64 only for failures, which is what this reads.
            file.Data = QByteArray::fromBase64(attached.text(data).toLatin1());
            file.Attachment = true;
            files << file;
        }
    } catch (const DbError&) {
        ShowPlainMessage(unreadable);
        return false;
    }
    // Marks this send as the repeat of messageId, so keepMessage links the failure to it.
    row.Retries = messageId;

    if (!EnsureEmailConfigured())
        return false;
    // It goes out from the account chosen now, which may be the one put right since.
    const TEmailAccount account = m.Settings.account(CurrentEmailAccount);
    // Only the sender is checked here; recipients and CC go out as they were kept.
    if (!addressesUsable({{"sender address", account.YourEmail, TAddressKind::Sender}}))
        return false;
    // PrepareMessage clears Message before the kept parts are added.
    PrepareMessage(account.SMTPServer, account.SMTPPort, account.UserName, account.YourEmail);
    SetServerAccount(account);
    row.From = fromText(account);
    row.BCC = account.YourEmail;
    row.HTMLBody = html;
    Message.Recipients = row.To;
    Message.CCList = row.CC;
    Message.Subject = row.Title;
    Message.Body = plain;
    // An empty HTML text means the kept message was plain only, so no HTML part is made.
    if (!html.isEmpty()) {
        TMimePart htmlPart;
        htmlPart.ContentType = "text/html";
        htmlPart.Text = html;
        Message.Parts << htmlPart;
    }
    TMimePart plainPart;
    plainPart.ContentType = "text/plain";
    plainPart.Text = plain;
    Message.Parts << plainPart;
    // KeptPictures maps content id to bytes; the id also serves as the name ContentTypeForFile
    // judges by.
    const QHash<QString, QByteArray> inline_ = KeptPictures(pictures);
    for (auto it = inline_.constBegin(); it != inline_.constEnd(); ++it) {
        TMimePart picture;
        picture.ContentID = it.key().toLatin1();
        picture.Data = it.value();
        picture.ContentType = ContentTypeForFile(it.key(), picture.Data);
        Message.Parts << picture;
    }
    Message.Parts << files;
    // A failed repeat is kept as a new failure and linked from messageId through RetriedBy.
    const bool sent = SendAndKeep(row);
    Message.Parts.clear();
    if (!sent)
        return false;
    // Only a sent repeat ticks the stage; markStageEmailed skips rows with no state or stage.
    markStageEmailed(row.StatesID, row.Stage, row.OrderID);
    ShowPlainMessage(QStringLiteral("The E-mail has been sent."));
    return true;
}

void TEmailController::markStageEmailed(int statesId, int stage, int orderId)
{
    // Stage is 1-based, up to MaxChartStages; anything else writes nothing.
    if (statesId <= 0 || stage < 1 || stage > TGraphicalStateChart::MaxChartStages)
        return;
    // Stage 3 sets State3Emailed and State3EmailedDate.
    const QString column = QStringLiteral("State%1Emailed").arg(stage);
    // Only these two columns: what another computer ticked meanwhile stays.
    try {
        Db::update(QStringLiteral("States"), QStringLiteral("StateID"), statesId,
                   {{column, true}, {column + QStringLiteral("Date"), Now()}});
    } catch (const DbError& e) {
        LogDbError(e);
        ShowPlainMessage(QStringLiteral("The progress of this Order could not be saved."));
        return;
    }
    // Only the affected order is reloaded.
    if (orderId > 0)
        m.RefreshOrders({orderId});
}

void TEmailController::onSendEmailClicked()
{
    // Nothing happens without a selected current order.
    if (!m.OrderSelected() || !m.CurrentOrder)
        return;
    SendCustomerEmail(*m.CurrentOrder);
    // The main window is re-enabled once the dialog flow ends.
    m.setEnabled(true);
}
