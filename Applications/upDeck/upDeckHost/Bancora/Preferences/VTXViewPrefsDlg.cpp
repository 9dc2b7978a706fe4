/*
 * Runs the "View" preferences page. LoadSettings copies the shared master record and the language
 * file into the widgets. accept writes them back, together with the start-up switches kept in the
 * default user QSettings. showEvent reloads those start-up switches on every show, so the check
 * boxes always match what was last saved. UpdateFromApplicationState refreshes only the browser
 * path and the day filter from a new state record. The two disk-space spin boxes are linked so
 * that the target never drops below the threshold.
 */
#include "VTXViewPrefsDlg.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QStyle>
#include <QTime>

#include <cstdio>

#include "Engine/VTXEngineSettings.h"
#include "VTXBancoraStateCfg.h"
#include "VTXMessageBox.h"
#include "VTXPrefsMaster.h"
#include "ui_ViewPrefsDlg.h"

using namespace Veltrix;

namespace {

// Key inside LanguageSettings.ini. When the file has no value, the number under kEnglish is what
// LoadSettings looks up.
const char kLanguageKey[] = "Language";
const int kEnglish = 31;

// One start-up option kept in the default user QSettings. key is the settings name, byDefault is
// used when nothing has been saved yet, and box is a pointer-to-member that selects the form's
// check box.
struct sStartupSwitch {
    const char* key;
    bool byDefault;
    QCheckBox* Ui::ViewPrefsDlg::*box;
};

// Read in showEvent and written in accept, both by iterating this table. Adding a row here is
// enough to persist a new check box of the form.
const sStartupSwitch kStartupSwitches[] = {
    {"QuickStartDialogEnabled", true, &Ui::ViewPrefsDlg::quickStartCheckBox},
    {"MiniViewAfterStartup", false, &Ui::ViewPrefsDlg::fullScreenStartCheckBox},
    {"MiniViewAlwaysOnTop", false, &Ui::ViewPrefsDlg::checkBoxMiniViewAlwaysOnTop},
    {"FullViewAlwaysOnTop", false, &Ui::ViewPrefsDlg::checkBoxFullViewAlwaysOnTop},
};

// Maps a tribool to a check state. Both false and indeterminate give an unchecked box.
bool IsOne(boost::logic::tribool value) { return bool(value == true); }

}  // namespace

CVTXViewPrefsDlg::CVTXViewPrefsDlg(QWidget* parent, Qt::WindowFlags flags,
                                   boost::shared_ptr<CVTXBancoraStateCfg> master)
    : QDialog(parent, flags), m_ui(std::make_unique<Ui::ViewPrefsDlg>()), m_master(std::move(master))
{
    m_ui->setupUi(this);
    connect(m_ui->toolButtonSelectDirectory, &QToolButton::clicked, this, &CVTXViewPrefsDlg::ShowSelectDirDlg);
    connect(m_ui->spinBox_diskSpaceThr, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &CVTXViewPrefsDlg::onTimeThrChanged);
    connect(m_ui->spinBox_diskSpaceTarg, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &CVTXViewPrefsDlg::onTimeTargChanged);
    // Takes the icon style from the parent when there is one, so the page shows the same icons as
    // the window that holds it.
    const QStyle* shown = parent ? parent->style() : style();
    m_ui->label_icon->setPixmap(shown->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(15, 15));
    // Each item's data is the number saved in the language file. LoadSettings finds the item by
    // that number, and accept saves the current item's number.
    m_ui->comboBox_language->addItem(tr("English"), kEnglish);
    m_ui->comboBox_language->addItem(tr("Czech"), 28);
    m_ui->comboBox_language->addItem(tr("Polish"), 90);
    connect(m_ui->comboBox_language, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CVTXViewPrefsDlg::onLanguageChanged);
    // The language row is hidden, but LoadSettings still selects the stored language and accept
    // still writes it back.
    m_ui->widget_language->hide();
}

CVTXViewPrefsDlg::~CVTXViewPrefsDlg() = default;

