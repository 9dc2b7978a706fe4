// A hearing from start to finish through the program's own entry under Xvfb,
// as a clerk does it: a JACK server with the dummy backend that the test
// starts, the real engine with the build's plug-ins, a 1 kHz sine on the
// first microphone and on the unit's pilot input and a 720 Hz sine on the
// third microphone, the stand-in speech service on this machine, Quick Start
// -> Create -> New Session, the record and stop buttons held, the session
// closed, opened again by its name and recorded into, closed, copied, the
// copy opened and recorded into, closed, Exit.
// The driving runs inside the program (tests/tools/KalxMainRoad.cpp); this
// side feeds the sound and reads what the program left behind.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTranslator>

#include <sndfile.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "FakeSpeechService.h"
#include "GuiFixtures.h"
#include "JackSineSource.h"
#include "JackTestServer.h"
#include "OwnProcesses.h"
#include "PlayingRecording/VTXAudioPlayerCfg.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "ShellTestSupport.h"
#include "ToneAnalysis.h"
#include "VTXApplicationCfg.h"
#include "VTXBancoraStateCfg.h"
#include "VTXChainCfg.h"
#include "VTXProcessUtils.h"
#include "VTXProgramCfg.h"
#include "VTXSignalsTranscriptionCfg.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;

namespace {

namespace fs = std::filesystem;

double Number(const std::string& text, const std::string& label)
{
    std::smatch m;
    const std::regex pattern(label + R"(\s*:?\s*(-?[0-9.]+))");
    return std::regex_search(text, m, pattern) ? std::stod(m[1]) : std::nan("");
}

// What a program prints on its standard output.
std::string Tool(const std::string& program, const std::vector<std::string>& arguments)
{
    std::string out;
    RunAndCapture(program, arguments, 20000, out);
    return out;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The string value of a key in a court log file.
std::string LogKey(const std::string& text, const std::string& key)
{
    const auto at = text.find("<key>" + key + "</key>");
    const auto open = at == std::string::npos ? at : text.find("<string>", at);
    const auto close = open == std::string::npos ? open : text.find("</string>", open);
    return close == std::string::npos ? std::string() : text.substr(open + 8, close - open - 8);
}

struct sLogFile {
    std::string stamp;  // "yyyy-MM-dd-hh-mm-ss"
    std::string name;
    std::string level1;
};

std::vector<sLogFile> CourtLog(const std::string& folder)
{
    std::vector<sLogFile> out;
    if (!fs::exists(folder))
        return out;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string file = entry.path().stem().string();
        const auto dash = file.find(" - ");
        if (dash == std::string::npos)
            continue;
        out.push_back({file.substr(0, dash), file.substr(dash + 3), LogKey(ReadText(entry.path()), "Level 1")});
    }
    std::stable_sort(out.begin(), out.end(), [](const sLogFile& a, const sLogFile& b) { return a.stamp < b.stamp; });
    return out;
}

// Names and lock flags of the markers the player keeps in a session's main file.
std::vector<std::pair<std::string, bool>> StoredMarkers(const std::string& mainFile)
{
    std::vector<std::pair<std::string, bool>> out;
    CVTXProgramCfg program;
    program.setDefaults();
    if (program.getDictionary()->LoadFromFile(mainFile) != 0)
        return out;
    const auto content = program.ChainContents().GetContent(1);
    const auto player = content ? content->GetEffect(0) : nullptr;
    if (!player)
        return out;
    CVTXAudioPlayerLiteCfg state;
    state.setDefaults();
    state.getDictionary()->LoadFromString(std::string(player->state.begin(), player->state.end()));
    if (auto markers = boost::dynamic_pointer_cast<CVTXAudioMarkersCfg>(state.AudioTrack().markers))
        for (const auto& entry : markers->markers)
            if (auto marker = boost::dynamic_pointer_cast<CVTXAudioMarkerCfg>(entry.second))
                out.emplace_back(marker->name, bool(marker->locked));
    return out;
}

// Channel `channel` (0-based) of a sound file as floats.
std::vector<float> Channel(const std::string& path, int channel, double& rate)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return {};
    std::vector<float> frames(static_cast<std::size_t>(info.frames) * info.channels);
    sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    rate = info.samplerate;
    std::vector<float> out;
    for (std::size_t i = channel; i < frames.size(); i += info.channels)
        out.push_back(frames[i]);
    return out;
}

