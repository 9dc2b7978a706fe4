#pragma once

#include <string>
#include <vector>

#include "VTXPlistEncoding.h"
#include "VTXSerializableClass.h"

namespace Veltrix {

inline constexpr char kFXMappingFileName[] = "FxMapping.plist";
inline constexpr char kFXMappingTemplateFileName[] = "FxMappingTemplate.plist";

// Actions of the main window that a function key can carry; 0 is none.
enum VTXFXkeyAction : VTXLong {
    FXActionNone = 0,
    FXActionPlay = 1,
    FXActionStop = 2,
    FXActionRewind = 3,
    FXActionForward = 4,
    FXActionInsertMarker = 5,
    FXActionPreviousMarker = 6,
    FXActionNextMarker = 7,
};
constexpr VTXLong kFXkeyActionCount = 7;

// One function key and the action put on it.
class CVTXFXkeyMapCfg : public CVTXSerializableClass {
public:
    CVTXFXkeyMapCfg();
    CVTXFXkeyMapCfg(const CVTXFXkeyMapCfg&) = delete;
    CVTXFXkeyMapCfg& operator=(const CVTXFXkeyMapCfg&) = delete;
    static CVTXSerializableClass* create() { return new CVTXFXkeyMapCfg(); }
    CVTXSerializableClass* Clone() const override { return new CVTXFXkeyMapCfg(); }

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;
    int mergeFrom(const CVTXSerializableClass*) override { return 0; }
    int copyFrom(const CVTXSerializableClass* other) override;

    std::string keyName;        // "F1" ... "F12"
    VTXLong keyCode;            // the Windows virtual-key code, 112 (F1) ... 123 (F12)
    VTXLong assignedKeyAction;  // VTXFXkeyAction
};

// "FxMapping.plist": the function keys by entry number.
class CVTXFXkeyMappingCfg : public CVTXSerializableClass {
public:
    CVTXFXkeyMappingCfg();
    CVTXFXkeyMappingCfg(const CVTXFXkeyMappingCfg&) = delete;
    CVTXFXkeyMappingCfg& operator=(const CVTXFXkeyMappingCfg&) = delete;
    static CVTXSerializableClass* create() { return new CVTXFXkeyMappingCfg(); }
    CVTXSerializableClass* Clone() const override { return new CVTXFXkeyMappingCfg(); }

    void resetToUnset() override;
    void declareAttributes() override;
    // F1 ... F12 as entries 0 ... 11, F5 ... F11 carrying actions 1 ... 7.
    void setDefaults() override;
    int mergeFrom(const CVTXSerializableClass*) override { return 0; }
    int copyFrom(const CVTXSerializableClass* other) override;

    std::string description;
    VTXLongToObjectMap keys;
};

// Every entry names F1 ... F12, carries a code of 112 ... 123 and an action of
// 0 ... 7 (name and code are not compared). An empty map is valid.
bool IsValidFXkeyMapping(const CVTXFXkeyMappingCfg& mapping);

// The key an action is put on: the entry with the lowest number that carries it.
struct sFXkeyShortcut {
    VTXLong action = FXActionNone;
    bool assigned = false;  // false: the action loses its shortcut
    std::string keyName;
    VTXLong keyCode = kVTXUnsetLong;
};
// One item per action 1 ... 7, in action order.
std::vector<sFXkeyShortcut> FXkeyShortcuts(const CVTXFXkeyMappingCfg& mapping);

enum class FXkeyMappingLoad { NotFound, Invalid, Loaded };
// Reads the file over the default mapping. `out` is replaced only when the
// result is Loaded.
FXkeyMappingLoad LoadFXkeyMapping(const std::string& path, CVTXFXkeyMappingCfg& out);

}  // namespace Veltrix
