#pragma once

// What the equaliser and the compressor share: a processor that runs one
// multichannel engine between its one input and one output bus and keeps no
// state, and a controller that publishes parameter 0 as the host's bypass
// switch. The engine gives SetFormat, SetParameter and Process.

#include <algorithm>
#include <memory>

#include <boost/shared_ptr.hpp>

#include "VTXEnginePlugin.h"

namespace Veltrix {

// Engines of stateless effects have no record for the processor's state.
struct CVTXStatelessEngine {
    boost::shared_ptr<CVTXSerializableClass> GetConfig() const { return {}; }
};

template <class TEngine>
class CVTXEffectProcessor : public CVTXEngineProcessor<TEngine> {
public:
    // The engine's format until the host's setup; eight channels.
    static constexpr double kInitialRate = 44100.0;
    static constexpr vst3::int32 kInitialBlock = 512;
    static constexpr int kChannels = 8;

    explicit CVTXEffectProcessor(const sVTXPluginLibraryInfo& library) : m_library(library)
    {
        this->SetControllerClass(library.controllerCid);
    }

    vst3::tresult initialize(vst3::FUnknown* context) override
    {
        return this->InitializeEngine(context, m_library, kInitialRate, kInitialBlock, true, true);
    }

    // No component state: accepted, nothing kept.
    vst3::tresult setState(vst3::IBStream*) override { return vst3::kResultOk; }
    vst3::tresult getState(vst3::IBStream*) override { return vst3::kResultOk; }
    // Takes no configuration.
    vst3::tresult HandleConfigMessage(const boost::shared_ptr<CVTXConfigMessage>&) override
    {
        return vst3::kResultFalse;
    }

protected:
    std::unique_ptr<TEngine> MakeEngine(double sampleRate, vst3::int32 maxSamplesPerBlock) override
    {
        return std::make_unique<TEngine>(sampleRate, maxSamplesPerBlock, kChannels);
    }
    void SetEngineFormat(double sampleRate, vst3::int32 maxSamplesPerBlock) override
    {
        this->m_engine->SetFormat(sampleRate, maxSamplesPerBlock);
    }
    void SetEngineParameter(vst3::ParamID id, vst3::ParamValue value) override
    {
        this->m_engine->SetParameter(static_cast<std::int32_t>(id), value);
    }
    // Audio only with exactly one input and one output bus; otherwise the
    // block only took its parameter changes. The engine never goes past the
    // channels both buses carry.
    bool ProcessAudio(vst3::ProcessData& data) override
    {
        if (data.numInputs != 1 || data.numOutputs != 1 || !data.inputs || !data.outputs)
            return true;
        const vst3::AudioBusBuffers& in = data.inputs[0];
        const vst3::AudioBusBuffers& out = data.outputs[0];
        const int available =
            in.channelBuffers32 && out.channelBuffers32 ? std::max(0, std::min(in.numChannels, out.numChannels)) : 0;
        this->m_engine->Process(in.channelBuffers32, out.channelBuffers32, available, data.numSamples);
        return true;
    }
    CVTXReportQueue* GetReportQueue() override { return nullptr; }

private:
    const sVTXPluginLibraryInfo& m_library;
};

class CVTXEffectController : public CVTXPluginController {
public:
    using CVTXPluginController::CVTXPluginController;

    // Parameter 0 is also the host's bypass switch.
    vst3::tresult getParameterInfo(vst3::int32 paramIndex, vst3::ParameterInfo& info) override
    {
        const vst3::tresult result = CVTXPluginController::getParameterInfo(paramIndex, info);
        if (result == vst3::kResultOk && info.id == 0)
            info.flags |= vst3::ParameterInfo::kIsBypass;
        return result;
    }
};

}  // namespace Veltrix
