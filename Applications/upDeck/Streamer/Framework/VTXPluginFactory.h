#pragma once

// The plug-in factory of an own plug-in library and the class data of all
// seven libraries. Each library offers exactly two classes: its processor
// (index 0) and its controller (index 1).

#include <atomic>
#include <vector>

#include "Vst3Factory.h"
#include "Vst3Processor.h"
#include "Vst3Uid.h"

namespace Veltrix {

inline constexpr char kVTXPluginVendor[] = "Veltrona";
inline constexpr char kVTXPluginSdkVersion[] = "VST 3.0.2";

// One library: its classes as a host sees them, and the buses its processor
// declares (no input bus where inputBus is null).
struct sVTXPluginLibraryInfo {
    const char* library;
    const char* processorName;
    vst3::Uid processorCid;
    const char* subCategories;
    const char* version;
    const char* controllerName;
    vst3::Uid controllerCid;
    const char* inputBus;
    const char* outputBus;
    vst3::SpeakerArrangement arrangement;
};

namespace detail {
constexpr vst3::SpeakerArrangement kAllSpeakers = ~vst3::SpeakerArrangement(0);
constexpr vst3::SpeakerArrangement kEightSpeakers = 0xFF;
}  // namespace detail

// Class ids are GUIDs kept in the Windows memory layout on every platform.
inline constexpr sVTXPluginLibraryInfo kVTXPluginLibraries[] = {
    {"Streamer", "Streamer", vst3::Uid::FromGuid(0x95B5B6C9, 0xC0CC, 0x45E8, {0xBC, 0x4C, 0x30, 0x44, 0x9E, 0x1C, 0xE9, 0x04}),
     "Fx", "1.1.4", "StreamerController",
     vst3::Uid::FromGuid(0x4BC8E745, 0xAFC4, 0x4F60, {0xB5, 0xC7, 0xB9, 0x3A, 0xD0, 0xC5, 0x4C, 0xAF}), "Audio In",
     "Audio Out", detail::kAllSpeakers},
    {"Carvelle_U", "Carvelle U", vst3::Uid::FromGuid(0x7399E22E, 0xEDFF, 0x4653, {0x96, 0x1D, 0xC4, 0x61, 0x79, 0x6B, 0xA2, 0x9B}),
     "Fx", "3.2.0", "Carvelle UController",
     vst3::Uid::FromGuid(0x472B5D69, 0x784F, 0x485C, {0x92, 0x39, 0x7C, 0xE2, 0x6A, 0x2E, 0x2C, 0x9C}), "Audio In",
     "Audio Out", detail::kEightSpeakers},
    {"Solvane_U", "Solvane U", vst3::Uid::FromGuid(0xB78F1C8B, 0x81A8, 0x4C23, {0x94, 0x7B, 0xEE, 0xDF, 0x76, 0xF6, 0xB4, 0x90}),
     "Instrument", "3.3.4", "Solvane Controller U",
     vst3::Uid::FromGuid(0xED917E16, 0xFE74, 0x4DF0, {0xA5, 0x53, 0x2E, 0xA8, 0x5A, 0xE8, 0x79, 0x26}), nullptr,
     "Main Audio Out", detail::kEightSpeakers},
    {"Exporter", "Exporter", vst3::Uid::FromGuid(0x95B5B669, 0xE0CC, 0x45E8, {0xB0, 0x4C, 0x30, 0x44, 0x9E, 0x1F, 0xE9, 0x04}),
     "Fx", "4.0.4", "ExporterController",
     vst3::Uid::FromGuid(0x4BB8E745, 0xAF44, 0x4F60, {0xB5, 0x37, 0xB9, 0x3A, 0xD0, 0x95, 0x4C, 0xAF}), "Audio In",
     "Audio Out", detail::kAllSpeakers},
    {"Orbanix_U", "Orbanix U", vst3::Uid::FromGuid(0xC26F1932, 0xC8EA, 0x466E, {0xA5, 0xFF, 0xA5, 0xD6, 0xC9, 0x11, 0xEA, 0x31}),
     "Fx", "1.2.2", "Orbanix UController",
     vst3::Uid::FromGuid(0x35A0EBDF, 0x9B38, 0x4001, {0x90, 0xC6, 0x9B, 0x1C, 0x05, 0x3C, 0xC6, 0x69}), "Audio In",
     "Audio Out", detail::kEightSpeakers},
    {"Tremola_U", "Tremola U", vst3::Uid::FromGuid(0x5441C4EC, 0xE156, 0x4D48, {0x89, 0xF3, 0x08, 0xB4, 0x09, 0xB7, 0x14, 0x3C}),
     "Fx", "3.1.0", "Tremola UController",
     vst3::Uid::FromGuid(0xE43BC776, 0xB643, 0x46C3, {0xAD, 0x0E, 0xE8, 0x4D, 0x6B, 0x7E, 0x65, 0x05}), "Audio In",
     "Audio Out", detail::kEightSpeakers},
    {"Kestrin_U", "Kestrin U", vst3::Uid::FromGuid(0x4D0CC828, 0x3386, 0x49E8, {0x95, 0x3D, 0x77, 0x44, 0xD8, 0x64, 0xB0, 0xF8}),
     "Fx", "3.2.0", "Kestrin UController",
     vst3::Uid::FromGuid(0xDA7EE1F6, 0xF90A, 0x4DE1, {0xAA, 0xED, 0xF6, 0xD2, 0xD1, 0x2B, 0xB0, 0x9D}), "Audio In",
     "Audio Out", detail::kEightSpeakers},
};

inline constexpr const sVTXPluginLibraryInfo& kVTXStreamerLibrary = kVTXPluginLibraries[0];
inline constexpr const sVTXPluginLibraryInfo& kVTXCarvelleLibrary = kVTXPluginLibraries[1];
inline constexpr const sVTXPluginLibraryInfo& kVTXSolvaneLibrary = kVTXPluginLibraries[2];
inline constexpr const sVTXPluginLibraryInfo& kVTXExporterLibrary = kVTXPluginLibraries[3];
inline constexpr const sVTXPluginLibraryInfo& kVTXOrbanixLibrary = kVTXPluginLibraries[4];
inline constexpr const sVTXPluginLibraryInfo& kVTXTremolaLibrary = kVTXPluginLibraries[5];
inline constexpr const sVTXPluginLibraryInfo& kVTXKestrinLibrary = kVTXPluginLibraries[6];

// What a plug-in library gives the framework: its class data and the
// creation functions of its two classes (each answers a new object with one
// reference, or null when it cannot be made).
struct sVTXPluginEntryDesc {
    const sVTXPluginLibraryInfo* library;
    vst3::FUnknown* (*createProcessor)();
    vst3::FUnknown* (*createController)();
};

// Defined by each plug-in library.
const sVTXPluginEntryDesc& VTXPluginEntryDescription();

class CVTXPluginFactory final : public vst3::IPluginFactory2 {
public:
    using CreateFunction = vst3::FUnknown* (*)();

