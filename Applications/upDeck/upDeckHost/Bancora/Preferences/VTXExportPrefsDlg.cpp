/*
 * Edits the export settings held in a shared master state record. LoadSettings copies the master
 * into the form, and accept copies the form back into the master. Export levels are edited on a
 * private copy of the record, m_levelsRecord, which reaches the master only on OK.
 * ConfigureForLiveExport turns the dialog into a live-export form with a start/end time range
 * counted in tenths of a second. That form starts reduced and grows through the advanced button
 * into a full form that marks its added options and can force a new render. m_settingsChanged
 * tells whether an accepted change calls for a new render.
 */
#include "VTXExportPrefsDlg.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>

#include <boost/make_shared.hpp>

#include "VTXBancoraStateCfg.h"
#include "VTXDialogFit.h"
#include "VTXDiscImage.h"
#include "VTXExportLevelsDlg.h"
#include "VTXMessageBox.h"
#include "VTXPrefsMaster.h"
#include "VTXTimeText.h"
#include "ui_ExportPrefsDlg.h"

namespace Veltrix {

namespace {

// Slider steps are tenths of a second; a range is compared in steps, as
// 0.1 s does not add up exactly in floating point.
const int kMinimumRangeSteps = 20;
// This style-sheet fragment colours text light red; the full live form appends it to mark the
// options it adds.
const char kLiveRule[] = "{ color: rgb(255, 150, 150); };";

// Only a definite true counts; false and indeterminate both read as unchecked.
bool IsOne(boost::logic::tribool value) { return bool(value == true); }
QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.c_str()); }
// Paths are stored with the platform's native separators.
std::string NativeUtf8(const QString& path) { return QDir::toNativeSeparators(path).toUtf8().toStdString(); }
// One slider step is 0.1 s, so 125 steps are formatted as 12.5 s.
QString StepsText(int steps) { return QString::fromStdString(FormatDurationHMS(steps * 0.1)); }

}  // namespace

CVTXExportPrefsDlg::CVTXExportPrefsDlg(QWidget* parent, Qt::WindowFlags flags,
                                       boost::shared_ptr<CVTXBancoraStateCfg> master)
    : QDialog(parent, flags),
      m_ui(std::make_unique<Ui::ExportPrefsDlg>()),
      m_master(std::move(master)),
      m_levelsRecord(boost::make_shared<CVTXBancoraStateCfg>())
{
    m_ui->setupUi(this);
    // The levels copy starts from defaults until LoadSettings or UpdateFromApplicationState copies
    // the master into it.
    m_levelsRecord->setDefaults();
    m_ui->groupBox_TransportAction->hide();
    m_ui->groupBox_timeRange->hide();
    m_ui->horizontalFrame->hide();

    // Combo positions are what the master stores: format 0 is WAV and 1 is MP3, rates run from 0
    // to 5, sample rates from 0 to 1 and bit depths from 0 to 2.
    m_ui->comboBoxAudioFormat->addItems({tr("Wave (Microsoft) (*.wav)"), tr("Mp3 Audio (*.mp3)")});
    m_ui->comboBoxRates->addItems(
        {tr("64 kbps"), tr("96 kbps"), tr("128 kbps"), tr("160 kbps"), tr("192 kbps"), tr("256 kbps")});
    // The master record must already be set, because the rate index is read from it here.
    m_ui->comboBoxRates->setCurrentIndex(static_cast<int>(m_master->exportQualityIndexMP3));
    m_ui->comboBoxSampleRate->addItems({tr("44.1 kHz"), tr("48 kHz")});
    m_ui->comboBoxBitDepth->addItems({QStringLiteral("16"), QStringLiteral("24"), QStringLiteral("32")});

    // The signal is connected after the format items are added, so filling the combo does not run
    // onFormatChanged.
    connect(m_ui->comboBoxAudioFormat, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CVTXExportPrefsDlg::onFormatChanged);
    connect(m_ui->toolButtonSelectLocalDirectory, &QToolButton::clicked, this, &CVTXExportPrefsDlg::SelectLocalFolder);
    connect(m_ui->toolButtonSelectNetworkDirectory, &QToolButton::clicked, this,
            &CVTXExportPrefsDlg::SelectRemoteFolder);
    connect(m_ui->pushButton_ShowLevelsDlg, &QPushButton::clicked, this,
            &CVTXExportPrefsDlg::ShowDefaultExportLevelsDlg);
    connect(m_ui->checkBoxCreateIso, &QCheckBox::stateChanged, this, &CVTXExportPrefsDlg::CreateIsoChecked);
    connect(m_ui->pushButtonOk, &QPushButton::clicked, this, &CVTXExportPrefsDlg::accept);
    connect(m_ui->pushButtonCancel, &QPushButton::clicked, this, &CVTXExportPrefsDlg::reject);

    // The format, rate, advanced and force-render controls start hidden. LoadSettings shows the
    // rates, and the full live form shows the force switch.
    m_ui->label->hide();
    m_ui->comboBoxAudioFormat->hide();
    m_ui->labelRates->hide();
    m_ui->comboBoxRates->hide();
    m_ui->pushButton_advanced->hide();
    m_ui->checkBox_ForceRender->hide();
    // The form's label beside the disc image box says nothing to the clerk.
    m_ui->label_2->hide();
}

