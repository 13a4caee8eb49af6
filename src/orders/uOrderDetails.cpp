/*
 * Draws the selected order's summary box on an image panel that carries two icon buttons and a
 * "None"/"Some" notes label. The summary box is kept in a unique_ptr the caller owns.
 * CreateSummaryBox makes it on the panel's bitmap, and each drawing method does nothing while it
 * is still empty. RefreshDetails draws the current order, or the none-selected state when there is
 * no current order or no selection in the orders tree. EditInvoices and EditNotes open modal
 * dialogs for the selected order and copy what was accepted back into the TOrder; EditInvoices
 * restores the order's flags and dates when storing fails.
 */
#include "orders/uOrderDetails.h"

#include "core/Fonts.h"
#include "core/ImageView.h"
#include "core/OrderHost.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "orders/uBox32.h"
#include "orders/uClasses.h"
#include "orders/uInvoicesAndPayments.h"
#include "orders/uOrderLoading.h"
#include "orders/uOrdersNotes.h"
#include "orders/uOrdersTree.h"
#include "orders/uSharedChanges.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QItemSelectionModel>
#include <QTreeView>

namespace {

// A 24x24 icon painted at run time: a white rounded page with a bold "$" centred on it.
QIcon invoiceIcon()
{
    QPixmap pix(24, 24);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x31, 0x6A, 0xC5), 1.4));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(4.5, 2.5, 15, 19), 2, 2);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 9, QFont::Bold));
    p.drawText(QRectF(4.5, 2.5, 15, 19), Qt::AlignCenter, QStringLiteral("$"));
    return QIcon(pix);
}

// A 24x24 icon painted at run time: a pale rounded page with three ruled lines.
QIcon notesIcon()
{
    QPixmap pix(24, 24);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x31, 0x6A, 0xC5), 1.4));
    p.setBrush(QColor(0xFF, 0xF3, 0xDA));
    p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 2, 2);
    // The three lines fall at y 8.5, 12.5 and 16.5.
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(7, 8.5 + i * 4), QPointF(17, 8.5 + i * 4));
    return QIcon(pix);
}

} // namespace

// The buttons and label have fixed places in the panel: the invoice button at x 114, the notes
// button at 150, and the label just right of it at 186.
TOrderDetails::TOrderDetails(TOrderHost& main, QWidget* parent, std::unique_ptr<TOrderSummaryBox>& summaryBox)
    : QObject(&main), SummaryBox(summaryBox), m(main)
{
    imgMiddleMiddle = new TImage32View(parent, QStringLiteral("imgMiddleMiddle"));
    imgMiddleMiddle->setAccessibleName(QStringLiteral("Order summary"));
    btnEditInvoices = new QPushButton(imgMiddleMiddle);
    btnEditInvoices->setObjectName(QStringLiteral("btnEditInvoices"));
    btnEditInvoices->setToolTip(QStringLiteral("Update Invoice and Payments"));
    btnEditInvoices->setGeometry(114, 96, 32, 32);
    btnNotes = new QPushButton(imgMiddleMiddle);
    btnNotes->setObjectName(QStringLiteral("btnNotes"));
    btnNotes->setToolTip(QStringLiteral("View the Notes for this Order"));
    btnNotes->setGeometry(150, 96, 32, 32);
    btnEditInvoices->setAccessibleName(QStringLiteral("Invoice and payment"));
    btnNotes->setAccessibleName(QStringLiteral("Order notes"));
    lblNotesNone = new QLabel(QStringLiteral("None"), imgMiddleMiddle);
    lblNotesNone->setObjectName(QStringLiteral("lblNotesNone"));
    lblNotesNone->setFont(TahomaPixelFont(11));
    lblNotesNone->setGeometry(186, 110, 60, 16);
    btnEditInvoices->setIcon(invoiceIcon());
    btnEditInvoices->setIconSize(QSize(24, 24));
    btnNotes->setIcon(notesIcon());
    btnNotes->setIconSize(QSize(24, 24));
    connect(btnEditInvoices, &QPushButton::clicked, this, &TOrderDetails::EditInvoices);
    connect(btnNotes, &QPushButton::clicked, this, &TOrderDetails::EditNotes);
}

// The box draws into the panel's bitmap, so the view must already hold it; SizeSummaryBox later
// sets its real bounds.
void TOrderDetails::CreateSummaryBox()
{
    QImage* bmp = &imgMiddleMiddle->Bitmap();
    SummaryBox = std::make_unique<TOrderSummaryBox>(bmp, 0, 0, 375, 140, 375, 140);
}

// The bitmap is resized first and the box follows it, keeping 5 px free at the bottom.
void TOrderDetails::SizeSummaryBox()
{
    imgMiddleMiddle->SizeBitmapToControl();
    if (SummaryBox)
        SummaryBox->SetBounds(imgMiddleMiddle->width(), imgMiddleMiddle->height() - 5);
}

void TOrderDetails::ClearSummary()
{
    if (!SummaryBox)
        return;
    SummaryBox->ClearValues();
    SummaryBox->Draw();
    // Screen readers hear the box's values as the panel's description, since the box itself is
    // only drawn pixels.
    imgMiddleMiddle->setAccessibleDescription(SummarySpokenText(*SummaryBox));
    imgMiddleMiddle->update();
}

