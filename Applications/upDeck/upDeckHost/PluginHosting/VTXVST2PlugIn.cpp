/*
 * Wraps one VST2 effect from a loaded library as an audio module of the chain. The loader loads
 * the library and passes its entry point to a new wrapper. Open then creates the effect, registers
 * the wrapper as the effect's user so the host callback can find it, restores program, parameters
 * and chunk from the module record, and writes the effect's description into that record.
 * SetAudioProperties sizes the wrapper's own buses and switches the effect on, after which Process
 * runs it while m_active is set. The parameter, state and editor calls keep the record in step
 * with the effect, and Close undoes Open and frees the library last.
 */
#include "VTXVST2PlugIn.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "VTXApplicationCfg.h"
#include "VTXChainCfg.h"
#include "VTXConfigAddress.h"
#include "VTXEventTypes.h"
#include "VTXPlugInProbe.h"
#include "VTXVST2EditorTimer.h"
#include "VTXVST2Texts.h"
#include "Vst2Library.h"

namespace Veltrix {

using namespace vst2;

namespace {

// Returned as the name and vendor while there is no effect.
constexpr const char* kNotInitialized = "Not Initialized";

// The pass-through copy uses gain 1.0 on every channel.
const std::vector<float> kUnityGains;

// Looked up on every host-callback call, possibly on the audio thread: the
// name must not be built there.
const std::string& HostAddress()
{
    // Built once, on the first call. A function-local static is initialized only once, even when
    // threads race.
    static const std::string address(kVSTHostAddress);
    return address;
}

}  // namespace

// The wrapper owns the library, which keeps the entry point valid. A null entry makes CreateEffect
// return no effect. The editor timer is created here but not started.
CVTXVST2PlugIn::CVTXVST2PlugIn(std::unique_ptr<Library> library, EntryProc entry,
                               boost::shared_ptr<IVTXController> controller, const std::string& name,
                               const std::string& connectionName)
    : CVTXModule(std::move(controller), name, connectionName),
      m_library(std::move(library)),
      m_entry(entry),
      m_editorTimer(new CVTXVST2EditorTimer(*this))
{
    AddEventType(EventType::FxModuleEvent);
}

CVTXVST2PlugIn::~CVTXVST2PlugIn()
{
    // No parameter change or idle call may reach the effect while it closes.
    Shutdown();
    // Destroying the timer stops it. Close then finds no timer and only closes the editor and the
    // effect.
    m_editorTimer.reset();
    Close();
}

intptr_t CVTXVST2PlugIn::Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    // Dispatch itself does not check for an effect; each caller in this file tests m_effect, or
    // IsParameterIndex, first.
    return m_effect->dispatcher(m_effect, opcode, index, value, ptr, opt);
}

Effect* CVTXVST2PlugIn::CreateEffect()
{
    if (!m_entry)
        return nullptr;
    // The effect's user field is not set yet, so any callback made during this entry call reaches
    // VST2HostAnswer without a target.
    Effect* effect = m_entry(&VST2HostCallback);
    // A result without the format's magic number or without a dispatcher is treated as no effect.
    if (!effect || effect->magic != kEffectMagic || !effect->dispatcher)
        return nullptr;
    return effect;
}

bool CVTXVST2PlugIn::IsParameterIndex(int index) const
{
    // Guards every index passed to the effect's parameter functions. It is false while there is no
    // effect.
    return m_effect && index >= 0 && index < m_effect->numParams;
}

// ------------------------------------------------------------------ module side

int CVTXVST2PlugIn::Initialize(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    // Returns 1 when the config or the controller is missing. Otherwise it returns 0, whatever
    // RestoreState reports.
    int result = 1;
    if (config && GetController()) {
        // Acts on the record bound so far (none the first time).
        RestoreState();
        result = 0;
    }
    // The record is bound only after the restore. A config of another type leaves m_record null.
    // The plug-in's file path is copied into the record.
    m_record = boost::dynamic_pointer_cast<CVTXEffectModuleCfg>(config);
    if (m_record)
        m_record->filePath = m_filePath;
    return result;
}

