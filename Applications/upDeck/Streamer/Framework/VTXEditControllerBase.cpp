/*
 * Implements the base edit controller. Parameters are kept in a vector in the order they were
 * added, with a map from id to vector position for lookups, and declared units are listed for
 * IUnitInfo. Values are normalised numbers kept within 0..1, and text conversion shows and parses
 * that number directly. terminate clears parameters, units and the handler, so a subclass must
 * declare its units and then its parameters again after each initialize.
 */
#include "VTXEditControllerBase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "VTXUtf8.h"

namespace Veltrix {

using namespace vst3;

tresult CVTXEditController::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (!iid)
        return kInvalidArgument;
    // FUnknown and IPluginBase answer as IEditController; IConnectionPoint and unknown ids go to
    // the base.
    if (UidEqual(iid, FUnknown::iid) || UidEqual(iid, IPluginBase::iid) || UidEqual(iid, IEditController::iid))
        *obj = static_cast<IEditController*>(this);
    else if (UidEqual(iid, IUnitInfo::iid))
        *obj = static_cast<IUnitInfo*>(this);
    else
        return CVTXComponentBase::queryInterface(iid, obj);
    addRef();
    return kResultOk;
}

tresult CVTXEditController::terminate()
{
    m_componentHandler.reset();
    m_parameters.clear();
    m_parameterIndex.clear();
    m_units.clear();
    // The selected unit goes back to root, so a reinitialised controller starts like a new one.
    m_selectedUnit = kRootUnitId;
    return CVTXComponentBase::terminate();
}

bool CVTXEditController::AddParameter(const ParameterInfo& info)
{
    if (m_parameterIndex.count(info.id))
        return false;
    // Only the stored value is clamped. For example, a default of 1.5 starts at 1.0 while info
    // keeps 1.5, and a NaN default starts at 0.
    Parameter parameter{info, std::min(1.0, std::max(0.0, info.defaultNormalizedValue))};
    // Hosts group parameters by the units IUnitInfo lists; a unit it does not
    // list confuses them, so such a parameter belongs to the root unit.
    if (!HasUnit(info.unitId))
        parameter.info.unitId = kRootUnitId;
    // The map records the size before push_back, which is the new element's index.
    m_parameterIndex[info.id] = m_parameters.size();
    m_parameters.push_back(parameter);
    return true;
}

bool CVTXEditController::HasUnit(UnitID id) const
{
    // The root unit always counts as existing; other units are found by a linear scan.
    return id == kRootUnitId ||
           std::any_of(m_units.begin(), m_units.end(), [id](const UnitInfo& unit) { return unit.id == id; });
}

void CVTXEditController::AddUnit(UnitID id, const std::string& name, UnitID parent)
{
    UnitInfo unit;
    // Zeroed first so the unused tail of the name is 0.
    std::memset(&unit, 0, sizeof unit);
    unit.id = id;
    unit.parentUnitId = parent;
    CopyString16(unit.name, 128, utf8util::AnsiToWide(name).c_str());
    unit.programListId = kNoProgramListId;
    m_units.push_back(unit);
}

CVTXEditController::Parameter* CVTXEditController::FindParameter(ParamID id)
{
    auto it = m_parameterIndex.find(id);
    // Stored positions stay valid because parameters are only appended, and both containers are
    // cleared together.
    return it == m_parameterIndex.end() ? nullptr : &m_parameters[it->second];
}

tresult CVTXEditController::getParameterInfo(int32 paramIndex, ParameterInfo& info)
{
    // The index is the order of AddParameter calls, not the parameter id.
    if (paramIndex < 0 || std::size_t(paramIndex) >= m_parameters.size())
        return kResultFalse;
    info = m_parameters[std::size_t(paramIndex)].info;
    return kResultOk;
}

tresult CVTXEditController::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string)
{
    if (!string || !FindParameter(id))
        return kResultFalse;
    char text[64];
    // The value is not clamped here; for example, 0.5 gives 0.5000.
    std::snprintf(text, sizeof text, "%.4f", valueNormalized);
    AsciiToString16(string, 128, text);
    return kResultOk;
}

tresult CVTXEditController::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized)
{
    if (!string || !FindParameter(id))
        return kResultFalse;
    char text[64];
    std::size_t n = 0;
    // At most 63 characters are copied, leaving room for the terminator. Non-ASCII characters
    // become '?', which stops strtod.
    for (; n + 1 < sizeof text && string[n]; ++n)
        text[n] = string[n] < 128 ? static_cast<char>(string[n]) : '?';
    text[n] = 0;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // Text without digits, infinity and NaN are refused. For example, abc fails, 2 gives 1.0 and
    // -3 gives 0.
    if (end == text || !std::isfinite(v))
        return kResultFalse;
    valueNormalized = std::min(1.0, std::max(0.0, v));
    return kResultOk;
}

ParamValue CVTXEditController::normalizedParamToPlain(ParamID, ParamValue valueNormalized)
{
    return valueNormalized;
}

ParamValue CVTXEditController::plainParamToNormalized(ParamID, ParamValue plainValue)
{
    return plainValue;
}

ParamValue CVTXEditController::getParamNormalized(ParamID id)
{
    const Parameter* p = FindParameter(id);
    return p ? p->normalized : 0.0;
}

tresult CVTXEditController::setParamNormalized(ParamID id, ParamValue value)
{
    Parameter* p = FindParameter(id);
    if (!p)
        return kResultFalse;
    // NaN is stored as 0, and other values are clamped; for example, 1.2 becomes 1.0.
    p->normalized = std::isnan(value) ? 0.0 : std::min(1.0, std::max(0.0, value));
    return kResultOk;
}

tresult CVTXEditController::setComponentHandler(IComponentHandler* handler)
{
    // The same handler again changes nothing; null releases the one held.
    if (handler == m_componentHandler.get())
        return kResultOk;
    m_componentHandler = IPtr<IComponentHandler>::share(handler);
    return kResultOk;
}

tresult CVTXEditController::getUnitInfo(int32 unitIndex, UnitInfo& info)
{
    // Only declared units are listed, so the root unit counts only if it was declared.
    if (unitIndex < 0 || std::size_t(unitIndex) >= m_units.size())
        return kResultFalse;
    info = m_units[std::size_t(unitIndex)];
    return kResultOk;
}

tresult CVTXEditController::selectUnit(UnitID unitId)
{
    // Any id is accepted, whether declared or not.
    m_selectedUnit = unitId;
    return kResultOk;
}

}  // namespace Veltrix
