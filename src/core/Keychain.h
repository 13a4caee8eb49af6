#pragma once

#include <QString>

// The system keychain (Secret Service through QtKeychain); each call waits for the keychain's answer.
namespace Keychain {
// The stored password, or empty with error set when there is none or the keychain did not answer.
QString Read(const QString& service, const QString& key, QString* error = nullptr);
bool Write(const QString& service, const QString& key, const QString& password, QString* error = nullptr);
bool Remove(const QString& service, const QString& key, QString* error = nullptr);
} // namespace Keychain
