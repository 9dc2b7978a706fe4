/*
 * Converts between the driver's ASIO sample types and the float blocks that the program works on,
 * and mixes, scales and meters those blocks. ConvertSampleTypeToFloat and ConvertFloatToSampleType
 * dispatch by type. A big-endian type with a little-endian twin is byte-swapped in place and
 * converted as that twin; the packed 24-bit types and the little-endian types go straight to a
 * converter. Outputs are clipped just short of full scale before they become integers, while
 * inputs are never clipped.
 */
#include "VTXSampleFormats.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "AsioHost.h"

namespace Veltrix {

namespace {

// Keeps a clipped output below 1.0, so that Clip(x) * kOutputScale stays under the int32 maximum
// and lrint cannot overflow.
constexpr float kClipLimit = 0.996552f;
constexpr float kOutputScale = 2147483648.0f;
constexpr float kInt16InputScale = 1.0f / 32768.0f;
constexpr float kInt32InputScale = 1.0f / 2147483648.0f;
constexpr double kInt24InputScale = 4.656612875245797e-10;

// memcpy reads at any alignment, which packed driver buffers need, in the machine's own byte
// order; that is why big-endian types are swapped first.
inline std::int32_t Load32(const unsigned char* p)
{
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void Store32(unsigned char* p, std::int32_t v) { std::memcpy(p, &v, 4); }

inline std::int16_t Load16(const unsigned char* p)
{
    std::int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

inline void Store16(unsigned char* p, std::int16_t v) { std::memcpy(p, &v, 2); }

// The sample in the top bytes of a 32-bit value, rounded to single precision.
inline float TopAlignedToFloat(std::int32_t v)
{
    // The integer is first rounded to float, then scaled in double and rounded again; because the
    // sample sits in the top bits, one scale serves every width.
    return static_cast<float>(static_cast<double>(static_cast<float>(v)) * kInt24InputScale);
}

inline float Clip(float x)
{
    if (x > kClipLimit)
        return kClipLimit;
    if (x < -kClipLimit)
        return -kClipLimit;
    // Ordered comparisons with NaN are false, so NaN falls through both tests unchanged.
    return x;  // NaN passes
}

// Round half to even, as the processor does by default; NaN becomes the
// integer-indefinite value the processor's conversion gives.
inline std::int32_t ToInt32(float x)
{
    // Example: 0.5 gives 1073741824 (0x40000000); 2.0 is first clipped to kClipLimit.
    const float v = Clip(x) * kOutputScale;
    // NaN becomes the most negative int32.
    if (std::isnan(v))
        return std::numeric_limits<std::int32_t>::min();
    // lrint follows the current rounding mode, which is round-half-to-even unless someone changed
    // it.
    return static_cast<std::int32_t>(std::lrint(v));
}

inline std::int32_t ShiftLeft(std::int32_t v, int shift)
{
    // Shifting as unsigned keeps shifts into or past the sign bit well defined.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << shift);
}

}  // namespace

void ConvertInt16ToFloat(const void* src, float* dst, long frames)
{
    const auto* s = static_cast<const unsigned char*>(src);
    // Example: a sample of 16384 becomes 16384 / 32768 = 0.5, and -32768 becomes exactly -1.0.
    for (long i = 0; i < frames; ++i)
        dst[i] = static_cast<float>(Load16(s + 2 * i)) * kInt16InputScale;
}

void ConvertInt24LSBToFloat(const void* src, float* dst, long frames)
{
    const auto* s = static_cast<const unsigned char*>(src);
    for (long i = 0; i < frames; ++i, s += 3) {
        // The three bytes fill the top 24 bits over a zero low byte, so the sample's sign bit
        // lands on the int32's sign bit; in LSB order s[2] is the most significant byte.
        const std::uint32_t u = (std::uint32_t(s[2]) << 24) | (std::uint32_t(s[1]) << 16) | (std::uint32_t(s[0]) << 8);
        dst[i] = TopAlignedToFloat(static_cast<std::int32_t>(u));
    }
}

void ConvertInt24MSBToFloat(const void* src, float* dst, long frames)
{
    const auto* s = static_cast<const unsigned char*>(src);
    for (long i = 0; i < frames; ++i, s += 3) {
        // Same as the LSB form, with s[0] as the most significant byte.
        const std::uint32_t u = (std::uint32_t(s[0]) << 24) | (std::uint32_t(s[1]) << 16) | (std::uint32_t(s[2]) << 8);
        dst[i] = TopAlignedToFloat(static_cast<std::int32_t>(u));
    }
}

void ConvertInt32ToFloat(const void* src, float* dst, long frames)
{
    const auto* s = static_cast<const unsigned char*>(src);
    for (long i = 0; i < frames; ++i)
        dst[i] = static_cast<float>(Load32(s + 4 * i)) * kInt32InputScale;
}

void ConvertInt32ContainerToFloat(const void* src, float* dst, long frames, int shift)
{
    const auto* s = static_cast<const unsigned char*>(src);
    // The left shift moves the sample's top bit to bit 31. Example: an LSB16 value of 16384
    // shifted by 16 becomes 0x40000000.
    for (long i = 0; i < frames; ++i)
        dst[i] = TopAlignedToFloat(ShiftLeft(Load32(s + 4 * i), shift));
}

void CopyFloatToFloat(const void* src, float* dst, long frames)
{
    // Float input is copied unchanged, without clipping.
    std::memcpy(dst, src, static_cast<std::size_t>(frames) * sizeof(float));
}

void ClipFloatToFloat(const float* src, void* dst, long frames)
{
    auto* d = static_cast<unsigned char*>(dst);
    for (long i = 0; i < frames; ++i) {
        // Float output is clipped like the integer outputs, so it never reaches full scale either.
        const float v = Clip(src[i]);
        std::memcpy(d + 4 * i, &v, 4);
    }
}

void ConvertFloatToInt16(const float* src, void* dst, long frames)
{
    auto* d = static_cast<unsigned char*>(dst);
    // Keeps the top 16 bits of the 32-bit result: 0.5 gives 0x40000000 >> 16 = 16384.
    for (long i = 0; i < frames; ++i)
        Store16(d + 2 * i, static_cast<std::int16_t>(ToInt32(src[i]) >> 16));
}

void ConvertFloatToInt24LSB(const float* src, void* dst, long frames)
{
    auto* d = static_cast<unsigned char*>(dst);
    for (long i = 0; i < frames; ++i, d += 3) {
        const std::int32_t v = ToInt32(src[i]);
        // Writes bits 8 to 31, low byte first: 0.5 gives the bytes 00 00 40.
        d[0] = static_cast<unsigned char>(v >> 8);
        d[1] = static_cast<unsigned char>(v >> 16);
        d[2] = static_cast<unsigned char>(v >> 24);
    }
}

void ConvertFloatToInt24MSB(const float* src, void* dst, long frames)
{
    auto* d = static_cast<unsigned char*>(dst);
    for (long i = 0; i < frames; ++i, d += 3) {
        const std::int32_t v = ToInt32(src[i]);
        // The same bits, high byte first: 0.5 gives 40 00 00.
        d[0] = static_cast<unsigned char>(v >> 24);
        d[1] = static_cast<unsigned char>(v >> 16);
        d[2] = static_cast<unsigned char>(v >> 8);
    }
}

void ConvertFloatToInt32(const float* src, void* dst, long frames)
{
    auto* d = static_cast<unsigned char*>(dst);
    for (long i = 0; i < frames; ++i)
        Store32(d + 4 * i, ToInt32(src[i]));
}

void ConvertFloatToInt32Container(const float* src, void* dst, long frames, int shift)
{
    auto* d = static_cast<unsigned char*>(dst);
    // The arithmetic right shift sign-extends, so a negative sample fills the container's unused
    // top bits with ones. For LSB24 (shift 8), 0.5 gives 0x00400000.
    for (long i = 0; i < frames; ++i)
        Store32(d + 4 * i, ToInt32(src[i]) >> shift);
}

void SwapBytes(void* buffer, int width, long count)
{
    // Widths outside 2 to 4 leave the buffer untouched.
    if (width < 2 || width > 4)
        return;
    auto* p = static_cast<unsigned char*>(buffer);
    for (long i = 0; i < count; ++i, p += width)
        for (int a = 0, b = width - 1; a < b; ++a, --b) {
            const unsigned char t = p[a];
            p[a] = p[b];
            p[b] = t;
        }
}

namespace {

// The little-endian type that a big-endian type is converted as, after its swap.
long LittleEndianTwin(long type)
{
    // Only these big-endian types have a twin. The packed 24-bit MSB type has converters of its
    // own, and the 64-bit types have none, so both answer -1.
    switch (type) {
    case ASIOSTInt16MSB: return ASIOSTInt16LSB;
    case ASIOSTInt32MSB: return ASIOSTInt32LSB;
    case ASIOSTFloat32MSB: return ASIOSTFloat32LSB;
    case ASIOSTInt32MSB16: return ASIOSTInt32LSB16;
    case ASIOSTInt32MSB18: return ASIOSTInt32LSB18;
    case ASIOSTInt32MSB20: return ASIOSTInt32LSB20;
    case ASIOSTInt32MSB24: return ASIOSTInt32LSB24;
    default: return -1;
    }
}

int ContainerShift(long type)
{
    // The distance between the sample's top bit and bit 31 of its container: 16-bit data needs 16,
    // 24-bit data needs 8.
    switch (type) {
    case ASIOSTInt32LSB16: return 16;
    case ASIOSTInt32LSB18: return 14;
    case ASIOSTInt32LSB20: return 12;
    case ASIOSTInt32LSB24: return 8;
    default: return 0;
    }
}

// False for a type without a converter, such as the 64-bit floats.
bool ConvertLittleEndianIn(long type, const void* half, float* block, long frames)
{
    switch (type) {
    case ASIOSTInt16LSB: ConvertInt16ToFloat(half, block, frames); return true;
    case ASIOSTInt24LSB: ConvertInt24LSBToFloat(half, block, frames); return true;
    case ASIOSTInt24MSB: ConvertInt24MSBToFloat(half, block, frames); return true;
    case ASIOSTInt32LSB: ConvertInt32ToFloat(half, block, frames); return true;
    case ASIOSTFloat32LSB: CopyFloatToFloat(half, block, frames); return true;
    case ASIOSTInt32LSB16:
    case ASIOSTInt32LSB18:
    case ASIOSTInt32LSB20:
    case ASIOSTInt32LSB24: ConvertInt32ContainerToFloat(half, block, frames, ContainerShift(type)); return true;
    default: return false;
    }
}

// False for a type without a converter; the output half is then left as it was.
bool ConvertLittleEndianOut(long type, const float* block, void* half, long frames)
{
    switch (type) {
    case ASIOSTInt16LSB: ConvertFloatToInt16(block, half, frames); return true;
    case ASIOSTInt24LSB: ConvertFloatToInt24LSB(block, half, frames); return true;
    case ASIOSTInt24MSB: ConvertFloatToInt24MSB(block, half, frames); return true;
    case ASIOSTInt32LSB: ConvertFloatToInt32(block, half, frames); return true;
    case ASIOSTFloat32LSB: ClipFloatToFloat(block, half, frames); return true;
    case ASIOSTInt32LSB16:
    case ASIOSTInt32LSB18:
    case ASIOSTInt32LSB20:
    case ASIOSTInt32LSB24: ConvertFloatToInt32Container(block, half, frames, ContainerShift(type)); return true;
    default: return false;
    }
}

}  // namespace

bool HasSampleTypeConverter(long sampleType)
{
    // A type counts as convertible when it has a name and is neither of the two 64-bit float
    // types.
    return SampleTypeName(sampleType) && sampleType != ASIOSTFloat64LSB && sampleType != ASIOSTFloat64MSB;
}

void ConvertSampleTypeToFloat(long sampleType, void* half, float* block, long frames)
{
    const long twin = LittleEndianTwin(sampleType);
    if (twin >= 0) {
        // The swap happens in place on the driver's buffer, so after this call the input half
        // holds little-endian data.
        SwapBytes(half, ASIOSampleTypeWidth(sampleType), frames);
        ConvertLittleEndianIn(twin, half, block, frames);
        return;
    }
    // An unknown type gives a silent block rather than stale contents.
    if (!ConvertLittleEndianIn(sampleType, half, block, frames))
        std::memset(block, 0, static_cast<std::size_t>(frames) * sizeof(float));
}

void ConvertFloatToSampleType(long sampleType, const float* block, void* half, long frames)
{
    const long twin = LittleEndianTwin(sampleType);
    if (twin >= 0) {
        ConvertLittleEndianOut(twin, block, half, frames);
        // The output is swapped after conversion, in the driver's buffer.
        SwapBytes(half, ASIOSampleTypeWidth(sampleType), frames);
        return;
    }
    // An unknown type leaves the driver's buffer untouched.
    ConvertLittleEndianOut(sampleType, block, half, frames);
}

const char* SampleTypeName(long sampleType)
{
    // nullptr for any type not listed, which HasSampleTypeConverter takes as unsupported.
    switch (sampleType) {
    case ASIOSTInt16MSB: return "16 bit MSB";
    case ASIOSTInt24MSB: return "24 bit MSB";
    case ASIOSTInt32MSB: return "32 bit MSB";
    case ASIOSTFloat32MSB: return "32 bit float MSB";
    case ASIOSTFloat64MSB: return "64 bit double MSB";
    case ASIOSTInt32MSB16: return "16/32 bit MSB";
    case ASIOSTInt32MSB18: return "18/32 bit MSB";
    case ASIOSTInt32MSB20: return "20/32 bit MSB";
    case ASIOSTInt32MSB24: return "24/32 bit MSB";
    case ASIOSTInt16LSB: return "16 bit LSB";
    case ASIOSTInt24LSB: return "24 bit LSB";
    case ASIOSTInt32LSB: return "32 bit LSB";
    case ASIOSTFloat32LSB: return "32 bit float LSB";
    case ASIOSTFloat64LSB: return "64 bit double LSB";
    case ASIOSTInt32LSB16: return "16/32 bit LSB";
    case ASIOSTInt32LSB18: return "18/32 bit LSB";
    case ASIOSTInt32LSB20: return "20/32 bit LSB";
    case ASIOSTInt32LSB24: return "24/32 bit LSB";
    default: return nullptr;
    }
}

// --- pairs -----------------------------------------------------------------

void ConvertInt16ToFloat2(const void* srcA, const void* srcB, float* dstA, float* dstB, long frames)
{
    // Each pair form runs the single-channel form on A, then on B.
    ConvertInt16ToFloat(srcA, dstA, frames);
    ConvertInt16ToFloat(srcB, dstB, frames);
}

void ConvertInt24LSBToFloat2(const void* srcA, const void* srcB, float* dstA, float* dstB, long frames)
{
    ConvertInt24LSBToFloat(srcA, dstA, frames);
    ConvertInt24LSBToFloat(srcB, dstB, frames);
}

void ConvertInt32ToFloat2(const void* srcA, const void* srcB, float* dstA, float* dstB, long frames)
{
    // Unlike the single-channel form, scaled in double precision.
    const auto* a = static_cast<const unsigned char*>(srcA);
    const auto* b = static_cast<const unsigned char*>(srcB);
    for (long i = 0; i < frames; ++i) {
        // Load32 times the double constant gives a double product, which is rounded to float once.
        dstA[i] = static_cast<float>(Load32(a + 4 * i) * kInt24InputScale);
        dstB[i] = static_cast<float>(Load32(b + 4 * i) * kInt24InputScale);
    }
}

void ConvertInt32ContainerToFloat2(const void* srcA, const void* srcB, float* dstA, float* dstB, long frames,
                                   int shift)
{
    ConvertInt32ContainerToFloat(srcA, dstA, frames, shift);
    ConvertInt32ContainerToFloat(srcB, dstB, frames, shift);
}

void ClipFloatToFloat2(const float* srcA, const float* srcB, float* dstA, float* dstB, long frames)
{
    ClipFloatToFloat(srcA, dstA, frames);
    ClipFloatToFloat(srcB, dstB, frames);
}

void ConvertFloatToInt16_2(const float* srcA, const float* srcB, void* dstA, void* dstB, long frames)
{
    ConvertFloatToInt16(srcA, dstA, frames);
    ConvertFloatToInt16(srcB, dstB, frames);
}

void ConvertFloatToInt24LSB2(const float* srcA, const float* srcB, void* dstA, void* dstB, long frames)
{
    ConvertFloatToInt24LSB(srcA, dstA, frames);
    ConvertFloatToInt24LSB(srcB, dstB, frames);
}

void ConvertFloatToInt32_2(const float* srcA, const float* srcB, void* dstA, void* dstB, long frames)
{
    ConvertFloatToInt32(srcA, dstA, frames);
    ConvertFloatToInt32(srcB, dstB, frames);
}

void ConvertFloatToInt32Container2(const float* srcA, const float* srcB, void* dstA, void* dstB, long frames,
                                   int shift)
{
    ConvertFloatToInt32Container(srcA, dstA, frames, shift);
    ConvertFloatToInt32Container(srcB, dstB, frames, shift);
}

// --- mixing and gain --------------------------------------------------------

void AddBlock(const float* src, float* dst, long frames)
{
    for (long i = 0; i < frames; ++i)
        dst[i] += src[i];
}

void AddBlockWithGain(const float* src, float* dst, long frames, float gain)
{
    for (long i = 0; i < frames; ++i)
        dst[i] += gain * src[i];
}

void AddBlockWithGains(const float* src, float* dst, long frames, float gainA, float gainB)
{
    // Both gains multiply each sample, from left to right.
    for (long i = 0; i < frames; ++i)
        dst[i] += gainA * src[i] * gainB;
}

void AddBlockWithGainAndPeak(const float* src, float* dst, long frames, float gain, float& peak)
{
    // peak is only ever raised here, never reset: the caller starts it at the floor it wants, and
    // fmax ignores NaN samples.
    float p = peak;
    for (long i = 0; i < frames; ++i) {
        const float v = gain * src[i];
        dst[i] += v;
        // The peak is taken of the gained source, not of the sum written to dst.
        p = std::fmax(p, std::fabs(v));
    }
    peak = p;
}

void CopyBlockWithGain(const float* src, float* dst, long frames, float gain)
{
    for (long i = 0; i < frames; ++i)
        dst[i] = gain * src[i];
}

void CopyBlockWithGainAndPeak(const float* src, float* dst, long frames, float gain, float& peak)
{
    float p = peak;
    for (long i = 0; i < frames; ++i) {
        dst[i] = gain * src[i];
        p = std::fmax(p, std::fabs(dst[i]));
    }
    peak = p;
}

void GainBlock(float* block, long frames, float gain)
{
    for (long i = 0; i < frames; ++i)
        block[i] *= gain;
}

void GainBlockWithPeak(float* block, long frames, float gain, float& peak)
{
    float p = peak;
    for (long i = 0; i < frames; ++i) {
        block[i] *= gain;
        p = std::fmax(p, std::fabs(block[i]));
    }
    peak = p;
}

void GainBlockAndAdd(float* src, float* dst, long frames, float gain)
{
    for (long i = 0; i < frames; ++i) {
        // src itself is scaled in place before it is added.
        src[i] *= gain;
        dst[i] += src[i];
    }
}

void PeakOfBlock(const float* block, long frames, float& peak)
{
    float p = peak;
    for (long i = 0; i < frames; ++i)
        p = std::fmax(p, std::fabs(block[i]));
    peak = p;
}

}  // namespace Veltrix
