/*
 * Wraps a plug-in class T in a final subclass whose VST3 overrides each call T's own method
 * through NoThrow, with a fallback value. CVTXGuardedComponent covers the methods that processors
 * and controllers share. CVTXGuardedProcessor and CVTXGuardedController add their own interfaces
 * on top, and the processor also keeps a flag that stops process after a set-up that threw. addRef
 * and release are inherited from T unchanged. The two factory functions build a wrapped object
 * with its single starting reference and return it as the FUnknown of one chosen interface, or
 * null when making it failed.
 */
#pragma once

// No C++ exception may cross a VST3 call into the host: it would unwind
// through code that knows nothing of it and take the whole program down. The
// framework hands the host its processors and controllers wrapped in these
// final classes, which override every interface method of the plug-in class
// and answer an exception with an error code (kInternalError, or 0 / null
// where the method answers a count, a value or a view). The plug-in classes
// themselves stay as they are and can be made directly in tests.

#include <atomic>
#include <utility>

#include "VTXComponentBase.h"
#include "VTXEditControllerBase.h"

namespace Veltrix {

using vst3::NoThrow;

// Each use returns NoThrow's answer: the call's result, or onError when the call throws. The
// lambda captures by reference. Naming T:: explicitly makes a non-virtual call; an unqualified
// call would dispatch back to the wrapper and recurse without end.
#define KALX_GUARD(onError, call) return NoThrow(onError, [&] { return call; })

// The methods every component base has: FUnknown, IPluginBase and
// IConnectionPoint.
template <class T>
class CVTXGuardedComponent : public T {
public:
    // Forwards every argument to T's constructor, so a plug-in class that takes constructor
    // arguments can be wrapped unchanged. explicit keeps a single argument from converting
    // implicitly.
    template <class... A>
    explicit CVTXGuardedComponent(A&&... args) : T(std::forward<A>(args)...)
    {
    }

    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override
    {
        // T::queryInterface resolves to the nearest override in T's own hierarchy, so the
        // plug-in's interface list is kept and only a throw becomes kInternalError.
        KALX_GUARD(vst3::kInternalError, T::queryInterface(iid, obj));
    }
    vst3::tresult initialize(vst3::FUnknown* context) override
    {
        // Results from T::initialize, such as kResultFalse for a second call, pass through
        // unchanged.
        KALX_GUARD(vst3::kInternalError, T::initialize(context));
    }
    // terminate in T may free engines and senders; an exception there still comes back as an error
    // code instead of unwinding into the host.
    vst3::tresult terminate() override { KALX_GUARD(vst3::kInternalError, T::terminate()); }
    vst3::tresult connect(vst3::IConnectionPoint* other) override
    {
        KALX_GUARD(vst3::kInternalError, T::connect(other));
    }
    vst3::tresult disconnect(vst3::IConnectionPoint* other) override
    {
        KALX_GUARD(vst3::kInternalError, T::disconnect(other));
    }
    // Messages from the peer reach T's notify, and a throwing handler gives kInternalError.
    vst3::tresult notify(vst3::IMessage* message) override { KALX_GUARD(vst3::kInternalError, T::notify(message)); }
};

// A processor (audio component and audio processor). After a set-up that
// threw, the engine may be half made for the new format: process then does
// nothing until a set-up succeeds.
template <class T>
class CVTXGuardedProcessor final : public CVTXGuardedComponent<T> {
public:
    using CVTXGuardedComponent<T>::CVTXGuardedComponent;

    vst3::tresult getControllerClassId(vst3::TUID classId) override
    {
        KALX_GUARD(vst3::kInternalError, T::getControllerClassId(classId));
    }
    vst3::tresult setIoMode(vst3::IoMode mode) override { KALX_GUARD(vst3::kInternalError, T::setIoMode(mode)); }
    vst3::int32 getBusCount(vst3::MediaType type, vst3::BusDirection dir) override
    {
        // Counts fall back to 0, so a throwing call reads to the host as having no buses.
        KALX_GUARD(vst3::int32(0), T::getBusCount(type, dir));
    }
    vst3::tresult getBusInfo(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 index,
                             vst3::BusInfo& bus) override
    {
        KALX_GUARD(vst3::kInternalError, T::getBusInfo(type, dir, index, bus));
    }
    vst3::tresult getRoutingInfo(vst3::RoutingInfo& in, vst3::RoutingInfo& out) override
    {
        KALX_GUARD(vst3::kInternalError, T::getRoutingInfo(in, out));
    }
    vst3::tresult activateBus(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 index,
                              vst3::TBool state) override
    {
        KALX_GUARD(vst3::kInternalError, T::activateBus(type, dir, index, state));
    }
    vst3::tresult setActive(vst3::TBool state) override { KALX_GUARD(vst3::kInternalError, T::setActive(state)); }
    vst3::tresult setState(vst3::IBStream* state) override { KALX_GUARD(vst3::kInternalError, T::setState(state)); }
    vst3::tresult getState(vst3::IBStream* state) override { KALX_GUARD(vst3::kInternalError, T::getState(state)); }

