#pragma once

// The streaming plug-in: the processor passes audio, the streaming
// parameter, the settings record and the main program's messages to the
// streaming engine and answers the program's queries; the controller
// publishes the parameters.

#include <memory>

#include "VTXAudioStreamer.h"
#include "VTXEnginePlugin.h"

namespace Veltrix {

class CVTXStreamer : public CVTXEngineProcessor<CVTXAudioStreamer> {
public:
    static constexpr double kInitialRate = 44100.0;
    static constexpr vst3::int32 kInitialBlock = 512;

    CVTXStreamer();
    // The engine goes first (streaming stops, connections close), then the
    // sender.
    ~CVTXStreamer() override;

    // A new engine for the initial format in place of an old one, then a new
    // sender.
    vst3::tresult initialize(vst3::FUnknown* context) override;
    // The engine stays: the program still asks for news after it.
    vst3::tresult terminate() override;
    // Defaults, then the text; the API token is never written.
    vst3::tresult setState(vst3::IBStream* state) override;
    vst3::tresult getState(vst3::IBStream* state) override;
    vst3::tresult HandleConfigMessage(const boost::shared_ptr<CVTXConfigMessage>& message) override;

    // The settings record without the token, on "<dict></dict>".
    void SendConfigToHost();
    // "StrmBeeyProjStatusUpd": the flag, the last HTTP status, the server
    // address and port and the project IDs.
    void SendProjectStatus(bool projectCreated, std::int32_t httpStatus);

protected:
    std::unique_ptr<CVTXAudioStreamer> MakeEngine(double sampleRate, vst3::int32 maxSamplesPerBlock) override;
    void SetEngineFormat(double sampleRate, vst3::int32 maxSamplesPerBlock) override;
    void SetEngineParameter(vst3::ParamID id, vst3::ParamValue value) override;
    // No output bus: the block ends without reports. Audio reaches the engine
    // only with exactly one input and one output bus.
    bool ProcessAudio(vst3::ProcessData& data) override;
    CVTXReportQueue* GetReportQueue() override { return &m_engine->GetOutputParameterQueue(); }
    // Toggles of the new-data indicator fold into one point per block that
    // always differs from the value the host last got; two toggles in a block
    // would otherwise leave it where it was and the news would never be asked
    // for.
    void DrainReports(vst3::IParameterChanges& out) override;

private:
    void SendNews(CVTXStreamerMessageQueue& reports);

    // The new-data indicator as the host last saw it (audio thread only).
    vst3::ParamValue m_newDataSent = 0.0;
};

class CVTXStreamerEditController : public CVTXPluginController {
public:
    CVTXStreamerEditController();

    // The engine's table: the controller publishes what the engine reports.
    static VTXParameterTable BuildParameters();

protected:
    // The streamer's record: no parameter lives in it, but a text that is
    // no such record is refused.
    CVTXSerializableClass* NewComponentRecord() const override { return new CVTXAudioStreamerCfg(); }
};

}  // namespace Veltrix
