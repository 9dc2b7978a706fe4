// A small VST3 plug-in for the tests: a stereo gain with one parameter, an
// output value and an auxiliary input, as a separate processor and
// controller. Its processor answers configuration messages as the system's
// own plug-ins take them, and its state is 1024 bytes long. It links the core
// library as the system's own plug-ins do.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "KalxTestGainIds.h"
#include "VTXDataMessage.h"
#include "VTXEventTypes.h"
#include "VTXMessage.h"
#include "VTXUtf8.h"
#include "Vst3Component.h"
#include "Vst3Controller.h"
#include "Vst3Factory.h"
#include "Vst3Host.h"

using namespace vst3;
using namespace kalxtest;

namespace {

// Reference counter shared by the processor, controller and factory. It starts at 1, so a new
// object is owned by its creator's single reference and is deleted by the release that brings the
// count to 0.
class RefCount {
public:
    uint32 Up() { return ++m_n; }
    uint32 Down() { return --m_n; }

private:
    std::atomic<uint32> m_n{1};
};

// Bounds a value to the normalized range 0..1, so 1.3 gives 1.0 and -0.2 gives 0.0. It is used for
// parameter values, the stored gain and the reported peak.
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
        // A failed read, or one that delivers no bytes, ends with false, so a stream that runs dry
        // before size bytes cannot loop forever.
        if (stream->read(p + done, size - done, &got) != kResultOk || got <= 0)
            return false;
        done += got;
    }
    return true;
}

bool ReadState(IBStream* stream, GainState& state)
{
    std::memset(&state, 0, sizeof state);
    if (!stream || !ReadAll(stream, &state, sizeof state))
        return false;
    if (std::memcmp(state.magic, kGainStateMagic, sizeof state.magic) != 0 || state.version != 1)
        return false;
    state.gain = Clamp01(state.gain);
    state.textLength = std::min<uint32>(state.textLength, sizeof state.text);
    return true;
}

// Only the gain of a valid state is passed on; on failure normalized is left unchanged.
bool ReadGain(IBStream* stream, double& normalized)
{
    GainState state;
    if (!ReadState(stream, state))
        return false;
    normalized = state.gain;
    return true;
}

// Keeps its peer without a reference, as the peer outlives the connection.
class PeerPoint : public IConnectionPoint {
public:
    // Holds one peer at a time: a second connect while one is set returns kResultFalse instead of
    // replacing it, and a null peer is an invalid argument.
    tresult connect(IConnectionPoint* other) override
    {
        if (!other)
            return kInvalidArgument;
        if (m_peer)
            return kResultFalse;
        m_peer = other;
        return kResultOk;
    }
    // Only the peer currently held can be disconnected; any other pointer, or null, gives
    // kResultFalse and keeps the connection.
    tresult disconnect(IConnectionPoint* other) override
    {
        if (!other || other != m_peer)
            return kResultFalse;
        m_peer = nullptr;
        return kResultOk;
    }
    // The base accepts any non-null message; the processor overrides this to handle configuration
    // messages.
    tresult notify(IMessage* message) override { return message ? kResultOk : kInvalidArgument; }

protected:
    // Null before connect and after disconnect, so every user must check it.
    IConnectionPoint* Peer() const { return m_peer; }

private:
    IConnectionPoint* m_peer = nullptr;
};

