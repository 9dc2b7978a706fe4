// The recorder plug-in as the engine loads it, driven through the plug-in
// test host: its parameters, a recording of 1000 blocks and a second one
// appended, a process killed while recording, a disk that fills up and a
// folder that disappears.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "PluginHostProcess.h"
#include "RecorderTestSupport.h"
#include "TempDir.h"

extern char** environ;

using namespace rectest;

namespace {

// One block is 512 frames and every stream has four channels; the input file, the state and the
// checks all use these.
constexpr int kBlock = 512;
constexpr int kChannels = 4;

// State handed to the host with --state: the recording's path, inserted as it is, and its channel
// count, e.g. ("/a/S.w64", 4) gives ...<string>/a/S.w64</string>...<integer>4</integer>...
std::string StateText(const std::string& path, int channels)
{
    return "<dict><key>Current File Path</key><string>" + path +
           "</string><key>Current Channels Number</key><integer>" + std::to_string(channels) + "</integer></dict>";
}

// The input the host feeds: Signal, with channel 3 driven beyond full scale.
float Input(std::int64_t frame, int c)
{
    return Signal(frame, c) * (c == 3 ? 1.5f : 1.0f);
}

void WriteInput(const std::string& path, std::int64_t frames)
{
    SF_INFO info{};
    info.channels = kChannels;
    info.samplerate = 48000;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    // An ASSERT inside this void helper returns only from the helper; the calling test goes on.
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    std::vector<float> frame(kChannels);
    for (std::int64_t i = 0; i < frames; ++i) {
        for (int c = 0; c < kChannels; ++c)
            frame[std::size_t(c)] = Input(i, c);
        sf_writef_float(f, frame.data(), 1);
    }
    sf_close(f);
}

// Frames [from, to) of the recording hold input frames from `first` on.
::testing::AssertionResult HoldsInput(const ReadBack& r, std::int64_t from, std::int64_t to, std::int64_t first)
{
    // Checked first so the loop never reads past the file's end.
    if (to > r.info.frames)
        return ::testing::AssertionFailure() << "the file has " << r.info.frames << " frames, not " << to;
    for (std::int64_t f = from; f < to; ++f)
        for (int c = 0; c < kChannels; ++c) {
            // Recording frame f is compared with input frame first + (f - from), within one
            // quantisation step: with from 512000 and first 0, frame 512000 must hold input frame
            // 0.
            const int want = Quantised(Input(first + f - from, c));
            if (std::abs(r.At(f, c) - want) > 1)
                return ::testing::AssertionFailure()
                       << "frame " << f << " channel " << c << ": " << r.At(f, c) << ", want " << want;
        }
    return ::testing::AssertionSuccess();
}

std::string Quote(const std::string& s)
{
    return PluginHostProcess::Quote(s);
}

// The test host on the recorder's bundle, run as a child process of its own.
class Host : public PluginHostProcess {
public:
    Host(const TempDir& dir, std::vector<std::string> args)
        : PluginHostProcess(KALX_PLUGIN_HOST, KALX_CARVELLE_PLUGIN, dir, std::move(args))
    {
    }
};

// Reads all the command's standard output; code gets its exit status, or -1 when it did not exit
// normally; if popen fails the output is empty and code is left as it was.
std::string CommandOutput(const std::string& command, int* code = nullptr)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[512];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    const int status = pclose(p);
    if (code)
        *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// What another program makes of a recording: sox reads every sample of it.
void ExpectSoxReads(const std::string& path, std::int64_t frames)
{
    // With no sox configured the check is skipped.
    if (std::string(KALX_SOX).empty())
        return;
    int code = 0;
    const std::string stat = CommandOutput(std::string(KALX_SOX) + " " + Quote(path) + " -n stat 2>&1", &code);
    EXPECT_EQ(code, 0) << stat;
    EXPECT_NE(stat.find("Samples read:"), std::string::npos) << stat;
    // sox counts samples over all channels, so 96000 frames must show 384000 somewhere in its
    // output.
    const std::string count = std::to_string(frames * kChannels);
    EXPECT_NE(stat.find(count), std::string::npos) << "samples: " << count << "\n" << stat;
}

// What ffprobe makes of a recording: its channels and its length in seconds
// (0 when it did not read it).
double FfprobeSeconds(const std::string& path)
{
    int code = 0;
    const std::string out = CommandOutput(std::string(KALX_FFPROBE) + " -v error -show_entries stream=channels" +
                                              " -show_entries format=duration -of default=noprint_wrappers=1 " +
                                              Quote(path) + " 2>&1",
                                          &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("channels=" + std::to_string(kChannels) + "\n"), std::string::npos) << out;
    const std::size_t at = out.find("duration=");
    // The number after "duration=", nine characters long, read with atof.
    return at == std::string::npos ? 0.0 : std::atof(out.c_str() + at + 9);
}

double LastElapsedSeconds(const Host& host)
{
    const auto elapsed = host.Outputs(kRecorderElapsedId);
    // The Elapsed Time output is normalised and its plain maximum is the same 9007199254740992 as
    // kTime in the parameter table, so the product is seconds; no output yet gives 0.
    return elapsed.empty() ? 0.0 : elapsed.back().second * 9007199254740992.0;
}

TEST(CarvelleHost, ParametersAsTheHostSeesThem)
{
    TempDir dir;
    // --list makes the host print the plug-in's parameters and units as JSON lines, read back with
    // Lines.
    Host host(dir, {"--list"});
    ASSERT_EQ(host.Run(), 0) << host.Stderr();

    struct Row {
        const char* title;
        const char* units;
        int steps;
        int unit;
        int flags;  // 1 automatable, 2 read-only
        double min, max, defaultPlain;
    };
    const double kTime = 9007199254740992.0;
    std::vector<Row> rows = {
        {"Transport", "Stopped", 2, 1, 1, 0, 2, 0},
        {"Elapsed Time", "s", 0, 1, 1, 0, kTime, 0},
        {"Remaining Time", "s", 0, 1, 1, 0, kTime, 0},
        {"Writing Error", "No Error", 3, 1, 2, 0, 3, 0},
    };
    // Eight meters follow the four transport parameters, all reported with the same title, so ids
    // run from 0 to 11.
    for (int i = 0; i < 8; ++i)
        rows.push_back({"Level Meter #0", "dB", 2400, 2, 2, -120, 120, -120});
    const auto parameters = host.Lines("parameter");
    ASSERT_EQ(parameters.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QJsonObject& p = parameters[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(p["id"].toInt(), int(i));
        EXPECT_EQ(p["title"].toString().toStdString(), rows[i].title);
        EXPECT_EQ(p["units"].toString().toStdString(), rows[i].units);
        EXPECT_EQ(p["stepCount"].toInt(), rows[i].steps);
        EXPECT_EQ(p["unitId"].toInt(), rows[i].unit);
        EXPECT_EQ(p["flags"].toInt(), rows[i].flags);
        EXPECT_EQ(p["min"].toDouble(), rows[i].min);
        EXPECT_EQ(p["max"].toDouble(), rows[i].max);
        EXPECT_EQ(p["defaultPlain"].toDouble(), rows[i].defaultPlain);
    }
    std::map<int, std::string> units;
    for (const QJsonObject& u : host.Lines("unit"))
        units[u["id"].toInt()] = u["name"].toString().toStdString();
    // Units 1 and 2 are the ones the parameter rows name.
    EXPECT_EQ(units, (std::map<int, std::string>{{1, "Transport"}, {2, "Level Meters"}}));
}

TEST(CarvelleHost, RecordsAThousandBlocksAndTheNextRunAppends)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("Audio"));
    const std::string recording = dir.file("Audio/S.w64");
    const std::string input = dir.file("in.wav");
    WriteInput(input, 1001 * kBlock);

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first run" : "second run");
        // Each run sets parameter 0, Transport, to 1.0 at block 0 and back to 0.0 at block 1000,
        // as the Transport outputs below echo, so 1000 blocks are recorded per run into the same
        // file.
        Host host(dir, {"--state", StateText(recording, kChannels), "--in", input, "--param", "0:0:1.0", "--param",
                        "1000:0:0.0", "--pace", "10"});
        ASSERT_EQ(host.Run(), 0) << host.Stderr();

