/*
 * Hosts one VST3 audio effect class from a loaded module as a module of the audio engine. Open
 * finds the class in the factory and creates its component and controller. SetAudioProperties sets
 * up processing, the process data descriptors and the own bus buffers, and links the connection
 * points. Start and Stop switch activation and processing. Process runs per block on the audio
 * thread: it points the plug-in at the chain's buffers, moves pending parameter points into the
 * input changes, calls the plug-in and forwards its output changes. Values changed off the owner
 * thread wait in atomic slots of the parameter table and in m_waitingSwitches until SyncRecord
 * copies them into the effect record. WaitForProcess, driven by m_ready and m_inProcess, keeps
 * teardown and reconfiguration from overlapping a block.
 */
#include "VTXVST3PlugIn.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include <boost/make_shared.hpp>

#include <QCoreApplication>
#include <QString>

#include "VTXApplicationCfg.h"
#include "VTXAudioDeviceCfg.h"
#include "Engine/VTXChainBuses.h"
#include "VTXChainCfg.h"
#include "VTXConfigAddress.h"
#include "VTXEventTypes.h"
#include "VTXUtf8.h"
#include "VTXVST3EditorConnectionPoint.h"
#include "VTXVST3HostObjects.h"
#include "VTXVST3ParameterChanges.h"
#include "VTXVSTHostCfg.h"
#include "Vst3Module.h"