    explicit CVTXPluginFactory(const vst3::PFactoryInfo& info);
    CVTXPluginFactory(const CVTXPluginFactory&) = delete;
    CVTXPluginFactory& operator=(const CVTXPluginFactory&) = delete;

    void RegisterClass(const vst3::PClassInfo2& info, CreateFunction create);

    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
    vst3::uint32 addRef() override;
    vst3::uint32 release() override;

    vst3::tresult getFactoryInfo(vst3::PFactoryInfo* info) override;
    vst3::int32 countClasses() override { return static_cast<vst3::int32>(m_classes.size()); }
    vst3::tresult getClassInfo(vst3::int32 index, vst3::PClassInfo* info) override;
    vst3::tresult getClassInfo2(vst3::int32 index, vst3::PClassInfo2* info) override;
    // kResultFalse for a class it does not have, kOutOfMemory when the class
    // cannot be made, else the answer of the object's queryInterface.
    vst3::tresult createInstance(vst3::FIDString cid, vst3::FIDString iid, void** obj) override;

private:
    ~CVTXPluginFactory();

    struct Class {
        vst3::PClassInfo2 info;
        CreateFunction create;
    };

    std::atomic<vst3::uint32> m_refs{1};
    vst3::PFactoryInfo m_info;
    std::vector<Class> m_classes;
};

// A new factory with the library's two classes: processor first, then
// controller, with the vendor "Veltrona" and Unicode strings.
CVTXPluginFactory* VTXCreatePluginFactory(const sVTXPluginEntryDesc& desc);

// The library's one factory: made on the first call, later calls add a
// reference to it. The caller owns the reference it gets.
vst3::IPluginFactory* VTXGetPluginFactory(const sVTXPluginEntryDesc& desc);

}  // namespace Veltrix
