/*
 * Finds the library file behind a VST3 plug-in path, opens it with dlopen and runs the module's
 * optional entry functions before handing out its factory. Load resolves the path, opens the
 * library, calls ModuleEntry and InitDll when present, and requires GetPluginFactory. Unload, run
 * by the destructor, calls the matching exits and closes the library. So a Module that Load drops
 * partway through is still undone by its destructor.
 */
#include "Vst3Module.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace vst3 {

namespace fs = std::filesystem;

namespace {

constexpr const char* kBundleExtension = ".vst3";

}  // namespace

// Chosen at compile time from the target; a build for any other architecture stops with an error.
const char* BundleArchitecture()
{
#if defined(__x86_64__)
    return "x86_64-linux";
#elif defined(__aarch64__)
    return "aarch64-linux";
#elif defined(__i386__)
    return "i386-linux";
#else
#error "No VST3 bundle folder name for this architecture"
#endif
}

bool ResolveModuleLibrary(const std::string& path, std::string& libraryPath, std::string& error)
{
    std::error_code ec;
    // dlopen searches the library path for a name without a slash; an
    // absolute path keeps the lookup to the file that was named.
    const fs::path p = fs::absolute(path, ec);
    if (path.empty() || ec) {
        error = "No VST3 plug-in at \"" + path + "\"";
        return false;
    }
    // With ec given, a missing or unreadable path yields a status that is neither a regular file
    // nor a folder. It therefore ends in the error below rather than throwing.
    const fs::file_status st = fs::status(p, ec);
    if (fs::is_regular_file(st)) {
        libraryPath = p.string();
        return true;
    }
    if (!fs::is_directory(st)) {
        error = "No VST3 plug-in at \"" + path + "\"";
        return false;
    }
    // A path ending in a slash has an empty filename. For "/x/Foo.vst3/" the bundle becomes
    // "/x/Foo.vst3", with extension ".vst3" and stem "Foo".
    fs::path bundle = p;
    if (!bundle.has_filename())
        bundle = bundle.parent_path();
    if (bundle.extension() != kBundleExtension) {
        error = "\"" + path + "\" is a folder but not a VST3 bundle";
        return false;
    }
    // For that bundle on x86_64 this gives "/x/Foo.vst3/Contents/x86_64-linux/Foo.so".
    const fs::path lib = bundle / "Contents" / BundleArchitecture() / (bundle.stem().string() + ".so");
    if (!fs::is_regular_file(lib, ec)) {
        error = "VST3 bundle \"" + path + "\" has no library for " + BundleArchitecture() + " (\"" + lib.string() + "\")";
        return false;
    }
    libraryPath = lib.string();
    return true;
}

std::unique_ptr<Module> Module::Load(const std::string& path, std::string& error)
{
    std::string libraryPath;
    if (!ResolveModuleLibrary(path, libraryPath, error))
        return nullptr;

    // From here every failure returns null and destroys m, whose destructor undoes what was done
    // so far.
    std::unique_ptr<Module> m(new Module);
    m->m_path = path;
    m->m_libraryPath = libraryPath;
    m->m_handle = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m->m_handle) {
        const char* why = dlerror();
        error = "Cannot load \"" + libraryPath + "\": " + (why ? why : "unknown error");
        return nullptr;
    }

    // Each exit is armed only after its entry succeeded, so the destructor
    // undoes exactly what was done.
    if (auto entry = reinterpret_cast<ModuleEntryFunc>(m->Symbol(kModuleEntryName))) {
        if (!entry(m->m_handle)) {
            error = std::string(kModuleEntryName) + " of \"" + libraryPath + "\" failed";
            return nullptr;
        }
        m->m_moduleExit = reinterpret_cast<ModuleExitFunc>(m->Symbol(kModuleExitName));
    }
    if (auto init = reinterpret_cast<InitDllFunc>(m->Symbol(kInitDllName))) {
        if (!init()) {
            error = std::string(kInitDllName) + " of \"" + libraryPath + "\" failed";
            return nullptr;
        }
        m->m_exitDll = reinterpret_cast<ExitDllFunc>(m->Symbol(kExitDllName));
    }
    m->m_factoryEntry = reinterpret_cast<GetFactoryProc>(m->Symbol(kGetPluginFactoryName));
    if (!m->m_factoryEntry) {
        error = "\"" + libraryPath + "\" exports no " + kGetPluginFactoryName + "; it is not a VST3 plug-in";
        return nullptr;
    }
    return m;
}

Module::~Module()
{
    Unload();
}

void Module::Unload()
{
    if (!m_handle)
        return;
    // Exits run in the reverse order of their entries: InitDll's exit before ModuleEntry's.
    if (m_exitDll)
        m_exitDll();
    if (m_moduleExit)
        m_moduleExit();
    // Clearing the pointers and the handle makes a second Unload return at once.
    m_exitDll = nullptr;
    m_moduleExit = nullptr;
    m_factoryEntry = nullptr;
    dlclose(m_handle);
    m_handle = nullptr;
}

void* Module::Symbol(const char* name) const
{
    return m_handle ? dlsym(m_handle, name) : nullptr;
}

IPtr<IPluginFactory> Module::CreateFactory() const
{
    // adopt takes no extra reference. The one GetPluginFactory returns belongs to the caller and
    // is released when the IPtr goes.
    return m_factoryEntry ? IPtr<IPluginFactory>::adopt(m_factoryEntry()) : IPtr<IPluginFactory>();
}

}  // namespace vst3
