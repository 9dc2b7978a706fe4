/*
 * Decodes MPEG audio (and accepts raw input) through LAME's hip decoder into float blocks for an
 * audio bus, resampling per channel when the track rate differs from the engine rate. Open builds
 * a LAME context, opens the stream, and parses the first frame header and any Xing/Info or VBRI
 * table. It then fills the track config and sizes the buffers in PrepareResamplers. Read pulls
 * interleaved samples from DecodeSamples, which decodes frame by frame into a ring buffer. The
 * LAME context holds the sample count, rate and channels that FillTrackInfo, seeking and the time
 * getters read back, while m_position and m_remaining track playback in frames. Seeking
 * repositions the byte stream from a VBRI table, a Xing table of contents, or a constant-bit-rate
 * estimate.
 */
#include "VTXMp3File.h"

#include <lame/lame.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <sys/stat.h>

#include "VTXPathHelpers.h"

namespace Veltrix {

namespace {

// Maps signed 16-bit PCM into floats: -32768 becomes -1.0 and 16384 becomes 0.5.
constexpr float kSampleScale = 1.0f / 32768.0f;
// Bytes handed to the decoder per fread while DecodeSamples waits for a full frame.
constexpr std::size_t kDecodeChunk = 1024;
// Size of the header-search buffer, and of each read fed to the decoder until it reports a parsed
// header.
constexpr std::size_t kHeaderChunk = 100;
// Size of the stack scratch buffer Skip reads into when the stream cannot seek.
constexpr std::size_t kSkipChunk = 4096;

// LAME keeps tables shared by all its instances and fills them when the first
// context or decoder is made; readers may be made on several threads.
std::mutex& LameMutex()
{
    // A function-local static is initialized once, and C++ makes that initialization thread-safe,
    // so every caller locks the same mutex.
    static std::mutex mutex;
    return mutex;
}

// The low 32 bits of a 64-bit count, as the records carry 32-bit integers.
VTXLong Low32(std::int64_t value)
{
    // Keeps only the low 32 bits: 4294967301 (2^32 + 5) becomes 5.
    return static_cast<VTXLong>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

// Most significant byte first: {0x00, 0x00, 0x01, 0x02} gives 258.
std::uint32_t BigEndian32(const unsigned char* b)
{
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | std::uint32_t(b[3]);
}

// Two bytes, most significant first, read as signed: {0xFF, 0xFE} gives -2.
int BigEndian16Signed(const unsigned char* b)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>((b[0] << 8) | b[1]));
}

// Classifies by the last four characters, ignoring case: "Track.MP3" gives kInputMpeg. Paths
// shorter than four characters, and any other ending, give kInputUnknown.
int InputKindOfPath(const std::string& path)
{
    if (path.size() < 4)
        return CVTXMp3File::kInputUnknown;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (tail == ".mpg" || tail == ".mp1" || tail == ".mp2" || tail == ".mp3")
        return CVTXMp3File::kInputMpeg;
    if (tail == ".wav")
        return CVTXMp3File::kInputWav;
    if (tail == ".aif")
        return CVTXMp3File::kInputAiff;
    if (tail == ".raw")
        return CVTXMp3File::kInputRaw;
    if (tail == ".ogg")
        return CVTXMp3File::kInputOgg;
    return CVTXMp3File::kInputUnknown;
}

// A float turned into a count, kept inside the range instead of undefined.
std::int64_t TruncateToInt64(double v)
{
    // NaN fails every comparison, so it lands here and maps to 0, while very negative values map
    // to the minimum. The 9.2e18 bounds sit just inside ±2^63 (about 9.22e18), so the final cast
    // stays defined.
    if (!(v > -9.2e18))
        return std::isnan(v) ? 0 : std::numeric_limits<std::int64_t>::min();
    if (v >= 9.2e18)
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(v);
}

}  // namespace

// Starts with an unknown input kind, no seek table and a ring of kInitialRingCapacity floats. LAME
// objects are created later, by Open.
CVTXMp3File::CVTXMp3File(boost::shared_ptr<CVTXAudioTrackCfg> config, double engineSampleRate, std::int64_t blockSize)
    : CVTXAudioFile(std::move(config), engineSampleRate, blockSize)
{
    ResetDecoderState();
}

// Close writes tags and closes the stream, and PrepareResamplers(true) frees every buffer. The
// decoder and context are released last, each under LameMutex.
CVTXMp3File::~CVTXMp3File()
{
    Close();
    PrepareResamplers(true);
    ReleaseDecoder();
    ReleaseContext();
}

void CVTXMp3File::ResetDecoderState()
{
    m_inputKind = kInputUnknown;
    m_seekTableKind = kSeekTableNone;
    m_info = StreamInfo();
    // -1 stands until hip_decode1_headersB reports the encoder delay and padding.
    m_encoderDelay = -1;
    m_encoderPadding = -1;
    m_ring.assign(kInitialRingCapacity, 0.0f);
    m_ringHead = 0;
    m_ringCount = 0;
}

// ---------------------------------------------------------------- LAME

bool CVTXMp3File::InitDecoderContext()
{
    // Drops any earlier context so that reopening does not leak it.
    ReleaseContext();
    {
        std::lock_guard<std::mutex> lock(LameMutex());
        m_lame = lame_init();
    }
    if (!m_lame)
        return false;
    // The context is used only to hold stream parameters (channels, rate, sample count), and it
    // must never write ID3 or VBR tags.
    lame_set_decode_only(m_lame, 1);
    lame_set_write_id3tag_automatic(m_lame, 0);
    lame_set_bWriteVbrTag(m_lame, 0);
    // A fresh context's default; FillTrackInfo later replaces it with the track's channel count.
    m_outputChannels = lame_get_num_channels(m_lame);
    return true;
}

void CVTXMp3File::ReleaseContext()
{
    if (!m_lame)
        return;
    std::lock_guard<std::mutex> lock(LameMutex());
    lame_close(m_lame);
    m_lame = nullptr;
}

bool CVTXMp3File::CreateDecoder()
{
    ReleaseDecoder();
    // The lock covers creation and the callback setup, since hip_decode_init may touch LAME's
    // shared tables.
    std::lock_guard<std::mutex> lock(LameMutex());
    m_decoder = hip_decode_init();
    // LAME's decoder reports to the console by default; this reader reports nothing.
    if (m_decoder) {
        hip_set_errorf(m_decoder, nullptr);
        hip_set_debugf(m_decoder, nullptr);
        hip_set_msgf(m_decoder, nullptr);
    }
    return m_decoder != nullptr;
}

