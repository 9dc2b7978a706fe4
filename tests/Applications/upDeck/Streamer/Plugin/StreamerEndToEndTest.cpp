// A whole streamed minute: the Streamer bundle in the plug-in test host, fed at
// real-time pace, against the fake speech-to-text service, with an upload
// connection lost halfway.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "FakeSpeechService.h"
#include "HostRun.h"
#include "StreamerPluginTestSupport.h"
#include "TempDir.h"

namespace {

using fwtest::HostRun;
using kalxtest::FakeEvent;
using kalxtest::FakeHttpReply;
using kalxtest::FakeSpeechService;
using kalxtest::FakeWsScript;
using std::chrono::milliseconds;
using std::chrono::seconds;

const std::string kPlugin = KALX_STREAMER_PLUGIN;

// 16-bit PCM WAV of quiet noise.
void WriteNoiseWav(const std::string& path, int channels, int rate, int frames)
{
    // Writes a canonical 44-byte header followed by raw little-endian 16-bit samples.
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    // Two bytes per sample: for 4 channels and N frames, bytes is 8 times N.
    const std::uint32_t bytes = static_cast<std::uint32_t>(frames) * channels * 2;
    out.write("RIFF", 4);
    // The RIFF size counts everything after this field: "WAVE", the 8-byte fmt header, 16 bytes of
    // fmt, and the 8-byte data header make 36, plus the samples.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    // Format 1 is PCM, followed by the channel count, the rate, the bytes per second (rate times
    // channels times 2), the frame size and 16 bits per sample.
    u16(1);
    u16(static_cast<std::uint16_t>(channels));
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate * channels * 2));
    u16(static_cast<std::uint16_t>(channels * 2));
    u16(16);
    out.write("data", 4);
    u32(bytes);
    // A fixed seed makes the noise, and so the encoded stream, the same on every run.
    std::mt19937 random(3);
    std::uniform_int_distribution<int> noise(-3000, 3000);
    std::vector<std::int16_t> block(static_cast<std::size_t>(channels) * 4096);
    for (int done = 0; done < frames; done += 4096) {
        // The data is written in chunks of 4096 frames, and the last chunk takes only what is
        // left.
        const int n = std::min(4096, frames - done);
        for (int i = 0; i < n * channels; ++i)
            block[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(noise(random));
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n) * channels * 2);
    }
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(StreamerEndToEnd, AStreamedMinuteWithALostUploadConnection)
{
    TempDir dir;
    // The fake service serves the server certificate, and the host trusts it through the CA file
    // named in the settings.
    const kalxtest::TestCertificates certificates = kalxtest::MakeTestCertificates(dir.path());
    // Machine settings of the host process: the token and the test authority.
    const std::string settings = dir.file("settings");
    std::filesystem::create_directories(settings + "/Veltrona");
    {
        std::ofstream ini(settings + "/Veltrona/Registry.ini");
        // The token contains a space, which is why it shows up as %20 in the request targets
        // checked below.
        ini << "[Software\\Veltrona\\Notavi KALX]\nBeeyAPIToken=tok_kind e2e\nTranscriptionCAFile="
            << certificates.caFile << "\n";
    }

    FakeSpeechService::Options options;
    options.certFile = certificates.serverCert;
    options.keyFile = certificates.serverKey;
    options.logFile = dir.file("service.jsonl");
    FakeSpeechService fake(options);
    // The route with a trailing slash gives an empty reply; the one without gives a project with
    // Id 77 and AccessToken 5, which reappear in the sharing target, the upload target and the
    // file name theStream_77.opus.
    fake.Route("POST", "/XAPI/v2/Projects/", [](const FakeEvent&) { return FakeHttpReply(); });
    fake.Route("POST", "/XAPI/v2/Projects", [](const FakeEvent&) {
        FakeHttpReply reply;
        reply.body = R"({"Data": {"Id": 77, "AccessToken": 5}})";
        return reply;
    });
    FakeWsScript upload;
    upload.uploadBufferSize = 8192;
    fake.WebSocket("/apps/opusmixer/ws/v2/Upload", upload);
    fake.WebSocket("/ws/v2/LiveUpdate", FakeWsScript());
    const unsigned short port = fake.Start();

    const int rate = 44100;
    const int block = 512;
    // Integer division: 60 * 44100 / 512 = 5167 blocks, so 5167 * 512 = 2645504 frames, just under
    // a minute.
    const int blocks = 60 * rate / block;  // one minute
    const std::string wav = dir.file("in.wav");
    WriteNoiseWav(wav, 4, rate, blocks * block);
    const std::string work = dir.file("session/Beey");
    const std::string state = "<dict><key>ServerAddress</key><string>localhost</string>"
                              "<key>ServerPort</key><string>" + std::to_string(port) + "</string>"
                              "<key>SessionName</key><string>E2E</string>"
                              "<key>UserIdentification</key><string>clerk@court</string>"
                              "<key>Enabled</key><true/>"
                              "<key>ChannelsNames</key><array><string>Judge</string><string>Witness</string></array>"
                              "</dict>";
    const int startBlock = 300;
    // Streaming turns on at block 300 and off at block 5147.
    const int stopBlock = blocks - 20;
    // The last three configuration messages are numbered after the last block of audio, so they
    // arrive during the 2500 linger.
    std::vector<std::string> args = {"--plugin", kPlugin, "--settings-dir", settings, "--state", state, "--in", wav,
                                     "--block", std::to_string(block), "--pace", "1", "--linger", "2500",
                                     "--config", "0:2048:ConnectByMessage:<dict><key>Messages</key><array><string>" +
                                                     work + "</string></array></dict>",
                                     "--param", std::to_string(startBlock) + ":0:1.0",
                                     "--param", std::to_string(stopBlock) + ":0:0.0",
                                     "--config", std::to_string(blocks + 1) + ":512:WhatIsNew",
                                     "--config", std::to_string(blocks + 2) + ":512:StrmBeeyProjStatusUpd",
                                     "--config", std::to_string(blocks + 3) + ":2048:DisconnectByMessage"};
    // The main program asks for news about every five seconds.
    for (int b = 430; b < blocks; b += 430) {
        args.push_back("--config");
        args.push_back(std::to_string(b) + ":512:WhatIsNew");
    }

    std::unique_ptr<HostRun> run;
    // A HostRun has its exit code once it is built, so it is built on its own thread while this
    // thread drives the fake service.
    std::thread host([&] { run = std::make_unique<HostRun>(args); });

    // Live transcription and, halfway, a lost upload connection whose service
    // kept only part of what it got.
    EXPECT_TRUE(fake.WaitForKind(FakeEvent::WsOpen, 2, seconds(20)));
    std::this_thread::sleep_for(seconds(12));
    fake.SendText("/ws/v2/LiveUpdate", R"({"Type":"Progress","Subsystem":"TranscriptionStreaming","Data":{"Word":{"Text":"soud"}}})");
    std::this_thread::sleep_for(seconds(13));
    // The /apps/opusmixer prefix matches only the upload socket, so the live-update socket stays
    // open.
    fake.DropWebSockets("/apps/opusmixer");
    std::this_thread::sleep_for(milliseconds(300));
    // Keeping 3000 bytes less than the service has received makes the second connection resume
    // from an earlier offset than where the first one stopped.
    const std::size_t kept = fake.HeldBytes() - 3000;
    fake.ForgetUploadBeyond(kept);
    host.join();
    ASSERT_TRUE(run);
    ASSERT_EQ(run->code, 0) << run->stderrText;
    // Both sockets closed by the disconnection: the last upload messages are in.
    EXPECT_TRUE(fake.WaitForKind(FakeEvent::WsClose, 2, seconds(5)));

    // REST: one project, shared with the clerk.
    int projects = 0, sharings = 0;
    for (const FakeEvent& e : fake.Events(FakeEvent::Request)) {
        // The plain project request is counted apart from the sharing request, which carries the
        // project id and AccessToken 5.
        if (e.target == "/XAPI/v2/Projects?Authorization=tok_kind%20e2e")
            ++projects;
        if (e.target == "/XAPI/v2/Projects/77/Sharings?Authorization=tok_kind%20e2e&AccessToken=5") {
            ++sharings;
            EXPECT_EQ(e.data, "{\n    \"ShareTo\": \"clerk@court\"\n}\n");
        }
    }
    EXPECT_EQ(projects, 1);
    EXPECT_EQ(sharings, 1);

    // Upload: two connections, messages within the negotiated size, the second
    // connection resuming exactly where the service's data ended.
    std::vector<FakeEvent> opens;
    for (const FakeEvent& e : fake.Events(FakeEvent::WsOpen))
        if (e.target.find("/Upload?") != std::string::npos) {
            EXPECT_EQ(e.target, "/apps/opusmixer/ws/v2/Upload?Authorization=tok_kind%20e2e&id=77"
                                "&channelNames=Judge&channelNames=Witness");
            opens.push_back(e);
        }
    ASSERT_EQ(opens.size(), 2u);
    const double reconnectDelay = std::chrono::duration<double>(opens[1].at - opens[0].at).count();
    // The drop comes about 25 s (12 + 13) after the sockets opened, so the second upload
    // connection opens more than 9 s after the drop.
    EXPECT_GT(reconnectDelay, 25.0 + 9.0);
    std::map<int, std::vector<FakeEvent>> frames;
    for (const FakeEvent& e : fake.Events(FakeEvent::WsBinary)) {
        // Each binary frame must be an upload frame no longer than 7168 bytes; the frames are
        // grouped by connection, and the map's last entry is the second connection.
        ASSERT_TRUE(e.uploadFrame);
        EXPECT_LE(e.data.size(), 7168u);
        frames[e.connection].push_back(e);
    }
    ASSERT_EQ(frames.size(), 2u);
    const std::vector<FakeEvent>& second = frames.rbegin()->second;
    EXPECT_EQ(second.front().uploadOffset, static_cast<double>(kept));
    // Within each connection, every frame starts where the previous one ended, so no gap and no
    // overlap.
    for (const auto& connection : frames)
        for (std::size_t i = 1; i < connection.second.size(); ++i)
            ASSERT_EQ(connection.second[i].uploadOffset,
                      connection.second[i - 1].uploadOffset + connection.second[i - 1].uploadLength);
    const std::string file = ReadAll(work + "/theStream_77.opus");
    ASSERT_GT(file.size(), 1000000u);
    // The service's reassembled stream must equal the local file byte for byte, which only holds
    // if the resumed upload replaced the 3000 forgotten bytes.
    EXPECT_TRUE(fake.UploadedStream() == file) << fake.UploadedStream().size() << " " << file.size();
    for (const FakeEvent& e : fake.Events(FakeEvent::WsClose))
        EXPECT_EQ(e.closeCode, 1000);

    // News: the word, one lost-upload report, the project status.
    int lost = 0;
    bool word = false, status = false;
    for (const QJsonObject& answer : run->All("config")) {
        const std::string address = answer["address"].toString().toStdString();
        const std::string data = answer["data"].toString().toStdString();
        // "e2e" is the tail of the token, so no answer to the host may contain it.
        EXPECT_EQ(data.find("e2e"), std::string::npos) << data;
        if (address == "ProblemMessage" && data.find("<key>iCode1</key><integer>104</integer>") != std::string::npos)
            ++lost;
        if (address == "TransStreamMessage" && data.find("<string>soud</string>") != std::string::npos)
            word = true;
        if (address == "StrmBeeyProjStatusUpd") {
            status = true;
            // The status answer lists the server, the port and project 77, in that order.
            EXPECT_NE(data.find("<string>localhost</string><string>" + std::to_string(port) +
                                "</string><string>77</string>"),
                      std::string::npos)
                << data;
        }
    }
    EXPECT_EQ(lost, 1);
    EXPECT_TRUE(word);
    EXPECT_TRUE(status);

    // The stream plays as long as it was streamed, at 44.1 kHz input.
    if (std::string(KALX_OPUSINFO).empty())
        GTEST_SKIP() << "opusinfo missing";
    const std::string info = dir.file("info.txt");
    ASSERT_EQ(std::system((std::string(KALX_OPUSINFO) + " '" + work + "/theStream_77.opus' > '" + info + "' 2>&1").c_str()),
              0);
    const std::string text = ReadAll(info);
    EXPECT_NE(text.find("Channels: 4"), std::string::npos) << text;
    const auto at = text.find("Playback length: ");
    ASSERT_NE(at, std::string::npos) << text;
    int minutes = 0;
    double played = 0;
    // Parses a length such as "0m:56.27s" and turns it into seconds.
    ASSERT_EQ(std::sscanf(text.c_str() + at, "Playback length: %dm:%lfs", &minutes, &played), 2) << text;
    played += minutes * 60;
    // (5147 - 300) * 512 / 44100 is about 56.27 s, so the stream may differ from it by about 0.56
    // s.
    const double streamed = static_cast<double>(stopBlock - startBlock) * block / rate;
    EXPECT_NEAR(played, streamed, streamed * 0.01) << text;
}
