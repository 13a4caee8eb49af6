#pragma once

#include "charts/uStateCharts.h"
#include "core/Settings.h"
#include "mail/uMime.h"
#include "mail/uSmtp.h"

#include <QObject>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QToolBar;
class QToolButton;
class QWidget;
class TOrderHost;
class TImage32View;
class TMailDialogBase;
class TOrder;
class TSentEmailsLink;

// The values of one e-mail log row.
struct TEmailLogRow
{
    QString To, From, CC, BCC, Title, Body, HTMLBody;
    int OrderID = 0;
    int CustomerID = 0;
    // The order whose sent e-mails list the whole message; 0: OrderID.
    int ListedOrderID = 0;
    // The kept message that could not be sent and that this try sends again; 0: none.
    int Retries = 0;
    // An order update's stage (from 1) and the States row of its chart, marked e-mailed when a kept
    // message of it is sent again; 0: none.
    int StatesID = 0;
    int Stage = 0;
};

// The main window's e-mail: the account panel and menu, the checks before composing, the message and
// its sending, the log, and the order update and customer e-mails.
class TEmailController : public QObject, public TChartEmailHook
{
    Q_OBJECT
public:
    // Its account panel goes into panelParent, the sent e-mails link into detailsPanel.
    TEmailController(TOrderHost& main, QWidget* panelParent, QWidget* detailsPanel);
    ~TEmailController() override;
    // Stops watching the main window's widgets, which is being torn down.
    void Detach();

    int CurrentEmailAccount = 1;
    QString EmailBodyText;
    QString EmailComments;
    // What was typed into an order update that could not be sent: offered again by the next preview of
    // the same order and stage, as the comments are.
    struct TUnsentUpdate
    {
        int OrderID = 0;
        int Stage = -1;
        QString To, CC, Subject, Comments;
        int FailedMessageID = 0; // the kept message of that try
    } UnsentUpdate;
    TMailMessage Message;
    TSmtpClient Client;
    TSmtpServer Server;
    // The options dialog, once it exists; until then the questions that offer it open nothing.
    std::function<void()> OpenOptionsDialog;

    TImage32View* imgTopEmail;
    QToolButton* sbtnEmailSelect;
    QMenu* popupmenuEmailAccount;
    QAction* tbiEmailAccount1;
    QAction* tbiEmailAccount2;
    QAction* tbiEmailAccount3;
    QLabel* lblEmailing;
    QProgressBar* prgEmailing;
    QToolBar* tbMain;
    QToolButton* btnSendEmail;
    TSentEmailsLink* SentEmails;

    bool IsEmailAccountConfigured(int n) const;
    void SelectEmailAccount(int n, bool force);
    void RefreshEmailAccounts(bool startup);
    bool EnsureEmailConfigured();
    void PrepareMessage(const QString& server, int port, const QString& senderName,
                        const QString& senderAddress);
    // Our additions to the client's settings: security and log-in of the account.
    void SetServerAccount(const TEmailAccount& account);
    // transferFailedText: the caller's own sentence for a failed transfer (empty: the usual one);
    // *failure: the message shown when the session failed, empty when nothing was tried or it was cancelled.
    bool SendPreparedMessage(const QString& transferFailedText = QString(), QString* failure = nullptr);
    // Writes the log row and, beside it, the message just sent, whole (its attachments by name); answers
    // the kept message's key, 0 when it could not be written.
    int LogSentEmail(const TEmailLogRow& row);
    // Keeps the message that could not be sent, whole with its attachments and the failure, under its
    // order, so that it can be sent again; answers its key, 0 when it could not be written.
    int KeepFailedEmail(const TEmailLogRow& row, const QString& failure);
    // Sends the prepared message and logs it; a session that failed keeps it (*keptFailure: its key).
    bool SendAndKeep(const TEmailLogRow& row, int* keptFailure = nullptr,
                     const QString& transferFailedText = QString());
    // Sends a kept message that could not be sent again, through the current account: logged as a new
    // sent message, the failed one stays with its failure and names the try that sent it. An order
    // update's stage is marked e-mailed then, as the first send would have done.
    bool SendAgain(int messageId);
    int SendOrderUpdateEmail(TGraphicalStateChart& chart, int stageIndex) override;
    int SendCustomerEmail(TOrder& order);
    // The order printout as a PDF attachment to the customer, with a short message that can be changed.
    int SendPackingList(TOrder& order);
    void CopyAccountMenuToDialog(TMailDialogBase& dialog);
    void DrawAccountName();
    // The account panel: its picture, caption and the account's name.
    void DrawPanel();
    QAction* accountItem(int n) const;
    QStringList accountCaptions() const;
    // The X-Mailer value.
    static QString MailerName();

signals:
    // A row was added to the e-mail log.
    void EmailLogged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void accountItemTriggered(int n);
    void checkCurrentItem();
    bool obtainPassword();
    void onSendEmailClicked();
    struct TDialogTries
    {
        int repeats = 0;     // the kept failed try the next one repeats (given: the first one's)
        bool failed = false; // a try was made and did not go out
    };
    // Shows the dialog until its message goes out (true) or the user gives up; compose fills Message from
    // the dialog and answers the log row. A failed try is kept, and the next try sends it again.
    bool sendFromDialog(TMailDialogBase& dialog, const std::function<TEmailLogRow()>& compose,
                        TDialogTries* tries = nullptr);
    // Stage (from 1) of the chart in States row statesId marked e-mailed now, and the order read again.
    void markStageEmailed(int statesId, int stage, int orderId);
    // The parts of a message made from the HTML template: the HTML, its plain text, the template's
    // pictures and the chart's when it is included.
    void composeTemplateMessage(const QString& htmlText, bool includeChart);
    // The message beside log row emailId (0: none, it failed), in the caller's transaction; when: the try.
    int keepMessage(const TEmailLogRow& row, int emailId, const QString& failure, double when);

    TOrderHost& m;
};

// The account menu of the e-mail panel and the mail dialogs: "I'm At Work", "I'm at Home", "I'm in
// Transit" (tbiEmailAccount1..3), checkable and exclusive; chosen(n) is told the account picked.
QMenu* MakeAccountMenu(QWidget* parent, QObject* context, const std::function<void(int)>& chosen,
                       QAction* items[3]);
// The name an account goes by in the menus and the e-mail panel: "Account n" while it has none.
QString EmailAccountCaption(int n, const TEmailAccount& account);
