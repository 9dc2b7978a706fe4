/*
 * Checks how messages turn into key/value XML text and back. Each golden case builds a message,
 * compares its written text with a fixed string, reads that string into an empty message of the
 * same class, then compares the header getters and the text the receiver writes. Further tables
 * pin down the reading rules where a record's dictionary and a message differ, the exact stderr
 * line printed on each failure, and which fields survive a failed read. Two stub records supply
 * payloads, and a fresh StderrCapture around each step keeps one step's error output out of the
 * next step's expectations.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "AllKindsRecord.h"
#include "StderrCapture.h"
#include "VTXDictionary.h"
#include "VTXMessage.h"

using namespace Veltrix;

namespace {

// A record with the keys of a level indicator, to show a record under "Data".
class IndicatorStub : public CVTXRecord<IndicatorStub> {
public:
    // Both members are set to their unset values before they are bound by address into the
    // dictionary, so every attribute starts unset until a test assigns it.
    IndicatorStub() { resetToUnset(); declareAttributes(); }
    // Copies only the two values; the base part, and with it the dictionary bindings, is left
    // alone, so those bindings keep pointing at this object's own members.
    IndicatorStub& operator=(const IndicatorStub& o)
    {
        count = o.count;
        allow = o.allow;
        return *this;
    }
    void resetToUnset() override
    {
        count = kVTXUnsetLong;
        allow = boost::logic::indeterminate;
    }
    void declareAttributes() override
    {
        // Reading writes through these pointers straight into count and allow. The order of
        // declaration is the order the keys appear in the golden texts: Num2Indicate first, then
        // AllowSending.
        m_dictionary->AddAttribute(new CVTXAttribute<VTXLong>("Num2Indicate", &count));
        m_dictionary->AddAttribute(new CVTXAttribute<boost::logic::tribool>("AllowSending", &allow));
    }
    void setDefaults() override {}
    void mergeMembers(const IndicatorStub& o)
    {
        MergeMember(count, o.count);
        MergeMember(allow, o.allow);
    }

    // Read and written under "Num2Indicate"; kVTXUnsetLong marks it unset.
    VTXLong count;
    // Read and written under "AllowSending". The golden texts show true as <true /> and false as
    // <false />, and indeterminate marks it unset.
    boost::logic::tribool allow;
};

// A record with two of the message keys, so one text can be read both ways.
class AddressCommandRecord : public CVTXRecord<AddressCommandRecord> {
public:
    // Starts with an empty address and an unset command, which ReadingRulesBesideThoseOfRecords
    // expects to find again after every failed read.
    AddressCommandRecord() { resetToUnset(); declareAttributes(); }
    AddressCommandRecord& operator=(const AddressCommandRecord& o)
    {
        address = o.address;
        command = o.command;
        return *this;
    }
    void resetToUnset() override
    {
        address.clear();
        command = kVTXUnsetLong;
    }
    void declareAttributes() override
    {
        // These are the same key names a message uses for its own header, so one text can be
        // loaded by this record's dictionary and by a CVTXMessage, and the two results can be
        // compared.
        m_dictionary->AddAttribute(new CVTXAttribute<std::string>("Address", &address));
        m_dictionary->AddAttribute(new CVTXAttribute<VTXLong>("Command", &command));
    }
    void setDefaults() override {}
    void mergeMembers(const AddressCommandRecord& o)
    {
        MergeMember(address, o.address);
        MergeMember(command, o.command);
    }

    std::string address;
    VTXLong command;
};

// Sets both members. A bool never converts to indeterminate, so a record made here always writes
// both keys.
boost::shared_ptr<IndicatorStub> Indicator(VTXLong count, bool allow)
{
    auto r = boost::make_shared<IndicatorStub>();
    r->count = count;
    r->allow = allow;
    return r;
}

// A non-zero status counts as a test failure without stopping the test. The string is returned
// either way, so the caller's comparison still runs and shows what was produced.
std::string Write(IVTXMessage& m)
{
    std::string out;
    EXPECT_EQ(m.SerializeToString(out), 0);
    return out;
}

// These addresses are XML text themselves. Under "Address" they are written escaped, as
// &lt;dict&gt;…, inside a <string>.
const char kPrefsAddress[] = "<dict><key>Preferences</key></dict>";
const char kAsioAddress[] = "<dict><key>ASIO Host Configuration</key></dict>";

using MessageFactory = std::function<IVTXMessagePtr()>;

// One round-trip row: make builds the message that is sent, and golden is the exact text it must
// write.
struct GoldenCase {
    const char* name;
    MessageFactory make;
    // An empty message of the same class to read the golden text into.
    MessageFactory receiver;
    std::string golden;
    // What the receiver writes after reading the golden text.
    std::string rewritten;
};

// Each lambda allocates a new message every time it is called, so no row shares a message with
// another row or with an earlier run.
std::vector<GoldenCase> GoldenCases()
{
    using StringEvent = CVTXDataEvent<std::string>;
    using RecordEvent = CVTXDataEvent<CVTXSerializablePtr>;
    using LongEvent = CVTXDataEvent<VTXLong>;
    using PairEvent = CVTXDataEvent<VTXLongPair>;

    // A plain CVTXMessage built with three empty strings writes only Message Type and Command.
    // Empty Address, Sender ID and Connection ID are left out.
    const std::string fresh =
        "<dict><key>Message Type</key><integer>131072</integer><key>Command</key><integer>128</integer></dict>";
    // With a null record and no text, a configuration message writes no "Data" key at all.
    const std::string configNoData =
        "<dict><key>Message Type</key><integer>262144</integer><key>Address</key><string>&lt;dict&gt;&lt;key&gt;"
        "Preferences&lt;/key&gt;&lt;/dict&gt;</string><key>Command</key><integer>2048</integer><key>Sender ID</key>"
        "<string>Module: 3 GUI Connection</string><key>Connection ID</key><string>GUI Connection</string></dict>";
    // An event writes the common header first, then "Event Type" and "Event ID" as strings after
    // "Connection ID".
    const std::string driverStart =
        "<dict><key>Message Type</key><integer>524288</integer><key>Address</key><string>&lt;dict&gt;&lt;key&gt;"
        "ASIO Host Configuration&lt;/key&gt;&lt;/dict&gt;</string><key>Command</key><integer>128</integer>"
        "<key>Sender ID</key><string>Module: 57 GUI Connection</string><key>Connection ID</key><string>Engine "
        "Connection</string><key>Event Type</key><string>AudioInterfaceEvent</string><key>Event ID</key>"
        "<string>DriverStart</string></dict>";
    // The record goes under "Data" as a nested dict, not escaped the way the address is. The
    // whole-config address appears here as an escaped empty dict.
    const std::string configRecord =
        "<dict><key>Message Type</key><integer>262144</integer><key>Address</key><string>&lt;dict&gt;&lt;/dict&gt;"
        "</string><key>Command</key><integer>2048</integer><key>Sender ID</key><string>Module: 3 GUI Connection"
        "</string><key>Connection ID</key><string>GUI Connection</string><key>Data</key><dict><key>Num2Indicate"
        "</key><integer>4</integer><key>AllowSending</key><true /></dict></dict>";
    // "Key Address" is written only because it is non-empty, and it comes before "Data". The
    // configuration text is placed under "Data" as markup. The empty sender ID leaves "Sender ID"
    // out.
    const std::string configTextKeyAddress =
        "<dict><key>Message Type</key><integer>262144</integer><key>Address</key><string>Recorder</string><key>"
        "Command</key><integer>256</integer><key>Connection ID</key><string>Engine Connection</string><key>Key "
        "Address</key><string>Tracks</string><key>Data</key><dict><key>Name</key><string>A &amp; B</string></dict>"
        "</dict>";
    // String data is written as a <string> under "Data".
    const std::string infoEvent =
        "<dict><key>Message Type</key><integer>524288</integer><key>Address</key><string>&lt;dict&gt;&lt;/dict&gt;"
        "</string><key>Command</key><integer>128</integer><key>Sender ID</key><string>Module: 12 Engine Connection"
        "</string><key>Connection ID</key><string>Engine Connection</string><key>Event Type</key><string>"
        "ApplicationEvent</string><key>Event ID</key><string>InfoMessage</string><key>Data</key><string>Driver "
        "started</string></dict>";
    // The header shared by the broadcast data events from sender "S". Each of the texts below
    // appends its own Event Type, Event ID and, where there is one, Data.
    const std::string eventHead =
        "<dict><key>Message Type</key><integer>524288</integer><key>Address</key><string>Broadcast</string><key>"
        "Command</key><integer>128</integer><key>Sender ID</key><string>S</string><key>Connection ID</key><string>"
        "Engine Connection</string>";
    // The false member is written as <false />.
    const std::string propsChanged = eventHead +
                                     "<key>Event Type</key><string>AudioInterfaceEvent</string><key>Event ID</key>"
                                     "<string>DriverPropsChanged</string><key>Data</key><dict><key>Num2Indicate</key>"
                                     "<integer>2</integer><key>AllowSending</key><false /></dict></dict>";
    const std::string resyncHead =
        eventHead + "<key>Event Type</key><string>AudioInterfaceEvent</string><key>Event ID</key><string>"
                    "DriverResync</string>";
    const std::string attachHead =
        eventHead + "<key>Event Type</key><string>FxModuleEvent</string><key>Event ID</key><string>FxEditorAttach"
                    "</string>";
    const std::string fxHead =
        "<dict><key>Message Type</key><integer>524288</integer><key>Address</key><string>Player</string><key>"
        "Command</key><integer>128</integer><key>Sender ID</key><string>Module: 9 Engine Connection</string><key>"
        "Connection ID</key><string>Engine Connection</string><key>Event Type</key><string>FxModuleEvent</string>"
        "<key>Event ID</key><string>FxConfigMessageSent</string>";
    // The carried configuration message's own full text. It has no "Connection ID" because that
    // field is empty, and only Num2Indicate because allow is made unset before it is written.
    const std::string carried =
        "<dict><key>Message Type</key><integer>262144</integer><key>Address</key><string>Player</string><key>"
        "Command</key><integer>2048</integer><key>Sender ID</key><string>Plug-in</string><key>Data</key><dict>"
        "<key>Num2Indicate</key><integer>1</integer></dict></dict>";

    const std::string e;  // empty texts for the receivers
    return {
        {"FreshMessage", [] { return IVTXMessagePtr(new CVTXMessage("", "", "")); },
         [] { return IVTXMessagePtr(new CVTXMessage("", "", "")); }, fresh, fresh},
        {"ConfigWithoutData",
         [] {
             // A null CVTXSerializablePtr means the message carries no record.
             return IVTXMessagePtr(new CVTXConfigMessage(kGUIConnection, "Module: 3 GUI Connection", kPrefsAddress,
                                                         "", CmdUpdate, CVTXSerializablePtr()));
         },
         [] { return IVTXMessagePtr(new CVTXConfigMessage()); }, configNoData, configNoData},
        {"DriverStartEvent",
         [] {
             return IVTXMessagePtr(new CVTXEvent(kEngineConnection, "Module: 57 GUI Connection", kAsioAddress,
                                                 EventType::AudioInterfaceEvent, EventID::DriverStart));
         },
         [] { return IVTXMessagePtr(new CVTXEvent("", "", "", "", "")); }, driverStart, driverStart},
        {"ConfigWithRecord",
         [] {
             return IVTXMessagePtr(new CVTXConfigMessage(kGUIConnection, "Module: 3 GUI Connection",
                                                         kWholeConfigAddress, "", CmdUpdate, Indicator(4, true)));
         },
         // A receiver without a record keeps the record's text.
         [] { return IVTXMessagePtr(new CVTXConfigMessage()); }, configRecord, configRecord},
        {"ConfigWithTextAndKeyAddress",
         [] {
             // A std::string in place of a record pointer gives the message configuration text
             // instead of a record.
             return IVTXMessagePtr(new CVTXConfigMessage(kEngineConnection, "", "Recorder", "Tracks", CmdSet,
                                                         std::string("<dict><key>Name</key><string>A &amp; B"
                                                                     "</string></dict>")));
         },
         [] { return IVTXMessagePtr(new CVTXConfigMessage()); }, configTextKeyAddress, configTextKeyAddress},
        {"TextEvent",
         [] {
             auto m = new StringEvent(kEngineConnection, "Module: 12 Engine Connection", kWholeConfigAddress,
                                      EventType::ApplicationEvent, EventID::InfoMessage);
             m->SetData("Driver started");
             return IVTXMessagePtr(m);
         },
         [] { return IVTXMessagePtr(new StringEvent("", "", "", "", "")); }, infoEvent, infoEvent},
        {"RecordEvent",
         [] {
             // The record is written as a dict under "Data", with the same layout as a
             // configuration message uses.
             return IVTXMessagePtr(new RecordEvent(kEngineConnection, "S", kBroadcastAddress,
                                                   EventType::AudioInterfaceEvent, EventID::DriverPropsChanged,
                                                   Indicator(2, false)));
         },
         [] {
             // The receiver already holds an IndicatorStub, so reading has a record to fill.
             // ARecordEventWithoutRecordSkipsItsData shows that without one, the data is skipped.
             return IVTXMessagePtr(new RecordEvent("", "", "", "", "", CVTXSerializablePtr(new IndicatorStub)));
         },
         propsChanged, propsChanged},
        {"RecordEventWithoutRecord",
         [] {
             // Built without a data argument, the event writes no "Data". Its receiver writes the
             // same header-only text back.
             return IVTXMessagePtr(new RecordEvent(kEngineConnection, "S", kBroadcastAddress,
                                                   EventType::AudioInterfaceEvent, EventID::DriverResync));
         },
         [] { return IVTXMessagePtr(new RecordEvent("", "", "", "", "")); }, resyncHead + "</dict>",
         resyncHead + "</dict>"},
        {"IntegerEvent",
         [] {
             // 48000 is written as a plain <integer> under "Data".
             return IVTXMessagePtr(new LongEvent(kEngineConnection, "S", kBroadcastAddress,
                                                 EventType::AudioInterfaceEvent, EventID::DriverResync, 48000));
         },
         [] { return IVTXMessagePtr(new LongEvent("", "", "", "", "")); },
         resyncHead + "<key>Data</key><integer>48000</integer></dict>",
         resyncHead + "<key>Data</key><integer>48000</integer></dict>"},
        {"PairEvent",
         [] {
             // A VTXLongPair is written as a one-entry dict: the first number becomes the key
             // text, "640", and the second number becomes the integer value, -480.
             return IVTXMessagePtr(new PairEvent(kEngineConnection, "S", kBroadcastAddress, EventType::FxModuleEvent,
                                                 EventID::FxEditorAttach, VTXLongPair(640, -480)));
         },
         [] { return IVTXMessagePtr(new PairEvent("", "", "", "", "")); },
         attachHead + "<key>Data</key><dict><key>640</key><integer>-480</integer></dict></dict>",
         attachHead + "<key>Data</key><dict><key>640</key><integer>-480</integer></dict></dict>"},
        {"MessageEvent",
         [] {
             // The inner message has an empty connection ID, which is why the carried text has no
             // "Connection ID" key.
             IVTXMessagePtr inner(new CVTXConfigMessage("", "Plug-in", "Player", "", CmdUpdate, Indicator(1, false)));
             // An unset member of the record is left out of the carried text.
             boost::static_pointer_cast<IndicatorStub>(
                 boost::static_pointer_cast<CVTXConfigMessage>(inner)->GetConfig())
                 ->allow = boost::logic::indeterminate;
             return IVTXMessagePtr(new CVTXMessageEvent(kEngineConnection, "Module: 9 Engine Connection", "Player",
                                                        EventType::FxModuleEvent, EventID::FxConfigMessageSent,
                                                        inner));
         },
         [] { return IVTXMessagePtr(new CVTXMessageEvent("", "", "", "", "", IVTXMessagePtr())); },
         fxHead + "<key>Data</key>" + carried + "</dict>",
         // Reading restores only the event's own fields.
         fxHead + "</dict>"},
    };
}

}  // namespace

// The read is checked for three things: status 0, nothing on stderr, and header getters equal to
// the sent message's. The last check compares the receiver's written text with rewritten, which
// differs from golden only in the MessageEvent row.
TEST(MessageText, WritesGoldenLinesAndReadsThemBack)
{
    for (const GoldenCase& c : GoldenCases()) {
        SCOPED_TRACE(c.name);
        IVTXMessagePtr m = c.make();
        EXPECT_EQ(Write(*m), c.golden);

        IVTXMessagePtr r = c.receiver();
        // Capturing starts after the sent message has been written, so only output from the read
        // is checked.
        StderrCapture err;
        EXPECT_EQ(r->DeserializeFromString(c.golden), 0);
        EXPECT_EQ(err.Take(), "");
        // The getters are compared against the sent message rather than constants, so each row
        // only needs its texts.
        EXPECT_EQ(r->GetMessageType(), m->GetMessageType());
        EXPECT_EQ(r->GetCommand(), m->GetCommand());
        EXPECT_EQ(r->GetAddress(), m->GetAddress());
        EXPECT_EQ(r->GetSenderID(), m->GetSenderID());
        EXPECT_EQ(r->GetConnectionID(), m->GetConnectionID());
        EXPECT_EQ(Write(*r), c.rewritten);
    }
}

// String data holding non-ASCII letters and the characters <, >, & and " must be escaped on write
// and restored exactly on read.
TEST(MessageText, EventFieldsAndDataComeBack)
{
    CVTXDataEvent<std::string> sent(kEngineConnection, "S", kBroadcastAddress, EventType::GeneralEvent,
                                    EventID::ModuleUpdate, "Příliš <žluťoučký> & \"kůň\"");
    CVTXDataEvent<std::string> got("", "", "", "", "");
    // ASSERT stops the test here on a failed read, since the getters below would otherwise compare
    // stale fields.
    ASSERT_EQ(got.DeserializeFromString(Write(sent)), 0);
    EXPECT_EQ(got.GetEventType(), "GeneralEvent");
    EXPECT_EQ(got.GetEventID(), "ModuleUpdate");
    EXPECT_EQ(got.GetDataString(), "Příliš <žluťoučký> & \"kůň\"");
    // Blanks and line breaks inside a text are data.
    for (const std::string text : {" a  b ", "tab\there", "line\nbreak\n"}) {
        sent.SetData(text);
        ASSERT_EQ(got.DeserializeFromString(Write(sent)), 0);
        EXPECT_EQ(got.GetData(), text);
    }

    // Reads a pair from hand-written text: the key text "-3" is parsed as the first number and the
    // integer 7 as the second, so negative keys must parse too.
    CVTXDataEvent<VTXLongPair> pair("", "", "", "", "");
    ASSERT_EQ(pair.DeserializeFromString(
                  "<dict><key>Data</key><dict><key>-3</key><integer>7</integer></dict></dict>"),
              0);
    EXPECT_EQ(pair.GetData(), VTXLongPair(-3, 7));
}

// A record keeps the first of two equal keys and fails when it read nothing; a
// message keeps the last and succeeds anyway. Both fail on text that is not
// XML or on a malformed value.
TEST(MessageText, ReadingRulesBesideThoseOfRecords)
{
    // One reading rule, with the status and command expected from the record's dictionary and from
    // the message, given the same text.
    struct Case {
        const char* name;
        std::string text;
        int recordStatus;
        VTXLong recordCommand;  // starts unset
        int messageStatus;
        int messageCommand;  // starts at 128
    };
    const VTXLong unset = kVTXUnsetLong;
    // Notes on some rows. "FirstElementOfAnyName" shows that the root element's name is not
    // checked. In "ValueOfAnotherKind", a string where an integer belongs fails the record but the
    // message returns 0 and keeps 128. In "IntegerOutOfRange", 2147483648 is one above the largest
    // 32-bit signed value, 2147483647, so both sides fail.
    const std::vector<Case> cases = {
        {"KeyTwice", "<dict><key>Command</key><integer>1</integer><key>Command</key><integer>2</integer></dict>", 0, 1,
         0, 2},
        {"EmptyDict", "<dict/>", 1, unset, 0, 128},
        {"UnknownKeysOnly", "<dict><key>Other</key><integer>5</integer></dict>", 1, unset, 0, 128},
        {"AnyOrder", "<dict><key>Address</key><string>A</string><key>Command</key><integer>9</integer></dict>", 0, 9,
         0, 9},
        {"FirstElementOfAnyName", "<array><key>Command</key><integer>5</integer></array>", 0, 5, 0, 5},
        {"ValueOfAnotherKind", "<dict><key>Command</key><string>5</string></dict>", 1, unset, 0, 128},
        {"MalformedInteger", "<dict><key>Command</key><integer>5x</integer></dict>", 1, unset, 1, 128},
        {"IntegerOutOfRange", "<dict><key>Command</key><integer>2147483648</integer></dict>", 1, unset, 1, 128},
        {"KeyWithoutValue", "<dict><key>Command</key></dict>", 1, unset, 1, 128},
        {"NotXml", "Command=5", 1, unset, 1, 128},
        {"Empty", "", 1, unset, 1, 128},
        {"Truncated", "<dict><key>Command</key><integer>5</integer>", 1, unset, 1, 128},
        {"NoElement", "<!-- nothing -->", 1, unset, 1, 128},
    };
    // A new record and message for every row, so no row's leftovers reach the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddressCommandRecord record;
        CVTXMessage message("", "", "");
        // Separate captures, so the record's error line is never mistaken for the message's.
        StderrCapture recordErr;
        EXPECT_EQ(record.getDictionary()->LoadFromString(c.text), c.recordStatus);
        const std::string recordLine = recordErr.Take();
        StderrCapture messageErr;
        EXPECT_EQ(message.DeserializeFromString(c.text), c.messageStatus);
        const std::string messageLine = messageErr.Take();
        EXPECT_EQ(record.command, c.recordCommand);
        EXPECT_EQ(message.GetCommand(), c.messageCommand);
        // On failure, the message's line is a fixed prefix followed by the whole input text. On
        // success, nothing is printed.
        EXPECT_EQ(messageLine,
                  c.messageStatus ? "Error when deserializing CVTXMessage from the String: " + c.text : "");
        // The record's line is pinned only when both sides fail. The rows where only the record
        // fails leave the record's stderr unchecked.
        if (c.recordStatus && c.messageStatus) {
            EXPECT_EQ(recordLine, "Error when deserializing from the String: " + c.text);
        }
    }
}

// A configuration message takes whatever "Message Type" value it reads, so after this read it
// reports MessageTypeEvent even though it is a CVTXConfigMessage.
TEST(MessageText, MessageTypeIsReadLikeAnyKey)
{
    CVTXConfigMessage m;
    ASSERT_EQ(m.DeserializeFromString("<dict><key>Message Type</key><integer>524288</integer></dict>"), 0);
    EXPECT_EQ(m.GetMessageType(), MessageTypeEvent);
}

// Keys are applied in document order. "Address" is stored, the bad "Command" value ends the read
// with status 1, and "Sender ID" after it is never reached.
TEST(MessageText, FieldsReadBeforeAFailureKeepTheirValues)
{
    CVTXMessage m("", "", "");
    StderrCapture err;
    EXPECT_EQ(m.DeserializeFromString("<dict><key>Address</key><string>A</string><key>Command</key><integer>x"
                                      "</integer><key>Sender ID</key><string>S</string></dict>"),
              1);
    EXPECT_EQ(m.GetAddress(), "A");
    EXPECT_EQ(m.GetSenderID(), "");
}

// The local-only flag and the list of visited controllers are not written. The checks for
// "Controller" and "true" confirm that neither appears in any form.
TEST(MessageText, LocalFlagAndVisitedListStayInTheProcess)
{
    CVTXEvent m(kGUIConnection, "S", kBroadcastAddress, EventType::GeneralEvent, EventID::ModuleUpdate);
    m.SetLocalOnly(true);
    m.AddVisitedController(kGUIController);
    m.AddVisitedController(kGUIController);  // no check for duplicates
    const std::string text = Write(m);
    EXPECT_EQ(text.find("Controller"), std::string::npos);
    EXPECT_EQ(text.find("true"), std::string::npos);

    // A receiver that already has a local flag and one visited controller keeps both through a
    // read, because the text holds neither.
    CVTXEvent r("", "", "", "", "");
    r.SetLocalOnly(true);
    r.AddVisitedController(kEngineController);
    ASSERT_EQ(r.DeserializeFromString(text), 0);
    EXPECT_TRUE(r.IsLocalOnly());
    EXPECT_EQ(r.GetVisitedControllers(), std::vector<std::string>{kEngineController});

    // A new event reading the same text has the defaults: not local-only, and no visited
    // controllers.
    CVTXEvent fresh("", "", "", "", "");
    ASSERT_EQ(fresh.DeserializeFromString(text), 0);
    EXPECT_FALSE(fresh.IsLocalOnly());
    EXPECT_TRUE(fresh.GetVisitedControllers().empty());
}

// The text pass of a configuration message without a record.
TEST(ConfigMessage, KeepsTheDataDictAsText)
{
    // before is the configuration text the message is built with. after is what GetConfigText must
    // return once the read is done.
    struct Case {
        const char* name;
        std::string text;
        std::string before;  // configuration text before reading
        int status;
        std::string after;
    };
    // Notes on some rows. The first dict found after "Data" is kept, even one that sits under
    // another key ("OtherElementsPassedOver"). An empty dict comes back as "<dict />". With no
    // dict at all, the earlier text stays. An empty <key/> fails the read, and the text is then
    // empty.
    const std::vector<Case> cases = {
        {"DictUnderData", "<dict><key>Data</key><dict><key>A</key><integer>1</integer></dict></dict>", "", 0,
         "<dict><key>A</key><integer>1</integer></dict>"},
        {"EmptyDict", "<dict><key>Data</key><dict/></dict>", "", 0, "<dict />"},
        {"OtherElementsPassedOver",
         "<dict><key>Data</key><string>x</string><key>B</key><dict><key>C</key><true/></dict></dict>", "", 0,
         "<dict><key>C</key><true /></dict>"},
        {"AttributesDropped", "<dict><key>Data</key><dict id=\"7\"><key>A</key><string>v</string></dict></dict>", "",
         0, "<dict><key>A</key><string>v</string></dict>"},
        {"LaterDataWins",
         "<dict><key>Data</key><dict><key>A</key><integer>1</integer></dict><key>Data</key><dict><key>A</key>"
         "<integer>2</integer></dict></dict>",
         "", 0, "<dict><key>A</key><integer>2</integer></dict>"},
        {"NoDictKeepsText", "<dict><key>Data</key><string>x</string></dict>", "<dict />", 0, "<dict />"},
        {"KeyWithoutTextFails", "<dict><key/><dict/><key>Data</key><dict/></dict>", "", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built with a std::string, so there is no record, and GetConfig must stay null whatever
        // the text holds.
        CVTXConfigMessage m("", "", "", "", CmdSet, c.before);
        StderrCapture err;
        EXPECT_EQ(m.DeserializeFromString(c.text), c.status);
        EXPECT_EQ(err.Take(), c.status ? "Error when deserializing CVTXMessage from the String: " + c.text : "");
        EXPECT_EQ(m.GetConfigText(), c.after);
        EXPECT_FALSE(m.GetConfig());
    }
}

// When the message holds a record, "Data" is read into that same object instead of being kept as
// text, and GetConfig still returns the identical pointer.
TEST(ConfigMessage, ReadsDataIntoTheRecordItHolds)
{
    auto record = boost::make_shared<IndicatorStub>();
    CVTXConfigMessage m("", "", "", "", CmdUpdate, record);
    ASSERT_EQ(m.DeserializeFromString("<dict><key>Key Address</key><string>K</string><key>Data</key><dict><key>"
                                      "Num2Indicate</key><integer>6</integer></dict></dict>"),
              0);
    EXPECT_EQ(record->count, 6);
    EXPECT_EQ(m.GetKeyAddress(), "K");
    EXPECT_EQ(m.GetConfig(), record);

    // A held record needs a dict behind "Data".
    StderrCapture err;
    // A string under "Data" fails here with status 1, whereas the "NoDictKeepsText" row shows that
    // without a record the same thing returns 0.
    EXPECT_EQ(m.DeserializeFromString("<dict><key>Data</key><string>x</string></dict>"), 1);
    EXPECT_NE(err.Take(), "");
}

// The configuration text is taken from the record on the first call and then kept. After count
// changes from 4 to 5 it still shows 4, while writing the message serializes the record as it is
// now.
TEST(ConfigMessage, ConfigTextIsMadeOnceFromTheRecord)
{
    auto record = Indicator(4, true);
    CVTXConfigMessage m(kGUIConnection, "S", kWholeConfigAddress, "", CmdUpdate, record);
    const std::string first = "<dict><key>Num2Indicate</key><integer>4</integer><key>AllowSending</key><true /></dict>";
    EXPECT_EQ(m.GetConfigText(), first);
    record->count = 5;
    EXPECT_EQ(m.GetConfigText(), first);
    // The message itself still writes the record as it is now.
    EXPECT_NE(Write(m).find("<integer>5</integer>"), std::string::npos);
}

// Text that is not XML makes the write fail with status 1. The error line ends with out's earlier
// content, "previous", and out is left unchanged.
TEST(MessageText, WritingFailsOnTextThatIsNotXml)
{
    CVTXConfigMessage config("", "", "A", "", CmdSet, std::string("not xml"));
    std::string out = "previous";
    StderrCapture err;
    EXPECT_EQ(config.SerializeToString(out), 1);
    EXPECT_EQ(err.Take(), "Error when serializing CVTXMessage to the string: previous");
    EXPECT_EQ(out, "previous");

    // A comment with no element is not usable XML either. Both the carried message and the event
    // report a failure, and eventOut keeps its empty starting value.
    IVTXMessagePtr inner(new CVTXConfigMessage("", "", "A", "", CmdSet, std::string("<!-- no element -->")));
    CVTXMessageEvent event("", "", "A", EventType::FxModuleEvent, EventID::FxConfigMessageSent, inner);
    std::string eventOut;
    StderrCapture eventErr;
    EXPECT_EQ(event.SerializeToString(eventOut), 1);
    const std::string line = "Error when serializing CVTXMessage to the string: ";
    EXPECT_EQ(eventErr.Take(), line + line);  // the carried message's line, then the event's
    EXPECT_EQ(eventOut, "");
}

// Once a key name is registered as secret, error lines still show that key but not the value
// stored under it. The text lacks its closing tags, so the read fails and prints.
TEST(MessageText, ErrorLinesMaskSecretValues)
{
    RegisterSecretKey("Message Test Secret");
    const std::string text = "<dict><key>Data</key><dict><key>Message Test Secret</key><string>hunter2</string>";
    CVTXConfigMessage m;
    StderrCapture err;
    EXPECT_EQ(m.DeserializeFromString(text), 1);
    const std::string line = err.Take();
    EXPECT_EQ(line.find("hunter2"), std::string::npos);
    EXPECT_NE(line.find("Message Test Secret"), std::string::npos);

    CVTXConfigMessage bad("", "", "A", "", CmdSet, std::string("not xml"));
    // out holds the secret text before a write that fails. Since the write error line repeats
    // out's earlier content, the value must be masked there as well.
    std::string out = text + "</dict></dict>";
    StderrCapture writeErr;
    EXPECT_EQ(bad.SerializeToString(out), 1);
    EXPECT_EQ(writeErr.Take().find("hunter2"), std::string::npos);
}

// An event that holds no record still reads its header fields, but leaves the dict under "Data"
// unread, so GetData stays null.
TEST(MessageText, ARecordEventWithoutRecordSkipsItsData)
{
    CVTXDataEvent<CVTXSerializablePtr> m("", "", "", "", "");
    ASSERT_EQ(m.DeserializeFromString("<dict><key>Event ID</key><string>E</string><key>Data</key><dict><key>"
                                      "Num2Indicate</key><integer>6</integer></dict></dict>"),
              0);
    EXPECT_EQ(m.GetEventID(), "E");
    EXPECT_FALSE(m.GetData());
}

// The resync count travels as an integer event.
TEST(MessageText, IntegerEventText)
{
    using LongEvent = CVTXDataEvent<VTXLong>;
    const std::string head =
        "<dict><key>Message Type</key><integer>524288</integer><key>Address</key><string>Broadcast</string><key>"
        "Command</key><integer>128</integer><key>Sender ID</key><string>Module: 7 Engine Connection</string><key>"
        "Connection ID</key><string>Engine Connection</string><key>Event Type</key><string>AudioInterfaceEvent"
        "</string><key>Event ID</key><string>DriverResync</string>";
    // 0 and -7 are written as integers. kVTXUnsetLong writes no "Data" key at all.
    const std::pair<VTXLong, std::string> written[] = {
        {0, head + "<key>Data</key><integer>0</integer></dict>"},
        {-7, head + "<key>Data</key><integer>-7</integer></dict>"},
        {kVTXUnsetLong, head + "</dict>"},
    };
    for (const auto& w : written) {
        LongEvent e(kEngineConnection, "Module: 7 Engine Connection", kBroadcastAddress,
                    EventType::AudioInterfaceEvent, EventID::DriverResync);
        e.SetData(w.first);
        EXPECT_EQ(Write(e), w.second) << w.first;
    }

    struct Case {
        const char* what;
        std::string text;
        int status;
        VTXLong data;
        std::string eventID;
    };
    const Case cases[] = {
        {"data first, no event ID",
         "<dict><key>Data</key><integer>12</integer><key>Event Type</key><string>AudioInterfaceEvent</string>"
         "</dict>",
         0, 12, "Before"},
        {"no data", "<dict><key>Event ID</key><string>DriverResync</string></dict>", 0, 3, "DriverResync"},
        {"not XML", "Data=12", 1, 3, "Before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built with "Before" as its event ID and given data 3, so each row shows which fields a
        // read overwrites and which it leaves.
        LongEvent e("", "", "", "", "Before");
        e.SetData(3);
        StderrCapture err;
        EXPECT_EQ(e.DeserializeFromString(c.text), c.status);
        EXPECT_EQ(err.Take(), c.status ? "Error when deserializing CVTXMessage from the String: " + c.text : "");
        EXPECT_EQ(e.GetData(), c.data);
        EXPECT_EQ(e.GetEventID(), c.eventID);
    }
}

// Arguments in order: target module, connection, sender, index, value. Both flags default to
// false, and a default-built change has index -1 and value 0.0.
TEST(ParameterChange, ConstructorTakesConnectionBeforeSender)
{
    const sParameterChange c("Target", kGUIConnection, "Module: 1 GUI Connection", 3, 0.25);
    EXPECT_EQ(c.targetModuleName, "Target");
    EXPECT_EQ(c.connectionName, kGUIConnection);
    EXPECT_EQ(c.senderID, "Module: 1 GUI Connection");
    EXPECT_EQ(c.index, 3);
    EXPECT_EQ(c.value, 0.25);
    EXPECT_FALSE(c.noSink);
    EXPECT_FALSE(c.noLocalQueue);

    const sParameterChange d;
    EXPECT_EQ(d.index, -1);
    EXPECT_EQ(d.value, 0.0);
}
