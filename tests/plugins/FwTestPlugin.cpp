/*
 * A test plug-in made of a three-field record, a parameter table, an engine, a processor and a
 * controller, with an entry description that picks one library variant and creates guarded
 * instances of both classes. The processor creates the engine in initialize and hands the
 * framework its format, parameters, audio, reports and state record. It answers configuration
 * messages by address, some at once and one later from a timer. While it runs it counts what each
 * block brought: missing context, rate, position continuity, point order and untouched outputs.
 * When the call log variable is set, the processor and controller append one line per host call to
 * that file.
 */
#include "FwTestPlugin.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <new>

#include <QSettings>
#include <QString>
#include <QTimer>

#include <boost/make_shared.hpp>

#include "VTXAttribute.h"
#include "VTXDictionary.h"
#include "VTXGuardedPlugin.h"

#ifndef KALX_FW_LIBRARY_INDEX
// With no index given by the build, Library() uses the entry at index 1 of kVTXPluginLibraries.
#define KALX_FW_LIBRARY_INDEX 1
#endif

namespace kalxfw {

using namespace vst3;

// ---------------------------------------------------------------- record

CVTXFwTestCfg::CVTXFwTestCfg()
{
    // The fields get their unset values first, then the dictionary gets attributes that point at
    // them. After that, loading a dictionary writes straight into name, count and notes.
    resetToUnset();
    declareAttributes();
}

// Only the three values are copied. The dictionary of the target keeps pointing at its own
// members, so a copy can still be loaded and saved through its own dictionary.
CVTXFwTestCfg& CVTXFwTestCfg::operator=(const CVTXFwTestCfg& o)
{
    name = o.name;
    count = o.count;
    notes = o.notes;
    return *this;
}

void CVTXFwTestCfg::mergeMembers(const CVTXFwTestCfg& o)
{
    MergeMember(name, o.name);
    MergeMember(count, o.count);
    MergeMember(notes, o.notes);
}

void CVTXFwTestCfg::resetToUnset()
{
    name.clear();
    // Count has a distinct unset marker, while setDefaults sets it to 0. The strings have no unset
    // value of their own and are cleared in both cases.
    count = kVTXUnsetLong;
    notes.clear();
}

void CVTXFwTestCfg::declareAttributes()
{
    // The keys "Name", "Count" and "Notes" are the ones that message texts and saved states use.
    // The kRestartName and kThrowName checks read the member bound to "Name".
    m_dictionary->AddAttribute(new CVTXAttribute<std::string>("Name", &name));
    m_dictionary->AddAttribute(new CVTXAttribute<VTXLong>("Count", &count));
    m_dictionary->AddAttribute(new CVTXAttribute<std::string>("Notes", &notes));
}

void CVTXFwTestCfg::setDefaults()
{
    name.clear();
    count = 0;
    notes.clear();
}

// ------------------------------------------------------------ parameters

VTXParameterTable BuildParameters()
{
    VTXParameterTable table;
    InsertParameter(table, CVTXPluginParameter(kTransport, "Transport", {"Stopped", "Playing", "Recording"}, 0, 2, 1,
                                               0, kCurveList, false, 1, false));
    InsertParameter(table, CVTXPluginParameter(kGain, "Gain", "x", 0, 2, 0, 1, kCurveLinear, false, 0, false));
    InsertParameter(table,
                    CVTXPluginParameter(kMeter, "Level Meter #0", "dB", -60, 0, 0.5, -60, kCurveLinear, true, 2, false));
    // Unit 7 is not declared.
    InsertParameter(table, CVTXPluginParameter(kEcho, "Echo", "-", 0, 1, 0, 0, kCurveLinear, true, 7, false));
    // The upper limit is 2^53, the largest range in which every whole number is exact as a double.
    InsertParameter(table, CVTXPluginParameter(kElapsed, "Elapsed Time", "s", 0, 9007199254740992.0, 1, 0,
                                               kCurveLinear, true, 1, true));
    return table;
}

// ---------------------------------------------------------------- engine

CVTXFwTestEngine::CVTXFwTestEngine(double sampleRate_, int32 blockSize_)
    : reports(4096), sampleRate(sampleRate_), blockSize(blockSize_)
{
    // The engine's state starts at the defaults, so its count is 0 rather than unset until a state
    // or a State message loads it.
    state.setDefaults();
}

void CVTXFwTestEngine::SetAudioFormat(double sampleRate_, int32 blockSize_)
{
    // It throws before anything is assigned, so a failing set-up leaves the rate, the block size
    // and formatCalls as they were.
    if (sampleRate_ == kThrowRate)
        throw std::runtime_error("rate");
    sampleRate = sampleRate_;
    blockSize = blockSize_;
    ++formatCalls;
}

void CVTXFwTestEngine::SetParameter(std::int32_t id, double value)
{
    if (id == kThrowParameter)
        throw std::runtime_error("parameter");
    ++parameterCalls;
    // Only ids 0 to 7 are stored. Other ids are still counted in parameterCalls, but
    // kThrowParameter throws before it is counted.
    if (id >= 0 && id < kParameterSlots)
        lastValue[id] = value;
    if (id == kGain) {
        // The gain is twice the received value: 0.5 gives 1.0 and 1 gives 2.0. The unscaled value
        // is pushed as an Echo report into the queue of 4096 reports.
        gain = static_cast<float>(value * 2.0);
        reports.Push(kEcho, value);
    }
}

void CVTXFwTestEngine::Process(float** in, float** out, int32 channels, int32 frames)
{
    ++processCalls;
    // The atomic gain is read once, so every channel of the block uses the same factor even if
    // SetParameter changes it during the block.
    const float g = gain;
    for (int32 c = 0; c < channels; ++c) {
        // A channel with a null buffer is skipped and left as the host gave it, which is what the
        // unwritten check in process counts.
        if (!in || !out || !in[c] || !out[c])
            continue;
        for (int32 i = 0; i < frames; ++i)
            out[c][i] = in[c][i] * g;
    }
}

// ------------------------------------------------------------- processor

CVTXFwTestProcessor::CVTXFwTestProcessor(const sVTXPluginLibraryInfo& library) : m_library(library)
{
    // The processor is tied to the controller class of the same library variant.
    SetControllerClass(library.controllerCid);
}

tresult CVTXFwTestProcessor::initialize(FUnknown* context)
{
    // If the base initialize fails, the method returns before any bus or engine is made.
    const tresult result = CVTXAudioEffect::initialize(context);
    if (result != kResultOk)
        return result;
    // The input bus is added only when the variant declares one. The output bus is always added,
    // with the same arrangement.
    if (m_library.inputBus)
        AddAudioInput(m_library.inputBus, m_library.arrangement);
    AddAudioOutput(m_library.outputBus, m_library.arrangement);
    // Destroying the old engine before building the new one means a repeated initialize starts
    // from fresh counters and a default state.
    m_engine.reset();
    m_engine = std::make_unique<CVTXFwTestEngine>(kInitialRate, kInitialBlock);
    CreateMessageSender();
    IPtr<IPlugInterfaceSupport> support = QueryInterface<IPlugInterfaceSupport>(context);
    // Logs what the host's isPlugInterfaceSupported returns for the process-context requirements
    // interface, or "none" when the context offers no IPlugInterfaceSupport.
    LogCall("initialize " + (support ? std::to_string(support->isPlugInterfaceSupported(
                                           IProcessContextRequirements::iid))
                                     : std::string("none")));
    return kResultOk;
}

void CVTXFwTestProcessor::LogCall(const std::string& line)
{
    FwLogCall(line);
}

std::string FwStreamDigest(IBStream* stream)
{
    // The stream is read from its current position and then sought back there, so the caller's
    // setState reads the same bytes again.
    int64 start = 0;
    if (!stream || stream->tell(&start) != kResultOk)
        return "unreadable";
    const std::string bytes = VTXReadStreamText(stream);
    stream->seek(start, kIBSeekSet, nullptr);
    // The hash starts at the FNV-1a 32-bit offset basis, so an empty stream gives "0 2166136261".
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : bytes)
        hash = (hash ^ c) * 16777619u;
    return std::to_string(bytes.size()) + " " + std::to_string(hash);
}

