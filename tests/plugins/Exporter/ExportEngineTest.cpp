// The export engine in-process: names, formats, quality, tags, offline and
// live runs, reports; the files read back by libsndfile and outside tools.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "AllocationCounter.h"
#include "HashAndLogConfigs/VTXLogDescription.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "PluginHostProcess.h"
#include "TempDir.h"
#include "VTXAudioExporter.h"
#include "VTXBancoraStateCfg.h"
#include "VTXDictionary.h"
#include "VTXLameMp3Encoder.h"
#include "VTXProcessUtils.h"

using namespace Veltrix;

namespace {

// Default host rate and block for every Rig and encoder below. The live pool holds five seconds of
// whole blocks, so at these values it is 5 × 44100 / 512 = 430.7, kept as 430 blocks.
constexpr int kRate = 44100;
constexpr int kBlock = 512;

// Makes a path one shell word, because Output hands the whole command line to the shell through
// popen.
std::string Quote(const std::string& s)
{
    return PluginHostProcess::Quote(s);
}

// Runs the command through the shell with stderr merged into stdout, and returns everything it
// printed, read in 512-byte chunks until end of file. The exit status from pclose is dropped, so
// callers judge success only by searching the text. If popen fails, the result is an empty string.
std::string Output(const std::string& command)
{
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return out;
    char buf[512];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

// True only when the shell's `command -v` exits with 0 for the tool. Tests that need ffprobe,
// ffmpeg, mediainfo or id3v2 use it to skip, or to leave out the checks that need that tool.
bool Have(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// A job as the hosts hand it over.
struct Job {
    std::vector<std::string> paths;
    VTXLong quality = 2;
    VTXLong channels = 2;
    bool live = false;
    std::string name;
    std::string creationDate;
};

// The engine with an audio side of its own: channel c carries a steady level
// of 0.1 × (c + 1), so files can be told apart.
class Rig {
public:
    // The rate and block are kept as well as passed to the engine, because Load has to repeat them
    // in SetProcessing after every Prepare.
    explicit Rig(int rate = kRate, int block = kBlock) : engine(rate, block), m_rate(rate), m_block(block) {}

    // Copies the job into the engine's config, then calls Prepare and SetProcessing. The author
    // and category are fixed, which is why the tag tests look for artist=Clerk and album=Criminal.
    // It may be called again in the middle of a run to copy the same job over again.
    void Load(const Job& job)
    {
        CVTXAudioExporterCfg& cfg = *engine.GetCfg();
        cfg.outputFilePaths = job.paths;
        cfg.exportQualityIndex = job.quality;
        cfg.channelsNumber = job.channels;
        cfg.liveMode = job.live;
        cfg.name = job.name;
        cfg.author = "Clerk";
        cfg.category = "Criminal";
        cfg.creationDate = job.creationDate;
        engine.Prepare();
        engine.SetProcessing(m_rate, m_block);
    }

    // Feeds `count` identical blocks through Process with no outputs. Input channel c is the
    // constant 0.1 × (c + 1) throughout, so with three inputs the levels are 0.1, 0.2 and 0.3.
    // `samples` defaults to the block size, and a larger value gives a long host block.
    void Blocks(int count, int inputs, int samples = -1)
    {
        if (samples < 0)
            samples = m_block;
        std::vector<std::vector<float>> data(static_cast<std::size_t>(inputs), std::vector<float>(samples));
        std::vector<float*> pointers;
        for (int c = 0; c < inputs; ++c) {
            std::fill(data[c].begin(), data[c].end(), 0.1f * float(c + 1));
            pointers.push_back(data[c].data());
        }
        for (int b = 0; b < count; ++b)
            engine.Process(pointers.data(), nullptr, inputs, samples);
    }

    // Drains the engine's report queue in the order the reports were queued, stopping at the first
    // failed Pop. Reports taken here are gone, so a second call returns only reports queued since
    // the first.
    std::vector<std::pair<int, double>> Reports()
    {
        std::vector<std::pair<int, double>> out;
        std::int32_t id = 0;
        double value = 0;
        while (engine.GetReports().Pop(id, value))
            out.emplace_back(id, value);
        return out;
    }

    CVTXAudioExporter engine;

private:
    int m_rate;
    int m_block;
};

// `peaks` holds the largest absolute sample of each channel over the whole file, and `info` is
// libsndfile's header view. A file that does not open leaves `opened` false and no peaks.
struct FileInfo {
    bool opened = false;
    SF_INFO info{};
    std::vector<double> peaks;  // per channel
};

// Reads one float frame at a time until sf_readf_float stops returning a full frame, so the peaks
// cover what libsndfile can decode, while info.frames is whatever the header reports.
FileInfo ReadInfo(const std::string& path)
{
    FileInfo r;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &r.info);
    if (!f)
        return r;
    r.opened = true;
    r.peaks.assign(static_cast<std::size_t>(r.info.channels), 0.0);
    std::vector<float> frame(static_cast<std::size_t>(r.info.channels));
    while (sf_readf_float(f, frame.data(), 1) == 1)
        for (int c = 0; c < r.info.channels; ++c)
            r.peaks[c] = std::max(r.peaks[c], double(std::fabs(frame[c])));
    sf_close(f);
    return r;
}

}  // namespace

// ------------------------------------------------------------------- names

TEST(ExportNames, RepeatedPathsBecomeUniqueAndKeepTheirExtension)
{
    // Duplicates are numbered from _0 before the extension in order of appearance, and the first
    // copy is renamed too. A suffix already used by a path in the list is skipped: in "a.wav,
    // a.wav, a_0.wav" the two copies become a_1 and a_2. Matching is case-sensitive, so "x.mp3"
    // and "x.MP3" both stay as they are.
    struct Case {
        std::vector<std::string> in, out;
    };
    const std::vector<Case> cases = {
        {{"o/a.wav", "o/b.wav", "o/a.wav"}, {"o/a_0.wav", "o/b.wav", "o/a_1.wav"}},
        {{"list.w64", "a.mp3", "a.mp3"}, {"list.w64", "a_0.mp3", "a_1.mp3"}},
        // A new name never takes one that is already in the list.
        {{"a.wav", "a.wav", "a_0.wav"}, {"a_1.wav", "a_2.wav", "a_0.wav"}},
        {{"x.mp3", "x.MP3"}, {"x.mp3", "x.MP3"}},
        {{"one.wav"}, {"one.wav"}},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.engine.GetCfg()->outputFilePaths = c.in;
        rig.engine.MakePathsUnique();
        EXPECT_EQ(rig.engine.GetCfg()->outputFilePaths, c.out);
    }
}

TEST(ExportNames, FormatNamesComeFromLibsndfile)
{
    // The extension is matched without regard to case ("a.FLAC"), and an extension libsndfile does
    // not know gives an empty name.
    EXPECT_EQ(CVTXAudioExporter::FormatNameForExtension("a.wav"), "WAV (Microsoft)");
    EXPECT_EQ(CVTXAudioExporter::FormatNameForExtension("a.ogg"), "OGG (OGG Container format)");
    EXPECT_EQ(CVTXAudioExporter::FormatNameForExtension("a.FLAC"), "FLAC (Free Lossless Audio Codec)");
    EXPECT_EQ(CVTXAudioExporter::FormatNameForExtension("a.xyz"), "");
}

TEST(ExportMp3, BitRatesFollowTheMpegTable)
{
    // A request between table entries drops to the entry below (100 → 96), and requests outside
    // the table are held at its ends (20 → 32, 300 → 256).
    const std::vector<std::pair<int, int>> cases = {{20, 32}, {64, 64}, {96, 96}, {100, 96}, {128, 128},
                                                    {160, 160}, {192, 192}, {256, 256}, {300, 256}};
    for (const auto& c : cases) {
        CVTXLameMp3Encoder encoder("x.mp3", kRate, kBlock, 2);
        encoder.SetBitRate(c.first);
        EXPECT_EQ(encoder.GetBitRate(), c.second) << c.first;
    }
}

// ----------------------------------------------------------------- offline

TEST(ExportOffline, BitDepthFollowsTheQualityIndex)
{
    // Quality indexes 0, 1 and 2 choose 16-, 24- and 32-bit PCM. Any other index, up to INT32_MAX,
    // falls back to 16-bit.
    const std::vector<std::pair<VTXLong, int>> cases = {
        {0, SF_FORMAT_PCM_16}, {1, SF_FORMAT_PCM_24}, {2, SF_FORMAT_PCM_32}, {3, SF_FORMAT_PCM_16},
        {4, SF_FORMAT_PCM_16}, {5, SF_FORMAT_PCM_16}, {2147483647, SF_FORMAT_PCM_16}};
    for (const auto& c : cases) {
        TempDir dir;
        Rig rig;
        rig.Load({{dir.file("a.wav")}, c.first, 2, false});
        // The run starts at Processing = 1.0, and FinishDone closes the files in an offline run,
        // so they can be read straight after. 100 blocks of 512 give 51200 frames.
        rig.engine.SetParameter(kExporterProcessingId, 1.0);
        rig.Blocks(100, 2);
        rig.engine.SetParameter(kExporterFinishDoneId, 1.0);
        const FileInfo info = ReadInfo(dir.file("a.wav"));
        ASSERT_TRUE(info.opened) << c.first;
        EXPECT_EQ(info.info.frames, 100 * kBlock);
        EXPECT_EQ(info.info.format & SF_FORMAT_SUBMASK, c.second) << c.first;
    }
}

TEST(ExportOffline, FormatsByExtension)
{
    TempDir dir;
    Rig rig;
    // Quality 3 with one channel per path: each of the three inputs goes to its own mono file in
    // the format its extension chooses, and "Case 12" is the name the W64 check searches for.
    rig.Load({{dir.file("a.ogg"), dir.file("b.w64"), dir.file("c.MP3")}, 3, 1, false, "Case 12"});
    rig.engine.SetParameter(kExporterProcessingId, 1.0);
    rig.Blocks(50, 3);
    rig.engine.SetParameter(kExporterFinishDoneId, 1.0);
    const FileInfo ogg = ReadInfo(dir.file("a.ogg"));
    ASSERT_TRUE(ogg.opened);
    EXPECT_EQ(ogg.info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_OGG);
    EXPECT_EQ(ogg.info.format & SF_FORMAT_SUBMASK, SF_FORMAT_VORBIS);
    const FileInfo w64 = ReadInfo(dir.file("b.w64"));
    ASSERT_TRUE(w64.opened);
    EXPECT_EQ(w64.info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_W64);
    EXPECT_EQ(w64.info.frames, 50 * kBlock);
    // Any case of "mp3" is an MP3, and a one-channel job makes mono.
    if (Have("ffprobe")) {
        const std::string probe = Output("ffprobe -v error -show_streams " + Quote(dir.file("c.MP3")));
        EXPECT_NE(probe.find("codec_name=mp3"), std::string::npos) << probe;
        EXPECT_NE(probe.find("channels=1"), std::string::npos) << probe;
    }
    // W64 is never tagged: no tag text anywhere in the file.
    std::ifstream in(dir.file("b.w64"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find("Case 12"), std::string::npos);
}

// An export killed with SIGKILL while it renders leaves W64 and WAV files that
// open with every frame up to its last flush: the headers are brought up to
// date about once a second, not after every write.
TEST(ExportOffline, AKilledExportLeavesReadableFilesUpToItsLastFlush)
{
    TempDir dir;
    const std::vector<std::string> paths{dir.file("a.w64"), dir.file("b.wav")};
    // The child reports its progress through this pipe, because its files are checked only after
    // it has been killed.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // Child process: renders until it is killed and never returns into the test framework.
    if (pid == 0) {
        close(fds[0]);
        Rig rig;
        rig.Load({paths, 0, 1, false});
        rig.engine.SetParameter(kExporterProcessingId, 1.0);
        const auto start = std::chrono::steady_clock::now();
        // Endless loop that only SIGKILL ends. If the parent has gone and the pipe write fails,
        // the child leaves with status 4.
        for (std::int32_t b = 1;; ++b) {
            rig.Blocks(1, 2);
            // Blocks done and the milliseconds since the first, by this clock.
            const std::int32_t report[2] = {
                b, std::int32_t(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                       start).count())};
            if (write(fds[1], report, sizeof report) != sizeof report)
                _exit(4);
            ::usleep(1000);  // about ten times real time: files of a few MB
        }
    }
    // With the write end closed here, a dead child makes read return end of file instead of
    // blocking.
    close(fds[1]);
    // The most blocks the writer had done before a second of its time had
    // passed: its flush after that second covers them.
    std::int32_t beforeOneSecond = 0, elapsed = 0;
    // Reads reports until the child says 2.5 s of its time have passed. A 20 s silence or a short
    // read ends the loop early, and the assertion below then fails.
    while (elapsed < 2500) {
        std::int32_t report[2] = {0, 0};
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0 || read(fds[0], report, sizeof report) != sizeof report)
            break;
        elapsed = report[1];
        // Only reports from before the first second count, so beforeOneSecond is the last block
        // count the flush after one second must cover.
        if (elapsed < 1000)
            beforeOneSecond = report[0];
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(fds[0]);
    ASSERT_GE(elapsed, 2500) << "the export did not get going";
    // The child has to have died by the signal, not ended on its own, or the files would have been
    // closed normally.
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GT(beforeOneSecond, 0);

    for (std::size_t i = 0; i < paths.size(); ++i) {
        SF_INFO info{};
        SNDFILE* f = sf_open(paths[i].c_str(), SFM_READ, &info);
        ASSERT_TRUE(f) << paths[i] << ": " << sf_strerror(nullptr);
        EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
        // Header frames must reach at least the blocks done before one second: for example 800
        // blocks × 512 = 409600 frames.
        EXPECT_GE(info.frames, sf_count_t(beforeOneSecond) * kBlock) << paths[i];
        // 16-bit mono is 2 bytes a frame, so the header may not claim more frames than the bytes
        // on disk could hold.
        EXPECT_LE(info.frames * 2, sf_count_t(std::filesystem::file_size(paths[i]))) << paths[i];
        std::vector<short> samples(static_cast<std::size_t>(info.frames));
        EXPECT_EQ(sf_readf_short(f, samples.data(), info.frames), info.frames);
        sf_close(f);
        // Input channel i carries 0.1 × (i + 1).
        const short level = short(std::lrint(0.1 * double(i + 1) * 32767.0));
        // Every frame the header counts has to be the constant level, so no unwritten or torn
        // frame falls inside the counted length.
        EXPECT_EQ(std::count(samples.begin(), samples.end(), level), std::ptrdiff_t(samples.size())) << paths[i];
    }
}

TEST(ExportOffline, Mp3IsConstantRatePlainStereoWithAnInfoFrame)
{
    if (!Have("ffprobe") || !Have("mediainfo"))
        GTEST_SKIP() << "ffprobe or mediainfo missing";
    TempDir dir;
    Rig rig;
    // Quality index 3 is the one expected to give 160 kb/s, one step above the 64/96/128 table
    // used by the next test.
    rig.Load({{dir.file("x.mp3")}, 3, 2, false});
    rig.engine.SetParameter(kExporterProcessingId, 1.0);
    rig.Blocks(400, 2);
    rig.engine.SetParameter(kExporterFinishDoneId, 1.0);
    const std::string probe = Output("ffprobe -v error -show_streams " + Quote(dir.file("x.mp3")));
    for (const char* want : {"codec_name=mp3", "sample_rate=44100", "channels=2", "bit_rate=160000"})
        EXPECT_NE(probe.find(want), std::string::npos) << want << "\n" << probe;
    // The LAME tag (only in an Info frame) names the library and the settings:
    // plain stereo ("-m s"), never joint stereo.
    const std::string info = Output("mediainfo --full " + Quote(dir.file("x.mp3")));
    // mediainfo reads the settings from the LAME tag, so these checks also prove that an Info
    // frame was written.
    EXPECT_NE(info.find("Constant"), std::string::npos) << info;
    EXPECT_NE(info.find("-m s "), std::string::npos) << info;
    EXPECT_EQ(info.find("-m j "), std::string::npos) << info;
    EXPECT_NE(info.find("LAME3.100"), std::string::npos) << info;
}

// The version and layer bits of the first MPEG frame header: 3 and 1 are
// MPEG-1 and layer III.
std::pair<int, int> FirstFrameVersionAndLayer(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        const auto b0 = static_cast<unsigned char>(bytes[i]), b1 = static_cast<unsigned char>(bytes[i + 1]);
        if (b0 == 0xFF && (b1 & 0xE0) == 0xE0)
            return {(b1 >> 3) & 3, (b1 >> 1) & 3};
    }
    return {-1, -1};
}