    vst3::tresult setBusArrangements(vst3::SpeakerArrangement* inputs, vst3::int32 numIns,
                                     vst3::SpeakerArrangement* outputs, vst3::int32 numOuts) override
    {
        KALX_GUARD(vst3::kInternalError, T::setBusArrangements(inputs, numIns, outputs, numOuts));
    }
    vst3::tresult getBusArrangement(vst3::BusDirection dir, vst3::int32 index, vst3::SpeakerArrangement& arr) override
    {
        KALX_GUARD(vst3::kInternalError, T::getBusArrangement(dir, index, arr));
    }
    vst3::tresult canProcessSampleSize(vst3::int32 size) override
    {
        KALX_GUARD(vst3::kInternalError, T::canProcessSampleSize(size));
    }
    // Latency falls back to 0 samples, as does the tail below.
    vst3::uint32 getLatencySamples() override { KALX_GUARD(vst3::uint32(0), T::getLatencySamples()); }
    vst3::tresult setupProcessing(vst3::ProcessSetup& setup) override
    {
        // This method does not use the macro. The flag is cleared before T runs and set only when
        // T returns, so a throw leaves it false.
        m_setUp = false;
        try {
            const vst3::tresult result = T::setupProcessing(setup);
            // Any return counts, kResultFalse included, so a refused set-up keeps processing with
            // the setup stored before.
            m_setUp = true;
            return result;
        } catch (...) {
            return vst3::kInternalError;
        }
    }
    vst3::tresult setProcessing(vst3::TBool state) override
    {
        KALX_GUARD(vst3::kInternalError, T::setProcessing(state));
    }
    vst3::tresult process(vst3::ProcessData& data) override
    {
        // Checked before entering T, so after a set-up that threw every block returns
        // kNotInitialized without calling T::process. The flag starts true, so process runs even
        // before the first set-up.
        if (!m_setUp.load(std::memory_order_relaxed))
            return vst3::kNotInitialized;
        KALX_GUARD(vst3::kInternalError, T::process(data));
    }
    vst3::uint32 getTailSamples() override { KALX_GUARD(vst3::uint32(0), T::getTailSamples()); }
    vst3::uint32 getProcessContextRequirements() override
    {
        KALX_GUARD(vst3::uint32(0), T::getProcessContextRequirements());
    }

private:
    // False only after a set-up that threw. The host never sets up while it
    // processes, so the audio thread reads it without a race.
    std::atomic<bool> m_setUp{true};
};

// A controller (edit controller with its unit information).
template <class T>
class CVTXGuardedController final : public CVTXGuardedComponent<T> {
public:
    using CVTXGuardedComponent<T>::CVTXGuardedComponent;

    vst3::tresult setComponentState(vst3::IBStream* state) override
    {
        KALX_GUARD(vst3::kInternalError, T::setComponentState(state));
    }
    vst3::tresult setState(vst3::IBStream* state) override { KALX_GUARD(vst3::kInternalError, T::setState(state)); }
    vst3::tresult getState(vst3::IBStream* state) override { KALX_GUARD(vst3::kInternalError, T::getState(state)); }
    // A throwing count answers 0, so the host sees no parameters.
    vst3::int32 getParameterCount() override { KALX_GUARD(vst3::int32(0), T::getParameterCount()); }
    vst3::tresult getParameterInfo(vst3::int32 index, vst3::ParameterInfo& info) override
    {
        KALX_GUARD(vst3::kInternalError, T::getParameterInfo(index, info));
    }
    vst3::tresult getParamStringByValue(vst3::ParamID id, vst3::ParamValue value, vst3::String128 string) override
    {
        KALX_GUARD(vst3::kInternalError, T::getParamStringByValue(id, value, string));
    }
    vst3::tresult getParamValueByString(vst3::ParamID id, vst3::TChar* string, vst3::ParamValue& value) override
    {
        KALX_GUARD(vst3::kInternalError, T::getParamValueByString(id, string, value));
    }
    vst3::ParamValue normalizedParamToPlain(vst3::ParamID id, vst3::ParamValue value) override
    {
        // Conversions fall back to 0.
        KALX_GUARD(vst3::ParamValue(0), T::normalizedParamToPlain(id, value));
    }
    vst3::ParamValue plainParamToNormalized(vst3::ParamID id, vst3::ParamValue value) override
    {
        KALX_GUARD(vst3::ParamValue(0), T::plainParamToNormalized(id, value));
    }
    vst3::ParamValue getParamNormalized(vst3::ParamID id) override
    {
        KALX_GUARD(vst3::ParamValue(0), T::getParamNormalized(id));
    }
    vst3::tresult setParamNormalized(vst3::ParamID id, vst3::ParamValue value) override
    {
        KALX_GUARD(vst3::kInternalError, T::setParamNormalized(id, value));
    }
    vst3::tresult setComponentHandler(vst3::IComponentHandler* handler) override
    {
        KALX_GUARD(vst3::kInternalError, T::setComponentHandler(handler));
    }
    vst3::IPlugView* createView(vst3::FIDString name) override
    {
        // Falls back to no view.
        KALX_GUARD(static_cast<vst3::IPlugView*>(nullptr), T::createView(name));
    }

