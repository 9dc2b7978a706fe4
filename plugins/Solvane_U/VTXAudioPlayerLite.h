#pragma once

// The track player's engine. A reader thread fills pooled blocks from the
// track's file, keeps them as read-ahead and passes them through the tempo
// stage into a short queue of ready blocks; the audio thread plays those with
// a fade-in after each start or jump, measures the channel peaks and moves
// the play position. What the host must learn goes into a report
// queue that the processor empties into its output parameter changes.
//
// The audio thread never opens or closes files, allocates, or waits for the
// reader thread: starting, stopping, the end of the file and seeks are handed
// to the reader thread as commands, and blocks read before such a command are
// dropped instead of played.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <semaphore.h>

#include <boost/lockfree/spsc_queue.hpp>
#include <boost/shared_ptr.hpp>

#include "PlayingRecording/VTXAudioPlayerCfg.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "VTXAudioFile.h"
#include "VTXPlayerBlocks.h"
#include "VTXPluginController.h"
#include "VTXReportQueue.h"
#include "VTXSoundTouchEngine.h"

namespace Veltrix {

class IVTXAudioPlayerLite {
public:
    virtual ~IVTXAudioPlayerLite() = default;
    virtual void Process(float** channels, std::int32_t frames, std::int32_t channelCount) = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    virtual std::string GetDurationText() = 0;
    virtual std::string GetElapsedText() = 0;
    virtual std::string GetRemainingText() = 0;
    virtual boost::shared_ptr<CVTXAudioPlayerLiteCfg> GetConfig() = 0;
};

// "%02d:%02d:%02d" of whole hours (not limited), minutes and seconds.
std::string FormatTimeCode(double seconds);

class CVTXAudioPlayerLite : public IVTXAudioPlayerLite {
public:
    static constexpr int kFadeLength = 43200;
    static constexpr int kChannels = 8;
    // Offline rendering adds a pool's worth of read-ahead each time it is
    // switched on, up to this many pools in all.
    static constexpr int kMostPools = 8;

    CVTXAudioPlayerLite(double sampleRate, std::int32_t blockLength);
    ~CVTXAudioPlayerLite() override;
    CVTXAudioPlayerLite(const CVTXAudioPlayerLite&) = delete;
    CVTXAudioPlayerLite& operator=(const CVTXAudioPlayerLite&) = delete;

    // Audio thread.
    void Process(float** channels, std::int32_t frames, std::int32_t channelCount) override;
    void Play() override;
    void Pause() override;
    void Stop() override;
    void SetParameter(std::int32_t id, double normalized);

    // Control thread.
    std::string GetDurationText() override;
    std::string GetElapsedText() override;
    std::string GetRemainingText() override;
    boost::shared_ptr<CVTXAudioPlayerLiteCfg> GetConfig() override { return m_config; }
    void Setup(double sampleRate, std::int32_t blockLength);
    void Prepare();
    void ApplyState();

    // Thread on which messages arrive.
    void LoadTrack();
    void SetOfflineRender(bool on, double stopPoint);
    void SetTempoBypass(bool on) { m_tempoBypass.store(on); }

    CVTXReportQueue& GetReports() { return m_reports; }

    // The reader for a track: an MP3 reader, a sound-file reader or a
    // multi-mono set, opened for reading; null when it cannot be opened.
    static boost::shared_ptr<IVTXAudioFile> OpenTrackReader(const boost::shared_ptr<CVTXAudioTrackCfg>& track,
                                                            double sampleRate, std::int64_t blockLength, int mode);
    // Five seconds of blocks.
    static std::size_t PoolSize(double sampleRate, std::int32_t blockLength);
    // Entry i is 1.4^(i/1440 - 30) in single precision; the last is 1.0.
    static const std::vector<double>& FadeTable();

    // What the tests look at.
    double GetSampleRate() const { return m_sampleRate; }
    std::int32_t GetBlockLength() const { return m_blockLength; }
    int GetRequestedState() const { return m_requestedState.load(); }
    int GetCurrentState() const { return m_currentState.load(); }
    double GetPosition() const { return m_position.load(); }
    int GetFadeIndex() const { return m_fadeIndex; }
    double GetOutputGain() const { return m_outputGain; }
    bool HasReader() const { return m_hasReader.load(); }
    int GetFileChannels() const { return m_fileChannels.load(); }
    bool IsPrepared() const { return m_prepared.load(); }
    bool IsReaderRunning() const { return m_run.load(); }
    bool IsOfflineRender() const { return m_offlineRender.load(); }
    double GetStopPoint() const { return m_stopPoint.load(); }
    bool IsTempoBypassed() const { return m_tempoBypass.load(); }
    std::size_t GetPoolBlocks() const { return m_blockCount.load(); }
    std::size_t ReadyBlocks() const { return m_queues ? m_queues->ReadyCount() : 0; }
    CVTXSoundTouchEngine* GetTempoStage() const { return m_tempo.get(); }
    const VTXParameterTable& GetParameterTable() const { return m_parameters; }

private:
    enum class CommandKind { Start, Stop, Seek };
    struct Command {
        CommandKind kind = CommandKind::Stop;
        bool reopen = false;
        double seconds = 0;
        std::uint64_t epoch = 0;
    };

