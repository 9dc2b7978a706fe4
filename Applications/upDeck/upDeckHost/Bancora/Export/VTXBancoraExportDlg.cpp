/*
 * Shows the progress of one export: a table of phases keyed by id, each marked started, finished
 * and successful as the exporter reports it, plus a render percentage worked out from frame
 * counts. SetExportPhases has to run first, because reports for ids it did not list are dropped.
 * The report with kExportProcessEndId closes the run. A failed end or any unsuccessful phase marks
 * the export failed and offers a retry box; otherwise the dialog may ask to close after a second.
 * Cancel sends stop values through the controller and swaps Cancel for Close, and the auto-close
 * choice is kept in QSettings.
 */
#include "VTXBancoraExportDlg.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>
#include <QSettings>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>

#include <cmath>

#include "VTXConfigAddress.h"
#include "VTXHostController.h"
#include "VTXLauncher.h"
#include "VTXMessage.h"
#include "VTXMessageBox.h"
#include "ui_exportDialog.h"
#include "VTXDialogFit.h"

namespace Veltrix {

namespace {

// QSettings key of the auto-close box: read in the constructor with checked as the default, and
// written back in the destructor.
constexpr char kAutoCloseKey[] = "ExportDialogAutoClose";
// Sender and connection names carried by every parameter change that CancelExport sends.
constexpr char kSender[] = "Export Dialog";
constexpr char kConnection[] = "GUI Connection";

QString Tr(const char* text)
{
    return QCoreApplication::translate("exportDialog", text);
}

// Translated text as a UTF-8 std::string, for the std::string log texts below.
std::string TrUtf8(const char* text)
{
    return Tr(text).toStdString();
}

}  // namespace

CVTXBancoraExportDlg::CVTXBancoraExportDlg(boost::shared_ptr<IVTXController> controller, QWidget* parent,
                                           Qt::WindowFlags flags)
    : QDialog(parent, flags), m_ui(new Ui::exportDialog), m_controller(std::move(controller))
{
    m_ui->setupUi(this);
    FitToContents(this, true);
    connect(m_ui->pushButtonReveal, &QPushButton::clicked, this, &CVTXBancoraExportDlg::RevealAudioFiles);
    connect(m_ui->pushButtonCancel, &QPushButton::clicked, this, &CVTXBancoraExportDlg::CancelExport);
    connect(m_ui->pushButtonClose, &QPushButton::clicked, this, &CVTXBancoraExportDlg::CloseClicked);
    connect(m_ui->pushButtonErrString, &QPushButton::clicked, this, &CVTXBancoraExportDlg::showErrorStringDlg);
    // The auto shut-down box is never shown by this dialog.
    m_ui->checkBoxAutoShutDown->hide();
    m_ui->checkBoxAutoClose->setChecked(QSettings().value(kAutoCloseKey, true).toBool());
    // Start state: Cancel visible, while Close and the error-log button stay hidden until the
    // export ends or is cancelled.
    ResetProgress();
    m_ui->label_ExportFolder->clear();
    m_ui->textEditPhases->clear();
    m_ui->label_Name->clear();
    m_ui->pushButtonCancel->show();
    m_ui->pushButtonClose->hide();
    m_ui->pushButtonErrString->hide();
}

CVTXBancoraExportDlg::~CVTXBancoraExportDlg()
{
    QSettings().setValue(kAutoCloseKey, m_ui->checkBoxAutoClose->isChecked());
}

QString CVTXBancoraExportDlg::ProductName() const
{
    // "Notavi KALX" in the main program, "Notavi Exporter" in the exporter program.
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Notavi KALX") : name;
}

void CVTXBancoraExportDlg::ResetProgress()
{
    // Zeroing the frame count makes SetProcessingCurrentFrame show nothing until
    // SetProcessingMaxFrames runs again.
    m_lastPercent = 0.0f;
    m_frames = 0;
    m_ui->progressBar->setRange(0, 100);
    m_ui->progressBar->setValue(0);
}

void CVTXBancoraExportDlg::SetExportPhases(const std::map<int, std::string>& phases)
{
    // Every earlier phase state is dropped; each listed id starts with started, finished and
    // success all false.
    m_phaseNames.clear();
    m_phases.clear();
    m_phaseNames = phases;
    for (const auto& entry : phases) {
        ExportPhaseState state;
        state.name = entry.second;
        m_phases[entry.first] = state;
    }
    RenderPhases();
}

void CVTXBancoraExportDlg::FormatPhaseHtml(std::string& text, const ExportPhaseState& phase)
{
    // Colour only for a phase that is both started and finished, bold for any started one, e.g. a
    // failed phase becomes "<b><font color=#AA0000>Name</font></b><br>", and a waiting one is just
    // "Name<br>".
    if (phase.started && phase.finished)
        text = (phase.success ? "<font color=#00CC00>" : "<font color=#AA0000>") + text + "</font>";
    if (phase.started)
        text = "<b>" + text + "</b>";
    text += "<br>";
}

void CVTXBancoraExportDlg::RenderPhases()
{
    // With no phases set, the text box keeps whatever it shows, such as the cancel message.
    if (m_phaseNames.empty() || m_phases.empty())
        return;
    m_ui->textEditPhases->setHtml(QString::fromStdString(PhasesHtml(m_phases)));
}

std::string CVTXBancoraExportDlg::PhasesHtml(const std::map<int, ExportPhaseState>& phases)
{
    std::string html;
    // The map yields phases in ascending id order, which is the display order.
    for (const auto& entry : phases) {
        std::string line = entry.second.name;
        FormatPhaseHtml(line, entry.second);
        html += line;
    }
    return html;
}

void CVTXBancoraExportDlg::SetProgressDivisor(double divisor)
{
    // NaN, infinity, zero and negative values all fall back to 1, so the division in
    // SetProcessingCurrentFrame stays finite.
    m_divisor = std::isfinite(divisor) && divisor > 0.0 ? divisor : 1.0;
}

void CVTXBancoraExportDlg::SetRenderSkipped()
{
    m_ui->progressBar->setValue(100);
    m_ui->labelPercents->setText(Tr("Skipped..."));
}

void CVTXBancoraExportDlg::SetSessionName(const QString& name)
{
    m_ui->label_Name->setText(name);
}

void CVTXBancoraExportDlg::SetExportedFileName(const QString& folder)
{
    m_ui->label_ExportFolder->setText(folder);
}

void CVTXBancoraExportDlg::SetProcessingMaxFrames(int frames)
{
    m_frames = frames;
}

void CVTXBancoraExportDlg::SetProcessingCurrentFrame(int frame)
{
    // Nothing to show before the frame count is known.
    if (frame <= 0 || m_frames <= 0)
        return;
    // Cancel becomes usable once a counted frame arrives.
    m_ui->pushButtonCancel->setEnabled(true);
    // Example: frame 48 of 100 with divisor 1 gives (48+2)/100*100 = 50 %, and with divisor 2 it
    // gives 25 %. Frame 99 of 100 gives 101, which the min below caps at 100.
    float p = (static_cast<float>(frame) + 2.0f) / static_cast<float>(m_frames);
    p = static_cast<float>(static_cast<double>(p) * 100.0);
    p = static_cast<float>(static_cast<double>(p) / m_divisor);
    m_lastPercent = p;
    const int shown = std::min(100, static_cast<int>(p));
    m_ui->progressBar->setValue(shown);
    m_ui->labelPercents->setText(QString::number(shown) + " %");
}

void CVTXBancoraExportDlg::SetEndExport()
{
    // A failure takes precedence over a cancel when both flags are set; neither flag gives
    // "Done!".
    if (!m_cancelled && !m_failed) {
        m_ui->progressBar->setValue(100);
        m_ui->labelPercents->setText(Tr("Done!"));
    } else if (m_failed) {
        m_ui->progressBar->setValue(0);
        // The red style stays on the label for any later text.
        m_ui->labelPercents->setStyleSheet("QLabel {font-weight: bold; color: red; };");
        m_ui->labelPercents->setText(Tr("Audio Render Failed!"));
    } else {
        m_ui->progressBar->setValue(0);
        m_ui->labelPercents->setText(Tr("Cancelled!"));
    }
}

void CVTXBancoraExportDlg::RevealAudioFiles()
{
    // Opens whatever path SetExportedFileName last put in the label.
    OpenUrl(QUrl::fromLocalFile(m_ui->label_ExportFolder->text()));
}

void CVTXBancoraExportDlg::CancelExport()
{
    if (m_controller) {
        // Four parameter changes go out only when there is a controller; the dialog still switches
        // to the cancelled state without one.
        m_controller->SendParameterChange(sParameterChange(kOfflineProcessorAddress, kConnection, kSender, 0, 0.0));
        m_controller->SendParameterChange(sParameterChange(MakeEffectModuleAddress(1, 0), kConnection, kSender, 0, 0.0));
        m_controller->SendParameterChange(sParameterChange(MakeEffectModuleAddress(2, 0), kConnection, kSender, 3, 1.0));
        m_controller->SendParameterChange(sParameterChange(MakeEffectModuleAddress(3, 0), kConnection, kSender, 3, 1.0));
    }
    m_ui->pushButtonCancel->hide();
    m_ui->pushButtonClose->show();
    m_ui->textEditPhases->setStyleSheet("QTextEdit {font-weight: bold; color: red; };");
    m_ui->textEditPhases->setPlainText(Tr("Export Process Cancelled!"));
    // SetEndExport reads this flag to show "Cancelled!" instead of "Done!".
    m_cancelled = true;
    emit exportCanceled();
}

void CVTXBancoraExportDlg::ClearData()
{
    // The phase table and the cancel and fail flags are kept; only the shown values are reset.
    ResetProgress();
    m_ui->label_ExportFolder->clear();
    m_ui->textEditPhases->clear();
    m_ui->label_Name->clear();
}

void CVTXBancoraExportDlg::CloseClicked()
{
    // Only emits the signal; the dialog itself is not closed here.
    emit closeTheApp();
}

void CVTXBancoraExportDlg::OnExportPhaseStarted(int id)
{
    auto it = m_phases.find(id);
    // Ids not listed by SetExportPhases are ignored.
    if (it == m_phases.end())
        return;
    it->second.started = true;
    RenderPhases();
}

void CVTXBancoraExportDlg::OnExportPhaseFinished(int id, bool success, const QStringList& errors)
{
    // Any id other than the end id updates just its own phase.
    if (id != kExportProcessEndId) {
        auto it = m_phases.find(id);
        if (it == m_phases.end())
            return;
        it->second.finished = true;
        it->second.success = success;
        it->second.errors = errors;
        RenderPhases();
        return;
    }
    m_ui->pushButtonCancel->hide();
    m_ui->pushButtonClose->show();
    // A phase that never reported counts as failed, since success starts false. Example: phases
    // 1–4 with phase 3 silent give failed even if the end reports success.
    bool failed = !success;
    for (const auto& entry : m_phases)
        failed = failed || !entry.second.success;
    if (failed) {
        m_failed = true;
        emit exportProcessFinished(false);
        // The 100 ms timer shows the box from the event loop after this slot returns; it shows
        // m_errorLog, which only BuildPhasesLogText fills.
        QTimer::singleShot(100, this, &CVTXBancoraExportDlg::showErrorStringDlgERR);
        return;
    }
    emit exportProcessFinished(true);
    if (m_ui->checkBoxAutoClose->isChecked())
        QTimer::singleShot(1000, this, &CVTXBancoraExportDlg::CloseClicked);
}

std::string CVTXBancoraExportDlg::BuildPhasesLogText()
{
    std::string text;
    bool anyFailed = false;
    // Example: "Render: Success; Burn: Fail: no disc\n; " — each failed phase appends its errors,
    // one per line.
    for (const auto& entry : m_phases) {
        const ExportPhaseState& phase = entry.second;
        text += phase.name + ": " + (phase.success ? TrUtf8("Success") : TrUtf8("Fail"));
        if (!phase.success) {
            anyFailed = true;
            text += ": ";
            for (const QString& error : phase.errors)
                text += error.toStdString() + "\n";
        }
        text += "; ";
    }
    // The error log is replaced only when some phase failed; otherwise its earlier text stays.
    if (anyFailed) {
        m_errorLog = text;
        if (!m_errorLog.empty())
            m_ui->pushButtonErrString->show();
    }
    return text;
}

std::string CVTXBancoraExportDlg::BuildTransferBurnSummary() const
{
    std::string text;
    // Only the phases with ids 2 and 4 are summarised; if 2 is missing and 4 present, the text
    // starts with "; ".
    auto transfer = m_phases.find(2);
    if (transfer != m_phases.end())
        text += transfer->second.name + ": " + (transfer->second.success ? "OK" : TrUtf8("Fail"));
    auto burn = m_phases.find(4);
    if (burn != m_phases.end())
        text += "; " + burn->second.name + ": " + (burn->second.success ? "OK" : TrUtf8("Fail"));
    return text;
}

void CVTXBancoraExportDlg::showErrorStringDlg()
{
    // Shows the stored error log as information, with no retry.
    ShowModalBox(this, QMessageBox::Information, ProductName(), QString::fromStdString(m_errorLog), QMessageBox::Ok);
}

void CVTXBancoraExportDlg::showErrorStringDlgERR()
{
    // The Retry button reads "Retry export".
    QMessageBox box(QMessageBox::Critical, ProductName(), QString::fromStdString(m_errorLog),
                    QMessageBox::Ok | QMessageBox::Retry, QApplication::activeWindow(),
                    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint);
    // Plain text, so error lines are not read as markup.
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Retry)->setText(Tr("Retry export"));
    // Retry emits restartTheExport; Ok only closes the box.
    if (ExecMessageBox(box) == QMessageBox::Retry)
        emit restartTheExport();
}

void CVTXBancoraExportDlg::showEvent(QShowEvent* event)
{
    // Centres the dialog over the active window when that window is another one.
    if (QWidget* active = QApplication::activeWindow()) {
        if (active != this)
            move(active->geometry().center() - rect().center());
    }
    QDialog::showEvent(event);
}

}  // namespace Veltrix
