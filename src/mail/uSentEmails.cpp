/*
 * Shows an order's e-mail history. Sent messages come from the log table EmailStore; whole copies
 * and failed attempts come from EmailMessages and EmailFailures; attachment names come from
 * EmailAttachments. KeepMessage and KeptPictures turn a message into the stored text form and
 * back. TfrmSentEmails lists the rows, shows the selected one in a browser that resolves only cid
 * pictures, and can send a failed message again through the controller. TSentEmailsLink puts a
 * count link in the details panel, refreshes it once per settled selection change, and opens the
 * dialog from it.
 */
#include "mail/uSentEmails.h"

#include "core/DialogArt.h"
#include "core/Fonts.h"
#include "core/ImageView.h"
#include "core/OrderHost.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "mail/uEmail.h"
#include "mail/uMime.h"
#include "orders/uClasses.h"
#include "orders/uOrdersTree.h"

#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {

// Shows the pictures of the message it holds, which the HTML names by content id.
class TMessageBrowser : public QTextBrowser
{
public:
    using QTextBrowser::QTextBrowser;
    // Keyed by content id without the "cid:" scheme; showMessage replaces the whole set for each
    // message it shows.
    QHash<QString, QByteArray> Pictures;

    QVariant loadResource(int, const QUrl& name) override
    {
        // For "cid:img1" the scheme is cid and the path is "img1"; an unknown id or any other
        // scheme gives an empty variant, so nothing is drawn.
        if (name.scheme() == QLatin1String("cid")) {
            const auto it = Pictures.constFind(name.path());
            return it == Pictures.constEnd() ? QVariant() : QVariant(QImage::fromData(*it));
        }
        // Nothing of the sender's disk or the network: a message shows only what it carried.
        return QVariant();
    }
};

// The shared FROM/WHERE tail: log rows tied to the order directly or through a kept message. Both
// p_oid and p_oid2 must be bound to the order id.
const QString kOrderEmails =
    QStringLiteral("from EmailStore where OrderID = :p_oid or EmailID in (select EmailID from EmailMessages "
                   "where OrderID = :p_oid2)");
// The order's messages that could not be sent and are not sent again yet.
const QString kUnsentCount =
    QStringLiteral("select count(*) from EmailMessages, EmailFailures where EmailMessages.OrderID = :p_oid3 "
                   "and EmailMessages.EmailID = 0 and EmailFailures.MessageID = EmailMessages.MessageID and "
                   "RetriedBy = 0");

} // namespace

// Only the first plain and the first HTML part with text are kept. Other inline parts with a
// content id and data become one "id base64" line each, and message.Body stands in when no plain
// text was found.
TKeptMessage KeepMessage(const TMailMessage& message)
{
    TKeptMessage kept;
    for (const TMimePart& part : message.Parts) {
        if (part.ContentType == "text/plain" && kept.PlainText.isEmpty())
            kept.PlainText = part.Text;
        else if (part.ContentType == "text/html" && kept.HTMLText.isEmpty())
            kept.HTMLText = part.Text;
        else if (!part.Attachment && !part.ContentID.isEmpty() && !part.Data.isEmpty())
            kept.Pictures += QString::fromLatin1(part.ContentID + ' ' + part.Data.toBase64() + '\n');
    }
    if (kept.PlainText.isEmpty())
        kept.PlainText = message.Body;
    return kept;
}

// Lines with no space, or starting with one, are skipped; a repeated id keeps the last line's
// data. For example, "img1 AAAA" maps "img1" to the Base64-decoded "AAAA".
QHash<QString, QByteArray> KeptPictures(const QString& pictures)
{
    QHash<QString, QByteArray> byId;
    for (const QString& line : pictures.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        if (space > 0)
            byId.insert(line.left(space), QByteArray::fromBase64(line.mid(space + 1).toLatin1()));
    }
    return byId;
}

