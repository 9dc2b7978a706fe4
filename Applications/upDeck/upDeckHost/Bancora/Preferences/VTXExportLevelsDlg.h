#pragma once

// How the recorded channels are mixed for export: a level and a route for
// each of the eight channels, a level, pan and automix switch for each of
// the four groups. With a controller OK goes to the running engine; without
// one it writes the defaults into the master record it was loaded from.

#include <QDialog>

#include <map>
#include <memory>

#include <boost/shared_ptr.hpp>

#include "VTXHostController.h"

namespace Ui {
class exportLevelsDlg;
}

namespace Veltrix {

class CVTXBancoraGroupSetupWdg;
class CVTXBancoraStateCfg;
class CVTXBancoraTrackControlWdg;

class CVTXExportLevelsDlg : public QDialog {
    Q_OBJECT
public:
    using TrackControls = std::map<int, boost::shared_ptr<CVTXBancoraTrackControlWdg>>;
    using GroupControls = std::map<int, boost::shared_ptr<CVTXBancoraGroupSetupWdg>>;

    CVTXExportLevelsDlg(boost::shared_ptr<IVTXController> controller, QWidget* parent, Qt::WindowFlags flags);
    ~CVTXExportLevelsDlg() override;

    void LoadFromState(CVTXBancoraStateCfg* master);
    TrackControls GetTrackControls() const { return m_strips; }
    GroupControls GetGroupControls() const { return m_groups; }
    void UpdateAllStrips();

    // Set by an OK that sent levels to the engine; the main window reads
    // and clears it when it builds an export.
    bool LevelsChanged() const { return m_levelsChanged; }
    void ClearLevelsChanged() { m_levelsChanged = false; }

public slots:
    void SessionOpened(bool open);
    void accept() override;
    void reject() override;

private:
    void SendToEngine();
    void StoreDefaults();

    std::unique_ptr<Ui::exportLevelsDlg> m_ui;
    boost::shared_ptr<IVTXController> m_controller;
    CVTXBancoraStateCfg* m_master = nullptr;
    TrackControls m_strips;
    GroupControls m_groups;
    const std::string m_name = "ExportLevelsDlg";
    bool m_levelsChanged = false;
};

}  // namespace Veltrix
