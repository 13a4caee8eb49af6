#pragma once

#include <QString>
#include <functional>

// The three text files other programs read the orders, customers and products from.
enum TExport { exOrders = 0, exCustomers = 1, exProducts = 2 };
QString ExportFileName(TExport which);
// Writes one export file into the folder; progress is told (done, total). False when a query failed or
// a row could not be read (the message is the caller's; the driver's words go to databaseError when
// given, else to standard error), or, with the reason in error, when the file could not be written
// whole: then no part of it is left under its name and an older file of that name stays.
bool WriteExport(TExport which, const QString& folder, const std::function<void(int, int)>& progress = {},
                 QString* error = nullptr, QString* databaseError = nullptr);