// Send Again is visible only with a controller and starts disabled; only ShowUnsent enables it.
// Reload fills the list before the dialog is shown.
TfrmSentEmails::TfrmSentEmails(int orderId, const QString& caption, QWidget* parent, TEmailController* mail)
    : QDialog(parent), m_orderId(orderId), m_mail(mail)
{
    setObjectName(QStringLiteral("frmSentEmails"));
    setWindowTitle(QStringLiteral("Pellomar Brevanta Lite: E-mails sent for ") + caption);
    resize(720, 520);
    auto* column = new QVBoxLayout(this);
    treeSentEmails = new QTreeWidget(this);
    treeSentEmails->setObjectName(QStringLiteral("treeSentEmails"));
    treeSentEmails->setHeaderLabels({QStringLiteral("Date"), QStringLiteral("To"), QStringLiteral("Subject"),
                                     QStringLiteral("Status"), QStringLiteral("Attachment")});
    treeSentEmails->setRootIsDecorated(false);
    treeSentEmails->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    btnSendAgain = new QPushButton(QStringLiteral("Send Again"), this);
    btnSendAgain->setObjectName(QStringLiteral("btnSendAgain"));
    btnSendAgain->setToolTip(QStringLiteral("Send this e-mail again through the current E-mail Account"));
    btnSendAgain->setEnabled(false);
    btnSendAgain->setVisible(m_mail != nullptr);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSendAgain);
    txtSentEmail = new TMessageBrowser(this);
    txtSentEmail->setObjectName(QStringLiteral("txtSentEmail"));
    txtSentEmail->setOpenLinks(false);
    column->addWidget(treeSentEmails, 1);
    column->addLayout(buttons);
    column->addWidget(txtSentEmail, 2);
    connect(treeSentEmails, &QTreeWidget::currentItemChanged, this, &TfrmSentEmails::showCurrent);
    connect(btnSendAgain, &QPushButton::clicked, this, &TfrmSentEmails::SendAgain);
    Reload();
}

// A database error shows a message, but the rows read before it are still sorted and listed.
void TfrmSentEmails::Reload()
{
    struct TListed
    {
        double date = 0;
        int emailId = 0, messageId = 0;
        QString to, subject, status, attachments;
        bool pending = false;
    };
    QVector<TListed> listed;
    try {
        const TParams order{{"p_oid", m_orderId}, {"p_oid2", m_orderId}};
        TCursor rows(QStringLiteral("select EmailID, DateSent, [To], Title ") + kOrderEmails, order);
        const int id = rows.column("EmailID"), date = rows.column("DateSent"), to = rows.column("To"),
                  title = rows.column("Title");
        // Log rows have an emailId and messageId 0; failed rows below are the reverse, and
        // showCurrent tells them apart by this.
        while (rows.next())
            listed.append({rows.number(date), rows.integer(id), 0, rows.text(to), rows.text(title),
                           QStringLiteral("Sent"), QString(), false});
        // The messages that could not be sent are kept without a log row.
        TCursor unsent(QStringLiteral("select EmailMessages.MessageID, DateSent, Recipients, Subject, RetriedBy "
                                      "from EmailMessages, EmailFailures where EmailMessages.OrderID = :p_oid "
                                      "and EmailMessages.EmailID = 0 and EmailFailures.MessageID = "
                                      "EmailMessages.MessageID"),
                       {{"p_oid", m_orderId}});
        const int key = unsent.column("MessageID"), tried = unsent.column("DateSent"),
                  recipients = unsent.column("Recipients"), subject = unsent.column("Subject"),
                  retried = unsent.column("RetriedBy");
        while (unsent.next()) {
            // A failure counts as pending only while no later attempt is recorded in RetriedBy.
            const bool pending = unsent.integer(retried) == 0;
            listed.append({unsent.number(tried), 0, unsent.integer(key), unsent.text(recipients),
                           unsent.text(subject),
                           pending ? QStringLiteral("Failed") : QStringLiteral("Failed, tried again"),
                           QString(), pending});
        }
        TCursor files(QStringLiteral("select EmailMessages.EmailID, EmailMessages.MessageID, FileName from "
                                     "EmailMessages, EmailAttachments where EmailMessages.OrderID = :p_oid and "
                                     "EmailAttachments.MessageID = EmailMessages.MessageID order by AttachmentID"),
                      {{"p_oid", m_orderId}});
        const int fileEmail = files.column("EmailID"), fileMessage = files.column("MessageID"),
                  fileName = files.column("FileName");
        // Each file row is matched to list entries by EmailID when it has a log row, otherwise by
        // MessageID. For example, EmailID 0 with MessageID 7 joins the failed entry 7. Names are
        // joined with ", " in AttachmentID order.
        while (files.next())
            for (TListed& l : listed)
                if (files.integer(fileEmail) ? l.emailId == files.integer(fileEmail)
                                             : l.messageId == files.integer(fileMessage))
                    l.attachments += (l.attachments.isEmpty() ? QString() : QStringLiteral(", ")) +
                                     files.text(fileName);
    } catch (const DbError&) {
        ShowPlainMessage(QStringLiteral("The sent e-mails of this Order could not be read."));
    }
    // Newest date first. On equal dates the larger of the two keys comes first, so a sent row with
    // key 12 precedes a failure with key 9. Complete ties keep their read order.
    std::stable_sort(listed.begin(), listed.end(), [](const TListed& a, const TListed& b) {
        if (a.date != b.date)
            return a.date > b.date;
        return std::max(a.emailId, a.messageId) > std::max(b.emailId, b.messageId);
    });
    // Signals are blocked so that clearing and refilling does not call showCurrent for each item;
    // it is called once at the end.
    const QSignalBlocker quiet(treeSentEmails);
    treeSentEmails->clear();
    for (const TListed& l : listed) {
        auto* item = new QTreeWidgetItem(treeSentEmails);
        item->setText(0, FormatDateTime(QStringLiteral("ddddd hh:nn"), l.date));
        item->setText(1, l.to);
        item->setText(2, l.subject);
        item->setText(3, l.status);
        item->setText(4, l.attachments);
        item->setData(0, Qt::UserRole, l.emailId);
        item->setData(0, kMessageRole, l.messageId);
        // A pending failure is dark red and a failure already retried is grey; sent rows keep the
        // default colour.
        if (l.pending)
            item->setForeground(3, QColor(0xB0, 0x00, 0x00));
        else if (l.messageId)
            item->setForeground(3, QColor(0x80, 0x80, 0x80));
    }
    // After the sort, the first row is the newest.
    if (treeSentEmails->topLevelItemCount() > 0)
        treeSentEmails->setCurrentItem(treeSentEmails->topLevelItem(0));
    showCurrent();
}

