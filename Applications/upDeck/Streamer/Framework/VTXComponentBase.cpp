/*
 * Implements the reference-counted base that every plug-in half shares, and the audio effect built
 * on it. The base keeps one host context from initialize and one peer from connect, holds both
 * with IPtr, and drops both in terminate. AllocateMessage asks that context for a message, and
 * SendMessageToPeer hands the message to the peer's notify. The audio effect adds input and output
 * bus vectors that a subclass fills with AddAudioInput and AddAudioOutput; FindBus looks these up
 * for every per-bus host call. The effect also stores the process setup, and its terminate clears
 * the buses before the base lets go of the context.
 */
#include "VTXComponentBase.h"

#include <cstring>

#include "VTXUtf8.h"

namespace Veltrix {

using namespace vst3;

// ------------------------------------------------------- component base

tresult CVTXComponentBase::queryInterface(const TUID iid, void** obj)
{
    // A null obj is refused before anything is written; otherwise obj is cleared first, so every
    // later failure leaves it null.
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (!iid)
        return kInvalidArgument;
    // FUnknown answers as IPluginBase: picking one fixed base keeps the conversion unambiguous,
    // since both bases derive from FUnknown.
    if (UidEqual(iid, FUnknown::iid) || UidEqual(iid, IPluginBase::iid))
        *obj = static_cast<IPluginBase*>(this);
    else if (UidEqual(iid, IConnectionPoint::iid))
        *obj = static_cast<IConnectionPoint*>(this);
    else
        return kNoInterface;
    // The caller owns the reference added here and must release it.
    addRef();
    return kResultOk;
}

uint32 CVTXComponentBase::addRef()
{
    // Relaxed ordering is enough, because a caller adding a reference already holds one, so the
    // object cannot go away meanwhile; the new count is returned.
    return m_refs.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32 CVTXComponentBase::release()
{
    // Acquire-release ordering makes other threads' writes visible before the last holder deletes.
    // For example, count 1 becomes 0 and the object deletes itself, so nothing may touch it after
    // release returns 0.
    const uint32 n = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 0)
        delete this;
    return n;
}

tresult CVTXComponentBase::initialize(FUnknown* context)
{
    // A second initialize without terminate is refused and keeps the first context.
    if (m_hostContext)
        return kResultFalse;
    m_hostContext = IPtr<FUnknown>::share(context);
    return kResultOk;
}

tresult CVTXComponentBase::terminate()
{
    // Clearing both lets a later initialize and connect succeed again.
    m_hostContext.reset();
    m_peer.reset();
    return kResultOk;
}

tresult CVTXComponentBase::connect(IConnectionPoint* other)
{
    if (!other)
        return kInvalidArgument;
    // Only one peer is held: connecting again is refused until disconnect.
    if (m_peer)
        return kResultFalse;
    m_peer = IPtr<IConnectionPoint>::share(other);
    return kResultOk;
}

tresult CVTXComponentBase::disconnect(IConnectionPoint* other)
{
    // Only the peer held now can be disconnected; any other pointer, including null, gets
    // kResultFalse.
    if (!m_peer || other != m_peer.get())
        return kResultFalse;
    m_peer.reset();
    return kResultOk;
}

tresult CVTXComponentBase::notify(IMessage* message)
{
    // A null message is an invalid argument; subclasses override this to handle their own
    // messages.
    return message ? kResultFalse : kInvalidArgument;
}

IPtr<IMessage> CVTXComponentBase::AllocateMessage() const
{
    // Null when there is no context or the context is not an IHostApplication.
    IPtr<IHostApplication> host = QueryInterface<IHostApplication>(m_hostContext.get());
    if (!host)
        return {};
    TUID cid, iid;
    // The message interface id serves as both the class id and the interface id.
    std::memcpy(cid, IMessage::iid, sizeof cid);
    std::memcpy(iid, IMessage::iid, sizeof iid);
    void* obj = nullptr;
    if (host->createInstance(cid, iid, &obj) != kResultOk || !obj)
        return {};
    // createInstance handed over a reference, so it is adopted rather than shared.
    return IPtr<IMessage>::adopt(static_cast<IMessage*>(obj));
}

tresult CVTXComponentBase::SendMessageToPeer(IMessage* message) const
{
    // A null message or a missing peer is refused without calling anything.
    if (!m_peer || !message)
        return kResultFalse;
    return m_peer->notify(message);
}

// --------------------------------------------------------- audio effect

tresult CVTXAudioEffect::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (!iid)
        return kInvalidArgument;
    // FUnknown and IPluginBase answer as IComponent here. Any other id goes to the base, which
    // adds the reference itself, so no second addRef follows.
    if (UidEqual(iid, FUnknown::iid) || UidEqual(iid, IPluginBase::iid) || UidEqual(iid, IComponent::iid))
        *obj = static_cast<IComponent*>(this);
    else if (UidEqual(iid, IAudioProcessor::iid))
        *obj = static_cast<IAudioProcessor*>(this);
    else if (UidEqual(iid, IProcessContextRequirements::iid))
        *obj = static_cast<IProcessContextRequirements*>(this);
    else
        return CVTXComponentBase::queryInterface(iid, obj);
    addRef();
    return kResultOk;
}

