#pragma once

// The "View" page of the preferences: start-up view, the session filter,
// disk-space and missing-signal warnings and the web browser. It edits the
// master record the general page shares with it and sends nothing itself.

#include <QDialog>

#include <memory>

#include <boost/shared_ptr.hpp>

#include "VTXSerializableClass.h"

namespace Ui {
class ViewPrefsDlg;
}

namespace Veltrix {
class CVTXBancoraStateCfg;
}

class CVTXViewPrefsDlg : public QDialog {
    Q_OBJECT
public:
    CVTXViewPrefsDlg(QWidget* parent, Qt::WindowFlags flags, boost::shared_ptr<Veltrix::CVTXBancoraStateCfg> master);
    ~CVTXViewPrefsDlg() override;

    void LoadSettings();
    void UpdateFromApplicationState(const Veltrix::CVTXSerializablePtr& state);

    Ui::ViewPrefsDlg* Form() const { return m_ui.get(); }

    // The machine-wide file that holds the language, beside the profiles folder setting.
    static QString LanguageSettingsFile();

public slots:
    void accept() override;
    void forceReject();
    void ShowSelectDirDlg();
    void onTimeThrChanged(int value);
    void onTimeTargChanged(int value);
    void onLanguageChanged(int index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CheckBrowserPath();

    std::unique_ptr<Ui::ViewPrefsDlg> m_ui;
    boost::shared_ptr<Veltrix::CVTXBancoraStateCfg> m_master;
};
