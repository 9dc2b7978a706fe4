// The streaming engine against the fake speech-to-text service: streaming
// states, project creation, both websockets, the upload with its resume, and
// the stream that arrives.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QUrl>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <random>
#include <thread>

#include "StreamerTestSupport.h"
#include "TempDir.h"
#include "VTXAudioStreamer.h"
#include "VTXPlatformRegistry.h"

using namespace Veltrix;
using namespace streamertest;
using kalxtest::FakeEvent;
using kalxtest::FakeHttpReply;
using kalxtest::FakeSpeechService;
using kalxtest::FakeWsScript;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

// The token as the settings hold it, space included; no host message may contain its "abc123"
// part, which the session test checks.
const char kToken[] = "tok_kind abc123";
// The same token with its space percent-encoded as %20, the form that every expected request
// target and socket target below contains.
const char kTokenInUrl[] = "tok_kind%20abc123";

// Pumps the Qt event loop in slices of up to 20 ms, with a 2 ms sleep between slices, until done
// returns true or the deadline passes. done is tested before the clock, so a condition that
// already holds succeeds even with a zero timeout. False means the time ran out. The engine's
// queued signals and socket callbacks run only inside these pumps, so tests wait here and not with
// a plain sleep.
bool PumpUntil(const std::function<bool()>& done, milliseconds timeout)
{
    const auto end = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(milliseconds(2));
    }
    return true;
}

// Pumps for the whole time: the condition is never true, so this returns only at the deadline.
void Pump(milliseconds time)
{
    PumpUntil([] { return false; }, time);
}

// Machine settings of one test.
class MachineSettings {
public:
    // Points the machine registry store at an ini file in a fresh temporary folder, then writes
    // the section header followed by the given lines, each of which must end in a newline. The
    // engine reads these settings when it is constructed, so an instance must exist before any
    // engine is built.
    explicit MachineSettings(const std::string& lines)
    {
        Platform::SetRegistryStoreFile(Platform::RegistryStore::Machine, m_dir.file("machine.ini"));
        std::FILE* f = std::fopen(m_dir.file("machine.ini").c_str(), "w");
        std::fputs(("[Software\\Veltrona\\Notavi KALX]\n" + lines).c_str(), f);
        std::fclose(f);
    }
    // Resets the store to an empty path before m_dir is destroyed, because members are destroyed
    // only after this body runs; a later test then cannot read this test's file.
    ~MachineSettings() { Platform::SetRegistryStoreFile(Platform::RegistryStore::Machine, std::string()); }

private:
    TempDir m_dir;
};

// Writes the token and CA file lines, plus the dword that selects the old websocket when oldMode
// is set. With that dword, IsNewWebsocket returns false, as the old-mode test checks.
std::string StandardSettings(bool oldMode = false)
{
    return std::string("BeeyAPIToken=") + kToken + "\nTranscriptionCAFile=" + Certificates().caFile + "\n" +
           (oldMode ? "UseOldWebsocket=dword:00000001\n" : "");
}

// Pops every queued pair of parameter id and value in queue order until the queue is empty, so a
// later call sees only what was queued after this one.
std::vector<std::pair<std::int32_t, double>> DrainOutputs(CVTXAudioStreamer& engine)
{
    std::vector<std::pair<std::int32_t, double>> out;
    std::int32_t id = 0;
    double value = 0;
    while (engine.GetOutputParameterQueue().Pop(id, value))
        out.emplace_back(id, value);
    return out;
}

// Moves the pending host messages into a local queue and copies their pointers into a vector, so
// each call returns only messages that no earlier call took.
std::vector<CVTXStreamerMessagePtr> TakeMessages(CVTXAudioStreamer& engine)
{
    CVTXStreamerMessageQueue queue;
    engine.TakeHostMessages(queue);
    return std::vector<CVTXStreamerMessagePtr>(queue.begin(), queue.end());
}

// Sets the session fields under the config lock, then calls UpdateEnabled after the lock's scope
// has ended. The two channel names come back as channelNames in the upload URL and in the Upload
// started message.
void Enable(CVTXAudioStreamer& engine, const std::string& address, int port, const std::string& folder)
{
    {
        std::lock_guard<std::mutex> lock(engine.GetConfigLock());
        auto config = engine.GetConfig();
        config->serverAddress = address;
        config->serverPort = std::to_string(port);
        config->sessionName = "S1";
        config->userIdentification = "clerk@court";
        config->workFolder = folder;
        config->enabled = true;
        config->channelsNames = {"Judge", "Witness"};
    }
    engine.UpdateEnabled();
}

// Four channels of quiet noise, block after block, as an audio thread would.
class Feeder {
public:
    // Fills each channel with noise from a fixed seed, in the range [-0.2, 0.2), so every run
    // feeds the same samples. The pointer table is built after each channel vector has its final
    // size, so its pointers stay valid as long as the Feeder lives.
    Feeder(int channels, int frames) : m_channels(channels), m_frames(frames), m_data(channels)
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> noise(-0.2f, 0.2f);
        for (auto& channel : m_data) {
            channel.resize(static_cast<std::size_t>(frames));
            for (float& s : channel)
                s = noise(random);
        }
        // A table of exactly `channels` pointers: reading past it is caught.
        m_pointers.reset(new float*[static_cast<std::size_t>(channels)]);
        for (int c = 0; c < channels; ++c)
            m_pointers[c] = m_data[static_cast<std::size_t>(c)].data();
    }
    // Queues one block of m_frames frames over m_channels channels. The second argument is always
    // null here.
    void Block(CVTXAudioStreamer& engine) { engine.QueueInputAudio(m_pointers.get(), nullptr, m_channels, m_frames); }

private:
    int m_channels;
    int m_frames;
    std::vector<std::vector<float>> m_data;
    std::unique_ptr<float*[]> m_pointers;
};

// Runs blocks at a multiple of real time on a thread of its own.
class AudioThread {
public:
    // Starts feeding blocks at once. Each period is frames / rate / pace seconds: 512 / 44100 / 3
    // is about 3.9 ms, three times faster than real time. The engine is captured by reference and
    // must outlive the thread, which the destructor joins.
    AudioThread(CVTXAudioStreamer& engine, double rate, int frames, double pace, int channels = 4)
        : m_feeder(channels, frames)
    {
        m_thread = std::thread([this, &engine, rate, frames, pace] {
            const auto period = std::chrono::duration<double>(frames / rate / pace);
            auto next = Clock::now();
            while (!m_stop.load()) {
                std::function<void()> action;
                {
                    std::lock_guard<std::mutex> lock(m_lock);
                    // Swapping the action out under the lock takes a pending action exactly once
                    // and runs it without holding m_lock. Do therefore never waits on an engine
                    // call.
                    action.swap(m_action);
                }
                if (action)
                    action();
                m_feeder.Block(engine);
                m_blocks.fetch_add(1);
                // Each deadline advances from the previous deadline, not from the wake-up time, so
                // late wake-ups do not add up. The block count then stays near elapsed time × pace
                // × rate / frames.
                next += std::chrono::duration_cast<Clock::duration>(period);
                std::this_thread::sleep_until(next);
            }
        });
    }
    ~AudioThread() { Stop(); }
    // Runs on the audio thread before its next block.
    void Do(std::function<void()> action)
    {
        // A second Do before the thread takes the first replaces it, so the tests wait for the
        // effect of one action before queuing the next.
        std::lock_guard<std::mutex> lock(m_lock);
        m_action = std::move(action);
    }
    // Blocks fed so far; a test turns this into seconds of audio as blocks × frames / rate.
    int Blocks() const { return m_blocks.load(); }
    // After the first join the thread is no longer joinable, so a second call, such as the one
    // from the destructor, only sets the flag again.
    void Stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    Feeder m_feeder;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_blocks{0};
    std::mutex m_lock;
    std::function<void()> m_action;
    std::thread m_thread;
};