    void PushReport(std::int32_t id, double value) { m_reports.Push(id, value); }
    void ReportDuration();
    void ReportTimes();
    void ReportTransport();
    double Normalized(std::int32_t id, double plain) const;
    void SendCommand(const Command& command);
    void StartWorker(bool reopen);
    void StopWorker();
    void StartReaderThread();
    void EndReaderThread();
    void ReaderThread();
    void ReleaseBlocks();

    // The reader thread's blocks: to fill, read ahead (in file order), and the
    // one the tempo stage is filling.
    struct ReadAhead {
        std::deque<CVTXPlayerBlock*> toFill;
        std::deque<CVTXPlayerBlock*> read;
        CVTXPlayerBlock* stretching = nullptr;
        VTXLong stretched = 0;
        bool fed = false;
        float speedChange = 0.0f;
        std::uint64_t epoch = 0;
        // Ready blocks to keep queued: a twentieth of a second of the time the
        // host takes to play them, so a host running ahead of real time gets more.
        std::size_t readyTarget = 1;
        std::uint64_t pushed = 0;
        std::uint64_t pushedBefore = 0;
        std::size_t readyBefore = 0;
        std::chrono::steady_clock::time_point measuredAt;
        double blocksPerSecond = 0.0;
    };
    void PushReady(ReadAhead& ahead, CVTXPlayerBlock* block);
    // How fast playback takes the ready blocks, and the target that follows from it.
    void MeasurePlayback(ReadAhead& ahead);
    // What was read is not played: back to the blocks to fill, the tempo stage cleared.
    void DropReadAhead(ReadAhead& ahead);
    // Tops the ready queue up from the read-ahead: through the tempo stage,
    // or as read when it is left out.
    void Forward(ReadAhead& ahead);
    void Stretch(ReadAhead& ahead);
    void FinishStretched(ReadAhead& ahead);
    bool PlaysAsRead() const { return m_offlineRender.load() || m_tempoBypass.load(); }

    double m_sampleRate;
    std::int32_t m_blockLength;
    boost::shared_ptr<CVTXAudioPlayerLiteCfg> m_config;
    VTXParameterTable m_parameters;

    // The reader is replaced by LoadTrack and used by the reader thread, each
    // under the mutex; the audio thread never touches it.
    std::mutex m_readerMutex;
    boost::shared_ptr<IVTXAudioFile> m_reader;
    std::atomic<bool> m_hasReader{false};
    std::atomic<double> m_duration{0.0};
    std::atomic<int> m_fileChannels{0};
    std::atomic<int> m_loadWaiting{0};

    std::vector<std::unique_ptr<CVTXPlayerBlock>> m_blocks;  // every block there is
    std::atomic<std::size_t> m_blockCount{0};
    std::size_t m_poolSize = 0;
    std::unique_ptr<CVTXPlayerQueues> m_queues;
    // Ready blocks the reader thread keeps queued at least outside offline
    // rendering: a new speed is heard after these.
    std::size_t m_readyAhead = 1;
    boost::shared_ptr<CVTXSoundTouchEngine> m_tempo;
    // Percent, from "Speed"; the reader thread hands it to the tempo stage.
    std::atomic<float> m_speedChange{0.0f};
    CVTXReportQueue m_reports;

    std::unique_ptr<boost::lockfree::spsc_queue<Command>> m_commands;
    std::atomic<int> m_poolRequests{0};
    std::thread m_thread;
    std::atomic<bool> m_quit{false};
    // Wakes the reader thread early: a command, more read-ahead, its end.
    // Posted from any thread (the audio thread's commands among them)
    // without a lock.
    sem_t m_wake;

    std::atomic<int> m_requestedState{0};
    std::atomic<int> m_currentState{0};
    std::atomic<bool> m_prepared{false};
    std::atomic<bool> m_run{false};
    std::atomic<double> m_position{0.0};
    double m_outputGain = 0.0;
    double m_peaks[kChannels] = {};
    std::atomic<bool> m_offlineRender{false};
    std::atomic<double> m_stopPoint{0.0};
    std::atomic<bool> m_tempoBypass{false};
    int m_fadeIndex = 0;
};

}  // namespace Veltrix
