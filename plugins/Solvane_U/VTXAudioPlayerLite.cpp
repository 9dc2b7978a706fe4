/*
 * Plays one audio file, with a reader thread between the file and the audio callback. Host-side
 * calls (SetParameter, Play, Pause, Stop, Setup, SetOfflineRender) change atomics and send Start,
 * Stop or Seek commands through a lock-free queue, then wake the reader with a semaphore. The
 * reader thread fills blocks from a fixed pool, passes them through the tempo stage or straight
 * on, and queues them ready, each tagged with the epoch it was read for. Process takes one ready
 * block per host block, applies gain, fade-in and meters, advances the position by the block's
 * tempo factor and recycles the block. Prepare must have run before Process plays anything, and
 * LoadTrack and the reader thread reach m_reader only under m_readerMutex.
 */
#include "VTXAudioPlayerLite.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <thread>

#include "VTXMultiMonoMP3File.h"
#include "VTXMp3File.h"
#include "VTXSndFileEngine.h"
#include "VTXSolvaneParameters.h"

namespace Veltrix {

namespace {

// Room for this many commands between the host side and the reader thread.
constexpr std::size_t kCommandRoom = 1024;
// The normal pause between reader passes; ReaderThread shortens it down to 1 ms while playback
// drains the queue.
constexpr auto kReaderPass = std::chrono::milliseconds(10);
// Stopped, the reader thread waits for a command; it looks this often besides.
constexpr auto kReaderIdlePass = std::chrono::seconds(1);
// Longest wait of an offline render for the reader's next block.
constexpr int kOfflineReadWaitMs = 2000;
// Audio queued ready to play outside offline rendering, in the time the host
// takes to play it: enough to ride out a late reader pass, short enough that
// a new speed is heard within a tenth of a second.
constexpr double kReadySeconds = 0.05;

// Only all-lower or all-upper case counts; "Mp3" goes to the general reader.
bool IsMp3Extension(const std::string& path)
{
    const std::string ext = AudioFileExtension(path);
    return ext == "mp3" || ext == "MP3";
}

}  // namespace

std::string FormatTimeCode(double seconds)
{
    // Negative and undefined times read as zero; the count stays in range.
    if (!(seconds > 0.0))
        seconds = 0.0;
    // Capped so the cast to unsigned below stays in range.
    if (seconds > 4294967295.0)
        seconds = 4294967295.0;
    const unsigned s = static_cast<unsigned>(seconds);
    // 3725.7 s gives s 3725, hours 1, minutes 62 % 60 = 2 and seconds int(3725.7 - 3720) = 5:
    // "01:02:05".
    const unsigned hours = s / 3600;
    const unsigned minutes = (s / 60) % 60;
    const int secondsPart = static_cast<int>(seconds - 60.0 * static_cast<double>(s / 60));
    char text[32];
    // Two digits at least; hours past 99 just print wider.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(hours), static_cast<int>(minutes), secondsPart);
    return text;
}

const std::vector<double>& CVTXAudioPlayerLite::FadeTable()
{
    // Built once, on first call; the constructor calls it so Process never builds it.
    static const std::vector<double> table = [] {
        std::vector<double> t(kFadeLength);
        const float base = 1.4f;
        for (int i = 0; i < kFadeLength; ++i) {
            // Entry i is 1.4^(i/1440 - 30): entry 0 is 1.4^-30, about 4e-5, and every 1440 entries
            // multiply the gain by 1.4.
            const float exponent = static_cast<float>(i) * (1.0f / 1440.0f) - 30.0f;
            t[static_cast<std::size_t>(i)] =
                static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(exponent)));
        }
        // The table ends at exactly unity.
        t.back() = 1.0;
        return t;
    }();
    return table;
}

std::size_t CVTXAudioPlayerLite::PoolSize(double sampleRate, std::int32_t blockLength)
{
    if (!(sampleRate > 0.0) || blockLength <= 0)
        return 1;
    // Blocks for five seconds: 48000 Hz and 512 frames give 5 / 0.010667 = 468.75, so 468.
    const double blocks = 5.0 / (static_cast<double>(blockLength) / sampleRate);
    // At most a million blocks, at least one.
    return std::max<std::size_t>(static_cast<std::size_t>(std::min(blocks, 1.0e6)), 1);
}