// The fake service with the routes every session uses.
class Service {
public:
    // Registers every route before Start, which returns the port the engine must use. Without
    // create, project creation answers with Id nextId++ and AccessToken 7. A service's first
    // project is then 41 and its second 42, and the sharing request carries AccessToken=7.
    explicit Service(int bufferSize = 8192, std::function<FakeHttpReply(const FakeEvent&)> create = nullptr)
        : fake(MakeOptions())
    {
        if (!create)
            create = [this](const FakeEvent&) {
                FakeHttpReply reply;
                reply.body = "{\"Data\": {\"Id\": " + std::to_string(nextId++) + ", \"AccessToken\": 7}}";
                return reply;
            };
        // Calls the sharing member when each request arrives, so a test can replace sharing after
        // construction, as the conflict test does.
        fake.Route("POST", "/XAPI/v2/Projects/", [this](const FakeEvent& e) { return sharing(e); });
        fake.Route("GET", "/XAPI/v2/Projects/", [](const FakeEvent& e) {
            FakeHttpReply reply;
            reply.contentType = "application/xml";
            // The project id is the text between the 18-character "/XAPI/v2/Projects/" prefix and
            // "/Files". For "/XAPI/v2/Projects/17/Files/Trsx?..." this gives "17", which comes
            // back in the engine's 108 message.
            reply.body = "<trsx project=\"" + e.target.substr(18, e.target.find("/Files") - 18) + "\"/>";
            // An Enqueue target has no "/Files", and the body built above is replaced with an
            // empty JSON object.
            if (e.target.find("/Enqueue") != std::string::npos)
                reply.body = "{}";
            return reply;
        });
        fake.Route("POST", "/XAPI/v2/Projects", create);
        FakeWsScript upload;
        // The buffer size the upload socket reports. The engine derives its frame size from it:
        // 8192 gives the 7168-byte frames of the session test.
        upload.uploadBufferSize = bufferSize;
        // Both upload paths share one script: the new mode uses the opusmixer path and the old
        // mode the plain one.
        fake.WebSocket("/apps/opusmixer/ws/v2/Upload", upload);
        fake.WebSocket("/ws/v2/Upload", upload);
        fake.WebSocket("/ws/v2/LiveUpdate", FakeWsScript());
        port = fake.Start();
    }

    // Returns request events whose target contains pathPart anywhere. Tests choose parts such as
    // "Projects?" so that only one kind of request matches.
    std::vector<FakeEvent> Requests(const std::string& pathPart) const
    {
        std::vector<FakeEvent> out;
        for (const FakeEvent& e : fake.Events(FakeEvent::Request))
            if (e.target.find(pathPart) != std::string::npos)
                out.push_back(e);
        return out;
    }
    // Applies the same filter to websocket openings. The fake records an opening only after its
    // handshake answer, so the engine may report a socket as connected before it shows up here.
    std::vector<FakeEvent> Opened(const std::string& pathPart) const
    {
        std::vector<FakeEvent> out;
        for (const FakeEvent& e : fake.Events(FakeEvent::WsOpen))
            if (e.target.find(pathPart) != std::string::npos)
                out.push_back(e);
        return out;
    }

    // The default sharing reply is a default-constructed FakeHttpReply for every request.
    std::function<FakeHttpReply(const FakeEvent&)> sharing = [](const FakeEvent&) { return FakeHttpReply(); };
    int nextId = 41;
    FakeSpeechService fake;
    unsigned short port = 0;

private:
    // Uses the server certificate and key from the same Certificates() set whose caFile
    // StandardSettings writes for the engine.
    static FakeSpeechService::Options MakeOptions()
    {
        FakeSpeechService::Options options;
        options.certFile = Certificates().serverCert;
        options.keyFile = Certificates().serverKey;
        return options;
    }
};

// Per-test changes to a Rig. The defaults give a 48 kHz engine in new websocket mode, with
// projects numbered from 41 and stored in the work folder itself.
struct RigOptions {
    int bufferSize = 8192;
    std::function<FakeHttpReply(const FakeEvent&)> create;  // project creation; default: ids from 41
    double rate = 48000.0;
    bool oldMode = false;
    std::string folder;  // under the work folder; empty: the work folder itself
};

// One session's surroundings: machine settings, a work folder, the service and
// an enabled engine (made last: it reads the settings when it is built).
struct Rig {
    // Members are built in declaration order: settings, work, service, engine. The settings file
    // therefore exists and the service is listening before the engine reads them. The engine uses
    // 512-frame blocks. Destruction runs in reverse, so the engine goes before the service and the
    // settings.
    explicit Rig(const RigOptions& options = RigOptions())
        : settings(StandardSettings(options.oldMode)), service(options.bufferSize, options.create),
          engine(std::make_unique<CVTXAudioStreamer>(options.rate, 512))
    {
        // With a folder set, the engine writes under that subfolder, so its files appear as, for
        // example, Beey/theStream_41.opus.
        Enable(*engine, "localhost", service.port, options.folder.empty() ? work.path() : work.file(options.folder));
    }

    MachineSettings settings;
    TempDir work;
    Service service;
    std::unique_ptr<CVTXAudioStreamer> engine;
};

// True only for an exact whole-line match in the diagnostics file; a prefix does not count.
bool HasLine(const std::string& line)
{
    for (const std::string& l : SplitLines(ReadFile(DiagnosticsFile())))
        if (l == line)
            return true;
    return false;
}

// Copies a message's text list so it can be compared with an expected vector.
std::vector<std::string> Texts(const CVTXStreamerMessagePtr& m) { return m->messages; }

}  // namespace

// ------------------------------------------------------------ without the service