void CVTXMp3File::ReleaseDecoder()
{
    if (!m_decoder)
        return;
    std::lock_guard<std::mutex> lock(LameMutex());
    hip_decode_exit(m_decoder);
    m_decoder = nullptr;
}

// Feeds count bytes to the decoder and fills m_pcmLeft/m_pcmRight. It returns samples per channel,
// 0 when more input is needed, or -1 on error or when there is no decoder. A null pointer with
// count 0 asks the decoder to emit already buffered data; a dummy byte's address is passed so the
// library never gets null. withHeaders selects the variant that also reports encoder delay and
// padding.
int CVTXMp3File::Decode(unsigned char* bytes, std::size_t count, bool withHeaders)
{
    if (!m_decoder)
        return -1;
    unsigned char none = 0;
    mp3data_struct data;
    std::memset(&data, 0, sizeof data);
    int n;
    if (withHeaders)
        n = hip_decode1_headersB(m_decoder, bytes ? bytes : &none, count, m_pcmLeft, m_pcmRight, &data, &m_encoderDelay,
                                 &m_encoderPadding);
    else
        n = hip_decode1_headers(m_decoder, bytes ? bytes : &none, count, m_pcmLeft, m_pcmRight, &data);
    // Every time the decoder has parsed a header, m_info takes that header's values, so it follows
    // the latest frame.
    if (data.header_parsed) {
        m_info.headerParsed = true;
        m_info.channels = data.stereo;
        m_info.sampleRate = data.samplerate;
        m_info.bitRate = data.bitrate;
        m_info.frameSize = data.framesize;
        // A decoder count at or above kUnknownSampleCount is stored as kUnknownSampleCount, which
        // reads as unknown.
        m_info.sampleCount = static_cast<std::uint32_t>(std::min<unsigned long>(data.nsamp, kUnknownSampleCount));
        m_info.totalFrames = data.totalframes;
    }
    return n;
}

std::uint32_t CVTXMp3File::GetSampleCount() const
{
    // Without a context the count is reported as unknown.
    return m_lame ? static_cast<std::uint32_t>(lame_get_num_samples(m_lame)) : kUnknownSampleCount;
}

// -------------------------------------------------------------- stream

bool CVTXMp3File::ReadExact(unsigned char* to, std::size_t count)
{
    // True only when every requested byte arrived; a short read at end of file counts as failure.
    return m_stream && std::fread(to, 1, count, m_stream) == count;
}

int CVTXMp3File::Skip(std::int64_t count)
{
    // A negative count, or a missing stream, gives -1, except that a zero count always succeeds.
    if (!m_stream || count < 0)
        return count == 0 ? 0 : -1;
    // Regular files skip by seeking; stdin, or a file whose seek fails, falls through to reading.
    if (!m_streamIsStdin && fseeko(m_stream, static_cast<off_t>(count), SEEK_CUR) == 0)
        return 0;
    // A pipe only goes forward: read and drop.
    unsigned char scratch[kSkipChunk];
    while (count > 0) {
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::int64_t>(count, kSkipChunk));
        if (std::fread(scratch, 1, chunk, m_stream) != chunk)
            return -1;
        count -= static_cast<std::int64_t>(chunk);
    }
    return 0;
}

bool CVTXMp3File::SetStreamPosition(std::int64_t position)
{
    // Absolute seek; negative positions are refused without touching the stream.
    return m_stream && position >= 0 && fseeko(m_stream, static_cast<off_t>(position), SEEK_SET) == 0;
}

std::int64_t CVTXMp3File::StreamPosition() const
{
    // -1 without a stream; ftello itself also returns -1 on failure.
    return m_stream ? static_cast<std::int64_t>(ftello(m_stream)) : -1;
}

std::int64_t CVTXMp3File::FileSize() const
{
    struct stat st;
    // Takes the size from the file system by path, not from the open stream; an empty path or a
    // failed stat gives -1.
    if (m_filePath.empty() || stat(m_filePath.c_str(), &st) != 0)
        return -1;
    return static_cast<std::int64_t>(st.st_size);
}

void CVTXMp3File::CloseStream()
{
    // stdin is only detached, never closed.
    if (m_stream && !m_streamIsStdin)
        std::fclose(m_stream);
    m_stream = nullptr;
    m_streamIsStdin = false;
}

// ---------------------------------------------------------------- open

int CVTXMp3File::Open(int mode, int modeVariant, bool infoOnly)
{
    // Returns 0 on success and 1 on failure, and a second Open while open is a no-op success. Only
    // mode 1 with variant 0 is handled. The steps run in order: context, input, track info, buffer
    // reset, resamplers. With infoOnly it stops before the resamplers and leaves m_open false, so
    // metadata can be read without playback buffers.
    if (m_open)
        return 0;
    if (!m_config)
        return 1;
    m_mode = mode;
    m_modeVariant = modeVariant;
    // Close compares this remembered path with the config path to detect a rename made while open.
    m_openedPath = m_config->path;
    if (mode != 1 || modeVariant != 0)
        return 1;
    if (!InitDecoderContext())
        return 1;
    if (!OpenInput(m_openedPath))
        return 1;
    if (FillTrackInfo() != 0)
        return 1;
    ClearBuffers();
    m_position = 0;
    if (infoOnly)
        return 0;
    if (!PrepareResamplers(false))
        return 1;
    m_open = true;
    return 0;
}

