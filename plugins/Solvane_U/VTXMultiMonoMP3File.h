#pragma once

#include <vector>

#include "VTXAudioFile.h"
#include "VTXMp3File.h"

namespace Veltrix {

// A track recorded as one mono MP3 file per channel ("MultiMonoFiles"), read as
// one file of up to eight channels: channel i is the file at index i.
class CVTXMultiMonoMP3File : public CVTXAudioFile {
public:
    static constexpr std::size_t kMostChannels = 8;

    CVTXMultiMonoMP3File(boost::shared_ptr<CVTXAudioTrackCfg> config, double engineSampleRate,
                         std::int64_t blockSize);
    ~CVTXMultiMonoMP3File() override;

    int Open(int mode, int modeVariant, bool infoOnly) override;
    int Close() override;
    int Rewind() override;
    int Delete() override { return 3; }
    // 8 without a target channel, an open set or a reader; 7 once every
    // channel has ended (ended channels give silence), else 6.
    int Read(CVTXAudioBus<float>& bus) override;
    int Write(CVTXAudioBus<float>&) override { return 3; }
    void RefreshDuration() override;
    int SetBlockSize(std::int64_t frames) override;
    double SeekTo(float seconds) override;
    void SeekToEnd() override;
    void SeekToStart() override;
    double GetRemainingTime() override;
    double GetPositionTime() override;

    const std::vector<boost::shared_ptr<CVTXMp3File>>& GetReaders() const { return m_readers; }
    const std::vector<boost::shared_ptr<CVTXAudioBus<float>>>& GetChannelBuses() const { return m_buses; }

private:
    std::vector<boost::shared_ptr<CVTXMp3File>> m_readers;
    std::vector<boost::shared_ptr<CVTXAudioBus<float>>> m_buses;
    bool m_ended[kMostChannels] = {};
};

}  // namespace Veltrix