TEST(AudioStreamer, ParameterTableAndConstructionLine)
{
    // The settings come first: the engine's construction line, checked below, reports the endpoint
    // mode it reads from them.
    MachineSettings settings(StandardSettings());
    CVTXAudioStreamer engine(44100.0, 512);
    const VTXParameterTable table = BuildStreamerParameters();
    // Ids 0 to 4 map to these titles, in order.
    ASSERT_EQ(table.size(), 5u);
    const std::vector<std::string> titles = {"Streaming", "Connection status", "Upload Stream Status",
                                             "Text Stream status", "New data indicator"};
    for (std::int32_t id = 0; id < 5; ++id)
        EXPECT_EQ(table.at(id).name, titles[static_cast<std::size_t>(id)]);
    EXPECT_EQ(table.at(0).valueNames, (std::vector<std::string>{"Stopped", "Paused", "Streaming"}));
    EXPECT_TRUE(engine.IsNewWebsocket());
    // The interval is fifty seconds of samples at the construction rate: 44100 × 50 = 2205000.
    EXPECT_EQ(engine.GetSilenceInterval(), 44100u * 50);

    bool found = false;
    // The construction line is the 44-character prefix followed by 19 characters with a 'T' at the
    // eleventh, the shape of an ISO 8601 date and time. Its exact moment cannot be predicted, so
    // only the shape is checked.
    for (const std::string& line : SplitLines(ReadFile(DiagnosticsFile())))
        if (line.rfind("STRMR construct 1.1.4 with new endpoint: 1; ", 0) == 0 && line.size() == 44 + 19 &&
            line[44 + 10] == 'T')
            found = true;
    EXPECT_TRUE(found);
}

TEST(AudioStreamer, StreamingStatesFollowParameterZero)
{
    MachineSettings settings(StandardSettings());
    CVTXAudioStreamer engine(48000.0, 512);
    Feeder feeder(4, 512);

    // Not enabled: nothing changes, nothing is queued.
    engine.SetParameter(0, 1.0);
    feeder.Block(engine);
    EXPECT_EQ(engine.GetCurrentState(), kStreamingStopped);
    EXPECT_TRUE(DrainOutputs(engine).empty());

    // Nothing is listening on port 1. Enabling is all that the state steps need.
    Enable(engine, "localhost", 1, HomeFolder());
    struct Step {
        double value;
        std::int32_t state;
        std::vector<std::pair<std::int32_t, double>> queued;
    };
    // Each step sets parameter 0 and feeds one block before the state and the output queue are
    // checked.
    const Step steps[] = {
        {1.0, kStreamingActive, {}},             // from Stopped: nothing echoed
        {0.5, kStreamingPaused, {{0, 0.5}}},
        {1.0, kStreamingActive, {{0, 1.0}}},     // from Paused: echoed
        {0.0, kStreamingStopped, {{0, 0.0}}},
        {0.5, kStreamingStopped, {}},            // pause only while streaming
    };
    for (const Step& step : steps) {
        engine.SetParameter(0, step.value);
        feeder.Block(engine);
        EXPECT_EQ(engine.GetCurrentState(), step.state) << step.value;
        EXPECT_EQ(DrainOutputs(engine), step.queued) << step.value;
    }
    // Writes the pending diagnostics lines before the file is read.
    engine.WritePendingLines();
    EXPECT_TRUE(HasLine("STRMR Start"));
    EXPECT_TRUE(HasLine("STRMR Stop"));
    // Ids outside the table are ignored.
    engine.SetParameter(9, 1.0);
    EXPECT_TRUE(DrainOutputs(engine).empty());
}

TEST(AudioStreamer, PoolHoldsFiveSecondsOfBlocksAndFewChannelsAreSilence)
{
    MachineSettings settings(StandardSettings());
    CVTXAudioStreamer engine(44100.0, 512);
    Enable(engine, "localhost", 1, HomeFolder());
    engine.StartEncoding();
    // Five seconds of 512-frame buses at 44100 Hz is 220500 / 512 = 430.7, and the pool holds 430.
    EXPECT_EQ(engine.GetFreeBusCount() + engine.GetQueuedBusCount(), 430u);
    // Two channels only, and blocks longer than a bus: no read past the host's table.
    Feeder two(2, 1500);
    engine.SetParameter(0, 1.0);
    // Twenty blocks of 1500 frames are 30000 frames, about 0.68 s at 44100 Hz.
    for (int i = 0; i < 20; ++i)
        two.Block(engine);
    // After the disconnect, the free and queued counts again add up to 430, so no bus was lost
    // while draining.
    engine.Disconnect();
    EXPECT_FALSE(engine.IsEncoderRunning());
    EXPECT_EQ(engine.GetFreeBusCount() + engine.GetQueuedBusCount(), 430u);
    EXPECT_TRUE(HasLine("STRMR - finalizeStream(drain)"));
}

TEST(AudioStreamer, WithoutATokenNothingIsRequested)
{
    // With no token line at all, Connect must fail before it sends any HTTP request.
    MachineSettings settings("");
    Service service;
    CVTXAudioStreamer engine(48000.0, 512);
    Enable(engine, "localhost", service.port, HomeFolder());
    engine.Connect();
    Pump(milliseconds(300));
    EXPECT_TRUE(service.fake.Events(FakeEvent::Request).empty());
    const auto messages = TakeMessages(engine);
    ASSERT_EQ(messages.size(), 1u);
    // Code 100 is the same failure code that the failed-creation test receives.
    EXPECT_EQ(messages[0]->iCode1, 100);
    EXPECT_EQ(Texts(messages[0]), (std::vector<std::string>{"transcription token not configured"}));
}

// ------------------------------------------------------------ with the service