namespace Veltrix {

using namespace vst3;

namespace {

const char kTranslationContext[] = "Veltrix::CVTXVST3PlugIn";
const char kNotAvailable[] = "N/A";
// Component state moves between the record and a stream in pieces of this many bytes.
constexpr int32 kStateChunk = 512;
// Not a VST3 flag: such a parameter reports its default when all values are read.
constexpr int32 kReportDefaultFlag = 0x400;
// A bus never has more channels than a speaker arrangement can name.
constexpr int32 kMaxBusChannels = 64;
// Marks a table slot whose parameter info could not be read, and ParameterId treats such a slot as
// no parameter.
constexpr ParamID kNoParamId = 0xFFFFFFFFu;
// CopyScaled takes a missing gain as 1.0.
const std::vector<float> kUnityGains;

// The wrapper whose Process runs on this thread, if any.
thread_local const CVTXVST3PlugIn* tl_processing = nullptr;

// strnlen stops at the field's size, so a name that fills its whole field without a terminator is
// still read within bounds.
std::string FieldText(const char* field, std::size_t capacity)
{
    return std::string(field, strnlen(field, capacity));
}

std::string Text16(const char16* field, std::size_t capacity)
{
    // Counts UTF-16 units up to the first zero or to capacity, whichever comes first, then
    // converts them to UTF-8.
    std::size_t n = 0;
    while (n < capacity && field[n])
        ++n;
    return utf8util::WideToUtf8(std::u16string(field, n));
}

int32 ClampChannels(int32 n)
{
    // For example, 100 gives 64 and -3 gives 0.
    return std::max<int32>(0, std::min(n, kMaxBusChannels));
}

bool IsZero(const TUID id)
{
    // Byte by byte over all sizeof(TUID) bytes. A class id with every byte zero names no class.
    for (std::size_t i = 0; i < sizeof(TUID); ++i)
        if (id[i] != 0)
            return false;
    return true;
}

VTXLong UsedChannels(const std::vector<VTXLong>& channels)
{
    // Entries below zero are unmapped channels, so {0, 1, -1} counts 2.
    return static_cast<VTXLong>(std::count_if(channels.begin(), channels.end(), [](VTXLong c) { return c >= 0; }));
}

}  // namespace

// ================================================================ process data

bool CVTXVST3ProcessData::Prepare(IComponent* component)
{
    // Starts from nothing, so a null component or a failed allocation leaves no bus described.
    Unprepare();
    if (!component)
        return false;
    auto build = [component](BusDirection dir, std::vector<AudioBusBuffers>& buses,
                             std::vector<std::vector<Sample32*>>& channels) {
        // A negative bus count from the plug-in is taken as no buses.
        const int32 count = std::max<int32>(0, component->getBusCount(kAudio, dir));
        buses.assign(static_cast<std::size_t>(count), AudioBusBuffers());
        channels.assign(static_cast<std::size_t>(count), std::vector<Sample32*>());
        for (int32 i = 0; i < count; ++i) {
            BusInfo info;
            std::memset(&info, 0, sizeof info);
            // A bus whose info cannot be read keeps a default descriptor with no channel pointers.
            if (component->getBusInfo(kAudio, dir, i, info) != kResultOk)
                continue;
            AudioBusBuffers& bus = buses[static_cast<std::size_t>(i)];
            bus.numChannels = ClampChannels(info.channelCount);
            bus.silenceFlags = 0;
            if (bus.numChannels > 0) {
                auto& pointers = channels[static_cast<std::size_t>(i)];
                pointers.assign(static_cast<std::size_t>(bus.numChannels), nullptr);
                // The descriptor points into the matching channels vector. Its entries stay null
                // until WireBuffers fills them each block, and they stay valid until that vector
                // is assigned again.
                bus.channelBuffers32 = pointers.data();
            }
        }
    };
    try {
        build(kInput, m_inputBuses, m_inputChannels);
        build(kOutput, m_outputBuses, m_outputChannels);
    } catch (const std::bad_alloc&) {
        Unprepare();
        return false;
    }
    numInputs = static_cast<int32>(m_inputBuses.size());
    // With no buses of a direction, the plug-in sees a count of zero and a null array.
    inputs = m_inputBuses.empty() ? nullptr : m_inputBuses.data();
    numOutputs = static_cast<int32>(m_outputBuses.size());
    outputs = m_outputBuses.empty() ? nullptr : m_outputBuses.data();
    return true;
}

void CVTXVST3ProcessData::Unprepare()
{
    numInputs = numOutputs = 0;
    inputs = outputs = nullptr;
    m_inputBuses.clear();
    m_outputBuses.clear();
    m_inputChannels.clear();
    m_outputChannels.clear();
}

// ============================================================= construction

CVTXVST3PlugIn::CVTXVST3PlugIn(std::shared_ptr<vst3::Module> library, GetFactoryProc factoryEntry,
                               boost::shared_ptr<IVTXController> controller, const std::string& name,
                               const std::string& connectionName)
    : CVTXModule(std::move(controller), name, connectionName), m_library(std::move(library)),
      m_ownerThread(std::this_thread::get_id()), m_sideChains(std::make_shared<SSideChains>()),
      m_parameters(std::make_shared<SParameterTable>())
{
    AddEventType(EventType::FxModuleEvent);
    if (factoryEntry) {
        // Plug-in code: whatever it throws means no factory.
        try {
            // The entry's returned factory is adopted, so its one reference becomes this
            // wrapper's.
            m_factory = IPtr<IPluginFactory>::adopt(factoryEntry());
        } catch (...) {
            m_factory = IPtr<IPluginFactory>();
        }
    }
    // Both lists live as long as the wrapper and reach every process call through m_data.
    m_inputChanges = IPtr<CVTXVST3ParameterChanges>::adopt(new CVTXVST3ParameterChanges);
    m_outputChanges = IPtr<CVTXVST3ParameterChanges>::adopt(new CVTXVST3ParameterChanges);
    // Edits and restart requests from the plug-in's controller come back into Edited and Restart.
    m_handler = IPtr<CVTXVST3ComponentHandler>::adopt(
        new CVTXVST3ComponentHandler([this](ParamID id, ParamValue value) { Edited(id, value); },
                                     [this](int32 flags) { return Restart(flags); }));
    // Whatever the plug-in sends to the host connection point goes out through the module's
    // controller, when one is set.
    m_hostPoint.reset(new CVTXVST3EditorConnectionPoint(
        [this](const IVTXMessagePtr& event) {
            if (auto c = GetController())
                c->SendMessage(event);
        },
        name, GetModuleID()));
    m_data.inputParameterChanges = m_inputChanges.get();
    m_data.outputParameterChanges = m_outputChanges.get();

    // Output values go to the user interface only.
    m_outputReport = sParameterChange(name, connectionName, GetModuleID(), 0, 0.0);
    // This report is a template reused for every output point. ForwardOutputParameters only fills
    // in index and value.
    m_outputReport.noSink = false;
    m_outputReport.noLocalQueue = true;
}

CVTXVST3PlugIn::~CVTXVST3PlugIn()
{
    // No parameter change or message reaches the wrapper from here on.
    Shutdown();
    // Close stops processing, waits out any running block and releases the plug-in before the own
    // buses go.
    Close();
    m_inputBuses.clear();
    m_outputBuses.clear();
}

// Maps a channel count to the arrangement set on the main buses. Counts 1 to 14 come from the
// table below.
SpeakerArrangement CVTXVST3PlugIn::SpeakerArrangementForChannels(VTXLong channels)
{
    switch (channels) {
    case 1: return 0x80000;
    case 2: return 0x3;
    case 3: return 0x103;
    case 4: return 0x33;
    case 5: return 0x3B;
    case 6: return 0x3F;
    case 7: return 0x63B;
    case 8: return 0x63F;
    case 9: return 0x73F;
    case 10: return 0x3FF;
    case 11: return 0x7FF;
    case 12: return 0x6F03F;
    case 13: return 0x1FFF;
    case 14: return 0x6F0FF;
    default: break;
    }
    // From 15 to 63 channels the lowest n bits are set: 16 gives 0xFFFF.
    if (channels >= 15 && channels < 64)
        return (SpeakerArrangement(1) << channels) - 1;
    if (channels == 64)
        return ~SpeakerArrangement(0);
    // Zero, negative or larger counts give an empty arrangement.
    return 0;
}

// ============================================================== module side

int CVTXVST3PlugIn::Initialize(CVTXSerializablePtr config)
{
    // Returns 0 only when both a config and a controller are present.
    SetConfigRecord(config);
    int result = 1;
    if (config && GetController()) {
        // Acts on the record bound so far: nothing the first time.
        RestoreState();
        result = 0;
    }
    // Only an effect record enables the switches and parameter recording. The bypass state is
    // copied for Process to read without the record.
    m_effect = boost::dynamic_pointer_cast<CVTXEffectModuleCfg>(config);
    m_hasRecord.store(static_cast<bool>(m_effect));
    m_bypass.store(m_effect && m_effect->bypass == true);
    if (m_effect)
        m_effect->filePath = m_filePath;
    return result;
}

int CVTXVST3PlugIn::ApplyConfig(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    m_effect = boost::dynamic_pointer_cast<CVTXEffectModuleCfg>(config);
    m_hasRecord.store(static_cast<bool>(m_effect));
    m_bypass.store(m_effect && m_effect->bypass == true);
    // The record given is the one that counts from now on.
    m_waitingSwitches.store(0);
    {
        // Values and switches left waiting by other threads belong to the old record. Clearing
        // them keeps SyncRecord from writing them over the new one.
        CVTXRtSnapshot<SParameterTable>::Reader table(m_parameters);
        for (std::size_t i = 0; table && i < table->ids.size(); ++i)
            table->waiting[i].store(false);
    }

    try {
        // The saved component bytes go to both halves of the plug-in before the single values are
        // applied on top.
        LoadStateInto(m_component.get());
        LoadStateInto(m_controller.get());
        if (m_effect) {
            for (std::size_t i = 0; i < m_effect->parameters.size(); ++i) {
                auto p = m_effect->GetParameter(i);
                ParamID id = 0;
                // Skips missing, read-only and unset entries, and any index that maps to no
                // plug-in parameter.
                if (!p || !static_cast<bool>(!p->readOnly) || IsUnset(p->value) ||
                    !ParameterId(static_cast<int>(i), id))
                    continue;
                if (m_controller)
                    m_controller->setParamNormalized(id, p->value);
                // The controller shows the value at once, and the processor gets it as a point at
                // the next process call.
                m_handler->AddPoint(id, p->value);
            }
        }
    } catch (...) {
    }

    // New side-chain tables; the audio thread sees the old ones or these.
    auto sides = std::make_shared<SSideChains>();
    const auto controller = GetController();
    if (m_effect && controller) {
        // Duplicate ids are taken once. Ids whose module is not a chain with buses are left out.
        auto collect = [&](const std::vector<VTXLong>& ids, bool chainOutput,
                           std::vector<std::pair<VTXLong, VTXAudioBusPtr>>& table) {
            for (VTXLong id : ids) {
                if (std::any_of(table.begin(), table.end(), [id](const auto& e) { return e.first == id; }))
                    continue;
                auto* chain = dynamic_cast<IVTXChainBuses*>(controller->FindModule(MakeChainConfigAddress(id)));
                if (!chain)
                    continue;
                table.emplace_back(id, chainOutput ? chain->GetOutputBus() : chain->GetInputBus());
            }
            // Sorted by chain id, which sets the order in which WireBuffers hands the buses to the
            // plug-in's buses after bus 0.
            std::sort(table.begin(), table.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
        };
        // Plug-in output side chains write into a chain's input bus, and input side chains read a
        // chain's output bus.
        collect(m_effect->sideChainIDs, false, sides->outputs);
        collect(m_effect->inputSideChainIDs, true, sides->inputs);
    }
    m_sideChains.Publish(std::move(sides));
    return 0;
}

CVTXSerializablePtr CVTXVST3PlugIn::GetConfig()
{
    // SyncRecord writes the record, so values waiting from other threads are copied in only on the
    // owner thread.
    if (OnOwnerThread())
        SyncRecord();
    return CVTXModule::GetConfig();
}

int CVTXVST3PlugIn::OnParameterChange(const std::string& connectionName, int index, double value)
{
    return SetParameter(connectionName, index, value);
}

void CVTXVST3PlugIn::OnModuleUpdate(const std::string& address)
{
    const auto controller = GetController();
    if (!controller)
        return;
    if (address == kGeneralPreferencesAddress) {
        auto general = boost::dynamic_pointer_cast<CVTXGeneralAppCfg>(controller->GetConfig(address));
        // An unset knob mode leaves the editor as it is.
        if (general && !IsUnset(general->knobMode))
            SetKnobMode(general->knobMode);
    } else if (address == kASIOHostAddress) {
        auto asio = boost::dynamic_pointer_cast<CVTXASIOCfg>(controller->GetConfig(address));
        if (!asio)
            return;
        // The whole switch, so that an inactive component is never processed.
        if (asio->running == true)
            Start();
        else
            Stop();
    }
}

// =========================================================== effect record

bool CVTXVST3PlugIn::ParameterId(int index, ParamID& id) const
{
    CVTXRtSnapshot<SParameterTable>::Reader table(m_parameters);
    // The table is read through a snapshot, so a table published meanwhile does not change it
    // during the lookup.
    if (!table || index < 0 || static_cast<std::size_t>(index) >= table->ids.size())
        return false;
    id = table->ids[static_cast<std::size_t>(index)];
    return id != kNoParamId;
}

int CVTXVST3PlugIn::ParameterIndex(ParamID id) const
{
    // A linear search over the table. -1 covers an unknown id and no table.
    CVTXRtSnapshot<SParameterTable>::Reader table(m_parameters);
    if (!table)
        return -1;
    for (std::size_t i = 0; i < table->ids.size(); ++i)
        if (table->ids[i] == id)
            return static_cast<int>(i);
    return -1;
}

void CVTXVST3PlugIn::BuildParameterTable()
{
    auto table = std::make_shared<SParameterTable>();
    // Without a controller the table is empty, so every index maps to no parameter.
    const int32 count = m_controller ? std::max<int32>(0, m_controller->getParameterCount()) : 0;
    const auto n = static_cast<std::size_t>(count);
    table->ids.assign(n, kNoParamId);
    // Each slot holds a value, a flag marking it as waiting for the record and a flag marking it
    // as waiting for the plug-in, all atomic for the audio thread.
    table->values.reset(new std::atomic<double>[n]);
    table->waiting.reset(new std::atomic<bool>[n]);
    table->toPlugIn.reset(new std::atomic<bool>[n]);
    for (std::size_t i = 0; i < n; ++i) {
        table->values[i].store(0.0);
        table->waiting[i].store(false);
        table->toPlugIn[i].store(false);
        ParameterInfo info;
        std::memset(&info, 0, sizeof info);
        if (m_controller->getParameterInfo(static_cast<int32>(i), info) == kResultOk)
            table->ids[i] = info.id;
    }
    // Readers holding the previous table keep using it. Only later reads see this one.
    m_parameters.Publish(std::move(table));
}

void CVTXVST3PlugIn::RecordValue(int index, double value)
{
    if (index < 0)
        return;
    // On the owner thread the record is written directly, and a value left waiting from another
    // thread is dropped as older.
    if (OnOwnerThread()) {
        if (m_effect)
            if (auto p = m_effect->GetParameter(static_cast<std::size_t>(index)))
                p->value = value;
        CVTXRtSnapshot<SParameterTable>::Reader table(m_parameters);
        if (table && static_cast<std::size_t>(index) < table->ids.size())
            table->waiting[static_cast<std::size_t>(index)].store(false);
        return;
    }
    CVTXRtSnapshot<SParameterTable>::Reader table(m_parameters);
    if (!table || static_cast<std::size_t>(index) >= table->ids.size())
        return;
    // Elsewhere the value waits in the table until SyncRecord runs on the owner thread.
    table->values[static_cast<std::size_t>(index)].store(value);
    table->waiting[static_cast<std::size_t>(index)].store(true);
}

void CVTXVST3PlugIn::QueuePoint(int index, ParamID id, double value)
{
    // On the owner thread the point goes through the handler's locked pending list.
    if (OnOwnerThread()) {
        m_handler->AddPoint(id, value);
        return;
    }
    CVTXRtSnapshot<SParameterTable>::Reader table(m_parameters);
    if (!table || index < 0 || static_cast<std::size_t>(index) >= table->ids.size())
        return;
    const auto i = static_cast<std::size_t>(index);
    // Elsewhere, such as the audio thread, it takes no lock. Only the last value per parameter
    // before the next block is kept.
    table->values[i].store(value);
    table->toPlugIn[i].store(true);
    table->anyToPlugIn.store(true);
}

void CVTXVST3PlugIn::TakeQueuedPoints()
{
    CVTXRtSnapshot<SParameterTable>::Reader table(m_parameters);
    // The summary flag spares the per-slot scan in blocks where nothing was queued.
    if (!table || !table->anyToPlugIn.exchange(false))
        return;
    for (std::size_t i = 0; i < table->ids.size(); ++i)
        if (table->toPlugIn[i].load() && table->toPlugIn[i].exchange(false))
            m_inputChanges->AddPoint(table->ids[i], 0, table->values[i].load());
}

void CVTXVST3PlugIn::RecordSwitch(ESwitch which, bool on)
{
    if (!OnOwnerThread()) {
        // Off the owner thread only the switch is marked. SyncRecord later copies the atomic state
        // into the record.
        m_waitingSwitches.fetch_or(which);
        return;
    }
    // A direct write supersedes any mark left by another thread.
    m_waitingSwitches.fetch_and(~which);
    if (!m_effect)
        return;
    switch (which) {
    case kSwitchBypass: m_effect->bypass = on; break;
    case kSwitchProcessing: m_effect->processing = on; break;
    case kSwitchSolo: m_effect->solo = on; break;
    }
}

void CVTXVST3PlugIn::SyncRecord()
{
    if (!m_effect)
        return;
    // Exchanging with 0 takes every mark at once. A mark set after this point waits for the next
    // call.
    const int switches = m_waitingSwitches.exchange(0);
    if (switches & kSwitchBypass)
        m_effect->bypass = m_bypass.load();
    if (switches & kSwitchProcessing)
        m_effect->processing = m_processingOn.load();
    if (switches & kSwitchSolo)
        m_effect->solo = m_solo.load();
    CVTXRtSnapshot<SParameterTable>::Reader table(m_parameters);
    for (std::size_t i = 0; table && i < table->ids.size(); ++i) {
        // Only slots marked waiting are copied, each once.
        if (!table->waiting[i].exchange(false))
            continue;
        if (auto p = m_effect->GetParameter(i))
            p->value = table->values[i].load();
    }
}

void CVTXVST3PlugIn::Edited(ParamID id, ParamValue value)
{
    // Ids that are not in the parameter table are neither reported nor recorded.
    const int index = ParameterIndex(id);
    if (index < 0)
        return;
    // The owner hears of the change before the record holds it.
    NotifyParameterChange(index, value);
    RecordValue(index, value);
}

// ================================================================== lifecycle

void CVTXVST3PlugIn::WaitForProcess()
{
    // Clearing m_ready first makes new Process calls return at once. The loop then waits for
    // blocks that entered before.
    m_ready.store(false);
    // Inside its own Process the count includes this call, so waiting would never end.
    if (tl_processing == this)
        return;  // called from within this wrapper's own Process
    while (m_inProcess.load() != 0)
        std::this_thread::yield();
}

int CVTXVST3PlugIn::Open(const std::string& className)
{
    // Any instance already open is released first, so a failed Open leaves none.
    Close();
    int result = 1;
    try {
        // Looks for an audio effect class whose name equals className. Without a factory nothing
        // is found and the result stays 1.
        const int32 count = m_factory ? m_factory->countClasses() : 0;
        for (int32 i = 0; i < count; ++i) {
            PClassInfo info;
            std::memset(&info, 0, sizeof info);
            if (m_factory->getClassInfo(i, &info) != kResultOk)
                continue;
            if (FieldText(info.category, sizeof info.category) != kVstAudioEffectClass ||
                FieldText(info.name, sizeof info.name) != className)
                continue;
            // The first class of that name decides, also when it fails.
            result = OpenClass(info.cid);
            break;
        }
    } catch (...) {
        result = 1;
    }
    // A partial instance from a failed OpenClass, such as a component without a controller, is
    // taken down again.
    if (result != 0)
        ReleaseInstance();

    // Both calls do nothing when the component or controller is missing.
    try {
        LoadStateInto(m_component.get());
        LoadStateInto(m_controller.get());
    } catch (...) {
    }
    m_className = className;
    if (m_effect) {
        m_effect->vendor = GetVendorName();
        m_effect->sdkVersion = GetSDKVersion();
        m_effect->vendorVersion = GetVendorVersion();
        m_effect->category = GetCategory(nullptr);
    }
    // Open never sets up a processor, so Start does nothing until SetAudioProperties has run.
    Start();
    return result;
}

int CVTXVST3PlugIn::OpenClass(const TUID classId)
{
    CVTXVST3Host& host = CVTXVST3Host::Instance();
    void* obj = nullptr;
    if (m_factory->createInstance(classId, IComponent::iid, &obj) != kResultOk || !obj)
        return 1;
    // The created component's reference is adopted, so resetting m_component releases it.
    m_component = IPtr<IComponent>::adopt(static_cast<IComponent*>(obj));
    // m_componentInitialized is set only after a successful initialize, so only then does
    // ReleaseInstance terminate the component.
    if (m_component->initialize(&host) != kResultOk) {
        m_component = IPtr<IComponent>();
        return 1;
    }
    m_componentInitialized = true;

    TUID controllerId;
    std::memset(controllerId, 0, sizeof controllerId);
    // An unreadable or all-zero controller class id fails the open. The component stays for
    // ReleaseInstance.
    if (m_component->getControllerClassId(controllerId) != kResultOk || IsZero(controllerId))
        return 1;
    obj = nullptr;
    if (m_factory->createInstance(controllerId, IEditController::iid, &obj) != kResultOk || !obj)
        return 1;
    m_controller = IPtr<IEditController>::adopt(static_cast<IEditController*>(obj));
    // The controller must offer a connection point, which Connect later links to the processor and
    // the host point.
    m_controllerPoint = QueryInterface<IConnectionPoint>(m_controller.get());
    if (!m_controllerPoint)
        return 1;
    // May already be set by GetParameterCount or editor attach.
    if (!m_controllerInitialized)
        m_controllerInitialized = m_controller->initialize(&host) == kResultOk;
    // From the start, so that what the plug-in asks of its host (edits,
    // restarts) is heard also without an editor.
    if (m_controllerInitialized && m_controller->setComponentHandler(m_handler.get()) == kResultOk)
        m_handlerGiven = true;
    // The table is built before the restores below, so record indices map to plug-in ids.
    BuildParameterTable();

    RestoreProgramNumber();
    RestoreState();
    return 0;
}

void CVTXVST3PlugIn::ReleaseInstance()
{
    // No block may run while the plug-in is torn down.
    WaitForProcess();
    if (m_editorOpen && m_view) {
        if (m_view->removed() == kResultOk)
            m_editorOpen = false;
    }
    m_view = IPtr<IPlugView>();
    m_frame = IPtr<CVTXPlugFrame>();
    // Connections go before the component or controller is terminated.
    Disconnect();
    if (m_component) {
        // A component that is its own controller is terminated once.
        const bool single = static_cast<bool>(QueryInterface<IEditController>(m_component.get()));
        // The handler is withdrawn only if it was given.
        if (m_controller && m_handlerGiven)
            m_controller->setComponentHandler(nullptr);
        if (m_componentInitialized)
            m_component->terminate();
        if (m_controller && !single && m_controllerInitialized)
            m_controller->terminate();
    }
    // The connection points go before the objects they belong to.
    m_processorPoint = IPtr<IConnectionPoint>();
    m_processor = IPtr<IAudioProcessor>();
    m_controllerPoint = IPtr<IConnectionPoint>();
    m_controller = IPtr<IEditController>();
    m_component = IPtr<IComponent>();
    m_componentInitialized = false;
    m_controllerInitialized = false;
    m_handlerGiven = false;
    m_prepared = false;
    m_active = false;
    m_processing = false;
    m_data.Unprepare();
    // An empty table makes every index map to no parameter and every id map to -1.
    m_parameters.Publish(std::make_shared<SParameterTable>());
}

int CVTXVST3PlugIn::Close()
{
    Stop();
    try {
        // Close returns 0 even when releasing throws.
        ReleaseInstance();
    } catch (...) {
    }
    return 0;
}

int CVTXVST3PlugIn::Start()
{
    // Without a processor set up by SetAudioProperties there is nothing to start, and that is not
    // a failure.
    if (!m_processor || !m_prepared)
        return 0;
    if (Resume() != 0)
        return 1;
    // setProcessing(1) is sent once per activation.
    if (!m_processing) {
        m_processor->setProcessing(1);
        m_processing = true;
    }
    // Ready comes last, so Process only runs on an active, processing plug-in.
    m_ready.store(true);
    return 0;
}

int CVTXVST3PlugIn::Stop()
{
    // Waits even without a processor, so m_ready is cleared in every case.
    WaitForProcess();
    if (!m_processor)
        return 0;
    return Suspend();
}

int CVTXVST3PlugIn::Suspend()
{
    if (!m_component)
        return 1;
    // Processing ends before the component goes inactive.
    WaitForProcess();
    // setProcessing(0) is sent only when processing was switched on.
    if (m_processing && m_processor) {
        m_processor->setProcessing(0);
        m_processing = false;
    }
    if (!m_active)
        return 0;
    // Taken as inactive even when setActive(0) fails, and then the answer is 1.
    m_active = false;
    return m_component->setActive(0) == kResultOk ? 0 : 1;
}

int CVTXVST3PlugIn::Resume()
{
    if (!m_component)
        return 1;
    // Activating twice is a no-op.
    if (m_active)
        return 0;
    m_active = m_component->setActive(1) == kResultOk;
    // Asked after every activation: a plug-in may change it while inactive.
    if (m_active && m_processor)
        m_latencySamples = m_processor->getLatencySamples();
    return m_active ? 0 : 1;
}

void CVTXVST3PlugIn::Connect()
{
    // Links controller and processor both ways, the controller to the host point, and the
    // processor's messages to the host point.
    if (m_controllerPoint && m_processorPoint)
        m_controllerPoint->connect(m_processorPoint.get());
    if (m_controllerPoint)
        m_hostPoint->connect(m_controllerPoint.get());
    if (m_processorPoint)
        m_processorPoint->connect(m_hostPoint.get());
    // Marked connected even when neither point exists, so Disconnect then only unlinks the host
    // point.
    m_connected = true;
}

void CVTXVST3PlugIn::Disconnect()
{
    if (!m_connected)
        return;
    if (m_controllerPoint && m_processorPoint)
        m_controllerPoint->disconnect(m_processorPoint.get());
    if (m_processorPoint)
        m_processorPoint->disconnect(m_hostPoint.get());
    m_hostPoint->disconnect(m_controllerPoint.get());
    m_connected = false;
}

int CVTXVST3PlugIn::SetAudioProperties(CVTXAudioPropertiesCfg properties)
{
    // The setup is kept even without a component.
    m_setup.processMode = kRealtime;
    m_setup.symbolicSampleSize = IsUnset(properties.sampleSize) ? kSample32 : properties.sampleSize;
    m_setup.maxSamplesPerBlock = properties.bufferSize;
    m_setup.sampleRate = properties.sampleRate;
    if (!m_component)
        return 1;
    // Set-up only while the component is inactive.
    Stop();
    m_prepared = false;
    try {
        Disconnect();
        // The processor and its connection point are queried again for each setup. The previous
        // links are dropped first.
        m_processor = QueryInterface<IAudioProcessor>(m_component.get());
        m_processorPoint = m_processor ? QueryInterface<IConnectionPoint>(m_processor.get()) : IPtr<IConnectionPoint>();
        if (!m_processor)
            return 1;
        Connect();
        // m_prepared stays false, so Start keeps the plug-in inactive.
        if (m_setup.maxSamplesPerBlock <= 0)
            return 1;  // no block size, no buffers
        if (m_processor->canProcessSampleSize(m_setup.symbolicSampleSize) != kResultOk ||
            m_processor->setupProcessing(m_setup) != kResultOk)
            return 1;
        // Position 0 at the new rate. The context pointer stays the same for every block.
        m_transport.Reset(m_setup.sampleRate);
        m_data.processContext = m_transport.Context();
        m_data.processMode = kRealtime;
        m_data.symbolicSampleSize = m_setup.symbolicSampleSize;
        m_data.numSamples = m_setup.maxSamplesPerBlock;
        m_data.Prepare(m_component.get());
        // Prepare sizes the descriptors and PrepareBuses the buffers behind them, both from the
        // same bus info.
        PrepareBuses();
        m_prepared = true;
    } catch (...) {
        return 1;
    }
    Start();
    return 0;
}

// Makes one own buffer bus per plug-in bus for blocks of maxSamplesPerBlock frames. It also
// activates buses before the component goes active.
void CVTXVST3PlugIn::PrepareBuses()
{
    m_inputBuses.clear();
    m_outputBuses.clear();
    const VTXLong frames = m_setup.maxSamplesPerBlock;
    auto build = [&](BusDirection dir, VTXLong busId, std::vector<std::unique_ptr<CVTXAudioBus<float>>>& buses) {
        const int32 count = std::max<int32>(0, m_component->getBusCount(kAudio, dir));
        for (int32 i = 0; i < count; ++i) {
            std::unique_ptr<CVTXAudioBus<float>> bus(new CVTXAudioBus<float>(busId, m_setup.sampleRate));
            SpeakerArrangement arrangement = 0;
            m_processor->getBusArrangement(dir, i, arrangement);
            BusInfo info;
            std::memset(&info, 0, sizeof info);
            if (m_component->getBusInfo(kAudio, dir, i, info) == kResultOk) {
                // Before the component goes active: aux buses always, main
                // buses that the plug-in declares active by default.
                if (info.busType == kAux || (info.flags & BusInfo::kDefaultActive))
                    m_component->activateBus(kAudio, dir, i, 1);
                // Sized for the largest block. A bus whose info cannot be read keeps its default
                // channels.
                bus->SetChannels(ClampChannels(info.channelCount), frames, frames);
            }
            buses.push_back(std::move(bus));
        }
    };
    build(kInput, 0, m_inputBuses);
    build(kOutput, 1, m_outputBuses);

    // -1 means no own channel exists. WireBuffers then starts from the block size.
    m_ownFrames = -1;
    auto take = [this](const std::vector<std::unique_ptr<CVTXAudioBus<float>>>& buses,
                       std::vector<std::vector<float*>>& channels) {
        channels.clear();
        for (const auto& bus : buses) {
            std::vector<float*> pointers;
            for (std::size_t c = 0; c < bus->GetChannelCount(); ++c) {
                const auto& channel = bus->GetChannel(c);
                pointers.push_back(channel.GetData());
                // Keeps the shortest channel over all buses. Channels of 512 and 256 frames give
                // 256.
                m_ownFrames = m_ownFrames < 0 ? channel.GetFrames() : std::min(m_ownFrames, channel.GetFrames());
            }
            channels.push_back(std::move(pointers));
        }
    };
    take(m_inputBuses, m_ownInputChannels);
    take(m_outputBuses, m_ownOutputChannels);
}

void CVTXVST3PlugIn::SetChannelMapping(std::vector<VTXLong> inputChannels, std::vector<VTXLong> outputChannels)
{
    // Counts, not indices, decide the arrangement: {0, 1} and {2, 3} both give 2.
    const VTXLong inputs = UsedChannels(inputChannels);
    const VTXLong outputs = UsedChannels(outputChannels);
    Stop();
    // Nothing is set again when the counts are unchanged, unless an arrangement is still pending.
    if (inputs != m_inputCount || outputs != m_outputCount || m_arrangementPending) {
        m_inputCount = inputs;
        m_outputCount = outputs;
        if (m_processor) {
            try {
                Suspend();
                // One main input and one main output arrangement are asked for. A plug-in that
                // refuses keeps its buses.
                SpeakerArrangement in = SpeakerArrangementForChannels(inputs);
                SpeakerArrangement out = SpeakerArrangementForChannels(outputs);
                // Buses whose channel counts changed are made again.
                if (m_processor->setBusArrangements(&in, 1, &out, 1) == kResultOk && m_prepared) {
                    // The buffers are rebuilt only on a prepared plug-in. An unprepared one gets
                    // them from SetAudioProperties.
                    m_data.Prepare(m_component.get());
                    PrepareBuses();
                }
                Resume();
            } catch (...) {
            }
        }
    }
    m_arrangementPending = false;
    Start();
}

// ================================================================= audio path

void CVTXVST3PlugIn::Process(CVTXAudioBus<float>* input, CVTXAudioBus<float>* output)
{
    // The count goes up before m_ready is read. WaitForProcess clears ready, then waits for this
    // count, so a block that has started always finishes first.
    m_inProcess.fetch_add(1);
    struct Leave {
        std::atomic<int>& count;
        ~Leave()
        {
            tl_processing = nullptr;
            count.fetch_sub(1);
        }
    } leave{m_inProcess};
    // Lets WaitForProcess know when it is called from within this block. The Leave destructor
    // clears it on every return.
    tl_processing = this;
    if (!m_ready.load())
        return;
    // Without separate buffers the chain's audio passes through untouched.
    if (m_bypass.load(std::memory_order_relaxed)) {
        // Changes wait in the handler for the end of the bypass.
        if (input && output && input != output)
            output->CopyScaled(*input, kUnityGains);
        return;
    }
    // Switched off, the chain's buffers are left unchanged.
    if (!m_processingOn.load(std::memory_order_relaxed))
        return;
    try {
        WireBuffers(input, output);
        // Edits from the editor are moved first, then points from other threads. A parameter in
        // both ends up with two points at offset 0, and the later one replaces the earlier.
        m_handler->TransferPending(m_inputChanges.get());
        TakeQueuedPoints();
        tresult result = kResultFalse;
        {
            // Runs after process even when it throws, so the own input buffer is silent again.
            struct Clear {
                CVTXVST3PlugIn& wrapper;
                ~Clear() { wrapper.KeepSharedChannelsSilent(); }
            } afterwards{*this};
            result = m_processor->process(m_data);
        }
        // The transport moves on by the block actually processed, also when process fails.
        m_transport.Advance(m_data.numSamples);
        if (result != kResultOk)
            return;  // both change lists wait for the next block
        // Points the plug-in has taken are dropped, and output changes are passed on once, then
        // cleared for the next block.
        m_inputChanges->Clear();
        ForwardOutputParameters();
        m_outputChanges->Clear();
    } catch (...) {
    }
}

// Points each plug-in bus at buffers for this block and sets m_data.numSamples. Example: two own
// channels on input bus 0 while the chain carries one. Channel 0 reads the chain, channel 1 keeps
// the own buffer and is flagged silent.
void CVTXVST3PlugIn::WireBuffers(CVTXAudioBus<float>* input, CVTXAudioBus<float>* output)
{
    // The own buses change only while the plug-in is stopped: their pointers
    // and shortest buffer were taken when they were made.
    VTXLong frames = m_ownFrames >= 0 ? m_ownFrames : std::max<VTXLong>(0, m_setup.maxSamplesPerBlock);

    // Side-chain tables are read through a snapshot, so an ApplyConfig meanwhile does not change
    // them within the block.
    CVTXRtSnapshot<SSideChains>::Reader sides(m_sideChains);
    // Answers how many channels of bus 0 the chain carries.
    auto wire = [&frames](bool input, const std::vector<std::vector<float*>>& own, CVTXAudioBus<float>* main,
                          const std::vector<std::pair<VTXLong, VTXAudioBusPtr>>* aux, AudioBusBuffers* descriptors,
                          int32 descriptorCount) {
        // Bus 0 takes the chain's main bus. Each later bus takes the next side-chain entry in id
        // order, and a bus without an entry has no source.
        std::size_t mainSourced = 0;
        std::size_t nextAux = 0;
        for (std::size_t i = 0; i < own.size(); ++i) {
            CVTXAudioBus<float>* source = nullptr;
            if (i == 0)
                source = main;
            else if (aux && nextAux < aux->size())
                source = (*aux)[nextAux++].second.get();
            AudioBusBuffers* d =
                static_cast<int32>(i) < descriptorCount && descriptors ? &descriptors[i] : nullptr;
            const std::vector<float*>& channels = own[i];
            Sample32** pointers = d && d->channelBuffers32 ? d->channelBuffers32 : nullptr;
            // Only as many own pointers as both the descriptor and the own bus have are copied.
            const std::size_t described =
                pointers ? std::min<std::size_t>(channels.size(), std::max<int32>(0, d->numChannels)) : 0;
            if (described > 0)
                std::copy_n(channels.data(), described, pointers);
            // The plug-in works on the chain's buffers themselves.
            const std::size_t sourced = source ? std::min(channels.size(), source->GetChannelCount()) : 0;
            if (i == 0)
                mainSourced = sourced;
            for (std::size_t c = 0; c < sourced; ++c) {
                const auto& channel = source->GetChannel(c);
                // The block shrinks to the shortest source channel, so the plug-in never runs past
                // the end of a chain buffer.
                frames = std::min(frames, channel.GetFrames());
                if (c < described)
                    pointers[c] = channel.GetData();
            }
            if (!d)
                continue;
            // An input channel left on the own buffer carries silence (that
            // memory is zeroed when made, and cleared again where a plug-in
            // used it as its output); the plug-in reports its outputs'
            // silence itself.
            std::uint64_t silent = 0;
            // Bit c stands for channel c, so only the first 64 channels can be flagged.
            if (input)
                for (std::size_t c = sourced; c < described && c < 64; ++c)
                    silent |= std::uint64_t(1) << c;
            d->silenceFlags = silent;
        }
        return mainSourced;
    };
    const std::size_t inputsSourced =
        wire(true, m_ownInputChannels, input, sides ? &sides->inputs : nullptr, m_data.inputs, m_data.numInputs);
    const std::size_t outputsSourced =
        wire(false, m_ownOutputChannels, output, sides ? &sides->outputs : nullptr, m_data.outputs, m_data.numOutputs);

    // A main channel the chain does not carry either way is read as silence
    // and thrown away: the plug-in gets its silent input buffer as the
    // output too, so one that keeps silence has nothing to copy or clear.
    m_sharedChannels = 0;
    // Only main buses with described channels on both sides take part.
    if (m_data.numInputs > 0 && m_data.numOutputs > 0 && m_data.inputs && m_data.outputs &&
        m_data.inputs[0].channelBuffers32 && m_data.outputs[0].channelBuffers32 && !m_ownInputChannels.empty() &&
        !m_ownOutputChannels.empty()) {
        const std::size_t shared = std::min<std::size_t>(
            {64, m_ownInputChannels[0].size(), m_ownOutputChannels[0].size(),
             std::size_t(std::max<int32>(0, m_data.inputs[0].numChannels)),
             std::size_t(std::max<int32>(0, m_data.outputs[0].numChannels))});
        // With two main channels and one sourced each way, c runs from 1 and output 1 takes input
        // 1's own buffer: m_sharedChannels becomes 0b10.
        for (std::size_t c = std::max(inputsSourced, outputsSourced); c < shared; ++c) {
            m_data.outputs[0].channelBuffers32[c] = m_data.inputs[0].channelBuffers32[c];
            m_sharedChannels |= std::uint64_t(1) << c;
        }
    }
    // A positive per-thread run block size shortens the block further.
    if (tl_runBlockFrames > 0)
        frames = std::min(frames, tl_runBlockFrames);
    m_data.numSamples = static_cast<int32>(std::max<VTXLong>(0, frames));
}

void CVTXVST3PlugIn::KeepSharedChannelsSilent()
{
    // Nothing to do when no channel was shared this block.
    if (!m_sharedChannels || m_data.numOutputs <= 0 || !m_data.outputs || m_data.numInputs <= 0 || !m_data.inputs)
        return;
    // What the plug-in did not report silent may hold its sound now: the
    // own input buffer is silent again before anyone reads it.
    const std::uint64_t written = m_sharedChannels & ~m_data.outputs[0].silenceFlags;
    // Channels the plug-in reported silent still hold silence and are left alone.
    if (!written)
        return;
    const std::vector<float*>& own = m_ownInputChannels[0];
    // Only the frames of this block are cleared. Later frames were never written.
    const std::size_t bytes = std::size_t(std::max<int32>(0, m_data.numSamples)) * sizeof(float);
    for (std::size_t c = 0; c < own.size() && c < 64; ++c)
        if (written & (std::uint64_t(1) << c))
            std::memset(own[c], 0, bytes);
}

void CVTXVST3PlugIn::ForwardOutputParameters()
{
    const auto controller = GetController();
    // Called after a successful process, before the output list is cleared.
    const int32 queues = m_outputChanges->getParameterCount();
    for (int32 q = 0; q < queues; ++q) {
        IParamValueQueue* queue = m_outputChanges->getParameterData(q);
        if (!queue)
            continue;
        const ParamID id = queue->getParameterId();
        const int index = ParameterIndex(id);
        const int32 points = queue->getPointCount();
        for (int32 p = 0; p < points; ++p) {
            int32 offset = 0;
            ParamValue value = 0.0;
            if (queue->getPoint(p, offset, value) != kResultOk)
                continue;
            // The controller follows every point, in order, also for ids outside the table.
            if (m_controller)
                m_controller->setParamNormalized(id, value);
            if (index < 0 || !controller)
                continue;
            // Only parameters in the table are reported, one message per point.
            m_outputReport.index = index;
            m_outputReport.value = value;
            controller->SendParameterChange(m_outputReport);
        }
    }
}

// ================================================================= parameters

int CVTXVST3PlugIn::SetParameter(const std::string&, int index, double value)
{
    // For the switches, any nonzero value means on.
    const bool on = value != 0.0;
    switch (index) {
    case kEffectParameterBypass:
        // Without an effect record the switches are ignored and still answer 0.
        if (m_hasRecord.load()) {
            m_bypass.store(on);
            RecordSwitch(kSwitchBypass, on);
        }
        return 0;
    case kEffectParameterProcessing:
        // The plug-in is not called while it is off; its component stays
        // active, since this may run on the audio thread.
        if (m_hasRecord.load()) {
            m_processingOn.store(on);
            RecordSwitch(kSwitchProcessing, on);
        }
        return 0;
    case kEffectParameterSolo:
        if (m_hasRecord.load()) {
            m_solo.store(on);
            RecordSwitch(kSwitchSolo, on);
        }
        return 0;
    default:
        break;
    }
    ParamID id = 0;
    // Ids outside the table, including an empty table, answer 1.
    if (!ParameterId(index, id))
        return 1;
    if (m_controller)
        m_controller->setParamNormalized(id, value);
    // The point reaches the processor, and the value reaches the record, in the way the calling
    // thread allows.
    QueuePoint(index, id, value);
    RecordValue(index, value);
    return 0;
}

int CVTXVST3PlugIn::GetParameter(int index, double* value)
{
    ParamID id = 0;
    // Reads the controller's value, which may differ from what the processor last got.
    if (!m_controller || !value || !ParameterId(index, id))
        return 1;
    *value = m_controller->getParamNormalized(id);
    return 0;
}

int CVTXVST3PlugIn::GetParameterCount()
{
    if (!m_controller)
        return 0;
    // The first call initializes a controller not yet initialized and builds the table that the
    // parameter indices depend on.
    if (!m_controllerInitialized) {
        m_controllerInitialized = m_controller->initialize(&CVTXVST3Host::Instance()) == kResultOk;
        if (m_controllerInitialized)
            BuildParameterTable();
    }
    return std::max<int32>(0, m_controller->getParameterCount());
}

int CVTXVST3PlugIn::GetParameters(std::vector<double>* values)
{
    if (!m_controller || !values)
        return 1;
    values->clear();
    // May initialize the controller, so the count and the table agree with the values read.
    const int count = GetParameterCount();
    for (int i = 0; i < count; ++i) {
        ParameterInfo info;
        std::memset(&info, 0, sizeof info);
        double v = 0.0;
        // A parameter whose info cannot be read reports 0.0 in its place.
        if (m_controller->getParameterInfo(i, info) == kResultOk)
            v = (info.flags & kReportDefaultFlag) ? info.defaultNormalizedValue
                                                  : m_controller->getParamNormalized(info.id);
        values->push_back(v);
    }
    return 0;
}

void CVTXVST3PlugIn::SetParameters(std::vector<double> values)
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        ParamID id = 0;
        // Unset values and unmapped indices are skipped. Each remaining one goes to the controller
        // now and to the processor at the next block.
        if (IsUnset(values[i]) || !ParameterId(static_cast<int>(i), id))
            continue;
        if (m_controller)
            m_controller->setParamNormalized(id, values[i]);
        m_handler->AddPoint(id, values[i]);
    }
}

