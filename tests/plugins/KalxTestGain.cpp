// A small VST3 plug-in for the tests: a stereo gain with one parameter and an
// auxiliary input, as a separate processor and controller. It links the core
// library as the system's own plug-ins do.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "KalxTestGainIds.h"
#include "VTXUtf8.h"
#include "Vst3Component.h"
#include "Vst3Controller.h"
#include "Vst3Factory.h"
#include "Vst3Host.h"

using namespace vst3;
using namespace kalxtest;

namespace {

class RefCount {
public:
    uint32 Up() { return ++m_n; }
    uint32 Down() { return --m_n; }

private:
    std::atomic<uint32> m_n{1};
};

double Clamp01(double v)
{
    return std::min(1.0, std::max(0.0, v));
}

// Reads exactly size bytes; streams may deliver fewer per call.
bool ReadAll(IBStream* stream, void* buffer, int32 size)
{
    auto* p = static_cast<char*>(buffer);
    int32 done = 0;
    while (done < size) {
        int32 got = 0;
        if (stream->read(p + done, size - done, &got) != kResultOk || got <= 0)
            return false;
        done += got;
    }
    return true;
}

bool ReadGain(IBStream* stream, double& normalized)
{
    double v = 0;
    if (!stream || !ReadAll(stream, &v, sizeof v))
        return false;
    normalized = Clamp01(v);
    return true;
}

// Keeps its peer without a reference, as the peer outlives the connection.
class PeerPoint : public IConnectionPoint {
public:
    tresult connect(IConnectionPoint* other) override
    {
        if (!other)
            return kInvalidArgument;
        if (m_peer)
            return kResultFalse;
        m_peer = other;
        return kResultOk;
    }
    tresult disconnect(IConnectionPoint* other) override
    {
        if (!other || other != m_peer)
            return kResultFalse;
        m_peer = nullptr;
        return kResultOk;
    }
    tresult notify(IMessage* message) override { return message ? kResultOk : kInvalidArgument; }

private:
    IConnectionPoint* m_peer = nullptr;
};

class GainProcessor final : public IComponent, public IAudioProcessor, public PeerPoint {
public:
    tresult queryInterface(const TUID iid, void** obj) override
    {
        if (!obj)
            return kInvalidArgument;
        if (UidEqual(iid, FUnknown::iid)) {
            addRef();
            *obj = static_cast<FUnknown*>(static_cast<IComponent*>(this));
            return kResultOk;
        }
        if (AnswerInterface<IComponent>(this, iid, obj) || AnswerInterface<IPluginBase>(this, iid, obj)
            || AnswerInterface<IAudioProcessor>(this, iid, obj) || AnswerInterface<IConnectionPoint>(this, iid, obj))
            return kResultOk;
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return m_refs.Up(); }
    uint32 release() override
    {
        const uint32 n = m_refs.Down();
        if (n == 0)
            delete this;
        return n;
    }

    tresult initialize(FUnknown*) override { return kResultOk; }
    tresult terminate() override { return kResultOk; }

