#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "VTXAudioFile.h"

struct lame_global_struct;
struct hip_global_struct;

namespace Veltrix {

// Reads MPEG audio files (layers I, II and III) through LAME's decoder and
// hands them out like any other audio file: blocks of floats at the engine's
// rate, seeking by time, the file's description in the track record. It only
// reads; every writing operation answers 3.
class CVTXMp3File : public CVTXAudioFile {
public:
    enum InputKind : int {
        kInputUnknown = 0,
        kInputRaw = 1,
        kInputWav = 2,
        kInputAiff = 3,
        kInputLayer1 = 4,
        kInputLayer2 = 5,
        kInputLayer3 = 6,
        kInputMpeg = 7,  // any layer, until the first frame header fixes it
        kInputOgg = 8,
    };
    enum SeekTableKind : int { kSeekTableNone = 0, kSeekTableXing = 1, kSeekTableVbri = 2 };
    static constexpr std::uint32_t kUnknownSampleCount = 0xFFFFFFFFu;
    static constexpr std::size_t kInitialRingCapacity = 16192;

    CVTXMp3File(boost::shared_ptr<CVTXAudioTrackCfg> config, double engineSampleRate, std::int64_t blockSize);
    ~CVTXMp3File() override;

    int Open(int mode, int modeVariant, bool infoOnly) override;
    int Close() override;
    int Rewind() override;
    int Delete() override;
    int Read(CVTXAudioBus<float>& bus) override;
    int Write(CVTXAudioBus<float>&) override { return 3; }
    void RefreshDuration() override;
    int SetBlockSize(std::int64_t frames) override;
    double SeekTo(float seconds) override;
    void SeekToEnd() override;
    void SeekToStart() override;
    double GetRemainingTime() override;
    double GetPositionTime() override;
    int WriteTags() override { return 1; }
    int ReadTags() override { return 1; }

    int GetInputKind() const { return m_inputKind; }
    int GetSeekTableKind() const { return m_seekTableKind; }
    std::int64_t GetFirstFramePosition() const { return m_firstFramePosition; }
    std::uint32_t GetSampleCount() const;
    std::int64_t GetPosition() const { return m_position; }
    std::int64_t GetRemaining() const { return m_remaining; }
    std::int64_t GetInputFramesNeeded() const { return m_inputFramesNeeded; }
    std::int64_t GetBufferFrames() const { return m_bufferFrames; }
    bool IsStreamOpen() const { return m_stream != nullptr; }

private:
    struct StreamInfo {
        bool headerParsed = false;
        int channels = 0;
        int sampleRate = 0;
        int bitRate = 0;  // kbit/s
        int frameSize = 0;
        std::uint32_t sampleCount = 0;
        int totalFrames = 0;
    };
    struct XingTable {
        std::uint32_t flags = 0;
        std::uint32_t frames = 0;
        std::uint32_t bytes = 0;
        std::uint32_t quality = 0;
        unsigned char toc[100] = {};
        bool isXing = false;  // "Xing"; false for "Info"
    };
    struct VbriTable {
        int sampleRate = 0;
        int version = 0, delay = 0, quality = 0;
        std::uint32_t bytes = 0, frames = 0;
        int entryCount = 0, scale = 0, entrySize = 0, framesPerEntry = 0;
        std::vector<std::int64_t> entries;
    };

    void ResetDecoderState();
    bool InitDecoderContext();
    void ReleaseContext();
    void ReleaseDecoder();
    bool CreateDecoder();
    int Decode(unsigned char* bytes, std::size_t count, bool withHeaders);
    bool OpenInput(const std::string& path);
    void CloseStream();
    int ParseMpegHeaders();
    bool ReadXingHeader();
    bool ReadVbriHeader(int channels, int frameSize);
    int FillTrackInfo();
    bool PrepareResamplers(bool freeOnly);
    void ClearBuffers();
    std::int64_t DecodeSamples(float* destination, std::int64_t count);
    // Appends samples (the oldest go when the ring is full); takes `count`
    // samples (at most what it holds) out in order.
    void RingPush(const float* samples, std::size_t count);
    void RingPop(float* destination, std::size_t count);
    float XingAverageBitRate() const;
    float VbriAverageBitRate() const;
    bool XingSeekPoint(float seconds, std::int64_t& point) const;
    bool VbriSeekPoint(float seconds, std::int64_t& point) const;

    bool ReadExact(unsigned char* to, std::size_t count);
    int Skip(std::int64_t count);
    bool SetStreamPosition(std::int64_t position);
    std::int64_t StreamPosition() const;
    std::int64_t FileSize() const;

    // Decoder state.
    short m_pcmLeft[1152] = {};
    short m_pcmRight[1152] = {};
    std::vector<float> m_ring;
    std::size_t m_ringHead = 0;
    std::size_t m_ringCount = 0;
    std::vector<float> m_frameSamples;  // one decoded frame, interleaved
    std::FILE* m_stream = nullptr;
    bool m_streamIsStdin = false;
    int m_inputKind = kInputUnknown;
    StreamInfo m_info;
    hip_global_struct* m_decoder = nullptr;
    lame_global_struct* m_lame = nullptr;
    int m_outputChannels = 0;
    int m_encoderDelay = -1;
    int m_encoderPadding = -1;
    int m_firstHeaderBitRateIndex = 0;
    bool m_mpeg1 = false;
    XingTable m_xing;
    VbriTable m_vbri;
    int m_seekTableKind = kSeekTableNone;
    std::int64_t m_firstFramePosition = 0;
    std::string m_filePath;
    bool m_streamEnded = false;

    // Block state.
    std::int64_t m_inputFramesNeeded = 0;
    std::int64_t m_position = 0;
    std::int64_t m_remaining = 0;
    std::int64_t m_bufferFrames = 0;
    std::vector<std::vector<float>> m_channelInputs;
    std::vector<float> m_interleaved;
    std::vector<float> m_output;
    // Converted frames beyond one block, handed out first with the next.
    SCarry m_carry;
};

}  // namespace Veltrix