CVTXAudioPlayerLite::CVTXAudioPlayerLite(double sampleRate, std::int32_t blockLength)
    : m_sampleRate(sampleRate),
      m_blockLength(blockLength),
      m_config(new CVTXAudioPlayerLiteCfg()),
      m_parameters(BuildSolvaneParameters()),
      m_reports(4096)
{
    // Starts at zero and is private to this process.
    sem_init(&m_wake, 0, 0);
    m_config->setDefaults();
    FadeTable();
}

CVTXAudioPlayerLite::~CVTXAudioPlayerLite()
{
    // A Stop first, so the reader thread gets the stop command before it ends.
    if (m_currentState.load() != kSolvaneStopped)
        Stop();
    // The thread is joined before the reader and blocks it uses go away.
    EndReaderThread();
    {
        std::lock_guard<std::mutex> lock(m_readerMutex);
        if (m_reader)
            m_reader->Close();
        m_reader.reset();
    }
    // m_blocks owns the blocks; the queues only hold pointers, so they go first.
    ReleaseBlocks();
    m_tempo.reset();
    sem_destroy(&m_wake);
}

// ---------------------------------------------------------------- reports

double CVTXAudioPlayerLite::Normalized(std::int32_t id, double plain) const
{
    // Only the fixed range and curve are read here, so any thread may ask.
    auto it = m_parameters.find(id);
    // Unknown ids give 0.
    if (it == m_parameters.end())
        return 0.0;
    const CVTXPluginParameter& p = it->second;
    return ValueToNormalized(plain, p.curve, p.minimum, p.maximum);
}

void CVTXAudioPlayerLite::ReportDuration()
{
    // Without a track the host sees a zero duration.
    PushReport(kSolvaneDuration, m_hasReader.load() ? Normalized(kSolvaneDuration, m_duration.load()) : 0.0);
}

void CVTXAudioPlayerLite::ReportTimes()
{
    if (!m_hasReader.load()) {
        PushReport(kSolvaneElapsedTime, 0.0);
        PushReport(kSolvaneRemainingTime, 0.0);
        return;
    }
    const double position = m_position.load();
    PushReport(kSolvaneElapsedTime, Normalized(kSolvaneElapsedTime, position));
    // Remaining time is duration minus position, in the remaining-time parameter's own range.
    PushReport(kSolvaneRemainingTime, Normalized(kSolvaneRemainingTime, m_duration.load() - position));
}

void CVTXAudioPlayerLite::ReportTransport()
{
    PushReport(kSolvaneTransport, Normalized(kSolvaneTransport, m_requestedState.load()));
}

// --------------------------------------------------------------- set-up

void CVTXAudioPlayerLite::ReleaseBlocks()
{
    // The queues hold pointers into m_blocks, so they are dropped before the blocks.
    m_queues.reset();
    m_commands.reset();
    m_blocks.clear();
    m_blockCount = 0;
}

void CVTXAudioPlayerLite::Prepare()
{
    // Cleared first, so Process returns at once while the pools are rebuilt.
    m_prepared = false;
    // The thread is ended before it can touch the pools being replaced.
    EndReaderThread();
    // Playback does not survive its pool: stop rather than show "Playing"
    // with nothing left to play.
    if (m_requestedState.load() != kSolvaneStopped || m_currentState.load() != kSolvaneStopped) {
        m_requestedState = kSolvaneStopped;
        m_currentState = kSolvaneStopped;
        ReportTransport();
    }
    m_run = false;
    m_outputGain = 0.0;
    m_fadeIndex = 0;
    {
        std::lock_guard<std::mutex> lock(m_readerMutex);
        // Closed but kept: the state is now Stopped, so the next Play sends a Start with reopen,
        // which opens it again.
        if (m_reader)
            m_reader->Close();
    }
    ReleaseBlocks();
    if (!m_config) {
        m_config.reset(new CVTXAudioPlayerLiteCfg());
        m_config->setDefaults();
    }

    // One pool to start with; offline rendering adds more, up to kMostPools.
    m_poolSize = PoolSize(m_sampleRate, m_blockLength);
    m_poolRequests = 0;
    // The queues are sized for the largest pool count, so added blocks always fit.
    m_queues.reset(new CVTXPlayerQueues(m_poolSize * kMostPools));
    m_commands.reset(new boost::lockfree::spsc_queue<Command>(kCommandRoom));
    m_blocks.reserve(m_poolSize * kMostPools);
    for (std::size_t i = 0; i < m_poolSize; ++i) {
        m_blocks.emplace_back(new CVTXPlayerBlock(kChannels, m_blockLength, m_sampleRate));
        // Recycled blocks are the free ones the reader thread collects with TakeFree.
        m_queues->Recycle(m_blocks.back().get());
    }
    m_blockCount = m_blocks.size();

    m_readyAhead = 1;
    if (m_sampleRate > 0.0 && m_blockLength > 0)
        m_readyAhead = std::size_t(std::min(std::ceil(kReadySeconds * m_sampleRate / m_blockLength), 1.0e4));
    // Never fewer than two.
    m_readyAhead = std::max<std::size_t>(m_readyAhead, 2);
    m_tempo.reset(new CVTXSoundTouchEngine());
    m_tempo->Setup(m_sampleRate, m_blockLength, kChannels);
    // Zero change plays at the file's speed until the speed parameter moves.
    m_speedChange = 0.0f;

    m_position = 0.0;
    ReportTimes();
    // Creating the thread can throw; m_prepared then stays false and Process plays nothing.
    try {
        StartReaderThread();
    } catch (const std::system_error&) {
        // Without its reader thread the engine plays nothing.
        return;
    }
    m_prepared = true;
}

