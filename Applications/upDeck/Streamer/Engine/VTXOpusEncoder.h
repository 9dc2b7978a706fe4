#pragma once

// Multichannel float audio to Ogg Opus pages, through libopusenc's pull
// interface: whole frames of interleaved samples go in, finished pages come
// out and are handed to the caller's page sink.

#include <cstdint>
#include <functional>
#include <memory>

#include <boost/shared_ptr.hpp>

#include "VTXAudioBus.h"

struct OggOpusEnc;
struct OggOpusComments;

namespace Veltrix {

class CVTXOpusEncoder {
public:
    // (ok flag, page bytes, page length); the bytes are valid during the call.
    using PageSink = std::function<void(bool ok, const unsigned char* page, std::int32_t length)>;

    CVTXOpusEncoder() = default;
    CVTXOpusEncoder(const CVTXOpusEncoder&) = delete;
    CVTXOpusEncoder& operator=(const CVTXOpusEncoder&) = delete;
    ~CVTXOpusEncoder() { Release(); }

    // Starts a new stream for input at `sampleRate` (libopusenc resamples what
    // is not 48000 Hz): mapping family 1, VOIP, hard constant bit rate. A
    // frame duration other than 5, 10, 20, 40 or 60 ms becomes 20 ms. 0 on
    // success, 1 when the library refuses (the encoder is then absent).
    int Init(std::uint16_t channels, std::uint16_t frameMs, std::int32_t bitRate, std::int32_t sampleRate);

    // Appends the bus's valid frames, channel by channel (missing channels as
    // silence); each complete frame is encoded and the pages that are ready go
    // to the sink. Samples of an incomplete frame wait for the next call.
    void Encode(const boost::shared_ptr<CVTXAudioBus<float>>& bus, const PageSink& sink);
    // Drops waiting samples and encodes 2 s of near-silence, flushing pages.
    void EncodeSilence(const PageSink& sink);
    // Hands every page that can be completed now to the sink.
    void Flush(const PageSink& sink);
    // Ends the stream once it has delivered a page; a Flush then takes the
    // last pages. The next Encode or EncodeSilence starts a new stream.
    void Drain();
    void Release();

    bool HasEncoder() const { return m_encoder != nullptr; }
    std::uint32_t GetFrameSize() const { return m_frameSize; }
    std::uint16_t GetChannelCount() const { return m_channelCount; }
    std::int32_t GetSampleRate() const { return m_sampleRate; }

private:
    bool CreateEncoder();
    void DestroyEncoder();
    bool ReadyForFrames();
    void WriteFrame();
    void TakePages(bool flush, const PageSink& sink, bool* any = nullptr);

    std::uint32_t m_frameSize = 0;
    std::uint16_t m_channelCount = 0;
    std::uint32_t m_fill = 0;
    bool m_started = false;
    bool m_outputSeen = false;
    bool m_drained = false;
    std::uint32_t m_bufferSize = 0;
    std::unique_ptr<float[]> m_buffer;
    OggOpusComments* m_comments = nullptr;
    OggOpusEnc* m_encoder = nullptr;
    std::int32_t m_sampleRate = 0;
    std::int32_t m_bitRate = 0;
};

}  // namespace Veltrix
