// Offline export speed as multiples of real time: 2-channel 48 kHz audio into
// one stereo and four mono MP3s at 128 kbit/s, beside lame encoding the same
// audio the same way; and into one W64 of 16-bit and one of 32-bit samples
// beside sox converting it to each.
//
//   exporter_bench [seconds of audio, 600] [work folder]

#include <sndfile.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "BenchFolder.h"
#include "VTXAudioExporter.h"

using namespace Veltrix;

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 512;

// Speech-like test audio: two tones with a slow swell and a little noise.
float Sample(long frame, int channel)
{
    const double t = double(frame) / kRate;
    const double swell = 0.5 + 0.5 * std::sin(2 * M_PI * 0.3 * t);
    const double tone = std::sin(2 * M_PI * (220 + 110 * channel) * t) * 0.3 + std::sin(2 * M_PI * 1375 * t) * 0.1;
    const double noise = (double(std::rand()) / RAND_MAX - 0.5) * 0.02;
    return float(swell * tone + noise);
}

// The engine offline on one job; the audio's channels repeated up to `inputs`.
// Quality index 2 is 128 kbit/s for MP3s and 32-bit samples for PCM files;
// index 0 gives 16-bit samples.
double Export(const std::vector<std::string>& paths, int channels, int inputs, long frames,
              const std::vector<std::vector<float>>& audio, int quality = 2)
{
    CVTXAudioExporter engine(kRate, kBlock);
    CVTXAudioExporterCfg& job = *engine.GetCfg();
    job.outputFilePaths = paths;
    job.channelsNumber = channels;
    job.exportQualityIndex = quality;
    job.liveMode = false;
    job.name = "__";
    engine.Prepare();
    engine.SetProcessing(kRate, kBlock);
    std::vector<float*> pointers(static_cast<std::size_t>(inputs));
    const auto start = std::chrono::steady_clock::now();
    engine.SetParameter(kExporterProcessingId, 1.0);
    for (long at = 0; at + kBlock <= frames; at += kBlock) {
        for (int c = 0; c < inputs; ++c)
            pointers[c] = const_cast<float*>(audio[c % 2].data()) + at;
        engine.Process(pointers.data(), nullptr, inputs, kBlock);
    }
    engine.SetParameter(kExporterFinishDoneId, 1.0);
    return Seconds(start);
}

// Wall time of a command; -1 when it failed or the tool is missing.
double Run(const std::string& command)
{
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return status == 0 ? Seconds(start) : -1.0;
}

void Line(const char* what, double ours, double theirs, double audio)
{
    if (theirs > 0)
        std::printf("%-28s %8.1fx real time   reference %8.1fx   ratio %.2f\n", what, audio / ours, audio / theirs,
                    theirs / ours);
    else
        std::printf("%-28s %8.1fx real time   (reference tool missing)\n", what, audio / ours);
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 600.0;
    BenchFolder folder(argc > 2 ? argv[2] : nullptr, "exporter-bench");
    if (!folder.ok() || seconds <= 0) {
        std::fprintf(stderr, "usage: exporter_bench [seconds] [work folder]\n");
        return 1;
    }
    const long frames = long(seconds * kRate) / kBlock * kBlock;
    std::vector<std::vector<float>> audio(2, std::vector<float>(static_cast<std::size_t>(frames)));
    for (int c = 0; c < 2; ++c)
        for (long f = 0; f < frames; ++f)
            audio[c][f] = Sample(f, c);
    const double length = double(frames) / kRate;

    // The same audio as files for the outside tools.
    const std::string wav = folder.file("in.wav");
    {
        SF_INFO info{};
        info.channels = 2;
        info.samplerate = kRate;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(wav.c_str(), SFM_WRITE, &info);
        if (!f)
            return 1;
        std::vector<float> frame(2);
        for (long i = 0; i < frames; ++i) {
            frame[0] = audio[0][i];
            frame[1] = audio[1][i];
            sf_writef_float(f, frame.data(), 1);
        }
        sf_close(f);
    }
    Run("sox " + wav + " " + folder.file("mono.wav") + " remix 1");

    std::printf("%.0f s of 2-channel %d Hz audio, %d-frame blocks\n", length, kRate, kBlock);
    const double stereo = Export({folder.file("s.mp3")}, 2, 2, frames, audio);
    const double lameStereo = Run("lame --silent --cbr -b 128 --nores -m s " + wav + " " + folder.file("ls.mp3"));
    Line("stereo MP3 128 kbit/s", stereo, lameStereo, length);

    const double mono = Export({folder.file("1.mp3"), folder.file("2.mp3"), folder.file("3.mp3"), folder.file("4.mp3")},
                               1, 4, frames, audio);
    double lameMono = 0;
    for (int i = 0; i < 4 && lameMono >= 0; ++i) {
        const double t = Run("lame --silent --cbr -b 128 --nores -m m " + folder.file("mono.wav") + " " +
                             folder.file("l" + std::to_string(i) + ".mp3"));
        lameMono = t < 0 ? -1 : lameMono + t;
    }
    Line("four mono MP3s 128 kbit/s", mono, lameMono, length);

    const double w64 = Export({folder.file("s16.w64")}, 2, 2, frames, audio, 0);
    const double sox = Run("sox " + wav + " -b 16 " + folder.file("sox16.w64"));
    Line("stereo W64 16 bit", w64, sox, length);
    const double w64wide = Export({folder.file("s32.w64")}, 2, 2, frames, audio, 2);
    const double soxWide = Run("sox " + wav + " -b 32 " + folder.file("sox32.w64"));
    Line("stereo W64 32 bit", w64wide, soxWide, length);
    return 0;
}
