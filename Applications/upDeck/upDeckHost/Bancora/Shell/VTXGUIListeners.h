#pragma once

// The GUI listener modules: each sits at the address of one engine part
// (a chain or a plug-in) and passes that part's reports to the widgets.

#include <map>
#include <string>

#include <boost/shared_ptr.hpp>

#include "VTXModule.h"

namespace Veltrix {

class CVTXBancoraExportDlg;
class CVTXBancoraMainWnd;
class CVTXBancoraMainWndMini;
class CVTXBancoraMarkersControlWdg;
class CVTXBancoraSessionManager;
class CVTXBancoraTrackControlWdg;
class CVTXBancoraTrackScrollWdg;
class CVTXBancoraTransportControlWdg;

using TrackControlMap = std::map<int, boost::shared_ptr<CVTXBancoraTrackControlWdg>>;

class CVTXGUIListener : public CVTXModule {
public:
    CVTXGUIListener(boost::shared_ptr<IVTXController> controller, const std::string& address,
                    const std::string& connectionName);
    ~CVTXGUIListener() override;

    int Initialize(CVTXSerializablePtr config) override;
    int ApplyConfig(CVTXSerializablePtr config) override;
};

class CVTXGUIGroupChainListener : public CVTXGUIListener {
public:
    using CVTXGUIListener::CVTXGUIListener;
    void SetTrackControls(const TrackControlMap& strips) { m_strips = strips; }

private:
    TrackControlMap m_strips;
};

class CVTXGUIMixGroupChainListener : public CVTXGUIListener {
public:
    using CVTXGUIListener::CVTXGUIListener;
};

class CVTXGUITPListener : public CVTXGUIListener {
public:
    using CVTXGUIListener::CVTXGUIListener;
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
    using CVTXGUIListener::CVTXGUIListener;
    void SetMainWindow(CVTXBancoraMainWnd* w) { m_mainWindow = w; }
    void SetTransportControl(boost::shared_ptr<CVTXBancoraTransportControlWdg> w) { m_transport = w; }
    void SetMarkersControl(boost::shared_ptr<CVTXBancoraMarkersControlWdg> w) { m_markers = w; }
    void SetScrollWidget(boost::shared_ptr<CVTXBancoraTrackScrollWdg> w) { m_scroll = w; }

private:
    CVTXBancoraMainWnd* m_mainWindow = nullptr;
    boost::shared_ptr<CVTXBancoraTransportControlWdg> m_transport;
    boost::shared_ptr<CVTXBancoraMarkersControlWdg> m_markers;
    boost::shared_ptr<CVTXBancoraTrackScrollWdg> m_scroll;
};

class CVTXGUIStreamerListener : public CVTXGUIListener {
public:
    using CVTXGUIListener::CVTXGUIListener;
    void SetMainWindow(CVTXBancoraMainWnd* w) { m_mainWindow = w; }

private:
    CVTXBancoraMainWnd* m_mainWindow = nullptr;
};

class CVTXGUIOutputChainListener : public CVTXGUIListener {
public:
    using CVTXGUIListener::CVTXGUIListener;
    void SetMasterStrip(boost::shared_ptr<CVTXBancoraTrackControlWdg> w) { m_master = w; }
    void SetMiniWindow(boost::shared_ptr<CVTXBancoraMainWndMini> w) { m_mini = w; }
    void SetBusy(bool busy) { m_busy = busy; }

private:
    bool m_busy = false;
    boost::shared_ptr<CVTXBancoraTrackControlWdg> m_master;
    boost::shared_ptr<CVTXBancoraMainWndMini> m_mini;
};

class CVTXGUIFxListener : public CVTXGUIListener {
public:
    using CVTXGUIListener::CVTXGUIListener;
    void SetTrackControls(const TrackControlMap& strips) { m_strips = strips; }
    void SetMasterStrip(boost::shared_ptr<CVTXBancoraTrackControlWdg> w) { m_master = w; }

private:
    TrackControlMap m_strips;
    boost::shared_ptr<CVTXBancoraTrackControlWdg> m_master;
};

class CVTXGUIInputChainListener : public CVTXGUIListener {
public:
    using CVTXGUIListener::CVTXGUIListener;
    void SetTrackControls(const TrackControlMap& strips) { m_strips = strips; }
    void SetMiniWindow(boost::shared_ptr<CVTXBancoraMainWndMini> w) { m_mini = w; }

private:
    TrackControlMap m_strips;
    boost::shared_ptr<CVTXBancoraMainWndMini> m_mini;
};

class CVTXGUIOfflineProcessorListener : public CVTXGUIListener {
public:
    using CVTXGUIListener::CVTXGUIListener;
    void SetMainWindow(CVTXBancoraMainWnd* w) { m_mainWindow = w; }
    void SetExportDialog(boost::shared_ptr<CVTXBancoraExportDlg> d) { m_exportDlg = d; }

private:
    CVTXBancoraMainWnd* m_mainWindow = nullptr;
    boost::shared_ptr<CVTXBancoraExportDlg> m_exportDlg;
};

class CVTXGUIExporterFxListener : public CVTXGUIListener {
public:
    using CVTXGUIListener::CVTXGUIListener;
    void SetMainWindow(CVTXBancoraMainWnd* w) { m_mainWindow = w; }
    void SetExportDialog(boost::shared_ptr<CVTXBancoraExportDlg> d) { m_exportDlg = d; }

private:
    CVTXBancoraMainWnd* m_mainWindow = nullptr;
    boost::shared_ptr<CVTXBancoraExportDlg> m_exportDlg;
};

class CVTXGUIApplicationStateListener : public CVTXGUIListener {
public:
    using CVTXGUIListener::CVTXGUIListener;
    void SetTransportControl(boost::shared_ptr<CVTXBancoraTransportControlWdg> w) { m_transport = w; }
    void SetTrackControls(const TrackControlMap& strips) { m_strips = strips; }

private:
    boost::shared_ptr<CVTXBancoraTransportControlWdg> m_transport;
    TrackControlMap m_strips;
};

}  // namespace Veltrix
