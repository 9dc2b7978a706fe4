/*
 * Reads and writes one audio file through libsndfile for a track record, converting between the
 * file's sample rate and the engine's with one CVTXOverSampling per channel when the two differ.
 * OpenFile opens the record's path for reading, writing or both, fills the record from the file in
 * DescribeFile and sizes every buffer in PrepareConverters; Read and Write then move one engine
 * block at a time between a CVTXAudioBus and the file through the interleaved buffer. Writes may
 * instead be gathered in a buffer of the file's own sample type and reach the file only at
 * FlushWrites, which also brings the header up to date. Sync, SetSampleRate, SetBlockSize,
 * SetWriteGathering and Close all flush first; Close also pushes the converters' last samples out
 * with zeros and moves the file if the record's path changed while it was open.
 */
#include "VTXSndFileEngine.h"

#include "VTXPathHelpers.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <type_traits>
#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Veltrix {

namespace {

// The sample as the file's 16-bit value: scaled, rounded to the nearest (ties
// to even, as lrintf in the default rounding mode, and libsndfile's own
// conversion), the low 16 bits kept. Inline, so that converting is part of
// the one pass that interleaves.
inline short ToShort(float x)
{
#if defined(__SSE__) || defined(__x86_64__)
    // The cast keeps the low 16 bits, so an unclipped sample wraps: 1.5 scales to 49150.5, rounds
    // to the even 49150 and is stored as 49150 - 65536 = -16386.
    return static_cast<short>(_mm_cvtss_si32(_mm_set_ss(x * 32767.0f)));
#else
    return static_cast<short>(std::lrintf(x * 32767.0f));
#endif
}

// The sample as the file's 32-bit value, from a sample within full scale:
// scaled and rounded as libsndfile's clipping conversion does, +1.0 the
// largest value.
inline std::int32_t ToInt32(float x)
{
    // Scaling by 2^31 makes -1.0 exactly the most negative 32-bit value; only +1.0 and above reach
    // 2^31, which does not fit and is answered with the largest value instead.
    const float scaled = x * 2147483648.0f;
    if (scaled >= 2147483648.0f)
        return 2147483647;
#if defined(__SSE__) || defined(__x86_64__)
    return _mm_cvtss_si32(_mm_set_ss(scaled));
#else
    return static_cast<std::int32_t>(std::lrintf(scaled));
#endif
}

// Full scale at most; a NaN is silence.
inline float Clipped(float x) { return x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : (x == x ? x : 0.0f)); }

// Picks the per-sample conversion by the buffer's type, so Interleave is one template for float,
// 16-bit and 32-bit gather buffers.
template <class Sample>
inline Sample FileSample(float x);
template <>
inline short FileSample<short>(float x) { return ToShort(x); }
template <>
inline std::int32_t FileSample<std::int32_t>(float x) { return ToInt32(x); }
template <>
inline float FileSample<float>(float x) { return x; }

// Overloads chosen by the pointer type, so WriteInterleaved hands each gather buffer to the
// libsndfile call for its own sample type.
inline sf_count_t WriteToFile(SNDFILE* file, const float* samples, sf_count_t count)
{
    return sf_write_float(file, samples, count);
}
inline sf_count_t WriteToFile(SNDFILE* file, const short* samples, sf_count_t count)
{
    return sf_write_short(file, samples, count);
}
inline sf_count_t WriteToFile(SNDFILE* file, const std::int32_t* samples, sf_count_t count)
{
    return sf_write_int(file, samples, count);
}

#if defined(__SSE2__)
// Clipped(x) of four samples, scaled: a NaN is silence.
inline __m128 ClippedScaledFour(const float* from, __m128 scale)
{
    __m128 x = _mm_loadu_ps(from);
    // An ordered compare of a lane with itself is all ones except for a NaN, so the AND turns a
    // NaN lane into 0.0 before the clamp.
    x = _mm_and_ps(x, _mm_cmpord_ps(x, x));
    x = _mm_max_ps(_mm_min_ps(x, _mm_set1_ps(1.0f)), _mm_set1_ps(-1.0f));
    return _mm_mul_ps(x, scale);
}

// ToShort(Clipped(x)) for four samples of one channel at a time, each stored
// at its frame's place; the same rounding (the processor's, to the nearest),
// and clipped values never reach the packing's saturation. Answers how many
// frames it did, a multiple of four.
std::int64_t ClippedByFour(const float* from, short* out, size_t stride, std::int64_t frames)
{
    const __m128 scale = _mm_set1_ps(32767.0f);
    std::int64_t f = 0;
    for (; f + 4 <= frames; f += 4) {
        // Clipped values scale to at most ±32767, so the signed saturation in the pack never
        // changes a value; only the low four 16-bit lanes carry samples.
        const __m128i n = _mm_packs_epi32(_mm_cvtps_epi32(ClippedScaledFour(from + f, scale)), _mm_setzero_si128());
        short* o = out + static_cast<size_t>(f) * stride;
        o[0] = static_cast<short>(_mm_extract_epi16(n, 0));
        o[stride] = static_cast<short>(_mm_extract_epi16(n, 1));
        o[2 * stride] = static_cast<short>(_mm_extract_epi16(n, 2));
        o[3 * stride] = static_cast<short>(_mm_extract_epi16(n, 3));
    }
    return f;
}