TEST(ExportOffline, Mp3IsMpeg1AtTheEngineRateAndTheTableBitRate)
{
    if (!Have("ffprobe"))
        GTEST_SKIP() << "ffprobe missing";
    // Bit rate by quality index 0, 1 and 2, checked for each rate and channel count.
    const int kbps[] = {64, 96, 128};
    for (int rate : {44100, 48000})
        for (VTXLong channels : {2, 1})
            for (VTXLong quality : {0, 1, 2}) {
                SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(channels) + " channels, quality " +
                             std::to_string(quality));
                TempDir dir;
                Rig rig(rate, kBlock);
                rig.Load({{dir.file("x.mp3")}, quality, channels, false});
                rig.engine.SetParameter(kExporterProcessingId, 1.0);
                rig.Blocks(200, 2);
                rig.engine.SetParameter(kExporterFinishDoneId, 1.0);
                const std::string probe = Output("ffprobe -v error -show_streams " + Quote(dir.file("x.mp3")));
                for (const std::string& want :
                     {std::string("codec_name=mp3"), "sample_rate=" + std::to_string(rate),
                      "channels=" + std::to_string(channels), "bit_rate=" + std::to_string(kbps[quality] * 1000)})
                    EXPECT_NE(probe.find(want), std::string::npos) << want << "\n" << probe;
                EXPECT_EQ(FirstFrameVersionAndLayer(dir.file("x.mp3")), std::make_pair(3, 1));
            }
}