bool CVTXMp3File::OpenInput(const std::string& path)
{
    CloseStream();
    // Starts from an unknown count so the steps below can tell whether a header supplied one.
    lame_set_num_samples(m_lame, kUnknownSampleCount);
    // "-" reads standard input.
    if (path == "-") {
        m_stream = stdin;
        m_streamIsStdin = true;
    } else {
        // Any exception from OpenFileUtf8 is treated as a failure to open.
        try {
            m_stream = OpenFileUtf8(path, "rb");
        } catch (...) {
            m_stream = nullptr;
        }
        if (!m_stream)
            return false;
    }
    m_filePath = path;

    // The kind survives Close: ParseMpegHeaders narrows kInputMpeg to one layer, so a reopen
    // searches only for that layer.
    if (m_inputKind == kInputUnknown)
        m_inputKind = InputKindOfPath(path);
    // Only MPEG and raw inputs are accepted; WAV, AIFF, Ogg and unknown inputs close the stream
    // and fail. Raw input leaves the context's channels and rate at their defaults.
    switch (m_inputKind) {
    case kInputLayer1:
    case kInputLayer2:
    case kInputLayer3:
    case kInputMpeg:
        if (ParseMpegHeaders() != 0) {
            CloseStream();
            return false;
        }
        // lame_set_num_channels returns -1 for a channel count it rejects.
        if (lame_set_num_channels(m_lame, m_info.channels) == -1) {
            CloseStream();
            return false;
        }
        lame_set_in_samplerate(m_lame, m_info.sampleRate);
        lame_set_num_samples(m_lame, m_info.sampleCount);
        break;
    case kInputRaw:
        break;
    default:
        CloseStream();
        return false;
    }

    // A count read from a header stands unless the file is clearly longer
    // than it; without one the count comes from the size and the bit rate.
    const std::uint32_t d = static_cast<std::uint32_t>(lame_get_num_samples(m_lame));
    // Example of the size test: at 128 kbit/s bytesPerSecond is 16. A 5,000,000-byte file at 44100
    // Hz estimates 5e6/1024/16*44100 ≈ 13,458,252 samples. A header count of 10,000,000 therefore
    // does not stand, because the estimate exceeds it by more than one second of samples.
    const bool known = d != kUnknownSampleCount;
    bool stands = false;
    if (known) {
        // A true "Xing" tag is trusted without the size test; an "Info" tag is not.
        if (m_seekTableKind == kSeekTableXing && m_xing.isXing) {
            stands = true;
        } else {
            const int bytesPerSecond = m_info.bitRate / 8;  // kbit/s / 8, as an integer
            // Below 8 kbit/s (or free format) the test says nothing: estimate.
            if (bytesPerSecond > 0) {
                const double e = static_cast<double>(FileSize());
                const double f = m_info.sampleRate;
                stands = !(e / 1024.0 / bytesPerSecond * f > static_cast<double>(d) + f);
            }
        }
    }
    // Estimates as rate × seconds, with seconds = bytes*8/(kbit*1000). For example, 5,000,000
    // bytes at 128 kbit/s is 312.5 s, or 13,781,250 samples at 44100 Hz. Standard input is skipped
    // because it has no size.
    if (!stands && !m_streamIsStdin) {
        const std::int64_t size = FileSize();
        if (size >= 0) {
            const bool mpeg = m_inputKind >= kInputLayer1 && m_inputKind <= kInputMpeg;
            if (mpeg && m_info.bitRate > 0) {
                const double count = static_cast<double>(m_info.sampleRate) *
                                     (static_cast<double>(size) * 8.0 / (static_cast<double>(m_info.bitRate) * 1000.0));
                const std::uint32_t n =
                    count >= static_cast<double>(kUnknownSampleCount) ? kUnknownSampleCount - 1
                                                                      : static_cast<std::uint32_t>(count);
                lame_set_num_samples(m_lame, n);
                m_info.sampleCount = n;
            } else if (m_inputKind == kInputRaw) {
                // Raw input is taken as 16-bit samples, so 4,000,000 stereo bytes give 1,000,000
                // frames.
                const int channels = std::max(lame_get_num_channels(m_lame), 1);
                lame_set_num_samples(m_lame, static_cast<unsigned long>(size / (2 * channels)));
            }
        }
    }
    return true;
}