// ToInt32(Clipped(x)) four at a time: full scale converts to the processor's
// out-of-range value, 0x80000000, and is turned into 0x7FFFFFFF.
std::int64_t ClippedByFour(const float* from, std::int32_t* out, size_t stride, std::int64_t frames)
{
    const __m128 scale = _mm_set1_ps(2147483648.0f);
    std::int64_t f = 0;
    for (; f + 4 <= frames; f += 4) {
        const __m128 scaled = ClippedScaledFour(from + f, scale);
        // A lane is all ones only where the clamped sample was +1.0; XOR with it flips the
        // processor's 0x80000000 for that lane into 0x7FFFFFFF and leaves other lanes untouched.
        const __m128i full = _mm_castps_si128(_mm_cmpge_ps(scaled, scale));
        alignas(16) std::int32_t n[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(n), _mm_xor_si128(_mm_cvtps_epi32(scaled), full));
        std::int32_t* o = out + static_cast<size_t>(f) * stride;
        o[0] = n[0];
        o[stride] = n[1];
        o[2 * stride] = n[2];
        o[3 * stride] = n[3];
    }
    return f;
}
#endif

// The bus's channels interleaved into `to` in one pass per sample, clipped on
// the way when asked.
template <class Sample>
void Interleave(CVTXAudioBus<float>& bus, size_t channels, std::int64_t frames, bool clipping, Sample* to)
{
    // Each channel is written with a stride of `channels`, so frame f of channel c lands at f *
    // channels + c; with two channels, channel 1 fills slots 1, 3, 5 and so on.
    for (size_t c = 0; c < channels; ++c) {
        const float* from = bus.GetChannel(c).GetData();
        Sample* out = to + c;
        if (clipping) {
            std::int64_t f = 0;
#if defined(__SSE2__)
            // Only the integer buffers take the four-at-a-time path; any frames left after the
            // last multiple of four, and all float frames, go through the scalar loop below.
            if constexpr (!std::is_same<Sample, float>::value)
                f = ClippedByFour(from, out, channels, frames);
#endif
            for (; f < frames; ++f)
                out[static_cast<size_t>(f) * channels] = FileSample<Sample>(Clipped(from[f]));
        } else {
            for (std::int64_t f = 0; f < frames; ++f)
                out[static_cast<size_t>(f) * channels] = FileSample<Sample>(from[f]);
        }
    }
}

// A libsndfile format code together with the name libsndfile gives it, one row per code.
struct FormatName {
    int code;
    const char* name;
};

// The names libsndfile reports for each code, used to turn a record's texts into
// a format code.
const FormatName kMajorFormats[] = {
    {0x020000, "AIFF (Apple/SGI)"},
    {0x030000, "AU (Sun/NeXT)"},
    {0x120000, "AVR (Audio Visual Research)"},
    {0x180000, "CAF (Apple Core Audio File)"},
    {0x170000, "FLAC (FLAC Lossless Audio Codec)"},
    {0x100000, "HTK (HMM Tool Kit)"},
    {0x060000, "IFF (Amiga IFF/SVX8/SV16)"},
    {0x0C0000, "MAT4 (GNU Octave 2.0 / Matlab 4.2)"},
    {0x0D0000, "MAT5 (GNU Octave 2.1 / Matlab 5.0)"},
    {0x210000, "MPC (Akai MPC 2k)"},
    {0x200000, "OGG (OGG Container format)"},
    {0x050000, "PAF (Ensoniq PARIS)"},
    {0x0E0000, "PVF (Portable Voice Format)"},
    {0x040000, "RAW (header-less)"},
    {0x220000, "RF64 (RIFF 64)"},
    {0x160000, "SD2 (Sound Designer II)"},
    {0x110000, "SDS (Midi Sample Dump Standard)"},
    {0x0A0000, "SF (Berkeley/IRCAM/CARL)"},
    {0x080000, "VOC (Creative Labs)"},
    {0x0B0000, "W64 (SoundFoundry WAVE 64)"},
    {0x010000, "WAV (Microsoft)"},
    {0x070000, "WAV (NIST Sphere)"},
    {0x130000, "WAVEX (Microsoft)"},
    {0x190000, "WVE (Psion Series 3)"},
    {0x0F0000, "XI (FastTracker 2)"},
};

const FormatName kSubtypes[] = {
    {0x0001, "Signed 8 bit PCM"},
    {0x0002, "Signed 16 bit PCM"},
    {0x0003, "Signed 24 bit PCM"},
    {0x0004, "Signed 32 bit PCM"},
    {0x0005, "Unsigned 8 bit PCM"},
    {0x0006, "32 bit float"},
    {0x0007, "64 bit float"},
    {0x0010, "U-Law"},
    {0x0011, "A-Law"},
    {0x0012, "IMA ADPCM"},
    {0x0013, "Microsoft ADPCM"},
    {0x0020, "GSM 6.10"},
    {0x0030, "32kbs G721 ADPCM"},
    {0x0031, "24kbs G723 ADPCM"},
    {0x0040, "12 bit DWVW"},
    {0x0041, "16 bit DWVW"},
    {0x0042, "24 bit DWVW"},
    {0x0021, "VOX ADPCM"},
    {0x0051, "16 bit DPCM"},
    {0x0050, "8 bit DPCM"},
    {0x0060, "Vorbis"},
    {0x0070, "Apple Lossless 16 bit"},
    {0x0071, "Apple Lossless 20 bit"},
    {0x0072, "Apple Lossless 24 bit"},
    {0x0073, "Apple Lossless 32 bit"},
};

// The format a freshly built engine carries until OpenFile sets one from the record.
constexpr int kConstructionFormat = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
// Zero frames after the end of a file that push its last sample through all
// five taps of the read converters.
constexpr std::int64_t kTailZeros = CVTXOverSampling<float>::kTapsPerPhase - 1;

