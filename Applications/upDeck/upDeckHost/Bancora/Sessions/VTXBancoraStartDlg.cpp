/*
 * Two dialogs around a session. The quick start offers creating or opening a session. Its buttons
 * close it and then emit a signal for the owner to act on. Its destructor writes the "show on
 * startup" tick to the per-user settings. The properties dialog is read-only: SetProperties copies
 * a session's fields into its labels, hiding the court identifier row when that is empty and the
 * transcription rows when transcription is off, and showEvent centres it on the active window.
 */
#include "VTXBancoraStartDlg.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QSettings>

#include "VTXApplicationCfg.h"
#include "VTXBancoraSessionManager.h"
#include "VTXCourtCfg.h"
#include "VTXSessionDialogHelpers.h"
#include "ui_sessionPropertiesDlg.h"
#include "ui_startDlg.h"

// Q_INIT_RESOURCE has to be used outside any namespace, so it is wrapped here and called from
// inside Veltrix.
static void InitSessionDialogResources() { Q_INIT_RESOURCE(VTXSessionDialogs); }

namespace Veltrix {

namespace {

// The length is passed, so the whole std::string is converted as UTF-8, not only up to a first
// zero byte.
QString Utf8(const std::string& text) { return QString::fromUtf8(text.c_str(), int(text.size())); }

// Each call opens a fresh QSettings keyed by the organization and application names set on
// QCoreApplication, so every call reaches the same per-user store.
QSettings UserSettings() { return QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName()); }

}  // namespace

// ------------------------------------------------------------- quick start

CVTXBancoraStartDlg::CVTXBancoraStartDlg(QWidget* parent, boost::shared_ptr<CVTXGeneralAppCfg> preferences,
                                         Qt::WindowFlags flags)
    : QDialog(parent, flags), m_ui(new Ui::startDlg), m_preferences(std::move(preferences))
{
    InitSessionDialogResources();
    m_ui->setupUi(this);
    // Only the title bar's help button hint is cleared; the other flags stay.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The working-folder button starts hidden; ShowSelectWorkingDirDlg stays reachable as a public
    // slot.
    m_ui->pushButtonSelectWorkingDir->hide();
    connect(m_ui->pushButtonCreate, &QPushButton::clicked, this, &CVTXBancoraStartDlg::handleNewClick);
    connect(m_ui->pushButtonOpen, &QPushButton::clicked, this, &CVTXBancoraStartDlg::handleOpenExistingClick);
    connect(m_ui->pushButtonSelectWorkingDir, &QPushButton::clicked, this,
            &CVTXBancoraStartDlg::ShowSelectWorkingDirDlg);
    resize(sizeHint());
    // Fixing the size at the preferred size keeps the user from resizing the dialog.
    setFixedSize(sizeHint());
}

CVTXBancoraStartDlg::~CVTXBancoraStartDlg()
{
    UserSettings().setValue(kQuickStartDialogEnabled, m_ui->checkBoxShowOnStartup->isChecked());
}

void CVTXBancoraStartDlg::EnableCreateButton(bool enable) { m_ui->pushButtonCreate->setEnabled(enable); }

void CVTXBancoraStartDlg::handleNewClick()
{
    // The dialog is hidden before the signal goes out, so directly connected slots run with it
    // already off the screen.
    close();
    emit createNewSession();
}

void CVTXBancoraStartDlg::handleOpenExistingClick()
{
    close();
    emit openExistingSession();
}

void CVTXBancoraStartDlg::ShowSelectWorkingDirDlg()
{
    // Without preferences, or with an empty or missing audio folder, the folder dialog opens at
    // "/home".
    QString start = m_preferences ? Utf8(m_preferences->audioDirectory) : QString();
    if (start.isEmpty() || !QDir(start).exists())
        start = "/home";
    const QString folder = QFileDialog::getExistingDirectory(
        this, QCoreApplication::translate("startDlg", "Open Directory"), start, QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // A cancelled folder dialog returns an empty string, and then nothing is emitted.
    if (!folder.isEmpty())
        emit workingDirSelected(QDir::toNativeSeparators(folder));
}

// ------------------------------------------------------ session properties

CVTXBancoraSessionPropertiesDlg::CVTXBancoraSessionPropertiesDlg(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), m_ui(new Ui::sessionPropertiesDlg)
{
    m_ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

CVTXBancoraSessionPropertiesDlg::~CVTXBancoraSessionPropertiesDlg() = default;

void CVTXBancoraSessionPropertiesDlg::SetProperties(const boost::shared_ptr<CVTXSessionPropertiesCfg>& properties)
{
    // A null pointer leaves every label as it was.
    if (!properties)
        return;
    const CVTXSessionPropertiesCfg& p = *properties;
    Ui::sessionPropertiesDlg& ui = *m_ui;
    ui.labelSessionName->setText(Utf8(p.sessionName));
    // An empty court identifier hides both its caption and its value.
    const bool court = !p.idSoudu.empty();
    ui.labelIdentSoudu->setVisible(court);
    ui.label_IDsoudu->setVisible(court);
    ui.label_IDsoudu->setText(Utf8(p.idSoudu));
    ui.label_CisloSenatu->setText(Utf8(p.cisloSenatu));
    ui.label_Rejstrik->setText(Utf8(p.rejstrik));
    ui.label_BezneCislo->setText(Utf8(p.bezneCisVeci));
    ui.label_Rok->setText(Utf8(p.rok));
    ui.label_Upresneni->setText(Utf8(p.upresneni));
    ui.label_JednaciSin->setText(Utf8(p.jednaciSin));
    ui.label_Author->setText(Utf8(p.author));
    ui.label_Created->setText(Utf8(p.date) + ", " + Utf8(p.time));
    const bool transcription = bool(p.transcriptionEnabled == true);
    ui.label_BT_enabled_value->setText(QCoreApplication::translate("sessionPropertiesDlg", transcription ? "Yes" : "No"));
    for (QWidget* w : {static_cast<QWidget*>(ui.label_BT_user), static_cast<QWidget*>(ui.label_BT_user_value),
                       static_cast<QWidget*>(ui.label_BT_ids), static_cast<QWidget*>(ui.label_BT_ids_value)})
        w->setVisible(transcription);
    // Project IDs are shown comma-separated; IDs "7" and "12" give "7, 12".
    if (transcription) {
        ui.label_BT_user_value->setText(Utf8(p.transcriptionUserName));
        QStringList ids;
        for (const auto& id : p.transcriptionProjectIDs)
            ids << Utf8(id);
        ui.label_BT_ids_value->setText(ids.join(", "));
    }
    // The size is fixed only after rows were shown or hidden, so the dialog fits exactly the
    // visible rows.
    setFixedSize(sizeHint());
}

void CVTXBancoraSessionPropertiesDlg::showEvent(QShowEvent* event)
{
    // Nothing moves when no other window is active.
    CentreOnActiveWindow(*this);
    QDialog::showEvent(event);
}

}  // namespace Veltrix
