#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "VTXAudioBus.h"
#include "VTXOverSampling.h"

namespace Veltrix {

// Results of IVTXAudioFile::Read.
enum : int {
    kVTXReadBlock = 6,       // a block was delivered
    kVTXReadEnd = 7,         // end of the file (or a short read)
    kVTXReadNoRoom = 8,      // the buffers cannot hold one block of file frames
};
// Result of Close and Rename when the wanted name was taken and the file got
// another one (written back into the record's "Path" and "File Name").
constexpr int kVTXRenamedElsewhere = 2;

// The engine's view of one audio file on disk, moved block by block between the
// file's interleaved samples and per-channel float buses.
class IVTXAudioFile {
public:
    virtual ~IVTXAudioFile() = default;

    // mode 1 read, 2 write, 3 read and write; the variant must be 0.
    virtual int Open(int mode, int modeVariant, bool infoOnly) = 0;
    virtual int Close() = 0;
    virtual int Rewind() = 0;
    virtual int Rename(const std::string& newName) = 0;
    virtual int Delete() = 0;
    virtual int Read(CVTXAudioBus<float>& bus) = 0;
    virtual int Write(CVTXAudioBus<float>& bus) = 0;
    virtual boost::shared_ptr<CVTXAudioTrackCfg> GetConfig() = 0;
    virtual void RefreshDuration() = 0;
    virtual int MergeConfig(CVTXSerializablePtr record) = 0;
    virtual int SetSampleRate(double rate, bool writing) = 0;
    virtual int SetBlockSize(std::int64_t frames) = 0;
    virtual double GetSampleRate() = 0;
    virtual std::int64_t GetBlockSize() = 0;
    virtual double SeekTo(float seconds) = 0;
    virtual void SeekToEnd() = 0;
    virtual void SeekToStart() = 0;
    virtual double GetRemainingTime() = 0;
    virtual double GetPositionTime() = 0;
    virtual int WriteTags() = 0;
    virtual int ReadTags() = 0;
};

// What every file engine shares: the description record, the engine's rate and
// block size, the per-channel converters and the file-name operations.
class CVTXAudioFile : public IVTXAudioFile {
public:
    using ConverterPtr = boost::shared_ptr<CVTXOverSampling<float>>;

    CVTXAudioFile(boost::shared_ptr<CVTXAudioTrackCfg> config, double engineSampleRate, std::int64_t blockSize);
    CVTXAudioFile(const CVTXAudioFile&) = delete;
    CVTXAudioFile& operator=(const CVTXAudioFile&) = delete;

    int Rename(const std::string& newName) override;
    int Delete() override;
    boost::shared_ptr<CVTXAudioTrackCfg> GetConfig() override { return m_config; }
    void RefreshDuration() override {}
    int MergeConfig(CVTXSerializablePtr record) override;
    int SetSampleRate(double rate, bool writing) override;
    int SetBlockSize(std::int64_t frames) override;
    double GetSampleRate() override { return m_engineSampleRate; }
    std::int64_t GetBlockSize() override { return m_blockSize; }
    int WriteTags() override { return 3; }
    int ReadTags() override { return 3; }

    bool IsOpen() const { return m_open; }
    const std::string& GetOpenedPath() const { return m_openedPath; }

protected:
    // Moves `from` to `to` without ever replacing an existing file. When `to` is
    // taken, " (1)", " (2)", ... is added to its base name. Returns 0 when moved to
    // `to`, kVTXRenamedElsewhere when moved to another name (given in `movedTo`),
    // 1 when nothing was moved.
    static int MoveWithoutReplacing(const std::string& from, const std::string& to, std::string& movedTo);

    // Where a reader keeps the converted frames that did not fit the last block.
    struct SCarry {
        std::vector<std::vector<float>> frames;   // per channel, sized by the reader
        std::int64_t count = 0;
    };
    // One block through the converters, the same for every reader: first what
    // the last block left over, then `fed` interleaved file frames converted per
    // channel; what does not fit the block is carried to the next. `inputs`
    // (per channel) and `output` are the reader's scratch buffers. Returns the
    // frames delivered; `nextInput` gets the file frames the next block needs.
    std::int64_t ConvertBlock(CVTXAudioBus<float>& bus, const float* interleaved, std::int64_t fed,
                              std::int64_t channels, std::vector<std::vector<float>>& inputs,
                              std::vector<float>& output, SCarry& carry, std::int64_t& nextInput) const;
    // One block without converters: the file frames copied channel by channel.
    static void Deinterleave(CVTXAudioBus<float>& bus, const float* interleaved, std::int64_t frames,
                             std::int64_t channels);
    // Marks `produced` frames valid on every channel and zeroes the rest of the block.
    void FinishBlock(CVTXAudioBus<float>& bus, std::int64_t produced) const;

    int m_mode = 0;
    int m_modeVariant = 0;
    const boost::shared_ptr<CVTXAudioTrackCfg> m_config;
    double m_engineSampleRate;
    std::int64_t m_blockSize;
    std::map<std::int64_t, ConverterPtr> m_converters;
    bool m_open = false;
    std::string m_openedPath;
    bool m_writing = false;
};

// File-name pieces of a path with '/' or '\' as separators.
std::string AudioFileExtension(const std::string& path);      // after the name's last '.', may be empty

}  // namespace Veltrix