TEST(ExportMp3, OutputRateIsTheInputRateWhereMpegHasIt)
{
    struct Case {
        double in;
        int out;
    };
    // Rates that MPEG has are kept. 96000 and 88200 go to 48000 and 44100, and 37800 gives 0.
    for (const Case& c : {Case{44100, 44100}, Case{48000, 48000}, Case{32000, 32000}, Case{22050, 22050},
                          Case{8000, 8000}, Case{96000, 48000}, Case{88200, 44100}, Case{37800, 0}}) {
        EXPECT_EQ(CVTXLameMp3Encoder::OutputSampleRate(c.in), c.out) << c.in;
    }
    // Below 32000 Hz the file keeps the rate and is MPEG-2.
    TempDir dir;
    CVTXLameMp3Encoder encoder(dir.file("low.mp3"), 22050, kBlock, 2);
    encoder.SetBitRate(64);
    // Open must return 0, or the writes below would go to an encoder that failed to open.
    ASSERT_EQ(encoder.Open(2, 0, false), 0);
    std::vector<float> left(kBlock, 0.1f), right(kBlock, 0.1f);
    float* channels[2] = {left.data(), right.data()};
    CVTXAudioBus<float> bus(0, 22050);
    for (int i = 0; i < 100; ++i) {
        // The buffers are attached again before each Write, so every write sees a full block of
        // 512 frames per channel.
        bus.AttachBuffers(channels, 2, kBlock, kBlock);
        ASSERT_EQ(encoder.Write(bus), 0);
    }
    encoder.Close();
    // Version bits 2 with layer 1: an MPEG-2 layer III stream at 22050 Hz.
    EXPECT_EQ(FirstFrameVersionAndLayer(dir.file("low.mp3")), std::make_pair(2, 1));
    if (Have("ffprobe"))
        EXPECT_NE(Output("ffprobe -v error -show_streams " + Quote(dir.file("low.mp3"))).find("sample_rate=22050"),
                  std::string::npos);
}