int CVTXVST2PlugIn::ApplyConfig(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    // Only the record is swapped; the effect keeps its current state.
    m_record = boost::dynamic_pointer_cast<CVTXEffectModuleCfg>(config);
    return 0;
}

int CVTXVST2PlugIn::OnParameterChange(const std::string& connectionName, int index, double value)
{
    // SetParameter ignores the connection name.
    return SetParameter(connectionName, index, value);
}

void CVTXVST2PlugIn::OnModuleUpdate(const std::string& address)
{
    // Only the general preferences matter here. A knob mode that is set is passed on to
    // SetKnobMode.
    if (address != kGeneralPreferencesAddress || !GetController())
        return;
    auto general = boost::dynamic_pointer_cast<CVTXGeneralAppCfg>(GetController()->GetConfig(address));
    if (general && !IsUnset(general->knobMode))
        SetKnobMode(general->knobMode);
}

// ------------------------------------------------------------------- lifecycle

int CVTXVST2PlugIn::Open(const std::string&)
{
    try {
        m_effect = CreateEffect();
        if (!m_effect)
            return 1;
        // Stored as the interface pointer, because VST2HostCallback casts user back to
        // IVTXVST2CallbackTarget. A pointer to the derived class could differ from that base's
        // address.
        m_effect->user = static_cast<IVTXVST2CallbackTarget*>(this);
        Dispatch(effOpen);
        // Marks that Close still owes the effect an effClose.
        m_opened = true;

        // Program number first, then bypass, program, processing and parameter values. The chunk
        // below is sent after all of these.
        RestoreProgramNumber();
        RestoreState();

        if (m_record) {
            std::vector<std::string> presets;
            // Preset names are read by index, so the current program stays as it is.
            for (int32_t i = 0; i < m_effect->numPrograms; ++i)
                presets.push_back(VST2DispatchText(m_effect, effGetProgramNameIndexed, i));
            m_record->factoryPresets = presets;
            m_record->hasEditor = (m_effect->flags & effFlagsHasEditor) != 0;
            m_record->vendor = GetVendorName();
            m_record->sdkVersion = GetSDKVersion();
            m_record->vendorVersion = GetVendorVersion();
            m_record->category = GetCategory(nullptr);

            // Only a plug-in that keeps its state in chunks gets one, and never
            // an empty one: others may reset or crash on it.
            if (!m_record->state.empty() && (m_effect->flags & effFlagsProgramChunks) != 0) {
                // The plug-in gets a copy, so whatever it does with the buffer leaves the record's
                // state unchanged.
                std::vector<char> chunk = m_record->state;
                Dispatch(effSetChunk, 0, static_cast<intptr_t>(chunk.size()), chunk.data());
            }
        }
        return 0;
    } catch (...) {
        return 1;
    }
}

int CVTXVST2PlugIn::Close()
{
    // Process checks this flag and leaves the effect alone once it is cleared.
    m_active.store(false);
    int result = 1;
    try {
        if (m_effect) {
            // The editor is closed before the effect, and its idle timer is stopped with it.
            if (m_editorOpen) {
                Dispatch(effEditClose);
                m_editorOpen = false;
                if (m_editorTimer)
                    m_editorTimer->Stop();
            }
            if (m_opened) {
                Dispatch(effClose);
                m_opened = false;
            }
            // Returns 0 only when there was an effect to close. Without one, the buses and library
            // are still freed but 1 is returned.
            result = 0;
        }
        ReleaseBuses();
        m_effect = nullptr;
        if (m_library) {
            // The entry point went with the library: nothing may call it again.
            m_library.reset();
            m_entry = nullptr;
        }
    } catch (...) {
        // A throw from a plug-in call is only reported here; the code returned stays whatever it
        // was before the throw.
        std::fputs("Error in VST2 plugIn Termination\n", stderr);
    }
    return result;
}