// Bit depth for a subtype code from kSubtypes; any code not listed, including 0 when no subtype
// was matched, counts as 16.
VTXLong BitDepthOfSubtype(int subtype)
{
    switch (subtype) {
    case 0x0001: case 0x0005: case 0x0050: return 8;
    case 0x0003: case 0x0042: return 24;
    case 0x0004: case 0x0006: return 32;
    case 0x0007: return 64;
    case 0x0040: return 12;
    default: return 16;
    }
}

// Asks libsndfile, with no file, for one of its format counts; if the command does not fill it,
// the count stays 0.
int SndfileCount(int command)
{
    int count = 0;
    sf_command(nullptr, command, &count, sizeof(count));
    return count;
}

// The low 32 bits of a 64-bit count, as the records carry 32-bit integers.
VTXLong Low32(std::int64_t value)
{
    // Going through unsigned types keeps the bits modulo 2^32 instead of relying on a narrowing
    // conversion of a large signed value.
    return static_cast<VTXLong>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

}  // namespace

// The record may be null; the engine is then built but OpenFile refuses it.
CVTXSndFileEngine::CVTXSndFileEngine(boost::shared_ptr<CVTXAudioTrackCfg> config, double engineSampleRate,
                                     std::int64_t blockSize)
    : CVTXAudioFile(std::move(config), engineSampleRate, blockSize)
{
    // Zeroing SF_INFO matters for reading, where libsndfile expects the fields cleared before it
    // fills them.
    std::memset(&m_info, 0, sizeof(m_info));
    if (m_config) {
        m_info.channels = m_config->channels;
        m_info.samplerate = m_config->sampleRate;
        m_info.format = kConstructionFormat;
    }
}

// Close runs first so gathered samples and the converters' tail still reach the file while the
// converters and buffers exist.
CVTXSndFileEngine::~CVTXSndFileEngine()
{
    Close();
    m_converters.clear();
    FreeBuffers();
}

// Turns the record's format and subformat texts back into a libsndfile code; with no matching
// major name the code already in m_info stays as the base.
int CVTXSndFileEngine::FormatFromRecord() const
{
    int format = m_info.format;
    // The library's count, clamped to 0 and to the table's length, only bounds how many table rows
    // are tried, so an out-of-range count never reads past the table.
    const size_t majors = std::min<size_t>(std::max(SndfileCount(SFC_GET_FORMAT_MAJOR_COUNT), 0),
                                           sizeof(kMajorFormats) / sizeof(kMajorFormats[0]));
    for (size_t i = 0; i < majors; ++i)
        if (m_config->format == kMajorFormats[i].name)
            format = kMajorFormats[i].code;
    const size_t subtypes = std::min<size_t>(std::max(SndfileCount(SFC_GET_FORMAT_SUBTYPE_COUNT), 0),
                                             sizeof(kSubtypes) / sizeof(kSubtypes[0]));
    for (size_t i = 0; i < subtypes; ++i)
        if (m_config->subFormat == kSubtypes[i].name)
            format |= kSubtypes[i].code;
    return format;
}

int CVTXSndFileEngine::Open(int mode, int modeVariant, bool infoOnly)
{
    return OpenFile(mode, modeVariant, infoOnly, true);
}

