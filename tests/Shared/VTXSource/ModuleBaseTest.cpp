/*
 * Drives module behaviour through a two-sided harness with an engine side and a GUI side, reading
 * each TestModule's calls, received, applied and record() after messages are sent. A parameterized
 * table sends one configuration message per command and payload kind from the GUI side to the
 * engine module "A". It then checks the handler called, the engine record's fields, how often a
 * config was applied, and whether the GUI module "A" got an answer and an update announcement, in
 * that order. Other tests cover ID numbering, queries answered by the GUI side, keeping both
 * sides' records in step, event routing, modules lacking a controller or record, and renaming.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ControllerHarness.h"
#include "StderrCapture.h"

using namespace Veltrix;

namespace {

// The payload of the configuration message: a record, text with a valid Value, text whose integer
// is malformed, or none.
enum class Data { Record, Text, BadText, Nothing };

// One row: the command sent, the payload, and the expected outcome on both sides.
struct CommandCase {
    const char* name;
    int command;
    Data data;
    const char* call;  // handler call recorded, or "" for none
    int answer;        // command of the answer, 0 for none
    bool announced;
    VTXLong value;     // the engine record's "Value" afterwards
    const char* recordName;
    int applied;
};

class ConfigCommands : public testing::TestWithParam<CommandCase> {};

// Returns 0 for any message that is not a configuration message, which is why the table uses 0 for
// "no answer".
int ConfigCommandOf(const IVTXMessagePtr& m)
{
    auto* c = dynamic_cast<CVTXConfigMessage*>(m.get());
    return c ? c->GetCommand() : 0;
}

// An announcement is a string data event with ID ModuleUpdate whose sender is the given module.
bool IsUpdateFrom(const IVTXMessagePtr& m, const std::string& sender)
{
    auto* e = dynamic_cast<CVTXDataEvent<std::string>*>(m.get());
    return e && e->GetEventID() == EventID::ModuleUpdate && e->GetSenderID() == sender;
}

TEST_P(ConfigCommands, HandlerAnswerAndAnnouncement)
{
    const auto& c = GetParam();
    TwoSides sides;
    TestModule engineModule(sides.engine, "A");
    TestModule guiModule(sides.gui, "A");
    // Listens at the whole-config address. Only the bad-text rows check it, for an OnErrorMessage
    // call.
    TestModule guiListener(sides.gui, kWholeConfigAddress, false);
    // Starting values "n" and 1, so a row expecting "n" and 1 means the engine record was left
    // untouched.
    engineModule.record().name = "n";
    engineModule.record().value = 1;

    CVTXSerializablePtr record;
    std::string text;
    if (c.data == Data::Record) {
        // The child's value is 5 for Set and 9 for the other commands, so the engine record's
        // value shows which path applied it. The empty name shows whether the whole record was
        // replaced ("set_record") or the name kept ("update_record").
        auto r = MakeChild("", c.command == CmdSet ? 5 : 9);
        record = r;
    } else if (c.data == Data::Text) {
        text = "<dict><key>Value</key><integer>6</integer></dict>";
    } else if (c.data == Data::BadText) {
        text = "<dict><key>Value</key><integer>x</integer></dict>";
    }
    // The record pointer is null for the text and nothing rows.
    auto message = boost::make_shared<CVTXConfigMessage>(kGUIConnection, "gui", "A", std::string(), c.command, record);
    if (!text.empty())
        message->GetConfigText() = text;
    StderrCapture err;
    sides.gui.controller()->SendMessage(message);
    // Discards stderr, since the bad-text rows print error lines that are not under test here.
    err.Take();

    const auto& calls = engineModule.calls;
    // An empty call string means no call is checked. It does not mean that no handler ran.
    if (*c.call) {
        EXPECT_NE(std::find(calls.begin(), calls.end(), c.call), calls.end());
    }
    EXPECT_EQ(engineModule.record().value, c.value);
    EXPECT_EQ(engineModule.record().name, c.recordName);
    EXPECT_EQ(engineModule.applied, c.applied);

    // What the GUI module of the same name saw: the answer, then the announcement.
    int answerAt = -1, updateAt = -1;
    for (int i = 0; i < static_cast<int>(guiModule.received.size()); ++i) {
        const auto& m = guiModule.received[i];
        // The answer is the first configuration message sent by the engine module. The
        // announcement is the first ModuleUpdate event from it.
        if (answerAt < 0 && ConfigCommandOf(m) && m->GetSenderID() == engineModule.GetModuleID())
            answerAt = i;
        if (updateAt < 0 && IsUpdateFrom(m, engineModule.GetModuleID()))
            updateAt = i;
    }
    if (c.answer) {
        ASSERT_GE(answerAt, 0);
        EXPECT_EQ(ConfigCommandOf(guiModule.received[answerAt]), c.answer);
    } else {
        EXPECT_LT(answerAt, 0);
    }
    EXPECT_EQ(updateAt >= 0, c.announced);
    // When there are both, the answer must come before the announcement.
    if (c.answer && c.announced) {
        EXPECT_LT(answerAt, updateAt);
    }
    if (c.data == Data::BadText) {
        const auto& guiCalls = guiListener.calls;
        EXPECT_TRUE(std::any_of(guiCalls.begin(), guiCalls.end(),
                                [](const std::string& s) { return s.rfind("OnErrorMessage", 0) == 0; }));
    }
}

// Among the rows: a Request calls OnAddConfig or OnAddConfigText and is answered with Update.
// "update_text" is answered with Set. Reset sets Value to 0, applies once and answers with Set.
// Malformed text is neither applied, answered nor announced. "delete_nothing" calls OnDelete.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigCommands,
    testing::Values(
        CommandCase{"set_record", CmdSet, Data::Record, "", CmdSet, true, 5, "", 1},
        CommandCase{"set_text", CmdSet, Data::Text, "", CmdSet, true, 6, "n", 1},
        CommandCase{"set_badText", CmdSet, Data::BadText, "", 0, false, 1, "n", 0},
        CommandCase{"set_nothing", CmdSet, Data::Nothing, "", 0, true, 1, "n", 0},
        CommandCase{"query_nothing", CmdQuery, Data::Nothing, "", CmdQuery, false, 1, "n", 0},
        CommandCase{"query_record", CmdQuery, Data::Record, "", 0, true, 1, "n", 0},
        CommandCase{"request_record", CmdRequest, Data::Record, "OnAddConfig", CmdUpdate, true, 1, "n", 0},
        CommandCase{"request_text", CmdRequest, Data::Text, "OnAddConfigText", CmdUpdate, true, 1, "n", 0},
        CommandCase{"request_nothing", CmdRequest, Data::Nothing, "", 0, true, 1, "n", 0},
        CommandCase{"update_record", CmdUpdate, Data::Record, "", CmdUpdate, true, 9, "n", 1},
        CommandCase{"update_text", CmdUpdate, Data::Text, "", CmdSet, true, 6, "", 1},
        CommandCase{"update_badText", CmdUpdate, Data::BadText, "", 0, false, 1, "n", 0},
        CommandCase{"delete_nothing", CmdDelete, Data::Nothing, "OnDelete", 0, false, 1, "n", 0},
        CommandCase{"delete_record", CmdDelete, Data::Record, "", 0, true, 1, "n", 0},
        CommandCase{"reset_nothing", CmdReset, Data::Nothing, "", CmdSet, true, 0, "n", 1},
        CommandCase{"default_nothing", CmdDefault, Data::Nothing, "", 0, true, 1, "n", 0}),
    [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// One counter numbers modules on both sides. With n read after both are built, the engine module
// made first is n-1 and the GUI module is n, each followed by its connection name.
TEST(ModuleBase, IdsCountAcrossBothSides)
{
    TwoSides sides;
    TestModule a(sides.engine, "A");
    TestModule b(sides.gui, "B");
    const int n = CVTXModule::ModuleCounter();
    EXPECT_EQ(a.GetModuleID(), "Module: " + std::to_string(n - 1) + " Engine Connection");
    EXPECT_EQ(b.GetModuleID(), "Module: " + std::to_string(n) + " GUI Connection");
}

// A query sent from the engine side is answered by the GUI module of the same name, so answering
// is not limited to the engine side.
TEST(ModuleBase, GuiSideAnswersQueriesToo)
{
    TwoSides sides;
    TestModule guiModule(sides.gui, "A");
    TestModule engineModule(sides.engine, "A");
    auto query = boost::make_shared<CVTXConfigMessage>(kEngineConnection, "engine", "A", std::string(), CmdQuery,
                                                        CVTXSerializablePtr());
    sides.engine.controller()->SendMessage(query);
    bool answered = false;
    for (const auto& m : engineModule.received)
        if (ConfigCommandOf(m) == CmdQuery && m->GetSenderID() == guiModule.GetModuleID())
            answered = true;
    EXPECT_TRUE(answered);
}

// An update from the GUI sets the engine value to 42. The engine's answer carries its whole
// record, including "engine name", which the GUI module applies without sending anything back.
// Both sides still announce the change.
TEST(ModuleBase, BothSidesStayInStep)
{
    TwoSides sides;
    TestModule engineModule(sides.engine, "A");
    TestModule guiModule(sides.gui, "A");
    engineModule.record().name = "engine name";
    engineModule.record().value = 1;
    guiModule.SendConfigMessage(kGUIConnection, guiModule.GetModuleID(), "A", CmdUpdate, MakeChild("", 42));
    EXPECT_EQ(engineModule.record().value, 42);
    // The engine's answer carries its whole record, which the GUI module applies without answering.
    EXPECT_EQ(guiModule.record().value, 42);
    EXPECT_EQ(guiModule.record().name, "engine name");
    int guiAnswers = 0;
    for (const auto& m : engineModule.received)
        if (ConfigCommandOf(m) && m->GetSenderID() == guiModule.GetModuleID())
            ++guiAnswers;
    EXPECT_EQ(guiAnswers, 1);  // only the update itself: the GUI side does not answer
    auto announced = [](TestModule& m, const std::string& sender) {
        return std::any_of(m.received.begin(), m.received.end(), [&](const IVTXMessagePtr& x) { return IsUpdateFrom(x, sender); });
    };
    EXPECT_TRUE(announced(guiModule, engineModule.GetModuleID()));
    EXPECT_TRUE(announced(engineModule, guiModule.GetModuleID()));
}

// An error message is also printed to stderr as its bare text. Both events reach the GUI
// application module in order, and none reach the engine one.
TEST(ModuleBase, ApplicationEventsGoToTheGuiOnly)
{
    TwoSides sides;
    TestModule engineModule(sides.engine, "Sender");
    TestModule guiApp(sides.gui, kWholeConfigAddress, false);
    TestModule engineApp(sides.engine, kWholeConfigAddress, false);
    StderrCapture err;
    engineModule.SendApplicationEvent("Driver failed", EventID::ErrorMEssage);
    EXPECT_EQ(err.Take(), "Driver failed");
    engineModule.SendApplicationEvent("Driver started", EventID::InfoMessage);
    EXPECT_EQ(guiApp.calls, std::vector<std::string>({"OnErrorMessage Driver failed", "OnInfoMessage Driver started"}));
    EXPECT_TRUE(engineApp.calls.empty());
}

// Handlers are picked by event type and ID together. DriverStart under GeneralEvent reaches no
// handler, and DriverResync reaches one only when its data is a number.
TEST(ModuleBase, EventsReachTheirHandlerByTypeAndKind)
{
    TwoSides sides;
    TestModule m(sides.gui, "M", false);
    auto send = [&](IVTXMessagePtr e) { sides.gui.controller()->SendMessage(e); };
    send(boost::make_shared<CVTXEvent>(kGUIConnection, "x", "M", EventType::AudioInterfaceEvent, EventID::DriverStart));
    send(boost::make_shared<CVTXEvent>(kGUIConnection, "x", "M", EventType::GeneralEvent, EventID::DriverStart));
    auto resync = boost::make_shared<CVTXDataEvent<VTXLong>>(kGUIConnection, "x", "M", EventType::AudioInterfaceEvent, EventID::DriverResync);
    resync->SetData(3);
    send(resync);
    // The wrong data kind for the ID: skipped, not misread.
    auto wrong = boost::make_shared<CVTXDataEvent<std::string>>(kGUIConnection, "x", "M", EventType::AudioInterfaceEvent, EventID::DriverResync);
    wrong->SetData("3");
    send(wrong);
    EXPECT_EQ(m.calls, std::vector<std::string>({"OnDriverStart", "OnDriverResync 3"}));
}

// Without a controller, every call returns and the module still has no config. A TestModule built
// with false as its third argument does not apply a Set.
TEST(ModuleBase, WithoutControllerOrRecordNothingHappens)
{
    class Bare : public CVTXModule {
    public:
        Bare() : CVTXModule(boost::shared_ptr<IVTXController>(), "Bare", kGUIConnection) {}
        int Initialize(CVTXSerializablePtr) override { return 0; }
        int ApplyConfig(CVTXSerializablePtr) override { return 0; }
    } bare;
    bare.NotifyParameterChange(0, 1.0);
    bare.SendApplicationEvent("x", EventID::InfoMessage);
    bare.ProcessMessage(boost::make_shared<CVTXConfigMessage>(kGUIConnection, "g", "Bare", std::string(), CmdReset,
                                                              CVTXSerializablePtr()));
    EXPECT_FALSE(bare.GetConfig());

    TwoSides sides;
    TestModule noRecord(sides.engine, "N", false);
    auto set = boost::make_shared<CVTXConfigMessage>(kGUIConnection, "g", "N", std::string(), CmdSet, MakeChild("a", 1));
    sides.gui.controller()->SendMessage(set);
    EXPECT_EQ(noRecord.applied, 0);
}

// After SetName, messages addressed to the old name are not delivered to the module, and those to
// the new name arrive exactly once.
TEST(ModuleBase, RenamedModuleIsReachedUnderTheNewName)
{
    TwoSides sides;
    TestModule m(sides.engine, "Old");
    m.SetName("New");
    auto toOld = boost::make_shared<CVTXConfigMessage>(kGUIConnection, "g", "Old", std::string(), CmdQuery, MakeChild("", 1));
    auto toNew = boost::make_shared<CVTXConfigMessage>(kGUIConnection, "g", "New", std::string(), CmdQuery, MakeChild("", 1));
    StderrCapture err;  // "Old" names no module and no record
    sides.gui.controller()->SendMessage(toOld);
    sides.gui.controller()->SendMessage(toNew);
    // Counts by shared pointer, so only this exact message object matches.
    EXPECT_EQ(std::count(m.received.begin(), m.received.end(), toOld), 0);
    EXPECT_EQ(std::count(m.received.begin(), m.received.end(), toNew), 1);
}

}  // namespace
