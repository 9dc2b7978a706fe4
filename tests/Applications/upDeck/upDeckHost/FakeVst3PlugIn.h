/*
 * A VST3 plug-in that lives inside the test program. Its behaviour comes from one process-wide
 * Setup, and it records into one process-wide Journal. Factory offers one component class per
 * ClassDesc, with id ClassUid(index), plus a controller class at kControllerUid. createInstance
 * builds a Component or a Controller, asks it for the requested interface and drops its own
 * reference. Component answers bus, state, latency and process calls from the Setup, and
 * Controller answers parameter queries. Reset installs a set-up and a new journal before each
 * test; Log creates a journal on first use if Reset was never called. Every object starts with one
 * reference through Counted and deletes itself when the count reaches zero.
 */
#pragma once

// A VST3 plug-in inside the test program, shaped by a set-up that each test
// fills: its classes, buses, parameters, state size and the results of some
// calls. It writes down what the host does to it. Its factory entry has the
// form of a library's, so the wrapper takes it as it takes a library's.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Vst3Component.h"
#include "Vst3Controller.h"
#include "Vst3Factory.h"
#include "Vst3Host.h"
#include "Vst3Uid.h"

namespace fakevst3 {

using namespace vst3;

// Each entry becomes one factory class; by default it is an audio effect in the Fx subcategory.
struct ClassDesc {
    std::string name;
    std::string category = kVstAudioEffectClass;
    std::string subCategories = "Fx";
    std::string version = "2.0.0";
    std::string sdkVersion = "VST 3.6.14";
};

struct Param {
    ParamID id;
    std::string title;
    double min = 0.0;  // plain = min + normalised x (max - min)
    double max = 1.0;
    int32 steps = 0;
    double defaultValue = 0.0;
    // By default every parameter can be automated.
    int32 flags = ParameterInfo::kCanAutomate;
};

struct Setup {
    // By default there is a single class named Fake.
    std::vector<ClassDesc> classes = {ClassDesc{"Fake"}};
    bool singleComponent = false;     // the component is its own controller
    bool controllerPoint = true;      // the controller answers IConnectionPoint
    std::vector<int32> inputs = {2};  // channels per input bus: main, then aux
    std::vector<int32> outputs = {2};
    // This value is returned by every process call, after all of its work is done.
    tresult processResult = kResultOk;
    // Two parameters by default, with ids 100 and 200, both ranging from 0 to 1.
    std::vector<Param> params = {{100, "A", 0.0, 1.0}, {200, "B", 0.0, 1.0}};
    int32 stateSize = 0;                               // bytes getState writes
    uint32 latency = 0;                                // what getLatencySamples answers
    std::vector<std::pair<ParamID, double>> reports;   // output points of every block
};

// What the host did, in order.
struct Journal {
    // The lock is taken by Note, Has and Count, by the controller's value and handler calls, by
    // the component's notify and by process's bookkeeping block. The state vectors and the active
    // and processing flags are written without it.
    std::mutex mutex;
    std::vector<std::string> calls;
    // Per process call: the points of the input changes.
    std::vector<std::vector<std::pair<ParamID, double>>> blocks;
    // The byte count of each component setState, in call order.
    std::vector<int32> componentStateSizes;
    std::vector<int32> controllerStateSizes;
    // The bytes the component's setState and the controller's
    // setComponentState received, in call order.
    std::vector<std::vector<char>> componentStates;
    std::vector<std::vector<char>> controllerComponentStates;
    // Per process call: the offsets of the input points, queue by queue.
    std::vector<std::vector<std::vector<int32>>> offsets;
    // Output channels the host gave no buffer to write into.
    int unwritableOutputs = 0;
    // The last process call's silence flags as the host handed them: input
    // bus by bus, and those of all output buses together.
    std::vector<uint64> inputSilence;
    // The OR of the flags of all output buses, taken before process overwrites them with its own.
    uint64 outputSilenceGiven = 0;
    // Samples other than 0 in input channels the host marked silent, ever.
    int soundMarkedSilent = 0;
    IComponentHandler* handler = nullptr;  // the controller's, as given
    std::map<ParamID, double> controllerValues;
    std::vector<std::string> notified;  // message ids the component's point received
    // This is raised at the very start of process, before any check or lock, so every call is
    // counted.
    std::atomic<int> processCalls{0};
    // active is set by setActive and processing by setProcessing. process counts a call in
    // processedInactive when either is false.
    bool active = false;
    bool processing = false;
    int processedInactive = 0;

