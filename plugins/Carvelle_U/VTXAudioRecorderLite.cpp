#include "VTXAudioRecorderLite.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>
#include <system_error>

#include <boost/make_shared.hpp>

#include "VTXCarvelle.h"
#include "VTXFileUtils.h"
#include "VTXPathHelpers.h"
#include "VTXRecordHelpers.h"

namespace Veltrix {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kWriterPeriod = std::chrono::milliseconds(100);
// What was recorded is gathered in memory and goes to the file, its header
// and the disk together at each flush: with the writer's period on top,
// within a second.
constexpr auto kSyncPeriod = std::chrono::milliseconds(700);
// Room for more than a flush period, so that flushes, not a full gathering,
// decide when the file is written.
constexpr double kGatherSeconds = 1.2;

constexpr int kTakeShift = 48;
constexpr std::uint64_t kFramesMask = (std::uint64_t(1) << kTakeShift) - 1;

std::uint64_t Pack(std::uint32_t take, std::int64_t frames)
{
    return (std::uint64_t(take & 0xFFFF) << kTakeShift) | (std::uint64_t(frames) & kFramesMask);
}

std::uint32_t TakeOf(std::uint64_t packed)
{
    return std::uint32_t(packed >> kTakeShift);
}

std::int64_t FramesOf(std::uint64_t packed)
{
    return std::int64_t(packed & kFramesMask);
}

bool FolderExists(const std::string& path)
{
    std::string folder = GetDirectoryPart(path);
    if (folder.empty())
        return true;  // a bare name lies in the working folder
    if (folder.size() > 1)
        RemoveTrailingSeparator(folder);
    struct stat st;
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A file that a failed open or first write left without a single byte is no
// recording that any tool opens: it goes.
void RemoveIfEmpty(const std::string& path)
{
    struct stat st;
    if (!path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
        ::unlink(path.c_str());
}

}  // namespace

int ClassifyRecordingError(int systemError, const std::string& path)
{
    if (path.empty())
        return kRecorderUnspecifiedError;
    if (!FolderExists(path))
        return kRecorderDiscDisconnected;
    switch (systemError) {
    case ENOSPC:
    case EDQUOT:
        return kRecorderDiscFull;
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case EIO:
        return kRecorderDiscDisconnected;
    default:
        return kRecorderUnspecifiedError;
    }
}

CVTXAudioRecorderLite::CVTXAudioRecorderLite(double sampleRate, std::int32_t blockSize, FileFactory factory)
    : m_table(CVTXCarvelleEditController::BuildParameters()),
      m_factory(factory ? std::move(factory)
                        : FileFactory([](boost::shared_ptr<CVTXAudioTrackCfg> track, double rate, std::int64_t block) {
                              return boost::make_shared<CVTXSndFileEngine>(std::move(track), rate, block);
                          })),
      m_reports(4096),
      m_sampleRate(sampleRate),
      m_blockSize(blockSize)
{
}

CVTXAudioRecorderLite::~CVTXAudioRecorderLite()
{
    if (m_current.load() != kRecorderStopped || m_requested.load() != kRecorderStopped)
        StopFromControl(false);
    StopWriter();
    CloseFile();
    m_file.reset();
}

boost::shared_ptr<CVTXAudioRecorderLiteCfg> CVTXAudioRecorderLite::GetConfig()
{
    return m_record;
}

int CVTXAudioRecorderLite::ApplyConfigText(bool replace, const std::string& text)
{
    {
        std::lock_guard<std::mutex> lock(m_configMutex);
        if (!m_record || Veltrix::ApplyConfigText(*m_record, replace, text) != 0)
            return 1;
    }
    ApplyState();
    return 0;
}

double CVTXAudioRecorderLite::GetRecordedSeconds() const
{
    return m_sampleRate > 0 ? double(FramesOf(m_recorded.load())) / m_sampleRate : 0.0;
}

// ------------------------------------------------------------ reports

void CVTXAudioRecorderLite::PushReport(std::int32_t id, double value)
{
    // A full queue means nobody drains it; the value is not worth blocking for.
    m_reports.Push(id, value);
}

void CVTXAudioRecorderLite::ReportTransport(int state)
{
    const CVTXPluginParameter& p = m_table.at(kRecorderTransportId);
    PushReport(kRecorderTransportId, ValueToNormalized(state, p.curve, p.minimum, p.maximum));
}

void CVTXAudioRecorderLite::ReportElapsed(std::int64_t frames)
{
    const CVTXPluginParameter& p = m_table.at(kRecorderElapsedId);
    const double seconds = m_sampleRate > 0 ? double(frames) / m_sampleRate : 0.0;
    PushReport(kRecorderElapsedId, ValueToNormalized(seconds, p.curve, p.minimum, p.maximum));
}

// -------------------------------------------------------- audio thread

void CVTXAudioRecorderLite::SetParameter(std::int32_t id, double normalized)
{
    if (id != kRecorderTransportId)
        return;
    const double plain = m_table.at(kRecorderTransportId).ToValue(normalized);
    if (plain == 0.0)
        Stop();
    else if (plain == 1.0)
        Pause();
    else if (plain == 2.0)
        Record();
}

void CVTXAudioRecorderLite::Record()
{
    const int error = m_writingError.load();
    if (error != kRecorderNoError) {
        // Refused for good; the error is told again, as it was classified.
        m_requested.store(kRecorderStopped);
        ReportTransport(kRecorderStopped);
        PushReport(kRecorderWritingErrorId, error);
        return;
    }
    const int current = m_current.load();
    if (current == kRecorderRecording)
        return;
    if (current == kRecorderStopped && m_channelCount.load() < 1) {
        // Nothing to record into: said now, not once the writer finds out.
        m_requested.store(kRecorderStopped);
        ReportTransport(kRecorderStopped);
        PushReport(kRecorderWritingErrorId, kRecorderUnspecifiedError);
        return;
    }
    if (current == kRecorderPaused) {
        m_requested.store(kRecorderRecording);
        ReportTransport(kRecorderRecording);
        return;
    }
    // A new take: it starts where the file is expected to end; the writer
    // corrects that once it has the file open.
    const std::uint32_t take = m_take.load(std::memory_order_relaxed) + 1;
    const std::int64_t start = m_expectedFrames.load();
    m_takeStart.store(Pack(take, start));
    m_takeApplyAsked.store(m_applyAsked.load());
    m_recorded.store(Pack(take, start));
    m_requested.store(kRecorderRecording);
    ReportTransport(kRecorderRecording);
    m_take.store(take, std::memory_order_release);
}

void CVTXAudioRecorderLite::Pause()
{
    if (m_current.load() != kRecorderRecording)
        return;
    m_requested.store(kRecorderPaused);
    ReportTransport(kRecorderPaused);
}

void CVTXAudioRecorderLite::Stop()
{
    if (m_current.load() == kRecorderStopped)
        return;
    m_requested.store(kRecorderStopped);
    ReportTransport(kRecorderStopped);
    m_expectedFrames.store(FramesOf(m_recorded.load()));
    // The writer writes what is queued, then closes the file.
    m_stoppedTake.store(m_take.load(std::memory_order_relaxed), std::memory_order_release);
}

void CVTXAudioRecorderLite::Process(const float* const* channels, int inputChannels, int frames)
{
    if (!m_ready.load(std::memory_order_acquire))
        return;
    int requested = m_requested.load();
    if (m_writingError.load() != kRecorderNoError)
        requested = kRecorderStopped;
    if (requested != kRecorderRecording) {
        m_current.store(requested);
        return;
    }
    m_current.store(kRecorderRecording);
    if (frames <= 0)
        return;

    const int copied = std::max(0, std::min({m_channelCount.load(), kRecorderMaxChannels, channels ? inputChannels : 0}));
    const std::uint32_t take = m_take.load(std::memory_order_relaxed);
    const int blockFrames = std::max<std::int32_t>(m_blockSize, 1);
    bool queued = false;
    // A host block longer than promised goes out in several pool blocks.
    for (int done = 0; done < frames;) {
        const int n = std::min(frames - done, blockFrames);
        std::int32_t index = 0;
        if (!m_freePool.Pop(index)) {
            // The writer is more than the pool behind: the block is lost, and
            // the time does not advance for it. Said once per run of losses.
            m_droppedBlocks.fetch_add(1, std::memory_order_relaxed);
            if (!m_dropping)
                PushReport(kRecorderWritingErrorId, kRecorderUnspecifiedError);
            m_dropping = true;
            done += n;
            continue;
        }
        m_dropping = false;
        Block& block = m_blocks[std::size_t(index)];
        CVTXAudioBus<float>& bus = *block.bus;
        for (int c = 0; c < copied; ++c) {
            float* to = bus.GetChannel(std::size_t(c)).GetData();
            const float* from = channels[c];
            if (from)
                std::memcpy(to, from + done, sizeof(float) * std::size_t(n));
            else
                std::memset(to, 0, sizeof(float) * std::size_t(n));
        }
        bus.SetValidFrames(n);
        block.filled = copied;
        block.take = take;
        m_recorded.fetch_add(std::uint64_t(n));
        // Never full: it has room for every block of the pool.
        m_writeQueue.Push(index);
        queued = true;
        done += n;
    }
    if (queued)
        ReportElapsed(FramesOf(m_recorded.load()));
}

// ------------------------------------------------------- control thread

void CVTXAudioRecorderLite::StopFromControl(bool withError)
{
    m_requested.store(kRecorderStopped);
    ReportTransport(kRecorderStopped);
    if (withError)
        PushReport(kRecorderWritingErrorId, kRecorderUnspecifiedError);
    m_expectedFrames.store(FramesOf(m_recorded.load()));
    m_stoppedTake.store(m_take.load(), std::memory_order_release);
}

void CVTXAudioRecorderLite::StartWriter()
{
    if (m_writer.joinable())
        return;
    m_quit.store(false);
    try {
        m_writer = std::thread(&CVTXAudioRecorderLite::WriterThread, this);
    } catch (const std::system_error&) {
        // Without a writer nothing can be recorded; Record says so.
        m_writingError.store(kRecorderUnspecifiedError);
    }
}

void CVTXAudioRecorderLite::StopWriter()
{
    if (!m_writer.joinable())
        return;
    if (m_writer.get_id() == std::this_thread::get_id())
        return;  // a thread cannot wait for itself
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_quit.store(true);
    }
    m_wake.notify_all();
    m_writer.join();
}

void CVTXAudioRecorderLite::Prepare(bool rebuild)
{
    if (!rebuild)
        return;
    m_ready.store(false, std::memory_order_release);
    StopWriter();
    m_blocks.clear();
    {
        std::lock_guard<std::mutex> lock(m_configMutex);
        if (!m_record) {
            m_record = boost::make_shared<CVTXAudioRecorderLiteCfg>();
            m_record->setDefaults();
        }
    }
    std::size_t count = 2;
    if (m_blockSize > 0 && m_sampleRate > 0 && std::isfinite(m_sampleRate)) {
        const double blocks = kRecorderPoolSeconds / (double(m_blockSize) / m_sampleRate);
        count = std::size_t(std::max(2.0, std::min(blocks, 1.0e7)));
    }
    try {
        m_blocks.resize(count);
        for (Block& block : m_blocks) {
            block.bus = boost::make_shared<CVTXAudioBus<float>>(0, m_sampleRate);
            block.bus->SetChannels(kRecorderMaxChannels, std::max<std::int32_t>(m_blockSize, 1),
                                   std::max<std::int32_t>(m_blockSize, 1));
        }
        m_freePool.Reset(count);
        m_writeQueue.Reset(count);
        for (std::size_t i = 0; i < count; ++i)
            m_freePool.Push(std::int32_t(i));
    } catch (const std::bad_alloc&) {
        // No pool: every block is dropped, and that is reported.
        m_blocks.clear();
        m_freePool.Reset(0);
        m_writeQueue.Reset(0);
    }
    m_recorded.store(Pack(m_take.load(), 0));
    StartWriter();
    m_ready.store(true, std::memory_order_release);
}

void CVTXAudioRecorderLite::Setup(double sampleRate, std::int32_t blockSize)
{
    if (sampleRate != m_sampleRate || blockSize != m_blockSize) {
        if (m_requested.load() != kRecorderStopped || m_current.load() != kRecorderStopped)
            StopFromControl(true);
        // The writer finishes with the old format before it changes.
        StopWriter();
        m_sampleRate = sampleRate;
        m_blockSize = blockSize;
        CloseFile();
        m_file.reset();
        Prepare(true);
    }
    ApplyState();
    WaitForWriter();
}

void CVTXAudioRecorderLite::ApplyState()
{
    m_applyAsked.fetch_add(1);
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_kick.store(true);
    }
    m_wake.notify_one();
}

