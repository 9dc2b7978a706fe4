#pragma once

// Describing a plug-in library for the plug-in list: load it, ask its plug-in
// for name, vendor and versions, unload it. Done by default in a child
// process (the probe program), so that a library that crashes, hangs or
// misbehaves while it is loaded cannot take the engine down with it.

#include <atomic>
#include <string>

#include <boost/shared_ptr.hpp>

#include "VTXPlugInFiles.h"
#include "VTXVSTHostCfg.h"

namespace vst2 {
struct Effect;
}

namespace Veltrix {

using CVTXVSTModuleListItemPtr = boost::shared_ptr<CVTXVSTModuleListItemCfg>;

// In this process. A copy of `item` completed with "Vendor", "Effect Name",
// "VST Version", "Vendor Version" and "Category", or empty when the library
// yields no plug-in. A plug-in that throws leaves the item as far as it was
// filled.
CVTXVSTModuleListItemPtr DescribeVST2Library(const std::string& libraryPath, const CVTXVSTModuleListItemCfg& item);
// The same for an effect just made by its entry point (not opened); closes it.
CVTXVSTModuleListItemPtr DescribeVST2Effect(vst2::Effect* effect, const std::string& libraryPath,
                                            const CVTXVSTModuleListItemCfg& item);
// The last "Audio Module Class" of the factory describes the library.
CVTXVSTModuleListItemPtr DescribeVST3Library(const std::string& libraryPath, const CVTXVSTModuleListItemCfg& item);
CVTXVSTModuleListItemPtr DescribePlugInLibrary(EVTXPlugInKind kind, const std::string& libraryPath,
                                               const CVTXVSTModuleListItemCfg& item);

class IVTXPlugInProber {
public:
    virtual ~IVTXPlugInProber() = default;
    // As DescribePlugInLibrary; gives up with an empty result as soon as
    // `cancel` is set.
    virtual CVTXVSTModuleListItemPtr Probe(EVTXPlugInKind kind, const std::string& libraryPath,
                                           const CVTXVSTModuleListItemCfg& item, const std::atomic<bool>& cancel) = 0;
};

class CVTXInProcessProber : public IVTXPlugInProber {
public:
    CVTXVSTModuleListItemPtr Probe(EVTXPlugInKind kind, const std::string& libraryPath,
                                   const CVTXVSTModuleListItemCfg& item, const std::atomic<bool>& cancel) override;
};

// Runs the probe program once per library and reads the description from its
// standard output. A program that crashes, reports no plug-in or does not end
// within the time limit gives no item.
class CVTXChildProcessProber : public IVTXPlugInProber {
public:
    static constexpr int kDefaultTimeoutMs = 30000;

    explicit CVTXChildProcessProber(std::string programPath, int timeoutMs = kDefaultTimeoutMs);
    CVTXVSTModuleListItemPtr Probe(EVTXPlugInKind kind, const std::string& libraryPath,
                                   const CVTXVSTModuleListItemCfg& item, const std::atomic<bool>& cancel) override;
    const std::string& ProgramPath() const { return m_program; }

    // The probe program beside the running program.
    static std::string DefaultProgramPath();

private:
    std::string m_program;
    int m_timeoutMs;
};

constexpr const char* kPlugInProbeProgramName = "upDeckPlugInProbe";

// The probe program: arguments "vst2" or "vst3" and the library path. Writes
// the item's one-line text to standard output and answers 0; 1 when the
// library yields no plug-in, 2 for wrong arguments. Whatever the plug-in
// itself prints goes to standard error. Never returns: the plug-in's static
// destructors are not run.
[[noreturn]] void RunPlugInProbe(int argc, char** argv);

}  // namespace Veltrix
