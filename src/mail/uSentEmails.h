#pragma once

#include "core/uOrders.h"

#include <QDialog>
#include <QHash>
#include <QObject>

struct TMailMessage;
class QLabel;
class QPushButton;
class QTextBrowser;
class QTreeWidget;
class TOrderHost;
class TEmailController;

// A sent message as the e-mail log keeps it whole: its plain and HTML texts, and its inline pictures
// as lines of content id and Base64 data.
struct TKeptMessage
{
    QString PlainText;
    QString HTMLText;
    QString Pictures;
};
TKeptMessage KeepMessage(const TMailMessage& message);
// The pictures of TKeptMessage::Pictures by content id.
QHash<QString, QByteArray> KeptPictures(const QString& pictures);

// The e-mails the log holds for one order, and those that could not be sent: date, recipients, subject,
// how it went and the attachments; one opens read-only. With the e-mail controller a message that
// could not be sent can be sent again.
class TfrmSentEmails : public QDialog
{
    Q_OBJECT
public:
    TfrmSentEmails(int orderId, const QString& caption, QWidget* parent = nullptr,
                   TEmailController* mail = nullptr);
    QTreeWidget* treeSentEmails;
    QTextBrowser* txtSentEmail;
    QPushButton* btnSendAgain;
    // Item data: the log row's key of a sent e-mail (Qt::UserRole), the kept message's key of one that
    // could not be sent (kMessageRole).
    static constexpr int kMessageRole = Qt::UserRole + 1;
    // Shows the message of the log row with the given key as it was sent; the texts of the log row
    // itself for e-mails sent before whole messages were kept.
    void ShowEmail(int emailId);
    // Shows a message that could not be sent, with why, and what became of it.
    void ShowUnsent(int messageId);
    // Lists the order's e-mails again, the newest first and current.
    void Reload();
    void SendAgain();

private:
    void showCurrent();
    void showMessage(const QString& head, const QString& html, const QString& plain, const QString& pictures);
    int m_orderId;
    TEmailController* m_mail;
};

// "E-mails sent (n)" in the details panel of the selected order.
class TSentEmailsLink : public QObject
{
    Q_OBJECT
public:
    // The link goes into the order details panel.
    TSentEmailsLink(TOrderHost& main, QWidget* detailsPanel);
    QLabel* lblEmailsSent;
    void Refresh();
    // The statement Refresh reads both counts of the order with.
    static TStatement CountsRead(int orderId);
    // How many log rows name the order; -1 when the log cannot be read.
    static int CountFor(int orderId);
    // How many of the order's messages could not be sent and have not been sent again since.
    static int UnsentFor(int orderId);

private:
    void open();
    TOrderHost& m;
    bool m_refreshQueued = false;
    int m_countsOf = 0; // the order whose counts the link shows
};
