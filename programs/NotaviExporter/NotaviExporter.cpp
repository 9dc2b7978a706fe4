#include "NotaviExporter.h"

#include <QCoreApplication>
#include <QSettings>
#include <QVBoxLayout>

#include <boost/make_shared.hpp>

#include "ExporterListeners.h"
#include "VTXBancoraExportDlg.h"
#include "VTXBancoraJobCfg.h"
#include "VTXBancoraSessionManager.h"
#include "VTXConfigAddress.h"
#include "VTXEventTypes.h"
#include "VTXHostController.h"
#include "ui_NotaviExporter.h"

using namespace Veltrix;

namespace {

const char kAutoCloseKey[] = "BurnDialogAutoClose";

QSettings ExporterSettings()
{
    return QSettings(QSettings::UserScope, QStringLiteral("Veltrona"), QStringLiteral("Notavi Exporter"));
}

}  // namespace

NotaviExporter::NotaviExporter(QWidget* parent)
    : QMainWindow(parent),
      // Keeps nothing until the export task or burn job names a folder and a level.
      m_log(std::string(), 0),
      m_ui(new Ui::NotaviExporter)
{
    m_ui->setupUi(this);
    m_senderName = "Qt Notavi ExporterWindow";
    m_creatorThread = std::this_thread::get_id();
    m_idleTimer.setInterval(50);
    connect(&m_idleTimer, &QTimer::timeout, this, &NotaviExporter::idle);
    connect(m_ui->pushButtonClose, &QPushButton::clicked, this, &QWidget::close);
    m_ui->checkBox_autoclose->setChecked(ExporterSettings().value(kAutoCloseKey, true).toBool());
}

NotaviExporter::~NotaviExporter()
{
    ExporterSettings().setValue(kAutoCloseKey, m_ui->checkBox_autoclose->isChecked());
    m_idleTimer.stop();
    if (m_sessionManager) {
        m_sessionManager->CloseSession();
        m_sessionManager.reset();
    }
    // The listeners hold the dialog and this window: they go first.
    m_exporterListener.reset();
    m_trackPlayerListener.reset();
    m_offlineProcessorListener.reset();
    delete m_exportDialog;
    m_exportDialog = nullptr;
}

std::string NotaviExporter::GetName() { return kGUIConnection; }

void NotaviExporter::DeliverMessage(boost::shared_ptr<IVTXMessage> message)
{
    if (!m_guiController)
        return;
    if (std::this_thread::get_id() == m_creatorThread)
        m_guiController->DispatchMessage(message);
    else
        m_guiController->PostMessage(message);
}

void NotaviExporter::DeliverParameterChange(const sParameterChange& change)
{
    if (m_guiController)
        m_guiController->DispatchParameterChange(change);
}

int NotaviExporter::Connect(const std::string& applicationPath, CVTXSerializablePtr)
{
    m_guiController = boost::make_shared<CVTXHostController>(this, kGUIController, 0, false);
    m_applicationPath = applicationPath;

    m_exportDialog = new CVTXBancoraExportDlg(m_guiController, this);
    m_exportDialog->hide();
    m_ui->centralWidget->layout()->addWidget(m_exportDialog);
    connect(m_exportDialog, &CVTXBancoraExportDlg::exportCanceled, this, &NotaviExporter::exportCanceled);
    connect(m_exportDialog, &CVTXBancoraExportDlg::closeTheApp, this, &QWidget::close);
    connect(m_exportDialog, &CVTXBancoraExportDlg::restartTheExport, this, &NotaviExporter::OnRestartExport,
            Qt::QueuedConnection);
    // The end of the export itself (result marker, report, close) comes with the render orchestration.

    m_offlineProcessorListener = boost::make_shared<CVTXexporterGUIOfflineProcessorListener>(
        m_guiController, kOfflineProcessorAddress, kGUIConnection, m_exportDialog, this);
    m_trackPlayerListener =
        boost::make_shared<CVTXexporterGUITPListener>(m_guiController, MakeEffectModuleAddress(1, 0), kGUIConnection);
    m_exporterListener = boost::make_shared<CVTXexporterGUIExporterFxListener>(
        m_guiController, MakeEffectModuleAddress(3, 0), kGUIConnection, this);

    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint);
    m_ui->startupWidget->setVisible(true);
    return 0;
}

void NotaviExporter::AddConnection(IVTXConnection* peer)
{
    if (m_guiController)
        m_guiController->AddConnection(peer);
}

boost::shared_ptr<IVTXController> NotaviExporter::GetController() { return m_guiController; }

CVTXSerializablePtr NotaviExporter::GetApplicationConfig() { return m_exportTask; }

void NotaviExporter::exportCanceled() { WriteLog(tr("Offline Exporter Cancelled")); }

void NotaviExporter::idle()
{
    if (m_guiController)
        m_guiController->ProcessQueues();
}

void NotaviExporter::OnExportPhaseStarted(int phase)
{
    if (m_exportDialog)
        m_exportDialog->OnExportPhaseStarted(phase);
}

void NotaviExporter::OnExportPhaseFinished(int phase, bool success, QStringList errors)
{
    if (m_exportDialog)
        m_exportDialog->OnExportPhaseFinished(phase, success, errors);
}

bool NotaviExporter::ProcessAfterRenderStuff()
{
    // The transfer of the rendered files joins with the render orchestration.
    return false;
}

void NotaviExporter::InsertLog(sLogDescription description) { m_log.insertLog(description); }

void NotaviExporter::OnRestartExport() { QCoreApplication::exit(kExporterRestartCode); }

void NotaviExporter::OnRenderFinished(bool success, int errorCode)
{
    m_renderSucceeded = success;
    QStringList errors;
    if (success) {
        if (!m_renderExpected)
            return;
        OnExportPhaseFinished(0, true, errors);
        QTimer::singleShot(kTransferDelayMs, this, &NotaviExporter::ProcessAfterRenderStuff);
        return;
    }
    errors << QString::number(errorCode);
    OnExportPhaseFinished(0, false, errors);
    OnExportPhaseFinished(5, false, errors);
}

void NotaviExporter::WriteLog(const QString& name, const std::string& detail)
{
    sLogDescription entry(name.toUtf8().toStdString(), m_roomName, std::string(), m_logSubject, detail);
    m_log.insertLog(entry);
}
