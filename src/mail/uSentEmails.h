#pragma once

#include <QDialog>
#include <QObject>

class QLabel;
class QTextBrowser;
class QTreeWidget;
class TfrmMainPellomarAlpha;

// The e-mails the log holds for one order: date, recipients and subject; one opens read-only.
class TfrmSentEmails : public QDialog
{
    Q_OBJECT
public:
    TfrmSentEmails(int orderId, const QString& caption, QWidget* parent = nullptr);
    QTreeWidget* treeSentEmails;
    QTextBrowser* txtSentEmail;
    // Shows the logged texts of the row with the given key.
    void ShowEmail(int emailId);
};

// "E-mails sent (n)" in the details panel of the selected order.
class TSentEmailsLink : public QObject
{
    Q_OBJECT
public:
    explicit TSentEmailsLink(TfrmMainPellomarAlpha& main);
    QLabel* lblEmailsSent;
    void Refresh();
    // How many log rows name the order; -1 when the log cannot be read.
    static int CountFor(int orderId);

private:
    void open();
    TfrmMainPellomarAlpha& m;
};
