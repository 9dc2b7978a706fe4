#pragma once

// The export progress dialog: one export of a closed session, its phases,
// the render's progress, cancel, the error log and the retry. The exporter
// program drives it; the main program keeps a hidden one.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

namespace Ui {
class exportDialog;
}

namespace Veltrix {

class IVTXController;

struct ExportPhaseState {
    std::string name;
    bool started = false;
    bool finished = false;
    bool success = false;
    QStringList errors;
};

// The id that ends the whole process; it never names a phase.
constexpr int kExportProcessEndId = 5;

class CVTXBancoraExportDlg : public QDialog {
    Q_OBJECT
public:
    CVTXBancoraExportDlg(boost::shared_ptr<IVTXController> controller, QWidget* parent = nullptr,
                         Qt::WindowFlags flags = Qt::WindowFlags());
    ~CVTXBancoraExportDlg() override;

    void SetExportPhases(const std::map<int, std::string>& phases);
    // The factor the render percentage is divided by; not a positive finite number: 1.
    void SetProgressDivisor(double divisor);
    void SetRenderSkipped();
    std::string BuildPhasesLogText();
    std::string BuildTransferBurnSummary() const;
    // The phases in id order with what each reported.
    const std::map<int, ExportPhaseState>& GetPhases() const { return m_phases; }
    static void FormatPhaseHtml(std::string& text, const ExportPhaseState& phase);
    // The lines of all phases in id order.
    static std::string PhasesHtml(const std::map<int, ExportPhaseState>& phases);

    bool IsCancelled() const { return m_cancelled; }
    bool IsFailed() const { return m_failed; }
    const std::string& GetErrorLog() const { return m_errorLog; }
    Ui::exportDialog* Form() const { return m_ui.get(); }

signals:
    void exportCanceled();
    void closeTheApp();
    void restartTheExport();
    void exportProcessFinished(bool success);

public slots:
    void SetSessionName(const QString& name);
    void SetExportedFileName(const QString& folder);
    void SetProcessingMaxFrames(int frames);
    void SetProcessingCurrentFrame(int frame);
    void SetEndExport();
    void RevealAudioFiles();
    void CancelExport();
    void ClearData();
    void CloseClicked();
    void OnExportPhaseStarted(int id);
    void OnExportPhaseFinished(int id, bool success, const QStringList& errors);
    void showErrorStringDlg();
    void showErrorStringDlgERR();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void RenderPhases();
    void ResetProgress();
    QString ProductName() const;

    std::unique_ptr<Ui::exportDialog> m_ui;
    boost::shared_ptr<IVTXController> m_controller;
    std::map<int, std::string> m_phaseNames;
    std::map<int, ExportPhaseState> m_phases;
    bool m_cancelled = false;
    bool m_failed = false;
    std::string m_errorLog;
    float m_lastPercent = 0.0f;
    int m_frames = 0;
    double m_divisor = 1.0;
};

}  // namespace Veltrix
