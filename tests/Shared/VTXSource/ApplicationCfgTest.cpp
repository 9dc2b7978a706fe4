/*
 * Tests of the application configuration records: the line a fresh record writes, the full default
 * preferences file, how child sections survive reset, load, copy and merge, the equality rules,
 * and the byte state with its reader. The default file is compared against an indented outline of
 * its keys, one line per entry with two spaces per nesting level. Line forms are compared as
 * literal texts, which also fixes the order in which keys are written.
 */
#include <gtest/gtest.h>

#include <tinyxml.h>

#include "RecordTestHelpers.h"
#include "VTXApplicationCfg.h"
#include "VTXAudioDeviceCfg.h"
#include "VTXBancoraStateCfg.h"
#include "VTXColorCfg.h"
#include "VTXCourtCfg.h"
#include "VTXMIDICfg.h"
#include "VTXNetworkCfg.h"
#include "VTXProgramCfg.h"
#include "VTXVSTHostCfg.h"

using namespace Veltrix;
using namespace Veltrix::test;

namespace {

void OutlineValue(const TiXmlElement* v, const std::string& indent, std::string& out);

// The key tree of a plist dict, one line per entry, read with the XML library
// alone so that the check does not lean on the record code.
void OutlineDict(const TiXmlElement* dict, const std::string& indent, std::string& out)
{
    // A plist dict alternates key and value elements: k is the key, v its value, and setting k to
    // v lets the loop's step jump to the next key, so <key>Tempo</key><real>120</real> gives the
    // line "Tempo: real 120"; a key without text prints an empty name.
    for (const TiXmlElement* k = dict->FirstChildElement(); k; k = k->NextSiblingElement()) {
        const TiXmlElement* v = k->NextSiblingElement();
        out += indent + (k->GetText() ? k->GetText() : "") + ": ";
        OutlineValue(v, indent, out);
        k = v;
    }
}

void OutlineValue(const TiXmlElement* v, const std::string& indent, std::string& out)
{
    // Dicts print "dict" and their entries two spaces deeper; arrays print "array" and each
    // element as a "- " line, with nested content four spaces deeper; anything else prints its
    // element name and text, so <integer>512</integer> gives "integer 512" and <false /> gives
    // just "false".
    const std::string name = v->ValueStr();
    if (name == "dict") {
        out += "dict\n";
        OutlineDict(v, indent + "  ", out);
    } else if (name == "array") {
        out += "array\n";
        for (const TiXmlElement* e = v->FirstChildElement(); e; e = e->NextSiblingElement()) {
            out += indent + "  - ";
            OutlineValue(e, indent + "    ", out);
        }
    } else {
        out += name + (v->GetText() ? std::string(" ") + v->GetText() : std::string()) + "\n";
    }
}

std::string OutlineFile(const std::string& path)
{
    TiXmlDocument doc;
    // A file that does not parse yields a text that no expected outline equals, so the test fails
    // on the comparison.
    if (!doc.LoadFile(path.c_str()))
        return "unreadable";
    const TiXmlElement* dict = doc.FirstChildElement("plist")->FirstChildElement("dict");
    std::string out;
    OutlineDict(dict, "", out);
    return out;
}

// Outlines one entry of the USB Supported array at the depth it sits in the file: the "- dict"
// line at four spaces and its keys at eight; std::to_string writes numbers in decimal, so 0x0911
// appears as "integer 2321".
std::string Pedal(const char* name, int vid, int pid, int one, int two, int four)
{
    return "    - dict\n        Name: string " + std::string(name) + "\n        VID: integer " + std::to_string(vid) +
           "\n        PID: integer " + std::to_string(pid) + "\n        Mapping: dict\n          1: integer " +
           std::to_string(one) + "\n          2: integer " + std::to_string(two) + "\n          4: integer " +
           std::to_string(four) + "\n";
}

// The line form of a freshly constructed preferences record: the twelve top-level sections and
// their nested sections appear as dicts even when empty, and the only scalar written is
// DelkaJednani with 0.
const char kFreshPreferences[] =
    "<dict><key>General Preferences</key><dict /><key>ASIO Host Configuration</key><dict><key>Audio Properties"
    "</key><dict /></dict><key>MIDI Interface Configuration</key><dict><key>MIDI Inputs</key><dict /><key>MIDI "
    "Outputs</key><dict /></dict><key>VST Host Configuration</key><dict /><key>Current Program</key><dict><key>"
    "Chain Configs</key><dict /><key>Chain Contents</key><dict /><key>Application Id</key><dict /><key>MIDI Routes"
    "</key><dict><key>Control Routes</key><dict /><key>Note Routes</key><dict /></dict><key>Properties</key><dict>"
    "<key>DelkaJednani</key><real>0</real><key>MacrosSetup</key><dict /></dict></dict><key>Network Configuration"
    "</key><dict /><key>HW Network Configuration</key><dict /><key>USB Configuration</key><dict /><key>Tracking "
    "Tool Configuration</key><dict /><key>Application Specific State</key><dict /><key>Courts Descriptions</key>"
    "<dict /><key>TwoStatesDescription</key><dict><key>Setup1</key><dict /><key>Setup2</key><dict /></dict></dict>";

}  // namespace

