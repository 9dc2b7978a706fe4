#pragma once

// The "Preferences" dialog: a tab for each settings page, the court
// recorder's master settings that the pages share, and the engine's audio
// driver and MIDI stopped while it is shown.

#include <QDialog>

#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "VTXModule.h"

class CVTXAudioPrefsDlg;
class CVTXUSBPrefsDlg;
class CVTXGeneralPrefsDlg;

namespace Ui {
class PrefsDlg;
}

namespace Veltrix {
class CVTXBancoraStateCfg;
class CVTXBeeyTranscriptionSetupDlg;
class CVTXHWNetworkPrefsDlg;
class CVTXPreferencesCfg;
}  // namespace Veltrix

class CVTXPrefsDlg : public QDialog, public Veltrix::CVTXModule {
    Q_OBJECT
public:
    CVTXPrefsDlg(QWidget* parent, Qt::WindowFlags flags, boost::shared_ptr<Veltrix::IVTXController> controller,
                 const std::string& address, const std::string& connectionName);
    ~CVTXPrefsDlg() override;

    int Initialize(Veltrix::CVTXSerializablePtr config) override;
    int ApplyConfig(Veltrix::CVTXSerializablePtr config) override;

    // The pages, null until Initialize; the general page joins later.
    CVTXUSBPrefsDlg* usbPage = nullptr;
    Veltrix::CVTXBeeyTranscriptionSetupDlg* transcriptionPage = nullptr;
    CVTXAudioPrefsDlg* audioPage = nullptr;
    CVTXGeneralPrefsDlg* generalPage = nullptr;
    Veltrix::CVTXHWNetworkPrefsDlg* networkPage = nullptr;

    boost::shared_ptr<Veltrix::CVTXBancoraStateCfg> MasterRecord() const { return m_master; }
    Ui::PrefsDlg* Form() const { return m_ui.get(); }

public slots:
    void accept() override;
    void reject() override;
    void RestartAudio(int result);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FitToScreen();
    void GrowForCurrentPage();
    void StoreRecord(const Veltrix::CVTXSerializablePtr& config);
    void SendInterfaceEvent(const char* eventID, const char* eventType, const char* address);
    void RestorePosition();

    std::unique_ptr<Ui::PrefsDlg> m_ui;
    boost::shared_ptr<Veltrix::CVTXPreferencesCfg> m_preferences;
    boost::shared_ptr<Veltrix::CVTXBancoraStateCfg> m_master;
    bool m_driverWasRunning = false;
};
