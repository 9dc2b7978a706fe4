#pragma once

// What the equaliser and the compressor share: a processor that runs one
// multichannel engine between its one input and one output bus and keeps its
// bypass switch as its state, and a controller that publishes parameter 0 as
// the host's bypass switch and takes it from the component's state. The
// engine gives SetFormat, SetParameter and Process.

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "VTXAttribute.h"
#include "VTXDictionary.h"
#include "VTXEnginePlugin.h"
#include "VTXTypes.h"

namespace Veltrix {

// The effects' component state: parameter 0, the bypass switch, as 0 or 1.
class CVTXEffectStateCfg : public CVTXRecord<CVTXEffectStateCfg> {
public:
    CVTXEffectStateCfg()
    {
        resetToUnset();
        declareAttributes();
    }
    CVTXEffectStateCfg(const CVTXEffectStateCfg&) = delete;
    CVTXEffectStateCfg& operator=(const CVTXEffectStateCfg& o)
    {
        bypass = o.bypass;
        return *this;
    }
    void mergeMembers(const CVTXEffectStateCfg& o)
    {
        if (!IsUnset(o.bypass))
            bypass = o.bypass;
    }
    void resetToUnset() override { bypass = kVTXUnsetLong; }
    void declareAttributes() override { m_dictionary->AddAttribute(new CVTXAttribute<VTXLong>("Bypass", &bypass)); }
    void setDefaults() override { bypass = 0; }

    VTXLong bypass;
};

constexpr vst3::ParamID kEffectBypassId = 0;

// Both halves take a saved switch only as 0 or 1.
inline bool ValidBypass(const CVTXEffectStateCfg& state) { return state.bypass == 0 || state.bypass == 1; }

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

    // The bypass switch as one-line plist text.
    vst3::tresult getState(vst3::IBStream* state) override
    {
        if (!state)
            return vst3::kResultFalse;
        CVTXEffectStateCfg record;
        record.bypass = m_bypass.load() ? 1 : 0;
        std::string text;
        if (record.getDictionary()->SaveToString(text) != 0)
            return vst3::kResultFalse;
        return state->write(text.data(), static_cast<vst3::int32>(text.size()), nullptr);
    }
    // A text that does not read is refused and changes nothing; an empty one
    // changes nothing. The engine takes the switch with the next block.
    vst3::tresult setState(vst3::IBStream* state) override
    {
        if (!state)
            return vst3::kResultFalse;
        const std::string text = VTXReadStreamText(state);
        if (text.empty())
            return vst3::kResultOk;
        CVTXEffectStateCfg record;
        record.setDefaults();
        if (record.getDictionary()->LoadFromOutsideString(text) != 0 || !ValidBypass(record))
            return vst3::kResultFalse;
        m_bypass.store(record.bypass == 1);
        m_pendingBypass.store(record.bypass == 1 ? 1 : 0);
        return vst3::kResultOk;
    }
    bool IsBypassed() const { return m_bypass.load(); }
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
        if (id == kEffectBypassId) {
            m_bypass.store(value >= 0.5);
            m_pendingBypass.store(-1);
        }
        this->m_engine->SetParameter(static_cast<std::int32_t>(id), value);
    }
    // Audio only with exactly one input and one output bus; otherwise the
    // block only took its parameter changes. The engine never goes past the
    // channels both buses carry.
    bool ProcessAudio(vst3::ProcessData& data) override
    {
        const int pending = m_pendingBypass.exchange(-1);
        if (pending >= 0)
            this->m_engine->SetParameter(static_cast<std::int32_t>(kEffectBypassId), pending);
        if (data.numInputs != 1 || data.numOutputs != 1 || !data.inputs || !data.outputs)
            return true;
        const vst3::AudioBusBuffers& in = data.inputs[0];
        const vst3::AudioBusBuffers& out = data.outputs[0];
        const int available =
            in.channelBuffers32 && out.channelBuffers32 ? std::max(0, std::min(in.numChannels, out.numChannels)) : 0;
        this->m_engine->Process(in.channelBuffers32, out.channelBuffers32, available, data.numSamples);
        // The engine writes (or, bypassed, copies through) the channels both
        // buses carry, up to its own eight; the rest are silenced.
        this->m_outputChannelsWritten = std::min(available, kChannels);
        return true;
    }
    CVTXReportQueue* GetReportQueue() override { return nullptr; }

private:
    const sVTXPluginLibraryInfo& m_library;
    // The switch as the processor last took it, for getState.
    std::atomic<bool> m_bypass{false};
    // A switch from setState for the engine, on the audio thread; -1: none.
    std::atomic<int> m_pendingBypass{-1};
};

class CVTXEffectController : public CVTXPluginController {
public:
    using CVTXPluginController::CVTXPluginController;

    // Parameter 0 is also the host's bypass switch.
    vst3::tresult getParameterInfo(vst3::int32 paramIndex, vst3::ParameterInfo& info) override
    {
        const vst3::tresult result = CVTXPluginController::getParameterInfo(paramIndex, info);
        if (result == vst3::kResultOk && info.id == kEffectBypassId)
            info.flags |= vst3::ParameterInfo::kIsBypass;
        return result;
    }

protected:
    CVTXSerializableClass* NewComponentRecord() const override { return new CVTXEffectStateCfg(); }
    bool AcceptsComponentState(const CVTXSerializableClass& record) const override
    {
        const auto* state = dynamic_cast<const CVTXEffectStateCfg*>(&record);
        return state && ValidBypass(*state);
    }
    void ComponentStateRead(const CVTXSerializableClass& record) override
    {
        const auto* state = dynamic_cast<const CVTXEffectStateCfg*>(&record);
        if (state && ValidBypass(*state))
            setParamNormalized(kEffectBypassId, double(state->bypass));
    }
};

}  // namespace Veltrix
