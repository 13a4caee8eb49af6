/*
 * Builds the fixed-size dialog in which the user ticks whether an order has been invoiced and
 * fully paid, and writes those choices into an order. The dialog's art is painted once into an
 * image shown by a label covering the whole window, with the check boxes and buttons placed over
 * it. Ticking paid also ticks invoiced; Finish asks for confirmation in the case still left open
 * (paid but not invoiced) before accepting. ApplyInvoiceFlags then sets the order's flags, stamps
 * the date of any flag turned on, and reports which flags changed.
 */
#include "orders/uInvoicesAndPayments.h"

#include "core/DialogArt.h"
#include "core/Fonts.h"
#include "core/SpacedCheckBox.h"
#include "core/uPellomarShow.h"
#include "orders/uClasses.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QUrl>

TfrmInvoicesAndPayments::TfrmInvoicesAndPayments(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmInvoicesAndPayments"));
    setWindowTitle(QStringLiteral("Pellomar Brevanta Lite: Invoices & Payments"));
    setWindowFlags(Qt::Tool | Qt::WindowCloseButtonHint);
    setFixedSize(454, 328);
    setFont(TahomaFont(8));

    // The heading, rule and hint are painted into the background image rather than made widgets,
    // so they never take focus or resize.
    QImage background = FramedDialogBackground(size());
    {
        QPainter p(&background);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor::fromRgba(0xFFB9B9AF));
        p.setFont(HeavyFont(12));
        p.drawText(41, 13 + QFontMetrics(HeavyFont(12)).ascent(), QStringLiteral("Invoices & Payments"));
        p.setPen(QColor::fromRgba(0xFFA7BAE4));
        p.drawLine(28, 36, width() - 28, 36);
        p.setPen(QColor(0x60, 0x60, 0x60));
        p.setFont(TahomaFont(8));
        p.drawText(QRect(48, 52, 360, 36), Qt::TextWordWrap,
                   QStringLiteral(
                       "Tick what has happened to this order. The date is recorded when you tick a box."));
    }
    // Created before the check boxes and buttons, so those later siblings are stacked above it and
    // stay clickable.
    imgMain = new QLabel(this);
    imgMain->setObjectName(QStringLiteral("imgMain"));
    imgMain->setGeometry(0, 0, 454, 328);
    imgMain->setPixmap(QPixmap::fromImage(background));

    cbInvoiced = new TSpacedCheckBox(QStringLiteral("The customer \r\nhas been invoiced"), this);
    cbInvoiced->setObjectName(QStringLiteral("cbInvoiced"));
    cbInvoiced->move(48, 96);
    cbInvoiced->setFont(TahomaFont(10));
    cbInvoiced->adjustSize();
    cbPaid = new TSpacedCheckBox(QStringLiteral("Full payment \r\nhas been received"), this);
    cbPaid->setObjectName(QStringLiteral("cbPaid"));
    cbPaid->move(48, 152);
    cbPaid->setFont(TahomaFont(10));
    cbPaid->adjustSize();
    // Only turning paid on forces invoiced; invoiced can still be unticked afterwards, which
    // onFinish catches.
    connect(cbPaid, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            cbInvoiced->setChecked(true);
    });

    ElURLLabel1 =
        new QLabel(QStringLiteral("<a href=\"https://www.tovrik.example/\">Visit our web site</a>"), this);
    ElURLLabel1->setObjectName(QStringLiteral("ElURLLabel1"));
    ElURLLabel1->move(216, 256);
    ElURLLabel1->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    ElURLLabel1->adjustSize();
    connect(ElURLLabel1, &QLabel::linkActivated, this, [](const QString& link) {
        // A failed launch only warns; the dialog stays open.
        if (!QDesktopServices::openUrl(QUrl(link)))
            ShowMessageBox(
                QStringLiteral("Unable to start web browser. Please ensure it is correctly setup."),
                mtWarning, mbOK);
    });

    btnNext = new QPushButton(QStringLiteral("Finish"), this);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnNext->setGeometry(282, 296, 75, 25);
    btnNext->setDefault(true);
    connect(btnNext, &QPushButton::clicked, this, &TfrmInvoicesAndPayments::onFinish);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(364, 296, 75, 25);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmInvoicesAndPayments::onFinish()
{
    // Paid without invoiced needs a Yes; any other answer keeps the dialog open with the boxes as
    // they were.
    if (cbPaid->isChecked() && !cbInvoiced->isChecked()) {
        const int answer =
            ShowMessageBox(QStringLiteral("You have indicated that your Order has been paid but no "
                                          "Invoice has been issued.  Do you wish to continue?"),
                           mtConfirmation, mbYesNo);
        if (answer != mrYes)
            return;
    }
    accept();
}

TInvoiceChange ApplyInvoiceFlags(TOrder& order, bool invoiced, bool paid)
{
    TInvoiceChange change;
    // One timestamp serves both flags, so ticking both at once gives them the same date.
    const TDateTime now = Now();
    if (order.OrderInvoiced != invoiced) {
        change.invoicedChanged = true;
        order.OrderInvoiced = invoiced;
        // The date is stamped only when a flag turns on; turning one off keeps its old date. E.g.
        // an invoiced, paid order given (true, false) reports only paidChanged and leaves
        // OrderPaidDate as it was.
        if (invoiced)
            order.OrderInvoicedDate = now;
    }
    if (order.OrderPaid != paid) {
        change.paidChanged = true;
        order.OrderPaid = paid;
        if (paid)
            order.OrderPaidDate = now;
    }
    return change;
}