std::string CVTXVST3PlugIn::GetParameterName(int index, int)
{
    if (!m_controller)
        return std::string();
    ParameterInfo info;
    std::memset(&info, 0, sizeof info);
    if (m_controller->getParameterInfo(index, info) != kResultOk)
        return std::string();
    // title is read up to its first zero or to 128 units.
    return Text16(info.title, 128);
}

// Plain values come from the controller's conversion at 0, 1 and the default. A range of 0 to 10
// with a step count of 4 gives a step of 2.5.
int CVTXVST3PlugIn::GetParameterProperties(int index, boost::shared_ptr<CVTXAudioParameterCfg> properties)
{
    if (!m_controller || !properties)
        return 1;
    ParameterInfo info;
    std::memset(&info, 0, sizeof info);
    if (m_controller->getParameterInfo(index, info) != kResultOk)
        return 1;
    CVTXAudioParameterCfg& p = *properties;
    p.minValue = m_controller->normalizedParamToPlain(info.id, 0.0);
    p.maxValue = m_controller->normalizedParamToPlain(info.id, 1.0);
    p.units = std::vector<std::string>{Text16(info.units, 128)};
    // The width of one step over the whole range; continuous: unset.
    p.step = info.stepCount > 0 ? (p.maxValue - p.minValue) / static_cast<double>(info.stepCount) : kVTXUnsetDouble;
    p.defaultValue = m_controller->normalizedParamToPlain(info.id, info.defaultNormalizedValue);
    p.name = Text16(info.title, 128);
    p.shortName = Text16(info.shortTitle, 128);
    p.readOnly = (info.flags & ParameterInfo::kIsReadOnly) != 0;
    return 0;
}