// It declares a current SDK version, so it says which context fields it reads.
class GainProcessor final : public IComponent,
                            public IAudioProcessor,
                            public IProcessContextRequirements,
                            public PeerPoint {
public:
    // FUnknown is answered by hand through the IComponent base because the class reaches FUnknown
    // along several base paths, which makes a direct conversion ambiguous. The other interfaces
    // are tried in turn; when none matches, obj is cleared and kNoInterface returned.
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
            || AnswerInterface<IAudioProcessor>(this, iid, obj) || AnswerInterface<IConnectionPoint>(this, iid, obj)
            || AnswerInterface<IProcessContextRequirements>(this, iid, obj))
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

    // The host application is kept only so Answer can create message objects through it. Without
    // it, configuration messages are still stored but no reply is sent.
    tresult initialize(FUnknown* context) override
    {
        m_host = QueryInterface<IHostApplication>(context);
        return kResultOk;
    }
    tresult terminate() override
    {
        m_host.reset();
        return kResultOk;
    }

    // The host uses this id to create the matching GainController, the second row of the factory's
    // class table.
    tresult getControllerClassId(TUID classId) override
    {
        std::memcpy(classId, kGainControllerUid.data, sizeof(TUID));
        return kResultOk;
    }
    tresult setIoMode(IoMode) override { return kNotImplemented; }
    // Only audio buses exist: two inputs (main and auxiliary) and one output. Every other media
    // type reports none.
    int32 getBusCount(MediaType type, BusDirection dir) override
    {
        if (type != kAudio)
            return 0;
        return dir == kInput ? kGainInputBuses : kGainOutputBuses;
    }
    // Channel counts come from the arrangements last accepted by setBusArrangements. Index 0 is
    // the main bus and is active by default; input 1 is the auxiliary bus, starts inactive and is
    // named "Aux In".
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
    // Only the auxiliary input's state is tracked, since it alone decides whether process mixes
    // that bus in. Switching the main buses is accepted and has no effect.
    tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) override
    {
        if (type != kAudio || index < 0 || index >= getBusCount(type, dir))
            return kInvalidArgument;
        if (dir == kInput && index == 1)
            m_auxActive = state != 0;
        return kResultOk;
    }
    tresult setActive(TBool) override { return kResultOk; }
    // A rejected stream leaves gain and text unchanged. The text is taken under the lock because
    // notify may replace it on another thread.
    tresult setState(IBStream* state) override
    {
        GainState read;
        if (!ReadState(state, read))
            return kResultFalse;
        m_gain = read.gain;
        std::lock_guard<std::mutex> lock(m_textMutex);
        m_lastText.assign(read.text, read.textLength);
        return kResultOk;
    }
    tresult getState(IBStream* state) override
    {
        if (!state)
            return kInvalidArgument;
        GainState out;
        // Zeroing first writes the unused tail of text as zeros, so the same gain and text always
        // give the same 1024 bytes.
        std::memset(&out, 0, sizeof out);
        std::memcpy(out.magic, kGainStateMagic, sizeof out.magic);
        out.version = 1;
        out.gain = m_gain;
        {
            std::lock_guard<std::mutex> lock(m_textMutex);
            // Text longer than the 1004-byte field is cut, so the stored length never exceeds what
            // ReadState accepts back.
            out.textLength = static_cast<uint32>(std::min(m_lastText.size(), sizeof out.text));
            std::memcpy(out.text, m_lastText.data(), out.textLength);
        }
        // In pieces, as plug-ins often write.
        const auto* p = reinterpret_cast<char*>(&out);
        // Writes of 300 and then kGainStateSize - 300 = 724 bytes together cover the 1024-byte
        // state. The second write's result is returned as it is.
        if (state->write(const_cast<char*>(p), 300) != kResultOk)
            return kResultFalse;
        return state->write(const_cast<char*>(p + 300), kGainStateSize - 300);
    }

    // Configuration messages are kept (for the state) and answered; other
    // messages are taken and ignored.
    tresult notify(IMessage* message) override
    {
        if (!message)
            return kInvalidArgument;
        const char* id = message->getMessageID();
        // A message that is not a data message, or that lacks its binary attribute, gives
        // kResultFalse. A data message whose text is not a configuration message gives kResultOk
        // and is dropped.
        if (!id || std::strcmp(id, Veltrix::kDataMessageID) != 0)
            return kResultFalse;
        IAttributeList* attributes = message->getAttributes();
        const void* data = nullptr;
        uint32 size = 0;
        if (!attributes || attributes->getBinary(Veltrix::kDataMessageAttribute, data, size) != kResultOk || !data)
            return kResultFalse;
        // The attribute is taken as raw bytes of the given size, so the text need not be
        // null-terminated.
        const std::string text(static_cast<const char*>(data), size);
        int type = 0;
        if (!Veltrix::ReadMessageTypeFromText(text, type) || type != Veltrix::MessageTypeConfig)
            return kResultOk;
        {
            // Stored under the lock shared with setState and getState, before answering, so
            // getState later saves this text.
            std::lock_guard<std::mutex> lock(m_textMutex);
            m_lastText = text;
        }
        Answer(text);
        return kResultOk;
    }

    // Accepts one or two inputs and exactly one output, with each input mono or stereo and the
    // main input equal to the output. Stereo in with stereo out is accepted; mono in with stereo
    // out is rejected. With a single input the auxiliary arrangement keeps its previous value, and
    // a rejection changes nothing.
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
    // The output and the main input both report m_main, as setBusArrangements requires them to
    // match.
    tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) override
    {
        if (index < 0 || index >= getBusCount(kAudio, dir))
            return kInvalidArgument;
        arr = Arrangement(dir, index);
        return kResultOk;
    }
    tresult canProcessSampleSize(int32 size) override { return size == kSample32 ? kResultOk : kResultFalse; }
    uint32 getLatencySamples() override { return 0; }
    // Only 32-bit float processing is accepted, in line with canProcessSampleSize.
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
        // Parameter changes are applied before the sample-count check, so a call with no audio
        // still updates the gain.
        ApplyChanges(data.inputParameterChanges);
        if (data.numOutputs < 1 || !data.outputs || data.numSamples <= 0)
            return kResultOk;
        float peak = 0.0f;
        // Plain gain is normalized x kGainMax: the default 0.5 gives unity, 0.75 gives 1.5 and 1.0
        // gives 2.0. It is read once, so the whole block uses a single gain.
        const float g = static_cast<float>(m_gain.load() * kGainMax);
        const AudioBusBuffers* main = data.numInputs > 0 && data.inputs ? &data.inputs[0] : nullptr;
        // The auxiliary input is mixed only after activateBus switched it on; otherwise it counts
        // as absent even if the host passes its buffers.
        const AudioBusBuffers* aux = m_auxActive && data.numInputs > 1 && data.inputs ? &data.inputs[1] : nullptr;
        AudioBusBuffers& out = data.outputs[0];
        // Each output sample is (main + aux) x gain, with a missing bus or channel counting as
        // silence: main 0.4 and aux 0.2 at gain 1.5 give 0.9. Output channels without a buffer are
        // skipped and add nothing to the peak.
        for (int32 c = 0; c < out.numChannels; ++c) {
            float* o = out.channelBuffers32 ? out.channelBuffers32[c] : nullptr;
            if (!o)
                continue;
            const float* a = Channel(main, c);
            const float* b = Channel(aux, c);
            for (int32 i = 0; i < data.numSamples; ++i) {
                o[i] = ((a ? a[i] : 0.0f) + (b ? b[i] : 0.0f)) * g;
                peak = std::max(peak, std::abs(o[i]));
            }
        }
        // Each processed block flags the output as not silent, even when every sample is zero.
        out.silenceFlags = 0;
        // The peak over all written channels goes out as one point at sample offset 0 of the
        // read-only peak parameter. It is clamped to the normalized range, so a peak of 1.8 is
        // reported as 1.0.
        if (IParameterChanges* changes = data.outputParameterChanges) {
            int32 index = 0;
            if (IParamValueQueue* queue = changes->addParameterData(kPeakParamId, index))
                queue->addPoint(0, Clamp01(peak), index);
        }
        return kResultOk;
    }
    uint32 getTailSamples() override { return 0; }
    // Gain needs no transport.
    uint32 getProcessContextRequirements() override { return 0; }

