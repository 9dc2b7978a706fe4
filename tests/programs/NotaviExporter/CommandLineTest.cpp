#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "NestingTexts.h"
#include "TempDir.h"
#include "VTXProcessUtils.h"

using namespace Veltrix;

namespace {

const char kCountTitle[] = "Nedostatečný počet parametrů";
const char kCountText[] = "Aplikace byla spuštěna se špatným počtem parametrů. Exportní proces neproběhl...";
const char kBurnTitle[] = "Chyba při vypalování souborů";
const char kBurnText[] = "Nepodařilo se zpracovat podklady k vypálení souborů. Vypálení neproběhlo...";
const char kTaskTitle[] = "Nelze otevřít úlohu exportu";
const char kTaskText[] = "Nepodařilo se otevřít úlohu pro export! Proces selhal.";

struct sRefusalCase {
    const char* what;
    std::vector<std::string> arguments;
    const char* title;
    const char* text;
};

// Refusals end the program before any window exists, with exit code 1, in a
// folder where none of the words given is a file.
TEST(ExporterCommandLine, RefusesBadStartsWithTheirBoxAndExitCodeOne)
{
    TempDir cwd;
    const std::string missing = cwd.file("missing.exportCfg");
    {
        std::ofstream huge(cwd.file("huge.exportCfg"), std::ios::binary);
        huge.seekp((std::int64_t(2) << 30) - 1);
        huge.put('\0');
    }
    // 560 KB of elements that nest through quoted "/>": refused before the XML library sees them.
    const std::string crafted = cwd.file("crafted.exportCfg");
    std::ofstream(crafted, std::ios::binary) << AttributeTrickPlistFile(56000);
    // Near the largest single argument the system passes, with control bytes.
    std::string garbage(120000, '\0');
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = char(1 + i % 255);
    const sRefusalCase cases[] = {
        {"no argument", {}, kCountTitle, kCountText},
        {"burn job that does not parse", {"burnOnly", "not a plist"}, kBurnTitle, kBurnText},
        {"burn job without any of its keys", {"burnOnly", "<dict></dict>"}, kBurnTitle, kBurnText},
        {"missing task file", {missing}, kTaskTitle, kTaskText},
        {"missing task file, rest ignored", {missing, "x", "y"}, kTaskTitle, kTaskText},
        // Read without end before: a device and a file far larger than any task.
        {"device as the task", {"/dev/zero"}, kTaskTitle, kTaskText},
        {"task file of 2 GB", {cwd.file("huge.exportCfg")}, kTaskTitle, kTaskText},
        {"task file nested too deeply", {crafted}, kTaskTitle, kTaskText},
        {"burn job nested too deeply", {"burnOnly", AttributeTrickNesting(12000)}, kBurnTitle, kBurnText},
        {"burn job of 120 KB garbage", {"burnOnly", garbage}, kBurnTitle, kBurnText},
        // Not the burn keyword: export mode with the first word as the task path.
        {"burnOnly alone", {"burnOnly"}, kTaskTitle, kTaskText},
        {"BurnOnly", {"BurnOnly", "<dict><key>SessionName</key><string>a</string></dict>"}, kTaskTitle, kTaskText},
        {"burnonly", {"burnonly", "<dict><key>SessionName</key><string>a</string></dict>"}, kTaskTitle, kTaskText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string errors;
        int code = -1;
        ASSERT_TRUE(RunAndCaptureErrors(KALX_NOTAVI_EXPORTER, c.arguments, 30000, errors, &code,
                                        {"KALX_NONINTERACTIVE=1", "QT_QPA_PLATFORM=offscreen"}));
        EXPECT_EQ(code, 1) << errors;
        EXPECT_NE(errors.find(c.title), std::string::npos) << errors;
        EXPECT_NE(errors.find(c.text), std::string::npos) << errors;
        // The arguments are named, never echoed whole.
        EXPECT_LT(errors.size(), 1024u) << errors.substr(0, 300);
        EXPECT_EQ(errors.find('\x01'), std::string::npos);
    }
}

}  // namespace
