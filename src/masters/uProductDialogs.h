#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// What the new and edit product dialogs share: category, model and unit price. Finish cleans the
// price, checks, writes and closes with Accepted; a database error leaves the dialog open.
class TProductDialog : public QDialog
{
    Q_OBJECT
public:
    QLineEdit* edProdBaseType;
    QLineEdit* edProdModel;
    QLabel* lblCurrencySymbol;
    QLineEdit* edUnitPrice;
    QLabel* ElLabel1;
    QPushButton* btnCancel;
    QPushButton* btnFinish;

protected:
    TProductDialog(const char* name, const QString& title, const QString& heading, const QString& currency,
                   QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;
    virtual bool isNew() const = 0;
    // Writes the checked entry. Throws DbError.
    virtual void store(double price) = 0;
    // Shows the row as stored after another PC changed it; false when it is gone.
    virtual bool reloadStored() { return false; }

private:
    void onFinish();
};

class TfrmAddAProduct : public TProductDialog
{
    Q_OBJECT
public:
    explicit TfrmAddAProduct(const QString& currencySymbol, QWidget* parent = nullptr);
    int NewProductID = 0;

protected:
    bool isNew() const override { return true; }
    void store(double price) override;
};

class TfrmEditAProduct : public TProductDialog
{
    Q_OBJECT
public:
    explicit TfrmEditAProduct(const QString& currencySymbol, QWidget* parent = nullptr);
    // Loads the product; false when it cannot be read.
    bool Load(int productID);
    int LoadedProductID = 0;
    int LoadedDefaultStateID = 0;
    int LoadedVersion = 0; // the product's RowVersion as loaded

protected:
    void showEvent(QShowEvent* event) override;
    bool isNew() const override { return false; }
    bool reloadStored() override { return Load(LoadedProductID); }
    void store(double price) override;
};
