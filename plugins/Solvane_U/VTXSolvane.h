#pragma once

// The track player plug-in: the processor renders the playback engine into
// its one output bus; the controller publishes the parameters.

#include <memory>

#include <boost/shared_ptr.hpp>

#include "PlayingRecording/VTXAudioPlayerCfg.h"
#include "VTXAudioPlayerLite.h"
#include "VTXEnginePlugin.h"

namespace Veltrix {

// Configuration addresses of the player's messages.
inline constexpr char kSolvaneTrackAddress[] = "<dict><dict><key>Track</key></dict></dict>";
inline constexpr char kSolvaneOfflineRenderAddress[] = "OFFLINE_RENDER_MSG";
inline constexpr char kSolvaneTempoBypassAddress[] = "Temp_Dis_ST";

class CVTXSolvane : public CVTXEngineProcessor<CVTXAudioPlayerLite> {
public:
    static constexpr double kInitialRate = 44100.0;
    static constexpr vst3::int32 kInitialBlock = 512;

    CVTXSolvane();

    vst3::tresult initialize(vst3::FUnknown* context) override;
    vst3::tresult HandleConfigMessage(const boost::shared_ptr<CVTXConfigMessage>& message) override;

    // The engine's track record as a configuration message (command 256).
    void SendTrackConfig();

protected:
    std::unique_ptr<CVTXAudioPlayerLite> MakeEngine(double sampleRate, vst3::int32 maxSamplesPerBlock) override;
    void SetEngineFormat(double sampleRate, vst3::int32 maxSamplesPerBlock) override;
    void SetEngineParameter(vst3::ParamID id, vst3::ParamValue value) override;
    bool ProcessAudio(vst3::ProcessData& data) override;
    CVTXReportQueue* GetReportQueue() override { return &m_engine->GetReports(); }
    void StateLoaded(bool loaded) override;
};

// The controller keeps its own player record as its state.
class CVTXSolvaneEditController : public CVTXRecordController<CVTXAudioPlayerLiteCfg> {
public:
    CVTXSolvaneEditController();

protected:
    void DeclareUnits() override;
};

}  // namespace Veltrix
