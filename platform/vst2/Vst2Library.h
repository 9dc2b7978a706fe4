#pragma once

// Loading of VST2 plug-in libraries on Linux. A library is opened with local
// symbol binding and its entry point is looked up among its own symbols only:
// a global lookup of "main" would find the host program's own main.

#include <memory>
#include <string>

#include "Vst2Effect.h"

namespace vst2 {

class Library {
public:
    // Opens the library and finds its entry point ("VSTPluginMain", else
    // "main"). On failure the library is closed again and the reason is given
    // in error; noEntry tells a library without entry point from one that
    // could not be opened at all.
    static std::unique_ptr<Library> Load(const std::string& path, std::string& error, bool* noEntry = nullptr);

    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    const std::string& Path() const { return m_path; }
    void* Handle() const { return m_handle; }
    EntryProc Entry() const { return m_entry; }
    const char* EntryName() const { return m_entryName; }

    // The address of a symbol that this library itself defines; null for one
    // that only its dependencies define.
    void* OwnSymbol(const char* name) const;

    // Calls the entry point. The effect, or null when the entry gave none or
    // gave something without the effect magic (error tells which).
    Effect* CreateEffect(HostCallback host, std::string& error) const;

private:
    Library() = default;

    std::string m_path;
    void* m_handle = nullptr;
    EntryProc m_entry = nullptr;
    const char* m_entryName = nullptr;
};

}  // namespace vst2
