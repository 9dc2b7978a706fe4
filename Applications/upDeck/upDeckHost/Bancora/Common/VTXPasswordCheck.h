#pragma once

// The preferences password: how a new one is stored and how a typed one is
// checked against what is stored.
//
// Stored form: "pbkdf2-sha256$<iterations>$<salt hex>$<key hex>", a
// PBKDF2-HMAC-SHA256 key over the UTF-8 text with a random salt made when the
// password is set. A bare 64-hex SHA-256 digest (the older form) still opens,
// so a lock set before keeps working until the password is set again.

#include <QString>

#include <string>

namespace Veltrix {

inline constexpr int kPasswordIterations = 50000;

// The stored form of `password`; a fresh salt every time.
std::string MakePasswordRecord(const QString& password, int iterations = kPasswordIterations);
// True when `password` is the one `stored` describes (either form). Empty or
// unreadable records match nothing.
bool PasswordMatches(const QString& password, const std::string& stored);

// The pause after the n-th wrong password in a row (n from 1): a short wait
// that grows with each failure and stays below a few seconds.
int PasswordFailureDelayMs(int failures);

}  // namespace Veltrix