        // Frames the file held before this run: 0, then 512000; block b then reports before + (b +
        // 1) * 512, so block 0 of the second run reports 512512 frames.
        const std::int64_t before = std::int64_t(run) * 1000 * kBlock;
        const auto transport = host.Outputs(kRecorderTransportId);
        EXPECT_EQ(transport, (std::vector<std::pair<int, double>>{{0, 1.0}, {1000, 0.0}}));
        const auto elapsed = host.Outputs(kRecorderElapsedId);
        ASSERT_EQ(elapsed.size(), 1000u);
        for (int b = 0; b < 1000; ++b)
            ASSERT_EQ(elapsed[std::size_t(b)], std::make_pair(b, ElapsedValue(before + (b + 1) * kBlock)));
        EXPECT_TRUE(host.Outputs(kRecorderWritingErrorId).empty());
    }

    if (!std::string(KALX_SNDFILE_INFO).empty()) {
        const std::string info = CommandOutput(std::string(KALX_SNDFILE_INFO) + " " + Quote(recording));
        // 1024000 frames are the two runs of 512000 each.
        for (const char* line : {"Sample Rate : 48000", "Frames      : 1024000", "Channels    : 4",
                                 "Format      : 0x000B0002", "Bit Width     : 16"})
            EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;
    }
    if (!std::string(KALX_SOX).empty()) {
        const std::string soxi = CommandOutput(std::string(KALX_SOX) + " --i " + Quote(recording));
        EXPECT_NE(soxi.find("16-bit Signed Integer PCM"), std::string::npos) << soxi;
    }
    const ReadBack file = ReadFile(recording);
    ASSERT_TRUE(file.opened);
    EXPECT_EQ(file.info.format, SF_FORMAT_W64 | SF_FORMAT_PCM_16);
    ASSERT_EQ(file.info.frames, 1024000);
    // Both halves start at input frame 0 because each run plays in.wav from its beginning, so the
    // second half shows the second run appended rather than written over the first.
    EXPECT_TRUE(HoldsInput(file, 0, 512000, 0));
    EXPECT_TRUE(HoldsInput(file, 512000, 1024000, 0));
}