// ====================================================================== state

int CVTXVST3PlugIn::StoreState()
{
    // Restart(0) adds no flags of its own and acts on those left by other threads.
    if (m_pendingRestart.load() != 0)
        Restart(0);
    StoreProgramNumber();
    if (!m_effect)
        return 1;
    // Values and switches waiting from other threads reach the record before it is overwritten.
    SyncRecord();
    m_effect->state.clear();
    IPtr<CVTXStream> stream = IPtr<CVTXStream>::adopt(new CVTXStream);
    try {
        if (m_component)
            m_component->getState(stream.get());
    } catch (...) {
    }
    // CVTXStream's separate read position starts at 0 after getState's writes, so no seek is
    // needed.
    char chunk[kStateChunk];
    for (;;) {
        int32 got = 0;
        const tresult r = stream->read(chunk, kStateChunk, &got);
        // read answers kResultOk only when it read a byte. 1200 bytes read as 512, 512 and 176,
        // and the fourth, empty read ends the loop.
        if (got > 0)
            m_effect->state.insert(m_effect->state.end(), chunk, chunk + got);
        if (r != kResultOk)
            break;
    }
    std::vector<double> values;
    try {
        // A failed read of the values answers 1, with the state bytes already stored.
        if (GetParameters(&values) != 0)
            return 1;
    } catch (...) {
        return 1;
    }
    // Record entries beyond the plug-in's parameters get 0.0.
    for (std::size_t i = 0; i < m_effect->parameters.size(); ++i)
        if (auto p = m_effect->GetParameter(i))
            p->value = i < values.size() ? values[i] : 0.0;
    return 0;
}

