#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "VTXConfigAddress.h"
#include "VTXAudioDeviceCfg.h"
#include "VTXAudioPlugIn.h"
#include "VTXModule.h"
#include "VTXVSTHostCfg.h"

namespace Veltrix {

class CVTXEffectModuleCfg;

// What a chain content asks the plug-in host for: by effect address, the effect
// record and a slot that the host fills with the plug-in it could create.
using VTXPlugInRequest = std::pair<boost::shared_ptr<CVTXEffectModuleCfg>, VTXAudioPlugInPtr>;
using VTXPlugInRequestMap = std::map<std::string, VTXPlugInRequest>;

// Makes a plug-in object for a library file: implemented by the VST2 and VST3
// wrappers. The object is created with the given controller, module name and
// connection name, has its file path set and no instance yet; empty when the
// library does not load or lacks its entry points.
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
// list, the scan thread, the creation of plug-ins for chain contents and the
// driver's audio properties as far as plug-ins need them.
//
// Threads: module operations and plug-in creation run on the thread that
// applies configuration. The scan runs on a thread of its own; whatever reads
// the scanned list for loading first waits for a running scan to end. The
// sample rate and block size are also kept as atomics for plug-in callbacks
// on other threads.
class CVTXVSTHost : public CVTXModule {
public:
    static constexpr const char* kAddress = kVSTHostAddress;

    CVTXVSTHost(boost::shared_ptr<IVTXController> controller, const std::string& name,
                const std::string& connectionName);
    ~CVTXVSTHost() override;

    int Initialize(CVTXSerializablePtr config) override;
    int ApplyConfig(CVTXSerializablePtr config) override;
    void OnModuleUpdate(const std::string& address) override;
    void OnDriverPropsChanged(CVTXSerializablePtr properties) override;
    void OnPlugInScanStart() override;
    // One folder path per line.
    void OnPlugInScanPathsStart(const std::string& paths) override;
    void OnPlugInScanCancel() override;

    // Creates the plug-ins of all requests in key order and fills their slots.
    void CreatePlugIn(VTXPlugInRequestMap& requests);
    // Chooses the library file for an effect and loads it; empty when none.
    VTXAudioPlugInPtr LoadPlugIn(const std::string& name, const std::string& address);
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

    void SetPlugInLoader(std::shared_ptr<IVTXPlugInLoader> loader) { m_loader = std::move(loader); }
    boost::shared_ptr<CVTXVSTHostCfg> GetHostRecord() const { return m_record; }
    CVTXAudioPropertiesCfg GetAudioProperties() const;
    // For plug-in callbacks on any thread.
    double GetSampleRate() const { return m_sampleRate.load(std::memory_order_relaxed); }
    VTXLong GetBlockSize() const { return m_blockSize.load(std::memory_order_relaxed); }
    // Base names of plug-in files that the last adding of files did not find.
    std::vector<std::string>& NoticeList() { return m_noticeList; }

    // Scan: a new thread builds "VST List Items"; a new scan, a cancel and the
    // destructor wait for the running one.
    void StartScan();
    void CancelScan();
    void JoinScan();

protected:
    // The search of the configured folders, on the scan thread.
    virtual VTXObjectList ScanPaths(const CVTXVSTHostCfg& record);

private:
    void ScanThread(const boost::shared_ptr<CVTXVSTHostCfg>& record);
    void SetAudioPropertiesFrom(const CVTXAudioPropertiesCfg& properties);
    void SendHostEvent(const char* eventID);
    static std::string Text(const char* sourceText);

    boost::shared_ptr<CVTXVSTHostCfg> m_record;
    std::thread m_scanThread;
    mutable std::mutex m_propertiesMutex;
    CVTXAudioPropertiesCfg m_audioProperties;
    std::atomic<double> m_sampleRate{0.0};
    std::atomic<VTXLong> m_blockSize{0};
    std::vector<boost::shared_ptr<CVTXVSTPathCfg>> m_pathCopy;
    std::atomic<bool> m_cancel{false};
    std::vector<std::string> m_noticeList;
    std::shared_ptr<IVTXPlugInLoader> m_loader;
};

}  // namespace Veltrix
