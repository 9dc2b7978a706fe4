/*
 * Builds the preferences dialog from the engine's preferences record. Initialize creates each page
 * once, gives it its child record and places it as a tab. The dialog also keeps a master record of
 * court settings, loaded from the application state, that several pages read and write.
 * ApplyConfig refreshes the master first and then the pages; accept collects every page and ends
 * with the general page; reject makes each page drop its edits. Showing the dialog stops the audio
 * driver and MIDI, and finishing it either way starts them again, while FitToScreen and
 * GrowForCurrentPage settle its size.
 */
#include "VTXPrefsDlg.h"

#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <map>

#include <boost/make_shared.hpp>

#include "VTXApplicationCfg.h"
#include "VTXAudioDeviceCfg.h"
#include "VTXAudioPrefsDlg.h"
#include "VTXBancoraStateCfg.h"
#include "VTXBeeyTranscriptionSetupDlg.h"
#include "VTXConfigAddress.h"
#include "VTXDialogFit.h"
#include "VTXDictionary.h"
#include "VTXEventTypes.h"
#include "VTXGeneralPrefsDlg.h"
#include "VTXHWNetworkPrefsDlg.h"
#include "VTXMessage.h"
#include "VTXMessageBox.h"
#include "VTXPrefsMaster.h"
#include "VTXUSBPrefsDlg.h"
#include "ui_PrefsDlg.h"

using namespace Veltrix;
using namespace Veltrix::EventType;
using namespace Veltrix::EventID;

namespace {

// QSettings key under which the destructor stores the window position and RestorePosition reads it
// back.
const char kPositionKey[] = "PrefsDlg";
// Address under which the transcription page runs as a module; its settings come from the master
// record, not from the preferences record.
const char kTranscriptionAddress[] = "<dict><key>Beey Automatic Transcription</key></dict>";

// Indeterminate counts as false, so an unset master flag shows as an unchecked box.
bool IsOne(boost::logic::tribool value) { return bool(value == true); }

}  // namespace

// Each page made in Initialize is built with this dialog as parent, so all of them get the same
// master object.
boost::shared_ptr<CVTXBancoraStateCfg> PrefsMasterRecord(QWidget* parent)
{
    if (auto* dialog = qobject_cast<CVTXPrefsDlg*>(parent))
        return dialog->MasterRecord();
    auto record = boost::make_shared<CVTXBancoraStateCfg>();
    record->setDefaults();
    return record;
}

bool LoadMasterFromState(CVTXBancoraStateCfg& master, const CVTXSerializablePtr& state)
{
    const auto bytes = boost::dynamic_pointer_cast<CVTXStateCfg>(state);
    if (!bytes || bytes->state.empty())
        return false;
    // True only when LoadFromString returns 0; the byte vector is turned into a string byte for
    // byte first.
    return master.getDictionary()->LoadFromString(std::string(bytes->state.begin(), bytes->state.end())) == 0;
}

