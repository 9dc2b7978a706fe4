/*
 * Tests the FX key mapping records: defaults, unset state, validity rules, loading from a plist
 * file, and copy and merge. A mapping holds numbered key records in keys, and the helpers read
 * them back through FXkeyShortcuts as one string per action, the key name and code when assigned
 * or "-" when not. Loading writes a file built from the plist head, a description and the case's
 * key entries. It then checks the result code, the number of records and the shortcuts, and on a
 * failed load it checks that the held mapping kept its description.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordForms.h"
#include "RecordTestHelpers.h"
#include "VTXFXkeyMappingCfg.h"

using namespace Veltrix;

namespace {

// Returns a writable record even from a const mapping, since the stored pointer's target is not
// const.
CVTXFXkeyMapCfg& KeyAt(const CVTXFXkeyMappingCfg& m, VTXLong n) { return static_cast<CVTXFXkeyMapCfg&>(*m.keys.at(n)); }

// number is the three-digit suffix of the entry's key, as in "FX Keys Map 004".
std::string KeyEntry(const std::string& number, const std::string& name, int code, int action)
{
    return "<key>FX Keys Map " + number + "</key><dict><key>Key Name</key><string>" + name +
           "</string><key>Key Code</key><integer>" + std::to_string(code) +
           "</integer><key>Assigned Key Action</key><integer>" + std::to_string(action) + "</integer></dict>";
}

// As the template makes them: a description, then the keys.
std::string MappingFile(const std::string& keys)
{
    return std::string(PlistHead()) + "<dict><key>Description</key><string>Mine</string>" + keys +
           "</dict></plist>\n";
}

// "F5:1" for play on F5; "-" for an action without a key.
std::vector<std::string> Shortcuts(const CVTXFXkeyMappingCfg& m)
{
    std::vector<std::string> out;
    for (const auto& s : FXkeyShortcuts(m))
        out.push_back(s.assigned ? s.keyName + ":" + std::to_string(s.keyCode) : "-");
    return out;
}

}  // namespace

TEST(FXkeyMappingCfg, DefaultsWriteTwelveKeysWithF5ToF11Assigned)
{
    CVTXFXkeyMappingCfg m;
    m.setDefaults();
    std::string expected = std::string(PlistHead()) +
                           "    <dict>\n"
                           "        <key>Description</key>\n"
                           "        <string>Custom FX Mapping</string>\n";
    // Entries 000 to 011 name F1 to F12 with codes 112 to 123; actions 1 to 7 sit on F5 to F11,
    // and the other keys have action 0.
    const char* numbers[] = {"000", "001", "002", "003", "004", "005", "006", "007", "008", "009", "010", "011"};
    const int actions[] = {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 0};
    for (int i = 0; i < 12; ++i) {
        expected += std::string("        <key>FX Keys Map ") + numbers[i] +
                    "</key>\n"
                    "        <dict>\n"
                    "            <key>Key Name</key>\n"
                    "            <string>F" +
                    std::to_string(i + 1) +
                    "</string>\n"
                    "            <key>Key Code</key>\n"
                    "            <integer>" +
                    std::to_string(112 + i) +
                    "</integer>\n"
                    "            <key>Assigned Key Action</key>\n"
                    "            <integer>" +
                    std::to_string(actions[i]) +
                    "</integer>\n"
                    "        </dict>\n";
    }
    expected += "    </dict>\n</plist>\n";
    EXPECT_EQ(FileForm(m), expected);
    // The shortcuts list actions 1 to 7 in order, each on its default key.
    EXPECT_EQ(Shortcuts(m), (std::vector<std::string>{"F5:116", "F6:117", "F7:118", "F8:119", "F9:120", "F10:121",
                                                      "F11:122"}));
    EXPECT_TRUE(IsValidFXkeyMapping(m));
}

TEST(FXkeyMappingCfg, ConstructedAndResetRecordsAreUnset)
{
    CVTXFXkeyMapCfg key;
    EXPECT_EQ(LineForm(key), "<dict />");
    key.setDefaults();
    // setDefaults sets the code and action to 0 but leaves the key name unset.
    EXPECT_EQ(LineForm(key), "<dict><key>Key Code</key><integer>0</integer><key>Assigned Key Action</key><integer>0</integer></dict>");
    key.resetToUnset();
    EXPECT_EQ(LineForm(key), "<dict />");

    CVTXFXkeyMappingCfg m;
    EXPECT_EQ(LineForm(m), "<dict />");
    m.setDefaults();
    // resetToUnset drops all key records, not only their values.
    m.resetToUnset();
    EXPECT_TRUE(m.keys.empty());
    EXPECT_EQ(LineForm(m), "<dict />");
}

TEST(FXkeyMappingCfg, ValidityOfOneEntry)
{
    struct Case {
        const char* name;
        VTXLong code;
        VTXLong action;
        bool valid;
    };
    // A name must be "F" followed by 1 to 12, where a leading zero is allowed, and the code must
    // lie in 112 to 123 and the action in 0 to 7. An unset code or action is invalid, and the name
    // and code need not agree.
    const Case cases[] = {
        {"F1", 112, 0, true},   {"F12", 123, 7, true},  {"F9", 112, 3, true},  // name and code not compared
        {"F01", 112, 1, true},  {"F13", 123, 1, false}, {"F0", 112, 1, false}, {"F", 112, 1, false},
        {"F100", 112, 1, false}, {"f5", 116, 1, false}, {"G5", 116, 1, false}, {"F5 ", 116, 1, false},
        {"F5", 111, 1, false},  {"F5", 124, 1, false},  {"F5", 116, -1, false}, {"F5", 116, 8, false},
        {"F5", kVTXUnsetLong, 1, false}, {"F5", 116, kVTXUnsetLong, false},
    };
    for (const Case& c : cases) {
        CVTXFXkeyMappingCfg m;
        m.setDefaults();
        // Only entry 7 is changed, so the other defaults stay valid and decide nothing.
        KeyAt(m, 7).keyName = c.name;
        KeyAt(m, 7).keyCode = c.code;
        KeyAt(m, 7).assignedKeyAction = c.action;
        EXPECT_EQ(IsValidFXkeyMapping(m), c.valid) << c.name << " " << c.code << " " << c.action;
    }
    CVTXFXkeyMappingCfg empty;
    // A mapping with no key records counts as valid.
    EXPECT_TRUE(IsValidFXkeyMapping(empty));
}

TEST(FXkeyMappingCfg, LoadingFilesOverTheDefaults)
{
    const std::vector<std::string> none(7, "-");
    struct Case {
        const char* what;
        std::string body;
        FXkeyMappingLoad result;
        std::size_t entries;
        std::vector<std::string> shortcuts;
    };
    // Numbered entries in the file become the whole key map, so actions with no entry lose their
    // default key. A file with no numbered entry keeps all 12 defaults, and any invalid entry
    // rejects the whole file.
    const std::vector<Case> cases = {
        {"play moved to F2", KeyEntry("001", "F2", 113, 1) + KeyEntry("004", "F5", 116, 0),
         FXkeyMappingLoad::Loaded, 2, {"F2:113", "-", "-", "-", "-", "-", "-"}},
        {"only four entries", KeyEntry("000", "F1", 112, 0) + KeyEntry("001", "F2", 113, 0) +
                                  KeyEntry("002", "F3", 114, 0) + KeyEntry("003", "F4", 115, 0),
         FXkeyMappingLoad::Loaded, 4, none},
        {"same action twice: lower entry wins", KeyEntry("007", "F8", 119, 2) + KeyEntry("002", "F3", 114, 2),
         FXkeyMappingLoad::Loaded, 2, {"-", "F3:114", "-", "-", "-", "-", "-"}},
        // A named entry is read into the default one: the name and code stay.
        {"entry with the action only", "<key>FX Keys Map 004</key><dict><key>Assigned Key Action</key><integer>3</integer></dict>",
         FXkeyMappingLoad::Loaded, 1, {"-", "-", "F5:116", "-", "-", "-", "-"}},
        // No numbered key reaches the map, so the default keys stay.
        {"description only", "", FXkeyMappingLoad::Loaded, 12,
         {"F5:116", "F6:117", "F7:118", "F8:119", "F9:120", "F10:121", "F11:122"}},
        {"F13", KeyEntry("000", "F13", 123, 1), FXkeyMappingLoad::Invalid, 0, {}},
        {"code 124", KeyEntry("000", "F12", 124, 1), FXkeyMappingLoad::Invalid, 0, {}},
        {"action 8", KeyEntry("000", "F12", 123, 8), FXkeyMappingLoad::Invalid, 0, {}},
    };
    test::ScratchDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.File("FxMapping.plist");
        // The same path is written anew for each case.
        test::WriteFileBytes(path, MappingFile(c.body));
        CVTXFXkeyMappingCfg held;
        held.description = "held";
        EXPECT_EQ(LoadFXkeyMapping(path, held), c.result) << c.what;
        // A failed load must leave held untouched, checked through its description.
        if (c.result != FXkeyMappingLoad::Loaded) {
            EXPECT_EQ(held.description, "held") << c.what;
            continue;
        }
        EXPECT_EQ(held.keys.size(), c.entries) << c.what;
        EXPECT_EQ(Shortcuts(held), c.shortcuts) << c.what;
    }
}

TEST(FXkeyMappingCfg, MissingAndUnreadableFiles)
{
    test::ScratchDir dir;
    CVTXFXkeyMappingCfg held;
    held.description = "held";
    // A missing file gives NotFound, and a truncated or empty file gives Invalid.
    EXPECT_EQ(LoadFXkeyMapping(dir.File("FxMapping.plist"), held), FXkeyMappingLoad::NotFound);
    test::WriteFileBytes(dir.File("broken.plist"), "<plist><dict><key>Description</key>");
    test::WriteFileBytes(dir.File("empty.plist"), "");
    for (const char* name : {"broken.plist", "empty.plist"}) {
        // Captures stderr so the parser's error output stays out of the test log.
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadFXkeyMapping(dir.File(name), held), FXkeyMappingLoad::Invalid) << name;
        testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(held.description, "held");
}

TEST(FXkeyMappingCfg, CopyRebuildsTheMapAndMergeChangesNothing)
{
    CVTXFXkeyMappingCfg a;
    a.setDefaults();
    CVTXFXkeyMappingCfg b;
    b.description = "old";
    // b starts with a record at number 40, which copyFrom must drop, leaving only a's 12 records.
    b.keys[40].reset(new CVTXFXkeyMapCfg());
    EXPECT_EQ(b.copyFrom(&a), 0);
    EXPECT_EQ(LineForm(b), LineForm(a));
    ASSERT_EQ(b.keys.size(), 12u);
    // The copy's records are new objects, so changing one leaves a's record at action 1.
    EXPECT_NE(b.keys.at(4), a.keys.at(4));
    KeyAt(b, 4).assignedKeyAction = 7;
    EXPECT_EQ(KeyAt(a, 4).assignedKeyAction, 1);
    // Copying a mapping onto itself keeps its 12 records.
    EXPECT_EQ(b.copyFrom(&b), 0);
    EXPECT_EQ(b.keys.size(), 12u);

    CVTXFXkeyMapCfg key;
    // Copying between a mapping and a single key record fails with 1 both ways, while key to key
    // succeeds.
    EXPECT_EQ(b.copyFrom(&key), 1);
    EXPECT_EQ(key.copyFrom(&b), 1);
    EXPECT_EQ(key.copyFrom(&KeyAt(a, 0)), 0);
    EXPECT_EQ(key.keyName, "F1");

    CVTXFXkeyMappingCfg c;
    // mergeFrom returns 0 but changes nothing, between mappings, with a key record, or from key to
    // key.
    EXPECT_EQ(c.mergeFrom(&a), 0);
    EXPECT_EQ(c.mergeFrom(&key), 0);
    EXPECT_EQ(LineForm(c), "<dict />");
    EXPECT_EQ(key.mergeFrom(&KeyAt(a, 11)), 0);
    EXPECT_EQ(key.keyName, "F1");
}