TEST(AudioStreamer, SessionCreatesProjectOpensSocketsAndUploadsTheStream)
{
    RigOptions options;
    options.rate = 44100.0;
    options.folder = "Beey";
    // Uses 44100 Hz, and the files go under the "Beey" subfolder.
    Rig rig(options);
    CVTXAudioStreamer& engine = *rig.engine;
    {
        std::lock_guard<std::mutex> lock(engine.GetConfigLock());
        // An earlier project is known before Connect. Its transcript is fetched alongside, and the
        // new project's id is appended after it.
        engine.GetConfig()->projectIds = {"17"};
    }
    engine.Connect();
    // The sharing and the transcript requests go out beside the sockets, and the
    // fake service notes an open socket after its handshake answer.
    ASSERT_TRUE(PumpUntil(
        [&] {
            // Waits for all six conditions together, because the REST calls and the two sockets
            // proceed independently.
            return engine.IsUploadConnected() && engine.IsLiveUpdateConnected() &&
                   !rig.service.Requests("/Sharings").empty() && !rig.service.Requests("/Files/Trsx").empty() &&
                   !rig.service.Opened("/Upload?").empty() && !rig.service.Opened("LiveUpdate").empty();
        },
        seconds(20)));

    // REST calls, exactly.
    const std::string port = std::to_string(rig.service.port);
    // "Projects?" matches only the creation request; every other call has a slash and an id after
    // Projects.
    const auto created = rig.service.Requests("/XAPI/v2/Projects?");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].method, "POST");
    EXPECT_EQ(created[0].target, std::string("/XAPI/v2/Projects?Authorization=") + kTokenInUrl);
    EXPECT_EQ(created[0].contentType, "application/json");
    // Only the start of the body is compared, because the Start value that follows changes from
    // run to run.
    EXPECT_NE(created[0].data.find("{\n    \"CustomPath\": \"no idea\",\n    \"Name\": \"S1\",\n    \"Start\": \""),
              std::string::npos)
        << created[0].data;
    const auto shared = rig.service.Requests("/Sharings");
    ASSERT_EQ(shared.size(), 1u);
    // The id 41 and AccessToken 7 come from the default creation reply of Service.
    EXPECT_EQ(shared[0].target, std::string("/XAPI/v2/Projects/41/Sharings?Authorization=") + kTokenInUrl +
                                    "&AccessToken=7");
    EXPECT_EQ(shared[0].data, "{\n    \"ShareTo\": \"clerk@court\"\n}\n");
    const auto transcripts = rig.service.Requests("/Files/Trsx");
    ASSERT_EQ(transcripts.size(), 1u);
    // The transcript request goes to project 17 from the config, not to the new 41.
    EXPECT_EQ(transcripts[0].target, std::string("/XAPI/v2/Projects/17/Files/Trsx?Authorization=") + kTokenInUrl);
    // The new mode never enqueues; the old-mode test expects exactly one Enqueue.
    EXPECT_TRUE(rig.service.Requests("/Enqueue").empty());

    // Both websockets at their exact targets.
    ASSERT_EQ(rig.service.Opened("/Upload?").size(), 1u);
    // The channel names from Enable appear as repeated channelNames parameters, in their order.
    EXPECT_EQ(rig.service.Opened("/Upload?")[0].target, std::string("/apps/opusmixer/ws/v2/Upload?Authorization=") +
                                                       kTokenInUrl + "&id=41&channelNames=Judge&channelNames=Witness");
    ASSERT_EQ(rig.service.Opened("LiveUpdate").size(), 1u);
    EXPECT_EQ(rig.service.Opened("LiveUpdate")[0].target,
              std::string("/ws/v2/LiveUpdate?Authorization=") + kTokenInUrl +
                  "&projectid=41&subsystemFilter=TranscriptionStreaming;Upload;");

    // The status handshake.
    ASSERT_TRUE(rig.service.fake.WaitForKind(FakeEvent::WsText, 1, seconds(5)));
    // Compares the first text frame the fake records with this exact JSON. Its BufferSize of 7168
    // equals ChunkSizeFor(8192) in the status table test.
    EXPECT_EQ(rig.service.fake.Events(FakeEvent::WsText)[0].data,
              "{\n    \"BufferSize\": 7168,\n    \"CurrentFileOffset\": 0,\n    \"FileName\": \"something\",\n"
              "    \"IsInitialized\": true,\n    \"Tag\": \"some tag\",\n    \"TotalFileSize\": null\n}\n");

    // Host messages so far: sharing log, upload log, transcript of project 17, status log.
    std::vector<CVTXStreamerMessagePtr> messages;
    // Counts the collected messages whose first code is the given one.
    const auto count = [&](std::int32_t code) {
        return std::count_if(messages.begin(), messages.end(), [&](const auto& m) { return m->iCode1 == code; });
    };
    // The transcript's reply and the status log may still be on their way.
    PumpUntil(
        [&] {
            // Collects messages until one transcript (108) and three status logs (113) have
            // arrived. The pump's result is not asserted, so the checks below report whatever is
            // missing.
            for (auto& m : TakeMessages(engine))
                messages.push_back(m);
            return count(108) >= 1 && count(113) >= 3;
        },
        seconds(5));
    std::vector<std::int32_t> codes;
    bool transcript = false;
    for (const auto& m : messages) {
        codes.push_back(m->iCode1);
        for (const std::string& text : m->messages)
            EXPECT_EQ(text.find("abc123"), std::string::npos) << text;
        if (m->iCode1 == 108) {
            transcript = true;
            // The transcript message carries HTTP status 200, then the reply body and the project
            // id as its texts.
            EXPECT_EQ(m->iCode2, 200);
            EXPECT_EQ(Texts(m), (std::vector<std::string>{"<trsx project=\"17\"/>", "17"}));
        }
    }
    EXPECT_TRUE(transcript);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 113), 3);
    {
        std::lock_guard<std::mutex> lock(engine.GetConfigLock());
        // The new id 41 is appended after the preset 17.
        EXPECT_EQ(engine.GetConfig()->projectIds, (std::vector<std::string>{"17", "41"}));
    }
    EXPECT_EQ(engine.GetProjectStatus().created, true);
    EXPECT_EQ(engine.GetProjectStatus().httpStatus, 200);

    // Six seconds of audio at three times real time, then stop and disconnect.
    {
        // 517 blocks of 512 frames at 44100 Hz is 264704 / 44100 = 6.002 s of audio, fed in about
        // 2 s at pace 3. Start and stop go through Do, so parameter 0 changes on the audio thread
        // between blocks.
        AudioThread audio(engine, 44100.0, 512, 3.0);
        audio.Do([&] { engine.SetParameter(0, 1.0); });
        ASSERT_TRUE(PumpUntil([&] { return audio.Blocks() >= 517; }, seconds(30)));
        audio.Do([&] { engine.SetParameter(0, 0.0); });
        ASSERT_TRUE(PumpUntil([&] { return engine.GetCurrentState() == kStreamingStopped; }, seconds(5)));
        audio.Stop();
    }
    Pump(milliseconds(700));
    engine.Disconnect();
    // Waits for two closes: one for the upload socket and one for the live-update socket.
    ASSERT_TRUE(PumpUntil([&] { return rig.service.fake.Events(FakeEvent::WsClose).size() >= 2; }, seconds(5)));

    // The local stream file is named after the project id and lies in the Beey subfolder.
    const std::string file = ReadFile(rig.work.file("Beey/theStream_41.opus"));
    ASSERT_GT(file.size(), 100000u);
    // The bytes the service holds must equal the local file exactly.
    EXPECT_TRUE(rig.service.fake.UploadedStream() == file) << rig.service.fake.UploadedStream().size() << " " << file.size();
    double expected = 0;
    // Every binary frame must be an upload frame of at most 7168 bytes, starting at offset 0 and
    // then each where the previous one ended.
    for (const FakeEvent& e : rig.service.fake.Events(FakeEvent::WsBinary)) {
        ASSERT_TRUE(e.uploadFrame);
        EXPECT_LE(e.data.size(), 7168u);
        EXPECT_EQ(e.uploadOffset, expected);
        expected = e.uploadOffset + e.uploadLength;
    }
    for (const FakeEvent& e : rig.service.fake.Events(FakeEvent::WsClose))
        EXPECT_EQ(e.closeCode, 1000);
    // The stream plays at the right speed: about six seconds.
    if (std::string(KALX_OPUSINFO).empty())
        GTEST_SKIP() << "opusinfo missing";
    // Writes opusinfo's output to a file and parses it. The check is skipped when the build gives
    // an empty tool path.
    const std::string info = rig.work.file("info.txt");
    ASSERT_EQ(std::system((std::string(KALX_OPUSINFO) + " " + rig.work.file("Beey/theStream_41.opus") + " > " + info +
                           " 2>&1")
                              .c_str()),
              0);
    const std::string text = ReadFile(info);
    EXPECT_NE(text.find("Channels: 4"), std::string::npos) << text;
    const auto at = text.find("Playback length: ");
    ASSERT_NE(at, std::string::npos) << text;
    int minutes = 0;
    double secondsPlayed = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + at, "Playback length: %dm:%lfs", &minutes, &secondsPlayed), 2) << text;
    // For example, "0m:6.01s" becomes 6.01 seconds.
    const double played = minutes * 60 + secondsPlayed;
    const double fed = 517.0 * 512 / 44100.0;
    // The tolerance is 3% of 6.002 s, about 0.18 s either way.
    EXPECT_NEAR(played, fed, fed * 0.03) << text;
}