void CVTXAudioPlayerLite::Setup(double sampleRate, std::int32_t blockLength)
{
    // Only a new rate or block length rebuilds the pools.
    if (sampleRate != m_sampleRate || blockLength != m_blockLength) {
        m_sampleRate = sampleRate;
        m_blockLength = blockLength;
        Prepare();
        std::lock_guard<std::mutex> lock(m_readerMutex);
        // The old reader was made for the old format; LoadTrack below opens one for the new.
        m_reader.reset();
        m_hasReader = false;
    }
    LoadTrack();
}

void CVTXAudioPlayerLite::ApplyState()
{
    LoadTrack();
    ReportDuration();
}

// ---------------------------------------------------------------- track

boost::shared_ptr<IVTXAudioFile> CVTXAudioPlayerLite::OpenTrackReader(const boost::shared_ptr<CVTXAudioTrackCfg>& track,
                                                                     double sampleRate, std::int64_t blockLength,
                                                                     int mode)
{
    boost::shared_ptr<IVTXAudioFile> reader;
    if (!track)
        return reader;
    // A single file is read by extension; a multi-mono set by the multi-mono reader.
    if (track->multiMonoFiles.empty()) {
        if (IsMp3Extension(track->path))
            reader.reset(new CVTXMp3File(track, sampleRate, blockLength));
        else
            reader.reset(new CVTXSndFileEngine(track, sampleRate, blockLength));
    } else {
        // A multi-mono set must be all MP3: any other file leaves the reader empty.
        for (const std::string& file : track->multiMonoFiles)
            if (!IsMp3Extension(file))
                return reader;
        reader.reset(new CVTXMultiMonoMP3File(track, sampleRate, blockLength));
    }
    // A reader holding a copy of the record gets the path set on its copy.
    if (reader->GetConfig() != track)
        reader->GetConfig()->path = track->path;
    // A failed open returns an empty reader; a non-zero mode opens with the last flag set.
    if (reader->Open(1, 0, mode != 0) != 0)
        reader.reset();
    return reader;
}

void CVTXAudioPlayerLite::LoadTrack()
{
    // Raised before taking the lock, so the reader thread's read loop sees a waiting load and lets
    // the mutex go sooner.
    ++m_loadWaiting;
    std::lock_guard<std::mutex> lock(m_readerMutex);
    --m_loadWaiting;
    CVTXAudioTrackCfg& track = m_config->AudioTrack();
    if (m_reader) {
        const boost::shared_ptr<CVTXAudioTrackCfg> current = m_reader->GetConfig();
        // The reader is kept only while the path and the file list are unchanged.
        if (current->path != track.path || current->multiMonoFiles != track.multiMonoFiles)
            m_reader.reset();
    }
    if (!m_reader) {
        // A fresh record, so the reader does not share the config's own track.
        boost::shared_ptr<CVTXAudioTrackCfg> record(new CVTXAudioTrackCfg());
        record->path = track.path;
        record->multiMonoFiles = track.multiMonoFiles;
        m_reader = OpenTrackReader(record, m_sampleRate, m_blockLength, 0);
    }
    if (m_reader) {
        const boost::shared_ptr<CVTXAudioTrackCfg> current = m_reader->GetConfig();
        m_fileChannels = current->channels;
        // The duration is refreshed before it is copied.
        m_reader->RefreshDuration();
        m_duration = current->duration;
        m_hasReader = true;
        ReportTimes();
        // The channel count read from the file goes back into the config's track.
        track.channels = current->channels;
    } else {
        m_hasReader = false;
        m_duration = 0.0;
        m_fileChannels = 0;
        // setDefaults appends its factors to those held: emptied first, so the
        // track does not grow at every activation without a file.
        track.channelsVolume.clear();
        track.setDefaults();
        track.channels = 0;
        track.path.clear();
    }
}

