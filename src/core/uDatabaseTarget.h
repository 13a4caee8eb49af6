#pragma once

#include "core/uOrders.h"

struct TSettings;

// The server choice of the settings, and the server password in the keychain.
namespace DatabaseTargets {
TDatabaseTarget FromSettings(const TSettings& settings);
void ToSettings(const TDatabaseTarget& target, TSettings& settings);
// "postgresql://user:password@host:port/name", optionally with "?sslmode=require" or
// "?sslmode=verify-full&sslrootcert=FILE"; an SQLite target for anything else.
TDatabaseTarget FromUrl(const QString& url);
// The client library's connection options for the target's link ("" for its default), each led by ';'.
QString LinkOptions(const TDatabaseTarget& target);
// Every connection option the program's server connections are opened with, the link's among them,
// separated by ';' as the driver takes them.
QString ConnectOptions(const TDatabaseTarget& target);
// What is wrong with the link's choice before connecting (no certificate authority file, one that cannot
// be read), as a sentence; empty when nothing is.
QString LinkProblem(const TDatabaseTarget& target);
// The client library's reason a connection failed, as one sentence when the link was refused (the
// server's certificate, no encryption offered); the reason unchanged otherwise.
QString RefusedLink(const TDatabaseTarget& target, const QString& reason);
QString PasswordKey(const TDatabaseTarget& target);
QString ReadPassword(const TDatabaseTarget& target);
bool StorePassword(const TDatabaseTarget& target, QString* error = nullptr);
} // namespace DatabaseTargets
