/*
 * Tests of the audio properties record and of the driver configuration record that holds one as
 * its child. Fill gives a properties record a known value in every member, and the tests compare
 * written line or file forms against literal texts, or compare records with ==. They pin down
 * which members setDefaults and resetToUnset touch, that a merge takes only set members and never
 * the sample format, and that a copy takes every member. They also check that the driver record
 * reads, copies and merges into its own properties child, and that null or foreign sources are
 * refused with 1.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "AllKindsRecord.h"
#include "RecordForms.h"
#include "VTXAudioDeviceCfg.h"

using namespace Veltrix;

namespace {

// Sets every member of the properties record to a value that differs from its default;
// kFilledPropertiesLine is exactly the line form this gives.
void Fill(CVTXAudioPropertiesCfg& p)
{
    p.sampleRate = 48000.0;
    p.bufferSize = 256;
    p.sampleSize = 4;
    p.inputLatency = 300;
    p.outputLatency = 512;
    p.sampleFormat = "32 bit LSB";
    p.inputChannels = {{0, "Mic 1"}, {1, "Mic 2"}};
    p.outputChannels = {{0, "Out L"}, {1, "Out R"}, {2, "Preview"}};
    p.supportedSampleRates = {44100, 48000, 96000};
    p.previewChannels = {2};
}

// Channel maps are written as dicts keyed by the channel number in decimal, in ascending order,
// and the two lists as arrays in their stored order.
const char kFilledPropertiesLine[] =
    "<dict><key>Sample Rate</key><real>48000</real><key>Buffer Size</key><integer>256</integer>"
    "<key>Sample Size</key><integer>4</integer><key>Input Latency</key><integer>300</integer>"
    "<key>Output Latency</key><integer>512</integer><key>Sample Format</key><string>32 bit LSB</string>"
    "<key>Input Channels</key><dict><key>0</key><string>Mic 1</string><key>1</key><string>Mic 2</string></dict>"
    "<key>Output Channels</key><dict><key>0</key><string>Out L</string><key>1</key><string>Out R</string>"
    "<key>2</key><string>Preview</string></dict>"
    "<key>Supported Sample Rates</key><array><integer>44100</integer><integer>48000</integer>"
    "<integer>96000</integer></array><key>Preview Channels</key><array><integer>2</integer></array></dict>";

}  // namespace

TEST(AudioDeviceCfg, DefaultRecordsFileForm)
{
    CVTXAudioPropertiesCfg p;
    p.setDefaults();
    // setDefaults fills only sample rate, buffer size, sample size and preview channels; members
    // left unset are not written.
    EXPECT_EQ(FileForm(p), std::string(PlistHead()) +
                               "    <dict>\n"
                               "        <key>Sample Rate</key>\n"
                               "        <real>44100</real>\n"
                               "        <key>Buffer Size</key>\n"
                               "        <integer>512</integer>\n"
                               "        <key>Sample Size</key>\n"
                               "        <integer>0</integer>\n"
                               "        <key>Preview Channels</key>\n"
                               "        <array>\n"
                               "            <integer>0</integer>\n"
                               "            <integer>1</integer>\n"
                               "        </array>\n"
                               "    </dict>\n"
                               "</plist>\n");

    CVTXASIOCfg asio;
    asio.driverNames = {"kept"};
    // setDefaults keeps the driver list set before it, and the current driver name, still unset,
    // is left out of the file.
    asio.setDefaults();
    EXPECT_EQ(FileForm(asio), std::string(PlistHead()) +
                                  "    <dict>\n"
                                  "        <key>Running</key>\n"
                                  "        <false />\n"
                                  "        <key>Driver Names</key>\n"
                                  "        <array>\n"
                                  "            <string>kept</string>\n"
                                  "        </array>\n"
                                  "        <key>Audio Properties</key>\n"
                                  "        <dict>\n"
                                  "            <key>Sample Rate</key>\n"
                                  "            <real>44100</real>\n"
                                  "            <key>Buffer Size</key>\n"
                                  "            <integer>512</integer>\n"
                                  "            <key>Sample Size</key>\n"
                                  "            <integer>0</integer>\n"
                                  "            <key>Preview Channels</key>\n"
                                  "            <array>\n"
                                  "                <integer>0</integer>\n"
                                  "                <integer>1</integer>\n"
                                  "            </array>\n"
                                  "        </dict>\n"
                                  "    </dict>\n"
                                  "</plist>\n");
}

TEST(AudioDeviceCfg, RepeatedDefaultsDoNotGrowPreviewChannels)
{
    CVTXAudioPropertiesCfg p;
    p.setDefaults();
    p.setDefaults();
    // The preview channels are assigned, not appended, so a second call still gives 0 and 1.
    EXPECT_EQ(p.previewChannels, (std::vector<VTXLong>{0, 1}));
}

TEST(AudioDeviceCfg, FreshDriverConfigurationHoldsEmptyProperties)
{
    CVTXASIOCfg asio;
    // The properties child exists from construction and is written as an empty dict even with
    // nothing set.
    ASSERT_NE(asio.properties(), nullptr);
    EXPECT_EQ(LineForm(asio), "<dict><key>Audio Properties</key><dict /></dict>");
}

TEST(AudioDeviceCfg, FilledRecordsRoundTrip)
{
    CVTXAudioPropertiesCfg p;
    Fill(p);
    EXPECT_EQ(LineForm(p), kFilledPropertiesLine);
    CVTXAudioPropertiesCfg back;
    ASSERT_EQ(LoadLine(back, LineForm(p)), 0);
    EXPECT_TRUE(back == p);

    CVTXASIOCfg asio;
    asio.currentDriverName = "JackRouter";
    asio.running = true;
    asio.driverNames = {"JackRouter", "ASIO4ALL v2"};
    Fill(*asio.properties());
    EXPECT_EQ(LineForm(asio), std::string("<dict><key>Current Driver Name</key><string>JackRouter</string>"
                                          "<key>Running</key><true /><key>Driver Names</key><array>"
                                          "<string>JackRouter</string><string>ASIO4ALL v2</string></array>"
                                          "<key>Audio Properties</key>") +
                                  kFilledPropertiesLine + "</dict>");
    CVTXASIOCfg asioBack;
    const auto child = asioBack.audioProperties;
    // The child pointer is taken first to show that loading writes into the existing properties
    // object.
    ASSERT_EQ(LoadLine(asioBack, LineForm(asio)), 0);
    EXPECT_TRUE(asioBack == asio);
    EXPECT_TRUE(asioBack.running == true);
    EXPECT_EQ(asioBack.audioProperties, child) << "read into the own child";
}

TEST(AudioDeviceCfg, ResetKeepsSampleFormatAndTheChild)
{
    CVTXAudioPropertiesCfg p;
    Fill(p);
    // Reset clears every member except the sample format, which alone remains in the line.
    p.resetToUnset();
    EXPECT_EQ(LineForm(p), "<dict><key>Sample Format</key><string>32 bit LSB</string></dict>");

    CVTXASIOCfg asio;
    asio.currentDriverName = "JackRouter";
    asio.running = false;
    asio.driverNames = {"JackRouter"};
    Fill(*asio.properties());
    const auto child = asio.audioProperties;
    // Reset empties the driver record's own members but neither replaces nor clears its properties
    // child.
    asio.resetToUnset();
    EXPECT_EQ(asio.audioProperties, child);
    EXPECT_EQ(LineForm(asio), std::string("<dict><key>Audio Properties</key>") + kFilledPropertiesLine + "</dict>");
}

TEST(AudioDeviceCfg, PropertiesMergeTakesOnlySetMembersAndNeverTheFormat)
{
    struct Case {
        const char* name;
        std::function<void(CVTXAudioPropertiesCfg&)> setSource;
        std::function<void(CVTXAudioPropertiesCfg&)> expectChange;
    };
    // Each case sets one member on an otherwise unset source and applies the matching change to
    // the expected record; output latency uses 0 to show that zero counts as set, and the map and
    // list cases show that a set container replaces the target's whole container, so {5: Judge}
    // drops both Mic entries.
    const Case cases[] = {
        {"nothing set", [](CVTXAudioPropertiesCfg&) {}, [](CVTXAudioPropertiesCfg&) {}},
        {"sample rate", [](auto& s) { s.sampleRate = 96000; }, [](auto& e) { e.sampleRate = 96000; }},
        {"buffer size", [](auto& s) { s.bufferSize = 64; }, [](auto& e) { e.bufferSize = 64; }},
        {"sample size", [](auto& s) { s.sampleSize = 2; }, [](auto& e) { e.sampleSize = 2; }},
        {"input latency", [](auto& s) { s.inputLatency = 1; }, [](auto& e) { e.inputLatency = 1; }},
        {"output latency", [](auto& s) { s.outputLatency = 0; }, [](auto& e) { e.outputLatency = 0; }},
        {"sample format is never merged", [](auto& s) { s.sampleFormat = "16 bit LSB"; }, [](auto&) {}},
        {"input map replaced whole", [](auto& s) { s.inputChannels = {{5, "Judge"}}; },
         [](auto& e) { e.inputChannels = {{5, "Judge"}}; }},
        {"output map replaced whole", [](auto& s) { s.outputChannels = {{0, "Main"}}; },
         [](auto& e) { e.outputChannels = {{0, "Main"}}; }},
        {"rates replaced whole", [](auto& s) { s.supportedSampleRates = {8000}; },
         [](auto& e) { e.supportedSampleRates = {8000}; }},
        {"preview replaced whole", [](auto& s) { s.previewChannels = {0, 1}; },
         [](auto& e) { e.previewChannels = {0, 1}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVTXAudioPropertiesCfg target, src, expected;
        // Target and expected both start from Fill, so any member the merge touches beyond the
        // named change breaks the equality.
        Fill(target);
        Fill(expected);
        c.setSource(src);
        c.expectChange(expected);
        EXPECT_EQ(target.mergeFrom(&src), 0);
        EXPECT_TRUE(target == expected) << LineForm(target);
    }

    // Into an empty format: still not taken; a copy takes it.
    CVTXAudioPropertiesCfg empty, lsb;
    lsb.sampleFormat = "32 bit LSB";
    EXPECT_EQ(empty.mergeFrom(&lsb), 0);
    EXPECT_EQ(empty.sampleFormat, "");
    EXPECT_EQ(empty.copyFrom(&lsb), 0);
    EXPECT_EQ(empty.sampleFormat, "32 bit LSB");
}

TEST(AudioDeviceCfg, DriverConfigurationMerge)
{
    CVTXASIOCfg target;
    target.currentDriverName = "JackRouter";
    target.running = true;
    target.driverNames = {"JackRouter", "Dummy"};
    Fill(*target.properties());
    const auto child = target.audioProperties;

    CVTXASIOCfg nothing;
    // A merge from a record with nothing set changes nothing, neither the tribool nor the list.
    EXPECT_EQ(target.mergeFrom(&nothing), 0);
    EXPECT_EQ(target.currentDriverName, "JackRouter");
    EXPECT_TRUE(target.running == true);
    EXPECT_EQ(target.driverNames.size(), 2u);

    CVTXASIOCfg src;
    src.running = false;
    src.driverNames = {"ALSA"};
    src.properties()->bufferSize = 128;
    src.properties()->sampleFormat = "Float 32";
    // The set tribool and list replace the target's; the properties are merged into the target's
    // own child by the property rules, so buffer size 128 is taken while the rate 48000 from Fill
    // stays and the format "Float 32" is ignored.
    EXPECT_EQ(target.mergeFrom(&src), 0);
    EXPECT_EQ(target.currentDriverName, "JackRouter");
    EXPECT_TRUE(target.running == false);
    EXPECT_EQ(target.driverNames, (std::vector<std::string>{"ALSA"}));
    EXPECT_EQ(target.audioProperties, child);
    EXPECT_EQ(target.properties()->bufferSize, 128);
    EXPECT_EQ(target.properties()->sampleRate, 48000.0);
    EXPECT_EQ(target.properties()->sampleFormat, "32 bit LSB");
}

TEST(AudioDeviceCfg, AssignmentCopiesIntoTheOwnChild)
{
    CVTXASIOCfg src, target;
    src.currentDriverName = "JackRouter";
    src.driverNames = {"JackRouter"};
    Fill(*src.properties());
    target.running = true;
    const auto child = target.audioProperties;
    // A copy takes every member, unset ones included: the target's running flag becomes
    // indeterminate because the source never set it.
    EXPECT_EQ(target.copyFrom(&src), 0);
    EXPECT_EQ(target.audioProperties, child);
    EXPECT_NE(target.audioProperties, src.audioProperties);
    EXPECT_TRUE(boost::logic::indeterminate(target.running));
    EXPECT_TRUE(target == src);
    src.properties()->bufferSize = 1024;
    // The later change to the source does not reach the target, which keeps the 256 from Fill.
    EXPECT_EQ(target.properties()->bufferSize, 256);
}

TEST(AudioDeviceCfg, CopyConstructedPropertiesAreNeverWrittenOrRead)
{
    CVTXAudioPropertiesCfg p;
    Fill(p);
    // The copy-constructed record compares equal but has a dictionary of its own with no
    // attributes, so it writes an empty dict and ignores loaded keys.
    const CVTXAudioPropertiesCfg copy(p);
    EXPECT_TRUE(copy == p);
    EXPECT_EQ(LineForm(copy), "<dict />");
    EXPECT_NE(copy.getDictionary(), p.getDictionary());
    CVTXAudioPropertiesCfg target(p);
    EXPECT_EQ(LoadLine(target, "<dict><key>Buffer Size</key><integer>64</integer></dict>"), 0);
    // The loaded 64 is not taken; the value stays the 256 copied from Fill.
    EXPECT_EQ(target.bufferSize, 256);
}

TEST(AudioDeviceCfg, PropertiesComparison)
{
    struct Case {
        const char* name;
        std::function<void(CVTXAudioPropertiesCfg&)> change;
    };
    // Each case changes one member of a filled record; the rates case only reorders the list and
    // the sample size case sets the long to its unset marker, and both must still make the records
    // differ.
    const Case cases[] = {
        {"sample rate", [](auto& p) { p.sampleRate = 44100; }},
        {"buffer size", [](auto& p) { p.bufferSize = 255; }},
        {"sample size", [](auto& p) { p.sampleSize = kVTXUnsetLong; }},
        {"input latency", [](auto& p) { p.inputLatency = 0; }},
        {"output latency", [](auto& p) { p.outputLatency = 0; }},
        {"sample format", [](auto& p) { p.sampleFormat.clear(); }},
        {"input channel name", [](auto& p) { p.inputChannels[1] = "Mic 3"; }},
        {"output channel count", [](auto& p) { p.outputChannels.erase(2); }},
        {"rates order", [](auto& p) { p.supportedSampleRates = {48000, 44100, 96000}; }},
        {"preview channels", [](auto& p) { p.previewChannels.push_back(3); }},
    };
    CVTXAudioPropertiesCfg a, b;
    Fill(a);
    Fill(b);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVTXAudioPropertiesCfg changed;
        Fill(changed);
        c.change(changed);
        EXPECT_FALSE(a == changed);
        EXPECT_TRUE(a != changed);
        EXPECT_TRUE(changed != a);
    }
}

TEST(AudioDeviceCfg, DriverConfigurationComparison)
{
    using boost::logic::indeterminate;
    using boost::logic::tribool;
    struct Case {
        const char* name;
        tribool runningA, runningB;
        std::function<void(CVTXASIOCfg&)> change;
        bool equal;
    };
    const auto none = [](CVTXASIOCfg&) {};
    // An indeterminate running flag on either side is ignored by the comparison, while true
    // against false differs; the other cases change the driver name, the driver list or a member
    // inside the properties child.
    const Case cases[] = {
        {"identical", true, true, none, true},
        {"running unset on one side", indeterminate, false, none, true},
        {"running unset on the other side", true, indeterminate, none, true},
        {"running true against false", true, false, none, false},
        {"driver name", true, true, [](auto& r) { r.currentDriverName = "Other"; }, false},
        {"driver list", true, true, [](auto& r) { r.driverNames.push_back("Other"); }, false},
        {"a property", true, true, [](auto& r) { r.properties()->outputLatency = 1; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVTXASIOCfg a, b;
        // Both records get the same driver name, list and filled properties; each case then
        // applies its change to b only.
        for (CVTXASIOCfg* r : {&a, &b}) {
            r->currentDriverName = "JackRouter";
            r->driverNames = {"JackRouter"};
            Fill(*r->properties());
        }
        a.running = c.runningA;
        b.running = c.runningB;
        c.change(b);
        EXPECT_EQ(a == b, c.equal);
        EXPECT_EQ(b == a, c.equal);
        EXPECT_EQ(a != b, !c.equal);
    }
}

TEST(AudioDeviceCfg, OtherClassOrNullIsRefused)
{
    TestChild other;
    CVTXASIOCfg asio;
    asio.currentDriverName = "JackRouter";
    CVTXAudioPropertiesCfg p;
    Fill(p);
    CVTXSerializableClass* records[] = {&asio, &p};
    // For each record, merge and copy both refuse null and a record of another class with 1, and
    // the unchanged line shows that nothing was taken.
    for (CVTXSerializableClass* r : records) {
        const std::string before = LineForm(*r);
        EXPECT_EQ(r->mergeFrom(&other), 1);
        EXPECT_EQ(r->copyFrom(&other), 1);
        EXPECT_EQ(r->mergeFrom(nullptr), 1);
        EXPECT_EQ(r->copyFrom(nullptr), 1);
        EXPECT_EQ(LineForm(*r), before);
    }
    // A driver record also refuses to copy from a properties record.
    EXPECT_EQ(asio.copyFrom(&p), 1);
}
