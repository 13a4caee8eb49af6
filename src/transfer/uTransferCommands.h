#pragma once

class QMenu;
class TOrderHost;

// The imports in the Customers and Products menus; backup, restore and export in the Database menu.
void InstallTransferCommands(TOrderHost& main, QMenu* customers, QMenu* products, QMenu* database);
