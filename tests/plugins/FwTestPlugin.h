#pragma once

// A small plug-in built on the plug-in framework, as every own plug-in is.
// Its engine applies a gain, echoes the gain it receives as an output value
// and answers configuration messages. The library variants carry the class
// data of the seven own libraries, so the factory can be checked from
// outside; the in-process tests make the classes directly.

#include <QTimer>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "VTXPluginController.h"
#include "VTXPluginFactory.h"
#include "VTXPluginProcessor.h"
#include "VTXRecordHelpers.h"

namespace kalxfw {

using namespace Veltrix;

enum ParameterId : std::int32_t { kTransport = 0, kGain = 1, kMeter = 2, kEcho = 3, kElapsed = 4 };
// A point for this id makes process throw.
constexpr std::int32_t kThrowParameter = 5;
// A set-up at this rate throws.
constexpr double kThrowRate = 11111.0;
// A state whose "Name" is this makes setState throw.
constexpr const char* kThrowName = "throw";
// A configuration message to this address throws in its handler.
constexpr const char* kThrowAddress = "Throw";
// A state of this "Name" makes the controller ask its host to read the
// latency again; the processor then reports the state's "Count".
constexpr const char* kRestartName = "restart";
// When set, the processor writes the host's calls to the file it names, one
// per line: "initialize <IPlugInterfaceSupport answer, or none>",
// "activateBus <type> <direction> <index> <state>", "setActive <state>",
// "setupProcessing <rate>", "latency", and at setActive 0 "blocks <n>
// noContext <n> wrongRate <n> wrongPosition <n>" and "unwritten <n> unsorted
// <n>" over the blocks since the last setActive 1 (output channels that kept
// what the host left in them; queues whose points were not in offset order).
// The processor's setState writes "setState <bytes> <hash>", the controller's
// setComponentState "setComponentState <bytes> <hash>" (FNV-1a of the bytes)
// and, for a state named kRestartName, "restartComponent <flags> <answer>".
// Such a state's "Count" is the latency the processor reports.
constexpr const char* kCallLogVariable = "KALX_FW_CALL_LOG";
constexpr int kParameterSlots = 8;

// Answered with the received text, command 256.
constexpr const char* kEchoAddress = "Echo";
// Command 2048 loads the text into the state record, answered with the record.
constexpr const char* kStateAddress = "State";
// Answered with the value of the machine setting (Qt's system-scope
// "Veltrona/Registry" settings) that the text's "Name" names, as "Name".
constexpr const char* kSettingAddress = "Setting";
// Answered 100 ms later from Qt's event loop with the received text.
constexpr const char* kLaterAddress = "Later";
constexpr const char* kSenderID = "FwTest";

class CVTXFwTestCfg : public CVTXRecord<CVTXFwTestCfg> {
public:
    CVTXFwTestCfg();
    CVTXFwTestCfg(const CVTXFwTestCfg&) = delete;
    CVTXFwTestCfg& operator=(const CVTXFwTestCfg& o);
    void mergeMembers(const CVTXFwTestCfg& o);
    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    std::string name;
    VTXLong count;
    std::string notes;
};

VTXParameterTable BuildParameters();

class CVTXFwTestEngine {
public:
    CVTXFwTestEngine(double sampleRate, vst3::int32 blockSize);

    void SetAudioFormat(double sampleRate, vst3::int32 blockSize);
    // Audio thread.
    void SetParameter(std::int32_t id, double value);
    void Process(float** in, float** out, vst3::int32 channels, vst3::int32 frames);

    CVTXReportQueue reports;
    CVTXFwTestCfg state;

    // What the tests look at.
    double sampleRate;
    vst3::int32 blockSize;
    int formatCalls = 0;
    std::atomic<int> parameterCalls{0};
    double lastValue[kParameterSlots] = {};
    std::atomic<int> processCalls{0};
    std::atomic<float> gain{1.0f};
    int stateLoads = 0;
    bool lastStateHadText = false;
    int messages = 0;
    std::string lastAddress;
    int lastCommand = 0;
    std::string lastText;
};

// Bus rules of the streaming plug-in: no output bus ends the block without
// reports; audio reaches the engine only with exactly one input and one
// output bus. The engine lives from initialize until the processor goes.
class CVTXFwTestProcessor : public CVTXPluginProcessor {
public:
    explicit CVTXFwTestProcessor(const sVTXPluginLibraryInfo& library);

    vst3::tresult initialize(vst3::FUnknown* context) override;
    vst3::tresult HandleConfigMessage(const boost::shared_ptr<CVTXConfigMessage>& message) override;

    // Recorded for the call log, then as the framework does.
    vst3::tresult activateBus(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 index,
                              vst3::TBool state) override;
    vst3::tresult setActive(vst3::TBool state) override;
    vst3::tresult setupProcessing(vst3::ProcessSetup& setup) override;
    vst3::uint32 getLatencySamples() override;
    vst3::tresult process(vst3::ProcessData& data) override;
    vst3::tresult setState(vst3::IBStream* state) override;

    CVTXFwTestEngine* Engine() const { return m_engine.get(); }
    static constexpr double kInitialRate = 44100.0;
    static constexpr vst3::int32 kInitialBlock = 512;

protected:
    bool HasEngine() const override { return static_cast<bool>(m_engine); }
    void SetEngineFormat(double sampleRate, vst3::int32 maxSamplesPerBlock) override;
    void SetEngineParameter(vst3::ParamID id, vst3::ParamValue value) override;
    bool ProcessAudio(vst3::ProcessData& data) override;
    CVTXReportQueue* GetReportQueue() override { return &m_engine->reports; }
    CVTXSerializableClass* GetStateRecord() override { return &m_engine->state; }
    void StateLoaded(bool loaded) override;

private:
    void LogCall(const std::string& line);

    // What process saw since the last setActive 1; audio thread only.
    struct BlockChecks {
        long blocks = 0, noContext = 0, wrongRate = 0, wrongPosition = 0, unwritten = 0, unsorted = 0;
        long long nextPosition = -1;
    } m_checks;

    // The timers of the "Later" answers: they go with the processor.
    std::vector<std::unique_ptr<QTimer>> m_later;
    const sVTXPluginLibraryInfo& m_library;
    std::unique_ptr<CVTXFwTestEngine> m_engine;
};

class CVTXFwTestController : public CVTXPluginController {
public:
    CVTXFwTestController();

    vst3::tresult setComponentState(vst3::IBStream* state) override;

protected:
    void DeclareUnits() override;
    CVTXSerializableClass* NewComponentRecord() const override { return new CVTXFwTestCfg(); }
    void ComponentStateRead(const CVTXSerializableClass& record) override;
};

// The bytes of a stream from where it stands, then back there: "<size> <FNV-1a>".
std::string FwStreamDigest(vst3::IBStream* stream);
void FwLogCall(const std::string& line);

}  // namespace kalxfw
