#pragma once

// The "USB" page of the preferences: the foot pedal (it owns the pedal reader
// and turns its events into transport signals whenever the program runs),
// the function-key switches and some player settings.

#include <QDialog>
#include <QPointer>

#include <atomic>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "USBPedalReader.h"
#include "VTXModule.h"

class FxMappingHolder;

namespace Ui {
class USBPrefsDlg;
}

namespace Veltrix {
class CVTXBancoraStateCfg;
class CVTXUSBCfg;
}  // namespace Veltrix

class CVTXUSBPrefsDlg : public QDialog, public Veltrix::CVTXModule {
    Q_OBJECT
public:
    CVTXUSBPrefsDlg(QWidget* parent, Qt::WindowFlags flags, boost::shared_ptr<Veltrix::IVTXController> controller,
                    const std::string& address, const std::string& connectionName);
    ~CVTXUSBPrefsDlg() override;

    int Initialize(Veltrix::CVTXSerializablePtr config) override;
    int ApplyConfig(Veltrix::CVTXSerializablePtr config) override { return ApplyUSBConfig(config); }
    int ApplyUSBConfig(Veltrix::CVTXSerializablePtr config);

    void SetFXKeyMapping(FxMappingHolder* holder) { m_fxMapping = holder; }
    void UpdateFromApplicationState(Veltrix::CVTXSerializablePtr stateRecord);

    // The reader's callbacks; both run on the reader's thread.
    void OnUSBEvent(std::shared_ptr<USBEvent> event);
    void OnDeviceChanged(int vendorId, int productId);

    USBPedalReader& Reader() { return m_reader; }
    Ui::USBPrefsDlg* Form() const { return m_ui.get(); }

signals:
    void signal_playpause();
    void signal_playpause(int pressed);
    void signal_rewind(int pressed);
    void signal_forward(int pressed);

public slots:
    void callback_checkBox(int state);
    void callback_combo(int index);
    void accept() override;
    void forceReject();
    void callback_customMappingChanged(int state);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowDeviceRows(int vendorId, int productId);
    void CombosFromMapping();
    void KeepLive(const Veltrix::CVTXUSBCfg& record);
    // Follows the window the page is shown in (the preferences dialog), whatever its Qt parent.
    void WatchHolder();

    std::unique_ptr<Ui::USBPrefsDlg> m_ui;
    boost::shared_ptr<Veltrix::CVTXBancoraStateCfg> m_master;
    FxMappingHolder* m_fxMapping = nullptr;
    bool m_savedCustomMapping = false;
    boost::shared_ptr<Veltrix::CVTXUSBCfg> m_edited;
    boost::shared_ptr<Veltrix::CVTXUSBCfg> m_live;
    // What the reader's thread reads: the live play mode and whether the dialog shows.
    std::atomic<bool> m_playModeHold{false};
    std::atomic<bool> m_dialogShown{false};
    QPointer<QWidget> m_holder;
    USBPedalReader m_reader;
};