void CVTXVST2PlugIn::ReleaseBuses()
{
    m_inputBus.reset();
    m_outputBus.reset();
    m_inputPointers.clear();
    m_outputPointers.clear();
    // With no frames and empty pointer arrays, Process returns before it reaches the effect.
    m_busFrames = 0;
}

boost::shared_ptr<CVTXVSTModuleListItemCfg> CVTXVST2PlugIn::Instantiate(boost::shared_ptr<CVTXVSTModuleListItemCfg> item)
{
    if (!item)
        return {};
    Effect* effect = nullptr;
    try {
        // An exception from the entry call counts as no effect.
        effect = CreateEffect();
    } catch (...) {
    }
    if (!effect)
        return {};
    // Neither opened nor given this wrapper: it only describes itself.
    return DescribeVST2Effect(effect, m_filePath, *item);
}

int CVTXVST2PlugIn::SetAudioProperties(CVTXAudioPropertiesCfg properties)
{
    // Cleared before the buses are replaced, so Process does not use the old buffers.
    m_active.store(false);
    ReleaseBuses();
    // The buses are made even without an effect; their channels are set only when an effect
    // exists.
    m_inputBus.reset(new CVTXAudioBus<float>(0, properties.sampleRate));
    m_outputBus.reset(new CVTXAudioBus<float>(1, properties.sampleRate));
    if (!m_effect)
        return 1;

    Suspend();
    // An unset or negative size gives 0 frames, so Process calls nothing until a valid size
    // arrives. A size of 256 gives 256 frames per channel.
    const VTXLong frames = IsUnset(properties.bufferSize) ? 0 : std::max<VTXLong>(0, properties.bufferSize);
    // One channel per input or output of the effect. A negative count from the effect becomes 0.
    m_inputBus->SetChannels(std::max<int32_t>(0, m_effect->numInputs), frames, frames);
    m_outputBus->SetChannels(std::max<int32_t>(0, m_effect->numOutputs), frames, frames);
    // Sized here so that Process only fills these arrays and never resizes them.
    m_inputPointers.assign(m_inputBus->GetChannelCount(), nullptr);
    m_outputPointers.assign(m_outputBus->GetChannelCount(), nullptr);
    m_busFrames = frames;

    // Rate and block size are sent while the effect is suspended. Resume then switches it on
    // again.
    Dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(properties.sampleRate));
    Dispatch(effSetBlockSize, 0, properties.bufferSize);
    m_active.store(true);
    Resume();
    return 0;
}

void CVTXVST2PlugIn::SetChannelMapping(std::vector<VTXLong> inputChannels, std::vector<VTXLong> outputChannels)
{
    // A channel of -1 is unmapped, so {0, -1, 3} uses two channels. These counts are what the host
    // callback answers for pin queries.
    const auto used = [](const std::vector<VTXLong>& channels) {
        return static_cast<VTXLong>(std::count_if(channels.begin(), channels.end(), [](VTXLong c) { return c != -1; }));
    };
    const VTXLong inputs = used(inputChannels);
    const VTXLong outputs = used(outputChannels);
    // Unchanged counts cause no suspend and resume.
    if (inputs == m_usedInputs.load() && outputs == m_usedOutputs.load())
        return;
    m_usedInputs.store(inputs);
    m_usedOutputs.store(outputs);
    Suspend();
    Resume();
}

int CVTXVST2PlugIn::Suspend()
{
    // Cleared before effMainsChanged, so Process stops calling the effect before it is switched
    // off.
    m_active.store(false);
    if (!m_effect)
        return 1;
    Dispatch(effMainsChanged, 0, 0);
    return 0;
}

int CVTXVST2PlugIn::Resume()
{
    // m_active becomes true only after the effect has been switched on.
    m_active.store(false);
    if (!m_effect)
        return 1;
    Dispatch(effMainsChanged, 0, 1);
    m_active.store(true);
    return 0;
}

