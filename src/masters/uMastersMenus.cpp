/*
 * Adds the Customers and Products menus to the main window, each headed by a command that opens
 * its list window. Each list window is loaded with an empty filter and shown modally; afterwards
 * the orders showing any customer or product it reported as edited are refreshed.
 * InstallMasterCommands reuses menus found by object name, or else inserts new ones after the menu
 * holding the add-order action.
 */
#include "masters/uMastersMenus.h"

#include "core/OrderHost.h"
#include "core/uPellomarShow.h"
#include "masters/uManageCustomers.h"
#include "masters/uManageProducts.h"
#include "orders/uSharedChanges.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

void ManageCustomers(TOrderHost& main)
{
    TfrmManageCustomers* frmManageCustomers = nullptr;
    // The pointer stays null when the window cannot be made, and then nothing else runs.
    CreateFormChecked(frmManageCustomers, &main);
    if (!frmManageCustomers)
        return;
    // An empty filter lists every row, and it is the only load that sets the Total counter.
    frmManageCustomers->LoadList(QString());
    TfrmManageCustomers* list = frmManageCustomers;
    QSet<int> edited;
    // The window's Edited set is copied into the local set when the window emits finished. The
    // refresh below runs only for a non-empty set.
    QObject::connect(list, &QDialog::finished, &main, [&edited, list] { edited = list->Edited; });
    ShowCreatedFormModal(frmManageCustomers);
    // Names shown in the tree may have changed; added and deleted customers have no orders.
    if (!edited.isEmpty())
        RefreshOrdersOfCustomers(main, edited);
}

void ManageProducts(TOrderHost& main)
{
    TfrmManageProducts* frmManageProducts = nullptr;
    CreateFormChecked(frmManageProducts, main.Settings.currency(), &main);
    if (!frmManageProducts)
        return;
    frmManageProducts->LoadList(QString());
    TfrmManageProducts* list = frmManageProducts;
    QSet<int> edited;
    QObject::connect(list, &QDialog::finished, &main, [&edited, list] { edited = list->Edited; });
    ShowCreatedFormModal(frmManageProducts);
    if (!edited.isEmpty())
        RefreshOrdersOfProducts(main, edited);
}

void InstallMasterCommands(TOrderHost& main)
{
    QMenuBar* bar = main.menuBar();
    // The menus are there already when the window made them (with the import commands); otherwise
    // they go right after the Orders menu, whatever menus follow it.
    auto* customers = bar->findChild<QMenu*>(QStringLiteral("menuCustomers"));
    auto* products = bar->findChild<QMenu*>(QStringLiteral("menuProducts"));
    if (!customers || !products) {
        QAction* before = nullptr;
        const QList<QAction*> menus = bar->actions();
        // The loop stops one short of the end because the menu after the Orders menu is the
        // insertion point. When the Orders menu is last or not found, before stays null and the
        // new menus are appended.
        for (int i = 0; i + 1 < menus.size(); ++i)
            if (menus[i]->menu() && menus[i]->menu()->actions().contains(main.tbiAddOrder))
                before = menus[i + 1];
        customers = new QMenu(QStringLiteral("&Customers"), bar);
        customers->setObjectName(QStringLiteral("menuCustomers"));
        products = new QMenu(QStringLiteral("&Products"), bar);
        products->setObjectName(QStringLiteral("menuProducts"));
        // Both menus go in front of the same action, so Customers ends up to the left of Products.
        for (QMenu* m : {customers, products}) {
            if (before)
                bar->insertMenu(before, m);
            else
                bar->addMenu(m);
        }
    }
    // The list windows come first in their menus.
    auto* tbiManageCustomers = new QAction(QStringLiteral("Manage Customers..."), customers);
    // value(0) is null on an empty menu, and inserting before null appends, so the command comes
    // first either way.
    customers->insertAction(customers->actions().value(0), tbiManageCustomers);
    tbiManageCustomers->setObjectName(QStringLiteral("tbiManageCustomers"));
    QObject::connect(tbiManageCustomers, &QAction::triggered, &main, [&main] { ManageCustomers(main); });
    auto* tbiManageProducts = new QAction(QStringLiteral("Manage Products..."), products);
    products->insertAction(products->actions().value(0), tbiManageProducts);
    tbiManageProducts->setObjectName(QStringLiteral("tbiManageProducts"));
    QObject::connect(tbiManageProducts, &QAction::triggered, &main, [&main] { ManageProducts(main); });
}
