// The test gain plug-in driven through the module loader and the interface
// declarations, as a host drives any VST3 plug-in.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "KalxTestGainIds.h"
#include "Vst3Component.h"
#include "Vst3Controller.h"
#include "Vst3Host.h"
#include "Vst3Module.h"
#include "Vst3TestObjects.h"

using namespace vst3;
using namespace vst3test;
using namespace kalxtest;

namespace {

// Block length used both in the processing setup and for every buffer.
constexpr int32 kFrames = 64;

// SetUp loads the gain plug-in bundle from KALX_TEST_PLUGIN_DIR and gets its factory. Every test
// creates its objects through that factory.
class Vst3GainPlugin : public testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        m_module = Module::Load(std::string(KALX_TEST_PLUGIN_DIR) + "/" + kGainBundleName + ".vst3", error);
        ASSERT_TRUE(m_module) << error;
        factory = m_module->CreateFactory();
        ASSERT_TRUE(factory);
    }

    // Asks the factory for class cid under interface I. The returned reference is adopted rather
    // than added, so the count it came with is not raised again. Any failure gives an empty
    // pointer.
    template <class I>
    IPtr<I> Create(const Uid& cid)
    {
        void* obj = nullptr;
        if (factory->createInstance(cid.data, I::iid, &obj) != kResultOk)
            return {};
        return IPtr<I>::adopt(static_cast<I*>(obj));
    }

    // A component ready to process 32-bit blocks of kFrames at 48 kHz.
    IPtr<IAudioProcessor> PreparedProcessor(IPtr<IComponent>& component)
    {
        // component is filled for the caller, who keeps using the component interface beside the
        // processor.
        component = Create<IComponent>(kGainProcessorUid);
        if (!component || component->initialize(nullptr) != kResultOk)
            return {};
        IPtr<IAudioProcessor> processor = QueryInterface<IAudioProcessor>(component.get());
        // Realtime mode, 32-bit samples, kFrames per block at 48 kHz. Then setupProcessing,
        // setActive(1) and setProcessing(1) run in that order, and any failed step yields an empty
        // pointer.
        ProcessSetup setup{kRealtime, kSample32, kFrames, 48000.0};
        if (!processor || processor->setupProcessing(setup) != kResultOk || component->setActive(1) != kResultOk
            || processor->setProcessing(1) != kResultOk)
            return {};
        return processor;
    }

    std::unique_ptr<Module> m_module;  // outlives the objects it made
    IPtr<IPluginFactory> factory;
};

// Turns a null-terminated UTF-16 string into ASCII for comparison, with '?' for each code unit of
// 128 or more. A null pointer gives an empty string.
std::string Text16(const char16* s)
{
    std::string t;
    for (; s && *s; ++s)
        t += *s < 128 ? static_cast<char>(*s) : '?';
    return t;
}

TEST_F(Vst3GainPlugin, FactoryDescribesProcessorAndController)
{
    // The factory reports its vendor and, as flags, only kUnicode.
    PFactoryInfo info{};
    ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, kGainVendor);
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);

    IPtr<IPluginFactory2> factory2 = QueryInterface<IPluginFactory2>(factory.get());
    ASSERT_TRUE(factory2);
    // There are exactly two classes: the processor at index 0 and the controller at index 1, in
    // the order of the table below.
    ASSERT_EQ(factory->countClasses(), 2);

    const struct {
        const Uid& cid;
        const char* category;
        const char* name;
        uint32 flags;
        const char* subCategories;
    } classes[] = {
        {kGainProcessorUid, "Audio Module Class", kGainProcessorName, kDistributable, "Fx"},
        {kGainControllerUid, "Component Controller Class", kGainControllerName, 0, ""},
    };
    // Each class is read through both factory interfaces, which must agree on id, category and
    // name.
    for (int32 i = 0; i < 2; ++i) {
        PClassInfo c{};
        ASSERT_EQ(factory->getClassInfo(i, &c), kResultOk);
        EXPECT_EQ(Uid::FromTuid(c.cid), classes[i].cid) << i;
        EXPECT_EQ(c.cardinality, PClassInfo::kManyInstances);
        EXPECT_STREQ(c.category, classes[i].category);
        EXPECT_STREQ(c.name, classes[i].name);

        PClassInfo2 c2{};
        ASSERT_EQ(factory2->getClassInfo2(i, &c2), kResultOk);
        EXPECT_EQ(Uid::FromTuid(c2.cid), classes[i].cid) << i;
        EXPECT_STREQ(c2.category, classes[i].category);
        EXPECT_STREQ(c2.name, classes[i].name);
        EXPECT_EQ(c2.classFlags, classes[i].flags);
        EXPECT_STREQ(c2.subCategories, classes[i].subCategories);
        EXPECT_STREQ(c2.version, kGainVersion);
        EXPECT_STREQ(c2.sdkVersion, kGainSdkVersion);
    }
    PClassInfo beyond{};
    // Index 2 is past the last class and is refused.
    EXPECT_EQ(factory->getClassInfo(2, &beyond), kInvalidArgument);
}

