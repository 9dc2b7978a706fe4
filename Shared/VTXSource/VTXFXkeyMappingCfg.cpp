/*
 * Holds the function-key mapping: a map from entry number to per-key records, each binding one of
 * F1 to F12 and its key code to a main-window action. Both classes register their fields as named
 * dictionary attributes through member pointers, and files are read into them that way; copyFrom
 * deep-copies the key records with CloneChild. LoadFXkeyMapping builds a default mapping, reads
 * the file over it, checks it with IsValidFXkeyMapping and only then copies it into the caller's
 * object. FXkeyShortcuts turns a mapping into one shortcut per action.
 */
#include "VTXFXkeyMappingCfg.h"

#include <sys/stat.h>

#include "VTXDictionary.h"
#include "VTXRecordHelpers.h"

namespace Veltrix {

namespace {

constexpr VTXLong kFirstKeyCode = 112;  // F1
constexpr VTXLong kKeyCount = 12;

// Null for an empty slot or for a record of another class; callers treat both as no key.
const CVTXFXkeyMapCfg* Key(const CVTXSerializablePtr& p) { return dynamic_cast<const CVTXFXkeyMapCfg*>(p.get()); }

// "F" and a decimal number 1 ... 12, two or three characters in all.
bool IsFunctionKeyName(const std::string& name)
{
    if ((name.size() != 2 && name.size() != 3) || name[0] != 'F')
        return false;
    int number = 0;
    for (std::size_t i = 1; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return false;
        // "F12" gives 1, then 12.
        number = number * 10 + (name[i] - '0');
    }
    return number >= 1 && number <= kKeyCount;
}

}  // namespace

// ---- CVTXFXkeyMapCfg ----

CVTXFXkeyMapCfg::CVTXFXkeyMapCfg()
{
    resetToUnset();
    declareAttributes();
}

void CVTXFXkeyMapCfg::resetToUnset()
{
    keyName.clear();
    keyCode = kVTXUnsetLong;
    assignedKeyAction = kVTXUnsetLong;
}

void CVTXFXkeyMapCfg::declareAttributes()
{
    auto& d = *m_dictionary;
    d.AddAttribute(new CVTXAttribute<std::string>("Key Name", &keyName));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Key Code", &keyCode));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Assigned Key Action", &assignedKeyAction));
}

void CVTXFXkeyMapCfg::setDefaults()
{
    keyName.clear();
    keyCode = 0;
    assignedKeyAction = FXActionNone;
}

int CVTXFXkeyMapCfg::copyFrom(const CVTXSerializableClass* other)
{
    const auto* o = dynamic_cast<const CVTXFXkeyMapCfg*>(other);
    if (!o)
        return 1;
    // A self-copy is skipped; a record of another class returns 1 and changes nothing.
    if (o != this) {
        keyName = o->keyName;
        keyCode = o->keyCode;
        assignedKeyAction = o->assignedKeyAction;
    }
    return 0;
}

// ---- CVTXFXkeyMappingCfg ----

CVTXFXkeyMappingCfg::CVTXFXkeyMappingCfg() { declareAttributes(); }

void CVTXFXkeyMappingCfg::resetToUnset()
{
    keys.clear();
    description.clear();
}

void CVTXFXkeyMappingCfg::declareAttributes()
{
    auto& d = *m_dictionary;
    d.AddAttribute(new CVTXAttribute<std::string>("Description", &description));
    d.AddAttribute(new CVTXAttribute<VTXLongToObjectMap>("FX Keys Map", &keys, &CVTXFXkeyMapCfg::create));
}

