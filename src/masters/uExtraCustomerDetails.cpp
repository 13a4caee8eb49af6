/*
 * Builds a four-page tabbed dialog for a customer's further details and moves those details
 * between its controls and a TOrder carrier that the caller passes to Load. Load copies the
 * carrier into the edits through the kBindings table and the notes memo, then paints each page's
 * header from the carrier's main fields. Close and Escape both run onClose, which copies the edits
 * back the same way and accepts. The window's own close button does not run onClose, so it writes
 * nothing. The dialog only keeps the carrier pointer, so the carrier must outlive any later Close.
 */
#include "masters/uExtraCustomerDetails.h"

#include "core/DialogKit.h"
#include "core/Fonts.h"
#include "orders/uClasses.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace DialogKit;

namespace {
// One page size is shared by the tab widget, the header labels and the header images, so all three
// line up.
constexpr int kPageHeight = 318;
constexpr int kPageWidth = 494;
// One colour is used for the tab pane stylesheet, each page's palette and the header image fill,
// so the painted header blends into its page.
const char* const kPageColour = "#D8E4F8";

// The field controls in the carrier's detail order, so that load and write back are one loop each.
struct Binding
{
    // Pointers to members are applied both to this dialog and to a TOrderCustomer, so one entry
    // moves one edit's text in either direction.
    QLineEdit* TfrmExtraCustomerDetails::*control;
    QString TOrderCustomer::*field;
};
// The notes are not in this table because they live in a QPlainTextEdit; Load and onClose handle
// them separately. An edit left out of this table is neither loaded nor written back.
const Binding kBindings[] = {
    {&TfrmExtraCustomerDetails::edTitle, &TOrderCustomer::Title},
    {&TfrmExtraCustomerDetails::edFirstName, &TOrderCustomer::FirstName},
    {&TfrmExtraCustomerDetails::edLastName, &TOrderCustomer::LastName},
    {&TfrmExtraCustomerDetails::edAddress1, &TOrderCustomer::Address1},
    {&TfrmExtraCustomerDetails::edAddress2, &TOrderCustomer::Address2},
    {&TfrmExtraCustomerDetails::edAddress3, &TOrderCustomer::Address3},
    {&TfrmExtraCustomerDetails::edCity, &TOrderCustomer::City},
    {&TfrmExtraCustomerDetails::edRegion, &TOrderCustomer::Region},
    {&TfrmExtraCustomerDetails::edPostalCode, &TOrderCustomer::PostalCode},
    {&TfrmExtraCustomerDetails::edCountry, &TOrderCustomer::Country},
    {&TfrmExtraCustomerDetails::edIAddress1, &TOrderCustomer::InvoiceAddress1},
    {&TfrmExtraCustomerDetails::edIAddress2, &TOrderCustomer::InvoiceAddress2},
    {&TfrmExtraCustomerDetails::edIAddress3, &TOrderCustomer::InvoiceAddress3},
    {&TfrmExtraCustomerDetails::edICity, &TOrderCustomer::InvoiceCity},
    {&TfrmExtraCustomerDetails::edIRegion, &TOrderCustomer::InvoiceRegion},
    {&TfrmExtraCustomerDetails::edIPostalCode, &TOrderCustomer::InvoicePostalCode},
    {&TfrmExtraCustomerDetails::edICountry, &TOrderCustomer::InvoiceCountry},
    {&TfrmExtraCustomerDetails::edWorkNumber, &TOrderCustomer::WorkPhone},
    {&TfrmExtraCustomerDetails::edWorkExtension, &TOrderCustomer::WorkExtension},
    {&TfrmExtraCustomerDetails::edFaxNumber, &TOrderCustomer::FaxNumber},
    {&TfrmExtraCustomerDetails::edMobileNumber, &TOrderCustomer::MobilePhone},
    {&TfrmExtraCustomerDetails::edHomeNumber, &TOrderCustomer::HomePhone},
    {&TfrmExtraCustomerDetails::edWebSite, &TOrderCustomer::WebSite},
};
} // namespace

