/*
 * Implements the built-in "Crosspoint <inputs> x <outputs>" effect as a module and audio plug-in.
 * Open parses the size from the effect name and builds the parameter list: parameter 0 is the
 * target chain id, then one coefficient per input/output pair. Every parameter write goes through
 * SetParameter, which keeps the atomic plain values and the atomic matrix of normalised cells in
 * step. ProcessSideChains mixes the input channels through that matrix into the target chain's
 * side-chain bus, and both processing calls copy the input unchanged to the output.
 */
#include "VTXDSPCrossPoint.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "VTXApplicationCfg.h"
#include "VTXChainCfg.h"
#include "VTXConfigAddress.h"
#include "VTXEventTypes.h"

namespace Veltrix {

namespace {

const char kCrossPointForm[] = "Crosspoint %d x %d";

// The pass-through copy uses gain 1.0 on every channel.
const std::vector<float> kUnityGains;

// Initial coefficient of input i and output j.
double InitialCoefficient(VTXLong inputs, VTXLong outputs, VTXLong i, VTXLong j)
{
    // Checked in order, the first match wins: 2x2 gives identity, 2 to 1 gives about 0.707 each, 1
    // to 2 gives 1 each, 8, 16 or 24 to 1 sums at 1. Otherwise square sizes give identity and
    // other sizes spread evenly: 4 to 2 gives 1/4 and 2 to 4 gives 1/4 for every cell.
    if (inputs == 2 && outputs == 2)
        return i == j ? 1.0 : 0.0;
    if (inputs == 2 && outputs == 1)
        return 1.0 / std::sqrt(2.0);
    if (inputs == 1 && outputs == 2)
        return 1.0;
    if (outputs == 1 && (inputs == 8 || inputs == 16 || inputs == 24))
        return 1.0;
    if (inputs == outputs)
        return i == j ? 1.0 : 0.0;
    if (outputs < inputs)
        return 1.0 / inputs;
    return 1.0 / outputs;
}

// Rounds half up: 2.5 gives 3 and 2.4 gives 2.
double RoundListValue(double v) { return std::trunc(v + 0.5); }

}  // namespace

CVTXDSPCrossPoint::CVTXDSPCrossPoint(boost::shared_ptr<IVTXController> controller, const std::string& name,
                                     const std::string& connectionName)
    : CVTXModule(std::move(controller), name, connectionName)
{
    AddEventType(EventType::FxModuleEvent);
}

CVTXDSPCrossPoint::~CVTXDSPCrossPoint() { Shutdown(); }

bool CVTXDSPCrossPoint::IsCrossPointName(const std::string& name)
{
    VTXLong numbers[2] = {0, 0};
    // Both numbers must be read for the name to count as a cross-point.
    return ScanNumberTemplate(name, kCrossPointForm, numbers, 2) == 2;
}

// ------------------------------------------------------------------ module side

int CVTXDSPCrossPoint::Initialize(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    int result = 1;
    if (config && GetController()) {
        // Acts on the record bound so far (none the first time).
        RestoreState();
        result = 0;
    }
    m_effect = boost::dynamic_pointer_cast<CVTXEffectModuleCfg>(config);
    return result;
}

int CVTXDSPCrossPoint::ApplyConfig(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    m_effect = boost::dynamic_pointer_cast<CVTXEffectModuleCfg>(config);
    return 0;
}

int CVTXDSPCrossPoint::OnParameterChange(const std::string& connectionName, int index, double value)
{
    return SetParameter(connectionName, index, value);
}

void CVTXDSPCrossPoint::OnModuleUpdate(const std::string& address)
{
    if (address != kGeneralPreferencesAddress || !GetController())
        return;
    auto general = boost::dynamic_pointer_cast<CVTXGeneralAppCfg>(GetController()->GetConfig(address));
    if (general && !IsUnset(general->knobMode))
        SetKnobMode(general->knobMode);
}

// ------------------------------------------------------------- processing unit

int CVTXDSPCrossPoint::Start()
{
    // Gates ProcessSideChains; the pass-through in Process does not depend on it.
    m_active.store(true);
    return 0;
}

int CVTXDSPCrossPoint::Stop()
{
    m_active.store(false);
    return 0;
}

// ------------------------------------------------------------------- plug-in

boost::shared_ptr<CVTXVSTModuleListItemCfg> CVTXDSPCrossPoint::Instantiate(boost::shared_ptr<CVTXVSTModuleListItemCfg>)
{
    // Returns an empty pointer; this effect is not instantiated through a module list item.
    return boost::shared_ptr<CVTXVSTModuleListItemCfg>();
}

int CVTXDSPCrossPoint::Open(const std::string& effectName)
{
    m_effectName = effectName;
    // Preset to -1 so a name that yields fewer than two numbers fails the check below; the scan's
    // count is not needed here.
    VTXLong numbers[2] = {-1, -1};
    ScanNumberTemplate(effectName, kCrossPointForm, numbers, 2);
    const VTXLong inputs = numbers[0];
    const VTXLong outputs = numbers[1];
    if (inputs < 0 || outputs < 0 || inputs > kMaxChannels || outputs > kMaxChannels) {
        // A refused size leaves both counts at -1 and returns 1 without touching the parameters,
        // values or matrix.
        m_inputs = m_outputs = -1;
        return 1;
    }
    m_inputs = inputs;
    m_outputs = outputs;

    m_parameters.clear();
    // Parameter 0 selects the target chain: integer curve, range -1 to 8, default -1.
    m_parameters.emplace_back(0, "Target Chain Id", std::string(), -1.0, 8.0, 1.0, -1.0, kCurveInteger, false, 0, true);
    const double step = static_cast<double>(0.0001f);
    for (VTXLong i = 0; i < inputs; ++i) {
        for (VTXLong j = 0; j < outputs; ++j) {
            // Coefficient of input i and output j is parameter 1 + i * outputs + j: in a 3 x 2
            // matrix, input 2 and output 1 is parameter 6 and matrix cell 5, the row-major layout
            // GetCell reads.
            const auto index = static_cast<std::int32_t>(1 + i * outputs + j);
            m_parameters.emplace_back(index, "Coeff: " + std::to_string(i) + std::to_string(j), std::string("-"), 0.0,
                                      1.0, step, InitialCoefficient(inputs, outputs, i, j), kCurveLinear, false, 0,
                                      true);
        }
    }
    // Plain values start at each parameter's initial value and matrix cells at its normalised
    // value; cell k - 1 mirrors parameter k.
    m_values.reset(new std::atomic<double>[m_parameters.size()]);
    for (size_t k = 0; k < m_parameters.size(); ++k)
        m_values[k].store(m_parameters[k].value);
    m_rows = inputs;
    m_columns = outputs;
    m_matrix.reset(new std::atomic<float>[static_cast<size_t>(inputs * outputs)]);
    for (size_t k = 1; k < m_parameters.size(); ++k)
        m_matrix[k - 1].store(static_cast<float>(m_parameters[k].normalizedValue));

    // Stored values then override the defaults before processing is enabled.
    RestoreState();
    m_active.store(true);
    return 0;
}

double CVTXDSPCrossPoint::PlainValue(int index) const
{
    const double v = m_values[static_cast<size_t>(index)].load(std::memory_order_relaxed);
    // Values on a list curve are reported rounded; the stored value itself stays unrounded.
    return m_parameters[static_cast<size_t>(index)].curve == kCurveList ? RoundListValue(v) : v;
}

int CVTXDSPCrossPoint::SetParameter(const std::string&, int index, double value)
{
    // An out-of-range index is ignored but still answers 0.
    if (index < 0 || index >= GetParameterCount())
        return 0;
    m_values[static_cast<size_t>(index)].store(value, std::memory_order_relaxed);
    // Only coefficient parameters feed the matrix; parameter 0 lives in the values alone.
    if (index >= 1) {
        const double normalized = m_parameters[static_cast<size_t>(index)].ToNormalized(value);
        m_matrix[static_cast<size_t>(index - 1)].store(static_cast<float>(normalized), std::memory_order_relaxed);
    }
    return 0;
}

int CVTXDSPCrossPoint::GetParameter(int index, double* value)
{
    if (index >= 0 && index < GetParameterCount() && value)
        *value = PlainValue(index);
    return 0;
}

int CVTXDSPCrossPoint::GetParameters(std::vector<double>* values)
{
    if (!values)
        return 0;
    values->clear();
    for (int i = 0; i < GetParameterCount(); ++i)
        values->push_back(PlainValue(i));
    return 0;
}

void CVTXDSPCrossPoint::SetParameters(std::vector<double> values)
{
    const size_t count = std::min(m_parameters.size(), values.size());
    for (size_t i = 0; i < count; ++i)
        SetParameter(std::string(), static_cast<int>(i), values[i]);
}

std::string CVTXDSPCrossPoint::GetParameterName(int index, int)
{
    // Out-of-range indices get the name "n/a".
    if (index < 0 || index >= GetParameterCount())
        return "n/a";
    return m_parameters[static_cast<size_t>(index)].name;
}

int CVTXDSPCrossPoint::GetParameterProperties(int index, boost::shared_ptr<CVTXAudioParameterCfg> properties)
{
    if (index < 0 || index >= GetParameterCount() || !properties)
        return 1;
    const CVTXPluginParameter& p = m_parameters[static_cast<size_t>(index)];
    properties->minValue = p.minimum;
    properties->maxValue = p.maximum;
    properties->step = p.step;
    properties->name = p.name;
    properties->shortName = p.name;
    properties->units.clear();
    if (!p.valueNames.empty())
        properties->units.push_back(p.valueNames.front());
    // Reports the current value normalised, not the plain value that GetParameter returns.
    properties->value = p.ToNormalized(m_values[static_cast<size_t>(index)].load());
    properties->defaultValue = p.normalizedDefault;
    return 0;
}

int CVTXDSPCrossPoint::StoreState()
{
    if (!m_effect)
        return 1;
    std::vector<double> values;
    GetParameters(&values);
    // Every stored entry gets the current value at its index, and entries beyond the parameter
    // list get 0.0.
    for (size_t i = 0; i < m_effect->parameters.size(); ++i) {
        auto entry = boost::dynamic_pointer_cast<CVTXAudioParameterCfg>(m_effect->parameters[i]);
        if (entry)
            entry->value = i < values.size() ? values[i] : 0.0;
    }
    return 0;
}

int CVTXDSPCrossPoint::RestoreState()
{
    if (!m_effect)
        return 1;
    // An entry without a stored value keeps the parameter as it is: the unset
    // marker (+infinity) is no coefficient and no chain id.
    const size_t count = std::min(m_effect->parameters.size(), m_parameters.size());
    for (size_t i = 0; i < count; ++i) {
        auto entry = boost::dynamic_pointer_cast<CVTXAudioParameterCfg>(m_effect->parameters[i]);
        if (entry && !IsUnset(entry->value))
            SetParameter(std::string(), static_cast<int>(i), entry->value);
    }
    return 0;
}

int CVTXDSPCrossPoint::GetProgram(int* program)
{
    // Always program 0; the effect has no programs.
    if (program)
        *program = 0;
    return 0;
}

float CVTXDSPCrossPoint::GetCell(VTXLong input, VTXLong output) const
{
    // Indices outside the matrix read as 0.
    if (input < 0 || output < 0 || input >= m_rows || output >= m_columns)
        return 0.0f;
    return m_matrix[static_cast<size_t>(input * m_columns + output)].load(std::memory_order_relaxed);
}

bool CVTXDSPCrossPoint::TargetChain(VTXLong* id) const
{
    if (m_parameters.empty())
        return false;
    const double v = std::trunc(PlainValue(0));
    // Rejects values outside the VTXLong range, and NaN, which fails both comparisons.
    if (!(v >= std::numeric_limits<VTXLong>::min() && v <= std::numeric_limits<VTXLong>::max()))
        return false;
    *id = static_cast<VTXLong>(v);
    return true;
}

// ------------------------------------------------------------------ processing

void CVTXDSPCrossPoint::ProcessSideChains(CVTXAudioBus<float>* input, CVTXAudioBus<float>* output,
                                          const VTXSideChainMap& sideChains)
{
    // Inactive or with no input, neither mixing nor the pass-through happens.
    if (!m_active.load(std::memory_order_relaxed) || !input)
        return;
    VTXLong target = 0;
    if (TargetChain(&target)) {
        auto it = sideChains.find(target);
        CVTXAudioBus<float>* bus = it == sideChains.end() ? nullptr : it->second.get();
        // A target id without a bus in the map skips only the mixing; the pass-through below still
        // runs.
        if (bus) {
            float* targets[kMaxChannels];
            const float* sources[kMaxChannels];
            VTXLong frames = std::numeric_limits<VTXLong>::max();
            // Every channel of the target bus is marked written, and the block length becomes the
            // shortest of its channels and of the input channels used.
            for (size_t c = 0; c < bus->GetChannelCount(); ++c) {
                auto& channel = bus->GetChannel(c);
                channel.SetWritten(true);
                frames = std::min(frames, channel.GetFrames());
                if (c < static_cast<size_t>(kMaxChannels))
                    targets[c] = channel.GetData();
            }
            size_t sourceCount = 0;
            for (const auto& channel : input->GetChannels()) {
                // Input channels are taken in order up to the first missing channel or buffer.
                if (!channel || !channel->GetData())
                    break;
                frames = std::min(frames, channel->GetFrames());
                if (sourceCount < static_cast<size_t>(kMaxChannels))
                    sources[sourceCount] = channel->GetData();
                ++sourceCount;
            }
            // Mixing covers at most the matrix size, the available channels and kMaxChannels on
            // each side.
            const VTXLong outs = std::min<VTXLong>(m_outputs, static_cast<VTXLong>(std::min<size_t>(bus->GetChannelCount(), kMaxChannels)));
            const VTXLong ins = std::min<VTXLong>(m_inputs, static_cast<VTXLong>(std::min<size_t>(sourceCount, kMaxChannels)));
            for (VTXLong j = 0; j < outs; ++j) {
                float* out = targets[j];
                if (!out)
                    continue;
                for (VTXLong i = 0; i < ins; ++i) {
                    const float c = m_matrix[static_cast<size_t>(i * m_outputs + j)].load(std::memory_order_relaxed);
                    // Zero, negative and NaN coefficients add nothing; the rest are added to what
                    // the bus already holds, so several sources accumulate.
                    if (!(c > 0.0f))
                        continue;
                    const float* in = sources[i];
                    for (VTXLong k = 0; k < frames; ++k)
                        out[k] += c * in[k];
                }
            }
        }
    }
    // The input is always passed on unchanged, with empty gains meaning unity on every channel.
    if (output)
        output->CopyScaled(*input, kUnityGains);
}

void CVTXDSPCrossPoint::Process(CVTXAudioBus<float>* input, CVTXAudioBus<float>* output)
{
    // Outside side-chain processing the effect is a plain unity copy.
    if (input && output)
        output->CopyScaled(*input, kUnityGains);
}

}  // namespace Veltrix