int CVTXVST3PlugIn::RestoreState()
{
    if (!m_effect)
        return 1;
    std::vector<double> values;
    for (std::size_t i = 0; i < m_effect->parameters.size(); ++i) {
        auto p = m_effect->GetParameter(i);
        // A missing record entry is passed as unset, which SetParameters skips.
        values.push_back(p ? p->value : kVTXUnsetDouble);
    }
    SetParameters(values);
    return 0;
}

namespace {

IPtr<CVTXStream> StateStream(const std::vector<char>& state)
{
    IPtr<CVTXStream> stream = IPtr<CVTXStream>::adopt(new CVTXStream);
    std::size_t done = 0;
    do {
        // The loop runs once even for an empty state, as a single write of zero bytes.
        const std::size_t n = std::min<std::size_t>(kStateChunk, state.size() - done);
        stream->write(n ? const_cast<char*>(state.data() + done) : nullptr, static_cast<int32>(n), nullptr);
        done += n;
    } while (done < state.size());
    return stream;
}

}  // namespace

void CVTXVST3PlugIn::LoadStateInto(IComponent* component)
{
    if (!m_effect || !component)
        return;
    // The stream is released when this function returns, unless the plug-in keeps a reference.
    IPtr<CVTXStream> stream = StateStream(m_effect->state);
    component->setState(stream.get());
}