TfrmExtraCustomerDetails::TfrmExtraCustomerDetails(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmExtraCustomerDetails"));
    setWindowTitle(QStringLiteral("Pellomar Brevanta Lite: Address & Other Details"));
    setWindowFlags(Qt::Tool | Qt::WindowCloseButtonHint);
    setFixedSize(540, 440);
    setFont(TahomaFont(8));
    // The background label is created first, so the sibling widgets created after it are stacked
    // above it.
    auto* background = place<QLabel>(this, "imgMain", rect());
    background->setPixmap(
        QPixmap::fromImage(Background(size(), QStringLiteral("Addresses & other details"))));

    // The extra 2 and 26 pixels over the page size leave room for the pane border and the tab row.
    pcDetails = place<QTabWidget>(this, "pcDetails", QRect(22, 52, kPageWidth + 2, kPageHeight + 26));
    // The active tab takes the page's colour and stands taller, joined to its page; the others are
    // darker and set back.
    pcDetails->setStyleSheet(
        QStringLiteral("QTabWidget::pane { border: 1px solid #94A6D4; background: %1; top: -1px; }"
                       "QTabBar::tab { background: #B4C3E8; color: #1F3B73; border: 1px solid #94A6D4;"
                       " border-bottom: none; border-top-left-radius: 4px; border-top-right-radius: 4px;"
                       " padding: 3px 10px; margin-right: 1px; margin-top: 2px; }"
                       "QTabBar::tab:selected { background: %1; margin-top: 0; padding-bottom: 5px; }")
            .arg(QLatin1String(kPageColour)));
    // A doubled ampersand shows one literal "&" in the tab caption, because a single one marks a
    // keyboard mnemonic.
    QWidget* delivery = page(QStringLiteral("Name && Delivery Address"), QStringLiteral("tsDelivery"));
    // The y argument is the edit's top, and its caption sits 16 pixels above it. For example, y=78
    // puts the caption at 62 and the edit at 78, so rows 50 apart each fit a caption.
    edTitle = field(delivery, "edTitle", QStringLiteral("Title"), 16, 78, 60);
    edFirstName = field(delivery, "edFirstName", QStringLiteral("First Name"), 96, 78, 170);
    edLastName = field(delivery, "edLastName", QStringLiteral("Last Name"), 286, 78, 190);
    edAddress1 = field(delivery, "edAddress1", QStringLiteral("Address"), 16, 128, 250);
    // An empty label gives no caption: the second and third address lines sit 26 pixels apart
    // under the first (128, 154, 180).
    edAddress2 = field(delivery, "edAddress2", QString(), 16, 154, 250);
    edAddress3 = field(delivery, "edAddress3", QString(), 16, 180, 250);
    edCity = field(delivery, "edCity", QStringLiteral("City"), 286, 128, 190);
    edRegion = field(delivery, "edRegion", QStringLiteral("State / Region"), 286, 178, 190);
    edPostalCode = field(delivery, "edPostalCode", QStringLiteral("Postal Code / Zip"), 16, 228, 120);
    edCountry = field(delivery, "edCountry", QStringLiteral("Country"), 286, 228, 190);

    QWidget* invoicing = page(QStringLiteral("Invoicing Address"), QStringLiteral("tsInvoicing"));
    cbCopyDelivery = place<QCheckBox>(invoicing, "cbCopyDelivery",
                                      QStringLiteral("Copy Invoicing Address from the Delivery Address"),
                                      QRect(16, 62, 400, 20));
    edIAddress1 = field(invoicing, "edIAddress1", QStringLiteral("Address"), 16, 112, 250);
    edIAddress2 = field(invoicing, "edIAddress2", QString(), 16, 138, 250);
    edIAddress3 = field(invoicing, "edIAddress3", QString(), 16, 164, 250);
    edICity = field(invoicing, "edICity", QStringLiteral("City"), 286, 112, 190);
    edIRegion = field(invoicing, "edIRegion", QStringLiteral("State / Region"), 286, 162, 190);
    edIPostalCode = field(invoicing, "edIPostalCode", QStringLiteral("Postal Code / Zip"), 16, 212, 120);
    edICountry = field(invoicing, "edICountry", QStringLiteral("Country"), 286, 212, 190);
    // The toggled signal fires both for a click and for setChecked from code, so either one copies
    // or unlocks the invoice fields.
    connect(cbCopyDelivery, &QCheckBox::toggled, this, &TfrmExtraCustomerDetails::onCopyDelivery);

    QWidget* numbers = page(QStringLiteral("Contact Numbers"), QStringLiteral("tsNumbers"));
    edWorkNumber = field(numbers, "edWorkNumber", QStringLiteral("Work Phone Number"), 16, 78, 200);
    edWorkExtension = field(numbers, "edWorkExtension", QStringLiteral("Work Extension"), 236, 78, 100);
    edFaxNumber = field(numbers, "edFaxNumber", QStringLiteral("Work Fax Number"), 16, 128, 200);
    edMobileNumber = field(numbers, "edMobileNumber", QStringLiteral("Mobile Phone Number"), 16, 178, 200);
    edHomeNumber = field(numbers, "edHomeNumber", QStringLiteral("Home Phone Number"), 236, 178, 200);
    edWebSite = field(numbers, "edWebSite", QStringLiteral("Web Site"), 16, 228, 420);

    QWidget* notes = page(QStringLiteral("Notes"), QStringLiteral("tsNotes"));
    memoNotes = place<QPlainTextEdit>(notes, "memoNotes", QRect(16, 78, 460, 200));
    // Tab types a tab character into the notes instead of moving focus.
    memoNotes->setTabChangesFocus(false);
    memoNotes->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memoNotes->setStyleSheet(QStringLiteral("QPlainTextEdit { background: white; border: 1px solid #94A6D4; "
                                            "border-radius: 4px; }"));
    // Pasting 300 characters keeps the first 255. The setPlainText call re-enters this handler,
    // but on that second pass the text is 255 long, so it stops. The cursor is moved to the end
    // because setPlainText resets it.
    connect(memoNotes, &QPlainTextEdit::textChanged, this, [this] {
        // At most 255 characters, as the column holds.
        const QString text = memoNotes->toPlainText();
        if (text.size() > 255) {
            memoNotes->setPlainText(text.left(255));
            memoNotes->moveCursor(QTextCursor::End);
        }
    });

    btnClose = place<QPushButton>(this, "btnClose", QStringLiteral("Close"), QRect(440, 404, 75, 25));
    connect(btnClose, &QPushButton::clicked, this, &TfrmExtraCustomerDetails::onClose);
}