// mayRecreate lets an empty file of the wrong rate be removed and reopened exactly once; the retry
// passes false, so the recursion is one level deep.
int CVTXSndFileEngine::OpenFile(int mode, int modeVariant, bool infoOnly, bool mayRecreate)
{
    // An engine that is already open, or has no record, is not reopened.
    if (m_open || m_handle || !m_config)
        return 1;
    m_mode = mode;
    m_modeVariant = modeVariant;
    if (modeVariant != 0)
        return 1;
    int openMode = 0;
    // Mode 1 reads, 2 creates for writing with the record's channels, rate and format, 3 opens for
    // both with the record's format; any other mode fails.
    switch (mode) {
    case 1:
        openMode = SFM_READ;
        break;
    case 2:
        openMode = SFM_WRITE;
        m_info.channels = m_config->channels;
        m_info.samplerate = m_config->sampleRate;
        m_info.format = FormatFromRecord();
        break;
    case 3:
        openMode = SFM_RDWR;
        m_info.format = FormatFromRecord();
        break;
    default:
        return 1;
    }

    const std::string path = m_config->path;
    // Cleared so that a failure's errno is its own and not left over from an earlier call.
    errno = 0;
    m_handle = sf_open(path.c_str(), openMode, &m_info);
    if (!m_handle) {
        m_systemError = errno;
        return 1;
    }
    m_openedPath = path;

    // Only an empty file is recreated, so a file that already holds samples at another rate is
    // kept and converted instead.
    if ((mode == 2 || mode == 3) && m_info.samplerate != m_config->sampleRate && m_info.frames == 0) {
        // An empty file of another rate is made anew at the record's rate.
        sf_close(m_handle);
        m_handle = nullptr;
        if (std::remove(path.c_str()) != 0) {
            m_systemError = errno;
            return 1;
        }
        // On the retry the mismatch ends the open with failure, after the removal above.
        if (!mayRecreate)
            return 1;
        m_info.samplerate = m_config->sampleRate;
        return OpenFile(mode, modeVariant, infoOnly, false);
    }

    DescribeFile();

    // An open only for information leaves the record filled by DescribeFile and returns with the
    // file closed again.
    if (infoOnly) {
        Close();
        return 0;
    }
    // Without buffers no Read or Write could run, so a failed preparation closes the file and
    // reports the open as failed.
    if (!PrepareConverters()) {
        sf_close(m_handle);
        m_handle = nullptr;
        return 1;
    }
    if (mode == 2 || mode == 3) {
        // The header is brought up to date at FlushWrites, Sync and Close, not
        // after every write (two seeks and a write each time): a killed writer
        // leaves a file that readers open with what was written up to its last
        // flush.
        m_headerFrames = m_info.frames;
        // A descriptor of the engine's own for fdatasync in Sync and the identity check in
        // IsReachable; if it cannot be opened it stays -1 and both fall back.
        m_syncFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        // An integer sample has no room beyond full scale: without clipping a
        // louder sample wraps around to the other sign, and libsndfile's own
        // 32-bit conversion wraps even full scale itself (+1.0 becomes the
        // most negative value). Its clipping leaves every 32-bit value within
        // full scale as it was.
        const int subformat = m_info.format & SF_FORMAT_SUBMASK;
        // m_integerSamples records whether the file stores integer PCM, which the clipping that
        // precedes each write depends on.
        m_integerSamples = subformat == SF_FORMAT_PCM_S8 || subformat == SF_FORMAT_PCM_U8 ||
                           subformat == SF_FORMAT_PCM_16 || subformat == SF_FORMAT_PCM_24 ||
                           subformat == SF_FORMAT_PCM_32;
        if (subformat == SF_FORMAT_PCM_32)
            sf_command(m_handle, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    }
    m_open = true;
    return 0;
}

// Copies the open file's facts into the record, so the record afterwards describes the file and
// not what was asked for.
void CVTXSndFileEngine::DescribeFile()
{
    CVTXAudioTrackCfg& cfg = *m_config;
    m_remaining = m_info.frames;
    m_fileChannels = m_info.channels;
    cfg.sampleRate = m_info.samplerate;
    cfg.channels = m_info.channels;
    cfg.samples = Low32(m_info.frames);
    // Computed in float, so a long file's duration carries float precision: 44100 frames at 44100
    // Hz give 1.0.
    cfg.duration = m_info.samplerate > 0
                       ? static_cast<double>(static_cast<float>(m_info.frames) / static_cast<float>(m_info.samplerate))
                       : 0.0;
    cfg.isPathValid = true;
    // Only a count that differs from the channel count is replaced, and then every volume becomes
    // 1.0; a matching list keeps its values.
    if (cfg.channelsVolume.size() != static_cast<size_t>(std::max(m_info.channels, 0)))
        cfg.channelsVolume.assign(static_cast<size_t>(std::max(m_info.channels, 0)), 1.0);
    // A loop end of zero is taken as unset and becomes the whole file.
    if (cfg.loopEnd == 0.0)
        cfg.loopEnd = cfg.duration;
    struct stat st;
    if (stat(m_openedPath.c_str(), &st) == 0)
        cfg.fileSize = Low32(static_cast<std::int64_t>(st.st_size));
    // Back to the first frame before the tags are read, so reading starts at the file's beginning.
    sf_seek(m_handle, 0, SEEK_SET);
    cfg.fileName = GetFileBaseName(cfg.path);
    ReadTags();

    // The names stored here are libsndfile's own, the same texts FormatFromRecord matches against
    // its tables when the file is opened again.
    const int majors = SndfileCount(SFC_GET_FORMAT_MAJOR_COUNT);
    for (int i = 0; i < majors; ++i) {
        SF_FORMAT_INFO info;
        std::memset(&info, 0, sizeof(info));
        info.format = i;
        if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof(info)) == 0 &&
            info.format == (m_info.format & SF_FORMAT_TYPEMASK) && info.name)
            cfg.format = info.name;
    }
    int subtype = 0;
    const int subtypes = SndfileCount(SFC_GET_FORMAT_SUBTYPE_COUNT);
    for (int i = 0; i < subtypes; ++i) {
        SF_FORMAT_INFO info;
        std::memset(&info, 0, sizeof(info));
        info.format = i;
        if (sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE, &info, sizeof(info)) == 0 &&
            info.format == (m_info.format & SF_FORMAT_SUBMASK) && info.name) {
            cfg.subFormat = info.name;
            subtype = info.format;
        }
    }

    // An encoder setting: for a file opened only for reading libsndfile's FLAC
    // code would build an encoder it never frees.
    if (m_mode != 1) {
        double quality = m_vbrQuality;
        sf_command(m_handle, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));
    }

    cfg.bitDepth = BitDepthOfSubtype(subtype);
    // For example 24-bit stereo at 48000 Hz gives 24 * 2 * 48000 = 2,304,000.
    cfg.bitRate = static_cast<VTXLong>(static_cast<std::int64_t>(cfg.bitDepth) * m_info.channels * m_info.samplerate);
}

void CVTXSndFileEngine::FreeBuffers()
{
    // Swapping with empty vectors releases their memory, which clear() alone would keep.
    std::vector<float>().swap(m_interleaved);
    std::vector<std::vector<float>>().swap(m_channelBuffers);
    std::vector<float>().swap(m_output);
    std::vector<std::vector<float>>().swap(m_carry.frames);
    std::vector<const float*>().swap(m_sources);
    m_carry.count = 0;
}

// Any seek or rewind empties the carried frames and allows the full run of kTailZeros zero frames
// again at the next end of file.
void CVTXSndFileEngine::ResetReadTail()
{
    m_carry.count = 0;
    m_tailZerosLeft = kTailZeros;
}

