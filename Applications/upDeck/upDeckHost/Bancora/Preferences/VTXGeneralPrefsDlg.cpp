/*
 * Runs the General preferences page and builds the Export and Transfer and View pages, which it
 * inserts as tabs of the parent preferences dialog; all three pages edit one shared master record.
 * ApplyConfig fills the form from the controller's application state and preferences. accept first
 * lets the other two pages write their edits into that shared record, then adds this page's
 * fields, serializes the record and sends a preferences update and an application-state update.
 * Channel names and colours live in two buffered lists, input and export; the list widget shows
 * one of them, and StoreChannelList must copy it back before a switch or a save. A new password
 * stays pending until OK, and forceReject drops it and reloads.
 */
#include "VTXGeneralPrefsDlg.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QSpacerItem>
#include <QTabWidget>
#include <QVBoxLayout>

#include <boost/make_shared.hpp>

#include "Engine/VTXEngineSettings.h"
#include "VTXApplicationCfg.h"
#include "VTXBancoraSessionManager.h"
#include "VTXBancoraStateCfg.h"
#include "VTXColorCfg.h"
#include "VTXConfigAddress.h"
#include "VTXCourtCfg.h"
#include "VTXDictionary.h"
#include "VTXExportPrefsDlg.h"
#include "VTXInputStringDlg.h"
#include "VTXMessage.h"
#include "VTXMessageBox.h"
#include "VTXPasswordCheck.h"
#include "VTXPrefsMaster.h"
#include "VTXPrefsDlg.h"
#include "VTXUSBPrefsDlg.h"
#include "VTXViewPrefsDlg.h"
#include "ui_GeneralPrefsDlg.h"
#include "ui_PrefsDlg.h"
#include "ui_ViewPrefsDlg.h"

using namespace Veltrix;

namespace {

// Both indeterminate and false give false; only a true tribool gives true.
bool IsOne(boost::logic::tribool value) { return bool(value == true); }

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }
QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.c_str()); }
std::string ToUtf8(const QString& text) { return text.toUtf8().toStdString(); }

// The output is cleared first, and entries that are not CVTXColorCfg are skipped, so it can end up
// shorter than the input list.
void ReadColors(const VTXObjectList& from, std::vector<QColor>& to)
{
    to.clear();
    for (const auto& entry : from)
        if (const auto c = boost::dynamic_pointer_cast<CVTXColorCfg>(entry))
            to.push_back(QColor::fromHsvF(c->hue, c->saturation, c->brightness, c->alpha));
}

// Each colour gets a fresh record, and setDefaults runs before the HSV fields are assigned, so any
// field not set here keeps its default.
void WriteColors(const std::vector<QColor>& from, VTXObjectList& to)
{
    to.clear();
    for (const QColor& colour : from) {
        auto c = boost::make_shared<CVTXColorCfg>();
        c->setDefaults();
        const QColor hsv = colour.toHsv();
        // An achromatic colour has no hue of its own: stored as 0.
        c->hue = qMax(0.0, hsv.hsvHueF());
        c->saturation = hsv.hsvSaturationF();
        c->brightness = hsv.valueF();
        c->alpha = hsv.alphaF();
        to.push_back(c);
    }
}

// Converts each stored UTF-8 name to a QString and keeps their order.
QStringList ReadNames(const std::vector<std::string>& names)
{
    QStringList out;
    for (const auto& n : names)
        out << FromUtf8(n);
    return out;
}

// The reverse of ReadNames, so a name survives a load-and-save round trip unchanged.
std::vector<std::string> WriteNames(const QStringList& names)
{
    std::vector<std::string> out;
    for (const auto& n : names)
        out.push_back(ToUtf8(n));
    return out;
}

}  // namespace

