#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TOrder;

// The customer's further details (names, delivery and invoicing address, numbers, notes). It works on
// a carrier order handed in by the caller and writes back into it only when closed with Close.
class TfrmExtraCustomerDetails : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmExtraCustomerDetails(QWidget* parent = nullptr);
    void Load(TOrder* carrier);

    QTabWidget* pcDetails;
    QLineEdit *edTitle, *edFirstName, *edLastName, *edAddress1, *edAddress2, *edAddress3, *edCity, *edRegion,
        *edPostalCode, *edCountry;
    QLineEdit *edIAddress1, *edIAddress2, *edIAddress3, *edICity, *edIRegion, *edIPostalCode, *edICountry;
    QCheckBox* cbCopyDelivery;
    QLineEdit *edWorkNumber, *edWorkExtension, *edFaxNumber, *edMobileNumber, *edHomeNumber, *edWebSite;
    QPlainTextEdit* memoNotes;
    QPushButton* btnClose;

protected:
    // Escape is the Close button's key: it writes back like Close.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onClose();
    void onCopyDelivery(bool on);
    QWidget* page(const QString& caption, const QString& name);
    QLineEdit* field(QWidget* page, const char* name, const QString& label, int x, int y, int width);
    void drawHeaders();

    TOrder* m_carrier = nullptr;
    QList<QWidget*> m_pages;
};
