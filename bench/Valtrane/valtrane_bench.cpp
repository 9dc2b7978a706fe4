// Dictation conversion: the converter program on one generated DSS file of
// each codec, in times real time, beside "ffmpeg -i x.dss x.wav" on the same
// file (the same decoders); best of three, taken in turns.
// Usage: valtrane_bench [minutes, default 10] [folder, default a temporary one]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchFolder.h"
#include "BenchTiming.h"
#include "DssFixture.h"
#include "VTXProcessUtils.h"

using namespace Veltrix;

int main(int argc, char** argv)
{
    const double minutes = argc > 1 ? std::atof(argv[1]) : 10.0;
    BenchFolder folder(argc > 2 ? argv[2] : nullptr, "kalx-valtrane-bench");
    if (!folder.ok())
        return 1;
    for (const bool longPlay : {true, false}) {
        KalxTest::sDssFixture fixture;
        fixture.longPlay = longPlay;
        fixture.seconds = minutes * 60.0;
        const std::string dss = folder.file(longPlay ? "lp.dss" : "sp.dss");
        if (!KalxTest::WriteDssFixture(dss, fixture)) {
            std::fprintf(stderr, "cannot write %s\n", dss.c_str());
            return 1;
        }
        double ours = 1e300, theirs = 1e300;
        bool ok = true, reference = true;
        std::string output;
        for (int round = 0; round < 3; ++round) {
            int code = -1;
            auto start = Clock::now();
            ok = RunAndCapture(KALX_VALTRANE, {"convert", dss, folder.file("ours.wav"), "noDescFile"}, 600000, output,
                               &code) &&
                 code == 0 && ok;
            ours = std::min(ours, Seconds(start));
            start = Clock::now();
            reference = RunAndCapture("ffmpeg", {"-v", "quiet", "-y", "-i", dss, folder.file("theirs.wav")}, 600000,
                                      output, &code) &&
                        code == 0 && reference;
            theirs = std::min(theirs, Seconds(start));
        }
        const double audio = fixture.seconds;
        std::printf("%s %.0f s: Valtrane %.3f s (%.0fx real time)", longPlay ? "G.723.1" : "DSS SP", audio, ours,
                    audio / ours);
        if (reference)
            std::printf(", ffmpeg %.3f s (%.0fx), ratio %.2f\n", theirs, audio / theirs, ours / theirs);
        else
            std::printf(", ffmpeg not run\n");
        if (!ok)
            return 1;
    }
    return 0;
}
