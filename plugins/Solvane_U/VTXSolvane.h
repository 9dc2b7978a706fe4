#pragma once

// The track player plug-in: the processor renders the playback engine into
// its one output bus; the controller publishes the parameters.

#include <memory>

#include <boost/shared_ptr.hpp>

#include "PlayingRecording/VTXAudioPlayerCfg.h"
#include "VTXAudioPlayerLite.h"
#include "VTXPluginController.h"
#include "VTXPluginProcessor.h"

namespace Veltrix {

// Configuration addresses of the player's messages.
inline constexpr char kSolvaneTrackAddress[] = "<dict><dict><key>Track</key></dict></dict>";
inline constexpr char kSolvaneOfflineRenderAddress[] = "OFFLINE_RENDER_MSG";
inline constexpr char kSolvaneTempoBypassAddress[] = "Temp_Dis_ST";

class CVTXSolvane : public CVTXPluginProcessor {
public:
    static constexpr double kInitialRate = 44100.0;
    static constexpr vst3::int32 kInitialBlock = 512;

    CVTXSolvane();

    vst3::tresult initialize(vst3::FUnknown* context) override;
    vst3::tresult terminate() override;
    vst3::tresult HandleConfigMessage(const boost::shared_ptr<CVTXConfigMessage>& message) override;

    // The engine's track record as a configuration message (command 256).
    void SendTrackConfig();

    CVTXAudioPlayerLite* Engine() const { return m_engine.get(); }

protected:
    bool HasEngine() const override { return static_cast<bool>(m_engine); }
    void SetEngineFormat(double sampleRate, vst3::int32 maxSamplesPerBlock) override;
    void SetEngineParameter(vst3::ParamID id, vst3::ParamValue value) override;
    bool ProcessAudio(vst3::ProcessData& data) override;
    CVTXReportQueue* GetReportQueue() override { return &m_engine->GetReports(); }
    CVTXSerializableClass* GetStateRecord() override { return m_engine->GetConfig().get(); }
    void StateLoaded(bool loaded) override;

private:
    std::unique_ptr<CVTXAudioPlayerLite> m_engine;
};

class CVTXSolvaneEditController : public CVTXPluginController {
public:
    CVTXSolvaneEditController();

    // The controller keeps its own player record as its state.
    vst3::tresult setComponentState(vst3::IBStream*) override { return vst3::kResultFalse; }
    vst3::tresult setState(vst3::IBStream* state) override;
    vst3::tresult getState(vst3::IBStream* state) override;

    const boost::shared_ptr<CVTXAudioPlayerLiteCfg>& GetStateRecord() const { return m_state; }

protected:
    void DeclareUnits() override;
    void CreateStateRecord() override;

private:
    boost::shared_ptr<CVTXAudioPlayerLiteCfg> m_state;
};

}  // namespace Veltrix