void CVTXVST3PlugIn::LoadStateInto(IEditController* controller)
{
    if (!m_effect || !controller)
        return;
    // The bytes are the component's: the controller reads them as such.
    IPtr<CVTXStream> stream = StateStream(m_effect->state);
    // An absent record or controller leaves the controller as it is.
    controller->setComponentState(stream.get());
}

tresult CVTXVST3PlugIn::Restart(int32 flags)
{
    // Restarts requested on other threads, such as the audio thread, are not done there.
    if (!OnOwnerThread()) {
        // Acted on by the configuring thread, at its next state call.
        m_pendingRestart.fetch_or(flags);
        return kResultOk;
    }
    // Flags left by other threads are handled together with this call's.
    flags |= m_pendingRestart.exchange(0);
    if (flags == 0 || !m_component)
        return kResultOk;
    if (flags & (kReloadComponent | kIoChanged | kLatencyChanged)) {
        // Buses and latency are read again around a new activation.
        const bool wasPrepared = m_prepared;
        // Stop waits for any running block before buses are rebuilt. m_prepared is kept, so Start
        // can resume afterwards.
        Stop();
        if (m_processor && wasPrepared && (flags & (kReloadComponent | kIoChanged))) {
            try {
                m_data.Prepare(m_component.get());
                PrepareBuses();
            } catch (...) {
            }
        }
        Start();
    }
    // A new table is needed because parameter ids may have changed.
    if (flags & kParamTitlesChanged)
        BuildParameterTable();
    if ((flags & (kParamValuesChanged | kReloadComponent)) && m_effect && m_controller) {
        std::vector<double> values;
        // The record takes the controller's current values for as many entries as both have.
        if (GetParameters(&values) == 0)
            for (std::size_t i = 0; i < m_effect->parameters.size() && i < values.size(); ++i)
                if (auto p = m_effect->GetParameter(i))
                    p->value = values[i];
    }
    return kResultOk;
}

