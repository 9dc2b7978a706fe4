/*
 * Runs the USB pedal page: it edits a copy of the USB record, hands the pedals and their mappings
 * to a background reader, and turns the reader's pedal events into play, forward and rewind
 * signals while the window holding the page is hidden. Two records work together, each with its
 * own pedal objects: m_live is the last applied or sent one, and m_edited collects changes. accept
 * writes the connected device's mapping into m_edited, makes it live and sends it; forceReject
 * copies m_live back and restores the reader. Some settings go to the shared master record and to
 * QSettings instead.
 */
#include "VTXUSBPrefsDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QSettings>
#include <QSpinBox>
#include <QStyle>
#include <QThread>

#include <boost/make_shared.hpp>

#include "FxMappingHolder.h"
#include "VTXApplicationCfg.h"
#include "VTXBancoraStateCfg.h"
#include "VTXConfigAddress.h"
#include "VTXEventTypes.h"
#include "VTXMessageBox.h"
#include "VTXNetworkCfg.h"
#include "VTXPrefsMaster.h"
#include "ui_USBPrefsDlg.h"

using namespace Veltrix;

namespace {

// Action numbers follow the combo entries' order, so a combo index is the action; index 3, None,
// falls to the default case in OnUSBEvent.
enum PedalAction { kPlayPause = 0, kForward = 1, kRewind = 2 };

// QSettings keys of two per-user check boxes, read in ApplyUSBConfig and written in accept.
const char kAvoidDndKey[] = "AvoidDndConfirmDialog";
const char kSwapMarkersKey[] = "SwapMarkersJumpToDictationsInsert";

bool IsOn(boost::logic::tribool value) { return bool(value == true); }

// Row labels per known model: the pedal each of the rows (bit 4, bit 1, bit 2) stands for.
struct ModelRows {
    int vendorId;
    int productId;
    const char* left;
    const char* right;
    const char* middle;
};

const char* const kLeft = QT_TRANSLATE_NOOP("CVTXUSBPrefsDlg", "Left pedal");
const char* const kRight = QT_TRANSLATE_NOOP("CVTXUSBPrefsDlg", "Right pedal");
const char* const kMiddle = QT_TRANSLATE_NOOP("CVTXUSBPrefsDlg", "Middle pedal");

// Looked up by vendor and product id; e.g. for 0x0911/0x184C the row of the left combo (bit 4)
// reads "Middle pedal".
const ModelRows kModelRows[] = {
    {0x0911, 0x091A, kLeft, kRight, kMiddle},
    {0x0911, 0x1844, kLeft, kRight, kMiddle},
    {0x0911, 0x184C, kMiddle, kLeft, kRight},
    {0x07B4, 0x0218, kMiddle, kLeft, kRight},
    {0x07B4, 0x025F, kLeft, kRight, kMiddle},
    {0x05F3, 0x00FF, kRight, kLeft, kMiddle},
};

// Record assignment shares the pedal objects; the page's two records must not
// share them with each other or with the preferences, or an edit could not be dropped.
void CopyOwnPedals(const CVTXUSBCfg& from, CVTXUSBCfg& to)
{
    // forceReject reaches KeepLive(*m_live) through ApplyUSBConfig; copying a record onto itself
    // would only swap its pedals for copies.
    if (&from == &to)
        return;
    to = from;
    // Only pedal entries are duplicated; entries of any other type stay shared.
    for (auto& entry : to.supported) {
        if (const auto pedal = boost::dynamic_pointer_cast<CVTXUSBPedalCfg>(entry)) {
            auto own = boost::make_shared<CVTXUSBPedalCfg>();
            *own = *pedal;
            entry = own;
        }
    }
}

}  // namespace

CVTXUSBPrefsDlg::CVTXUSBPrefsDlg(QWidget* parent, Qt::WindowFlags flags, boost::shared_ptr<IVTXController> controller,
                                 const std::string& address, const std::string& connectionName)
    : QDialog(parent, flags),
      CVTXModule(std::move(controller), address, connectionName),
      m_ui(std::make_unique<Ui::USBPrefsDlg>())
{
    m_ui->setupUi(this);
    // The parent at construction decides the master: inside the preferences dialog it is that
    // dialog's shared record.
    m_master = PrefsMasterRecord(parent);
    m_edited = boost::make_shared<CVTXUSBCfg>();
    m_live = boost::make_shared<CVTXUSBCfg>();
    connect(m_ui->checkBox, &QCheckBox::stateChanged, this, &CVTXUSBPrefsDlg::callback_checkBox);
    for (QComboBox* combo : {m_ui->comboLeftPedal, m_ui->comboRightPedal, m_ui->comboMiddlePedal}) {
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CVTXUSBPrefsDlg::callback_combo);
        // Blocked while filling, since the first item moves the index from -1 to 0 and would run
        // callback_combo, and so SetMapping, for each combo.
        const bool blocked = combo->blockSignals(true);
        combo->addItems({tr("Play / Pause"), tr("Forward"), tr("Rewind"), tr("None")});
        combo->blockSignals(blocked);
    }
    connect(m_ui->checkBox_FxMapping, &QCheckBox::stateChanged, this, &CVTXUSBPrefsDlg::callback_customMappingChanged);
    m_ui->label_icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(15, 15));
    m_ui->loader->hide();
    m_ui->checkBox_showPlayOnlyDictateParts->hide();
    // The event callback reads only the atomic flags, and the device callback hands widget work to
    // the GUI thread.
    m_reader.SetEventCallback([this](std::shared_ptr<USBEvent> event) { OnUSBEvent(std::move(event)); });
    m_reader.SetConnectionCallback([this](int vendorId, int productId) { OnDeviceChanged(vendorId, productId); });
    // The pedals act only while the dialog that holds the page is not shown;
    // inserted as a tab the page's parent changes, the dialog does not.
    installEventFilter(this);
    WatchHolder();
}