void CVTXVST2PlugIn::Process(CVTXAudioBus<float>* input, CVTXAudioBus<float>* output)
{
    if (!input || !output)
        return;
    // Bypass copies input to output at unity gain, even without an effect. An indeterminate bypass
    // is not equal to true, so the effect processes normally.
    if (m_record && m_record->bypass == true) {
        output->CopyScaled(*input, kUnityGains);
        return;
    }
    if (!m_effect || !m_active.load(std::memory_order_acquire) || !m_effect->processReplacing)
        return;
    if (input->GetChannelCount() == 0 || output->GetChannelCount() == 0)
        return;

    // The chain's channels first; the plug-in's further inputs read its own
    // (silent) buffers.
    const size_t inputs = m_inputPointers.size();
    // With a chain of 2 channels and a plug-in with 4 inputs, pointers 0 and 1 read the chain and
    // pointers 2 and 3 read the own buffers.
    for (size_t c = 0; c < inputs; ++c)
        m_inputPointers[c] = c < input->GetChannelCount() ? input->GetChannel(c).GetData()
                                                          : m_inputBus->GetChannel(c).GetData();
    // The plug-in writes its own buffers and the chain's channels are copied
    // from them afterwards: the chain passes one bus as input and output, and
    // not every plug-in can process in place.
    const size_t outputs = m_outputPointers.size();
    for (size_t c = 0; c < outputs; ++c)
        m_outputPointers[c] = m_outputBus->GetChannel(c).GetData();

    // Never more frames than the own buffers hold.
    VTXLong frames = m_busFrames;
    // With own buffers of 512 frames and chain channels holding 256 valid frames, 256 frames are
    // processed.
    for (size_t c = 0; c < input->GetChannelCount(); ++c)
        frames = std::min(frames, input->GetChannel(c).GetValidFrames());
    for (size_t c = 0; c < output->GetChannelCount(); ++c)
        frames = std::min(frames, output->GetChannel(c).GetValidFrames());
    if (frames <= 0)
        return;

    m_effect->processReplacing(m_effect, m_inputPointers.data(), m_outputPointers.data(), frames);

    // Plug-in outputs beyond the chain's channels are dropped. Chain channels beyond the plug-in's
    // outputs keep what they held.
    const size_t copied = std::min(outputs, output->GetChannelCount());
    for (size_t c = 0; c < copied; ++c)
        std::memcpy(output->GetChannel(c).GetData(), m_outputPointers[c], static_cast<size_t>(frames) * sizeof(float));
}

// ----------------------------------------------------------------- descriptions

std::string CVTXVST2PlugIn::GetVendorName()
{
    return m_effect ? VST2DispatchText(m_effect, effGetVendorString) : std::string(kNotInitialized);
}

std::string CVTXVST2PlugIn::GetName()
{
    return m_effect ? VST2EffectName(m_effect, m_filePath) : std::string(kNotInitialized);
}

std::string CVTXVST2PlugIn::GetSDKVersion()
{
    return m_effect ? VST2SDKVersionText(Dispatch(effGetVstVersion)) : std::string();
}

std::string CVTXVST2PlugIn::GetCategory(const vst3::PClassInfo2*)
{
    // The category comes from the flags alone; the class-info argument is ignored.
    return VST2CategoryText(m_effect ? m_effect->flags : 0);
}

std::string CVTXVST2PlugIn::GetVendorVersion()
{
    return m_effect ? VST2VendorVersionText(Dispatch(effGetVendorVersion)) : std::string();
}

int CVTXVST2PlugIn::GetProgramCount() { return m_effect ? m_effect->numPrograms : 0; }

int CVTXVST2PlugIn::GetParameterCount() { return m_effect ? m_effect->numParams : 0; }

int CVTXVST2PlugIn::GetUniqueID() { return m_effect ? m_effect->uniqueID : 0; }