TEST(ExportOffline, TagsCarryTheCaseAndTheMarkers)
{
    if (!Have("ffprobe") || !Have("id3v2"))
        GTEST_SKIP() << "ffprobe or id3v2 missing";
    struct Case {
        std::string name, date;
        bool tagged;
        bool year;
    };
    // "__" as the name turns tagging off altogether. The year is only tagged from a "Wed Aug 20
    // 2025" style date, not from "2025-08-20", although the other tags are still written.
    for (const Case& c : std::vector<Case>{{"Case 12", "Wed Aug 20 2025", true, true},
                                           {"Case 12", "2025-08-20", true, false},
                                           {"__", "Wed Aug 20 2025", false, false}}) {
        SCOPED_TRACE(c.name + " / " + c.date);
        TempDir dir;
        Rig rig;
        rig.Load({{dir.file("s.mp3"), dir.file("s.wav")}, 2, 1, false, c.name, c.date});
        CVTXAudioMarkerCfg marker;
        marker.setDefaults();
        marker.name = "Witness";
        marker.time = 1500;
        // Slot 0 is given a new marker object, and the marker built above is then copied into it
        // through a cast.
        rig.engine.GetCfg()->Markers().markers[0] = CVTXSerializablePtr(new CVTXAudioMarkerCfg());
        *static_cast<CVTXAudioMarkerCfg*>(rig.engine.GetCfg()->Markers().markers[0].get()) = marker;
        rig.engine.SetParameter(kExporterProcessingId, 1.0);
        rig.Blocks(20, 2);
        rig.engine.SetParameter(kExporterFinishDoneId, 1.0);

        for (const char* file : {"s.mp3", "s.wav"}) {
            const std::string format = Output("ffprobe -v error -show_format " + Quote(dir.file(file)));
            EXPECT_EQ(format.find("TAG:title=Case 12") != std::string::npos, c.tagged) << format;
            if (!c.tagged)
                continue;
            EXPECT_NE(format.find("TAG:artist=Clerk"), std::string::npos) << format;
            EXPECT_NE(format.find("TAG:album=Criminal"), std::string::npos) << format;
            EXPECT_EQ(format.find("TAG:date=2025") != std::string::npos, c.year) << format;
        }
        const std::string id3 = Output("id3v2 -l " + Quote(dir.file("s.mp3")));
        // The markers go into the MP3's ID3 text as a "Markers" key, and the job's own settings
        // (paths, quality, channels, live mode) must stay out of it.
        EXPECT_EQ(id3.find("<key>Markers</key>") != std::string::npos, c.tagged) << id3;
        if (c.tagged) {
            EXPECT_NE(id3.find("Witness"), std::string::npos) << id3;
            for (const char* gone : {"Output File Paths", "Export Quality Index", "Channels Number", "LiveMode"})
                EXPECT_EQ(id3.find(gone), std::string::npos) << gone;
        }
    }
}