// =============================================================== descriptions

std::string CVTXVST3PlugIn::GetVendorName()
{
    // Without a factory the answer is "N/A".
    if (!m_factory)
        return kNotAvailable;
    PFactoryInfo info;
    std::memset(&info, 0, sizeof info);
    m_factory->getFactoryInfo(&info);
    return FieldText(info.vendor, sizeof info.vendor);
}

std::string CVTXVST3PlugIn::GetSDKVersion()
{
    std::string version = kNotAvailable;
    auto factory = QueryInterface<IPluginFactory2>(m_factory.get());
    const int32 count = factory ? factory->countClasses() : 0;
    // Each matching class overrides the answer, so the last one with this name counts.
    for (int32 i = 0; i < count; ++i) {
        PClassInfo2 info;
        std::memset(&info, 0, sizeof info);
        if (factory->getClassInfo2(i, &info) != kResultOk)
            continue;
        if (FieldText(info.category, sizeof info.category) == kVstAudioEffectClass &&
            FieldText(info.name, sizeof info.name) == m_className)
            version = FieldText(info.sdkVersion, sizeof info.sdkVersion);
    }
    return version;
}

std::string CVTXVST3PlugIn::GetVendorVersion()
{
    std::string version = kNotAvailable;
    auto factory = QueryInterface<IPluginFactory2>(m_factory.get());
    const int32 count = factory ? factory->countClasses() : 0;
    for (int32 i = 0; i < count; ++i) {
        PClassInfo2 info;
        std::memset(&info, 0, sizeof info);
        if (factory->getClassInfo2(i, &info) != kResultOk)
            continue;
        if (FieldText(info.category, sizeof info.category) == kVstAudioEffectClass &&
            FieldText(info.name, sizeof info.name) == m_className)
            version = FieldText(info.version, sizeof info.version);
    }
    return version;
}