// ------------------------------------------------------------------- parameters

int CVTXVST2PlugIn::SetParameter(const std::string&, int index, double value)
{
    // Without an effect every index reports success, and nothing is stored.
    if (!m_effect)
        return 0;
    try {
        switch (index) {
        // The reserved indices are handled by the wrapper itself; any other index is treated as a
        // parameter of the plug-in.
        case kEffectParameterBypass:
            if (m_record)
                m_record->bypass = value != 0.0;
            // The value is truncated to an integer for the effect.
            Dispatch(effSetBypass, 0, static_cast<intptr_t>(value));
            break;
        case kEffectParameterProcessing: {
            const bool processing = value != 0.0;
            if (m_record)
                m_record->processing = processing;
            Dispatch(processing ? effStartProcess : effStopProcess);
            break;
        }
        // Solo is kept only in the record; the effect is not told.
        case kEffectParameterSolo:
            if (m_record)
                m_record->solo = value != 0.0;
            break;
        case kEffectParameterProgram: {
            // The program number is truncated. The name read back after switching is stored in the
            // record.
            const int program = static_cast<int>(value);
            Dispatch(effSetProgram, 0, program);
            if (m_record)
                m_record->lastProgramName = VST2DispatchText(m_effect, effGetProgramName, program);
            break;
        }
        default:
            // An index from a message or a file never reaches the plug-in
            // unless it names one of its parameters.
            if (!IsParameterIndex(index))
                return 1;
            // The value goes to the effect as a float. The record entry at the same index is
            // updated when it exists.
            m_effect->setParameter(m_effect, index, static_cast<float>(value));
            if (m_record) {
                if (auto entry = m_record->GetParameter(static_cast<size_t>(index)))
                    entry->value = value;
            }
            break;
        }
        return 0;
    } catch (...) {
        return 1;
    }
}

int CVTXVST2PlugIn::GetParameter(int index, double* value)
{
    // Returns 1 for an index outside the effect's range or a null output.
    if (!IsParameterIndex(index) || !value)
        return 1;
    *value = static_cast<double>(m_effect->getParameter(m_effect, index));
    return 0;
}

int CVTXVST2PlugIn::GetParameters(std::vector<double>* values)
{
    if (!m_effect || !values)
        return 1;
    // Cleared first, so the vector ends with exactly numParams values.
    values->clear();
    for (int32_t i = 0; i < m_effect->numParams; ++i)
        values->push_back(static_cast<double>(m_effect->getParameter(m_effect, i)));
    return 0;
}

void CVTXVST2PlugIn::SetParameters(std::vector<double> values)
{
    if (!m_effect)
        return;
    // A record may hold more entries than the plug-in has parameters.
    const size_t count = std::min(values.size(), static_cast<size_t>(std::max<int32_t>(0, m_effect->numParams)));
    // With 10 values and 8 parameters, only the first 8 are set.
    for (size_t i = 0; i < count; ++i)
        m_effect->setParameter(m_effect, static_cast<int32_t>(i), static_cast<float>(values[i]));
}

std::string CVTXVST2PlugIn::GetParameterName(int index, int)
{
    return IsParameterIndex(index) ? VST2DispatchText(m_effect, effGetParamName, index) : std::string();
}

int CVTXVST2PlugIn::GetParameterProperties(int index, boost::shared_ptr<CVTXAudioParameterCfg> properties)
{
    if (!properties || !IsParameterIndex(index))
        return 1;
    CVTXAudioParameterCfg& p = *properties;
    // Defaults for when the effect gives no properties: range 0 to 1, no step, no unit, and the
    // name doubling as the short name.
    p.readOnly = false;
    p.name = GetParameterName(index, 0);
    p.units.clear();
    p.shortName = p.name;
    p.minValue = 0.0;
    p.maxValue = 1.0;
    p.step = 0.0;

    ParameterProperties props;
    // Zeroed, so flags the plug-in does not set read as absent.
    std::memset(&props, 0, sizeof props);
    if (Dispatch(effGetParameterProperties, index, 0, &props) != 0) {
        if ((props.flags & kParameterUsesIntegerMinMax) != 0) {
            p.minValue = props.minInteger;
            p.maxValue = props.maxInteger;
        }
        if ((props.flags & kParameterUsesIntStep) != 0)
            p.step = props.stepInteger;
        // Terminated in place, in case the plug-in filled every byte of the label.
        props.label[sizeof props.label - 1] = '\0';
        p.units.push_back(props.label);
    }
    return 0;
}