TEST(AudioStreamer, DroppedUploadResumesFromTheServiceOffset)
{
    RigOptions options;
    // The service reports 65536, for which ChunkSizeFor gives 16384.
    options.bufferSize = 65536;
    Rig rig(options);
    CVTXAudioStreamer& engine = *rig.engine;
    engine.Connect();
    ASSERT_TRUE(PumpUntil([&] { return engine.IsUploadConnected(); }, seconds(20)));
    EXPECT_TRUE(PumpUntil([&] { return engine.GetChunkSize() == 16384; }, seconds(5)));

    // Feeds at four times real time at 48 kHz: one 512-frame block every 2.67 ms.
    AudioThread audio(engine, 48000.0, 512, 4.0);
    audio.Do([&] { engine.SetParameter(0, 1.0); });
    // The service must hold more than 100000 bytes, so that the later cut at 90000 removes data
    // the engine has already sent.
    ASSERT_TRUE(PumpUntil([&] { return rig.service.fake.HeldBytes() > 100000; }, seconds(30)));
    // The service loses its connection and everything after 90000 bytes.
    rig.service.fake.DropWebSockets("/apps/opusmixer");
    // Waits until the engine has seen the loss before the held data is cut back to 90000 bytes.
    ASSERT_TRUE(PumpUntil([&] { return !engine.IsUploadConnected(); }, seconds(5)));
    rig.service.fake.ForgetUploadBeyond(90000);
    const auto lost = Clock::now();
    // Reconnection must take between 8 and 20 seconds, counted from the cut.
    ASSERT_TRUE(PumpUntil([&] { return engine.IsUploadConnected(); }, seconds(25)));
    const double waited = std::chrono::duration<double>(Clock::now() - lost).count();
    EXPECT_GT(waited, 8.0);
    EXPECT_LT(waited, 20.0);
    // Lets audio flow over the new connection for a while before streaming stops.
    Pump(milliseconds(1500));
    audio.Do([&] { engine.SetParameter(0, 0.0); });
    Pump(milliseconds(800));
    audio.Stop();
    engine.Disconnect();
    // The live-update socket closes at once, the upload 200 ms later, after its last messages.
    ASSERT_TRUE(PumpUntil([&] { return rig.service.fake.Events(FakeEvent::WsClose).size() >= 2; }, seconds(5)));

    // The second connection starts at 90000 and goes on without a gap.
    std::vector<const FakeEvent*> second;
    // Frames not on the first frame's connection belong to the second connection.
    const auto frames = rig.service.fake.Events(FakeEvent::WsBinary);
    for (const FakeEvent& e : frames)
        if (e.connection != frames.front().connection)
            second.push_back(&e);
    ASSERT_FALSE(second.empty());
    // The resume starts at 90000, where the service's data now ends, and not where the engine
    // stopped sending.
    EXPECT_EQ(second.front()->uploadOffset, 90000.0);
    for (std::size_t i = 1; i < second.size(); ++i)
        EXPECT_EQ(second[i]->uploadOffset, second[i - 1]->uploadOffset + second[i - 1]->uploadLength);
    // After the resume, the service again holds exactly the local file.
    EXPECT_TRUE(rig.service.fake.UploadedStream() == ReadFile(rig.work.file("theStream_41.opus")));

    // One outage, one report.
    int lostReports = 0;
    // Each loss report has code 104, the project id and a text starting with "UploadWS: ". There
    // must be exactly one.
    for (const auto& m : TakeMessages(engine))
        if (m->iCode1 == 104) {
            ++lostReports;
            ASSERT_GE(m->messages.size(), 2u);
            EXPECT_EQ(m->messages[0], "41");
            EXPECT_EQ(m->messages[1].rfind("UploadWS: ", 0), 0u);
        }
    EXPECT_EQ(lostReports, 1);
}

TEST(AudioStreamer, LiveUpdatesBecomeHostMessages)
{
    Rig rig;
    CVTXAudioStreamer& engine = *rig.engine;
    engine.Connect();
    ASSERT_TRUE(PumpUntil([&] { return engine.IsLiveUpdateConnected() && engine.IsUploadConnected(); }, seconds(20)));
    // Discards the messages and outputs from connecting, so each case sees only its own.
    Pump(milliseconds(300));
    TakeMessages(engine);
    DrainOutputs(engine);

    struct Case {
        const char* json;
        std::int32_t code;  // 0: nothing
        std::int32_t value;
        std::vector<std::string> texts;
    };
    // Word text gives 107 with 10000 and the word. A speaker change without a word gives 107 with
    // 10001 and the speaker id. When both come, the word wins. LiveTranscriptionStreaming counts
    // like TranscriptionStreaming. An empty word, a lowercase type and JSON that is not an object
    // all produce nothing.
    const Case cases[] = {
        {R"({"Type":"Progress","Subsystem":"TranscriptionStreaming","Data":{"Word":{"Text":"soud"}}})", 107, 10000, {"soud"}},
        {R"({"Type":"Progress","Subsystem":"LiveTranscriptionStreaming","Data":{"Word":{"Text":"b"},"SpeakerChangePoint":{"SpeakerId":"x"}}})", 107, 10000, {"b"}},
        {R"({"Type":"Progress","Subsystem":"TranscriptionStreaming","Data":{"Word":null,"SpeakerChangePoint":{"SpeakerId":"s2"}}})", 107, 10001, {"s2"}},
        {R"({"Type":"Progress","Subsystem":"TranscriptionStreaming","Data":{"Word":null,"SpeakerChangePoint":{"SpeakerId":""}}})", 107, 10001, {""}},
        {R"({"Type":"Progress","Subsystem":"TranscriptionStreaming","Data":{"Word":{"Text":""}}})", 0, 0, {}},
        {R"({"Type":"Started","Subsystem":"TranscriptionStreaming","Data":{}})", 106, 0, {""}},
        {R"({"Type":"Completed","Subsystem":"TranscriptionStreaming"})", 109, 0, {""}},
        {R"({"Type":"Started","Subsystem":"Upload"})", 110, 0, {"", "Judge", "Witness"}},
        {R"({"Type":"Completed","Subsystem":"Upload"})", 112, 0, {""}},
        {R"({"Type":"started","Subsystem":"Upload"})", 0, 0, {}},
        {R"(not json)", 0, 0, {}},
        {R"([1,2])", 0, 0, {}},
    };
    for (const Case& c : cases) {
        rig.service.fake.SendText("/ws/v2/LiveUpdate", c.json);
        // The socket's thread queues the message, then toggles: both are awaited.
        std::vector<CVTXStreamerMessagePtr> messages;
        std::vector<std::pair<std::int32_t, double>> toggles;
        const auto collect = [&] {
            for (auto& m : TakeMessages(engine))
                messages.push_back(std::move(m));
            for (const auto& t : DrainOutputs(engine))
                toggles.push_back(t);
        };
        // A case that yields nothing can only be checked by waiting a fixed 300 ms.
        if (c.code != 0)
            PumpUntil([&] { collect(); return !messages.empty() && !toggles.empty(); }, seconds(5));
        else
            Pump(milliseconds(300));
        collect();
        if (c.code == 0) {
            EXPECT_TRUE(messages.empty()) << c.json;
            continue;
        }
        ASSERT_EQ(messages.size(), 1u) << c.json;
        EXPECT_EQ(messages[0]->iCode1, c.code) << c.json;
        EXPECT_EQ(messages[0]->iCode2, c.value) << c.json;
        EXPECT_EQ(Texts(messages[0]), c.texts) << c.json;
        ASSERT_EQ(toggles.size(), 1u) << c.json;
        // Each message comes with exactly one change of parameter 4, the new data indicator.
        EXPECT_EQ(toggles[0].first, 4);
    }
    engine.Disconnect();
}