void CVTXFXkeyMappingCfg::setDefaults()
{
    description = "Custom FX Mapping";
    keys.clear();
    for (VTXLong i = 1; i <= kKeyCount; ++i) {
        auto* key = new CVTXFXkeyMapCfg();
        key->setDefaults();
        key->keyName = "F" + std::to_string(i);
        // Entry i - 1 holds "F" i with code 111 + i: i = 1 gives 112 and i = 12 gives 123. All
        // twelve entries must exist before the loop below indexes action + 3, which puts action 1
        // on entry 4 (F5) and action 7 on entry 10 (F11).
        key->keyCode = kFirstKeyCode - 1 + i;
        key->assignedKeyAction = FXActionNone;
        keys[i - 1].reset(key);
    }
    // F5 ... F11 carry play ... next marker.
    for (VTXLong action = FXActionPlay; action <= kFXkeyActionCount; ++action)
        static_cast<CVTXFXkeyMapCfg&>(*keys[action + 3]).assignedKeyAction = action;
}

int CVTXFXkeyMappingCfg::copyFrom(const CVTXSerializableClass* other)
{
    const auto* o = dynamic_cast<const CVTXFXkeyMappingCfg*>(other);
    if (!o)
        return 1;
    if (o == this)
        return 0;
    description = o->description;
    // Keys are rebuilt, not merged: entry numbers carry over, null entries are dropped, and each
    // record is a fresh clone held by this mapping.
    keys.clear();
    for (const auto& entry : o->keys)
        if (entry.second)
            keys[entry.first] = CloneChild(entry.second, &CVTXFXkeyMapCfg::create);
    return 0;
}

// ---- rules of the main window ----

bool IsValidFXkeyMapping(const CVTXFXkeyMappingCfg& mapping)
{
    for (const auto& entry : mapping.keys) {
        const CVTXFXkeyMapCfg* key = Key(entry.second);
        // An empty slot or a foreign record fails the whole mapping.
        if (!key || !IsFunctionKeyName(key->keyName))
            return false;
        if (key->assignedKeyAction < FXActionNone || key->assignedKeyAction > kFXkeyActionCount)
            return false;
        // Codes run from 112 to 123, the range the default mapping fills.
        if (key->keyCode < kFirstKeyCode || key->keyCode >= kFirstKeyCode + kKeyCount)
            return false;
    }
    return true;
}

std::vector<sFXkeyShortcut> FXkeyShortcuts(const CVTXFXkeyMappingCfg& mapping)
{
    std::vector<sFXkeyShortcut> shortcuts;
    for (VTXLong action = FXActionPlay; action <= kFXkeyActionCount; ++action) {
        sFXkeyShortcut shortcut;
        shortcut.action = action;
        // The map is ordered by entry number: the first match is the lowest.
        for (const auto& entry : mapping.keys) {
            const CVTXFXkeyMapCfg* key = Key(entry.second);
            // When several keys carry the same action, only the lowest entry is used; an action on
            // no key keeps an empty name and kVTXUnsetLong.
            if (key && key->assignedKeyAction == action) {
                shortcut.assigned = true;
                shortcut.keyName = key->keyName;
                shortcut.keyCode = key->keyCode;
                break;
            }
        }
        shortcuts.push_back(shortcut);
    }
    return shortcuts;
}

FXkeyMappingLoad LoadFXkeyMapping(const std::string& path, CVTXFXkeyMappingCfg& out)
{
    struct stat st;
    // Any stat failure, not only a missing file, reports NotFound.
    if (::stat(path.c_str(), &st) != 0)
        return FXkeyMappingLoad::NotFound;
    CVTXFXkeyMappingCfg mapping;
    mapping.setDefaults();
    // An empty description is not written, so a file without one holds an
    // empty description, and a file holding only the keys is a whole mapping.
    mapping.description.clear();
    int consumed = 0;
    // A read error and a mapping that breaks the rules both give Invalid and leave `out`
    // untouched.
    if (mapping.getDictionary()->ReadFromFile(path, consumed) != 0 || !IsValidFXkeyMapping(mapping))
        return FXkeyMappingLoad::Invalid;
    out.copyFrom(&mapping);
    return FXkeyMappingLoad::Loaded;
}

}  // namespace Veltrix