bool CVTXSndFileEngine::PrepareConverters()
{
    // Sizes every buffer from the block size and the two rates and builds one converter per file
    // channel when the rates differ; m_ready stays false until all of it succeeded.
    const std::int64_t block = std::max<std::int64_t>(m_blockSize, 0);
    m_bufferFrames = block;
    m_converters.clear();
    FreeBuffers();
    m_ready = false;
    ResetReadTail();
    m_writeFed = false;
    const size_t channels = static_cast<size_t>(std::max(m_fileChannels, 0));
    // Checked against INT_MAX / 4 so later products of the block with small factors still fit in
    // int.
    constexpr std::int64_t kMostSamples = std::numeric_limits<int>::max();
    // Sample counts are handed on as int.
    if (block > kMostSamples / 4)
        return false;
    try {
        const double fileRate = static_cast<double>(m_config->sampleRate);
        std::int64_t extraOutputs = 0;
        // Equal rates need no converters; then m_bufferFrames stays one block and reads and writes
        // pass samples straight through.
        if (fileRate != m_engineSampleRate) {
            // The engine rate must be a positive value that fits in int and the file rate at least
            // 1 before a converter is built.
            if (!(m_engineSampleRate >= 1.0 && m_engineSampleRate <= kMostSamples) || m_config->sampleRate < 1)
                return false;
            const int engineRate = static_cast<int>(m_engineSampleRate);
            for (size_t c = 0; c < channels; ++c) {
                // Writing converts engine rate to file rate, reading file rate to engine rate.
                ConverterPtr converter(m_writing ? new CVTXOverSampling<float>(engineRate, m_config->sampleRate)
                                                 : new CVTXOverSampling<float>(m_config->sampleRate, engineRate));
                m_converters[static_cast<std::int64_t>(c)] = converter;
            }
            if (!m_converters.empty()) {
                const CVTXOverSampling<float>& first = *m_converters.begin()->second;
                // Room for what a single input can add beyond a requested count, doubled, on every
                // buffer that receives converter output.
                extraOutputs = 2 * static_cast<std::int64_t>(first.GetMaxOutputsPerInput());
                if (m_writing) {
                    // File frames one block can produce plus 512 frames of slack: a 512-frame
                    // block at 48000 Hz into a 44100 Hz file gives 470.4 + 512, truncated to 982.
                    m_fileFramesPerBlock = static_cast<std::int64_t>(static_cast<double>(block) *
                                                                         (fileRate / m_engineSampleRate) +
                                                                     512.0);
                    // Never less than one block can produce.
                    const std::int64_t most = (block + 1) * first.GetL() / first.GetM() + extraOutputs;
                    // The larger of the estimate and the (block + 1) * L / M bound Process states
                    // for its output, plus 64 frames.
                    m_bufferFrames = std::max(m_fileFramesPerBlock, most) + 64;
                } else {
                    // For reading, the file frames that let the converters write at least one
                    // engine block per Read.
                    m_fileFramesPerBlock = first.GetInputFrameCount(static_cast<int>(block));
                    m_bufferFrames = m_fileFramesPerBlock + 64;
                }
            }
        } else {
            // A count left from earlier converters would end every read early.
            m_fileFramesPerBlock = 0;
        }
        // The interleaved buffer of every channel must stay within int samples, since its counts
        // are handed to Process and libsndfile as int.
        if (m_bufferFrames * static_cast<std::int64_t>(std::max<size_t>(channels, 1)) > kMostSamples) {
            m_converters.clear();
            return false;
        }
        m_interleaved.assign(channels * static_cast<size_t>(m_bufferFrames), 0.0f);
        // The bus-side buffer: one block plus 64 frames plus the converters' extra outputs.
        m_output.assign(static_cast<size_t>(block + 64 + extraOutputs), 0.0f);
        if (!m_converters.empty()) {
            // Per-channel converter buffers and carry are needed only when converting.
            m_channelBuffers.assign(channels, std::vector<float>(static_cast<size_t>(m_bufferFrames), 0.0f));
            m_carry.frames.assign(channels, std::vector<float>(m_output.size(), 0.0f));
            m_sources.assign(channels, nullptr);
        }
    } catch (const std::bad_alloc&) {
        m_converters.clear();
        FreeBuffers();
        return false;
    }
    m_ready = true;
    return true;
}

int CVTXSndFileEngine::Close()
{
    // Whether a file was open decides below whether a rename has to be carried out.
    const bool wasOpen = m_handle != nullptr;
    // Only a write through converters that has been fed holds samples inside the filters;
    // FlushWriteTail pushes them out before the file closes.
    if (wasOpen && m_open && (m_mode == 2 || m_mode == 3) && m_writing && !m_converters.empty())
        FlushWriteTail();
    // A failed last write leaves its cause in the system error; the caller
    // that cares has flushed with Sync before.
    FlushWrites();
    DropGathering();
    if (m_handle) {
        sf_close(m_handle);
        m_handle = nullptr;
    }
    CloseSyncDescriptor();
    m_open = false;
    // Nothing to move when no file was open or the record still names the path that was opened.
    if (!wasOpen || !m_config || m_openedPath.empty() || m_openedPath == m_config->path)
        return 0;
    // The caller renamed the file while it was open: move it there now.
    std::string movedTo;
    // The record's path changed while the file was open; the written file is moved there now that
    // it is closed.
    const int result = MoveWithoutReplacing(m_openedPath, m_config->path, movedTo);
    // The move failed, so the record names the path where the file still is.
    if (result == 1) {
        // The record tells where the file really is.
        m_config->path = m_openedPath;
        return 1;
    }
    if (result == kVTXRenamedElsewhere) {
        m_config->path = movedTo;
        m_config->fileName = GetFileBaseName(movedTo);
    }
    // m_openedPath follows whatever path the move reports.
    m_openedPath = movedTo;
    return result;
}

int CVTXSndFileEngine::Delete()
{
    const bool wasOpen = m_handle != nullptr;
    DropGathering();
    if (m_handle) {
        sf_close(m_handle);
        m_handle = nullptr;
    }
    CloseSyncDescriptor();
    m_open = false;
    int result;
    // With a rename pending, only the file actually opened is removed; otherwise the base class
    // deletes what the record names.
    if (wasOpen && m_config && !m_openedPath.empty() && m_openedPath != m_config->path) {
        // Remove the file that was written, never another one the record now names.
        result = std::remove(m_openedPath.c_str()) == 0 ? 0 : 1;
    } else {
        result = CVTXAudioFile::Delete();
    }
    m_openedPath.clear();
    return result;
}