TEST(AudioStreamer, FailedProjectCreationKeepsEarlierIdsAndStopsSockets)
{
    RigOptions options;
    // Creation fails with status 500 and three error entries, the middle one without a Message.
    options.create = [](const FakeEvent&) {
        FakeHttpReply reply;
        reply.status = 500;
        reply.body = R"({"Errors": [{"Message": "a"}, {}, {"Message": "b"}]})";
        return reply;
    };
    Rig rig(options);
    CVTXAudioStreamer& engine = *rig.engine;
    {
        std::lock_guard<std::mutex> lock(engine.GetConfigLock());
        // These two ids are known before the failed creation.
        engine.GetConfig()->projectIds = {"5", "6"};
    }
    engine.Connect();
    ASSERT_TRUE(PumpUntil([&] { return engine.GetProjectStatus().httpStatus == 500; }, seconds(10)));
    const auto messages = TakeMessages(engine);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]->iCode1, 100);
    EXPECT_EQ(messages[0]->iCode2, 500);
    // The entry without a Message adds nothing, so the text becomes "; a;b;".
    EXPECT_EQ(Texts(messages[0]), (std::vector<std::string>{"; a;b;"}));
    EXPECT_TRUE(HasLine("STRMR - managerFinished error 500; a;b;"));
    EXPECT_TRUE(HasLine("STRMR - kill WS connections"));
    const auto outputs = DrainOutputs(engine);
    // Parameter 1, the connection status, goes to 1.0 on the failure.
    EXPECT_NE(std::find(outputs.begin(), outputs.end(), std::make_pair(1, 1.0)), outputs.end());
    EXPECT_FALSE(engine.GetProjectStatus().created);
    {
        std::lock_guard<std::mutex> lock(engine.GetConfigLock());
        // The ids are unchanged: nothing is appended when creation fails.
        EXPECT_EQ(engine.GetConfig()->projectIds, (std::vector<std::string>{"5", "6"}));
    }
    // No socket is opened at all.
    EXPECT_TRUE(rig.service.fake.Events(FakeEvent::WsOpen).empty());
}

TEST(AudioStreamer, UnansweredProjectCreationFailsWithStatusZero)
{
    RigOptions options;
    options.create = [](const FakeEvent&) {
        FakeHttpReply reply;
        // The fake never replies to the creation request.
        reply.noAnswer = true;
        return reply;
    };
    Rig rig(options);
    CVTXAudioStreamer& engine = *rig.engine;
    const auto start = Clock::now();
    engine.Connect();
    // Waits for parameter 1 to reach 1.0, the same failure value as in the test above.
    ASSERT_TRUE(PumpUntil([&] { return engine.GetParameterValue(1) == 1.0; }, seconds(12)));
    const double waited = std::chrono::duration<double>(Clock::now() - start).count();
    // The failure must come only after more than 4.5 s.
    EXPECT_GT(waited, 4.5);
    const auto messages = TakeMessages(engine);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]->iCode1, 100);
    // The status is 0 because no HTTP reply arrived; the text is still filled in.
    EXPECT_EQ(messages[0]->iCode2, 0);
    EXPECT_FALSE(Texts(messages[0])[0].empty());
}

TEST(AudioStreamer, SharingAnsweredWithConflictIsRetriedOnce)
{
    Rig rig;
    CVTXAudioStreamer& engine = *rig.engine;
    // Replaced after the service has started, which works because Service calls this member on
    // each request.
    rig.service.sharing = [](const FakeEvent&) {
        FakeHttpReply reply;
        reply.status = 409;
        reply.body = R"({"Data": {"AccessToken": 99}, "Errors": [{"Message": "taken"}]})";
        return reply;
    };
    engine.Connect();
    ASSERT_TRUE(PumpUntil([&] { return rig.service.Requests("/Sharings").size() >= 2; }, seconds(10)));
    // One more second of pumping shows that no third attempt follows.
    Pump(milliseconds(1000));
    const auto shared = rig.service.Requests("/Sharings");
    ASSERT_EQ(shared.size(), 2u);
    // The retry uses the AccessToken 99 from the conflict reply instead of the 7 from creation.
    EXPECT_NE(shared[1].target.find("&AccessToken=99"), std::string::npos);
    int failures = 0;
    for (const auto& m : TakeMessages(engine))
        if (m->iCode1 == 102) {
            ++failures;
            EXPECT_EQ(m->iCode2, 409);
            EXPECT_EQ(Texts(m), (std::vector<std::string>{"taken;"}));
        }
    // The two attempts produce a single failure report.
    EXPECT_EQ(failures, 1);
    engine.Disconnect();
}