TEST_F(Vst3GainPlugin, ComponentProcessesABlockWithItsParameterChange)
{
    IPtr<IComponent> component;
    IPtr<IAudioProcessor> processor = PreparedProcessor(component);
    ASSERT_TRUE(processor);
    EXPECT_FALSE(QueryInterface<IEditController>(component.get())) << "the controller is a class of its own";
    EXPECT_EQ(processor->canProcessSampleSize(kSample64), kResultFalse);
    // A plug-in of a current SDK version says which context fields it reads.
    IPtr<IProcessContextRequirements> needs = QueryInterface<IProcessContextRequirements>(processor.get());
    ASSERT_TRUE(needs);
    // A value of 0 says the plug-in asks for none of the context fields.
    EXPECT_EQ(needs->getProcessContextRequirements(), 0u);

    ASSERT_EQ(component->getBusCount(kAudio, kInput), kGainInputBuses);
    ASSERT_EQ(component->getBusCount(kAudio, kOutput), kGainOutputBuses);
    // Input bus 1 is the stereo aux bus; it is switched on only in the last step below.
    BusInfo aux{};
    ASSERT_EQ(component->getBusInfo(kAudio, kInput, 1, aux), kResultOk);
    EXPECT_EQ(aux.busType, kAux);
    EXPECT_EQ(aux.channelCount, 2);
    EXPECT_EQ(Text16(aux.name), "Aux In");

    // Each channel ramps: channel 0, frame i holds 0.01 x (i+1), and channel 1 holds twice that.
    // The side chain holds 0.25 throughout.
    Block in(2, kFrames), side(2, kFrames), out(2, kFrames);
    for (int32 c = 0; c < 2; ++c)
        for (int32 i = 0; i < kFrames; ++i) {
            in[c][i] = 0.01f * float(i + 1) * float(c + 1);
            side[c][i] = 0.25f;
        }
    // Both input buses are passed in every step, and whether the aux bus is summed depends only on
    // its activation.
    AudioBusBuffers inputs[2] = {in.bus, side.bus};
    ProcessData data;
    data.numSamples = kFrames;
    data.numInputs = 2;
    data.inputs = inputs;
    data.numOutputs = 1;
    data.outputs = &out.bus;

    // other carries the id after the gain parameter; the expected outputs treat its changes as
    // leaving the gain alone.
    PointQueue gain(kGainParamId), other(kGainParamId + 1);
    QueueList changes;
    // index receives the slot each addPoint reports.
    int32 index = 0;

    // Each step changes something, processes one block and checks out = (in + aux?) x gain.
    const struct {
        const char* name;
        std::function<void()> change;
        float gain;
        bool withAux;
    } steps[] = {
        {"default gain", [] {}, 1.0f, false},
        {"last point of the gain queue in the block",
         [&] {
             // With points at offsets 0 and 32, the expected gain follows the last point, 0.75
             // normalized, which is 1.5 plain. The plain value is twice the normalized one, as
             // normalizedParamToPlain(0.25) = 0.5 checks in the next test.
             gain.addPoint(0, 0.25, index);
             gain.addPoint(32, 0.75, index);
             changes.queues = {&gain};
             data.inputParameterChanges = &changes;
         },
         1.5f, false},
        {"another parameter's queue",
         [&] {
             // Only the other parameter's queue is passed now, yet the expected gain stays 1.5, so
             // the earlier gain carries over into later blocks.
             other.addPoint(0, 0.0, index);
             changes.queues = {&other};
         },
         1.5f, false},
        {"aux input switched on",
         [&] {
             // The changes are removed and the aux bus is activated, so the output becomes (in +
             // 0.25) x 1.5.
             data.inputParameterChanges = nullptr;
             ASSERT_EQ(component->activateBus(kAudio, kInput, 1, 1), kResultOk);
         },
         1.5f, true},
    };
    for (const auto& s : steps) {
        s.change();
        ASSERT_EQ(processor->process(data), kResultOk) << s.name;
        for (int32 c = 0; c < 2; ++c)
            for (int32 i = 0; i < kFrames; i += 21)
                EXPECT_FLOAT_EQ(out[c][i], (in[c][i] + (s.withAux ? side[c][i] : 0.0f)) * s.gain)
                    << s.name << " channel " << c << " frame " << i;
    }
}

