#pragma once

// The "General" page of the preferences: folders, the password lock, court
// log settings, the defaults of a new session and the predefined channel
// names and colours. Its OK carries the whole master record to the engine.

#include <QColor>
#include <QDialog>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "VTXModule.h"

class QButtonGroup;
class CVTXUSBPrefsDlg;
class CVTXViewPrefsDlg;

namespace Ui {
class GeneralPrefsDlg;
}

namespace Veltrix {
class CVTXBancoraStateCfg;
class CVTXExportPrefsDlg;
class CVTXGeneralAppCfg;
}  // namespace Veltrix

// Per-user setting written by the page: dictation imports convert without asking.
constexpr char kAutoStartDSSImportKey[] = "AutoStartDSSImportEnabled";

class CVTXGeneralPrefsDlg : public QDialog, public Veltrix::CVTXModule {
    Q_OBJECT
public:
    // `parent` is the preferences dialog, whose master record the page edits.
    CVTXGeneralPrefsDlg(QWidget* parent, Qt::WindowFlags flags, boost::shared_ptr<Veltrix::IVTXController> controller,
                        const std::string& address, const std::string& connectionName);
    ~CVTXGeneralPrefsDlg() override;

    int Initialize(Veltrix::CVTXSerializablePtr config) override;
    int ApplyConfig(Veltrix::CVTXSerializablePtr config) override;
    // A new application state reaches the pages that show parts of it.
    void OnModuleUpdate(const std::string& address) override;

    void SetUSBPage(CVTXUSBPrefsDlg* page) { m_usbPage = page; }
    void ShowPageByTitle(const QString& name);

    // The stored form of a new lock password (salted, slow key; see VTXPasswordCheck.h).
    static std::string HashPassword(const QString& text);

    Ui::GeneralPrefsDlg* Form() const { return m_ui.get(); }
    Veltrix::CVTXExportPrefsDlg* ExportPage() const { return m_exportPage; }
    CVTXViewPrefsDlg* ViewPage() const { return m_viewPage; }
    bool PasswordPending() const { return m_passwordPending; }

signals:
    // The working folder changed on OK: the open court session must close.
    void WorkingFolderChanged();

public slots:
    void accept() override;
    void forceReject();
    void ShowSelectWorkingDirDlg();
    void ShowSelectProfilesDirDlg();
    void ShowSelectLogDirDlg();
    void ShowSelectImportDirDlg();
    void GroupButtonClicked(int id);
    void SetPassword();
    void onMicTestAutoEnabledChanged(int state);
    void onAddChannelName();
    void onRemoveChannelName();
    void onRenameChannelName();
    void onItemSelectionChanged();
    void onDragDropPerformed();
    void onCustomContextMenuRequested(const QPoint& pos);
    void onChangeColor();

private:
    void FillChannelList(int group);
    void StoreChannelList(int group);
    void UpdateChannelButtons();
    void LoadCourts(const Veltrix::CVTXSerializablePtr& courts);
    bool AskChannelName(QString& name);
    void WriteProfilesFolder();
    bool ChooseFolder(class QLineEdit* edit, const QString& title);

    std::unique_ptr<Ui::GeneralPrefsDlg> m_ui;
    boost::shared_ptr<Veltrix::CVTXGeneralAppCfg> m_generalConfig;
    boost::shared_ptr<Veltrix::CVTXBancoraStateCfg> m_sharedState;
    Veltrix::CVTXExportPrefsDlg* m_exportPage = nullptr;
    CVTXViewPrefsDlg* m_viewPage = nullptr;
    CVTXUSBPrefsDlg* m_usbPage = nullptr;
    QButtonGroup* m_channelGroup = nullptr;
    QStringList m_inputNames, m_exportNames;
    std::vector<QColor> m_inputColors, m_exportColors;
    std::string m_pendingPasswordDigest;
    bool m_passwordPending = false;
    int m_shownGroup = 0;
};