private:
    // A configuration message back to whoever is connected: the host's point.
    void Answer(const std::string& received)
    {
        // A reply needs a connected peer and the host to create the message. If either is missing,
        // or serialization returns nonzero, nothing is sent.
        IConnectionPoint* peer = Peer();
        if (!peer || !m_host)
            return;
        // The reply carries the sender and address from the ids header and the set command, with
        // the received text unchanged as its data.
        Veltrix::CVTXConfigMessage reply(std::string(), kGainEchoSender, kGainEchoAddress, std::string(),
                                         Veltrix::CmdSet, received);
        std::string text;
        if (reply.SerializeToString(text) != 0)
            return;
        TUID cid;
        // The message interface id serves as both class and interface id, which is how a VST3
        // host's createInstance makes message objects.
        std::memcpy(cid, IMessage::iid, sizeof cid);
        void* obj = nullptr;
        if (m_host->createInstance(cid, cid, &obj) != kResultOk || !obj)
            return;
        // adopt takes over the reference createInstance returned, and IPtr releases it when
        // message goes out of scope.
        IPtr<IMessage> message = IPtr<IMessage>::adopt(static_cast<IMessage*>(obj));
        message->setMessageID(Veltrix::kDataMessageID);
        if (IAttributeList* attributes = message->getAttributes())
            attributes->setBinary(Veltrix::kDataMessageAttribute, text.data(), static_cast<uint32>(text.size()));
        peer->notify(message.get());
    }

    // Only input 1 uses the auxiliary arrangement; the main input and the output share m_main.
    SpeakerArrangement Arrangement(BusDirection dir, int32 index) const
    {
        return dir == kInput && index == 1 ? m_aux : m_main;
    }
    // Returns null for a missing bus, a bus without 32-bit buffers or a channel past the bus's
    // count. A mono auxiliary bus therefore feeds only output channel 0.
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
            // Only the last point is read, so earlier values within a block are skipped; if
            // several queues carry the gain, the last one wins.
            if (queue->getPoint(queue->getPointCount() - 1, offset, value) == kResultOk)
                m_gain = Clamp01(value);
        }
    }

    RefCount m_refs;
    // Atomic because process reads it on the audio thread while setState may write it on another.
    std::atomic<double> m_gain{kGainDefaultNormalized};
    SpeakerArrangement m_main = SpeakerArr::kStereo;
    SpeakerArrangement m_aux = SpeakerArr::kStereo;
    // Set only by activateBus for input 1 and read by process.
    bool m_auxActive = false;
    ProcessSetup m_setup;
    // Kept from initialize until terminate and used only by Answer.
    IPtr<IHostApplication> m_host;
    // Guards m_lastText, which notify, setState and getState all use.
    std::mutex m_textMutex;
    // Text of the last configuration message; getState saves it and setState restores it.
    std::string m_lastText;
};

