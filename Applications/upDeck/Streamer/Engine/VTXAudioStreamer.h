#pragma once

// The streaming plug-in's engine: live audio of four channels as an Ogg Opus
// stream, kept in a local file and uploaded over a secure websocket to the
// speech-to-text service, after a transcription project was created over
// HTTPS; a second websocket brings the live transcription back.
//
// Threads: the creating thread (it must run a Qt event loop) owns the REST
// requests, the timers and the delayed close; the audio thread only queues
// (blocks, parameter changes, fixed diagnostics lines); the encoder thread
// encodes, writes the stream file, uploads, resumes and sends the keep-alive
// silence; each websocket reports on its own thread.

#include <QAbstractSocket>
#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "PlayingRecording/VTXAudioStreamerCfg.h"
#include "VTXAudioBus.h"
#include "VTXOpusEncoder.h"
#include "VTXPluginController.h"
#include "VTXSecureWebSocket.h"
#include "VTXStreamerReports.h"

class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QTimer;
class QUrl;

namespace Veltrix {

// The streaming plug-in's five parameters; the controller publishes the same.
VTXParameterTable BuildStreamerParameters();

// True when the machine setting "UseOldWebsocket" is 1.
bool ReadUseOldWebsocket();

// "ServerPort" read as a decimal number after leading blanks, up to the first
// other character; 0 when there is none or it is not a port (1 to 65535).
int ParseServerPort(const std::string& text);
// The "Message" texts of the service's "Errors" array, in order.
std::vector<std::string> ParseServiceErrors(const QByteArray& body);
// wss or https URL into host, port text and request target (path and query,
// fully encoded). A URL without a port gets the scheme's default. False when
// the host is empty.
bool SplitUrl(const QUrl& url, std::string& host, std::string& port, std::string& target);

// The service's file status on the upload socket.
struct SUploadStatus {
    bool valid = false;
    bool hasBufferSize = false;  // a "BufferSize" was given, usable or not
    std::uint64_t offset = 0;  // "CurrentFileOffset": stream bytes the service holds
    std::int32_t bufferSize = 0;
};
// Valid only with a "BufferSize" from kMinUploadBufferSize to kMaxUploadBufferSize.
SUploadStatus ParseUploadStatus(const QString& text);
constexpr std::int32_t kMinUploadBufferSize = 1035;
constexpr std::int32_t kMaxUploadBufferSize = 1 << 20;
// The upload message size for a service buffer: 1024 less when below 16384, else 16384.
std::int32_t ChunkSizeFor(std::int32_t bufferSize);
// The engine's answer to a file status, indented JSON with sorted keys.
std::string UploadStatusReply(std::int32_t chunkSize, std::uint64_t offset);
// One upload message: 8-byte little-endian double offset, 2-byte little-endian
// length, payload.
void BuildUploadMessage(double offset, const unsigned char* payload, std::uint16_t length,
                        std::vector<unsigned char>& out);

// The streaming states of parameter 0.
enum EVTXStreamingState : std::int32_t { kStreamingStopped = 0, kStreamingPaused = 1, kStreamingActive = 2 };

class CVTXAudioStreamer : public QObject, public CVTXStreamerReports {
    Q_OBJECT

public:
    // Blocks of this many frames at most per pool bus at the time encoding starts.
    CVTXAudioStreamer(double sampleRate, int blockSize);
    // Stops streaming, ends the encoder thread (its queued audio is encoded
    // and drained into the file and the upload first) and both websockets.
    ~CVTXAudioStreamer() override;

    // Not the audio thread. A rate change ends the running Ogg stream (its
    // last pages are written and sent) and starts a new one at the new rate.
    void SetAudioFormat(double sampleRate, int blockSize);

    // The record; read and write it only with GetConfigLock held.
    boost::shared_ptr<CVTXAudioStreamerCfg> GetConfig() const { return m_config; }
    std::mutex& GetConfigLock() const { return m_configLock; }
    // A copy of the record without the API token, for answers and saved state.
    boost::shared_ptr<CVTXAudioStreamerCfg> GetConfigWithoutToken() const;
    void UpdateEnabled();
    void SetWorkFolder(const std::string& path);
    // Creates a project for the session (only while enabled). Runs on the
    // engine's thread; from another thread it is queued there.
    void Connect();
    // Ends the session's connection: the encoder thread drains and ends, the
    // stream file is closed, the upload socket closes 200 ms later and the
    // live-update socket now.
    void Disconnect();