QString ChooseExistingFolder(QWidget* parent, const QString& title, const QString& start)
{
    // The start folder is shown with native separators and the result is converted the same way,
    // so forward slashes come back as the platform's own.
    QFileDialog chooser(parent, title, QDir::toNativeSeparators(start));
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (ExecDialog(chooser) != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return QString();
    return QDir::toNativeSeparators(chooser.selectedFiles().first());
}

CVTXPrefsDlg::CVTXPrefsDlg(QWidget* parent, Qt::WindowFlags flags, boost::shared_ptr<IVTXController> controller,
                           const std::string& address, const std::string& connectionName)
    : QDialog(parent, flags),
      CVTXModule(std::move(controller), address, connectionName),
      m_ui(std::make_unique<Ui::PrefsDlg>())
{
    // Defaults come first so pages read usable values before ApplyConfig loads the application
    // state over them.
    m_master = boost::make_shared<CVTXBancoraStateCfg>();
    m_master->setDefaults();
    m_ui->setupUi(this);
    // finished fires on accept and on reject alike, so audio and MIDI restart however the dialog
    // closes.
    connect(this, &QDialog::finished, this, &CVTXPrefsDlg::RestartAudio);
    // Once the page stands at its place.
    connect(m_ui->tabWidget, &QTabWidget::currentChanged, this, &CVTXPrefsDlg::GrowForCurrentPage,
            Qt::QueuedConnection);
    // Runs after setupUi so rect() has the form's size when the centre is worked out.
    RestorePosition();
}

CVTXPrefsDlg::~CVTXPrefsDlg()
{
    // Stored at every destruction, so the next dialog opens where this one stood.
    QSettings().setValue(kPositionKey, pos());
    Shutdown();
    delete audioPage;
    delete networkPage;
}

void CVTXPrefsDlg::RestorePosition()
{
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect();
    const QPoint centred = area.center() - rect().center();
    QPoint at = QSettings().value(kPositionKey, centred).toPoint();
    // With no screen the area is empty and contains no point, so the centred point is used; a
    // saved point outside the current screen falls back the same way.
    if (!area.contains(at))
        at = centred;
    move(at);
}

void CVTXPrefsDlg::StoreRecord(const CVTXSerializablePtr& config)
{
    SetConfigRecord(config);
    // Null when the record is not a CVTXPreferencesCfg; the pages then get null child records.
    m_preferences = boost::dynamic_pointer_cast<CVTXPreferencesCfg>(config);
}

int CVTXPrefsDlg::Initialize(CVTXSerializablePtr config)
{
    StoreRecord(config);
    // Starts from an empty tab widget; clear removes tabs without deleting their widgets.
    m_ui->tabWidget->clear();
    // Reads one child record through a member pointer, or null when there is no typed preferences
    // record.
    const auto child = [this](CVTXSerializablePtr CVTXPreferencesCfg::*member) {
        return m_preferences ? m_preferences.get()->*member : CVTXSerializablePtr();
    };
    const auto controller = GetController();

    // The audio page also gets ApplyConfig at once so its widgets are filled before the first
    // showing.
    audioPage = new CVTXAudioPrefsDlg(this, Qt::WindowFlags(), controller, kASIOHostAddress, kGUIConnection);
    audioPage->Initialize(child(&CVTXPreferencesCfg::asioHost));
    audioPage->ApplyConfig(child(&CVTXPreferencesCfg::asioHost));
    m_ui->tabWidget->insertTab(0, audioPage, tr("Audio"));
    // A page rejecting on its own cancels the whole dialog.
    connect(audioPage, &QDialog::rejected, this, &CVTXPrefsDlg::reject);

    generalPage = new CVTXGeneralPrefsDlg(this, Qt::WindowFlags(), controller, kGeneralPreferencesAddress,
                                          kGUIConnection);
    generalPage->Initialize(child(&CVTXPreferencesCfg::generalPreferences));
    generalPage->ApplyConfig(child(&CVTXPreferencesCfg::generalPreferences));
    m_ui->tabWidget->insertTab(1, generalPage, tr("General"));
    connect(generalPage, &QDialog::rejected, this, &CVTXPrefsDlg::reject);

    networkPage = new CVTXHWNetworkPrefsDlg(this, Qt::WindowFlags(), controller, kHWNetworkAddress, kGUIConnection);
    networkPage->Initialize(child(&CVTXPreferencesCfg::hwNetwork));
    // An index past the end appends, so with two tabs present Network lands third, USB fourth and
    // transcription fifth; the numbers only keep that order.
    m_ui->tabWidget->insertTab(4, networkPage, tr("Network"));
    connect(networkPage, &QDialog::rejected, this, &CVTXPrefsDlg::reject);

    usbPage = new CVTXUSBPrefsDlg(this, Qt::WindowFlags(), controller, kUSBAddress, kGUIConnection);
    usbPage->Initialize(child(&CVTXPreferencesCfg::usb));
    m_ui->tabWidget->insertTab(5, usbPage, tr("USB"));
    // Set only here, once both the general and the USB page exist.
    generalPage->SetUSBPage(usbPage);

    transcriptionPage =
        new CVTXBeeyTranscriptionSetupDlg(this, Qt::WindowFlags(), controller, kTranscriptionAddress, kGUIConnection);
    // The transcription page edits the master's own child record.
    transcriptionPage->Initialize(m_master->beeyTranscription);
    m_ui->tabWidget->insertTab(6, transcriptionPage, tr("Beey automatic transcription"));

    // Titles are never shortened; scroll buttons appear when they do not fit.
    m_ui->tabWidget->setElideMode(Qt::ElideNone);
    m_ui->tabWidget->setUsesScrollButtons(true);
    FitToScreen();
    // 0 when both a record and a controller were given, 1 otherwise; the pages are built in either
    // case.
    return config && controller ? 0 : 1;
}

// The one fixed size that holds the tallest page: pages taller than the room
// of a small screen lay their groups side by side, and the tab titles stand
// in one row where the screen allows.
void CVTXPrefsDlg::FitToScreen()
{
    QList<QWidget*> pages;
    for (int i = 0; i < m_ui->tabWidget->count(); ++i)
        pages << m_ui->tabWidget->widget(i);
    int tallest = 0;
    for (QWidget* page : pages)
        tallest = qMax(tallest, page->minimumSizeHint().height());
    // The tab bar and the buttons around the page.
    QTabBar* tabBar = m_ui->tabWidget->tabBar();
    // The tab bar's preferred height beyond its minimum, e.g. 30 against 24 gives 6; a negative
    // result is clamped to 0 below.
    const int bar = tabBar->sizeHint().height() - tabBar->minimumSizeHint().height();
    // Height of everything but the page: a dialog minimum of 600 with a 500 tallest page and a bar
    // extra of 6 gives 106.
    const int around = minimumSizeHint().height() - tallest + qMax(0, bar);
    // Width a page may use: the room's width less the dialog's width outside the tab widget and an
    // 8-pixel allowance.
    const int pageWidth =
        WindowRoom().width() - (minimumSizeHint().width() - m_ui->tabWidget->minimumSizeHint().width()) - 8;
    QList<QWidget*> foldable = pages;
    // Takes the page needing most height each round; it leaves the list once it fits the room with
    // `around` added, or when it cannot be folded below its present height, and otherwise is
    // folded and weighed again.
    while (!foldable.isEmpty()) {
        QWidget* page = *std::max_element(foldable.begin(), foldable.end(), [](QWidget* a, QWidget* b) {
            return NeededHeight(a) < NeededHeight(b);
        });
        const int height = NeededHeight(page);
        if (height + around <= WindowRoom().height() ||
            !FoldGroupsToHeight(page, height - 1, pageWidth))
            foldable.removeOne(page);
    }
    FitToContents(this, true);
    const QMargins margins = layout()->contentsMargins();
    // Example: a 700-pixel title row with 10-pixel side margins needs 720; a 650-wide dialog
    // becomes 720 wide in a 1000-wide room, 680 in a 680-wide one.
    const int titles = tabBar->sizeHint().width() + margins.left() + margins.right();
    if (width() < titles)
        setFixedWidth(qMin(titles, WindowRoom().width()));
}

// A page's wrapped texts take the lines they need only once the page is laid
// out at its width; the dialog grows by what its groups then lack.
void CVTXPrefsDlg::GrowForCurrentPage()
{
    QWidget* page = m_ui->tabWidget->currentWidget();
    // Runs only for a shown dialog whose page has a layout; the queued tab signal and showEvent
    // both call it.
    if (!page || !isVisible() || !page->layout())
        return;
    page->layout()->activate();
    // Children side by side share a row key and only the row's worst lack counts, since they grow
    // together.
    std::map<int, int> lacking;  // by the top of each row
    for (QObject* object : page->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child && !child->isWindow() && child->isVisibleTo(page)) {
            int& row = lacking[child->geometry().top()];
            row = qMax(row, child->minimumSizeHint().height() - child->height());
        }
    }
    // Example: a row lacking 12 and 4 and a row with 3 to spare give 12 + 0 = 12 extra pixels.
    int grow = 0;
    for (const auto& [top, lack] : lacking)
        grow += qMax(0, lack);
    // The height is fixed, so repeated calls only ever grow the dialog.
    if (grow > 0)
        setFixedHeight(height() + grow);
}

