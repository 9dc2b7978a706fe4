/*
 * Publishes a plug-in's parameter table to a VST3 host and converts values through it. initialize
 * runs the base set-up first, then the subclass hooks for units and the state record, with
 * parameter registration between them. setComponentState reads the processor's text into a fresh
 * record from NewComponentRecord and passes it to the subclass hooks. Both conversion methods
 * write into the shared table entry, so each entry's current value follows the last conversion
 * made for it.
 */
#include "VTXPluginController.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

#include "VTXDictionary.h"
#include "VTXPluginProcessor.h"

#include "VTXUtf8.h"

namespace Veltrix {

using namespace vst3;

void InsertParameter(VTXParameterTable& table, const CVTXPluginParameter& parameter)
{
    // Erasing first matters because emplace leaves an existing entry untouched; this way a later
    // insert under the same id replaces the earlier one.
    table.erase(parameter.id);
    table.emplace(parameter.id, parameter);
}

CVTXPluginController::CVTXPluginController(VTXParameterTable table) : m_table(std::move(table)) {}

tresult CVTXPluginController::initialize(FUnknown* context)
{
    const tresult result = CVTXEditController::initialize(context);
    if (result != kResultOk)
        return result;
    DeclareUnits();
    RegisterParameters();
    CreateStateRecord();
    return kResultOk;
}

int32 CVTXPluginController::StepCount(const CVTXPluginParameter& parameter)
{
    if (parameter.step == 0.0)
        return 0;
    // A step held in single precision, e.g. minimum 0, maximum 10, step 0.1f (0.1000000015), gives
    // 99.9999985, which rounds to 100.
    const double count = std::round((parameter.maximum - parameter.minimum) / parameter.step);
    // The negated test also catches NaN and a maximum below the minimum, both of which yield 0.
    if (!(count >= 0.0) || count > double(INT_MAX))
        return 0;
    return static_cast<int32>(count);
}

tresult CVTXPluginController::setComponentState(IBStream* state)
{
    if (!state)
        return kInvalidArgument;
    const std::string text = VTXReadStreamText(state);
    if (text.empty())
        return kResultOk;
    // The record is owned here and deleted on every return path; a null record means the text is
    // accepted without being read.
    std::unique_ptr<CVTXSerializableClass> record(NewComponentRecord());
    if (!record)
        return kResultOk;
    // Defaults are set before loading, so the record starts from known values rather than unset
    // ones.
    record->setDefaults();
    // Any nonzero load result counts as failure; ComponentStateRead is then never called.
    if (record->getDictionary()->LoadFromOutsideString(text) != 0 || !AcceptsComponentState(*record))
        return kResultFalse;
    ComponentStateRead(*record);
    return kResultOk;
}

void CVTXPluginController::RegisterParameters()
{
    for (auto& [id, parameter] : m_table) {
        ParameterInfo info;
        // Zeroing leaves every field that is not set below, and each string tail, at zero.
        std::memset(&info, 0, sizeof info);
        info.id = static_cast<ParamID>(id);
        const std::u16string title = utf8util::AnsiToWide(parameter.name);
        // 128 is the length of the host's fixed UTF-16 title fields; longer names are cut there.
        CopyString16(info.title, 128, title.c_str());
        CopyString16(info.shortTitle, 128, title.c_str());
        // Only the first value name is shown, as the unit text.
        if (!parameter.valueNames.empty())
            CopyString16(info.units, 128, utf8util::AnsiToWide(parameter.valueNames.front()).c_str());
        info.stepCount = StepCount(parameter);
        info.defaultNormalizedValue = parameter.normalizedDefault;
        info.unitId = parameter.group;
        // Read-only parameters are never offered for automation.
        info.flags = parameter.readOnly ? ParameterInfo::kIsReadOnly : ParameterInfo::kCanAutomate;
        if (AddParameter(info))
            setParamNormalized(info.id, info.defaultNormalizedValue);
    }
}

ParamValue CVTXPluginController::normalizedParamToPlain(ParamID id, ParamValue valueNormalized)
{
    auto it = m_table.find(static_cast<std::int32_t>(id));
    if (it == m_table.end())
        return 0.0;
    CVTXPluginParameter& parameter = it->second;
    // SetNormalized stores the plain value in the entry, which becomes its current value.
    parameter.SetNormalized(valueNormalized);
    // List values are rounded to a whole index, e.g. 2.6 becomes trunc(3.1) = 3.
    if (parameter.curve == kCurveList)
        return std::trunc(parameter.value + 0.5);
    return parameter.value;
}

ParamValue CVTXPluginController::plainParamToNormalized(ParamID id, ParamValue plainValue)
{
    auto it = m_table.find(static_cast<std::int32_t>(id));
    if (it == m_table.end())
        return 0.0;
    // SetValue also updates normalizedValue, which is read back here.
    it->second.SetValue(plainValue);
    return it->second.normalizedValue;
}

}  // namespace Veltrix
