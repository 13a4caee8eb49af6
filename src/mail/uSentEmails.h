#pragma once

#include <QDialog>
#include <QHash>
#include <QObject>

struct TMailMessage;
class QLabel;
class QTextBrowser;
class QTreeWidget;
class TOrderHost;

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

// The e-mails the log holds for one order: date, recipients and subject; one opens read-only.
class TfrmSentEmails : public QDialog
{
    Q_OBJECT
public:
    TfrmSentEmails(int orderId, const QString& caption, QWidget* parent = nullptr);
    QTreeWidget* treeSentEmails;
    QTextBrowser* txtSentEmail;
    // Shows the message of the log row with the given key as it was sent; the texts of the log row
    // itself for e-mails sent before whole messages were kept.
    void ShowEmail(int emailId);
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
    // How many log rows name the order; -1 when the log cannot be read.
    static int CountFor(int orderId);

private:
    void open();
    TOrderHost& m;
};
