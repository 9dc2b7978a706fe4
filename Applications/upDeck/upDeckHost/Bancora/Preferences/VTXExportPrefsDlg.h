#pragma once

// The "Export and Transfer" page of the preferences, also the dialog the
// clerk answers when a session is exported (with the time range to export).
// It writes only into the master record it was given.

#include <QDialog>
#include <QString>

#include <memory>

#include <boost/shared_ptr.hpp>

#include "VTXSerializableClass.h"

namespace Ui {
class ExportPrefsDlg;
}

namespace Veltrix {

class CVTXBancoraStateCfg;

class CVTXExportPrefsDlg : public QDialog {
    Q_OBJECT
public:
    CVTXExportPrefsDlg(QWidget* parent, Qt::WindowFlags flags, boost::shared_ptr<CVTXBancoraStateCfg> master);
    ~CVTXExportPrefsDlg() override;

    void LoadSettings();
    void UpdateFromApplicationState(const CVTXSerializablePtr& state);
    // The export-time form for a recording of `trackLengthSec`; `reduced`
    // hides everything but the stereo settings until "Advanced settings".
    void ConfigureForLiveExport(bool reduced, double trackLengthSec);
    void GetLiveTimeRange(double& start, double& end) const;
    // Whether the accepted settings need the audio rendered again.
    bool SettingsChanged() const { return m_settingsChanged; }

    // The record the export levels dialog edits until OK copies it over.
    CVTXBancoraStateCfg& LevelsRecord() { return *m_levelsRecord; }
    Ui::ExportPrefsDlg* Form() const { return m_ui.get(); }

signals:
    void ShowExportLevelsDlg();

public slots:
    void accept() override;
    void forceReject();
    void onFormatChanged(int index);
    void SelectLocalFolder();
    void SelectRemoteFolder();
    void OnStartSliderMoved(int value);
    void OnEndSliderMoved(int value);
    void ShowExportLvlDlg();
    void CreateIsoChecked(int state);
    void ShowDefaultExportLevelsDlg();
    void SetUI2reducedLive();
    void SetUI2fullLive();

private:
    QString SelectFolder(const QString& start);

    std::unique_ptr<Ui::ExportPrefsDlg> m_ui;
    boost::shared_ptr<CVTXBancoraStateCfg> m_master;
    boost::shared_ptr<CVTXBancoraStateCfg> m_levelsRecord;
    QString m_chosenLocalFolder, m_chosenNetworkFolder;
    QString m_loadedLocalFolder, m_loadedNetworkFolder;
    bool m_settingsChanged = false;
};

}  // namespace Veltrix
