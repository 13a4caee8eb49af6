#pragma once

class TOrderHost;

// The Customers and Products menus of the main window, placed after the Orders menu.
void InstallMasterCommands(TOrderHost& main);
// The list windows, modal, for one use each.
void ManageCustomers(TOrderHost& main);
void ManageProducts(TOrderHost& main);
