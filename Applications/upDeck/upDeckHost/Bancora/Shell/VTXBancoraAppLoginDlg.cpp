/*
 * Lets the user pick, create or remove an application account. The combo box is filled, sorted,
 * from the accounts config, with the current account preselected. Changes are not written to the
 * config here. Instead, each one goes through the host controller as a general event to the
 * preferences address, carrying a new account record that holds only the name. Accept checks the
 * name for reserved file-name characters before sending the login response.
 */
#include "VTXBancoraAppLoginDlg.h"

#include <QMessageBox>

#include <algorithm>
#include <vector>

#include <boost/make_shared.hpp>

#include "VTXAccountCfg.h"
#include "VTXConfigAddress.h"
#include "VTXEventTypes.h"
#include "VTXHostController.h"
#include "VTXInputStringDlg.h"
#include "VTXMessage.h"
#include "VTXMessageBox.h"
#include "ui_appLoginDlg.h"

namespace Veltrix {

namespace {

// Records that are not account configs yield an empty name, which still becomes an empty combo
// entry.
std::string AccountName(const CVTXSerializablePtr& record)
{
    const auto account = boost::dynamic_pointer_cast<CVTXApplicationAccountCfg>(record);
    return account ? account->accountName : std::string();
}

}  // namespace

CVTXBancoraAppLoginDlg::CVTXBancoraAppLoginDlg(QWidget* parent, Qt::WindowFlags flags,
                                               boost::shared_ptr<CVTXHostController> controller,
                                               boost::shared_ptr<CVTXApplicationAccountsCfg> accounts)
    : QDialog(parent, flags), m_ui(new Ui::appLoginDlg), m_controller(std::move(controller)),
      m_accounts(std::move(accounts))
{
    m_ui->setupUi(this);
    // Freezes the dialog at its designer size.
    setFixedSize(size());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    std::vector<std::string> names;
    std::string current;
    if (m_accounts) {
        current = AccountName(m_accounts->currentAccount);
        for (const auto& entry : m_accounts->accounts)
            names.push_back(AccountName(entry));
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        m_ui->comboBoxAccountName->addItem(QString::fromStdString(name));
    // If the current account is not in the list, findText gives -1, which leaves nothing selected
    // and OK and Remove disabled.
    if (!current.empty())
        m_ui->comboBoxAccountName->setCurrentIndex(
            m_ui->comboBoxAccountName->findText(QString::fromStdString(current), Qt::MatchExactly | Qt::MatchCaseSensitive));

    // Connected after filling, so the index changes caused by addItem never reach
    // onAccountSelectionChanged.
    connect(m_ui->pushButtonCreate, &QPushButton::clicked, this, &CVTXBancoraAppLoginDlg::onCreateAccount);
    connect(m_ui->pushButtonRemove, &QPushButton::clicked, this, &CVTXBancoraAppLoginDlg::onRemoveAccount);
    connect(m_ui->comboBoxAccountName, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CVTXBancoraAppLoginDlg::onAccountSelectionChanged);
    UpdateButtons();
}

CVTXBancoraAppLoginDlg::~CVTXBancoraAppLoginDlg() = default;

void CVTXBancoraAppLoginDlg::UpdateButtons()
{
    const bool selected = m_ui->comboBoxAccountName->currentIndex() != -1;
    m_ui->okButton->setEnabled(selected);
    if (selected)
        m_ui->okButton->setFocus();
    m_ui->pushButtonRemove->setEnabled(selected);
}

// Does nothing without a controller. Otherwise it sends a fresh account record holding just the
// name, from this dialog's m_name to the preferences address.
void CVTXBancoraAppLoginDlg::SendAccountEvent(const char* eventID, const QString& name)
{
    if (!m_controller)
        return;
    auto account = boost::make_shared<CVTXApplicationAccountCfg>();
    account->accountName = name.toStdString();
    m_controller->SendMessage(boost::make_shared<CVTXDataEvent<CVTXSerializablePtr>>(
                                  kGUIConnection, m_name, kPreferencesAddress, EventType::GeneralEvent, eventID,
                                  CVTXSerializablePtr(account)),
                              std::vector<std::string>());
}

void CVTXBancoraAppLoginDlg::onAccountSelectionChanged(int index)
{
    // With no item left, the combo itself is disabled; UpdateButtons in onRemoveAccount handles
    // Remove.
    m_ui->comboBoxAccountName->setEnabled(index != -1);
    m_ui->okButton->setEnabled(m_ui->comboBoxAccountName->currentIndex() != -1);
}

void CVTXBancoraAppLoginDlg::onCreateAccount()
{
    // Repeats the name prompt until a new name is accepted or the prompt is cancelled.
    for (;;) {
        CVTXInputStringDlg input(this);
        input.SetErrorString(tr("Please enter account name."));
        if (ExecDialog(input) != QDialog::Accepted)
            return;
        const QString name = input.GetInputString();
        bool exists = false;
        if (m_accounts)
            for (const auto& entry : m_accounts->accounts)
                exists = exists || QString::fromStdString(AccountName(entry)).compare(name, Qt::CaseInsensitive) == 0;
        if (exists) {
            input.close();
            ShowModalBox(this, QMessageBox::Critical, windowTitle(),
                         tr("Account already exists, please enter another name."));
            continue;
        }
        // The new name is appended rather than sorted in, then selected by exact match.
        m_ui->comboBoxAccountName->addItem(name);
        m_ui->comboBoxAccountName->setCurrentIndex(
            m_ui->comboBoxAccountName->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
        SendAccountEvent("ApplicationAccountCreated", name);
        UpdateButtons();
        return;
    }
}

void CVTXBancoraAppLoginDlg::onRemoveAccount()
{
    const QString name = m_ui->comboBoxAccountName->currentText();
    // The item is removed only after the removal event is sent, and declining still refreshes the
    // buttons.
    if (ShowModalBox(this, QMessageBox::Question, windowTitle(), tr("Are you sure to remove account name %1 ?").arg(name),
                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
        SendAccountEvent("ApplicationAccountRemoved", name);
        m_ui->comboBoxAccountName->removeItem(m_ui->comboBoxAccountName->currentIndex());
    }
    UpdateButtons();
}

void CVTXBancoraAppLoginDlg::accept()
{
    const QString name = m_ui->comboBoxAccountName->currentText();
    // These are reserved file-name characters: "a/b" shows a warning and returns without closing
    // the dialog.
    static const QString forbidden = QStringLiteral("?\\/:*<>|\"");
    if (std::any_of(name.begin(), name.end(), [](QChar c) { return forbidden.contains(c); })) {
        ShowModalBox(this, QMessageBox::Warning, windowTitle(),
                     tr("Entered name can't contain any of the folowing characters: \\ / : * ? \" < > |"));
        return;
    }
    // An empty name sends nothing and leaves m_selected unchanged, yet the dialog still closes as
    // accepted.
    if (!name.isEmpty()) {
        SendAccountEvent("ApplicationLoginResponse", name);
        m_selected = name;
    }
    QDialog::accept();
}

void CVTXBancoraAppLoginDlg::reject() { QDialog::reject(); }

}  // namespace Veltrix
