#pragma once

#include <QDialog>
#include <functional>
#include <memory>

class IActContacts;
class IActDatabase;
class QFileDialog;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// Inserts every contact as a new customer, all in one transaction: on any failure nothing is kept.
// Throws DbError or TActError; returns the number of customers inserted. progress runs once a contact.
int ImportActContacts(IActContacts& contacts, const std::function<void()>& progress = {});

// Menu Customers, "Import Customers from ACT!...": a contact database file with its counts and versions,
// imported into the customers.
class TfrmImportFromACT : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmImportFromACT(QWidget* parent = nullptr);
    ~TfrmImportFromACT() override;

    // What picking a file with the browse button does: shows the file and opens it.
    void OpenDatabase(const QString& path);
    int ContactCount() const { return m_count; }

    QLineEdit* ElEdit1;
    QPushButton* ElSpeedButton1;
    QPushButton* btnFinish;
    QPushButton* btnCancel;
    QProgressBar* pbar1;
    QFileDialog* odlg1;
    QLabel* lblCustomersCount;
    QLabel* lblActVersion;
    QLabel* lblOleVersion;
    QLabel* lblDatabaseVersion;
    QLabel* lblImporting;

private:
    void onBrowse();
    void onImport();

    std::unique_ptr<IActDatabase> m_db;
    QString m_openedPath;
    int m_count = 0;
};

// Runs the import window modally; true when it closed with OK (the contacts were imported).
bool RunImportFromActWindow(QWidget* parent);
