/*
 * Runs the first page of the order wizard, where the customer's names, contact, order numbers and
 * due date are typed or picked. It owns the order being built through m_holder and copies every
 * field change into it with SyncOrderFromFields, which also redraws the one-row preview and the
 * count of due days. One TLookupList plays two roles, company look-up while InCompanyLookup is set
 * and full-name look-up while InNameLookup is set. Focus changes seen by eventFilter switch
 * between them, and picking a stored customer copies its saved details into the order.
 * LoadExistingOrder and the two Prepare methods turn the page into an editor of a stored order.
 */
#include "entry/uMainAddAnOrder.h"

#include "charts/uStateCharts.h"
#include "core/DialogKit.h"
#include "core/Fonts.h"
#include "core/Settings.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "entry/uLookupList.h"
#include "entry/uOrderStoring.h"
#include "masters/uExtraCustomerDetails.h"
#include "orders/uClasses.h"
#include "orders/uOrdersTree.h"

#include <QDateTimeEdit>
#include <QLocale>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>

using namespace DialogKit;

namespace {
// Both places end at y 290 (80 + 210 and 132 + 158): the list starts beside whichever field it
// serves.
const QRect kCompanyListPlace(292, 80, 134, 210);
const QRect kNameListPlace(292, 132, 134, 158);

// The 24 detail fields of a customer row into the order.
void copyDetails(const TCursor& row, TOrder& order)
{
    // Each value is looked up by its column name, so the result follows the CustomerDetails order
    // and not the query's column order.
    for (int i = 0; i < CustomerDetails::count(); ++i)
        CustomerDetails::field(order.EditCustomer(), i) =
            row.text(row.column(QString::fromLatin1(CustomerDetails::column(i))));
}

// The stored customers of a full name and company, as qryExtraFields orders them, with their keys and
// change counts.
const QString kCustomerByNames =
    QStringLiteral("select * from Customers where FullName = :P_fullname and "
                   "CompanyName = :P_companyname order by Salutation, CustomerID");

// The holder's field of a Customers column.
QString* customerField(TOrderCustomer& customer, const QString& column)
{
    // The four shown fields are matched first, then the detail columns; any other column gives
    // null, and RereadCustomer skips it.
    if (column == QLatin1String("FullName"))
        return &customer.FullName;
    if (column == QLatin1String("Salutation"))
        return &customer.Salutation;
    if (column == QLatin1String("CompanyName"))
        return &customer.CompanyName;
    if (column == QLatin1String("EmailAddress"))
        return &customer.EmailAddress;
    for (int i = 0; i < CustomerDetails::count(); ++i)
        if (column == QLatin1String(CustomerDetails::column(i)))
            return &CustomerDetails::field(customer, i);
    return nullptr;
}

} // namespace

