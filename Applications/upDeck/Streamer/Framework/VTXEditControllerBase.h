#pragma once

// Base of the plug-ins' controllers, in our own words: the edit controller
// with a container of parameters (information and normalised value) and the
// unit information of the units it declares.

#include <map>
#include <string>
#include <vector>

#include "VTXComponentBase.h"
#include "Vst3Controller.h"

namespace Veltrix {

class CVTXEditController : public CVTXComponentBase, public vst3::IEditController, public vst3::IUnitInfo {
public:
    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
    vst3::uint32 addRef() override { return CVTXComponentBase::addRef(); }
    vst3::uint32 release() override { return CVTXComponentBase::release(); }

    vst3::tresult initialize(vst3::FUnknown* context) override { return CVTXComponentBase::initialize(context); }
    // Lets go of the component handler and forgets parameters and units.
    vst3::tresult terminate() override;

    vst3::tresult setComponentState(vst3::IBStream*) override { return vst3::kNotImplemented; }
    vst3::tresult setState(vst3::IBStream*) override { return vst3::kNotImplemented; }
    vst3::tresult getState(vst3::IBStream*) override { return vst3::kNotImplemented; }
    vst3::int32 getParameterCount() override { return static_cast<vst3::int32>(m_parameters.size()); }
    vst3::tresult getParameterInfo(vst3::int32 paramIndex, vst3::ParameterInfo& info) override;
    // The normalised value with four decimals, and back.
    vst3::tresult getParamStringByValue(vst3::ParamID id, vst3::ParamValue valueNormalized,
                                        vst3::String128 string) override;
    vst3::tresult getParamValueByString(vst3::ParamID id, vst3::TChar* string,
                                        vst3::ParamValue& valueNormalized) override;
    // The base knows no ranges: plain and normalised are the same.
    vst3::ParamValue normalizedParamToPlain(vst3::ParamID id, vst3::ParamValue valueNormalized) override;
    vst3::ParamValue plainParamToNormalized(vst3::ParamID id, vst3::ParamValue plainValue) override;
    // 0 for an unknown id.
    vst3::ParamValue getParamNormalized(vst3::ParamID id) override;
    // Stored within 0..1; kResultFalse for an unknown id.
    vst3::tresult setParamNormalized(vst3::ParamID id, vst3::ParamValue value) override;
    vst3::tresult setComponentHandler(vst3::IComponentHandler* handler) override;
    vst3::IPlugView* createView(vst3::FIDString) override { return nullptr; }

    vst3::int32 getUnitCount() override { return static_cast<vst3::int32>(m_units.size()); }
    vst3::tresult getUnitInfo(vst3::int32 unitIndex, vst3::UnitInfo& info) override;
    // No program lists.
    vst3::int32 getProgramListCount() override { return 0; }
    vst3::tresult getProgramListInfo(vst3::int32, vst3::ProgramListInfo&) override { return vst3::kResultFalse; }
    vst3::tresult getProgramName(vst3::ProgramListID, vst3::int32, vst3::String128) override
    {
        return vst3::kResultFalse;
    }
    vst3::tresult getProgramInfo(vst3::ProgramListID, vst3::int32, vst3::CString, vst3::String128) override
    {
        return vst3::kResultFalse;
    }
    vst3::tresult hasProgramPitchNames(vst3::ProgramListID, vst3::int32) override { return vst3::kResultFalse; }
    vst3::tresult getProgramPitchName(vst3::ProgramListID, vst3::int32, vst3::int16, vst3::String128) override
    {
        return vst3::kResultFalse;
    }
    vst3::UnitID getSelectedUnit() override { return m_selectedUnit; }
    vst3::tresult selectUnit(vst3::UnitID unitId) override;
    vst3::tresult getUnitByBus(vst3::MediaType, vst3::BusDirection, vst3::int32, vst3::int32, vst3::UnitID&) override
    {
        return vst3::kResultFalse;
    }
    vst3::tresult setUnitProgramData(vst3::int32, vst3::int32, vst3::IBStream*) override { return vst3::kResultFalse; }

    vst3::IComponentHandler* GetComponentHandler() const { return m_componentHandler.get(); }

protected:
    // Its value starts at the default; false when the id is taken. A unit id
    // that no declared unit has is registered as the root unit's, so declare
    // units first.
    bool AddParameter(const vst3::ParameterInfo& info);
    // A unit under the root unit, without a program list.
    void AddUnit(vst3::UnitID id, const std::string& name, vst3::UnitID parent = vst3::kRootUnitId);
    // The root unit or a declared one.
    bool HasUnit(vst3::UnitID id) const;

private:
    struct Parameter {
        vst3::ParameterInfo info;
        vst3::ParamValue normalized;
    };

    Parameter* FindParameter(vst3::ParamID id);

    std::vector<Parameter> m_parameters;
    std::map<vst3::ParamID, std::size_t> m_parameterIndex;
    std::vector<vst3::UnitInfo> m_units;
    vst3::UnitID m_selectedUnit = vst3::kRootUnitId;
    vst3::IPtr<vst3::IComponentHandler> m_componentHandler;
};

}  // namespace Veltrix
