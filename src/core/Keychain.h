#pragma once

#include <QString>

// The system keychain (Secret Service through QtKeychain); each call waits for the keychain's answer.
// When no keychain answers on the session bus, each call fails at once with NoKeychainError().
namespace Keychain {
// The stored password, or empty with error set when there is none or the keychain did not answer.
QString Read(const QString& service, const QString& key, QString* error = nullptr);
bool Write(const QString& service, const QString& key, const QString& password, QString* error = nullptr);
bool Remove(const QString& service, const QString& key, QString* error = nullptr);
// Whether a keychain (Secret Service or KWallet) runs or can be started on the session bus.
bool Answers();
QString NoKeychainError();
// The sentence telling that a password was not kept, after a failed Write's error.
QString NotKeptMessage(const QString& error);
} // namespace Keychain