tresult CVTXAudioEffect::terminate()
{
    // Buses are cleared before the base terminates; a subclass adds them again during its next
    // initialize.
    m_inputs.clear();
    m_outputs.clear();
    return CVTXComponentBase::terminate();
}

tresult CVTXAudioEffect::getControllerClassId(TUID classId)
{
    if (!classId)
        return kInvalidArgument;
    // kResultFalse until SetControllerClass has been called.
    if (!m_hasControllerClass)
        return kResultFalse;
    std::memcpy(classId, m_controllerClass.data, sizeof(TUID));
    return kResultOk;
}

void CVTXAudioEffect::SetControllerClass(const Uid& cid)
{
    m_controllerClass = cid;
    m_hasControllerClass = true;
}

int32 CVTXAudioEffect::getBusCount(MediaType type, BusDirection dir)
{
    // Only audio buses exist, so event buses count as 0.
    if (type != kAudio || (dir != kInput && dir != kOutput))
        return 0;
    return static_cast<int32>(Buses(dir).size());
}

CVTXAudioEffect::Bus* CVTXAudioEffect::FindBus(MediaType type, BusDirection dir, int32 index)
{
    if (type != kAudio || (dir != kInput && dir != kOutput))
        return nullptr;
    std::vector<Bus>& buses = dir == kInput ? m_inputs : m_outputs;
    // The negative check comes before the size_t cast, so an index of -1 cannot wrap to a huge
    // index.
    if (index < 0 || std::size_t(index) >= buses.size())
        return nullptr;
    return &buses[std::size_t(index)];
}

tresult CVTXAudioEffect::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& info)
{
    const Bus* bus = FindBus(type, dir, index);
    if (!bus)
        return kInvalidArgument;
    // Zeroing first leaves every field not set below, and the unused tail of the name, as 0.
    std::memset(&info, 0, sizeof info);
    info.mediaType = kAudio;
    info.direction = dir;
    // The channel count derives from the stored arrangement, so setBusArrangements changes what
    // this reports.
    info.channelCount = SpeakerArr::GetChannelCount(bus->arrangement);
    CopyString16(info.name, 128, utf8util::AnsiToWide(bus->name).c_str());
    info.busType = bus->type;
    info.flags = bus->flags;
    return kResultOk;
}

tresult CVTXAudioEffect::activateBus(MediaType type, BusDirection dir, int32 index, TBool state)
{
    Bus* bus = FindBus(type, dir, index);
    if (!bus)
        return kInvalidArgument;
    // Any nonzero TBool counts as active.
    bus->active = state != 0;
    return kResultOk;
}

tresult CVTXAudioEffect::setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                            int32 numOuts)
{
    // All arguments are checked before any write, so a refused call changes no arrangement.
    if (numIns < 0 || numOuts < 0 || (numIns > 0 && !inputs) || (numOuts > 0 && !outputs))
        return kInvalidArgument;
    // The bus count is fixed. For example, with one input and one output, numIns = 2 gets
    // kResultFalse and nothing changes.
    if (std::size_t(numIns) != m_inputs.size() || std::size_t(numOuts) != m_outputs.size())
        return kResultFalse;
    for (int32 i = 0; i < numIns; ++i)
        m_inputs[std::size_t(i)].arrangement = inputs[i];
    for (int32 i = 0; i < numOuts; ++i)
        m_outputs[std::size_t(i)].arrangement = outputs[i];
    return kResultOk;
}

tresult CVTXAudioEffect::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr)
{
    const Bus* bus = FindBus(kAudio, dir, index);
    if (!bus)
        return kInvalidArgument;
    arr = bus->arrangement;
    return kResultOk;
}

tresult CVTXAudioEffect::canProcessSampleSize(int32 symbolicSampleSize)
{
    return symbolicSampleSize == kSample32 ? kResultOk : kResultFalse;
}

tresult CVTXAudioEffect::setupProcessing(ProcessSetup& setup)
{
    // A setup with any sample size other than 32-bit is refused, and the stored setup stays as it
    // was.
    if (canProcessSampleSize(setup.symbolicSampleSize) != kResultOk)
        return kResultFalse;
    m_processSetup = setup;
    return kResultOk;
}

void CVTXAudioEffect::AddAudioInput(const std::string& name, SpeakerArrangement arrangement, BusType type)
{
    // Each new bus gets default-active flags and starts active.
    m_inputs.push_back({name, arrangement, type, BusInfo::kDefaultActive, true});
}

void CVTXAudioEffect::AddAudioOutput(const std::string& name, SpeakerArrangement arrangement, BusType type)
{
    m_outputs.push_back({name, arrangement, type, BusInfo::kDefaultActive, true});
}

}  // namespace Veltrix