TEST(ExportOffline, ThreeMonoPathsCarryInputChannelsInOrder)
{
    TempDir dir;
    Rig rig;
    // Three mono paths and three inputs: file k must peak at input k's level, 0.1 × (k + 1).
    rig.Load({{dir.file("1.wav"), dir.file("2.wav"), dir.file("3.wav")}, 2, 1, false});
    rig.engine.SetParameter(kExporterProcessingId, 1.0);
    rig.Blocks(10, 3);
    rig.engine.SetParameter(kExporterFinishDoneId, 1.0);
    for (int k = 0; k < 3; ++k) {
        const FileInfo info = ReadInfo(dir.file(std::to_string(k + 1) + ".wav"));
        ASSERT_TRUE(info.opened);
        EXPECT_EQ(info.info.channels, 1);
        EXPECT_NEAR(info.peaks[0], 0.1 * (k + 1), 1e-6);
    }
}

TEST(ExportOffline, FewerInputsThanPathsWriteSilenceAndReadNothingBeyond)
{
    TempDir dir;
    Rig rig;
    rig.Load({{dir.file("1.wav"), dir.file("2.wav"), dir.file("3.wav")}, 2, 1, false});
    rig.engine.SetParameter(kExporterProcessingId, 1.0);
    // Only one input feeds three paths. The third file still gets the full 10 × 512 frames, but
    // every sample is silent.
    rig.Blocks(10, 1);
    rig.engine.SetParameter(kExporterFinishDoneId, 1.0);
    EXPECT_NEAR(ReadInfo(dir.file("1.wav")).peaks[0], 0.1, 1e-6);
    const FileInfo missing = ReadInfo(dir.file("3.wav"));
    EXPECT_EQ(missing.info.frames, 10 * kBlock);
    EXPECT_EQ(missing.peaks[0], 0.0);
}

TEST(ExportOffline, FinishReportsDoneOnce)
{
    TempDir dir;
    Rig rig;
    rig.Load({{dir.file("a.wav")}, 2, 2, false});
    rig.engine.SetParameter(kExporterProcessingId, 1.0);
    rig.Blocks(5, 2);
    rig.engine.SetParameter(kExporterFinishDoneId, 1.0);
    // Finishing queues exactly one ProcessingDone = 1.0 report, while the parameter itself reads
    // back as 0 afterwards.
    EXPECT_EQ(rig.Reports(), (std::vector<std::pair<int, double>>{{kExporterMetaProcessingDoneId, 1.0}}));
    EXPECT_EQ(rig.engine.GetParameter(kExporterMetaProcessingDoneId), 0.0);
}

TEST(ExportOffline, ProcessingMustBeExactlyOne)
{
    TempDir dir;
    Rig rig;
    rig.Load({{dir.file("a.wav")}, 2, 2, false});
    // Only exactly 1.0 starts a run. At 0.5 no file is even created.
    rig.engine.SetParameter(kExporterProcessingId, 0.5);
    rig.Blocks(5, 2);
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.wav")));
}

TEST(ExportOffline, RemovedFolderReportsDiscDisconnectedAndDeletesTheFiles)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("out"));
    Rig rig;
    rig.Load({{dir.file("out/a.wav"), dir.file("out/b.mp3")}, 2, 1, false});
    rig.engine.SetParameter(kExporterProcessingId, 1.0);
    rig.Blocks(5, 2);
    // The output folder disappears in the middle of the run, so the writes that follow fail.
    std::filesystem::remove_all(dir.file("out"));
    rig.Blocks(5, 2);
    // One DiscDisconnected report is queued, and the partly written files are deleted.
    EXPECT_EQ(rig.Reports(), (std::vector<std::pair<int, double>>{{kExporterWritingErrorId, kExportDiscDisconnected}}));
    EXPECT_FALSE(std::filesystem::exists(dir.file("out/a.wav")));
    rig.Blocks(5, 2);
    // Later blocks add no further reports: the failure is reported only once.
    EXPECT_TRUE(rig.Reports().empty());
}

