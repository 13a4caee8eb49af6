/*
 * Builds the new-product and edit-product dialogs on one fixed-size base. Captions, field frames
 * and the note panel are painted once into an image that lies beneath the edit fields. Finish
 * cleans the price text, checks the entry, and then hands FinishMasterDialog a store call with the
 * checked price. The add dialog inserts the product and keeps its new key; the edit dialog updates
 * against the RowVersion that Load read, and after a collision reloadStored runs Load again.
 */
#include "masters/uProductDialogs.h"

#include "core/DateTimeUtils.h"
#include "core/DialogKit.h"
#include "core/Fonts.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "masters/uMasterList.h"
#include "masters/uProductRecords.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

using namespace DialogKit;

TProductDialog::TProductDialog(const char* name, const QString& title, const QString& heading,
                               const QString& currency, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(title);
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(454, 270);
    setFont(TahomaFont(8));
    edProdBaseType = Field(this, "edProdBaseType", QRect(40, 80, 240, 18), 255);
    edProdModel = Field(this, "edProdModel", QRect(40, 132, 240, 18), 255);
    lblCurrencySymbol = place<QLabel>(this, "lblCurrencySymbol", currency, QRect(36, 182, 20, 22));
    lblCurrencySymbol->setFont(TahomaFont(12, true));
    lblCurrencySymbol->setStyleSheet(QStringLiteral("color: rgb(175,175,185);"));
    // A click on the currency sign is caught by eventFilter and moves the focus into the price
    // field.
    lblCurrencySymbol->installEventFilter(this);
    edUnitPrice = Field(this, "edUnitPrice", QRect(60, 184, 120, 18), 20);
    ElLabel1 = place<QLabel>(this, "ElLabel1", QStringLiteral("(format 4500.99)"), QRect(190, 186, 100, 14));
    ElLabel1->setStyleSheet(QStringLiteral("color: #808080;"));
    btnCancel = place<QPushButton>(this, "btnCancel", QStringLiteral("Cancel"), QRect(282, 232, 75, 25));
    btnFinish = place<QPushButton>(this, "btnFinish", QStringLiteral("Finish"), QRect(364, 232, 75, 25));
    // Pressing Enter in any field presses Finish.
    btnFinish->setDefault(true);

    QImage image = Background(size(), heading, QStringLiteral("1 of 1"));
    {
        QPainter p(&image);
        Label(p, 38, 64, QStringLiteral("Product Category"), true);
        Label(p, 38, 116, QStringLiteral("Product Model"));
        Label(p, 38, 168, QStringLiteral("Unit Price"), true);
        // The frames are drawn from the edits' geometry, so the fields must be placed before this
        // painting.
        for (const QLineEdit* e : {edProdBaseType, edProdModel, edUnitPrice})
            FieldFrame(p, e->geometry());
        Panel(p, QRect(300, 64, 134, 140), InfoPanel, QStringLiteral("Note"));
        Note(p, QRect(310, 90, 116, 110),
             QStringLiteral("Orders keep the price they were entered with: a new unit price applies to "
                            "new items only."));
    }
    auto* picture = place<QLabel>(this, "imgMain", rect());
    picture->setPixmap(QPixmap::fromImage(image));
    // lower() puts the picture under the edits and buttons made before it, so they stay visible
    // and take the clicks.
    picture->lower();

    connect(btnFinish, &QPushButton::clicked, this, &TProductDialog::onFinish);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TProductDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lblCurrencySymbol && event->type() == QEvent::MouseButtonPress)
        edUnitPrice->setFocus();
    // The press is passed on to the base handler, not eaten.
    return QDialog::eventFilter(watched, event);
}

void TProductDialog::onFinish()
{
    const QString typed = edUnitPrice->text();
    // The field shows the cleaned text even when the check then fails. The check itself is given
    // the text as typed.
    edUnitPrice->setText(CleanPriceText(typed));
    double price = 0;
    const QString problem = CheckProductEntry(edProdBaseType->text(), typed, isNew(), &price);
    if (!problem.isEmpty()) {
        ShowPlainMessage(problem);
        return;
    }
    // The price is captured by value, so store writes the number that passed the check. The add
    // dialog keeps the base reloadStored, which answers false, so a collision there closes the
    // window.
    FinishMasterDialog(
        *this, QStringLiteral("Product"), [this, price] { store(price); }, [this] { return reloadStored(); });
}

TfrmAddAProduct::TfrmAddAProduct(const QString& currencySymbol, QWidget* parent)
    : TProductDialog("frmAddAProduct", QStringLiteral("Pellomar Brevanta Lite: New Product"),
                     QStringLiteral("Add a new Product"), currencySymbol, parent)
{}

void TfrmAddAProduct::store(double price)
{
    NewProductID = InsertProduct(edProdBaseType->text(), edProdModel->text(), price);
}

TfrmEditAProduct::TfrmEditAProduct(const QString& currencySymbol, QWidget* parent)
    : TProductDialog("frmEditAProduct", QStringLiteral("Pellomar Brevanta Lite: Edit Product"),
                     QStringLiteral("Edit an existing Product"), currencySymbol, parent)
{}

bool TfrmEditAProduct::Load(int productID)
{
    try {
        TCursor row(QStringLiteral("Select * from Products where ProductID =:p_pid"), {{"p_pid", productID}});
        // When no row is found, false is returned without a message, leaving the caller to react.
        if (!row.next())
            return false;
        // This is set only once a row exists. A reload after a collision refreshes the fields and
        // LoadedVersion, so the next Finish is checked against the newer version.
        LoadedProductID = productID;
        edProdBaseType->setText(row.text(row.column(QStringLiteral("ProductCategory"))));
        edProdModel->setText(row.text(row.column(QStringLiteral("ProductModel"))));
        edUnitPrice->setText(FormatPriceField(row.number(row.column(QStringLiteral("Price")))));
        LoadedDefaultStateID = row.integer(row.column(QStringLiteral("DefaultStateID")));
        LoadedVersion = row.integer(row.column(QStringLiteral("RowVersion")));
    } catch (const DbError& e) {
        LogDbError(e);
        ShowPlainMessage(QStringLiteral("The Product could not be read from the database."));
        return false;
    }
    return true;
}

void TfrmEditAProduct::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    edProdBaseType->setFocus();
}

void TfrmEditAProduct::store(double price)
{
    // Nothing is written while no product has been loaded. The returned version replaces the
    // loaded one, so a second Finish in the same window does not collide with its own write.
    if (LoadedProductID > 0)
        LoadedVersion = UpdateProduct(LoadedProductID, LoadedVersion, edProdBaseType->text(), edProdModel->text(), price);
}