void CVTXUSBPrefsDlg::WatchHolder()
{
    // The holder is the first ancestor that is a window; as a tab of the preferences it is that
    // dialog.
    QWidget* holder = parentWidget();
    while (holder && !holder->isWindow())
        holder = holder->parentWidget();
    // Same holder: the filter stays and the shown flag is kept.
    if (holder == m_holder)
        return;
    if (m_holder)
        m_holder->removeEventFilter(this);
    m_holder = holder;
    if (m_holder)
        m_holder->installEventFilter(this);
    // Starts from the holder's visibility, so a page moved into an already shown dialog blocks
    // pedal events at once.
    m_dialogShown.store(m_holder && m_holder->isVisible());
}

CVTXUSBPrefsDlg::~CVTXUSBPrefsDlg()
{
    // The worker calls into this page; it ends before anything else goes.
    m_reader.Stop();
    Shutdown();
}

bool CVTXUSBPrefsDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The page watches its own reparenting and the holder's show and hide; every event passes on
    // to the base.
    if (watched == this && event->type() == QEvent::ParentChange)
        WatchHolder();
    else if (watched == m_holder) {
        if (event->type() == QEvent::Show)
            m_dialogShown.store(true);
        else if (event->type() == QEvent::Hide)
            m_dialogShown.store(false);
    }
    return QDialog::eventFilter(watched, event);
}

void CVTXUSBPrefsDlg::KeepLive(const CVTXUSBCfg& record)
{
    CopyOwnPedals(record, *m_live);
    // Cached so OnUSBEvent need not read the record.
    m_playModeHold.store(IsOn(m_live->playModeHold));
}

int CVTXUSBPrefsDlg::Initialize(CVTXSerializablePtr config)
{
    // A config that is not a USB record leaves m_live as it was; m_edited is reset from it either
    // way, dropping edits, while widgets and reader wait for ApplyUSBConfig.
    if (const auto usb = boost::dynamic_pointer_cast<CVTXUSBCfg>(config))
        KeepLive(*usb);
    CopyOwnPedals(*m_live, *m_edited);
    return 0;
}

