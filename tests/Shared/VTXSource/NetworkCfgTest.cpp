/*
 * Tests the network, offline processor, tracking tool, USB and USB pedal configuration records
 * through their indented file form, their compact line form, loading back from the line form,
 * mergeFrom, copyFrom and the equality operators. Records start unset and setDefaults fills them.
 * In these tests mergeFrom takes only the fields the source has set, while copyFrom takes all of
 * them. Both return 0 on success and 1 for a null source or a record of another class. A USB
 * record's list holds shared pointers to pedal records, so sharing and identity of pedal objects
 * show in several tests.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "AllKindsRecord.h"
#include "RecordForms.h"
#include "VTXNetworkCfg.h"

using namespace Veltrix;
using boost::logic::indeterminate;
using boost::logic::tribool;

namespace {

using ButtonMap = std::map<VTXLong, VTXLong>;

// Builds a heap pedal from the given fields and leaves defaultMapping as the constructor makes it.
// The shared pointer lets the pedal go straight into a USB record's supported list.
boost::shared_ptr<CVTXUSBPedalCfg> Pedal(const std::string& name, VTXLong vid, VTXLong pid, const ButtonMap& map)
{
    boost::shared_ptr<CVTXUSBPedalCfg> p(new CVTXUSBPedalCfg());
    p->name = name;
    p->vendorId = vid;
    p->productId = pid;
    p->mapping = map;
    return p;
}

// The supported list holds base-class pointers, so element i is cast to a pedal; at() throws
// std::out_of_range when the list is shorter than i + 1. Constness of the record does not reach
// the pedal through a shared pointer, so the returned reference is mutable and tests can edit a
// pedal in place.
CVTXUSBPedalCfg& PedalAt(const CVTXUSBCfg& r, std::size_t i)
{
    return static_cast<CVTXUSBPedalCfg&>(*r.supported.at(i));
}

// One pedal of the "Supported" array in the file form, three levels deep.
std::string PedalLines(const std::string& name, const std::string& vid, const std::string& pid, const char* bit1,
                       const char* bit2, const char* bit4)
{
    // Twelve spaces of indent match a pedal dictionary inside the array inside the top-level
    // dictionary. The mapping keys come out in ascending order because std::map sorts them.
    // Callers pass ids and button values already in decimal text; for example, vendor id 0x0911 is
    // written as 2321.
    return "            <dict>\n"
           "                <key>Name</key>\n"
           "                <string>" + name + "</string>\n"
           "                <key>VID</key>\n"
           "                <integer>" + vid + "</integer>\n"
           "                <key>PID</key>\n"
           "                <integer>" + pid + "</integer>\n"
           "                <key>Mapping</key>\n"
           "                <dict>\n"
           "                    <key>1</key>\n"
           "                    <integer>" + bit1 + "</integer>\n"
           "                    <key>2</key>\n"
           "                    <integer>" + bit2 + "</integer>\n"
           "                    <key>4</key>\n"
           "                    <integer>" + bit4 + "</integer>\n"
           "                </dict>\n"
           "            </dict>\n";
}

}  // namespace

// setDefaults on each kind of record, followed by the exact indented file form it writes.
TEST(NetworkCfg, DefaultRecordsFileForm)
{
    CVTXNetworkCfg network;
    network.setDefaults();
    EXPECT_EQ(FileForm(network), std::string(PlistHead()) +
                                     "    <dict>\n"
                                     "        <key>Server Enabled</key>\n"
                                     "        <false />\n"
                                     "        <key>Server IP Address</key>\n"
                                     "        <string>127.0.0.1</string>\n"
                                     "        <key>Server Port</key>\n"
                                     "        <integer>5001</integer>\n"
                                     "    </dict>\n"
                                     "</plist>\n");

    // The source path set before setDefaults does not appear in the written form; only the rate,
    // written as a real, the buffer size and the processing switch do.
    CVTXOfflineProcessorCfg offline;
    offline.sourceFilePath = "/tmp/a.wav";
    offline.setDefaults();
    EXPECT_EQ(FileForm(offline), std::string(PlistHead()) +
                                     "    <dict>\n"
                                     "        <key>Sample Rate</key>\n"
                                     "        <real>44100</real>\n"
                                     "        <key>Buffer Size</key>\n"
                                     "        <integer>512</integer>\n"
                                     "        <key>Is Processing</key>\n"
                                     "        <false />\n"
                                     "    </dict>\n"
                                     "</plist>\n");

    CVTXTrackingToolCfg tracking;
    tracking.setDefaults();
    // A tracking tool record writes an empty dictionary however it is filled;
    // TrackingToolIsNeverWrittenOrRead shows the same for its line form.
    EXPECT_EQ(FileForm(tracking), std::string(PlistHead()) + "    <dict />\n</plist>\n");

    CVTXUSBPedalCfg pedal;
    pedal.mapping = {{1, 0}};
    // On a lone pedal, setDefaults sets the name to Default and both ids to 0 but keeps the
    // mapping set before it, so the {1, 0} entry is still written.
    pedal.setDefaults();
    EXPECT_EQ(FileForm(pedal), std::string(PlistHead()) +
                                   "    <dict>\n"
                                   "        <key>Name</key>\n"
                                   "        <string>Default</string>\n"
                                   "        <key>VID</key>\n"
                                   "        <integer>0</integer>\n"
                                   "        <key>PID</key>\n"
                                   "        <integer>0</integer>\n"
                                   "        <key>Mapping</key>\n"
                                   "        <dict>\n"
                                   "            <key>1</key>\n"
                                   "            <integer>0</integer>\n"
                                   "        </dict>\n"
                                   "    </dict>\n"
                                   "</plist>\n");
}

// setDefaults replaces the whole supported list, so the Old pedal is gone, and it sets enabled
// back to false even though it was true. The keys come out in the order Supported, Enabled,
// PlayModeHold. Each built-in model's mapping is listed by key 1, 2, 4. For example, the first
// model's map {4:2, 1:1, 2:0} becomes the values 1, 0, 2.
TEST(NetworkCfg, DefaultUSBConfigurationFileForm)
{
    CVTXUSBCfg usb;
    usb.enabled = true;
    usb.supported.push_back(Pedal("Old", 1, 2, {}));
    usb.setDefaults();
    EXPECT_EQ(FileForm(usb), std::string(PlistHead()) +
                                 "    <dict>\n"
                                 "        <key>Supported</key>\n"
                                 "        <array>\n" +
                                 PedalLines("Phillips_LFH_2330", "2321", "2330", "1", "0", "2") +
                                 PedalLines("Phillips_LFH_2320", "2321", "6212", "1", "0", "2") +
                                 PedalLines("Phillips_LFH_6220", "2321", "6220", "2", "1", "0") +
                                 PedalLines("Olympus", "1972", "536", "2", "1", "0") +
                                 PedalLines("Olympus RS31H", "1972", "607", "1", "0", "2") +
                                 PedalLines("Infinity USB2", "1523", "255", "2", "0", "1") +
                                 "        </array>\n"
                                 "        <key>Enabled</key>\n"
                                 "        <false />\n"
                                 "        <key>PlayModeHold</key>\n"
                                 "        <false />\n"
                                 "    </dict>\n"
                                 "</plist>\n");
}

// setDefaults fills both mapping and defaultMapping of every built-in pedal with the same table.
// The initialiser order of each map does not matter because std::map sorts by key.
TEST(NetworkCfg, BuiltInPedalModels)
{
    struct Model {
        const char* name;
        VTXLong vid, pid;
        ButtonMap map;
    };
    const Model models[] = {
        {"Phillips_LFH_2330", 0x0911, 0x091A, {{4, 2}, {1, 1}, {2, 0}}},
        {"Phillips_LFH_2320", 0x0911, 0x1844, {{4, 2}, {1, 1}, {2, 0}}},
        {"Phillips_LFH_6220", 0x0911, 0x184C, {{1, 2}, {2, 1}, {4, 0}}},
        {"Olympus", 0x07B4, 0x0218, {{1, 2}, {2, 1}, {4, 0}}},
        {"Olympus RS31H", 0x07B4, 0x025F, {{4, 2}, {2, 0}, {1, 1}}},
        {"Infinity USB2", 0x05F3, 0x00FF, {{1, 2}, {2, 0}, {4, 1}}},
    };
    CVTXUSBCfg usb;
    usb.setDefaults();
    // An assertion, not an expectation, so the loop below never indexes past a shorter list.
    ASSERT_EQ(usb.supported.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(models[i].name);
        const CVTXUSBPedalCfg& p = PedalAt(usb, i);
        EXPECT_EQ(p.name, models[i].name);
        EXPECT_EQ(p.vendorId, models[i].vid);
        EXPECT_EQ(p.productId, models[i].pid);
        EXPECT_EQ(p.mapping, models[i].map);
        EXPECT_EQ(p.defaultMapping, models[i].map);
    }
    // Comparing a tribool yields a tribool, and EXPECT_TRUE passes only when it is true, so an
    // indeterminate switch fails here rather than passing.
    EXPECT_TRUE(usb.enabled == false);
    EXPECT_TRUE(usb.playModeHold == false);

    // Defaults again give new pedal objects.
    const auto first = usb.supported[0];
    // A second setDefaults allocates new pedal objects instead of resetting the old ones in place,
    // so a shared pointer kept from before still reaches the old pedal.
    usb.setDefaults();
    EXPECT_EQ(usb.supported.size(), 6u);
    EXPECT_NE(usb.supported[0], first);
}

// The line form has the same keys as the file form with no whitespace. Ids are written in decimal:
// 0x0911 is 2321 and 0x1234 is 4660. The mapping keys come out as 1, 2, 4 whatever the initialiser
// order.
TEST(NetworkCfg, PedalGoldenText)
{
    const auto pedal = Pedal("Pedal A", 0x0911, 0x1234, {{4, 2}, {2, 0}, {1, 1}});
    EXPECT_EQ(LineForm(*pedal), "<dict><key>Name</key><string>Pedal A</string><key>VID</key><integer>2321</integer>"
                                "<key>PID</key><integer>4660</integer><key>Mapping</key><dict><key>1</key>"
                                "<integer>1</integer><key>2</key><integer>0</integer><key>4</key>"
                                "<integer>2</integer></dict></dict>");
}

// Each filled record is written to its line form, loaded into a fresh record (LoadLine returns 0
// on success), and written again. The two texts must match.
TEST(NetworkCfg, FilledRecordsRoundTrip)
{
    CVTXNetworkCfg network;
    network.serverEnabled = true;
    network.serverIPAddress = "192.168.1.20";
    network.serverPort = 5379;
    CVTXNetworkCfg networkBack;
    ASSERT_EQ(LoadLine(networkBack, LineForm(network)), 0);
    EXPECT_EQ(LineForm(networkBack), LineForm(network));

    CVTXOfflineProcessorCfg offline;
    offline.sourceFilePath = "/home/clerk/Jednani/S1/Audio/S1.w64";
    offline.sampleRate = 48000;
    offline.bufferSize = 1024;
    offline.isProcessing = true;
    CVTXOfflineProcessorCfg offlineBack;
    ASSERT_EQ(LoadLine(offlineBack, LineForm(offline)), 0);
    EXPECT_EQ(LineForm(offlineBack), LineForm(offline));

    CVTXUSBCfg usb;
    usb.setDefaults();
    usb.enabled = true;
    usb.playModeHold = true;
    // Adds a fourth button to the third built-in pedal, so the round trip covers a map that
    // differs from the built-in one in size.
    PedalAt(usb, 2).mapping[8] = 0;
    CVTXUSBCfg usbBack;
    ASSERT_EQ(LoadLine(usbBack, LineForm(usb)), 0);
    EXPECT_EQ(LineForm(usbBack), LineForm(usb));
    ASSERT_EQ(usbBack.supported.size(), 6u);
    EXPECT_TRUE(PedalAt(usbBack, 2) == PedalAt(usb, 2));
    // defaultMapping is not part of the text, so a pedal loaded from text ends with an empty
    // default map.
    EXPECT_TRUE(PedalAt(usbBack, 0).defaultMapping.empty()) << "the default map is never read";
}

// A tracking tool record is neither written nor read: loading a mode of 9 returns 0 but leaves
// mode at 3.
TEST(NetworkCfg, TrackingToolIsNeverWrittenOrRead)
{
    CVTXTrackingToolCfg r;
    r.mode = 3;
    r.namedMaps = {{"Axis", {{1, 2}}}};
    EXPECT_EQ(LineForm(r), "<dict />");
    EXPECT_EQ(LoadLine(r, "<dict><key>Mode</key><integer>9</integer></dict>"), 0);
    EXPECT_EQ(r.mode, 3);
    EXPECT_EQ(LoadLine(r, "<dict />"), 0);

    CVTXTrackingToolCfg src, target;
    target.mode = 1;
    target.namedMaps = {{"A", {{1, 1}}}, {"B", {}}};
    // Merging from an unset source keeps the target's mode and, because the source list is empty,
    // both named maps.
    EXPECT_EQ(target.mergeFrom(&src), 0);
    EXPECT_EQ(target.mode, 1);
    EXPECT_EQ(target.namedMaps.size(), 2u);
    src.namedMaps = {{"C", {{2, 2}}}};
    // A non-empty source list replaces the target's list as a whole rather than being appended,
    // while the unset source mode still leaves mode at 1.
    EXPECT_EQ(target.mergeFrom(&src), 0);
    EXPECT_EQ(target.mode, 1);
    EXPECT_EQ(target.namedMaps, src.namedMaps);
    // copyFrom also takes unset fields, so mode becomes kVTXUnsetLong.
    EXPECT_EQ(target.copyFrom(&src), 0);
    EXPECT_EQ(target.mode, kVTXUnsetLong);
    EXPECT_TRUE(target == src);
    target.resetToUnset();
    EXPECT_TRUE(target.namedMaps.empty());
}

// Merging an unset record changes nothing. A source with only the port set moves only the port:
// 5001 becomes 5379, while the address and the switch keep their defaults.
TEST(NetworkCfg, ContractMerges)
{
    CVTXNetworkCfg network, nothing;
    network.setDefaults();
    EXPECT_EQ(network.mergeFrom(&nothing), 0);
    EXPECT_EQ(LineForm(network), "<dict><key>Server Enabled</key><false /><key>Server IP Address</key>"
                                 "<string>127.0.0.1</string><key>Server Port</key><integer>5001</integer></dict>");
    CVTXNetworkCfg port;
    port.serverPort = 5379;
    EXPECT_EQ(network.mergeFrom(&port), 0);
    EXPECT_EQ(network.serverPort, 5379);
    EXPECT_EQ(network.serverIPAddress, "127.0.0.1");
    EXPECT_TRUE(network.serverEnabled == false);

    CVTXOfflineProcessorCfg offline, partial;
    offline.setDefaults();
    partial.isProcessing = true;
    partial.sourceFilePath = "/a.wav";
    // Only the path and the processing switch are set in the source, so the rate and buffer size
    // keep the defaults 44100 and 512.
    EXPECT_EQ(offline.mergeFrom(&partial), 0);
    EXPECT_EQ(offline.sourceFilePath, "/a.wav");
    EXPECT_TRUE(offline.isProcessing == true);
    EXPECT_EQ(offline.sampleRate, 44100.0);
    EXPECT_EQ(offline.bufferSize, 512);
}

// Each case changes one field of b after both records get defaults, and states whether the records
// should still compare equal.
TEST(NetworkCfg, NetworkAndOfflineComparison)
{
    struct NetCase {
        const char* name;
        std::function<void(CVTXNetworkCfg&)> change;
        bool equal;
    };
    const NetCase netCases[] = {
        {"identical", [](auto&) {}, true},
        {"switch unset", [](auto& r) { r.serverEnabled = indeterminate; }, true},
        {"switch differs", [](auto& r) { r.serverEnabled = true; }, false},
        {"address", [](auto& r) { r.serverIPAddress = "127.0.0.2"; }, false},
        {"port", [](auto& r) { r.serverPort = 5002; }, false},
    };
    for (const auto& c : netCases) {
        SCOPED_TRACE(c.name);
        CVTXNetworkCfg a, b;
        a.setDefaults();
        b.setDefaults();
        c.change(b);
        EXPECT_EQ(a == b, c.equal);
        // Network equality is checked in both directions, so the unset-switch rule must hold
        // whichever side is unset.
        EXPECT_EQ(b == a, c.equal);
        EXPECT_EQ(a != b, !c.equal);
    }

    struct OfflineCase {
        const char* name;
        std::function<void(CVTXOfflineProcessorCfg&)> change;
        bool equal;
    };
    const OfflineCase offlineCases[] = {
        {"identical", [](auto&) {}, true},
        {"switch unset", [](auto& r) { r.isProcessing = indeterminate; }, true},
        {"switch differs", [](auto& r) { r.isProcessing = true; }, false},
        {"path", [](auto& r) { r.sourceFilePath = "/b.wav"; }, false},
        {"sample rate", [](auto& r) { r.sampleRate = 48000; }, false},
        {"buffer size", [](auto& r) { r.bufferSize = 256; }, false},
    };
    for (const auto& c : offlineCases) {
        SCOPED_TRACE(c.name);
        CVTXOfflineProcessorCfg a, b;
        a.setDefaults();
        b.setDefaults();
        // Both records get the same path, so only the field a case changes can make them differ.
        a.sourceFilePath = b.sourceFilePath = "/a.wav";
        c.change(b);
        EXPECT_EQ(a == b, c.equal);
        EXPECT_EQ(a != b, !c.equal);
    }

    struct TrackingCase {
        const char* name;
        std::function<void(CVTXTrackingToolCfg&)> change;
        bool equal;
    };
    // The named maps are compared entry by entry, by name and by map, and an extra entry makes the
    // records unequal.
    const TrackingCase trackingCases[] = {
        {"identical", [](auto&) {}, true},
        {"integer", [](auto& r) { r.mode = 2; }, false},
        {"entry name", [](auto& r) { r.namedMaps[0].first = "b"; }, false},
        {"entry map", [](auto& r) { r.namedMaps[0].second[1] = 3; }, false},
        {"one more entry", [](auto& r) { r.namedMaps.push_back({"c", {}}); }, false},
    };
    for (const auto& c : trackingCases) {
        SCOPED_TRACE(c.name);
        CVTXTrackingToolCfg a, b;
        a.mode = b.mode = 1;
        a.namedMaps = b.namedMaps = {{"a", {{1, 2}}}};
        c.change(b);
        EXPECT_EQ(a == b, c.equal);
        EXPECT_EQ(a != b, !c.equal);
    }
}

// In every case the source map replaces the target's unless it equals the target's defaultMapping.
// Target from defaults (default map = builtIn): the same builtIn map is skipped, so custom stays;
// other is taken; an empty source differs from builtIn and is taken, so the result is empty.
// Target read from text (empty default map): an empty source equals it and is skipped, so custom
// stays, while builtIn is taken.
TEST(NetworkCfg, PedalMerge)
{
    const ButtonMap builtIn = {{1, 1}, {2, 0}, {4, 2}};
    const ButtonMap custom = {{1, 0}, {2, 1}, {4, 2}};
    const ButtonMap other = {{1, 2}};
    struct Case {
        const char* name;
        bool targetFromDefaults;  // else read from text: empty default map
        ButtonMap targetMapping;
        ButtonMap srcMapping;
        ButtonMap expected;
    };
    const Case cases[] = {
        {"built-in: source holds the built-in map", true, custom, builtIn, custom},
        {"built-in: source holds another map", true, custom, other, other},
        {"built-in: source map empty", true, builtIn, {}, {}},
        {"read: source map empty", false, custom, {}, custom},
        {"read: source map set", false, custom, builtIn, builtIn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVTXUSBCfg usb;
        usb.setDefaults();
        CVTXUSBPedalCfg target;
        // The first built-in model's default map equals builtIn above, so the built-in cases
        // compare against it.
        if (c.targetFromDefaults)
            target.defaultMapping = PedalAt(usb, 0).defaultMapping;
        else
            ASSERT_EQ(LoadLine(target, LineForm(PedalAt(usb, 0))), 0);
        target.mapping = c.targetMapping;
        CVTXUSBPedalCfg src;
        src.mapping = c.srcMapping;
        EXPECT_EQ(target.mergeFrom(&src), 0);
        EXPECT_EQ(target.mapping, c.expected);
    }

    // Ids and name only when set.
    CVTXUSBPedalCfg target, src;
    target.setDefaults();
    src.productId = 0x25F;
    // With only productId set in the source, the name and vendor id set by setDefaults stay.
    EXPECT_EQ(target.mergeFrom(&src), 0);
    EXPECT_EQ(target.name, "Default");
    EXPECT_EQ(target.vendorId, 0);
    EXPECT_EQ(target.productId, 0x25F);
    src.name = "Olympus";
    src.vendorId = 0x7B4;
    EXPECT_EQ(target.mergeFrom(&src), 0);
    EXPECT_EQ(target.name, "Olympus");
    EXPECT_EQ(target.vendorId, 0x7B4);
}

TEST(NetworkCfg, PedalAssignmentAndComparison)
{
    CVTXUSBCfg usb;
    usb.setDefaults();
    CVTXUSBPedalCfg& builtIn = PedalAt(usb, 0);
    const auto src = Pedal("Custom", 1, 2, {{1, 0}});
    src->defaultMapping = {{1, 2}};
    const ButtonMap ownDefault = builtIn.defaultMapping;
    // copyFrom takes the name, ids and mapping but keeps the target's own defaultMapping. Equality
    // ignores defaultMapping, so the two pedals compare equal anyway.
    EXPECT_EQ(builtIn.copyFrom(src.get()), 0);
    EXPECT_TRUE(builtIn == *src);
    EXPECT_EQ(builtIn.defaultMapping, ownDefault) << "the default map is not copied";

    struct Case {
        const char* name;
        std::function<void(CVTXUSBPedalCfg&)> change;
        bool equal;
    };
    // A default map that differs still leaves two pedals equal. Setting the product id to
    // kVTXUnsetLong counts as a difference from 2.
    const Case cases[] = {
        {"identical", [](auto&) {}, true},
        {"default map differs", [](auto& p) { p.defaultMapping = {{4, 4}}; }, true},
        {"name", [](auto& p) { p.name = "custom"; }, false},
        {"vendor id", [](auto& p) { p.vendorId = 0; }, false},
        {"product id", [](auto& p) { p.productId = kVTXUnsetLong; }, false},
        {"map entry", [](auto& p) { p.mapping[1] = 1; }, false},
        {"map size", [](auto& p) { p.mapping[2] = 0; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto a = Pedal("Custom", 1, 2, {{1, 0}});
        const auto b = Pedal("Custom", 1, 2, {{1, 0}});
        c.change(*b);
        EXPECT_EQ(*a == *b, c.equal);
        EXPECT_EQ(*a != *b, !c.equal);
    }
}

// When list lengths differ, the list and every pedal in it stay as they were, and only the two
// switches are merged.
TEST(NetworkCfg, USBMergeByPositionOnlyForEqualLengths)
{
    // Three pedals into six: neither the list nor a pedal changes, the switches do.
    CVTXUSBCfg six, three;
    six.setDefaults();
    // A copy of the pointer list: comparing it later compares pointers, so it checks that the same
    // pedal objects remain.
    const VTXObjectList before = six.supported;
    const std::string pedalsBefore = LineForm(PedalAt(six, 0));
    three.enabled = true;
    three.playModeHold = true;
    for (int i = 0; i < 3; ++i)
        three.supported.push_back(Pedal("Other", 9, 9, {{1, 0}}));
    EXPECT_EQ(six.mergeFrom(&three), 0);
    EXPECT_EQ(six.supported, before);
    EXPECT_EQ(LineForm(PedalAt(six, 0)), pedalsBefore);
    EXPECT_TRUE(six.enabled == true);
    EXPECT_TRUE(six.playModeHold == true);

    // Equal lengths: pedal i into pedal i, whatever their names or ids.
    CVTXUSBCfg target, src;
    target.supported = {Pedal("A", 1, 1, {{1, 0}}), Pedal("B", 2, 2, {{1, 1}})};
    src.supported = {Pedal("", kVTXUnsetLong, 20, {}), Pedal("X", 30, kVTXUnsetLong, {{2, 2}})};
    const VTXObjectList own = target.supported;
    // Pedal i is merged into pedal i. Pedal 0 keeps name A and vendor 1, because the source's
    // empty name and unset vendor are not taken, and it gets product id 20. Pedal 1 gets name X,
    // vendor 30 and the map {2:2}, and keeps product id 2. Neither side sets enabled, so it stays
    // indeterminate.
    EXPECT_EQ(target.mergeFrom(&src), 0);
    EXPECT_EQ(target.supported, own) << "the own pedal objects stay";
    EXPECT_TRUE(boost::logic::indeterminate(target.enabled));
    EXPECT_EQ(PedalAt(target, 0).name, "A");
    EXPECT_EQ(PedalAt(target, 0).vendorId, 1);
    EXPECT_EQ(PedalAt(target, 0).productId, 20);
    EXPECT_EQ(PedalAt(target, 0).mapping, (ButtonMap{{1, 0}}));
    EXPECT_EQ(PedalAt(target, 1).name, "X");
    EXPECT_EQ(PedalAt(target, 1).vendorId, 30);
    EXPECT_EQ(PedalAt(target, 1).productId, 2);
    EXPECT_EQ(PedalAt(target, 1).mapping, (ButtonMap{{2, 2}}));
}

TEST(NetworkCfg, USBAssignmentSharesPedals)
{
    // copyFrom makes target share src's pedal objects, dropping its own Old pedal.
    CVTXUSBCfg src, target;
    src.setDefaults();
    src.enabled = true;
    target.supported.push_back(Pedal("Old", 1, 1, {}));
    EXPECT_EQ(target.copyFrom(&src), 0);
    EXPECT_EQ(target.supported, src.supported);
    EXPECT_TRUE(target.enabled == true);
    EXPECT_TRUE(target.playModeHold == false);
    EXPECT_TRUE(target == src);

    // Because the objects are shared, renaming a pedal through src shows through target, and the
    // records stay equal.
    PedalAt(src, 1).name = "Renamed";
    EXPECT_EQ(PedalAt(target, 1).name, "Renamed");
    EXPECT_TRUE(target == src);

    // Assigning an unset record empties the list and unsets the switches.
    CVTXUSBCfg fresh;
    // Plain assignment from an unset record replaces everything, including the list.
    target = fresh;
    EXPECT_TRUE(target.supported.empty());
    EXPECT_TRUE(boost::logic::indeterminate(target.enabled));
}

// USB equality compares pedals by pointer, so equal pedals built separately differ; order and
// length also count. Both switches must match, and two indeterminate values count as equal.
TEST(NetworkCfg, USBComparison)
{
    const auto p1 = Pedal("A", 1, 1, {{1, 0}});
    const auto p2 = Pedal("B", 2, 2, {{1, 1}});
    struct Case {
        const char* name;
        VTXObjectList a, b;
        tribool enabledA, enabledB, holdA, holdB;
        bool equal;
    };
    const Case cases[] = {
        {"same pedal objects", {p1, p2}, {p1, p2}, true, true, false, false, true},
        {"equal pedals built separately", {p1}, {Pedal("A", 1, 1, {{1, 0}})}, true, true, false, false, false},
        {"other order", {p1, p2}, {p2, p1}, true, true, false, false, false},
        {"other length", {p1}, {p1, p2}, true, true, false, false, false},
        {"both switches unset", {}, {}, indeterminate, indeterminate, indeterminate, indeterminate, true},
        {"enabled unset on one side", {}, {}, indeterminate, true, false, false, false},
        {"hold unset on one side", {}, {}, true, true, false, indeterminate, false},
        {"enabled differs", {}, {}, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVTXUSBCfg a, b;
        a.supported = c.a;
        b.supported = c.b;
        a.enabled = c.enabledA;
        b.enabled = c.enabledB;
        a.playModeHold = c.holdA;
        b.playModeHold = c.holdB;
        EXPECT_EQ(a == b, c.equal);
        EXPECT_EQ(b == a, c.equal);
        EXPECT_EQ(a != b, !c.equal);
    }
}

// For every record type, a source of another class (TestChild) or a null source makes mergeFrom
// and copyFrom return 1 and leaves the line form unchanged.
TEST(NetworkCfg, OtherClassOrNullIsRefused)
{
    TestChild other;
    CVTXNetworkCfg network;
    network.setDefaults();
    CVTXTrackingToolCfg tracking;
    tracking.mode = 4;
    CVTXOfflineProcessorCfg offline;
    offline.setDefaults();
    CVTXUSBCfg usb;
    usb.setDefaults();
    const auto pedals = usb.supported;
    CVTXUSBPedalCfg pedal;
    pedal.setDefaults();
    CVTXSerializableClass* records[] = {&network, &tracking, &offline, &usb, &pedal};
    for (CVTXSerializableClass* r : records) {
        const std::string before = LineForm(*r);
        EXPECT_EQ(r->mergeFrom(&other), 1);
        EXPECT_EQ(r->copyFrom(&other), 1);
        EXPECT_EQ(r->mergeFrom(nullptr), 1);
        EXPECT_EQ(r->copyFrom(nullptr), 1);
        EXPECT_EQ(LineForm(*r), before);
    }
    // The tracking tool's line form is always an empty dictionary, so its mode is checked
    // directly; the USB list is checked by pointer.
    EXPECT_EQ(tracking.mode, 4);
    EXPECT_EQ(usb.supported, pedals);
    // A pedal is also another class to a USB record, so it is refused.
    EXPECT_EQ(usb.copyFrom(&pedal), 1);
}
