/*
 * Three listener modules connect the offline render to the exporter window. The offline-processor
 * listener drives the dialog's progress display. When the loop ends, it stops both exporters, asks
 * them to finish and requests silent blocks. When the render thread stops, it ends the export and
 * sends a time-0 marker to the track player. The track-player listener forwards "playing" to the
 * offline processor as its continue switch. The exporter listener reports a finish or an error to
 * the window, and on an error also stops the render thread.
 */
#include "ExporterListeners.h"

#include "NotaviExporter.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "VTXBancoraExportDlg.h"
#include "VTXBancoraSessionManager.h"
#include "VTXConfigAddress.h"
#include "VTXEventTypes.h"
#include "VTXNetworkCfg.h"
#include "VTXPluginParameter.h"

namespace Veltrix {

namespace {

const std::string& FourTrackExporter()
{
    // The address is built once, on the first call, and shared afterwards.
    static const std::string address = MakeEffectModuleAddress(2, 0);
    return address;
}

const std::string& StereoExporter()
{
    static const std::string address = MakeEffectModuleAddress(3, 0);
    return address;
}

const std::string& TrackPlayer()
{
    static const std::string address = MakeEffectModuleAddress(1, 0);
    return address;
}

// Offline processor parameters.
constexpr int kRenderThreadRunning = 0;
constexpr int kBlockCount = 1;
constexpr int kCurrentBlock = 2;
constexpr int kLoopEnded = 3;
constexpr int kRenderCleared = 4;
constexpr int kRenderContinue = 5;
constexpr int kSilentBlocks = 6;

// Exporter parameters.
constexpr int kExporterRunning = 0;
constexpr int kExporterFinish = 1;
constexpr int kExporterFilesFinished = 2;
constexpr int kExporterWritingError = 4;

// Status for Initialize: 0 only when a record was given and the module has a controller, otherwise
// 1.
int KeepRecord(CVTXModule& module, const CVTXSerializablePtr& config)
{
    return config && module.GetController() ? 0 : 1;
}

}  // namespace

// ------------------------------------------------------- offline processor

CVTXexporterGUIOfflineProcessorListener::CVTXexporterGUIOfflineProcessorListener(
    boost::shared_ptr<IVTXController> controller, const std::string& name, const std::string& connectionName,
    CVTXBancoraExportDlg* dialog, NotaviExporter* window)
    : CVTXModule(std::move(controller), name, connectionName), m_dialog(dialog), m_window(window)
{
    AddEventType(EventType::OfflineProcessorEventType);
}

CVTXexporterGUIOfflineProcessorListener::~CVTXexporterGUIOfflineProcessorListener() { Shutdown(); }

int CVTXexporterGUIOfflineProcessorListener::Initialize(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    // The cast yields null when the record is not an offline processor record; the record is still
    // kept by SetConfigRecord.
    m_processorCfg = boost::dynamic_pointer_cast<CVTXOfflineProcessorCfg>(config);
    return KeepRecord(*this, config);
}

int CVTXexporterGUIOfflineProcessorListener::ApplyConfig(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    m_processorCfg = boost::dynamic_pointer_cast<CVTXOfflineProcessorCfg>(config);
    // Unlike Initialize, this always reports success, even for a null record.
    return 0;
}

int CVTXexporterGUIOfflineProcessorListener::OnParameterChange(const std::string&, int index, double value)
{
    // Without a dialog, every change is ignored and 1 is returned, including the loop-end and
    // thread-stop cases.
    if (!m_dialog)
        return 1;
    switch (index) {
    case kBlockCount:
        // The value arrives as a double and is truncated to a whole frame count.
        m_dialog->SetProcessingMaxFrames(static_cast<int>(value));
        break;
    case kCurrentBlock:
        m_dialog->SetProcessingCurrentFrame(static_cast<int>(value));
        break;
    case kLoopEnded:
        // Only exactly 1.0 counts as the loop's end; any other value is ignored.
        if (value != 1.0)
            break;
        m_loopEnded = true;
        // Both exporters are told to stop running before they are told to finish.
        NotifyNamedParameterChange(FourTrackExporter(), kExporterRunning, 0.0);
        NotifyNamedParameterChange(StereoExporter(), kExporterRunning, 0.0);
        NotifyNamedParameterChange(FourTrackExporter(), kExporterFinish, 1.0);
        NotifyNamedParameterChange(StereoExporter(), kExporterFinish, 1.0);
        if (m_window) {
            m_window->SetRenderExpected(true);
            // Silent blocks after the loop, so that the exporters act on the finish.
            if (const auto& controller = m_window->GUIController())
                controller->SendParameterChange(sParameterChange(kOfflineProcessorAddress, kGUIConnection,
                                                                 m_window->SenderName(), kSilentBlocks, 2.0));
        }
        break;
    case kRenderThreadRunning: {
        // Acts only when the render thread reports that it has stopped (0.0).
        if (value != 0.0)
            break;
        m_dialog->SetEndExport();
        NotifyNamedParameterChange(FourTrackExporter(), kExporterRunning, 0.0);
        NotifyNamedParameterChange(StereoExporter(), kExporterRunning, 0.0);
        boost::shared_ptr<CVTXAudioMarkerCfg> marker(new CVTXAudioMarkerCfg());
        marker->name = "0";
        marker->time = 0.0;
        // The cast yields null when the module's controller is not a host controller; the result
        // is passed on as it is.
        const auto controller = boost::dynamic_pointer_cast<CVTXHostController>(GetController());
        SendToPlugIn(controller, GetModuleID(), TrackPlayer(), "OFFLINE_RENDER_MSG", marker, CmdUpdate);
        break;
    }
    case kRenderCleared:
        // Clears the loop flag and the window's expectation, so the next render starts from a
        // clean state.
        m_loopEnded = false;
        if (m_window)
            m_window->SetRenderExpected(false);
        break;
    default:
        break;
    }
    return 0;
}

// ------------------------------------------------------------ track player

CVTXexporterGUITPListener::CVTXexporterGUITPListener(boost::shared_ptr<IVTXController> controller,
                                                     const std::string& name, const std::string& connectionName)
    : CVTXModule(std::move(controller), name, connectionName)
{
    AddEventType(EventType::FxModuleEvent);
}

CVTXexporterGUITPListener::~CVTXexporterGUITPListener() { Shutdown(); }

int CVTXexporterGUITPListener::Initialize(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    return KeepRecord(*this, config);
}

int CVTXexporterGUITPListener::ApplyConfig(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    return 0;
}

int CVTXexporterGUITPListener::OnParameterChange(const std::string&, int index, double value)
{
    // Only parameter 0, the player state, is forwarded; every other index is ignored.
    if (index != 0)
        return 0;
    // Player states 0..2; 2 is playing.
    const double state = NormalizedToValue(value, 3, 0.0, 2.0);
    // Render continues (1.0) only while the player is playing; any other state sends 0.0.
    NotifyNamedParameterChange(kOfflineProcessorAddress, kRenderContinue, state == 2.0 ? 1.0 : 0.0);
    return 0;
}

// ---------------------------------------------------------- stereo exporter

CVTXexporterGUIExporterFxListener::CVTXexporterGUIExporterFxListener(boost::shared_ptr<IVTXController> controller,
                                                                     const std::string& name,
                                                                     const std::string& connectionName,
                                                                     NotaviExporter* window, int chainContent)
    : CVTXModule(std::move(controller), name, connectionName), m_window(window), m_chainContent(chainContent)
{
    AddEventType(EventType::FxModuleEvent);
}

CVTXexporterGUIExporterFxListener::~CVTXexporterGUIExporterFxListener() { Shutdown(); }

int CVTXexporterGUIExporterFxListener::Initialize(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    return KeepRecord(*this, config);
}

int CVTXexporterGUIExporterFxListener::ApplyConfig(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    return 0;
}

int CVTXexporterGUIExporterFxListener::OnParameterChange(const std::string&, int index, double value)
{
    if (!m_window)
        return 0;
    // Compared exactly, so only a plain 1.0 reports the files as finished.
    if (index == kExporterFilesFinished && value == 1.0) {
        m_window->OnRenderFinished(true, 0, m_chainContent);
    } else if (index == kExporterWritingError) {
        // The exporter reports its plain error code here, not a normalised value.
        NotifyNamedParameterChange(kOfflineProcessorAddress, kRenderThreadRunning, 0.0);
        // The error code goes to the window as an int, truncated from the reported value, together
        // with this exporter's chain content.
        m_window->OnRenderFinished(false, static_cast<int>(value), m_chainContent);
    }
    return 0;
}

}  // namespace Veltrix