class GainController final : public IEditController, public PeerPoint {
public:
    // Follows the processor's scheme: FUnknown is answered through the IEditController base to
    // avoid the ambiguous conversion.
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

    // No host interface is taken, as the controller creates no messages.
    tresult initialize(FUnknown*) override { return kResultOk; }
    tresult terminate() override
    {
        // Drops the handler reference taken in setComponentHandler.
        m_handler.reset();
        return kResultOk;
    }

    // Takes only the gain from the processor's state. A rejected stream leaves the gain unchanged.
    tresult setComponentState(IBStream* state) override { return TakeGain(state); }
    // Hosts that hand the controller the component's state this way get the same.
    tresult setState(IBStream* state) override { return TakeGain(state); }
    // The controller has no state of its own, so it writes nothing and reports success.
    tresult getState(IBStream*) override { return kResultOk; }
    int32 getParameterCount() override { return kGainParameterCount; }
    // Index 0 describes the automatable gain (id 7) and index 1 the read-only peak (id 9), so
    // callers must map values by id, not by index. Zeroing first leaves every field not set here
    // at 0.
    tresult getParameterInfo(int32 index, ParameterInfo& info) override
    {
        if (index < 0 || index >= kGainParameterCount)
            return kInvalidArgument;
        std::memset(&info, 0, sizeof info);
        const bool gain = index == 0;
        info.id = gain ? kGainParamId : kPeakParamId;
        AsciiToString16(info.title, 128, gain ? "Gain" : "Peak");
        AsciiToString16(info.shortTitle, 128, gain ? "Gain" : "Peak");
        AsciiToString16(info.units, 128, gain ? "x" : "");
        info.stepCount = 0;
        info.defaultNormalizedValue = gain ? kGainDefaultNormalized : 0.0;
        info.unitId = kRootUnitId;
        info.flags = gain ? ParameterInfo::kCanAutomate : ParameterInfo::kIsReadOnly;
        return kResultOk;
    }
    // Shows the gain as its plain value with two decimals: normalized 0.5 gives "1.00" and 0.875
    // gives "1.75". The peak and any other id are refused.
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
    // Copies at most 31 characters, leaving room for the terminator, and turns non-ASCII ones into
    // '?'. strtod reads the leading number, so "1.5x" gives plain 1.5, which is normalized 0.75.
    // Text without a leading number gives kResultFalse, and values out of range are clamped, so
    // "3" gives 1.0.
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
    // The peak's plain value equals its normalized one; unknown ids map to 0.
    ParamValue normalizedParamToPlain(ParamID id, ParamValue value) override
    {
        return id == kGainParamId ? Clamp01(value) * kGainMax : id == kPeakParamId ? Clamp01(value) : 0.0;
    }
    // Only the gain has a plain-to-normalized mapping; every other id, the peak included, gives 0.
    ParamValue plainParamToNormalized(ParamID id, ParamValue plain) override
    {
        return id == kGainParamId ? Clamp01(plain / kGainMax) : 0.0;
    }
    ParamValue getParamNormalized(ParamID id) override
    {
        return id == kGainParamId ? m_gain.load() : id == kPeakParamId ? m_peak.load() : 0.0;
    }
    // Hosts set the output value from the audio thread, the gain from others.
    tresult setParamNormalized(ParamID id, ParamValue value) override
    {
        // Both values are atomics for that reason; values are clamped and any other id is refused.
        if (id == kGainParamId)
            m_gain = Clamp01(value);
        else if (id == kPeakParamId)
            m_peak = Clamp01(value);
        else
            return kInvalidArgument;
        return kResultOk;
    }
    // share takes a reference of its own, held until terminate or the next call replaces it.
    tresult setComponentHandler(IComponentHandler* handler) override
    {
        m_handler = IPtr<IComponentHandler>::share(handler);
        return kResultOk;
    }
    // No editor view is offered.
    IPlugView* createView(FIDString) override { return nullptr; }

private:
    // On success the controller's gain follows the stored state, already clamped by ReadState.
    tresult TakeGain(IBStream* state)
    {
        double v = 0.0;
        if (!ReadGain(state, v))
            return kResultFalse;
        m_gain = v;
        return kResultOk;
    }

