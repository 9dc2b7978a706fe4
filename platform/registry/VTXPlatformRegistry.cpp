/*
 * Reads and writes registry-style values kept in INI files through QSettings. Each call opens a
 * fresh QSettings for its store: a test override path, the system or user scope, or a file under
 * XDG_RUNTIME_DIR. It walks the key path as nested groups, matching names without regard to case,
 * and decodes the value by how it is written. Current-user reads try the volatile store first and
 * then the user store, while machine reads use only the machine store. Writes go only to the
 * volatile store.
 */
#include "VTXPlatformRegistry.h"

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace Veltrix {
namespace Platform {

namespace {

std::mutex g_overrideMutex;
// One override path per RegistryStore, indexed by the enum's value; an empty entry means the
// default location.
std::string g_overrides[3];

std::string OverrideFor(RegistryStore store)
{
    std::lock_guard<std::mutex> lock(g_overrideMutex);
    return g_overrides[static_cast<int>(store)];
}

std::string VolatileFile()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Without an absolute runtime directory there is no volatile store, and OpenStore returns null
    // for it.
    if (!runtime || runtime[0] != '/')
        return std::string();
    return std::string(runtime) + "/Veltrona/Registry.ini";
}

std::unique_ptr<QSettings> OpenStore(RegistryStore store)
{
    std::string file = OverrideFor(store);
    std::unique_ptr<QSettings> s;
    if (!file.empty()) {
        s = std::make_unique<QSettings>(QString::fromStdString(file), QSettings::IniFormat);
    } else if (store == RegistryStore::Machine) {
        s = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::SystemScope, "Veltrona", "Registry");
    } else if (store == RegistryStore::User) {
        s = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "Veltrona", "Registry");
    } else {
        file = VolatileFile();
        if (file.empty())
            return nullptr;
        s = std::make_unique<QSettings>(QString::fromStdString(file), QSettings::IniFormat);
    }
    // With fallbacks off, a user-scope store does not also see the system-scope file, and the
    // reverse.
    s->setFallbacksEnabled(false);
    // The files are written by hand as UTF-8; Qt 5 would read them as Latin-1.
    s->setIniCodec("UTF-8");
    return s;
}

QString FromWide(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), static_cast<int>(text.size()));
}

std::u16string ToWide(const QString& text)
{
    // Copied one UTF-16 code unit at a time; size() counts code units, not characters.
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

QStringList KeyComponents(const std::u16string& keyPath)
{
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    // Both backslash and slash separate components, and empty ones are dropped. So
    // "Software\Veltrona\" and "/Software/Veltrona" both give Software, Veltrona.
    return FromWide(keyPath).split(separators, Qt::SkipEmptyParts);
}

// The name among `names` equal to `wanted`, else one equal without regard to case.
QString FindName(const QStringList& names, const QString& wanted)
{
    // An exact match wins over a case-insensitive one. Otherwise the first case-insensitive match
    // in the list's order is used.
    if (names.contains(wanted))
        return wanted;
    for (const QString& n : names)
        if (n.compare(wanted, Qt::CaseInsensitive) == 0)
            return n;
    return QString();
}

// Enters the groups of the key path; false when one is missing.
bool EnterKey(QSettings& s, const QStringList& components, bool create)
{
    for (const QString& c : components) {
        QString found = FindName(s.childGroups(), c);
        // When creating, a missing component is entered under the caller's spelling, and QSettings
        // makes the group on the next write. Groups are never ended; each caller drops the
        // QSettings object afterwards.
        if (found.isEmpty()) {
            if (!create)
                return false;
            found = c;
        }
        s.beginGroup(found);
    }
    return true;
}

RegistryValue Decode(const QVariant& v)
{
    RegistryValue out;
    // QSettings hands back @ByteArray(...) entries as byte arrays, which become Binary.
    if (v.type() == QVariant::ByteArray) {
        const QByteArray b = v.toByteArray();
        out.kind = RegistryValueKind::Binary;
        out.bytes.assign(b.begin(), b.end());
        return out;
    }
    // Any other non-string value, such as the list QSettings returns for an unquoted comma,
    // becomes Other with no data.
    if (v.type() != QVariant::String) {
        out.kind = RegistryValueKind::Other;
        return out;
    }
    const QString text = v.toString();
    // Example: "dword:0000002a" gives Number32 42, and "DWORD:ff" also matches because case is
    // ignored. Nine digits do not match, so that value stays Text.
    static const QRegularExpression dword(QStringLiteral("^dword:([0-9A-Fa-f]{1,8})$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = dword.match(text);
    if (m.hasMatch()) {
        out.kind = RegistryValueKind::Number32;
        out.number = m.captured(1).toUInt(nullptr, 16);
        return out;
    }
    out.kind = RegistryValueKind::Text;
    out.text = ToWide(text);
    return out;
}

RegistryValue ReadFrom(RegistryStore store, const std::u16string& keyPath, const std::u16string& name)
{
    std::unique_ptr<QSettings> s = OpenStore(store);
    // An empty value name always reads as Missing.
    if (!s || name.empty())
        return RegistryValue();
    if (!EnterKey(*s, KeyComponents(keyPath), false))
        return RegistryValue();
    // Value names are matched the same way as key names: exact first, then without regard to case.
    const QString found = FindName(s->childKeys(), FromWide(name));
    if (found.isEmpty())
        return RegistryValue();
    return Decode(s->value(found));
}

}  // namespace

RegistryValue ReadRegistryStoreValue(RegistryRoot root, const std::u16string& keyPath, const std::u16string& name)
{
    if (root == RegistryRoot::LocalMachine)
        return ReadFrom(RegistryStore::Machine, keyPath, name);
    // Missing from the volatile store, including when there is none, falls through to the user
    // store. Any other kind, even Other, is returned as it is.
    RegistryValue v = ReadFrom(RegistryStore::Volatile, keyPath, name);
    if (v.kind != RegistryValueKind::Missing)
        return v;
    return ReadFrom(RegistryStore::User, keyPath, name);
}

bool WriteVolatileRegistryBinary(const std::u16string& keyPath, const std::u16string& name,
                                 const std::vector<unsigned char>& bytes)
{
    const QString valueName = FromWide(name);
    // Slashes would make QSettings treat the name as a group path, so such names are refused.
    if (valueName.isEmpty() || valueName.contains('/') || valueName.contains('\\'))
        return false;
    std::unique_ptr<QSettings> s = OpenStore(RegistryStore::Volatile);
    if (!s)
        return false;
    // The result is ignored: with create set, EnterKey always returns true.
    EnterKey(*s, KeyComponents(keyPath), true);
    const QString existing = FindName(s->childKeys(), valueName);
    // Reuses an existing name's spelling, so a write that differs only in case replaces that value
    // instead of adding a second one.
    s->setValue(existing.isEmpty() ? valueName : existing,
                QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size())));
    // sync writes the file now, so status() reports a failed write before true is returned.
    s->sync();
    if (s->status() != QSettings::NoError)
        return false;
    // Other users have no business reading what a program keeps here.
    QFile::setPermissions(s->fileName(), QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

void SetRegistryStoreFile(RegistryStore store, const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_overrideMutex);
    // Applies from the next read or write, since each one opens its store anew.
    g_overrides[static_cast<int>(store)] = path;
}

}  // namespace Platform
}  // namespace Veltrix
