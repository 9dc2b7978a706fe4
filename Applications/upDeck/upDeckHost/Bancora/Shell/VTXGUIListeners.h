/*
 * Declares the listener modules that sit between the engine and the Bancora window's widgets. Each
 * is a CVTXModule built from a controller, an address and a connection name, and most override
 * OnParameterChange to take the reports of their part; several also answer GetParameter or see
 * outgoing effect configuration messages through OnFxConfigMessageSent. Widgets are not passed at
 * construction: the owner hands them in afterwards through the Set calls, so each pointer stays
 * empty or null until its setter has run. The base class holds the helpers that reach the part's
 * configuration record and its stored parameter values.
 */
#pragma once

// The GUI listener modules: each sits at the address of one engine part
// (a chain or a plug-in) and passes that part's reports to the widgets.

#include <map>
#include <string>

#include <boost/shared_ptr.hpp>

#include "VTXModule.h"

namespace Veltrix {

// These are only declared here because the listeners hold them through pointers, so their full
// definitions are needed only where they are used.
class CVTXBancoraExportDlg;
class CVTXBancoraMainWnd;
class CVTXBancoraMainWndMini;
class CVTXBancoraMarkersControlWdg;
class CVTXBancoraSessionManager;
class CVTXBancoraTrackControlWdg;
class CVTXBancoraTrackScrollWdg;
class CVTXBancoraTransportControlWdg;
class CVTXChainCfg;
class CVTXEffectModuleCfg;

using TrackControlMap = std::map<int, boost::shared_ptr<CVTXBancoraTrackControlWdg>>;

// Common base of every listener in this header. It takes over module setup through Initialize and
// ApplyConfig and gives the subclasses access to the part's configuration record and its stored
// parameter values.
class CVTXGUIListener : public CVTXModule {
public:
    CVTXGUIListener(boost::shared_ptr<IVTXController> controller, const std::string& address,
                    const std::string& connectionName);
    ~CVTXGUIListener() override;