TEST(AudioStreamer, OldModeEnqueuesAndUsesTheOldUploadPath)
{
    RigOptions options;
    options.oldMode = true;
    Rig rig(options);
    CVTXAudioStreamer& engine = *rig.engine;
    EXPECT_FALSE(engine.IsNewWebsocket());
    // Compares the construction line in mode 0. Its 19-character timestamp is taken from the file
    // itself, because it cannot be predicted.
    EXPECT_TRUE(HasLine("STRMR construct 1.1.4 with new endpoint: 0; " + ReadFile(DiagnosticsFile()).substr(
                    ReadFile(DiagnosticsFile()).rfind("with new endpoint: 0; ") + 22, 19)));
    engine.Connect();
    // The fake service notes the socket only after its handshake answer, which the engine may see first.
    ASSERT_TRUE(PumpUntil([&] { return engine.IsUploadConnected() && !rig.service.Opened("/Upload?").empty(); },
                          seconds(20)));
    const auto enqueued = rig.service.Requests("/Enqueue");
    ASSERT_EQ(enqueued.size(), 1u);
    EXPECT_EQ(enqueued[0].method, "GET");
    // The old mode enqueues project 41 with a GET that carries Lang=cs-CZ.
    EXPECT_EQ(enqueued[0].target, std::string("/XAPI/v2/Projects/41/Enqueue?Authorization=") + kTokenInUrl + "&Lang=cs-CZ");
    ASSERT_EQ(rig.service.Opened("/Upload?").size(), 1u);
    // The upload opens at /ws/v2/Upload instead of the opusmixer path.
    EXPECT_EQ(rig.service.Opened("/Upload?")[0].target.rfind("/ws/v2/Upload?Authorization=", 0), 0u);
    engine.Disconnect();
}

TEST(AudioStreamer, UploadStatusSetsTheMessageSize)
{
    struct Case {
        int bufferSize;
        std::int32_t chunk;  // 0: the status is refused
    };
    // Pairs of reported buffer size and expected chunk size. In these cases 1034 and below are
    // refused, 1035 gives 11, and 65536 gives the same 16384 as 16384 does.
    const Case cases[] = {{8192, 7168}, {65536, 16384}, {16384, 16384}, {1035, 11}, {1034, 0}, {500, 0}, {-5, 0}};
    for (const Case& c : cases) {
        const SUploadStatus status =
            ParseUploadStatus(QString::fromStdString("{\"BufferSize\": " + std::to_string(c.bufferSize) +
                                                     ", \"CurrentFileOffset\": 90000}"));
        // hasBufferSize is set even when the size is refused.
        EXPECT_TRUE(status.hasBufferSize);
        EXPECT_EQ(status.valid, c.chunk != 0) << c.bufferSize;
        if (status.valid) {
            EXPECT_EQ(ChunkSizeFor(status.bufferSize), c.chunk) << c.bufferSize;
            EXPECT_EQ(status.offset, 90000u);
        }
    }
    // A status without BufferSize has no buffer size.
    EXPECT_FALSE(ParseUploadStatus("{\"CurrentFileOffset\": 3}").hasBufferSize);
    EXPECT_FALSE(ParseUploadStatus("nonsense").valid);
    // A missing CurrentFileOffset gives offset 0.
    EXPECT_EQ(ParseUploadStatus("{\"BufferSize\": 8192}").offset, 0u);

    std::vector<unsigned char> message;
    const unsigned char payload[3] = {1, 2, 3};
    // Builds a message from offset 90000 and a three-byte payload; it must match the table byte
    // for byte.
    BuildUploadMessage(90000.0, payload, 3, message);
    const std::vector<unsigned char> expected = {0, 0, 0, 0, 0, 0xf9, 0xf5, 0x40, 3, 0, 1, 2, 3};
    EXPECT_EQ(message, expected);

    struct PortCase {
        const char* text;
        int port;
    };
    // Leading spaces and trailing characters are tolerated. Non-numeric text, 0, 70000 and the
    // empty string all give 0.
    for (const PortCase& p : {PortCase{"443", 443}, PortCase{"  8443x", 8443}, PortCase{"abc", 0}, PortCase{"0", 0},
                              PortCase{"70000", 0}, PortCase{"", 0}})
        EXPECT_EQ(ParseServerPort(p.text), p.port) << p.text;

    std::string host, port, target;
    // A wss URL without a port gives "443". The target keeps the path and the query exactly as
    // encoded in the URL.
    ASSERT_TRUE(SplitUrl(QUrl("wss://svc.example/ws/v2/LiveUpdate?Authorization=a%20b&projectid=4"), host, port, target));
    EXPECT_EQ(host, "svc.example");
    EXPECT_EQ(port, "443");
    EXPECT_EQ(target, "/ws/v2/LiveUpdate?Authorization=a%20b&projectid=4");
    // An empty QUrl is refused.
    EXPECT_FALSE(SplitUrl(QUrl(), host, port, target));
}

TEST(AudioStreamer, UnusableBufferSizeIsReportedAndNothingIsUploaded)
{
    RigOptions options;
    // The service reports 600, which is refused like 1034 and 500 in the table above.
    options.bufferSize = 600;
    Rig rig(options);
    CVTXAudioStreamer& engine = *rig.engine;
    engine.Connect();
    ASSERT_TRUE(PumpUntil([&] { return engine.IsUploadConnected(); }, seconds(20)));
    {
        AudioThread audio(engine, 48000.0, 512, 4.0);
        audio.Do([&] { engine.SetParameter(0, 1.0); });
        ASSERT_TRUE(PumpUntil([&] { return audio.Blocks() > 300; }, seconds(20)));
        Pump(milliseconds(700));
    }
    // Neither a status frame nor a data frame goes out.
    EXPECT_TRUE(rig.service.fake.Events(FakeEvent::WsText).empty());
    EXPECT_TRUE(rig.service.fake.Events(FakeEvent::WsBinary).empty());
    // The local file still grows, so encoding does not depend on the upload.
    EXPECT_GT(ReadFile(engine.GetStreamFilePath()).size(), 10000u);
    bool reported = false;
    // The refusal is reported with code 104, the same code as a lost upload.
    for (const auto& m : TakeMessages(engine))
        reported = reported || m->iCode1 == 104;
    EXPECT_TRUE(reported);
    engine.Disconnect();
}

TEST(AudioStreamer, SecondProjectStartsAWholeStreamUnderTheNewId)
{
    Rig rig;
    CVTXAudioStreamer& engine = *rig.engine;
    engine.Connect();
    ASSERT_TRUE(PumpUntil([&] { return engine.IsUploadConnected(); }, seconds(20)));
    AudioThread audio(engine, 48000.0, 512, 4.0);
    audio.Do([&] { engine.SetParameter(0, 1.0); });
    ASSERT_TRUE(PumpUntil([&] { return audio.Blocks() > 200; }, seconds(20)));
    // Connecting again while streaming creates a second project, 42.
    engine.Connect();
    // Both sockets of the new project open before the end: a disconnect cancels one still connecting.
    ASSERT_TRUE(PumpUntil([&] { return !rig.service.Opened("id=42").empty() && engine.IsUploadConnected(); }, seconds(20)));
    ASSERT_TRUE(PumpUntil([&] { return !rig.service.Opened("projectid=42").empty() && engine.IsLiveUpdateConnected(); },
                          seconds(20)));
    ASSERT_TRUE(PumpUntil([&] { return audio.Blocks() > 500; }, seconds(20)));
    // The encoder keeps running across the change of project.
    EXPECT_TRUE(engine.IsEncoderRunning());
    audio.Stop();
    engine.Disconnect();
    {
        std::lock_guard<std::mutex> lock(engine.GetConfigLock());
        EXPECT_EQ(engine.GetConfig()->projectIds, (std::vector<std::string>{"41", "42"}));
    }
    // The transcript of 41 is fetched once, by the second Connect; the first Connect ran with no
    // earlier ids.
    EXPECT_EQ(rig.service.Requests("/XAPI/v2/Projects/41/Files/Trsx").size(), 1u);
    EXPECT_EQ(rig.service.Opened("LiveUpdate").back().target.find("projectid=42") != std::string::npos, true);
    // Both files begin with the stream's header pages.
    for (const char* id : {"41", "42"}) {
        const std::string file = ReadFile(rig.work.file(std::string("theStream_") + id + ".opus"));
        ASSERT_GT(file.size(), 100u) << id;
        // Each file must start with an Ogg page ("OggS") and have OpusHead within its first 64
        // bytes, so each begins with its own header.
        EXPECT_EQ(file.substr(0, 4), "OggS") << id;
        EXPECT_NE(file.find("OpusHead"), std::string::npos) << id;
        EXPECT_LT(file.find("OpusHead"), 64u) << id;
    }
}