void CVTXAudioPlayerLite::SetOfflineRender(bool on, double stopPoint)
{
    m_offlineRender = on;
    m_stopPoint = stopPoint;
    // The reader thread makes the blocks: five more seconds of read-ahead.
    if (on) {
        // Counted, so several calls each add a pool; the reader thread adds them after its reads.
        ++m_poolRequests;
        sem_post(&m_wake);
    }
}

// ------------------------------------------------------------- transport

void CVTXAudioPlayerLite::SendCommand(const Command& command)
{
    // The reader thread takes every command within a block read; a queue this
    // long does not fill while it runs.
    if (m_commands && m_commands->push(command))
        sem_post(&m_wake);
}

void CVTXAudioPlayerLite::StartWorker(bool reopen)
{
    // Without a track or pools nothing starts and m_run is left as it was.
    if (!m_hasReader.load() || !m_queues)
        return;
    m_run = true;
    Command c;
    c.kind = CommandKind::Start;
    c.reopen = reopen;
    // Reopening starts the file anew: what was read before is not played.
    c.epoch = reopen ? m_queues->NextEpoch() : m_queues->Epoch();
    SendCommand(c);
}

void CVTXAudioPlayerLite::StopWorker()
{
    // Cleared at once, so a Seek sent next takes the current epoch rather than a new one.
    m_run = false;
    if (!m_queues)
        return;
    Command c;
    c.kind = CommandKind::Stop;
    // A new epoch, so blocks queued before the stop are dropped.
    c.epoch = m_queues->NextEpoch();
    SendCommand(c);
}

void CVTXAudioPlayerLite::Play()
{
    // Gain goes to 1 even when already playing.
    m_outputGain = 1.0;
    if (m_currentState.load() == kSolvanePlaying)
        return;
    // From Stopped the file is reopened; from Paused the worker restarts only if it is not
    // running.
    const bool fromStart = m_currentState.load() == kSolvaneStopped;
    m_requestedState = kSolvanePlaying;
    ReportTransport();
    ReportDuration();
    if (fromStart || !m_run.load())
        StartWorker(fromStart);
}

void CVTXAudioPlayerLite::Pause()
{
    // Only a playing track pauses; Process sees the request at its next block and takes no more
    // blocks, while the read-ahead stays queued.
    if (m_currentState.load() != kSolvanePlaying)
        return;
    m_requestedState = kSolvanePaused;
    ReportTransport();
}

void CVTXAudioPlayerLite::Stop()
{
    // Output is muted at once, even when already stopped.
    m_outputGain = 0.0;
    if (m_currentState.load() == kSolvaneStopped)
        return;
    m_requestedState = kSolvaneStopped;
    ReportTransport();
    // The reader thread clears the tempo stage when it takes the stop.
    StopWorker();
    // The position returns to zero now, not when the reader takes the stop.
    m_position = 0.0;
    ReportTimes();
    m_fadeIndex = 0;
}

void CVTXAudioPlayerLite::SetParameter(std::int32_t id, double normalized)
{
    auto it = m_parameters.find(id);
    if (it == m_parameters.end())
        return;
    CVTXPluginParameter& parameter = it->second;
    parameter.SetNormalized(normalized);
    const double v = parameter.value;
    switch (id) {
    case kSolvaneTransport:
        // Exact plain values: 0 stops, 1 pauses, 2 plays; anything else is ignored.
        if (v == 0.0)
            Stop();
        else if (v == 1.0)
            Pause();
        else if (v == 2.0)
            Play();
        break;
    case kSolvaneElapsedTime: {
        // A jump of more than 0.9 s fades in again.
        if (std::fabs(m_position.load() - v) > 0.9)
            m_fadeIndex = 0;
        Command c;
        c.kind = CommandKind::Seek;
        c.seconds = v;
        // While running, a new epoch drops read-ahead for the old position; stopped, the shown
        // position moves now and the epoch stays.
        if (m_run.load()) {
            c.epoch = m_queues ? m_queues->NextEpoch() : 0;
        } else {
            m_position = v;
            ReportTimes();
            c.epoch = m_queues ? m_queues->Epoch() : 0;
        }
        SendCommand(c);
        break;
    }
    case kSolvaneSpeed:
        // A plain speed of 100 is no change; 110 gives +10.
        m_speedChange = static_cast<float>(v - 100.0);
        break;
    default:
        break;
    }
}