    void Note(const std::string& what)
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(what);
    }
    // Only an exact match counts.
    bool Has(const std::string& what)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& c : calls)
            if (c == what)
                return true;
        return false;
    }
    // This is a prefix match. Count("setActive") counts both "setActive 1" and "setActive 0".
    int Count(const std::string& prefix)
    {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (const auto& c : calls)
            n += c.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return n;
    }
};

inline Setup& Current()
{
    // A single function-local set-up that every fake object reads at the time of each call, so a
    // change applies at once to objects that already exist.
    static Setup setup;
    return setup;
}

inline Journal*& LogPtr()
{
    static Journal* journal = nullptr;
    return journal;
}

// If Reset was never called, this makes a journal on first use; that journal is freed only by a
// later Reset.
inline Journal& Log()
{
    if (!LogPtr())
        LogPtr() = new Journal;
    return *LogPtr();
}

// A fresh set-up and journal for a test.
inline void Reset(const Setup& setup = Setup())
{
    // Reset deletes the old journal, so no reference or pointer taken from Log before the Reset
    // may be used after it.
    Current() = setup;
    delete LogPtr();
    LogPtr() = new Journal;
}

// Its second word differs from that of every ClassUid, so createInstance can tell the controller
// apart from the component classes.
constexpr Uid kControllerUid = Uid::FromWords(0x0F0F0F0F, 0x00000001, 0x00000002, 0x00000003);

// Only the second word depends on the index, so each class gets its own id; for example, index 2
// gives a second word of 0x10000002.
inline Uid ClassUid(std::size_t index)
{
    return Uid::FromWords(0x0F0F0F0F, 0x10000000 + static_cast<uint32>(index), 0x00000002, 0x00000003);
}

// The count starts at 1, so a new object already holds its creator's reference. Down deletes the
// object when the count reaches zero and returns the new count.
template <class Self>
class Counted {
public:
    uint32 Up() { return ++m_refs; }
    uint32 Down(Self* self)
    {
        const uint32 n = --m_refs;
        if (n == 0)
            delete self;
        return n;
    }

private:
    std::atomic<uint32> m_refs{1};
};

