#pragma once

// The track recorder's engine: the audio thread hands each input block to a
// writer thread through a pool of blocks reserved in advance, and the writer
// appends it to one W64 file. The engine keeps the transport state, the
// recorded time and a write-error code and reports them as output values.
//
// Threads: the audio thread runs Process, SetParameter, Record, Pause and
// Stop, which only switch atomic states and move block numbers through
// lock-free rings. The writer thread does every file operation: it opens or
// creates the file, writes, flushes it to the disk at least once a second,
// closes it, and classifies failures. The control thread builds and tears
// down (construction, Prepare, Setup, destruction) and starts and joins the
// writer. ApplyState may come from any thread; it only asks the writer.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "PlayingRecording/VTXAudioRecorderCfg.h"
#include "VTXAudioBus.h"
#include "VTXBlockRing.h"
#include "VTXPluginController.h"
#include "VTXReportQueue.h"
#include "VTXSndFileEngine.h"

namespace Veltrix {

enum : int { kRecorderStopped = 0, kRecorderPaused = 1, kRecorderRecording = 2 };

// Values of "Writing Error".
enum : int {
    kRecorderNoError = 0,
    kRecorderDiscFull = 1,
    kRecorderDiscDisconnected = 2,
    kRecorderUnspecifiedError = 3,
};

enum : std::int32_t {
    kRecorderTransportId = 0,
    kRecorderElapsedId = 1,
    kRecorderRemainingId = 2,
    kRecorderWritingErrorId = 3,
    kRecorderFirstMeterId = 4,
};

constexpr int kRecorderMaxChannels = 8;
constexpr double kRecorderPoolSeconds = 10.0;

// The "Writing Error" code of a failed open, write or flush of the file at
// `path`: its folder gone, or the device gone (ENOENT, ENODEV, ENXIO, EIO),
// is "Disc Disconnected"; no space (ENOSPC, EDQUOT) is "Disc Full"; anything
// else, an empty path included, is "Unspecified Error".
int ClassifyRecordingError(int systemError, const std::string& path);

class IVTXAudioRecorderLite {
public:
    virtual ~IVTXAudioRecorderLite() = default;
    // `inputChannels` is the number of pointers in `channels`.
    virtual void Process(const float* const* channels, int inputChannels, int frames) = 0;
    virtual void Record() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    virtual boost::shared_ptr<CVTXAudioRecorderLiteCfg> GetConfig() = 0;
};

class CVTXAudioRecorderLite : public IVTXAudioRecorderLite {
public:
    // Makes the recording file object; tests hand in doubles.
    using FileFactory = std::function<boost::shared_ptr<CVTXSndFileEngine>(
        boost::shared_ptr<CVTXAudioTrackCfg> track, double engineRate, std::int64_t blockSize)>;

    CVTXAudioRecorderLite(double sampleRate, std::int32_t blockSize, FileFactory factory = FileFactory());
    ~CVTXAudioRecorderLite() override;
    CVTXAudioRecorderLite(const CVTXAudioRecorderLite&) = delete;
    CVTXAudioRecorderLite& operator=(const CVTXAudioRecorderLite&) = delete;

    // ---- audio thread
    void Process(const float* const* channels, int inputChannels, int frames) override;
    void Record() override;
    void Pause() override;
    void Stop() override;
    // Parameter 0 only: plain 0 stops, 1 pauses, 2 records, anything else
    // does nothing.
    void SetParameter(std::int32_t id, double normalized);

