/*
 * Tests the microphone test evaluation. EvaluateMicTest turns a unit's JSON report into a detail
 * line and a verdict. An excuse list file, MicTestNoErr.txt, in the user profiles folder lets
 * failed channels pass when their names contain a listed line. Helpers build the report's channel
 * objects, and the fixture points the machine setting at a temporary folder where each test writes
 * or expects the list. LoadMicTestNoErrorNames reads the list, and a copy beside the test program
 * is placed into the profile folder only when that folder exists and has no list of its own.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Engine/VTXEngineSettings.h"
#include "GuiFixtures.h"
#include "TempDir.h"
#include "VTXMicTest.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;

namespace {

// Reads the whole file as text, so a missing copy fails the later comparison instead of throwing.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A unit channel as the unit writes it.
std::string Unit(const std::string& key, double peak, bool active, bool result, const std::string& name)
{
    // Streams doubles with default formatting, so -20.1 is written as -20.1 and -90 as -90; the
    // threshold is always -50.
    std::ostringstream out;
    out << '"' << key << R"(":{"peak":)" << peak << R"(,"threshold":-50,"active":)" << (active ? "true" : "false")
        << R"(,"result":)" << (result ? "true" : "false") << R"(,"name":")" << name << "\"}";
    return out.str();
}

// A backup recorder channel, like Unit but with no threshold or name.
std::string Backup(const std::string& key, double peak, bool active, bool result)
{
    std::ostringstream out;
    out << '"' << key << R"(":{"peak":)" << peak << R"(,"active":)" << (active ? "true" : "false")
        << R"(,"result":)" << (result ? "true" : "false") << "}";
    return out.str();
}

// The program folder's "MicTestNoErr.txt" for the life of a test.
class ProgramFolderList {
public:
    // Writes the list beside the test program, the source EvaluateMicTest copies from; the
    // destructor removes it so later tests and SetUp's check see no file.
    explicit ProgramFolderList(const std::string& content)
        : m_path(QDir(QCoreApplication::applicationDirPath()).filePath("MicTestNoErr.txt").toStdString())
    {
        std::ofstream(m_path) << content;
    }
    ~ProgramFolderList() { std::filesystem::remove(m_path); }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// The machine setting names a profile folder of the sandbox.
class MicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A leftover file would be copied into the profile folder and excuse channels in unrelated
        // tests.
        ASSERT_FALSE(std::filesystem::exists(QDir(QCoreApplication::applicationDirPath())
                                                 .filePath("MicTestNoErr.txt")
                                                 .toStdString()))
            << "left over beside the test program";
        // Points the setting at the temporary folder, so each List call writes where the
        // evaluation looks.
        ASSERT_TRUE(StoreUserProfilesFolderSetting(profile.path()));
    }
    void List(const std::string& content) { std::ofstream(profile.file("MicTestNoErr.txt")) << content; }
    // Returns the detail text and writes the verdict through the out parameter; excuse is the
    // switch that lets the list apply at all.
    QString Evaluate(const std::string& json, bool excuse, QString& verdict)
    {
        return EvaluateMicTest(QByteArray::fromStdString(json), excuse, verdict);
    }

    CSettingsSandbox settings;
    TempDir profile;
};

}  // namespace

TEST_F(MicTest, ExampleResult)
{
    // Unit 2 is inactive, so two units count: one passes, giving "1/2 OK.", and only the failing
    // Witness is listed with its peak. Backup keys 0 and 1 print as Ch1 and Ch2, and the failing
    // backup channel makes the verdict "failed BR" even with excuse on.
    const std::string json = "{" + Unit("0", -20.1, true, true, "Judge") + "," + Unit("1", -75.5, true, false, "Witness") +
                             "," + Unit("2", -90, false, false, "Spare") + R"(,"BR":{)" + Backup("0", -30, true, true) +
                             "," + Backup("1", -80, true, false) + "}}";
    QString verdict;
    EXPECT_EQ(Evaluate(json, true, verdict), "KALX: 1/2 OK. Witness: -75.5 dB; BR: Ch1 OK; Ch2 FAIL, -80.0 dB; ");
    EXPECT_EQ(verdict, "Mikes test failed BR");
}

TEST_F(MicTest, Verdicts)
{
    struct Case {
        const char* name;
        std::string json;
        bool excuse;
        const char* list;  // the profile folder's list; null: none
        const char* verdict;
        const char* detail;  // null: not checked
    };
    // One passing and one failing unit; the failing name contains "mobile", which the list lines
    // are matched against.
    const std::string failedMobile = Unit("0", -20, true, true, "Judge") + "," + Unit("1", -70, true, false, "Mobile mic 2");
    // A failed unit is excused only when excuse is set and a non-blank, trimmed list line occurs
    // in its name regardless of case, Czech letters included. Every failed unit must be excused,
    // and a failed backup channel overrides any excuse. Keys sort numerically, and "1" and "01"
    // count as one channel, with the "01" entry reported. Peaks print with one decimal, so -7.26
    // gives -7.3. A unit entry without a threshold is not counted, and input with no readable
    // channel is reported as unreadable.
    const Case cases[] = {
        {"all passed", "{" + Unit("0", -20, true, true, "A") + "," + Unit("1", -21, true, true, "B") + "}", true, nullptr,
         "Mikes test OK", "KALX: 2/2 OK. "},
        {"all inactive", "{" + Unit("0", -90, false, false, "A") + "," + Unit("1", -90, false, false, "B") + "}", false,
         nullptr, "Mikes test OK", "KALX: 0/0 OK. "},
        {"excused", "{" + failedMobile + "}", true, "MOBILE\n", "Test OK, mobile mic not connected", nullptr},
        {"switch off", "{" + failedMobile + "}", false, "MOBILE\n", "Mikes test failed", nullptr},
        {"list without the name", "{" + failedMobile + "}", true, "wireless\n", "Mikes test failed", nullptr},
        {"one of two excused", "{" + failedMobile + "," + Unit("2", -70, true, false, "Judge 2") + "}", true, "mobile\n",
         "Mikes test failed", nullptr},
        {"Czech letters", "{" + Unit("0", -70, true, false, "Mikrofon ŘEČNÍK") + "}", true, "řečník\n",
         "Test OK, mobile mic not connected", "KALX: 0/1 OK. Mikrofon ŘEČNÍK: -70.0 dB; "},
        {"blank and space-only lines excuse nobody", "{" + Unit("0", -70, true, false, "Judge") + "}", true,
         "\n   \nmobile\n", "Mikes test failed", nullptr},
        {"lines are trimmed", "{" + failedMobile + "}", true, "  mobile \t\n", "Test OK, mobile mic not connected", nullptr},
        {"backup recorder failed", "{" + Unit("0", -20, true, true, "A") + R"(,"BR":{)" + Backup("0", -80, true, false) + "}}",
         true, nullptr, "Mikes test failed BR", "KALX: 1/1 OK. BR: Ch1 FAIL, -80.0 dB; "},
        {"excused, backup recorder failed", "{" + failedMobile + R"(,"BR":{)" + Backup("0", -80, true, false) + "}}", true,
         "mobile\n", "Mikes test failed BR", nullptr},
        {"inactive backup channel", R"({"BR":{)" + Backup("0", -80, false, false) + "," + Backup("1", -20, true, true) + "}}",
         true, nullptr, "Mikes test OK", "BR: Ch2 OK; "},
        {"no threshold", R"({"0":{"peak":-70,"active":true,"result":false,"name":"X"},)" + Unit("1", -20, true, true, "Y") + "}",
         true, nullptr, "Mikes test OK", "KALX: 1/1 OK. "},
        {"numeric order", "{" + Unit("10", -5, true, false, "Ten") + "," + Unit("2", -7.26, true, false, "Two") + "}", false,
         nullptr, "Mikes test failed", "KALX: 0/2 OK. Two: -7.3 dB; Ten: -5.0 dB; "},
        {"same number twice", "{" + Unit("1", -60, true, false, "Second") + "," + Unit("01", -61, true, false, "First") + "}",
         false, nullptr, "Mikes test failed", "KALX: 0/1 OK. First: -61.0 dB; "},
        {"not JSON", "peak -70", true, nullptr, "Mikes test failed", "Unreadable test result."},
        {"an array", "[1,2]", true, nullptr, "Mikes test failed", "Unreadable test result."},
        {"no channel", R"({"state":"done","0":{"active":true}})", true, nullptr, "Mikes test failed",
         "Unreadable test result."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's list so a case with a null list has none.
        std::filesystem::remove(profile.file("MicTestNoErr.txt"));
        if (c.list)
            List(c.list);
        QString verdict;
        const QString detail = Evaluate(c.json, c.excuse, verdict);
        EXPECT_EQ(verdict, c.verdict);
        // A null detail means only the verdict is checked.
        if (c.detail)
            EXPECT_EQ(detail, QString::fromUtf8(c.detail));
    }
}

TEST_F(MicTest, ListIsCopiedFromTheProgramFolderIntoAnExistingProfileFolderOnly)
{
    // The shipped list would excuse "Mobile 1", so each verdict shows whether the copy reached a
    // profile folder.
    ProgramFolderList shipped("mobile\n");
    const std::string failed = "{" + Unit("0", -70, true, false, "Mobile 1") + "}";
    struct Case {
        const char* name;
        std::string setting;  // the machine setting's template
        std::string folder;   // where the copy is expected, or empty
        bool excused;
    };
    // Never created; the test later checks it stays absent, so copying must not create folders.
    const std::string absent = profile.file("absent");
    const Case cases[] = {
        {"empty setting", "", "", false},
        {"missing folder", absent, "", false},
        {"profile folder", profile.path(), profile.path(), true},
        // The template is expanded as the host's preferences expand it.
        {"user name placeholder", profile.path() + "/%un%", profile.file("tester"), true},
    };
    // Created before the loop because the last case expects "%un%" to expand to this existing
    // folder.
    std::filesystem::create_directory(profile.file("tester"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(StoreUserProfilesFolderSetting(c.setting));
        QString verdict;
        Evaluate(failed, true, verdict);
        EXPECT_EQ(verdict, c.excused ? "Test OK, mobile mic not connected" : "Mikes test failed");
        if (!c.folder.empty())
            EXPECT_EQ(ReadAll(c.folder + "/MicTestNoErr.txt"), "mobile\n");
    }
    EXPECT_FALSE(std::filesystem::exists(absent));
    // An empty setting must not be taken as the root folder.
    EXPECT_FALSE(std::filesystem::exists("/MicTestNoErr.txt"));

    // A list already in the profile folder is the clerk's and stays.
    ASSERT_TRUE(StoreUserProfilesFolderSetting(profile.path()));
    List("wireless\n");
    QString verdict;
    Evaluate(failed, true, verdict);
    // "wireless" does not match "Mobile 1", so this failure shows the shipped "mobile" list did
    // not overwrite the profile copy.
    EXPECT_EQ(verdict, "Mikes test failed");
    EXPECT_EQ(ReadAll(profile.file("MicTestNoErr.txt")), "wireless\n");
}

TEST_F(MicTest, ListFileLines)
{
    struct Case {
        const char* content;
        QStringList names;
    };
    // Loading replaces the list with one entry per line: empty lines are kept, a final newline
    // adds no extra entry, and "\r\n" ends a line without leaving "\r".
    const Case cases[] = {
        {"a\n\nb", {"a", "", "b"}},
        {"\n\n", {"", ""}},
        {"Řečník\r\nmobile\n", {"Řečník", "mobile"}},
    };
    for (const Case& c : cases) {
        List(c.content);
        // Starts non-empty so each case proves the old contents are replaced, not appended to.
        QStringList names{"earlier"};
        LoadMicTestNoErrorNames(names, QString::fromStdString(profile.path()));
        EXPECT_EQ(names, c.names) << c.content;
    }
    // No folder, or a file that cannot be read, leaves the list as it was.
    QStringList names{"earlier"};
    LoadMicTestNoErrorNames(names, QString());
    LoadMicTestNoErrorNames(names, QString::fromStdString(profile.file("absent")));
    std::filesystem::remove(profile.file("MicTestNoErr.txt"));
    // A directory in the file's place cannot be read as a file, which covers the unreadable case.
    std::filesystem::create_directory(profile.file("MicTestNoErr.txt"));
    LoadMicTestNoErrorNames(names, QString::fromStdString(profile.path()));
    EXPECT_EQ(names, QStringList{"earlier"});
}