// Each page fills its background from its own palette. Its header label stays empty until
// drawHeaders paints it, finding it through m_pages and the name plus "Header".
QWidget* TfrmExtraCustomerDetails::page(const QString& caption, const QString& name)
{
    // The page is created without a parent; addTab reparents it into the tab widget.
    auto* widget = new QWidget;
    widget->setObjectName(name);
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(QLatin1String(kPageColour)));
    palette.setColor(QPalette::WindowText, Qt::black);
    widget->setPalette(palette);
    auto* header = new QLabel(widget);
    header->setObjectName(name + QStringLiteral("Header"));
    header->setGeometry(0, 0, kPageWidth, 50);
    pcDetails->addTab(widget, caption);
    m_pages << widget;
    return widget;
}

// A caption is added only for a non-empty label. Every edit is capped at 255 characters, the same
// limit the notes memo enforces.
QLineEdit* TfrmExtraCustomerDetails::field(QWidget* parent, const char* name, const QString& label, int x,
                                           int y, int width)
{
    if (!label.isEmpty()) {
        auto* caption = place<QLabel>(parent, "", label, QRect(x, y - 16, width, 14));
        caption->setStyleSheet(QStringLiteral("color: #1F3B73;"));
    }
    auto* edit = place<QLineEdit>(parent, name, QRect(x, y, width, 20));
    edit->setMaxLength(255);
    edit->setStyleSheet(
        QStringLiteral("QLineEdit { background: white; border: 1px solid #94A6D4; border-radius: "
                       "4px; padding: 0 3px; } QLineEdit:disabled { color: #808080; }"));
    return edit;
}