    // ---- control thread (never while Process runs)
    // With the flag set: lets the writer finish what is queued and close the
    // file, rebuilds the block pool for the current format and starts the
    // writer again.
    void Prepare(bool rebuild);
    // A new rate or block size rebuilds the pool and drops the file object;
    // during a recording that stops it with "Unspecified Error", as the
    // recording cannot go on in the old format. Then, as ApplyState, and waits
    // for the writer.
    void Setup(double sampleRate, std::int32_t blockSize);
    // Waits until the writer has done everything asked of it so far (state
    // applied, queued blocks written into the file, a stopped recording's
    // file closed).
    bool WaitForWriter(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

    // ---- any thread
    // The record's channel count and file take effect on the writer: it opens
    // (or creates) the file the record names and reports the time recorded in
    // it. During a recording a new file waits until the recording stops.
    void ApplyState();
    // A configuration text for the record (a set replaces it, an update
    // takes the keys given), then ApplyState. 1 when the text did not load.
    int ApplyConfigText(bool replace, const std::string& text);
    boost::shared_ptr<CVTXAudioRecorderLiteCfg> GetConfig() override;
    // Held by whoever reads or writes the record.
    std::mutex& GetConfigLock() { return m_configMutex; }
    CVTXReportQueue& GetReports() { return m_reports; }

    // ---- observers
    int GetCurrentState() const { return m_current.load(); }
    int GetRequestedState() const { return m_requested.load(); }
    int GetWritingError() const { return m_writingError.load(); }
    int GetChannelCount() const { return m_channelCount.load(); }
    double GetRecordedSeconds() const;
    std::size_t GetPoolSize() const { return m_blocks.size(); }
    // Blocks the audio thread can still fill before it has to drop.
    std::size_t GetFreeBlocks() const { return m_freePool.Size(); }
    // Input blocks lost because the pool was empty.
    std::uint64_t GetDroppedBlocks() const { return m_droppedBlocks.load(); }
    double GetSampleRate() const { return m_sampleRate; }
    std::int32_t GetBlockSize() const { return m_blockSize; }

private:
    struct Block {
        boost::shared_ptr<CVTXAudioBus<float>> bus;
        std::uint32_t take = 0;  // the recording it belongs to
        int filled = 0;          // channels copied from the input
    };
    struct RecordCopy {
        std::string path;
        VTXLong channels;
    };

    // Audio thread.
    void PushReport(std::int32_t id, double value);
    void ReportTransport(int state);
    void ReportElapsed(std::int64_t frames);

    // Control thread.
    void StartWriter();
    // Lets the writer finish (a last pass over the queue) and joins it.
    void StopWriter();
    // Ends a recording while the audio thread is idle: at a format change
    // (with an error report) and at destruction.
    void StopFromControl(bool withError);

    // Writer thread.
    void WriterThread();
    void WriterPass(bool last);
    std::size_t BlocksPerPeriod() const;
    void WriteQueued();
    void BeginTake(std::uint32_t take);
    void EndTake();
    void ApplyOnWriter(bool report);
    RecordCopy ReadRecord();
    void OpenRecordingFile(const RecordCopy& record, int channelsForNewFile, bool forWriting);
    std::int64_t FileFrames() const;
    std::int64_t MeasureFile();
    void WriteBlock(Block& block);
    void SyncIfDue(bool now);
    void FailWriting(int systemError);
    bool HandleWriteError(int code);
    void CloseFile();

    const VTXParameterTable m_table;
    const FileFactory m_factory;
    CVTXReportQueue m_reports;

    // Set by the control thread while neither the audio thread nor the writer runs.
    double m_sampleRate;
    std::int32_t m_blockSize;
    std::vector<Block> m_blocks;
    std::atomic<bool> m_ready{false};

    // Block numbers: free ones from the writer to the audio thread, filled
    // ones back, first in first out.
    CVTXBlockRing m_freePool;
    CVTXBlockRing m_writeQueue;

    std::mutex m_configMutex;
    boost::shared_ptr<CVTXAudioRecorderLiteCfg> m_record;

    // Transport. Recordings ("takes") are numbered; the audio thread starts
    // take m_take on Record out of stopped and ends it with m_stoppedTake.
    std::atomic<int> m_requested{kRecorderStopped};
    std::atomic<int> m_current{kRecorderStopped};
    std::atomic<int> m_writingError{kRecorderNoError};
    std::atomic<std::uint32_t> m_take{0};
    std::atomic<std::uint32_t> m_stoppedTake{0};
    // Recorded frames at the engine rate, packed with the take they count:
    // the take in the top 16 bits, the frames below.
    std::atomic<std::uint64_t> m_recorded{0};
    // Where the take started, as the audio thread assumed it; same packing.
    std::atomic<std::uint64_t> m_takeStart{0};
    // The state requests asked before the latest take started: they name its file.
    std::atomic<std::uint64_t> m_takeApplyAsked{0};
    // The file's length once everything queued is written, as far as known:
    // where the next recording starts.
    std::atomic<std::int64_t> m_expectedFrames{0};
    std::atomic<int> m_channelCount{kRecorderMaxChannels};
    std::atomic<std::uint64_t> m_droppedBlocks{0};
    bool m_dropping = false;  // audio thread: the previous block was dropped

    // Writer thread and its wake-ups.
    std::thread m_writer;
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_kick{false};
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    std::mutex m_progressMutex;
    std::condition_variable m_progress;
    std::atomic<std::uint64_t> m_applyAsked{0};
    std::atomic<std::uint64_t> m_applyDone{0};
    // WaitForWriter's requests to hand what is gathered to the file.
    std::atomic<std::uint64_t> m_flushAsked{0};
    std::atomic<std::uint64_t> m_flushDone{0};
    std::atomic<std::uint32_t> m_begunTake{0};
    std::atomic<std::uint32_t> m_endedTake{0};

    // Owned by the writer thread (and by the control thread while it is joined).
    boost::shared_ptr<CVTXSndFileEngine> m_file;
    int m_holdFd = -1;  // holds the file open for writing (HoldWrittenFile)
    std::uint32_t m_writerTake = 0;
    bool m_takeOpen = false;
    bool m_applyPending = false;
    RecordCopy m_applied{std::string(), kVTXUnsetLong};  // the record as last applied
    bool m_failed = false;
    bool m_noFile = false;  // the take has no file to write to
    int m_openError = 0;
    bool m_unsynced = false;
    std::chrono::steady_clock::time_point m_lastSync;
};

}  // namespace Veltrix