QString CVTXViewPrefsDlg::LanguageSettingsFile()
{
    // The file is placed in the folder of the profiles-folder setting file, whatever that file is
    // called.
    return QFileInfo(QString::fromStdString(UserProfilesFolderSettingFile())).absolutePath() +
           QStringLiteral("/LanguageSettings.ini");
}

void CVTXViewPrefsDlg::LoadSettings()
{
    const auto& s = *m_master;
    m_ui->checkBox_showAllerts->setChecked(IsOne(s.diskSpaceWarningEnable));
    // Stored in seconds, shown in whole hours. Integer division truncates: 5400 s shows as 1, and
    // accept then writes 3600 back.
    m_ui->spinBox_diskSpaceThr->setValue(static_cast<int>(s.diskSpaceWarningThresholdSecs / 3600));
    m_ui->spinBox_diskSpaceTarg->setValue(static_cast<int>(s.diskSpaceTargetSpaceSecs / 3600));
    m_ui->checkBox_autoStop->setChecked(IsOne(s.autoStopRecordings));
    m_ui->groupBox_noSignal->setChecked(IsOne(s.noSignalWarningEnable));
    m_ui->missSignalLevel->setValue(static_cast<int>(s.noSignalWarningThresholdLevel));
    // Turns a second count into a time of day. For example, 90 s shows as 00:01:30, and accept
    // converts it back the same way.
    m_ui->missSignalTime->setTime(QTime(0, 0).addSecs(static_cast<int>(s.noSignalWarningThresholdSecs)));
    m_ui->checkBox_noSignalShowDialog->setChecked(IsOne(s.noSignalWarningDialogEnable));
    m_ui->spinBox_days->setValue(static_cast<int>(s.openSessionDlgDaysFilter));
    m_ui->lineEdit->setText(QString::fromUtf8(s.chromeBrowserPath.c_str()));
    // Shows or hides the "not found" label for the path that was just loaded.
    CheckBrowserPath();

    const QSettings language(LanguageSettingsFile(), QSettings::IniFormat);
    const int number = language.value(kLanguageKey, kEnglish).toInt();
    const int index = m_ui->comboBox_language->findData(number);
    // A stored number that matches no item leaves the combo box where it was.
    if (index >= 0) {
        // Blocks signals so that loading does not fire onLanguageChanged and its restart message
        // box.
        const QSignalBlocker quiet(m_ui->comboBox_language);
        m_ui->comboBox_language->setCurrentIndex(index);
    }
}

void CVTXViewPrefsDlg::accept()
{
    QSettings user;
    for (const auto& sw : kStartupSwitches)
        user.setValue(sw.key, (m_ui.get()->*sw.box)->isChecked());

    auto& s = *m_master;
    s.diskSpaceWarningEnable = m_ui->checkBox_showAllerts->isChecked();
    // Hours back to seconds, e.g. 2 gives 7200.
    s.diskSpaceWarningThresholdSecs = m_ui->spinBox_diskSpaceThr->value() * 3600;
    s.diskSpaceTargetSpaceSecs = m_ui->spinBox_diskSpaceTarg->value() * 3600;
    s.autoStopRecordings = m_ui->checkBox_autoStop->isChecked();
    s.noSignalWarningEnable = m_ui->groupBox_noSignal->isChecked();
    s.noSignalWarningThresholdLevel = m_ui->missSignalLevel->value();
    const QTime t = m_ui->missSignalTime->time();
    s.noSignalWarningThresholdSecs = t.hour() * 3600 + t.minute() * 60 + t.second();
    s.noSignalWarningDialogEnable = m_ui->checkBox_noSignalShowDialog->isChecked();
    s.openSessionDlgDaysFilter = m_ui->spinBox_days->value();
    // Saved with native separators, so the stored path matches the form the file picker puts into
    // the line edit.
    s.chromeBrowserPath = QDir::toNativeSeparators(m_ui->lineEdit->text()).toUtf8().toStdString();

    // Nothing reads the language yet: a failure only goes to the log.
    const QString file = LanguageSettingsFile();
    // Creates the folder first, because QSettings cannot write an INI file into a folder that does
    // not exist.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSettings language(file, QSettings::IniFormat);
    language.setValue(kLanguageKey, m_ui->comboBox_language->currentData().toInt());
    // sync flushes the file now, so status() reports the outcome of this write rather than of a
    // later one.
    language.sync();
    if (language.status() != QSettings::NoError)
        std::fprintf(stderr, "The language setting could not be written to %s\n", file.toLocal8Bit().constData());

    CheckBrowserPath();
    QDialog::accept();
}