int CVTXPrefsDlg::ApplyConfig(CVTXSerializablePtr config)
{
    StoreRecord(config);
    // Loaded before the pages because the USB, transcription and network pages read the master.
    if (GetController())
        LoadMasterFromState(*m_master, GetController()->GetConfig(kApplicationStateAddress));
    const auto child = [this](CVTXSerializablePtr CVTXPreferencesCfg::*member) {
        return m_preferences ? m_preferences.get()->*member : CVTXSerializablePtr();
    };
    // The USB, transcription and audio pages are re-initialized before ApplyConfig, so edits left
    // from an earlier showing are replaced.
    if (usbPage) {
        usbPage->Initialize(child(&CVTXPreferencesCfg::usb));
        usbPage->ApplyConfig(child(&CVTXPreferencesCfg::usb));
    }
    if (transcriptionPage) {
        transcriptionPage->Initialize(m_master->beeyTranscription);
        transcriptionPage->ApplyConfig(m_master->beeyTranscription);
    }
    if (audioPage) {
        audioPage->Initialize(child(&CVTXPreferencesCfg::asioHost));
        audioPage->ApplyConfig(child(&CVTXPreferencesCfg::asioHost));
    }
    if (generalPage)
        generalPage->ApplyConfig(child(&CVTXPreferencesCfg::generalPreferences));
    if (networkPage) {
        networkPage->ApplyConfig(child(&CVTXPreferencesCfg::hwNetwork));
        // These court settings live in the master; they are pushed to the network page here and
        // read back in accept.
        networkPage->SetPopupsEnabledChecked(IsOne(m_master->connectionLostWarningsEnabled));
        networkPage->SetResetMacrosChecked(IsOne(m_master->resetMacrosOnFirstConnect));
        // Checked only when both the automatic mic test and the mobile-mic definition file are on.
        networkPage->SetMicTestNoErrorCheck(IsOne(m_master->autoMicTestAndLogs) &&
                                            IsOne(m_master->micTestUseTxtFileWithMobileMikesDefinition));
        BackupCheckSettings checks;
        checks.checksEnabled = IsOne(m_master->backupCheckit);
        checks.spaceWarning = IsOne(m_master->backupDiskCheck);
        checks.certWarning = IsOne(m_master->backupCertCheck);
        checks.spaceThreshold = static_cast<int>(m_master->backupDiskSpaceThr);
        checks.certMonths = static_cast<int>(m_master->backupCertsMonths);
        networkPage->SetBackupCheckSettings(checks);
    }
    // Always 0; the pages' results are not checked.
    return 0;
}