class Controller final : public IEditController, public IConnectionPoint {
public:
    tresult queryInterface(const TUID iid, void** obj) override
    {
        // FUnknown, IEditController and IPluginBase all hand out the same IEditController pointer
        // and add a reference for the caller.
        if (UidEqual(iid, FUnknown::iid) || UidEqual(iid, IEditController::iid) || UidEqual(iid, IPluginBase::iid)) {
            addRef();
            *obj = static_cast<IEditController*>(this);
            return kResultOk;
        }
        // IConnectionPoint is offered only while the set-up allows it, and this is checked on
        // every query.
        if (Current().controllerPoint && UidEqual(iid, IConnectionPoint::iid)) {
            addRef();
            *obj = static_cast<IConnectionPoint*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return m_refs.Up(); }
    uint32 release() override { return m_refs.Down(this); }

    tresult initialize(FUnknown*) override { return kResultOk; }
    tresult terminate() override
    {
        Log().Note("controller terminate");
        return kResultOk;
    }
    tresult setComponentState(IBStream* state) override
    {
        // The whole stream is read, in 256-byte chunks.
        std::vector<char> bytes = Bytes(state);
        Log().Note("controller setComponentState " + std::to_string(bytes.size()));
        Log().controllerComponentStates.push_back(std::move(bytes));
        return kResultOk;
    }
    tresult setState(IBStream* state) override
    {
        // Only the size is recorded here; the bytes themselves are not kept.
        Log().controllerStateSizes.push_back(Size(state));
        return kResultOk;
    }
    tresult getState(IBStream*) override { return kResultOk; }
    int32 getParameterCount() override { return static_cast<int32>(Current().params.size()); }
    tresult getParameterInfo(int32 index, ParameterInfo& info) override
    {
        if (index < 0 || index >= getParameterCount())
            return kInvalidArgument;
        const Param& p = Current().params[static_cast<std::size_t>(index)];
        // The struct is zeroed first, so every field not set below is zero.
        std::memset(&info, 0, sizeof info);
        info.id = p.id;
        AsciiToString16(info.title, 128, p.title.c_str());
        // The short title is the first character of the title, or empty if the title is empty.
        AsciiToString16(info.shortTitle, 128, p.title.substr(0, 1).c_str());
        AsciiToString16(info.units, 128, "dB");
        info.stepCount = p.steps;
        info.defaultNormalizedValue = p.defaultValue;
        info.flags = p.flags;
        return kResultOk;
    }
    tresult getParamStringByValue(ParamID, ParamValue, String128) override { return kNotImplemented; }
    tresult getParamValueByString(ParamID, TChar*, ParamValue&) override { return kNotImplemented; }
    // The id is found by a linear search. With min 0 and max 10, a normalised 0.3 gives 3; an
    // unknown id gives 0.
    ParamValue normalizedParamToPlain(ParamID id, ParamValue v) override
    {
        for (const Param& p : Current().params)
            if (p.id == id)
                return p.min + v * (p.max - p.min);
        return 0.0;
    }
    // The value is passed through unchanged; min and max are not used here.
    ParamValue plainParamToNormalized(ParamID, ParamValue v) override { return v; }
    // Values live in the journal, so every Controller instance shares them until the next Reset.
    // An id that was never set reads as 0.
    ParamValue getParamNormalized(ParamID id) override
    {
        std::lock_guard<std::mutex> lock(Log().mutex);
        auto it = Log().controllerValues.find(id);
        return it == Log().controllerValues.end() ? 0.0 : it->second;
    }
    tresult setParamNormalized(ParamID id, ParamValue value) override
    {
        std::lock_guard<std::mutex> lock(Log().mutex);
        Log().controllerValues[id] = value;
        return kResultOk;
    }
    tresult setComponentHandler(IComponentHandler* handler) override
    {
        std::lock_guard<std::mutex> lock(Log().mutex);
        // Only the pointer is stored; no reference is added.
        Log().handler = handler;
        return kResultOk;
    }
    IPlugView* createView(FIDString) override { return nullptr; }

    tresult connect(IConnectionPoint*) override { return kResultOk; }
    tresult disconnect(IConnectionPoint*) override { return kResultOk; }
    tresult notify(IMessage*) override { return kResultOk; }

    // Reading stops at the first read that is not OK or that returns zero bytes. A null stream
    // gives an empty vector.
    static std::vector<char> Bytes(IBStream* stream)
    {
        std::vector<char> bytes;
        char buffer[256];
        int32 got = 0;
        while (stream && stream->read(buffer, sizeof buffer, &got) == kResultOk && got > 0)
            bytes.insert(bytes.end(), buffer, buffer + got);
        return bytes;
    }
    static int32 Size(IBStream* stream)
    {
        // The bytes from each 256-byte read are summed; a null stream gives 0.
        int32 total = 0;
        char buffer[256];
        int32 got = 0;
        while (stream && stream->read(buffer, sizeof buffer, &got) == kResultOk)
            total += got;
        return total;
    }

private:
    Counted<Controller> m_refs;
};

class Component final : public IComponent, public IAudioProcessor, public IConnectionPoint {
public:
    tresult queryInterface(const TUID iid, void** obj) override
    {
        // FUnknown, IComponent and IPluginBase all hand out the IComponent pointer;
        // IAudioProcessor and IConnectionPoint hand out their own bases.
        if (UidEqual(iid, FUnknown::iid) || UidEqual(iid, IComponent::iid) || UidEqual(iid, IPluginBase::iid)) {
            addRef();
            *obj = static_cast<IComponent*>(this);
            return kResultOk;
        }
        if (UidEqual(iid, IAudioProcessor::iid)) {
            addRef();
            *obj = static_cast<IAudioProcessor*>(this);
            return kResultOk;
        }
        if (UidEqual(iid, IConnectionPoint::iid)) {
            addRef();
            *obj = static_cast<IConnectionPoint*>(this);
            return kResultOk;
        }
        if (Current().singleComponent && UidEqual(iid, IEditController::iid)) {
            // Stands for a component that is its own controller.
            *obj = new Controller;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return m_refs.Up(); }
    uint32 release() override { return m_refs.Down(this); }

    tresult initialize(FUnknown*) override { return kResultOk; }
    tresult terminate() override
    {
        Log().Note("component terminate");
        return kResultOk;
    }
    tresult getControllerClassId(TUID classId) override
    {
        // kResultFalse tells the host there is no separate controller class.
        if (Current().singleComponent)
            return kResultFalse;
        std::memcpy(classId, kControllerUid.data, sizeof(TUID));
        return kResultOk;
    }
    tresult setIoMode(IoMode) override { return kNotImplemented; }
    int32 getBusCount(MediaType type, BusDirection dir) override
    {
        // Only audio buses exist; the count is the length of the inputs or outputs vector.
        if (type != kAudio)
            return 0;
        return static_cast<int32>((dir == kInput ? Current().inputs : Current().outputs).size());
    }
    tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) override
    {
        if (type != kAudio || index < 0 || index >= getBusCount(type, dir))
            return kInvalidArgument;
        std::memset(&bus, 0, sizeof bus);
        bus.mediaType = kAudio;
        bus.direction = dir;
        // The channel count comes from the set-up; bus 0 is the main bus and every later bus is
        // aux.
        bus.channelCount = (dir == kInput ? Current().inputs : Current().outputs)[static_cast<std::size_t>(index)];
        bus.busType = index == 0 ? kMain : kAux;
        return kResultOk;
    }
    tresult getRoutingInfo(RoutingInfo&, RoutingInfo&) override { return kNotImplemented; }
    tresult activateBus(MediaType, BusDirection dir, int32 index, TBool state) override
    {
        Log().Note("activateBus " + std::to_string(dir) + " " + std::to_string(index) + " " + std::to_string(state));
        return kResultOk;
    }
    tresult setActive(TBool state) override
    {
        Log().Note("setActive " + std::to_string(state));
        Log().active = state != 0;
        return kResultOk;
    }
    tresult setState(IBStream* state) override
    {
        std::vector<char> bytes = Controller::Bytes(state);
        Log().Note("component setState " + std::to_string(bytes.size()));
        Log().componentStateSizes.push_back(static_cast<int32>(bytes.size()));
        Log().componentStates.push_back(std::move(bytes));
        return kResultOk;
    }
    tresult getState(IBStream* state) override
    {
        // getState writes stateSize bytes, each holding its own index modulo 256, so a size of 300
        // writes 0 to 255 and then 0 to 43. A size of 0 returns OK without touching the stream.
        std::vector<char> bytes(static_cast<std::size_t>(Current().stateSize));
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i & 0xFF);
        return bytes.empty() ? kResultOk : state->write(bytes.data(), static_cast<int32>(bytes.size()), nullptr);
    }

    tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                               int32 numOuts) override
    {
        // The note holds the first arrangement on each side, or 0 when that side has none.
        Log().Note("setBusArrangements " + std::to_string(numIns ? inputs[0] : 0) + " " +
                   std::to_string(numOuts ? outputs[0] : 0));
        return kResultOk;
    }
    tresult getBusArrangement(BusDirection, int32, SpeakerArrangement& arr) override
    {
        // Every bus reports stereo, whatever its direction or index.
        arr = SpeakerArr::kStereo;
        return kResultOk;
    }
    // Only 32-bit samples are accepted.
    tresult canProcessSampleSize(int32 size) override { return size == kSample32 ? kResultOk : kResultFalse; }
    uint32 getLatencySamples() override
    {
        // The note records whether the component was active at the time, so tests can check the
        // order of calls.
        Log().Note(std::string("getLatencySamples ") + (Log().active ? "active" : "inactive"));
        return Current().latency;
    }
    tresult setupProcessing(ProcessSetup& setup) override
    {
        Log().Note(std::string("setupProcessing ") + (Log().active ? "active" : "inactive") + " " +
                   std::to_string(setup.maxSamplesPerBlock));
        return kResultOk;
    }
    tresult setProcessing(TBool state) override
    {
        Log().Note("setProcessing " + std::to_string(state));
        Log().processing = state != 0;
        return kResultOk;
    }
    // Output bus 0, channel c: input bus 0 + 10 x input bus 1 + 100 x input
    // bus 2, channel c; so each source shows in the result.
    tresult process(ProcessData& data) override
    {
        Journal& log = Log();
        ++log.processCalls;
        // A call counts as inactive unless the component is both active and processing.
        if (!log.active || !log.processing)
            ++log.processedInactive;
        std::vector<std::pair<ParamID, double>> points;
        std::vector<std::vector<int32>> offsets;
        // There is one offsets list per queue, empty when the queue is null. The points from all
        // queues are gathered into one flat list, in queue order.
        if (IParameterChanges* changes = data.inputParameterChanges) {
            for (int32 q = 0; q < changes->getParameterCount(); ++q) {
                IParamValueQueue* queue = changes->getParameterData(q);
                offsets.emplace_back();
                for (int32 p = 0; queue && p < queue->getPointCount(); ++p) {
                    int32 offset = 0;
                    ParamValue value = 0;
                    queue->getPoint(p, offset, value);
                    points.emplace_back(queue->getParameterId(), value);
                    offsets.back().push_back(offset);
                }
            }
        }
        int unwritable = 0;
        // This counts each output channel whose bus has no buffer array or whose channel pointer
        // is null.
        for (int32 b = 0; b < data.numOutputs && data.outputs; ++b)
            for (int32 c = 0; c < data.outputs[b].numChannels; ++c)
                unwritable += !data.outputs[b].channelBuffers32 || !data.outputs[b].channelBuffers32[c] ? 1 : 0;
        {
            std::lock_guard<std::mutex> lock(log.mutex);
            log.blocks.push_back(points);
            log.offsets.push_back(offsets);
            log.unwritableOutputs += unwritable;
            // Only the last call's input flags are kept.
            log.inputSilence.clear();
            for (int32 b = 0; b < data.numInputs && data.inputs; ++b) {
                const AudioBusBuffers& in = data.inputs[b];
                log.inputSilence.push_back(in.silenceFlags);
                // Only the first 64 channels are checked, since the flags have 64 bits. A non-zero
                // sample in a channel marked silent adds 1 to soundMarkedSilent.
                for (int32 c = 0; c < in.numChannels && c < 64 && in.channelBuffers32; ++c) {
                    const float* x = in.channelBuffers32[c];
                    if (x && (in.silenceFlags & (uint64(1) << c)))
                        log.soundMarkedSilent += int(std::count_if(x, x + data.numSamples, [](float v) { return v != 0.0f; }));
                }
            }
            log.outputSilenceGiven = 0;
            for (int32 b = 0; b < data.numOutputs && data.outputs; ++b)
                log.outputSilenceGiven |= data.outputs[b].silenceFlags;
        }
        // Only output bus 0 is written; other output buses keep whatever the host put there.
        if (data.numOutputs > 0 && data.outputs) {
            AudioBusBuffers& out = data.outputs[0];
            for (int32 c = 0; c < out.numChannels; ++c) {
                float* o = out.channelBuffers32[c];
                if (!o)
                    continue;
                for (int32 i = 0; i < data.numSamples; ++i) {
                    float sum = 0.0f;
                    float weight = 1.0f;
                    // The weight grows tenfold per bus, over at most three buses. With 0.5 on bus
                    // 0 and 0.25 on bus 1, the output is 0.5 + 2.5 = 3.0.
                    for (int32 b = 0; b < data.numInputs && b < 3; ++b, weight *= 10.0f) {
                        const AudioBusBuffers& in = data.inputs[b];
                        // A bus that lacks channel c, or has no buffer for it, adds nothing.
                        if (c < in.numChannels && in.channelBuffers32[c])
                            sum += weight * in.channelBuffers32[c][i];
                    }
                    o[i] = sum;
                }
            }
        }
        // Silence reported where it was written; the host hands fresh marks
        // every call.
        for (int32 b = 0; b < data.numOutputs && data.outputs; ++b) {
            AudioBusBuffers& out = data.outputs[b];
            // The flags are cleared and then set for each channel whose samples are all zero. For
            // example, an all-zero channel 1 gives 0b10.
            out.silenceFlags = 0;
            for (int32 c = 0; c < out.numChannels && c < 64 && out.channelBuffers32; ++c) {
                const float* o = out.channelBuffers32[c];
                if (o && std::all_of(o, o + data.numSamples, [](float v) { return v == 0.0f; }))
                    out.silenceFlags |= uint64(1) << c;
            }
        }
        // Every report is added at offset 0 in every block, to the queue the host returns for that
        // parameter id.
        if (IParameterChanges* out = data.outputParameterChanges) {
            for (const auto& r : Current().reports) {
                int32 index = 0;
                if (IParamValueQueue* queue = out->addParameterData(r.first, index))
                    queue->addPoint(0, r.second, index);
            }
        }
        return Current().processResult;
    }
    uint32 getTailSamples() override { return 0; }

    tresult connect(IConnectionPoint*) override { return kResultOk; }
    tresult disconnect(IConnectionPoint*) override { return kResultOk; }
    tresult notify(IMessage* message) override
    {
        // A null message or a null id is recorded as an empty string.
        const char* id = message ? message->getMessageID() : nullptr;
        std::lock_guard<std::mutex> lock(Log().mutex);
        Log().notified.push_back(id ? id : "");
        return kResultOk;
    }

