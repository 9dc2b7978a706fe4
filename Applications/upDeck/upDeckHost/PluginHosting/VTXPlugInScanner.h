#pragma once

// The scan of the plug-in folders that builds the plug-in host's list of
// plug-ins, and the adding of single plug-in files. The scanner acts for the
// plug-in host: it works on the host's record and sends its events through
// the host's module.
//
// Libraries are loaded only from the configured folders: the walk enters no
// hidden folder and follows no link, and a file whose real place is outside
// every configured folder is not probed.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "VTXModule.h"
#include "VTXPlugInProbe.h"
#include "VTXVSTHostCfg.h"

namespace Veltrix {

class CVTXPlugInScanner {
public:
    // The owner must outlive the scanner: a running scan sends through it
    // until the scanner's destructor has waited for it.
    CVTXPlugInScanner(IVTXModule& owner, boost::shared_ptr<IVTXPlugInProber> prober);
    ~CVTXPlugInScanner();
    CVTXPlugInScanner(const CVTXPlugInScanner&) = delete;
    CVTXPlugInScanner& operator=(const CVTXPlugInScanner&) = delete;

    // Without a record the operations below do nothing. A running scan
    // finishes on the record it started with.
    void SetHostRecord(boost::shared_ptr<CVTXVSTHostCfg> record) { m_record = std::move(record); }
    const boost::shared_ptr<CVTXVSTHostCfg>& HostRecord() const { return m_record; }

    // Waits for a previous scan, reduces "VST Paths" to folders that do not
    // lie inside another one and starts the scan thread.
    void StartScan();
    // Stops a running scan and waits for it; "VST List Items" keeps what it
    // held before. Announces the end once more.
    void CancelScan();
    // Waits until a running scan has ended.
    void WaitForScan();
    // Brings single plug-in files in by path; files that are not found are
    // reported in one application event.
    void AddPlugInPath(const std::vector<std::string>& files);
    // Base names of the files the last AddPlugInPath did not find.
    const std::vector<std::string>& NoticeList() const { return m_notices; }
    std::vector<std::string>& NoticeList() { return m_notices; }

    // The folder walk: `folder` and, in pre-order, every folder below it that
    // is neither hidden nor a link. Stops when `cancel` is set.
    static void FindFilesRecursive(const std::string& folder, std::vector<std::string>& folders,
                                   const std::atomic<bool>& cancel);

private:
    void ScanThread(boost::shared_ptr<CVTXVSTHostCfg> record, std::vector<std::string> folders,
                    std::vector<std::string> roots);
    VTXObjectList ScanPaths(const CVTXVSTHostCfg& record, const std::vector<std::string>& folders,
                            const std::vector<std::string>& roots);
    CVTXVSTModuleListItemPtr ProbeFile(const std::string& path, const std::vector<std::string>& roots);
    CVTXVSTModuleListItemPtr ProbePlugIn(const CVTXVSTModuleListItemCfg& item, const std::vector<std::string>& roots);
    void SendHostEvent(const char* eventID);

    IVTXModule& m_owner;
    boost::shared_ptr<IVTXPlugInProber> m_prober;
    boost::shared_ptr<CVTXVSTHostCfg> m_record;
    std::thread m_thread;
    std::atomic<bool> m_cancel{false};
    std::vector<std::string> m_notices;
};

}  // namespace Veltrix