// Returns 0 once a usable first frame is found and -1 on any read or decode failure. Each pass
// starts a fresh decoder and clears the header info and tables. It skips an ID3v2 tag and an "AiD"
// block, then slides a four-byte window until it holds a plausible frame header. That header goes
// to the decoder, and the Xing/Info or VBRI table is probed at fixed offsets from the frame start.
int CVTXMp3File::ParseMpegHeaders()
{
    // A header whose bit rate the decoder cannot tell yet (outside free
    // format) means the search goes on from where it stands.
    for (;;) {
        if (!CreateDecoder())
            return -1;
        m_info = StreamInfo();
        m_seekTableKind = kSeekTableNone;
        m_xing = XingTable();
        m_vbri = VbriTable();

        unsigned char b[kHeaderChunk];
        if (!ReadExact(b, 4))
            return -1;
        // The ID3v2 size in bytes 6 to 9 uses 7 bits per byte: 00 00 02 01 gives (2<<7)|1 = 257
        // bytes skipped after the 10-byte header.
        if (b[0] == 'I' && b[1] == 'D' && b[2] == '3') {
            if (!ReadExact(b + 4, 6))
                return -1;
            const std::int64_t size = (std::int64_t(b[6] & 0x7F) << 21) | (std::int64_t(b[7] & 0x7F) << 14) |
                                      (std::int64_t(b[8] & 0x7F) << 7) | std::int64_t(b[9] & 0x7F);
            if (Skip(size) != 0 || !ReadExact(b, 4))
                return -1;
        }
        // The block's little-endian length counts from its first byte, so the six bytes already
        // read are taken off the skip; a length of 64 skips 58.
        if (b[0] == 'A' && b[1] == 'i' && b[2] == 'D' && b[3] == 1) {
            if (!ReadExact(b, 2))
                return -1;
            const std::int64_t length = b[0] | (b[1] << 8);
            if (Skip(length - 6) != 0 || !ReadExact(b, 4))
                return -1;
        }

        for (;;) {
            // A frame sync is 0xFF followed by three set bits; version bits 01 are reserved and
            // rejected.
            bool candidate = b[0] == 0xFF && (b[1] & 0xE0) == 0xE0 && ((b[1] >> 3) & 3) != 1;
            if (candidate) {
                // The first candidate fixes the layer for the rest of the search.
                switch ((b[1] >> 1) & 3) {
                // Layer bits 01 mean Layer III, 10 Layer II and 11 Layer I; 00 is reserved and
                // rejected.
                case 1:
                    candidate = m_inputKind == kInputLayer3 || m_inputKind == kInputMpeg;
                    if (candidate)
                        m_inputKind = kInputLayer3;
                    break;
                case 2:
                    candidate = m_inputKind == kInputLayer2 || m_inputKind == kInputMpeg;
                    if (candidate)
                        m_inputKind = kInputLayer2;
                    break;
                case 3:
                    candidate = m_inputKind == kInputLayer1 || m_inputKind == kInputMpeg;
                    if (candidate)
                        m_inputKind = kInputLayer1;
                    break;
                default:
                    candidate = false;
                }
            }
            if (candidate) {
                const int bitRateIndex = (b[2] >> 4) & 0xF;
                const int mode = (b[3] >> 6) & 3;
                const bool mpeg1 = ((b[1] >> 3) & 3) == 3;
                const bool layer2 = ((b[1] >> 1) & 3) == 2;
                // Rejects bit-rate index 15, sample-rate index 3 and emphasis value 2, all invalid
                // in MPEG headers. MPEG-1 Layer II also forbids indices 1, 2, 3 and 5 outside mono
                // (mode 3), and index 11 and above in mono.
                if (bitRateIndex == 15 || ((b[2] >> 2) & 3) == 3 || (b[3] & 3) == 2)
                    candidate = false;
                else if (mpeg1 && layer2 &&
                         (((bitRateIndex == 1 || bitRateIndex == 2 || bitRateIndex == 3 || bitRateIndex == 5) &&
                           mode != 3) ||
                          (bitRateIndex >= 11 && mode == 3)))
                    candidate = false;
            }
            if (candidate)
                break;
            // Not a header: shift the window by one byte and read one more, so a sync at any byte
            // offset is found.
            b[0] = b[1];
            b[1] = b[2];
            b[2] = b[3];
            if (!ReadExact(b + 3, 1))
                return -1;
        }
        // Index 0 means free format, where the bit rate is not in the header.
        m_firstHeaderBitRateIndex = (b[2] >> 4) & 0xF;
        m_mpeg1 = ((b[1] >> 3) & 3) == 3;

        if (Decode(b, 4, true) == -1)
            return -1;
        // The first frame starts four bytes before the current position; a failed ftello gives -5,
        // which is clamped to 0.
        m_firstFramePosition = std::max<std::int64_t>(StreamPosition() - 4, 0);
        // Reading past end of file before the decoder has parsed a header fails the search.
        while (!m_info.headerParsed) {
            if (!ReadExact(b, kHeaderChunk))
                return -1;
            if (Decode(b, kHeaderChunk, true) == -1)
                return -1;
        }

        // Probing the tables moves the stream, so it is restored here and decoding resumes right
        // after the header data.
        const std::int64_t saved = StreamPosition();
        if (m_info.bitRate == 0 && m_firstHeaderBitRateIndex != 0)
            continue;

        const bool mono = m_info.channels == 1;
        if (m_info.totalFrames > 0) {
            // The table sits after the side information: 17 or 32 bytes (MPEG-1 mono or stereo) or
            // 9 or 17 (MPEG-2), plus the 4-byte header. This gives 21, 36, 13 and 21.
            const int offset = mono ? (m_mpeg1 ? 21 : 13) : (m_mpeg1 ? 36 : 21);
            bool found = SetStreamPosition(m_firstFramePosition + offset) && ReadXingHeader();
            if (!found)
                found = SetStreamPosition(m_firstFramePosition + (mono ? 13 : 21)) && ReadXingHeader();
            if (found)
                m_seekTableKind = kSeekTableXing;
            // An "Info" tag reads successfully but leaves no seek table, so seeking and the
            // bit-rate label treat the file as constant bit rate.
            if (!m_xing.isXing)
                m_seekTableKind = kSeekTableNone;
        } else if (SetStreamPosition(m_firstFramePosition) && ReadVbriHeader(m_info.channels, m_info.frameSize)) {
            m_seekTableKind = kSeekTableVbri;
            m_info.totalFrames = static_cast<int>(std::min<std::uint32_t>(m_vbri.frames, 0x7FFFFFFF));
            // Example: 10,000 frames of 1152 samples each gives 11,520,000 samples, clamped to
            // kUnknownSampleCount.
            const std::uint64_t samples = std::uint64_t(m_vbri.frames) * std::uint64_t(std::max(m_info.frameSize, 0));
            m_info.sampleCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(samples, kUnknownSampleCount));
        }
        if (saved >= 0)
            SetStreamPosition(saved);
        // Without a table the header's count is dropped as unknown, so OpenInput estimates one
        // from the file size.
        if (m_seekTableKind == kSeekTableNone)
            m_info.sampleCount = kUnknownSampleCount;
        return 0;
    }
}

// Accepts a "Xing" or an "Info" tag, but only "Xing" sets isXing. Big-endian flag bits select
// optional fields in order: 1 frames, 2 bytes, 4 the 100-entry table of contents, 8 quality.
// m_xing changes only when every present field was read.
bool CVTXMp3File::ReadXingHeader()
{
    XingTable x;
    unsigned char b[4];
    if (!ReadExact(b, 4))
        return false;
    if (std::memcmp(b, "Xing", 4) == 0)
        x.isXing = true;
    else if (std::memcmp(b, "Info", 4) != 0)
        return false;
    if (!ReadExact(b, 4))
        return false;
    x.flags = BigEndian32(b);
    if (x.flags & 1) {
        if (!ReadExact(b, 4))
            return false;
        x.frames = BigEndian32(b);
    }
    if (x.flags & 2) {
        if (!ReadExact(b, 4))
            return false;
        x.bytes = BigEndian32(b);
    }
    if ((x.flags & 4) && !ReadExact(x.toc, sizeof x.toc))
        return false;
    if (x.flags & 8) {
        if (!ReadExact(b, 4))
            return false;
        x.quality = BigEndian32(b);
    }
    m_xing = x;
    return true;
}