bool CVTXAudioRecorderLite::WaitForWriter(std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    // What is gathered goes into the file too.
    const std::uint64_t flush = m_flushAsked.fetch_add(1) + 1;
    auto caughtUp = [this, flush] {
        const std::uint32_t take = m_take.load();
        return m_applyDone.load() == m_applyAsked.load() && m_writeQueue.Size() == 0 &&
               (m_flushDone.load() >= flush || !m_writer.joinable()) &&
               m_begunTake.load() == take && (m_stoppedTake.load() != take || m_endedTake.load() == take);
    };
    for (;;) {
        if (caughtUp())
            return true;
        if (!m_writer.joinable() || Clock::now() >= deadline)
            return false;
        {
            std::lock_guard<std::mutex> lock(m_wakeMutex);
            m_kick.store(true);
        }
        m_wake.notify_one();
        std::unique_lock<std::mutex> lock(m_progressMutex);
        m_progress.wait_for(lock, std::chrono::milliseconds(20));
    }
}

// -------------------------------------------------------- writer thread

void CVTXAudioRecorderLite::WriterThread()
{
    for (;;) {
        const bool last = m_quit.load();
        WriterPass(last);
        {
            std::lock_guard<std::mutex> lock(m_progressMutex);
        }
        m_progress.notify_all();
        if (last)
            return;
        // Behind by a period's worth or more (after a stall, or when fed
        // faster than real time): on at once rather than after a sleep.
        if (m_writeQueue.Size() >= BlocksPerPeriod() && !m_failed)
            continue;
        std::unique_lock<std::mutex> lock(m_wakeMutex);
        m_wake.wait_for(lock, kWriterPeriod, [this] { return m_quit.load() || m_kick.exchange(false); });
    }
}