    // Audio thread; nothing here allocates, blocks or writes a file.
    void SetParameter(std::uint32_t id, double value);
    void QueueInputAudio(float* const* inputs, float* const* outputs, int channels, int frames);

    struct SProjectStatus {
        bool created = false;
        std::int32_t httpStatus = 0;
    };
    SProjectStatus GetProjectStatus() const;

    // Inspection, mainly for tests.
    std::int32_t GetCurrentState() const { return m_currentState.load(); }
    std::int32_t GetRequestedState() const { return m_requestedState.load(); }
    bool IsEnabled() const { return m_enabled.load(); }
    bool IsSessionActive() const { return m_sessionActive.load(); }
    bool IsEncoderRunning() const { return m_encoderRunning.load(); }
    bool IsUploadConnected() const { return m_uploadConnected.load(); }
    bool IsLiveUpdateConnected() const { return m_liveUpdateConnected.load(); }
    bool IsNewWebsocket() const { return m_newWebsocket; }
    double GetParameterValue(std::uint32_t id) const;
    std::size_t GetFreeBusCount() const;
    std::size_t GetQueuedBusCount() const;
    std::int32_t GetChunkSize() const { return m_chunkSize.load(); }
    std::uint32_t GetSilenceInterval() const { return m_silenceInterval.load(); }
    // The local stream file of the current project ("" before one was opened).
    std::string GetStreamFilePath() const;
    // Writes the diagnostics lines the audio thread queued.
    void WritePendingLines();

    // Encoder thread entry points, public for tests that drive the upload by hand.
    void StartEncoding();

public slots:
    void startReconnectTimerUPL();
    void stopReconnectTimerUPL();
    void startReconnectTimerTXT();
    void stopReconnectTimerTXT();
    void managerFinished(QNetworkReply* reply);
    void onWSuploadStateChanged(QAbstractSocket::SocketState state);
    void onWSuploadMessageReceived(QString text);
    void onWStextStateChanged(QAbstractSocket::SocketState state);
    void onWStextMessageReceived(QString text);
    void reconnectWS_upload();
    void reconnectWS_text();
    void delayed_closeWSupload();

private:
    // Buses travel between the free pool and the work queue as slots of the
    // engine's bus table; both queues are lock-free, so the audio thread never
    // waits for the encoder thread.
    class AudioBusQueue {
    public:
        explicit AudioBusQueue(std::size_t capacity) : m_slots(capacity) {}
        bool TryPop(std::int32_t& index);
        bool PushBack(std::int32_t index);
        std::size_t Size() const { return m_size.load() > 0 ? static_cast<std::size_t>(m_size.load()) : 0; }

    private:
        CVTXReportQueue m_slots;
        std::atomic<std::int64_t> m_size{0};
    };

    enum EPendingLine : std::int32_t { kLineStart = 1, kLineStop, kLineSilence };

    // Streaming states (audio thread).
    void StartStreaming();
    void PauseStreaming();
    void StopStreaming();
    void StoreParameter(std::uint32_t id, double normalized);
    void QueueLine(EPendingLine line);

    // REST (engine thread).
    void SendProjectRequest();
    void ShareProject(std::int64_t accessToken);
    void EnqueueProject();
    void RequestTranscripts(const std::vector<std::string>& ids);
    QUrl ServiceUrl(const std::string& path, const std::vector<std::pair<std::string, std::string>>& query) const;
    void PrepareRequestTls(QNetworkRequest& request) const;
    void HandleProjectReply(QNetworkReply* reply);
    void FailProject(std::int32_t status, const std::string& text);

    // Sockets.
    void EstablishUpload();
    void ConnectLiveUpdate();
    void HandleLiveUpdateMessage(const QString& text);
    void QueueOnEngineThread(const char* slot);

    // Encoder thread and upload.
    void EncoderThread();
    enum ESink { kEncodeSink, kFlushSink, kSilenceSink };
    void EncodeBatch(std::vector<std::int32_t>& batch);
    void TakePage(ESink sink, bool ok, const unsigned char* page, std::int32_t length);
    // The current project's stream file path; the folder is made when missing.
    std::string MakeStreamFilePath();
    // The engine's stream file for appending, under the new project's name.
    bool OpenStreamFile();
    void WriteStreamFile(const unsigned char* page, std::int32_t length);
    void ChunkPage(const unsigned char* page, std::int32_t length, bool sendRest);
    void SendChunk();
    void ResumeUpload();
    void SendSilence();
    void SendAllDataFromBuffers();
    void StopEncoderThread();

