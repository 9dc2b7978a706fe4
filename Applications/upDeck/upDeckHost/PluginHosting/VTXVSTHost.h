#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "VTXConfigAddress.h"
#include "VTXAudioDeviceCfg.h"
#include "Engine/VTXAudioPlugIn.h"
#include "VTXModule.h"
#include "VTXVSTHostCfg.h"

namespace Veltrix {

class CVTXEffectModuleCfg;
class CVTXPlugInScanner;
class IVTXPlugInProber;

// What a chain content asks the plug-in host for: by effect address, the effect
// record and a slot that the host fills with the plug-in it could create.
using VTXPlugInRequest = std::pair<boost::shared_ptr<CVTXEffectModuleCfg>, VTXAudioPlugInPtr>;
using VTXPlugInRequestMap = std::map<std::string, VTXPlugInRequest>;

// Makes a plug-in object for a library file: implemented by the VST2 and VST3
// wrappers. The object is created with the given controller, module name and
// connection name, has its file path set and no instance yet; empty when the
// library does not load or lacks its entry points, and from the loader of
// another format.
class IVTXPlugInLoader {
public:
    virtual VTXAudioPlugInPtr LoadVST2PlugIn(const std::string& path, const std::string& moduleName,
                                             boost::shared_ptr<IVTXController> controller,
                                             const std::string& connectionName) = 0;
    virtual VTXAudioPlugInPtr LoadVST3PlugIn(const std::string& path, const std::string& moduleName,
                                             boost::shared_ptr<IVTXController> controller,
                                             const std::string& connectionName) = 0;
    virtual ~IVTXPlugInLoader() = default;
};

// The engine module for plug-in libraries: the configured folders, the scanned
// list, the scanner, the creation of plug-ins for chain contents and the
// driver's audio properties as far as plug-ins need them.
//
// Threads: module operations and plug-in creation run on the thread that
// applies configuration. The scan runs on a thread of its own; whatever reads
// the scanned list for loading first waits for a running scan to end. The
// figures the VST2 host callback asks for are also kept as atomics, for
// plug-in callbacks on other threads.
class CVTXVSTHost : public CVTXModule {
public:
    static constexpr const char* kAddress = kVSTHostAddress;

    // Without a prober the scan describes plug-ins in child processes of the
    // probe program (see SetProbeProgramPath).
    CVTXVSTHost(boost::shared_ptr<IVTXController> controller, const std::string& name,
                const std::string& connectionName, boost::shared_ptr<IVTXPlugInProber> prober = {});
    ~CVTXVSTHost() override;

    int Initialize(CVTXSerializablePtr config) override;
    int ApplyConfig(CVTXSerializablePtr config) override;
    void OnModuleUpdate(const std::string& address) override;
    void OnDriverPropsChanged(CVTXSerializablePtr properties) override;
    void OnPlugInScanStart() override;
    // One folder path per line.
    void OnPlugInScanPathsStart(const std::string& paths) override;
    void OnPlugInScanCancel() override;
    void OnPlugInPathAdd(const std::string& path) override;

    // Creates the plug-ins of all requests in key order and fills their slots.
    void CreatePlugIn(VTXPlugInRequestMap& requests);
    // Chooses the library file for an effect and loads it; empty when none.
    VTXAudioPlugInPtr LoadPlugIn(const std::string& name, const std::string& address);
    // Ask the registered loaders in turn; the first plug-in made wins.
    VTXAudioPlugInPtr LoadVST2PlugIn(const std::string& path, const std::string& moduleName);
    VTXAudioPlugInPtr LoadVST3PlugIn(const std::string& path, const std::string& moduleName);
    // Writes the plug-in's name and parameters into the record; "Loaded" false without one.
    void RefreshEffectRecord(const VTXAudioPlugInPtr& plugIn, CVTXEffectModuleCfg& record);

    // Case-sensitive: a VST2 library ends in ".so"; a VST3 plug-in is a ".vst3"
    // bundle or the library inside one ("<Name>.vst3/Contents/<arch>-linux/<Name>.so").
    static bool IsVST2File(const std::string& path);
    static bool IsVST3File(const std::string& path);

    // True when a library path may be loaded: its canonical form is a scanned
    // module or lies inside a configured plug-in folder.
    bool IsAllowedLibrary(const std::string& path);

    // Loaders of the plug-in formats. The host starts with the VST2 loader;
    // each format's loader is added beside it. Set replaces all of them.
    void AddPlugInLoader(std::shared_ptr<IVTXPlugInLoader> loader);
    void SetPlugInLoader(std::shared_ptr<IVTXPlugInLoader> loader);

    boost::shared_ptr<CVTXVSTHostCfg> GetHostRecord() const { return m_record; }
    CVTXAudioPropertiesCfg GetAudioProperties() const;
    // For plug-in callbacks on any thread. Latencies stay unset until a
    // driver reported them.
    double GetSampleRate() const { return m_sampleRate.load(std::memory_order_relaxed); }
    VTXLong GetBlockSize() const { return m_blockSize.load(std::memory_order_relaxed); }
    VTXLong GetInputLatency() const { return m_inputLatency.load(std::memory_order_relaxed); }
    VTXLong GetOutputLatency() const { return m_outputLatency.load(std::memory_order_relaxed); }
    // Base names of plug-in files that the last adding of files did not find.
    std::vector<std::string>& NoticeList();

    // Scan: a new thread builds "VST List Items"; a new scan, a cancel, a
    // plug-in load and the destructor wait for the running one.
    void StartScan();
    void CancelScan();
    void JoinScan();
    // Brings single plug-in files in by path (see CVTXPlugInScanner).
    void AddPlugInPath(const std::vector<std::string>& files);

    // The probe program of the scans: by default "upDeckPlugInProbe" beside
    // the running program; a program that runs elsewhere (tests) names it.
    static void SetProbeProgramPath(const std::string& path);
    static std::string ProbeProgramPath();

private:
    void SetAudioPropertiesFrom(const CVTXAudioPropertiesCfg& properties);
    void BindRecord(CVTXSerializablePtr config);

    boost::shared_ptr<CVTXVSTHostCfg> m_record;
    mutable std::mutex m_propertiesMutex;
    CVTXAudioPropertiesCfg m_audioProperties;
    std::atomic<double> m_sampleRate{0.0};
    std::atomic<VTXLong> m_blockSize{0};
    std::atomic<VTXLong> m_inputLatency{kVTXUnsetLong};
    std::atomic<VTXLong> m_outputLatency{kVTXUnsetLong};
    std::vector<boost::shared_ptr<CVTXVSTPathCfg>> m_pathCopy;
    std::vector<std::shared_ptr<IVTXPlugInLoader>> m_loaders;
    // Sends through this module; goes (waiting for a running scan) before the
    // module side does.
    std::unique_ptr<CVTXPlugInScanner> m_scanner;
};

}  // namespace Veltrix
