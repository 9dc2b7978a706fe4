/*
 * Streams audio from a host audio callback to a transcription service and passes the service's
 * results back to the host as queued messages. The audio thread copies each block into
 * preallocated buses taken from a lock-free free pool and queues their indexes. An encoder thread
 * encodes them into Opus pages, appends every page to a local stream file and cuts the pages into
 * offset-tagged binary messages on an upload websocket. A REST reply that creates a project shares
 * it, requests earlier transcripts, opens the stream file, starts the upload and live-update
 * sockets and starts the encoder thread. Socket callbacks track connection state, adopt the
 * service's resume offset, arm reconnect timers and turn live-update events into host messages,
 * while settings sit in a config guarded by m_configLock and the audio thread reads only atomics.
 */
#include "VTXAudioStreamer.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include <boost/make_shared.hpp>

#include "VTXSystemHelpers.h"
#include "VTXTranscriptionSettings.h"

namespace Veltrix {

namespace {

// Written into the log line the constructor emits.
const char kStreamerVersion[] = "1.1.4";
// Settings key under which ReadUseOldWebsocket looks for the UseOldWebsocket value.
const char16_t kSettingsKey[] = u"Software\\Veltrona\\Notavi KALX";
// Both reconnect timers repeat at this interval until a connected state stops them.
constexpr int kReconnectIntervalMs = 10000;
// Transfer timeout set only on the project-creation POST; the other REST requests set none.
constexpr int kProjectTimeoutMs = 5000;
// Longest time the encoder thread sleeps between passes when nothing wakes it.
constexpr int kEncoderPassMs = 500;
// Gap between Disconnect and the actual close of the upload socket, so the last messages can leave
// first.
constexpr int kDelayedCloseMs = 200;
// Period at which the engine thread writes log lines that the audio side queued.
constexpr int kLineTimerMs = 250;
// Each upload message starts with an 8-byte offset followed by a 2-byte payload length.
constexpr std::int32_t kUploadHeaderSize = 10;
// Upper bound for a chunk size taken from the service; m_message is reserved for this plus the
// header.
constexpr std::int32_t kLargestChunk = 16384;
// Seconds of audio the bus pool can hold, so its size depends on the block size and the rate.
constexpr double kPoolSeconds = 5.0;

// REST prefix; managerFinished also matches reply paths against it.
const char kProjectsPath[] = "/XAPI/v2/Projects";

// The byte count is passed explicitly, so embedded NUL characters survive both conversions.
std::string ToStd(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString FromStd(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// A query value as it stands in the URL: reserved characters are escaped so
// that no value can add or change query items.
QString QueryValue(const std::string& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(FromStd(value)));
}

// Local wall-clock time at one-second resolution, with no zone suffix.
std::string LocalTimestamp()
{
    return ToStd(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")));
}

// Malformed JSON and a top-level array both give an empty object, which callers treat as no usable
// answer.
QJsonObject ParseObject(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return QJsonObject();
    return document.object();
}

std::int64_t JsonInteger(const QJsonValue& value)
{
    const double number = value.toDouble();
    if (!std::isfinite(number))
        return 0;
    return static_cast<std::int64_t>(number);
}

// A reply cut off before any answer has no body to read.
QByteArray ReplyBody(QNetworkReply* reply)
{
    return reply->isOpen() ? reply->readAll() : QByteArray();
}

// Every message keeps a trailing separator: {"a","b"} gives "a;b;", and an empty list gives an
// empty string.
std::string JoinErrors(const std::vector<std::string>& errors)
{
    std::string joined;
    for (const std::string& error : errors)
        joined += error + ";";
    return joined;
}

}  // namespace

// ------------------------------------------------------------ free helpers

VTXParameterTable BuildStreamerParameters()
{
    // Five parameters: the streaming state spans three list entries (0..2), and the four status
    // parameters span 0..1.
    VTXParameterTable table;
    InsertParameter(table, CVTXPluginParameter(kStreamerParamStreaming, "Streaming", std::vector<std::string>{"Stopped", "Paused", "Streaming"},
                                               0, 2, 1, 0, kCurveList, false, 1, false));
    InsertParameter(table, CVTXPluginParameter(kStreamerParamConnection, "Connection status", std::vector<std::string>{"OK", "ERROR"}, 0, 1, 1,
                                               0, kCurveInteger, true, 1, false));
    InsertParameter(table, CVTXPluginParameter(kStreamerParamUploadStream, "Upload Stream Status",
                                               std::vector<std::string>{"OK", "Disconnected"}, 0, 1, 1, 0, kCurveInteger, true, 1, false));
    InsertParameter(table, CVTXPluginParameter(kStreamerParamTextStream, "Text Stream status", std::vector<std::string>{"OK", "Disconnected"},
                                               0, 1, 1, 0, kCurveInteger, true, 1, false));
    InsertParameter(table, CVTXPluginParameter(kStreamerParamNewData, "New data indicator", std::vector<std::string>{"-"},
                                               0, 1, 1, 0, kCurveLinear, true, 1, false));
    return table;
}

// The old endpoint is chosen only for a stored value of exactly 1; if neither lookup finds the
// value, the new endpoint is used.
bool ReadUseOldWebsocket()
{
    std::uint32_t value = 0;
    if (!ReadRegistryDword(kSettingsKey, u"UseOldWebsocket", value) &&
        !ReadRegistryDword(kSettingsKey, u"UseOldWebsocket", value, true))
        return false;
    return value == 1;
}

// Leading blanks are skipped and digits are read up to the first non-digit: " 8443x" gives 8443,
// "70000" gives 0 once the value passes 65535, and "" or "abc" give 0, which callers treat as no
// port override.
int ParseServerPort(const std::string& text)
{
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    long long port = 0;
    bool any = false;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        port = port * 10 + (text[at] - '0');
        any = true;
        if (port > 65535)
            return 0;
        ++at;
    }
    return any ? static_cast<int>(port) : 0;
}

// Collects each non-empty Errors[].Message; a body without an Errors array, or entries that are
// not objects, add nothing.
std::vector<std::string> ParseServiceErrors(const QByteArray& body)
{
    std::vector<std::string> errors;
    const QJsonObject object = ParseObject(body);
    if (object.isEmpty())
        return errors;
    const QJsonValue list = object.value(QStringLiteral("Errors"));
    if (!list.isArray())
        return errors;
    for (const QJsonValue& entry : list.toArray()) {
        if (!entry.isObject() || entry.toObject().isEmpty())
            continue;
        const QString text = entry.toObject().value(QStringLiteral("Message")).toString();
        if (!text.isEmpty())
            errors.push_back(ToStd(text));
    }
    return errors;
}

bool SplitUrl(const QUrl& url, std::string& host, std::string& port, std::string& target)
{
    if (url.isEmpty())
        return false;
    host = ToStd(url.host(QUrl::FullyEncoded));
    const QString scheme = url.scheme().toLower();
    const int defaultPort = (scheme == QLatin1String("ws") || scheme == QLatin1String("http")) ? 80 : 443;
    port = std::to_string(url.port(defaultPort));
    QString path = url.path(QUrl::FullyEncoded);
    // An empty path would give an invalid request target, so "/" stands in for it.
    if (path.isEmpty())
        path = QStringLiteral("/");
    const QString query = url.query(QUrl::FullyEncoded);
    target = ToStd(query.isEmpty() ? path : path + QLatin1Char('?') + query);
    // Returns false when the URL has no host, and the caller then starts no socket.
    return !host.empty();
}

// There are three outcomes: no numeric BufferSize gives hasBufferSize false, a numeric but
// out-of-range size gives hasBufferSize true with valid false, and otherwise the status is valid;
// the offset is read in both of the latter cases.
SUploadStatus ParseUploadStatus(const QString& text)
{
    SUploadStatus status;
    const QJsonObject object = ParseObject(text.toUtf8());
    const QJsonValue size = object.value(QStringLiteral("BufferSize"));
    if (!size.isDouble())
        return status;
    status.hasBufferSize = true;
    const double buffer = size.toDouble();
    const double offset = object.value(QStringLiteral("CurrentFileOffset")).toDouble(0.0);
    // A missing, negative or non-finite offset leaves the offset at its default, and a huge one is
    // clamped to the largest uint64 value.
    if (std::isfinite(offset) && offset > 0)
        status.offset = offset >= 18446744073709551615.0 ? std::numeric_limits<std::uint64_t>::max()
                                                         : static_cast<std::uint64_t>(offset);
    if (!(buffer >= kMinUploadBufferSize && buffer <= kMaxUploadBufferSize))
        return status;
    status.bufferSize = static_cast<std::int32_t>(buffer);
    status.valid = true;
    return status;
}

// Buffers smaller than the largest chunk leave 1024 bytes of room: 8192 gives 7168, while 32768 is
// capped at 16384.
std::int32_t ChunkSizeFor(std::int32_t bufferSize)
{
    return static_cast<std::uint32_t>(bufferSize) < static_cast<std::uint32_t>(kLargestChunk) ? bufferSize - 1024
                                                                                             : kLargestChunk;
}

// Echoes the chunk size chosen here as BufferSize, together with the resume offset the service
// sent.
std::string UploadStatusReply(std::int32_t chunkSize, std::uint64_t offset)
{
    QJsonObject reply;
    reply.insert(QStringLiteral("BufferSize"), chunkSize);
    reply.insert(QStringLiteral("CurrentFileOffset"), static_cast<double>(offset));
    reply.insert(QStringLiteral("FileName"), QStringLiteral("something"));
    reply.insert(QStringLiteral("IsInitialized"), true);
    reply.insert(QStringLiteral("Tag"), QStringLiteral("some tag"));
    reply.insert(QStringLiteral("TotalFileSize"), QJsonValue(QJsonValue::Null));
    const QByteArray text = QJsonDocument(reply).toJson(QJsonDocument::Indented);
    return std::string(text.constData(), static_cast<std::size_t>(text.size()));
}

// Layout: bytes 0-7 hold the IEEE bits of the offset and bytes 8-9 hold the payload length, for
// example 300 = 0x012C stored as 0x2C then 0x01.
void BuildUploadMessage(double offset, const unsigned char* payload, std::uint16_t length,
                        std::vector<unsigned char>& out)
{
    out.resize(kUploadHeaderSize + static_cast<std::size_t>(length));
    std::uint64_t bits = 0;
    std::memcpy(&bits, &offset, sizeof bits);
    // The bytes are written least significant first, so the layout does not depend on the host's
    // byte order.
    for (int i = 0; i < 8; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<unsigned char>(bits >> (8 * i));
    out[8] = static_cast<unsigned char>(length & 0xff);
    out[9] = static_cast<unsigned char>(length >> 8);
    if (length > 0)
        std::memcpy(out.data() + kUploadHeaderSize, payload, length);
}

// ------------------------------------------------------------ bus queues

bool CVTXAudioStreamer::AudioBusQueue::TryPop(std::int32_t& index)
{
    double ignored = 0;
    // Slots carry a double beside the index, which this queue does not use; the size counter
    // changes only after a successful pop or push.
    if (!m_slots.Pop(index, ignored))
        return false;
    m_size.fetch_sub(1);
    return true;
}

// Returns a bus index to the queue and counts it, so that Size() reports how many buses are held.
bool CVTXAudioStreamer::AudioBusQueue::PushBack(std::int32_t index)
{
    // The queue has room for every bus of the table, so this cannot fail.
    if (!m_slots.Push(index, 0.0))
        return false;
    m_size.fetch_add(1);
    return true;
}

// ------------------------------------------------------------ construction

CVTXAudioStreamer::CVTXAudioStreamer(double sampleRate, int blockSize)
    : m_config(boost::make_shared<CVTXAudioStreamerCfg>()),
      m_sampleRate(sampleRate),
      m_blockSize(blockSize),
      m_parameters(BuildStreamerParameters()),
      m_encoder(boost::make_shared<CVTXOpusEncoder>()),
      m_network(std::make_unique<QNetworkAccessManager>()),
      m_chunkBuffer(65536, 0),
      m_uploadReconnectTimer(std::make_unique<QTimer>()),
      m_liveUpdateReconnectTimer(std::make_unique<QTimer>()),
      m_lineTimer(std::make_unique<QTimer>()),
      m_delayedCloseTimer(std::make_unique<QTimer>()),
      m_streamFile(std::make_unique<QFile>())
{
    // Defaults are applied before any other member reads the config.
    m_config->setDefaults();
    // Every value slot starts at its parameter's normalized default, and ids without a parameter
    // start at 0.
    for (std::size_t id = 0; id < m_values.size(); ++id) {
        auto found = m_parameters.find(static_cast<std::int32_t>(id));
        m_values[id].store(found != m_parameters.end() ? found->second.normalizedDefault : 0.0);
    }
    // With this reserve, BuildUploadMessage's resize on the encoder thread needs no new allocation
    // for messages up to the largest chunk.
    m_message.reserve(kLargestChunk + kUploadHeaderSize);

    {
        std::lock_guard<std::mutex> lock(m_encoderLock);
        m_encoderRate = sampleRate;
        // The encoder takes an integer rate, so 44100.4 becomes 44100.
        m_encoder->Init(m_encoderChannels, 20, 256000, static_cast<std::int32_t>(std::lround(sampleRate)));
    }
    // The silence interval is 50 seconds of frames: at 48000 Hz that is 2,400,000 frames counted
    // while not streaming.
    m_silenceInterval.store(sampleRate > 0 ? static_cast<std::uint32_t>(sampleRate * 50) : 0);

    // Every reply from this manager lands in managerFinished, which tells requests apart by URL
    // path.
    connect(m_network.get(), &QNetworkAccessManager::finished, this, &CVTXAudioStreamer::managerFinished);
    m_newWebsocket = !ReadUseOldWebsocket();
    m_caFile = GetTranscriptionCaFile();
    // The same CA file goes to both sockets here, and PrepareRequestTls adds it to the REST
    // requests.
    if (!m_caFile.empty()) {
        m_uploadSocket.SetTrustedCaFile(m_caFile);
        m_liveUpdateSocket.SetTrustedCaFile(m_caFile);
    }

    // Socket state numbers become Qt states, so the handlers compare against Qt codes 0, 2 and 3.
    auto mapState = [](std::uint16_t state) {
        switch (state) {
        case 1: return QAbstractSocket::ConnectingState;  // 2
        case 2: return QAbstractSocket::ConnectedState;   // 3
        default: return QAbstractSocket::UnconnectedState;
        }
    };
    // The callbacks capture this; the destructor stops both sockets before the members they use go
    // away.
    m_uploadSocket.SetStateCallback([this, mapState](std::uint16_t state) { onWSuploadStateChanged(mapState(state)); });
    m_uploadSocket.SetTextCallback([this](const std::string& text) { onWSuploadMessageReceived(FromStd(text)); });
    m_liveUpdateSocket.SetStateCallback([this, mapState](std::uint16_t state) { onWStextStateChanged(mapState(state)); });
    m_liveUpdateSocket.SetTextCallback([this](const std::string& text) { HandleLiveUpdateMessage(FromStd(text)); });

    // Both timers repeat until a connected state stops them through the stop slots.
    for (QTimer* timer : {m_uploadReconnectTimer.get(), m_liveUpdateReconnectTimer.get()}) {
        timer->setInterval(kReconnectIntervalMs);
        timer->setSingleShot(false);
    }
    connect(m_uploadReconnectTimer.get(), &QTimer::timeout, this, &CVTXAudioStreamer::reconnectWS_upload);
    connect(m_liveUpdateReconnectTimer.get(), &QTimer::timeout, this, &CVTXAudioStreamer::reconnectWS_text);
    // Lines the audio thread queued are written from here when no encoder runs.
    m_lineTimer->setInterval(kLineTimerMs);
    connect(m_lineTimer.get(), &QTimer::timeout, this, [this] { WritePendingLines(); });
    m_lineTimer->start();
    // The close fires once per Disconnect.
    m_delayedCloseTimer->setSingleShot(true);
    m_delayedCloseTimer->setInterval(kDelayedCloseMs);
    connect(m_delayedCloseTimer.get(), &QTimer::timeout, this, &CVTXAudioStreamer::delayed_closeWSupload);

    // Records which endpoint variant this instance uses.
    WriteStreamerLine(std::string("STRMR construct ") + kStreamerVersion + " with new endpoint: " +
                      (m_newWebsocket ? "1" : "0") + "; " + LocalTimestamp());
}

CVTXAudioStreamer::~CVTXAudioStreamer()
{
    // Cleared first, so socket state changes caused by the teardown do not report a lost upload or
    // arm reconnect timers.
    m_sessionActive.store(false);
    // The encoder thread uses the whole engine: it ends (and drains) first.
    StopEncoderThread();
    m_uploadReconnectTimer->stop();
    m_liveUpdateReconnectTimer->stop();
    m_lineTimer->stop();
    m_delayedCloseTimer->stop();
    // Replies finishing during teardown are no longer delivered to this object.
    m_network->disconnect(this);
    m_liveUpdateSocket.Stop();
    m_uploadSocket.Stop();
    {
        // The file is closed under the encoder lock, the same lock the encoder thread holds while
        // writing pages.
        std::lock_guard<std::mutex> lock(m_encoderLock);
        if (m_streamFile->isOpen()) {
            m_streamFile->flush();
            m_streamFile->close();
        }
    }
    // Start and Stop lines still queued are written before the object goes away.
    WritePendingLines();
    m_network.reset();
}

// ------------------------------------------------------------ configuration

boost::shared_ptr<CVTXAudioStreamerCfg> CVTXAudioStreamer::GetConfigWithoutToken() const
{
    // The token is cleared only in the copy, and m_config keeps it.
    auto copy = boost::make_shared<CVTXAudioStreamerCfg>();
    std::lock_guard<std::mutex> lock(m_configLock);
    *copy = *m_config;
    copy->apiToken.clear();
    return copy;
}

void CVTXAudioStreamer::UpdateEnabled()
{
    std::lock_guard<std::mutex> lock(m_configLock);
    // Cached in an atomic so that the audio thread can check it without taking the config lock.
    m_enabled.store(static_cast<bool>(m_config->enabled == true));
}

void CVTXAudioStreamer::SetWorkFolder(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_configLock);
    m_config->workFolder = path;
}

std::string CVTXAudioStreamer::CurrentProjectId() const
{
    std::lock_guard<std::mutex> lock(m_configLock);
    // The last id is the current project, and the result is an empty string before any project was
    // created.
    return m_config->projectIds.empty() ? std::string() : m_config->projectIds.back();
}

std::string CVTXAudioStreamer::Token() const
{
    // The globally configured token is preferred, and the config's own token is used only when
    // that one is empty.
    std::string token = GetBeeyApiToken();
    if (!token.empty())
        return token;
    // A record from an older session file may still carry one.
    std::lock_guard<std::mutex> lock(m_configLock);
    return m_config->apiToken;
}

CVTXAudioStreamer::SProjectStatus CVTXAudioStreamer::GetProjectStatus() const
{
    SProjectStatus status;
    status.created = m_projectCreated.load();
    status.httpStatus = m_httpStatus.load();
    return status;
}

double CVTXAudioStreamer::GetParameterValue(std::uint32_t id) const
{
    // Ids out of range read as 0.
    return id < m_values.size() ? m_values[id].load() : 0.0;
}

std::size_t CVTXAudioStreamer::GetFreeBusCount() const
{
    // Both counts are 0 until StartEncoding has built the pool.
    AudioBusQueue* pool = m_freePool.load();
    return pool ? pool->Size() : 0;
}

std::size_t CVTXAudioStreamer::GetQueuedBusCount() const
{
    AudioBusQueue* work = m_workQueue.load();
    return work ? work->Size() : 0;
}

std::string CVTXAudioStreamer::GetStreamFilePath() const
{
    // A separate lock, so that callers reading the path never wait for the encoder lock.
    std::lock_guard<std::mutex> lock(m_streamPathLock);
    return m_streamPath;
}

// ------------------------------------------------------------ audio format

void CVTXAudioStreamer::SetAudioFormat(double sampleRate, int blockSize)
{
    // A running stream with an unchanged format needs nothing; otherwise the atomics and silence
    // interval are updated even if the encoder is kept.
    if (m_encoderRunning.load() && sampleRate == m_sampleRate.load() && blockSize == m_blockSize.load())
        return;
    m_sampleRate.store(sampleRate);
    m_blockSize.store(blockSize);
    m_silenceInterval.store(sampleRate > 0 ? static_cast<std::uint32_t>(sampleRate * 50) : 0);

    std::lock_guard<std::mutex> lock(m_encoderLock);
    // A block-size change alone does not reinitialize the encoder; only a new rate, or a missing
    // encoder, does.
    if (sampleRate == m_encoderRate && m_encoder->HasEncoder())
        return;
    if (m_encoderRunning.load()) {
        // The running stream is ended properly before the encoder changes rate;
        // the encoder thread waits meanwhile.
        m_encoder->Drain();
        SendAllDataFromBuffers();
    }
    m_encoderRate = sampleRate;
    m_encoder->Init(m_encoderChannels, 20, 256000, static_cast<std::int32_t>(std::lround(sampleRate)));
}

// ------------------------------------------------------------ parameters

void CVTXAudioStreamer::SetParameter(std::uint32_t id, double value)
{
    // Ids out of range are ignored, and the stored value is clamped, so 1.3 is stored as 1.0.
    if (id >= m_values.size())
        return;
    m_values[id].store(std::min(1.0, std::max(0.0, value)));
    if (id != kStreamerParamStreaming)
        return;
    const auto found = m_parameters.find(kStreamerParamStreaming);
    // The plain value is rounded to the nearest state, so 1.6 selects state 2; only the streaming
    // parameter triggers an action.
    const double plain = found->second.ToValue(value);
    switch (static_cast<int>(plain + 0.5)) {
    case kStreamingStopped: StopStreaming(); break;
    case kStreamingPaused: PauseStreaming(); break;
    case kStreamingActive: StartStreaming(); break;
    default: break;
    }
}

void CVTXAudioStreamer::StoreParameter(std::uint32_t id, double normalized)
{
    // Unlike SetParameter, no clamping here; the value is also queued for the host.
    if (id < m_values.size())
        m_values[id].store(normalized);
    QueueOutputParameter(id, normalized);
}

// Only the requested state is set here; QueueInputAudio makes it current on the next audio block.
void CVTXAudioStreamer::StartStreaming()
{
    if (!m_enabled.load() || m_currentState.load() == kStreamingActive)
        return;
    m_silenceCounter = 0;
    QueueLine(kLineStart);
    m_requestedState.store(kStreamingActive);
    // Coming from Paused, the parameter is republished as streaming; coming from Stopped it is
    // left alone.
    if (m_currentState.load() == kStreamingPaused)
        StoreParameter(kStreamerParamStreaming, m_parameters.find(kStreamerParamStreaming)->second.ToNormalized(2));
}

void CVTXAudioStreamer::PauseStreaming()
{
    if (!m_enabled.load() || m_currentState.load() != kStreamingActive)
        return;
    // Allowed only while streaming, so pausing from Stopped does nothing.
    m_requestedState.store(kStreamingPaused);
    StoreParameter(kStreamerParamStreaming, m_parameters.find(kStreamerParamStreaming)->second.ToNormalized(1));
}

void CVTXAudioStreamer::StopStreaming()
{
    if (!m_enabled.load() || m_currentState.load() == kStreamingStopped)
        return;
    // The Stop line is queued before the request, so its log line comes before the stream's final
    // flush.
    QueueLine(kLineStop);
    m_silenceCounter = 0;
    m_requestedState.store(kStreamingStopped);
    StoreParameter(kStreamerParamStreaming, m_parameters.find(kStreamerParamStreaming)->second.ToNormalized(0));
}

void CVTXAudioStreamer::QueueLine(EPendingLine line)
{
    // Lock-free; a line that does not fit is lost, never waited for.
    m_pendingLines.Push(line, 0.0);
}

void CVTXAudioStreamer::WritePendingLines()
{
    std::int32_t line = 0;
    double ignored = 0;
    // Drains every queued line; unknown values are skipped.
    while (m_pendingLines.Pop(line, ignored)) {
        switch (line) {
        case kLineStart: WriteStreamerLine("STRMR Start"); break;
        case kLineStop: WriteStreamerLine("STRMR Stop"); break;
        default: break;
        }
    }
}

// ------------------------------------------------------------ audio thread

void CVTXAudioStreamer::QueueInputAudio(float* const* inputs, float* const*, int channels, int frames)
{
    // Returns early only when streaming is disabled and a project already exists.
    if (!m_enabled.load() && m_projectCreated.load())
        return;
    // Read once per block, so a request made mid-block takes effect on the next block.
    const std::int32_t requested = m_requestedState.load();
    if (requested == kStreamingActive) {
        m_currentState.store(kStreamingActive);
        // Acquire loads pair with the release stores in StartEncoding; before the pool exists,
        // active blocks are dropped.
        AudioBusQueue* pool = m_freePool.load(std::memory_order_acquire);
        AudioBusQueue* work = m_workQueue.load(std::memory_order_acquire);
        if (!pool || !work || frames <= 0)
            return;
        // A block longer than a bus fills several.
        int done = 0;
        // A 1024-frame block with 512-frame buses fills two buses, with done advancing 0, 512,
        // 1024.
        while (done < frames) {
            std::int32_t index = 0;
            if (!pool->TryPop(index))
                return;  // no free bus: the rest of the block is dropped
            CVTXAudioBus<float>& bus = *m_buses[static_cast<std::size_t>(index)];
            const int count = std::min<int>(frames - done, bus.GetFrames());
            // A bus with no frames is returned at once rather than queued empty.
            if (count <= 0) {
                pool->PushBack(index);
                return;
            }
            // Only channels that both the bus and the configured bus width have are filled.
            const std::size_t busChannels = std::min<std::size_t>(bus.GetChannelCount(), m_busChannels);
            for (std::size_t c = 0; c < busChannels; ++c) {
                CVTXAudioBuffer<float>& channel = bus.GetChannel(c);
                float* out = channel.GetData();
                // At most the first eight host channels are read; any other channel is written as
                // silence.
                const float* in = (inputs && static_cast<int>(c) < channels && c < 8) ? inputs[c] : nullptr;
                // Missing channels are silence rather than reads past the host's table.
                if (in)
                    std::memcpy(out, in + done, sizeof(float) * static_cast<std::size_t>(count));
                else
                    std::memset(out, 0, sizeof(float) * static_cast<std::size_t>(count));
                channel.SetValidFrames(count);
            }
            bus.SetValidFrames(count);
            // Index handed to the encoder thread, which returns it to the free pool after
            // encoding.
            work->PushBack(index);
            done += count;
        }
        return;
    }
    // The flush is requested once, on the block where Stopped becomes current.
    if (requested == kStreamingStopped && m_currentState.load() != kStreamingStopped) {
        m_flushRequested.store(true);
        m_currentState.store(kStreamingStopped);
    } else if (requested == kStreamingPaused) {
        m_currentState.store(kStreamingPaused);
        return;
    }
    // Frames are counted only in the stopped state, since the paused state has already returned.
    if (frames > 0)
        m_silenceCounter += static_cast<std::uint32_t>(frames);
    const std::uint32_t interval = m_silenceInterval.load();
    // At 48000 Hz the request is raised after 2,400,000 stopped frames, and only if the upload
    // socket is connected.
    if (interval > 0 && m_silenceCounter >= interval) {
        m_silenceCounter = 0;
        // The encoder thread encodes and sends it: too much work for this thread.
        if (m_uploadConnected.load())
            m_silenceRequested.store(true);
    }
}

// ------------------------------------------------------------ encoder thread

void CVTXAudioStreamer::StartEncoding()
{
    // A running thread is left as it is, so repeated calls do not spawn a second thread.
    if (m_encoderRunning.load())
        return;
    // A thread that already ended must be joined, since assigning to a joinable std::thread
    // terminates the program.
    if (m_encoderThread.joinable())
        m_encoderThread.join();
    // The pool is built once, sized from the format at first start; later format changes keep
    // these buses.
    if (m_buses.empty()) {
        const double rate = m_sampleRate.load();
        const int block = m_blockSize.load();
        // 5 / (512 / 48000) = 468.75, so 468 buses of 512 frames each.
        const int count = (block > 0 && rate > 0) ? static_cast<int>(kPoolSeconds / (block / rate)) : 0;
        if (count > 0) {
            m_buses.reserve(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i) {
                auto bus = boost::make_shared<CVTXAudioBus<float>>(0, rate);
                bus->SetChannels(m_busChannels, block, block);
                bus->Clear();
                m_buses.push_back(bus);
            }
            // Each queue holds every index, so pushes while indexes move between them always fit.
            m_workQueueStore = std::make_unique<AudioBusQueue>(static_cast<std::size_t>(count));
            m_freePoolStore = std::make_unique<AudioBusQueue>(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i)
                m_freePoolStore->PushBack(i);
            // Published only after the free pool is full, with release ordering, so that the audio
            // thread never sees a half-filled queue.
            m_workQueue.store(m_workQueueStore.get(), std::memory_order_release);
            m_freePool.store(m_freePoolStore.get(), std::memory_order_release);
        }
    }
    // Set before the thread starts, so its loop runs at least one pass.
    m_encoderRunning.store(true);
    m_encoderThread = std::thread([this] { EncoderThread(); });
}

void CVTXAudioStreamer::EncodeBatch(std::vector<std::int32_t>& batch)
{
    AudioBusQueue* pool = m_freePool.load(std::memory_order_acquire);
    for (std::int32_t index : batch) {
        // Runs with m_encoderLock held by EncoderThread; each page the encoder emits goes to
        // TakePage as an encode-sink page.
        m_encoder->Encode(m_buses[static_cast<std::size_t>(index)],
                          [this](bool ok, const unsigned char* page, std::int32_t length) {
                              TakePage(kEncodeSink, ok, page, length);
                          });
        // A page that failed is not encoded twice: the bus goes back either way.
        if (pool)
            pool->PushBack(index);
    }
    batch.clear();
}

void CVTXAudioStreamer::EncoderThread()
{
    std::vector<std::int32_t> batch;
    batch.reserve(m_buses.size());
    // Read once; StartEncoding sets this pointer when the pool is first built.
    AudioBusQueue* work = m_workQueue.load(std::memory_order_acquire);
    auto takeQueued = [&] {
        std::int32_t index = 0;
        while (work && work->TryPop(index))
            batch.push_back(index);
    };

    while (m_encoderRunning.load()) {
        // Read before the queue is emptied: a stop's flush then follows the
        // last block the audio thread queued before it.
        const bool flush = m_flushRequested.exchange(false);
        takeQueued();
        WritePendingLines();
        {
            std::lock_guard<std::mutex> lock(m_encoderLock);
            // The resume runs before encoding, so resent file data goes out before new pages at
            // the adopted offset.
            if (m_resumePending.load())
                ResumeUpload();
            EncodeBatch(batch);
            if (flush)
                SendAllDataFromBuffers();
            // Silence is sent only if the socket is still up; a request made while disconnected is
            // consumed and dropped.
            if (m_silenceRequested.exchange(false) && m_uploadConnected.load())
                SendSilence();
        }
        std::unique_lock<std::mutex> wait(m_wakeLock);
        // The wait ends early only when stopping; queued buses otherwise wait for the next pass.
        m_wake.wait_for(wait, std::chrono::milliseconds(kEncoderPassMs), [this] { return !m_encoderRunning.load(); });
    }

    // Final pass: buses and any flush queued before the stop are handled, then the stream is
    // ended.
    const bool flush = m_flushRequested.exchange(false);
    takeQueued();
    WritePendingLines();
    std::lock_guard<std::mutex> lock(m_encoderLock);
    if (m_resumePending.load())
        ResumeUpload();
    EncodeBatch(batch);
    if (flush)
        SendAllDataFromBuffers();
    WriteStreamerLine("STRMR - finalizeStream(drain)");
    // Drain ends the encoded stream, and the following call sends and logs whatever pages that
    // produced.
    m_encoder->Drain();
    SendAllDataFromBuffers();
}

void CVTXAudioStreamer::StopEncoderThread()
{
    // If no thread was ever started, only the flag is cleared.
    if (!m_encoderThread.joinable()) {
        m_encoderRunning.store(false);
        return;
    }
    // Joining itself would never return, so a call made on the encoder thread is refused with an
    // exception.
    if (m_encoderThread.get_id() == std::this_thread::get_id())
        throw std::runtime_error("boost thread: trying joining itself");
    {
        // Setting the flag under the wake lock means the encoder cannot miss the notify between
        // its predicate check and its wait.
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_encoderRunning.store(false);
    }
    m_wake.notify_all();
    m_encoderThread.join();
}

// ------------------------------------------------------------ pages and upload

void CVTXAudioStreamer::TakePage(ESink sink, bool ok, const unsigned char* page, std::int32_t length)
{
    // Failed or empty pages are dropped entirely, from both the file and the upload.
    if (!ok || length <= 0 || !page)
        return;
    // Counted only for flush pages; SendAllDataFromBuffers logs the total.
    if (sink == kFlushSink)
        m_flushBytes += static_cast<std::uint64_t>(length);
    // Written even while the upload is down, so ResumeUpload can later resend the bytes from the
    // file.
    WriteStreamFile(page, length);
    // While a resume is pending the page is only in the file; the resume
    // sends it from there at its right offset.
    if (m_uploadConnected.load() && !m_resumePending.load())
        ChunkPage(page, length, sink != kEncodeSink);
}

void CVTXAudioStreamer::WriteStreamFile(const unsigned char* page, std::int32_t length)
{
    if (m_streamFile->isOpen())
        m_streamFile->write(reinterpret_cast<const char*>(page), length);
}

void CVTXAudioStreamer::ChunkPage(const unsigned char* page, std::int32_t length, bool sendRest)
{
    // The payload is the chunk size minus the 10-byte header; before any service status the chunk
    // size is 0 and nothing is sent.
    const std::int32_t payload = m_chunkSize.load() - kUploadHeaderSize;
    if (payload <= 0)
        return;
    // Full chunks go out as soon as they fill; encoded pages leave any remainder for the next
    // page, while silence and flush pages send it at once.
    for (std::int32_t at = 0; at < length; ++at) {
        m_chunkBuffer[m_chunkFill++] = page[at];
        if (m_chunkFill >= payload)
            SendChunk();
    }
    if (sendRest)
        SendChunk();
}

void CVTXAudioStreamer::SendChunk()
{
    // An empty chunk sends nothing, so the trailing send after an exact fill is harmless.
    if (m_chunkFill == 0)
        return;
    // The offset is the service's resume point plus the bytes sent since then, for example 1000 +
    // 32748 = 33748.
    const double offset = static_cast<double>(m_serverOffset.load() + m_bytesSent.load());
    BuildUploadMessage(offset, m_chunkBuffer.data(), m_chunkFill, m_message);
    m_uploadSocket.SendBinary(m_message.data(), m_message.size());
    m_bytesSent.fetch_add(m_chunkFill);
    m_chunkFill = 0;
}

void CVTXAudioStreamer::ResumeUpload()
{
    // Without a connection and a status, the resume stays pending and is retried on the next
    // encoder pass.
    if (!m_uploadConnected.load() || !m_fileStatusReceived.load())
        return;
    // The status the socket received takes effect here, between pages.
    const std::int32_t chunk = m_pendingChunkSize.load();
    m_serverOffset.store(m_pendingOffset.load());
    m_chunkSize.store(chunk);
    // At least one byte, so the buffer is never empty even for a zero chunk size.
    m_chunkBuffer.assign(static_cast<std::size_t>(std::max(chunk, 1)), 0);
    m_chunkFill = 0;
    m_bytesSent.store(0);

    // Flushed so that the read below sees every page written so far.
    if (m_streamFile->isOpen())
        m_streamFile->flush();
    std::uint64_t resent = 0;
    const std::string path = GetStreamFilePath();
    const std::uint64_t offset = m_serverOffset.load();
    QFile file(FromStd(path));
    // Everything the service lacks goes again, the first bytes of the stream included.
    if (!path.empty() && file.open(QIODevice::ReadOnly) && static_cast<std::uint64_t>(file.size()) > offset &&
        file.seek(static_cast<qint64>(offset))) {
        const std::int32_t payload = chunk - kUploadHeaderSize;
        std::vector<unsigned char> buffer(static_cast<std::size_t>(std::max(payload, 1)));
        // Pieces of one payload each, the last one possibly shorter; a non-positive payload
        // resends nothing.
        while (payload > 0) {
            const qint64 got = file.read(reinterpret_cast<char*>(buffer.data()), payload);
            if (got <= 0)
                break;
            BuildUploadMessage(static_cast<double>(offset + resent), buffer.data(), static_cast<std::uint16_t>(got),
                               m_message);
            m_uploadSocket.SendBinary(m_message.data(), m_message.size());
            resent += static_cast<std::uint64_t>(got);
        }
    }
    // Live chunks continue right after the resent bytes: offset + resent.
    m_bytesSent.store(resent);
    // Cleared last, so TakePage starts sending live pages only after the resend is complete.
    m_resumePending.store(false);
}

void CVTXAudioStreamer::SendSilence()
{
    if (!m_uploadConnected.load())
        return;
    WriteStreamerLine("STRMR - sendSilence");
    // The silence pages go through TakePage, so they are also written to the stream file and sent
    // without waiting for a full chunk.
    m_encoder->EncodeSilence([this](bool ok, const unsigned char* page, std::int32_t length) {
        TakePage(kSilenceSink, ok, page, length);
    });
}

void CVTXAudioStreamer::SendAllDataFromBuffers()
{
    // The returned value is passed back with the closing line, so both lines go to the same place.
    const std::string path = WriteStreamerLine("STRMR - send all data from buffers");
    m_flushBytes = 0;
    m_encoder->Flush([this](bool ok, const unsigned char* page, std::int32_t length) {
        TakePage(kFlushSink, ok, page, length);
    });
    if (m_streamFile->isOpen())
        m_streamFile->flush();
    // Reports how many bytes the flush pages held, as counted by TakePage.
    AppendStreamerLine(path, "STRMR - send all data from buffers end with bytes: " + std::to_string(m_flushBytes));
}

std::string CVTXAudioStreamer::MakeStreamFilePath()
{
    std::string folder;
    std::string id;
    {
        std::lock_guard<std::mutex> lock(m_configLock);
        folder = m_config->workFolder;
        id = m_config->projectIds.empty() ? std::string() : m_config->projectIds.back();
    }
    QDir dir(FromStd(folder));
    // mkpath also creates missing parent folders; a relative folder is made absolute.
    if (!dir.exists())
        QDir().mkpath(dir.absolutePath());
    // For project id 42 this gives <folder>/theStream_42.opus with native separators, or
    // theStream_.opus if no project exists yet.
    return ToStd(QDir::toNativeSeparators(dir.absolutePath() + QStringLiteral("/theStream_") + FromStd(id) +
                                          QStringLiteral(".opus")));
}

bool CVTXAudioStreamer::OpenStreamFile()
{
    // Held throughout, so that the encoder thread cannot write pages while the file is swapped.
    std::lock_guard<std::mutex> lock(m_encoderLock);
    if (m_encoderRunning.load()) {
        // The stream so far ends in the old file; the new file starts a stream
        // of its own, so that it is a whole Ogg Opus file.
        m_encoder->Drain();
        SendAllDataFromBuffers();
    }
    if (m_streamFile->isOpen()) {
        m_streamFile->flush();
        m_streamFile->close();
    }
    // The new project's upload starts from the service's offset.
    m_chunkFill = 0;
    m_serverOffset.store(0);
    m_bytesSent.store(0);
    const std::string path = MakeStreamFilePath();
    {
        std::lock_guard<std::mutex> pathLock(m_streamPathLock);
        m_streamPath = path;
    }
    m_streamFile->setFileName(FromStd(path));
    // Append mode: reopening the path of the same project id continues the existing file.
    return m_streamFile->open(QIODevice::WriteOnly | QIODevice::Append);
}

// ------------------------------------------------------------ connect and disconnect

void CVTXAudioStreamer::Connect()
{
    // Calls from other threads are posted to the object's own thread and return at once.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this] { Connect(); }, Qt::QueuedConnection);
        return;
    }
    if (!m_enabled.load())
        return;
    // Set before the request, so later socket state changes may arm reconnect timers.
    m_sessionActive.store(true);
    SendProjectRequest();
}

void CVTXAudioStreamer::Disconnect()
{
    WriteStreamerLine("STRMR - disconenct");
    // Stopped first: the encoder's final drain still writes to the open file and sends while the
    // upload counts as connected.
    StopEncoderThread();
    m_sessionActive.store(false);
    if (!m_enabled.load())
        return;
    {
        std::lock_guard<std::mutex> lock(m_encoderLock);
        if (m_streamFile->isOpen()) {
            m_streamFile->flush();
            m_streamFile->close();
        }
    }
    // Only a connected upload gets the delayed close, and clearing the flag here stops further
    // pages from being sent.
    if (m_uploadConnected.exchange(false)) {
        // The last pages are on their way; the socket closes after them.
        QMetaObject::invokeMethod(this, [this] { m_delayedCloseTimer->start(); }, Qt::AutoConnection);
    }
    if (m_liveUpdateConnected.load())
        m_liveUpdateSocket.Stop();
    // Reports the connection as ERROR.
    StoreParameter(kStreamerParamConnection, 1.0);
}

// ------------------------------------------------------------ REST

QUrl CVTXAudioStreamer::ServiceUrl(const std::string& path,
                                   const std::vector<std::pair<std::string, std::string>>& query) const
{
    std::string address;
    std::string portText;
    {
        std::lock_guard<std::mutex> lock(m_configLock);
        address = m_config->serverAddress;
        portText = m_config->serverPort;
    }
    // The token and query values are percent-encoded, while the address and path are inserted as
    // given.
    QString text = QStringLiteral("https://") + FromStd(address) + FromStd(path) + QStringLiteral("?Authorization=") +
                   QueryValue(Token());
    for (const auto& item : query)
        text += QLatin1Char('&') + FromStd(item.first) + QLatin1Char('=') + QueryValue(item.second);
    QUrl url(text, QUrl::TolerantMode);
    // Without a parsed port the URL keeps the https default.
    const int port = ParseServerPort(portText);
    if (port != 0)
        url.setPort(port);
    return url;
}

void CVTXAudioStreamer::PrepareRequestTls(QNetworkRequest& request) const
{
    // With no CA file configured, the request keeps its default TLS setup.
    if (m_caFile.empty())
        return;
    QSslConfiguration tls = request.sslConfiguration();
    QList<QSslCertificate> authorities = tls.caCertificates();
    // The file's certificates are added to the existing authorities rather than replacing them.
    authorities += QSslCertificate::fromPath(FromStd(m_caFile));
    tls.setCaCertificates(authorities);
    request.setSslConfiguration(tls);
}

void CVTXAudioStreamer::SendProjectRequest()
{
    // Without a token no request is sent, and the failure is reported with status 0.
    if (Token().empty()) {
        FailProject(0, "transcription token not configured");
        return;
    }
    std::string session;
    {
        std::lock_guard<std::mutex> lock(m_configLock);
        session = m_config->sessionName;
    }
    QJsonObject body;
    body.insert(QStringLiteral("Name"), FromStd(session));
    body.insert(QStringLiteral("CustomPath"), QStringLiteral("no idea"));
    body.insert(QStringLiteral("Start"), FromStd(LocalTimestamp()));
    QNetworkRequest request(ServiceUrl(kProjectsPath, {}));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(kProjectTimeoutMs);
    PrepareRequestTls(request);
    m_network->post(request, QJsonDocument(body).toJson(QJsonDocument::Indented));
}

void CVTXAudioStreamer::ShareProject(std::int64_t accessToken)
{
    std::string user;
    std::string portText;
    {
        std::lock_guard<std::mutex> lock(m_configLock);
        user = m_config->userIdentification;
        portText = m_config->serverPort;
    }
    // The current project's id, which HandleProjectReply has just appended, forms the path; the
    // access token travels as a query item.
    const QUrl url = ServiceUrl(std::string(kProjectsPath) + "/" + CurrentProjectId() + "/Sharings",
                                {{"AccessToken", std::to_string(accessToken)}});
    QJsonObject body;
    body.insert(QStringLiteral("ShareTo"), FromStd(user));
    const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Indented);
    QueueHostMessage(kStreamerMsgGeneralLog, 0,
                     "Sharing project: " + ToStd(url.toString(QUrl::FullyEncoded)) + " at port " +
                         std::to_string(ParseServerPort(portText)) + " with JSON: " +
                         std::string(json.constData(), static_cast<std::size_t>(json.size())));
    // The indicator toggles whenever a host message is queued, so the host sees that new data
    // exists.
    ToggleNewDataIndicator();
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    PrepareRequestTls(request);
    // The reply comes to managerFinished like every other; nothing waits here.
    m_network->post(request, json);
}

