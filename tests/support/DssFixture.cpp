/*
 * Builds a DSS file in memory and writes it in one pass: a zeroed header of headerBlocks × 512
 * bytes with the fixture's fields at fixed offsets, then the audio frames packed into 512-byte
 * blocks. Long-play audio is a 440 Hz tone run through FFmpeg's G.723.1 encoder. Standard-play
 * audio is pseudo-random bytes from a fixed seed, so the same fixture gives the same file on every
 * run.
 */
#include "DssFixture.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

namespace KalxTest {

namespace {

constexpr std::size_t kBlock = 512;
constexpr std::size_t kBlockHeader = 6;

// The tone at 8000 Hz through the G.723.1 encoder (6.3 kbit/s, 24-byte frames).
bool EncodeTone(int frames, std::vector<std::uint8_t>& out)
{
    // Returns false when the FFmpeg build has no G.723.1 encoder, which makes WriteDssFixture fail
    // for long-play fixtures.
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_G723_1);
    if (!codec)
        return false;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->sample_rate = 8000;
    c->sample_fmt = AV_SAMPLE_FMT_S16;
    c->bit_rate = 6300;
    av_channel_layout_default(&c->ch_layout, 1);
    bool ok = avcodec_open2(c, codec, nullptr) >= 0;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    for (int i = 0; ok && i < frames; ++i) {
        // Each frame is 240 samples, 30 ms at 8000 Hz. The sine phase carries on across frames
        // through i * 240 + n, so the tone has no breaks at frame edges.
        frame->nb_samples = 240;
        frame->format = AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&frame->ch_layout, 1);
        frame->sample_rate = 8000;
        ok = av_frame_get_buffer(frame, 0) >= 0;
        auto* samples = reinterpret_cast<std::int16_t*>(frame->data[0]);
        for (int n = 0; ok && n < 240; ++n)
            samples[n] = static_cast<std::int16_t>(8000.0 * std::sin(2.0 * M_PI * 440.0 * (i * 240 + n) / 8000.0));
        ok = ok && avcodec_send_frame(c, frame) >= 0;
        // Drains every packet the encoder has ready after each frame and appends its bytes
        // unchanged.
        while (ok && avcodec_receive_packet(c, packet) >= 0) {
            out.insert(out.end(), packet->data, packet->data + packet->size);
            av_packet_unref(packet);
        }
        av_frame_unref(frame);
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&c);
    return ok;
}

// Copies at most size bytes of text. Shorter text leaves the rest of the field zero, and longer
// text is cut off.
void Put(std::vector<std::uint8_t>& header, std::size_t offset, const std::string& text, std::size_t size)
{
    for (std::size_t i = 0; i < size && i < text.size(); ++i)
        header[offset + i] = static_cast<std::uint8_t>(text[i]);
}

}  // namespace

bool WriteDssFixture(const std::string& path, const sDssFixture& f)
{
    std::vector<std::uint8_t> header(static_cast<std::size_t>(f.headerBlocks) * kBlock, 0);
    // The first byte holds the header block count, and "dss" follows it.
    header[0] = static_cast<std::uint8_t>(f.headerBlocks);
    Put(header, 1, "dss", 3);
    Put(header, 0x0c, f.author, 16);
    Put(header, 0x26, f.recStarted, 12);
    Put(header, 0x32, f.recFinished, 12);
    header[0x2a4] = f.longPlay ? 2 : 0;
    Put(header, 0x31e, f.comment, 64);

    std::vector<std::uint8_t> frames;
    if (f.longPlay) {
        // Whole frames only: for 2 seconds that is 2 * 8000 / 240 = 66.67, so 66 frames.
        if (!EncodeTone(static_cast<int>(f.seconds * 8000 / 240), frames))
            return false;
    } else {
        // Frames take 42 and 40 bytes in turn; 264 samples each.
        const int count = static_cast<int>(f.seconds * 11025 / 264) & ~1;
        std::mt19937 random(7);
        frames.resize(static_cast<std::size_t>(count / 2) * 82);
        for (auto& b : frames)
            b = static_cast<std::uint8_t>(random() & 0x7f);
    }

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    const std::size_t payload = kBlock - kBlockHeader;
    // Each block is 6 zero bytes followed by up to 506 frame bytes, and the unused tail of the
    // last block stays 0xff. For example, 3362 bytes become 6 full blocks and a seventh block
    // holding 326 bytes.
    for (std::size_t at = 0; at < frames.size(); at += payload) {
        std::vector<std::uint8_t> block(kBlock, 0xff);
        std::fill_n(block.begin(), kBlockHeader, 0);
        const std::size_t n = std::min(payload, frames.size() - at);
        std::copy_n(frames.begin() + static_cast<std::ptrdiff_t>(at), n, block.begin() + kBlockHeader);
        out.write(reinterpret_cast<const char*>(block.data()), kBlock);
    }
    // The stream state after all the writes reports a failure to open or to write.
    return static_cast<bool>(out);
}

}  // namespace KalxTest