void TfrmSentEmails::showCurrent()
{
    QTreeWidgetItem* item = treeSentEmails->currentItem();
    // Disabled first: only ShowUnsent enables it again, so a sent row or an empty list leaves it
    // off.
    btnSendAgain->setEnabled(false);
    if (!item) {
        txtSentEmail->clear();
        return;
    }
    const int messageId = item->data(0, kMessageRole).toInt();
    if (messageId)
        ShowUnsent(messageId);
    else
        ShowEmail(item->data(0, Qt::UserRole).toInt());
}

namespace {

QString headLine(const char* caption, const QString& value)
{
    // Only the value is HTML-escaped, so captions must be fixed text.
    return QStringLiteral("<b>%1:</b> %2<br>").arg(QLatin1String(caption), value.toHtmlEscaped());
}

QString attachmentLine(const QString& names)
{
    // An empty name list leaves out the Attachment line altogether.
    return names.isEmpty() ? QString() : headLine("Attachment", names);
}

// where goes into the SQL as a column name, and callers pass only "EmailID" or "MessageID"; the
// key is bound. A DbError reaches the caller's catch.
QString namesOf(const QString& where, int key)
{
    QStringList names;
    TCursor files(QStringLiteral("select FileName from EmailAttachments where MessageID in (select MessageID "
                                 "from EmailMessages where ") +
                      where + QStringLiteral(" = :p_key) order by AttachmentID"),
                  {{"p_key", key}});
    while (files.next())
        names << files.text(0);
    return names.join(QStringLiteral(", "));
}

} // namespace

void TfrmSentEmails::showMessage(const QString& head, const QString& html, const QString& plain,
                                 const QString& pictures)
{
    // This cast holds because the constructor creates txtSentEmail as a TMessageBrowser. The
    // pictures are set before setHtml so loadResource finds them during layout.
    static_cast<TMessageBrowser*>(txtSentEmail)->Pictures = KeptPictures(pictures);
    // An HTML body is used as it is; otherwise the plain text is escaped and kept preformatted.
    const QString body = html.isEmpty()
                             ? QStringLiteral("<pre>") + plain.toHtmlEscaped() + QStringLiteral("</pre>")
                             : html;
    txtSentEmail->setHtml(QStringLiteral("<p>") + head + QStringLiteral("</p><hr>") + body);
}

