/*
 * Checks the W64 files, 8 channels of 16-bit PCM at 48000 Hz, that CVTXSndFileEngine writes while
 * they grow. sndfile-info and sox must accept them. A writer killed mid-recording must leave
 * header sizes that cover every flushed block. Gathered writes must give the same bytes as plain
 * ones, with the header following each Sync and FlushWrites. Clipping must follow a per-sample
 * rounding rule, and frame counts past 32 bits must survive. Header sizes are read straight from
 * the bytes: the 64-bit value at byte 16, and the one 16 bytes after the data chunk id.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>
#include <string>

#include "AudioFileTestSupport.h"
#include "TempDir.h"
#include "VTXSndFileEngine.h"

using namespace Veltrix;
using namespace kalxtest;

namespace {

// The chunk id of a W64 data chunk.
const char kDataGuid[] = "data\xF3\xAC\xD3\x11\x8C\xD1\x00\xC0\x4F\x8E\xDB\x8A";

// Every recording here has this shape, so each frame takes 8 × 2 = 16 bytes in the data chunk.
// That is the factor in the size checks below.
boost::shared_ptr<CVTXAudioTrackCfg> W64Track(const std::string& path)
{
    return MakeTrack(path, "W64 (SoundFoundry WAVE 64)", "Signed 16 bit PCM", 8, 48000);
}

// Frame numbers run on across blocks: block b's frame k carries Pattern(b × 512 + k), so a
// read-back can check each frame against its absolute index.
void FillBlock(CVTXAudioBus<float>& bus, std::int64_t firstFrame)
{
    for (int c = 0; c < 8; ++c)
        for (int k = 0; k < 512; ++k)
            bus.GetChannel(static_cast<size_t>(c)).GetData()[k] = Pattern(firstFrame + k, c);
}

// Collects the command's standard output. If popen fails it returns an empty string, which the
// find checks then report as missing text.
std::string Run(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

// What other tools make of a W64 file of 8 channels, 16 bits, 48000 Hz.
void ExpectOtherToolsRead(const std::string& path, std::int64_t frames)
{
    // The tool paths come from macros, and an empty one skips that tool's checks. GTEST_SKIP marks
    // the test skipped but returns only from this helper, so the caller goes on.
    const std::string info = KALX_SNDFILE_INFO;
    const std::string sox = KALX_SOX;
    if (info.empty() && sox.empty())
        GTEST_SKIP() << "neither sndfile-info nor sox is installed";
    if (!info.empty()) {
        // The path is quoted for the shell, and stderr is merged so any error text shows up in the
        // failure message.
        const std::string out = Run(info + " '" + path + "' 2>&1");
        EXPECT_NE(out.find("Frames      : " + std::to_string(frames) + "\n"), std::string::npos) << out;
        EXPECT_NE(out.find("Channels    : 8\n"), std::string::npos) << out;
        EXPECT_NE(out.find("Sample Rate : 48000\n"), std::string::npos) << out;
        EXPECT_NE(out.find("Format      : 0x000B0002\n"), std::string::npos) << out;
    }
    if (!sox.empty()) {
        const std::string out = Run(sox + " --i '" + path + "' 2>&1");
        EXPECT_NE(out.find("Channels       : 8\n"), std::string::npos) << out;
        EXPECT_NE(out.find("Sample Rate    : 48000\n"), std::string::npos) << out;
        // The frame count is matched in the form that sox prints it, after an equals sign and
        // before "samples".
        EXPECT_NE(out.find("= " + std::to_string(frames) + " samples"), std::string::npos) << out;
        EXPECT_NE(out.find("16-bit Signed Integer PCM"), std::string::npos) << out;
    }
}

}  // namespace

TEST(GrowingW64, OtherToolsReadWhatTheEngineWrote)
{
    TempDir dir;
    const std::string path = dir.file("hearing.w64");
    auto track = W64Track(path);
    CVTXSndFileEngine engine(track, 48000.0, 512);
    // 30 blocks of 512 frames, 15360 frames in all, are written and closed; both tools must report
    // exactly this.
    ASSERT_EQ(engine.Open(2, 0, false), 0);
    CVTXAudioBus<float> bus(0, 48000.0);
    bus.SetChannels(8, 512, 512);
    for (int b = 0; b < 30; ++b) {
        FillBlock(bus, b * 512);
        ASSERT_EQ(engine.Write(bus), 0);
    }
    ASSERT_EQ(engine.Close(), 0);
    ExpectOtherToolsRead(path, 30 * 512);
}

// A writer killed in the middle of a recording leaves a file whose header
// covers every block up to its last flush (the header is brought up to date
// at flushes, not after every write).
TEST(GrowingW64, KilledWriterLeavesAReadableFile)
{
    TempDir dir;
    const std::string path = dir.file("killed.w64");
    // After each flush the child sends its block count through the pipe. The parent keeps the
    // latest count, so it knows every block up to that count is covered by a flushed header.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        // Exit codes 2 to 5 show which step failed. A child that exits on its own instead of being
        // killed fails the WIFSIGNALED check below.
        CVTXSndFileEngine engine(W64Track(path), 48000.0, 512);
        if (engine.Open(2, 0, false) != 0)
            _exit(2);
        CVTXAudioBus<float> bus(0, 48000.0);
        bus.SetChannels(8, 512, 512);
        // The loop never ends by itself. Every eighth block is followed by FlushWrites and then
        // its number b, so each count sent is a multiple of 8.
        for (std::int32_t b = 1;; ++b) {
            FillBlock(bus, static_cast<std::int64_t>(b - 1) * 512);
            if (engine.Write(bus) != 0)
                _exit(3);
            if (b % 8 != 0)
                continue;
            if (engine.FlushWrites() != 0)
                _exit(5);
            if (write(fds[1], &b, sizeof(b)) != sizeof(b))
                _exit(4);
        }
    }
    close(fds[1]);
    std::int32_t done = 0;
    // Waits until at least 40 blocks are flushed. A 20-second poll timeout or a short read ends
    // the wait early, and the check on done then fails.
    while (done < 40) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0 || read(fds[0], &done, sizeof(done)) != sizeof(done))
            break;
    }
    // SIGKILL gives the engine no chance to close or finish the header, so the file shows only
    // what the flushes left behind.
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(fds[0]);
    ASSERT_GE(done, 40) << "the writer did not get going";
    ASSERT_TRUE(WIFSIGNALED(status));

    // The sizes in the header itself, not only what a lenient reader makes of
    // them: they agree with each other and cover every flushed block.
    const std::string bytes = FileText(path);
    const size_t at = bytes.find(std::string(kDataGuid, 16));
    ASSERT_NE(at, std::string::npos);
    std::uint64_t riffSize = 0, dataSize = 0;
    std::memcpy(&riffSize, &bytes[16], 8);
    std::memcpy(&dataSize, &bytes[at + 16], 8);
    // The data size counts the chunk's 24-byte header plus 16 bytes per frame. For 40 blocks that
    // is at least 24 + 40 × 512 × 16 = 327704, holds whole frames only, and together with the data
    // chunk's offset gives the outer size, which fits within the bytes on disk.
    EXPECT_GE(dataSize, 24 + static_cast<std::uint64_t>(done) * 512 * 16);
    EXPECT_EQ((dataSize - 24) % 16, 0u);
    EXPECT_EQ(riffSize, at + dataSize);
    EXPECT_LE(riffSize, bytes.size());

    // Every frame libsndfile reads back, which may be more than were flushed, must hold the
    // Pattern of its absolute index, so no block is torn or out of place.
    const FileContent back = ReadWholeFile(path);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.info.format, SF_FORMAT_W64 | SF_FORMAT_PCM_16);
    ASSERT_GE(back.info.frames, static_cast<sf_count_t>(done) * 512);
    for (sf_count_t f = 0; f < back.info.frames; ++f)
        for (int c = 0; c < 8; ++c)
            ASSERT_EQ(back.samples[static_cast<size_t>(f * 8 + c)], Pattern(f, c)) << f;
    ExpectOtherToolsRead(path, back.info.frames);

    // The engine opens it as well.
    auto track = MakeTrack(path);
    CVTXSndFileEngine reader(track, 48000.0, 512);
    // The engine's own open must report the same frame count into track->samples.
    ASSERT_EQ(reader.Open(1, 0, true), 0);
    EXPECT_EQ(track->samples, back.info.frames);
}

// Gathered writes put the same bytes into the file as block-by-block ones,
// and the file on the disk is whole at every moment: header and data agree.
TEST(GrowingW64, GatheredWritesMatchBlockWritesAndTheHeaderFollowsSync)
{
    TempDir dir;
    std::mt19937 random(3);
    std::uniform_real_distribution<float> level(-1.2f, 1.2f);
    // 40 blocks of 8 channels, interleaved in frame order and drawn from a fixed seed. The levels
    // reach past ±1, so the conversion sees out-of-range input too.
    std::vector<float> samples(40 * 512 * 8);
    for (float& x : samples)
        x = level(random);
    // Values at and near the rounding edges of the 16-bit conversion.
    const float edges[] = {1.0f, -1.0f, 0.5f / 32767.0f, -0.5f / 32767.0f, 1.5f / 32767.0f, 0.0f, -0.0f,
                           32766.5f / 32767.0f, std::nextafter(1.0f, 0.0f), 1.0e-30f};
    // The edge values overwrite the first ten samples: frame 0's eight channels and the first two
    // of frame 1.
    std::copy(std::begin(edges), std::end(edges), samples.begin());
    CVTXAudioBus<float> bus(0, 48000.0);
    bus.SetChannels(8, 512, 512);
    // Copies block b out of the interleaved array into the bus's separate channels.
    auto fill = [&](int b) {
        for (int c = 0; c < 8; ++c)
            for (int k = 0; k < 512; ++k)
                bus.GetChannel(static_cast<size_t>(c)).GetData()[k] = samples[static_cast<size_t>((b * 512 + k) * 8 + c)];
    };

    // The reference file: 40 blocks written one at a time with no gathering, then closed.
    const std::string plain = dir.file("plain.w64");
    {
        CVTXSndFileEngine engine(W64Track(plain), 48000.0, 512);
        ASSERT_EQ(engine.Open(2, 0, false), 0);
        for (int b = 0; b < 40; ++b) {
            fill(b);
            ASSERT_EQ(engine.Write(bus), 0);
        }
        ASSERT_EQ(engine.Close(), 0);
    }

    const std::string gathered = dir.file("gathered.w64");
    CVTXSndFileEngine engine(W64Track(gathered), 48000.0, 512);
    ASSERT_EQ(engine.Open(2, 0, false), 0);
    // From here, blocks collect instead of reaching the file on every Write. The Sync after 10
    // blocks must put them on disk with a matching header.
    ASSERT_EQ(engine.SetWriteGathering(48000), 0);
    for (int b = 0; b < 10; ++b) {
        fill(b);
        ASSERT_EQ(engine.Write(bus), 0);
    }
    ASSERT_EQ(engine.Sync(), 0);
    EXPECT_EQ(ReadWholeFile(gathered).info.frames, 10 * 512);
    for (int b = 10; b < 25; ++b) {
        fill(b);
        ASSERT_EQ(engine.Write(bus), 0);
    }
    // The frame count includes gathered frames, 25 × 512 = 12800, although the file holds only 10
    // blocks.
    EXPECT_EQ(engine.GetFrameCount(), 25 * 512);
    // Gathered but not written: the file holds the 10 blocks, its header
    // agreeing, as every reader sees.
    ExpectOtherToolsRead(gathered, 10 * 512);
    const std::string bytes = FileText(gathered);
    const size_t at = bytes.find(std::string(kDataGuid, 16));
    ASSERT_NE(at, std::string::npos);
    std::uint64_t riffSize = 0, dataSize = 0;
    std::memcpy(&riffSize, &bytes[16], 8);
    std::memcpy(&dataSize, &bytes[at + 16], 8);
    // 24 + 10 × 512 × 16 = 81944 bytes of data chunk, and the outer size equals the file's length,
    // so nothing past the synced data is on disk.
    EXPECT_EQ(dataSize, 24u + 10u * 512u * 16u);
    EXPECT_EQ(riffSize, bytes.size());
    // Written: the header follows at once.
    ASSERT_EQ(engine.FlushWrites(), 0);
    EXPECT_EQ(ReadWholeFile(gathered).info.frames, 25 * 512);
    ExpectOtherToolsRead(gathered, 25 * 512);
    for (int b = 25; b < 40; ++b) {
        fill(b);
        ASSERT_EQ(engine.Write(bus), 0);
    }
    ASSERT_EQ(engine.Close(), 0);
    // After 15 more blocks and Close, the gathered file must match the plain one byte for byte,
    // header included.
    EXPECT_EQ(FileText(gathered), FileText(plain));
}

// Clipped 16-bit samples follow the one-by-one rule (a NaN is silence, full
// scale at most, rounded to the nearest with ties to even) in blocks of any
// length, gathered or written at once through libsndfile's own conversion.
TEST(GrowingW64, ClippedSamplesFollowTheRuleInEveryBlockLength)
{
    TempDir dir;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> level(-1.5f, 1.5f);
    const float specials[] = {std::nanf(""), -std::nanf(""), INFINITY, -INFINITY, 1.0f, -1.0f, 0.0f, -0.0f,
                              0.5f / 32767.0f, -0.5f / 32767.0f, 1.5f / 32767.0f, 2.5f / 32767.0f,
                              std::nextafter(1.0f, 2.0f), 1.0e-40f};
    // Block lengths cycle through six values over 24 blocks, including odd lengths and lengths
    // under four. Each block marks only that many frames valid in a 512-frame bus.
    const std::int64_t lengths[] = {509, 3, 512, 1, 4, 258};
    // The reference conversion: clamp to ±1 and turn NaN into 0, then scale by 32767 and round
    // with nearbyint. Infinities therefore give ±32767, and either sign of NaN gives 0.
    auto rule = [](float x) {
        x = x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : (x == x ? x : 0.0f));
        return static_cast<short>(std::nearbyint(x * 32767.0f));
    };
    // The same rule must hold with gathering off and on, so both write paths are checked against
    // it.
    for (const bool gathered : {false, true}) {
        SCOPED_TRACE(gathered ? "gathered" : "written at once");
        const std::string path = dir.file(gathered ? "gathered.w64" : "plain.w64");
        std::vector<short> expected;
        {
            CVTXSndFileEngine engine(W64Track(path), 48000.0, 512);
            ASSERT_EQ(engine.Open(2, 0, false), 0);
            engine.SetWriteClipping(true);
            if (gathered) {
                ASSERT_EQ(engine.SetWriteGathering(1000), 0);
            }
            CVTXAudioBus<float> bus(0, 48000.0);
            std::size_t special = 0;
            for (int b = 0; b < 24; ++b) {
                const std::int64_t frames = lengths[b % 6];
                bus.SetChannels(8, 512, frames);
                const std::size_t at = expected.size();
                expected.resize(at + static_cast<std::size_t>(frames) * 8);
                for (std::size_t c = 0; c < 8; ++c) {
                    float* data = bus.GetChannel(c).GetData();
                    for (std::int64_t k = 0; k < frames; ++k) {
                        // A sample whose frame plus channel is a multiple of 5 takes the next
                        // special value in turn; the others are random. The expected short goes at
                        // the interleaved index k × 8 + c.
                        data[k] = (k + static_cast<std::int64_t>(c)) % 5 == 0
                                      ? specials[special++ % (sizeof specials / sizeof specials[0])]
                                      : level(random);
                        expected[at + static_cast<std::size_t>(k) * 8 + c] = rule(data[k]);
                    }
                }
                ASSERT_EQ(engine.Write(bus), 0);
            }
            ASSERT_EQ(engine.Close(), 0);
        }
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr);
        std::vector<short> back(expected.size() + 8);
        const sf_count_t read = sf_readf_short(file, back.data(), info.frames);
        sf_close(file);
        // The number of frames read must match exactly before any samples are compared.
        ASSERT_EQ(read * 8, static_cast<sf_count_t>(expected.size()));
        back.resize(expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(back[i], expected[i]) << "frame " << i / 8 << ", channel " << i % 8;
    }
}

// A day-long recording has more frames than 32 bits hold: the record keeps
// the low 32 bits, the engine the whole count.
TEST(GrowingW64, FrameCountsBeyondThirtyTwoBits)
{
    TempDir dir;
    const std::string path = dir.file("day.w64");
    ASSERT_TRUE(WritePatternFile(path, SF_FORMAT_W64 | SF_FORMAT_PCM_U8, 48000, 1, 8));
    // Make the data chunk claim 2^32 + 2^31 + 8 frames in a sparse file.
    const std::int64_t frames = (std::int64_t(1) << 32) + (std::int64_t(1) << 31) + 8;
    std::string head = FileText(path);
    const size_t at = head.find(std::string(kDataGuid, 16));
    ASSERT_NE(at, std::string::npos);
    // With one channel of 8-bit samples a frame is one byte, so the data chunk's size is 24 plus
    // the frame count. The outer size adds the bytes before the chunk.
    const std::uint64_t dataSize = 24 + static_cast<std::uint64_t>(frames);
    const std::uint64_t fileSize = at + dataSize;
    std::memcpy(&head[at + 16], &dataSize, 8);
    std::memcpy(&head[16], &fileSize, 8);
    {
        const int fd = open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        // Only the header, up to the end of the data chunk's 24 bytes, is written back. ftruncate
        // then extends the file with zeros to its claimed length, giving the sparse file.
        ASSERT_EQ(pwrite(fd, head.data(), at + 24, 0), static_cast<ssize_t>(at + 24));
        ASSERT_EQ(ftruncate(fd, static_cast<off_t>(fileSize)), 0);
        close(fd);
    }

    auto track = MakeTrack(path);
    CVTXSndFileEngine engine(track, 48000.0, 512);
    ASSERT_EQ(engine.Open(1, 0, false), 0);
    EXPECT_EQ(engine.GetFrameCount(), frames);
    // The record keeps the low 32 bits: 2^32 + 2^31 + 8 leaves 2^31 + 8, which is 0x80000008.
    EXPECT_EQ(track->samples, static_cast<VTXLong>(0x80000008u));
    // The expected duration is computed in float, the frame count divided by 48000.0f, and only
    // then widened to double.
    EXPECT_DOUBLE_EQ(track->duration, static_cast<double>(static_cast<float>(frames) / 48000.0f));
    EXPECT_NEAR(engine.GetRemainingTime(), static_cast<double>(frames) / 48000.0, 1e-6);
    engine.SeekToEnd();
    EXPECT_EQ(engine.GetPosition(), frames);
    // 25 hours in: a frame beyond what 32 bits count.
    EXPECT_DOUBLE_EQ(engine.SeekTo(90000.0f), 90000.0);
    EXPECT_EQ(engine.GetPosition(), std::int64_t(90000) * 48000);
    CVTXAudioBus<float> bus(0, 48000.0);
    bus.SetChannels(1, 512, 512);
    // A read there fills a whole block, returning kVTXReadBlock, and the position moves on by 512
    // frames.
    EXPECT_EQ(engine.Read(bus), kVTXReadBlock);
    EXPECT_EQ(engine.GetPosition(), std::int64_t(90000) * 48000 + 512);
}