TEST(PreferencesCfg, FreshRecordWritesTwelveKeys)
{
    CVTXPreferencesCfg prefs;
    EXPECT_EQ(Line(prefs), kFreshPreferences);
    CVTXApplicationCfg app;
    // The application record nests the whole preferences line under its Preferences key and
    // follows it with the program bank section.
    EXPECT_EQ(Line(app), std::string("<dict><key>Preferences</key>") + kFreshPreferences +
                             "<key>Program Bank</key><dict><key>Bank Info</key><dict><key>Application Id</key>"
                             "<dict /></dict></dict></dict>");
}

TEST(PreferencesCfg, FreshPreferencesFileKeyByKey)
{
    CVTXApplicationCfg app;
    app.setDefaults();
    ScratchDir dir;
    const std::string path = dir.File("Preferences.plist");
    // Only the preferences section is saved, so the outline starts at its twelve keys.
    ASSERT_EQ(app.Preferences().getDictionary()->SaveToFile(path), 0);

    const std::string expected =
        "General Preferences: dict\n"
        "  Knob Mode: integer 0\n"
        "  Start Processing: false\n"
        "  Reopen Last Program: true\n"
        "ASIO Host Configuration: dict\n"
        "  Running: false\n"
        "  Audio Properties: dict\n"
        "    Sample Rate: real 44100\n"
        "    Buffer Size: integer 512\n"
        "    Sample Size: integer 0\n"
        "    Preview Channels: array\n"
        "      - integer 0\n"
        "      - integer 1\n"
        "MIDI Interface Configuration: dict\n"
        "  Tempo: real 120\n"
        "  Midi Inputs Enabled: false\n"
        "  Midi Outputs Enabled: false\n"
        "  Synchronization On: false\n"
        "  Learn On: false\n"
        "  MIDI Inputs: dict\n"
        "  MIDI Outputs: dict\n"
        "VST Host Configuration: dict\n"
        "  Auto VST Scan Enabled: true\n"
        "Current Program: dict\n"
        "  Chain Configs: dict\n"
        "  Chain Contents: dict\n"
        "  Application Id: dict\n"
        "  ID Data Format: string VTX Program Data 1.0\n"
        "  MIDI Routes: dict\n"
        "    Control Routes: dict\n"
        "    Note Routes: dict\n"
        "  Program Tempo: integer 120\n"
        "  Program Locked: false\n"
        "  Stored By: string upDeck-100-Win\n"
        "  Properties: dict\n"
        "    DelkaJednani: real 0\n"
        "    TranscriptionEnabled: false\n"
        "    MacrosSetup: dict\n"
        "Network Configuration: dict\n"
        "  Server Enabled: false\n"
        "  Server IP Address: string 127.0.0.1\n"
        "  Server Port: integer 5001\n"
        "HW Network Configuration: dict\n"
        "  Server Enabled: false\n"
        "  Server IP Address: string 127.0.0.1\n"
        "  Server Port: integer 5001\n"
        "USB Configuration: dict\n"
        "  Supported: array\n" +
        Pedal("Phillips_LFH_2330", 0x0911, 0x091A, 1, 0, 2) + Pedal("Phillips_LFH_2320", 0x0911, 0x1844, 1, 0, 2) +
        Pedal("Phillips_LFH_6220", 0x0911, 0x184C, 2, 1, 0) + Pedal("Olympus", 0x07B4, 0x0218, 2, 1, 0) +
        Pedal("Olympus RS31H", 0x07B4, 0x025F, 1, 0, 2) + Pedal("Infinity USB2", 0x05F3, 0x00FF, 2, 0, 1) +
        "  Enabled: false\n"
        "  PlayModeHold: false\n"
        "Tracking Tool Configuration: dict\n"
        "Application Specific State: dict\n"
        "Courts Descriptions: dict\n"
        "TwoStatesDescription: dict\n"
        "  Setup1: dict\n"
        "    Channels Number: integer 4\n"
        "  Setup2: dict\n"
        "    Channels Number: integer 4\n";
    EXPECT_EQ(OutlineFile(path), expected);

    // Read back into a new record with defaults and written again: same bytes.
    CVTXPreferencesCfg back;
    // The reread record starts from defaults like the saved one, and the file it writes must match
    // the saved bytes exactly.
    back.setDefaults();
    ASSERT_EQ(back.getDictionary()->LoadFromFile(path), 0);
    EXPECT_EQ(FileText(back), ReadFileBytes(path));
}

