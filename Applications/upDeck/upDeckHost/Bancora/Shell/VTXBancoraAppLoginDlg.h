/*
 * Declares a Qt dialog built on a generated form that keeps a host controller and an accounts
 * record, with slots for creating, removing and selecting accounts and a getter for the selected
 * name.
 */
#pragma once

// Picks, creates and removes the named settings accounts that the engine keeps.

#include <QDialog>
#include <QString>

#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

namespace Ui {
class appLoginDlg;
}

namespace Veltrix {

class CVTXApplicationAccountsCfg;
class CVTXHostController;

class CVTXBancoraAppLoginDlg : public QDialog {
    Q_OBJECT
public:
    CVTXBancoraAppLoginDlg(QWidget* parent, Qt::WindowFlags flags, boost::shared_ptr<CVTXHostController> controller,
                           boost::shared_ptr<CVTXApplicationAccountsCfg> accounts);
    // Not defaulted inline because deleting m_ui needs the complete Ui::appLoginDlg, which this
    // header only forward-declares.
    ~CVTXBancoraAppLoginDlg() override;

    QString SelectedAccountName() const { return m_selected; }
    // Hands out the form without ownership; the pointer lives only as long as the dialog.
    Ui::appLoginDlg* Form() const { return m_ui.get(); }

public slots:
    void onCreateAccount();
    void onRemoveAccount();
    void onAccountSelectionChanged(int index);
    void accept() override;
    void reject() override;

private:
    void SendAccountEvent(const char* eventID, const QString& name);
    void UpdateButtons();

    std::unique_ptr<Ui::appLoginDlg> m_ui;
    boost::shared_ptr<CVTXHostController> m_controller;
    boost::shared_ptr<CVTXApplicationAccountsCfg> m_accounts;
    std::string m_name = "AppLoginDlg";
    QString m_selected;
};

}  // namespace Veltrix