// ----------------------------------------------------------------- audio

void CVTXAudioPlayerLite::Process(float** channels, std::int32_t frames, std::int32_t channelCount)
{
    // Acquire pairs with Prepare's store, so the pools and queues built before it are seen.
    if (!m_prepared.load(std::memory_order_acquire))
        return;
    const int requested = m_requestedState.load();
    // Not playing: the state is recorded and the buffers are left as they are.
    if (requested != kSolvanePlaying) {
        m_currentState = requested;
        return;
    }
    m_currentState = kSolvanePlaying;
    std::fill(std::begin(m_peaks), std::end(m_peaks), 0.0);

    CVTXPlayerQueues& queues = *m_queues;
    const CVTXPlayerBlock* head = queues.PeekReady();
    // No driver clocks an offline render: a block not read yet is waited for,
    // else the render would take silence for it.
    for (int waited = 0; !head && m_offlineRender.load() && m_run.load() && waited < kOfflineReadWaitMs; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        head = queues.PeekReady();
    }
    if (!head)
        return;
    // The end-of-file marker stops playback and is recycled without playing.
    if (head->flags & kVTXBlockEndOfFile) {
        Stop();
        if (CVTXPlayerBlock* block = queues.TakeAnyReady())
            queues.Recycle(block);
        return;
    }

    // Host, file and engine channels, the least of them: a mono file on a stereo bus writes only
    // channel 0.
    const int n = std::max(0, std::min({static_cast<int>(channelCount), m_fileChannels.load(), kChannels}));
    const bool offline = m_offlineRender.load();
    // Stretched already, or to be played as read: the reader thread decided.
    CVTXPlayerBlock* source = queues.TakeReady();
    if (!source)
        return;

    // A host block longer than ours is not allowed; write only what we hold.
    const std::int32_t count = std::max(0, std::min(frames, m_blockLength));
    CVTXAudioBus<float>& bus = source->bus;
    for (std::size_t c = 0; c < bus.GetChannelCount(); ++c)
        bus.GetChannel(c).SetValidFrames(count);
    bus.SetValidFrames(count);

    for (int c = 0; c < n; ++c) {
        float* out = channels ? channels[c] : nullptr;
        if (!out)
            continue;
        const float* in = bus.GetChannel(static_cast<std::size_t>(c)).GetData();
        for (std::int32_t k = 0; k < count; ++k)
            out[k] = static_cast<float>(static_cast<double>(in[k]) * m_outputGain);
    }
    // Offline rendering skips the meters and the fade-in.
    if (!offline) {
        for (int c = 0; c < n; ++c) {
            const float* out = channels ? channels[c] : nullptr;
            double peak = 0.0;
            for (std::int32_t k = 0; out && k < count; ++k)
                peak = std::max(peak, static_cast<double>(std::fabs(out[k])));
            m_peaks[c] = peak;
            PushReport(kSolvaneFirstLevelMeter + c, peak);
        }
        const std::vector<double>& table = FadeTable();
        // At 22050 Hz each sample takes two entries, so the fade lasts about as long as at 44100
        // Hz with one; below 22050 Hz it takes four.
        const int step = m_sampleRate >= 44100.0 ? 1 : m_sampleRate >= 22050.0 ? 2 : 4;
        // The fade index carries across blocks until the table is used up.
        for (std::int32_t j = 0; j < count && m_fadeIndex < kFadeLength; ++j) {
            const double g = table[static_cast<std::size_t>(m_fadeIndex)];
            m_fadeIndex += step;
            for (int c = 0; c < n; ++c)
                if (float* out = channels ? channels[c] : nullptr)
                    out[j] = static_cast<float>(out[j] * g);
        }
    }

    // The factor passes through float before use.
    const double t = static_cast<double>(static_cast<float>(source->tempoFactor));
    // Position advances by host frames times the block's factor: 512 frames at 48000 Hz and factor
    // 1.1 give about 0.0117 s.
    m_position = m_position.load() + static_cast<double>(frames) / m_sampleRate * t;
    queues.Recycle(source);
    ReportTimes();

    if (offline) {
        const double stopPoint = m_stopPoint.load();
        // The stop point is in the elapsed-time parameter's normalised range; zero means none.
        if (stopPoint != 0.0 && Normalized(kSolvaneElapsedTime, m_position.load()) >= stopPoint) {
            Stop();
            m_offlineRender = false;
            m_stopPoint = 0.0;
        }
    }
}