TEST(ExportOffline, FailedEncoderSetupIsReportedAndTheFileStaysEmpty)
{
    TempDir dir;
    Rig rig;
    // The forced failure has to be in place when Processing starts, which is when the encoder is
    // set up. It is reset to 0 right after, so that later encoders in this process are not
    // affected.
    CVTXLameMp3Encoder::ForceSetupFailure(-3);
    rig.Load({{dir.file("a.mp3"), dir.file("b.wav")}, 2, 1, false});
    rig.engine.SetParameter(kExporterProcessingId, 1.0);
    CVTXLameMp3Encoder::ForceSetupFailure(0);
    rig.Blocks(5, 2);
    rig.engine.SetParameter(kExporterFinishDoneId, 1.0);
    const auto reports = rig.Reports();
    ASSERT_FALSE(reports.empty());
    // The failed setup is reported first as an unspecified error. The MP3 stays at zero bytes.
    EXPECT_EQ(reports.front(), std::make_pair(int(kExporterWritingErrorId), double(kExportUnspecifiedError)));
    EXPECT_EQ(std::filesystem::file_size(dir.file("a.mp3")), 0u);
    // The other path is written all the same.
    EXPECT_EQ(ReadInfo(dir.file("b.wav")).info.frames, 5 * kBlock);
}

// -------------------------------------------------------------------- live

TEST(ExportLive, PoolHoldsFiveSecondsOfBlocks)
{
    TempDir dir;
    Rig rig;
    rig.Load({{dir.file("a.wav")}, 2, 2, true});
    // The five-second pool at the defaults: floor(5 × 44100 / 512) = 430 blocks.
    EXPECT_EQ(rig.engine.PoolSize(), 430u);
}

TEST(ExportLive, PauseAndResumeContinueTheSameFile)
{
    TempDir dir;
    Rig rig;
    rig.Load({{dir.file("a.wav"), dir.file("b.wav"), dir.file("c.mp3")}, 2, 1, true});
    rig.engine.SetParameter(kExporterProcessingId, 1.0);
    rig.Blocks(50, 3);
    // The 20 blocks fed while paused are dropped, so each WAV holds 50 + 30 = 80 blocks in one
    // file.
    rig.engine.SetParameter(kExporterProcessingId, 0.0);
    rig.Blocks(20, 3);
    rig.engine.SetParameter(kExporterProcessingId, 1.0);
    rig.Blocks(30, 3);
    // FinishFiles(0, nullptr) closes the live files and returns true on success. Only the two WAVs
    // are read back.
    ASSERT_TRUE(rig.engine.FinishFiles(0, nullptr));
    for (int k = 0; k < 2; ++k) {
        const FileInfo info = ReadInfo(dir.file(k == 0 ? "a.wav" : "b.wav"));
        EXPECT_EQ(info.info.frames, 80 * kBlock);
        EXPECT_NEAR(info.peaks[0], 0.1 * (k + 1), 1e-6);
    }
    EXPECT_TRUE(rig.Reports().empty());
}

TEST(ExportLive, TheAudioSideAllocatesNothing)
{
    TempDir dir;
    Rig rig;
    rig.Load({{dir.file("a.wav"), dir.file("b.mp3")}, 2, 1, true});
    std::vector<float> channel(kBlock * 3, 0.25f);
    float* inputs[3] = {channel.data(), channel.data(), channel.data()};
    long allocations = 0;
    {
        // Counts allocations made inside this scope only. Starting, processing, pausing,
        // restarting and finishing the live run must allocate nothing.
        AllocationScope scope;
        rig.engine.SetParameter(kExporterProcessingId, 1.0);
        for (int b = 0; b < 200; ++b)
            rig.engine.Process(inputs, nullptr, 3, b % 10 == 0 ? 3 * kBlock : kBlock);
        rig.engine.SetParameter(kExporterProcessingId, 0.0);
        rig.engine.SetParameter(kExporterProcessingId, 1.0);
        rig.engine.SetParameter(kExporterFinishDoneId, 1.0);
        allocations = scope.Count();
    }
    EXPECT_EQ(allocations, 0);
    ASSERT_TRUE(rig.engine.FinishFiles(0, nullptr));
    EXPECT_EQ(ReadInfo(dir.file("a.wav")).info.frames, (180 + 20 * 3) * kBlock);
}

TEST(ExportLive, FinishDoneOnlySignalsAndAStartAfterItAppends)
{
    TempDir dir;
    Rig rig;
    rig.Load({{dir.file("a.wav")}, 2, 2, true});
    rig.engine.SetParameter(kExporterProcessingId, 1.0);
    rig.Blocks(40, 2);
    // In live mode FinishDone only signals and leaves the file open, so the next start appends: 40
    // + 10 = 50 blocks.
    rig.engine.SetParameter(kExporterFinishDoneId, 1.0);
    rig.engine.SetParameter(kExporterProcessingId, 1.0);
    rig.Blocks(10, 2);
    ASSERT_TRUE(rig.engine.FinishFiles(0, nullptr));
    EXPECT_EQ(ReadInfo(dir.file("a.wav")).info.frames, 50 * kBlock);
}