// Reads the frame header to derive a sample rate, skips 32 bytes to the "VBRI" tag and reads its
// 22 bytes of fields. It then reads entryCount entries when entrySize is 2 or 4; other sizes leave
// the entries at zero. m_vbri is replaced only on full success.
bool CVTXMp3File::ReadVbriHeader(int channels, int frameSize)
{
    VbriTable v;
    unsigned char h[4];
    if (!ReadExact(h, 4))
        return false;
    static const int kRates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    const int version = (h[1] >> 3) & 3;
    const int rateIndex = (h[2] >> 2) & 3;
    // The reserved version row and rate index 3 give 0, which fails; version 3 (MPEG-1) with index
    // 0 gives 44100.
    v.sampleRate = rateIndex < 3 ? kRates[version][rateIndex] : 0;
    if (v.sampleRate == 0)
        return false;
    if (Skip(32) != 0)
        return false;
    unsigned char b[22];
    if (!ReadExact(b, 4) || std::memcmp(b, "VBRI", 4) != 0)
        return false;
    if (!ReadExact(b, 22))
        return false;
    v.version = BigEndian16Signed(b);
    v.delay = BigEndian16Signed(b + 2);
    v.quality = BigEndian16Signed(b + 4);
    v.bytes = BigEndian32(b + 6);
    v.frames = BigEndian32(b + 10);
    v.entryCount = BigEndian16Signed(b + 14);
    v.scale = BigEndian16Signed(b + 16);
    v.entrySize = BigEndian16Signed(b + 18);
    v.framesPerEntry = BigEndian16Signed(b + 20);
    // A negative count (top bit set) cannot size a table.
    if (v.entryCount < 0)
        return false;
    v.entries.assign(static_cast<std::size_t>(v.entryCount), 0);
    if (v.entrySize == 2 || v.entrySize == 4) {
        for (std::int64_t& entry : v.entries) {
            unsigned char e[4];
            if (!ReadExact(e, static_cast<std::size_t>(v.entrySize)))
                return false;
            const std::int64_t raw = v.entrySize == 2 ? std::int64_t(BigEndian16Signed(e)) : std::int64_t(BigEndian32(e));
            // Entries are stored in bytes after scaling: raw 400 with scale 2 gives 800.
            entry = raw * v.scale;
        }
    }
    (void)channels;
    (void)frameSize;
    m_vbri = std::move(v);
    return true;
}

float CVTXMp3File::XingAverageBitRate() const
{
    if (m_info.sampleRate <= 0 || m_xing.frames == 0 || m_info.frameSize <= 0)
        return 0.0f;
    const float seconds = static_cast<float>(m_xing.frames) * static_cast<float>(m_info.frameSize) /
                          static_cast<float>(m_info.sampleRate);
    return static_cast<float>(m_xing.bytes) / seconds / 1024.0f * 8.0f;
}

float CVTXMp3File::VbriAverageBitRate() const
{
    if (m_info.sampleRate <= 0 || m_vbri.frames == 0 || m_info.frameSize <= 0)
        return 0.0f;
    const float seconds = static_cast<float>(m_vbri.frames) * static_cast<float>(m_info.frameSize) /
                          static_cast<float>(m_info.sampleRate);
    return static_cast<float>(m_vbri.bytes) / seconds / 1024.0f * 8.0f;
}

// Copies the context's sample count, rate and channels into the track config and sets m_remaining
// to the full count. The duration is computed in float. Channel volumes are reset to 1.0 only when
// their count no longer matches, and a zero loop end becomes the full duration. Returns 1 for an
// unsupported mode and 0 otherwise.
int CVTXMp3File::FillTrackInfo()
{
    if (m_mode != 1 || m_modeVariant != 0)
        return 1;
    CVTXAudioTrackCfg& cfg = *m_config;
    const std::uint32_t count = static_cast<std::uint32_t>(lame_get_num_samples(m_lame));
    cfg.sampleRate = lame_get_in_samplerate(m_lame);
    m_remaining = count;
    cfg.channels = lame_get_num_channels(m_lame);
    cfg.samples = Low32(count);
    cfg.bitDepth = 16;
    const std::int64_t size = FileSize();
    // An unknown size stays -1; larger sizes keep only their low 32 bits.
    cfg.fileSize = size < 0 ? -1 : Low32(size);
    cfg.fileName = GetFileBaseName(cfg.path);
    cfg.isPathValid = true;
    cfg.duration = cfg.sampleRate > 0
                       ? static_cast<double>(static_cast<float>(count) / static_cast<float>(cfg.sampleRate))
                       : 0.0;
    // Buffers and the decode path are later sized from this count.
    m_outputChannels = cfg.channels;
    ReadTags();
    const std::size_t channels = static_cast<std::size_t>(std::max(cfg.channels, 0));
    if (cfg.channelsVolume.size() != channels)
        cfg.channelsVolume.assign(channels, 1.0);
    if (cfg.loopEnd == 0.0)
        cfg.loopEnd = cfg.duration;

    // A Xing or VBRI table labels the file VBR with its average rate, e.g. "VBR 119 Kbps";
    // otherwise the first header's bit rate is used.
    if (m_seekTableKind == kSeekTableXing || m_seekTableKind == kSeekTableVbri) {
        const float average = m_seekTableKind == kSeekTableXing ? XingAverageBitRate() : VbriAverageBitRate();
        cfg.bitRate = static_cast<VTXLong>(average);
        cfg.subFormat = "VBR " + std::to_string(cfg.bitRate) + " Kbps";
    } else {
        cfg.bitRate = m_info.bitRate;
        cfg.subFormat = "CBR " + std::to_string(cfg.bitRate) + " Kbps";
    }
    // Raw input leaves the format string as it was.
    switch (m_inputKind) {
    case kInputLayer1:
        cfg.format = "MP1 (MPEG Layer 1)";
        break;
    case kInputLayer2:
        cfg.format = "MP2 (MPEG Layer 2)";
        break;
    case kInputLayer3:
    case kInputMpeg:
        cfg.format = "MP3 (MPEG Layer 3)";
        break;
    default:
        break;
    }
    return 0;
}

// ------------------------------------------------------------- buffers