std::size_t CVTXAudioRecorderLite::BlocksPerPeriod() const
{
    const double blocks = std::chrono::duration<double>(kWriterPeriod).count() * m_sampleRate /
                          double(std::max<std::int32_t>(m_blockSize, 1));
    return std::size_t(std::max(1.0, std::min(blocks, 1.0e6)));
}

void CVTXAudioRecorderLite::WriterPass(bool last)
{
    // Read before the queue: every block of a take that these show as
    // stopped or followed is then in the queue.
    const std::uint32_t stopped = m_stoppedTake.load(std::memory_order_acquire);
    const std::uint32_t take = m_take.load(std::memory_order_acquire);
    const std::uint64_t flush = m_flushAsked.load();
    WriteQueued();
    if (flush != m_flushDone.load()) {
        if (m_takeOpen && !m_failed && m_file && m_file->IsOpen() && m_file->FlushWrites() != 0)
            FailWriting(m_file->GetSystemError());
        m_flushDone.store(flush);
    }
    if (m_takeOpen && (stopped == m_writerTake || take != m_writerTake))
        EndTake();
    if (!m_takeOpen && take != m_writerTake) {
        // Started without a block so far: the file is opened (or created) now.
        BeginTake(take);
        if (stopped == take)
            EndTake();
    }

    const std::uint64_t asked = m_applyAsked.load();
    if (asked != m_applyDone.load()) {
        if (m_takeOpen) {
            // Another file only once this recording has stopped.
            m_applyPending = true;
            ReportElapsed(FramesOf(m_recorded.load()));
        } else {
            ApplyOnWriter(true);
        }
        m_applyDone.store(asked);
    }
    if (m_takeOpen)
        SyncIfDue(last);
    if (last && m_takeOpen)
        EndTake();
}