CVTXGeneralPrefsDlg::CVTXGeneralPrefsDlg(QWidget* parent, Qt::WindowFlags flags,
                                         boost::shared_ptr<IVTXController> controller, const std::string& address,
                                         const std::string& connectionName)
    : QDialog(parent, flags),
      CVTXModule(std::move(controller), address, connectionName),
      m_ui(std::make_unique<Ui::GeneralPrefsDlg>())
{
    m_ui->setupUi(this);
    auto* list = m_ui->listWidget;
    // Drag-and-drop only reorders rows inside this list. StoreChannelList keeps the new order when
    // it reads the rows back.
    list->setDragEnabled(true);
    list->setDragDropMode(QAbstractItemView::InternalMove);
    list->setDefaultDropAction(Qt::MoveAction);
    list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    list->setContextMenuPolicy(Qt::CustomContextMenu);

    // The same record goes to both sub-pages, so what they write in their accept is what this
    // dialog's accept later serializes.
    m_sharedState = PrefsMasterRecord(parent);
    m_exportPage = new CVTXExportPrefsDlg(this, Qt::WindowFlags(), m_sharedState);
    m_viewPage = new CVTXViewPrefsDlg(this, Qt::WindowFlags(), m_sharedState);
    // Moves the new-session group box from this form into the View page. The expanding spacer
    // below it keeps the group at the top.
    auto* viewLayout = m_viewPage->Form()->verticalLayout;
    viewLayout->addWidget(m_ui->groupBox_newSession);
    viewLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Expanding));
    m_viewPage->adjustSize();
    // Tabs are inserted only when the parent is a CVTXPrefsDlg. Export is inserted at 3 first, and
    // then View at 2 pushes it to 4: with tabs A,B,C,D the result is A,B,View,C,Export,D.
    if (auto* dialog = qobject_cast<CVTXPrefsDlg*>(parent)) {
        dialog->Form()->tabWidget->insertTab(3, m_exportPage, tr("Export and Transfer"));
        dialog->Form()->tabWidget->insertTab(2, m_viewPage, tr("View"));
    }
    // Cancel on either sub-page rejects this dialog as well, so the whole preferences set closes
    // together.
    connect(m_exportPage, &QDialog::rejected, this, &QDialog::reject);
    connect(m_viewPage, &QDialog::rejected, this, &QDialog::reject);

    connect(m_ui->toolButtonSelectDirectory, &QToolButton::clicked, this, &CVTXGeneralPrefsDlg::ShowSelectWorkingDirDlg);
    connect(m_ui->toolButtonSelectProfilesDirectory, &QToolButton::clicked, this,
            &CVTXGeneralPrefsDlg::ShowSelectProfilesDirDlg);
    connect(m_ui->toolButtonSelectLogDirectory, &QToolButton::clicked, this, &CVTXGeneralPrefsDlg::ShowSelectLogDirDlg);
    connect(m_ui->toolButtonSelectImportDir, &QToolButton::clicked, this, &CVTXGeneralPrefsDlg::ShowSelectImportDirDlg);
    connect(m_ui->pushButtonSetPassword, &QPushButton::clicked, this, &CVTXGeneralPrefsDlg::SetPassword);
    connect(m_ui->pushButtonAddChannelName, &QPushButton::clicked, this, &CVTXGeneralPrefsDlg::onAddChannelName);
    connect(m_ui->pushButtonRemoveChannelName, &QPushButton::clicked, this, &CVTXGeneralPrefsDlg::onRemoveChannelName);
    connect(m_ui->pushButtonRenameChannelName, &QPushButton::clicked, this, &CVTXGeneralPrefsDlg::onRenameChannelName);
    connect(m_ui->pushButtonChangeColor, &QPushButton::clicked, this, &CVTXGeneralPrefsDlg::onChangeColor);
    connect(list, &QListWidget::itemSelectionChanged, this, &CVTXGeneralPrefsDlg::onItemSelectionChanged);
    connect(list, &CVTXListWidget::dragDropPerformed, this, &CVTXGeneralPrefsDlg::onDragDropPerformed);
    connect(list, &QWidget::customContextMenuRequested, this, &CVTXGeneralPrefsDlg::onCustomContextMenuRequested);
    connect(m_ui->checkBox_micTestStartAndLogs, &QCheckBox::stateChanged, this,
            &CVTXGeneralPrefsDlg::onMicTestAutoEnabledChanged);

    // Hidden from the start. accept writes the auto-start-import setting only while this group is
    // visible.
    m_ui->groupBox_ImportDirectory->hide();
    // Each item's index equals its level. ApplyConfig selects the item by logLevel and accept
    // stores currentIndex, so the items must stay in this order.
    m_ui->comboBoxLogLevel->addItem(tr("Off"), 0);
    m_ui->comboBoxLogLevel->addItem(tr("Level 1"), 1);
    m_ui->comboBoxLogLevel->addItem(tr("Level 2"), 2);

    // Ids 0 (input) and 1 (export) are the group numbers used by m_shownGroup, FillChannelList and
    // StoreChannelList.
    m_channelGroup = new QButtonGroup(this);
    m_channelGroup->addButton(m_ui->radioButton_input, 0);
    m_channelGroup->addButton(m_ui->radioButton_export, 1);
    connect(m_channelGroup, QOverload<int>::of(&QButtonGroup::buttonClicked), this,
            &CVTXGeneralPrefsDlg::GroupButtonClicked);

    // Accepts 0 to 20 characters, none of them a backslash, slash, colon, asterisk, question mark,
    // double quote, angle bracket, pipe or dot; an empty name is allowed.
    m_ui->lineEditRoomName->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^[^\\\\/:*?\"<>|.]{0,20}$")), m_ui->lineEditRoomName));
    UpdateChannelButtons();
    adjustSize();
}