bool CVTXMp3File::PrepareResamplers(bool freeOnly)
{
    // Always frees the converters and buffers first, and freeOnly stops there. Without resampling,
    // the buffer holds one block of frames. With resampling, each channel gets a converter, and
    // the buffer holds the input frames one block needs plus 64. Returns false, with no converters
    // left, when rates are invalid, sizes would exceed int range, or allocation fails.
    const std::int64_t block = std::max<std::int64_t>(m_blockSize, 0);
    m_bufferFrames = block;
    m_converters.clear();
    std::vector<std::vector<float>>().swap(m_channelInputs);
    std::vector<float>().swap(m_interleaved);
    std::vector<float>().swap(m_output);
    std::vector<std::vector<float>>().swap(m_carry.frames);
    m_carry.count = 0;
    m_inputFramesNeeded = 0;
    if (freeOnly)
        return true;

    constexpr std::int64_t kMostSamples = std::numeric_limits<int>::max();
    // Refuses blocks above a quarter of INT_MAX so the sizes below stay within int.
    if (block > kMostSamples / 4)
        return false;
    const std::size_t channels = static_cast<std::size_t>(std::max(m_outputChannels, 0));
    std::int64_t extraOutputs = 0;
    try {
        // Resampling is set up only when the rates differ, e.g. a 44100 Hz track on a 48000 Hz
        // engine.
        if (static_cast<double>(m_config->sampleRate) != m_engineSampleRate) {
            if (!(m_engineSampleRate >= 1.0 && m_engineSampleRate <= kMostSamples) || m_config->sampleRate < 1)
                return false;
            const int engineRate = static_cast<int>(m_engineSampleRate);
            for (std::size_t c = 0; c < channels; ++c)
                m_converters[static_cast<std::int64_t>(c)] =
                    ConverterPtr(new CVTXOverSampling<float>(m_config->sampleRate, engineRate));
            if (!m_converters.empty()) {
                const CVTXOverSampling<float>& first = *m_converters.begin()->second;
                // Every converter has the same ratio, so the first answers for all of them.
                m_inputFramesNeeded = first.GetInputFrameCount(static_cast<int>(block));
                m_bufferFrames = m_inputFramesNeeded + 64;
                extraOutputs = 2 * static_cast<std::int64_t>(first.GetMaxOutputsPerInput());
            }
        }
        // The interleaved buffer's total float count must fit in an int.
        if (m_bufferFrames * static_cast<std::int64_t>(std::max<std::size_t>(channels, 1)) > kMostSamples) {
            m_converters.clear();
            return false;
        }
        m_interleaved.assign(channels * static_cast<std::size_t>(m_bufferFrames), 0.0f);
        // The output keeps 64 spare frames plus room for two inputs' worth of converter output
        // beyond the block.
        m_output.assign(static_cast<std::size_t>(block + 64 + extraOutputs), 0.0f);
        if (!m_converters.empty()) {
            m_channelInputs.assign(channels, std::vector<float>(static_cast<std::size_t>(m_bufferFrames), 0.0f));
            // The carry holds, per channel, converter output left over beyond a block, sized like
            // m_output.
            m_carry.frames.assign(channels, std::vector<float>(m_output.size(), 0.0f));
        }
    } catch (const std::bad_alloc&) {
        m_converters.clear();
        return false;
    }
    return true;
}

// Zeroes the sample buffers, empties the ring while keeping its capacity, and drops any carried
// output. Open and every seek call it, so audio from before the reposition is never delivered.
void CVTXMp3File::ClearBuffers()
{
    std::fill(m_interleaved.begin(), m_interleaved.end(), 0.0f);
    for (std::vector<float>& input : m_channelInputs)
        std::fill(input.begin(), input.end(), 0.0f);
    m_ringHead = 0;
    m_ringCount = 0;
    std::fill(std::begin(m_pcmLeft), std::end(m_pcmLeft), short(0));
    std::fill(std::begin(m_pcmRight), std::end(m_pcmRight), short(0));
    m_carry.count = 0;
}

// The ring is a circular float buffer where m_ringHead is the oldest sample and m_ringCount the
// number held. For example, with capacity 8, head 2 and count 4, pushing 4 gives tail 6: two
// samples go to slots 6 and 7 and two to slots 0 and 1, leaving count 8.
void CVTXMp3File::RingPush(const float* samples, std::size_t count)
{
    const std::size_t capacity = m_ring.size();
    if (capacity == 0 || count == 0)
        return;
    if (count > capacity) {
        // Only the newest fit.
        samples += count - capacity;
        count = capacity;
    }
    const std::size_t room = capacity - m_ringCount;
    if (count > room) {
        // Full: the oldest go.
        m_ringHead = (m_ringHead + count - room) % capacity;
        m_ringCount -= count - room;
    }
    const std::size_t tail = (m_ringHead + m_ringCount) % capacity;
    const std::size_t first = std::min(count, capacity - tail);
    std::memcpy(m_ring.data() + tail, samples, first * sizeof(float));
    std::memcpy(m_ring.data(), samples + first, (count - first) * sizeof(float));
    m_ringCount += count;
}

// Copies out the oldest count samples across the wrap point in at most two copies. Callers keep
// count within m_ringCount.
void CVTXMp3File::RingPop(float* destination, std::size_t count)
{
    const std::size_t capacity = m_ring.size();
    if (count == 0 || capacity == 0)
        return;
    const std::size_t first = std::min(count, capacity - m_ringHead);
    std::memcpy(destination, m_ring.data() + m_ringHead, first * sizeof(float));
    std::memcpy(destination + first, m_ring.data(), (count - first) * sizeof(float));
    m_ringHead = (m_ringHead + count) % capacity;
    m_ringCount -= count;
}

