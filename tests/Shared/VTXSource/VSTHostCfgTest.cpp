/*
 * Tests the records CVTXVSTHostCfg, CVTXVSTPathCfg and CVTXVSTModuleListItemCfg, where the host
 * holds a tri-state scan flag and two lists of shared pointers to path and item entries. The
 * helpers build filled entries. The tests check the written plist forms, loading a line back,
 * merging, copying, comparison, and refusal of null sources or sources of another class. A flag
 * set to indeterminate compares equal to either true or false.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "AllKindsRecord.h"
#include "RecordForms.h"
#include "VTXVSTHostCfg.h"

using namespace Veltrix;
using boost::logic::indeterminate;
using boost::logic::tribool;

namespace {

// Builds a shared path entry; passing indeterminate leaves the default-path flag unset.
boost::shared_ptr<CVTXVSTPathCfg> Path(const std::string& path, tribool isDefault)
{
    boost::shared_ptr<CVTXVSTPathCfg> p(new CVTXVSTPathCfg());
    p->vstPath = path;
    p->isDefaultPath = isDefault;
    return p;
}

// Sets all nine item fields to fixed values, so comparison and merge tests can change them one at
// a time; only the module path and effect name depend on name.
void FillItem(CVTXVSTModuleListItemCfg& i, const std::string& name)
{
    i.vendor = "Veltrona";
    i.effectId = "id-1";
    i.vstVersion = "VST 2.4";
    i.modulePath = "/usr/lib/vst3/" + name + ".vst3";
    i.effectName = name;
    i.date = "2021-03-04, 09:05:07";
    i.size = 123456;
    i.vendorVersion = "1.0.2";
    i.category = "Effect";
}

boost::shared_ptr<CVTXVSTModuleListItemCfg> Item(const std::string& name)
{
    boost::shared_ptr<CVTXVSTModuleListItemCfg> i(new CVTXVSTModuleListItemCfg());
    FillItem(*i, name);
    return i;
}

// Both helpers cast an entry to one concrete type without a check, so each must only be given
// entries of that type.
std::string PathOf(const CVTXSerializablePtr& p)
{
    return static_cast<const CVTXVSTPathCfg&>(*p).vstPath;
}

std::string NameOf(const CVTXSerializablePtr& i)
{
    return static_cast<const CVTXVSTModuleListItemCfg&>(*i).effectName;
}

}  // namespace

TEST(VSTHostCfg, DefaultRecordsFileForm)
{
    CVTXVSTHostCfg host;
    host.vstPaths.push_back(Path("/a", true));
    host.vstListItems.push_back(Item("Gate"));
    // After setDefaults neither list is written, though both were filled just before, and
    // automatic scanning is written as true.
    host.setDefaults();
    EXPECT_EQ(FileForm(host), std::string(PlistHead()) +
                                  "    <dict>\n"
                                  "        <key>Auto VST Scan Enabled</key>\n"
                                  "        <true />\n"
                                  "    </dict>\n"
                                  "</plist>\n");

    CVTXVSTPathCfg path;
    path.vstPath = "/a";
    // For a path record, after setDefaults the written form holds only the flag, as false; the
    // path set before it no longer appears.
    path.setDefaults();
    EXPECT_EQ(FileForm(path), std::string(PlistHead()) +
                                  "    <dict>\n"
                                  "        <key>Is Default Path</key>\n"
                                  "        <false />\n"
                                  "    </dict>\n"
                                  "</plist>\n");

    CVTXVSTModuleListItemCfg item;
    FillItem(item, "Gate");
    // After setDefaults none of the filled item fields appears in the written form.
    item.setDefaults();
    EXPECT_EQ(FileForm(item), std::string(PlistHead()) + "    <dict />\n</plist>\n");
}

TEST(VSTHostCfg, FreshHostWritesEmptyDict)
{
    CVTXVSTHostCfg host;
    // With nothing set, the host writes an empty self-closing dict.
    EXPECT_EQ(LineForm(host), "<dict />");
}

TEST(VSTHostCfg, FilledHostRoundTrips)
{
    CVTXVSTHostCfg host;
    host.autoVSTScanEnabled = false;
    host.vstPaths = {Path("/usr/lib/vst3", true), Path("/home/clerk/.vst3", false)};
    host.vstListItems = {Item("Gate")};
    // The golden line fixes the key order: scan flag, then paths, then items. Each path entry
    // writes its default flag before the path, and the size is written as an integer.
    const std::string golden =
        "<dict><key>Auto VST Scan Enabled</key><false /><key>VST Paths</key><array>"
        "<dict><key>Is Default Path</key><true /><key>VST Path</key><string>/usr/lib/vst3</string></dict>"
        "<dict><key>Is Default Path</key><false /><key>VST Path</key><string>/home/clerk/.vst3</string></dict>"
        "</array><key>VST List Items</key><array><dict><key>Vendor</key><string>Veltrona</string>"
        "<key>Effect Id</key><string>id-1</string><key>VST Version</key><string>VST 2.4</string>"
        "<key>Module Path</key><string>/usr/lib/vst3/Gate.vst3</string><key>Effect Name</key><string>Gate</string>"
        "<key>Date</key><string>2021-03-04, 09:05:07</string><key>Size</key><integer>123456</integer>"
        "<key>Vendor Version</key><string>1.0.2</string><key>Category</key><string>Effect</string></dict>"
        "</array></dict>";
    EXPECT_EQ(LineForm(host), golden);

    CVTXVSTHostCfg back;
    // LoadLine returns 0 on success; the reloaded record must write the same line and hold entries
    // that equal fresh ones field by field.
    ASSERT_EQ(LoadLine(back, golden), 0);
    EXPECT_EQ(LineForm(back), golden);
    ASSERT_EQ(back.vstListItems.size(), 1u);
    EXPECT_TRUE(static_cast<CVTXVSTModuleListItemCfg&>(*back.vstListItems[0]) == *Item("Gate"));
    EXPECT_TRUE(static_cast<CVTXVSTPathCfg&>(*back.vstPaths[1]) == *Path("/home/clerk/.vst3", false));
}

TEST(VSTHostCfg, HostMergeReplacesOnlyListsWithEntries)
{
    CVTXVSTHostCfg target, src;
    target.autoVSTScanEnabled = true;
    target.vstPaths = {Path("/kept", true)};
    target.vstListItems = {Item("Old")};
    const auto keptPath = target.vstPaths[0];
    // src keeps its paths empty and its scan flag at its fresh value, so neither replaces the
    // target's; only its three items do.
    src.vstListItems = {Item("A"), Item("B"), Item("C")};

    EXPECT_EQ(target.mergeFrom(&src), 0);
    ASSERT_EQ(target.vstPaths.size(), 1u);
    EXPECT_EQ(target.vstPaths[0], keptPath);
    ASSERT_EQ(target.vstListItems.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NE(target.vstListItems[i], src.vstListItems[i]) << "copies, not the source's entries";
        EXPECT_EQ(NameOf(target.vstListItems[i]), NameOf(src.vstListItems[i]));
    }
    EXPECT_TRUE(target.autoVSTScanEnabled == true);

    CVTXVSTHostCfg paths;
    paths.autoVSTScanEnabled = false;
    // A source with only paths replaces the path list and its set scan flag overwrites the
    // target's, while the three items stay.
    paths.vstPaths = {Path("/new", indeterminate)};
    EXPECT_EQ(target.mergeFrom(&paths), 0);
    ASSERT_EQ(target.vstPaths.size(), 1u);
    EXPECT_EQ(PathOf(target.vstPaths[0]), "/new");
    EXPECT_EQ(target.vstListItems.size(), 3u);
    EXPECT_TRUE(target.autoVSTScanEnabled == false);
}

TEST(VSTHostCfg, EntryMergeTakesExactlyTheSetMembers)
{
    struct Case {
        const char* name;
        std::function<void(CVTXVSTModuleListItemCfg&)> set;
    };
    // Each case sets one member on an otherwise fresh source, and the merge must copy exactly that
    // member; the nothing case shows that a fresh source copies no member at all. Size 0 is
    // copied, so 0 counts as a real size and not as unset.
    const Case cases[] = {
        {"nothing", [](auto&) {}},
        {"vendor", [](auto& i) { i.vendor = "Other"; }},
        {"effect id", [](auto& i) { i.effectId = "id-2"; }},
        {"vst version", [](auto& i) { i.vstVersion = "Unknown"; }},
        {"module path", [](auto& i) { i.modulePath = "/x.so"; }},
        {"effect name", [](auto& i) { i.effectName = "Other"; }},
        {"date", [](auto& i) { i.date = "2024-12-31, 23:59:59"; }},
        {"size", [](auto& i) { i.size = 0; }},
        {"vendor version", [](auto& i) { i.vendorVersion = "2"; }},
        {"category", [](auto& i) { i.category = "Instrument"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVTXVSTModuleListItemCfg target, src, expected;
        FillItem(target, "Gate");
        FillItem(expected, "Gate");
        c.set(src);
        c.set(expected);
        EXPECT_EQ(target.mergeFrom(&src), 0);
        EXPECT_TRUE(target == expected) << LineForm(target);
    }

    // The source path is empty, so the merge keeps /a, while the set flag false replaces true.
    CVTXVSTPathCfg path, pathSrc;
    path.vstPath = "/a";
    path.isDefaultPath = true;
    pathSrc.isDefaultPath = false;
    EXPECT_EQ(path.mergeFrom(&pathSrc), 0);
    EXPECT_EQ(path.vstPath, "/a");
    EXPECT_TRUE(path.isDefaultPath == false);
}

TEST(VSTHostCfg, AssignmentRebuildsTheLists)
{
    CVTXVSTHostCfg src, target;
    src.autoVSTScanEnabled = true;
    src.vstPaths = {Path("/a", true), Path("/b", false)};
    target.vstPaths = {Path("/old", false)};
    target.vstListItems = {Item("Old")};
    // copyFrom replaces both lists even when the source's list is empty, so the old item is gone,
    // and fills them with new entry objects rather than the source's pointers.
    EXPECT_EQ(target.copyFrom(&src), 0);
    ASSERT_EQ(target.vstPaths.size(), 2u);
    EXPECT_TRUE(target.vstListItems.empty());
    EXPECT_NE(target.vstPaths[0], src.vstPaths[0]);
    EXPECT_EQ(PathOf(target.vstPaths[1]), "/b");
    EXPECT_EQ(LineForm(target), LineForm(src));
    EXPECT_FALSE(target == src) << "entries are compared as objects";

    CVTXVSTHostCfg noLists, noListsCopy;
    noLists.autoVSTScanEnabled = true;
    // With both lists empty, plain copy assignment gives an equal record.
    noListsCopy = noLists;
    EXPECT_TRUE(noListsCopy == noLists);
}

TEST(VSTHostCfg, HostComparison)
{
    const auto p = Path("/a", true);
    const auto i = Item("Gate");
    struct Case {
        const char* name;
        tribool autoA, autoB;
        VTXObjectList pathsA, pathsB, itemsA, itemsB;
        bool equal;
    };
    // List entries are compared by pointer and by length, so equal entries held in other objects
    // differ; an indeterminate scan flag matches false.
    const Case cases[] = {
        {"both empty", true, true, {}, {}, {}, {}, true},
        {"scan unset on one side", indeterminate, false, {}, {}, {}, {}, true},
        {"scan differs", true, false, {}, {}, {}, {}, false},
        {"same entry objects", true, true, {p}, {p}, {i}, {i}, true},
        {"equal paths, other objects", true, true, {p}, {Path("/a", true)}, {}, {}, false},
        {"equal items, other objects", true, true, {}, {}, {i}, {Item("Gate")}, false},
        {"other length", true, true, {p}, {p, p}, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVTXVSTHostCfg a, b;
        a.autoVSTScanEnabled = c.autoA;
        b.autoVSTScanEnabled = c.autoB;
        a.vstPaths = c.pathsA;
        b.vstPaths = c.pathsB;
        a.vstListItems = c.itemsA;
        b.vstListItems = c.itemsB;
        EXPECT_EQ(a == b, c.equal);
        EXPECT_EQ(b == a, c.equal);
        EXPECT_EQ(a != b, !c.equal);
    }
}

TEST(VSTHostCfg, EntryComparison)
{
    struct PathCase {
        const char* name;
        std::string pathB;
        tribool defaultA, defaultB;
        bool equal;
    };
    // The path compares with case, and the flag compares equal when either side is unset.
    const PathCase pathCases[] = {
        {"identical", "/usr/lib/vst3", true, true, true},
        {"flag unset against true", "/usr/lib/vst3", indeterminate, true, true},
        {"flag true against false", "/usr/lib/vst3", true, false, false},
        {"path differs in case", "/usr/lib/VST3", true, true, false},
    };
    for (const auto& c : pathCases) {
        SCOPED_TRACE(c.name);
        const auto a = Path("/usr/lib/vst3", c.defaultA);
        const auto b = Path(c.pathB, c.defaultB);
        EXPECT_EQ(*a == *b, c.equal);
        EXPECT_EQ(*a != *b, !c.equal);
    }

    struct ItemCase {
        const char* name;
        std::function<void(CVTXVSTModuleListItemCfg&)> change;
    };
    // Every item field takes part in equality and strings compare with case; the unset size mark
    // differs from a real size.
    const ItemCase itemCases[] = {
        {"vendor", [](auto& i) { i.vendor.clear(); }},
        {"effect id", [](auto& i) { i.effectId = "ID-1"; }},
        {"vst version", [](auto& i) { i.vstVersion = "VST 2.3"; }},
        {"module path", [](auto& i) { i.modulePath += "x"; }},
        {"effect name", [](auto& i) { i.effectName = "gate"; }},
        {"date", [](auto& i) { i.date = "2021-03-04, 09:05:08"; }},
        {"size", [](auto& i) { i.size = kVTXUnsetLong; }},
        {"vendor version", [](auto& i) { i.vendorVersion = "1.0.3"; }},
        {"category", [](auto& i) { i.category = "Instrument"; }},
    };
    EXPECT_TRUE(*Item("Gate") == *Item("Gate"));
    for (const auto& c : itemCases) {
        SCOPED_TRACE(c.name);
        const auto a = Item("Gate");
        const auto b = Item("Gate");
        c.change(*b);
        EXPECT_FALSE(*a == *b);
        EXPECT_TRUE(*a != *b);
    }
}

TEST(VSTHostCfg, OtherClassOrNullIsRefused)
{
    TestChild other;
    CVTXVSTHostCfg host;
    host.setDefaults();
    host.vstPaths.push_back(Path("/a", true));
    CVTXVSTPathCfg path;
    path.vstPath = "/a";
    CVTXVSTModuleListItemCfg item;
    FillItem(item, "Gate");
    CVTXSerializableClass* records[] = {&host, &path, &item};
    for (CVTXSerializableClass* r : records) {
        // The written line is saved first, to show that a refused call changes nothing.
        const std::string before = LineForm(*r);
        // Each record returns 1 and stays unchanged when the source is null or a record of another
        // class.
        EXPECT_EQ(r->mergeFrom(&other), 1);
        EXPECT_EQ(r->copyFrom(&other), 1);
        EXPECT_EQ(r->mergeFrom(nullptr), 1);
        EXPECT_EQ(r->copyFrom(nullptr), 1);
        EXPECT_EQ(LineForm(*r), before);
    }
    // A module item is also refused as the source for a path record.
    EXPECT_EQ(path.copyFrom(&item), 1);
}
