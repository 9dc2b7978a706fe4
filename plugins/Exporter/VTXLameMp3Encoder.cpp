/*
 * Writes export audio as constant-bit-rate MP3 through libmp3lame. Open either creates a file or
 * continues an existing one. When continuing, it cuts off a trailing ID3v1 tag and writes on at
 * the end, and every open builds a fresh encoder using the current bit rate, so SetBitRate must
 * come before Open. Write scales float blocks into the encoder and appends the bytes it returns.
 * Close flushes the encoder. For a new file, the library fills in its own Info frame; for a
 * continued file, RewriteInfoFrame counts every frame and updates the first frame's tag. Delete
 * closes and then removes the path.
 */
#include "VTXLameMp3Encoder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <lame/lame.h>

#include "PlayingRecording/VTXAudioTrackCfg.h"

namespace Veltrix {

namespace {

// One process-wide code shared by every encoder; 0 lets set-up run normally.
std::atomic<int> g_forcedSetupFailure{0};

// Sorted ascending, because SetBitRate keeps the last entry that is not above the request.
constexpr int kBitRates[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256};

// LAME's tag checksum: CRC-16 with the reflected polynomial 0xA001, starting at 0.
std::uint16_t TagCrc(const unsigned char* data, std::size_t size)
{
    // Bitwise form: each byte is XORed in, then shifted out eight times. Empty input gives 0.
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

std::uint32_t ReadBE32(const unsigned char* p)
{
    // Big-endian: p[0] is the most significant byte.
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

void WriteBE32(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

struct SFrameHeader {
    int length = 0;       // bytes, header included
    int sideInfo = 0;     // bytes of side information after the header
};

// A layer III frame header; false for anything else.
bool ParseFrameHeader(const unsigned char* h, SFrameHeader& out)
{
    // Frame sync requires eleven set bits: all of byte 0 and the top three bits of byte 1.
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return false;
    const int versionBits = (h[1] >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const int layerBits = (h[1] >> 1) & 3;    // 1 layer III
    // Version bits of 1 are reserved in MPEG, so such a header is refused.
    if (versionBits == 1 || layerBits != 1)
        return false;
    static const int kRates1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int kRates2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    static const int kSampleRates[] = {44100, 48000, 32000, 0};
    // Bit-rate indices 0 (free format) and 15 map to 0 and are refused below.
    const int bitrate = (versionBits == 3 ? kRates1 : kRates2)[(h[2] >> 4) & 15];
    int sampleRate = kSampleRates[(h[2] >> 2) & 3];
    if (bitrate == 0 || sampleRate == 0)
        return false;
    // The table holds MPEG-1 rates. MPEG-2 halves them and MPEG-2.5 quarters them, so 44100
    // becomes 22050 or 11025.
    if (versionBits == 2)
        sampleRate /= 2;
    else if (versionBits == 0)
        sampleRate /= 4;
    const int padding = (h[2] >> 1) & 1;
    const bool mono = ((h[3] >> 6) & 3) == 3;
    // For example, MPEG-1 at 128 kbps and 44100 Hz gives 18432000 / 44100 = 417 bytes, or 418 with
    // padding.
    out.length = (versionBits == 3 ? 144 : 72) * bitrate * 1000 / sampleRate + padding;
    out.sideInfo = versionBits == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    // A frame must be longer than its 4-byte header so that callers can read beyond it.
    return out.length > 4;
}

}  // namespace

// A negative block size becomes 0. The scale buffers hold one block each, and the config copies
// the rate truncated to an integer.
CVTXLameMp3Encoder::CVTXLameMp3Encoder(const std::string& path, double sampleRate, std::int64_t blockSize,
                                       std::int64_t channels)
    : m_path(path),
      m_sampleRate(sampleRate),
      m_blockSize(std::max<std::int64_t>(blockSize, 0)),
      m_channels(channels),
      m_left(static_cast<std::size_t>(m_blockSize)),
      m_right(static_cast<std::size_t>(m_blockSize)),
      m_config(new CVTXAudioTrackCfg())
{
    m_config->path = path;
    m_config->sampleRate = static_cast<VTXLong>(sampleRate);
    m_config->channels = channels;
}

CVTXLameMp3Encoder::~CVTXLameMp3Encoder()
{
    // Closing here still flushes the encoder and writes the Info frame of a file left open.
    Close();
}

void CVTXLameMp3Encoder::ForceSetupFailure(int code)
{
    g_forcedSetupFailure = code;
}

bool CVTXLameMp3Encoder::IsMpeg1Rate(int rate) { return rate == 32000 || rate == 44100 || rate == 48000; }

int CVTXLameMp3Encoder::OutputSampleRate(double inputRate)
{
    // Fractional rates are truncated, so 44100.7 is treated as 44100.
    const int rate = static_cast<int>(static_cast<unsigned>(inputRate));
    // MPEG-1 from 32 kHz to 48 kHz; below, the same rate in MPEG-2 or 2.5,
    // whose frames carry it; above, the highest MPEG-1 rate of its family.
    if (rate > 48000)
        return rate % 11025 == 0 ? 44100 : 48000;
    // Only exact matches count; 44000 falls through to 0.
    for (int mpeg : {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000})
        if (rate == mpeg)
            return rate;
    return 0;  // no MPEG rate: the library's nearest
}

void CVTXLameMp3Encoder::SetBitRate(int kbps)
{
    // Starting at the lowest entry means a request of 20 gives 32. A request of 100 gives 96.
    int chosen = kBitRates[0];
    for (int rate : kBitRates)
        if (rate <= kbps)
            chosen = rate;
    m_bitRate = chosen;
}

int CVTXLameMp3Encoder::Open(int mode, int modeVariant, bool)
{
    // An empty path, or a file already open, is refused with 1 and nothing changes.
    if (m_path.empty() || m_file)
        return 1;
    m_systemError = 0;
    m_written = false;
    m_appending = false;
    // A new file is started for mode 2 with variant 0, and also when the path is missing or empty,
    // since there is nothing to continue.
    bool fresh = mode == 2 && modeVariant == 0;
    struct stat st {};
    if (!fresh && (::stat(m_path.c_str(), &st) != 0 || st.st_size == 0))
        fresh = true;
    if (fresh) {
        // Creates the file, or truncates it to nothing.
        m_file = std::fopen(m_path.c_str(), "wb+");
    } else {
        // Read and write, not append: the first frame is rewritten at the end.
        m_file = std::fopen(m_path.c_str(), "rb+");
        if (m_file) {
            // An ID3v1 tag closes the file: the audio continues before it.
            off_t end = st.st_size;
            unsigned char tag[3] = {0, 0, 0};
            // An ID3v1 tag is the file's last 128 bytes and begins with "TAG". It is cut off so
            // that new frames follow the old audio directly.
            if (end >= 128 && std::fseek(m_file, end - 128, SEEK_SET) == 0 && std::fread(tag, 1, 3, m_file) == 3 &&
                std::memcmp(tag, "TAG", 3) == 0) {
                end -= 128;
                if (::ftruncate(::fileno(m_file), end) != 0)
                    end += 128;
            }
            // Writing resumes at the current end of the file.
            std::fseek(m_file, 0, SEEK_END);
            // With this flag, set-up writes no second Info frame and Close rewrites the first one.
            m_appending = true;
        }
    }
    if (!m_file) {
        // The system cause of a failed fopen is kept for GetSystemError.
        m_systemError = errno;
        return 1;
    }
    return SetupEncoder(!m_appending);
}

int CVTXLameMp3Encoder::SetupEncoder(bool withInfoFrame)
{
    // Every open starts a new encoder stream and discards the previous one.
    ReleaseEncoder();
    // Only mono and stereo are encoded; any other channel count makes Open return 1.
    if (m_channels != 1 && m_channels != 2)
        return 1;
    // A forced code skips the library entirely and is handled as a set-up failure.
    int result = g_forcedSetupFailure.load();
    if (result == 0) {
        m_lame = lame_init();
        if (!m_lame) {
            result = -1;
        } else {
            lame_set_num_channels(m_lame, static_cast<int>(m_channels));
            lame_set_in_samplerate(m_lame, static_cast<int>(static_cast<unsigned>(m_sampleRate)));
            // Left to itself the library lowers the rate of low bit rates
            // (and with it the MPEG version): the engine's rate is kept.
            lame_set_out_samplerate(m_lame, OutputSampleRate(m_sampleRate));
            lame_set_mode(m_lame, m_channels == 1 ? MONO : STEREO);
            lame_set_VBR(m_lame, vbr_off);
            lame_set_brate(m_lame, m_bitRate);
            lame_set_original(m_lame, 1);
            lame_set_copyright(m_lame, 0);
            lame_set_error_protection(m_lame, 0);
            lame_set_extension(m_lame, 0);
            lame_set_emphasis(m_lame, 0);
            lame_set_strict_ISO(m_lame, 0);
            lame_set_disable_reservoir(m_lame, 1);
            // Only a new file gets a placeholder Info frame from the library; a continued file
            // keeps the one it already has.
            lame_set_bWriteVbrTag(m_lame, withInfoFrame ? 1 : 0);
            // A nonzero result from the library means the settings were rejected.
            result = lame_init_params(m_lame);
            // The three MPEG-1 rates must come out as MPEG-1 at that rate.
            if (result == 0 && IsMpeg1Rate(OutputSampleRate(m_sampleRate)) &&
                (lame_get_version(m_lame) != 1 || lame_get_out_samplerate(m_lame) != OutputSampleRate(m_sampleRate)))
                result = -2;
        }
    }
    if (result != 0) {
        std::fprintf(stderr, "Error opening encoding stream (%lu)\n", static_cast<unsigned long>(result));
        ReleaseEncoder();
        return 1;
    }
    // The size libmp3lame asks for: 1.25 × samples + 7200.
    m_output.assign(static_cast<std::size_t>(m_blockSize + m_blockSize / 4 + 7200), 0);
    return 0;
}

void CVTXLameMp3Encoder::ReleaseEncoder()
{
    if (m_lame) {
        lame_close(m_lame);
        m_lame = nullptr;
    }
    // Swapping with an empty vector frees the memory, not just the contents.
    std::vector<unsigned char>().swap(m_output);
}

bool CVTXLameMp3Encoder::WriteBytes(const unsigned char* data, std::size_t size)
{
    // The encoder often returns 0 bytes while it gathers a frame; that counts as success.
    if (size == 0)
        return true;
    // errno is cleared first, so a short write with no system cause reports 0.
    errno = 0;
    if (std::fwrite(data, 1, size, m_file) == size)
        return true;
    m_systemError = errno;
    return false;
}

int CVTXLameMp3Encoder::Write(CVTXAudioBus<float>& bus)
{
    if (!m_file || !m_lame)
        return 1;
    const VTXLong frames = bus.GetValidFrames();
    // Frames must fit the scale buffers, which are sized to the block size. The bus must also
    // carry at least as many channels as the file.
    if (frames < 0 || frames > m_blockSize || static_cast<std::int64_t>(bus.GetChannelCount()) < m_channels)
        return 1;
    const float* left = bus.GetChannel(0).GetData();
    // For mono, channel 0 is read as both sides.
    const float* right = m_channels == 2 ? bus.GetChannel(1).GetData() : left;
    if (!left || !right)
        return 1;
    for (VTXLong i = 0; i < frames; ++i) {
        // The library's float input expects 16-bit range, so 0.5 becomes 16383.5.
        m_left[static_cast<std::size_t>(i)] = left[i] * 32767.0f;
        m_right[static_cast<std::size_t>(i)] = right[i] * 32767.0f;
    }
    const int bytes = lame_encode_buffer_float(m_lame, m_left.data(), m_right.data(), static_cast<int>(frames),
                                               m_output.data(), static_cast<int>(m_output.size()));
    // A negative count is a library error, such as an output buffer that is too small.
    if (bytes < 0)
        return 1;
    if (!WriteBytes(m_output.data(), static_cast<std::size_t>(bytes)))
        return 1;
    // Marks that Close has encoder data to flush and a tag to finish.
    m_written = true;
    return 0;
}

int CVTXLameMp3Encoder::Close()
{
    // With no file open, only the encoder is released.
    if (!m_file) {
        ReleaseEncoder();
        return 0;
    }
    bool ok = true;
    // A file that was never written gets no flush data and no tag.
    if (m_lame && m_written) {
        const int bytes = lame_encode_flush(m_lame, m_output.data(), static_cast<int>(m_output.size()));
        if (bytes > 0)
            ok = WriteBytes(m_output.data(), static_cast<std::size_t>(bytes));
        if (std::fflush(m_file) != 0) {
            m_systemError = errno;
            ok = false;
        }
        // The Info frame through the open file, so no path is looked up again.
        if (ok && !m_appending)
            lame_mp3_tags_fid(m_lame, m_file);
        else if (ok)
            RewriteInfoFrame(m_file, lame_get_encoder_delay(m_lame) + lame_get_encoder_padding(m_lame));
    }
    // Only the first error's cause is kept. Close returns 0 either way, so callers read
    // GetSystemError.
    if (std::fclose(m_file) != 0 && ok)
        m_systemError = errno;
    m_file = nullptr;
    m_written = false;
    ReleaseEncoder();
    return 0;
}

bool CVTXLameMp3Encoder::IsReachable() const
{
    // With no file open there is nothing to lose, so it reports true.
    if (!m_file)
        return true;
    struct stat open {}, named {};
    if (::fstat(::fileno(m_file), &open) != 0)
        return true;
    // Compares device and inode. If the folder was removed, stat fails and this returns false; a
    // new file at the same path has a different inode.
    return ::stat(m_path.c_str(), &named) == 0 && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

int CVTXLameMp3Encoder::Delete()
{
    Close();
    // Returns 1 when removal fails, including when the file is already gone.
    return std::remove(m_path.c_str()) == 0 ? 0 : 1;
}

bool CVTXLameMp3Encoder::RewriteInfoFrame(std::FILE* file, int extraPadding)
{
    // Flushing first makes the end position, and so the size, include buffered writes.
    if (!file || std::fflush(file) != 0 || std::fseek(file, 0, SEEK_END) != 0)
        return false;
    const long end = std::ftell(file);
    if (end <= 0)
        return false;
    // The head: an ID3v2 tag and the Info frame behind it.
    unsigned char id3[10];
    std::size_t first = 0;
    if (std::fseek(file, 0, SEEK_SET) != 0)
        return false;
    if (std::fread(id3, 1, 10, file) == 10 && std::memcmp(id3, "ID3", 3) == 0) {
        // ID3v2 sizes use 7 bits per byte: bytes 00 00 02 01 give 257, so the first frame starts
        // at 267. Flag 0x10 adds a 10-byte footer.
        const std::size_t size = (std::size_t(id3[6] & 0x7F) << 21) | (std::size_t(id3[7] & 0x7F) << 14) |
                                 (std::size_t(id3[8] & 0x7F) << 7) | std::size_t(id3[9] & 0x7F);
        first = 10 + size + ((id3[5] & 0x10) ? 10 : 0);
    }
    std::vector<unsigned char> frame(4);
    SFrameHeader header;
    if (std::fseek(file, static_cast<long>(first), SEEK_SET) != 0 || std::fread(frame.data(), 1, 4, file) != 4 ||
        !ParseFrameHeader(frame.data(), header))
        return false;
    frame.resize(static_cast<std::size_t>(header.length));
    if (std::fread(frame.data() + 4, 1, frame.size() - 4, file) != frame.size() - 4)
        return false;
    // The tag follows the header and the side information; for MPEG-1 stereo it starts at 4 + 32 =
    // 36.
    const std::size_t tag = 4 + static_cast<std::size_t>(header.sideInfo);
    // The tag needs its 4-byte id and its 4-byte flags. Both "Info" and "Xing" are accepted.
    if (tag + 8 > frame.size() ||
        (std::memcmp(&frame[tag], "Info", 4) != 0 && std::memcmp(&frame[tag], "Xing", 4) != 0))
        return false;

    // Every frame after the Info frame, up to an ID3v1 tag or the first thing
    // that is not a frame; read in large pieces, hearings are long.
    std::vector<unsigned char> chunk(1 << 20);
    std::size_t at = first + frame.size();  // file position of the next frame
    std::uint32_t frames = 0;
    for (;;) {
        if (std::fseek(file, static_cast<long>(at), SEEK_SET) != 0)
            break;
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file);
        std::size_t in = 0;
        SFrameHeader next;
        // A frame counts only if it ends within the file. An ID3v1 "TAG" has no frame sync, so
        // counting stops there.
        while (in + 4 <= got && ParseFrameHeader(&chunk[in], next) && at + in + next.length <= std::size_t(end)) {
            in += static_cast<std::size_t>(next.length);
            ++frames;
        }
        at += in;
        // Another piece only when a header was cut by this one's end.
        if (got < chunk.size() || in + 4 <= got)
            break;
    }
    // This byte count includes the Info frame itself and ends after the last whole frame.
    const std::uint32_t bytes = static_cast<std::uint32_t>(at - first);

    // Each optional field is present only when its flag bit is set, and fields appear in flag
    // order: frames, bytes, table of contents, quality.
    const std::uint32_t flags = ReadBE32(&frame[tag + 4]);
    std::size_t p = tag + 8;
    if ((flags & 1) && p + 4 <= frame.size()) {
        WriteBE32(&frame[p], frames);
        p += 4;
    }
    if ((flags & 2) && p + 4 <= frame.size()) {
        WriteBE32(&frame[p], bytes);
        p += 4;
    }
    if ((flags & 4) && p + 100 <= frame.size()) {
        // Constant bit rate: byte positions grow evenly with time.
        for (int i = 0; i < 100; ++i)
            frame[p + static_cast<std::size_t>(i)] = static_cast<unsigned char>(std::min(255, i * 256 / 100));
        p += 100;
    }
    // The quality field is skipped and left unchanged.
    if (flags & 8)
        p += 4;
    // The LAME extension: music length at 28, the tag's own checksum at 34
    // over the frame's first 190 bytes.
    if (p + 36 <= frame.size() && std::memcmp(&frame[p], "LAME", 4) == 0) {
        // Encoder delay and end padding: 12 bits each at 21.
        const int delay = (frame[p + 21] << 4) | (frame[p + 22] >> 4);
        // The padding is capped at 4095 because it has only 12 bits. For example, 1000 + 1576
        // gives 2576, stored as 0xA10.
        const int padding = std::min(4095, (((frame[p + 22] & 0x0F) << 8) | frame[p + 23]) + std::max(extraPadding, 0));
        frame[p + 21] = static_cast<unsigned char>(delay >> 4);
        frame[p + 22] = static_cast<unsigned char>(((delay & 0x0F) << 4) | (padding >> 8));
        frame[p + 23] = static_cast<unsigned char>(padding);
        WriteBE32(&frame[p + 28], bytes);
        // The checksum covers everything before its own two bytes.
        const std::uint16_t crc = TagCrc(frame.data(), p + 34);
        frame[p + 34] = static_cast<unsigned char>(crc >> 8);
        frame[p + 35] = static_cast<unsigned char>(crc);
    }
    // The rewritten frame keeps its length, so the frames after it are left untouched.
    if (std::fseek(file, static_cast<long>(first), SEEK_SET) != 0 ||
        std::fwrite(frame.data(), 1, frame.size(), file) != frame.size())
        return false;
    // The result is whether the rewritten frame reached the file.
    return std::fflush(file) == 0;
}

}  // namespace Veltrix
