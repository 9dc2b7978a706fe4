#pragma once

// Loading of VST3 modules on Linux: a bundle folder "Name.vst3" holds its
// library at "Contents/<arch>-linux/Name.so". The library is opened with local
// symbol binding, so a module never binds to the host's copies of shared code.

#include <memory>
#include <string>

#include "Vst3Factory.h"

namespace vst3 {

// Folder name of this machine's binaries inside a bundle, e.g. "x86_64-linux".
const char* BundleArchitecture();

// The library to load for a plug-in path: the bundle's library for a bundle
// folder, the file itself for a plain file. False with a reason otherwise.
bool ResolveModuleLibrary(const std::string& path, std::string& libraryPath, std::string& error);

class Module {
public:
    // Opens the library, calls "ModuleEntry" and then "InitDll" when the
    // library has them, and requires "GetPluginFactory". On any failure the
    // entries already called are undone, the library is closed and the reason
    // is given in error.
    static std::unique_ptr<Module> Load(const std::string& path, std::string& error);

    // Calls "ExitDll" and "ModuleExit" (where the matching entry succeeded),
    // then closes the library.
    ~Module();

    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    const std::string& Path() const { return m_path; }
    const std::string& LibraryPath() const { return m_libraryPath; }
    void* Handle() const { return m_handle; }
    GetFactoryProc FactoryEntry() const { return m_factoryEntry; }

    // Looks a symbol up in this library only.
    void* Symbol(const char* name) const;

    // Calls "GetPluginFactory"; the caller holds the reference it returns.
    IPtr<IPluginFactory> CreateFactory() const;

private:
    Module() = default;
    void Unload();

    std::string m_path;
    std::string m_libraryPath;
    void* m_handle = nullptr;
    GetFactoryProc m_factoryEntry = nullptr;
    ModuleExitFunc m_moduleExit = nullptr;
    ExitDllFunc m_exitDll = nullptr;
};

}  // namespace vst3