TEST(CarvelleHost, AKilledProcessLeavesAFileWithAllButTheLastSecond)
{
    TempDir dir;
    const std::string recording = dir.file("S.w64");
    const std::string input = dir.file("in.wav");
    WriteInput(input, 800 * kBlock);
    Host host(dir, {"--state", StateText(recording, kChannels), "--in", input, "--param", "0:0:1.0", "--pace", "1"});
    ASSERT_TRUE(host.Start());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls the elapsed outputs the running host has reported until three seconds are recorded or
    // 30 s have passed.
    while (LastElapsedSeconds(host) < 3.0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    host.Kill();
    // Wait reports death by a signal as the negated signal number.
    ASSERT_EQ(host.Wait(), -SIGKILL);
    const double recorded = LastElapsedSeconds(host);
    ASSERT_GE(recorded, 3.0);

    const ReadBack file = ReadFile(recording);
    ASSERT_TRUE(file.opened);
    // At most the last second may be lost: with 3.2 s reported, the file must hold between 105600
    // and 153600 frames.
    EXPECT_GE(double(file.info.frames) / 48000.0, recorded - 1.0);
    EXPECT_LE(double(file.info.frames) / 48000.0, recorded);
    EXPECT_TRUE(HoldsInput(file, 0, file.info.frames, 0));
    ExpectSoxReads(recording, file.info.frames);
    // ffprobe goes by the header, which follows each flush to the disk.
    if (!std::string(KALX_FFPROBE).empty()) {
        const double seconds = FfprobeSeconds(recording);
        EXPECT_GE(seconds, recorded - 1.0);
        EXPECT_LE(seconds, recorded);
    }
}

// A small disk of its own, in a mount namespace of the test's own.
bool CanMountPrivately()
{
    if (std::string(KALX_UNSHARE).empty())
        return false;
    int code = 0;
    // Tries a tmpfs mount inside a new user and mount namespace made by unshare -rm; a zero exit
    // means the full-disk test can do the same.
    CommandOutput(std::string(KALX_UNSHARE) + " -rm sh -c 'mount -t tmpfs -o size=64k none /tmp' 2>&1", &code);
    return code == 0;
}

TEST(CarvelleHost, AFullDiskStopsTheRecordingAndKeepsWhatWasWritten)
{
    if (!CanMountPrivately())
        GTEST_SKIP() << "no private mounts here";
    TempDir dir;
    const std::string disk = dir.file("disk");
    std::filesystem::create_directory(disk);
    const std::string input = dir.file("in.wav");
    WriteInput(input, 1000 * kBlock);
    // A megabyte holds about 2.7 s of four channels; Record again at block 900.
    Host host(dir, {"--state", StateText(disk + "/Audio/S.w64", kChannels), "--in", input, "--param", "0:0:1.0",
                    "--param", "900:0:1.0", "--pace", "10"});
    const std::string kept = dir.file("S.w64");
    // Everything runs inside one unshare, so the 1 MB tmpfs exists only there: the file is copied
    // out to kept after the host ends, whatever its result, before the namespace and its disk go
    // away, and the script exits with the host's code.
    const std::string script = "mount -t tmpfs -o size=1m none " + Quote(disk) + " && mkdir " + Quote(disk + "/Audio") +
                               " && { " + host.Command() + "; rc=$?; cp " + Quote(disk + "/Audio/S.w64") + " " +
                               Quote(kept) + "; exit $rc; }";
    int code = -1;
    const std::string out =
        CommandOutput(std::string(KALX_UNSHARE) + " -rm sh -c " + Quote(script) + " 2>&1", &code);
    ASSERT_EQ(code, 0) << out << host.Stderr();

    const auto errors = host.Outputs(kRecorderWritingErrorId);
    // The first error's block depends on when the disk filled; only its value is fixed.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].second, kRecorderDiscFull);
    // The second Record is refused with the same error.
    EXPECT_EQ(errors[1], std::make_pair(900, double(kRecorderDiscFull)));
    const auto transport = host.Outputs(kRecorderTransportId);
    // Recording starts at block 0, stops at the first error's block, and the refused Record at 900
    // leaves Transport at 0.
    EXPECT_EQ(transport, (std::vector<std::pair<int, double>>{{0, 1.0}, {errors[0].first, 0.0}, {900, 0.0}}));
    // Nothing recorded after the error.
    const auto elapsed = host.Outputs(kRecorderElapsedId);
    ASSERT_FALSE(elapsed.empty());
    EXPECT_LE(elapsed.back().first, errors[0].first);

    const ReadBack file = ReadFile(kept);
    ASSERT_TRUE(file.opened);
    // Four 16-bit channels take 8 bytes a frame, so a 1048576-byte disk holds fewer than 131072
    // frames, about 2.7 s, while more than 2 s (96000 frames) must have been kept.
    EXPECT_GT(file.info.frames, 2 * 48000);
    EXPECT_LT(file.info.frames, 1048576 / 8);
    EXPECT_TRUE(HoldsInput(file, 0, file.info.frames, 0));
    ExpectSoxReads(kept, file.info.frames);
}

TEST(CarvelleHost, AFolderThatDisappearsStopsTheRecordingAsDisconnected)
{
    TempDir dir;
    const std::string folder = dir.file("Audio");
    std::filesystem::create_directory(folder);
    const std::string input = dir.file("in.wav");
    WriteInput(input, 450 * kBlock);
    Host host(dir, {"--state", StateText(folder + "/S.w64", kChannels), "--in", input, "--param", "0:0:1.0", "--pace",
                    "2"});
    ASSERT_TRUE(host.Start());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Waits for one second recorded, or gives up after 30 s.
    while (LastElapsedSeconds(host) < 1.0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::filesystem::remove_all(folder);
    // Block at which the folder went, estimated from the last elapsed output: 1.0 s gives int(1.0
    // * 48000 / 512) = 93.
    const int removedAt = int(LastElapsedSeconds(host) * 48000 / kBlock);
    // The host itself still ends normally after the write error.
    ASSERT_EQ(host.Wait(), 0) << host.Stderr();

    const auto errors = host.Outputs(kRecorderWritingErrorId);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].second, kRecorderDiscDisconnected);
    // Found within about a second of audio (two at this pace).
    EXPECT_LE(errors[0].first - removedAt, int(2.4 * 48000 / kBlock));
    const auto transport = host.Outputs(kRecorderTransportId);
    // Only two Transport outputs: the start and the stop at the error's block.
    ASSERT_EQ(transport.size(), 2u);
    EXPECT_EQ(transport[1], std::make_pair(errors[0].first, 0.0));
    // No elapsed time is reported after the error's block.
    EXPECT_LE(host.Outputs(kRecorderElapsedId).back().first, errors[0].first);
}

}  // namespace