// Shutdown runs in the destructor, so module cleanup happens whenever the dialog is destroyed.
CVTXGeneralPrefsDlg::~CVTXGeneralPrefsDlg() { Shutdown(); }

std::string CVTXGeneralPrefsDlg::HashPassword(const QString& text)
{
    return MakePasswordRecord(text);
}

// Returns 0 only when both a config and a controller exist, otherwise 1. m_generalConfig becomes
// null if the config is not a CVTXGeneralAppCfg.
int CVTXGeneralPrefsDlg::Initialize(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    m_generalConfig = boost::dynamic_pointer_cast<CVTXGeneralAppCfg>(config);
    return config && GetController() ? 0 : 1;
}

// The result of Initialize is ignored and 0 is always returned. The state part and the preferences
// part of the form are each filled only if their record is present.
int CVTXGeneralPrefsDlg::ApplyConfig(CVTXSerializablePtr config)
{
    Initialize(config);
    const auto controller = GetController();
    const auto prefs = controller ? boost::dynamic_pointer_cast<CVTXPreferencesCfg>(
                                        controller->GetConfig(kPreferencesAddress))
                                  : boost::shared_ptr<CVTXPreferencesCfg>();
    const auto state = controller ? controller->GetConfig(kApplicationStateAddress) : CVTXSerializablePtr();

    m_ui->lineEditProfilesDirectory->setText(FromUtf8(ReadUserProfilesFolderSetting()));
    // Read straight from QSettings, not from the shared record, and false when the key is absent.
    m_ui->checkBox_startImportAuto->setChecked(QSettings().value(kAutoStartDSSImportKey, false).toBool());

    // LoadMasterFromState overwrites the shared record, which also discards anything the sub-pages
    // had written into it.
    if (boost::dynamic_pointer_cast<CVTXStateCfg>(state)) {
        auto& s = *m_sharedState;
        LoadMasterFromState(s, state);
        m_inputNames = ReadNames(s.defaultChannelNames);
        m_exportNames = ReadNames(s.defaultGroupChannelNames);
        ReadColors(s.defaultChannelColors, m_inputColors);
        ReadColors(s.defaultGroupChannelColors, m_exportColors);
        // setChecked does not emit buttonClicked, so m_shownGroup is set by hand to match the
        // input list shown next.
        m_ui->radioButton_input->setChecked(true);
        m_shownGroup = 0;
        FillChannelList(0);
        UpdateChannelButtons();

        // An empty import folder is replaced by the default and written into the shared record at
        // once, even if the dialog is later cancelled.
        if (s.importFolder.empty())
            s.importFolder = GetDefaultImportFolder(false);
        m_ui->lineEditImportDir->setText(FromUtf8(s.importFolder));
        m_ui->comboBoxLogLevel->setCurrentIndex(static_cast<int>(s.logLevel));
        m_ui->lineEdit->setText(FromUtf8(s.logsFolderPath));
        m_ui->spinBox_logsAutodelete->setValue(static_cast<int>(s.logAutoDeleteMonths));
        m_ui->checkBoxHashMainFile->setChecked(IsOne(s.keepHashForMainFile));
        m_ui->checkBox_keepAwake->setChecked(IsOne(s.keepPCAwake));
        m_ui->groupBox_Password->setChecked(IsOne(s.usePasswordProtection));
        m_ui->lineEditRoomName->setText(FromUtf8(s.roomName));
        m_ui->checkBox_autoInsertMarks->setChecked(IsOne(s.autoInsertMarks));
        m_ui->checkBox_insertDictateMarks->setChecked(IsOne(s.autoInsertDictateMarks));
        m_ui->checkBox_customizeAuthor->setChecked(IsOne(s.enableAuthorNameCustomization));
        m_ui->checkBox_micTestStartAndLogs->setChecked(IsOne(s.autoMicTestAndLogs));
        m_ui->checkBox_ignoreFailedMikesFromFile->setChecked(IsOne(s.micTestUseTxtFileWithMobileMikesDefinition));
        // Follows the auto-mic-test box, the same rule onMicTestAutoEnabledChanged applies when
        // the user toggles it.
        m_ui->checkBox_ignoreFailedMikesFromFile->setEnabled(IsOne(s.autoMicTestAndLogs));
        const auto& macros = s.SessionMacros();
        m_ui->groupBox_MT->setChecked(IsOne(macros.etrEnabled));
        m_ui->checkBox_multitrack->setChecked(IsOne(macros.etrValue));
        m_ui->groupBox_SH->setChecked(IsOne(macros.dumEnabled));
        m_ui->checkBox_smallHearing->setChecked(IsOne(macros.dumValue));
        m_ui->groupBox_SW->setChecked(IsOne(macros.swtnEnabled));
        m_ui->checkBox_swenabled->setChecked(IsOne(macros.swtnValue));
        m_ui->checkBox_swValue->setChecked(IsOne(macros.swtnModulation));
    }
    if (prefs) {
        if (const auto general = boost::dynamic_pointer_cast<CVTXGeneralAppCfg>(prefs->generalPreferences))
            m_ui->lineEditWorkingDirectory->setText(FromUtf8(general->audioDirectory));
        // The sub-pages reload only when preferences exist; without them they keep their current
        // contents.
        m_exportPage->LoadSettings();
        m_viewPage->LoadSettings();
        LoadCourts(prefs->courtsDescriptions);
    }
    return 0;
}