// ---------------------------------------------------------- reader thread

void CVTXAudioPlayerLite::StartReaderThread()
{
    m_quit = false;
    m_thread = std::thread(&CVTXAudioPlayerLite::ReaderThread, this);
    // The tempo stage runs here a short way ahead of playback: on a busy
    // machine the thread must not wait behind ordinary work. The lowest
    // real-time priority, below any audio thread, where the system allows it;
    // else it stays as it is.
    sched_param priority{};
    priority.sched_priority = sched_get_priority_min(SCHED_FIFO);
    pthread_setschedparam(m_thread.native_handle(), SCHED_FIFO, &priority);
}

void CVTXAudioPlayerLite::EndReaderThread()
{
    if (!m_thread.joinable())
        return;
    // The post wakes a waiting thread so it sees m_quit.
    m_quit = true;
    sem_post(&m_wake);
    m_thread.join();
    m_quit = false;
    // Leftover posts are drained so a new thread is not woken for old ones.
    while (sem_trywait(&m_wake) == 0) {
    }
}

void CVTXAudioPlayerLite::DropReadAhead(ReadAhead& ahead)
{
    // Blocks already read go back to be filled again rather than played.
    for (CVTXPlayerBlock* block : ahead.read)
        ahead.toFill.push_back(block);
    ahead.read.clear();
    if (ahead.stretching)
        ahead.toFill.push_back(ahead.stretching);
    ahead.stretching = nullptr;
    ahead.stretched = 0;
    // The tempo stage is reset only if something was fed to it.
    if (ahead.fed)
        m_tempo->Reset();
    ahead.fed = false;
}

void CVTXAudioPlayerLite::PushReady(ReadAhead& ahead, CVTXPlayerBlock* block)
{
    // Only blocks the queue took are counted; MeasurePlayback reads the count.
    if (m_queues->PushReady(block))
        ++ahead.pushed;
}

void CVTXAudioPlayerLite::MeasurePlayback(ReadAhead& ahead)
{
    const auto now = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double>(now - ahead.measuredAt).count();
    // Measures at most every 20 ms.
    if (elapsed < 0.02)
        return;
    const std::size_t ready = m_queues->ReadyCount();
    // Blocks played = pushed minus growth of the ready queue: 10 pushed while ready went from 3 to
    // 5 means 8 taken; over 0.1 s that is 80 per second.
    const double taken = double(ahead.pushed - ahead.pushedBefore) - (double(ready) - double(ahead.readyBefore));
    const double rate = std::max(taken, 0.0) / elapsed;
    // Quick to follow a faster host, slow to forget it.
    ahead.blocksPerSecond = rate > ahead.blocksPerSecond ? rate : 0.8 * ahead.blocksPerSecond + 0.2 * rate;
    const double wanted = std::ceil(ahead.blocksPerSecond * kReadySeconds);
    // 80 blocks per second give ceil(80 x 0.05) = 4, then kept between m_readyAhead and a quarter
    // of the pool.
    ahead.readyTarget = std::max(m_readyAhead, std::size_t(std::min(wanted, double(m_poolSize / 4))));
    ahead.pushedBefore = ahead.pushed;
    ahead.readyBefore = ready;
    ahead.measuredAt = now;
}

void CVTXAudioPlayerLite::Forward(ReadAhead& ahead)
{
    const bool offline = m_offlineRender.load();
    // Playback with the tempo stage on stretches; offline or bypassed, blocks pass as read.
    if (!offline && !m_tempoBypass.load()) {
        Stretch(ahead);
        return;
    }
    // Left out: what the tempo stage holds is given up.
    if (ahead.fed || ahead.stretching) {
        if (ahead.stretching)
            ahead.toFill.push_back(ahead.stretching);
        ahead.stretching = nullptr;
        ahead.stretched = 0;
        m_tempo->Reset();
        ahead.fed = false;
    }
    // Offline rendering queues everything read; playback only a short way ahead.
    while (!ahead.read.empty() && (offline || m_queues->ReadyCount() < ahead.readyTarget)) {
        CVTXPlayerBlock* block = ahead.read.front();
        ahead.read.pop_front();
        block->tempoFactor = 1.0;
        PushReady(ahead, block);
    }
}

