// The dictation decoding layer on FFmpeg's "dss" demuxer and its DSS SP and
// G.723.1 decoders; the WAV file is written with libsndfile. FFmpeg decodes
// neither DS2 nor encrypted files: the header check refuses the former, and a
// file the demuxer cannot read is refused as it opens.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <vector>

#include "DSSConfigs.h"
#include "DictationConversion.h"
#include "DictationDecoder.h"

namespace Veltrix {

namespace {

// What the file header says, as far as this layer knows its layout.
constexpr std::size_t kBlockSize = 512;
// Each timestamp is kTimeSize digits, so the start stamp ends where the end stamp begins: 0x26 +
// 12 = 0x32.
constexpr std::size_t kStartTimeOffset = 0x26;
constexpr std::size_t kEndTimeOffset = 0x32;
constexpr std::size_t kTimeSize = 12;

struct sDssHeader {
    int version = 0;  // header blocks
    // Both stay empty when the header holds no valid time there.
    std::string recStarted;
    std::string recFinished;
};

// "yyMMddhhmmss" (years from 2000) as calendar text; empty when it is not one.
std::string HeaderTime(const std::string& header, std::size_t offset)
{
    // A header too short to hold the twelve digits gives no time.
    if (header.size() < offset + kTimeSize)
        return std::string();
    int fields[6];
    for (int i = 0; i < 6; ++i) {
        const char hi = header[offset + 2 * i], lo = header[offset + 2 * i + 1];
        if (hi < '0' || hi > '9' || lo < '0' || lo > '9')
            return std::string();
        // Each field is two ASCII digits: '0' and '7' give 7.
        fields[i] = (hi - '0') * 10 + (lo - '0');
    }
    // Only ranges are checked: day 31 passes for any month, and two-digit years cover 2000 to
    // 2099.
    if (fields[1] < 1 || fields[1] > 12 || fields[2] < 1 || fields[2] > 31 || fields[3] > 23 || fields[4] > 59 ||
        fields[5] > 59)
        return std::string();
    return FormatDateTime(2000 + fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]);
}

// A DSS file starts with its header size in blocks (2 or 3) and "dss"; a DS2
// file with "ds2", which this layer cannot decode.
bool ReadDssHeader(const std::string& path, sDssHeader& header)
{
    std::ifstream in(path, std::ios::binary);
    // Up to three blocks are read; gcount trims the buffer when the file is shorter.
    std::string bytes(3 * kBlockSize, '\0');
    in.read(&bytes[0], static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    // The first byte is the block count itself, not a digit, followed by "dss"; a "ds2" file fails
    // here.
    if (bytes.size() < 4 || (bytes[0] != 2 && bytes[0] != 3) || bytes.compare(1, 3, "dss") != 0)
        return false;
    header.version = bytes[0];
    // The whole header must be present: a count of 3 needs at least 1536 bytes.
    if (bytes.size() < header.version * kBlockSize)
        return false;
    header.recStarted = HeaderTime(bytes, kStartTimeOffset);
    header.recFinished = HeaderTime(bytes, kEndTimeOffset);
    return true;
}

std::string Trimmed(const char* text)
{
    // A null text gives an empty string; trailing blanks and NUL characters are removed.
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    return s;
}

std::string LocalTimeText(const QDateTime& time)
{
    // An invalid time, as birthTime gives where the file system keeps none, becomes an empty
    // string.
    if (!time.isValid())
        return std::string();
    const QDateTime local = time.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    return FormatDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

struct FormatCloser {
    // FFmpeg's free functions take the pointer's address, so each deleter passes its own copy.
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;

void Complain(const std::string& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::fflush(stderr);
}

// The demuxer on a file whose header has been checked.
FormatPtr OpenDss(const std::string& path)
{
    // The dss demuxer is named, so FFmpeg does no format probing.
    const AVInputFormat* dss = av_find_input_format("dss");
    AVFormatContext* raw = nullptr;
    if (!dss || avformat_open_input(&raw, path.c_str(), dss, nullptr) < 0)
        return FormatPtr();
    FormatPtr format(raw);
    // Exactly one audio stream with a positive rate: Describe and Decode read streams[0] and its
    // rate without further checks.
    if (format->nb_streams != 1 || format->streams[0]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO ||
        format->streams[0]->codecpar->sample_rate <= 0)
        return FormatPtr();
    return format;
}

// A temporary WAV file beside the target that replaces it only when complete,
// so a failed conversion leaves an earlier import as it was.
class CWavWriter {
public:
    ~CWavWriter()
    {
        // A writer destroyed before Commit closes the file and removes the temporary, leaving the
        // target untouched.
        if (m_file)
            sf_close(m_file);
        if (!m_temporary.empty())
            ::unlink(m_temporary.c_str());
    }

    bool Open(const std::string& target, int rate)
    {
        m_target = target;
        std::string pattern = target + ".XXXXXX";
        // mkstemp fills the X's with unique characters and creates the file, for example
        // "rec.wav.a1B2c3" beside "rec.wav", so the later rename stays within one folder.
        const int fd = ::mkstemp(&pattern[0]);
        if (fd < 0)
            return false;
        m_temporary = pattern;
        SF_INFO info {};
        info.samplerate = rate;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        // SF_TRUE hands the descriptor to libsndfile, which closes it with the file; the WAV is
        // always mono 16-bit PCM at the stream's rate.
        m_file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
        return m_file != nullptr;
    }

    bool Write(const short* samples, sf_count_t count) { return sf_writef_short(m_file, samples, count) == count; }

    bool Commit()
    {
        // sf_close completes the WAV before it is moved into place.
        const bool closed = sf_close(m_file) == 0;
        m_file = nullptr;
        ::chmod(m_temporary.c_str(), 0644);
        // rename replaces an existing target in one step.
        if (!closed || std::rename(m_temporary.c_str(), m_target.c_str()) != 0)
            return false;
        m_temporary.clear();
        return true;
    }

private:
    SNDFILE* m_file = nullptr;
    std::string m_target;
    std::string m_temporary;
};

class CFFmpegDictationFile : public IVTXDictationFile {
public:
    CFFmpegDictationFile(std::string path, sDssHeader header, FormatPtr format)
        : m_path(std::move(path)), m_header(std::move(header)), m_format(std::move(format))
    {
    }

    // DescribeDictation accepts kVendorUnknown, so no file opened here is refused for its vendor.
    DictationVendor Vendor() override { return kVendorUnknown; }

    void Describe(CVTXDSSFileDescConfig& d) override
    {
        const QFileInfo info(QString::fromStdString(m_path));
        d.fileName = info.fileName().toStdString();
        const AVCodecParameters* codec = m_format->streams[0]->codecpar;
        d.numChannels = codec->ch_layout.nb_channels;
        d.sampleRate = codec->sample_rate;
        d.bitsPerSample = 16;
        const long long duration = CountDuration();
        if (duration >= 0 && codec->sample_rate > 0)
            d.duration = static_cast<VTXLong>(duration * 1000 / codec->sample_rate);
        d.authorID = Trimmed(Metadata("author"));
        d.notes = Trimmed(Metadata("comment"));
        d.recStartedDateTime = m_header.recStarted;
        d.recFinishedDateTime = m_header.recFinished;
        // WriteDictationDescription takes the session date and time from createdDateTime, so a
        // missing birth time leaves them unset.
        d.createdDateTime = LocalTimeText(info.birthTime());
        d.lastAccDateTime = LocalTimeText(info.lastRead());
        d.lastWrtDateTime = LocalTimeText(info.lastModified());
    }

    // The password is ignored; Begin is followed by exactly one of End and FileError.
    void Convert(const std::string& target, const std::string&, IVTXConversionSink& sink) override
    {
        sink.Begin();
        if (!Decode(target, sink))
            sink.FileError(kDictationFailed);
        else
            sink.End();
    }

private:
    const char* Metadata(const char* key) const
    {
        const AVDictionaryEntry* entry = av_dict_get(m_format->metadata, key, nullptr, 0);
        return entry ? entry->value : nullptr;
    }

    // Reading stops at the end of the file or at the first frame that cannot
    // be read; only the latter within the last block counts as the end (its
    // unused rest).
    static int ReadPacket(AVFormatContext* format, AVPacket* packet, bool& atEnd)
    {
        const int result = av_read_frame(format, packet);
        if (result >= 0)
            return result;
        const long long position = avio_tell(format->pb);
        const long long size = avio_size(format->pb);
        // Without a known size only AVERROR_EOF counts; with size 10240, a failure at position
        // 9800 is past 9728 and counts as the end.
        atEnd = result == AVERROR_EOF || (size > 0 && position >= size - static_cast<long long>(kBlockSize));
        return result;
    }

    // Samples of the whole file, from the frames alone; -1 when unknown.
    long long CountDuration()
    {
        // A demuxer of its own, so m_format is not read.
        const FormatPtr format = OpenDss(m_path);
        if (!format)
            return -1;
        std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
        long long total = 0;
        bool atEnd = false;
        // A read failure anywhere ends the count with what was summed so far; atEnd is not
        // consulted.
        while (ReadPacket(format.get(), packet.get(), atEnd) >= 0) {
            total += packet->duration;
            av_packet_unref(packet.get());
        }
        return total;
    }

    bool Decode(const std::string& target, IVTXConversionSink& sink)
    {
        if (target.empty()) {
            Complain("No target file given");
            return false;
        }
        const AVCodecParameters* parameters = m_format->streams[0]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        // No decoder for the codec gives a null context and the error below.
        std::unique_ptr<AVCodecContext, CodecCloser> context(codec ? avcodec_alloc_context3(codec) : nullptr);
        if (!context || avcodec_parameters_to_context(context.get(), parameters) < 0 ||
            avcodec_open2(context.get(), codec, nullptr) < 0) {
            Complain("The decoder of " + m_path + " cannot be opened");
            return false;
        }
        // The writer is opened before decoding; every failing return after this lets its
        // destructor drop the temporary.
        CWavWriter wav;
        if (!wav.Open(target, parameters->sample_rate)) {
            Complain("Cannot write " + target);
            return false;
        }
        // The demuxer cannot seek back to the first frame: a pass of its own.
        const FormatPtr format = OpenDss(m_path);
        if (!format)
            return false;
        std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
        std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
        // Progress is the byte position against the file size: at byte 5120 of 10240 the sink gets
        // 50.
        const long long size = avio_size(format->pb);
        std::vector<short> samples;
        long long written = 0;
        int lastPercent = -1;
        // drain takes every frame the decoder has ready and writes it; EAGAIN (more input needed)
        // and AVERROR_EOF (fully flushed) both end it as a success.
        auto drain = [&]() {
            for (;;) {
                const int r = avcodec_receive_frame(context.get(), frame.get());
                if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                    return true;
                if (r < 0 || !ToSamples(*frame, samples) ||
                    !wav.Write(samples.data(), static_cast<sf_count_t>(samples.size())))
                    return false;
                written += static_cast<long long>(samples.size());
            }
        };
        bool atEnd = false;
        while (ReadPacket(format.get(), packet.get(), atEnd) >= 0) {
            const int sent = avcodec_send_packet(context.get(), packet.get());
            // The packet is unreferenced right after sending and reused for the next read.
            av_packet_unref(packet.get());
            if (sent < 0 || !drain()) {
                Complain("Cannot decode " + m_path);
                return false;
            }
            if (size > 0) {
                const int percent = static_cast<int>(avio_tell(format->pb) * 100 / size);
                // Each percentage is sent once, and values above 100 are held back.
                if (percent != lastPercent && percent <= 100) {
                    lastPercent = percent;
                    sink.Progress(static_cast<std::uint32_t>(percent));
                }
            }
        }
        // A read failure that ReadPacket did not take for the end fails the conversion.
        if (!atEnd) {
            Complain("Cannot read " + m_path + " to its end");
            return false;
        }
        // A null packet starts the flush; the last drain collects the frames the decoder still
        // holds.
        avcodec_send_packet(context.get(), nullptr);
        // Zero samples fail too, so an empty WAV never replaces the target.
        if (!drain() || written == 0) {
            Complain("No audio decoded from " + m_path);
            return false;
        }
        if (lastPercent != 100)
            sink.Progress(100);
        if (!wav.Commit()) {
            Complain("Cannot write " + target);
            return false;
        }
        return true;
    }

    // The frame as mono 16-bit samples.
    static bool ToSamples(const AVFrame& frame, std::vector<short>& samples)
    {
        // Only data[0] is read, the first channel of a planar frame.
        samples.resize(static_cast<std::size_t>(frame.nb_samples));
        switch (frame.format) {
        case AV_SAMPLE_FMT_S16:
        case AV_SAMPLE_FMT_S16P:
            std::copy_n(reinterpret_cast<const short*>(frame.data[0]), frame.nb_samples, samples.begin());
            return true;
        case AV_SAMPLE_FMT_FLT:
        case AV_SAMPLE_FMT_FLTP: {
            const float* in = reinterpret_cast<const float*>(frame.data[0]);
            for (int i = 0; i < frame.nb_samples; ++i) {
                // Floats are scaled by 32767, clamped to the 16-bit range and truncated: 0.5 gives
                // 16383, 1.5 is clamped to 32767.
                const float v = in[i] * 32767.0f;
                samples[static_cast<std::size_t>(i)] =
                    static_cast<short>(v > 32767.0f ? 32767.0f : (v < -32768.0f ? -32768.0f : v));
            }
            return true;
        }
        default:
            return false;
        }
    }

    std::string m_path;
    sDssHeader m_header;
    FormatPtr m_format;
};

class CFFmpegDictationDecoder : public IVTXDictationDecoder {
public:
    std::unique_ptr<IVTXDictationFile> Open(const std::string& path) override
    {
        sDssHeader header;
        // The header check runs first, so DS2 and foreign files never reach the demuxer.
        if (!ReadDssHeader(path, header))
            return nullptr;
        FormatPtr format = OpenDss(path);
        if (!format)
            return nullptr;
        // The demuxer is kept by the file for Describe's stream parameters and metadata and for
        // Decode's codec set-up.
        return std::unique_ptr<IVTXDictationFile>(new CFFmpegDictationFile(path, header, std::move(format)));
    }
};

std::mutex g_factoryMutex;
DictationDecoderFactory g_factory;

}  // namespace

std::unique_ptr<IVTXDictationDecoder> CreateFFmpegDictationDecoder()
{
    // The library's own messages would only repeat ours.
    av_log_set_level(AV_LOG_QUIET);
    // Null when this FFmpeg build has no dss demuxer.
    if (!av_find_input_format("dss"))
        return nullptr;
    return std::unique_ptr<IVTXDictationDecoder>(new CFFmpegDictationDecoder());
}

std::unique_ptr<IVTXDictationDecoder> CreateDictationDecoder()
{
    DictationDecoderFactory factory;
    {
        std::lock_guard<std::mutex> lock(g_factoryMutex);
        // The factory is copied under the lock and called outside it, so the lock is not held
        // while it runs.
        factory = g_factory;
    }
    return factory ? factory() : CreateFFmpegDictationDecoder();
}

void SetDictationDecoderFactory(DictationDecoderFactory factory)
{
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    g_factory = std::move(factory);
}

}  // namespace Veltrix