    std::string CurrentProjectId() const;
    std::string Token() const;

    // configuration
    boost::shared_ptr<CVTXAudioStreamerCfg> m_config;
    mutable std::mutex m_configLock;

    std::atomic<double> m_sampleRate;
    std::atomic<int> m_blockSize;
    const std::uint16_t m_encoderChannels = 4;
    VTXParameterTable m_parameters;
    std::array<std::atomic<double>, 5> m_values;

    std::thread m_encoderThread;
    std::atomic<bool> m_encoderRunning{false};
    std::mutex m_wakeLock;
    std::condition_variable m_wake;

    // Built once, at the first start of encoding, and kept: the audio thread
    // may still hold a bus while encoding stops and starts again.
    std::vector<boost::shared_ptr<CVTXAudioBus<float>>> m_buses;
    std::unique_ptr<AudioBusQueue> m_workQueueStore;
    std::unique_ptr<AudioBusQueue> m_freePoolStore;
    std::atomic<AudioBusQueue*> m_workQueue{nullptr};
    std::atomic<AudioBusQueue*> m_freePool{nullptr};
    const std::uint8_t m_busChannels = 4;

    std::atomic<std::int32_t> m_currentState{kStreamingStopped};
    std::atomic<std::int32_t> m_requestedState{kStreamingStopped};

    std::atomic<bool> m_enabled{false};
    std::atomic<bool> m_sessionActive{false};
    std::atomic<bool> m_uploadConnected{false};
    std::atomic<bool> m_liveUpdateConnected{false};
    std::atomic<bool> m_resumePending{false};
    std::atomic<bool> m_flushRequested{false};
    std::atomic<bool> m_silenceRequested{false};

    // The encoder, the chunk buffer and the stream file: encoder thread, and
    // the format change and the file's opening and closing, under this lock.
    std::mutex m_encoderLock;
    boost::shared_ptr<CVTXOpusEncoder> m_encoder;
    double m_encoderRate = 0;

    std::unique_ptr<QNetworkAccessManager> m_network;
    wssSocket m_uploadSocket;
    wssSocket m_liveUpdateSocket;

    // upload bookkeeping
    std::atomic<std::uint64_t> m_serverOffset{0};
    std::atomic<std::uint64_t> m_bytesSent{0};
    std::atomic<std::int32_t> m_serverBufferSize{16384};
    std::atomic<std::int32_t> m_chunkSize{16384};
    std::vector<unsigned char> m_chunkBuffer;
    std::vector<unsigned char> m_message;
    std::atomic<bool> m_fileStatusReceived{false};
    std::uint16_t m_chunkFill = 0;
    // The status the socket thread received, applied by the encoder thread.
    std::atomic<bool> m_statusPending{false};
    std::atomic<std::uint64_t> m_pendingOffset{0};
    std::atomic<std::int32_t> m_pendingChunkSize{16384};
    std::uint64_t m_flushBytes = 0;

    std::unique_ptr<QTimer> m_uploadReconnectTimer;
    std::unique_ptr<QTimer> m_liveUpdateReconnectTimer;
    std::unique_ptr<QTimer> m_lineTimer;
    // Owned, so that a pending close dies with the engine.
    std::unique_ptr<QTimer> m_delayedCloseTimer;
    std::atomic<bool> m_uploadTimerActive{false};
    std::atomic<bool> m_liveUpdateTimerActive{false};
    // Set while an upload outage has been reported; cleared when it reopens.
    std::atomic<bool> m_uploadOutage{false};

    std::atomic<std::uint32_t> m_silenceInterval{0};
    std::uint32_t m_silenceCounter = 0;

    bool m_newWebsocket = true;

    std::unique_ptr<QFile> m_streamFile;
    std::string m_streamPath;
    mutable std::mutex m_streamPathLock;

    CVTXReportQueue m_pendingLines{64};

    std::atomic<bool> m_projectCreated{false};
    std::atomic<std::int32_t> m_httpStatus{0};
    // Sharing answered 409 is sent once more, then given up.
    int m_shareRetries = 0;
    std::string m_caFile;
};

}  // namespace Veltrix
