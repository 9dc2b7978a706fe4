/*
 * Checks the device configuration records: how each writes itself as a one-line plist dict, loads
 * back, and behaves under copyFrom, mergeFrom, Clone and equality. Line turns a record into its
 * dict text and LoadLine parses text into a record, returning 0 when it loads, so most checks
 * compare exact strings. The records nest: a network card serialized into a configuration record
 * becomes a parameter's object value. Parameters, plain or typed by component, sit in a host
 * component's list, which can also be loaded from a device file.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <typeinfo>

#include "RecordTestHelpers.h"
#include "VTDDeviceRecords.h"
#include "VTXDictionary.h"

using namespace Veltrona;
using Veltrix::kVTXUnsetDouble;
using Veltrix::kVTXUnsetFloat;
using Veltrix::kVTXUnsetLong;
using Veltrix::test::Line;
using Veltrix::test::LoadLine;

TEST(VTDNetworkDeviceCfg, WritesAddressThenId)
{
    CVTDNetworkDeviceCfg card;
    // A default card writes only its address; the ID key appears once an ID is set, and comes
    // after IPAddress.
    EXPECT_EQ(Line(card), "<dict><key>IPAddress</key><string>127.0.0.1</string></dict>");
    card.id = 2;
    EXPECT_EQ(Line(card), "<dict><key>IPAddress</key><string>127.0.0.1</string><key>ID</key><integer>2</integer></dict>");

    CVTDNetworkDeviceCfg read;
    // Loading also takes HostName, a key the default card does not write.
    ASSERT_EQ(LoadLine(read, "<dict><key>IPAddress</key><string>10.0.0.7</string><key>HostName</key><string>unit</string>"
                             "<key>ID</key><integer>4</integer></dict>"),
              0);
    EXPECT_EQ(read.ipAddress, "10.0.0.7");
    EXPECT_EQ(read.hostName, "unit");
    EXPECT_EQ(read.id, 4);

    // The default address carries nothing when merged.
    CVTDNetworkDeviceCfg other;
    other.id = 1;
    // The source's set ID 1 replaces the loaded 4, while its default address leaves the loaded one
    // in place.
    ASSERT_EQ(read.mergeFrom(&other), 0);
    EXPECT_EQ(read.ipAddress, "10.0.0.7");
    EXPECT_EQ(read.id, 1);
}

TEST(VTDParameterCfg, NewAndDefaultRecordsWriteOneKey)
{
    CVTDParameterCfg fresh;
    // A new parameter writes only its Locked flag; setDefaults drops that key and sets the ID to
    // -1, which is then the only key written.
    EXPECT_EQ(Line(fresh), "<dict><key>Locked</key><integer>0</integer></dict>");
    fresh.setDefaults();
    EXPECT_EQ(Line(fresh), "<dict><key>ID</key><integer>-1</integer></dict>");

    // The fifth constructor argument is what appears as Message Type; after setDefaults the text
    // value set just above is no longer written, leaving Message Type and ID.
    CVTDParameterCfg typed(10000, "Device identification", 0, 0, 9, 0);
    typed.SetStringValue("text");
    typed.setDefaults();
    EXPECT_EQ(Line(typed), "<dict><key>Message Type</key><integer>9</integer><key>ID</key><integer>-1</integer></dict>");

    // Value kind 3 starts its boolean at 0.
    EXPECT_EQ(CVTDParameterCfg(10001, "Device connection state", 0, 0, 3, 3).boolValue, 0);
    // With a last argument of 0 instead of 3, the boolean stays at the unset marker.
    EXPECT_EQ(CVTDParameterCfg(10001, "Device connection state", 0, 0, 3, 0).boolValue, kVTXUnsetLong);
}

// The n-th "Value" key of a dict goes to the n-th value member, whatever follows it.
TEST(VTDParameterCfg, ValueKeysAreTakenByPosition)
{
    // Each case lists the Value keys that follow a Name key, then the text, float, long and double
    // the record should hold afterwards; unset members compare against the library's unset
    // markers.
    struct Case {
        const char* name;
        const char* values;
        const char* text;
        float f;
        VTXLong l;
        double d;
    };
    const Case cases[] = {
        {"one integer sets nothing", "<key>Value</key><integer>7</integer>", "", kVTXUnsetFloat, kVTXUnsetLong,
         kVTXUnsetDouble},
        {"string then real", "<key>Value</key><string>abc</string><key>Value</key><real>1.5</real>", "abc", 1.5f,
         kVTXUnsetLong, kVTXUnsetDouble},
        {"all four in order",
         "<key>Value</key><string>t</string><key>Value</key><real>0.25</real><key>Value</key><integer>9</integer>"
         "<key>Value</key><real>2.5</real>",
         "t", 0.25f, 9, 2.5},
        {"real first is lost", "<key>Value</key><real>3</real><key>Value</key><real>4</real>", "", 4.0f, kVTXUnsetLong,
         kVTXUnsetDouble},
    };
    // Worked case: in "real first is lost" the first Value lands in the text slot, which takes
    // only strings, so 3 is dropped; the second lands in the float slot, giving 4.0. Likewise a
    // lone integer in the first slot sets nothing.
    for (const Case& c : cases) {
        CVTDParameterCfg p;
        ASSERT_EQ(LoadLine(p, std::string("<dict><key>Name</key><string>n</string>") + c.values + "</dict>"), 0)
            << c.name;
        EXPECT_EQ(p.name, "n") << c.name;
        EXPECT_EQ(p.textValue, c.text) << c.name;
        EXPECT_EQ(p.floatValue, c.f) << c.name;
        EXPECT_EQ(p.longValue, c.l) << c.name;
        EXPECT_EQ(p.doubleValue, c.d) << c.name;
    }

    // Writing puts each set value under "Value" in its own kind, in declaration order.
    CVTDParameterCfg p;
    p.SetStringValue("t");
    p.SetLongValue(9);
    // Float and double stay unset and are skipped, so only the text and long appear, after Locked.
    EXPECT_EQ(Line(p), "<dict><key>Locked</key><integer>0</integer><key>Value</key><string>t</string>"
                       "<key>Value</key><integer>9</integer></dict>");
}

TEST(VTDParameterCfg, CopiesCarryTheirOwnRecords)
{
    boost::shared_ptr<CVTDNetworkDeviceCfg> server(new CVTDNetworkDeviceCfg());
    server->id = 2;
    boost::shared_ptr<CVTDConfigurationCfg> holder(new CVTDConfigurationCfg());
    // The holder's value becomes the card's dict text, so the parameter's object value carries a
    // serialized card.
    server->getDictionary()->SaveToString(holder->value);

    CVTDParameterCfg original(10002, "Destination server information", 0, 0, 9, 0);
    original.SetObjectValue(holder);
    boost::shared_ptr<CVTXSerializableClass> clone(original.Clone());
    auto* copy = dynamic_cast<CVTDParameterCfg*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(*copy == original);
    ASSERT_TRUE(copy->objectValue);
    // The clone compares equal yet owns a separate object value, so the two records do not share a
    // holder.
    EXPECT_NE(copy->objectValue.get(), original.objectValue.get());
    // The copied record writes what the original holds.
    EXPECT_EQ(Line(*copy), Line(original));

    // Any parameter record is accepted; another class is not, and changes nothing.
    CVTDParameterCfg target;
    CVTDNetworkDeviceCfg card;
    // Both calls return 1 for a card, and the unchanged single-key write below confirms nothing
    // was taken.
    EXPECT_EQ(target.copyFrom(&card), 1);
    EXPECT_EQ(target.mergeFrom(&card), 1);
    EXPECT_EQ(Line(target), "<dict><key>Locked</key><integer>0</integer></dict>");
    // Copying from itself succeeds with 0.
    EXPECT_EQ(target.copyFrom(&target), 0);
    CVTDComponentParameterCfg<std::string> component;
    component.id = 5;
    // A component parameter is accepted as a parameter record, so its ID 5 merges in.
    EXPECT_EQ(target.mergeFrom(&component), 0);
    EXPECT_EQ(target.id, 5);
}

TEST(VTDComponentParameterCfg, CloneIsAPlainParameter)
{
    CVTDComponentParameterCfg<double> component;
    component.messageType = 2;
    component.id = 17;
    component.name = "Gain";
    component.locked = 1;
    component.readOnly = 0;
    component.componentValue = 0.5;

    boost::shared_ptr<CVTXSerializableClass> clone(component.Clone());
    ASSERT_TRUE(clone);
    // Cloning a component parameter yields exactly the plain base type, so only the shared fields
    // are checked and componentValue does not travel.
    EXPECT_EQ(typeid(*clone), typeid(CVTDParameterCfg));
    const auto& plain = static_cast<const CVTDParameterCfg&>(*clone);
    EXPECT_EQ(plain.messageType, 2);
    EXPECT_EQ(plain.id, 17);
    EXPECT_EQ(plain.name, "Gain");
    EXPECT_EQ(plain.locked, 1);
    EXPECT_EQ(plain.readOnly, 0);

    // Only a component parameter of the same kind merges or copies into one.
    CVTDComponentParameterCfg<float> otherKind;
    // A float component is a different kind from a double one and is refused with 1.
    EXPECT_EQ(component.copyFrom(&otherKind), 1);
    CVTDComponentParameterCfg<double> same;
    same.componentValue = 0.0;  // unset: merged over nothing
    same.name = "Trim";
    EXPECT_EQ(component.mergeFrom(&same), 0);
    // The target keeps its 0.5, while the set name Trim replaces Gain.
    EXPECT_EQ(component.componentValue, 0.5);
    EXPECT_EQ(component.name, "Trim");
}

TEST(VTDHostComponentCfg, MergeKeepsParameterKinds)
{
    CVTDHostComponentCfg source;
    source.parameters.emplace_back(new CVTDParameterCfg(1, "plain", 0, 0, 6, 0));
    auto* text = new CVTDComponentParameterCfg<std::string>();
    text->id = 2;
    text->componentValue = "kept out";
    source.parameters.emplace_back(text);
    auto* real = new CVTDComponentParameterCfg<float>();
    real->id = 3;
    real->componentValue = 0.75f;
    source.parameters.emplace_back(real);

    CVTDHostComponentCfg target;
    target.parameters.emplace_back(new CVTDParameterCfg(99, "old", 0, 0, 6, 0));
    // Merging replaces the list: the target's own entry 99 is gone, and three new records follow
    // the source's order and dynamic types.
    ASSERT_EQ(target.mergeFrom(&source), 0);
    ASSERT_EQ(target.parameters.size(), 3u);
    EXPECT_EQ(typeid(*target.parameters[0]), typeid(CVTDParameterCfg));
    auto* mergedText = dynamic_cast<CVTDComponentParameterCfg<std::string>*>(target.parameters[1].get());
    auto* mergedReal = dynamic_cast<CVTDComponentParameterCfg<float>*>(target.parameters[2].get());
    ASSERT_NE(mergedText, nullptr);
    ASSERT_NE(mergedReal, nullptr);
    EXPECT_EQ(target.parameters[0]->name, "plain");
    EXPECT_EQ(mergedText->id, 2);
    // The typed entries keep their kind but not their values: the text comes through empty and the
    // float as 0.0, not the source's 0.75.
    EXPECT_EQ(mergedText->componentValue, "");
    EXPECT_EQ(mergedReal->id, 3);
    EXPECT_EQ(mergedReal->componentValue, 0.0f);
    // New records, not the source's.
    EXPECT_NE(target.parameters[0].get(), source.parameters[0].get());

    // A copy holds plain parameters only.
    CVTDHostComponentCfg copy;
    ASSERT_EQ(copy.copyFrom(&source), 0);
    for (const auto& p : copy.parameters)
        EXPECT_EQ(typeid(*p), typeid(CVTDParameterCfg));
    // Plain copies still compare equal to the typed source, so kinds and component values do not
    // decide equality here.
    EXPECT_TRUE(copy == source);
}

TEST(VTDHostComponentCfg, IdsAndLookup)
{
    CVTDHostComponentCfg component;
    // An empty component writes an empty dict; resetToUnset gives it ID 65535, which is then
    // written.
    EXPECT_EQ(Line(component), "<dict />");
    component.resetToUnset();
    EXPECT_EQ(Line(component), "<dict><key>ID</key><integer>65535</integer></dict>");

    component.parameters.emplace_back(new CVTDParameterCfg(7, "first", 0, 0, 6, 0));
    component.parameters.emplace_back(new CVTDParameterCfg(7, "second", 0, 0, 6, 0));
    ASSERT_TRUE(component.FindParameter(7));
    // With two entries sharing ID 7, the lookup returns the first in list order; an absent ID
    // gives a null result.
    EXPECT_EQ(component.FindParameter(7)->name, "first");
    EXPECT_FALSE(component.FindParameter(8));

    // setDefaults keeps the list and resets each parameter.
    component.setDefaults();
    ASSERT_EQ(component.parameters.size(), 2u);
    // Each parameter's ID becomes -1, as setDefaults does for a single parameter.
    EXPECT_EQ(component.parameters[0]->id, -1);
}

TEST(VTDHostComponentCfg, DeviceFileReplacesTheParameterList)
{
    Veltrix::test::ScratchDir dir;
    const std::string path = dir.File("configuration.devcfg");
    // The file holds a plist head, a component ID and Version, and a Parameters array of two
    // dicts.
    Veltrix::test::WriteFileBytes(
        path, std::string(Veltrix::test::kPlistHead) +
                  "<dict>\n<key>ID</key>\n<integer>3</integer>\n<key>Parameters</key>\n<array>\n"
                  "<dict><key>ID</key><integer>20000</integer><key>Name</key><string>Record</string></dict>\n"
                  "<dict><key>ID</key><integer>20001</integer><key>Value</key><string>x</string></dict>\n"
                  "</array>\n<key>Version</key>\n<string>1.2</string>\n</dict>\n</plist>\n");

    CVTDHostComponentCfg component;
    for (int id : {10000, 10001, 10002})
        component.parameters.emplace_back(new CVTDParameterCfg(id, "own", 0, 0, 9, 0));
    // Loading replaces the three existing parameters rather than appending to them, so only the
    // file's two remain.
    ASSERT_EQ(component.getDictionary()->LoadFromFile(path), 0);
    EXPECT_EQ(component.id, 3);
    EXPECT_EQ(component.version, "1.2");
    ASSERT_EQ(component.parameters.size(), 2u);
    EXPECT_EQ(component.parameters[0]->name, "Record");
    EXPECT_EQ(component.parameters[1]->textValue, "x");

    // A missing file keeps what the component had.
    ::testing::internal::CaptureStderr();
    // A missing file returns 1 and prints to stderr; the output is captured and discarded to keep
    // the test quiet.
    EXPECT_EQ(component.getDictionary()->LoadFromFile(dir.File("missing.devcfg")), 1);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(component.parameters.size(), 2u);
}

TEST(VTDSmallRecords, EqualityAndMerging)
{
    CVTDChannelsMapping a, b;
    a.value = {{1, 2}};
    b.value = {{3, 4}};
    // Two one-entry maps with different contents compare equal; only after b gains a second entry
    // do they differ. Merging then gives a the whole of b's map.
    EXPECT_TRUE(a == b);
    b.value[5] = 6;
    EXPECT_TRUE(a != b);
    ASSERT_EQ(a.mergeFrom(&b), 0);
    EXPECT_EQ(a.value, b.value);

    CVTDAddressCfg x, y;
    y.value = {2, 4, 20043};
    // A default address compares equal to one holding three words, yet the clone writes all three
    // words.
    EXPECT_TRUE(x == y);
    boost::shared_ptr<CVTXSerializableClass> clone(y.Clone());
    EXPECT_EQ(Line(*clone), "<dict><key>Address</key><array><integer>2</integer><integer>4</integer>"
                            "<integer>20043</integer></array></dict>");

    CVTDConfigurationCfg c;
    c.value = "<dict/>";
    // The XML text is escaped inside its string element.
    EXPECT_EQ(Line(c), "<dict><key>XML</key><string>&lt;dict/&gt;</string></dict>");
}

TEST(VTDParameterCfg, RangeConstructorHasNoBooleanRule)
{
    const CVTDParameterCfg ranged(20030, "Fader", 0, 0, 2, 3, 0, 100);
    // Unlike the six-argument form with value kind 3, this constructor leaves the boolean unset
    // and stores the range.
    EXPECT_EQ(ranged.boolValue, kVTXUnsetLong);
    EXPECT_EQ(ranged.minValue, 0);
    EXPECT_EQ(ranged.maxValue, 100);
    EXPECT_EQ(ranged.valueKind, 3);
    EXPECT_EQ(ranged.name, "Fader");
}