void CVTXAudioRecorderLite::WriteQueued()
{
    // What is there now; blocks that keep coming wait for the next pass.
    for (std::size_t n = m_writeQueue.Size(); n > 0; --n) {
        std::int32_t index = 0;
        if (!m_writeQueue.Pop(index))
            break;
        Block& block = m_blocks[std::size_t(index)];
        if (!m_failed) {
            if (!m_takeOpen || block.take != m_writerTake) {
                if (m_takeOpen)
                    EndTake();
                BeginTake(block.take);
            }
            if (!m_failed)
                WriteBlock(block);
        }
        m_freePool.Push(index);
    }
    if (m_takeOpen && !m_failed)
        SyncIfDue(false);
}

CVTXAudioRecorderLite::RecordCopy CVTXAudioRecorderLite::ReadRecord()
{
    std::lock_guard<std::mutex> lock(m_configMutex);
    if (!m_record)
        return {std::string(), kVTXUnsetLong};
    return {m_record->currentFilePath, m_record->currentChannelsNumber};
}

std::int64_t CVTXAudioRecorderLite::FileFrames() const
{
    if (!m_file || !m_file->IsOpen())
        return 0;
    const std::int64_t frames = m_file->GetFrameCount();
    const double fileRate = double(m_file->GetConfig()->sampleRate);
    if (fileRate <= 0 || fileRate == m_sampleRate)
        return frames;
    return std::llround(double(frames) * m_sampleRate / fileRate);
}

