/*
 * Tests the sample conversion and mixing helpers against fixed byte patterns and values. The
 * output cases turn a float into each ASIO sample type, and the bytes are compared as Hex strings
 * so that a failure prints readably. The input cases go the other way, from raw bytes to one
 * float. Further tests cover types without a converter, NaN on the float path, half-to-even
 * rounding, type names, byte swapping by width, the two-channel converters that must agree with
 * the single ones, and the gain, mix and peak helpers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "AsioHost.h"
#include "AudioIO/VTXSampleFormats.h"

using namespace Veltrix;

namespace {

using Bytes = std::vector<unsigned char>;

// Prints each byte as two uppercase hex digits and a space. buf holds those three characters plus
// the terminator, so "%02X " fits exactly.
std::string Hex(const Bytes& b)
{
    std::string s;
    char buf[4];
    for (unsigned char c : b) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        s += buf;
    }
    return s;
}

// One output case: the ASIO type code, the float fed in, and the bytes that a single sample must
// become.
struct OutputCase {
    long type;
    float value;
    Bytes expected;
};

// 1.0 clips to 0.99655199f, which scaled by 2^31 is 2140079104 = 0x7F8F0400;
// -1.0 gives -2140079104 = 0x8070FC00; 0.5 gives 0x40000000.
const OutputCase kOutputCases[] = {
    {ASIOSTInt16LSB, 1.0f, {0x8F, 0x7F}},          // 32655
    {ASIOSTInt16LSB, 7.5f, {0x8F, 0x7F}},
    {ASIOSTInt16LSB, -1.0f, {0x70, 0x80}},         // -32656
    {ASIOSTInt16LSB, -3.0f, {0x70, 0x80}},
    {ASIOSTInt16LSB, 0.5f, {0x00, 0x40}},          // 16384
    {ASIOSTInt16LSB, 0.0f, {0x00, 0x00}},
    {ASIOSTInt16MSB, 1.0f, {0x7F, 0x8F}},
    {ASIOSTInt16MSB, -1.0f, {0x80, 0x70}},
    {ASIOSTInt24LSB, 1.0f, {0x04, 0x8F, 0x7F}},    // 8359684
    {ASIOSTInt24LSB, -1.0f, {0xFC, 0x70, 0x80}},
    {ASIOSTInt24LSB, 0.5f, {0x00, 0x00, 0x40}},
    {ASIOSTInt24MSB, 1.0f, {0x7F, 0x8F, 0x04}},
    {ASIOSTInt24MSB, -1.0f, {0x80, 0x70, 0xFC}},
    {ASIOSTInt32LSB, 1.0f, {0x00, 0x04, 0x8F, 0x7F}},  // 2140079104
    {ASIOSTInt32LSB, -1.0f, {0x00, 0xFC, 0x70, 0x80}},
    {ASIOSTInt32LSB, 0.5f, {0x00, 0x00, 0x00, 0x40}},
    {ASIOSTInt32MSB, 1.0f, {0x7F, 0x8F, 0x04, 0x00}},
    {ASIOSTFloat32LSB, 1.0f, {0x08, 0x1E, 0x7F, 0x3F}},  // 0.99655199f
    {ASIOSTFloat32LSB, -2.0f, {0x08, 0x1E, 0x7F, 0xBF}},
    {ASIOSTFloat32LSB, 0.5f, {0x00, 0x00, 0x00, 0x3F}},
    {ASIOSTFloat32MSB, 1.0f, {0x3F, 0x7F, 0x1E, 0x08}},
    {ASIOSTInt32LSB16, 1.0f, {0x8F, 0x7F, 0x00, 0x00}},
    {ASIOSTInt32LSB16, -1.0f, {0x70, 0x80, 0xFF, 0xFF}},
    {ASIOSTInt32LSB18, 1.0f, {0x3C, 0xFE, 0x01, 0x00}},  // 130620
    {ASIOSTInt32LSB18, -1.0f, {0xC3, 0x01, 0xFE, 0xFF}},  // arithmetic shift rounds down: -130621
    {ASIOSTInt32LSB20, 1.0f, {0xF0, 0xF8, 0x07, 0x00}},  // 522480
    {ASIOSTInt32LSB20, -1.0f, {0x0F, 0x07, 0xF8, 0xFF}},  // -522481
    {ASIOSTInt32LSB24, 1.0f, {0x04, 0x8F, 0x7F, 0x00}},  // 8359684
    {ASIOSTInt32LSB24, -1.0f, {0xFC, 0x70, 0x80, 0xFF}},
    {ASIOSTInt32MSB16, 1.0f, {0x00, 0x00, 0x7F, 0x8F}},
    {ASIOSTInt32MSB18, 1.0f, {0x00, 0x01, 0xFE, 0x3C}},
    {ASIOSTInt32MSB20, -1.0f, {0xFF, 0xF8, 0x07, 0x0F}},
    {ASIOSTInt32MSB24, -1.0f, {0xFF, 0x80, 0x70, 0xFC}},
};

TEST(SampleFormats, FloatToEveryTypeClipsAtTheExactLimits)
{
    for (const OutputCase& c : kOutputCases) {
        // The buffer is sized for two samples and prefilled with 0xAA, so a wrong sample width or
        // a byte left unwritten shows as a mismatch.
        Bytes half(c.expected.size() * 2, 0xAA);
        // Two equal samples also check that the second one lands right after the first, at a
        // stride equal to the type's width.
        const float block[2] = {c.value, c.value};
        ConvertFloatToSampleType(c.type, block, half.data(), 2);
        Bytes twice = c.expected;
        twice.insert(twice.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(Hex(half), Hex(twice)) << "type " << c.type << " value " << c.value;
    }
}

// One input case: the type code, the raw bytes of one sample, and the float that must come out.
struct InputCase {
    long type;
    Bytes sample;
    float expected;
};

const InputCase kInputCases[] = {
    {ASIOSTInt16LSB, {0x00, 0x80}, -1.0f},
    {ASIOSTInt16LSB, {0xFF, 0x7F}, 0.999969482421875f},
    {ASIOSTInt16LSB, {0x00, 0x40}, 0.5f},
    {ASIOSTInt16MSB, {0x80, 0x00}, -1.0f},
    {ASIOSTInt24LSB, {0x00, 0x00, 0x80}, -1.0f},  // -1.0000000004656613 before rounding
    {ASIOSTInt24LSB, {0xFF, 0xFF, 0x7F}, 0.9999998807907104f},
    {ASIOSTInt24LSB, {0x01, 0x00, 0x00}, 1.1920928955078125e-07f},
    {ASIOSTInt24MSB, {0x80, 0x00, 0x00}, -1.0f},
    {ASIOSTInt24MSB, {0x7F, 0xFF, 0xFF}, 0.9999998807907104f},
    {ASIOSTInt32LSB, {0x00, 0x00, 0x00, 0x80}, -1.0f},
    {ASIOSTInt32LSB, {0xFF, 0xFF, 0xFF, 0x7F}, 1.0f},  // 2^31 - 1 rounds to 2^31 as a float
    {ASIOSTInt32LSB, {0x00, 0x00, 0x00, 0x40}, 0.5f},
    {ASIOSTInt32MSB, {0x40, 0x00, 0x00, 0x00}, 0.5f},
    {ASIOSTFloat32LSB, {0x00, 0x00, 0x00, 0x40}, 2.0f},  // copied, not clipped
    {ASIOSTFloat32MSB, {0xBF, 0x80, 0x00, 0x00}, -1.0f},
    {ASIOSTInt32LSB16, {0xFF, 0x7F, 0x00, 0x00}, 0.999969482421875f},  // 0x7FFF shifted to 0x7FFF0000
    {ASIOSTInt32LSB16, {0xFF, 0x7F, 0xAB, 0xCD}, 0.999969482421875f},  // high bits are lost
    {ASIOSTInt32LSB16, {0x00, 0x80, 0x00, 0x00}, -1.0f},
    {ASIOSTInt32LSB18, {0x00, 0x00, 0x02, 0x00}, -1.0f},  // 0x20000 << 14 = 0x80000000
    {ASIOSTInt32LSB20, {0x00, 0x00, 0x04, 0x00}, 0.5f},   // 0x40000 << 12 = 0x40000000
    {ASIOSTInt32LSB24, {0xFF, 0xFF, 0x7F, 0x00}, 0.9999998807907104f},
    {ASIOSTInt32MSB16, {0x00, 0x00, 0x80, 0x00}, -1.0f},
    {ASIOSTInt32MSB24, {0x00, 0x40, 0x00, 0x00}, 0.5f},
};

TEST(SampleFormats, EveryTypeToFloat)
{
    for (const InputCase& c : kInputCases) {
        Bytes half = c.sample;
        // Starts at 123.0f so that a converter which writes nothing is caught.
        float block[1] = {123.0f};
        ConvertSampleTypeToFloat(c.type, half.data(), block, 1);
        EXPECT_EQ(block[0], c.expected) << "type " << c.type << " bytes " << Hex(c.sample);
    }
}

TEST(SampleFormats, BigEndianInputIsSwappedInPlace)
{
    // Two 16-bit MSB samples; the check below shows they are byte-swapped in the caller's own
    // buffer.
    Bytes half = {0x12, 0x34, 0x56, 0x78};
    float block[2];
    ConvertSampleTypeToFloat(ASIOSTInt16MSB, half.data(), block, 2);
    EXPECT_EQ(Hex(half), Hex({0x34, 0x12, 0x78, 0x56}));
    // After the swap the first sample reads 0x1234 and is scaled by 1/32768.
    EXPECT_EQ(block[0], 0x1234 / 32768.0f);
}

TEST(SampleFormats, TypesWithoutConverterZeroInputAndLeaveOutput)
{
    // SampleTypeName returns nullptr for 5 and 31, and -1 is outside the table. The float64 types
    // have names but still no converter.
    for (long type : {long(ASIOSTFloat64LSB), long(ASIOSTFloat64MSB), 31L, 5L, -1L}) {
        // Sixteen bytes hold two samples of even the 8-byte float64 types, and the buffer must
        // come back untouched in both directions.
        Bytes half(16, 0x5A);
        float block[2] = {0.25f, -0.25f};
        ConvertSampleTypeToFloat(type, half.data(), block, 2);
        // Input from a type without a converter becomes silence, not the block's earlier content.
        EXPECT_EQ(block[0], 0.0f) << type;
        EXPECT_EQ(block[1], 0.0f) << type;
        EXPECT_EQ(half, Bytes(16, 0x5A)) << type;

        const float out[2] = {0.5f, 0.5f};
        ConvertFloatToSampleType(type, out, half.data(), 2);
        EXPECT_EQ(half, Bytes(16, 0x5A)) << type;
        EXPECT_FALSE(HasSampleTypeConverter(type)) << type;
    }
}

// The float output path keeps a NaN as NaN; it is not clipped to a limit.
TEST(SampleFormats, FloatOutputPassesNaN)
{
    const float block[1] = {std::numeric_limits<float>::quiet_NaN()};
    float out = 0.0f;
    ConvertFloatToSampleType(ASIOSTFloat32LSB, block, &out, 1);
    EXPECT_TRUE(std::isnan(out));
}

TEST(SampleFormats, RoundingIsHalfToEven)
{
    // 0.5 / 2^31 and 1.5 / 2^31 lie exactly between two integers.
    const float block[2] = {std::ldexp(1.0f, -32), std::ldexp(3.0f, -32)};
    std::int32_t out[2];
    ConvertFloatToInt32(block, out, 2);
    // 2^-32 scaled by 2^31 is 0.5, which rounds to the even 0; 3 × 2^-32 gives 1.5, which rounds
    // to the even 2.
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 2);
}

TEST(SampleFormats, NamesOfTheTable)
{
    // Names exist for codes 0–4, 8–11, 16–20 and 24–27; each MSB code is its LSB code minus 16,
    // with the same width text.
    const std::pair<long, const char*> names[] = {
        {0, "16 bit MSB"},        {1, "24 bit MSB"},        {2, "32 bit MSB"},        {3, "32 bit float MSB"},
        {4, "64 bit double MSB"}, {8, "16/32 bit MSB"},     {9, "18/32 bit MSB"},     {10, "20/32 bit MSB"},
        {11, "24/32 bit MSB"},    {16, "16 bit LSB"},       {17, "24 bit LSB"},       {18, "32 bit LSB"},
        {19, "32 bit float LSB"}, {20, "64 bit double LSB"}, {24, "16/32 bit LSB"},   {25, "18/32 bit LSB"},
        {26, "20/32 bit LSB"},    {27, "24/32 bit LSB"},
    };
    for (const auto& n : names) {
        ASSERT_NE(SampleTypeName(n.first), nullptr) << n.first;
        EXPECT_STREQ(SampleTypeName(n.first), n.second);
    }
    // Codes that fall in the gaps of the table return nullptr rather than a placeholder text.
    for (long type : {5L, 7L, 12L, 21L, 28L, 31L})
        EXPECT_EQ(SampleTypeName(type), nullptr) << type;
}

TEST(SampleFormats, SwapBytesByWidth)
{
    const struct {
        int width;
        Bytes expected;
    } cases[] = {
        {2, {2, 1, 4, 3, 5, 6, 7, 8}},
        {3, {3, 2, 1, 6, 5, 4, 7, 8}},
        {4, {4, 3, 2, 1, 8, 7, 6, 5}},
        {1, {1, 2, 3, 4, 5, 6, 7, 8}},
        {8, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const auto& c : cases) {
        Bytes b = {1, 2, 3, 4, 5, 6, 7, 8};
        // Widths 2 and 3 swap two samples each; width 3 covers only six bytes, so 7 and 8 stay in
        // place. Widths 1 and 8 leave the buffer unchanged.
        SwapBytes(b.data(), c.width, 2);
        EXPECT_EQ(b, c.expected) << "width " << c.width;
    }
}

TEST(SampleFormats, PairConvertersMatchTheSingleOnes)
{
    const std::int16_t a16[2] = {-32768, 16384};
    const std::int16_t b16[2] = {32767, 0};
    float a[2], b[2];
    // Int16 pairs scale by 1/32768: -32768 gives -1, 16384 gives 0.5, and 32767 gives
    // 0.999969482421875.
    ConvertInt16ToFloat2(a16, b16, a, b, 2);
    EXPECT_EQ(a[0], -1.0f);
    EXPECT_EQ(a[1], 0.5f);
    EXPECT_EQ(b[0], 0.999969482421875f);

    // The pair form scales 32-bit values in double precision: 2^31 - 1 stays below 1.
    const std::int32_t a32[1] = {std::numeric_limits<std::int32_t>::max()};
    const std::int32_t b32[1] = {std::numeric_limits<std::int32_t>::min()};
    ConvertInt32ToFloat2(a32, b32, a, b, 1);
    EXPECT_EQ(a[0], 1.0f);
    EXPECT_EQ(b[0], -1.0f);

    const float in[2] = {2.0f, -0.25f};
    float clipA[2], clipB[2];
    // 2.0 clips to 0.996552f, the same limit as in the output table, while -0.25 lies in range and
    // passes unchanged.
    ClipFloatToFloat2(in, in, clipA, clipB, 2);
    EXPECT_EQ(clipA[0], 0.996552f);
    EXPECT_EQ(clipB[1], -0.25f);

    std::int16_t o16a[2], o16b[2];
    ConvertFloatToInt16_2(in, in, o16a, o16b, 2);
    // 32655 equals the Int16LSB result for 1.0f, and -0.25 × 32768 gives -8192.
    EXPECT_EQ(o16a[0], 32655);
    EXPECT_EQ(o16b[1], -8192);

    unsigned char o24a[6], o24b[6];
    ConvertFloatToInt24LSB2(in, in, o24a, o24b, 2);
    // The first three bytes equal the Int24LSB row for 1.0f.
    EXPECT_EQ(Hex(Bytes(o24a, o24a + 3)), Hex({0x04, 0x8F, 0x7F}));

    std::int32_t c24a[2], c24b[2];
    // With the last argument 8, the result equals 8359684 from the Int32LSB24 row, and the reverse
    // call below with the same argument gives back -0.25 exactly.
    ConvertFloatToInt32Container2(in, in, c24a, c24b, 2, 8);
    EXPECT_EQ(c24a[0], 8359684);
    float back[2], back2[2];
    ConvertInt32ContainerToFloat2(c24a, c24b, back, back2, 2, 8);
    EXPECT_EQ(back[1], -0.25f);
}

TEST(SampleFormats, MixingAndGainWithPeaks)
{
    const float src[3] = {0.5f, -1.0f, 0.25f};
    // Each dst starts at 1.0. Two gains multiply: 1 + 0.5 × 0.5 × 0.5 = 1.125. The expected peak
    // of 0.5 is |-1.0| × 0.5, and -1 marks a case that does not use a peak.
    const struct {
        const char* name;
        std::vector<float> dst;
        float peak;
    } expected[] = {
        {"add", {1.5f, 0.0f, 1.25f}, -1.0f},
        {"add with gain", {1.25f, 0.5f, 1.125f}, -1.0f},
        {"add with two gains", {1.125f, 0.75f, 1.0625f}, -1.0f},
        {"add with gain and peak", {1.25f, 0.5f, 1.125f}, 0.5f},
        {"copy with gain", {0.25f, -0.5f, 0.125f}, -1.0f},
        {"copy with gain and peak", {0.25f, -0.5f, 0.125f}, 0.5f},
    };
    for (const auto& e : expected) {
        // The peak starts at 0.1, below every expected value, so the checks see it raised.
        std::vector<float> dst = {1.0f, 1.0f, 1.0f};
        float peak = 0.1f;
        const std::string name = e.name;
        if (name == "add")
            AddBlock(src, dst.data(), 3);
        else if (name == "add with gain")
            AddBlockWithGain(src, dst.data(), 3, 0.5f);
        else if (name == "add with two gains")
            AddBlockWithGains(src, dst.data(), 3, 0.5f, 0.5f);
        else if (name == "add with gain and peak")
            AddBlockWithGainAndPeak(src, dst.data(), 3, 0.5f, peak);
        else if (name == "copy with gain")
            CopyBlockWithGain(src, dst.data(), 3, 0.5f);
        else
            CopyBlockWithGainAndPeak(src, dst.data(), 3, 0.5f, peak);
        EXPECT_EQ(dst, e.dst) << name;
        if (e.peak >= 0) {
            EXPECT_EQ(peak, e.peak) << name;
        }
    }

    // A peak keeps its own larger value.
    float big = 3.0f;
    PeakOfBlock(src, 3, big);
    EXPECT_EQ(big, 3.0f);
    float small = 0.0f;
    PeakOfBlock(src, 3, small);
    // The peak is taken as an absolute value, so -1.0 lifts 0.0 to 1.0.
    EXPECT_EQ(small, 1.0f);

    std::vector<float> x(src, src + 3);
    // Scales in place with no destination buffer.
    GainBlock(x.data(), 3, 2.0f);
    EXPECT_EQ(x, (std::vector<float>{1.0f, -2.0f, 0.5f}));
    float peak = 0.0f;
    GainBlockWithPeak(x.data(), 3, 0.5f, peak);
    EXPECT_EQ(x, (std::vector<float>(src, src + 3)));
    // The peak is taken from the scaled values: |-2 × 0.5| = 1, not the 2 that x held before.
    EXPECT_EQ(peak, 1.0f);

    std::vector<float> dst = {1.0f, 1.0f, 1.0f};
    // Scales x in place by 2 and then adds it to dst: 0.5 × 2 + 1 = 2 and -1 × 2 + 1 = -1.
    GainBlockAndAdd(x.data(), dst.data(), 3, 2.0f);
    EXPECT_EQ(x, (std::vector<float>{1.0f, -2.0f, 0.5f}));
    EXPECT_EQ(dst, (std::vector<float>{2.0f, -1.0f, 1.5f}));
}

}  // namespace
