#pragma once

// The pattern of every own controller: it publishes the plug-in's parameter
// table to the host, converts values between plain and normalised form and
// shows no user interface.

#include <cstdint>
#include <map>

#include "VTXEditControllerBase.h"
#include "VTXPluginParameter.h"
#include "VTXSerializableClass.h"

namespace Veltrix {

// A plug-in's parameters by id, built once by a function of the plug-in and
// used by its controller and by engines that report output values.
using VTXParameterTable = std::map<std::int32_t, CVTXPluginParameter>;

// Adds (or replaces) the entry under the parameter's id.
void InsertParameter(VTXParameterTable& table, const CVTXPluginParameter& parameter);

class CVTXPluginController : public CVTXEditController {
public:
    explicit CVTXPluginController(VTXParameterTable table);

    // Base initialise (its failure is answered as is), then the plug-in's
    // units, the parameters and the plug-in's state record.
    vst3::tresult initialize(vst3::FUnknown* context) override;

    // The component's state, as the processor wrote it: a text that does
    // not load into the component's record is refused with kResultFalse and
    // changes nothing; an empty one changes nothing either.
    vst3::tresult setComponentState(vst3::IBStream* state) override;
    // Plug-ins with a controller state answer otherwise.
    vst3::tresult setState(vst3::IBStream*) override { return vst3::kResultOk; }
    vst3::tresult getState(vst3::IBStream*) override { return vst3::kResultOk; }

    // Both conversions go through the table entry, which keeps the result as
    // its current value; an unknown id answers 0. A curve-3 plain value is
    // rounded (plus 0.5, truncated).
    vst3::ParamValue normalizedParamToPlain(vst3::ParamID id, vst3::ParamValue valueNormalized) override;
    vst3::ParamValue plainParamToNormalized(vst3::ParamID id, vst3::ParamValue plainValue) override;

    // No editor in any own plug-in.
    vst3::IPlugView* createView(vst3::FIDString) override { return nullptr; }

    // Every table entry, in ascending id order, as a VST3 parameter.
    void RegisterParameters();
    VTXParameterTable& GetParameterTable() { return m_table; }

    // (maximum - minimum) / step, rounded to the nearest whole number (a step
    // kept in single precision does not divide the range exactly); 0 for a
    // zero step and for a count that does not fit the 32-bit field (time
    // ranges: the host then treats the value as continuous).
    static vst3::int32 StepCount(const CVTXPluginParameter& parameter);

protected:
    virtual void DeclareUnits() {}
    virtual void CreateStateRecord() {}
    // A new, unset record of the class the processor keeps as its state;
    // null: the controller has nothing to read in it.
    virtual CVTXSerializableClass* NewComponentRecord() const { return nullptr; }
    // A component state that loads but that the processor would refuse (a
    // value out of its range) is refused here as well.
    virtual bool AcceptsComponentState(const CVTXSerializableClass&) const { return true; }
    // A component state that loaded; what it says about the parameters.
    virtual void ComponentStateRead(const CVTXSerializableClass&) {}

private:
    VTXParameterTable m_table;
};

}  // namespace Veltrix