TEST(PreferencesCfg, ChildrenStayInPlace)
{
    CVTXPreferencesCfg prefs;
    prefs.setDefaults();
    prefs.USB().enabled = true;
    prefs.GeneralPreferences().audioDirectory = "/home/%un%/Jednani/%js%";
    prefs.TwoSetups().SetStandardSetups();
    auto usb = prefs.usb;
    const std::string before = Line(prefs);

    // Resetting keeps the same USB child object and leaves the written line unchanged.
    prefs.resetToUnset();
    EXPECT_EQ(prefs.usb, usb);
    EXPECT_EQ(Line(prefs), before);

    // A text without "USB Configuration" leaves the USB section as it was.
    EXPECT_EQ(LoadLine(prefs, "<dict><key>General Preferences</key><dict><key>Knob Mode</key><integer>2</integer>"
                              "</dict></dict>"),
              0);
    // Loading works into the existing members: the USB section and the audio directory, absent
    // from the text, keep their earlier values while the knob mode is taken.
    EXPECT_EQ(prefs.usb, usb);
    EXPECT_TRUE(prefs.USB().enabled == true);
    EXPECT_EQ(prefs.GeneralPreferences().knobMode, 2);
    EXPECT_EQ(prefs.GeneralPreferences().audioDirectory, "/home/%un%/Jednani/%js%");

    // The offline job is held but never written or read.
    prefs.OfflineProcessor().sourceFilePath = "/x.wav";
    EXPECT_EQ(Line(prefs).find("/x.wav"), std::string::npos);

    CVTXPreferencesCfg merged;
    // The merge carries the offline job even though it is never written, and the second setup's
    // name set by SetStandardSetups.
    EXPECT_EQ(merged.mergeFrom(&prefs), 0);
    EXPECT_EQ(merged.GeneralPreferences().knobMode, 2);
    EXPECT_EQ(merged.OfflineProcessor().sourceFilePath, "/x.wav");
    EXPECT_EQ(merged.TwoSetups().Setup2().name, "Multitrack Defense");
}