void TfrmSentEmails::ShowEmail(int emailId)
{
    try {
        TCursor row(QStringLiteral("select * from EmailStore where EmailID = :p_id"), {{"p_id", emailId}});
        // With no log row, nothing is shown and the browser keeps the previous message.
        if (!row.next())
            return;
        QString from = row.text(row.column("From")), to = row.text(row.column("To")),
                cc = row.text(row.column("CC")), subject = row.text(row.column("Title"));
        // The log row keeps the first 255 characters of each text; the message beside it is whole.
        QString html = row.text(row.column("HTMLBody")), plain = row.text(row.column("Body")), pictures;
        TCursor whole(QStringLiteral("select * from EmailMessages where EmailID = :p_id"),
                      {{"p_id", emailId}});
        // The whole kept copy, when one exists, replaces every field taken from the log row,
        // including the pictures.
        if (whole.next()) {
            from = whole.text(whole.column("Sender"));
            to = whole.text(whole.column("Recipients"));
            cc = whole.text(whole.column("CC"));
            subject = whole.text(whole.column("Subject"));
            html = whole.text(whole.column("HTMLText"));
            plain = whole.text(whole.column("PlainText"));
            pictures = whole.text(whole.column("Pictures"));
        }
        showMessage(headLine("From", from) + headLine("To", to) + headLine("CC", cc) + headLine("Subject", subject) +
                        attachmentLine(namesOf(QStringLiteral("EmailID"), emailId)),
                    html, plain, pictures);
    } catch (const DbError&) {
        ShowPlainMessage(QStringLiteral("The sent e-mails of this Order could not be read."));
    }
}

void TfrmSentEmails::ShowUnsent(int messageId)
{
    try {
        TCursor whole(QStringLiteral("select * from EmailMessages where MessageID = :p_id"), {{"p_id", messageId}});
        TCursor failure(QStringLiteral("select * from EmailFailures where MessageID = :p_id"), {{"p_id", messageId}});
        // Both rows are needed. If either is missing, the browser keeps the previous message and
        // Send Again stays disabled.
        if (!whole.next() || !failure.next())
            return;
        // The text is escaped before CRLF becomes <br>, so the inserted tags are not escaped
        // themselves.
        QString outcome = failure.text(failure.column("Failure")).toHtmlEscaped();
        outcome.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
        QString head = QStringLiteral("<span style=\"color:#b00000;\"><b>Not sent</b> (tried %1):<br>%2</span><br>")
                           .arg(FormatDateTime(QStringLiteral("ddddd hh:nn"), whole.number(whole.column("DateSent"))),
                                outcome);
        // RetriedBy is the MessageID of the later attempt. A nonzero EmailID on that attempt means
        // it reached the log, which is shown as "Sent again".
        const int retriedBy = failure.integer(failure.column("RetriedBy"));
        if (retriedBy) {
            TCursor retry(QStringLiteral("select EmailID, DateSent from EmailMessages where MessageID = :p_id"),
                          {{"p_id", retriedBy}});
            if (retry.next())
                head += QStringLiteral("<b>%1 %2</b><br>")
                            .arg(retry.integer(0) ? QStringLiteral("Sent again on")
                                                  : QStringLiteral("Tried again, not sent either, on"),
                                 FormatDateTime(QStringLiteral("ddddd hh:nn"), retry.number(1)));
        }
        showMessage(head + headLine("From", whole.text(whole.column("Sender"))) +
                        headLine("To", whole.text(whole.column("Recipients"))) +
                        headLine("CC", whole.text(whole.column("CC"))) +
                        headLine("Subject", whole.text(whole.column("Subject"))) +
                        attachmentLine(namesOf(QStringLiteral("MessageID"), messageId)),
                    whole.text(whole.column("HTMLText")), whole.text(whole.column("PlainText")),
                    whole.text(whole.column("Pictures")));
        // Enabled only once the message is shown, with a controller present and no retry recorded
        // yet.
        btnSendAgain->setEnabled(m_mail && retriedBy == 0);
    } catch (const DbError&) {
        ShowPlainMessage(QStringLiteral("The sent e-mails of this Order could not be read."));
    }
}

void TfrmSentEmails::SendAgain()
{
    QTreeWidgetItem* item = treeSentEmails->currentItem();
    // Only failed rows carry a message key, so a sent row or no selection returns at once.
    const int messageId = item ? item->data(0, kMessageRole).toInt() : 0;
    if (!m_mail || !messageId)
        return;
    // Disabled while sending so that a second click cannot start another attempt.
    btnSendAgain->setEnabled(false);
    m_mail->SendAgain(messageId);
    // Sent or not, the try is listed: the newest row.
    Reload();
}

