#pragma once

// The exporter plug-in: the processor hands its chain slot's audio, the
// parameters and the host's job and end-of-export messages to the export
// engine; the controller publishes the engine's parameters.

#include <memory>

#include "VTXAudioExporter.h"
#include "VTXEnginePlugin.h"

namespace Veltrix {

// Configuration addresses of the exporter's messages.
inline constexpr char kExporterJobAddress[] = "<dict></dict>";
inline constexpr char kExporterFinishAddress[] = "FinishExpFiles";

class CVTXExporter : public CVTXEngineProcessor<CVTXAudioExporter> {
public:
    static constexpr double kInitialRate = 44100.0;
    static constexpr vst3::int32 kInitialBlock = 512;

    CVTXExporter();

    vst3::tresult initialize(vst3::FUnknown* context) override;
    // The engine stays (and its files with it) until the processor goes.
    vst3::tresult terminate() override;
    // The job record is replaced only with the writer quiet.
    vst3::tresult setState(vst3::IBStream* state) override;
    // 256/2048 on "<dict></dict>": the job, answered with the whole job;
    // 512 there: the same answer. "FinishExpFiles": the end of a live export,
    // answered with the "Year" it carried.
    vst3::tresult HandleConfigMessage(const boost::shared_ptr<CVTXConfigMessage>& message) override;

    void SendConfigToHost();

protected:
    std::unique_ptr<CVTXAudioExporter> MakeEngine(double sampleRate, vst3::int32 maxSamplesPerBlock) override;
    void SetEngineFormat(double sampleRate, vst3::int32 maxSamplesPerBlock) override;
    void SetEngineParameter(vst3::ParamID id, vst3::ParamValue value) override;
    // No output bus: the block ends without reports. Audio reaches the engine
    // only with exactly one input and one output bus.
    bool ProcessAudio(vst3::ProcessData& data) override;
    CVTXReportQueue* GetReportQueue() override { return &m_engine->GetReports(); }
};

class CVTXExporterEditController : public CVTXPluginController {
public:
    CVTXExporterEditController();

protected:
    void DeclareUnits() override;
    // The exporter's record: no parameter lives in it, but a text that is no
    // such record is refused.
    CVTXSerializableClass* NewComponentRecord() const override { return new CVTXAudioExporterCfg(); }
};

}  // namespace Veltrix