void CVTXAudioStreamer::EnqueueProject()
{
    // Called only when the old websocket endpoint is in use.
    QNetworkRequest request(
        ServiceUrl(std::string(kProjectsPath) + "/" + CurrentProjectId() + "/Enqueue", {{"Lang", "cs-CZ"}}));
    PrepareRequestTls(request);
    m_network->get(request);
}

void CVTXAudioStreamer::RequestTranscripts(const std::vector<std::string>& ids)
{
    // One GET per earlier project; each reply is handled on its own in managerFinished.
    for (const std::string& id : ids) {
        QNetworkRequest request(ServiceUrl(std::string(kProjectsPath) + "/" + id + "/Files/Trsx", {}));
        PrepareRequestTls(request);
        m_network->get(request);
    }
}

void CVTXAudioStreamer::managerFinished(QNetworkReply* reply)
{
    if (!reply)
        return;
    // deleteLater keeps the reply valid for the rest of this call.
    reply->deleteLater();
    // Told apart by the path, which never holds the token.
    const QString path = reply->request().url().path();
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const std::int32_t status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;

    // The sharing, enqueue and transcript paths also contain the projects prefix, so they must be
    // tested before the generic project check.
    if (path.contains(QLatin1String("/Sharings"))) {
        const QByteArray body = ReplyBody(reply);
        if (status == 200)
            return;
        // A 409 is retried once, using the AccessToken from the conflict reply's Data;
        // HandleProjectReply resets the counter for each project.
        if (status == 409 && m_shareRetries < 1) {
            const QJsonObject object = ParseObject(body);
            const QJsonObject data = object.value(QStringLiteral("Data")).toObject();
            if (!object.isEmpty() && !data.isEmpty()) {
                ++m_shareRetries;
                ShareProject(JsonInteger(data.value(QStringLiteral("AccessToken"))));
                return;
            }
        }
        QueueHostMessage(kStreamerMsgSharingFailed, status, JoinErrors(ParseServiceErrors(body)));
        ToggleNewDataIndicator();
        return;
    }
    if (path.contains(QLatin1String("/Enqueue"))) {
        const QByteArray body = ReplyBody(reply);
        if (status != 200) {
            QueueHostMessage(kStreamerMsgEnqueueFailed, status, JoinErrors(ParseServiceErrors(body)));
            ToggleNewDataIndicator();
        }
        return;
    }
    if (path.contains(QLatin1String("/Files/Trsx"))) {
        // Failed transcript downloads are dropped without any message.
        if (status != 200)
            return;
        const QByteArray body = ReplyBody(reply);
        const QString prefix = QStringLiteral("/XAPI/v2/Projects/");
        const int start = path.indexOf(prefix);
        const int end = path.indexOf(QLatin1String("/Files/Trsx"));
        QString id;
        // /XAPI/v2/Projects/17/Files/Trsx gives the id "17"; an unexpected path gives an empty id.
        if (start >= 0 && end >= start + prefix.size())
            id = path.mid(start + prefix.size(), end - start - prefix.size());
        QueueHostMessage(kStreamerMsgTranscript, 200, std::string(body.constData(), static_cast<std::size_t>(body.size())),
                         {ToStd(id)});
        ToggleNewDataIndicator();
        return;
    }
    // What remains under the prefix is the project-creation POST.
    if (path.contains(QLatin1String(kProjectsPath))) {
        if (status == 200) {
            HandleProjectReply(reply);
            return;
        }
        const std::vector<std::string> errors = ParseServiceErrors(ReplyBody(reply));
        // Only a failure without any answer of the service has nothing better to say.
        std::string text = status == 0 ? ToStd(reply->errorString()) : std::string();
        const std::string joined = JoinErrors(errors);
        if (!joined.empty())
            text += "; " + joined;
        FailProject(status, text);
    }
}

