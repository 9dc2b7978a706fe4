/*
 * Presents a set of single-channel MP3 files as one multi-channel reader. The constructor gives
 * each listed file its own MP3 reader and a one-channel bus one block long. Open opens every
 * reader and copies the first one's format into the shared track settings, with one channel per
 * file. Read fills each file's bus and copies it into the matching channel of the caller's bus.
 * Seeks, rewinds and block-size changes go to every reader in turn; position follows the first
 * file, while duration and remaining time follow the longest.
 */
#include "VTXMultiMonoMP3File.h"

#include <algorithm>

namespace Veltrix {

CVTXMultiMonoMP3File::CVTXMultiMonoMP3File(boost::shared_ptr<CVTXAudioTrackCfg> config, double engineSampleRate,
                                           std::int64_t blockSize)
    : CVTXAudioFile(std::move(config), engineSampleRate, blockSize)
{
    if (!m_config)
        return;
    // A negative block size gives buses of zero frames.
    const VTXLong frames = static_cast<VTXLong>(std::max<std::int64_t>(blockSize, 0));
    for (const std::string& file : m_config->multiMonoFiles) {
        boost::shared_ptr<CVTXAudioTrackCfg> track(new CVTXAudioTrackCfg());
        track->path = file;
        m_readers.push_back(boost::shared_ptr<CVTXMp3File>(new CVTXMp3File(track, engineSampleRate, blockSize)));
        boost::shared_ptr<CVTXAudioBus<float>> bus(new CVTXAudioBus<float>(0, engineSampleRate));
        bus->SetChannels(1, frames, frames);
        m_buses.push_back(bus);
    }
}

CVTXMultiMonoMP3File::~CVTXMultiMonoMP3File()
{
    m_open = false;
    m_buses.clear();
    m_readers.clear();
}

int CVTXMultiMonoMP3File::Open(int mode, int modeVariant, bool infoOnly)
{
    if (m_open)
        return 0;
    if (m_readers.empty())
        return 1;
    for (const auto& reader : m_readers)
        if (reader->Open(mode, modeVariant, infoOnly) != 0)
            return 1;
    // Sample rate, sample count, depth and format are taken from the first file only; the other
    // files are not compared with it.
    const CVTXAudioTrackCfg& first = *m_readers.front()->GetConfig();
    CVTXAudioTrackCfg& cfg = *m_config;
    cfg.sampleRate = first.sampleRate;
    cfg.samples = first.samples;
    cfg.bitDepth = first.bitDepth;
    cfg.fileSize = first.fileSize;
    cfg.isPathValid = first.isPathValid;
    // Sets the shared duration to the longest file's, so it is the longest one that bounds
    // playback.
    RefreshDuration();
    cfg.subFormat = first.subFormat;
    cfg.bitRate = first.bitRate;
    cfg.format = first.format;
    cfg.channels = static_cast<VTXLong>(m_readers.size());
    // Clears the end flags so that a set which is opened again does not start out as ended.
    std::fill(std::begin(m_ended), std::end(m_ended), false);
    m_open = true;
    return 0;
}

int CVTXMultiMonoMP3File::Close()
{
    for (const auto& reader : m_readers)
        reader->Close();
    m_open = false;
    return 0;
}

int CVTXMultiMonoMP3File::Rewind()
{
    for (const auto& reader : m_readers)
        reader->Rewind();
    return 0;
}

int CVTXMultiMonoMP3File::Read(CVTXAudioBus<float>& bus)
{
    // With no channels to fill, a closed set or no files, nothing is read.
    if (bus.GetChannelCount() == 0 || !m_open || m_readers.empty())
        return kVTXReadNoRoom;
    // Only the first n channels are served, bounded by the number of files, the caller's channels
    // and kMostChannels.
    const std::size_t n = std::min({m_readers.size(), bus.GetChannelCount(), kMostChannels});
    for (std::size_t i = 0; i < n; ++i)
        m_ended[i] = m_readers[i]->Read(*m_buses[i]) == kVTXReadEnd;

    VTXLong frames = 0;
    for (std::size_t i = 0; i < n; ++i) {
        CVTXAudioBuffer<float>& target = bus.GetChannel(i);
        float* dst = target.GetData();
        const VTXLong room = std::max<VTXLong>(target.GetFrames(), 0);
        const CVTXAudioBus<float>& source = *m_buses[i];
        // The frame count reported is the largest any file delivered: with 512 valid frames from
        // one file and 300 from another, every channel is marked 512.
        frames = std::max(frames, source.GetValidFrames());
        if (!dst)
            continue;
        // A file that reached its end gives silence over the whole channel.
        if (m_ended[i]) {
            std::fill(dst, dst + room, 0.0f);
        } else {
            const VTXLong count = std::min(std::max<VTXLong>(source.GetValidFrames(), 0), room);
            std::copy_n(source.GetChannel(0).GetData(), count, dst);
        }
    }
    // Every channel of the caller's bus, including any past n, gets the same count, as do the bus
    // and its channel table.
    for (std::size_t c = 0; c < bus.GetChannelCount(); ++c)
        bus.GetChannel(c).SetValidFrames(frames);
    bus.SetValidFrames(frames);
    SVTXChannelTable<float>& table = bus.GetChannelTable();
    for (std::int64_t& valid : table.validFrames)
        valid = frames;

    // Read reports a block while any file still has data, and reports the end only once every
    // served file has ended.
    for (std::size_t i = 0; i < n; ++i)
        if (!m_ended[i])
            return kVTXReadBlock;
    return kVTXReadEnd;
}

void CVTXMultiMonoMP3File::RefreshDuration()
{
    double longest = 0.0;
    for (const auto& reader : m_readers) {
        reader->RefreshDuration();
        longest = std::max(longest, reader->GetConfig()->duration);
    }
    if (m_config)
        m_config->duration = longest;
}

int CVTXMultiMonoMP3File::SetBlockSize(std::int64_t frames)
{
    if (!m_open)
        return 1;
    m_blockSize = frames;
    for (const auto& reader : m_readers)
        reader->SetBlockSize(frames);
    // Channel buses grow with the block, never shrink.
    for (const auto& bus : m_buses)
        if (bus->GetFrames() < frames)
            bus->SetChannels(1, static_cast<VTXLong>(frames), static_cast<VTXLong>(frames));
    return 0;
}

double CVTXMultiMonoMP3File::SeekTo(float seconds)
{
    double reached = 0.0;
    for (std::size_t i = 0; i < m_readers.size(); ++i) {
        // Every reader is moved, but the time reported is the one the first file reached.
        const double r = m_readers[i]->SeekTo(seconds);
        if (i == 0)
            reached = r;
    }
    return reached;
}

void CVTXMultiMonoMP3File::SeekToEnd()
{
    for (const auto& reader : m_readers)
        reader->SeekToEnd();
}

void CVTXMultiMonoMP3File::SeekToStart()
{
    for (const auto& reader : m_readers)
        reader->SeekToStart();
}

double CVTXMultiMonoMP3File::GetRemainingTime()
{
    double longest = 0.0;
    for (const auto& reader : m_readers)
        longest = std::max(longest, reader->GetRemainingTime());
    return longest;
}

double CVTXMultiMonoMP3File::GetPositionTime()
{
    return m_readers.empty() ? 0.0 : m_readers.front()->GetPositionTime();
}

}  // namespace Veltrix
