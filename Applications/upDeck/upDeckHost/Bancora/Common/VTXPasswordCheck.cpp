/*
 * Makes and checks preferences-password records. MakePasswordRecord derives a PBKDF2-SHA256 key
 * with a fresh 16-byte salt. PasswordMatches parses either that form or a bare SHA-256 hex digest
 * and compares without stopping early.
 */
#include "VTXPasswordCheck.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QMessageAuthenticationCode>
#include <QPasswordDigestor>
#include <QRandomGenerator>

#include <algorithm>

namespace Veltrix {

namespace {

const char kScheme[] = "pbkdf2-sha256";
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
// A stored record cannot ask for more work than this (a tampered file would hang the check).
constexpr int kMaxIterations = 5000000;

bool IsHex(const QByteArray& text)
{
    // True for an empty text too, so callers check emptiness on their own.
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

// Compares without stopping at the first difference.
bool SameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    // ORs every byte difference together, so the time depends only on the length.
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QByteArray DeriveKey(const QString& password, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              kKeyBytes);
}

}  // namespace

std::string MakePasswordRecord(const QString& password, int iterations)
{
    // Clamped into the range PasswordMatches accepts: 0 becomes 1, ten million becomes 5,000,000.
    iterations = std::clamp(iterations, 1, kMaxIterations);
    QByteArray salt(kSaltBytes, '\0');
    QRandomGenerator* random = QRandomGenerator::system();
    for (char& byte : salt)
        byte = static_cast<char>(random->bounded(256));
    const QByteArray key = DeriveKey(password, salt, iterations);
    // The 16 salt bytes give 32 hex digits and the 32-byte key gives 64.
    return std::string(kScheme) + '$' + std::to_string(iterations) + '$' + salt.toHex().toStdString() + '$' +
           key.toHex().toStdString();
}

bool PasswordMatches(const QString& password, const std::string& stored)
{
    const QByteArray record = QByteArray::fromStdString(stored).trimmed();
    // A 64-hex record contains no '$', so it cannot be mistaken for the new form; trimming first
    // drops surrounding whitespace.
    if (record.size() == 64 && IsHex(record)) {
        const QByteArray digest = QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256);
        return SameBytes(digest, QByteArray::fromHex(record));
    }
    const QList<QByteArray> parts = record.split('$');
    // An empty record splits into one part and fails here.
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1 || iterations > kMaxIterations || parts[2].isEmpty() || !IsHex(parts[2]) ||
        parts[3].size() != kKeyBytes * 2 || !IsHex(parts[3]))
        return false;
    return SameBytes(DeriveKey(password, QByteArray::fromHex(parts[2]), iterations), QByteArray::fromHex(parts[3]));
}

int PasswordFailureDelayMs(int failures)
{
    if (failures < 1)
        return 0;
    // Doubles from 250 ms: 1 gives 250, 2 gives 500, 3 gives 1000, 4 gives 2000, and from 5 on
    // 4000 is capped to 3000; the exponent stops at 4 so the shift never overflows.
    return std::min(250 * (1 << std::min(failures - 1, 4)), 3000);
}

}  // namespace Veltrix