    tresult getControllerClassId(TUID classId) override
    {
        std::memcpy(classId, kGainControllerUid.data, sizeof(TUID));
        return kResultOk;
    }
    tresult setIoMode(IoMode) override { return kNotImplemented; }
    int32 getBusCount(MediaType type, BusDirection dir) override
    {
        if (type != kAudio)
            return 0;
        return dir == kInput ? kGainInputBuses : kGainOutputBuses;
    }
    tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) override
    {
        if (type != kAudio || index < 0 || index >= getBusCount(type, dir))
            return kInvalidArgument;
        bus.mediaType = kAudio;
        bus.direction = dir;
        bus.channelCount = SpeakerArr::GetChannelCount(Arrangement(dir, index));
        bus.busType = index == 0 ? kMain : kAux;
        bus.flags = index == 0 ? uint32(BusInfo::kDefaultActive) : 0u;
        AsciiToString16(bus.name, 128, dir == kOutput ? "Audio Out" : index == 0 ? "Audio In" : "Aux In");
        return kResultOk;
    }
    tresult getRoutingInfo(RoutingInfo&, RoutingInfo&) override { return kNotImplemented; }
    tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) override
    {
        if (type != kAudio || index < 0 || index >= getBusCount(type, dir))
            return kInvalidArgument;
        if (dir == kInput && index == 1)
            m_auxActive = state != 0;
        return kResultOk;
    }
    tresult setActive(TBool) override { return kResultOk; }
    tresult setState(IBStream* state) override
    {
        double v = 0;
        if (!ReadGain(state, v))
            return kResultFalse;
        m_gain = v;
        return kResultOk;
    }
    tresult getState(IBStream* state) override
    {
        if (!state)
            return kInvalidArgument;
        double v = m_gain;
        return state->write(&v, sizeof v);
    }

    tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                               int32 numOuts) override
    {
        if (numIns < 1 || numIns > kGainInputBuses || numOuts != kGainOutputBuses || !inputs || !outputs)
            return kResultFalse;
        for (int32 i = 0; i < numIns; ++i) {
            const int32 n = SpeakerArr::GetChannelCount(inputs[i]);
            if (n < 1 || n > 2)
                return kResultFalse;
        }
        if (inputs[0] != outputs[0])
            return kResultFalse;
        m_main = inputs[0];
        if (numIns > 1)
            m_aux = inputs[1];
        return kResultOk;
    }
    tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) override
    {
        if (index < 0 || index >= getBusCount(kAudio, dir))
            return kInvalidArgument;
        arr = Arrangement(dir, index);
        return kResultOk;
    }
    tresult canProcessSampleSize(int32 size) override { return size == kSample32 ? kResultOk : kResultFalse; }
    uint32 getLatencySamples() override { return 0; }
    tresult setupProcessing(ProcessSetup& setup) override
    {
        if (setup.symbolicSampleSize != kSample32)
            return kResultFalse;
        m_setup = setup;
        return kResultOk;
    }
    tresult setProcessing(TBool) override { return kResultOk; }
    tresult process(ProcessData& data) override
    {
        ApplyChanges(data.inputParameterChanges);
        if (data.numOutputs < 1 || !data.outputs || data.numSamples <= 0)
            return kResultOk;
        const float g = static_cast<float>(m_gain.load() * kGainMax);
        const AudioBusBuffers* main = data.numInputs > 0 && data.inputs ? &data.inputs[0] : nullptr;
        const AudioBusBuffers* aux = m_auxActive && data.numInputs > 1 && data.inputs ? &data.inputs[1] : nullptr;
        AudioBusBuffers& out = data.outputs[0];
        for (int32 c = 0; c < out.numChannels; ++c) {
            float* o = out.channelBuffers32 ? out.channelBuffers32[c] : nullptr;
            if (!o)
                continue;
            const float* a = Channel(main, c);
            const float* b = Channel(aux, c);
            for (int32 i = 0; i < data.numSamples; ++i)
                o[i] = ((a ? a[i] : 0.0f) + (b ? b[i] : 0.0f)) * g;
        }
        out.silenceFlags = 0;
        return kResultOk;
    }
    uint32 getTailSamples() override { return 0; }

private:
    SpeakerArrangement Arrangement(BusDirection dir, int32 index) const
    {
        return dir == kInput && index == 1 ? m_aux : m_main;
    }
    static const float* Channel(const AudioBusBuffers* bus, int32 c)
    {
        return bus && bus->channelBuffers32 && c < bus->numChannels ? bus->channelBuffers32[c] : nullptr;
    }
    // The block takes the last value its queue holds for the gain.
    void ApplyChanges(IParameterChanges* changes)
    {
        if (!changes)
            return;
        const int32 n = changes->getParameterCount();
        for (int32 q = 0; q < n; ++q) {
            IParamValueQueue* queue = changes->getParameterData(q);
            if (!queue || queue->getParameterId() != kGainParamId)
                continue;
            int32 offset = 0;
            ParamValue value = 0;
            if (queue->getPoint(queue->getPointCount() - 1, offset, value) == kResultOk)
                m_gain = Clamp01(value);
        }
    }

    RefCount m_refs;
    std::atomic<double> m_gain{kGainDefaultNormalized};
    SpeakerArrangement m_main = SpeakerArr::kStereo;
    SpeakerArrangement m_aux = SpeakerArr::kStereo;
    bool m_auxActive = false;
    ProcessSetup m_setup;
};

