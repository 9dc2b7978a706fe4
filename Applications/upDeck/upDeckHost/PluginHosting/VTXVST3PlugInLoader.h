#pragma once

#include <memory>
#include <string>

#include "VTXVSTHost.h"

namespace Veltrix {

// Loads VST3 plug-ins for the plug-in host: the library (a bundle or the
// library inside one) with local symbol binding, its module entries, its
// factory, and a CVTXVST3PlugIn over them. VST2 libraries go to the loader
// given for them, when there is one.
class CVTXVST3PlugInLoader : public IVTXPlugInLoader {
public:
    explicit CVTXVST3PlugInLoader(std::shared_ptr<IVTXPlugInLoader> vst2Loader = std::shared_ptr<IVTXPlugInLoader>());

    VTXAudioPlugInPtr LoadVST2PlugIn(const std::string& path, const std::string& moduleName,
                                     boost::shared_ptr<IVTXController> controller,
                                     const std::string& connectionName) override;
    // Empty, with the library unloaded again, when the library does not load,
    // lacks "GetPluginFactory", its "ModuleEntry" or "InitDll" reports
    // failure, or its factory entry gives no factory (or throws). The reason
    // goes to standard error; the caller tells the user.
    VTXAudioPlugInPtr LoadVST3PlugIn(const std::string& path, const std::string& moduleName,
                                     boost::shared_ptr<IVTXController> controller,
                                     const std::string& connectionName) override;

private:
    std::shared_ptr<IVTXPlugInLoader> m_vst2Loader;
};

}  // namespace Veltrix