int CVTXSndFileEngine::Rewind()
{
    // Zeroed buffers and an emptied carry keep samples from before the rewind out of the next
    // block.
    std::fill(m_interleaved.begin(), m_interleaved.end(), 0.0f);
    for (std::vector<float>& b : m_channelBuffers)
        std::fill(b.begin(), b.end(), 0.0f);
    std::fill(m_output.begin(), m_output.end(), 0.0f);
    ResetReadTail();
    m_position = 0;
    m_remaining = m_info.frames;
    m_fileFramesPerBlock = 0;
    if (m_handle)
        sf_seek(m_handle, 0, SEEK_SET);
    return 0;
}

int CVTXSndFileEngine::Read(CVTXAudioBus<float>& bus)
{
    // Only an engine open in mode 1 with variant 0 and prepared buffers reads; anything else
    // answers 1.
    if (bus.GetChannelCount() == 0 || !m_open || !m_handle || !m_ready || m_mode != 1 || m_modeVariant != 0)
        return 1;
    const std::int64_t channels = m_fileChannels;
    const std::int64_t block = std::max<std::int64_t>(m_blockSize, 0);
    std::int64_t produced = 0;

    if (!m_converters.empty()) {
        // A block that needs more file frames than the buffer holds cannot be read.
        if (m_fileFramesPerBlock > m_bufferFrames)
            return kVTXReadNoRoom;
        const std::int64_t wanted = m_fileFramesPerBlock;
        std::int64_t got = 0;
        if (wanted > 0)
            got = sf_read_float(m_handle, m_interleaved.data(), channels * wanted) / channels;
        std::int64_t fed = got;
        if (got < wanted) {
            // End of the file: zeros after it let the filters give out the last samples.
            const std::int64_t zeros = std::min(wanted - got, m_tailZerosLeft);
            std::fill(m_interleaved.begin() + got * channels, m_interleaved.begin() + (got + zeros) * channels, 0.0f);
            fed = got + zeros;
            m_tailZerosLeft -= zeros;
            if (fed == 0 && m_carry.count == 0)
                return kVTXReadEnd;
        }
        // Position and remaining count only frames read from the file, never the zeros.
        m_remaining -= got;
        m_position += got;

        produced = ConvertBlock(bus, m_interleaved.data(), fed, channels, m_channelBuffers, m_output, m_carry,
                                m_fileFramesPerBlock);
    } else {
        // Without conversion a block is at most one engine block, and never past the frames left
        // in the file.
        const std::int64_t frames = std::max<std::int64_t>(std::min(block, m_remaining), 0);
        std::int64_t got = 0;
        if (frames > 0)
            got = sf_read_float(m_handle, m_interleaved.data(), channels * frames) / channels;
        if (got == 0)
            return kVTXReadEnd;
        m_remaining -= got;
        m_position += got;
        Deinterleave(bus, m_interleaved.data(), got, channels);
        produced = got;
    }

    FinishBlock(bus, produced);
    return kVTXReadBlock;
}

int CVTXSndFileEngine::WriteConverted(std::int64_t frames)
{
    // m_sources holds one pointer per file channel, set by Write or by FlushWriteTail.
    const size_t count = m_sources.size();
    std::int64_t n = 0;
    for (size_t c = 0; c < count; ++c) {
        auto it = m_converters.find(static_cast<std::int64_t>(c));
        if (it != m_converters.end())
            n = it->second->Process(m_sources[c], static_cast<int>(frames), m_channelBuffers[c].data());
    }
    // Never more frames than the interleaved buffer holds.
    n = std::min(n, m_bufferFrames);
    for (std::int64_t f = 0; f < n; ++f)
        for (size_t c = 0; c < count; ++c) {
            const float x = m_channelBuffers[c][static_cast<size_t>(f)];
            // Clipping happens after conversion, since filtering a full-scale sample can overshoot
            // it.
            m_interleaved[static_cast<size_t>(f) * count + c] = ClipsWrites() ? Clipped(x) : x;
        }
    const std::int64_t samples = n * static_cast<std::int64_t>(count);
    // Cleared so that a short write leaves the cause of this write in m_systemError.
    errno = 0;
    const std::int64_t written = samples > 0 ? sf_write_float(m_handle, m_interleaved.data(), samples) : 0;
    if (written < samples)
        m_systemError = errno;
    // Only whole frames written count toward the file's length.
    CountWritten(written / static_cast<std::int64_t>(count));
    return written < samples ? 1 : 0;
}

