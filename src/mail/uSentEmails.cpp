#include "mail/uSentEmails.h"

#include "core/DialogArt.h"
#include "core/Fonts.h"
#include "core/ImageView.h"
#include "core/OrderHost.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "mail/uMime.h"
#include "orders/uClasses.h"
#include "orders/uOrdersTree.h"

#include <QHeaderView>
#include <QLabel>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Shows the pictures of the message it holds, which the HTML names by content id.
class TMessageBrowser : public QTextBrowser
{
public:
    using QTextBrowser::QTextBrowser;
    QHash<QString, QByteArray> Pictures;

    QVariant loadResource(int type, const QUrl& name) override
    {
        if (name.scheme() == QLatin1String("cid")) {
            const auto it = Pictures.constFind(name.path());
            return it == Pictures.constEnd() ? QVariant() : QVariant(QImage::fromData(*it));
        }
        // Nothing of the sender's disk or the network: a message shows only what it carried.
        return QVariant();
    }
};

const QString kOrderEmails =
    QStringLiteral("from EmailStore where OrderID = :p_oid or EmailID in (select EmailID from EmailMessages "
                   "where OrderID = :p_oid2)");

} // namespace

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

TfrmSentEmails::TfrmSentEmails(int orderId, const QString& caption, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSentEmails"));
    setWindowTitle(QStringLiteral("Pellomar Brevanta Lite: E-mails sent for ") + caption);
    resize(640, 480);
    auto* column = new QVBoxLayout(this);
    treeSentEmails = new QTreeWidget(this);
    treeSentEmails->setObjectName(QStringLiteral("treeSentEmails"));
    treeSentEmails->setHeaderLabels(
        {QStringLiteral("Sent"), QStringLiteral("To"), QStringLiteral("Subject")});
    treeSentEmails->setRootIsDecorated(false);
    treeSentEmails->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    txtSentEmail = new TMessageBrowser(this);
    txtSentEmail->setObjectName(QStringLiteral("txtSentEmail"));
    txtSentEmail->setOpenLinks(false);
    column->addWidget(treeSentEmails, 1);
    column->addWidget(txtSentEmail, 2);
    try {
        TCursor rows(QStringLiteral("select EmailID, DateSent, [To], Title ") + kOrderEmails +
                         QStringLiteral(" order by DateSent desc, EmailID desc"),
                     {{"p_oid", orderId}, {"p_oid2", orderId}});
        const int id = rows.column("EmailID"), date = rows.column("DateSent"), to = rows.column("To"),
                  title = rows.column("Title");
        while (rows.next()) {
            auto* item = new QTreeWidgetItem(treeSentEmails);
            item->setText(0, FormatDateTime(QStringLiteral("ddddd hh:nn"), rows.number(date)));
            item->setText(1, rows.text(to));
            item->setText(2, rows.text(title));
            item->setData(0, Qt::UserRole, rows.integer(id));
        }
    } catch (const DbError&) {
        ShowPlainMessage(QStringLiteral("The sent e-mails of this Order could not be read."));
    }
    connect(treeSentEmails, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            ShowEmail(item->data(0, Qt::UserRole).toInt());
    });
    if (treeSentEmails->topLevelItemCount() > 0)
        treeSentEmails->setCurrentItem(treeSentEmails->topLevelItem(0));
}

void TfrmSentEmails::ShowEmail(int emailId)
{
    try {
        TCursor row(QStringLiteral("select * from EmailStore where EmailID = :p_id"), {{"p_id", emailId}});
        if (!row.next())
            return;
        QString from = row.text(row.column("From")), to = row.text(row.column("To")),
                cc = row.text(row.column("CC")), subject = row.text(row.column("Title"));
        // The log row keeps the first 255 characters of each text; the message beside it is whole.
        QString html = row.text(row.column("HTMLBody")), plain = row.text(row.column("Body")), pictures;
        TCursor whole(QStringLiteral("select * from EmailMessages where EmailID = :p_id"),
                      {{"p_id", emailId}});
        if (whole.next()) {
            from = whole.text(whole.column("Sender"));
            to = whole.text(whole.column("Recipients"));
            cc = whole.text(whole.column("CC"));
            subject = whole.text(whole.column("Subject"));
            html = whole.text(whole.column("HTMLText"));
            plain = whole.text(whole.column("PlainText"));
            pictures = whole.text(whole.column("Pictures"));
        }
        static_cast<TMessageBrowser*>(txtSentEmail)->Pictures = KeptPictures(pictures);
        const QString head =
            QStringLiteral("<p><b>From:</b> %1<br><b>To:</b> %2<br><b>CC:</b> %3<br><b>Subject:</b> %4</p>")
                .arg(from.toHtmlEscaped(), to.toHtmlEscaped(), cc.toHtmlEscaped(), subject.toHtmlEscaped());
        const QString body = html.isEmpty()
                                 ? QStringLiteral("<pre>") + plain.toHtmlEscaped() + QStringLiteral("</pre>")
                                 : html;
        txtSentEmail->setHtml(head + QStringLiteral("<hr>") + body);
    } catch (const DbError&) {
        ShowPlainMessage(QStringLiteral("The sent e-mails of this Order could not be read."));
    }
}

TSentEmailsLink::TSentEmailsLink(TOrderHost& main, QWidget* detailsPanel) : QObject(&main), m(main)
{
    lblEmailsSent = new QLabel(detailsPanel);
    lblEmailsSent->setObjectName(QStringLiteral("lblEmailsSent"));
    lblEmailsSent->setFont(TahomaPixelFont(11));
    lblEmailsSent->setGeometry(250, 110, 150, 16);
    lblEmailsSent->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    lblEmailsSent->hide();
    connect(lblEmailsSent, &QLabel::linkActivated, this, &TSentEmailsLink::open);
    connect(m.OrdersTree()->treeBrevanta, &QTreeWidget::itemSelectionChanged, this,
            &TSentEmailsLink::Refresh);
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

void TSentEmailsLink::Refresh()
{
    const int n = m.CurrentOrder ? CountFor(m.CurrentOrder->OrderID) : -1;
    if (n < 0) {
        lblEmailsSent->hide();
        return;
    }
    lblEmailsSent->setText(n == 0 ? QStringLiteral("E-mails sent (0)")
                                  : QStringLiteral("<a href=\"#\">E-mails sent (%1)</a>").arg(n));
    lblEmailsSent->show();
}

void TSentEmailsLink::open()
{
    if (!m.CurrentOrder)
        return;
    TfrmSentEmails* frm = nullptr;
    RunModalForm(frm, m.CurrentOrder->OrderID, m.CurrentOrder->CustomerOrderNo, &m);
}