TEST_F(Vst3GainPlugin, ControllerDescribesTheParameterAndTakesTheComponentState)
{
    IPtr<IComponent> component;
    IPtr<IAudioProcessor> processor = PreparedProcessor(component);
    ASSERT_TRUE(processor);

    TUID controllerId = {};
    // The component names its controller class, which is then created from the same factory.
    ASSERT_EQ(component->getControllerClassId(controllerId), kResultOk);
    EXPECT_EQ(Uid::FromTuid(controllerId), kGainControllerUid);
    IPtr<IEditController> controller = Create<IEditController>(Uid::FromTuid(controllerId));
    ASSERT_TRUE(controller);
    ASSERT_EQ(controller->initialize(nullptr), kResultOk);
    // The controller offers the connection interface, although this test passes state only through
    // streams.
    EXPECT_TRUE(QueryInterface<IConnectionPoint>(controller.get()));

    ASSERT_EQ(controller->getParameterCount(), kGainParameterCount);
    ParameterInfo p{};
    ASSERT_EQ(controller->getParameterInfo(0, p), kResultOk);
    EXPECT_EQ(p.id, kGainParamId);
    EXPECT_EQ(Text16(p.title), "Gain");
    EXPECT_EQ(Text16(p.units), "x");
    EXPECT_EQ(p.stepCount, 0);
    EXPECT_DOUBLE_EQ(p.defaultNormalizedValue, kGainDefaultNormalized);
    EXPECT_EQ(p.flags, ParameterInfo::kCanAutomate);
    ASSERT_EQ(controller->getParameterInfo(1, p), kResultOk);
    EXPECT_EQ(p.id, kPeakParamId);
    EXPECT_EQ(Text16(p.title), "Peak");
    EXPECT_EQ(p.flags, ParameterInfo::kIsReadOnly);
    // Index kGainParameterCount is one past the last parameter and is refused.
    EXPECT_EQ(controller->getParameterInfo(kGainParameterCount, p), kInvalidArgument);
    // 0.25 normalized is 0.5 plain, a factor of 2, so 0.75 shows as 1.50 with two decimals.
    EXPECT_DOUBLE_EQ(controller->normalizedParamToPlain(kGainParamId, 0.25), 0.5);
    String128 shown = {};
    ASSERT_EQ(controller->getParamStringByValue(kGainParamId, 0.75, shown), kResultOk);
    EXPECT_EQ(Text16(shown), "1.50");
    // No editor view is offered.
    EXPECT_EQ(controller->createView(kEditorViewType), nullptr);

    // The gain set in a block travels as component state to the controller
    // and to a second component.
    Block in(2, kFrames), out(2, kFrames);
    // Only frame 0 carries signal, 0.5 on each channel. At 0.75 normalized, or 1.5 plain, the
    // second component must write 0.5 x 1.5 = 0.75 there.
    in[0][0] = in[1][0] = 0.5f;
    PointQueue gain(kGainParamId);
    int32 index = 0;
    // A single point at offset 0 sets the gain to 0.75 normalized for this block.
    gain.addPoint(0, 0.75, index);
    QueueList changes;
    changes.queues = {&gain};
    ProcessData data;
    data.numSamples = kFrames;
    data.numInputs = 1;
    data.inputs = &in.bus;
    data.numOutputs = 1;
    data.outputs = &out.bus;
    data.inputParameterChanges = &changes;
    ASSERT_EQ(processor->process(data), kResultOk);

    MemoryStream state;
    ASSERT_EQ(component->getState(&state), kResultOk);
    // Rewound so that each reader starts at the beginning of what getState wrote.
    state.pos = 0;
    ASSERT_EQ(controller->setComponentState(&state), kResultOk);
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(kGainParamId), 0.75);

    IPtr<IComponent> second;
    IPtr<IAudioProcessor> secondProcessor = PreparedProcessor(second);
    ASSERT_TRUE(secondProcessor);
    state.pos = 0;
    ASSERT_EQ(second->setState(&state), kResultOk);
    // No parameter changes are passed this time, so the second component's gain can come only from
    // the state it read.
    data.inputParameterChanges = nullptr;
    ASSERT_EQ(secondProcessor->process(data), kResultOk);
    EXPECT_FLOAT_EQ(out[0][0], 0.75f);

    MemoryStream empty;
    // An empty stream is refused with kResultFalse.
    EXPECT_EQ(second->setState(&empty), kResultFalse);
    EXPECT_EQ(controller->terminate(), kResultOk);
    EXPECT_EQ(component->terminate(), kResultOk);
}

}  // namespace
