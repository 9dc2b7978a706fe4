/*
 * Renders through the current program on a thread of its own, block by block, as an offline
 * counterpart to the audio driver. It is driven by parameter changes: kRun starts or stops a run,
 * kRenderFrom and kRenderTo bound the next run, and kPrepare builds and warms separate buses on
 * the caller's thread. Start takes the sample rate and buffer size from the audio interface's
 * record and broadcasts the properties of the run. It then hands the run thread its file, block
 * size and frame limit through members. The two threads share the running, stop and enabled flags,
 * and progress is reported back as parameter changes.
 */
#include "VTXOfflineProcessor.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <cmath>

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "AudioIO/VTXAsioHost.h"
#include "VTXAudioDeviceCfg.h"
#include "VTXAudioPlugIn.h"
#include "VTXConfigAddress.h"
#include "VTXEventTypes.h"
#include "VTXHostController.h"
#include "VTXMessage.h"
#include "VTXNetworkCfg.h"
#include "VTXProgram.h"
#include "VTXSndFileEngine.h"

namespace Veltrix {

namespace {

constexpr char kTranslationContext[] = "Veltrix::CVTXOfflineProcessor";
constexpr char kEngineConnectionName[] = "Engine Connection";

// Parameter indices. kRun, kRunEnabled, kRenderFrom, kRenderTo and kPrepare are received.
// kBlockCount, kBlockDone, kRunDisabled and kRun are reported.
enum Parameter {
    kRun = 0,
    kBlockCount = 1,
    kBlockDone = 2,
    kRunDisabled = 3,
    kRunEnabled = 5,
    kPrepare = 6,
    kRenderFrom = 7,
    kRenderTo = 8
};

}  // namespace

// The thread that constructs the processor is recorded; Stop joins the run only when called from
// that thread.
CVTXOfflineProcessor::CVTXOfflineProcessor(boost::shared_ptr<IVTXController> controller, const std::string& name,
                                           const std::string& connectionName)
    : QObject(nullptr), CVTXModule(std::move(controller), name, connectionName),
      m_creatingThread(std::this_thread::get_id())
{
    AddEventType(EventType::OfflineProcessorEventType);
}

CVTXOfflineProcessor::~CVTXOfflineProcessor()
{
    // A running run is asked to stop and is joined, so the thread never outlives the object.
    Shutdown();
    m_stopRequested = true;
    JoinThread();
}

int CVTXOfflineProcessor::Initialize(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    m_cfg = boost::dynamic_pointer_cast<CVTXOfflineProcessorCfg>(config);
    // An unset sample rate falls back to 44100 for the run buses.
    const double rate = m_cfg && !IsUnset(m_cfg->sampleRate) ? m_cfg->sampleRate : 44100.0;
    // The run buses are replaced only while no run is using them.
    if (!IsRunning()) {
        m_runInput = std::make_unique<CVTXAudioBus<float>>(0, rate);
        m_runOutput = std::make_unique<CVTXAudioBus<float>>(1, rate);
    }
    if (const boost::shared_ptr<IVTXController> controller = GetController())
        m_program = dynamic_cast<CVTXProgram*>(controller->FindModule(kCurrentProgramAddress));
    // A missing config or controller fails Initialize, but only after the buses and program lookup
    // have been done.
    return config && GetController() ? 0 : 1;
}

int CVTXOfflineProcessor::ApplyConfig(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    m_cfg = boost::dynamic_pointer_cast<CVTXOfflineProcessorCfg>(config);
    if (!m_cfg)
        return 0;
    // Defaults: 44100 Hz and 512 frames when unset. These values are written into the record
    // itself.
    if (IsUnset(m_cfg->sampleRate))
        m_cfg->sampleRate = 44100.0;
    if (IsUnset(m_cfg->bufferSize))
        m_cfg->bufferSize = 512;
    if (!m_cfg->sourceFilePath.empty()) {
        auto track = boost::make_shared<CVTXAudioTrackCfg>();
        track->setDefaults();
        track->path = m_cfg->sourceFilePath;
        // A new source file engine is built on every apply that has a path, so it always follows
        // the current rate and buffer size.
        m_sourceFile = boost::make_shared<CVTXSndFileEngine>(track, m_cfg->sampleRate, m_cfg->bufferSize);
    }
    return 0;
}

void CVTXOfflineProcessor::OnDriverPropsChanged(CVTXSerializablePtr properties)
{
    auto props = boost::dynamic_pointer_cast<CVTXAudioPropertiesCfg>(properties);
    if (!props || !m_cfg)
        return;
    // The driver's rate and buffer size replace the record's values, and the source file is
    // rebuilt with them.
    m_cfg->sampleRate = props->sampleRate;
    m_cfg->bufferSize = props->bufferSize;
    ApplyConfig(m_cfg);
}

int CVTXOfflineProcessor::OnParameterChange(const std::string&, int index, double value)
{
    // Any value other than 0 starts a run.
    if (index == kRun) {
        if (value == 0.0)
            Stop();
        else
            Start();
    } else if (index == kRunEnabled) {
        m_runEnabled = value > 0.5;
    } else if (index == kRenderFrom) {
        // A negative or non-finite start is taken as the file's beginning.
        m_renderFrom = std::isfinite(value) ? std::max(value, 0.0) : 0.0;
    } else if (index == kRenderTo) {
        m_renderTo = std::isfinite(value) ? value : 0.0;
        // The bound is kept only until the next Start, which consumes it.
        m_renderBounded = true;
    } else if (index == kPrepare) {
        // Value 1 prepares only once. Value 2 warms up again with the buses already built.
        if (value == 1.0 && !m_prepared)
            Prepare();
        else if (value == 2.0)
            WarmUp();
    }
    return 0;
}

void CVTXOfflineProcessor::RefreshFromAudioInterface()
{
    const boost::shared_ptr<IVTXController> controller = GetController();
    if (!controller || !m_cfg)
        return;
    // Only a record with audio properties changes anything. Otherwise the record's own values
    // stay.
    auto asio = boost::dynamic_pointer_cast<CVTXASIOCfg>(controller->GetConfig(kASIOHostAddress));
    auto props = asio ? boost::dynamic_pointer_cast<CVTXAudioPropertiesCfg>(asio->audioProperties) : nullptr;
    if (!props)
        return;
    m_cfg->sampleRate = props->sampleRate;
    m_cfg->bufferSize = props->bufferSize;
    ApplyConfig(m_cfg);
}

bool CVTXOfflineProcessor::DriverRunning() const
{
    // The const_cast lets this const method call GetController.
    const boost::shared_ptr<IVTXController> controller = const_cast<CVTXOfflineProcessor*>(this)->GetController();
    if (!controller)
        return false;
    auto* host = dynamic_cast<CVTXAsioHost*>(controller->FindModule(kASIOHostAddress));
    return host && host->IsRunning();
}

std::int64_t CVTXOfflineProcessor::BoundedRunFrames(CVTXSndFileEngine& file) const
{
    const double fileRate = file.GetConfig()->sampleRate;
    // An unbounded run, or a file or record without a positive rate, gives 0, meaning no frame
    // limit.
    if (!m_renderBounded || !(fileRate > 0.0) || !(m_cfg->sampleRate > 0.0))
        return 0;
    const double fileEnd = static_cast<double>(file.GetFrameCount()) / fileRate;
    // The end is kRenderTo only when it lies after the start and before the file's end. For a 10 s
    // file, a range of 2 to 15 ends at 10.
    const double end = m_renderTo > m_renderFrom && m_renderTo < fileEnd ? m_renderTo : fileEnd;
    // Exactly the range's frames: the run's last block is cut to them.
    const double frames = std::round((end - m_renderFrom) * m_cfg->sampleRate);
    // A start at or past the end still yields one frame, so a bounded run always has a limit.
    return frames >= 1.0 ? static_cast<std::int64_t>(frames) : 1;
}

void CVTXOfflineProcessor::JoinThread()
{
    if (m_thread.joinable())
        m_thread.join();
}

bool CVTXOfflineProcessor::Start()
{
    // Two threads must never run one program: not a second run, nor a run
    // beside a driver's callback.
    if (IsRunning() || DriverRunning())
        return false;
    // A finished run's thread must be joined before m_thread is assigned again.
    JoinThread();  // a run that ended but was not joined yet
    // The run uses the audio interface's current rate and buffer size, which may rebuild
    // m_sourceFile.
    RefreshFromAudioInterface();
    if (!m_cfg || !m_sourceFile || IsUnset(m_cfg->bufferSize) || m_cfg->bufferSize < 1)
        return false;
    const boost::shared_ptr<CVTXSndFileEngine> file = m_sourceFile;
    // The file is opened here only to read its channel count. The run thread opens it again
    // itself.
    if (file->Open(1, 0, false) != 0)
        return false;

    auto props = boost::make_shared<CVTXAudioPropertiesCfg>();
    props->setDefaults();
    props->sampleRate = m_cfg->sampleRate;
    props->bufferSize = m_cfg->bufferSize;
    // One input and one output channel name per file channel. For a stereo file these are channels
    // 0 and 1.
    props->inputChannels.clear();
    props->outputChannels.clear();
    const VTXLong channels = file->GetConfig()->channels;
    for (VTXLong c = 0; c < channels; ++c) {
        props->inputChannels[c] = "Audio File Channel " + std::to_string(c);
        props->outputChannels[c] = "Offline Processor Channel " + std::to_string(c);
    }
    // The properties go to every module, so the rest of the engine sees the run's rate, buffer
    // size and channels.
    if (const boost::shared_ptr<IVTXController> controller = GetController())
        controller->SendMessage(boost::make_shared<CVTXDataEvent<CVTXSerializablePtr>>(
            kEngineConnectionName, GetModuleID(), kBroadcastAddress, EventType::AudioInterfaceEvent,
            EventID::DriverPropsChanged, CVTXSerializablePtr(props)));

    m_runEnabled = true;
    // The limit is worked out before the bound flag is cleared.
    m_runFrameLimit = BoundedRunFrames(*file);
    m_renderBounded = false;  // each run is given its end anew
    file->Close();
    m_runFile = file;
    m_runBlockSize = m_cfg->bufferSize;
    m_stopRequested = false;
    // Set before the thread exists. If it were set afterwards, a short run could clear it first
    // and be left marked as running.
    m_running = true;
    try {
        m_thread = std::thread(&CVTXOfflineProcessor::ProcessThread, this);
    } catch (...) {
        m_running = false;
        throw;
    }
    return true;
}

void CVTXOfflineProcessor::Stop()
{
    m_stopRequested = true;
    // The run thread cannot join itself, so a Stop from any other thread only raises the flag.
    // Start clears it for the next run.
    if (std::this_thread::get_id() == m_creatingThread) {
        JoinThread();
        m_stopRequested = false;
    }
}

void CVTXOfflineProcessor::ProcessThread()
{
    // The run works on m_runFile, which Start set, so a later ApplyConfig replacing m_sourceFile
    // does not affect it.
    CVTXSndFileEngine& file = *m_runFile;
    if (file.Open(1, 0, false) != 0) {
        // A file that cannot be opened is reported as zero blocks with an error message. In that
        // case no kRun 0 is sent.
        NotifyParameterChange(kBlockCount, 0.0);
        SendApplicationEvent(QCoreApplication::translate(kTranslationContext, "Offline Processor Error: Cannot open file %1!")
                                 .arg(QString::fromUtf8(file.GetConfig()->path.c_str()))
                                 .toUtf8()
                                 .toStdString(),
                             EventID::ErrorMEssage);
        m_running = false;
        return;
    }
    file.Rewind();
    // The file's own 64-bit count: the record's "Samples" wraps past 2^31 frames.
    const std::int64_t blocks = file.GetFrameCount() / m_runBlockSize;
    NotifyParameterChange(kBlockCount, static_cast<double>(blocks));
    const VTXLong channels = file.GetConfig()->channels;
    const VTXLong frames = static_cast<VTXLong>(m_runBlockSize);
    // The buses are sized once per run to the file's channel count and the block size.
    m_runInput->SetChannels(channels, frames, frames);
    m_runOutput->SetChannels(channels, frames, frames);
    file.Close();

    std::int64_t n = 0;
    // A Stop that arrived before the thread got here ends the run without processing.
    if (!m_stopRequested) {
        for (;;) {
            if (!m_runEnabled) {
                NotifyParameterChange(kRunDisabled, 1.0);
                break;
            }
            m_runInput->Clear();
            if (m_program) {
                // The last block of a bounded run is cut short. With 132300 frames and 512-frame
                // blocks, block 258 has 132300 − 258 × 512 = 204 frames.
                const std::int64_t left = m_runFrameLimit > 0 ? m_runFrameLimit - n * m_runBlockSize : 0;
                tl_runBlockFrames = left > 0 && left < m_runBlockSize ? static_cast<VTXLong>(left) : 0;
                m_program->Process(*m_runInput, *m_runOutput);
                // The cut applies to this block only and is cleared before the next one.
                tl_runBlockFrames = 0;
                NotifyParameterChange(kBlockDone, static_cast<double>(n));
                ++n;
            }
            // Continuing the example: after block 258, n × 512 = 132608 ≥ 132300, so the run ends
            // and reports itself disabled. Without a limit, only Stop or a disabled run ends the
            // loop.
            if (m_runFrameLimit > 0 && n * m_runBlockSize >= m_runFrameLimit) {
                m_runEnabled = false;
                NotifyParameterChange(kRunDisabled, 1.0);
                break;
            }
            // The stop flag is checked after a whole block, so a run stops at block boundaries.
            if (m_stopRequested)
                break;
        }
    }
    // Every run that opened its file ends by reporting kRun as 0, whatever ended it.
    NotifyParameterChange(kRun, 0.0);
    m_running = false;
}

void CVTXOfflineProcessor::Prepare()
{
    if (!m_sourceFile)
        return;
    // Prepare uses the same rate and buffer size that a run would use.
    RefreshFromAudioInterface();
    if (!m_cfg || IsUnset(m_cfg->bufferSize) || m_cfg->bufferSize < 1)
        return;
    const boost::shared_ptr<CVTXSndFileEngine> file = m_sourceFile;
    if (file->Open(1, 0, false) != 0)
        return;
    const VTXLong channels = file->GetConfig()->channels;
    // The warm-up has its own buses, so it never resizes those of a run.
    m_warmUpInput = std::make_unique<CVTXAudioBus<float>>(0, m_cfg->sampleRate);
    m_warmUpOutput = std::make_unique<CVTXAudioBus<float>>(1, m_cfg->sampleRate);
    m_warmUpInput->SetChannels(channels, m_cfg->bufferSize, m_cfg->bufferSize);
    m_warmUpOutput->SetChannels(channels, m_cfg->bufferSize, m_cfg->bufferSize);
    file->Close();
    WarmUp();
    // The processor counts as prepared even when WarmUp skipped its blocks.
    m_prepared = true;
}

void CVTXOfflineProcessor::WarmUp()
{
    if (!m_program || !m_warmUpInput || !m_warmUpOutput)
        return;
    // The warm-up runs the program on the caller's thread: never beside a run
    // or a driver.
    if (IsRunning() || DriverRunning())
        return;
    // Four blocks of cleared input run through the program, on the caller's thread.
    for (int i = 0; i < 4; ++i) {
        m_warmUpInput->Clear();
        m_program->Process(*m_warmUpInput, *m_warmUpOutput);
    }
}

}  // namespace Veltrix
