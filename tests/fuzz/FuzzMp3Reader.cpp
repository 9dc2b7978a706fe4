// The MP3 reader on arbitrary file contents: opened, read block by block to
// its end or a limit, sought and read again.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "FuzzSeeds.h"
#include "FuzzSupport.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "VTXAudioBus.h"
#include "VTXMp3File.h"

using namespace Veltrix;

std::vector<std::string> GeneratedSeeds() { return {}; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!WriteFuzzFile(FuzzScratchFile(".mp3"), data, size))
        return 0;
    auto track = boost::make_shared<CVTXAudioTrackCfg>();
    track->path = FuzzScratchFile(".mp3");
    CVTXMp3File reader(track, 48000.0, 256);
    if (reader.Open(1, 0, false) != 0)
        return 0;
    const int channels = track->channels > 0 && track->channels <= 8 ? static_cast<int>(track->channels) : 2;
    CVTXAudioBus<float> bus(0, reader.GetSampleRate());
    bus.SetChannels(channels, 256, 256);
    // Enough blocks to pass a few frames, not so many that a long file stalls the run.
    for (int i = 0; i < 64 && reader.Read(bus) == kVTXReadBlock; ++i) {
    }
    reader.SeekTo(size > 0 ? static_cast<float>(data[size - 1]) / 100.0f : 0.0f);
    for (int i = 0; i < 8 && reader.Read(bus) == kVTXReadBlock; ++i) {
    }
    reader.SeekToEnd();
    reader.Read(bus);
    reader.Rewind();
    reader.Read(bus);
    reader.Close();
    return 0;
}
