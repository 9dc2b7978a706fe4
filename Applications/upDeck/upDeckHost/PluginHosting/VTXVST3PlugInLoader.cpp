/*
 * Turns a library path into a CVTXVST3PlugIn. LoadVST3PlugIn loads the module, catching any
 * exception its entries throw, reads the factory entry and hands both to a new wrapper, which then
 * holds the library. Every failure is reported on standard error and gives an empty pointer. VST2
 * requests go to the loader given at construction.
 */
#include "VTXVST3PlugInLoader.h"

#include <cstdio>

#include "VTXVST3PlugIn.h"
#include "Vst3Module.h"

namespace Veltrix {

namespace {

void Report(const std::string& path, const std::string& reason)
{
    std::fprintf(stderr, "VST3 plug-in \"%s\" not loaded: %s\n", path.c_str(), reason.c_str());
}

}  // namespace

CVTXVST3PlugInLoader::CVTXVST3PlugInLoader(std::shared_ptr<IVTXPlugInLoader> vst2Loader)
    : m_vst2Loader(std::move(vst2Loader))
{
}

VTXAudioPlugInPtr CVTXVST3PlugInLoader::LoadVST2PlugIn(const std::string& path, const std::string& moduleName,
                                                       boost::shared_ptr<IVTXController> controller,
                                                       const std::string& connectionName)
{
    // With no VST2 loader the result is empty, so the host goes on to its next loader.
    if (!m_vst2Loader)
        return VTXAudioPlugInPtr();
    return m_vst2Loader->LoadVST2PlugIn(path, moduleName, std::move(controller), connectionName);
}

VTXAudioPlugInPtr CVTXVST3PlugInLoader::LoadVST3PlugIn(const std::string& path, const std::string& moduleName,
                                                       boost::shared_ptr<IVTXController> controller,
                                                       const std::string& connectionName)
{
    std::string error;
    std::shared_ptr<vst3::Module> library;
    try {
        // An entry that throws leaves the module undone and closed.
        library = vst3::Module::Load(path, error);
    } catch (...) {
        error = "a module entry threw an exception";
    }
    if (!library) {
        Report(path, error);
        return VTXAudioPlugInPtr();
    }
    // The entry is read before `library` is moved into the wrapper, which leaves the local pointer
    // empty.
    const vst3::GetFactoryProc entry = library->FactoryEntry();
    boost::shared_ptr<CVTXVST3PlugIn> plugIn(
        new CVTXVST3PlugIn(std::move(library), entry, std::move(controller), moduleName, connectionName));
    if (!plugIn->HasFactory()) {
        // Dropping the wrapper unloads the library.
        Report(path, "GetPluginFactory gave no factory");
        return VTXAudioPlugInPtr();
    }
    // The path is recorded only once the factory exists.
    plugIn->SetFilePath(path);
    return plugIn;
}

}  // namespace Veltrix