void FwLogCall(const std::string& line)
{
    const char* path = std::getenv(kCallLogVariable);
    // With no variable set, or with an empty one, nothing is logged. Each call opens the file in
    // append mode and closes it again, so no handle stays open between calls.
    if (!path || !*path)
        return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

tresult CVTXFwTestProcessor::activateBus(MediaType type, BusDirection dir, int32 index, TBool state)
{
    LogCall("activateBus " + std::to_string(type) + " " + std::to_string(dir) + " " + std::to_string(index) + " " +
            std::to_string(int(state)));
    return CVTXPluginProcessor::activateBus(type, dir, index, state);
}

tresult CVTXFwTestProcessor::setActive(TBool state)
{
    // On deactivation, the counters gathered since the last activation are logged first. The
    // counters are then reset for either state, and nextPosition goes back to -1.
    if (!state) {
        LogCall("blocks " + std::to_string(m_checks.blocks) + " noContext " + std::to_string(m_checks.noContext) +
                " wrongRate " + std::to_string(m_checks.wrongRate) + " wrongPosition " +
                std::to_string(m_checks.wrongPosition));
        LogCall("unwritten " + std::to_string(m_checks.unwritten) + " unsorted " + std::to_string(m_checks.unsorted));
    }
    m_checks = BlockChecks();
    LogCall("setActive " + std::to_string(int(state)));
    return CVTXPluginProcessor::setActive(state);
}

tresult CVTXFwTestProcessor::setupProcessing(ProcessSetup& setup)
{
    char rate[32];
    // The rate is printed with no decimals, so 44100.0 is logged as "44100".
    std::snprintf(rate, sizeof rate, "%.0f", setup.sampleRate);
    LogCall(std::string("setupProcessing ") + rate);
    return CVTXPluginProcessor::setupProcessing(setup);
}

uint32 CVTXFwTestProcessor::getLatencySamples()
{
    LogCall("latency");
    // The state's count replaces the framework's latency only for a restart-named state with a
    // positive count. A count of 256 makes the processor report 256 samples.
    if (m_engine && m_engine->state.name == kRestartName && m_engine->state.count > 0)
        return uint32(m_engine->state.count);
    return CVTXPluginProcessor::getLatencySamples();
}

tresult CVTXFwTestProcessor::setState(IBStream* state)
{
    // The digest is taken before the base reads the stream, and FwStreamDigest restores the
    // position, so the base loads the same bytes.
    LogCall("setState " + FwStreamDigest(state));
    return CVTXPluginProcessor::setState(state);
}

tresult CVTXFwTestProcessor::process(ProcessData& data)
{
    // The position runs on from block to block; the first block after
    // setActive sets where it starts.
    BlockChecks& c = m_checks;
    ++c.blocks;
    if (const ProcessContext* context = data.processContext) {
        // The block's rate is compared with the rate that the base kept from setupProcessing.
        if (context->sampleRate != m_processSetup.sampleRate)
            ++c.wrongRate;
        // A nextPosition of -1 marks the first block after setActive, which is not compared. A
        // block at 0 with 512 samples expects 512 next, so a following block at 1024 counts one
        // wrongPosition.
        if (c.nextPosition >= 0 && context->projectTimeSamples != c.nextPosition)
            ++c.wrongPosition;
        c.nextPosition = context->projectTimeSamples + data.numSamples;
    } else {
        ++c.noContext;
    }
    if (IParameterChanges* in = data.inputParameterChanges)
        for (int32 q = 0; q < in->getParameterCount(); ++q) {
            IParamValueQueue* queue = in->getParameterData(q);
            int32 last = -1;
            for (int32 i = 0; queue && i < queue->getPointCount(); ++i) {
                int32 offset = 0;
                ParamValue value = 0;
                if (queue->getPoint(i, offset, value) != kResultOk)
                    continue;
                if (offset < last) {
                    ++c.unsorted;
                    break;
                }
                last = offset;
            }
        }
    // A NaN in every output channel that is no input channel as well: one
    // that comes back was left as the host gave it.
    const bool floats = data.symbolicSampleSize == kSample32 && data.numSamples > 0;
    // An output whose buffer is also an input channel is processed in place. Writing a NaN into it
    // would destroy the input the plug-in is about to read.
    auto aliased = [&data](const float* p) {
        for (int32 b = 0; b < data.numInputs && data.inputs; ++b)
            for (int32 c = 0; c < data.inputs[b].numChannels && data.inputs[b].channelBuffers32; ++c)
                if (data.inputs[b].channelBuffers32[c] == p)
                    return true;
        return false;
    };
    for (int32 b = 0; floats && b < data.numOutputs && data.outputs; ++b)
        for (int32 ch = 0; ch < data.outputs[b].numChannels && data.outputs[b].channelBuffers32; ++ch)
            if (float* p = data.outputs[b].channelBuffers32[ch]; p && !aliased(p))
                p[0] = std::nanf("");
    // Any output that still holds NaN in its first sample after the framework's process was not
    // written by the plug-in.
    const tresult result = CVTXPluginProcessor::process(data);
    for (int32 b = 0; floats && b < data.numOutputs && data.outputs; ++b)
        for (int32 ch = 0; ch < data.outputs[b].numChannels && data.outputs[b].channelBuffers32; ++ch)
            if (const float* p = data.outputs[b].channelBuffers32[ch]; p && std::isnan(p[0]))
                ++c.unwritten;
    return result;
}

void CVTXFwTestProcessor::SetEngineFormat(double sampleRate, int32 maxSamplesPerBlock)
{
    m_engine->SetAudioFormat(sampleRate, maxSamplesPerBlock);
}

void CVTXFwTestProcessor::SetEngineParameter(ParamID id, ParamValue value)
{
    m_engine->SetParameter(static_cast<std::int32_t>(id), value);
}

bool CVTXFwTestProcessor::ProcessAudio(ProcessData& data)
{
    // With no output bus the block ends with false. Any other layout returns true, but audio
    // reaches the engine only with exactly one input and one output bus.
    if (data.numOutputs == 0)
        return false;
    if (data.numInputs == 1 && data.numOutputs == 1 && data.inputs && data.outputs) {
        // Only channels present on both buses are processed. Two input channels and one output
        // channel give 1, which is then recorded as the number of output channels written.
        const int32 channels = std::min(data.inputs[0].numChannels, data.outputs[0].numChannels);
        m_engine->Process(data.inputs[0].channelBuffers32, data.outputs[0].channelBuffers32, channels,
                          data.numSamples);
        m_outputChannelsWritten = channels;
    }
    return true;
}

void CVTXFwTestProcessor::StateLoaded(bool loaded)
{
    // A throw-named state throws before it is counted, so stateLoads and lastStateHadText change
    // only for states that were accepted.
    if (m_engine->state.name == kThrowName)
        throw std::runtime_error("state");
    ++m_engine->stateLoads;
    m_engine->lastStateHadText = loaded;
}

tresult CVTXFwTestProcessor::HandleConfigMessage(const boost::shared_ptr<CVTXConfigMessage>& message)
{
    // Every message is counted and its address, command and text are recorded before dispatch,
    // including messages that throw or get no answer.
    CVTXFwTestEngine& engine = *m_engine;
    ++engine.messages;
    engine.lastAddress = message->GetAddress();
    engine.lastCommand = message->GetCommand();
    engine.lastText = message->GetConfigText();

    if (engine.lastAddress == kThrowAddress)
        throw std::runtime_error("message");
    if (engine.lastAddress == kEchoAddress) {
        IVTXMessagePtr answer = boost::make_shared<CVTXConfigMessage>(kEngineConnection, kSenderID, kEchoAddress, "",
                                                                      CmdSet, engine.lastText);
        return SendMessage(answer);
    }
    if (engine.lastAddress == kSettingAddress) {
        QSettings settings(QSettings::IniFormat, QSettings::SystemScope, "Veltrona", "Registry");
        auto record = boost::make_shared<CVTXFwTestCfg>();
        // The received text is loaded into a fresh record, whose "Name" is then replaced by the
        // setting stored under that name. A missing key gives an empty name, because an invalid
        // QVariant converts to an empty string.
        record->getDictionary()->LoadFromString(engine.lastText);
        record->name = settings.value(QString::fromStdString(record->name)).toString().toStdString();
        return SendMessage(
            boost::make_shared<CVTXConfigMessage>(kEngineConnection, kSenderID, kSettingAddress, "", CmdSet, record));
    }
    if (engine.lastAddress == kLaterAddress) {
        IVTXMessagePtr answer = boost::make_shared<CVTXConfigMessage>(kEngineConnection, kSenderID, kLaterAddress, "",
                                                                      CmdSet, engine.lastText);
        // A timer of its own rather than QTimer::singleShot: a pending single
        // shot outlives its receiver and would call into the unloaded library
        // when the host's application ends.
        auto later = std::make_unique<QTimer>();
        later->setSingleShot(true);
        QObject::connect(later.get(), &QTimer::timeout, [this, answer] { SendMessage(answer); });
        later->start(100);
        // Each Later message adds one timer that stays until the processor is destroyed.
        // Destroying a timer before it fires also drops its callback, which captures this.
        m_later.push_back(std::move(later));
        return kResultOk;
    }
    // State is handled only with CmdUpdate and goes to kResultFalse otherwise. Loading into
    // engine.state also changes what GetStateRecord hands to the framework.
    if (engine.lastAddress == kStateAddress && engine.lastCommand == CmdUpdate) {
        engine.state.getDictionary()->LoadFromString(engine.lastText);
        auto record = boost::make_shared<CVTXFwTestCfg>();
        *record = engine.state;
        IVTXMessagePtr answer =
            boost::make_shared<CVTXConfigMessage>(kEngineConnection, kSenderID, kStateAddress, "", CmdSet, record);
        return SendMessage(answer);
    }
    // Any other address gets no answer and kResultFalse, and so does State with any command other
    // than CmdUpdate.
    return kResultFalse;
}

// ------------------------------------------------------------ controller

CVTXFwTestController::CVTXFwTestController() : CVTXPluginController(BuildParameters()) {}

tresult CVTXFwTestController::setComponentState(IBStream* state)
{
    // Logged in the same form as the processor's setState, so a test can compare the two digests
    // of one state.
    FwLogCall("setComponentState " + FwStreamDigest(state));
    return CVTXPluginController::setComponentState(state);
}

void CVTXFwTestController::ComponentStateRead(const CVTXSerializableClass& record)
{
    const auto* state = dynamic_cast<const CVTXFwTestCfg*>(&record);
    IComponentHandler* handler = GetComponentHandler();
    // A record of another type, a state not named kRestartName, or no component handler yet all
    // end here without a restart.
    if (!state || state->name != kRestartName || !handler)
        return;
    // The host is asked to query the latency again, and getLatencySamples then answers with this
    // state's count. The flags and the host's answer are logged.
    const tresult answer = handler->restartComponent(kLatencyChanged);
    FwLogCall("restartComponent " + std::to_string(int(kLatencyChanged)) + " " + std::to_string(answer));
}

void CVTXFwTestController::DeclareUnits()
{
    // Units 1 and 2 are the only ones declared here.
    AddUnit(1, "Transport");
    AddUnit(2, "Level Meters");
}

// --------------------------------------------------------------- library

namespace {

const sVTXPluginLibraryInfo& Library()
{
    // The processor and the entry description read the same library entry, chosen when the library
    // is built.
    return kVTXPluginLibraries[KALX_FW_LIBRARY_INDEX];
}

FUnknown* CreateProcessor()
{
    return VTXNewGuardedProcessor<CVTXFwTestProcessor>(Library());
}

FUnknown* CreateController()
{
    return VTXNewGuardedController<CVTXFwTestController>();
}

}  // namespace

}  // namespace kalxfw

const Veltrix::sVTXPluginEntryDesc& Veltrix::VTXPluginEntryDescription()
{
    // Built once, on the first call, from the library entry and the two creators. Each later call
    // returns the same object.
    static const sVTXPluginEntryDesc desc{&kalxfw::Library(), &kalxfw::CreateProcessor, &kalxfw::CreateController};
    return desc;
}
