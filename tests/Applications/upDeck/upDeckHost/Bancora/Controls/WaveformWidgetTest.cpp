/*
 * Tests the waveform widget's level strip and its on-disk cache, using Qt widgets under
 * GoogleTest. Levels go in through AddLevel; every 60 samples fill a strip, and the next sample
 * folds that strip into the peaks and history. The fold also writes a cache file: a 4-byte
 * little-endian fold count followed by the history bytes. LoadCache reads that file back, and the
 * tests check how it handles missing, malformed and unwritable files. The last tests check how
 * often the widget repaints and that its painting covers every pixel.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTest>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "GuiFixtures.h"
#include "TempDir.h"
#include "WaveformWidget.h"

namespace {

// Reads the whole file as raw bytes; a missing file gives an empty vector.
std::vector<std::uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Writes the bytes exactly, so tests can plant hand-made cache files before LoadCache.
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::int32_t FoldOf(const std::vector<std::uint8_t>& file)
{
    // Decodes the little-endian fold count from the first four bytes; byte 3 is widened to
    // unsigned so the shift by 24 cannot overflow int.
    return static_cast<std::int32_t>(file[0] | (file[1] << 8) | (file[2] << 16) | (std::uint32_t(file[3]) << 24));
}

// Builds a cache image: the fold count in little-endian order, then historyBytes copies of fill,
// e.g. Cache(1, 60) is 64 bytes.
std::vector<std::uint8_t> Cache(std::int32_t fold, size_t historyBytes, std::uint8_t fill = 200)
{
    std::vector<std::uint8_t> bytes(4 + historyBytes, fill);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(fold) >> (8 * i));
    return bytes;
}

// Sample k of the test's level sequence, as stored.
std::uint8_t Sample(int k)
{
    // Spreads bytes over the range, e.g. k = 7 gives 259 % 256 = 3.
    return static_cast<std::uint8_t>((k * 37) % 256);
}

// One widget whose cache folder is a fresh temporary directory, so each test starts with no cache
// file.
struct Channel0 {
    // The folder is joined directly to the file name, hence the trailing slash.
    Channel0() { widget.cacheFolder = QString::fromStdString(dir.path()) + "/"; }
    std::string CacheFile() const { return dir.file("channel0_cache.dat"); }
    void Feed(int from, int to)
    {
        // The 0.001 lifts each level just above the byte so the stored value comes out as
        // Sample(k) exactly (0.5 is stored as 127, as the clamping test shows), e.g. 37/255 +
        // 0.001 scales to about 37.25.
        for (int k = from; k < to; ++k)
            widget.AddLevel(Sample(k) / 255.0f + 0.001f);
    }
    TempDir dir;
    WaveformWidget widget{nullptr, 0};
};

}  // namespace

TEST(WaveformWidget, FoldsEachFullStripIntoTheCache)
{
    Channel0 c;
    EXPECT_EQ(c.widget.size(), QSize(44, 250));
    EXPECT_EQ(c.widget.samplesPerStrip, 60);

    // The first 60 samples only fill the strip; nothing is folded or written yet.
    c.Feed(0, 60);
    EXPECT_FALSE(std::filesystem::exists(c.CacheFile()));
    EXPECT_EQ(c.widget.writePosition, 60);

    // The 61st sample folds the strip and writes the cache before it is stored.
    c.Feed(60, 61);
    auto file = ReadFile(c.CacheFile());
    ASSERT_EQ(file.size(), 64u);
    EXPECT_EQ(FoldOf(file), 1);
    for (int k = 0; k < 60; ++k) {
        ASSERT_EQ(file[4 + k], Sample(k)) << k;
        ASSERT_EQ(c.widget.peaks[k], Sample(k)) << k;  // fold 1: one sample a peak
    }
    EXPECT_EQ(c.widget.currentStrip[0], Sample(60));
    EXPECT_EQ(c.widget.currentStrip[1], 0);
    EXPECT_EQ(c.widget.writePosition, 1);

    c.Feed(61, 121);
    file = ReadFile(c.CacheFile());
    // After the second fold the history holds 120 bytes, so the file is 4 + 120 bytes.
    ASSERT_EQ(file.size(), 124u);
    EXPECT_EQ(FoldOf(file), 2);
    EXPECT_EQ(c.widget.foldCount, 2);
    EXPECT_EQ(c.widget.peaks[0], Sample(0));
    // Fold 2 pairs samples, with sample 0 alone in peak 0, so peak j takes samples 2j-1 and 2j.
    EXPECT_EQ(c.widget.peaks[1], std::max(Sample(1), Sample(2)));
    EXPECT_EQ(c.widget.peaks[59], std::max(Sample(117), Sample(118)));  // sample 119 is in no peak
    EXPECT_EQ(c.widget.peaks[60], 0);

    // A reopened session shows the same peaks.
    WaveformWidget again(nullptr, 0);
    // Reading the same file must rebuild identical peaks from the stored fold count and history.
    again.cacheFolder = c.widget.cacheFolder;
    again.LoadCache();
    EXPECT_EQ(again.foldCount, 2);
    EXPECT_EQ(again.history.size(), 120);
    EXPECT_EQ(again.peaks, c.widget.peaks);
}

TEST(WaveformWidget, LevelsAreHeldToTheByteRange)
{
    struct Case {
        float level;
        int stored;
    };
    // Out-of-range, NaN and infinite levels must land in 0..255 rather than wrap or fail.
    const Case cases[] = {{1.7f, 255},
                          {1.0f, 255},
                          {0.5f, 127},
                          {-0.3f, 0},
                          {std::numeric_limits<float>::quiet_NaN(), 0},
                          {std::numeric_limits<float>::infinity(), 255}};
    for (const Case& c : cases) {
        WaveformWidget widget(nullptr, 3);
        widget.AddLevel(c.level);
        EXPECT_EQ(widget.currentStrip[0], c.stored) << c.level;
    }
}

TEST(WaveformWidget, MissingCacheIsCreatedEmpty)
{
    Channel0 c;
    c.widget.LoadCache();
    EXPECT_EQ(ReadFile(c.CacheFile()), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_TRUE(c.widget.history.isEmpty());
    EXPECT_EQ(c.widget.foldCount, 0);
}

TEST(WaveformWidget, FrozenWidgetNeitherFoldsNorWrites)
{
    Channel0 c;
    c.widget.frozen = true;
    // Odd k gives 0.2 and even k gives 0.9; the last call (k = 999) sends 0.2, which scales to 51.
    for (int k = 0; k < 1000; ++k)
        c.widget.AddLevel(k % 2 ? 0.2f : 0.9f);
    EXPECT_EQ(c.widget.writePosition, 0);
    EXPECT_EQ(c.widget.foldCount, 0);
    EXPECT_EQ(c.widget.currentStrip[0], 51) << "the last level stays in the bar";
    EXPECT_FALSE(std::filesystem::exists(c.CacheFile()));
}

TEST(WaveformWidget, MalformedCachesLoadAsEmptyAndAreRewrittenAtTheNextFold)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    // Each image breaks the agreement between the header and the history length, or is too short
    // to have a header.
    const Case cases[] = {{"shorter than its header", {1, 0, 0}},
                          {"fold 0 with history", Cache(0, 60)},
                          {"negative fold", Cache(-1, 60)},
                          {"history longer than its folds", Cache(1, 20000)},
                          {"fold count near the limit, too much history", Cache(0x7fffffff, 20000)}};
    for (const Case& k : cases) {
        Channel0 c;
        WriteFile(c.CacheFile(), k.bytes);
        c.widget.LoadCache();
        EXPECT_EQ(c.widget.foldCount, 0) << k.what;
        EXPECT_TRUE(c.widget.history.isEmpty()) << k.what;
        for (std::uint8_t p : c.widget.peaks)
            ASSERT_EQ(p, 0) << k.what;
        // Painting right after a rejected load checks that the emptied state is drawable.
        c.widget.update();
        c.widget.grab();  // paints from what was loaded

        // 61 samples cause one fold, so the bad file is replaced by a valid 64-byte cache.
        c.Feed(0, 61);
        const auto file = ReadFile(c.CacheFile());
        ASSERT_EQ(file.size(), 64u) << k.what;
        EXPECT_EQ(FoldOf(file), 1) << k.what;
    }
}

TEST(WaveformWidget, WithoutACacheFolderNothingIsWritten)
{
    TempDir cwd;
    const QString before = QDir::currentPath();
    // With the working directory set to an empty temporary folder, any write through a relative
    // path would show up there.
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(cwd.path())));
    {
        WaveformWidget widget(nullptr, 0);
        widget.LoadCache();
        // 130 levels cross the fold points at the 61st and 121st sample, giving two folds.
        for (int k = 0; k < 130; ++k)
            widget.AddLevel(0.5f);
        EXPECT_EQ(widget.foldCount, 2);
        widget.SaveCache();
    }
    EXPECT_TRUE(std::filesystem::is_empty(cwd.path()));
    QDir::setCurrent(before);
}

TEST(WaveformWidget, UnwritableCacheIsSkippedSilently)
{
    Channel0 c;
    // A folder where the file should be.
    std::filesystem::create_directory(c.CacheFile());
    // LoadCache and the fold write hit a directory, so both fail; the widget must carry on without
    // the file.
    c.widget.LoadCache();
    EXPECT_EQ(c.widget.foldCount, 0);
    c.Feed(0, 61);
    // The fold still happens in memory even though the write failed.
    EXPECT_EQ(c.widget.foldCount, 1);
    EXPECT_TRUE(std::filesystem::is_directory(c.CacheFile()));
}

// A level is painted at the drain that brought it when it changes the
// picture, and asks for no paint when it does not.
TEST(WaveformWidget, RepaintsOnlyWhatALevelChanges)
{
    // Bytes 128 and 129 give the same 22 px bar in 44 px.
    const float byte128 = 128 / 255.0f + 0.001f;
    // 128 × 44 / 255 ≈ 22.1 and 129 × 44 / 255 ≈ 22.3, both truncating to 22.
    const float byte129 = 129 / 255.0f + 0.001f;
    struct Case {
        const char* what;
        bool frozen;
        bool levelBarOnly;
        float first;
        float second;
        int paints;
    };
    const Case cases[] = {{"frozen, same level", true, false, 0.5f, 0.5f, 0},
                          {"frozen, same bar width", true, false, byte128, byte129, 0},
                          {"frozen, wider bar", true, false, 0.5f, 0.9f, 1},
                          {"frozen, empty bar", true, false, 0.5f, 0.0f, 1},
                          {"bar only, same level", true, true, 0.7f, 0.7f, 0},
                          {"bar only, new level", true, true, 0.7f, 0.2f, 1},
                          {"recording, same level: the position moves", false, false, 0.5f, 0.5f, 1}};
    for (const Case& c : cases) {
        WaveformWidget widget(nullptr, 0);
        widget.frozen = c.frozen;
        widget.levelBarOnly = c.levelBarOnly;
        // The expected count is the number of paints PaintsFor reports for the second level after
        // the first; a recording widget moves its write position, so even an equal level repaints.
        EXPECT_EQ(Veltrix::GuiTest::PaintsFor(
                      widget, [&] { widget.AddLevel(c.first); }, [&] { widget.AddLevel(c.second); }),
                  c.paints)
            << c.what;
    }
}

// Without a background of its own underneath, every pixel must come from the
// widget's own painting: the same picture over any background.
TEST(WaveformWidget, PaintsEveryPixelOpaque)
{
    struct Case {
        const char* what;
        bool frozen;
        bool levelBarOnly;
        QSize size;
    };
    const Case cases[] = {{"frozen strip", true, false, {44, 250}},
                          {"recording strip", false, false, {44, 250}},
                          {"level bar of the micro view", true, true, {200, 10}}};
    for (const Case& c : cases) {
        WaveformWidget widget(nullptr, 0);
        widget.frozen = c.frozen;
        widget.levelBarOnly = c.levelBarOnly;
        widget.setFixedSize(c.size);
        for (int k = 0; k < 90; ++k)
            widget.AddLevel(Sample(k) / 255.0f);
        EXPECT_TRUE(widget.testAttribute(Qt::WA_OpaquePaintEvent)) << c.what;
        QImage pictures[2];
        // Rendering over two different solid backgrounds exposes any pixel the widget leaves
        // unpainted.
        const QColor under[2] = {Qt::magenta, Qt::cyan};
        for (int i = 0; i < 2; ++i) {
            pictures[i] = QImage(c.size, QImage::Format_ARGB32_Premultiplied);
            pictures[i].fill(under[i]);
            widget.render(&pictures[i], QPoint(), QRegion(), QWidget::RenderFlags());
        }
        // Equal images mean no background color showed through anywhere.
        EXPECT_EQ(pictures[0], pictures[1]) << c.what;
    }
}
