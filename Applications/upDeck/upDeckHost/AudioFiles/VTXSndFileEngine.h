#pragma once

#include <cstdint>
#include <vector>

#include <sndfile.h>

#include "VTXAudioFile.h"

namespace Veltrix {

// The audio-file engine over libsndfile. All transfers are 32-bit floats;
// libsndfile converts to and from the file's own sample format.
class CVTXSndFileEngine : public CVTXAudioFile {
public:
    CVTXSndFileEngine(boost::shared_ptr<CVTXAudioTrackCfg> config, double engineSampleRate, std::int64_t blockSize);
    ~CVTXSndFileEngine() override;

    int Open(int mode, int modeVariant, bool infoOnly) override;
    int Close() override;
    int Rewind() override;
    int Delete() override;
    int Read(CVTXAudioBus<float>& bus) override;
    int Write(CVTXAudioBus<float>& bus) override;
    void RefreshDuration() override;
    int SetSampleRate(double rate, bool writing) override;
    int SetBlockSize(std::int64_t frames) override;
    double SeekTo(float seconds) override;
    void SeekToEnd() override;
    void SeekToStart() override;
    double GetRemainingTime() override;
    double GetPositionTime() override;
    int WriteTags() override { return 1; }
    int ReadTags() override { return 1; }

    // Pushes what was written so far from the system's cache to the disk, so
    // that a power cut cannot take it. 0 on success; 1 when the file is not
    // open for writing or the disk refused (the cause in GetSystemError).
    virtual int Sync();
    // Whether the path the file was opened at still leads to the open file. A
    // removed folder or a lost mount leaves the file writable but out of reach,
    // and what is written then is lost when it is closed.
    virtual bool IsReachable() const;
    // With `frames` above 0, Write gathers up to that many frames and hands
    // them to the file in one piece, with the header brought up to date right
    // after, when the gathering is full, at FlushWrites, Sync and Close. 0 (the
    // default) writes on every Write and brings the header up to date only at
    // FlushWrites, Sync and Close. 0 on success; 1 when the file is not open
    // for writing without converters or the memory is not there.
    int SetWriteGathering(std::int64_t frames);
    // With `on`, samples beyond full scale are written as full scale and a
    // NaN as silence. Off by default; files of integer samples are always
    // written so, as their samples cannot hold more.
    void SetWriteClipping(bool on) { m_clipping = on; }
    // Hands what is gathered to the file and brings its header up to date, so
    // that a reader (or a writer killed later) sees every frame written so
    // far. 0 on success; 1 when the file took less (the cause in
    // GetSystemError).
    int FlushWrites();
    // errno of the last open, write or sync that failed; 0 when that failure
    // had no cause in the system.
    int GetSystemError() const { return m_systemError; }

    void SetVBRQuality(double quality) { m_vbrQuality = quality; }
    // The file's frame count in full, gathered frames included; the record's
    // "Samples" holds only its low 32 bits.
    std::int64_t GetFrameCount() const { return m_info.frames + m_gatheredFrames; }
    // The frames handed to the file so far, without the gathered ones.
    std::int64_t GetWrittenFrames() const { return m_info.frames; }
    std::int64_t GetPosition() const { return m_position; }
    std::int64_t GetRemaining() const { return m_remaining; }
    std::int64_t GetFileFramesPerBlock() const { return m_fileFramesPerBlock; }
    std::int64_t GetBufferFrames() const { return m_bufferFrames; }

protected:
    int m_systemError = 0;

private:
    int OpenFile(int mode, int modeVariant, bool infoOnly, bool mayRecreate);
    int FormatFromRecord() const;
    void DescribeFile();
    bool PrepareConverters();
    void FreeBuffers();
    void ResetReadTail();
    void FlushWriteTail();
    void CloseSyncDescriptor();
    int WriteConverted(std::int64_t frames);
    bool ClipsWrites() const { return m_clipping || m_integerSamples; }
    template <class Sample>
    int WriteInterleaved(const Sample* samples, std::int64_t frames);
    void CountWritten(std::int64_t frames);
    void DropGathering();
    void UpdateHeader();

    SF_INFO m_info;
    SNDFILE* m_handle = nullptr;
    // A second descriptor of the file being written, for Sync and IsReachable;
    // libsndfile does not hand out its own.
    int m_syncFd = -1;
    std::vector<float> m_interleaved;
    std::vector<std::vector<float>> m_channelBuffers;
    std::vector<float> m_output;
    std::int64_t m_position = 0;
    std::int64_t m_remaining = 0;
    std::int64_t m_fileFramesPerBlock = 0;
    std::int64_t m_bufferFrames = 0;
    double m_vbrQuality = 0.5;

    // Converted frames beyond one block, kept for the next; a converter can give
    // a few more outputs than asked for.
    SCarry m_carry;
    // Zero frames still to feed the read converters after the end of the file,
    // so the filter's last outputs reach the caller.
    std::int64_t m_tailZerosLeft = 0;
    // Engine frames given to the write converters since they were prepared.
    bool m_writeFed = false;
    std::vector<const float*> m_sources;  // per file channel, for the write converters
    int m_fileChannels = 0;
    // Buffers and converters fit the current rate and block size.
    bool m_ready = false;
    // Interleaved frames gathered for one write: the file's own samples for
    // 16- and 32-bit files, floats for the others.
    std::vector<float> m_gathered;
    std::vector<short> m_gatheredShorts;
    std::vector<std::int32_t> m_gatheredInts;
    std::int64_t m_gatherFrames = 0;
    std::int64_t m_gatheredFrames = 0;
    bool m_clipping = false;
    bool m_integerSamples = false;  // of the file open for writing
    // Frames the file's header on the disk counts.
    std::int64_t m_headerFrames = 0;
};

}  // namespace Veltrix