void CVTXAudioStreamer::HandleProjectReply(QNetworkReply* reply)
{
    const QJsonObject object = ParseObject(ReplyBody(reply));
    const QJsonObject data = object.value(QStringLiteral("Data")).toObject();
    // A 200 reply with an unusable body returns here with nothing changed and no failure reported.
    if (object.isEmpty() || data.isEmpty())
        return;
    const std::int64_t id = JsonInteger(data.value(QStringLiteral("Id")));
    const std::int64_t accessToken = JsonInteger(data.value(QStringLiteral("AccessToken")));
    std::vector<std::string> earlier;
    {
        std::lock_guard<std::mutex> lock(m_configLock);
        // Copied before the new id is appended, so only the earlier projects' transcripts are
        // requested.
        earlier = m_config->projectIds;
        m_config->projectIds.push_back(std::to_string(id));
    }
    m_projectCreated.store(true);
    m_httpStatus.store(200);
    StoreParameter(kStreamerParamConnection, 0.0);
    m_shareRetries = 0;
    // The sharing counter is reset before the share request, so each project gets one conflict
    // retry.
    ShareProject(accessToken);
    if (!m_newWebsocket)
        EnqueueProject();
    RequestTranscripts(earlier);
    // The stream file is opened before the upload socket starts, so that pages always have a file
    // to go to.
    OpenStreamFile();
    EstablishUpload();
    ConnectLiveUpdate();
    // A second project in the same session keeps the running encoder thread.
    if (!m_encoderRunning.load())
        StartEncoding();
}