// The length of the named file from its header, read without opening it for
// writing: naming a recording (opening a session) leaves its bytes as they
// are. 0 without a file, -1 for a file that is there but reads as no audio.
std::int64_t CVTXAudioRecorderLite::MeasureFile()
{
    if (!m_file)
        return 0;
    if (m_file->IsOpen())
        return FileFrames();
    if (!FileExists(m_file->GetConfig()->path))
        return 0;
    if (m_file->Open(1, 0, true) != 0)
        return -1;
    const std::int64_t frames = m_file->GetFrameCount();
    const double fileRate = double(m_file->GetConfig()->sampleRate);
    if (fileRate <= 0 || fileRate == m_sampleRate)
        return frames;
    return std::llround(double(frames) * m_sampleRate / fileRate);
}

void CVTXAudioRecorderLite::OpenRecordingFile(const RecordCopy& record, int channelsForNewFile, bool forWriting)
{
    m_openError = 0;
    if (record.path.empty()) {
        // Nothing named: the file object stays as it was.
        if (!m_file)
            return;
    } else if (!m_file || m_file->GetConfig()->path != record.path) {
        CloseFile();
        m_file.reset();
        if (channelsForNewFile < 1 && !FileExists(record.path)) {
            // A file without channels is never created.
            m_openError = EINVAL;
            return;
        }
        boost::shared_ptr<CVTXAudioTrackCfg> track = boost::make_shared<CVTXAudioTrackCfg>();
        track->setDefaults();
        track->path = record.path;
        track->format = "W64 (SoundFoundry WAVE 64)";
        track->subFormat = "Signed 16 bit PCM";
        track->sampleRate = VTXLong(m_sampleRate);
        track->channels = channelsForNewFile;
        m_file = m_factory(track, m_sampleRate, std::max<std::int32_t>(m_blockSize, 1));
        if (!m_file)
            return;
    }
    if (m_file->IsOpen())
        return;
    // A recording already on disk is only read until a recording goes into
    // it: opened for writing, a file cut short would get its header rewritten
    // and an empty or overwritten one a fresh header. One that reads as no
    // audio is never recorded into.
    if (FileExists(m_file->GetConfig()->path)) {
        const std::int64_t frames = MeasureFile();
        if (!forWriting)
            return;
        if (frames < 0) {
            m_openError = EINVAL;
            return;
        }
    }
    if (m_file->Open(3, 0, false) != 0) {
        m_openError = m_file->GetSystemError();
        RemoveIfEmpty(m_file->GetConfig()->path);
        return;
    }
    // Held from here until it is closed with its final header, also when no
    // take comes: a new file gets that header only as the recorder lets it go,
    // and its hash must wait for it.
    if (m_holdFd < 0)
        m_holdFd = HoldWrittenFile(m_file->GetConfig()->path);
    // Always appended to: a stopped and restarted recording, or a reopened
    // session, continues the same file.
    m_file->SeekToEnd();
    m_file->SetSampleRate(m_sampleRate, true);
    // One write per flush to the disk instead of one per block, each followed
    // by the header: the file on the disk is whole at every moment. A file
    // that is converted is written block by block.
    m_file->SetWriteGathering(std::int64_t(m_sampleRate * kGatherSeconds));
    // Full scale is the most a 16-bit sample can hold: louder input is clipped
    // (as it is converted) instead of wrapping to the opposite sign.
    m_file->SetWriteClipping(true);
}

