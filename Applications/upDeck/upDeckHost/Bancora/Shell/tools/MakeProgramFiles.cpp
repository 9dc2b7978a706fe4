// Writes the files the main program expects beside its binary: the sound
// signals "Sounds/*.wav", the function-key template "FxMappingTemplate.plist"
// (the mapping's defaults) and an empty "MicTestNoErr.txt".
//
//   kalx_make_program_files <program folder>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "VTXFXkeyMappingCfg.h"
#include "VTXDictionary.h"

namespace {

// Mono 16-bit PCM at this rate.
constexpr int kRate = 44100;

struct Tone {
    double hz;
    double seconds;
};

// Little-endian, low byte first, as WAV needs; Put32 writes its low half first.
void Put16(std::ofstream& out, std::uint16_t v) { out.put(char(v & 0xFF)).put(char(v >> 8)); }
void Put32(std::ofstream& out, std::uint32_t v)
{
    Put16(out, std::uint16_t(v & 0xFFFF));
    Put16(out, std::uint16_t(v >> 16));
}

// The tones follow one another without gaps; false when the stream failed at any point.
bool WriteWav(const std::filesystem::path& path, const std::vector<Tone>& tones)
{
    std::vector<std::int16_t> samples;
    for (const Tone& t : tones) {
        // 0.12 s gives 5292 samples; the fade ramps over 441 samples (10 ms), and 12000 keeps the
        // peak well below the 16-bit limit.
        const int n = int(t.seconds * kRate);
        for (int i = 0; i < n; ++i) {
            // Short fades at both ends keep the tones free of clicks.
            const double fade = std::min({1.0, i / 441.0, (n - i) / 441.0});
            samples.push_back(std::int16_t(12000.0 * fade * std::sin(2.0 * M_PI * t.hz * i / kRate)));
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Two bytes per mono sample; the RIFF size counts the 36 header bytes after it plus the data.
    const std::uint32_t bytes = std::uint32_t(samples.size() * 2);
    out.write("RIFF", 4);
    Put32(out, 36 + bytes);
    out.write("WAVEfmt ", 8);
    // A 16-byte fmt chunk: PCM (1), one channel, the rate, rate*2 bytes per second, block align 2,
    // 16 bits.
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, 1);
    Put32(out, kRate);
    Put32(out, kRate * 2);
    Put16(out, 2);
    Put16(out, 16);
    out.write("data", 4);
    Put32(out, bytes);
    for (std::int16_t s : samples)
        Put16(out, std::uint16_t(s));
    return bool(out);
}

}  // namespace

int main(int argc, char** argv)
{
    // Exit 2 on wrong usage, 1 when any file failed, 0 otherwise.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <program folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    // The error-code form does not throw; a failure only marks the run failed.
    std::filesystem::create_directories(folder / "Sounds", ec);
    bool ok = !ec;
    // Each call stands before && ok, so every file is still tried after a failure.
    ok = WriteWav(folder / "Sounds" / "DictOn.wav", {{660, 0.12}, {880, 0.18}}) && ok;
    ok = WriteWav(folder / "Sounds" / "DictOff.wav", {{880, 0.12}, {660, 0.18}}) && ok;
    ok = WriteWav(folder / "Sounds" / "Witness.wav", {{523, 0.2}, {659, 0.2}, {784, 0.3}}) && ok;
    ok = WriteWav(folder / "Sounds" / "Alarm.wav", {{988, 0.15}, {740, 0.15}, {988, 0.15}, {740, 0.15}}) && ok;

    Veltrix::CVTXFXkeyMappingCfg mapping;
    mapping.setDefaults();
    // SaveToFile counts as success only when it answers 0.
    ok = mapping.getDictionary()->SaveToFile((folder / Veltrix::kFXMappingTemplateFileName).string()) == 0 && ok;

    // Opening with truncation alone leaves the file empty.
    std::ofstream noErrors(folder / "MicTestNoErr.txt", std::ios::trunc);
    ok = bool(noErrors) && ok;
    return ok ? 0 : 1;
}
