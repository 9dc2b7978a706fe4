#pragma once

// The dialogs around a session that change nothing themselves: the quick
// start offered when the program starts, and the read-only view of the open
// session's court data.

#include <QDialog>

#include <memory>

#include <boost/shared_ptr.hpp>

namespace Ui {
class startDlg;
class sessionPropertiesDlg;
}  // namespace Ui

namespace Veltrix {

class CVTXGeneralAppCfg;
class CVTXSessionPropertiesCfg;

// The per-user setting that offers the quick start at all.
inline constexpr char kQuickStartDialogEnabled[] = "QuickStartDialogEnabled";

class CVTXBancoraStartDlg : public QDialog {
    Q_OBJECT
public:
    CVTXBancoraStartDlg(QWidget* parent, boost::shared_ptr<CVTXGeneralAppCfg> preferences,
                        Qt::WindowFlags flags = Qt::WindowFlags());
    // Stores whether the dialog is offered next time, however it was closed.
    ~CVTXBancoraStartDlg() override;

    void EnableCreateButton(bool enable);

signals:
    void openExistingSession();
    void createNewSession();
    void workingDirSelected(QString folder);

public slots:
    void handleNewClick();
    void handleOpenExistingClick();
    void ShowSelectWorkingDirDlg();

private:
    std::unique_ptr<Ui::startDlg> m_ui;
    boost::shared_ptr<CVTXGeneralAppCfg> m_preferences;
};

class CVTXBancoraSessionPropertiesDlg : public QDialog {
    Q_OBJECT
public:
    explicit CVTXBancoraSessionPropertiesDlg(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CVTXBancoraSessionPropertiesDlg() override;

    void SetProperties(const boost::shared_ptr<CVTXSessionPropertiesCfg>& properties);

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::sessionPropertiesDlg> m_ui;
};

}  // namespace Veltrix
