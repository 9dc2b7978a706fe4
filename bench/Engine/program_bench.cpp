// Cost of one block through the current program as a fraction of the block's
// real-time period, and the heap allocations the processing thread makes per
// block (there must be none). The program: 8 engine inputs at 48000 Hz in
// blocks of 512 frames; two input chains of four channels, each with a
// cross-point into a group chain, whose cross-point feeds an output chain on
// the two engine outputs. A block is what the driver's callback does: drain the
// engine's parameter changes, then run the program. Every tenth block a fader
// moves on the GUI side; between blocks the GUI side takes the level reports.
// Usage: program_bench [blocks, default 20000]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "EngineBenchRig.h"
#include "VTXApplicationCfg.h"
#include "VTXAudioBus.h"
#include "VTXAudioDeviceCfg.h"
#include "VTXChainCfg.h"
#include "VTXConfigAddress.h"
#include "VTXEventTypes.h"
#include "VTXHostController.h"
#include "Engine/VTXProgram.h"
#include "VTXProgramCfg.h"
#include "PluginHosting/VTXVSTHost.h"
#include "AllocationCounter.h"

using namespace Veltrix;
using namespace Veltrix::benchrig;

namespace {

constexpr int kFrames = 512;
constexpr double kRate = 48000.0;
constexpr int kInputs = 8;
constexpr int kOutputs = 2;
constexpr double kPi = 3.14159265358979323846;

}  // namespace

int main(int argc, char** argv)
{
    const int blocks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;

    Side gui(kGUIConnection, kGUIController);
    Side engine(kEngineConnection, kEngineController);
    gui.AddConnection(&engine);
    engine.AddConnection(&gui);

    boost::shared_ptr<CVTXApplicationCfg> app(new CVTXApplicationCfg());
    app->setDefaults();
    app->Preferences().VSTHost().autoVSTScanEnabled = false;
    CVTXAudioPropertiesCfg& props = *app->Preferences().ASIOHost().properties();
    props.sampleRate = kRate;
    props.bufferSize = kFrames;
    props.outputChannels = {{0, "Out 1"}, {1, "Out 2"}};
    engine.config = app;

    CVTXProgramCfg& record = app->Preferences().CurrentProgram();
    AddContent(record, 0, MakeCrossPointName(4, 2), 2.0);
    AddContent(record, 1, MakeCrossPointName(4, 2), 2.0);
    AddContent(record, 2, MakeCrossPointName(2, 2), 3.0);
    AddContent(record, 3, std::string(), 0.0);
    AddChain(record, 0, "Input", 0, {0, 1, 2, 3}, {0, 1}, {1.0f, 1.0f, 1.0f, 1.0f}, {});
    AddChain(record, 1, "Input", 1, {4, 5, 6, 7}, {0, 1}, {1.0f, 1.0f, 1.0f, 1.0f}, {});
    AddChain(record, 2, "Group", 2, {0, 1}, {0, 1}, {1.0f, 1.0f}, {});
    AddChain(record, 3, "Output", 3, {0, 1}, {0, 1}, {}, {1.0f, 1.0f});

    auto host = std::make_unique<CVTXVSTHost>(engine.GetController(), CVTXVSTHost::kAddress, kEngineConnection);
    host->Initialize(app->Preferences().vstHost);
    auto program = std::make_unique<CVTXProgram>(engine.GetController(), "<dict><key>Current Program</key></dict>",
                                                 kEngineConnection);
    if (program->Initialize(app->Preferences().currentProgram) != 0) {
        std::fprintf(stderr, "program not built\n");
        return 1;
    }
    program->ApplyConfig(app->Preferences().currentProgram);
    engine.GetController()->ProcessQueues();  // the processing thread sees the new modules

    CVTXAudioBus<float> input(0, kRate);
    CVTXAudioBus<float> output(1, kRate);
    input.SetChannels(kInputs, kFrames, kFrames);
    output.SetChannels(kOutputs, kFrames, kFrames);
    for (int c = 0; c < kInputs; ++c)
        for (int k = 0; k < kFrames; ++k)
            input.GetChannel(static_cast<size_t>(c)).GetData()[k] =
                static_cast<float>(0.1 * std::sin(2.0 * kPi * 100.0 * (c + 1) * k / kRate));

    std::vector<double> nanoseconds;
    nanoseconds.reserve(static_cast<size_t>(blocks));
    long allocations = 0;
    long worstBlock = 0;
    const std::string fader = MakeChainConfigAddress(0);
    std::thread audio([&] {
        auto engineController = engine.GetController();
        auto guiController = gui.GetController();
        for (int b = 0; b < blocks; ++b) {
            if (b % 10 == 0) {
                sParameterChange move(fader, kGUIConnection, "bench", 35 + (b / 10) % 4, 0.5 + 0.5 * ((b / 40) % 2));
                move.noLocalQueue = true;
                guiController->SendParameterChange(move);
            }
            benchalloc::t_allocations = 0;
            benchalloc::t_counting = true;
            const auto start = std::chrono::steady_clock::now();
            engineController->ProcessQueues();
            program->Process(input, output);
            const auto end = std::chrono::steady_clock::now();
            benchalloc::t_counting = false;
            allocations += benchalloc::t_allocations;
            worstBlock = std::max(worstBlock, benchalloc::t_allocations);
            nanoseconds.push_back(std::chrono::duration<double, std::nano>(end - start).count());
            guiController->ProcessQueues();  // the GUI's share: the level reports
        }
    });
    audio.join();

    const double period = 1e9 * kFrames / kRate;
    const double median = Percentile(nanoseconds, 0.5);
    const double p99 = Percentile(nanoseconds, 0.99);
    const double worst = Percentile(nanoseconds, 1.0);
    std::printf("one block: %d frames at %.0f Hz, %d inputs, 4 chains (2 input, 1 group, 1 output) with cross-points\n",
                kFrames, kRate, kInputs);
    std::printf("real-time period          %10.0f ns\n", period);
    std::printf("median                    %10.0f ns  %7.4f %% of the period\n", median, 100.0 * median / period);
    std::printf("99th percentile           %10.0f ns  %7.4f %% of the period\n", p99, 100.0 * p99 / period);
    std::printf("worst                     %10.0f ns  %7.4f %% of the period\n", worst, 100.0 * worst / period);
    std::printf("heap allocations          %10.3f per block (%ld in %d blocks, at most %ld in one)\n",
                static_cast<double>(allocations) / blocks, allocations, blocks, worstBlock);
    std::printf("output sample             %10.6f %10.6f\n", output.GetChannel(0).GetData()[100],
                output.GetChannel(1).GetData()[100]);

    program.reset();
    host.reset();
    return allocations == 0 ? 0 : 2;
}
