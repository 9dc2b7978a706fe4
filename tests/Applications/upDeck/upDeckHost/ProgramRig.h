/*
 * Builds a test fixture around one CVTXProgram. The constructor prepares an application
 * configuration with a fixed sample rate, buffer size and named outputs, and gives it to the
 * engine side. It then creates the plug-in host and the program on the engine's controller. Tests
 * add chain contents and chain configurations to the current program record, and Build passes that
 * record to Initialize and ApplyConfig. After that a test fills the input bus, runs blocks and
 * reads the output bus.
 */
#pragma once

// An engine side with an application configuration, the plug-in host and the
// current program, a GUI side, and helpers that build a program record and run
// blocks through CVTXProgram::Process with the engine's own input and output
// buses.

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ControllerHarness.h"
#include "VTXApplicationCfg.h"
#include "VTXAudioBus.h"
#include "VTXAudioDeviceCfg.h"
#include "VTXChainCfg.h"
#include "Engine/VTXChainContent.h"
#include "Engine/VTXChains.h"
#include "VTXConfigAddress.h"
#include "Engine/VTXProgram.h"
#include "VTXProgramCfg.h"
#include "PluginHosting/VTXVSTHost.h"

namespace Veltrix {
namespace programtest {

inline const char kProgramModule[] = "<dict><key>Current Program</key></dict>";
inline const char kChainsModule[] = "<dict><key>Program</key><dict><key>Chain Configs</key></dict></dict>";

struct ProgramRig {
    TwoSides sides;
    // After the constructor the engine side holds this same object, and Record edits it in place.
    boost::shared_ptr<CVTXApplicationCfg> app{new CVTXApplicationCfg()};
    std::unique_ptr<CVTXVSTHost> host;
    std::unique_ptr<CVTXProgram> program;
    // Both buses run at 48000 Hz to match the sample rate set in the constructor, where they also
    // get their channel and frame counts.
    CVTXAudioBus<float> input{0, 48000.0};
    CVTXAudioBus<float> output{1, 48000.0};

    // Defaults give 16-frame blocks, 8 inputs and 2 outputs. The configuration is finished and
    // handed to the engine side before the host and the program are created on its controller.
    // Automatic plug-in scanning is switched off before the host is initialised.
    explicit ProgramRig(VTXLong frames = 16, VTXLong inputs = 8, VTXLong outputs = 2)
    {
        app->setDefaults();
        app->Preferences().VSTHost().autoVSTScanEnabled = false;
        CVTXAudioPropertiesCfg& props = *app->Preferences().ASIOHost().properties();
        props.sampleRate = 48000.0;
        props.bufferSize = frames;
        // Cleared first so the keys are exactly 0 to outputs - 1, named Out 1, Out 2 and so on.
        props.outputChannels.clear();
        for (VTXLong c = 0; c < outputs; ++c)
            props.outputChannels[c] = "Out " + std::to_string(c + 1);
        sides.engine.config = app;
        host.reset(new CVTXVSTHost(Controller(), CVTXVSTHost::kAddress, kEngineConnection));
        host->Initialize(app->Preferences().vstHost);
        program.reset(new CVTXProgram(Controller(), kProgramModule, kEngineConnection));
        input.SetChannels(inputs, frames, frames);
        output.SetChannels(outputs, frames, frames);
    }
    // Releases the program and then the host in the destructor body, while app and sides still
    // exist.
    ~ProgramRig()
    {
        program.reset();
        host.reset();
    }

    boost::shared_ptr<IVTXController> Controller() { return sides.engine.GetController(); }
    CVTXProgramCfg& Record() { return app->Preferences().CurrentProgram(); }
    // The same record as Record, as the serializable pointer that Build hands to the program.
    CVTXSerializablePtr RecordPtr() { return app->Preferences().currentProgram; }
    CVTXChains& Chains() { return *program->GetChains(); }

    // A chain content whose effects are named in order; a cross-point's first
    // parameter (its target chain) is stored with the effect.
    void AddContent(VTXLong id, const std::vector<std::pair<std::string, double>>& effects = {})
    {
        boost::shared_ptr<CVTXChainContentCfg> content(new CVTXChainContentCfg());
        content->setDefaults();
        VTXLong index = 0;
        for (const auto& e : effects) {
            boost::shared_ptr<CVTXEffectModuleCfg> effect(new CVTXEffectModuleCfg());
            effect->setDefaults();
            effect->name = e.first;
            boost::shared_ptr<CVTXAudioParameterCfg> target(new CVTXAudioParameterCfg());
            target->value = e.second;
            effect->parameters.push_back(target);
            // Effects are keyed by position from 0, in the order given.
            content->effectModules[index++] = effect;
        }
        // Replaces any content already stored under this id.
        Record().ChainContents().contents[id] = content;
    }

    // Stores the chain under id, replacing any earlier one. Returns the stored object, kept alive
    // by the record's shared pointer, so a test can set more fields before Build.
    CVTXChainCfg& AddChain(VTXLong id, const std::string& type, VTXLong content, std::vector<VTXLong> inSetup,
                           std::vector<VTXLong> outSetup, std::vector<float> inLevels, std::vector<float> outLevels)
    {
        boost::shared_ptr<CVTXChainCfg> chain(new CVTXChainCfg());
        chain->setDefaults();
        chain->chainType = type;
        chain->contentID = content;
        chain->inputChannelsSetup = std::move(inSetup);
        chain->outputChannelsSetup = std::move(outSetup);
        chain->inputLevels = std::move(inLevels);
        chain->outputLevels = std::move(outLevels);
        Record().ChainConfigs().chains[id] = chain;
        return *chain;
    }

    // Initialize and then ApplyConfig on the same record; only Initialize's result is returned.
    int Build()
    {
        const int result = program->Initialize(RecordPtr());
        program->ApplyConfig(RecordPtr());
        return result;
    }

    // Engine input channel c carries (c + 1) / 10 in every frame.
    void FillInputs()
    {
        // For example, channel 0 gets 0.1 and channel 2 gets 0.3.
        for (size_t c = 0; c < input.GetChannelCount(); ++c) {
            float* d = input.GetChannel(c).GetData();
            for (VTXLong k = 0; k < input.GetFrames(); ++k)
                d[k] = static_cast<float>(c + 1) / 10.0f;
        }
    }

    void RunBlock() { program->Process(input, output); }

    float Out(size_t channel, VTXLong frame = 0) const { return output.GetChannel(channel).GetData()[frame]; }
    // True when every frame lies within an absolute 1e-6 of value.
    bool OutputConstant(size_t channel, float value) const
    {
        const float* d = output.GetChannel(channel).GetData();
        for (VTXLong k = 0; k < output.GetFrames(); ++k)
            if (std::abs(d[k] - value) > 1e-6f)
                return false;
        return true;
    }
};

}  // namespace programtest
}  // namespace Veltrix