// Selects the stored courtID, or the first court's abbreviation when none is stored. Null courts
// are skipped, so combo rows need not match court indexes.
void CVTXGeneralPrefsDlg::LoadCourts(const CVTXSerializablePtr& record)
{
    const auto courts = boost::dynamic_pointer_cast<CVTXCourtsDescriptionsCfg>(record);
    if (!courts)
        return;
    const auto first = courts->GetCourt(0);
    std::string wanted = m_sharedState->courtID;
    if (wanted.empty() && first)
        wanted = first->abbreviation;
    auto* combo = m_ui->comboBox_courtsList;
    combo->clear();
    int current = -1;
    for (std::size_t i = 0; i < courts->courts.size(); ++i) {
        const auto court = courts->GetCourt(i);
        if (!court)
            continue;
        // The abbreviation goes first because accept reads the court ID back from the first four
        // characters of this text.
        combo->addItem(FromUtf8(court->abbreviation) + " - " + FromUtf8(court->fullName));
        if (current < 0 && court->abbreviation == wanted)
            current = combo->count() - 1;
    }
    // When the first court is the first built-in one, a separator goes in after it and every
    // selected row at or past 1 moves down one. Example: courts X, Y, Z with Y stored gives
    // current 1, which becomes 2.
    if (first && !BuiltInCourts().empty() && first->abbreviation == BuiltInCourts().front().code) {
        combo->insertSeparator(1);
        if (current >= 1)
            ++current;
    }
    if (current >= 0)
        combo->setCurrentIndex(current);
}

