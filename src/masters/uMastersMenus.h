#pragma once

class TfrmMainPellomarAlpha;

// The Customers and Products menus of the main window, placed after the Orders menu.
void InstallMasterCommands(TfrmMainPellomarAlpha& main);
// The list windows, modal, for one use each.
void ManageCustomers(TfrmMainPellomarAlpha& main);
void ManageProducts(TfrmMainPellomarAlpha& main);