    // Unit and program-list counts fall back to 0.
    vst3::int32 getUnitCount() override { KALX_GUARD(vst3::int32(0), T::getUnitCount()); }
    vst3::tresult getUnitInfo(vst3::int32 index, vst3::UnitInfo& info) override
    {
        KALX_GUARD(vst3::kInternalError, T::getUnitInfo(index, info));
    }
    vst3::int32 getProgramListCount() override { KALX_GUARD(vst3::int32(0), T::getProgramListCount()); }
    vst3::tresult getProgramListInfo(vst3::int32 index, vst3::ProgramListInfo& info) override
    {
        KALX_GUARD(vst3::kInternalError, T::getProgramListInfo(index, info));
    }
    vst3::tresult getProgramName(vst3::ProgramListID list, vst3::int32 program, vst3::String128 name) override
    {
        KALX_GUARD(vst3::kInternalError, T::getProgramName(list, program, name));
    }
    vst3::tresult getProgramInfo(vst3::ProgramListID list, vst3::int32 program, vst3::CString attribute,
                                 vst3::String128 value) override
    {
        KALX_GUARD(vst3::kInternalError, T::getProgramInfo(list, program, attribute, value));
    }
    vst3::tresult hasProgramPitchNames(vst3::ProgramListID list, vst3::int32 program) override
    {
        KALX_GUARD(vst3::kInternalError, T::hasProgramPitchNames(list, program));
    }
    vst3::tresult getProgramPitchName(vst3::ProgramListID list, vst3::int32 program, vst3::int16 pitch,
                                      vst3::String128 name) override
    {
        KALX_GUARD(vst3::kInternalError, T::getProgramPitchName(list, program, pitch, name));
    }
    // Falls back to the root unit id.
    vst3::UnitID getSelectedUnit() override { KALX_GUARD(vst3::kRootUnitId, T::getSelectedUnit()); }
    vst3::tresult selectUnit(vst3::UnitID unit) override { KALX_GUARD(vst3::kInternalError, T::selectUnit(unit)); }
    vst3::tresult getUnitByBus(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 bus, vst3::int32 channel,
                               vst3::UnitID& unit) override
    {
        KALX_GUARD(vst3::kInternalError, T::getUnitByBus(type, dir, bus, channel, unit));
    }
    vst3::tresult setUnitProgramData(vst3::int32 listOrUnit, vst3::int32 program, vst3::IBStream* data) override
    {
        KALX_GUARD(vst3::kInternalError, T::setUnitProgramData(listOrUnit, program, data));
    }
};

#undef KALX_GUARD

// A new guarded object with one reference, or null when it could not be made
// (no memory, or its constructor threw). Answered as the interface a factory
// hands out for it.
template <class TProcessor, class... A>
vst3::FUnknown* VTXNewGuardedProcessor(A&&... args) noexcept
{
    // new may throw bad_alloc or the constructor may throw; either way NoThrow gives the typed
    // null. The object starts with one reference, which the caller owns.
    auto* p = NoThrow(static_cast<CVTXGuardedProcessor<TProcessor>*>(nullptr),
                         [&] { return new CVTXGuardedProcessor<TProcessor>(std::forward<A>(args)...); });
    // Converting through IAudioProcessor picks one of the object's FUnknown bases, so the
    // conversion is unambiguous; null stays null.
    return p ? static_cast<vst3::IAudioProcessor*>(p) : nullptr;
}

template <class TController, class... A>
vst3::FUnknown* VTXNewGuardedController(A&&... args) noexcept
{
    // As for the processor, a failed allocation or a throwing constructor yields null instead of
    // an exception.
    auto* c = NoThrow(static_cast<CVTXGuardedController<TController>*>(nullptr),
                         [&] { return new CVTXGuardedController<TController>(std::forward<A>(args)...); });
    // The conversion goes through IEditController to pick which FUnknown base is handed out.
    return c ? static_cast<vst3::IEditController*>(c) : nullptr;
}

}  // namespace Veltrix