// Does nothing without a controller; otherwise posts an event from this module to `address` with
// no extra arguments.
void CVTXPrefsDlg::SendInterfaceEvent(const char* eventID, const char* eventType, const char* address)
{
    if (GetController())
        GetController()->SendMessage(
            boost::make_shared<CVTXEvent>(kGUIConnection, GetModuleID(), address, eventType, eventID),
            std::vector<std::string>());
}

void CVTXPrefsDlg::showEvent(QShowEvent* event)
{
    // Remembered before the driver is stopped below, so RestartAudio starts only a driver that
    // ran.
    if (GetController()) {
        if (const auto asio = boost::dynamic_pointer_cast<CVTXASIOCfg>(GetController()->GetConfig(kASIOHostAddress)))
            m_driverWasRunning = bool(asio->running == true);
    }
    // Every showing starts on the first tab; the audio page is shown by hand only when that tab is
    // the audio one.
    m_ui->tabWidget->setCurrentIndex(0);
    const QString currentTitle = m_ui->tabWidget->tabText(0);
    if (audioPage) {
        audioPage->SetPreferencesOpened(true);
        audioPage->Initialize(m_preferences ? m_preferences->asioHost : CVTXSerializablePtr());
        if (currentTitle == tr("Audio"))
            audioPage->show();
    }
    // Stopped at every showing, even when the driver was not running.
    SendInterfaceEvent(DriverStop, AudioInterfaceEvent, kASIOHostAddress);
    SendInterfaceEvent(MIDIStop, MIDIInterfaceEvent, kMIDIInterfaceAddress);
    QDialog::showEvent(event);
    // Called after the base show for the first tab, since currentChanged does not fire when index
    // 0 was already current.
    GrowForCurrentPage();
}

void CVTXPrefsDlg::accept()
{
    if (audioPage)
        audioPage->accept();
    if (networkPage) {
        networkPage->accept();
        m_master->connectionLostWarningsEnabled = networkPage->IsPopupsEnabledChecked();
        m_master->resetMacrosOnFirstConnect = networkPage->IsResetMacrosChecked();
        // The network page's court settings go into the master, which the general page sends last.
        const BackupCheckSettings checks = networkPage->GetBackupCheckSettings();
        m_master->backupCheckit = checks.checksEnabled;
        m_master->backupDiskCheck = checks.spaceWarning;
        m_master->backupCertCheck = checks.certWarning;
        m_master->backupDiskSpaceThr = checks.spaceThreshold;
        m_master->backupCertsMonths = checks.certMonths;
    }
    if (usbPage)
        usbPage->accept();
    if (transcriptionPage)
        transcriptionPage->accept();
    // Last: it sends the master record the other pages have written into.
    if (generalPage)
        generalPage->accept();
    QDialog::accept();
}

// Every existing page drops its edits before the dialog closes; RestartAudio then runs from
// finished.
void CVTXPrefsDlg::reject()
{
    if (audioPage)
        audioPage->forceReject();
    if (networkPage)
        networkPage->forceReject();
    if (usbPage)
        usbPage->forceReject();
    if (transcriptionPage)
        transcriptionPage->forceReject();
    if (generalPage)
        generalPage->forceReject();
    QDialog::reject();
}

// The result is ignored: every close restarts the same way.
void CVTXPrefsDlg::RestartAudio(int)
{
    if (audioPage)
        audioPage->SetPreferencesOpened(false);
    // MIDI was stopped at every showing, so it comes back after every close;
    // the driver only when it ran before.
    if (m_driverWasRunning)
        SendInterfaceEvent(DriverStart, AudioInterfaceEvent, kASIOHostAddress);
    SendInterfaceEvent(MIDIStart, MIDIInterfaceEvent, kMIDIInterfaceAddress);
}