// ------------------------------------------------------------- state, programs

int CVTXVST2PlugIn::StoreState()
{
    // Runs before the checks. With a record but no effect, GetProgram fails and program 0 is
    // recorded.
    StoreProgramNumber();
    if (!m_record || !m_effect)
        return 1;
    m_record->state.clear();
    void* chunk = nullptr;
    // The current program's chunk, not the whole bank's.
    const intptr_t size = Dispatch(effGetChunk, 1, 0, &chunk);
    // Without a chunk the stored state stays empty.
    if (chunk && size > 0) {
        const char* bytes = static_cast<const char*>(chunk);
        m_record->state.assign(bytes, bytes + size);
    }

    std::vector<double> values;
    if (GetParameters(&values) != 0)
        return 1;
    // Entries past the plug-in's parameter count are set to 0.
    for (size_t i = 0; i < m_record->parameters.size(); ++i) {
        if (auto entry = m_record->GetParameter(i))
            entry->value = i < values.size() ? values[i] : 0.0;
    }
    return 0;
}

int CVTXVST2PlugIn::RestoreState()
{
    if (!m_record || !m_effect)
        return 1;
    // An indeterminate bypass is sent as 2, a set one as 1 or 0.
    const intptr_t bypass = boost::logic::indeterminate(m_record->bypass) ? 2 : (m_record->bypass ? 1 : 0);
    Dispatch(effSetBypass, 0, bypass);
    if (!IsUnset(m_record->lastProgramNo))
        Dispatch(effSetProgram, 0, m_record->lastProgramNo);
    // Only a processing flag equal to true starts processing; any other value sends
    // effStopProcess.
    Dispatch(m_record->processing == true ? effStartProcess : effStopProcess);

    std::vector<double> values;
    for (size_t i = 0; i < m_record->parameters.size(); ++i) {
        auto entry = m_record->GetParameter(i);
        // Missing entries count as 0. SetParameters trims the list to the effect's parameter
        // count.
        values.push_back(entry ? entry->value : 0.0);
    }
    SetParameters(values);
    return 0;
}

void CVTXVST2PlugIn::StoreProgramNumber()
{
    if (!m_record)
        return;
    int program = 0;
    // On failure the program is recorded as 0.
    if (GetProgram(&program) != 0)
        program = 0;
    m_record->lastProgramNo = program;
}

void CVTXVST2PlugIn::RestoreProgramNumber()
{
    // An unset program number leaves the effect's program untouched.
    if (m_record && !IsUnset(m_record->lastProgramNo))
        SetProgram(m_record->lastProgramNo);
}

void CVTXVST2PlugIn::SetProgram(int program)
{
    if (!m_effect)
        return;
    try {
        // A throw from the plug-in is swallowed, and the program stays as the plug-in left it.
        Dispatch(effSetProgram, 0, program);
    } catch (...) {
    }
}

int CVTXVST2PlugIn::GetProgram(int* program)
{
    if (!m_effect || !program)
        return 1;
    *program = static_cast<int>(Dispatch(effGetProgram));
    return 0;
}

// ----------------------------------------------------------------------- editor

void CVTXVST2PlugIn::SetKnobMode(int mode)
{
    m_knobMode = mode;
    // The mode is kept, so that OnFxEditorAttach applies it when an editor opens later.
    if (m_effect && m_editorOpen)
        Dispatch(effSetEditKnobMode, 0, mode);
}

