// The session list's reader of a main file's properties against loading the
// whole program, on real main files, whole and damaged.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "StderrCapture.h"
#include "TempDir.h"
#include "VTXBancoraSessionManager.h"
#include "VTXCourtCfg.h"
#include "VTXDictionary.h"
#include "VTXProgramCfg.h"

using namespace Veltrix;

namespace {

struct Outcome {
    bool read = false;
    std::string author, date, time;
    double length = 0;
    bool operator==(const Outcome& o) const
    {
        return read == o.read && author == o.author && date == o.date && time == o.time && length == o.length;
    }
};

std::ostream& operator<<(std::ostream& out, const Outcome& o)
{
    return out << (o.read ? "read" : "unread") << " \"" << o.author << "\" " << o.date << " " << o.time << " "
               << o.length;
}

Outcome Of(bool read, const CVTXSessionPropertiesCfg& p)
{
    Outcome o;
    o.read = read;
    if (read) {
        o.author = p.author;
        o.date = p.date;
        o.time = p.time;
        o.length = p.delkaJednani;
    }
    return o;
}

Outcome Full(const std::string& path)
{
    CVTXProgramCfg program;
    program.setDefaults();
    const bool read = program.getDictionary()->LoadFromFile(path) == 0;
    return Of(read, program.Properties());
}

Outcome Fast(const std::string& path)
{
    CVTXSessionPropertiesCfg properties;
    const bool read = ReadSessionProperties(path, properties);
    return Of(read, properties);
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A main file as the program saves it, with text that needs escaping and
// letters beyond ASCII in the properties.
std::string SavedMainFile(const TempDir& dir)
{
    CVTXProgramCfg program;
    program.setDefaults();
    program.Properties().author = "Jana Nov\xc3\xa1kov\xc3\xa1 & <Soud> \"1\"";
    program.Properties().date = "2024-03-05";
    program.Properties().time = "09-30";
    program.Properties().delkaJednani = 3600.25;
    const std::string path = dir.file("saved.ntJednani");
    EXPECT_EQ(program.getDictionary()->SaveToFile(path), 0);
    return ReadText(path);
}

}  // namespace

// Whole files, cut short anywhere (a write that did not finish), zeroed from
// anywhere (blocks lost at power loss), and markup or foreign bytes written
// over any place: the properties reader lists and reads exactly what loading
// the whole program does.
TEST(SessionPropertiesReader, AgreesWithTheFullLoadOnWholeAndDamagedMainFiles)
{
    TempDir dir;
    const std::vector<std::pair<std::string, std::string>> sources = {
        {"FourChannels", ReadText(KALX_TEST_DATA_DIR "/sessions/FourChannels.ntJednani")},
        {"S1", ReadText(KALX_TEST_DATA_DIR "/records/S1.ntJednani")},
        {"saved", SavedMainFile(dir)},
    };
    const std::string path = dir.file("variant.ntJednani");
    int compared = 0, read = 0;
    std::vector<std::string> differences;
    StderrCapture quiet;  // the full load reports every damaged file
    auto compare = [&](const std::string& what, const std::string& text) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        const Outcome full = Full(path), fast = Fast(path);
        ++compared;
        read += full.read;
        if (!(full == fast) && differences.size() < 10) {
            std::ostringstream line;
            line << what << ": full " << full << ", reader " << fast;
            differences.push_back(line.str());
        }
    };
    for (const auto& source : sources) {
        const std::string& text = source.second;
        ASSERT_GT(text.size(), 500u) << source.first;
        compare(source.first + " whole", text);
        compare(source.first + " with CR LF", [&] {
            std::string crlf;
            for (char c : text)
                crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
            return crlf;
        }());
        const std::size_t step = text.size() / 47 + 1;
        for (std::size_t at = 0; at < text.size(); at += step) {
            const std::string where = source.first + " at " + std::to_string(at);
            compare(where + " cut", text.substr(0, at));
            compare(where + " zeroed", text.substr(0, at) + std::string(text.size() - at, '\0'));
            for (const char* bytes : {"<", ">", "&", "/", "\"", "]]>", "<!--", "\xff", "</dict>", "<dict>"}) {
                std::string damaged = text;
                damaged.replace(at, std::min(std::strlen(bytes), damaged.size() - at), bytes);
                compare(where + " overwritten with " + bytes, damaged);
            }
        }
    }
    quiet.Take();
    EXPECT_TRUE(differences.empty()) << ::testing::PrintToString(differences);
    // Both kinds were met: files that read and files that did not.
    EXPECT_GT(read, 3);
    EXPECT_LT(read, compared / 2);
}

// The facts of a plain file come from its properties alone, as written.
TEST(SessionPropertiesReader, ReadsTheWrittenPropertiesOfASavedSession)
{
    TempDir dir;
    SavedMainFile(dir);
    CVTXSessionPropertiesCfg properties;
    ASSERT_TRUE(ReadSessionProperties(dir.file("saved.ntJednani"), properties));
    EXPECT_EQ(properties.author, "Jana Nov\xc3\xa1kov\xc3\xa1 & <Soud> \"1\"");
    EXPECT_EQ(properties.date, "2024-03-05");
    EXPECT_EQ(properties.time, "09-30");
    EXPECT_DOUBLE_EQ(properties.delkaJednani, 3600.25);
}