void CVTXAudioPlayerLite::FinishStretched(ReadAhead& ahead)
{
    CVTXPlayerBlock* block = ahead.stretching;
    CVTXAudioBus<float>& bus = block->bus;
    for (std::size_t c = 0; c < bus.GetChannelCount(); ++c) {
        CVTXAudioBuffer<float>& channel = bus.GetChannel(c);
        const VTXLong end = std::max<VTXLong>(channel.GetFrames(), 0);
        // A block cut short by the end of file is filled with silence to its full length.
        if (ahead.stretched < end)
            std::fill(channel.GetData() + ahead.stretched, channel.GetData() + end, 0.0f);
        channel.SetValidFrames(m_blockLength);
    }
    bus.SetValidFrames(m_blockLength);
    block->flags = 0;
    std::fill(std::begin(block->header), std::end(block->header), 0);
    block->epoch = ahead.epoch;
    // The factor lets Process advance the position in file time.
    block->tempoFactor = m_tempo->GetTempoFactor();
    PushReady(ahead, block);
    ahead.stretching = nullptr;
    ahead.stretched = 0;
}

void CVTXAudioPlayerLite::Stretch(ReadAhead& ahead)
{
    while (m_queues->ReadyCount() < ahead.readyTarget) {
        const float change = m_speedChange.load();
        // Speed changes reach the tempo stage only between pieces of output.
        if (change != ahead.speedChange) {
            m_tempo->SetTempoChange(change);
            ahead.speedChange = change;
        }
        if (!ahead.stretching) {
            if (ahead.toFill.empty())
                return;
            ahead.stretching = ahead.toFill.front();
            ahead.toFill.pop_front();
            ahead.stretched = 0;
        }
        // Takes as much output as the stage holds, up to the room left in the block.
        ahead.stretched += m_tempo->Receive(ahead.stretching->bus, ahead.stretched, m_blockLength - ahead.stretched);
        if (ahead.stretched >= m_blockLength) {
            FinishStretched(ahead);
            continue;
        }
        // No more input read: wait for the next reads.
        if (ahead.read.empty())
            return;
        CVTXPlayerBlock* next = ahead.read.front();
        ahead.read.pop_front();
        if (next->flags & kVTXBlockEndOfFile) {
            // The end: what is stretched so far plays, then playback stops.
            if (ahead.stretched > 0)
                FinishStretched(ahead);
            next->tempoFactor = 1.0;
            PushReady(ahead, next);
            continue;
        }
        // The block's audio is now in the tempo stage, so the block goes back to be filled.
        m_tempo->Feed(next->bus, next->bus.GetValidFrames());
        ahead.fed = true;
        ahead.toFill.push_back(next);
    }
}