void CVTXVST2PlugIn::EditorIdle()
{
    // Called by the editor timer. Calls that arrive after the editor closed are ignored.
    if (m_effect && m_editorOpen)
        Dispatch(effEditIdle);
}

void CVTXVST2PlugIn::OnFxEditorAttach(std::pair<VTXLong, VTXLong> data)
{
    if (!m_effect || (m_effect->flags & effFlagsHasEditor) == 0)
        return;
    // The parent window's id, widened to the pointer the format passes.
    void* window = reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32_t>(data.second)));
    // If opening fails or no rectangle comes back, the editor stays marked closed, no event is
    // sent and the timer is not started.
    if (Dispatch(effEditOpen, 0, 0, window) == 0)
        return;
    EditorRect* rect = nullptr;
    if (Dispatch(effEditGetRect, 0, 0, &rect) == 0 || !rect)
        return;
    // Marked open only once the size is known, so EditorIdle and Close act only on an editor that
    // really opened.
    m_editorOpen = true;
    Dispatch(effSetEditKnobMode, 0, m_knobMode);

    if (GetController()) {
        const VTXLongPair size(rect->right - rect->left, rect->bottom - rect->top);
        GetController()->SendMessage(boost::make_shared<CVTXDataEvent<VTXLongPair>>(
            GetConnectionName(), GetModuleID(), CVTXModule::GetName(), EventType::FxModuleEvent,
            EventID::FxEditorAttached, size));
    }
    // Started last, on the calling thread, so idle calls begin only after the editor is open.
    m_editorTimer->Start();
}

void CVTXVST2PlugIn::OnFxEditorClose()
{
    // A second close does nothing.
    if (!m_editorOpen)
        return;
    if (m_effect)
        Dispatch(effEditClose);
    m_editorOpen = false;
    m_editorTimer->Stop();
}

// ---------------------------------------------------------------- host callback

bool CVTXVST2PlugIn::GetHostFigures(sVST2HostFigures& figures)
{
    boost::shared_ptr<IVTXController> controller = GetController();
    if (!controller)
        return false;
    // The host is looked up again on every call. If it is not found, the callback answers its
    // fallback figures.
    auto* host = dynamic_cast<CVTXVSTHost*>(controller->FindModule(HostAddress()));
    if (!host)
        return false;
    figures.sampleRate = host->GetSampleRate();
    figures.bufferSize = host->GetBlockSize();
    figures.inputLatency = host->GetInputLatency();
    figures.outputLatency = host->GetOutputLatency();
    return true;
}

void CVTXVST2PlugIn::OnAutomate(int32_t index, double value)
{
    // VST2HostAnswer has already kept the index inside the effect's parameter range.
    NotifyParameterChange(index, value);
    if (m_record) {
        if (auto entry = m_record->GetParameter(static_cast<size_t>(index)))
            entry->value = value;
    }
}

// ----------------------------------------------------------------------- loader

VTXAudioPlugInPtr CVTXVST2PlugInLoader::LoadVST2PlugIn(const std::string& path, const std::string& moduleName,
                                                       boost::shared_ptr<IVTXController> controller,
                                                       const std::string& connectionName)
{
    std::string error;
    // On failure the error text is dropped and an empty pointer is returned.
    std::unique_ptr<Library> library = Library::Load(path, error);
    if (!library)
        return VTXAudioPlugInPtr();
    // The entry point is taken before the library moves into the plug-in, which owns it from then
    // on.
    const EntryProc entry = library->Entry();
    boost::shared_ptr<CVTXVST2PlugIn> plugIn(
        new CVTXVST2PlugIn(std::move(library), entry, std::move(controller), moduleName, connectionName));
    // Set after construction. Open, Instantiate and the names use this path, and Initialize copies
    // it into the record.
    plugIn->SetFilePath(path);
    return plugIn;
}

}  // namespace Veltrix