class GainController final : public IEditController, public PeerPoint {
public:
    tresult queryInterface(const TUID iid, void** obj) override
    {
        if (!obj)
            return kInvalidArgument;
        if (UidEqual(iid, FUnknown::iid)) {
            addRef();
            *obj = static_cast<FUnknown*>(static_cast<IEditController*>(this));
            return kResultOk;
        }
        if (AnswerInterface<IEditController>(this, iid, obj) || AnswerInterface<IPluginBase>(this, iid, obj)
            || AnswerInterface<IConnectionPoint>(this, iid, obj))
            return kResultOk;
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return m_refs.Up(); }
    uint32 release() override
    {
        const uint32 n = m_refs.Down();
        if (n == 0)
            delete this;
        return n;
    }

    tresult initialize(FUnknown*) override { return kResultOk; }
    tresult terminate() override
    {
        m_handler.reset();
        return kResultOk;
    }

    tresult setComponentState(IBStream* state) override { return ReadGain(state, m_gain) ? kResultOk : kResultFalse; }
    tresult setState(IBStream*) override { return kResultOk; }
    tresult getState(IBStream*) override { return kResultOk; }
    int32 getParameterCount() override { return 1; }
    tresult getParameterInfo(int32 index, ParameterInfo& info) override
    {
        if (index != 0)
            return kInvalidArgument;
        std::memset(&info, 0, sizeof info);
        info.id = kGainParamId;
        AsciiToString16(info.title, 128, "Gain");
        AsciiToString16(info.shortTitle, 128, "Gain");
        AsciiToString16(info.units, 128, "x");
        info.stepCount = 0;
        info.defaultNormalizedValue = kGainDefaultNormalized;
        info.unitId = kRootUnitId;
        info.flags = ParameterInfo::kCanAutomate;
        return kResultOk;
    }
    tresult getParamStringByValue(ParamID id, ParamValue value, String128 string) override
    {
        if (id != kGainParamId || !string)
            return kInvalidArgument;
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", normalizedParamToPlain(id, value));
        // Through the core library, so the bundle carries a copy of it that
        // must stay hidden.
        CopyString16(string, 128, utf8util::Utf8ToWide(text).c_str());
        return kResultOk;
    }
    tresult getParamValueByString(ParamID id, TChar* string, ParamValue& value) override
    {
        if (id != kGainParamId || !string)
            return kInvalidArgument;
        char text[32];
        std::size_t n = 0;
        for (; n + 1 < sizeof text && string[n]; ++n)
            text[n] = string[n] < 128 ? static_cast<char>(string[n]) : '?';
        text[n] = 0;
        char* end = nullptr;
        const double plain = std::strtod(text, &end);
        if (end == text)
            return kResultFalse;
        value = plainParamToNormalized(id, plain);
        return kResultOk;
    }
    ParamValue normalizedParamToPlain(ParamID id, ParamValue value) override
    {
        return id == kGainParamId ? Clamp01(value) * kGainMax : 0.0;
    }
    ParamValue plainParamToNormalized(ParamID id, ParamValue plain) override
    {
        return id == kGainParamId ? Clamp01(plain / kGainMax) : 0.0;
    }
    ParamValue getParamNormalized(ParamID id) override { return id == kGainParamId ? m_gain : 0.0; }
    tresult setParamNormalized(ParamID id, ParamValue value) override
    {
        if (id != kGainParamId)
            return kInvalidArgument;
        m_gain = Clamp01(value);
        return kResultOk;
    }
    tresult setComponentHandler(IComponentHandler* handler) override
    {
        m_handler = IPtr<IComponentHandler>::share(handler);
        return kResultOk;
    }
    IPlugView* createView(FIDString) override { return nullptr; }

private:
    RefCount m_refs;
    double m_gain = kGainDefaultNormalized;
    IPtr<IComponentHandler> m_handler;
};

struct ClassEntry {
    const Uid* uid;
    const char* category;
    const char* name;
    uint32 flags;
    const char* subCategories;
    FUnknown* (*create)();
};

FUnknown* CreateProcessor()
{
    return static_cast<IComponent*>(new (std::nothrow) GainProcessor);
}

