#pragma once

// The automatic mixer plug-in: the processor hands the eight input channels
// to the mixing engine and reports the channel meters as output parameters;
// the controller publishes the parameters and keeps no state.

#include <memory>

#include "VTXEnginePlugin.h"
#include "VTXOrbanixMixer.h"

namespace Veltrix {

inline constexpr char kOrbanixConfigAddress[] = "<dict></dict>";

class CVTXOrbanix : public CVTXEngineProcessor<CVTXOrbanixMixer> {
public:
    static constexpr double kInitialRate = 48000.0;

    CVTXOrbanix();

    vst3::tresult initialize(vst3::FUnknown* context) override;
    // Reads the text into a fresh record; when it reads, the record becomes
    // the requested indicator settings, which the next block applies. A text
    // that does not read is refused and changes nothing.
    vst3::tresult setState(vst3::IBStream* state) override;
    // The indicator settings asked for last, as one-line plist text.
    vst3::tresult getState(vst3::IBStream* state) override;
    // 256 or 2048 on "<dict></dict>": the indicator settings. Never answered.
    vst3::tresult HandleConfigMessage(const boost::shared_ptr<CVTXConfigMessage>& message) override;

protected:
    std::unique_ptr<CVTXOrbanixMixer> MakeEngine(double sampleRate, vst3::int32 maxSamplesPerBlock) override;
    void SetEngineFormat(double sampleRate, vst3::int32 maxSamplesPerBlock) override;
    void SetEngineParameter(vst3::ParamID id, vst3::ParamValue value) override;
    // Exactly one input and one output bus: the block is mixed and the due
    // meter values go out. Otherwise only the parameters were taken.
    bool ProcessAudio(vst3::ProcessData& data) override;
    CVTXReportQueue* GetReportQueue() override { return nullptr; }
    // The output volumes are gains: they move at their points.
    bool IsSampleAccurate(vst3::ParamID id) const override;
};

class CVTXOrbanixEditController : public CVTXPluginController {
public:
    CVTXOrbanixEditController();

    // The mixer's 41 parameters; the processor builds its own copy.
    static VTXParameterTable BuildParameters();

protected:
    void DeclareUnits() override;
    // The indicator settings: no parameter lives in them, but a text that is
    // no such record is refused.
    CVTXSerializableClass* NewComponentRecord() const override { return new CVTXAMGainIndicatorsCfg(); }
};

}  // namespace Veltrix