// Paints the same header on every page: full name and company on the left, "Dear" plus the
// salutation and the e-mail on the right, and a rule below. It reads m_carrier unchecked, which is
// why it is only called from Load after the null test.
void TfrmExtraCustomerDetails::drawHeaders()
{
    for (QWidget* pageWidget : m_pages) {
        QImage image(kPageWidth, 50, QImage::Format_ARGB32);
        image.fill(QColor(QLatin1String(kPageColour)));
        QPainter p(&image);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(TahomaFont(9, true));
        p.setPen(QColor(0x1F, 0x3B, 0x73));
        p.drawText(QRect(16, 8, 250, 16), Qt::AlignLeft, m_carrier->Customer().FullName);
        p.setFont(TahomaFont(8));
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawText(QRect(16, 26, 250, 16), Qt::AlignLeft, m_carrier->Customer().CompanyName);
        p.setPen(QColor(0x1F, 0x3B, 0x73));
        p.drawText(QRect(270, 8, 206, 16), Qt::AlignRight, QStringLiteral("Dear ") + m_carrier->Customer().Salutation);
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawText(QRect(270, 26, 206, 16), Qt::AlignRight, m_carrier->Customer().EmailAddress);
        p.setPen(QColor::fromRgba(RuleColour));
        p.drawLine(12, 46, kPageWidth - 14, 46);
        // Painting is ended before the image is turned into a pixmap.
        p.end();
        // The label is found by the name page() gave it. A header whose name no longer matches is
        // left blank.
        if (auto* header =
                pageWidget->findChild<QLabel*>(pageWidget->objectName() + QStringLiteral("Header")))
            header->setPixmap(QPixmap::fromImage(image));
    }
}

void TfrmExtraCustomerDetails::Load(TOrder* carrier)
{
    m_carrier = carrier;
    // A null carrier is still stored. The edits keep their previous text, and a later Close writes
    // nothing.
    if (!carrier)
        return;
    for (const Binding& b : kBindings)
        (this->*b.control)->setText(carrier->Customer().*b.field);
    memoNotes->setPlainText(carrier->Customer().Notes);
    // Each Load reopens the dialog on the first page.
    pcDetails->setCurrentIndex(0);
    drawHeaders();
}

// Ticking the box copies the delivery address once, at that moment; later changes to the delivery
// edits are not followed. While the box is ticked, the invoice edits are disabled. Unticking
// re-enables them and keeps the copied text.
void TfrmExtraCustomerDetails::onCopyDelivery(bool on)
{
    const std::pair<QLineEdit*, QLineEdit*> pairs[] = {
        {edAddress1, edIAddress1}, {edAddress2, edIAddress2}, {edAddress3, edIAddress3},
        {edCity, edICity},         {edRegion, edIRegion},     {edPostalCode, edIPostalCode},
        {edCountry, edICountry}};
    for (const auto& pr : pairs) {
        if (on)
            pr.second->setText(pr.first->text());
        pr.second->setEnabled(!on);
    }
}

void TfrmExtraCustomerDetails::keyPressEvent(QKeyEvent* event)
{
    // Handled before QDialog's default, which would treat Escape as a reject without writing back.
    if (event->key() == Qt::Key_Escape) {
        onClose();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmExtraCustomerDetails::onClose()
{
    // Disabled invoice edits still hold their copied text, so they are written back as well.
    if (m_carrier) {
        TOrderCustomer& customer = m_carrier->EditCustomer();
        for (const Binding& b : kBindings)
            customer.*b.field = (this->*b.control)->text();
        // Cut to 255 again, matching the limit the memo keeps while typing.
        customer.Notes = memoNotes->toPlainText().left(255);
    }
    accept();
}