// Group 1 shows the export list and any other value the input list. Colours go only to as many
// rows as there are colours; the remaining rows have no brush.
void CVTXGeneralPrefsDlg::FillChannelList(int group)
{
    const QStringList& names = group == 1 ? m_exportNames : m_inputNames;
    const std::vector<QColor>& colours = group == 1 ? m_exportColors : m_inputColors;
    m_ui->listWidget->clear();
    for (int i = 0; i < names.size(); ++i) {
        auto* item = new QListWidgetItem(names[i], m_ui->listWidget);
        if (static_cast<std::size_t>(i) < colours.size())
            item->setBackground(QBrush(colours[i]));
    }
}

// Rebuilds the chosen buffer from the visible rows, keeping drag order and inline edits. -1 stores
// nothing, 0 means input and any other value means export.
void CVTXGeneralPrefsDlg::StoreChannelList(int group)
{
    if (group == -1)
        return;
    QStringList& names = group == 0 ? m_inputNames : m_exportNames;
    std::vector<QColor>& colours = group == 0 ? m_inputColors : m_exportColors;
    names.clear();
    colours.clear();
    for (int i = 0; i < m_ui->listWidget->count(); ++i) {
        const auto* item = m_ui->listWidget->item(i);
        names << item->text();
        // A name shown without a colour keeps white, the colour a new name gets.
        colours.push_back(item->background().style() == Qt::NoBrush ? QColor(Qt::white)
                                                                     : item->background().color());
    }
}

// Clicking the group already shown does nothing. Otherwise the visible list is saved into its
// buffer before the other one is drawn, so edits are not lost.
void CVTXGeneralPrefsDlg::GroupButtonClicked(int id)
{
    if (id == m_shownGroup)
        return;
    if (id == 1) {
        StoreChannelList(0);
        FillChannelList(1);
    } else if (id == 0) {
        StoreChannelList(1);
        FillChannelList(0);
    }
    m_shownGroup = id;
    UpdateChannelButtons();
}

// Remove is enabled for any non-empty list, even with no current row; in that case
// onRemoveChannelName removes nothing.
void CVTXGeneralPrefsDlg::UpdateChannelButtons()
{
    const bool hasRow = m_ui->listWidget->currentRow() >= 0;
    m_ui->pushButtonRemoveChannelName->setEnabled(m_ui->listWidget->count() > 0);
    m_ui->pushButtonRenameChannelName->setEnabled(hasRow);
    m_ui->pushButtonChangeColor->setEnabled(hasRow);
}

// Returns false on cancel and leaves name untouched. The input dialog requires a string that is
// valid as a file path.
bool CVTXGeneralPrefsDlg::AskChannelName(QString& name)
{
    CVTXInputStringDlg dlg(this);
    dlg.SetMustBeValidFilePath(true);
    dlg.setWindowTitle(tr("Channel Name"));
    dlg.SetErrorString(tr("Please enter channel name."));
    if (ExecDialog(dlg) != QDialog::Accepted)
        return false;
    name = dlg.GetInputString();
    return true;
}

void CVTXGeneralPrefsDlg::onAddChannelName()
{
    QString name;
    if (AskChannelName(name)) {
        auto* item = new QListWidgetItem(name, m_ui->listWidget);
        // Only rows added here get the editable flag, so double-click editing works on them but
        // not on rows built by FillChannelList.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        item->setBackground(QBrush(Qt::white));
    }
    UpdateChannelButtons();
}

void CVTXGeneralPrefsDlg::onRenameChannelName()
{
    if (auto* item = m_ui->listWidget->currentItem()) {
        QString name;
        if (AskChannelName(name))
            item->setText(name);
    }
    UpdateChannelButtons();
}