double Rms(const std::vector<float>& samples, std::size_t from)
{
    double sum = 0.0;
    for (std::size_t i = from; i < samples.size(); ++i)
        sum += double(samples[i]) * samples[i];
    return samples.size() > from ? std::sqrt(sum / double(samples.size() - from)) : 0.0;
}

// The two tones' levels (dBFS) in each channel of a sound file between two
// times: 1 kHz first, then 720 Hz. Levels below -30 dBFS count as -30: the
// tones fed come out above -15 dBFS, and the coder's noise and a late cycle's
// click in a channel without the tone reach nearly -35.
// Each level is the loudest tenth of a second's: on a loaded machine a late
// JACK cycle breaks the sine's phase and lowers the stretch it falls in, often
// every whole second of a take, while a mix of other gains changes every
// stretch.
std::vector<double> ToneLevels(const std::string& path, int channels, double from, double to)
{
    std::vector<double> levels;
    for (int c = 0; c < channels; ++c) {
        double rate = 0.0;
        const std::vector<float> samples = Channel(path, c, rate);
        for (double hz : {1000.0, 720.0}) {
            double loudest = -30.0;
            for (double at = std::max(0.0, from); at + 0.1 <= to; at += 0.1) {
                const double level = kalxtest::ToneLevelDb(samples, rate, hz, at, at + 0.1, 0.1);
                if (level < -100.0)
                    break;
                loudest = std::max(loudest, level);
            }
            levels.push_back(loudest);
        }
    }
    return levels;
}

// Each tone's level in each channel after the opening against before it.
void ExpectSameMix(const char* what, const std::vector<double>& before, const std::vector<double>& after)
{
    ASSERT_EQ(after.size(), before.size()) << what;
    const char* tones[] = {"1 kHz", "720 Hz"};
    for (std::size_t i = 0; i < before.size(); ++i) {
        std::printf("%s, channel %zu, %s: %.1f dBFS, after opening %.1f dBFS\n", what, i / 2 + 1, tones[i % 2],
                    before[i], after[i]);
        EXPECT_NEAR(after[i], before[i], 3.0) << what << ", channel " << i / 2 + 1 << ", " << tones[i % 2];
    }
}

// What the program uploaded to the speech service for each project, in
// project order, each decoded into a WAV file beside `stem`.
std::vector<std::string> UploadedStreams(const kalxtest::FakeSpeechService& service, const std::string& stem)
{
    std::map<int, int> projectOf;
    for (const auto& e : service.Events(kalxtest::FakeEvent::WsOpen)) {
        std::smatch m;
        if (std::regex_search(e.target, m, std::regex(R"(/Upload\?.*[?&]id=([0-9]+))")))
            projectOf[e.connection] = std::stoi(m[1]);
    }
    std::map<int, std::string> streams;
    for (const auto& e : service.Events(kalxtest::FakeEvent::WsBinary)) {
        if (!e.uploadFrame || !projectOf.count(e.connection))
            continue;
        // The message's payload follows its offset and length.
        std::string& stream = streams[projectOf[e.connection]];
        const auto at = static_cast<std::size_t>(e.uploadOffset);
        if (stream.size() < at + e.uploadLength)
            stream.resize(at + e.uploadLength);
        stream.replace(at, e.uploadLength, e.data, 10, e.uploadLength);
    }
    std::vector<std::string> wavs;
    for (const auto& [project, stream] : streams) {
        const std::string opus = stem + std::to_string(project) + ".opus";
        std::ofstream(opus, std::ios::binary) << stream;
        wavs.push_back(stem + std::to_string(project) + ".wav");
        Tool("ffmpeg", {"-v", "error", "-y", "-i", opus, wavs.back()});
    }
    return wavs;
}