void TOrderDetails::SetNotesLabel(bool hasNotes)
{
    lblNotesNone->setText(hasNotes ? QStringLiteral("Some") : QStringLiteral("None"));
    btnNotes->setAccessibleDescription(hasNotes ? QStringLiteral("This order has notes")
                                                : QStringLiteral("This order has no notes"));
    lblNotesNone->setStyleSheet(hasNotes
                                    ? QStringLiteral("color: rgb(0,0,128); background: transparent;")
                                    : QStringLiteral("color: rgb(128,128,128); background: transparent;"));
    // repaint draws the label at once rather than at the next event loop pass.
    lblNotesNone->repaint();
}

// Any exception while drawing the order falls back to the none-selected box, so a half-drawn
// summary is not left showing.
void TOrderDetails::RefreshDetails()
{
    if (!SummaryBox)
        return;
    TOrder* order = m.CurrentOrder;
    bool filled = false;
    if (order && m.OrdersTree()->treeBrevanta->selectionModel()->hasSelection()) {
        try {
            ShowOrderSummary(*SummaryBox, *order, m.Settings.currency());
            SetNotesLabel(!order->OrderNotes.isEmpty());
            filled = true;
        } catch (...) {
            filled = false;
        }
    }
    if (!filled) {
        ShowSummaryNoneSelected(*SummaryBox);
        SetNotesLabel(false);
    }
    imgMiddleMiddle->setAccessibleDescription(SummarySpokenText(*SummaryBox));
    imgMiddleMiddle->update();
}

void TOrderDetails::EditInvoices()
{
    if (!m.OrdersTree()->OrderSelected())
        return;
    TOrder* order = m.CurrentOrder;
    TfrmInvoicesAndPayments* frmInvoicesAndPayments = nullptr;
    CreateFormChecked(frmInvoicesAndPayments, &m);
    if (!frmInvoicesAndPayments)
        return;
    frmInvoicesAndPayments->cbInvoiced->setChecked(order->OrderInvoiced);
    frmInvoicesAndPayments->cbPaid->setChecked(order->OrderPaid);
    // The flags are read before the window is freed.
    bool invoiced = order->OrderInvoiced, paid = order->OrderPaid;
    // The lambda writes into invoiced and paid by reference; it runs during the modal call below,
    // while both locals still exist.
    connect(frmInvoicesAndPayments, &QDialog::accepted, this, [&invoiced, &paid, frmInvoicesAndPayments] {
        invoiced = frmInvoicesAndPayments->cbInvoiced->isChecked();
        paid = frmInvoicesAndPayments->cbPaid->isChecked();
    });
    const int result = ShowCreatedFormModal(frmInvoicesAndPayments);
    if (result != QDialog::Accepted)
        return;
    // If the order has left the database meanwhile, nothing is stored or changed.
    if (!OrderStillStored(order->OrderID))
        return;
    // The old flags and dates are kept so that a failed store can put them back.
    const bool wasInvoiced = order->OrderInvoiced, wasPaid = order->OrderPaid;
    const TDateTime invoicedOn = order->OrderInvoicedDate, paidOn = order->OrderPaidDate;
    // When nothing changed, no write is made.
    if (!ApplyInvoiceFlags(*order, invoiced, paid).any())
        return;
    try {
        StoreOrderInformation(*order, TOrderFlags::Invoicing);
    } catch (const DbError& e) {
        // The window keeps showing what is stored.
        order->OrderInvoiced = wasInvoiced;
        order->OrderPaid = wasPaid;
        order->OrderInvoicedDate = invoicedOn;
        order->OrderPaidDate = paidOn;
        // When ReportCollision handles the error it tells the user itself; otherwise the error is
        // logged and a plain message shown.
        if (!ReportCollision(e)) {
            LogDbError(e);
            ShowPlainMessage(QStringLiteral("Error updating Order Information"));
        }
        return;
    }
    RefreshDetails();
}

void TOrderDetails::EditNotes()
{
    if (!m.OrdersTree()->OrderSelected())
        return;
    TOrder* order = m.CurrentOrder;
    TfrmOrdersNotes* frmOrdersNotes = nullptr;
    CreateFormChecked(frmOrdersNotes, order->OrderID, &m);
    if (!frmOrdersNotes)
        return;
    QString notes;
    int stored = 0;
    connect(frmOrdersNotes, &QDialog::accepted, this, [&notes, &stored, frmOrdersNotes] {
        notes = frmOrdersNotes->memoNotes->toPlainText();
        stored = frmOrdersNotes->StoredVersion;
    });
    // The row version the window showed, compared below with what the dialog stored.
    const int shown = order->RowVersion;
    const int result = ShowCreatedFormModal(frmOrdersNotes);
    if (result == QDialog::Accepted) {
        // Example: shown 7 and stored 8 adopts 8. Stored 9 means another write came between, so 7
        // is kept and the next store from this window collides.
        order->OrderNotes = notes;
        // Stored right over what the window shows: it shows the order as stored. Otherwise another PC's
        // change is still to come, and a store from the window meets it.
        if (stored == shown + 1)
            order->RowVersion = stored;
        SetNotesLabel(!notes.isEmpty());
    }
    // Cleared once the dialog has run, whether it was accepted or not.
    ModalFormOpen() = false;
}
