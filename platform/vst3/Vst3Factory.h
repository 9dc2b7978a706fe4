/*
 * Declares the VST3 plug-in factory interfaces, the records through which a factory describes
 * itself and each class it can create, and the names and signatures of the functions a module
 * exports. A host calls GetPluginFactory, asks the factory for its class count and each class's
 * record, then calls createInstance with a class id taken from one of them. The three factory
 * interfaces extend one another by appending slots. Static asserts pin each record to the Linux
 * layout with natural alignment.
 */
#pragma once

// The plug-in factory, its class descriptions and the entry points a VST3
// module exports.

#include "Vst3Base.h"

namespace vst3 {

struct PFactoryInfo {
    // Bit values are part of the binary interface and combine with |, e.g. kClassesDiscardable |
    // kUnicode gives 17.
    enum FactoryFlags : int32 {
        kNoFlags = 0,
        kClassesDiscardable = 1 << 0,
        kLicenseCheck = 1 << 1,
        kComponentNonDiscardable = 1 << 3,
        kUnicode = 1 << 4,
    };
    enum { kNameSize = 64, kURLSize = 256, kEmailSize = 128 };

    char8 vendor[kNameSize];
    char8 url[kURLSize];
    char8 email[kEmailSize];
    int32 flags;
};

struct PClassInfo {
    // kManyInstances is 0x7FFFFFFF, the largest int32.
    enum ClassCardinality : int32 { kManyInstances = 0x7FFFFFFF };
    enum { kCategorySize = 32, kNameSize = 64 };

    TUID cid;
    int32 cardinality;
    char8 category[kCategorySize];
    char8 name[kNameSize];
};

// Flags of PClassInfo2::classFlags.
enum ComponentFlags : uint32 {
    kDistributable = 1 << 0,
    kSimpleModeSupported = 1 << 1,
};

// Same head as PClassInfo through name, so its first 116 bytes read as a PClassInfo; classFlags
// and the further text fields follow.
struct PClassInfo2 {
    enum {
        kCategorySize = 32,
        kNameSize = 64,
        kVendorSize = 64,
        kVersionSize = 64,
        kSubCategoriesSize = 128,
    };

    TUID cid;
    int32 cardinality;
    char8 category[kCategorySize];
    char8 name[kNameSize];
    uint32 classFlags;
    char8 subCategories[kSubCategoriesSize];
    char8 vendor[kVendorSize];
    char8 version[kVersionSize];
    char8 sdkVersion[kVersionSize];
};

// Same as PClassInfo2 except that name, vendor, version and sdkVersion are UTF-16. That doubles
// their size and moves every later offset.
struct PClassInfoW {
    enum {
        kCategorySize = 32,
        kNameSize = 64,
        kVendorSize = 64,
        kVersionSize = 64,
        kSubCategoriesSize = 128,
    };

    TUID cid;
    int32 cardinality;
    char8 category[kCategorySize];
    char16 name[kNameSize];
    uint32 classFlags;
    char8 subCategories[kSubCategoriesSize];
    char16 vendor[kVendorSize];
    char16 version[kVersionSize];
    char16 sdkVersion[kVersionSize];
};

class IPluginFactory : public FUnknown {
public:
    virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32 countClasses() = 0;
    virtual tresult getClassInfo(int32 index, PClassInfo* info) = 0;
    // cid and iid are passed as FIDString pointers to the 16 id bytes, not as text. The object
    // comes back in obj with a reference the caller holds.
    virtual tresult createInstance(FIDString cid, FIDString iid, void** obj) = 0;

    KALX_VST3_IID(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
};

// Inherits all of IPluginFactory's slots and appends one. An object can be used as an
// IPluginFactory2 only when its queryInterface answers this iid.
class IPluginFactory2 : public IPluginFactory {
public:
    virtual tresult getClassInfo2(int32 index, PClassInfo2* info) = 0;