// Writes one bus block: converted when the rates differ, gathered when gathering is on and the
// block fits, else interleaved and written at once.
int CVTXSndFileEngine::Write(CVTXAudioBus<float>& bus)
{
    if (bus.GetChannelCount() == 0 || !m_open || !m_handle || !m_ready || (m_mode != 2 && m_mode != 3) ||
        m_modeVariant != 0)
        return 1;
    // Every file channel needs a bus channel with data for all valid frames; a block longer than
    // the engine's block size is refused because the buffers were sized for one block.
    const size_t channels = static_cast<size_t>(std::max(m_fileChannels, 0));
    // Every file channel needs its own bus channel.
    if (bus.GetChannelCount() < channels || channels == 0)
        return 1;
    const std::int64_t frames = std::max<VTXLong>(bus.GetValidFrames(), 0);
    if (frames > std::max<std::int64_t>(m_blockSize, 0))
        return 1;
    for (size_t c = 0; c < channels; ++c)
        if (bus.GetChannel(c).GetFrames() < frames || !bus.GetChannel(c).GetData())
            return 1;

    if (!m_converters.empty()) {
        for (size_t c = 0; c < channels; ++c)
            m_sources[c] = bus.GetChannel(c).GetData();
        // Once set, stays set until FlushWriteTail, so an empty block does not undo an earlier fed
        // one.
        m_writeFed = m_writeFed || frames > 0;
        return WriteConverted(frames);
    }

    // A block larger than the gather buffer is written directly, after what was gathered so far,
    // to keep the order.
    if (m_gatherFrames > 0 && frames > m_gatherFrames && FlushWrites() != 0)
        return 1;
    if (m_gatherFrames > 0 && m_gatherFrames >= frames) {
        // A full buffer is flushed first: with room for 4096 frames, four 1024-frame blocks fill
        // it and the fifth flushes before it is stored.
        if (m_gatheredFrames + frames > m_gatherFrames && FlushWrites() != 0)
            return 1;
        // Samples are stored right after the frames already gathered, in whichever buffer
        // SetWriteGathering created.
        const size_t at = static_cast<size_t>(m_gatheredFrames) * channels;
        if (!m_gatheredShorts.empty())
            Interleave(bus, channels, frames, ClipsWrites(), m_gatheredShorts.data() + at);
        else if (!m_gatheredInts.empty())
            Interleave(bus, channels, frames, ClipsWrites(), m_gatheredInts.data() + at);
        else
            Interleave(bus, channels, frames, ClipsWrites(), m_gathered.data() + at);
        m_gatheredFrames += frames;
        return 0;
    }
    Interleave(bus, channels, frames, ClipsWrites(), m_interleaved.data());
    const int result = WriteInterleaved(m_interleaved.data(), frames);
    // With gathering on, a directly written block also brings the header up to date, as a flush
    // would.
    if (m_gatherFrames > 0)
        UpdateHeader();
    return result;
}

