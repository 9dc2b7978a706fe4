// The host-side VST3 objects: host context, messages and attribute lists,
// event lists, the in-memory stream, unit handler and plug frame.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "VTXDataMessage.h"
#include "PluginHosting/VTXVST3HostObjects.h"
#include "PluginHosting/VTXVST3ParameterChanges.h"

using namespace Veltrix;
using namespace vst3;

namespace {

// Keeps the low byte of each UTF-16 unit and stops at the first zero; a null pointer gives an
// empty string. Only ASCII text reads back unchanged.
std::string Narrow(const char16* s)
{
    std::string t;
    for (; s && *s; ++s)
        t += static_cast<char>(*s);
    return t;
}

TEST(VST3Host, NameAndInterfaces)
{
    CVTXVST3Host& host = CVTXVST3Host::Instance();
    EXPECT_EQ(&host, &CVTXVST3Host::Instance());

    String128 name;
    // Filled with 0xFF so the check fails unless getName writes its own terminator.
    std::memset(name, 0xFF, sizeof name);
    ASSERT_EQ(host.getName(name), kResultOk);
    EXPECT_EQ(Narrow(name), "upDeck");

    void* obj = &host;
    // Asking for FUnknown hands back the IHostApplication pointer of the same object.
    EXPECT_EQ(host.queryInterface(FUnknown::iid, &obj), kResultOk);
    EXPECT_EQ(obj, static_cast<IHostApplication*>(&host));
    EXPECT_EQ(host.queryInterface(IHostApplication::iid, &obj), kResultOk);
    // An interface it does not have, as the interface says: kNoInterface.
    EXPECT_EQ(host.queryInterface(IMessage::iid, &obj), kNoInterface);
    // A failed query also sets the out pointer to null.
    EXPECT_EQ(obj, nullptr);

    // The one static object keeps no count.
    EXPECT_EQ(host.addRef(), 1u);
    EXPECT_EQ(host.release(), 1u);
}

TEST(VST3Host, AnswersWhichPlugInInterfacesItUses)
{
    // The support interface is reached from the host singleton, and it answers queries back to
    // IHostApplication.
    IPtr<IPlugInterfaceSupport> support = QueryInterface<IPlugInterfaceSupport>(&CVTXVST3Host::Instance());
    ASSERT_TRUE(support);
    // Back to the host application from it.
    EXPECT_TRUE(QueryInterface<IHostApplication>(support.get()));
    const struct {
        const char* name;
        const int8* iid;
        tresult answer;
    } cases[] = {
        {"IComponent", IComponent::iid, kResultTrue},
        {"IAudioProcessor", IAudioProcessor::iid, kResultTrue},
        {"IEditController", IEditController::iid, kResultTrue},
        {"IConnectionPoint", IConnectionPoint::iid, kResultTrue},
        {"IUnitInfo", IUnitInfo::iid, kResultTrue},
        {"IProcessContextRequirements", IProcessContextRequirements::iid, kResultTrue},
        {"IMessage (host side)", IMessage::iid, kResultFalse},
        {"IBStream", IBStream::iid, kResultFalse},
    };
    // kResultTrue for the plug-in interfaces in the table; kResultFalse for the host-side IMessage
    // and IBStream.
    for (const auto& c : cases)
        EXPECT_EQ(support->isPlugInterfaceSupported(c.iid), c.answer) << c.name;
}

TEST(VST3Transport, RateAndARunningPositionWithoutTempo)
{
    CVTXVST3Transport transport;
    // Sets the rate, zeroes the position and leaves the tempo and time-signature flags clear.
    transport.Reset(48000.0);
    // The context pointer is taken once, and later values are read through it, so Advance and
    // Reset update this same object.
    const ProcessContext* context = transport.Context();
    EXPECT_EQ(context->sampleRate, 48000.0);
    EXPECT_EQ(context->projectTimeSamples, 0);
    EXPECT_EQ(context->state & ProcessContext::kTempoValid, 0u);
    EXPECT_EQ(context->state & ProcessContext::kTimeSigValid, 0u);
    transport.Advance(512);
    transport.Advance(0);
    transport.Advance(100);
    // 512 + 0 + 100 = 612, in both project and continuous time.
    EXPECT_EQ(context->projectTimeSamples, 612);
    EXPECT_EQ(context->continousTimeSamples, 612);
    transport.Reset(44100.0);
    // Reset rewinds to 0 and takes the new rate through the same context.
    EXPECT_EQ(context->projectTimeSamples, 0);
    EXPECT_EQ(context->sampleRate, 44100.0);
}

struct MadeClass {
    const char* name;
    const int8* iid;
};

TEST(VST3Host, CreatesEachObjectWhenBothIdsNameIt)
{
    const MadeClass made[] = {
        {"message", IMessage::iid},
        {"attribute list", IAttributeList::iid},
        {"event list", IEventList::iid},
        {"parameter changes", IParameterChanges::iid},
        {"value queue", IParamValueQueue::iid},
        {"unit handler", IUnitHandler::iid},
    };
    CVTXVST3Host& host = CVTXVST3Host::Instance();
    for (const MadeClass& c : made) {
        TUID cid, iid;
        // createInstance takes TUID arrays, so both ids are copied from the table. In this table
        // the class id and the interface id are the same for every row.
        std::memcpy(cid, c.iid, sizeof cid);
        std::memcpy(iid, c.iid, sizeof iid);
        void* obj = nullptr;
        ASSERT_EQ(host.createInstance(cid, iid, &obj), kResultOk) << c.name;
        ASSERT_NE(obj, nullptr) << c.name;
        auto* unknown = static_cast<FUnknown*>(obj);
        // The object answers for the interface it was made as.
        void* again = nullptr;
        ASSERT_EQ(unknown->queryInterface(c.iid, &again), kResultOk) << c.name;
        EXPECT_EQ(again, obj) << c.name;
        // queryInterface added a reference, so the first release leaves 1 and the second drops the
        // last one.
        EXPECT_EQ(unknown->release(), 1u) << c.name;
        // The caller owns the one reference the object was made with.
        EXPECT_EQ(unknown->release(), 0u) << c.name;
    }
}

struct RefusedPair {
    const char* name;
    const int8* cid;
    const int8* iid;
};

TEST(VST3Host, RefusesOtherPairsWithoutWritingTheObject)
{
    // Mismatched class and interface ids, and kinds the host does not create, such as streams and
    // component handlers.
    const RefusedPair refused[] = {
        {"message class, FUnknown interface", IMessage::iid, FUnknown::iid},
        {"FUnknown class, message interface", FUnknown::iid, IMessage::iid},
        {"message class, attribute-list interface", IMessage::iid, IAttributeList::iid},
        {"a stream", IBStream::iid, IBStream::iid},
        {"a component handler", IComponentHandler::iid, IComponentHandler::iid},
    };
    for (const RefusedPair& r : refused) {
        TUID cid, iid;
        std::memcpy(cid, r.cid, sizeof cid);
        std::memcpy(iid, r.iid, sizeof iid);
        // obj points at a local sentinel so the test can see that a refused call leaves it
        // untouched.
        int sentinel = 0;
        void* obj = &sentinel;
        EXPECT_EQ(CVTXVST3Host::Instance().createInstance(cid, iid, &obj), kNotImplemented) << r.name;
        EXPECT_EQ(obj, &sentinel) << r.name;
    }
}

TEST(VST3Host, EventListsFromTheHostHoldTheirRoom)
{
    TUID id;
    std::memcpy(id, IEventList::iid, sizeof id);
    void* obj = nullptr;
    ASSERT_EQ(CVTXVST3Host::Instance().createInstance(id, id, &obj), kResultOk);
    auto list = IPtr<IEventList>::adopt(static_cast<IEventList*>(obj));
    Event e{};
    // A host-made list holds 1024 events; the 1025th add returns kResultFalse and the count stays
    // at 1024.
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(list->addEvent(e), kResultOk) << i;
    EXPECT_EQ(list->addEvent(e), kResultFalse);
    EXPECT_EQ(list->getEventCount(), 1024);
}

TEST(VST3Object, CountsReferencesAndAnswersItsInterfaces)
{
    auto* message = new CVTXVST3Message;
    // Trace of the count: new gives 1, addRef gives 2, the successful query gives 3, and the
    // failed query changes nothing. The releases then give 2, 1 and 0.
    EXPECT_EQ(message->RefCount(), 1u);
    EXPECT_EQ(message->addRef(), 2u);
    void* obj = nullptr;
    EXPECT_EQ(message->queryInterface(FUnknown::iid, &obj), kResultOk);
    EXPECT_EQ(obj, static_cast<IMessage*>(message));
    EXPECT_EQ(message->RefCount(), 3u);
    EXPECT_EQ(message->queryInterface(IAttributeList::iid, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(message->release(), 2u);
    EXPECT_EQ(message->release(), 1u);
    EXPECT_EQ(message->release(), 0u);  // deleted here; the leak checker sees any miss
}

TEST(VST3Message, IdAndAttributes)
{
    auto message = IPtr<CVTXVST3Message>::adopt(new CVTXVST3Message);
    EXPECT_EQ(message->getMessageID(), nullptr);
    message->setMessageID("DataMessage");
    EXPECT_STREQ(message->getMessageID(), "DataMessage");
    // Its own text given back replaces nothing.
    message->setMessageID(message->getMessageID());
    EXPECT_STREQ(message->getMessageID(), "DataMessage");
    // nullptr clears the id, and getMessageID returns nullptr again rather than an empty string.
    message->setMessageID(nullptr);
    EXPECT_EQ(message->getMessageID(), nullptr);

    IAttributeList* attributes = message->getAttributes();
    ASSERT_NE(attributes, nullptr);
    // getAttributes returns the same list on every call.
    EXPECT_EQ(message->getAttributes(), attributes);
}

TEST(VST3Message, DataMessageCarriesTheTextWithoutTerminator)
{
    const std::string text = "<dict><key>Message Type</key><integer>262144</integer></dict>";
    IPtr<IMessage> message = MakeVST3DataMessage(text);
    ASSERT_TRUE(message);
    EXPECT_STREQ(message->getMessageID(), kDataMessageID);
    const void* data = nullptr;
    uint32 size = 0;
    ASSERT_EQ(message->getAttributes()->getBinary(kDataMessageAttribute, data, size), kResultOk);
    // The size equals the text length, so no terminator is stored.
    EXPECT_EQ(size, text.size());
    EXPECT_EQ(std::string(static_cast<const char*>(data), size), text);
}

TEST(VST3AttributeList, KindsAreKeptApart)
{
    CVTXVST3AttributeList list;
    int64 i = 0;
    double d = 0;
    char16 s[8];
    const void* data = nullptr;
    uint32 size = 0;

    EXPECT_EQ(list.getInt("a", i), kResultFalse);
    ASSERT_EQ(list.setInt("a", 5), kResultOk);
    // Each kind is kept under the same id on its own: after setInt, the float, string and binary
    // reads of "a" all fail.
    EXPECT_EQ(list.getFloat("a", d), kResultFalse);
    EXPECT_EQ(list.getString("a", s, sizeof s), kResultFalse);
    EXPECT_EQ(list.getBinary("a", data, size), kResultFalse);
    ASSERT_EQ(list.setInt("a", -7), kResultOk);
    ASSERT_EQ(list.getInt("a", i), kResultOk);
    EXPECT_EQ(i, -7);

    ASSERT_EQ(list.setFloat("a", 0.25), kResultOk);
    ASSERT_EQ(list.getFloat("a", d), kResultOk);
    EXPECT_EQ(d, 0.25);
    // Setting a float under "a" left the integer -7 in place.
    ASSERT_EQ(list.getInt("a", i), kResultOk);
    EXPECT_EQ(i, -7);
}

struct StringCut {
    uint32 bytes;
    const char* expected;
};

TEST(VST3AttributeList, StringsAreCutToTheBuffer)
{
    CVTXVST3AttributeList list;
    const char16 text[] = u"0123456789";
    ASSERT_EQ(list.setString("t", text), kResultOk);
    // Sizes are in bytes. 8 bytes are 4 units: 3 characters plus a terminator, giving "012". 2 and
    // 3 bytes are 1 unit, room for the terminator only. 20 bytes give 9 characters, and 22 fit all
    // 10.
    const StringCut cuts[] = {
        {8, "012"},
        {2, ""},
        {3, ""},
        {20, "012345678"},
        {22, "0123456789"},
        {64, "0123456789"},
    };
    for (const StringCut& c : cuts) {
        char16 buffer[32];
        // Every byte set to 0x55, so an untouched unit reads 0x5555.
        std::memset(buffer, 0x55, sizeof buffer);
        ASSERT_EQ(list.getString("t", buffer, c.bytes), kResultOk) << c.bytes;
        EXPECT_EQ(Narrow(buffer), c.expected) << c.bytes;
        // Nothing written past the given size.
        const std::size_t units = c.bytes / sizeof(char16);
        if (units < 32) {
            EXPECT_EQ(buffer[units], char16(0x5555)) << c.bytes;
        }
    }
    char16 one[1];
    // 1 byte is less than one unit, so the call is refused with kInvalidArgument.
    EXPECT_EQ(list.getString("t", one, 1), kInvalidArgument);
}

TEST(VST3AttributeList, BinaryStaysForEveryReader)
{
    CVTXVST3AttributeList list;
    const std::string first = "first bytes";
    ASSERT_EQ(list.setBinary("Attribute", first.data(), uint32(first.size())), kResultOk);

    // Each reader of a passed-on message finds the bytes.
    const void* a = nullptr;
    const void* b = nullptr;
    uint32 sa = 0, sb = 0;
    ASSERT_EQ(list.getBinary("Attribute", a, sa), kResultOk);
    ASSERT_EQ(list.getBinary("Attribute", b, sb), kResultOk);
    EXPECT_EQ(std::string(static_cast<const char*>(a), sa), first);
    EXPECT_EQ(std::string(static_cast<const char*>(b), sb), first);

    // Bytes handed out earlier stay readable when the id is set again.
    const std::string second = "second";
    ASSERT_EQ(list.setBinary("Attribute", second.data(), uint32(second.size())), kResultOk);
    // The pointer from the first read still shows the first bytes after the id is set to new data.
    EXPECT_EQ(std::string(static_cast<const char*>(a), sa), first);
    ASSERT_EQ(list.getBinary("Attribute", b, sb), kResultOk);
    EXPECT_EQ(std::string(static_cast<const char*>(b), sb), second);

    // An empty block is there, with no data.
    ASSERT_EQ(list.setBinary("Empty", nullptr, 0), kResultOk);
    ASSERT_EQ(list.getBinary("Empty", b, sb), kResultOk);
    EXPECT_EQ(sb, 0u);
    // An empty block reads back as size 0 and nullptr, while a null pointer with a nonzero size is
    // refused.
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(list.setBinary("Bad", nullptr, 4), kInvalidArgument);
}

TEST(VST3EventList, CopiesWholeEventsUpToItsRoom)
{
    // Room for two events; a third add fails and leaves the count at 2.
    CVTXVST3EventList list(2);
    Event e{};
    EXPECT_EQ(list.getEventCount(), 0);
    EXPECT_EQ(list.getEvent(0, e), kResultFalse);

    e.sampleOffset = 11;
    e.type = Event::kNoteOnEvent;
    e.noteOn.pitch = 60;
    e.noteOn.velocity = 0.5f;
    ASSERT_EQ(list.addEvent(e), kResultOk);
    e.sampleOffset = 22;
    e.noteOn.pitch = 61;
    ASSERT_EQ(list.addEvent(e), kResultOk);
    EXPECT_EQ(list.addEvent(e), kResultFalse);
    EXPECT_EQ(list.getEventCount(), 2);

    Event out{};
    // getEvent copies the whole event, offset and note fields included; indexes 2 and -1 are out
    // of range.
    ASSERT_EQ(list.getEvent(0, out), kResultOk);
    EXPECT_EQ(out.sampleOffset, 11);
    EXPECT_EQ(out.noteOn.pitch, 60);
    EXPECT_EQ(out.noteOn.velocity, 0.5f);
    EXPECT_EQ(list.getEvent(2, out), kResultFalse);
    EXPECT_EQ(list.getEvent(-1, out), kResultFalse);
}

TEST(VST3UnitHandlerAndPlugFrame, RefuseEverything)
{
    CVTXVST3UnitHandler units;
    EXPECT_EQ(units.notifyUnitSelection(1), kResultFalse);
    EXPECT_EQ(units.notifyProgramListChange(1, 0), kResultFalse);
    CVTXPlugFrame frame;
    ViewRect r{0, 0, 640, 480};
    EXPECT_EQ(frame.resizeView(nullptr, &r), kResultFalse);
    // The refused resize leaves the given rectangle unchanged.
    EXPECT_EQ(r.right, 640);
}

std::vector<char> Counting(std::size_t n)
{
    std::vector<char> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

TEST(VST3Stream, ReadsInChunksUntilNothingIsLeft)
{
    const std::vector<char> bytes = Counting(1000);
    CVTXStream stream(bytes);
    struct Read {
        int32 ask;
        int32 got;
        tresult result;
    };
    // 1000 bytes read in 512-byte asks: 512, then the remaining 488, then 0 with kResultFalse once
    // nothing is left.
    const Read reads[] = {{512, 512, kResultOk}, {512, 488, kResultOk}, {512, 0, kResultFalse}, {512, 0, kResultFalse}};
    std::vector<char> back;
    for (const Read& r : reads) {
        char chunk[512];
        int32 got = -1;
        EXPECT_EQ(stream.read(chunk, r.ask, &got), r.result);
        // got is written even on failure, as 0, replacing the -1.
        EXPECT_EQ(got, r.got);
        // max keeps a negative count from being used as a length.
        back.insert(back.end(), chunk, chunk + std::max(got, 0));
    }
    EXPECT_EQ(back, bytes);
    char c;
    // Reads at the end and reads into a null buffer fail, and both accept a null count pointer.
    EXPECT_EQ(stream.read(&c, 1, nullptr), kResultFalse);
    EXPECT_EQ(stream.read(nullptr, 10, nullptr), kResultFalse);
}

struct Seek {
    const char* name;
    int64 readFirst;
    int64 pos;
    int32 mode;
    int64 expected;
};

TEST(VST3Stream, SeekMovesBothPositions)
{
    // Positions are clamped to 0..1000. 100 + 50 gives 150 and 1000 - 10 gives 990. Mode 7 acts
    // like kIBSeekSet. 5000 and 100 + INT64_MAX stop at 1000, and 100 - 500 stops at 0.
    const Seek seeks[] = {
        {"current after 100 read", 100, 0, kIBSeekCur, 100},
        {"forward from current", 100, 50, kIBSeekCur, 150},
        {"from the start", 100, 10, kIBSeekSet, 10},
        {"back from the end", 0, -10, kIBSeekEnd, 990},
        {"unknown mode counts from the start", 100, 20, 7, 20},
        {"past the end stays at the end", 0, 5000, kIBSeekSet, 1000},
        {"before the start stays at the start", 100, -500, kIBSeekCur, 0},
        {"huge offset", 100, INT64_MAX, kIBSeekCur, 1000},
    };
    for (const Seek& s : seeks) {
        CVTXStream stream(Counting(1000));
        // One byte more than needed, so data() has room even when readFirst is 0.
        std::vector<char> skip(std::size_t(s.readFirst) + 1);
        if (s.readFirst) {
            ASSERT_EQ(stream.read(skip.data(), int32(s.readFirst), nullptr), kResultOk);
        }
        int64 at = -1;
        ASSERT_EQ(stream.seek(s.pos, s.mode, &at), kResultOk) << s.name;
        EXPECT_EQ(at, s.expected) << s.name;
        int64 told = -1;
        ASSERT_EQ(stream.tell(&told), kResultOk);
        EXPECT_EQ(told, s.expected) << s.name;
        // The write position moved too.
        char x = 'x';
        ASSERT_EQ(stream.write(&x, 1, nullptr), kResultOk);
        // Writing at 1000 grows the stream to 1001 bytes; at any other position the byte is
        // overwritten in place.
        ASSERT_GT(stream.Bytes().size(), std::size_t(s.expected));
        EXPECT_EQ(stream.Bytes()[std::size_t(s.expected)], 'x') << s.name;
    }
    CVTXStream stream;
    // tell with a null out pointer returns kResultFalse.
    EXPECT_EQ(stream.tell(nullptr), kResultFalse);
}

TEST(VST3Stream, WrittenStateReadsBackWithoutSeek)
{
    CVTXStream stream;
    const std::string first = "<dict><key>Name</key>";
    const std::string second = "<string>x</string></dict>";
    int32 written = 0;
    ASSERT_EQ(stream.write(const_cast<char*>(first.data()), int32(first.size()), &written), kResultOk);
    EXPECT_EQ(written, int32(first.size()));
    ASSERT_EQ(stream.write(const_cast<char*>(second.data()), int32(second.size()), nullptr), kResultOk);

    std::string back(100, '\0');
    int32 got = 0;
    // The read starts at 0 although two writes moved the write position, so reading and writing
    // keep separate positions.
    ASSERT_EQ(stream.read(back.data(), 100, &got), kResultOk);
    back.resize(std::size_t(got));
    EXPECT_EQ(back, first + second);
    // A null buffer or a negative size is refused with kInvalidArgument.
    EXPECT_EQ(stream.write(nullptr, 3, nullptr), kInvalidArgument);
    EXPECT_EQ(stream.write(back.data(), -1, nullptr), kInvalidArgument);
}

}  // namespace