void CVTXGeneralPrefsDlg::onRemoveChannelName()
{
    const int row = m_ui->listWidget->currentRow();
    // takeItem hands the row back without deleting it, so it is deleted here.
    if (row >= 0)
        delete m_ui->listWidget->takeItem(row);
    UpdateChannelButtons();
}

void CVTXGeneralPrefsDlg::onItemSelectionChanged() { UpdateChannelButtons(); }
void CVTXGeneralPrefsDlg::onDragDropPerformed() { UpdateChannelButtons(); }

void CVTXGeneralPrefsDlg::onChangeColor()
{
    auto* item = m_ui->listWidget->currentItem();
    if (!item)
        return;
    // A row with no brush gives the colour of an empty brush as the starting value.
    const QColor old = item->background().color();
    QColorDialog dialog(old, this);
    dialog.setWindowTitle(QString());
    if (ExecDialog(dialog) != QDialog::Accepted)
        return;
    const QColor chosen = dialog.selectedColor();
    // Cancel, an invalid colour or the same colour leave the row's brush unchanged.
    if (chosen.isValid() && chosen != old)
        item->setBackground(QBrush(chosen));
}

// The menu uses the same enable rules as the buttons, so Remove is available on any non-empty
// list.
void CVTXGeneralPrefsDlg::onCustomContextMenuRequested(const QPoint& pos)
{
    QMenu menu(this);
    const bool hasRow = m_ui->listWidget->currentRow() >= 0;
    menu.addAction(tr("Add"), this, &CVTXGeneralPrefsDlg::onAddChannelName);
    menu.addAction(tr("Remove"), this, &CVTXGeneralPrefsDlg::onRemoveChannelName)
        ->setEnabled(m_ui->listWidget->count() > 0);
    menu.addAction(tr("Rename"), this, &CVTXGeneralPrefsDlg::onRenameChannelName)->setEnabled(hasRow);
    menu.addAction(tr("Change Color"), this, &CVTXGeneralPrefsDlg::onChangeColor)->setEnabled(hasRow);
    menu.exec(m_ui->listWidget->mapToGlobal(pos));
}

void CVTXGeneralPrefsDlg::onMicTestAutoEnabledChanged(int state)
{
    m_ui->checkBox_ignoreFailedMikesFromFile->setEnabled(state == Qt::Checked);
}

void CVTXGeneralPrefsDlg::SetPassword()
{
    // Typed twice without echo: a mistyped lock password would lock the clerk out.
    QDialog dlg(this);
    dlg.setWindowTitle(tr("Set New Password"));
    auto* form = new QFormLayout(&dlg);
    auto* first = new QLineEdit(&dlg);
    auto* second = new QLineEdit(&dlg);
    first->setObjectName(QStringLiteral("newPassword"));
    second->setObjectName(QStringLiteral("confirmPassword"));
    first->setEchoMode(QLineEdit::Password);
    second->setEchoMode(QLineEdit::Password);
    form->addRow(tr("New Password:"), first);
    form->addRow(tr("Confirm Password:"), second);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    // Cancel or an empty first field returns with no message and no change.
    if (ExecDialog(dlg) != QDialog::Accepted || first->text().isEmpty())
        return;
    if (first->text() != second->text()) {
        ShowModalBox(this, QMessageBox::Warning, tr("Set New Password"),
                     tr("The passwords do not match. The password was not changed."));
        return;
    }
    // Only kept as pending here. accept copies it into the shared record, and forceReject discards
    // it.
    m_pendingPasswordDigest = HashPassword(first->text());
    m_passwordPending = true;
}

// Opens the chooser at the edit's current text. An empty result counts as cancel and leaves the
// edit as it was.
bool CVTXGeneralPrefsDlg::ChooseFolder(QLineEdit* edit, const QString& title)
{
    const QString chosen = ChooseExistingFolder(this, title, edit->text());
    if (chosen.isEmpty())
        return false;
    edit->setText(chosen);
    return true;
}