    KALX_VST3_IID(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
};

class IPluginFactory3 : public IPluginFactory2 {
public:
    virtual tresult getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
    virtual tresult setHostContext(FUnknown* context) = 0;

    KALX_VST3_IID(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
};

// Class categories of PClassInfo::category.
constexpr const char8* kVstAudioEffectClass = "Audio Module Class";
constexpr const char8* kVstComponentControllerClass = "Component Controller Class";

// Entry points of a module. GetPluginFactory returns the factory with one
// reference owned by the caller.
using GetFactoryProc = IPluginFactory* (*)();
using ModuleEntryFunc = bool (*)(void* sharedLibraryHandle);
using ModuleExitFunc = bool (*)();
using InitDllFunc = bool (*)();
using ExitDllFunc = bool (*)();

// Symbol names looked up in a module's library; each must match the exported name exactly.
constexpr const char* kGetPluginFactoryName = "GetPluginFactory";
constexpr const char* kModuleEntryName = "ModuleEntry";
constexpr const char* kModuleExitName = "ModuleExit";
constexpr const char* kInitDllName = "InitDll";
constexpr const char* kExitDllName = "ExitDll";

// Marks a plug-in's definition of one of the entry points above; a bundle
// exports these and nothing else.
#define KALX_VST3_EXPORT extern "C" __attribute__((visibility("default")))

// Layout checks: offsets as the published structures have them with natural
// alignment on Linux.
static_assert(sizeof(PFactoryInfo) == 452, "PFactoryInfo size");
// vendor 64, url 256 and email 128 bytes put flags at 448, for 452 bytes in all.
static_assert(offsetof(PFactoryInfo, url) == 64 && offsetof(PFactoryInfo, email) == 320, "PFactoryInfo strings");
static_assert(offsetof(PFactoryInfo, flags) == 448, "PFactoryInfo flags");

// cid 16 and cardinality 4 bytes put category at 20. Its 32 bytes put name at 52, and 64 name
// bytes end the record at 116.
static_assert(sizeof(PClassInfo) == 116, "PClassInfo size");
static_assert(offsetof(PClassInfo, cardinality) == 16, "PClassInfo cardinality");
static_assert(offsetof(PClassInfo, category) == 20 && offsetof(PClassInfo, name) == 52, "PClassInfo strings");

// After name ends at 116, classFlags runs to 120 and subCategories takes 128 bytes to 248. Three
// 64-byte fields follow at 248, 312 and 376, ending at 440.
static_assert(sizeof(PClassInfo2) == 440, "PClassInfo2 size");
static_assert(offsetof(PClassInfo2, cardinality) == 16 && offsetof(PClassInfo2, category) == 20, "PClassInfo2 head");
static_assert(offsetof(PClassInfo2, name) == 52 && offsetof(PClassInfo2, classFlags) == 116, "PClassInfo2 name");
static_assert(offsetof(PClassInfo2, subCategories) == 120 && offsetof(PClassInfo2, vendor) == 248, "PClassInfo2 tail");
static_assert(offsetof(PClassInfo2, version) == 312 && offsetof(PClassInfo2, sdkVersion) == 376, "PClassInfo2 versions");

// name is 64 UTF-16 units, 128 bytes, so classFlags moves to 180. vendor, version and sdkVersion
// take 128 bytes each from 312, ending at 696.
static_assert(sizeof(PClassInfoW) == 696, "PClassInfoW size");
static_assert(offsetof(PClassInfoW, name) == 52 && offsetof(PClassInfoW, classFlags) == 180, "PClassInfoW name");
static_assert(offsetof(PClassInfoW, subCategories) == 184 && offsetof(PClassInfoW, vendor) == 312, "PClassInfoW tail");
static_assert(offsetof(PClassInfoW, version) == 440 && offsetof(PClassInfoW, sdkVersion) == 568, "PClassInfoW versions");

}  // namespace vst3