void CVTXAudioStreamer::FailProject(std::int32_t status, const std::string& text)
{
    // The status and text are joined without a separator.
    WriteStreamerLine("STRMR - managerFinished error " + std::to_string(status) + text);
    m_projectCreated.store(false);
    m_httpStatus.store(status);
    // The session's earlier project ids stay: their transcripts are still wanted.
    QueueHostMessage(kStreamerMsgProjectFailed, status, text);
    ToggleNewDataIndicator();
    StoreParameter(kStreamerParamConnection, 1.0);
    WriteStreamerLine("STRMR - kill WS connections");
    // Both sockets are stopped, so a failed project leaves no stream running.
    m_liveUpdateSocket.Stop();
    m_uploadSocket.Stop();
}

// ------------------------------------------------------------ sockets

void CVTXAudioStreamer::QueueOnEngineThread(const char* slot)
{
    // The slot is found by name at run time and called queued on the object's thread; the name
    // must match an invokable slot.
    QMetaObject::invokeMethod(this, slot, Qt::QueuedConnection);
}

void CVTXAudioStreamer::startReconnectTimerUPL()
{
    // Starting an active timer restarts its countdown.
    m_uploadReconnectTimer->start(kReconnectIntervalMs);
}

void CVTXAudioStreamer::stopReconnectTimerUPL()
{
    m_uploadReconnectTimer->stop();
}