// count is in interleaved samples, not frames. It decodes frames into the ring until the ring
// holds count samples or the stream ends, then hands out at most count. Fewer returned means the
// end of the stream, or a frame whose sample rate differs from the context's.
std::int64_t CVTXMp3File::DecodeSamples(float* destination, std::int64_t count)
{
    if (count <= 0)
        return 0;
    const std::size_t wanted = static_cast<std::size_t>(count);
    // Example: a request for 2048 samples with a smaller ring grows it to 4096, and the samples
    // already held are moved to the front in order.
    if (m_ring.size() < 2 * wanted) {
        std::vector<float> grown(2 * wanted, 0.0f);
        const std::size_t kept = m_ringCount;
        if (kept > 0)
            RingPop(grown.data(), kept);
        m_ring.swap(grown);
        m_ringHead = 0;
        m_ringCount = kept;
    }
    // A decoded frame holds at most 1152 samples per channel, so this scratch fits one frame for
    // every output channel.
    const std::size_t frameSamples = 1152 * static_cast<std::size_t>(std::max(m_outputChannels, 0));
    if (m_frameSamples.size() < frameSamples)
        m_frameSamples.assign(frameSamples, 0.0f);

    // Frames are checked against the rate and channel count the stream was opened with.
    const int contextChannels = m_lame ? lame_get_num_channels(m_lame) : 0;
    const int contextRate = m_lame ? lame_get_in_samplerate(m_lame) : 0;
    bool ended = false;
    while (m_ringCount < wanted && !ended) {
        // Tries first to decode from data the decoder already holds; 0 means it needs more bytes.
        int n = Decode(nullptr, 0, false);
        while (n == 0) {
            unsigned char bytes[kDecodeChunk];
            const std::size_t got = m_stream ? std::fread(bytes, 1, sizeof bytes, m_stream) : 0;
            // At end of input one more flush is tried; if it yields nothing, the stream has ended.
            if (got == 0) {
                n = Decode(nullptr, 0, false);
                if (n == 0)
                    ended = true;
                break;
            }
            n = Decode(bytes, got, false);
        }
        if (n < 0) {
            // A broken stream stays broken: later decodes fail at once.
            ReleaseDecoder();
            ended = true;
        }
        // Zeroed PCM keeps stale samples from reaching a later decode of this object.
        if (ended) {
            std::fill(std::begin(m_pcmLeft), std::end(m_pcmLeft), short(0));
            std::fill(std::begin(m_pcmRight), std::end(m_pcmRight), short(0));
            break;
        }
        // A frame at another sample rate is not pushed; the call returns what the ring already
        // holds.
        if (m_info.sampleRate != contextRate)
            break;
        if (m_info.channels != contextChannels)
            ended = true;  // after this frame
        // Clamped so that a frame never overruns the 1152-sample scratch.
        const int frames = std::min(n, 1152);
        const bool monoFrame = m_info.channels == 1;
        const std::size_t channels = static_cast<std::size_t>(std::max(m_outputChannels, 0));
        // The decoded frame interleaved as floats, then into the ring in at
        // most two copies.
        float* to = m_frameSamples.data();
        // Stereo frames to two channels take the direct path. Otherwise a mono frame is copied
        // into every output channel, and channels after the first take the right channel; one
        // output channel from a stereo frame keeps only the left.
        if (channels == 2 && !monoFrame) {
            for (int i = 0; i < frames; ++i) {
                to[2 * i] = static_cast<float>(m_pcmLeft[i]) * kSampleScale;
                to[2 * i + 1] = static_cast<float>(m_pcmRight[i]) * kSampleScale;
            }
        } else {
            for (int i = 0; i < frames; ++i)
                for (std::size_t c = 0; c < channels; ++c) {
                    const short s = (c == 0 || monoFrame) ? m_pcmLeft[i] : m_pcmRight[i];
                    to[static_cast<std::size_t>(i) * channels + c] = static_cast<float>(s) * kSampleScale;
                }
        }
        RingPush(to, static_cast<std::size_t>(frames) * channels);
    }
    const std::size_t take = std::min(wanted, m_ringCount);
    RingPop(destination, take);
    return static_cast<std::int64_t>(take);
}

// ---------------------------------------------------------------- read

int CVTXMp3File::Read(CVTXAudioBus<float>& bus)
{
    // Returns 1 for a wrong state, kVTXReadEnd at the end, kVTXReadNoRoom when the buffer cannot
    // hold the needed input, and kVTXReadBlock after delivering a block. With converters, a full
    // chunk of m_inputFramesNeeded frames is required. Without them, up to one block is decoded
    // and deinterleaved, capped by the remaining frames.
    if (bus.GetChannelCount() == 0 || !m_open || m_mode != 1 || m_modeVariant != 0)
        return 1;
    const std::int64_t block = std::max<std::int64_t>(m_blockSize, 0);
    const std::int64_t channels = std::max(m_outputChannels, 0);
    if (channels == 0)
        return kVTXReadEnd;
    bus.GetChannelPointers();
    std::int64_t produced = 0;

    if (!m_converters.empty()) {
        if (m_inputFramesNeeded > m_bufferFrames)
            return kVTXReadNoRoom;
        const std::int64_t needed = m_inputFramesNeeded;
        const std::int64_t samples = needed * channels;
        const std::int64_t got = DecodeSamples(m_interleaved.data(), samples);
        // A short final chunk ends the stream without being converted.
        if (got < samples)
            return kVTXReadEnd;
        const std::int64_t frames = got / channels;
        m_remaining -= frames;
        m_position += frames;

        produced = ConvertBlock(bus, m_interleaved.data(), frames, channels, m_channelInputs, m_output, m_carry,
                                m_inputFramesNeeded);
    } else {
        // Example: block 512 with 300 frames remaining requests 300 frames, or 600 samples in
        // stereo; a negative remainder requests nothing and ends.
        const std::int64_t wanted = std::max<std::int64_t>(std::min(block, m_remaining), 0);
        const std::int64_t got = DecodeSamples(m_interleaved.data(), wanted * channels);
        if (got == 0)
            return kVTXReadEnd;
        const std::int64_t frames = got / channels;
        m_remaining -= frames;
        m_position += frames;
        Deinterleave(bus, m_interleaved.data(), frames, channels);
        produced = frames;
    }

    FinishBlock(bus, produced);
    return kVTXReadBlock;
}

// ----------------------------------------------------- close and rewind

int CVTXMp3File::Close()
{
    // Writes tags before closing and always returns 0. If the config path changed while open, the
    // file is moved there without replacing an existing file, and on success the new path is
    // remembered.
    WriteTags();
    const bool hadStream = m_stream != nullptr;
    CloseStream();
    m_open = false;
    if (!hadStream || !m_config || m_openedPath.empty() || m_openedPath == "-" || m_openedPath == m_config->path)
        return 0;
    std::string movedTo;
    if (MoveWithoutReplacing(m_openedPath, m_config->path, movedTo) == 0)
        m_openedPath = m_config->path;
    return 0;
}

int CVTXMp3File::Rewind()
{
    // Close clears m_open, so Open reparses the file and rebuilds the buffers from scratch; the
    // position and remaining count are then reset to the start.
    Close();
    Open(m_mode, m_modeVariant, false);
    m_position = 0;
    m_remaining = GetSampleCount();
    // Open has just asked the converters what the first block needs.
    return 0;
}

int CVTXMp3File::Delete()
{
    // The stream is closed before the base class deletes the file.
    CloseStream();
    m_open = false;
    return CVTXAudioFile::Delete();
}