FUnknown* CreateController()
{
    return static_cast<IEditController*>(new (std::nothrow) GainController);
}

const ClassEntry kClasses[] = {
    {&kGainProcessorUid, kVstAudioEffectClass, kGainProcessorName, kDistributable, "Fx", &CreateProcessor},
    {&kGainControllerUid, kVstComponentControllerClass, kGainControllerName, 0, "", &CreateController},
};
constexpr int32 kClassCount = sizeof(kClasses) / sizeof(kClasses[0]);

class GainFactory;
GainFactory* g_factory = nullptr;

class GainFactory final : public IPluginFactory2 {
public:
    ~GainFactory() { g_factory = nullptr; }

    tresult queryInterface(const TUID iid, void** obj) override
    {
        if (!obj)
            return kInvalidArgument;
        if (AnswerInterface<FUnknown>(this, iid, obj) || AnswerInterface<IPluginFactory>(this, iid, obj)
            || AnswerInterface<IPluginFactory2>(this, iid, obj))
            return kResultOk;
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return m_refs.Up(); }
    uint32 release() override
    {
        const uint32 n = m_refs.Down();
        if (n == 0)
            delete this;
        return n;
    }

    tresult getFactoryInfo(PFactoryInfo* info) override
    {
        if (!info)
            return kInvalidArgument;
        std::memset(info, 0, sizeof *info);
        CopyString8(info->vendor, PFactoryInfo::kNameSize, kGainVendor);
        info->flags = PFactoryInfo::kUnicode;
        return kResultOk;
    }
    int32 countClasses() override { return kClassCount; }
    tresult getClassInfo(int32 index, PClassInfo* info) override
    {
        if (!info || index < 0 || index >= kClassCount)
            return kInvalidArgument;
        const ClassEntry& c = kClasses[index];
        std::memset(info, 0, sizeof *info);
        std::memcpy(info->cid, c.uid->data, sizeof(TUID));
        info->cardinality = PClassInfo::kManyInstances;
        CopyString8(info->category, PClassInfo::kCategorySize, c.category);
        CopyString8(info->name, PClassInfo::kNameSize, c.name);
        return kResultOk;
    }
    tresult getClassInfo2(int32 index, PClassInfo2* info) override
    {
        if (!info || index < 0 || index >= kClassCount)
            return kInvalidArgument;
        const ClassEntry& c = kClasses[index];
        std::memset(info, 0, sizeof *info);
        std::memcpy(info->cid, c.uid->data, sizeof(TUID));
        info->cardinality = PClassInfo::kManyInstances;
        CopyString8(info->category, PClassInfo2::kCategorySize, c.category);
        CopyString8(info->name, PClassInfo2::kNameSize, c.name);
        info->classFlags = c.flags;
        CopyString8(info->subCategories, PClassInfo2::kSubCategoriesSize, c.subCategories);
        CopyString8(info->version, PClassInfo2::kVersionSize, kGainVersion);
        CopyString8(info->sdkVersion, PClassInfo2::kVersionSize, kGainSdkVersion);
        return kResultOk;
    }
    tresult createInstance(FIDString cid, FIDString iid, void** obj) override
    {
        if (!cid || !iid || !obj)
            return kInvalidArgument;
        *obj = nullptr;
        for (const ClassEntry& c : kClasses) {
            if (!UidEqual(cid, c.uid->data))
                continue;
            FUnknown* instance = c.create();
            if (!instance)
                return kOutOfMemory;
            const tresult r = instance->queryInterface(iid, obj);
            instance->release();
            return r;
        }
        return kResultFalse;
    }

private:
    RefCount m_refs;
};

}  // namespace

KALX_VST3_EXPORT bool ModuleEntry(void*)
{
    return true;
}

KALX_VST3_EXPORT bool ModuleExit()
{
    return true;
}

KALX_VST3_EXPORT bool InitDll()
{
    return true;
}

KALX_VST3_EXPORT bool ExitDll()
{
    return true;
}

KALX_VST3_EXPORT IPluginFactory* GetPluginFactory()
{
    if (g_factory) {
        g_factory->addRef();
        return g_factory;
    }
    g_factory = new (std::nothrow) GainFactory;
    return g_factory;
}