int CVTXUSBPrefsDlg::ApplyUSBConfig(CVTXSerializablePtr config)
{
    if (const auto usb = boost::dynamic_pointer_cast<CVTXUSBCfg>(config))
        KeepLive(*usb);
    CopyOwnPedals(*m_live, *m_edited);

    const auto device = m_reader.CurrentDevice();
    // Rows and combos are refreshed for the device the reader reports before the new descriptors
    // arrive.
    OnDeviceChanged(device.first, device.second);

    std::vector<USBPedalDescriptor> descriptors;
    for (const auto& entry : m_live->supported) {
        const auto pedal = boost::dynamic_pointer_cast<CVTXUSBPedalCfg>(entry);
        if (!pedal)
            continue;
        USBPedalDescriptor d;
        // Ids are narrowed to 16 bits and each bit-to-action pair is copied; entries that are not
        // pedals are skipped.
        d.vendorId = static_cast<std::uint16_t>(pedal->vendorId);
        d.productId = static_cast<std::uint16_t>(pedal->productId);
        d.name = pedal->name;
        for (const auto& [bit, action] : pedal->mapping)
            d.mapping[static_cast<int>(bit)] = static_cast<int>(action);
        descriptors.push_back(d);
    }
    m_reader.SetDescriptors(descriptors);

    const bool enabled = IsOn(m_live->enabled);
    {
        // Blocked so callback_checkBox does not run; the reader is started or stopped just below
        // instead, and m_edited follows.
        const bool blocked = m_ui->checkBox->blockSignals(true);
        m_ui->checkBox->setChecked(enabled);
        m_ui->checkBox->blockSignals(blocked);
    }
    if (enabled)
        m_reader.Start();
    else
        m_reader.Stop();
    m_edited->enabled = enabled;

    m_ui->checkBox_2->setChecked(IsOn(m_live->playModeHold));
    m_ui->checkBox_listenHotKeys->setChecked(IsOn(m_master->forceListenHotKeys));

    // Without an fx mapping holder the status label keeps its text; with one it shows OK, an
    // invalid map, or nothing.
    if (m_fxMapping) {
        if (m_fxMapping->IsEnabled()) {
            m_ui->label_status->setText(tr("Staus: OK"));
            m_ui->label_status->setStyleSheet("QLabel {background-color : green; }");
        } else if (m_fxMapping->IsMapInvalid()) {
            m_ui->label_status->setText(tr("Staus: Invalid Map"));
            m_ui->label_status->setStyleSheet("QLabel {background-color : red; }");
        } else {
            m_ui->label_status->clear();
        }
    }
    // Kept so forceReject can put the custom mapping back as it stood here.
    m_savedCustomMapping = m_fxMapping && m_fxMapping->IsEnabled();
    {
        const bool blocked = m_ui->checkBox_FxMapping->blockSignals(true);
        m_ui->checkBox_FxMapping->setChecked(m_savedCustomMapping);
        m_ui->checkBox_FxMapping->blockSignals(blocked);
    }

    // Read from the master, so current only once the preferences have loaded the application
    // state.
    m_ui->spinBox->setValue(static_cast<int>(m_master->playerStartOffsetSec));
    m_ui->spinBox_2->setValue(static_cast<int>(m_master->playerPauseBackSec));
    QSettings settings;
    m_ui->checkBox_avoidAskingDnD->setChecked(settings.value(kAvoidDndKey, false).toBool());
    m_ui->checkBox_showPlayOnlyDictateParts->setChecked(IsOn(m_master->showPlayDictateParts));
    m_ui->checkBox_switchMacroSwitchToDictInsert->setChecked(settings.value(kSwapMarkersKey, false).toBool());
    return 0;
}

void CVTXUSBPrefsDlg::UpdateFromApplicationState(CVTXSerializablePtr stateRecord)
{
    // A null record is ignored and the load's result is not used.
    if (stateRecord)
        LoadMasterFromState(*m_master, stateRecord);
}

void CVTXUSBPrefsDlg::OnDeviceChanged(int vendorId, int productId)
{
    // The GUI thread may itself be waiting for the reader in Stop: hand over, never wait.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, vendorId, productId] { ShowDeviceRows(vendorId, productId); }, Qt::QueuedConnection);
        return;
    }
    ShowDeviceRows(vendorId, productId);
}

void CVTXUSBPrefsDlg::ShowDeviceRows(int vendorId, int productId)
{
    const ModelRows* model = nullptr;
    // The loop does not stop at a match, so a later matching entry would win.
    for (const auto& m : kModelRows)
        if (m.vendorId == vendorId && m.productId == productId)
            model = &m;
    QWidget* rows[] = {m_ui->labelLeftPedal,  m_ui->labelRightPedal, m_ui->labelMiddlePedal,
                       m_ui->comboLeftPedal,  m_ui->comboRightPedal, m_ui->comboMiddlePedal};
    // An unknown device hides all six row widgets; the loader shows only while the reader runs and
    // otherwise keeps its state.
    for (QWidget* w : rows)
        w->setVisible(model != nullptr);
    if (model) {
        m_ui->labelLeftPedal->setText(tr(model->left));
        m_ui->labelRightPedal->setText(tr(model->right));
        m_ui->labelMiddlePedal->setText(tr(model->middle));
        m_ui->loader->hide();
    } else if (m_reader.IsRunning()) {
        m_ui->loader->show();
    }
    // The combos follow the reader's mapping even while the rows are hidden.
    CombosFromMapping();
}

void CVTXUSBPrefsDlg::CombosFromMapping()
{
    for (const auto& [bit, action] : m_reader.GetMapping()) {
        // Bits 1, 2 and 4 are the right, middle and left rows; other bits have no combo. Signals
        // are not blocked, so a changed index goes through callback_combo and writes the same
        // value back to the reader.
        QComboBox* combo = bit == 1 ? m_ui->comboRightPedal
                         : bit == 2 ? m_ui->comboMiddlePedal
                         : bit == 4 ? m_ui->comboLeftPedal
                                    : nullptr;
        if (combo)
            combo->setCurrentIndex(action);
    }
}