TEST(ExportLive, ARunAfterAFinishAppendsToTheFiles)
{
    // One stereo file, and one mono file per channel.
    for (int channels : {2, 1}) {
        TempDir dir;
        Rig rig;
        const std::vector<std::string> paths = channels == 2 ? std::vector<std::string>{dir.file("a.wav")}
                                                             : std::vector<std::string>{dir.file("a.wav"), dir.file("b.w64")};
        rig.Load({paths, 2, channels, true});
        // Three runs of 10, 11 and 12 blocks, each ended by FinishFiles, must add up to 33 blocks
        // in every file.
        for (int run = 0; run < 3; ++run) {
            rig.engine.SetParameter(kExporterProcessingId, 1.0);
            rig.Blocks(10 + run, 2);
            ASSERT_TRUE(rig.engine.FinishFiles(0, nullptr));
        }
        for (const std::string& path : paths)
            EXPECT_EQ(ReadInfo(path).info.frames, 33 * kBlock) << path;
    }
}

TEST(ExportLive, BlocksLostForWantOfABusAreReportedOnce)
{
    TempDir dir;
    // One-second blocks: a pool of five, filled faster than the writer wakes.
    Rig rig(1000, 1000);
    rig.Load({{dir.file("a.wav")}, 2, 2, true});
    ASSERT_EQ(rig.engine.PoolSize(), 5u);
    rig.engine.SetParameter(kExporterProcessingId, 1.0);
    rig.Blocks(40, 2);
    EXPECT_GT(rig.engine.DroppedBlocks(), 0u);
    ASSERT_TRUE(rig.engine.FinishFiles(0, nullptr));
    // However many blocks were dropped, a single unspecified-error report is queued, and the file
    // holds exactly the blocks that were not dropped.
    EXPECT_EQ(rig.Reports(), (std::vector<std::pair<int, double>>{{kExporterWritingErrorId, kExportUnspecifiedError}}));
    EXPECT_EQ(ReadInfo(dir.file("a.wav")).info.frames,
              static_cast<sf_count_t>(40 - rig.engine.DroppedBlocks()) * 1000);
}

TEST(ExportLive, FewerInputsThanBusChannelsAndALongBlock)
{
    TempDir dir;
    Rig rig;
    rig.Load({{dir.file("1.wav"), dir.file("2.wav"), dir.file("3.wav")}, 2, 1, true});
    rig.engine.SetParameter(kExporterProcessingId, 1.0);
    // Four long blocks of 3 × 512 frames from one input give 12 × 512 frames in every file. The
    // files with no input stay silent.
    rig.Blocks(4, 1, 3 * kBlock);
    ASSERT_TRUE(rig.engine.FinishFiles(0, nullptr));
    EXPECT_EQ(ReadInfo(dir.file("1.wav")).info.frames, 12 * kBlock);
    const FileInfo silent = ReadInfo(dir.file("3.wav"));
    EXPECT_EQ(silent.info.frames, 12 * kBlock);
    EXPECT_EQ(silent.peaks[0], 0.0);
}

TEST(ExportLive, DestructionWhileWritingKeepsWhatWasQueued)
{
    TempDir dir;
    {
        Rig rig;
        rig.Load({{dir.file("a.wav")}, 2, 2, true});
        rig.engine.SetParameter(kExporterProcessingId, 1.0);
        // The Rig is destroyed with 100 blocks queued. The destructor has to write all of them
        // before the file is read.
        rig.Blocks(100, 2);
    }
    EXPECT_EQ(ReadInfo(dir.file("a.wav")).info.frames, 100 * kBlock);
}

TEST(ExportLive, FinishWithMarkersTagsTheFiles)
{
    if (!Have("ffprobe"))
        GTEST_SKIP() << "ffprobe missing";
    TempDir dir;
    Rig rig;
    rig.Load({{dir.file("a.wav")}, 2, 2, true, "Case 7", "Wed Aug 20 2025"});
    rig.engine.SetParameter(kExporterProcessingId, 1.0);
    rig.Blocks(10, 2);
    CVTXAudioMarkersCfg markers;
    markers.markers[3] = CVTXSerializablePtr(new CVTXAudioMarkerCfg());
    static_cast<CVTXAudioMarkerCfg&>(*markers.markers[3]).name = "Verdict";
    // The markers passed to FinishFiles, with the tag code, end up in the WAV's tags together with
    // the job name.
    ASSERT_TRUE(rig.engine.FinishFiles(kExportWriteTagsCode, &markers));
    const std::string format = Output("ffprobe -v error -show_format " + Quote(dir.file("a.wav")));
    EXPECT_NE(format.find("Case 7"), std::string::npos) << format;
    EXPECT_NE(format.find("Verdict"), std::string::npos) << format;
}

TEST(ExportLive, AnMp3AppendedInASecondRunKeepsTheWholeDuration)
{
    if (!Have("ffprobe"))
        GTEST_SKIP() << "ffprobe missing";
    TempDir dir;
    const std::string path = dir.file("s.mp3");
    // A new Rig on the same path for each run: the second run appends to the first run's MP3
    // instead of replacing it.
    for (int run = 0; run < 2; ++run) {
        Rig rig;
        rig.Load({{path}, 2, 2, true, "Case 9", "Wed Aug 20 2025"});
        rig.engine.SetParameter(kExporterProcessingId, 1.0);
        rig.Blocks(200, 2);
        ASSERT_TRUE(rig.engine.FinishFiles(kExportWriteTagsCode, nullptr));
    }
    // The Info frame counts both runs' frames: readers give the whole length
    // (each stream adds its encoder delay and padding, about a frame).
    const std::string out = Output("ffprobe -v error -show_entries format=duration -of csv=p=0 " + Quote(path));
    const double duration = std::atof(out.c_str());
    // 2 × 200 × 512 / 44100 ≈ 4.644 s of audio, and one MPEG-1 frame is 1152 / 44100 ≈ 0.026 s.
    const double audio = 2 * 200 * kBlock / double(kRate);
    const double frame = 1152.0 / kRate;
    EXPECT_GT(duration, audio - frame) << out;
    EXPECT_LT(duration, audio + 3 * frame) << out;
    // Decoded with the tag's delay and padding taken off: all the audio, within one frame.
    const std::string bytes =
        Output("ffmpeg -v error -i " + Quote(path) + " -f s16le -ac 1 - | wc -c");
    // The decoded output is 16-bit mono, so bytes / 2 / rate gives seconds.
    const double decoded = std::atof(bytes.c_str()) / 2.0 / kRate;
    EXPECT_NEAR(decoded, audio, frame) << bytes;
}