void CVTXAudioRecorderLite::BeginTake(std::uint32_t take)
{
    m_writerTake = take;
    m_takeOpen = true;
    m_begunTake.store(take);
    m_unsynced = false;
    m_lastSync = Clock::now();
    // A state applied before Record names the file; one applied since waits
    // for the next recording.
    if (take == m_take.load()) {
        const std::uint64_t before = m_takeApplyAsked.load();
        if (m_applyDone.load() < before) {
            ApplyOnWriter(false);
            m_applyDone.store(before);
        }
    }
    OpenRecordingFile(m_applied, m_channelCount.load(), true);
    m_noFile = !m_file;
    if (!m_file || !m_file->IsOpen())
        return;
    // Held until the take's end has closed the file with its final header:
    // the hash of the recording waits for that.
    if (m_holdFd < 0)
        m_holdFd = HoldWrittenFile(m_file->GetConfig()->path);

    // The audio thread counted from where it expected the file to end; when
    // the file says otherwise, the count moves by the difference, but only
    // while it still counts this take.
    const std::int64_t actual = FileFrames();
    const std::uint64_t start = m_takeStart.load();
    if (TakeOf(start) != (take & 0xFFFF))
        return;
    const std::int64_t delta = actual - FramesOf(start);
    if (delta == 0)
        return;
    std::uint64_t counted = m_recorded.load();
    while (TakeOf(counted) == (take & 0xFFFF)) {
        const std::uint64_t corrected = Pack(take, FramesOf(counted) + delta);
        if (m_recorded.compare_exchange_weak(counted, corrected)) {
            ReportElapsed(FramesOf(corrected));
            break;
        }
    }
}

