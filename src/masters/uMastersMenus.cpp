#include "masters/uMastersMenus.h"

#include "core/uMain.h"
#include "core/uPellomarShow.h"
#include "masters/uManageCustomers.h"
#include "masters/uManageProducts.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

void ManageCustomers(TfrmMainPellomarAlpha& main)
{
    TfrmManageCustomers* frmManageCustomers = nullptr;
    CreateFormChecked(frmManageCustomers, &main);
    if (!frmManageCustomers)
        return;
    frmManageCustomers->LoadList(QString());
    TfrmManageCustomers* list = frmManageCustomers;
    bool changed = false;
    QObject::connect(list, &QDialog::finished, &main, [&changed, list] { changed = list->Changed; });
    ShowCreatedFormModal(frmManageCustomers);
    // Names shown in the tree may have changed.
    if (changed)
        main.ReloadOrders();
}

void ManageProducts(TfrmMainPellomarAlpha& main)
{
    TfrmManageProducts* frmManageProducts = nullptr;
    CreateFormChecked(frmManageProducts, main.Settings.CurrencySymbol, &main);
    if (!frmManageProducts)
        return;
    frmManageProducts->LoadList(QString());
    TfrmManageProducts* list = frmManageProducts;
    bool changed = false;
    QObject::connect(list, &QDialog::finished, &main, [&changed, list] { changed = list->Changed; });
    ShowCreatedFormModal(frmManageProducts);
    if (changed)
        main.ReloadOrders();
}

void InstallMasterCommands(TfrmMainPellomarAlpha& main)
{
    QMenuBar* bar = main.menuBar();
    // Right after the Orders menu, whatever menus follow it.
    QAction* before = nullptr;
    const QList<QAction*> menus = bar->actions();
    for (int i = 0; i + 1 < menus.size(); ++i)
        if (menus[i]->menu() && menus[i]->menu()->actions().contains(main.tbiAddOrder))
            before = menus[i + 1];
    auto* customers = new QMenu(QStringLiteral("&Customers"), bar);
    customers->setObjectName(QStringLiteral("menuCustomers"));
    auto* products = new QMenu(QStringLiteral("&Products"), bar);
    products->setObjectName(QStringLiteral("menuProducts"));
    for (QMenu* m : {customers, products}) {
        if (before)
            bar->insertMenu(before, m);
        else
            bar->addMenu(m);
    }
    QAction* tbiManageCustomers = customers->addAction(QStringLiteral("Manage Customers..."));
    tbiManageCustomers->setObjectName(QStringLiteral("tbiManageCustomers"));
    QObject::connect(tbiManageCustomers, &QAction::triggered, &main, [&main] { ManageCustomers(main); });
    QAction* tbiManageProducts = products->addAction(QStringLiteral("Manage Products..."));
    tbiManageProducts->setObjectName(QStringLiteral("tbiManageProducts"));
    QObject::connect(tbiManageProducts, &QAction::triggered, &main, [&main] { ManageProducts(main); });
}