// Recomputes the duration in double from the context's count, whereas FillTrackInfo divides in
// float.
void CVTXMp3File::RefreshDuration()
{
    if (!m_config || !m_lame)
        return;
    const int rate = lame_get_in_samplerate(m_lame);
    if (rate != 0)
        m_config->duration = static_cast<double>(GetSampleCount()) / rate;
}

// A new size rebuilds every buffer through PrepareResamplers, dropping carried output. On failure
// m_blockSize still holds the new value.
int CVTXMp3File::SetBlockSize(std::int64_t frames)
{
    if (!m_open)
        return 1;
    if (frames != m_blockSize) {
        m_blockSize = frames;
        if (!PrepareResamplers(false))
            return 1;
    }
    return 0;
}

// ---------------------------------------------------------------- seek

bool CVTXMp3File::XingSeekPoint(float seconds, std::int64_t& point) const
{
    if (!(m_xing.flags & 4) || !(m_xing.flags & 2) || m_xing.frames == 0 || m_info.frameSize <= 0 ||
        m_info.sampleRate <= 0)
        return false;
    const float total =
        static_cast<float>(m_xing.frames) * static_cast<float>(m_info.frameSize) / static_cast<float>(m_info.sampleRate);
    float percent = seconds / (total / 100.0f);
    percent = std::min(std::max(percent, 0.0f), 100.0f);
    // Clamping to 99 keeps a+1 inside the table; at 99 the upper bound is 256, the end of the
    // file.
    const int a = std::min(static_cast<int>(percent), 99);
    const float fa = m_xing.toc[a];
    const float fb = a >= 99 ? 256.0f : static_cast<float>(m_xing.toc[a + 1]);
    point = TruncateToInt64(((percent - static_cast<float>(a)) * (fb - fa) + fa) / 256.0f *
                            static_cast<float>(m_xing.bytes));
    return true;
}

// Splits the duration into entries+1 equal spans and sums entry sizes until the accumulated time
// passes t, then subtracts part of the last entry. That part is proportional to the overshoot,
// rounded to whole frames. Example: 100 s with 9 entries gives 10-s spans, and t = 25 sums three
// entries to reach 30. With framesPerEntry 4, (0.5 + 0.125) × 4 = 2.5 truncates to 2, so the point
// is that sum minus half the last entry.
bool CVTXMp3File::VbriSeekPoint(float seconds, std::int64_t& point) const
{
    const VbriTable& v = m_vbri;
    if (v.entries.empty() || v.framesPerEntry <= 0 || m_info.frameSize <= 0 || m_info.sampleRate <= 0)
        return false;
    const float total =
        static_cast<float>(v.frames) * static_cast<float>(m_info.frameSize) / static_cast<float>(m_info.sampleRate);
    if (!(total > 0.0f))
        return false;
    const float t = std::min(std::max(seconds, 0.0f), total);
    const float perEntry = total / static_cast<float>(v.entries.size() + 1);
    float accumulated = 0.0f;
    std::int64_t sum = 0;
    std::int64_t last = 0;
    for (std::size_t i = 0; i < v.entries.size() && accumulated <= t; ++i) {
        last = v.entries[i];
        sum += last;
        accumulated += perEntry;
    }
    const float fpe = static_cast<float>(v.framesPerEntry);
    const float fraction = ((accumulated - t) / perEntry + 1.0f / (2.0f * fpe)) * fpe;
    const std::int64_t whole = TruncateToInt64(fraction);
    point = sum - TruncateToInt64(static_cast<float>(last) * static_cast<float>(whole) / fpe);
    return true;
}

// Clears the buffers and sets the position to rate × seconds, whatever byte offset is reached. A
// VBRI table is tried first. A Xing table is used only when the config's sample count is at most
// 10% above its frames × frameSize. Otherwise the offset is kbit/s × seconds × 125 bytes from the
// first frame: 128 kbit/s for 10 s is 160,000 bytes. Returns the new position in seconds.
double CVTXMp3File::SeekTo(float seconds)
{
    ClearBuffers();
    const int rate = m_lame ? lame_get_in_samplerate(m_lame) : 0;
    // A time before the start means the start.
    if (!(seconds >= 0.0f))
        seconds = 0.0f;
    const std::int64_t target = TruncateToInt64(static_cast<float>(rate) * seconds);
    const std::uint32_t count = GetSampleCount();
    std::int64_t point = 0;

    const double xingSamples = double(m_xing.frames) * double(std::max(m_info.frameSize, 0));
    if (m_seekTableKind == kSeekTableVbri && VbriSeekPoint(seconds, point)) {
        // If the VBRI position cannot be set, the position is reported as the start.
        m_position = SetStreamPosition(point) ? target : 0;
    } else if (m_seekTableKind == kSeekTableXing && !(double(m_config->samples) > xingSamples * 1.1) &&
               XingSeekPoint(seconds, point)) {
        SetStreamPosition(point);
        m_position = target;
    } else {
        const double offset = static_cast<double>(m_config->bitRate) * seconds * 0.125 * 1000.0;
        SetStreamPosition(m_firstFramePosition + TruncateToInt64(offset));
        m_position = target;
    }
    // Can go negative when seeking past the end, which makes the next direct Read end at once.
    m_remaining = static_cast<std::int64_t>(count) - m_position;
    return rate > 0 ? static_cast<double>(m_position) / rate : 0.0;
}

// Moves the stream to end of file and marks every sample as played.
void CVTXMp3File::SeekToEnd()
{
    if (m_stream)
        fseeko(m_stream, 0, SEEK_END);
    m_position = GetSampleCount();
    ClearBuffers();
    m_remaining = 0;
}

void CVTXMp3File::SeekToStart()
{
    // Rewinds to byte 0, not to the first frame, and leaves the decoder as it is.
    SetStreamPosition(0);
    m_remaining = GetSampleCount();
    ClearBuffers();
    m_position = 0;
}

// Remaining frames over the input rate; 0 without a context or rate.
double CVTXMp3File::GetRemainingTime()
{
    const int rate = m_lame ? lame_get_in_samplerate(m_lame) : 0;
    return rate > 0 ? static_cast<double>(m_remaining) / rate : 0.0;
}

// Played frames over the input rate; 0 without a context or rate.
double CVTXMp3File::GetPositionTime()
{
    const int rate = m_lame ? lame_get_in_samplerate(m_lame) : 0;
    return rate > 0 ? static_cast<double>(m_position) / rate : 0.0;
}

}  // namespace Veltrix