void CVTXAudioRecorderLite::EndTake()
{
    if (m_file && m_file->IsOpen()) {
        if (!m_failed)
            SyncIfDue(true);
        const std::int64_t end = FileFrames();
        if (!m_failed && m_take.load() == m_writerTake)
            m_expectedFrames.store(end);
        CloseFile();
    }
    ReleaseWrittenFile(m_holdFd);
    m_takeOpen = false;
    if (m_applyPending) {
        m_applyPending = false;
        ApplyOnWriter(true);
    }
    // Last: a waiting WaitForWriter sees the file named meanwhile opened too.
    m_endedTake.store(m_writerTake);
}

void CVTXAudioRecorderLite::ApplyOnWriter(bool report)
{
    const RecordCopy record = ReadRecord();
    m_applied = record;
    const bool counted = record.channels >= 0 && record.channels <= kRecorderMaxChannels;
    const int previous = m_file ? int(m_file->GetConfig()->channels) : kRecorderMaxChannels;
    const int channels = counted ? int(record.channels) : previous;
    m_channelCount.store(channels);
    OpenRecordingFile(record, channels, false);
    const std::int64_t measured = MeasureFile();
    if (!counted && m_file && measured >= 0)
        m_channelCount.store(int(m_file->GetConfig()->channels));

    const std::int64_t frames = std::max<std::int64_t>(measured, 0);
    m_expectedFrames.store(frames);
    // Outside a recording the count shows the file's length.
    std::uint64_t current = m_recorded.load();
    const std::uint32_t take = m_take.load();
    if (take == m_writerTake && !m_takeOpen)
        m_recorded.compare_exchange_strong(current, Pack(take, frames));
    if (report)
        ReportElapsed(frames);
}

void CVTXAudioRecorderLite::WriteBlock(Block& block)
{
    if (!m_file || !m_file->IsOpen()) {
        FailWriting(m_noFile ? 0 : m_openError);
        return;
    }
    CVTXAudioBus<float>& bus = *block.bus;
    const int frames = std::max<VTXLong>(bus.GetValidFrames(), 0);
    const int channels = std::min<int>(int(m_file->GetConfig()->channels), int(bus.GetChannelCount()));
    for (int c = block.filled; c < channels; ++c)
        std::memset(bus.GetChannel(std::size_t(c)).GetData(), 0, sizeof(float) * std::size_t(frames));
    if (m_file->Write(bus) != 0) {
        FailWriting(m_file->GetSystemError());
        return;
    }
    m_unsynced = true;
}

void CVTXAudioRecorderLite::SyncIfDue(bool now)
{
    if (!m_unsynced || !m_file || !m_file->IsOpen())
        return;
    const Clock::time_point t = Clock::now();
    if (!now && t - m_lastSync < kSyncPeriod)
        return;
    m_lastSync = t;
    m_unsynced = false;
    if (m_file->Sync() != 0) {
        FailWriting(m_file->GetSystemError());
        return;
    }
    // Writes into a file whose folder was taken away still succeed, and are
    // lost on close.
    if (!m_file->IsReachable())
        FailWriting(ENOENT);
}

void CVTXAudioRecorderLite::FailWriting(int systemError)
{
    const std::string path = m_file ? m_file->GetConfig()->path : std::string();
    HandleWriteError(m_noFile || path.empty() ? kRecorderUnspecifiedError : ClassifyRecordingError(systemError, path));
    m_failed = true;
    // What was written stays readable; the rest of this recording is lost.
    CloseFile();
    m_takeOpen = false;
    m_endedTake.store(m_writerTake);
}

bool CVTXAudioRecorderLite::HandleWriteError(int code)
{
    m_writingError.store(code);
    m_requested.store(kRecorderStopped);
    ReportTransport(kRecorderStopped);
    PushReport(kRecorderWritingErrorId, code);
    return true;
}

void CVTXAudioRecorderLite::CloseFile()
{
    if (m_file && m_file->IsOpen()) {
        m_file->Close();
        RemoveIfEmpty(m_file->GetConfig()->path);
    }
    ReleaseWrittenFile(m_holdFd);
}

}  // namespace Veltrix
