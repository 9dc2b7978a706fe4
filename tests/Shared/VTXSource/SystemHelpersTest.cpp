/*
 * Exercises the platform layer behind registry reads and writes, message boxes, shutdown, process
 * launching and the scrambled-table reader. The registry tests point the machine, user and
 * volatile stores at files in a temporary folder and reset them in TearDown. The message-box and
 * shutdown tests install recording backends and remove them by passing null at the end. The
 * scrambled-table tests build files word by word and check what is read, and also check that a
 * refused file leaves every output untouched.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "StderrCapture.h"
#include "TestEnv.h"
#include "VTXPlatformMessageBox.h"
#include "VTXPlatformProcess.h"
#include "VTXPlatformRegistry.h"
#include "VTXSystemHelpers.h"
#include "VTXUtf8.h"

using namespace Veltrix;
using utf8util::WideToUtf8;

namespace {

const std::u16string kKey = u"Software\\Veltrona\\Notavi KALX";

class Registry : public ::testing::Test {
protected:
    // The machine store holds one INI section per key, with texts, hex dwords and values of other
    // kinds (a byte array, a comma list). The user store spells the same key with slashes instead
    // of back-slashes.
    void SetUp() override
    {
        // Lengths 259 and 260 bracket the text limit: the cases expect the 259-character value to
        // read and the 260-character value to fail.
        const std::string text259(259, 'w');
        const std::string text260(260, 'w');
        Platform::SetRegistryStoreFile(Platform::RegistryStore::Machine,
                                       dir.Write("machine.ini",
                                                 "[Software\\Veltrona\\Notavi KALX]\n"
                                                 "BeeyAPIToken=token_kind abc123\n"
                                                 "VideosLink=\"https://video.example/?a=1,b=2\"\n"
                                                 "Retries=dword:0000002a\n"
                                                 "Top=dword:FFFFFFFF\n"
                                                 "Blob=@ByteArray(AB)\n"
                                                 "List=a,b\n"
                                                 "Long259=" + text259 + "\n"
                                                 "Long260=" + text260 + "\n"
                                                 "Czech=Jednac\xC3\xAD s\xC3\xADn\n"
                                                 "Empty=\n"));
        Platform::SetRegistryStoreFile(Platform::RegistryStore::User,
                                       dir.Write("user.ini",
                                                 "[Software/Veltrona/Notavi KALX]\n"
                                                 "Window=dword:7\n"
                                                 "Shared=from user\n"));
        // Only a path is set here. Neither the file nor its run folder exists yet, but the
        // volatile-write test still expects its writes to succeed.
        Platform::SetRegistryStoreFile(Platform::RegistryStore::Volatile, dir / "run/volatile.ini");
    }
    void TearDown() override
    {
        // Each store gets an empty path after every test. The runtime-folder test shows that an
        // empty volatile path falls back to a place that needs XDG_RUNTIME_DIR.
        for (auto s : {Platform::RegistryStore::Machine, Platform::RegistryStore::User, Platform::RegistryStore::Volatile})
            Platform::SetRegistryStoreFile(s, "");
    }
    TempDir dir;
};

TEST_F(Registry, MachineTextsAndNumbers)
{
    // Each row says whether the value reads as text and whether it reads as a number. A
    // differently cased key and name still match. dword:0000002a is hex, so it reads as 42. A key
    // ending in .., an empty name and an unknown key all fail.
    struct Case {
        std::u16string key;
        std::u16string name;
        bool isText;
        bool textOk;
        std::string text;
        bool numberOk;
        std::uint32_t number;
    } cases[] = {
        {kKey, u"BeeyAPIToken", true, true, "token_kind abc123", false, 0},
        {u"software\\VELTRONA\\notavi kalx", u"beeyapitoken", true, true, "token_kind abc123", false, 0},
        {kKey, u"VideosLink", true, true, "https://video.example/?a=1,b=2", false, 0},
        {kKey, u"Czech", true, true, "Jednac\xC3\xAD s\xC3\xADn", false, 0},
        {kKey, u"Empty", true, true, "", false, 0},
        {kKey, u"Long259", true, true, std::string(259, 'w'), false, 0},
        {kKey, u"Long260", true, false, "", false, 0},
        {kKey, u"Retries", false, false, "", true, 42},
        {kKey, u"Top", false, false, "", true, 0xFFFFFFFFu},
        {kKey, u"Blob", false, false, "", false, 0},
        {kKey, u"List", false, false, "", false, 0},
        {kKey, u"Missing", false, false, "", false, 0},
        {kKey, u"", false, false, "", false, 0},
        {u"Software\\Veltrona\\Other", u"BeeyAPIToken", false, false, "", false, 0},
        {u"Software\\Veltrona\\Notavi KALX\\..", u"BeeyAPIToken", false, false, "", false, 0},
        // Current-user values are not machine values.
        {kKey, u"Window", false, false, "", false, 0},
    };
    for (const auto& c : cases) {
        // Sentinels are reset for each row, so a value left by one row's read can never pass as
        // the next row's result.
        std::u16string text = u"untouched";
        std::uint32_t number = 7;
        EXPECT_EQ(ReadRegistryString(c.key, c.name, text), c.textOk) << WideToUtf8(c.name);
        if (c.textOk) {
            EXPECT_EQ(WideToUtf8(text), c.text) << WideToUtf8(c.name);
        }
        EXPECT_EQ(ReadRegistryDword(c.key, c.name, number, true), c.numberOk) << WideToUtf8(c.name);
        if (c.numberOk) {
            EXPECT_EQ(number, c.number) << WideToUtf8(c.name);
        }
    }
}

TEST_F(Registry, ShippedMachineStoreHoldsTheDefaultToken)
{
    // Loads the registry file shipped with the program, found relative to the folder given by the
    // KALX_TEST_DATA_DIR macro.
    Platform::SetRegistryStoreFile(Platform::RegistryStore::Machine,
                                   std::string(KALX_TEST_DATA_DIR) + "/../../platform/registry/Registry.ini");
    std::u16string token;
    ASSERT_TRUE(ReadRegistryString(kKey, u"BeeyAPIToken", token));
    // A token-kind word of 19 letters or underscores, a blank and 32 hexadecimal digits.
    EXPECT_EQ(token.size(), 52u);
    EXPECT_EQ(token[19], u' ');
    EXPECT_EQ(WideToUtf8(token).find_first_not_of("0123456789abcdef", 20), std::string::npos);
}

TEST_F(Registry, MissingStoreReadsNothing)
{
    // A store file that does not exist makes both the text read and the number read return false.
    Platform::SetRegistryStoreFile(Platform::RegistryStore::Machine, dir / "absent.ini");
    std::u16string text;
    std::uint32_t number = 0;
    EXPECT_FALSE(ReadRegistryString(kKey, u"BeeyAPIToken", text));
    EXPECT_FALSE(ReadRegistryDword(kKey, u"Retries", number));
}

TEST_F(Registry, CurrentUserValuesAndVolatileBytes)
{
    std::u16string text;
    EXPECT_TRUE(ReadRegistryStringHKCU(kKey, u"Shared", text));
    EXPECT_EQ(text, u"from user");
    // Only the user store is searched here, so the token, which exists only in the machine store,
    // is not found.
    EXPECT_FALSE(ReadRegistryStringHKCU(kKey, u"BeeyAPIToken", text));

    const unsigned char bytes[] = {0, 1, 2, 0xFF, '\n', '='};
    // The bytes include a zero, 0xFF, a newline and '=', and the test expects them back unchanged
    // through a read that uses a differently cased name.
    EXPECT_TRUE(WriteRegistryBinary(kKey, u"Pedal State", bytes, sizeof bytes));
    std::uint32_t size = 64;
    unsigned char buffer[64] = {};
    EXPECT_TRUE(ReadRegistryValue(kKey, u"pedal state", buffer, size));
    EXPECT_EQ(size, sizeof bytes);
    EXPECT_EQ(std::memcmp(buffer, bytes, sizeof bytes), 0);

    // A buffer that is too small makes the read fail, and the size argument reports the size
    // needed: 3 goes in, 6 comes out.
    size = 3;
    EXPECT_FALSE(ReadRegistryValue(kKey, u"Pedal State", buffer, size));
    EXPECT_EQ(size, sizeof bytes);

    // The volatile store comes before the user's file.
    const unsigned char other[] = {9};
    EXPECT_TRUE(WriteRegistryBinary(kKey, u"Shared", other, 1));
    // Shared now holds bytes in the volatile store, so the text read fails instead of returning
    // the user file's text.
    EXPECT_FALSE(ReadRegistryStringHKCU(kKey, u"Shared", text));

    size = 64;
    // A dword from the user file reads as four bytes, lowest byte first: 7 gives 07 00 00 00.
    EXPECT_TRUE(ReadRegistryValue(kKey, u"Window", buffer, size));
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(buffer[0], 7);
    EXPECT_EQ(buffer[3], 0);
    size = 64;
    EXPECT_FALSE(ReadRegistryValue(kKey, u"Nothing", buffer, size));

    EXPECT_FALSE(WriteRegistryBinary(kKey, u"a/b", bytes, 1));
    EXPECT_FALSE(WriteRegistryBinary(kKey, u"", bytes, 1));
}

TEST_F(Registry, WithoutARuntimeFolderNothingVolatileIsWritten)
{
    // With an empty volatile path and no XDG_RUNTIME_DIR there is nowhere to write. ScopedEnv
    // restores the variable when the test ends.
    Platform::SetRegistryStoreFile(Platform::RegistryStore::Volatile, "");
    ScopedEnv env;
    env.Unset("XDG_RUNTIME_DIR");
    const unsigned char b[] = {1};
    EXPECT_FALSE(WriteRegistryBinary(kKey, u"X", b, 1));
}

// A message-box backend that records the arguments of the last call and returns whatever answer is
// set.
class RecordingBox : public Platform::IVTXMessageBoxBackend {
public:
    Platform::MessageBoxAnswer Show(void*, const std::string& caption, const std::string& text,
                                    Platform::MessageBoxIcon icon, Platform::MessageBoxButtons buttons) override
    {
        lastCaption = caption;
        lastText = text;
        lastIcon = icon;
        lastButtons = buttons;
        return answer;
    }
    Platform::MessageBoxAnswer answer = Platform::MessageBoxAnswer::Ok;
    std::string lastCaption, lastText;
    Platform::MessageBoxIcon lastIcon {};
    Platform::MessageBoxButtons lastButtons {};
};

TEST(MessageBoxes, KindsAndAnswers)
{
    auto box = std::make_shared<RecordingBox>();
    Platform::SetMessageBoxBackend(box);
    using B = Platform::MessageBoxButtons;
    using I = Platform::MessageBoxIcon;
    using A = Platform::MessageBoxAnswer;
    // Each row maps an icon kind and a button kind to the backend's enums, and the backend's
    // answer to ShowMessageBox's result: Ok 1, Yes 2, No 3, Cancel 4, None 0. Kinds out of range
    // (7 and -1 for icons, 5 for buttons) fall back to Information and Ok.
    struct Case {
        int iconKind, buttonKind;
        A answer;
        I icon;
        B buttons;
        int result;
    } cases[] = {
        {0, 0, A::Ok, I::Information, B::Ok, 1},       {1, 1, A::Yes, I::Warning, B::YesNo, 2},
        {2, 1, A::No, I::Critical, B::YesNo, 3},       {7, 2, A::Cancel, I::Information, B::OkCancel, 4},
        {-1, 5, A::Ok, I::Information, B::Ok, 1},      {0, 2, A::None, I::Information, B::OkCancel, 0},
    };
    for (const auto& c : cases) {
        box->answer = c.answer;
        EXPECT_EQ(ShowMessageBox(nullptr, "Notavi KALX", "text", c.iconKind, c.buttonKind), c.result);
        EXPECT_EQ(box->lastIcon, c.icon);
        EXPECT_EQ(box->lastButtons, c.buttons);
        // MessageBoxIconFlags must give the same icon that ShowMessageBox passed on, as that
        // enum's integer value.
        EXPECT_EQ(MessageBoxIconFlags(c.iconKind), int(c.icon));
    }

    // Every line, including the last, is followed by a newline. The buttons are always Ok, and
    // kind 2 gives Critical.
    ShowMessageBoxLines(nullptr, "Chyba", {"Prvn\xC3\xAD", "Druh\xC3\xA1"}, 2);
    EXPECT_EQ(box->lastCaption, "Chyba");
    EXPECT_EQ(box->lastText, "Prvn\xC3\xAD\nDruh\xC3\xA1\n");
    EXPECT_EQ(box->lastButtons, B::Ok);
    EXPECT_EQ(box->lastIcon, I::Critical);
    // Removing the backend here leaves the next test with the standard-error fallback.
    Platform::SetMessageBoxBackend(nullptr);
}

TEST(MessageBoxes, StandardErrorAnswersQuestionsWithTheHarmlessChoice)
{
    StderrCapture err;
    // Without a backend the text goes to standard error. A YesNo question is answered No (3), an
    // OkCancel question Cancel (4), and a plain notice Ok (1).
    EXPECT_EQ(ShowMessageBox(nullptr, "Notavi KALX", "Shut down?", 0, 1), 3);
    EXPECT_EQ(ShowMessageBox(nullptr, "Notavi KALX", "Delete?", 1, 2), 4);
    EXPECT_EQ(ShowMessageBox(nullptr, "Notavi KALX", "Done", 0, 0), 1);
    const std::string text = err.Take();
    EXPECT_NE(text.find("Notavi KALX: Shut down?"), std::string::npos);
    EXPECT_NE(text.find("[Warning] Notavi KALX: Delete?"), std::string::npos);
}

TEST(Shutdown, AsksTheServiceManagerWithAnArgumentList)
{
    std::vector<std::string> seen;
    bool waited = false;
    int exitStatus = 0;
    // The process runner is replaced so that no real shutdown runs. The lambda records argv and
    // the wait flag, then returns exitStatus, which the test changes between calls.
    Platform::SetProcessRunner([&](const std::vector<std::string>& argv, bool wait) {
        seen = argv;
        waited = wait;
        return exitStatus;
    });
    // An exit status of 0 maps to 1. Statuses 1 and -1 both map to 0.
    EXPECT_EQ(ShutdownComputer(), 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"systemctl", "poweroff"}));
    EXPECT_TRUE(waited);
    exitStatus = 1;
    EXPECT_EQ(ShutdownComputer(), 0);
    exitStatus = -1;
    EXPECT_EQ(ShutdownComputer(), 0);
    Platform::SetProcessRunner(nullptr);
}

TEST(Process, RealProgramsRunWithoutAShell)
{
    // RunProgram returns the child's exit status, for example 3 from sh -c "exit 3". A program
    // that does not exist and an empty argv both give -1.
    EXPECT_EQ(Platform::RunProgram({"true"}, true), 0);
    EXPECT_EQ(Platform::RunProgram({"sh", "-c", "exit 3"}, true), 3);
    // A shell string is one program name, which does not exist.
    EXPECT_EQ(Platform::RunProgram({"true; false"}, true), -1);
    EXPECT_EQ(Platform::RunProgram({}, true), -1);
}

// Writes a scrambled table file from plain floats.
std::string ScrambledFile(const TempDir& dir, const std::vector<float>& words, std::size_t dropBytes = 0)
{
    std::string bytes;
    // Each float's bit pattern is written lowest byte first, and every byte is XORed with
    // kVTXScrambledTableKey.
    for (float w : words) {
        std::uint32_t bits;
        std::memcpy(&bits, &w, 4);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>(((bits >> (8 * i)) & 0xFF) ^ kVTXScrambledTableKey));
    }
    // dropBytes cuts bytes off the end to make torn or truncated files. It must not exceed the
    // byte count, which is four per word.
    bytes.resize(bytes.size() - dropBytes);
    return dir.Write("tables.bin", bytes);
}

// Builds the ten-float header: the length, three grid sizes and the layout kind, followed by five
// zeros.
std::vector<float> Header(float n, float a, float b, float c, float kind)
{
    return {n, a, b, c, kind, 0, 0, 0, 0, 0};
}

TEST(ScrambledTables, ReadsBothLayouts)
{
    TempDir dir;
    // Kind 0, grid 1x2x1: T = 3, so six tables of two floats.
    std::vector<float> words = Header(2, 1, 2, 1, 0);
    // The values run -1.0, -0.5, and so on up to 4.5, so the first table is {-1, -0.5} and the
    // sixth is {4, 4.5}.
    for (int i = 0; i < 12; ++i)
        words.push_back(0.5f * i - 1.0f);
    VTXLong n = 0;
    VTXLong grid[3] = {0, 0, 0};
    std::vector<std::vector<float>> tables;
    ASSERT_TRUE(ReadScrambledTables(ScrambledFile(dir, words), n, grid, tables));
    EXPECT_EQ(n, 2);
    EXPECT_EQ(grid[0], 1);
    EXPECT_EQ(grid[1], 2);
    EXPECT_EQ(grid[2], 1);
    ASSERT_EQ(tables.size(), 6u);
    EXPECT_EQ(tables[0], (std::vector<float>{-1.0f, -0.5f}));
    EXPECT_EQ(tables[5], (std::vector<float>{4.0f, 4.5f}));

    // Kind 1, grid 2x2 (C unused): T = 4; sizes are whole parts of the stored floats.
    words = Header(1.9f, 2, 2, 9, 1.2f);
    // A length of 1.9 and a kind of 1.2 truncate to 1, so eight one-float tables are read, and
    // grid[2] still reports the stored 9.
    for (int i = 0; i < 8; ++i)
        words.push_back(float(i));
    ASSERT_TRUE(ReadScrambledTables(ScrambledFile(dir, words), n, grid, tables));
    EXPECT_EQ(n, 1);
    EXPECT_EQ(grid[2], 9);
    ASSERT_EQ(tables.size(), 8u);
    EXPECT_EQ(tables[7], std::vector<float>{7.0f});

    // Another kind has no tables and leaves the grid sizes alone.
    grid[0] = grid[1] = grid[2] = -5;
    ASSERT_TRUE(ReadScrambledTables(ScrambledFile(dir, Header(4, 3, 3, 3, 5)), n, grid, tables));
    EXPECT_EQ(n, 4);
    EXPECT_EQ(grid[0], -5);
    EXPECT_TRUE(tables.empty());
}

TEST(ScrambledTables, RefusesDamagedOrHostileFiles)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> good = Header(2, 1, 1, 1, 0);
    good.insert(good.end(), 8, 1.0f);  // T = 2: four tables of two
    // Every row must be refused, and the outputs must keep their earlier values: n and grid at -1,
    // and tables with its single entry. "many empty tables" has a length of zero, so its header
    // alone is the exact size for its 4096x4096x2 empty tables, yet it is still refused.
    struct Case {
        const char* what;
        std::vector<float> words;
        std::size_t dropBytes;
    } cases[] = {
        {"truncated table", good, 4},
        {"torn last word", good, 1},
        {"extra word", [&] { auto w = good; w.push_back(0); return w; }(), 0},
        {"header only, tables missing", Header(2, 1, 1, 1, 0), 0},
        {"short header", {2, 1, 1}, 0},
        {"empty file", {}, 0},
        {"NaN length", Header(nan, 1, 1, 1, 0), 0},
        {"infinite grid", Header(1, inf, 1, 1, 0), 0},
        {"negative grid", Header(1, -2, 1, 1, 1), 0},
        {"NaN kind", Header(1, 1, 1, 1, nan), 0},
        {"huge length", Header(3e9f, 1, 1, 1, 0), 0},
        {"grid product overflows", Header(1, 16777216.0f, 16777216.0f, 16777216.0f, 0), 0},
        {"huge grid, no data", Header(1, 4096, 4096, 4096, 0), 0},
        {"many empty tables", Header(0, 4096, 4096, 1, 1), 0},
    };
    for (const auto& c : cases) {
        TempDir dir;
        VTXLong n = -1;
        VTXLong grid[3] = {-1, -1, -1};
        std::vector<std::vector<float>> tables(1);
        EXPECT_FALSE(ReadScrambledTables(ScrambledFile(dir, c.words, c.dropBytes), n, grid, tables)) << c.what;
        EXPECT_EQ(n, -1) << c.what;
        EXPECT_EQ(grid[0], -1) << c.what;
        EXPECT_EQ(tables.size(), 1u) << c.what;
    }
    VTXLong n = 0;
    VTXLong grid[3];
    std::vector<std::vector<float>> tables;
    // A path that cannot be opened is refused as well.
    EXPECT_FALSE(ReadScrambledTables("/nonexistent/tables.bin", n, grid, tables));
}

TEST(SmallHelpers, MaxOfIntsAndGridTableCount)
{
    // MaxOfInts takes a pointer and a count. The test expects the first element back for a count
    // of zero, and 0 for a null pointer.
    const VTXLong values[] = {3, -7, 12, 12, 0};
    EXPECT_EQ(MaxOfInts(values, 5), 12);
    EXPECT_EQ(MaxOfInts(values, 2), 3);
    EXPECT_EQ(MaxOfInts(values + 1, 1), -7);
    EXPECT_EQ(MaxOfInts(values + 1, 0), -7);
    EXPECT_EQ(MaxOfInts(nullptr, 3), 0);
    // GridTableCount(a, b, c) is a*b*c + 1, for example 2*3*4 + 1 = 25, and it saturates at the
    // int64 limits. 2147483647 squared, times 2, plus 1 still fits; times 3 clamps to the maximum;
    // a negative product clamps to the minimum.
    EXPECT_EQ(GridTableCount(2, 3, 4), 25);
    EXPECT_EQ(GridTableCount(0, 3, 4), 1);
    EXPECT_EQ(GridTableCount(2147483647, 2147483647, 2), 9223372028264841219LL);
    EXPECT_EQ(GridTableCount(2147483647, 2147483647, 3), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(GridTableCount(-2147483647 - 1, 2147483647, 3), std::numeric_limits<std::int64_t>::min());
}

}  // namespace
