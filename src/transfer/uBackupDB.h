#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

// The export dialog: which of the three exports to write, with progress and a tick for each done.
class TfrmBackupDB : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmBackupDB(QWidget* parent = nullptr);

    QCheckBox* elcbBrevanta;
    QCheckBox* elcbCustomers;
    QCheckBox* elcbProducts;
    QPushButton* elbtnExportOrderInformation;
    QProgressBar* prgExport;
    QLabel* lblStatus;
    QPushButton* ElGraphicButton1;
    QLabel* imgTick[3];

private:
    void onExport();
};