void CVTXAudioStreamer::startReconnectTimerTXT()
{
    m_liveUpdateReconnectTimer->start(kReconnectIntervalMs);
}

void CVTXAudioStreamer::stopReconnectTimerTXT()
{
    m_liveUpdateReconnectTimer->stop();
}

void CVTXAudioStreamer::EstablishUpload()
{
    WriteStreamerLine("STRMR - establish wsupload");
    std::string address;
    std::string portText;
    std::vector<std::string> names;
    {
        std::lock_guard<std::mutex> lock(m_configLock);
        address = m_config->serverAddress;
        portText = m_config->serverPort;
        names = m_config->channelsNames;
    }
    // The upload path depends on the endpoint chosen at construction.
    QString text = QStringLiteral("wss://") + FromStd(address) +
                   (m_newWebsocket ? QStringLiteral("/apps/opusmixer/ws/v2/Upload") : QStringLiteral("/ws/v2/Upload")) +
                   QStringLiteral("?Authorization=") + QueryValue(Token()) + QStringLiteral("&id=") +
                   QueryValue(CurrentProjectId());
    // One channelNames item per configured name, in config order.
    for (const std::string& name : names)
        text += QStringLiteral("&channelNames=") + QueryValue(name);
    QUrl url(text, QUrl::TolerantMode);
    const int port = ParseServerPort(portText);
    if (port != 0)
        url.setPort(port);
    QueueHostMessage(kStreamerMsgGeneralLog, 0,
                     "upload socket open called to: " + ToStd(url.toString(QUrl::FullyEncoded)) + " at port " + std::to_string(url.port()));
    ToggleNewDataIndicator();
    std::string host, portOut, target;
    // With no host, no socket is started.
    if (SplitUrl(url, host, portOut, target))
        m_uploadSocket.Start(host, portOut, target);
}