    int Initialize(CVTXSerializablePtr config) override;
    int ApplyConfig(CVTXSerializablePtr config) override;

protected:
    // The plug-in listeners' record, empty when missing or of another class.
    boost::shared_ptr<CVTXEffectModuleCfg> EffectRecord() const;
    // Returns the record as a chain configuration, through a shared pointer like EffectRecord
    // does.
    boost::shared_ptr<CVTXChainCfg> ChainRecord() const;
    // Keeps the value in the record's "Parameters" entry; 1 without a record.
    int StoreParameterValue(int index, double value);
    // Reports through the out-pointer and an int result, the same shape as the GetParameter
    // overrides below.
    int ReadParameterValue(int index, double* value);
};

// Shared by the offline-processor and the exporter listeners: an offline
// render has reported its start and not yet its end.
bool& ExportRunningFlag();

// Holds a map of track strips, filled only through SetTrackControls; reports reach it through
// OnParameterChange.
class CVTXGUIGroupChainListener : public CVTXGUIListener {
public:
    using CVTXGUIListener::CVTXGUIListener;
    CVTXGUIGroupChainListener(boost::shared_ptr<IVTXController> controller, const std::string& address,
                              const std::string& connectionName);
    // Copies the map: the strips are shared with the caller, but entries the caller adds or
    // removes later do not reach this listener, so the setter must be called again.
    void SetTrackControls(const TrackControlMap& strips) { m_strips = strips; }
    int OnParameterChange(const std::string& connectionName, int index, double value) override;

private:
    TrackControlMap m_strips;
};

class CVTXGUIMixGroupChainListener : public CVTXGUIListener {
public:
    CVTXGUIMixGroupChainListener(boost::shared_ptr<IVTXController> controller, const std::string& address,
                                 const std::string& connectionName);
    // Every report is accepted, ignored and answered with 0; the class keeps no widgets.
    int OnParameterChange(const std::string&, int, double) override { return 0; }
};

// Besides reports and parameter queries, it sees the effect configuration messages sent through
// OnFxConfigMessageSent; its four targets start empty and are set one by one.
class CVTXGUITPListener : public CVTXGUIListener {
public:
    CVTXGUITPListener(boost::shared_ptr<IVTXController> controller, const std::string& address,
                      const std::string& connectionName);
    ~CVTXGUITPListener() override;
    int OnParameterChange(const std::string& connectionName, int index, double value) override;
    int GetParameter(int index, double* value) override;
    void OnFxConfigMessageSent(IVTXMessagePtr message) override;
    void SetMarkersControl(boost::shared_ptr<CVTXBancoraMarkersControlWdg> w) { m_markers = w; }
    void SetScrollWidget(boost::shared_ptr<CVTXBancoraTrackScrollWdg> w) { m_scroll = w; }
    void SetTransportControl(boost::shared_ptr<CVTXBancoraTransportControlWdg> w) { m_transport = w; }
    void SetSessionManager(boost::shared_ptr<CVTXBancoraSessionManager> m) { m_sessionManager = m; }

private:
    boost::shared_ptr<CVTXBancoraMarkersControlWdg> m_markers;
    boost::shared_ptr<CVTXBancoraTrackScrollWdg> m_scroll;
    boost::shared_ptr<CVTXBancoraTransportControlWdg> m_transport;
    boost::shared_ptr<CVTXBancoraSessionManager> m_sessionManager;
};

class CVTXGUITRListener : public CVTXGUIListener {
public:
    CVTXGUITRListener(boost::shared_ptr<IVTXController> controller, const std::string& address,
                      const std::string& connectionName);
    ~CVTXGUITRListener() override;
    int OnParameterChange(const std::string& connectionName, int index, double value) override;
    int GetParameter(int index, double* value) override;
    // Takes a plain pointer: unlike the widgets, the main window is not kept alive by the
    // listener.
    void SetMainWindow(CVTXBancoraMainWnd* w) { m_mainWindow = w; }
    void SetTransportControl(boost::shared_ptr<CVTXBancoraTransportControlWdg> w) { m_transport = w; }
    void SetMarkersControl(boost::shared_ptr<CVTXBancoraMarkersControlWdg> w) { m_markers = w; }
    void SetScrollWidget(boost::shared_ptr<CVTXBancoraTrackScrollWdg> w) { m_scroll = w; }

private:
    // Null until SetMainWindow runs.
    CVTXBancoraMainWnd* m_mainWindow = nullptr;
    boost::shared_ptr<CVTXBancoraTransportControlWdg> m_transport;
    boost::shared_ptr<CVTXBancoraMarkersControlWdg> m_markers;
    boost::shared_ptr<CVTXBancoraTrackScrollWdg> m_scroll;
};

// Keeps only the main window; SendQuery is a private helper that takes an address as a C string.
class CVTXGUIStreamerListener : public CVTXGUIListener {
public:
    CVTXGUIStreamerListener(boost::shared_ptr<IVTXController> controller, const std::string& address,
                            const std::string& connectionName);
    ~CVTXGUIStreamerListener() override;
    int OnParameterChange(const std::string& connectionName, int index, double value) override;
    int GetParameter(int index, double* value) override;
    void OnFxConfigMessageSent(IVTXMessagePtr message) override;
    void SetMainWindow(CVTXBancoraMainWnd* w) { m_mainWindow = w; }

private:
    void SendQuery(const char* address);
    CVTXBancoraMainWnd* m_mainWindow = nullptr;
};

// Carries the master strip and the mini window, plus a busy flag that only SetBusy changes.
class CVTXGUIOutputChainListener : public CVTXGUIListener {
public:
    CVTXGUIOutputChainListener(boost::shared_ptr<IVTXController> controller, const std::string& address,
                               const std::string& connectionName);
    ~CVTXGUIOutputChainListener() override;
    int OnParameterChange(const std::string& connectionName, int index, double value) override;
    void SetMasterStrip(boost::shared_ptr<CVTXBancoraTrackControlWdg> w) { m_master = w; }
    void SetMiniWindow(boost::shared_ptr<CVTXBancoraMainWndMini> w) { m_mini = w; }
    void SetBusy(bool busy) { m_busy = busy; }

private:
    bool m_busy = false;
    boost::shared_ptr<CVTXBancoraTrackControlWdg> m_master;
    boost::shared_ptr<CVTXBancoraMainWndMini> m_mini;
};

// Holds both the per-track strips and the master strip, and also answers GetParameter.
class CVTXGUIFxListener : public CVTXGUIListener {
public:
    CVTXGUIFxListener(boost::shared_ptr<IVTXController> controller, const std::string& address,
                      const std::string& connectionName);
    ~CVTXGUIFxListener() override;
    int OnParameterChange(const std::string& connectionName, int index, double value) override;
    int GetParameter(int index, double* value) override;
    void SetTrackControls(const TrackControlMap& strips) { m_strips = strips; }
    void SetMasterStrip(boost::shared_ptr<CVTXBancoraTrackControlWdg> w) { m_master = w; }

private:
    TrackControlMap m_strips;
    boost::shared_ptr<CVTXBancoraTrackControlWdg> m_master;
};

// Holds the track strips and the mini window; like the output chain listener it declares no
// GetParameter override of its own.
class CVTXGUIInputChainListener : public CVTXGUIListener {
public:
    CVTXGUIInputChainListener(boost::shared_ptr<IVTXController> controller, const std::string& address,
                              const std::string& connectionName);
    ~CVTXGUIInputChainListener() override;
    int OnParameterChange(const std::string& connectionName, int index, double value) override;
    void SetTrackControls(const TrackControlMap& strips) { m_strips = strips; }
    void SetMiniWindow(boost::shared_ptr<CVTXBancoraMainWndMini> w) { m_mini = w; }

private:
    TrackControlMap m_strips;
    boost::shared_ptr<CVTXBancoraMainWndMini> m_mini;
};

// Overrides both reports and queries and keeps the window and export dialog it is given;
// EndOfRender is private, so only its own methods can run it.
class CVTXGUIOfflineProcessorListener : public CVTXGUIListener {
public:
    CVTXGUIOfflineProcessorListener(boost::shared_ptr<IVTXController> controller, const std::string& address,
                                    const std::string& connectionName);
    ~CVTXGUIOfflineProcessorListener() override;
    int OnParameterChange(const std::string& connectionName, int index, double value) override;
    int GetParameter(int index, double* value) override;
    void SetMainWindow(CVTXBancoraMainWnd* w) { m_mainWindow = w; }
    void SetExportDialog(boost::shared_ptr<CVTXBancoraExportDlg> d) { m_exportDlg = d; }

private:
    void EndOfRender();
    CVTXBancoraMainWnd* m_mainWindow = nullptr;
    // An end is only run after a start was seen: the window's own "off" at
    // exit must not restart the driver.
    bool m_processing = false;
    boost::shared_ptr<CVTXBancoraExportDlg> m_exportDlg;
};

// Also watches effect configuration messages; the window, dialog and multi-mono switch are set
// after construction and start out null, empty and false.
class CVTXGUIExporterFxListener : public CVTXGUIListener {
public:
    CVTXGUIExporterFxListener(boost::shared_ptr<IVTXController> controller, const std::string& address,
                              const std::string& connectionName);
    ~CVTXGUIExporterFxListener() override;
    int OnParameterChange(const std::string& connectionName, int index, double value) override;
    int GetParameter(int index, double* value) override;
    void OnFxConfigMessageSent(IVTXMessagePtr message) override;
    void SetMainWindow(CVTXBancoraMainWnd* w) { m_mainWindow = w; }
    void SetExportDialog(boost::shared_ptr<CVTXBancoraExportDlg> d) { m_exportDlg = d; }
    // The multi-mono exporter's listener only passes its finish answer on.
    void SetMultiMono(bool multiMono) { m_multiMono = multiMono; }

private:
    CVTXBancoraMainWnd* m_mainWindow = nullptr;
    bool m_multiMono = false;
    boost::shared_ptr<CVTXBancoraExportDlg> m_exportDlg;
    // The last value of index 2: a finished export is reported once, when it
    // turns 1.0, also for a live export that no offline render announced.
    bool m_filesFinished = false;
};

// Overrides Initialize and ApplyConfig again on top of the base's overrides and keeps the
// transport and track strips; it declares no OnParameterChange of its own.
class CVTXGUIApplicationStateListener : public CVTXGUIListener {
public:
    CVTXGUIApplicationStateListener(boost::shared_ptr<IVTXController> controller, const std::string& address,
                                    const std::string& connectionName);
    ~CVTXGUIApplicationStateListener() override;
    int Initialize(CVTXSerializablePtr config) override;
    int ApplyConfig(CVTXSerializablePtr config) override;
    void SetTransportControl(boost::shared_ptr<CVTXBancoraTransportControlWdg> w) { m_transport = w; }
    // Copies the map, as the other SetTrackControls setters do.
    void SetTrackControls(const TrackControlMap& strips) { m_strips = strips; }

private:
    boost::shared_ptr<CVTXBancoraTransportControlWdg> m_transport;
    TrackControlMap m_strips;
};

}  // namespace Veltrix
