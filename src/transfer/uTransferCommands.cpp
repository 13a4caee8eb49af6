/*
 * Adds five actions to the Customers, Products and Database menus. They start the customer and
 * product imports and the database backup, restore and export. Each action gets an object name so
 * it can be found with findChild, and each connection uses the main window as its context, so no
 * handler runs after that window is gone.
 */
#include "transfer/uTransferCommands.h"

#include "core/OrderHost.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "transfer/uBackup.h"
#include "transfer/uBackupDB.h"
#include "transfer/uCustomerImport.h"
#include "transfer/uProductsImport.h"

#include <QAction>
#include <QMenu>

void InstallTransferCommands(TOrderHost& main, QMenu* customers, QMenu* products, QMenu* database)
{
    QAction* importCustomers = customers->addAction(QStringLiteral("Import Customers from .CSV..."));
    importCustomers->setObjectName(QStringLiteral("tbiImportCustomers"));
    // The lambdas hold main by reference. That is sound only because main is also the connection's
    // context object, which disconnects them when main is destroyed.
    QObject::connect(importCustomers, &QAction::triggered, &main, [&main] { RunCustomerImport(&main); });
    QAction* importProducts = products->addAction(QStringLiteral("Import Products..."));
    importProducts->setObjectName(QStringLiteral("tbiImportProducts"));
    QObject::connect(importProducts, &QAction::triggered, &main, [&main] { RunProductsImport(&main); });

    QAction* backup = database->addAction(QStringLiteral("Backup your Database..."));
    backup->setObjectName(QStringLiteral("tbiDatabaseBackup"));
    // Backup and restore work on the orders data module; while dmOrders is null the command does
    // nothing.
    QObject::connect(backup, &QAction::triggered, &main, [] {
        if (dmOrders)
            BackupDatabase(*dmOrders);
    });
    QAction* restore = database->addAction(QStringLiteral("Restore your Database..."));
    restore->setObjectName(QStringLiteral("tbiDatabaseRestore"));
    // ReloadOrders runs only when RestoreDatabase returns true, so a restore that is declined or
    // fails leaves the orders shown as they were.
    QObject::connect(restore, &QAction::triggered, &main, [&main] {
        // The orders in memory belong to the database being replaced.
        if (dmOrders && RestoreDatabase(*dmOrders))
            main.ReloadOrders();
    });
    QAction* exportData = database->addAction(QStringLiteral("Export your Database..."));
    exportData->setObjectName(QStringLiteral("tbiDatabaseExport"));
    QObject::connect(exportData, &QAction::triggered, &main, [&main] {
        // The form pointer starts null and is handed to RunModalForm together with the main
        // window.
        TfrmBackupDB* frmBackupDB = nullptr;
        RunModalForm(frmBackupDB, &main);
    });
}
