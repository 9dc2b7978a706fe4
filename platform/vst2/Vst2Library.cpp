/*
 * Opens a VST2 plug-in library with dlopen, picks its entry point from the symbols the library
 * itself defines, and calls that entry to obtain an effect. The returned Library owns the handle
 * and its destructor closes it. So every early return in Load after a successful dlopen closes the
 * library again. CreateEffect works only on a Library that Load returned with an entry set.
 */
#include "Vst2Library.h"

#include <dlfcn.h>
#include <link.h>

namespace vst2 {

std::unique_ptr<Library> Library::Load(const std::string& path, std::string& error, bool* noEntry)
{
    if (noEntry)
        *noEntry = false;
    // dlopen searches the library path for a name without a slash.
    if (path.find('/') == std::string::npos) {
        error = "\"" + path + "\" is not a path to a library";
        return nullptr;
    }
    std::unique_ptr<Library> lib(new Library);
    lib->m_path = path;
    // RTLD_NOW resolves every undefined symbol at once, so a library with unresolvable
    // dependencies fails here rather than at a later call.
    lib->m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib->m_handle) {
        const char* why = dlerror();
        error = "Cannot load \"" + path + "\": " + (why ? why : "unknown error");
        return nullptr;
    }
    // The first name is tried first, so a library exporting both names uses the first.
    for (const char* name : {kEntryName, kLegacyEntryName}) {
        if (void* entry = lib->OwnSymbol(name)) {
            lib->m_entry = reinterpret_cast<EntryProc>(entry);
            lib->m_entryName = name;
            return lib;
        }
    }
    if (noEntry)
        *noEntry = true;
    error = "\"" + path + "\" exports neither " + kEntryName + " nor " + kLegacyEntryName +
            "; it is not a VST2 plug-in";
    return nullptr;
}

Library::~Library()
{
    if (m_handle)
        dlclose(m_handle);
}

void* Library::OwnSymbol(const char* name) const
{
    if (!m_handle)
        return nullptr;
    void* sym = dlsym(m_handle, name);
    if (!sym)
        return nullptr;
    // dlsym on a handle also searches the library's dependencies. Comparing the link map that
    // holds the found address with the library's own link map rejects a symbol that only a
    // dependency defines.
    link_map* own = nullptr;
    if (dlinfo(m_handle, RTLD_DI_LINKMAP, &own) != 0 || !own)
        return nullptr;
    Dl_info info;
    link_map* where = nullptr;
    if (dladdr1(sym, &info, reinterpret_cast<void**>(&where), RTLD_DL_LINKMAP) == 0 || where != own)
        return nullptr;
    return sym;
}

Effect* Library::CreateEffect(HostCallback host, std::string& error) const
{
    if (!m_entry) {
        error = "no entry point";
        return nullptr;
    }
    // The host callback reaches the plug-in before anything it returns is checked.
    Effect* effect = m_entry(host);
    if (!effect) {
        error = std::string(m_entryName) + " of \"" + m_path + "\" gave no effect";
        return nullptr;
    }
    if (effect->magic != kEffectMagic) {
        // Not an effect: nothing of it may be called, not even to close it.
        error = std::string(m_entryName) + " of \"" + m_path + "\" gave something that is not a VST2 effect";
        return nullptr;
    }
    return effect;
}

}  // namespace vst2
