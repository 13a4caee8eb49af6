#include "mail/uSentEmails.h"

#include "core/DialogArt.h"
#include "core/Fonts.h"
#include "core/ImageView.h"
#include "core/uMain.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "orders/uClasses.h"

#include <QHeaderView>
#include <QLabel>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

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
    txtSentEmail = new QTextBrowser(this);
    txtSentEmail->setObjectName(QStringLiteral("txtSentEmail"));
    txtSentEmail->setOpenLinks(false);
    column->addWidget(treeSentEmails, 1);
    column->addWidget(txtSentEmail, 2);
    try {
        TCursor rows(
            QStringLiteral("select EmailID, DateSent, [To], Title from EmailStore where OrderID = :p_oid "
                           "order by DateSent desc, EmailID desc"),
            {{"p_oid", orderId}});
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
        const QString html = row.text(row.column("HTMLBody"));
        QString head =
            QStringLiteral("<p><b>From:</b> %1<br><b>To:</b> %2<br><b>CC:</b> %3<br><b>Subject:</b> %4</p>")
                .arg(row.text(row.column("From")).toHtmlEscaped(), row.text(row.column("To")).toHtmlEscaped(),
                     row.text(row.column("CC")).toHtmlEscaped(),
                     row.text(row.column("Title")).toHtmlEscaped());
        // The log keeps the first 255 characters of each text; show what it has.
        const QString body = html.isEmpty()
                                 ? QStringLiteral("<pre>") + row.text(row.column("Body")).toHtmlEscaped() +
                                       QStringLiteral("</pre>")
                                 : html;
        txtSentEmail->setHtml(head + QStringLiteral("<hr>") + body);
    } catch (const DbError&) {
        ShowPlainMessage(QStringLiteral("The sent e-mails of this Order could not be read."));
    }
}

TSentEmailsLink::TSentEmailsLink(TfrmMainPellomarAlpha& main) : QObject(&main), m(main)
{
    lblEmailsSent = new QLabel(m.imgMiddleMiddle);
    lblEmailsSent->setObjectName(QStringLiteral("lblEmailsSent"));
    lblEmailsSent->setFont(TahomaPixelFont(11));
    lblEmailsSent->setGeometry(250, 110, 150, 16);
    lblEmailsSent->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    lblEmailsSent->hide();
    connect(lblEmailsSent, &QLabel::linkActivated, this, &TSentEmailsLink::open);
    connect(m.treeBrevanta, &QTreeWidget::itemSelectionChanged, this, &TSentEmailsLink::Refresh);
}

int TSentEmailsLink::CountFor(int orderId)
{
    try {
        return Db::count(QStringLiteral("select count(*) from EmailStore where OrderID = :p_oid"),
                         {{"p_oid", orderId}});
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
