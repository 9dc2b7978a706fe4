#pragma once

// What every own plug-in writes alike, written once: a processor that owns one
// engine, a controller that keeps a record as its state, and the library's two
// class factories. A new plug-in writes only its engine's format, parameters,
// audio and messages.

#include <memory>
#include <new>
#include <string>

#include <boost/shared_ptr.hpp>

#include "VTXDictionary.h"
#include "VTXGuardedPlugin.h"
#include "VTXPluginController.h"
#include "VTXPluginFactory.h"
#include "VTXPluginProcessor.h"

namespace Veltrix {

// TEngine gives GetConfig(), a shared pointer to the record that is the
// processor's state.
template <class TEngine>
class CVTXEngineProcessor : public CVTXPluginProcessor {
public:
    TEngine* Engine() const { return m_engine.get(); }

    // The engine goes first (what it runs stops, its files close), then the sender.
    vst3::tresult terminate() override
    {
        m_engine.reset();
        DestroyMessageSender();
        return CVTXAudioEffect::terminate();
    }

protected:
    // The engine at the initial format, ready to run.
    virtual std::unique_ptr<TEngine> MakeEngine(double sampleRate, vst3::int32 maxSamplesPerBlock) = 0;

    // Base initialise (its failure is answered as is), the initial format, a
    // new engine in place of an old one (the old one ends first), a new sender
    // and the library's buses.
    vst3::tresult InitializeEngine(vst3::FUnknown* context, const sVTXPluginLibraryInfo& library, double sampleRate,
                                   vst3::int32 maxSamplesPerBlock, bool withInput, bool withOutput)
    {
        const vst3::tresult result = CVTXAudioEffect::initialize(context);
        if (result != vst3::kResultOk)
            return result;
        m_processSetup.maxSamplesPerBlock = maxSamplesPerBlock;
        m_processSetup.sampleRate = sampleRate;
        m_engine.reset();
        m_engine = MakeEngine(sampleRate, maxSamplesPerBlock);
        CreateMessageSender();
        if (withInput)
            AddAudioInput(library.inputBus, library.arrangement);
        if (withOutput)
            AddAudioOutput(library.outputBus, library.arrangement);
        return vst3::kResultOk;
    }

    bool HasEngine() const override { return static_cast<bool>(m_engine); }
    CVTXSerializableClass* GetStateRecord() override { return m_engine->GetConfig().get(); }

    std::unique_ptr<TEngine> m_engine;
};

// A controller whose state is a record of its own, as one-line plist text.
template <class TRecord>
class CVTXRecordController : public CVTXPluginController {
public:
    // resetOnFailedLoad: a text that does not load leaves the record unset
    // instead of half loaded.
    CVTXRecordController(VTXParameterTable table, bool resetOnFailedLoad)
        : CVTXPluginController(std::move(table)), m_resetOnFailedLoad(resetOnFailedLoad)
    {
    }

    // Loads the text into the record without defaults first; a text that
    // does not load is refused and leaves the record as it was.
    vst3::tresult setState(vst3::IBStream* state) override
    {
        if (!state || !m_record)
            return vst3::kResultFalse;
        const std::string text = VTXReadStreamText(state);
        if (!VTXStateTextLoads(*m_record, text))
            return vst3::kResultFalse;
        if (m_record->getDictionary()->LoadFromOutsideString(text) == 0)
            return vst3::kResultOk;
        if (m_resetOnFailedLoad)
            m_record->resetToUnset();
        return vst3::kResultFalse;
    }

    vst3::tresult getState(vst3::IBStream* state) override
    {
        if (!state || !m_record)
            return vst3::kResultFalse;
        std::string text;
        if (m_record->getDictionary()->SaveToString(text) != 0)
            return vst3::kResultFalse;
        return state->write(text.data(), static_cast<vst3::int32>(text.size()), nullptr);
    }

    TRecord* GetRecord() const { return m_record.get(); }

protected:
    void CreateStateRecord() override { m_record.reset(new TRecord()); }
    // The component keeps a record of the same class: the controller's copy
    // follows it.
    CVTXSerializableClass* NewComponentRecord() const override { return new TRecord(); }
    void ComponentStateRead(const CVTXSerializableClass& record) override
    {
        if (m_record)
            m_record->copyFrom(&record);
    }

private:
    boost::shared_ptr<TRecord> m_record;
    const bool m_resetOnFailedLoad;
};

// The library's description with factories for its two classes; the host
// gets them guarded, so no exception ever reaches it.
template <class TProcessor, class TController>
sVTXPluginEntryDesc VTXMakePluginEntry(const sVTXPluginLibraryInfo& library)
{
    struct Make {
        static vst3::FUnknown* Processor() { return VTXNewGuardedProcessor<TProcessor>(); }
        static vst3::FUnknown* Controller() { return VTXNewGuardedController<TController>(); }
    };
    return sVTXPluginEntryDesc{&library, &Make::Processor, &Make::Controller};
}

}  // namespace Veltrix