TEST(AudioStreamer, LostLiveUpdateIsReopenedOnlyWhileTheSessionLasts)
{
    Rig rig;
    CVTXAudioStreamer& engine = *rig.engine;
    engine.Connect();
    // The fake service notes the socket after its handshake answer: only then can it drop it.
    ASSERT_TRUE(PumpUntil([&] { return engine.IsLiveUpdateConnected() && !rig.service.Opened("LiveUpdate").empty(); },
                          seconds(20)));
    rig.service.fake.DropWebSockets("/ws/v2/LiveUpdate");
    ASSERT_TRUE(PumpUntil([&] { return !engine.IsLiveUpdateConnected(); }, seconds(5)));
    const auto lost = Clock::now();
    ASSERT_TRUE(PumpUntil([&] { return engine.IsLiveUpdateConnected() && rig.service.Opened("LiveUpdate").size() > 1; },
                          seconds(25)));
    // More than 8 s must pass between the loss and the reopen.
    EXPECT_GT(std::chrono::duration<double>(Clock::now() - lost).count(), 8.0);
    // The socket is reopened exactly once.
    EXPECT_EQ(rig.service.Opened("LiveUpdate").size(), 2u);
    EXPECT_TRUE(HasLine("STRMR - textSocketStateChanged to: 0"));
    EXPECT_TRUE(HasLine("STRMR - textSocket starting interval"));
    const auto outputs = DrainOutputs(engine);
    // Parameter 3, the text stream status, must reach 1.0 at some point and end at 0.0 after the
    // reopen.
    EXPECT_NE(std::find(outputs.begin(), outputs.end(), std::make_pair(3, 1.0)), outputs.end());
    double lastTextStatus = -1;
    for (const auto& output : outputs)
        if (output.first == 3)
            lastTextStatus = output.second;
    EXPECT_EQ(lastTextStatus, 0.0);

    // After the session: a lost socket stays lost.
    engine.Disconnect();
    ASSERT_TRUE(PumpUntil([&] { return !engine.IsLiveUpdateConnected() && !engine.IsUploadConnected(); }, seconds(5)));
    // 11 s is longer than the reopen delay measured above, so a reopen would show up in this time.
    Pump(milliseconds(11000));
    EXPECT_EQ(rig.service.Opened("LiveUpdate").size(), 2u);
    EXPECT_EQ(rig.service.Opened("/Upload?").size(), 1u);
}

TEST(AudioStreamer, StoppedStreamKeepsTheUploadAliveWithSilence)
{
    RigOptions options;
    options.rate = 8000.0;
    Rig rig(options);
    CVTXAudioStreamer& engine = *rig.engine;
    engine.Connect();
    ASSERT_TRUE(PumpUntil([&] { return engine.IsUploadConnected(); }, seconds(20)));
    ASSERT_TRUE(rig.service.fake.WaitForKind(FakeEvent::WsText, 1, seconds(5)));
    // Fifty seconds of stopped audio at 8 kHz, fast.
    {
        // Parameter 0 is never set, so streaming stays stopped. Blocks come every 512 / 8000 / 25
        // = 2.56 ms.
        AudioThread audio(engine, 8000.0, 512, 25.0);
        // Fifty seconds of samples plus one block is 400512 frames, or 783 blocks. That passes the
        // silence interval of 8000 × 50 = 400000.
        ASSERT_TRUE(PumpUntil([&] { return audio.Blocks() * 512 >= 8000 * 50 + 512; }, seconds(20)));
    }
    ASSERT_TRUE(PumpUntil([&] { return HasLine("STRMR - sendSilence"); }, seconds(5)));
    // Silence must reach the service even though nothing was streamed.
    ASSERT_TRUE(PumpUntil([&] { return rig.service.fake.HeldBytes() > 0; }, seconds(5)));
    engine.Disconnect();
    ASSERT_TRUE(PumpUntil([&] { return rig.service.fake.Events(FakeEvent::WsClose).size() >= 2; }, seconds(5)));
    EXPECT_TRUE(rig.service.fake.UploadedStream() == ReadFile(rig.work.file("theStream_41.opus")));
}

TEST(AudioStreamer, RateChangeAndDestructionWhileEncoding)
{
    Rig rig;
    rig.engine->Connect();
    ASSERT_TRUE(PumpUntil([&] { return rig.engine->IsUploadConnected(); }, seconds(20)));
    {
        AudioThread audio(*rig.engine, 48000.0, 512, 4.0);
        audio.Do([&] { rig.engine->SetParameter(0, 1.0); });
        ASSERT_TRUE(PumpUntil([&] { return audio.Blocks() > 200; }, seconds(20)));
    }
    // The host stops processing to change the rate; the encoder thread goes on.
    rig.engine->SetAudioFormat(44100.0, 256);
    // After SetAudioFormat, the silence interval follows the new rate.
    EXPECT_EQ(rig.engine->GetSilenceInterval(), 44100u * 50);
    {
        AudioThread audio(*rig.engine, 44100.0, 256, 4.0);
        ASSERT_TRUE(PumpUntil([&] { return audio.Blocks() > 400; }, seconds(20)));
    }
    Pump(milliseconds(700));
    const std::string path = rig.engine->GetStreamFilePath();
    // Destroyed without a disconnect: the encoder thread ends first.
    rig.engine.reset();
    const std::string file = ReadFile(path);
    // Two whole streams, one after the other.
    std::size_t heads = 0;
    // Counts each "OpusHead", resuming the search one byte past the last match.
    for (std::size_t at = file.find("OpusHead"); at != std::string::npos; at = file.find("OpusHead", at + 1))
        ++heads;
    // Two heads means one whole stream for each audio format.
    EXPECT_EQ(heads, 2u);
    if (std::string(KALX_OPUSINFO).empty())
        GTEST_SKIP() << "opusinfo missing";
    // opusinfo must accept the whole file and exit with 0.
    EXPECT_EQ(std::system((std::string(KALX_OPUSINFO) + " " + path + " > /dev/null 2>&1").c_str()), 0);
}