std::string CVTXVST3PlugIn::GetCategory(const PClassInfo2* classInfo)
{
    if (!classInfo)
        return "Effect";
    const std::string sub = FieldText(classInfo->subCategories, sizeof classInfo->subCategories);
    // "Fx" is checked first, so a subcategory that names both counts as an effect.
    if (sub.find("Fx") != std::string::npos)
        return "Effect";
    if (sub.find("Instrument") != std::string::npos)
        return "Instrument";
    return "Effect";
}

int CVTXVST3PlugIn::GetProgramCount()
{
    // Counts program lists, for controllers that offer unit info.
    auto units = QueryInterface<IUnitInfo>(m_controller.get());
    return units ? units->getProgramListCount() : 0;
}

int CVTXVST3PlugIn::GetProgram(int*)
{
    return 1;
}

boost::shared_ptr<CVTXVSTModuleListItemCfg> CVTXVST3PlugIn::Instantiate(
    boost::shared_ptr<CVTXVSTModuleListItemCfg> item)
{
    boost::shared_ptr<CVTXVSTModuleListItemCfg> result;
    // Answers null without a factory, an item or an audio effect class.
    if (!m_factory || !item)
        return result;
    try {
        auto factory2 = QueryInterface<IPluginFactory2>(m_factory.get());
        const int32 count = m_factory->countClasses();
        for (int32 i = 0; i < count; ++i) {
            PClassInfo2 info;
            std::memset(&info, 0, sizeof info);
            // Factories without class info 2 fill only category and name, and the other fields
            // stay empty.
            if (factory2) {
                if (factory2->getClassInfo2(i, &info) != kResultOk)
                    continue;
            } else {
                // An old factory tells name and category only.
                PClassInfo plain;
                std::memset(&plain, 0, sizeof plain);
                if (m_factory->getClassInfo(i, &plain) != kResultOk)
                    continue;
                std::memcpy(info.category, plain.category, sizeof plain.category);
                std::memcpy(info.name, plain.name, sizeof plain.name);
            }
            if (FieldText(info.category, sizeof info.category) != kVstAudioEffectClass)
                continue;
            // Each audio effect class replaces the result, so it describes the last such class the
            // factory lists.
            result.reset(new CVTXVSTModuleListItemCfg());
            *result = *item;
            result->vendor = GetVendorName();
            result->vendorVersion = FieldText(info.version, sizeof info.version);
            result->vstVersion = FieldText(info.sdkVersion, sizeof info.sdkVersion);
            result->effectName = FieldText(info.name, sizeof info.name);
            result->category = GetCategory(&info);
        }
    } catch (...) {
    }
    return result;
}

void CVTXVST3PlugIn::SetKnobMode(int mode)
{
    if (!m_view)
        return;
    // Only views with the own view interface take a knob mode, and only then is it remembered.
    auto own = QueryInterface<IVTXPlugView>(m_view.get());
    if (!own)
        return;
    own->setKnobMode(mode);
    m_knobMode = mode;
}

// ================================================================== messages

void CVTXVST3PlugIn::SendConfigMessageToPlugIn(const IVTXMessagePtr& message)
{
    auto* config = dynamic_cast<CVTXConfigMessage*>(message.get());
    if (!config)
        return;
    std::string text;
    // A message that cannot be serialized sends nothing and stores nothing.
    if (config->SerializeToString(text) != 0)
        return;
    try {
        // Released by its count: a plug-in may keep a reference.
        IPtr<IMessage> vst3Message = MakeVST3DataMessage(text);
        if (vst3Message && m_processorPoint)
            m_processorPoint->notify(vst3Message.get());
    } catch (...) {
    }
    // The record then picks up any state the plug-in changed in answer.
    StoreState();
}

// ==================================================================== editor

void CVTXVST3PlugIn::OnFxEditorAttach(std::pair<VTXLong, VTXLong> numbers)
{
    // The second number is the native window to embed in, and zero means none.
    const VTXLong window = numbers.second;
    if (!m_controller || !m_component || window == 0)
        return;
    try {
        // An editor may be asked for before any parameter access has initialized the controller.
        if (!m_controllerInitialized) {
            if (m_controller->initialize(&CVTXVST3Host::Instance()) != kResultOk) {
                const QString text =
                    QCoreApplication::translate(kTranslationContext, "Can't initialize %1 %2!")
                        .arg(QString::fromUtf8(m_className.c_str()),
                             QCoreApplication::translate(kTranslationContext, " plug-in Editor"));
                SendApplicationEvent(text.toUtf8().toStdString(), EventID::ErrorMEssage);
                return;
            }
            m_controllerInitialized = true;
            BuildParameterTable();
        }
        // Without the handler the editor's edits would not reach the host, so no view is made.
        if (m_controller->setComponentHandler(m_handler.get()) != kResultOk)
            return;
        m_handlerGiven = true;
        m_view = IPtr<IPlugView>::adopt(m_controller->createView(kEditorViewType));
        // The controller gets the saved component state, even when no view is made.
        LoadStateInto(m_controller.get());
        if (!m_view)
            return;
        m_frame = IPtr<CVTXPlugFrame>::adopt(new CVTXPlugFrame);
        m_view->setFrame(m_frame.get());
        // The window number is passed as an X11 embed window id. If attaching fails, m_editorOpen
        // stays false.
        if (m_view->attached(reinterpret_cast<void*>(static_cast<std::intptr_t>(window)), kPlatformTypeX11EmbedWindowID) !=
            kResultOk)
            return;
        ViewRect rect;
        VTXLongPair size(0, 0);
        // An editor that reports no size is announced as 0 by 0.
        if (m_view->getSize(&rect) == kResultOk)
            size = VTXLongPair(rect.getWidth(), rect.getHeight());
        m_editorOpen = true;
        if (auto controller = GetController())
            controller->SendMessage(boost::make_shared<CVTXDataEvent<VTXLongPair>>(
                GetConnectionName(), GetModuleID(), ModuleName(), EventType::FxModuleEvent, EventID::FxEditorAttached,
                size));
    } catch (...) {
    }
}

void CVTXVST3PlugIn::OnFxEditorClose()
{
    if (!m_editorOpen || !m_view)
        return;
    // Stays open when the view refuses removal.
    if (m_view->removed() == kResultOk)
        m_editorOpen = false;
}

void CVTXVST3PlugIn::OnFxEditorResized(std::pair<VTXLong, VTXLong> size)
{
    if (!m_view || m_view->canResize() != kResultOk)
        return;
    ViewRect rect;
    // The requested width and height are set as right and bottom, and an editor that cannot resize
    // is left alone.
    rect.right = static_cast<int32>(size.first);
    rect.bottom = static_cast<int32>(size.second);
    m_view->onSize(&rect);
}

}  // namespace Veltrix