TEST(MainRoad, ClerkRecordsAHearingThroughTheProgram)
{
    const QString xvfbRun = QStandardPaths::findExecutable("xvfb-run");
    if (!JackdInstalled() || xvfbRun.isEmpty())
        GTEST_SKIP() << "jackd or xvfb-run is missing";
    CSettingsSandbox settings;
    ShellTest::PrepareProgramUnderX(settings);
    // Qt's own complaints stand out on the standard error.
    settings.SetEnv("QT_MESSAGE_PATTERN", "qt-%{type}: %{message}");
    const std::string work = settings.Root() + "/work";
    const std::string sessions = work + "/sessions";
    const std::string logs = work + "/logs";
    const std::string archive = work + "/archive";
    // After the hearing the road opens it again and records into it, then
    // copies its folder here and records into the copy.
    const std::string copies = work + "/copies";
    fs::create_directories(sessions);
    fs::create_directories(copies);
    settings.SetEnv("KALX_ROAD_COPY_TO", copies);

    // The speech service, each new project under the next number.
    const kalxtest::TestCertificates certificates = kalxtest::MakeTestCertificates(settings.Root());
    kalxtest::FakeSpeechService::Options options;
    options.certFile = certificates.serverCert;
    options.keyFile = certificates.serverKey;
    options.lifetime = std::chrono::seconds(600);
    kalxtest::FakeSpeechService speech(options);
    std::atomic<int> projects{0};
    speech.Route("POST", "/XAPI/v2/Projects/", [](const kalxtest::FakeEvent&) { return kalxtest::FakeHttpReply(); });
    speech.Route("POST", "/XAPI/v2/Projects", [&projects](const kalxtest::FakeEvent&) {
        kalxtest::FakeHttpReply reply;
        reply.body = R"({"Data": {"Id": )" + std::to_string(++projects) + R"(, "AccessToken": 5}})";
        return reply;
    });
    // The upload begins once the service has told its buffer size.
    kalxtest::FakeWsScript upload;
    upload.uploadBufferSize = 8192;
    speech.WebSocket("/apps/opusmixer/ws/v2/Upload", upload);
    speech.WebSocket("/ws/v2/LiveUpdate", kalxtest::FakeWsScript());
    const std::string speechPort = std::to_string(speech.Start());

    JackTestServer server(UniqueJackServerName("shell-road"));
    ASSERT_TRUE(server.Start());
    ShellTest::UseTestJackServer(settings, server.Name());
    // The streaming plug-in reads the token and the test authority from the machine-wide store.
    std::ofstream(settings.SystemSettingsFolder() + "/Veltrona/Registry.ini", std::ios::app)
        << "BeeyAPIToken=tok_kind road\nTranscriptionCAFile=" << certificates.caFile << "\n";
    // The clerk's preferences, with the court log's second level, the
    // archive the live export is copied into after the hearing, with its disc
    // image, and the live transcription.
    ASSERT_TRUE(ShellTest::StoreClerkPreferences(settings, sessions, logs, [&](CVTXBancoraStateCfg& state) {
        state.logLevel = 2;
        state.localFolderPath = archive;
        state.stereoSubmixCreateISO = true;
        state.Transcription().globalEnabled = true;
        state.Transcription().newSessionEnabledDefault = true;
        state.Transcription().serverAddress = "127.0.0.1";
        state.Transcription().serverPort = speechPort;
    }));
    // What the program leaves running comes to this test, not to init.
    kalxtest::AdoptOrphans adopt;

    const std::string picture = KALX_TEST_OUTPUT_DIR "/MainRoadRecording.png";
    for (const char* view : {"Recording", "Playing", "Mini", "Micro"})
        fs::remove(std::string(KALX_TEST_OUTPUT_DIR "/MainRoad") + view + ".png");
    QProcess road;
    road.start(xvfbRun, {"-a", "-s", "-screen 0 1280x1024x24", KALX_MAIN_ROAD, QString::fromStdString(picture),
                         QString::fromStdString(settings.MachineRegistryFile())});
    ASSERT_TRUE(road.waitForStarted(10000));

    // The microphones and the pilot signal the stream check listens for, once the program's ports exist.
    JackSineSource sine(server.Name());
    JackSineSource third(server.Name(), 720.0);
    ASSERT_TRUE(sine.Activate());
    ASSERT_TRUE(third.Activate());
    // A driver restart makes the program's ports anew: the sound stays
    // connected as a microphone stays plugged in.
    const auto feed = [&sine, &third] {
        bool all = true;
        for (auto [source, port] : {std::pair{&sine, "Notavi KALX:in_1"}, {&sine, "Notavi KALX:in_8"},
                                    {&third, "Notavi KALX:in_3"}}) {
            jack_port_t* out = jack_port_by_name(source->Client(), source->PortName());
            if (!jack_port_by_name(source->Client(), port))
                all = false;
            else if (!jack_port_connected_to(out, port))
                all = source->ConnectTo(port) && all;
        }
        return all;
    };
    bool fed = false;
    QElapsedTimer running;
    running.start();
    while (!road.waitForFinished(200) && running.elapsed() < 240000)
        fed = feed() || fed;
    if (road.state() != QProcess::NotRunning) {
        road.kill();
        road.waitForFinished(5000);
    }
    sine.Deactivate();
    third.Deactivate();
    const std::string out = road.readAllStandardOutput().toStdString();
    const std::string err = road.readAllStandardError().toStdString();
    const std::string trace = out + err.substr(err.size() > 4000 ? err.size() - 4000 : 0);
    EXPECT_TRUE(fed) << trace;

    // What the drive inside the program saw.
    std::set<std::string> facts;
    std::string name;
    // What the session's W64 held when it was opened again.
    double firstSeconds = std::nan("");
    // The recorder's time on the window when each take's stop executed.
    std::vector<double> shownAtStop;
    std::map<std::string, std::string> originalDigests;
    for (std::istringstream lines(out); lines;) {
        std::string line;
        std::getline(lines, line);
        if (line.rfind("road: ", 0) != 0)
            continue;
        facts.insert(line.substr(6));
        if (line.rfind("road: session name ", 0) == 0)
            name = line.substr(19);
        if (line.rfind("road: reopening, recorded ", 0) == 0)
            firstSeconds = std::stod(line.substr(26));
        if (line.rfind("road: shown at the stop press ", 0) == 0)
            shownAtStop.push_back(std::stod(line.substr(30)));
        if (line.rfind("road: original ", 0) == 0 && line.rfind(' ') > 15)
            originalDigests[line.substr(15, line.rfind(' ') - 15)] = line.substr(line.rfind(' ') + 1);
    }
    EXPECT_EQ(road.exitStatus(), QProcess::NormalExit) << trace;
    EXPECT_EQ(road.exitCode(), 0) << trace;
    EXPECT_TRUE(facts.count("entry returned 0")) << trace;
    for (const char* fact : {"start dialog, application started 1", "new session dialog", "visible strips 4", "picture saved 1",
                             "record button drawn 1", "markers 2", "playing picture saved 1", "mini picture saved 1 width 410",
                             "micro picture saved 1", "session open after close 0", "reopen recorded",
                             "copied 1", "copy recorded"})
        EXPECT_TRUE(facts.count(fact)) << fact << "\n" << trace;
    for (const std::string& fact : facts)
        EXPECT_TRUE(fact.rfind("unexpected", 0) != 0 && fact.rfind("late", 0) != 0) << fact;
    ASSERT_EQ(name.rfind("12_T_345_2023_103_", 0), 0u) << trace;
    for (const char* view : {"Recording", "Playing", "Mini", "Micro"})
        EXPECT_FALSE(QImage(QString(KALX_TEST_OUTPUT_DIR "/MainRoad%1.png").arg(view)).isNull()) << view;
    // Start, the whole hearing and the exit pass without a warning of Qt's.
    std::vector<std::string> warnings;
    for (std::istringstream lines(err); lines;) {
        std::string line;
        std::getline(lines, line);
        if (line.rfind("qt-warning: ", 0) == 0 || line.rfind("qt-critical: ", 0) == 0)
            warnings.push_back(line);
    }
    EXPECT_TRUE(warnings.empty()) << warnings.size() << " warnings, the first: " << warnings.front();
    // Only what this test started counts: its own server is not the program's.
    std::vector<kalxtest::sOwnProcess> left;
    QElapsedTimer settling;
    settling.start();
    do {
        left.clear();
        for (const auto& p : kalxtest::OwnProcesses())
            if (p.name == "jackd" && p.state != 'Z' && p.pid != server.Pid())
                left.push_back(p);
    } while (!left.empty() && settling.elapsed() < 3000 && usleep(100000) == 0);
    EXPECT_TRUE(left.empty()) << "no JACK server of the program's own is left: " << left.front().commandLine;

    // The recording as independent readers see it: 16-bit W64 of about 10 s
    // and, once opened again, about 5 s more, the sine in channel 1 at its
    // level and nothing in channel 2. The road stops each take by the time
    // the window shows; a starved machine comes to the stop later, and the
    // file then holds what the window showed when the stop executed.
    const std::string folder = sessions + "/" + name;
    const std::string recording = folder + "/Audio/" + name + ".w64";
    const auto recordedSeconds = [](const std::string& info) {
        return Number(info, "Frames") / Number(info, "Sample Rate");
    };
    const std::string info = Tool("sndfile-info", {recording});
    EXPECT_NE(info.find("Format      : 0x000B0002"), std::string::npos) << info;
    const double seconds = recordedSeconds(info);
    ASSERT_EQ(shownAtStop.size(), 3u) << "the hearing, its reopening and its copy\n" << trace;
    EXPECT_NEAR(firstSeconds, shownAtStop[0], 1.0) << trace;
    EXPECT_NEAR(seconds, shownAtStop[1], 1.0) << info;
    // Added to the file, not written over it.
    EXPECT_GE(seconds - firstSeconds, 4.0) << info;
    EXPECT_NE(Tool("sox", {"--i", recording}).find("16-bit"), std::string::npos);
    double rate = 0.0;
    const std::vector<float> first = Channel(recording, 0, rate);
    const std::vector<float> second = Channel(recording, 1, rate);
    ASSERT_GT(first.size(), std::size_t(rate));
    // The first half second holds the moment the connection was made.
    const std::size_t settled = std::size_t(rate / 2);
    EXPECT_NEAR(kalxtest::PeakFrequency(first.data() + settled, first.size() - settled, rate), 1000.0, 5.0);
    const double fedRms = kJackTestSineAmplitude / std::sqrt(2.0);
    // The input chain's compressor sits before the recorder; at this level the
    // recording comes out about 1.9 dB above the fed sine.
    EXPECT_NEAR(20.0 * std::log10(Rms(first, settled) / fedRms), 0.0, 3.0);
    EXPECT_LT(Rms(second, 0), 1e-3);

    // The main file keeps the two marks of each take, locked, named through
    // the translation files.
    QTranslator czech;
    ASSERT_TRUE(czech.load("NotaviKALX_cs", QString(KALX_PROGRAM_DIR) + "/translations"));
    const auto shown = [&czech](const char* context, const char* text) {
        const QString translated = czech.translate(context, text);
        return (translated.isEmpty() ? QString::fromUtf8(text) : translated).toStdString();
    };
    const char* transport = "Veltrix::CVTXBancoraTransportControlWdg";
    const auto stored = StoredMarkers(folder + "/" + name + ".ntJednani");
    ASSERT_EQ(stored.size(), 4u) << "the hearing and its reopening";
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const char* mark = i % 2 == 0 ? "Recording Started" : "Recording Stopped";
        EXPECT_EQ(stored[i].first.rfind(shown(transport, mark) + " ", 0), 0u) << stored[i].first;
        EXPECT_TRUE(stored[i].second) << stored[i].first;
    }

    // The court log, in order of time, in the program's language: the hearing,
    // then the session and then its copy opened, recorded into and closed.
    const char* window = "CVTXBancoraMainWnd";
    const std::vector<std::string> steps = {
        shown(window, "Application Start"),      shown(window, "New Session Created"),
        shown(transport, "Recording started"),   shown(transport, "Recording stopped"),
        shown(window, "Close Session"),          shown(window, "Export Successfully Finished"),
        shown(window, "Open Session"),           shown(transport, "Recording started"),
        shown(transport, "Recording stopped"),   shown(window, "Close Session"),
        shown(window, "Export Successfully Finished"),
        shown(window, "Open Session"),           shown(transport, "Recording started"),
        shown(transport, "Recording stopped"),   shown(window, "Close Session"),
        shown(window, "Export Successfully Finished"), shown(window, "Application Closed")};
    EXPECT_NE(steps[0], "Application Start") << "the Czech names are looked up";
    std::vector<sLogFile> found;
    for (const auto& entry : CourtLog(logs))
        if (std::find(steps.begin(), steps.end(), entry.name) != steps.end())
            found.push_back(entry);
    std::multiset<std::string> names;
    for (const auto& entry : found)
        names.insert(entry.name);
    EXPECT_EQ(names, std::multiset<std::string>(steps.begin(), steps.end()));
    ASSERT_EQ(found.size(), steps.size());
    // Entries of one second share their stamp; the stamps never go back. The
    // k-th entry of a name belongs to the k-th step of that name.
    std::map<std::string, int> seen;
    std::string previous;
    for (const std::string& step : steps) {
        int k = seen[step]++;
        const auto entry = std::find_if(found.begin(), found.end(), [&](const sLogFile& e) {
            return e.name == step && k-- == 0;
        });
        ASSERT_NE(entry, found.end()) << step;
        EXPECT_LE(previous, entry->stamp) << step;
        previous = entry->stamp;
        if (step == steps[0])
            EXPECT_EQ(entry->level1, "103");
        if (step == steps[1] || step == steps[4] || step == steps[6])
            EXPECT_EQ(entry->level1, name) << entry->name;
    }

    // The copy of the session: recording more into it left the original's
    // export and hash record as the reopened session's close left them; the
    // copy's export holds all three takes and its hash record tells its digest.
    const std::string exported = folder + "/Export/" + name + ".mp3";
    const std::string copied = copies + "/" + name + "/Export/" + name + ".mp3";
    ASSERT_EQ(originalDigests.size(), 2u) << trace;
    EXPECT_EQ(Tool("sha256sum", {exported}).substr(0, 64), originalDigests[name + ".mp3"]);
    EXPECT_EQ(Tool("sha256sum", {folder + "/Export/" + name + ".xml"}).substr(0, 64), originalDigests[name + ".xml"]);
    const auto duration = [](const std::string& file) {
        return std::atof(Tool("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file})
                             .c_str());
    };
    const double originalSeconds = duration(exported);
    const double copySeconds = duration(copied);
    EXPECT_NEAR(originalSeconds, seconds, 1.0);
    // The copy's take lasts about 5 s; a loaded machine's stop may come later,
    // but the export holds exactly what the copy's W64 recorded.
    const std::string copyInfo = Tool("sndfile-info", {copies + "/" + name + "/Audio/" + name + ".w64"});
    const double copyRecorded = recordedSeconds(copyInfo);
    EXPECT_GE(copySeconds - originalSeconds, 4.0) << originalSeconds << " s, then " << copySeconds << " s";
    EXPECT_NEAR(copySeconds, copyRecorded, 1.0) << "the copy's W64 holds " << copyRecorded << " s";
    const std::string copiedDigest = Tool("sha256sum", {copied}).substr(0, 64);
    std::printf("the session: first take %.3f s, recording after the reopen %.3f s, its export %.3f s; "
                "the copy's export %.3f s; shown at the stops %.3f, %.3f and %.3f s, the copy's W64 %.3f s\n",
                firstSeconds, seconds, originalSeconds, copySeconds, shownAtStop[0], shownAtStop[1], shownAtStop[2],
                copyRecorded);
    EXPECT_NE(ReadText(copies + "/" + name + "/Export/" + name + ".xml").find("<string>" + copiedDigest + "</string>"),
              std::string::npos);
    EXPECT_NEAR(copyRecorded, shownAtStop[2], 1.0) << copyInfo;
    EXPECT_GE(copyRecorded - seconds, 4.0) << copyInfo;

    // The takes recorded after the session and its copy were opened mix as
    // the first: each tone keeps its level in each channel of the live
    // stereo MP3. Each export holds the takes one after another.
    const auto decode = [&settings](const std::string& mp3, const char* stem) {
        const std::string wav = settings.Root() + "/" + stem + ".wav";
        Tool("ffmpeg", {"-v", "error", "-y", "-i", mp3, wav});
        return wav;
    };
    const std::string original = decode(exported, "original");
    const std::vector<double> firstTake = ToneLevels(original, 2, 1.0, firstSeconds - 1.0);
    ASSERT_EQ(firstTake.size(), 4u);
    EXPECT_GT(firstTake[0], -20.0) << "the first microphone is heard";
    ExpectSameMix("stereo MP3, reopened", firstTake,
                  ToneLevels(original, 2, firstSeconds + 1.0, originalSeconds - 0.5));
    ExpectSameMix("stereo MP3, copy", firstTake,
                  ToneLevels(decode(copied, "copy"), 2, originalSeconds + 1.0, copySeconds - 0.5));

    // The stream to the speech service: the same tone in the same channel
    // before and after the session and its copy were opened.
    const std::vector<std::string> streams = UploadedStreams(speech, settings.Root() + "/stream-");
    ASSERT_EQ(streams.size(), 3u) << "a project for the hearing, one for its reopening and one for its copy";
    // Each from its second second to its end.
    const double end = std::numeric_limits<double>::infinity();
    const std::vector<double> streamed = ToneLevels(streams[0], 4, 1.0, end);
    ExpectSameMix("stream, reopened", streamed, ToneLevels(streams[1], 4, 1.0, end));
    ExpectSameMix("stream, copy", streamed, ToneLevels(streams[2], 4, 1.0, end));
    ASSERT_EQ(streamed.size(), 8u);
    EXPECT_GT(streamed[0], -20.0) << "the first microphone in the first channel";
    EXPECT_GT(streamed[5], -20.0) << "the third microphone in the third channel";

    // The live exports, archived after each close: the archive holds the
    // last one (the copy's), its hash record tells its digest, and the
    // original's disc image holds the original's files.
    const std::string copy = archive + "/" + name + "/" + name + ".mp3";
    ASSERT_TRUE(fs::exists(copy)) << trace;
    EXPECT_EQ(Tool("sha256sum", {copy}).substr(0, 64), copiedDigest);
    EXPECT_NE(ReadText(archive + "/" + name + "/" + name + ".xml").find(copiedDigest), std::string::npos);
    const std::string listing = Tool("isoinfo", {"-f", "-R", "-i", folder + "/Export/" + name + "-burniso.iso"});
    for (const std::string& file : {name + ".mp3", name + ".xml", name + ".ntSingleFile"})
        EXPECT_NE(listing.find("/" + file), std::string::npos) << file << "\n" << listing;

    // Programs the closing started (the hashing of the session) end before the folder goes.
    QElapsedTimer tail;
    tail.start();
    while (!kalxtest::OwnProcessesWith(settings.Root()).empty() && tail.elapsed() < 20000)
        usleep(50000);
}

}  // namespace
