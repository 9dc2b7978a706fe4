/*
 * Tests how the engine's controller resolves configuration addresses to records and how a
 * configuration message sent from the GUI side changes the general preferences. Configured builds
 * a default application configuration on the engine side and adds content 1 with effect 0 and two
 * parameters, chain 2 and control route 3. Addresses can then point both at records that exist and
 * at neighbours that do not. The checks read the resulting preferences, a listener module's
 * recorded calls, and the text captured from stderr.
 */
#include <gtest/gtest.h>

#include "ControllerHarness.h"
#include "StderrCapture.h"
#include "VTXApplicationCfg.h"
#include "VTXChainCfg.h"
#include "VTXConfigAddress.h"
#include "VTXMIDICfg.h"
#include "VTXProgramCfg.h"

using namespace Veltrix;

namespace {

// An engine side whose application configuration holds a program with content
// 1 (effect 0 with two parameters), chain 2 and control route 3.
struct Configured {
    TwoSides sides;
    boost::shared_ptr<CVTXApplicationCfg> app{new CVTXApplicationCfg()};
    boost::shared_ptr<CVTXProgramCfg> program;
    Configured()
    {
        // The casts below are dereferenced without checks, so setDefaults has to have created the
        // current program and its collections first.
        app->setDefaults();
        sides.engine.config = app;
        // Each cast is a typed view of an object held inside app, so the records added below are
        // where the resolver looks.
        program = boost::dynamic_pointer_cast<CVTXProgramCfg>(app->Preferences().currentProgram);
        auto contents = boost::dynamic_pointer_cast<CVTXChainContentsCfg>(program->chainContents);
        auto content = boost::shared_ptr<CVTXChainContentCfg>(new CVTXChainContentCfg());
        auto effect = boost::shared_ptr<CVTXEffectModuleCfg>(new CVTXEffectModuleCfg());
        effect->parameters.emplace_back(new CVTXAudioParameterCfg());
        effect->parameters.emplace_back(new CVTXAudioParameterCfg());
        content->effectModules[0] = effect;
        contents->contents[1] = content;
        // reset on the map entry creates slot 2 and fills it with a new chain record; control
        // route 3 is made the same way.
        boost::dynamic_pointer_cast<CVTXChainsCfg>(program->chainConfigs)->chains[2].reset(new CVTXChainCfg());
        auto routes = boost::dynamic_pointer_cast<CVTXMIDIRoutesCfg>(program->midiRoutes);
        boost::dynamic_pointer_cast<CVTXMIDIControlRoutesCfg>(routes->controlRoutes)->routes[3].reset(new CVTXMIDIControlRouteCfg());
    }
    CVTXSerializablePtr Resolve(const std::string& address)
    {
        // Resolution runs on the engine side, the side that holds app.
        return sides.engine.controller()->ResolveConfigAddress(address);
    }
    CVTXGeneralAppCfg& General() { return app->Preferences().GeneralPreferences(); }
};

TEST(ConfigResolver, AddressesNameTheirRecords)
{
    Configured c;
    auto& prefs = c.app->Preferences();
    auto contents = boost::dynamic_pointer_cast<CVTXChainContentsCfg>(c.program->chainContents);
    auto content = boost::dynamic_pointer_cast<CVTXChainContentCfg>(contents->contents[1]);
    auto effect = boost::dynamic_pointer_cast<CVTXEffectModuleCfg>(content->effectModules[0]);
    auto routes = boost::dynamic_pointer_cast<CVTXMIDIRoutesCfg>(c.program->midiRoutes);
    // EXPECT_EQ on shared pointers compares the addresses of the objects, so each address must
    // yield the very record stored in the fixture.
    const std::pair<std::string, CVTXSerializablePtr> cases[] = {
        {"<dict></dict>", c.app},
        {"<dict><key>Preferences</key></dict>", c.app->preferences},
        {"<dict><key>Program Bank</key></dict>", c.app->programBank},
        {"<dict><key>VST Host Configuration</key></dict>", prefs.vstHost},
        {"<dict><key>General Preferences</key></dict>", prefs.generalPreferences},
        {"<dict><key>ASIO Host Configuration</key></dict>", prefs.asioHost},
        {"<dict><key>MIDI Interface Configuration</key></dict>", prefs.midiInterface},
        {"<dict><key>Network Configuration</key></dict>", prefs.network},
        {"<dict><key>HW Network Configuration</key></dict>", prefs.hwNetwork},
        {"<dict><key>Tracking Tool Configuration</key></dict>", prefs.trackingTool},
        {"<dict><key>Current Program</key></dict>", c.program},
        {"<dict><key>CP Properties</key></dict>", c.program->properties},
        {"<dict><key>Program</key><dict><key>MIDI Routes</key></dict></dict>", routes},
        {"<dict><key>Program</key><dict><key>MIDI Routes</key><dict><key>Control Routes</key></dict></dict></dict>", routes->controlRoutes},
        {"<dict><key>Program</key><dict><key>MIDI Routes</key><dict><key>Note Routes</key></dict></dict></dict>", routes->noteRoutes},
        {"<dict><key>Program</key><dict><key>Chain Configs</key></dict></dict>", c.program->chainConfigs},
        {"<dict><key>Program</key><dict><key>Chain Contents</key></dict></dict>", c.program->chainContents},
        {"<dict><key>Application Specific State</key></dict>", prefs.applicationState},
        {"<dict><key>USB Configuration</key></dict>", prefs.usb},
        {"<dict><key>Courts Description</key></dict>", prefs.courtsDescriptions},
        {"<dict><key>TwoModes Description</key></dict>", prefs.twoSetups},
        {MakeChainConfigAddress(2), boost::dynamic_pointer_cast<CVTXChainsCfg>(c.program->chainConfigs)->chains[2]},
        {MakeChainContentAddress(1), content},
        {MakeEffectModuleAddress(1, 0), effect},
        {MakeEffectParameterAddress(1, 0, 1), effect->parameters[1]},
        {MakeMIDIControlRouteAddress(3), boost::dynamic_pointer_cast<CVTXMIDIControlRoutesCfg>(routes->controlRoutes)->routes[3]},
        // Names of records that do not exist, or of nothing at all: no record.
        {MakeChainContentAddress(7), nullptr},
        {MakeEffectModuleAddress(1, 5), nullptr},
        {MakeEffectParameterAddress(1, 0, 2), nullptr},
        {MakeMIDINoteRouteAddress(3), nullptr},
        {"<dict><key>Program</key><dict><key>Chain Contents</key><dict><key>Content 7</key></dict></dict></dict>", nullptr},
        {"<dict><key>Nothing</key></dict>", nullptr},
        {kOfflineProcessorAddress, nullptr},
        {"", nullptr},
    };
    // The null rows cover numbers past what exists (parameter 2 where only 0 and 1 were added), a
    // note route where only control route 3 exists, an unpadded content number, an unknown key,
    // the offline processor address and empty text.
    for (const auto& entry : cases) {
        EXPECT_EQ(c.Resolve(entry.first), entry.second) << entry.first;
    }
}

// One row: the command sent and whether the message carries a general preferences record with knob
// mode 2 or else the given text. It also holds the knob mode, audio directory and announcement
// expected afterwards.
struct FallbackCase {
    const char* name;
    int command;
    bool withRecord;  // else the text below (or nothing when empty)
    const char* text;
    VTXLong knobMode;  // afterwards
    const char* audioDirectory;
    bool announced;
};

class ConfigFallback : public testing::TestWithParam<FallbackCase> {};

TEST_P(ConfigFallback, AppliedOnlyWhenItCanBe)
{
    const auto& p = GetParam();
    Configured c;
    // Known starting values: a change shows in knobMode, and audioDirectory shows whether the
    // whole record was replaced or only named keys were merged.
    c.General().knobMode = 1;
    c.General().audioDirectory = "/kept";
    // Attached to the engine side; its recorded calls show below whether the change was announced.
    TestModule listener(c.sides.engine, "Listener", false);
    CVTXSerializablePtr record;
    if (p.withRecord) {
        auto general = boost::shared_ptr<CVTXGeneralAppCfg>(new CVTXGeneralAppCfg());
        general->knobMode = 2;
        record = general;
    }
    auto message = boost::make_shared<CVTXConfigMessage>(kGUIConnection, "gui", "<dict><key>General Preferences</key></dict>",
                                                          std::string(), p.command, record);
    // An empty text leaves the message's config text as it was constructed.
    if (*p.text)
        message->GetConfigText() = p.text;
    // Stderr is captured around the send so error output from rejected rows stays out of the test
    // log; its text is not checked here.
    StderrCapture err;
    c.sides.gui.controller()->SendMessage(message);
    err.Take();
    EXPECT_EQ(c.General().knobMode, p.knobMode);
    EXPECT_EQ(c.General().audioDirectory, p.audioDirectory);
    // An announcement is an OnModuleUpdate call naming the general preferences address.
    const bool announced = std::find(listener.calls.begin(), listener.calls.end(),
                                     "OnModuleUpdate <dict><key>General Preferences</key></dict>") != listener.calls.end();
    EXPECT_EQ(announced, p.announced);
}

// With a record, update and set both give knob mode 2 and an empty directory, so the record
// replaces the whole general preferences. With text, update keeps /kept while set clears it. Bad
// or foreign text, delete and a data-less query change and announce nothing; reset gives knob mode
// 0 and keeps /kept.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigFallback,
    testing::Values(FallbackCase{"updateRecord", CmdUpdate, true, "", 2, "", true},
                    FallbackCase{"setRecord", CmdSet, true, "", 2, "", true},
                    FallbackCase{"updateText", CmdUpdate, false, "<dict><key>Knob Mode</key><integer>3</integer></dict>", 3, "/kept", true},
                    FallbackCase{"setText", CmdSet, false, "<dict><key>Knob Mode</key><integer>3</integer></dict>", 3, "", true},
                    FallbackCase{"badTextChangesNothing", CmdSet, false, "<dict><key>Knob Mode</key><integer>x</integer></dict>", 1, "/kept", false},
                    FallbackCase{"foreignTextChangesNothing", CmdSet, false, "<dict><key>Other</key><integer>3</integer></dict>", 1, "/kept", false},
                    FallbackCase{"deleteChangesNothing", CmdDelete, true, "", 1, "/kept", false},
                    FallbackCase{"queryWithoutData", CmdQuery, false, "", 1, "/kept", false},
                    FallbackCase{"resetToDefaults", CmdReset, false, "", 0, "/kept", true}),
    [](const testing::TestParamInfo<FallbackCase>& info) { return std::string(info.param.name); });

// Set with a record sent to addresses that resolve to nothing must report each refusal and leave
// the saved text of the whole configuration identical.
TEST(ConfigFallback, UnknownAddressesChangeNothing)
{
    Configured c;
    c.General().knobMode = 1;
    std::string before;
    c.app->getDictionary()->SaveToString(before);
    for (const std::string& address : {MakeChainContentAddress(7), std::string("<dict><key>Nothing</key></dict>")}) {
        auto message = boost::make_shared<CVTXConfigMessage>(kGUIConnection, "gui", address, std::string(), CmdSet,
                                                              CVTXSerializablePtr(new CVTXGeneralAppCfg()));
        StderrCapture err;
        c.sides.gui.controller()->SendMessage(message);
        // The error names the address and ends with a newline, one line per refused message.
        EXPECT_EQ(err.Take(), "No configuration record at the address: " + address + "\n");
    }
    std::string after;
    c.app->getDictionary()->SaveToString(after);
    EXPECT_EQ(after, before);
}

}  // namespace
