#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct TSettings;
class TOrder;

// Adds the sample customers, charts, products, orders, items and memos in one transaction, stores
// their keys in the DemoEntry fields and sets DemoEntryAdded. The first failure is reported once and
// undoes the whole set (keys 0, DemoEntryAdded false); false then.
bool AddSampleOrders(TSettings& settings);

// Removes the sample orders that are as they were added (ticks on their charts and memos aside) with
// their items, memos and charts, then the sample customers, products and charts nothing uses any more.
// A sample order the user made their own (another customer, items, flags, notes, memos, numbers or
// stages) stays with all it needs, and the user is told how many stayed; so does any record that no
// longer looks like the sample stored under that key. DemoEntryAdded stays set only while a sample
// order that was to go could not be deleted. The entries of loadedOrders of deleted orders are freed.
// False when a step reported a failure.
bool RemoveSampleOrders(TSettings& settings, QList<TOrder*>& loadedOrders);

// The sentence that tells which sample orders stayed, by their customer order numbers.
QString StayedSamplesMessage(const QStringList& customerOrderNos);

// Adds the samples when DemoEntryAdded is false, removes them when it is true.
bool ToggleSampleOrders(TSettings& settings, QList<TOrder*>& loadedOrders);