// Frames an MP3 decodes to, the delay and padding its Info frame names taken
// off (as players and ffmpeg do); -1 when it cannot be decoded.
static long DecodedMp3Frames(const std::string& path)
{
    std::string pcm;
    int code = -1;
    if (!RunAndCapture("ffmpeg", {"-v", "error", "-i", path, "-f", "s16le", "-ac", "1", "-"}, 60000, pcm, &code) ||
        code != 0)
        return -1;
    return static_cast<long>(pcm.size() / 2);
}

// Record pressed and stopped again and again in one hearing: each start and
// each stop also brings a job message (the main program sends one with every
// marker it sets). Every file holds the fed frames and nothing more: no
// encoder delay or padding per take, within one MP3 frame.
TEST(ExportLive, StopsAndRecordsAgainAddNoAudio)
{
    if (!Have("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    struct Case {
        const char* name;
        std::vector<std::string> files;
        VTXLong channels;
        bool jobAtEachPress;
    };
    // "Files" beyond the inputs are fed too, because every case has four inputs. A job at each
    // press reloads the same job between presses: the reload must not start new files or add
    // encoder delay.
    const std::vector<Case> cases = {
        {"per channel, a marker at each press", {"01 Judge.mp3", "02 Witness.mp3", "dummy1.mp3", "dummy2.mp3"}, 1, true},
        {"per channel, presses alone", {"01 Judge.mp3", "02 Witness.mp3"}, 1, false},
        {"stereo, a marker at each press", {"Case.mp3"}, 2, true},
    };
    // Takes of an odd length: neither whole blocks of the encoder nor of the pool.
    constexpr int kTakes = 10;
    // 37 blocks per take, ten takes and five idle blocks in between are far below the 430-block
    // pool, which is why nothing is expected to be dropped.
    constexpr int kBlocksPerTake = 37;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::vector<std::string> paths;
        for (const std::string& f : c.files)
            paths.push_back(dir.file(f));
        Rig rig;
        const Job job{paths, 2, c.channels, true, "Case 11", "Wed Aug 20 2025"};
        rig.Load(job);
        for (int take = 0; take < kTakes; ++take) {
            rig.engine.SetParameter(kExporterProcessingId, 1.0);
            if (c.jobAtEachPress)
                rig.Load(job);
            rig.Blocks(kBlocksPerTake, 4);
            rig.engine.SetParameter(kExporterProcessingId, 0.0);
            // Blocks between the takes are not exported.
            rig.Blocks(5, 4);
            if (c.jobAtEachPress)
                rig.Load(job);
        }
        ASSERT_TRUE(rig.engine.FinishFiles(kExportWriteTagsCode, nullptr));
        // All of it within the pool of five seconds: nothing dropped.
        ASSERT_EQ(rig.engine.DroppedBlocks(), 0u);
        // 10 × 37 × 512 = 189440 frames fed, and each file must decode to that within 1152 frames,
        // one MPEG-1 layer III frame.
        const long fed = long(kTakes) * kBlocksPerTake * kBlock;
        for (const std::string& path : paths)
            EXPECT_NEAR(DecodedMp3Frames(path), fed, 1152) << path;
    }
}

// ------------------------------------------------------------ plist rules

TEST(ExportPlist, OneReadingRuleForEveryDeliverable)
{
    // A repeated key is handed out in order.
    CVTXBancoraStateCfg state;
    // LoadFromString returns 0 when it takes keys. With the key given twice, true and then false,
    // keepHashForMainFile must end up true and keepPCAwake false.
    ASSERT_EQ(state.getDictionary()->LoadFromString("<dict><key>Keep Hash For Main File</key><true/>"
                                                    "<key>Keep Hash For Main File</key><false/></dict>"),
              0);
    EXPECT_TRUE(state.keepHashForMainFile == true);
    EXPECT_TRUE(state.keepPCAwake == false);

    // A text holding none of the record's keys fails and changes nothing.
    CVTXAudioExporterCfg job;
    job.setDefaults();
    job.name = "kept";
    // Either text holds none of the job's keys, so each load returns 1 and the name set before
    // stays "kept".
    EXPECT_EQ(job.getDictionary()->LoadFromString("<dict></dict>"), 1);
    EXPECT_EQ(job.getDictionary()->LoadFromString("<dict><key>Foreign</key><string>x</string></dict>"), 1);
    EXPECT_EQ(job.name, "kept");

    // Another record's text: only the keys the two share are taken.
    CVTXLogDescription entry(1);
    // Text written for another record: the log description takes "Log Name" and returns 0.
    ASSERT_EQ(entry.getDictionary()->LoadFromString("<dict><key>Session Name</key><string>S</string>"
                                                    "<key>Log Name</key><string>Shared</string></dict>"),
              0);
    EXPECT_EQ(entry.logName, "Shared");
}