// Asks libsndfile to rewrite the header only when the frame count has changed since the last
// rewrite.
void CVTXSndFileEngine::UpdateHeader()
{
    // Ogg has no header to bring up to date, and libsndfile's attempt leaks a
    // stream state every time.
    if (!m_handle || m_headerFrames == m_info.frames || (m_info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG)
        return;
    sf_command(m_handle, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    m_headerFrames = m_info.frames;
}

template <class Sample>
int CVTXSndFileEngine::WriteInterleaved(const Sample* samples, std::int64_t frames)
{
    // At least 1, so the division below never divides by zero.
    const std::int64_t channels = std::max(m_fileChannels, 1);
    const std::int64_t count = frames * channels;
    errno = 0;
    const std::int64_t written = count > 0 ? WriteToFile(m_handle, samples, count) : 0;
    if (written < count)
        m_systemError = errno;
    // Whole frames only, as in WriteConverted.
    CountWritten(written / channels);
    return written == count ? 0 : 1;
}

// Keeps m_info.frames, the record's sample count and its duration in step with every write.
void CVTXSndFileEngine::CountWritten(std::int64_t frames)
{
    m_info.frames += frames;
    // The record's count is carried as unsigned 32 bits and wraps there.
    m_config->samples = Low32(static_cast<std::int64_t>(static_cast<std::uint32_t>(m_config->samples)) + frames);
    m_config->duration += static_cast<double>(frames) / m_info.samplerate;
}

int CVTXSndFileEngine::SetWriteGathering(std::int64_t frames)
{
    // What is gathered is written before the buffer is replaced or dropped.
    if (FlushWrites() != 0)
        return 1;
    if (frames <= 0) {
        DropGathering();
        return 0;
    }
    // Gathering is only for an open writing engine without converters and with at least one
    // channel.
    if (!m_open || !m_handle || (m_mode != 2 && m_mode != 3) || !m_converters.empty() || m_fileChannels <= 0)
        return 1;
    // The buffer holds at least one engine block, so any block Write accepts fits.
    frames = std::max<std::int64_t>(frames, std::max<std::int64_t>(m_blockSize, 1));
    const size_t samples = static_cast<size_t>(frames) * static_cast<size_t>(m_fileChannels);
    try {
        // 16- and 32-bit files gather the file's own samples, converted as
        // they come.
        DropGathering();
        // 16-bit files gather shorts, 32-bit files gather 32-bit integers, every other subformat
        // gathers floats that libsndfile converts on write.
        const int subformat = m_info.format & SF_FORMAT_SUBMASK;
        if (subformat == SF_FORMAT_PCM_16)
            m_gatheredShorts.assign(samples, 0);
        else if (subformat == SF_FORMAT_PCM_32)
            m_gatheredInts.assign(samples, 0);
        else
            m_gathered.assign(samples, 0.0f);
    } catch (const std::bad_alloc&) {
        DropGathering();
        return 1;
    }
    m_gatherFrames = frames;
    return 0;
}

void CVTXSndFileEngine::DropGathering()
{
    // Releases all three buffers, so at most one of them is ever non-empty, which is how Write and
    // FlushWrites choose among them.
    m_gatheredFrames = 0;
    m_gatherFrames = 0;
    std::vector<float>().swap(m_gathered);
    std::vector<short>().swap(m_gatheredShorts);
    std::vector<std::int32_t>().swap(m_gatheredInts);
}

int CVTXSndFileEngine::FlushWrites()
{
    if (!m_handle)
        return 0;
    int result = 0;
    if (m_gatheredFrames > 0) {
        const std::int64_t frames = m_gatheredFrames;
        // Cleared before writing, so a failed write is not written again at the next flush.
        m_gatheredFrames = 0;
        result = !m_gatheredShorts.empty() ? WriteInterleaved(m_gatheredShorts.data(), frames)
                 : !m_gatheredInts.empty() ? WriteInterleaved(m_gatheredInts.data(), frames)
                                           : WriteInterleaved(m_gathered.data(), frames);
    }
    // Right behind the data: with gathering the file on the disk never holds
    // more than its header says, which some readers refuse.
    UpdateHeader();
    return result;
}

void CVTXSndFileEngine::FlushWriteTail()
{
    // Nothing was fed since the last tail flush, so the filters hold nothing to push out.
    if (!m_writeFed)
        return;
    // Zeros push the last engine samples through the filters into the file.
    static const float kZeros[kTailZeros] = {};
    // Every channel reads the same kTailZeros zeros, kept static so the pointers stay valid.
    for (const float*& source : m_sources)
        source = kZeros;
    WriteConverted(kTailZeros);
    m_writeFed = false;
}

void CVTXSndFileEngine::CloseSyncDescriptor()
{
    if (m_syncFd >= 0)
        ::close(m_syncFd);
    m_syncFd = -1;
}

int CVTXSndFileEngine::Sync()
{
    // m_systemError is cleared, so a caller that finds 1 with no system error knows the engine was
    // not open for writing.
    if (!m_open || !m_handle || (m_mode != 2 && m_mode != 3)) {
        m_systemError = 0;
        return 1;
    }
    // Gathered samples and the header reach the file before anything is forced to disk.
    if (FlushWrites() != 0)
        return 1;
    if (m_syncFd < 0) {
        // No descriptor of our own: libsndfile's sync, which reports nothing.
        sf_write_sync(m_handle);
        return 0;
    }
    // Data and the header blocks; the file's times can wait.
    if (::fdatasync(m_syncFd) != 0) {
        // The cause of a failed fdatasync is kept for the caller.
        m_systemError = errno;
        return 1;
    }
    return 0;
}

bool CVTXSndFileEngine::IsReachable() const
{
    // Without a descriptor, or when fstat fails, the file is taken as reachable.
    if (m_syncFd < 0)
        return true;
    struct stat open, named;
    if (::fstat(m_syncFd, &open) != 0)
        return true;
    // The path must still name the same file, compared by device and inode; a removed or replaced
    // file answers false.
    return ::stat(m_openedPath.c_str(), &named) == 0 && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

void CVTXSndFileEngine::RefreshDuration()
{
    if (!m_config)
        return;
    SF_INFO info;
    std::memset(&info, 0, sizeof(info));
    // A separate read-only open of the record's path, independent of this engine's own handle.
    SNDFILE* handle = sf_open(m_config->path.c_str(), SFM_READ, &info);
    if (!handle)
        return;
    if (info.samplerate > 0)
        m_config->duration = static_cast<double>(static_cast<float>(info.frames) / static_cast<float>(info.samplerate));
    sf_close(handle);
}

int CVTXSndFileEngine::SetSampleRate(double rate, bool writing)
{
    if (!m_open)
        return 1;
    // What is gathered goes first, in the format it was gathered for.
    if (FlushWrites() != 0)
        return 1;
    // Converters and buffers are rebuilt only when the rate or the direction really changes.
    if (rate != m_engineSampleRate || writing != m_writing) {
        m_engineSampleRate = rate;
        m_writing = writing;
        if (!PrepareConverters())
            return 1;
    }
    return 0;
}

int CVTXSndFileEngine::SetBlockSize(std::int64_t frames)
{
    if (!m_open)
        return 1;
    if (FlushWrites() != 0)
        return 1;
    // Buffers are rebuilt only for a new block size.
    if (frames != m_blockSize) {
        m_blockSize = frames;
        if (!PrepareConverters())
            return 1;
    }
    return 0;
}

double CVTXSndFileEngine::SeekTo(float seconds)
{
    const float rate = static_cast<float>(m_info.samplerate);
    const float target = rate * seconds;
    sf_count_t reported = -1;
    // Outside the 64-bit range (or not a number) no frame can be asked for.
    if (m_handle && target >= 0.0f && target < 9.2e18f) {
        // Truncates toward zero: 2.5 s at 44100 Hz gives frame 110250.
        const sf_count_t frame = static_cast<sf_count_t>(target);
        reported = sf_seek(m_handle, frame, SEEK_SET);
        // Only a seek that lands on the asked frame moves position and remaining; a failed one
        // leaves them as they were.
        if (reported == frame) {
            m_position = frame;
            m_remaining = m_info.frames - frame;
            ResetReadTail();
        }
    }
    // Answers the frame reached, in seconds; a failed seek gives -1 divided by the rate.
    return m_info.samplerate > 0 ? static_cast<double>(reported) / m_info.samplerate : static_cast<double>(reported);
}

void CVTXSndFileEngine::SeekToEnd()
{
    if (m_handle)
        sf_seek(m_handle, 0, SEEK_END);
    // Position is the frame count and nothing remains, whatever the seek reported.
    m_position = m_info.frames;
    m_remaining = 0;
    ResetReadTail();
}

void CVTXSndFileEngine::SeekToStart()
{
    if (m_handle)
        sf_seek(m_handle, 0, SEEK_SET);
    m_position = 0;
    m_remaining = m_info.frames;
    ResetReadTail();
}

double CVTXSndFileEngine::GetRemainingTime()
{
    // Both times are 0 for a file with no valid rate, avoiding a division by zero.
    return m_info.samplerate > 0 ? static_cast<double>(m_remaining) / m_info.samplerate : 0.0;
}

double CVTXSndFileEngine::GetPositionTime()
{
    return m_info.samplerate > 0 ? static_cast<double>(m_position) / m_info.samplerate : 0.0;
}

}  // namespace Veltrix