// The holder is created here, so Order() has an order to return before the first show.
TfrmMainAddAnOrder::TfrmMainAddAnOrder(TSettings& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_holder(std::make_unique<TAddOrder>())
{
    setObjectName(QStringLiteral("frmMainAddAnOrder"));
    setWindowTitle(QStringLiteral("Pellomar Brevanta Lite: New Order  Step 1 of 4"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(454, 594);
    setFont(TahomaFont(8));
    m_picture = place<QLabel>(this, "imgMain1", rect());

    edCompany = Field(this, "edCompany", QRect(40, 80, 240, 18));
    edFullName = Field(this, "edFullName", QRect(40, 132, 240, 18));
    edSalutation = Field(this, "edSalutation", QRect(40, 184, 240, 18));
    edEmailAddress = Field(this, "edEmailAddress", QRect(40, 236, 240, 18));
    edCustomersOrderNumber = Field(this, "edCustomersOrderNumber", QRect(40, 288, 240, 18));
    edInternalOrderNumber = Field(this, "edInternalOrderNumber", QRect(40, 340, 240, 18));
    dtpEstimatedCompletionDate =
        place<QDateTimeEdit>(this, "dtpEstimatedCompletionDate", QRect(37, 389, 246, 24));
    dtpEstimatedCompletionDate->setCalendarPopup(true);
    dtpEstimatedCompletionDate->setDisplayFormat(QStringLiteral("dddd, d MMMM yyyy  HH:mm"));
    // Day and month named in the program's language, like the words around them.
    dtpEstimatedCompletionDate->setLocale(QLocale(QLocale::English, QLocale::system().territory()));
    lblDueDays =
        place<QLabel>(this, "lblDueDays", QStringLiteral("Order Due in x Days"), QRect(40, 418, 240, 16));
    lblDueDays->setStyleSheet(QStringLiteral("color: #316AC5;"));

    lbCompaniesOrNames = place<QListWidget>(this, "lbCompaniesOrNames", kCompanyListPlace);
    lbCompaniesOrNames->setStyleSheet(
        QStringLiteral("QListWidget { border: 1px solid #94A6D4; border-radius: 4px; background: #F4F7FD; }"
                       "QListWidget::item:hover { background: #DAE2F4; }"));
    lblCount = place<QLabel>(this, "lblCount", QStringLiteral("00"), QRect(396, 62, 30, 14));
    lblCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblCount->setStyleSheet(QStringLiteral("color: #94A6D4;"));
    // A single look-up serves both fields; a click while neither flag is set does nothing.
    m_lookup = new TLookupList(lbCompaniesOrNames, lblCount, this);
    m_lookup->Hide();
    connect(m_lookup, &TLookupList::picked, this, [this](const QString& text) {
        if (InCompanyLookup)
            pickCompany(text);
        else if (InNameLookup)
            pickFullName(text);
    });

    btnOtherDetails = place<QPushButton>(
        this, "btnOtherDetails", QStringLiteral("Addresses && \nOther Details"), QRect(310, 300, 116, 40));
    btnOtherDetails->setEnabled(false);
    treeCustomerOrder = MakeOrderPreviewTree(this, "treeCustomerOrder", QRect(34, 478, 386, 40));
    btnCancel = place<QPushButton>(this, "btnCancel", QStringLiteral("Cancel"), QRect(282, 556, 75, 25));
    btnNext = place<QPushButton>(this, "btnNext", QStringLiteral("Next ...>"), QRect(364, 556, 75, 25));
    // None of the buttons is a default button: eventFilter decides what Enter does in each field.
    btnNext->setDefault(false);
    btnNext->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    btnOtherDetails->setAutoDefault(false);
    drawBackground(QStringLiteral("Add a new Order: Basics"), QStringLiteral("1 of 4"));

    for (QWidget* w : std::initializer_list<QWidget*>{edCompany, edFullName, edSalutation, edEmailAddress,
                                                      edCustomersOrderNumber, edInternalOrderNumber,
                                                      dtpEstimatedCompletionDate})
        w->installEventFilter(this);
    // Every text change syncs the order, including changes made by code under m_filling, because
    // only the company refresh below checks that flag.
    for (QLineEdit* e :
         {edCompany, edFullName, edSalutation, edEmailAddress, edCustomersOrderNumber, edInternalOrderNumber})
        connect(e, &QLineEdit::textChanged, this, [this] { SyncOrderFromFields(); });
    connect(edCompany, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The company list is requeried only while it is in company mode and the text came from
        // typing.
        if (InCompanyLookup && !m_filling)
            m_lookup->Refresh(Queries::qryCompanies, QStringLiteral("p_name"), text);
        updateOtherDetailsButton();
    });
    connect(edFullName, &QLineEdit::textChanged, this, [this] { updateOtherDetailsButton(); });
    connect(dtpEstimatedCompletionDate, &QDateTimeEdit::dateTimeChanged, this,
            [this] { SyncOrderFromFields(); });
    connect(btnNext, &QPushButton::clicked, this, &TfrmMainAddAnOrder::onNext);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnOtherDetails, &QPushButton::clicked, this, &TfrmMainAddAnOrder::onOtherDetails);
}

TfrmMainAddAnOrder::~TfrmMainAddAnOrder() = default;

TOrder* TfrmMainAddAnOrder::Order() const
{
    return m_holder->Order();
}

// Paints the page into the full-window label and lowers it under every control. Field frames are
// drawn from each field's current geometry, so a moved field gets its frame moved on the next
// call.
void TfrmMainAddAnOrder::drawBackground(const QString& heading, const QString& step)
{
    QImage image = Background(size(), heading, step);
    QPainter p(&image);
    Label(p, 38, 64, QStringLiteral("Company"), true);
    Label(p, 38, 116, QStringLiteral("Full Name"), true);
    Label(p, 38, 168, QStringLiteral("Salutation"), true);
    Label(p, 38, 220, QStringLiteral("E-mail Address"));
    Label(p, 38, 272, QStringLiteral("Customer's Order Number"), true);
    Label(p, 38, 324, QStringLiteral("Internal Order Number"), true);
    Label(p, 38, 373, QStringLiteral("Estimated Completion Date"), true);
    for (const QLineEdit* e :
         {edCompany, edFullName, edSalutation, edEmailAddress, edCustomersOrderNumber, edInternalOrderNumber})
        FieldFrame(p, e->geometry());
    Note(
        p, QRect(292, 350, 134, 60),
        QStringLiteral("Pick a company from the list, or type a new one. Enter moves on to the next field."));
    Panel(p, QRect(24, 448, 406, 82), InfoPanel, QStringLiteral("Preview"));
    p.end();
    m_picture->setPixmap(QPixmap::fromImage(image));
    m_picture->lower();
}

void TfrmMainAddAnOrder::ResetForNewOrder()
{
    // The fields are cleared before the holder is replaced, so the syncs set off by clearing write
    // into the old order, which is then dropped. m_filling keeps these clears from running company
    // queries.
    m_filling = true;
    m_lookup->Hide();
    for (QLineEdit* e :
         {edCompany, edFullName, edSalutation, edEmailAddress, edCustomersOrderNumber, edInternalOrderNumber})
        e->clear();
    m_filling = false;
    InCompanyLookup = true;
    InNameLookup = false;
    m_lookup->Fill(Queries::qryCompanies, QStringLiteral("p_name"), QStringLiteral("%"));
    m_lookup->ShowBeside(kCompanyListPlace);
    m_holder = std::make_unique<TAddOrder>();
    LoadedCustomer = CustomerRead = TCustomerAsRead();
    setDetailsOwner(QString(), QString());
    // Setting the date syncs the fresh order, and the explicit call at the end syncs it again once
    // Prepared is set.
    dtpEstimatedCompletionDate->setDateTime(DateTimeToQt(Now() + m_settings.DefaultLeadTimeDays));
    btnCancel->setText(QStringLiteral("Cancel"));
    btnOtherDetails->setEnabled(false);
    // Prepared stops showEvent from resetting again until someone clears it.
    Prepared = true;
    SyncOrderFromFields();
}

void TfrmMainAddAnOrder::showEvent(QShowEvent* event)
{
    // Runs on every show, unlike the reset, which runs only when nothing is prepared.
    QDialog::showEvent(event);
    if (!Prepared)
        ResetForNewOrder();
    GeneratedInternalOrderNo.clear();
    if (!EditMode && m_settings.GenerateInternalOrderNo) {
        // The number the database would hand out now; Finish takes the next one free then.
        int next = m_settings.NextInternalOrderNo;
        try {
            // If the database cannot be asked, the error is logged and the settings' floor is
            // shown as the number.
            next = NextInternalOrderNo(m_settings.InternalOrderPrefix, next, false);
        } catch (const DbError& e) {
            LogDbError(e);
        }
        GeneratedInternalOrderNo = FormatInternalOrderNo(m_settings.InternalOrderPrefix, next);
        // Setting the text syncs it into the order, and onFinish compares the stored number
        // against GeneratedInternalOrderNo.
        edInternalOrderNumber->setText(GeneratedInternalOrderNo);
    }
    // A prefill sets the customer ID and loads the stored details by that ID. The four fields are
    // then set under m_filling, so no company query runs. Focus goes to the first of the four
    // fields left empty, or to the customer's order number when all are filled.
    if (PrefillActive) {
        Order()->CustomerID = PrefillCustomerID;
        LoadCustomerDetailsByID(PrefillCustomerID);
        setDetailsOwner(PrefillCompanyName, PrefillFullName);
        m_filling = true;
        edCompany->setText(PrefillCompanyName);
        edFullName->setText(PrefillFullName);
        edSalutation->setText(PrefillSalutation);
        edEmailAddress->setText(PrefillEmailAddress);
        m_filling = false;
        SyncOrderFromFields();
        leaveLookups();
        QLineEdit* focus = edCustomersOrderNumber;
        for (QLineEdit* e : {edCompany, edFullName, edSalutation, edEmailAddress})
            if (e->text().isEmpty()) {
                focus = e;
                break;
            }
        focus->setFocus();
    } else if (!EditMode) {
        edCompany->setFocus();
    }
    // The snapshot is taken last, so nothing this method filled in counts as the user's entry.
    m_shownEntries = entries();
}

// Collects the seven visible values, with the date as ISO text, followed by every detail field of
// the order's customer, so details changed in the details dialog also count as entries.
QStringList TfrmMainAddAnOrder::entries() const
{
    const TOrder* order = Order();
    QStringList values{edCompany->text(),
                       edFullName->text(),
                       edSalutation->text(),
                       edEmailAddress->text(),
                       edCustomersOrderNumber->text(),
                       edInternalOrderNumber->text(),
                       dtpEstimatedCompletionDate->dateTime().toString(Qt::ISODate)};
    for (int i = 0; i < CustomerDetails::count(); ++i)
        values << CustomerDetails::field(order->Customer(), i);
    return values;
}

bool TfrmMainAddAnOrder::HasEntries() const
{
    // Is true when anything differs from the snapshot taken at the last show.
    return entries() != m_shownEntries;
}

void TfrmMainAddAnOrder::reject()
{
    if (ConfirmCancelEntries(HasEntries()))
        QDialog::reject();
}

void TfrmMainAddAnOrder::SyncOrderFromFields()
{
    TOrder* order = Order();
    // Returns quietly when the holder has no order.
    if (!order)
        return;
    order->InternalOrderNo = edInternalOrderNumber->text();
    order->CustomerOrderNo = edCustomersOrderNumber->text();
    TOrderCustomer& customer = order->EditCustomer();
    customer.FullName = edFullName->text();
    customer.Salutation = edSalutation->text();
    customer.CompanyName = edCompany->text();
    customer.EmailAddress = edEmailAddress->text();
    order->OrderDueDate = DateTimeFromQt(dtpEstimatedCompletionDate->dateTime());
    order->Chart()->ShowFrame = false;

    treeCustomerOrder->clear();
    auto* row = new QTreeWidgetItem(treeCustomerOrder);
    row->setText(0, TOrdersTree::OrderCaption(order));
    row->setText(1, TOrdersTree::OrderNumberCaption(order));
    // The hidden third column gets "0".
    row->setText(2, QStringLiteral("0"));
    // Counted as the difference of the two WholeDays values.
    const int days = WholeDays(order->OrderDueDate) - WholeDays(Now());
    lblDueDays->setText(QStringLiteral("Order Due in ") + QString::number(days) + QStringLiteral(" Days"));
}

void TfrmMainAddAnOrder::enterCompany()
{
    // The guard stops a repeated focus-in from running the query again; Refresh uses the current
    // text, so a typed prefix narrows the list.
    if (InCompanyLookup)
        return;
    InCompanyLookup = true;
    InNameLookup = false;
    m_lookup->Refresh(Queries::qryCompanies, QStringLiteral("p_name"), edCompany->text());
    m_lookup->ShowBeside(kCompanyListPlace);
}

void TfrmMainAddAnOrder::enterFullName()
{
    if (InNameLookup)
        return;
    InNameLookup = true;
    InCompanyLookup = false;
    // Fill stores the company text as the new pattern anyway, and the names are bound to the exact
    // company text, not a prefix.
    m_lookup->ClearPattern();
    m_lookup->Fill(Queries::qryFullNames, QStringLiteral("P_companyname"), edCompany->text());
    m_lookup->ShowBeside(kNameListPlace);
}

void TfrmMainAddAnOrder::leaveLookups()
{
    InCompanyLookup = false;
    InNameLookup = false;
    m_lookup->Hide();
}

void TfrmMainAddAnOrder::pickCompany(const QString& company)
{
    // The company text is set under m_filling, so the company list is not requeried just before it
    // becomes the name list. InNameLookup is set before focus moves, so the focus-in's
    // enterFullName returns at once and the list filled here stays.
    m_filling = true;
    edCompany->setText(company);
    m_filling = false;
    SyncOrderFromFields();
    m_lookup->ClearPattern();
    InCompanyLookup = false;
    InNameLookup = true;
    m_lookup->Fill(Queries::qryFullNames, QStringLiteral("P_companyname"), company);
    m_lookup->ShowBeside(kNameListPlace);
    edFullName->setFocus();
}

// Looks up the stored customers with this name and company and takes the first one, ordered by
// salutation and then ID. With no match, focus moves to Salutation so a new customer can be typed.
// With a match, its salutation, e-mail and details fill the order, the row is noted in
// CustomerRead, and focus goes to E-mail in edit mode and otherwise to the customer's order
// number.
void TfrmMainAddAnOrder::pickFullName(const QString& fullName)
{
    edFullName->setText(fullName);
    InNameLookup = false;
    m_lookup->Hide();
    TCursor row(kCustomerByNames, {{"P_fullname", fullName}, {"P_companyname", edCompany->text()}});
    if (!row.next()) {
        edSalutation->setFocus();
        return;
    }
    edSalutation->setText(row.text(row.column(QStringLiteral("Salutation"))));
    edEmailAddress->setText(row.text(row.column(QStringLiteral("EmailAddress"))));
    copyDetails(row, *Order());
    CustomerRead = CustomerAsRead(row);
    setDetailsOwner(edCompany->text(), fullName);
    leaveLookups();
    (EditMode ? edEmailAddress : edCustomersOrderNumber)->setFocus();
}

// Returns false when no row has that ID, with the order left as it was. The visible fields are
// never touched here.
bool TfrmMainAddAnOrder::LoadCustomerDetailsByID(int customerID)
{
    TCursor row(QStringLiteral("Select * from Customers where CustomerID =:p_cid"), {{"p_cid", customerID}});
    if (!row.next())
        return false;
    copyDetails(row, *Order());
    CustomerRead = CustomerAsRead(row);
    return true;
}

const TCustomerAsRead& TfrmMainAddAnOrder::EditedOrderCustomer() const
{
    // Prefers the customer read during this edit when it names a stored row, that is, when its ID
    // is above 0.
    return CustomerRead.CustomerID > 0 ? CustomerRead : LoadedCustomer;
}

// Rereads each noted customer, just once when both have the same ID. For every column noted at the
// first read, the shown value is replaced by the stored one only if it still equals what was read;
// Notes is compared whole and the other columns cut to 255 characters. A company read as "Alpha"
// and untouched becomes "Beta" after another PC stored "Beta", while one the user retyped as
// "Gamma" stays "Gamma".
void TfrmMainAddAnOrder::RereadCustomer()
{
    TOrder* order = Order();
    const auto reread = [order](TCustomerAsRead& read) {
        if (read.CustomerID < 1)
            return;
        const TCustomerAsRead now = ReadCustomerAsRead(read.CustomerID);
        // Deleted meanwhile: the store makes it anew with what is shown.
        if (now.CustomerID < 1)
            return;
        for (const auto& column : read.Columns) {
            QString* field = customerField(order->EditCustomer(), column.first);
            if (!field)
                continue;
            const QString stored = column.first == QLatin1String("Notes") ? *field : Db::cut255(*field);
            if (stored == column.second.toString())
                *field = now.value(column.first);
        }
        read = now;
    };
    // This is taken before the first reread because that reread replaces CustomerRead.
    const bool same = LoadedCustomer.CustomerID == CustomerRead.CustomerID;
    reread(CustomerRead);
    if (same)
        LoadedCustomer = CustomerRead;
    else
        reread(LoadedCustomer);
    const TOrderCustomer customer = order->Customer();
    m_filling = true;
    edCompany->setText(customer.CompanyName);
    edFullName->setText(customer.FullName);
    edSalutation->setText(customer.Salutation);
    edEmailAddress->setText(customer.EmailAddress);
    m_filling = false;
    SyncOrderFromFields();
    // The details owner follows the refilled names, while a typed mark set by the details dialog
    // is kept.
    const bool typed = m_detailsTyped;
    setDetailsOwner(customer.CompanyName, customer.FullName);
    m_detailsTyped = typed;
}

void TfrmMainAddAnOrder::updateOtherDetailsButton()
{
    // Only ever enables: clearing a name later leaves the button on until the next reset.
    if (!edCompany->text().isEmpty() && !edFullName->text().isEmpty())
        btnOtherDetails->setEnabled(true);
}

void TfrmMainAddAnOrder::setDetailsOwner(const QString& company, const QString& fullName)
{
    m_detailsCompany = company;
    m_detailsFullName = fullName;
    // Naming a new owner means the details were not typed for it.
    m_detailsTyped = false;
}

void TfrmMainAddAnOrder::SettleCustomerDetails()
{
    TOrder* order = Order();
    // Does nothing while the names are still those the details were taken for.
    if (!order || (order->Customer().CompanyName == m_detailsCompany &&
                   order->Customer().FullName == m_detailsFullName))
        return;
    // Typed rather than picked, a stored customer's names still mean that customer and its details;
    // details typed in the details dialog stay as typed.
    TCursor row(kCustomerByNames, {{"P_fullname", Db::cut255(order->Customer().FullName)},
                                   {"P_companyname", Db::cut255(order->Customer().CompanyName)}});
    // If the names match a stored customer, its details replace the order's unless they were typed
    // in the details dialog. If not, the details are cleared only when the company changed and
    // nothing was typed: a new name at "Alpha Ltd" keeps Alpha's details, while switching to an
    // unknown "Beta Ltd" clears them.
    if (row.next()) {
        if (!m_detailsTyped)
            copyDetails(row, *order);
        CustomerRead = CustomerAsRead(row);
    } else {
        // Another firm's address, numbers and notes are not this new customer's.
        if (!m_detailsTyped && order->Customer().CompanyName != m_detailsCompany)
            for (int i = 0; i < CustomerDetails::count(); ++i)
                CustomerDetails::field(order->EditCustomer(), i).clear();
        CustomerRead = TCustomerAsRead();
    }
    const bool typed = m_detailsTyped;
    setDetailsOwner(order->Customer().CompanyName, order->Customer().FullName);
    m_detailsTyped = typed;
}

void TfrmMainAddAnOrder::onOtherDetails()
{
    // Settling first makes the dialog open on details that belong to the names now shown;
    // accepting it marks them as typed, so a later settle keeps them.
    SettleCustomerDetails();
    TfrmExtraCustomerDetails* frmExtraCustomerDetails = nullptr;
    CreateFormChecked(frmExtraCustomerDetails, this);
    if (!frmExtraCustomerDetails)
        return;
    frmExtraCustomerDetails->Load(Order());
    if (ShowCreatedFormModal(frmExtraCustomerDetails) == QDialog::Accepted)
        m_detailsTyped = true;
}

QString TfrmMainAddAnOrder::MissingFields() const
{
    // E-mail is not required. Each empty required field adds its line, ending in CRLF, in field
    // order; an empty result means nothing is missing.
    QString lines;
    const std::pair<const QLineEdit*, const char*> required[] = {
        {edCompany, "Please enter your Customer's Company Name."},
        {edFullName, "Please enter your Customer's Full Name."},
        {edSalutation, "Please enter your Customer's Salutation."},
        {edCustomersOrderNumber, "Please enter your Customer's Order Number."},
        {edInternalOrderNumber, "Please enter your Internal Order Number."}};
    for (const auto& r : required)
        if (r.first->text().isEmpty())
            lines += QString::fromLatin1(r.second) + QStringLiteral("\r\n");
    return lines;
}

void TfrmMainAddAnOrder::onNext()
{
    const QString missing = MissingFields();
    if (missing.isEmpty()) {
        // Settles before closing, so the order carries details that belong to the final names.
        SettleCustomerDetails();
        done(mrYes);
        return;
    }
    ShowPlainMessage(QStringLiteral("Please enter the following information before continuing with your "
                                    "Order:\r\n\r\n\r\n") +
                     missing);
}

void TfrmMainAddAnOrder::fillFromOrder(const TOrder& order)
{
    // m_filling stops only the company query; each setText here still syncs the order.
    m_filling = true;
    edCompany->setText(order.Customer().CompanyName);
    edFullName->setText(order.Customer().FullName);
    edSalutation->setText(order.Customer().Salutation);
    edEmailAddress->setText(order.Customer().EmailAddress);
    edCustomersOrderNumber->setText(order.CustomerOrderNo);
    edInternalOrderNumber->setText(order.InternalOrderNo);
    dtpEstimatedCompletionDate->setDateTime(DateTimeToQt(order.OrderDueDate));
    m_filling = false;
}

void TfrmMainAddAnOrder::LoadExistingOrder(const TOrder& stored)
{
    // A fresh holder is filled with the stored order's keys, row version and details. The details
    // are then replaced from the database when the customer row is found; a failed read is ignored
    // and the list's values are kept.
    m_holder = std::make_unique<TAddOrder>();
    TOrder* order = Order();
    order->OrderID = stored.OrderID;
    order->CustomerID = stored.CustomerID;
    order->MasterStatesID = stored.MasterStatesID;
    order->RowVersion = stored.RowVersion;
    for (int i = 0; i < CustomerDetails::count(); ++i)
        CustomerDetails::field(order->EditCustomer(), i) = CustomerDetails::field(stored.Customer(), i);
    // The customer is shown as stored now, and stored again over what was read here: the order in
    // the list may not have another PC's change of it yet.
    CustomerRead = TCustomerAsRead();
    try {
        LoadCustomerDetailsByID(stored.CustomerID);
    } catch (const DbError&) {
    }
    // Empty when the row is missing or could not be read, since CustomerRead was reset just
    // before.
    LoadedCustomer = CustomerRead;
    // The Loaded values, which the summary step compares against, come from the database row when
    // it was read and otherwise from the list.
    const auto shown = [this](const char* column, const QString& listed) {
        return LoadedCustomer.CustomerID > 0 ? LoadedCustomer.value(QString::fromLatin1(column)) : listed;
    };
    LoadedInternalOrderNo = stored.InternalOrderNo;
    LoadedCustomerOrderNo = stored.CustomerOrderNo;
    LoadedCompanyName = shown("CompanyName", stored.Customer().CompanyName);
    LoadedFullName = shown("FullName", stored.Customer().FullName);
    LoadedSalutation = shown("Salutation", stored.Customer().Salutation);
    LoadedEmailAddress = shown("EmailAddress", stored.Customer().EmailAddress);
    LoadedDueDate = stored.OrderDueDate;
    LoadedMasterStatesID = stored.MasterStatesID;
    LoadedCustomerID = stored.CustomerID;
    InCompanyLookup = false;
    InNameLookup = false;
    m_lookup->Hide();
    fillFromOrder(stored);
    // The four customer fields are set again over fillFromOrder's values, so they show the Loaded
    // values.
    m_filling = true;
    edCompany->setText(LoadedCompanyName);
    edFullName->setText(LoadedFullName);
    edSalutation->setText(LoadedSalutation);
    edEmailAddress->setText(LoadedEmailAddress);
    m_filling = false;
    setDetailsOwner(LoadedCompanyName, LoadedFullName);
    {
        // The scratch chart reads the stored states, lends its stages to the order's chart and is
        // destroyed at the end of the block; each item below gets the same treatment.
        TGraphicalStateChart scratch(nullptr, nullptr, false);
        scratch.LoadFromStates(stored.MasterStatesID, stored.OrderDueDate);
        order->Chart()->CopyStagesFrom(scratch);
        order->Chart()->ShowFrame = false;
    }
    for (const TOrderItem* storedItem : stored.Items) {
        TOrderItem* item = order->AddItem();
        item->OrderItemsID = storedItem->OrderItemsID;
        item->ProductID = storedItem->ProductID;
        item->Quantity = storedItem->Quantity;
        item->StatesID = storedItem->StatesID;
        item->Price = storedItem->Price;
        item->ProductCategory = storedItem->ProductCategory;
        item->ProductModel = storedItem->ProductModel;
        TGraphicalStateChart scratch(nullptr, nullptr, false);
        scratch.LoadFromStates(storedItem->StatesID, stored.OrderDueDate);
        item->Chart()->CopyStagesFrom(scratch);
        item->Chart()->ShowFrame = false;
    }
    btnCancel->setText(QStringLiteral("Cancel"));
    SyncOrderFromFields();
    btnOtherDetails->setEnabled(true);
    EditMode = true;
    // Prepared stops the next show from resetting the loaded order.
    Prepared = true;
    setWindowTitle(QStringLiteral("Customer Order - Edit Order"));
    drawBackground(QStringLiteral("Edit an existing Order: Basics"), QStringLiteral("1 of 4"));
}

void TfrmMainAddAnOrder::PrepareOrderBasicsEdit(const TOrder& stored)
{
    LoadExistingOrder(stored);
    // After loading, the holder is replaced once more: the order then holds only what
    // SyncOrderFromFields writes from the refilled fields, with no items, charts or stored keys,
    // while the Loaded values stay.
    m_holder = std::make_unique<TAddOrder>();
    fillFromOrder(stored);
    SyncOrderFromFields();
    for (QWidget* w : std::initializer_list<QWidget*>{edCompany, edFullName, edSalutation, edEmailAddress,
                                                      btnOtherDetails})
        w->setEnabled(false);
    m_lookup->Hide();
    btnNext->setText(QStringLiteral("Finish"));
    setWindowTitle(QStringLiteral("Customer Order - Basics"));
    drawBackground(QStringLiteral("Edit an existing Order: Basics"), QStringLiteral("1 of 1"));
}

void TfrmMainAddAnOrder::PrepareSelectCustomerEdit(const TOrder& stored)
{
    LoadExistingOrder(stored);
    // Only the customer can change here; the date and both order numbers are locked.
    for (QWidget* w : std::initializer_list<QWidget*>{dtpEstimatedCompletionDate, edCustomersOrderNumber,
                                                      edInternalOrderNumber})
        w->setEnabled(false);
    btnNext->setText(QStringLiteral("Finish"));
    setWindowTitle(QStringLiteral("Customer Order - Select Customer"));
    drawBackground(QStringLiteral("Edit an existing Order: Customer"), QStringLiteral("1 of 1"));
}

bool TfrmMainAddAnOrder::eventFilter(QObject* watched, QEvent* event)
{
    // Company and Full Name switch the look-up's role; the other four text fields hide it.
    // Returning false lets focus proceed as usual.
    if (event->type() == QEvent::FocusIn) {
        if (watched == edCompany)
            enterCompany();
        else if (watched == edFullName)
            enterFullName();
        else if (watched == edSalutation || watched == edEmailAddress || watched == edCustomersOrderNumber ||
                 watched == edInternalOrderNumber)
            leaveLookups();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Tab leaves the due date as it leaves any field; its parts are walked with the arrow keys.
    if (watched == dtpEstimatedCompletionDate && (key == Qt::Key_Tab || key == Qt::Key_Backtab) &&
        !(static_cast<QKeyEvent*>(event)->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        focusNextPrevChild(key == Qt::Key_Tab &&
                           !(static_cast<QKeyEvent*>(event)->modifiers() & Qt::ShiftModifier));
        // The key is consumed so the date edit does not take it.
        return true;
    }
    // Up and Down in either look-up field move the list selection and are consumed even when the
    // list is empty.
    if ((watched == edCompany || watched == edFullName) && (key == Qt::Key_Down || key == Qt::Key_Up)) {
        m_lookup->MoveSelection(key == Qt::Key_Down ? 1 : -1);
        return true;
    }
    if (!enter)
        return QDialog::eventFilter(watched, event);
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (watched == edCompany) {
        // In Company or Full Name, Enter with an empty field and no selection does nothing. With a
        // selection in the matching mode, Enter picks it; otherwise focus moves to the next field.
        if (!edCompany->text().isEmpty() || m_lookup->HasSelection()) {
            if (InCompanyLookup && m_lookup->HasSelection())
                pickCompany(m_lookup->SelectedText());
            else
                edFullName->setFocus();
        }
    } else if (watched == edFullName) {
        if (!edFullName->text().isEmpty() || m_lookup->HasSelection()) {
            if (InNameLookup && m_lookup->HasSelection())
                pickFullName(m_lookup->SelectedText());
            else
                edSalutation->setFocus();
        }
    } else if (watched == dtpEstimatedCompletionDate) {
        // Enter in the date clicks Next only when the internal number is filled, and Next then
        // checks the other required fields.
        if (!edInternalOrderNumber->text().isEmpty())
            btnNext->click();
    } else if (edit && !edit->text().isEmpty()) {
        // Enter in the other text fields moves on only when the field is not empty.
        if (edit == edSalutation)
            edEmailAddress->setFocus();
        else if (edit == edEmailAddress)
            edCustomersOrderNumber->setFocus();
        else if (edit == edCustomersOrderNumber)
            edInternalOrderNumber->setFocus();
        else if (edit == edInternalOrderNumber)
            dtpEstimatedCompletionDate->setFocus();
    }
    return true; // Enter never closes the window on its own
}