void CVTXAudioStreamer::ConnectLiveUpdate()
{
    std::string address;
    std::string portText;
    {
        std::lock_guard<std::mutex> lock(m_configLock);
        address = m_config->serverAddress;
        portText = m_config->serverPort;
    }
    // The live-update URL asks only for the transcription-streaming and upload subsystems.
    QUrl url(QStringLiteral("wss://") + FromStd(address) + QStringLiteral("/ws/v2/LiveUpdate?Authorization=") +
                 QueryValue(Token()) + QStringLiteral("&projectid=") + QueryValue(CurrentProjectId()) +
                 QStringLiteral("&subsystemFilter=TranscriptionStreaming;Upload;"),
             QUrl::TolerantMode);
    const int port = ParseServerPort(portText);
    if (port != 0)
        url.setPort(port);
    std::string host, portOut, target;
    if (SplitUrl(url, host, portOut, target))
        m_liveUpdateSocket.Start(host, portOut, target);
}

void CVTXAudioStreamer::onWSuploadStateChanged(QAbstractSocket::SocketState state)
{
    const int code = static_cast<int>(state);
    // Connecting: a fresh status message is expected for each new connection.
    if (code == 2)
        m_fileStatusReceived.store(false);
    const std::string path = WriteStreamerLine("STRMR - uploadSocketStateChanged to: " + std::to_string(code));
    // Pending before connected: no page may go out at the old offset meanwhile.
    if (code == 3)
        m_resumePending.store(true);
    // Only the connected state counts as connected; connecting and unconnected both stop live
    // sends.
    m_uploadConnected.store(code == 3);
    // The lost-upload report and the timer start happen once per outage; the connected branch
    // below resets the flag.
    if (m_sessionActive.load() && code == 0 && !m_uploadOutage.exchange(true)) {
        std::vector<std::string> list;
        list.push_back("UploadWS: " + std::to_string(m_uploadSocket.LastErrorCode()));
        list.push_back(m_uploadSocket.LastErrorText());
        const int textCode = m_liveUpdateSocket.LastErrorCode();
        const std::string textError = m_liveUpdateSocket.LastErrorText();
        // Live-update error details are added only when both a code and a text exist.
        if (textCode != 0 && !textError.empty()) {
            list.push_back("\nUpdateWS: " + std::to_string(textCode));
            list.push_back(textError);
        }
        QueueHostMessage(kStreamerMsgUploadLost, 0, CurrentProjectId(), list);
        ToggleNewDataIndicator();
        AppendStreamerLine(path, "STRMR - uplSocket starting reconnect interval");
        // Queued, so the timer starts on the object's thread.
        QueueOnEngineThread("startReconnectTimerUPL");
    }
    if (code == 3) {
        m_uploadOutage.store(false);
        QueueOnEngineThread("stopReconnectTimerUPL");
    }
    // 0 is OK and 1 is Disconnected.
    QueueOutputParameter(kStreamerParamUploadStream, code == 3 ? 0.0 : 1.0);
}

