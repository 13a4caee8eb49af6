#pragma once

#include "core/uOrders.h"

struct TSettings;

// The server choice of the settings, and the server password in the keychain.
namespace DatabaseTargets {
TDatabaseTarget FromSettings(const TSettings& settings);
void ToSettings(const TDatabaseTarget& target, TSettings& settings);
// "postgresql://user:password@host:port/name"; an SQLite target for anything else.
TDatabaseTarget FromUrl(const QString& url);
QString PasswordKey(const TDatabaseTarget& target);
QString ReadPassword(const TDatabaseTarget& target);
bool StorePassword(const TDatabaseTarget& target, QString* error = nullptr);
} // namespace DatabaseTargets
