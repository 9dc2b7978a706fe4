/*
 * Pins the behaviour of the MIDI configuration records: the interface settings with their input
 * and output device lists, and the routes record with its numbered control and note route lists.
 * Each test drives a record through setDefaults, resetToUnset, mergeFrom, copyFrom, loading or
 * comparison, then checks the exact written text via FileForm and LineForm, or the child objects
 * by pointer. Lists hold shared pointers to base-class entries keyed by number, so the helpers
 * build entries and cast them back to their concrete types. Unset values (indeterminate switches,
 * kVTXUnsetLong, kVTXUnsetDouble, empty strings) are left out of the written form and change how
 * merging and comparison treat a member.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "AllKindsRecord.h"
#include "RecordForms.h"
#include "VTXMIDICfg.h"

using namespace Veltrix;
using boost::logic::indeterminate;
using boost::logic::tribool;

namespace {

// Builds a device with only these three members set; pass indeterminate or kVTXUnsetDouble to
// leave one unset so it is not written.
boost::shared_ptr<CVTXMIDIDeviceCfg> Device(const std::string& name, tribool enabled, double tempo)
{
    boost::shared_ptr<CVTXMIDIDeviceCfg> d(new CVTXMIDIDeviceCfg());
    d->deviceName = name;
    d->enabled = enabled;
    d->deviceTempo = tempo;
    return d;
}

// Builds a control route with only the controller number and target address set.
boost::shared_ptr<CVTXMIDIControlRouteCfg> ControlRoute(VTXLong controller, const std::string& target)
{
    boost::shared_ptr<CVTXMIDIControlRouteCfg> r(new CVTXMIDIControlRouteCfg());
    r->controllerNumber = controller;
    r->targetAddress = target;
    return r;
}

// at() throws for a missing number instead of inserting an empty slot as operator[] would; the
// static_cast assumes the entry was created as a control route.
CVTXMIDIControlRouteCfg& ControlAt(const CVTXMIDIControlRoutesCfg& list, VTXLong n)
{
    return static_cast<CVTXMIDIControlRouteCfg&>(*list.routes.at(n));
}

// Same lookup for device lists; the entry must have been created as a device.
CVTXMIDIDeviceCfg& DeviceAt(const CVTXMIDIDevicesCfg& list, VTXLong n)
{
    return static_cast<CVTXMIDIDeviceCfg&>(*list.devices.at(n));
}

// Every member set, none to a default value.
void FillNoteRoute(CVTXMIDINoteRouteCfg& r)
{
    r.enabled = false;
    r.allowAfterTouch = true;
    r.allowControlChange = false;
    r.allowPitchBend = true;
    r.allowProgramChange = false;
    r.allowSustain = true;
    r.allowSystemMessages = false;
    r.hiNoteLimit = 100;
    r.lowNoteLimit = 20;
    r.hiVelocityLimit = 110;
    r.lowVelocityLimit = 10;
    r.inputDevice = 2;
    r.noteTranspose = -12;
    r.veloTransform = 3;
    r.programChange = 5;
    r.receiveChannel = 9;
    r.sendChannel = 15;
}

}  // namespace

TEST(MIDICfg, DefaultInterfaceConfigurationFileForm)
{
    CVTXMIDICfg r;
    r.syncDeviceName = "Clock";
    // The device's enabled switch and tempo are unset, so the expected text shows what setDefaults
    // fills into list members.
    r.inputs()->devices[0] = Device("USB Keyboard", indeterminate, kVTXUnsetDouble);
    // setDefaults sets the tempo to 120 and the four switches and the run state to false, keeps
    // the sync device name, and also gives each input device its defaults.
    r.setDefaults();
    // running is checked on the object since the expected text below has no key for it.
    EXPECT_TRUE(r.running == false);
    EXPECT_EQ(FileForm(r), std::string(PlistHead()) +
                               "    <dict>\n"
                               "        <key>Tempo</key>\n"
                               "        <real>120</real>\n"
                               "        <key>Midi Inputs Enabled</key>\n"
                               "        <false />\n"
                               "        <key>Midi Outputs Enabled</key>\n"
                               "        <false />\n"
                               "        <key>Synchronization On</key>\n"
                               "        <false />\n"
                               "        <key>Learn On</key>\n"
                               "        <false />\n"
                               "        <key>Sync Device Name</key>\n"
                               "        <string>Clock</string>\n"
                               "        <key>MIDI Inputs</key>\n"
                               "        <dict>\n"
                               "            <key>Device 000</key>\n"
                               "            <dict>\n"
                               "                <key>Device Name</key>\n"
                               "                <string>USB Keyboard</string>\n"
                               "                <key>Enabled</key>\n"
                               "                <true />\n"
                               "                <key>Device Tempo</key>\n"
                               "                <real>120</real>\n"
                               "            </dict>\n"
                               "        </dict>\n"
                               "        <key>MIDI Outputs</key>\n"
                               "        <dict />\n"
                               "    </dict>\n"
                               "</plist>\n");
}

TEST(MIDICfg, DefaultRoutesFileForm)
{
    CVTXMIDIControlRouteCfg control;
    // The target address is set only to show that setDefaults clears it: the expected text has no
    // Target Address key.
    control.targetAddress = "somewhere";
    control.setDefaults();
    EXPECT_EQ(FileForm(control), std::string(PlistHead()) +
                                     "    <dict>\n"
                                     "        <key>Enabled</key>\n"
                                     "        <true />\n"
                                     "        <key>Control Max</key>\n"
                                     "        <integer>127</integer>\n"
                                     "        <key>Control Min</key>\n"
                                     "        <integer>0</integer>\n"
                                     "        <key>Controlled Parameter</key>\n"
                                     "        <integer>0</integer>\n"
                                     "        <key>Controller Number</key>\n"
                                     "        <integer>7</integer>\n"
                                     "        <key>Input Device</key>\n"
                                     "        <integer>-1</integer>\n"
                                     "        <key>Receive Channel</key>\n"
                                     "        <integer>-1</integer>\n"
                                     "    </dict>\n"
                                     "</plist>\n");

    CVTXMIDINoteRouteCfg note;
    note.setDefaults();
    // Note route defaults: enabled, every allow switch off, full 0 to 127 note and velocity
    // ranges, no transpose or velocity transform, and -1 for device, program and both channels.
    EXPECT_EQ(FileForm(note), std::string(PlistHead()) +
                                  "    <dict>\n"
                                  "        <key>Enabled</key>\n"
                                  "        <true />\n"
                                  "        <key>Allow AfterTouch</key>\n"
                                  "        <false />\n"
                                  "        <key>Allow Control Change</key>\n"
                                  "        <false />\n"
                                  "        <key>Allow Pitch Bend</key>\n"
                                  "        <false />\n"
                                  "        <key>Allow Program Change</key>\n"
                                  "        <false />\n"
                                  "        <key>Allow Sustain</key>\n"
                                  "        <false />\n"
                                  "        <key>Allow System Messages</key>\n"
                                  "        <false />\n"
                                  "        <key>Hi Note Limit</key>\n"
                                  "        <integer>127</integer>\n"
                                  "        <key>Low Note Limit</key>\n"
                                  "        <integer>0</integer>\n"
                                  "        <key>Hi Velocity Limit</key>\n"
                                  "        <integer>127</integer>\n"
                                  "        <key>Low Velocity Limit</key>\n"
                                  "        <integer>0</integer>\n"
                                  "        <key>Input Device</key>\n"
                                  "        <integer>-1</integer>\n"
                                  "        <key>Note Transpose</key>\n"
                                  "        <integer>0</integer>\n"
                                  "        <key>Velo Transform</key>\n"
                                  "        <integer>0</integer>\n"
                                  "        <key>Program Change</key>\n"
                                  "        <integer>-1</integer>\n"
                                  "        <key>Receive Channel</key>\n"
                                  "        <integer>-1</integer>\n"
                                  "        <key>Send Channel</key>\n"
                                  "        <integer>-1</integer>\n"
                                  "    </dict>\n"
                                  "</plist>\n");

    // The defaults of the routes record empty both lists.
    CVTXMIDIRoutesCfg routes;
    routes.control()->routes[1] = ControlRoute(7, "x");
    routes.notes()->routes[2].reset(new CVTXMIDINoteRouteCfg());
    // Contrast with device lists, whose setDefaults keeps each entry and resets its members.
    routes.setDefaults();
    EXPECT_EQ(FileForm(routes), std::string(PlistHead()) +
                                    "    <dict>\n"
                                    "        <key>Control Routes</key>\n"
                                    "        <dict />\n"
                                    "        <key>Note Routes</key>\n"
                                    "        <dict />\n"
                                    "    </dict>\n"
                                    "</plist>\n");
}

TEST(MIDICfg, DefaultsOfDevicesKeepTheirNames)
{
    CVTXMIDIDeviceCfg device;
    device.deviceName = "Port 1";
    // The name is kept while enabled and tempo get their defaults.
    device.setDefaults();
    EXPECT_EQ(LineForm(device), "<dict><key>Device Name</key><string>Port 1</string><key>Enabled</key><true />"
                                "<key>Device Tempo</key><real>120</real></dict>");
    CVTXMIDIDevicesCfg list;
    list.devices[3] = Device("Port 3", false, 90);
    // The list keeps device 3 under its number; its enabled false becomes true and its tempo of 90
    // becomes 120.
    list.setDefaults();
    ASSERT_EQ(list.devices.size(), 1u);
    EXPECT_TRUE(DeviceAt(list, 3).enabled == true);
    EXPECT_EQ(DeviceAt(list, 3).deviceTempo, 120.0);
}

TEST(MIDICfg, FreshRecordsHoldTheirChildLists)
{
    CVTXMIDICfg midi;
    // A fresh record already owns empty child lists, so their keys appear even though every scalar
    // is unset and left out.
    EXPECT_EQ(LineForm(midi), "<dict><key>MIDI Inputs</key><dict /><key>MIDI Outputs</key><dict /></dict>");
    CVTXMIDIRoutesCfg routes;
    EXPECT_EQ(LineForm(routes), "<dict><key>Control Routes</key><dict /><key>Note Routes</key><dict /></dict>");
}

TEST(MIDICfg, NumberedKeys)
{
    CVTXMIDIControlRoutesCfg list;
    list.routes[1] = ControlRoute(7, "");
    list.routes[12] = ControlRoute(10, "");
    list.routes[1000] = ControlRoute(11, "");
    // Numbers are padded to three digits, so 1 gives Route 001 and 12 gives Route 012, while 1000
    // keeps all four digits; the empty target address is left out.
    EXPECT_EQ(LineForm(list), "<dict><key>Route 001</key><dict><key>Controller Number</key><integer>7</integer></dict>"
                              "<key>Route 012</key><dict><key>Controller Number</key><integer>10</integer></dict>"
                              "<key>Route 1000</key><dict><key>Controller Number</key><integer>11</integer></dict>"
                              "</dict>");
    CVTXMIDIDevicesCfg devices;
    devices.devices[0] = Device("In", indeterminate, kVTXUnsetDouble);
    // Device keys use the same padding, and only the name is written because enabled and tempo are
    // unset.
    EXPECT_EQ(LineForm(devices), "<dict><key>Device 000</key><dict><key>Device Name</key><string>In</string>"
                                 "</dict></dict>");
}

TEST(MIDICfg, InterfaceConfigurationRoundTrips)
{
    CVTXMIDICfg r;
    r.tempo = 96.5;
    r.midiInputsEnabled = true;
    r.midiOutputsEnabled = false;
    r.synchronizationOn = true;
    r.learnOn = false;
    r.syncDeviceName = "Clock";
    r.inputs()->devices[0] = Device("In A", true, 100);
    r.inputs()->devices[2] = Device("In B", false, 140);
    r.outputs()->devices[1] = Device("Out", true, 120);
    // running is set only to show that it does not survive the trip through text.
    r.running = true;

    CVTXMIDICfg back;
    ASSERT_EQ(LoadLine(back, LineForm(r)), 0);
    EXPECT_EQ(LineForm(back), LineForm(r));
    // back == r holds although back.running is indeterminate and r.running is true, because an
    // unset switch matches any value.
    EXPECT_TRUE(back == r);
    EXPECT_TRUE(indeterminate(back.running)) << "the run state is never written";
    EXPECT_EQ(back.inputs()->devices.size(), 2u);
    EXPECT_EQ(DeviceAt(*back.inputs(), 2).deviceName, "In B");
    // Loading creates new device objects rather than sharing the original pointers.
    EXPECT_TRUE(r.inputs()->devices.at(2) != back.inputs()->devices.at(2));
}

TEST(MIDICfg, RoutesRoundTripWithAllKeys)
{
    CVTXMIDIRoutesCfg r;
    // The target address holds markup, so the round trip also shows that markup inside a string
    // value survives writing and reading.
    auto control = ControlRoute(74, "<dict><key>Program</key></dict>");
    control->enabled = true;
    control->controlMax = 100;
    control->controlMin = 27;
    control->controlledParameter = 3;
    control->inputDevice = 1;
    control->receiveChannel = 15;
    r.control()->routes[1] = control;
    boost::shared_ptr<CVTXMIDINoteRouteCfg> note(new CVTXMIDINoteRouteCfg());
    FillNoteRoute(*note);
    r.notes()->routes[4] = note;

    CVTXMIDIRoutesCfg back;
    ASSERT_EQ(LoadLine(back, LineForm(r)), 0);
    EXPECT_TRUE(back == r);
    // dynamic_cast checks that loading created a note route under number 4, not just a base-class
    // entry.
    const auto* noteBack = dynamic_cast<CVTXMIDINoteRouteCfg*>(back.notes()->routes.at(4).get());
    ASSERT_NE(noteBack, nullptr);
    // The comparison lets unset switches match, so check the written form too:
    // all seventeen keys must have been read back.
    EXPECT_TRUE(*noteBack == *note);
    EXPECT_EQ(LineForm(*noteBack), LineForm(*note));
    EXPECT_EQ(noteBack->getDictionary()->GetAttributes().size(), 17u);
    EXPECT_EQ(ControlAt(*back.control(), 1).targetAddress, "<dict><key>Program</key></dict>");
}

TEST(MIDICfg, ListLoadedOnItsOwnReadsButReportsFailure)
{
    CVTXMIDIControlRoutesCfg list;
    const std::string text = "<dict><key>Route 1</key><dict><key>Controller Number</key><integer>7</integer></dict>"
                             "<key>Route 2</key><dict><key>Target Address</key><string>t</string></dict></dict>";
    // Loading a route list directly returns 1 yet still reads every route; the unpadded key Route
    // 1 is read as number 1, and route 2 holds only a target address.
    EXPECT_EQ(LoadLine(list, text), 1);
    ASSERT_EQ(list.routes.size(), 2u);
    EXPECT_EQ(ControlAt(list, 1).controllerNumber, 7);
    EXPECT_EQ(ControlAt(list, 2).targetAddress, "t");

    CVTXMIDINoteRoutesCfg notes;
    EXPECT_EQ(LoadLine(notes, "<dict><key>Route 003</key><dict><key>Send Channel</key><integer>2</integer></dict>"
                              "</dict>"),
              1);
    ASSERT_EQ(notes.routes.size(), 1u);
    // Route 003 is read as number 3, and the entry created is a note route.
    const auto* note = dynamic_cast<CVTXMIDINoteRouteCfg*>(notes.routes.at(3).get());
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->sendChannel, 2);
}

TEST(MIDICfg, ResetKeepsDevicesAndSyncName)
{
    CVTXMIDICfg r;
    r.setDefaults();
    r.syncDeviceName = "Clock";
    r.inputs()->devices[0] = Device("In", true, 120);
    // The input list pointer is saved to show that resetToUnset keeps the same child object.
    const auto inputs = r.midiInputs;
    // resetToUnset unsets the tempo and all five switches but keeps the sync device name and the
    // input list with its devices.
    r.resetToUnset();
    EXPECT_EQ(r.tempo, kVTXUnsetDouble);
    EXPECT_TRUE(indeterminate(r.midiInputsEnabled) && indeterminate(r.midiOutputsEnabled) &&
                indeterminate(r.synchronizationOn) && indeterminate(r.learnOn) && indeterminate(r.running));
    EXPECT_EQ(r.syncDeviceName, "Clock");
    EXPECT_EQ(r.midiInputs, inputs);
    EXPECT_EQ(r.inputs()->devices.size(), 1u);

    CVTXMIDIRoutesCfg routes;
    routes.control()->routes[1] = ControlRoute(7, "");
    const auto control = routes.controlRoutes;
    // Resetting the routes record likewise keeps its control list object and its routes, unlike
    // setDefaults, which empties both lists.
    routes.resetToUnset();
    EXPECT_EQ(routes.controlRoutes, control);
    EXPECT_EQ(routes.control()->routes.size(), 1u);
}

TEST(MIDICfg, InterfaceMerge)
{
    CVTXMIDICfg target;
    target.setDefaults();
    target.syncDeviceName = "Clock";
    target.inputs()->devices[0] = Device("In A", true, 120);
    const auto inputs = target.midiInputs;

    CVTXMIDICfg src;
    src.tempo = 90;
    src.learnOn = true;
    src.running = true;
    src.syncDeviceName = "Other clock";
    // Source device 0 has an empty name and unset tempo, so only its enabled false should reach
    // the target's device 0.
    src.inputs()->devices[0] = Device("", false, kVTXUnsetDouble);
    src.outputs()->devices[4] = Device("Out", true, 100);
    // Merging takes each scalar the source has set, leaves the unset ones alone, merges devices
    // with the same number in place and adds copies of the others.
    EXPECT_EQ(target.mergeFrom(&src), 0);

    EXPECT_EQ(target.tempo, 90.0);
    EXPECT_TRUE(target.learnOn == true);
    EXPECT_TRUE(target.running == true);
    EXPECT_TRUE(target.midiInputsEnabled == false) << "unset in the source";
    EXPECT_EQ(target.syncDeviceName, "Clock") << "never merged";
    EXPECT_EQ(target.midiInputs, inputs);
    EXPECT_EQ(DeviceAt(*target.inputs(), 0).deviceName, "In A");
    EXPECT_TRUE(DeviceAt(*target.inputs(), 0).enabled == false);
    EXPECT_EQ(DeviceAt(*target.inputs(), 0).deviceTempo, 120.0);
    ASSERT_EQ(target.outputs()->devices.size(), 1u);
    // Device 4 is new to the target, so a copy is added instead of the source's shared pointer.
    EXPECT_NE(target.outputs()->devices.at(4), src.outputs()->devices.at(4));
    EXPECT_EQ(DeviceAt(*target.outputs(), 4).deviceName, "Out");
}

TEST(MIDICfg, NumberedListMergeByNumber)
{
    CVTXMIDIControlRoutesCfg target, src;
    target.routes[1] = ControlRoute(1, "one");
    target.routes[2] = ControlRoute(2, "two");
    // Route 2's pointer is saved to check that merging updates the existing object.
    const auto route2 = target.routes[2];
    auto merged = ControlRoute(kVTXUnsetLong, "two merged");
    merged->enabled = false;
    src.routes[2] = merged;
    auto added = ControlRoute(kVTXUnsetLong, "five");
    // Route 5 holds the defaults except for an unset controller number.
    added->setDefaults();
    added->controllerNumber = kVTXUnsetLong;
    src.routes[5] = added;

    EXPECT_EQ(target.mergeFrom(&src), 0);
    ASSERT_EQ(target.routes.size(), 3u);
    EXPECT_EQ(ControlAt(target, 1).targetAddress, "one");
    EXPECT_EQ(target.routes.at(2), route2) << "merged in place";
    EXPECT_EQ(ControlAt(target, 2).targetAddress, "two merged");
    EXPECT_EQ(ControlAt(target, 2).controllerNumber, 2) << "unset in the source, kept";
    EXPECT_TRUE(ControlAt(target, 2).enabled == false);
    EXPECT_NE(target.routes.at(5), src.routes.at(5)) << "a copy, not the source's route";
    EXPECT_TRUE(ControlAt(target, 5) == *added);
    EXPECT_EQ(ControlAt(target, 5).controllerNumber, kVTXUnsetLong) << "copied whole, unset members too";
}

TEST(MIDICfg, AssignmentCopiesEveryEntry)
{
    CVTXMIDICfg src, target;
    src.setDefaults();
    src.syncDeviceName = "Clock";
    src.inputs()->devices[1] = Device("In", true, 120);
    target.tempo = 60;
    target.inputs()->devices[0] = Device("Old", true, 120);
    const auto inputs = target.midiInputs;

    // copyFrom takes over everything, including the sync device name and the run state, but
    // refills the target's existing input list object, so the old device 0 is dropped.
    EXPECT_EQ(target.copyFrom(&src), 0);
    EXPECT_EQ(target.syncDeviceName, "Clock");
    EXPECT_TRUE(target.running == false);
    EXPECT_EQ(target.tempo, 120.0);
    EXPECT_EQ(target.midiInputs, inputs);
    ASSERT_EQ(target.inputs()->devices.size(), 1u);
    // The copied device is a new object, not the source's pointer.
    EXPECT_NE(target.inputs()->devices.at(1), src.inputs()->devices.at(1));
    EXPECT_TRUE(target == src);
    EXPECT_EQ(LineForm(target), LineForm(src));

    // Self-assignment leaves the single input device in place.
    target = target;
    EXPECT_EQ(target.inputs()->devices.size(), 1u);

    CVTXMIDIRoutesCfg routesSrc, routesTarget;
    routesSrc.control()->routes[3] = ControlRoute(7, "t");
    routesTarget.notes()->routes[1].reset(new CVTXMIDINoteRouteCfg());
    const auto control = routesTarget.controlRoutes;
    // copyFrom keeps the target's control list object, empties its note list to match the source,
    // and adds a copy of route 3.
    EXPECT_EQ(routesTarget.copyFrom(&routesSrc), 0);
    EXPECT_EQ(routesTarget.controlRoutes, control);
    EXPECT_TRUE(routesTarget.notes()->routes.empty());
    EXPECT_NE(routesTarget.control()->routes.at(3), routesSrc.control()->routes.at(3));
    EXPECT_TRUE(routesTarget == routesSrc);
}

TEST(MIDICfg, DeviceAndControlRouteComparison)
{
    struct DeviceCase {
        const char* name;
        std::function<void(CVTXMIDIDeviceCfg&)> change;
        bool equal;
    };
    // An unset enabled switch on one side still counts as equal; an unset tempo against 120 does
    // not.
    const DeviceCase deviceCases[] = {
        {"identical", [](auto&) {}, true},
        {"enabled unset", [](auto& d) { d.enabled = indeterminate; }, true},
        {"enabled differs", [](auto& d) { d.enabled = false; }, false},
        {"name", [](auto& d) { d.deviceName = "in"; }, false},
        {"tempo", [](auto& d) { d.deviceTempo = 121; }, false},
        {"tempo unset", [](auto& d) { d.deviceTempo = kVTXUnsetDouble; }, false},
    };
    for (const auto& c : deviceCases) {
        SCOPED_TRACE(c.name);
        auto a = Device("In", true, 120), b = Device("In", true, 120);
        c.change(*b);
        EXPECT_EQ(*a == *b, c.equal);
        EXPECT_EQ(*a != *b, !c.equal);
    }

    struct RouteCase {
        const char* name;
        std::function<void(CVTXMIDIControlRouteCfg&)> change;
        bool equal;
    };
    // As with devices, an unset enabled switch matches, but an unset receive channel against the
    // default -1 does not.
    const RouteCase routeCases[] = {
        {"identical", [](auto&) {}, true},
        {"enabled unset", [](auto& r) { r.enabled = indeterminate; }, true},
        {"enabled differs", [](auto& r) { r.enabled = false; }, false},
        {"target address", [](auto& r) { r.targetAddress = "other"; }, false},
        {"control max", [](auto& r) { r.controlMax = 126; }, false},
        {"control min", [](auto& r) { r.controlMin = 1; }, false},
        {"controlled parameter", [](auto& r) { r.controlledParameter = 1; }, false},
        {"controller number", [](auto& r) { r.controllerNumber = 8; }, false},
        {"input device", [](auto& r) { r.inputDevice = 0; }, false},
        {"receive channel", [](auto& r) { r.receiveChannel = kVTXUnsetLong; }, false},
    };
    for (const auto& c : routeCases) {
        SCOPED_TRACE(c.name);
        CVTXMIDIControlRouteCfg a, b;
        a.setDefaults();
        b.setDefaults();
        // Both routes start from defaults with the same target address, so each case changes
        // exactly one member of b.
        a.targetAddress = b.targetAddress = "slot";
        c.change(b);
        EXPECT_EQ(a == b, c.equal);
        EXPECT_EQ(a != b, !c.equal);
    }
}

TEST(MIDICfg, NoteRouteComparison)
{
    struct Case {
        const char* name;
        std::function<void(CVTXMIDINoteRouteCfg&)> change;
        bool equal;
    };
    // Unset switches match either value, while every limit, channel and number must be equal; each
    // case moves one member away from FillNoteRoute's value.
    const Case cases[] = {
        {"identical", [](auto&) {}, true},
        {"a switch unset", [](auto& r) { r.allowSustain = indeterminate; }, true},
        {"enabled", [](auto& r) { r.enabled = true; }, false},
        {"after touch", [](auto& r) { r.allowAfterTouch = false; }, false},
        {"control change", [](auto& r) { r.allowControlChange = true; }, false},
        {"pitch bend", [](auto& r) { r.allowPitchBend = false; }, false},
        {"program change switch", [](auto& r) { r.allowProgramChange = true; }, false},
        {"sustain", [](auto& r) { r.allowSustain = false; }, false},
        {"system messages", [](auto& r) { r.allowSystemMessages = true; }, false},
        {"hi note", [](auto& r) { r.hiNoteLimit = 99; }, false},
        {"low note", [](auto& r) { r.lowNoteLimit = 21; }, false},
        {"hi velocity", [](auto& r) { r.hiVelocityLimit = 111; }, false},
        {"low velocity", [](auto& r) { r.lowVelocityLimit = 11; }, false},
        {"input device", [](auto& r) { r.inputDevice = -1; }, false},
        {"transpose", [](auto& r) { r.noteTranspose = 12; }, false},
        {"velo transform", [](auto& r) { r.veloTransform = 0; }, false},
        {"program change", [](auto& r) { r.programChange = -1; }, false},
        {"receive channel", [](auto& r) { r.receiveChannel = 0; }, false},
        {"send channel", [](auto& r) { r.sendChannel = 0; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVTXMIDINoteRouteCfg a, b;
        FillNoteRoute(a);
        FillNoteRoute(b);
        c.change(b);
        EXPECT_EQ(a == b, c.equal);
        // Checking b == a as well shows the unset switch matches from either side.
        EXPECT_EQ(b == a, c.equal);
        EXPECT_EQ(a != b, !c.equal);
    }
}

TEST(MIDICfg, ListComparison)
{
    // Device lists: every device of the left side must be on the right; counts are not compared.
    CVTXMIDIDevicesCfg shorter, longer, changed;
    shorter.devices[0] = Device("In", true, 120);
    longer.devices[0] = Device("In", true, 120);
    longer.devices[1] = Device("Extra", true, 120);
    changed.devices[0] = Device("In", false, 120);
    changed.devices[1] = Device("Extra", true, 120);
    struct DeviceListCase {
        const char* name;
        const CVTXMIDIDevicesCfg& a;
        const CVTXMIDIDevicesCfg& b;
        bool equal;
    };
    CVTXMIDIDevicesCfg empty;
    // Device list comparison is one-sided: each device on the left must exist under the same
    // number on the right and compare equal, so an empty left list matches anything.
    const DeviceListCase deviceCases[] = {
        {"shorter against longer", shorter, longer, true},
        {"longer against shorter", longer, shorter, false},
        {"empty against anything", empty, longer, true},
        {"a device differs", shorter, changed, false},
        {"same number missing", changed, shorter, false},
    };
    for (const auto& c : deviceCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
    }

    // Route lists compare their counts as well.
    CVTXMIDIControlRoutesCfg one, two, renumbered;
    one.routes[1] = ControlRoute(7, "t");
    two.routes[1] = ControlRoute(7, "t");
    two.routes[2] = ControlRoute(8, "t");
    renumbered.routes[3] = ControlRoute(7, "t");
    // Route lists differ when their counts differ in either direction, or when a route sits under
    // another number.
    EXPECT_FALSE(one == two);
    EXPECT_FALSE(two == one);
    EXPECT_FALSE(one == renumbered);
    CVTXMIDIControlRoutesCfg oneAgain;
    oneAgain.routes[1] = ControlRoute(7, "t");
    EXPECT_TRUE(one == oneAgain);

    CVTXMIDINoteRoutesCfg notesA, notesB;
    notesA.routes[1].reset(new CVTXMIDINoteRouteCfg());
    notesB.routes[1].reset(new CVTXMIDINoteRouteCfg());
    EXPECT_TRUE(notesA == notesB);
    static_cast<CVTXMIDINoteRouteCfg&>(*notesB.routes[1]).lowVelocityLimit = 1;
    // A changed low velocity limit in one route makes the note lists unequal.
    EXPECT_FALSE(notesA == notesB);
    notesB.routes.erase(1);
    // After the erase notesB is empty, yet unlike an empty device list it does not match, because
    // the counts differ.
    EXPECT_FALSE(notesB == notesA);

    CVTXMIDIRoutesCfg routesA, routesB;
    routesA.control()->routes[1] = ControlRoute(7, "t");
    routesB.control()->routes[1] = ControlRoute(7, "t");
    EXPECT_TRUE(routesA == routesB);
    routesB.notes()->routes[1].reset(new CVTXMIDINoteRouteCfg());
    // The routes record compares both its lists, so one extra note route makes it unequal.
    EXPECT_FALSE(routesA == routesB);
}

TEST(MIDICfg, InterfaceComparison)
{
    struct Case {
        const char* name;
        std::function<void(CVTXMIDICfg&)> change;
        bool equal;
    };
    // The last case shows the interface comparison keeps the one-sided device list rule: an extra
    // output device on the right still compares equal.
    const Case cases[] = {
        {"identical", [](auto&) {}, true},
        {"learn on unset", [](auto& r) { r.learnOn = indeterminate; }, true},
        {"learn on differs", [](auto& r) { r.learnOn = true; }, false},
        {"run state unset", [](auto& r) { r.running = indeterminate; }, true},
        {"run state differs", [](auto& r) { r.running = true; }, false},
        {"inputs switch", [](auto& r) { r.midiInputsEnabled = true; }, false},
        {"outputs switch", [](auto& r) { r.midiOutputsEnabled = true; }, false},
        {"synchronisation", [](auto& r) { r.synchronizationOn = true; }, false},
        {"tempo", [](auto& r) { r.tempo = 121; }, false},
        {"sync device name", [](auto& r) { r.syncDeviceName = "x"; }, false},
        {"an input device", [](auto& r) { DeviceAt(*r.inputs(), 0).deviceTempo = 1; }, false},
        {"an extra output device on the right", [](auto& r) { r.outputs()->devices[9] = Device("x", true, 1); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVTXMIDICfg a, b;
        for (CVTXMIDICfg* r : {&a, &b}) {
            // Both sides get defaults and the same input device 0, so running starts false and the
            // run state cases compare against that.
            r->setDefaults();
            r->inputs()->devices[0] = Device("In", true, 120);
        }
        c.change(b);
        EXPECT_EQ(a == b, c.equal);
        EXPECT_EQ(a != b, !c.equal);
    }
}

TEST(MIDICfg, OtherClassOrNullIsRefused)
{
    // TestChild is a serializable class of another type, used as a source that no MIDI record
    // accepts.
    TestChild other;
    CVTXMIDICfg midi;
    midi.tempo = 100;
    CVTXMIDIDevicesCfg devices;
    devices.devices[0] = Device("In", true, 1);
    CVTXMIDIDeviceCfg device;
    device.deviceName = "In";
    CVTXMIDIRoutesCfg routes;
    routes.control()->routes[1] = ControlRoute(1, "t");
    CVTXMIDIControlRoutesCfg controls;
    controls.routes[1] = ControlRoute(1, "t");
    CVTXMIDINoteRoutesCfg notes;
    notes.routes[1].reset(new CVTXMIDINoteRouteCfg());
    CVTXMIDIControlRouteCfg control;
    control.controlMax = 3;
    CVTXMIDINoteRouteCfg note;
    FillNoteRoute(note);
    CVTXSerializableClass* records[] = {&midi, &devices, &device, &routes, &controls, &notes, &control, &note};
    // Every record returns 1 from mergeFrom and copyFrom for a source of another class or null,
    // and its written form must stay unchanged.
    for (CVTXSerializableClass* r : records) {
        const std::string before = LineForm(*r);
        EXPECT_EQ(r->mergeFrom(&other), 1);
        EXPECT_EQ(r->copyFrom(&other), 1);
        EXPECT_EQ(r->mergeFrom(nullptr), 1);
        EXPECT_EQ(r->copyFrom(nullptr), 1);
        EXPECT_EQ(LineForm(*r), before);
    }
    // Related record types are refused too: a control route list cannot copy a note route list,
    // nor can a control route merge a note route.
    EXPECT_EQ(controls.copyFrom(&notes), 1);
    EXPECT_EQ(control.mergeFrom(&note), 1);
}
