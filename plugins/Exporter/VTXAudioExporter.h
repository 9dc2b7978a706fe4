#pragma once

// The export engine: turns the blocks of its chain slot into export files,
// one file with all channels or one file per channel.
//
// Live mode (the main program while a hearing is recorded): the audio thread
// only copies each block into a pooled bus and queues it; the writer thread
// opens, writes, closes and deletes the files. The audio thread never opens,
// closes, joins, allocates or waits.
// Hand-over: the message side (job and end messages, set-up, state) never
// changes what an audio call may be reading. The audio thread reads the pool,
// its rings, the block size and the mode only from one published run
// (CVTXRtSnapshot): a run is built whole before it is published, is not
// changed while published, and is freed on the message side once no audio
// call can still see it. Everything else the two sides share is an atomic flag.
// Offline mode (a closed session rendered by the exporter program): each block
// is written straight from the host's buffers in the render call; the first
// failed write ends the export, reports why and deletes the files.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "PlayingRecording/VTXAudioExporterCfg.h"
#include "VTXRtSnapshot.h"
#include "VTXAudioBus.h"
#include "VTXAudioFile.h"
#include "VTXPluginController.h"
#include "VTXReportQueue.h"

namespace Veltrix {

class CVTXAudioMarkersCfg;

enum : std::int32_t {
    kExporterProcessingId = 0,
    kExporterFinishDoneId = 1,
    kExporterMetaProcessingDoneId = 2,
    kExporterCancelProcessingId = 3,
    kExporterWritingErrorId = 4,
};

// "Writing Error" values.
enum : int { kExportNoError = 0, kExportDiscFull = 1, kExportDiscDisconnected = 2, kExportUnspecifiedError = 3 };

// "Year" of the end-of-export message that asks for tags.
constexpr VTXLong kExportWriteTagsCode = 1970;

class CVTXAudioExporter {
public:
    CVTXAudioExporter(double sampleRate, int blockSize);
    ~CVTXAudioExporter();
    CVTXAudioExporter(const CVTXAudioExporter&) = delete;
    CVTXAudioExporter& operator=(const CVTXAudioExporter&) = delete;

    // The five parameters; the controller publishes the same table.
    static VTXParameterTable BuildParameters();

    const boost::shared_ptr<CVTXAudioExporterCfg>& GetCfg() const { return m_cfg; }
    // The same, under the name every own engine gives its state record.
    const boost::shared_ptr<CVTXAudioExporterCfg>& GetConfig() const { return m_cfg; }

    // Off the audio thread, before the job record changes (a message or a
    // state): the live writer drains what was queued into its files and
    // stops, so nothing reads the record meanwhile; the files stay open.
    // "Processing" stays as it is: blocks the audio thread queues meanwhile
    // go to the next arming.
    void Quiesce();
    // After a new job was loaded: live or offline from "LiveMode"; the offline
    // buses; offline, the tags of files that exist already. Live: the run is
    // armed again (a new pool only when its shape changed). A job naming the
    // files that are open (same paths, channels and quality) goes on writing
    // them: every reopening of an MP3 starts a new stream, and each stream
    // adds its encoder delay and padding to the audio. Other files are closed;
    // while "Processing" is on, the new ones are opened and appended to.
    void Prepare();
    // Set-up thread: a new rate or block size ends a live run; the next start
    // opens the files again.
    void SetProcessing(double sampleRate, int blockSize);
    // Audio thread: one changed parameter, normalised.
    void SetParameter(std::int32_t id, double value);
    // Message thread: ends the export; code 1970 merges the markers (when
    // there are any) into the job and writes the tags. Waits for a live
    // writer a bounded time; false when it did not finish in it.
    bool FinishFiles(VTXLong code, const CVTXAudioMarkersCfg* markers);
    // Audio thread: one block; the output buffers are not touched.
    void Process(float* const* inputs, float* const* outputs, int inputChannels, int samples);

    void QueueOutputParameter(std::int32_t id, double value);
    CVTXReportQueue& GetReports() { return m_reports; }
    // Free bytes of the volume of the first output path's folder; 0 without one.
    double FreeBytes() const;

    // Output files (the writer thread's in live mode, the render thread's offline).
    int OpenFiles();
    void MakePathsUnique();
    static std::string FormatNameForExtension(const std::string& path);
    void WriteTags(bool report);

    // A file that refused a block twice is left alone this long.
    static constexpr int kRefusedFilePauseMs = 1000;

