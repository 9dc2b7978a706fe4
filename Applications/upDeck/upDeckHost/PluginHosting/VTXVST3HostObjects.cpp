/*
 * Host-side VST3 objects that a plug-in can ask for: the single host application with its
 * interface-support companion, messages, attribute lists, a byte stream and a transport context.
 * Plug-ins make messages, attribute lists, event lists, parameter changes, value queues and unit
 * handlers through createInstance, which looks the class up in a fixed table. Most allocations use
 * nothrow new or NoThrow, so running out of memory gives kOutOfMemory, null or a false flag
 * instead of an exception reaching plug-in code.
 */
#include "VTXVST3HostObjects.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "VTXDataMessage.h"
#include "Vst3Component.h"
#include "VTXUtf8.h"
#include "VTXVST3ParameterChanges.h"

namespace Veltrix {

using namespace vst3;

// ---------------------------------------------------------------- host

namespace {

// One creatable class. Its interface id also serves as the class id that createInstance matches,
// and create returns null when allocation fails.
struct HostClass {
    const int8* iid;
    FUnknown* (*create)();
};

FUnknown* NewMessage() { return new (std::nothrow) CVTXVST3Message; }
FUnknown* NewAttributeList() { return new (std::nothrow) CVTXVST3AttributeList; }
FUnknown* NewEventList() { return new (std::nothrow) CVTXVST3EventList(1024); }
FUnknown* NewParameterChanges() { return new (std::nothrow) CVTXVST3ParameterChanges; }
FUnknown* NewValueQueue() { return new (std::nothrow) CVTXVST3ParamValueQueue(0); }
FUnknown* NewUnitHandler() { return new (std::nothrow) CVTXVST3UnitHandler; }

const HostClass kHostClasses[] = {
    {IMessage::iid, &NewMessage},
    {IAttributeList::iid, &NewAttributeList},
    {IEventList::iid, &NewEventList},
    {IParameterChanges::iid, &NewParameterChanges},
    {IParamValueQueue::iid, &NewValueQueue},
    {IUnitHandler::iid, &NewUnitHandler},
};

}  // namespace

// The one host object for the whole program. It has static storage, so every plug-in is handed the
// same instance.
CVTXVST3Host CVTXVST3Host::s_instance;

CVTXVST3Host& CVTXVST3Host::Instance()
{
    return s_instance;
}

tresult CVTXVST3Host::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    // FUnknown and IHostApplication resolve to the host itself, and IPlugInterfaceSupport to the
    // member m_support. A plug-in can therefore reach the support object straight from the host
    // pointer.
    if (iid && (UidEqual(iid, FUnknown::iid) || UidEqual(iid, IHostApplication::iid))) {
        *obj = static_cast<IHostApplication*>(this);
        return kResultOk;
    }
    if (iid && UidEqual(iid, IPlugInterfaceSupport::iid)) {
        *obj = static_cast<IPlugInterfaceSupport*>(&m_support);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

tresult CVTXVST3InterfaceSupport::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (iid && UidEqual(iid, IPlugInterfaceSupport::iid)) {
        *obj = static_cast<IPlugInterfaceSupport*>(this);
        return kResultOk;
    }
    // Every other id is passed to the host, so the support object and the host answer the same set
    // of interfaces.
    return m_host.queryInterface(iid, obj);
}

tresult CVTXVST3InterfaceSupport::isPlugInterfaceSupported(const TUID iid)
{
    if (!iid)
        return kInvalidArgument;
    // Only these ids give kResultTrue. Every other valid id gives kResultFalse.
    static const int8* const kUsed[] = {
        IComponent::iid, IAudioProcessor::iid, IEditController::iid,
        IConnectionPoint::iid, IUnitInfo::iid, IPlugView::iid,
        IProcessContextRequirements::iid,
    };
    for (const int8* used : kUsed)
        if (UidEqual(iid, used))
            return kResultTrue;
    return kResultFalse;
}

// ------------------------------------------------------------ transport

void CVTXVST3Transport::Reset(double sampleRate)
{
    // A zeroed context restarts both positions at sample 0. Only playing and continuous time are
    // flagged, so tempo, bar and musical-time fields stay marked invalid.
    m_context = ProcessContext{};
    m_context.state = ProcessContext::kPlaying | ProcessContext::kContTimeValid;
    m_context.sampleRate = sampleRate;
}

void CVTXVST3Transport::Advance(int32 frames)
{
    // Zero or negative counts leave the clock unchanged. Continuous time is copied from project
    // time, so after Reset and two Advance(512) calls both read 1024.
    if (frames <= 0)
        return;
    m_context.projectTimeSamples += frames;
    m_context.continousTimeSamples = m_context.projectTimeSamples;
}

tresult CVTXVST3Host::getName(String128 name)
{
    if (!name)
        return kInvalidArgument;
    // The ANSI host name is widened to UTF-16, and CopyString16 is given the 128-unit size of the
    // String128 buffer as its limit.
    CopyString16(name, 128, utf8util::AnsiToWide(m_name).c_str());
    return kResultOk;
}

tresult CVTXVST3Host::createInstance(TUID cid, TUID iid, void** obj)
{
    if (!cid || !iid || !obj)
        return kInvalidArgument;
    for (const HostClass& c : kHostClasses) {
        // The class id and the interface id must both equal the table entry. For example, cid
        // IMessage with iid IAttributeList matches nothing and ends in kNotImplemented.
        if (!UidEqual(cid, c.iid) || !UidEqual(iid, c.iid))
            continue;
        FUnknown* made = c.create();
        *obj = made;
        // When create fails, *obj is left null and the answer is kOutOfMemory.
        return made ? kResultOk : kOutOfMemory;
    }
    return kNotImplemented;
}

// ------------------------------------------------------- attribute list

tresult CVTXVST3AttributeList::setInt(AttrID id, int64 value)
{
    if (!id)
        return kInvalidArgument;
    return NoThrow(kOutOfMemory, [&] {
        // Setting an id again replaces its value. A failed insertion reports kOutOfMemory.
        m_ints[id] = value;
        return kResultOk;
    });
}

tresult CVTXVST3AttributeList::getInt(AttrID id, int64& value)
{
    if (!id)
        return kInvalidArgument;
    auto it = m_ints.find(id);
    if (it == m_ints.end())
        return kResultFalse;
    value = it->second;
    return kResultOk;
}

tresult CVTXVST3AttributeList::setFloat(AttrID id, double value)
{
    if (!id)
        return kInvalidArgument;
    return NoThrow(kOutOfMemory, [&] {
        m_floats[id] = value;
        return kResultOk;
    });
}

tresult CVTXVST3AttributeList::getFloat(AttrID id, double& value)
{
    if (!id)
        return kInvalidArgument;
    auto it = m_floats.find(id);
    if (it == m_floats.end())
        return kResultFalse;
    value = it->second;
    return kResultOk;
}

tresult CVTXVST3AttributeList::setString(AttrID id, const TChar* string)
{
    if (!id || !string)
        return kInvalidArgument;
    return NoThrow(kOutOfMemory, [&] {
        // The text is copied up to its terminator, so the caller's buffer need not outlive the
        // call.
        m_strings[id] = std::u16string(string, StringLength16(string));
        return kResultOk;
    });
}

tresult CVTXVST3AttributeList::getString(AttrID id, TChar* string, uint32 sizeInBytes)
{
    // sizeInBytes counts bytes, and the copy limit is the number of whole TChars. For example, 7
    // bytes allow 3 units.
    if (!id || !string || sizeInBytes < sizeof(TChar))
        return kInvalidArgument;
    auto it = m_strings.find(id);
    if (it == m_strings.end())
        return kResultFalse;
    CopyString16(string, sizeInBytes / sizeof(TChar), it->second.c_str());
    return kResultOk;
}

tresult CVTXVST3AttributeList::setBinary(AttrID id, const void* data, uint32 sizeInBytes)
{
    // A null pointer is accepted only with size 0, which stores an empty value.
    if (!id || (!data && sizeInBytes > 0))
        return kInvalidArgument;
    return NoThrow(kOutOfMemory, [&] {
        auto bytes = std::make_unique<Bytes>(static_cast<const char*>(data),
                                             static_cast<const char*>(data) + sizeInBytes);
        auto it = m_binaries.find(id);
        if (it != m_binaries.end()) {
            // The old buffer moves to m_replaced instead of being freed. A pointer that getBinary
            // returned earlier for this id therefore still points to live bytes.
            m_replaced.push_back(std::move(it->second));
            it->second = std::move(bytes);
        } else {
            m_binaries.emplace(id, std::move(bytes));
        }
        return kResultOk;
    });
}

tresult CVTXVST3AttributeList::getBinary(AttrID id, const void*& data, uint32& sizeInBytes)
{
    if (!id)
        return kInvalidArgument;
    auto it = m_binaries.find(id);
    if (it == m_binaries.end())
        return kResultFalse;
    const Bytes& bytes = *it->second;
    // An empty value gives data null and size 0, and callers must use the size rather than look
    // for a terminator.
    data = bytes.empty() ? nullptr : bytes.data();
    sizeInBytes = static_cast<uint32>(bytes.size());
    return kResultOk;
}

// -------------------------------------------------------------- message

CVTXVST3Message::~CVTXVST3Message()
{
    // The message holds one reference to its attribute list, which is made on first request, and
    // gives it back here.
    if (m_attributes)
        m_attributes->release();
}

void CVTXVST3Message::setMessageID(FIDString id)
{
    if (!id) {
        m_id.clear();
        m_hasID = false;
        return;
    }
    // Without memory for the copy the message keeps no id.
    m_hasID = NoThrow(false, [&] {
        std::string copy(id);  // id may be our own text
        // m_id changes only after the copy has succeeded. If the copy fails, m_hasID turns false
        // while the old text stays in place.
        m_id.swap(copy);
        return true;
    });
}

IAttributeList* CVTXVST3Message::getAttributes()
{
    // The list is made on first request and kept. A failed allocation returns null, and the next
    // call tries again.
    if (!m_attributes)
        m_attributes = new (std::nothrow) CVTXVST3AttributeList;
    return m_attributes;
}

IPtr<IMessage> MakeVST3DataMessage(const std::string& text)
{
    // adopt takes the new object without adding a reference, so the returned pointer owns it.
    auto message = IPtr<IMessage>::adopt(new (std::nothrow) CVTXVST3Message);
    if (!message)
        return {};
    message->setMessageID(kDataMessageID);
    IAttributeList* attributes = message->getAttributes();
    // The text is stored without a terminator, as size bytes. A failure to make the message, the
    // list or the bytes gives an empty pointer.
    if (!attributes || attributes->setBinary(kDataMessageAttribute, text.data(), static_cast<uint32>(text.size())) !=
                           kResultOk)
        return {};
    return message;
}

// --------------------------------------------------------------- stream

tresult CVTXStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
    std::size_t n = 0;
    if (buffer && numBytes > 0 && m_readPos < m_bytes.size()) {
        // A read copies only what lies past m_readPos. With 10 bytes and the read cursor at 8,
        // asking for 5 gives 2. A read at the end, or with a null buffer or a non-positive count,
        // reports 0 bytes and kResultFalse.
        n = std::min<std::size_t>(static_cast<std::size_t>(numBytes), m_bytes.size() - m_readPos);
        std::memcpy(buffer, m_bytes.data() + m_readPos, n);
        m_readPos += n;
    }
    if (numBytesRead)
        *numBytesRead = static_cast<int32>(n);
    return n > 0 ? kResultOk : kResultFalse;
}