void CVTXAudioPlayerLite::ReaderThread()
{
    ReadAhead ahead;
    bool running = false;
    double seekTarget = -1.0;
    ahead.epoch = m_queues->Epoch();
    ahead.readyTarget = m_readyAhead;
    ahead.measuredAt = std::chrono::steady_clock::now();
    // Shorter passes while playback takes the ready blocks faster than one
    // pass tops them up (a host running ahead of real time).
    std::chrono::microseconds pass = kReaderPass;

    while (!m_quit.load()) {
        {
            // Held through commands and reads, so LoadTrack cannot replace m_reader mid-read.
            std::lock_guard<std::mutex> lock(m_readerMutex);
            Command c;
            while (m_commands->pop(c)) {
                // Blocks read for an older generation are never played.
                if (c.epoch != ahead.epoch)
                    DropReadAhead(ahead);
                ahead.epoch = c.epoch;
                switch (c.kind) {
                case CommandKind::Stop:
                    running = false;
                    DropReadAhead(ahead);
                    if (m_reader) {
                        // Closed and rewound: the next Start with reopen begins from the start.
                        m_reader->Close();
                        m_reader->Rewind();
                    }
                    break;
                case CommandKind::Start:
                    running = true;
                    if (c.reopen && m_reader) {
                        DropReadAhead(ahead);
                        m_reader->Close();
                        m_reader->Open(1, 0, false);
                        m_fileChannels = m_reader->GetConfig()->channels;
                        // A recording still being written has grown since it was loaded.
                        m_duration = m_reader->GetConfig()->duration;
                        ReportDuration();
                    }
                    break;
                case CommandKind::Seek:
                    // The latest seek wins.
                    seekTarget = c.seconds;
                    break;
                }
            }
            // A seek waits until the thread reads again; what was read before it is not played.
            if (running && seekTarget >= 0.0 && m_reader) {
                DropReadAhead(ahead);
                // The reader's actual position replaces the one shown.
                m_position = m_reader->SeekTo(static_cast<float>(seekTarget));
                seekTarget = -1.0;
                ReportTimes();
            }
            CVTXPlayerBlock* block = nullptr;
            // Collects the blocks Process recycled.
            while (m_queues->TakeFree(block))
                ahead.toFill.push_back(block);
            MeasurePlayback(ahead);
            // Below half the target the pass halves, 10, 5, 2.5, 1.25, then 1 ms; otherwise it
            // doubles back up to 10 ms.
            if (running && !m_offlineRender.load() && 2 * m_queues->ReadyCount() < ahead.readyTarget)
                pass = std::max<std::chrono::microseconds>(pass / 2, std::chrono::milliseconds(1));
            else
                pass = std::min<std::chrono::microseconds>(pass * 2, kReaderPass);
            Forward(ahead);
            // Blocks kept back for the tempo stage's output.
            const std::size_t keep = PlaysAsRead() ? 0 : ahead.readyTarget + 1;
            while (running && m_reader && ahead.toFill.size() > keep) {
                block = ahead.toFill.front();
                const int result = m_reader->Read(block->bus);
                // 1 means not open; kVTXReadBlock is a normal block; any other result ends the
                // file.
                if (result == 1)
                    break;  // not open: try again on the next pass
                if (result == kVTXReadBlock) {
                    block->flags = 0;
                } else {
                    // The end, or a reader that cannot go on: playback ends here.
                    block->flags = kVTXBlockEndOfFile;
                    block->bus.Clear();
                }
                block->epoch = ahead.epoch;
                block->tempoFactor = 1.0;
                ahead.toFill.pop_front();
                ahead.read.push_back(block);
                // Each block read is forwarded at once, so the ready queue fills as reads go.
                Forward(ahead);
                // New commands and a waiting track change go first.
                if (m_commands->read_available() > 0 || m_loadWaiting.load() > 0 || m_quit.load())
                    break;
            }
        }
        // More read-ahead for offline rendering, made here after the reads.
        for (int requests = m_poolRequests.exchange(0); requests > 0; --requests) {
            // Stops at kMostPools pools, the size the queues were built for.
            if (m_blocks.size() + m_poolSize > m_poolSize * kMostPools)
                break;
            for (std::size_t i = 0; i < m_poolSize; ++i) {
                m_blocks.emplace_back(new CVTXPlayerBlock(kChannels, m_blockLength, m_sampleRate));
                // New blocks go straight to the blocks to fill, not through the free queue.
                ahead.toFill.push_back(m_blocks.back().get());
            }
            m_blockCount = m_blocks.size();
        }
        // Stopped, once playback's pace has been forgotten, there is nothing
        // to read until a command comes.
        const bool idle = !running && !m_offlineRender.load() && ahead.blocksPerSecond < 1.0;
        timespec until{};
        // The wait ends at an absolute time on the monotonic clock; nanoseconds past a second
        // carry into tv_sec.
        clock_gettime(CLOCK_MONOTONIC, &until);
        const std::chrono::nanoseconds::rep wait =
            idle ? std::chrono::nanoseconds(kReaderIdlePass).count() : std::chrono::nanoseconds(pass).count();
        until.tv_sec += static_cast<time_t>(wait / 1000000000);
        until.tv_nsec += static_cast<long>(wait % 1000000000);
        if (until.tv_nsec >= 1000000000) {
            ++until.tv_sec;
            until.tv_nsec -= 1000000000;
        }
        // Extra posts are drained so several commands wake only one pass.
        if (!m_quit.load() && sem_clockwait(&m_wake, CLOCK_MONOTONIC, &until) == 0)
            while (sem_trywait(&m_wake) == 0) {
            }
    }
}

// ------------------------------------------------------------------ texts

std::string CVTXAudioPlayerLite::GetDurationText()
{
    // Without a track every time reads "00:00:00".
    return m_hasReader.load() ? FormatTimeCode(m_duration.load()) : "00:00:00";
}

std::string CVTXAudioPlayerLite::GetElapsedText()
{
    return m_hasReader.load() ? FormatTimeCode(m_position.load()) : "00:00:00";
}

std::string CVTXAudioPlayerLite::GetRemainingText()
{
    return m_hasReader.load() ? FormatTimeCode(m_duration.load() - m_position.load()) : "00:00:00";
}

}  // namespace Veltrix