// Reloads every master-backed field from m_master, which throws away unsaved edits on the page.
// The start-up switches are reloaded separately, on the next showEvent.
void CVTXViewPrefsDlg::forceReject() { LoadSettings(); }

void CVTXViewPrefsDlg::showEvent(QShowEvent* event)
{
    const QSettings user;
    for (const auto& sw : kStartupSwitches)
        (m_ui.get()->*sw.box)->setChecked(user.value(sw.key, sw.byDefault).toBool());
    QDialog::showEvent(event);
}

// Raising the threshold above the target pulls the target up to it. For example, threshold 5 with
// target 3 sets the target to 5.
void CVTXViewPrefsDlg::onTimeThrChanged(int value)
{
    if (m_ui->spinBox_diskSpaceTarg->value() < value)
        m_ui->spinBox_diskSpaceTarg->setValue(value);
}

// A target typed below the threshold is set back to the threshold. Together with onTimeThrChanged
// this keeps target ≥ threshold.
void CVTXViewPrefsDlg::onTimeTargChanged(int value)
{
    if (value < m_ui->spinBox_diskSpaceThr->value())
        m_ui->spinBox_diskSpaceTarg->setValue(m_ui->spinBox_diskSpaceThr->value());
}

void CVTXViewPrefsDlg::onLanguageChanged(int)
{
    ShowModalBox(this, QMessageBox::Information, tr("Language settings changed"),
                 tr("Application restart is require for changes to take effect."));
}

void CVTXViewPrefsDlg::ShowSelectDirDlg()
{
    // The dialog opens in the folder of the path currently in the line edit.
    const QString start = QDir::toNativeSeparators(QFileInfo(m_ui->lineEdit->text()).absolutePath());
    // Only programs can be picked: the main window starts the browser from this path.
    QFileDialog chooser(this, tr("Set Browser Binary"), start);
    chooser.setFileMode(QFileDialog::ExistingFile);
    // Folders are listed so the user can move between them; among files, only executables are
    // listed.
    chooser.setFilter(QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDotAndDotDot);
    if (ExecDialog(chooser) == QDialog::Accepted && !chooser.selectedFiles().isEmpty()) {
        const QFileInfo chosen(chooser.selectedFiles().constFirst());
        // The chosen file is checked again, so a non-executable choice leaves the line edit as it
        // was.
        if (chosen.isFile() && chosen.isExecutable())
            m_ui->lineEdit->setText(QDir::toNativeSeparators(chosen.filePath()));
    }
    CheckBrowserPath();
}

void CVTXViewPrefsDlg::CheckBrowserPath()
{
    const QString path = m_ui->lineEdit->text();
    const QFileInfo info(path);
    // The warning shows when the path is empty, is not a file, or cannot be run.
    m_ui->label_notFound->setVisible(path.isEmpty() || !info.isFile() || !info.isExecutable());
}

void CVTXViewPrefsDlg::UpdateFromApplicationState(const CVTXSerializablePtr& state)
{
    // A null state record is ignored.
    if (!state)
        return;
    // The master record is refreshed in full, but only the browser path and the day filter are
    // pushed to widgets here. The other fields wait for LoadSettings.
    LoadMasterFromState(*m_master, state);
    m_ui->lineEdit->setText(QString::fromUtf8(m_master->chromeBrowserPath.c_str()));
    CheckBrowserPath();
    m_ui->spinBox_days->setValue(static_cast<int>(m_master->openSessionDlgDaysFilter));
}
