/*
 * Dialogs for adding and editing a customer: a fixed-size tool window with four text fields, a
 * button for further details, and Cancel and Finish. The typed values are copied into a TOrder
 * carrier before the details form opens and before Finish. That way the details form and the
 * storing step work on one object that holds every field. Finish hands the subclass's store and
 * reloadStored to FinishMasterDialog. The add dialog inserts a new record; the edit dialog first
 * loads one, then updates it with the version it read.
 */
#include "masters/uCustomerDialogs.h"

#include "core/DialogKit.h"
#include "core/Fonts.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "masters/uCustomerRecords.h"
#include "masters/uExtraCustomerDetails.h"
#include "masters/uMasterList.h"
#include "orders/uClasses.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

using namespace DialogKit;

TCustomerDialog::TCustomerDialog(const char* name, const QString& title, const QString& heading,
                                 QWidget* parent)
    : QDialog(parent), m_carrier(std::make_unique<TOrder>())
{
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(title);
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(454, 318);
    setFont(TahomaFont(8));
    edFullname = Field(this, "edFullname", QRect(40, 80, 240, 18));
    edCompany = Field(this, "edCompany", QRect(40, 132, 240, 18));
    edSalutation = Field(this, "edSalutation", QRect(40, 184, 240, 18));
    edEmailAddress = Field(this, "edEmailAddress", QRect(40, 236, 240, 18));
    btnExtraDetails = place<QPushButton>(this, "btnExtraDetails", QStringLiteral("Customer Details..."),
                                         QRect(310, 76, 116, 40));
    btnCancel = place<QPushButton>(this, "btnCancel", QStringLiteral("Cancel"), QRect(282, 280, 75, 25));
    btnFinish = place<QPushButton>(this, "btnFinish", QStringLiteral("Finish"), QRect(364, 280, 75, 25));
    btnFinish->setDefault(true);

    // The labels, field frames and info panel are painted once into a background image rather than
    // made as widgets.
    QImage image = Background(size(), heading, QStringLiteral("1 of 1"));
    {
        // The painter lives in its own block so it has finished with the image before the image is
        // turned into a pixmap.
        QPainter p(&image);
        Label(p, 38, 64, QStringLiteral("Full Name"), true);
        Label(p, 38, 116, QStringLiteral("Company"), true);
        Label(p, 38, 168, QStringLiteral("Salutation"), true);
        Label(p, 38, 220, QStringLiteral("E-mail Address"), true);
        for (const QLineEdit* e : {edFullname, edCompany, edSalutation, edEmailAddress})
            FieldFrame(p, e->geometry());
        Panel(p, QRect(300, 128, 134, 128), InfoPanel, QStringLiteral("Details"));
        Note(p, QRect(310, 154, 116, 96),
             QStringLiteral("Addresses, telephone numbers, web site and notes are kept under "
                            "Customer Details."));
    }
    auto* picture = place<QLabel>(this, "imgMain", rect());
    picture->setPixmap(QPixmap::fromImage(image));
    // Created after the fields and buttons, the label would be stacked above them; lowering it
    // puts it behind the other children so they stay visible and clickable.
    picture->lower();

    connect(btnFinish, &QPushButton::clicked, this, &TCustomerDialog::onFinish);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnExtraDetails, &QPushButton::clicked, this, &TCustomerDialog::onExtraDetails);
}

TCustomerDialog::~TCustomerDialog() = default;

void TCustomerDialog::syncCarrier()
{
    TOrderCustomer& customer = m_carrier->EditCustomer();
    customer.FullName = edFullname->text();
    customer.CompanyName = edCompany->text();
    customer.Salutation = edSalutation->text();
    customer.EmailAddress = edEmailAddress->text();
}

void TCustomerDialog::onExtraDetails()
{
    // The typed values go into the carrier first, so the details form opens on what is in the
    // fields now, not on what was loaded.
    syncCarrier();
    TfrmExtraCustomerDetails* frmExtraCustomerDetails = nullptr;
    CreateFormChecked(frmExtraCustomerDetails, this);
    // When no form was created the pointer is still null and nothing opens.
    if (!frmExtraCustomerDetails)
        return;
    frmExtraCustomerDetails->Load(m_carrier.get());
    ShowCreatedFormModal(frmExtraCustomerDetails);
}

void TCustomerDialog::onFinish()
{
    // The fields are copied into the carrier before store runs, since store reads only the
    // carrier.
    syncCarrier();
    FinishMasterDialog(*this, QStringLiteral("Customer"), [this] { store(); }, [this] { return reloadStored(); });
}

TfrmAddACustomer::TfrmAddACustomer(QWidget* parent)
    : TCustomerDialog("frmAddACustomer", QStringLiteral("Pellomar Brevanta Lite: New Customer"),
                      QStringLiteral("Add a new Customer"), parent)
{}

void TfrmAddACustomer::store()
{
    // Keeps the ID that InsertCustomerFrom returns for the newly stored customer.
    NewCustomerID = InsertCustomerFrom(Carrier());
}

TfrmEditACustomer::TfrmEditACustomer(QWidget* parent)
    : TCustomerDialog("frmEditACustomer", QStringLiteral("Pellomar Brevanta Lite: Edit Customer"),
                      QStringLiteral("Edit an existing Customer"), parent)
{}

bool TfrmEditACustomer::Load(int customerID)
{
    try {
        // A false return leaves the fields and LoadedCustomerID untouched.
        if (!LoadCustomerInto(customerID, Carrier(), &LoadedVersion))
            return false;
    } catch (const DbError& e) {
        // A database error is logged and shown as a message, and Load then reports false just as
        // for a failed read.
        LogDbError(e);
        ShowPlainMessage(QStringLiteral("The Customer could not be read from the database."));
        return false;
    }
    LoadedCustomerID = customerID;
    edFullname->setText(Carrier().Customer().FullName);
    edCompany->setText(Carrier().Customer().CompanyName);
    edSalutation->setText(Carrier().Customer().Salutation);
    edEmailAddress->setText(Carrier().Customer().EmailAddress);
    return true;
}

void TfrmEditACustomer::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Focus is set after the base handling, once the dialog is showing, so typing starts in the
    // name field.
    edFullname->setFocus();
}

void TfrmEditACustomer::store()
{
    // Only a loaded customer is updated; the returned version replaces LoadedVersion, so a second
    // Finish updates against the version just written.
    if (LoadedCustomerID > 0)
        LoadedVersion = UpdateCustomerFrom(LoadedCustomerID, LoadedVersion, Carrier());
}