TSentEmailsLink::TSentEmailsLink(TOrderHost& main, QWidget* detailsPanel) : QObject(&main), m(main)
{
    lblEmailsSent = new QLabel(detailsPanel);
    lblEmailsSent->setObjectName(QStringLiteral("lblEmailsSent"));
    lblEmailsSent->setFont(TahomaPixelFont(11));
    lblEmailsSent->setGeometry(250, 110, 240, 16);
    lblEmailsSent->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // Hidden until Refresh finds counts to show.
    lblEmailsSent->hide();
    connect(lblEmailsSent, &QLabel::linkActivated, this, &TSentEmailsLink::open);
    // A refresh of the list moves the selection off and back, and a new order is selected just after:
    // the counts are read once, for the order selected when the events settle, unless showing that
    // order read them already (with its chart, in the same round trip).
    connect(m.OrdersTree()->treeBrevanta->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // std::exchange returns the previous flag, so the first signal in a burst queues one
        // zero-time timer and the rest return. For example, off, on and a new selection give three
        // signals but one Refresh.
        if (std::exchange(m_refreshQueued, true))
            return;
        QTimer::singleShot(0, this, [this] {
            m_refreshQueued = false;
            // No order also runs Refresh, which then hides the label.
            if (!m.CurrentOrder || m.CurrentOrder->OrderID != m_countsOf)
                Refresh();
        });
    });
}

int TSentEmailsLink::UnsentFor(int orderId)
{
    try {
        return Db::count(kUnsentCount, {{"p_oid3", orderId}});
    } catch (const DbError&) {
        // A database error counts as nothing unsent.
        return 0;
    }
}

int TSentEmailsLink::CountFor(int orderId)
{
    try {
        return Db::count(QStringLiteral("select count(*) ") + kOrderEmails,
                         {{"p_oid", orderId}, {"p_oid2", orderId}});
    } catch (const DbError&) {
        return -1;
    }
}

TStatement TSentEmailsLink::CountsRead(int orderId)
{
    // One row with two columns: the log count from kOrderEmails, then the unsent count. All three
    // placeholders are bound to the same order id.
    return {QStringLiteral("select (select count(*) ") + kOrderEmails + QStringLiteral("), (") +
                kUnsentCount + ')',
            {{"p_oid", orderId}, {"p_oid2", orderId}, {"p_oid3", orderId}}};
}

void TSentEmailsLink::Refresh()
{
    // n stays -1 with no order, no row or a database error, and the label is then hidden.
    int n = -1, unsent = 0;
    // This is set before reading, so the order counts as handled even when the read fails; 0 means
    // no order.
    m_countsOf = m.CurrentOrder ? m.CurrentOrder->OrderID : 0;
    if (m.CurrentOrder) {
        // Both counts in one statement: choosing an order waits for each round trip to a server.
        try {
            TCursor row(CountsRead(m.CurrentOrder->OrderID));
            if (row.next()) {
                n = row.integer(0);
                unsent = row.integer(1);
            }
        } catch (const DbError&) {
        }
    }
    if (n < 0) {
        lblEmailsSent->hide();
        return;
    }
    // Messages that could not be sent are reached here too, to be sent again.
    QString text = QStringLiteral("E-mails sent (%1)").arg(n);
    if (unsent > 0)
        text += QStringLiteral(", <span style=\"color:#b00000;\">%1 failed</span>").arg(unsent);
    // Plain text when there is nothing to open. For example, n 3 with 1 unsent gives the linked
    // text "E-mails sent (3), 1 failed", with the failed part in red.
    lblEmailsSent->setText(n == 0 && unsent == 0 ? text : QStringLiteral("<a href=\"#\">") + text + QStringLiteral("</a>"));
    lblEmailsSent->show();
}

void TSentEmailsLink::open()
{
    if (!m.CurrentOrder)
        return;
    TfrmSentEmails* frm = nullptr;
    RunModalForm(frm, m.CurrentOrder->OrderID, m.CurrentOrder->CustomerOrderNo, &m, m.Mail());
    // A message sent again changes the count.
    Refresh();
}