void CVTXGeneralPrefsDlg::ShowSelectWorkingDirDlg() { ChooseFolder(m_ui->lineEditWorkingDirectory, tr("Select Directory")); }
void CVTXGeneralPrefsDlg::ShowSelectLogDirDlg() { ChooseFolder(m_ui->lineEdit, tr("Select Directory")); }
void CVTXGeneralPrefsDlg::ShowSelectImportDirDlg() { ChooseFolder(m_ui->lineEditImportDir, tr("Select Directory")); }

void CVTXGeneralPrefsDlg::ShowSelectProfilesDirDlg()
{
    if (ShowModalBox(this, QMessageBox::Question, tr("Profile Folder Change"),
                     tr("This change will take effect after you restart the application. Do you want to continue?"),
                     QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // Read only at start: written now, whatever becomes of the dialog.
    if (ChooseFolder(m_ui->lineEditProfilesDirectory, tr("Open Directory")))
        WriteProfilesFolder();
}

// Stores the path with native separators. On failure, the warning names the settings file that
// could not be written. accept calls this on every OK as well.
void CVTXGeneralPrefsDlg::WriteProfilesFolder()
{
    if (!StoreUserProfilesFolderSetting(ToUtf8(Native(m_ui->lineEditProfilesDirectory->text()))))
        ShowModalBox(this, QMessageBox::Warning, tr("Profile Folder Change"),
                     tr("The user profiles folder could not be written to %1.")
                         .arg(FromUtf8(UserProfilesFolderSettingFile())));
}

void CVTXGeneralPrefsDlg::forceReject()
{
    // A password abandoned with Cancel must not lock the next OK.
    m_pendingPasswordDigest.clear();
    m_passwordPending = false;
    // Reloads the form and the shared record from the controller, undoing unsaved edits, before
    // the sub-pages reset themselves.
    ApplyConfig(m_generalConfig);
    m_exportPage->forceReject();
    m_viewPage->forceReject();
}

// Only application-state changes are forwarded. The USB page gets them only once m_usbPage is set.
void CVTXGeneralPrefsDlg::OnModuleUpdate(const std::string& address)
{
    if (address != kApplicationStateAddress)
        return;
    const auto controller = GetController();
    const auto state = controller ? controller->GetConfig(kApplicationStateAddress) : CVTXSerializablePtr();
    m_exportPage->UpdateFromApplicationState(state);
    m_viewPage->UpdateFromApplicationState(state);
    if (m_usbPage)
        m_usbPage->UpdateFromApplicationState(state);
}

// Only General reloads before it is shown; the sub-pages are shown as they are, and unknown titles
// are ignored.
void CVTXGeneralPrefsDlg::ShowPageByTitle(const QString& name)
{
    if (name == QLatin1String("General")) {
        ApplyConfig(m_generalConfig);
        show();
    } else if (name == QLatin1String("Export and Transfer")) {
        m_exportPage->show();
    } else if (name == QLatin1String("View")) {
        m_viewPage->show();
    }
}

void CVTXGeneralPrefsDlg::accept()
{
    // The other two pages write into the shared record this OK sends.
    m_exportPage->accept();
    m_viewPage->accept();
    const QString workingDir = Native(m_ui->lineEditWorkingDirectory->text());
    // Emitted when the path differs from the loaded one, or when no general config was loaded at
    // all.
    if (!m_generalConfig || ToUtf8(workingDir) != m_generalConfig->audioDirectory)
        emit WorkingFolderChanged();

    // Starts from an unset record, so only the audio directory and the application state below are
    // filled in.
    auto prefs = boost::make_shared<CVTXPreferencesCfg>();
    prefs->resetToUnset();
    auto general = boost::make_shared<CVTXGeneralAppCfg>();
    general->resetToUnset();
    general->audioDirectory = ToUtf8(workingDir);
    prefs->generalPreferences = general;

    auto& s = *m_sharedState;
    // Only the visible list needs storing; the hidden group was saved when the user switched away
    // from it.
    StoreChannelList(m_shownGroup);
    s.defaultChannelNames = WriteNames(m_inputNames);
    s.defaultGroupChannelNames = WriteNames(m_exportNames);
    WriteColors(m_inputColors, s.defaultChannelColors);
    WriteColors(m_exportColors, s.defaultGroupChannelColors);

    s.importFolder = ToUtf8(Native(m_ui->lineEditImportDir->text()));
    MakeFolderPath(s.importFolder);
    // The index is the level, matching the order the constructor added the items in.
    s.logLevel = m_ui->comboBoxLogLevel->currentIndex();
    s.logsFolderPath = ToUtf8(m_ui->lineEdit->text());
    s.logAutoDeleteMonths = m_ui->spinBox_logsAutodelete->value();
    s.keepHashForMainFile = m_ui->checkBoxHashMainFile->isChecked();
    s.keepPCAwake = m_ui->checkBox_keepAwake->isChecked();
    s.usePasswordProtection = m_ui->groupBox_Password->isChecked();
    // Without a newly confirmed password, the stored digest stays as it is.
    if (m_passwordPending)
        s.password = m_pendingPasswordDigest;
    s.roomName = ToUtf8(m_ui->lineEditRoomName->text());
    const QString court = m_ui->comboBox_courtsList->currentText();
    // Only text longer than four characters changes courtID, so an empty combo leaves it as
    // loaded. Example: "ABCD - Full name" gives "ABCD".
    if (court.size() > 4)
        s.courtID = ToUtf8(court.left(4));
    s.autoInsertMarks = m_ui->checkBox_autoInsertMarks->isChecked();
    s.autoInsertDictateMarks = m_ui->checkBox_insertDictateMarks->isChecked();
    s.enableAuthorNameCustomization = m_ui->checkBox_customizeAuthor->isChecked();
    s.autoMicTestAndLogs = m_ui->checkBox_micTestStartAndLogs->isChecked();
    s.micTestUseTxtFileWithMobileMikesDefinition = m_ui->checkBox_ignoreFailedMikesFromFile->isChecked();
    auto& macros = s.SessionMacros();
    macros.etrEnabled = m_ui->groupBox_MT->isChecked();
    macros.etrValue = m_ui->checkBox_multitrack->isChecked();
    macros.dumEnabled = m_ui->groupBox_SH->isChecked();
    macros.dumValue = m_ui->checkBox_smallHearing->isChecked();
    macros.swtnEnabled = m_ui->groupBox_SW->isChecked();
    macros.swtnValue = m_ui->checkBox_swenabled->isChecked();
    macros.swtnModulation = m_ui->checkBox_swValue->isChecked();
    // Cleared after the copy, so a later OK does not apply the same password again.
    m_passwordPending = false;
    m_pendingPasswordDigest.clear();

    WriteProfilesFolder();
    // Skipped while the import group is hidden, which it is from the constructor on.
    if (m_ui->groupBox_ImportDirectory->isVisible())
        QSettings().setValue(kAutoStartDSSImportKey, m_ui->checkBox_startImportAuto->isChecked());

    // The shared record is serialized into a fresh state record. Its bytes are copied first so the
    // application-state message below carries the same data.
    auto stateRecord = boost::make_shared<CVTXStateCfg>();
    stateRecord->resetToUnset();
    StoreBancoraState(s, *stateRecord);
    const std::vector<char> bytes = stateRecord->state;
    prefs->applicationState = stateRecord;
    SendConfigMessage(kGUIConnection, GetModuleID(), kPreferencesAddress, CmdUpdate, prefs);

    // Reuses the controller's current state record, or makes an unset one, and replaces only its
    // bytes. Without a controller, only the preferences message is sent.
    if (const auto controller = GetController()) {
        auto appState = boost::dynamic_pointer_cast<CVTXStateCfg>(controller->GetConfig(kApplicationStateAddress));
        if (!appState) {
            appState = boost::make_shared<CVTXStateCfg>();
            appState->resetToUnset();
        }
        appState->state = bytes;
        SendConfigMessage(kGUIConnection, GetModuleID(), kApplicationStateAddress, CmdUpdate, appState);
    }
    // The dialog closes only after both update messages have been sent.
    QDialog::accept();
}