    bool IsLive() const { return m_live.load(); }
    double GetParameter(std::int32_t id) const;
    // Buses in the live pool: the whole blocks of five seconds.
    std::size_t PoolSize() const;
    // Live blocks lost for want of a free bus since the engine was made.
    std::uint64_t DroppedBlocks() const { return m_droppedBlocks.load(); }
    // The bounded wait of FinishFiles and of a job or set-up change.
    void SetFinishTimeoutMs(int ms) { m_finishTimeoutMs = ms; }

private:
    struct SBlock;
    class CRing;
    struct SRun;

    void Start();
    void Stop();
    void Cancel();
    void CloseFiles();
    void DeleteFiles();
    int ClassifyWriteFailure(const IVTXAudioFile* file) const;

    // Hand-over: the audio thread reads nothing of the engine's format or files
    // from the return on (null run published).
    void Disarm();
    void PublishOffline();

    // Live mode.
    void ArmLive();
    void StartWriter();
    void StopWriter();
    void ParkWriter();
    // A writer that is not parked (message side).
    bool WriterRunning();
    bool FinishLiveRun(int timeoutMs, bool stopAccepting = true);
    // Message side, with the writer parked (or gone): what was queued into
    // the run goes to the open files, which are then closed.
    void CloseParkedFiles();
    // Whether the open files are those the job names now.
    bool FilesMatchJob() const;
    void WriterLoop();
    void TakeFilled();
    // Writes the pending blocks in order, each to every file that is not
    // resting after a refusal. Always true.
    bool WritePending(bool lastPass);
    void ReleaseBlock(SBlock* block);
    // Hands gathered frames to the files and brings their headers up to date
    // when the last time was a second or more ago (or always with `now`): a
    // killed export leaves files that open with what was written up to then.
    // The writer in live mode, the render's calls offline. The first file that
    // failed (or went out of reach), or null.
    IVTXAudioFile* FlushFiles(bool now);
    // A render's write failed: told, the run ended, the files deleted.
    void FailOffline(const IVTXAudioFile* file);
    void EndRun(bool keepFiles);
    // The writer before it parks: everything queued written, the files kept open.
    void DrainRun();
    void OpenRequestedFiles();

    boost::shared_ptr<CVTXAudioExporterCfg> m_cfg;
    VTXParameterTable m_parameters;
    std::map<int, boost::shared_ptr<IVTXAudioFile>> m_files;
    double m_sampleRate;
    int m_blockSize;
    VTXLong m_fileChannels = 1;
    std::atomic<bool> m_filesOpen{false};
    bool m_offlineRunning = false;
    std::atomic<bool> m_live{true};
    std::atomic<bool> m_accepting{false};
    CVTXReportQueue m_reports;

    // Offline: one bus per output path, pointed at the host's buffers.
    std::vector<std::unique_ptr<CVTXAudioBus<float>>> m_offlineBuses;
    std::vector<float> m_silence;

    // What the audio thread reads, and the message side's and the writer's
    // own reference to the live run (changed only with the writer stopped).
    CVTXRtSnapshot<SRun> m_published;
    std::shared_ptr<const SRun> m_run;

    // Live: the writer.
    int m_busChannels = 0;
    int m_pathCount = 0;
    std::deque<SBlock*> m_pending;                  // writer thread only
    std::vector<std::unique_ptr<CVTXAudioBus<float>>> m_views;  // writer: one channel of a block per file
    std::thread m_writer;
    std::mutex m_writerMutex;
    std::condition_variable m_writerWake;
    std::condition_variable m_runEnded;
    std::atomic<bool> m_writerQuit{false};
    bool m_parkRequest = false;  // under m_writerMutex
    bool m_parked = false;       // under m_writerMutex
    std::uint64_t m_unparks = 0; // under m_writerMutex
    std::atomic<bool> m_openRequest{false};
    std::atomic<bool> m_finishRequest{false};
    std::atomic<bool> m_cancelRequest{false};
    std::atomic<std::uint64_t> m_finishRequests{0};  // waited-for finishes asked
    std::atomic<std::uint64_t> m_finishesServed{0};  // ... and carried out
    bool m_dropping = false;                         // audio thread only
    std::atomic<std::uint64_t> m_droppedBlocks{0};
    // Writer thread, per run and file: reported once; when it may be tried
    // again after refusing a block.
    std::vector<bool> m_fileReported;
    std::vector<std::chrono::steady_clock::time_point> m_fileRetryAt;
    // What the open files were opened for (the writer sets it, the message
    // side reads it with the writer parked).
    std::vector<std::string> m_openedPaths;
    VTXLong m_openedChannels = 0;
    VTXLong m_openedQuality = 0;
    int m_finishTimeoutMs = 10000;
    std::chrono::steady_clock::time_point m_lastFlush;
};

}  // namespace Veltrix
