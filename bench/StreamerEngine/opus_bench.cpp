// Ogg Opus encoding cost of the streaming engine's settings (4 channels,
// 48000 Hz, 20 ms frames, 256 kbit/s hard CBR, VOIP) as multiples of real
// time, beside opusenc and ffmpeg's libopus on the same 16-bit input when they
// are installed. Each writes its stream to a file; sizes are shown too.
// Usage: opus_bench [seconds of audio, default 600] [folder, default a temporary one]
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "VTXOpusEncoder.h"

using namespace Veltrix;
namespace {

// Generates one block of 16-bit noise, writes it as a WAV file, then times three encoders on the
// same samples. The first is the engine's encoder, fed 512-frame float blocks. The other two are
// opusenc and ffmpeg, each run through the shell only when a command lookup finds it. Each timed
// run writes its stream into the folder, and Report derives the real-time multiple, size and
// bitrate from the time and the resulting file. The noise and WAV must exist before any encoder
// runs, and a folder the program created itself is removed at a normal end.
constexpr int kChannels = 4;
constexpr int kRate = 48000;
constexpr int kBlock = 512;

void Report(const char* what, double audioSeconds, double wallSeconds, const std::string& path)
{
    std::error_code ec;
    // A missing or unreadable output file gives 0 kB and 0 kbit/s instead of stopping the program.
    const auto bytes = std::filesystem::file_size(path, ec);
    // Example: 600 s of audio making a 19,200,000-byte file prints 19200.0 kB and 256.0 kbit/s.
    std::printf("%-34s %8.3f s %9.1f x real time %10.1f kB %7.1f kbit/s\n", what, wallSeconds,
                audioSeconds / wallSeconds, ec ? 0.0 : bytes / 1000.0,
                ec ? 0.0 : bytes * 8.0 / 1000.0 / audioSeconds);
    std::fflush(stdout);
}

bool HaveProgram(const char* name)
{
    // `command -v` exits with 0 only when the shell finds the program, and all of its output is
    // discarded.
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Noise quantised to 16 bits, so that every encoder gets the same samples.
std::vector<short> MakeNoise(std::int64_t frames)
{
    std::vector<short> samples(static_cast<std::size_t>(frames * kChannels));
    // A fixed seed makes every run produce the same noise.
    std::uint32_t state = 987654321u;
    for (short& s : samples) {
        state = state * 1664525u + 1013904223u;
        // The top 16 bits are centred to -32768..32767, then divided by 4, giving roughly
        // -8192..8191.
        s = static_cast<short>(static_cast<std::int32_t>(state >> 16) - 32768) / 4;
    }
    return samples;
}

bool WriteWav(const std::string& path, const std::vector<short>& samples, std::int64_t frames)
{
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = kChannels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    // The file is closed even when fewer frames were written, and either failure makes the call
    // return false.
    const bool ok = sf_writef_short(file, samples.data(), frames) == frames;
    return sf_close(file) == 0 && ok;
}

// As the engine's encoder thread does: 512-frame buses in, pages to a file.
double EncodeWithEngineEncoder(const std::vector<short>& samples, std::int64_t frames, const std::string& path)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return -1;
    boost::shared_ptr<CVTXAudioBus<float>> bus(new CVTXAudioBus<float>(0, kRate));
    bus->SetChannels(kChannels, kBlock, kBlock);
    CVTXOpusEncoder encoder;
    const CVTXOpusEncoder::PageSink sink = [out](bool, const unsigned char* page, std::int32_t length) {
        std::fwrite(page, 1, static_cast<std::size_t>(length), out);
    };
    // The clock starts before Init, so the encoder's setup counts in its time.
    const Clock::time_point start = Clock::now();
    encoder.Init(kChannels, 20, 256000, kRate);
    // Only whole 512-frame blocks are encoded; main already trims frames to a multiple of 512, so
    // none are skipped.
    for (std::int64_t at = 0; at + kBlock <= frames; at += kBlock) {
        for (int c = 0; c < kChannels; ++c) {
            float* d = bus->GetChannel(static_cast<std::size_t>(c)).GetData();
            const short* in = samples.data() + at * kChannels + c;
            for (int k = 0; k < kBlock; ++k)
                d[k] = in[k * kChannels] / 32768.0f;
        }
        encoder.Encode(bus, sink);
    }
    // Drain and Flush run after the last block and inside the timed span.
    encoder.Drain();
    encoder.Flush(sink);
    std::fclose(out);
    return Seconds(start);
}

double TimeCommand(const std::string& command)
{
    const Clock::time_point start = Clock::now();
    // A nonzero exit status returns -1, which callers take as no result.
    if (std::system(command.c_str()) != 0)
        return -1;
    return Seconds(start);
}

}  // namespace

int main(int argc, char** argv)
{
    const double audioSeconds = argc > 1 ? std::atof(argv[1]) : 600.0;
    std::string folder = argc > 2 ? argv[2] : std::string();
    bool ownFolder = false;
    if (folder.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "opus-bench-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the buffer itself, so pattern becomes the real folder
        // path.
        if (!mkdtemp(pattern.data()))
            return 1;
        folder = pattern;
        ownFolder = true;
    }
    // Rounds down to whole blocks, e.g. 1 s gives 48000/512 = 93 blocks, which is 47616 frames,
    // reported as 0.992 s.
    const std::int64_t frames = static_cast<std::int64_t>(audioSeconds * kRate) / kBlock * kBlock;
    const double seconds = static_cast<double>(frames) / kRate;
    const std::vector<short> samples = MakeNoise(frames);
    const std::string wav = folder + "/noise.wav";
    if (!WriteWav(wav, samples, frames)) {
        std::fprintf(stderr, "cannot write %s\n", wav.c_str());
        return 1;
    }
    std::printf("%.0f s of 4-channel 48000 Hz noise, 20 ms frames, 256 kbit/s hard CBR, VOIP\n", seconds);
    std::fflush(stdout);

    const std::string ours = folder + "/engine.opus";
    const double oursTime = EncodeWithEngineEncoder(samples, frames, ours);
    if (oursTime < 0)
        return 1;
    Report("CVTXOpusEncoder (512-frame buses)", seconds, oursTime, ours);

    if (HaveProgram("opusenc")) {
        const std::string ref = folder + "/opusenc.opus";
        // The paths are single-quoted so that the shell passes each one as a single argument.
        const double t = TimeCommand("opusenc --quiet --hard-cbr --bitrate 256 --framesize 20 --speech '" + wav +
                                     "' '" + ref + "'");
        if (t >= 0)
            Report("opusenc --hard-cbr", seconds, t, ref);
    }
    if (HaveProgram("ffmpeg")) {
        const std::string ref = folder + "/ffmpeg.opus";
        // A 4-channel WAV reads as layout 4.0, which family 1 does not take: relabel it quad.
        const double t = TimeCommand("ffmpeg -hide_banner -loglevel error -y -i '" + wav +
                                     "' -af 'channelmap=map=0|1|2|3:channel_layout=quad' -c:a libopus -b:a 256k"
                                     " -vbr off -application voip -frame_duration 20 -mapping_family 1 '" +
                                     ref + "'");
        if (t >= 0)
            Report("ffmpeg libopus -vbr off", seconds, t, ref);
    }
    // A folder given on the command line is left in place with its files.
    if (ownFolder)
        std::filesystem::remove_all(folder);
    return 0;
}