tresult CVTXStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytes < 0 || (!buffer && numBytes > 0))
        return kInvalidArgument;
    const auto n = static_cast<std::size_t>(numBytes);
    // A write overwrites existing bytes and grows the buffer only past its end. For example, 4
    // bytes at write position 8 of a 10-byte stream leave 12 bytes.
    if (m_writePos + n > m_bytes.size() && !NoThrow(false, [&] {
            m_bytes.resize(m_writePos + n);
            return true;
        }))
        return kOutOfMemory;
    if (n)
        std::memcpy(m_bytes.data() + m_writePos, buffer, n);
    m_writePos += n;
    if (numBytesWritten)
        *numBytesWritten = numBytes;
    return kResultOk;
}

tresult CVTXStream::seek(int64 pos, int32 mode, int64* result)
{
    int64 base = 0;
    // kIBSeekCur counts from the read cursor. Any mode other than cur or end is treated as seeking
    // from the start.
    if (mode == kIBSeekCur)
        base = static_cast<int64>(m_readPos);
    else if (mode == kIBSeekEnd)
        base = static_cast<int64>(m_bytes.size());
    const int64 size = static_cast<int64>(m_bytes.size());
    // pos is compared with the room left above base before it is added. With size 100, mode end
    // and pos -10, the result is 90. Any pos past the end stops at size, and results below zero
    // become 0.
    int64 to = pos > size - base ? size : base + pos;  // no overflow for any pos
    to = std::max<int64>(0, std::min(to, size));
    // A seek moves both cursors, so afterwards reads and writes start at the same place.
    m_readPos = m_writePos = static_cast<std::size_t>(to);
    if (result)
        *result = to;
    return kResultOk;
}

tresult CVTXStream::tell(int64* pos)
{
    // tell reports the read cursor. The write cursor can differ from it after reads or writes.
    if (!pos)
        return kResultFalse;
    *pos = static_cast<int64>(m_readPos);
    return kResultOk;
}

}  // namespace Veltrix
