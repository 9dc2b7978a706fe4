#pragma once

// The "Audio" page of the preferences: driver, outputs and sound signals.
// While the JACK bridge driver is in use it also watches, once per tick, that
// the stream from the KALX unit still carries signal and that the JACK server
// runs, and reports a break to the main window, which restarts the driver.

#include <QDialog>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "HashAndLogConfigs/VTXLogDescription.h"
#include "VTXModule.h"
#include "VTXProcessUtils.h"

class QTimer;

namespace Ui {
class AudioPrefsDlg;
}

namespace Veltrix {
class CVTXASIOCfg;
class CVTXBancoraStateCfg;
}  // namespace Veltrix

class CVTXAudioPrefsDlg : public QDialog, public Veltrix::CVTXModule {
    Q_OBJECT
public:
    // Finds out whether a process of that executable name runs and hands the
    // answer to `answer` on this thread, at once or later (the lookup may
    // take its time elsewhere; the GUI thread does not wait for it).
    using ProcessCheck =
        std::function<void(const std::string& name, std::function<void(Veltrix::EVTXProcessLook)> answer)>;

    CVTXAudioPrefsDlg(QWidget* parent, Qt::WindowFlags flags, boost::shared_ptr<Veltrix::IVTXController> controller,
                      const std::string& address, const std::string& connectionName);
    ~CVTXAudioPrefsDlg() override;

    int Initialize(Veltrix::CVTXSerializablePtr config) override;
    int ApplyConfig(Veltrix::CVTXSerializablePtr config) override;
    int OnParameterChange(const std::string& connectionName, int index, double value) override;
    void OnModuleUpdate(const std::string& address) override;
    void OnDriverInitFail(const std::string& text) override;

    void SetJinglesList(const QStringList& names) { m_signalNames = names; }
    void FillSignalCombos();
    void FillOutputChannelCombos();

    // Seams: the stream check's period and the process lookup.
    void SetCheckPeriod(int milliseconds);
    void SetProcessCheck(ProcessCheck check) { m_processCheck = std::move(check); }
    // When the driver last reported the unit's signal: the server was working then.
    std::chrono::steady_clock::time_point LastSignalAt() const { return m_lastSignalAt; }
    bool IsCheckRunning() const;
    // The engine's last word on its audio driver: started or stopped.
    bool IsDriverRunning() const { return m_driverRunning; }

    Ui::AudioPrefsDlg* Form() const { return m_ui.get(); }

signals:
    void SomethingWithJack(bool signalPresent, int kind);
    void ASIOinitialized(bool initialized);
    void ItIsJack(bool jack);
    void SendLog(Veltrix::sLogDescription entry);

public slots:
    void OpenControlPanel();
    void ChangeAudioDriver(const QString& name);
    void UpdateUIAfterAudioDriverChange(const QString& name);
    void ChangeFirstChannel(int) {}
    void ChangeMainOutputChannels(int index);
    void ChangeDuplicatedOutputChannels(int index);
    void ChangeMonitorOutputChannels(int) {}
    void accept() override;
    void forceReject();
    void OnTimerJackCheck();
    void SetSessionOpened(bool open) { m_sessionOpen = open; }
    // A session was created or opened: its driver was stopped and started
    // again. The stream counts as confirmed only by a signal after that start
    // (or, should the driver's reports not come, after the no-signal wait).
    void ExpectDriverRestart();
    void SetPreferencesOpened(bool open) { m_preferencesOpen = open; }
    void SetExportDialogOpened(bool open) { m_exportDialogOpen = open; }

private:
    void SendDriverEvent(const char* eventID, const std::string& data);
    void Log(const char* text);
    void LoadMasterFromEngine();
    void OnProcessChecked(Veltrix::EVTXProcessLook look);

    std::unique_ptr<Ui::AudioPrefsDlg> m_ui;
    boost::shared_ptr<Veltrix::CVTXASIOCfg> m_current;
    boost::shared_ptr<Veltrix::CVTXASIOCfg> m_working;
    boost::shared_ptr<Veltrix::CVTXBancoraStateCfg> m_master;
    QStringList m_mainOutputValues;
    QStringList m_duplicateOutputValues;
    QTimer* m_checkTimer = nullptr;
    int m_noSignalCounter = 0;
    std::chrono::steady_clock::time_point m_lastSignalAt;
    int m_noSignalThreshold = 5;
    int m_processCounter = 0;
    int m_processThreshold = 5;
    bool m_processCheckPending = false;
    bool m_driverRunning = false;
    bool m_jackInUse = false;
    bool m_signalReported = false;
    bool m_awaitingRestart = false;
    bool m_sawDriverStop = false;
    int m_restartWaitTicks = 0;
    bool m_sessionOpen = false;
    bool m_preferencesOpen = false;
    bool m_exportDialogOpen = false;
    QStringList m_signalNames;
    ProcessCheck m_processCheck;
};