void CVTXAudioStreamer::onWSuploadMessageReceived(QString text)
{
    // Only the first status per connection is used; later texts are ignored until a reconnect
    // clears the flag.
    if (text.isEmpty() || m_fileStatusReceived.load())
        return;
    const SUploadStatus status = ParseUploadStatus(text);
    if (!status.valid) {
        if (status.hasBufferSize) {
            // A buffer the messages cannot be cut for: the upload waits for a usable status.
            QueueHostMessage(kStreamerMsgUploadLost, 0, CurrentProjectId(),
                             {"UploadWS: unusable BufferSize in: " + ToStd(text)});
            ToggleNewDataIndicator();
        }
        return;
    }
    // For example, a BufferSize of 8192 gives chunk 7168 and payloads of 7158 bytes.
    const std::int32_t chunk = ChunkSizeFor(status.bufferSize);
    m_serverBufferSize.store(status.bufferSize);
    // Stored as pending values; ResumeUpload applies them between pages on the encoder thread.
    m_pendingOffset.store(status.offset);
    m_pendingChunkSize.store(chunk);
    const std::string reply = UploadStatusReply(chunk, status.offset);
    m_uploadSocket.SendText(reply);
    QueueHostMessage(kStreamerMsgGeneralLog, 0, "UploadWS: " + ToStd(text) + "; and response: " + reply);
    ToggleNewDataIndicator();
    // Set last, after the reply is sent; ResumeUpload waits for this flag.
    m_fileStatusReceived.store(true);
}