CVTXExportPrefsDlg::~CVTXExportPrefsDlg() = default;

void CVTXExportPrefsDlg::LoadSettings()
{
    const auto& s = *m_master;
    // The loaded folders are kept apart from the chosen ones, because browsing starts from them
    // and forceReject restores them.
    m_chosenLocalFolder = m_loadedLocalFolder = FromUtf8(s.localFolderPath);
    m_chosenNetworkFolder = m_loadedNetworkFolder = FromUtf8(s.remoteFolderPath);
    m_ui->lineEdit_Local->setText(m_loadedLocalFolder);
    m_ui->lineEdit_Network->setText(m_loadedNetworkFolder);
    m_ui->groupBox_Stereo->setChecked(IsOne(s.exportStereoSubmix));

    // MP3 is always selected. The rate controls are shown and bit depth hidden explicitly, because
    // setting an index the combo already has emits no change, so onFormatChanged would not run.
    m_ui->comboBoxAudioFormat->setCurrentIndex(1);
    m_ui->comboBoxRates->setCurrentIndex(static_cast<int>(s.exportQualityIndexMP3));
    m_ui->labelRates->show();
    m_ui->comboBoxRates->show();
    m_ui->labelRates_3->hide();
    m_ui->comboBoxBitDepth->hide();
    m_ui->comboBoxSampleRate->setCurrentIndex(static_cast<int>(s.exportSampleRate));
    m_ui->comboBoxBitDepth->setCurrentIndex(static_cast<int>(s.exportBitRate));

    m_ui->checkBoxLocal->setChecked(IsOne(s.stereoSubmixToLocal));
    m_ui->checkBoxNetwork->setChecked(IsOne(s.stereoSubmixToRemote));
    m_ui->checkBoxBurn->setChecked(IsOne(s.stereoSubmixBurnIt));
    m_ui->checkBoxMakeHash->setChecked(IsOne(s.stereoSubmixMakeHash));
    m_ui->checkBoxCopyMarkers->setChecked(IsOne(s.stereoSubmixCopyMarkers));
    m_ui->checkBoxAvoidID3tags->setChecked(!IsOne(s.stereoSubmixInsertID3tags));
    m_ui->groupBox_4T->setChecked(IsOne(s.export4TSubmix));
    m_ui->checkBox4TLocal->setChecked(IsOne(s.submix4TToLocal));
    m_ui->checkBox4TNetwork->setChecked(IsOne(s.submix4TToRemote));
    m_ui->checkBox4TMakeHash->setChecked(IsOne(s.submix4TMakeHash));
    m_ui->checkBox4TCopyMarkers->setChecked(IsOne(s.submix4TCopyMarkers));
    m_ui->checkBox_autoExportOnClose->setChecked(IsOne(s.autoExportOnClose));

    // Entry 0 is "Show Dialog", which accept stores as an empty drive name. setCurrentText selects
    // the stored drive if it is listed and otherwise leaves entry 0 selected.
    m_ui->comboBox_BurnDrive->clear();
    m_ui->comboBox_BurnDrive->addItem(tr("Show Dialog"));
    m_ui->comboBox_BurnDrive->addItems(GetOpticalDrives());
    m_ui->comboBox_BurnDrive->setCurrentText(FromUtf8(s.stereoSubmixBurnDrive));

    // Burning and the drive choice are enabled only while ISO creation is on; CreateIsoChecked
    // keeps this rule when the box changes.
    const bool iso = IsOne(s.stereoSubmixCreateISO);
    m_ui->comboBox_BurnDrive->setEnabled(iso);
    m_ui->checkBoxBurn->setEnabled(iso);
    m_ui->checkBoxCreateIso->setChecked(iso);

    *m_levelsRecord = *m_master;
}

