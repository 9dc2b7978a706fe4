/*
 * Wraps libopusenc's pull encoder for the streamer: samples from a bus are interleaved into one
 * frame buffer, each full frame is written to the encoder, and every finished Ogg page is handed
 * to the caller's sink. Init sets the rate, bit rate and channel count and builds the encoder and
 * buffer; Encode and EncodeSilence feed frames, Flush forces out pending pages, and Drain ends the
 * stream. After a drain, the next Encode or EncodeSilence starts a new stream with the same
 * settings through ReadyForFrames. The flags m_started, m_outputSeen and m_drained decide when
 * flushing and draining may run.
 */
#include "VTXOpusEncoder.h"

#include <algorithm>

#include <opus/opus_defines.h>
#include <opus/opusenc.h>

namespace Veltrix {

namespace {

constexpr int kMappingFamily = 1;

bool IsOpusFrameDuration(std::uint16_t ms) { return ms == 5 || ms == 10 || ms == 20 || ms == 40 || ms == 60; }

}  // namespace

int CVTXOpusEncoder::Init(std::uint16_t channels, std::uint16_t frameMs, std::int32_t bitRate,
                          std::int32_t sampleRate)
{
    // Returns 1 when the encoder cannot be built; the old encoder is already destroyed and the
    // buffer is left as it was, so ReadyForFrames then refuses frames.
    DestroyEncoder();
    m_started = false;
    m_outputSeen = false;
    m_drained = false;
    m_sampleRate = sampleRate;
    m_bitRate = bitRate;
    const std::uint16_t oldChannels = m_channelCount;
    m_channelCount = channels;
    if (!CreateEncoder())
        return 1;

    if (!IsOpusFrameDuration(frameMs))
        frameMs = 20;
    // Any other duration falls back to 20 ms; for example, 20 ms at 48000 Hz gives 960 frames, and
    // with 4 channels a 3840-float buffer.
    m_frameSize = static_cast<std::uint32_t>(static_cast<std::uint64_t>(frameMs) * sampleRate / 1000);

    const std::uint32_t bufferSize = channels * m_frameSize;
    // When the size is unchanged and the channel count is the same, m_fill is kept, so a partial
    // frame carries over into the new stream.
    if (bufferSize != m_bufferSize || !m_buffer) {
        m_buffer.reset(new float[bufferSize]());
        m_bufferSize = bufferSize;
        m_fill = 0;
    } else if (oldChannels != channels) {
        // Same room, other interleaving: waiting samples would land on the wrong channels.
        m_fill = 0;
    }
    return 0;
}

bool CVTXOpusEncoder::CreateEncoder()
{
    m_comments = ope_comments_create();
    if (!m_comments)
        return false;
    int error = OPE_OK;
    // Mapping family 1 lets one Opus stream carry more than two channels.
    m_encoder = ope_encoder_create_pull(m_comments, m_sampleRate, m_channelCount, kMappingFamily, &error);
    if (!m_encoder || error != OPE_OK) {
        DestroyEncoder();
        return false;
    }
    ope_encoder_ctl(m_encoder, OPUS_SET_APPLICATION(OPUS_APPLICATION_VOIP));
    ope_encoder_ctl(m_encoder, OPUS_SET_VBR(0));
    ope_encoder_ctl(m_encoder, OPUS_SET_BITRATE(m_bitRate));
    return true;
}

void CVTXOpusEncoder::DestroyEncoder()
{
    if (m_encoder) {
        ope_encoder_destroy(m_encoder);
        m_encoder = nullptr;
    }
    if (m_comments) {
        ope_comments_destroy(m_comments);
        m_comments = nullptr;
    }
}

bool CVTXOpusEncoder::ReadyForFrames()
{
    if (!m_encoder || !m_buffer || m_frameSize == 0)
        return false;
    if (!m_drained)
        return true;
    // libopusenc cannot take samples after a drain (it crashes): a new stream
    // with the same settings follows the ended one.
    DestroyEncoder();
    m_started = false;
    m_outputSeen = false;
    m_drained = false;
    m_fill = 0;
    return CreateEncoder();
}

void CVTXOpusEncoder::WriteFrame()
{
    ope_encoder_write_float(m_encoder, m_buffer.get(), static_cast<int>(m_frameSize));
    m_started = true;
}

void CVTXOpusEncoder::TakePages(bool flush, const PageSink& sink, bool* any)
{
    unsigned char* page = nullptr;
    opus_int32 length = 0;
    // A flush makes libopusenc emit a page even when it is not full; the page memory stays
    // libopusenc's, so the sink must use or copy it before the next call.
    while (ope_encoder_get_page(m_encoder, &page, &length, flush ? 1 : 0)) {
        sink(true, page, length);
        m_outputSeen = true;
        if (any)
            *any = true;
    }
}

void CVTXOpusEncoder::Encode(const boost::shared_ptr<CVTXAudioBus<float>>& bus, const PageSink& sink)
{
    if (!sink || !bus || !ReadyForFrames())
        return;
    const std::uint32_t channels = m_channelCount;
    const std::int64_t frames = std::max<std::int64_t>(0, std::min(bus->GetValidFrames(), bus->GetFrames()));
    const std::size_t busChannels = bus->GetChannelCount();

    std::int64_t position = 0;
    while (position < frames) {
        // Room counted in frames; m_fill is always a multiple of channels, for example (3840 −
        // 1000) / 4 = 710 frames.
        const std::uint32_t room = (m_bufferSize - m_fill) / channels;
        const std::uint32_t count = static_cast<std::uint32_t>(std::min<std::int64_t>(room, frames - position));
        float* out = m_buffer.get() + m_fill;
        for (std::uint32_t c = 0; c < channels; ++c) {
            const float* in = nullptr;
            std::int64_t available = 0;
            if (c < busChannels) {
                const CVTXAudioBuffer<float>& channel = bus->GetChannel(c);
                in = channel.GetData();
                available = in ? channel.GetFrames() : 0;
            }
            for (std::uint32_t k = 0; k < count; ++k)
                out[k * channels + c] = position + k < available ? in[position + k] : 0.0f;
        }
        m_fill += count * channels;
        position += count;
        // Only whole frames are encoded; a remainder waits in the buffer for the next bus.
        if (m_fill >= m_bufferSize) {
            WriteFrame();
            TakePages(false, sink);
            m_fill = 0;
        }
    }
}

void CVTXOpusEncoder::EncodeSilence(const PageSink& sink)
{
    if (!sink || !ReadyForFrames())
        return;
    // Not exactly zero, so that the encoder keeps sending real packets.
    static const float kPattern[3] = {1e-8f, -2e-8f, 3e-8f};
    // Any partial frame waiting in the buffer is dropped.
    m_fill = 0;
    for (std::uint32_t i = 0; i < m_bufferSize; ++i)
        m_buffer[i] = kPattern[i % 3];

    // Two seconds of the input rate (96000 frames at 48000 Hz).
    const std::uint64_t target = 2ull * static_cast<std::uint64_t>(m_sampleRate);
    std::uint64_t count = 0;
    for (;;) {
        if (ope_encoder_write_float(m_encoder, m_buffer.get(), static_cast<int>(m_frameSize)) != OPE_OK)
            return;
        m_started = true;
        count += m_frameSize;
        bool any = false;
        TakePages(true, sink, &any);
        // Keeps writing until at least the target is reached and a page has come out; a failed
        // write ends the silence early.
        if (any && count >= target)
            break;
    }
}

void CVTXOpusEncoder::Flush(const PageSink& sink)
{
    // Before the first frame there is nothing to flush.
    if (!sink || !m_encoder || !m_started)
        return;
    TakePages(true, sink);
}

void CVTXOpusEncoder::Drain()
{
    // Drains at most once, and only after a page has been emitted.
    if (!m_encoder || !m_started || !m_outputSeen || m_drained)
        return;
    ope_encoder_drain(m_encoder);
    m_drained = true;
}

void CVTXOpusEncoder::Release()
{
    DestroyEncoder();
    // With the buffer gone, ReadyForFrames refuses all frames until Init runs again.
    m_buffer.reset();
    m_bufferSize = 0;
    m_fill = 0;
    m_started = false;
    m_outputSeen = false;
    m_drained = false;
}

}  // namespace Veltrix