void CVTXAudioStreamer::onWStextStateChanged(QAbstractSocket::SocketState state)
{
    const int code = static_cast<int>(state);
    // Only state 3 counts as connected.
    m_liveUpdateConnected.store(code == 3);
    const std::string path = WriteStreamerLine("STRMR - textSocketStateChanged to: " + std::to_string(code));
    // One timer start per outage; the flag is cleared once connected.
    if (m_sessionActive.load() && code != 3 && !m_liveUpdateTimerActive.exchange(true)) {
        QueueOnEngineThread("startReconnectTimerTXT");
        AppendStreamerLine(path, "STRMR - textSocket starting interval");
    }
    if (code == 3) {
        m_liveUpdateTimerActive.store(false);
        QueueOnEngineThread("stopReconnectTimerTXT");
    }
    // 0 is OK and 1 is Disconnected.
    QueueOutputParameter(kStreamerParamTextStream, code == 3 ? 0.0 : 1.0);
}

void CVTXAudioStreamer::onWStextMessageReceived(QString text)
{
    HandleLiveUpdateMessage(text);
}

void CVTXAudioStreamer::HandleLiveUpdateMessage(const QString& text)
{
    if (text.isEmpty())
        return;
    const QJsonObject object = ParseObject(text.toUtf8());
    if (object.isEmpty())
        return;
    const QString type = object.value(QStringLiteral("Type")).toString();
    const QString subsystem = object.value(QStringLiteral("Subsystem")).toString();
    // Both streaming subsystem names are handled alike.
    if (subsystem == QLatin1String("TranscriptionStreaming") || subsystem == QLatin1String("LiveTranscriptionStreaming")) {
        if (type == QLatin1String("Progress")) {
            const QJsonValue dataValue = object.value(QStringLiteral("Data"));
            if (!dataValue.isObject())
                return;
            const QJsonObject data = dataValue.toObject();
            const QJsonValue word = data.value(QStringLiteral("Word"));
            // A progress event without a word is read as a speaker change, which is reported under
            // a different status code than a word.
            if (word.isNull() || word.isUndefined()) {
                const QJsonValue speaker = data.value(QStringLiteral("SpeakerChangePoint"));
                if (speaker.isNull() || speaker.isUndefined())
                    return;
                const QJsonValue id = speaker.toObject().value(QStringLiteral("SpeakerId"));
                // Numeric ids are printed with up to 17 significant digits, so 7 gives "7"; string
                // ids are passed as they are.
                const QString idText = id.isDouble() ? QString::number(id.toDouble(), 'g', 17) : id.toString();
                QueueHostMessage(kStreamerMsgTranscriptionProgress, 10001, ToStd(idText));
                ToggleNewDataIndicator();
                return;
            }
            const QJsonObject wordObject = word.toObject();
            if (wordObject.isEmpty())
                return;
            const QJsonValue wordText = wordObject.value(QStringLiteral("Text"));
            // Words with a null or empty text are skipped.
            if (wordText.isNull() || wordText.toString().isEmpty())
                return;
            QueueHostMessage(kStreamerMsgTranscriptionProgress, 10000, ToStd(wordText.toString()));
            ToggleNewDataIndicator();
        } else if (type == QLatin1String("Started")) {
            QueueHostMessage(kStreamerMsgTranscriptionStarted, 0, std::string());
            ToggleNewDataIndicator();
        } else if (type == QLatin1String("Completed")) {
            QueueHostMessage(kStreamerMsgTranscriptionCompleted, 0, std::string());
            ToggleNewDataIndicator();
        }
        return;
    }
    // Upload events carry the configured channel names when started.
    if (subsystem == QLatin1String("Upload")) {
        if (type == QLatin1String("Started")) {
            std::vector<std::string> names;
            {
                std::lock_guard<std::mutex> lock(m_configLock);
                names = m_config->channelsNames;
            }
            QueueHostMessage(kStreamerMsgUploadStarted, 0, std::string(), names);
            ToggleNewDataIndicator();
        } else if (type == QLatin1String("Completed")) {
            QueueHostMessage(kStreamerMsgUploadCompleted, 0, std::string());
            ToggleNewDataIndicator();
        }
    }
}

void CVTXAudioStreamer::reconnectWS_upload()
{
    const std::string path = WriteStreamerLine("STRMR - reconnectWS_upload");
    // The URL is rebuilt, so the reconnect uses the current token and project id.
    m_uploadSocket.Close();
    EstablishUpload();
    AppendStreamerLine(path, "STRMR - reconnectWS_upload end");
}

void CVTXAudioStreamer::reconnectWS_text()
{
    // Closed first, then reopened with a freshly built URL.
    m_liveUpdateSocket.Close();
    ConnectLiveUpdate();
}

void CVTXAudioStreamer::delayed_closeWSupload()
{
    // Runs once, after the delay that Disconnect started.
    m_uploadSocket.Stop();
    WriteStreamerLine("STRMR - delayed_closeWS");
}

}  // namespace Veltrix