void CVTXUSBPrefsDlg::OnUSBEvent(std::shared_ptr<USBEvent> event)
{
    // Null events are dropped too.
    if (!event || m_dialogShown.load())
        return;
    switch (event->action) {
    case kPlayPause:
        // In hold mode the press state goes out on press and on release; otherwise only a press of
        // exactly 1 emits, with no argument.
        if (m_playModeHold.load())
            emit signal_playpause(event->pressed);
        else if (event->pressed == 1)
            emit signal_playpause();
        break;
    case kForward:
        emit signal_forward(event->pressed);
        break;
    case kRewind:
        emit signal_rewind(event->pressed);
        break;
    default:
        break;
    }
}

void CVTXUSBPrefsDlg::callback_checkBox(int state)
{
    // Partially checked only clears the edited flag and leaves the reader as it is.
    if (state == Qt::Unchecked) {
        m_reader.Stop();
        m_edited->enabled = false;
    } else if (state == Qt::Checked) {
        m_reader.Start();
        m_edited->enabled = true;
    } else {
        m_edited->enabled = false;
    }
}

void CVTXUSBPrefsDlg::callback_combo(int index)
{
    const QString name = sender() ? sender()->objectName() : QString();
    // The pedal bit comes from the sender's object name, e.g. comboMiddlePedal gives 2; any other
    // sender gives 0 and is ignored. The index goes on as the action.
    const int bit = name == "comboLeftPedal" ? 4 : name == "comboRightPedal" ? 1 : name == "comboMiddlePedal" ? 2 : 0;
    if (bit)
        m_reader.SetMapping(bit, index);
}

void CVTXUSBPrefsDlg::callback_customMappingChanged(int state)
{
    const bool on = state == Qt::Checked;
    // Cleared at each change; when the holder cannot switch the mapping, a modal error names its
    // folder.
    m_ui->label_status->clear();
    if (m_fxMapping && !m_fxMapping->SetEnabled(on)) {
        const QString text = tr("Can not write or modify key map file!") + "\n" +
                             tr("Please check users privileges to write files in this folder:") + "\n" +
                             m_fxMapping->GetFolder();
        ShowModalBox(QApplication::activeWindow(), QMessageBox::Critical, tr("Can not write or modify key map file!"),
                     text, QMessageBox::Ok);
    }
}

void CVTXUSBPrefsDlg::accept()
{
    const auto device = m_reader.CurrentDevice();
    const auto active = m_reader.GetMapping();
    // The reader's mapping replaces the stored one of every edited pedal whose ids match the
    // connected device; other pedals keep theirs.
    for (const auto& entry : m_edited->supported) {
        const auto pedal = boost::dynamic_pointer_cast<CVTXUSBPedalCfg>(entry);
        if (!pedal || pedal->vendorId != device.first || pedal->productId != device.second)
            continue;
        pedal->mapping.clear();
        for (const auto& [bit, action] : active)
            pedal->mapping[bit] = action;
    }
    QSettings settings;
    settings.setValue(kAvoidDndKey, m_ui->checkBox_avoidAskingDnD->isChecked());
    m_edited->playModeHold = m_ui->checkBox_2->isChecked();
    // These travel with the master, not with the USB record sent below.
    m_master->forceListenHotKeys = m_ui->checkBox_listenHotKeys->isChecked();
    m_master->playerStartOffsetSec = m_ui->spinBox->value();
    m_master->playerPauseBackSec = m_ui->spinBox_2->value();
    m_master->showPlayDictateParts = m_ui->checkBox_showPlayOnlyDictateParts->isChecked();
    settings.setValue(kSwapMarkersKey, m_ui->checkBox_switchMacroSwitchToDictInsert->isChecked());
    // m_edited becomes live with its own pedals and m_live is what is sent, so later edits to
    // m_edited cannot reach the sent record.
    KeepLive(*m_edited);
    SendConfigMessage(kGUIConnection, GetModuleID(), kUSBAddress, CmdUpdate, m_live);
    QDialog::accept();
}

void CVTXUSBPrefsDlg::forceReject()
{
    // Edits are dropped first; ApplyUSBConfig(m_live) then refills widgets, descriptors and reader
    // state from the live record.
    CopyOwnPedals(*m_live, *m_edited);
    if (m_fxMapping && m_fxMapping->IsEnabled() != m_savedCustomMapping)
        m_fxMapping->SetEnabled(m_savedCustomMapping);
    ApplyUSBConfig(m_live);
    const auto device = m_reader.CurrentDevice();
    // The combos changed the reader's mapping through SetMapping while editing, so the live
    // mapping of the connected device is put back and the combos follow.
    for (const auto& entry : m_live->supported) {
        const auto pedal = boost::dynamic_pointer_cast<CVTXUSBPedalCfg>(entry);
        if (!pedal || pedal->vendorId != device.first || pedal->productId != device.second)
            continue;
        std::map<int, int> mapping;
        for (const auto& [bit, action] : pedal->mapping)
            mapping[static_cast<int>(bit)] = static_cast<int>(action);
        m_reader.ReplaceMapping(mapping);
        CombosFromMapping();
    }
}