void CVTXExportPrefsDlg::accept()
{
    // The range is checked only while the transport group is visible, as in the full live form.
    // For example, a start of 3.0 s and an end of 4.5 s are 15 steps, under 20, so the dialog
    // warns and stays open.
    if (m_ui->groupBox_TransportAction->isVisibleTo(this) &&
        m_ui->horizontalSliderEnd->value() - m_ui->horizontalSliderStart->value() < kMinimumRangeSteps) {
        ShowModalBox(this, QMessageBox::Warning, tr("Invalid Time Range"),
                     tr("Selected time range is invalid. Please select at least 2 s range."), QMessageBox::Retry);
        return;
    }
    auto& s = *m_master;
    m_settingsChanged = false;
    m_chosenLocalFolder = m_ui->lineEdit_Local->text();
    m_chosenNetworkFolder = m_ui->lineEdit_Network->text();
    s.localFolderPath = NativeUtf8(m_chosenLocalFolder);
    s.remoteFolderPath = NativeUtf8(m_chosenNetworkFolder);

    // The stereo export is always switched on, whatever the group box shows.
    s.exportStereoSubmix = true;
    s.exportAudioFormat = m_ui->comboBoxAudioFormat->currentIndex() == 0 ? ".wav" : ".mp3";
    // One quality index serves both MP3 and OGG.
    const int quality = m_ui->comboBoxRates->currentIndex();
    const bool changedQuality = quality != s.exportQualityIndexMP3;
    s.exportQualityIndexMP3 = quality;
    s.exportQualityIndexOGG = quality;
    const int rate = m_ui->comboBoxSampleRate->currentIndex();
    const bool changedRate = rate != s.exportSampleRate;
    s.exportSampleRate = rate;
    s.exportBitRate = m_ui->comboBoxBitDepth->currentIndex();

    s.stereoSubmixToLocal = m_ui->checkBoxLocal->isChecked();
    s.stereoSubmixToRemote = m_ui->checkBoxNetwork->isChecked();
    s.stereoSubmixCreateISO = m_ui->checkBoxCreateIso->isChecked();
    s.stereoSubmixBurnIt = m_ui->checkBoxBurn->isChecked();
    s.stereoSubmixMakeHash = m_ui->checkBoxMakeHash->isChecked();
    s.stereoSubmixCopyMarkers = m_ui->checkBoxCopyMarkers->isChecked();
    s.stereoSubmixInsertID3tags = !m_ui->checkBoxAvoidID3tags->isChecked();

    // Only switching the four-track export on counts as a change; switching it off does not.
    const bool turnedOn4T = !IsOne(s.export4TSubmix) && m_ui->groupBox_4T->isChecked();
    s.export4TSubmix = m_ui->groupBox_4T->isChecked();
    s.submix4TToLocal = m_ui->checkBox4TLocal->isChecked();
    s.submix4TToRemote = m_ui->checkBox4TNetwork->isChecked();
    s.submix4TMakeHash = m_ui->checkBox4TMakeHash->isChecked();
    s.submix4TCopyMarkers = m_ui->checkBox4TCopyMarkers->isChecked();

    const int drive = m_ui->comboBox_BurnDrive->currentIndex();
    // Index 0 ("Show Dialog") or no selection stores an empty drive name.
    s.stereoSubmixBurnDrive = drive <= 0 ? std::string() : m_ui->comboBox_BurnDrive->currentText().toUtf8().toStdString();
    s.autoExportOnClose = m_ui->checkBox_autoExportOnClose->isChecked();

    // A new render is called for when the quality or sample rate changed, the four-track export
    // was turned on, or the force switch is checked.
    m_settingsChanged = changedQuality || changedRate || turnedOn4T || m_ui->checkBox_ForceRender->isChecked();

    // Levels edited in the default levels dialog were written to the copy, and only this OK moves
    // them into the master.
    s.exportLevels = m_levelsRecord->exportLevels;
    s.exportRoutes = m_levelsRecord->exportRoutes;
    s.downmixLevels = m_levelsRecord->downmixLevels;
    s.downmixPans = m_levelsRecord->downmixPans;
    s.downmixAMs = m_levelsRecord->downmixAMs;
    QDialog::accept();
}

