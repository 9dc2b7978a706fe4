#pragma once

// The track recorder plug-in: the processor feeds the recording engine the
// input audio, the transport parameter and the state record; the controller
// publishes the parameters and keeps a copy of the record.

#include <memory>

#include "VTXAudioRecorderLite.h"
#include "VTXEnginePlugin.h"

namespace Veltrix {

class CVTXCarvelle : public CVTXEngineProcessor<CVTXAudioRecorderLite> {
public:
    static constexpr double kInitialRate = 48000.0;
    static constexpr vst3::int32 kInitialBlock = 512;

    CVTXCarvelle();

    vst3::tresult initialize(vst3::FUnknown* context) override;
    vst3::tresult setState(vst3::IBStream* state) override;
    vst3::tresult getState(vst3::IBStream* state) override;
    // 256 or 2048 on "<dict></dict>" loads the text into the record (no
    // defaults first) and applies it; nothing is ever answered.
    vst3::tresult HandleConfigMessage(const boost::shared_ptr<CVTXConfigMessage>& message) override;

protected:
    std::unique_ptr<CVTXAudioRecorderLite> MakeEngine(double sampleRate, vst3::int32 maxSamplesPerBlock) override;
    void SetEngineFormat(double sampleRate, vst3::int32 maxSamplesPerBlock) override;
    void SetEngineParameter(vst3::ParamID id, vst3::ParamValue value) override;
    // No input bus: the block ends without reports. Exactly one: its audio is
    // recorded. The output is the input itself (the host works in place).
    bool ProcessAudio(vst3::ProcessData& data) override;
    CVTXReportQueue* GetReportQueue() override { return &m_engine->GetReports(); }
    void StateLoaded(bool loaded) override;
};

class CVTXCarvelleEditController : public CVTXRecordController<CVTXAudioRecorderLiteCfg> {
public:
    CVTXCarvelleEditController();

    // The recorder's twelve parameters; the engine builds the same table.
    static VTXParameterTable BuildParameters();

protected:
    void DeclareUnits() override;
};

}  // namespace Veltrix