    RefCount m_refs;
    std::atomic<double> m_gain{kGainDefaultNormalized};
    // Last peak the host set from the processor's output parameter changes.
    std::atomic<double> m_peak{0.0};
    IPtr<IComponentHandler> m_handler;
};

// One row per exported class. The factory derives its class count and both class-info answers from
// this table, and creates instances through create.
struct ClassEntry {
    const Uid* uid;
    const char* category;
    const char* name;
    uint32 flags;
    const char* subCategories;
    FUnknown* (*create)();
};

// The cast picks the IComponent base so the returned FUnknown is unambiguous. With nothrow a
// failed allocation yields null, which createInstance reports as kOutOfMemory.
FUnknown* CreateProcessor()
{
    return static_cast<IComponent*>(new (std::nothrow) GainProcessor);
}

FUnknown* CreateController()
{
    return static_cast<IEditController*>(new (std::nothrow) GainController);
}

// Index 0 is the processor and index 1 its controller, whose id is the one the processor returns
// from getControllerClassId. Only the processor is flagged distributable.
const ClassEntry kClasses[] = {
    {&kGainProcessorUid, kVstAudioEffectClass, kGainProcessorName, kDistributable, "Fx", &CreateProcessor},
    {&kGainControllerUid, kVstComponentControllerClass, kGainControllerName, 0, "", &CreateController},
};
// Derived from the table, so adding a row updates countClasses and every index check.
constexpr int32 kClassCount = sizeof(kClasses) / sizeof(kClasses[0]);

class GainFactory;
// The one live factory, shared by all GetPluginFactory calls. The destructor resets it, so a later
// call builds a new one.
GainFactory* g_factory = nullptr;

class GainFactory final : public IPluginFactory2 {
public:
    ~GainFactory() { g_factory = nullptr; }

    // Unlike the components, FUnknown goes through AnswerInterface here, as the factory reaches
    // FUnknown along a single base path.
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

    // Only the vendor and the unicode flag are filled; the zeroing leaves the other fields empty.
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
    // The basic record: id, cardinality, category and name. getClassInfo2 adds flags,
    // subcategories and versions from the same table row.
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
    // Looks the class id up in the table. An unknown id gives kResultFalse and a failed allocation
    // gives kOutOfMemory, with obj null in both cases.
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
            // The creator's initial reference is released right after the query, so the instance
            // lives on through the reference handed out in obj.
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

// No module-wide setup is needed, so each entry point only reports success.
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

// The first call creates the factory with its initial reference for the caller; later calls hand
// out the same object with one more reference. A failed allocation returns null and leaves
// g_factory null, so the next call tries again.
KALX_VST3_EXPORT IPluginFactory* GetPluginFactory()
{
    if (g_factory) {
        g_factory->addRef();
        return g_factory;
    }
    g_factory = new (std::nothrow) GainFactory;
    return g_factory;
}