private:
    Counted<Component> m_refs;
};

class Factory final : public IPluginFactory2 {
public:
    tresult queryInterface(const TUID iid, void** obj) override
    {
        if (UidEqual(iid, FUnknown::iid) || UidEqual(iid, IPluginFactory::iid) ||
            UidEqual(iid, IPluginFactory2::iid)) {
            addRef();
            *obj = static_cast<IPluginFactory2*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return m_refs.Up(); }
    uint32 release() override { return m_refs.Down(this); }

    tresult getFactoryInfo(PFactoryInfo* info) override
    {
        // The struct is zeroed; only the vendor is filled in.
        std::memset(info, 0, sizeof *info);
        CopyString8(info->vendor, PFactoryInfo::kNameSize, "Fake Vendor");
        return kResultOk;
    }
    // The count is read from the set-up at the time of the call.
    int32 countClasses() override { return static_cast<int32>(Current().classes.size()); }
    tresult getClassInfo(int32 index, PClassInfo* info) override
    {
        if (index < 0 || index >= countClasses())
            return kInvalidArgument;
        const ClassDesc& c = Current().classes[static_cast<std::size_t>(index)];
        std::memset(info, 0, sizeof *info);
        // The id comes from ClassUid of the same index, so createInstance recognises it.
        std::memcpy(info->cid, ClassUid(static_cast<std::size_t>(index)).data, sizeof(TUID));
        CopyString8(info->category, PClassInfo::kCategorySize, c.category.c_str());
        CopyString8(info->name, PClassInfo::kNameSize, c.name.c_str());
        return kResultOk;
    }
    tresult getClassInfo2(int32 index, PClassInfo2* info) override
    {
        if (index < 0 || index >= countClasses())
            return kInvalidArgument;
        const ClassDesc& c = Current().classes[static_cast<std::size_t>(index)];
        std::memset(info, 0, sizeof *info);
        std::memcpy(info->cid, ClassUid(static_cast<std::size_t>(index)).data, sizeof(TUID));
        CopyString8(info->category, PClassInfo2::kCategorySize, c.category.c_str());
        CopyString8(info->name, PClassInfo2::kNameSize, c.name.c_str());
        CopyString8(info->subCategories, PClassInfo2::kSubCategoriesSize, c.subCategories.c_str());
        CopyString8(info->version, PClassInfo2::kVersionSize, c.version.c_str());
        CopyString8(info->sdkVersion, PClassInfo2::kVersionSize, c.sdkVersion.c_str());
        return kResultOk;
    }
    tresult createInstance(FIDString cid, FIDString iid, void** obj) override
    {
        *obj = nullptr;
        FUnknown* made = nullptr;
        // The controller id is checked first, then each class index. An unknown cid returns
        // kResultFalse, with obj left null.
        if (UidEqual(cid, kControllerUid.data))
            made = static_cast<IEditController*>(new Controller);
        for (std::size_t i = 0; !made && i < Current().classes.size(); ++i)
            if (UidEqual(cid, ClassUid(i).data))
                made = static_cast<IComponent*>(new Component);
        if (!made)
            return kResultFalse;
        // queryInterface adds the caller's reference, and release drops the creation reference. On
        // success the caller holds the only reference; on failure the object is deleted here.
        const tresult r = made->queryInterface(iid, obj);
        made->release();
        return r;
    }

private:
    Counted<Factory> m_refs;
};

// Each call returns a new factory whose starting reference belongs to the caller.
inline IPluginFactory* Entry()
{
    return new Factory;
}

}  // namespace fakevst3