void CVTXExportPrefsDlg::forceReject()
{
    // This puts back the folders loaded last and reloads the form from the master. It does not
    // close the dialog, and master fields already written by an earlier OK stay as they are.
    m_master->localFolderPath = m_loadedLocalFolder.toUtf8().toStdString();
    m_master->remoteFolderPath = m_loadedNetworkFolder.toUtf8().toStdString();
    LoadSettings();
}

void CVTXExportPrefsDlg::UpdateFromApplicationState(const CVTXSerializablePtr& state)
{
    // A null state changes nothing.
    if (!state)
        return;
    LoadMasterFromState(*m_master, state);
    // The form itself is refreshed only by the next LoadSettings.
    m_loadedLocalFolder = FromUtf8(m_master->localFolderPath);
    m_loadedNetworkFolder = FromUtf8(m_master->remoteFolderPath);
    *m_levelsRecord = *m_master;
}

void CVTXExportPrefsDlg::ConfigureForLiveExport(bool reduced, double trackLengthSec)
{
    m_ui->groupBox_Levels->setVisible(!reduced);
    m_ui->horizontalFrame->setVisible(reduced);

    // The track length is truncated to whole steps, so 93.47 s gives 934 steps, shown as 93.4 s.
    const int steps = static_cast<int>(trackLengthSec * 10);
    m_ui->horizontalSliderStart->setMaximum(steps);
    m_ui->horizontalSliderEnd->setMaximum(steps);
    m_ui->horizontalSliderStart->setValue(0);
    m_ui->horizontalSliderEnd->setValue(steps);
    m_ui->label_Start->setText(tr("Start Time: "));
    m_ui->label_startTime->setText(StepsText(0));
    m_ui->label_End->setText(tr("End Time: "));
    m_ui->label_endTime->setText(StepsText(steps));

    // UniqueConnection lets this run for every live export without stacking duplicate connections.
    connect(m_ui->horizontalSliderStart, &QSlider::valueChanged, this, &CVTXExportPrefsDlg::OnStartSliderMoved,
            Qt::UniqueConnection);
    connect(m_ui->horizontalSliderEnd, &QSlider::valueChanged, this, &CVTXExportPrefsDlg::OnEndSliderMoved,
            Qt::UniqueConnection);
    connect(m_ui->pushButtonLevels, &QPushButton::clicked, this, &CVTXExportPrefsDlg::ShowExportLvlDlg,
            Qt::UniqueConnection);
    connect(m_ui->pushButton_advanced, &QPushButton::clicked, this, &CVTXExportPrefsDlg::SetUI2fullLive,
            Qt::UniqueConnection);

    SetUI2reducedLive();
    // The spacer is removed only once; the null check keeps a later call from deleting it a second
    // time.
    if (m_ui->verticalSpacer) {
        m_ui->verticalLayout->removeItem(m_ui->verticalSpacer);
        delete m_ui->verticalSpacer;
        m_ui->verticalSpacer = nullptr;
    }
    // Pressing Enter confirms the form.
    m_ui->pushButtonOk->setDefault(true);
    setMinimumSize(300, 150);
    FitToContents(this, true);
}

void CVTXExportPrefsDlg::GetLiveTimeRange(double& start, double& end) const
{
    // Steps are tenths of a second, so 934 steps give 93.4 s.
    start = m_ui->horizontalSliderStart->value() * 0.1;
    end = m_ui->horizontalSliderEnd->value() * 0.1;
}

void CVTXExportPrefsDlg::onFormatChanged(int index)
{
    // MP3 shows the bit-rate list; WAV shows the bit depth instead.
    const bool mp3 = index == 1;
    m_ui->labelRates->setVisible(mp3);
    m_ui->comboBoxRates->setVisible(mp3);
    m_ui->labelRates_3->setVisible(!mp3);
    m_ui->comboBoxBitDepth->setVisible(!mp3);
}

void CVTXExportPrefsDlg::SelectFolder(const QString& start, QString& chosen, QLineEdit* edit)
{
    // Browsing starts at the folder loaded from the master, not at the one typed into the field.
    const QString folder = ChooseExistingFolder(this, tr("Select Directory"), start);
    // A cancelled choice returns empty and keeps the earlier path.
    if (folder.isEmpty())
        return;
    chosen = folder;
    edit->setText(chosen);
}

void CVTXExportPrefsDlg::SelectLocalFolder()
{
    SelectFolder(m_loadedLocalFolder, m_chosenLocalFolder, m_ui->lineEdit_Local);
}