TEST(ApplicationCfg, CopyGivesOwnChildren)
{
    CVTXApplicationCfg source;
    source.setDefaults();
    source.Preferences().GeneralPreferences().programBanksDirectory = "/banks";
    source.ProgramBank().programs[0].reset(new CVTXProgramCfg());

    CVTXApplicationCfg target;
    // The child pointers are taken before copyFrom to check that copying fills the target's
    // existing sections instead of replacing them.
    auto prefs = target.preferences, bank = target.programBank;
    EXPECT_EQ(target.copyFrom(&source), 0);
    EXPECT_EQ(target.preferences, prefs);
    EXPECT_EQ(target.programBank, bank);
    EXPECT_EQ(Line(target), Line(source));
    // A later change to the source must not reach the target, and the program slot holds a
    // different object.
    source.Preferences().GeneralPreferences().programBanksDirectory = "/changed";
    EXPECT_EQ(target.Preferences().GeneralPreferences().programBanksDirectory, "/banks");
    EXPECT_NE(target.ProgramBank().programs[0], source.ProgramBank().programs[0]);

    CVTXApplicationCfg partial;
    partial.Preferences().GeneralPreferences().knobMode = 3;
    // A fresh record's unset members do not overwrite in a merge, so only the knob mode changes.
    EXPECT_EQ(target.mergeFrom(&partial), 0);
    EXPECT_EQ(target.Preferences().GeneralPreferences().knobMode, 3);
    EXPECT_EQ(target.Preferences().GeneralPreferences().programBanksDirectory, "/banks");

    // Equality follows the sections' own rules: the current program compares
    // its properties as objects, so two configurations are never equal.
    EXPECT_TRUE(target == target);
    EXPECT_FALSE(target == source);
    // A null source and a record of another class are both refused with 1.
    EXPECT_EQ(target.mergeFrom(nullptr), 1);
    EXPECT_EQ(target.copyFrom(&partial.Preferences()), 1);
}

TEST(GeneralAppCfg, CompareAndMerge)
{
    CVTXGeneralAppCfg a, b;
    a.setDefaults();
    b.setDefaults();
    // An indeterminate tribool on one side does not count against equality with the default false.
    a.startProcessing = boost::logic::indeterminate;
    EXPECT_TRUE(a == b);
    b.reopenLastProgram = false;
    EXPECT_FALSE(a == b);
    CVTXGeneralAppCfg update;
    update.audioDirectory = "/a";
    update.currentProgram = 4;
    // Only the set members of the update are taken: the current program and audio directory appear
    // after b's own values, and the unset members of update leave b's values, including the false
    // reopen flag.
    EXPECT_EQ(b.mergeFrom(&update), 0);
    EXPECT_EQ(Line(b), "<dict><key>Knob Mode</key><integer>0</integer><key>Start Processing</key><false />"
                       "<key>Reopen Last Program</key><false /><key>Current Program</key><integer>4</integer>"
                       "<key>Audio Directory</key><string>/a</string></dict>");
}

TEST(StateCfg, BytesAndMasterSettings)
{
    CVTXStateCfg empty, filled;
    // An empty byte state writes no key at all.
    EXPECT_EQ(Line(empty), "<dict />");
    const std::string master = "<dict><key>Court ID</key><string>ABCD</string></dict>";
    filled.state.assign(master.begin(), master.end());
    // The bytes are written as a base64 data element under the State key.
    EXPECT_EQ(Line(filled),
              "<dict><key>State</key><data>PGRpY3Q+PGtleT5Db3VydCBJRDwva2V5PjxzdHJpbmc+QUJDRDwvc3RyaW5nPjwvZGljdD4="
              "</data></dict>");
    // Merging from a record with no state keeps the bytes.
    EXPECT_EQ(filled.mergeFrom(&empty), 0);
    EXPECT_EQ(std::string(filled.state.begin(), filled.state.end()), master);
    EXPECT_FALSE(filled == empty);

    // What a reader gets: defaults, then the keys that the text holds.
    auto settings = ReadBancoraState(filled);
    EXPECT_EQ(settings->courtID, "ABCD");
    // The color lists come from the defaults, nine and four entries, since the stored text holds
    // only the court ID.
    EXPECT_EQ(settings->defaultChannelColors.size(), 9u);
    EXPECT_EQ(settings->defaultGroupChannelColors.size(), 4u);
    EXPECT_EQ(ReadBancoraState(empty)->courtID, "");
}
