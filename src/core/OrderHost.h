#pragma once

#include "core/Settings.h"

#include <QList>
#include <QMainWindow>
#include <QSet>
#include <QString>

class QAction;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;
class TEmailController;
class TOrder;
class TOrdersTree;
class TReportsController;

// What the subsystems may use of the main window, which implements it: the settings, the orders in
// memory and the selected one, the redraws a change calls for, the busy panel over the orders, and the
// menus and tool bar that take their commands. Their own widgets they build and own themselves.
class TOrderHost : public QMainWindow
{
    Q_OBJECT
public:
    using QMainWindow::QMainWindow;

    TSettings Settings;
    bool StartupDone = false;
    QList<TOrder*> LoadedOrders;
    TOrder* CurrentOrder = nullptr;
    // An order the ACT! command asked for, started by the timer once the orders are loaded.
    bool PendingActOrder = false;
    QTimer* tmrNewOrderFromACT = nullptr;

    // Where commands are added (the menu bar's menus are found by object name).
    QToolBar* tbMain = nullptr;
    QToolButton* btnNewOrder = nullptr;
    QAction* tbiAddOrder = nullptr;
    QAction* tbiDeleteOrder = nullptr;
    QAction* tbiNewOrderPopup = nullptr;
    QMenu* popupmenuCustomerTree = nullptr;     // the tree's pop-up menu
    QMenu* popupmenuEditThisOrder = nullptr;    // its submenu "Edit this Order"
    QMenu* popupmenuEditOrderDetails = nullptr; // that one's submenu "Edit Order Details"
    QAction* tbiEditCustomerOrderProgressChart = nullptr;

    // False when the settings file could not be written (the user is told once).
    virtual bool SaveSettings() = 0;
    virtual void ReloadOrders() = 0; // the orders read again and the tree rebuilt
    // Only these orders read again after a change made here: new ones added, gone ones removed, the
    // selection, search and scroll kept and the selected order redrawn when it is among them.
    virtual void RefreshOrders(const QSet<int>& orderIDs) = 0;
    // That order selected and shown, as after its edit or entry (nothing selected when the search
    // hides it).
    virtual void SelectOrder(int orderID) = 0;
    virtual QString CurrentSortClause() const = 0;
    // True when an order is selected; tells the user to select one otherwise.
    virtual bool OrderSelected() = 0;
    virtual void ClearCurrentOrder() = 0;
    // The right half redrawn for the selected order.
    virtual void RefreshDetails() = 0;
    virtual void ShowOrderChart(TOrder* order) = 0;
    virtual void RepaintChartArea() = 0;
    virtual void LoadMemos(int orderId) = 0;
    virtual void DrawTotals() = 0;
    virtual void DrawUserAndEmail() = 0;
    virtual void BringToFront() = 0;

    // The busy panel over the orders: a caption and a bar from 0 to maximum.
    virtual void ShowBusy(const QString& caption, int maximum) = 0;
    virtual void SetBusyProgress(int value, int maximum) = 0;
    virtual void HideBusy() = 0;

    // The controllers the commands of several subsystems share.
    virtual TOrdersTree* OrdersTree() const = 0;
    virtual TEmailController* Mail() const = 0;
    virtual TReportsController* Reports() const = 0;
};