void CVTXExportPrefsDlg::SelectRemoteFolder()
{
    SelectFolder(m_loadedNetworkFolder, m_chosenNetworkFolder, m_ui->lineEdit_Network);
}

void CVTXExportPrefsDlg::OnStartSliderMoved(int value)
{
    // This keeps start at or before end by pushing end along. With end at 50, moving start to 60
    // sets end to 60, and end's own handler then updates the end label.
    if (m_ui->horizontalSliderEnd->value() < value)
        m_ui->horizontalSliderEnd->setValue(value);
    m_ui->label_Start->setText(tr("Start Time: "));
    m_ui->label_startTime->setText(StepsText(value));
}

void CVTXExportPrefsDlg::OnEndSliderMoved(int value)
{
    // In the mirror case, dragging end below start pulls start down with it.
    if (m_ui->horizontalSliderStart->value() > value)
        m_ui->horizontalSliderStart->setValue(value);
    m_ui->label_End->setText(tr("End Time: "));
    m_ui->label_endTime->setText(StepsText(value));
}

// The levels button only emits a signal; the live form opens no levels dialog of its own.
void CVTXExportPrefsDlg::ShowExportLvlDlg() { emit ShowExportLevelsDlg(); }

void CVTXExportPrefsDlg::CreateIsoChecked(int state)
{
    // Any state other than unchecked, including partly checked, enables burning.
    m_ui->checkBoxBurn->setEnabled(state != 0);
    m_ui->comboBox_BurnDrive->setEnabled(state != 0);
}

void CVTXExportPrefsDlg::ShowDefaultExportLevelsDlg()
{
    // With no controller, the levels dialog's OK writes into m_levelsRecord rather than the
    // engine. The master sees those values only when this dialog is accepted.
    CVTXExportLevelsDlg dialog(nullptr, QApplication::activeWindow(),
                               Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog.LoadFromState(m_levelsRecord.get());
    ExecDialog(dialog);
}

void CVTXExportPrefsDlg::SetUI2reducedLive()
{
    // The reduced form hides the listed groups, among them the transport and four-track groups,
    // and leaves the advanced button to bring them back.
    for (QWidget* w : {static_cast<QWidget*>(m_ui->groupBox), static_cast<QWidget*>(m_ui->groupBox_TransportAction),
                       static_cast<QWidget*>(m_ui->groupBox_5), static_cast<QWidget*>(m_ui->groupBox_4),
                       static_cast<QWidget*>(m_ui->groupBox_4T), static_cast<QWidget*>(m_ui->label_5)})
        w->hide();
    m_ui->pushButton_advanced->show();
}

void CVTXExportPrefsDlg::SetUI2fullLive()
{
    // The reduced form fixed the size; the full form grows from there.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setMinimumSize(520, 520);
    // The time range belongs to the transport group: without it the range
    // could not be chosen that OK checks.
    for (QWidget* w : {static_cast<QWidget*>(m_ui->groupBox), static_cast<QWidget*>(m_ui->groupBox_TransportAction),
                       static_cast<QWidget*>(m_ui->groupBox_timeRange),
                       static_cast<QWidget*>(m_ui->groupBox_4), static_cast<QWidget*>(m_ui->groupBox_4T),
                       static_cast<QWidget*>(m_ui->label_5)})
        w->show();
    m_ui->pushButton_advanced->hide();

    // Options that only the full live form has are marked light red, and the four-track title gets
    // an asterisk.
    const QString rule = QLatin1String(kLiveRule);
    m_ui->groupBox_4T->setTitle(m_ui->groupBox_4T->title() + QStringLiteral(" *"));
    m_ui->groupBox_4T->setStyleSheet(QStringLiteral("QGroupBox#groupBox_4T::title ") + rule);
    m_ui->groupBox_TransportAction->setStyleSheet(QStringLiteral("QGroupBox::title ") + rule);
    m_ui->label_5->setStyleSheet(QStringLiteral("QLabel") + rule);
    // Force render starts unchecked each time the form grows, so a new render is forced only when
    // the user chooses it.
    m_ui->checkBox_ForceRender->setChecked(false);
    m_ui->checkBox_ForceRender->show();
    m_ui->checkBox_ForceRender->setStyleSheet(QStringLiteral("QCheckBox ") + rule);
    // Grown, it still fits a small screen: its groups stand side by side where needed.
    FoldGroupsToHeight(this, WindowRoom().height(), WindowRoom().width() - 40);
    // This sizes the dialog to the folded layout.
    FitToContents(this, true);
}

}  // namespace Veltrix
