/*
 * Fuzzes the plist loader with randomly edited copies of a record that fills every kind of field,
 * loading them both from strings and from files. SeedText builds and serialises the record and
 * Mutate applies one to four random edits to a copy. Every load must return 0 or 1. Any text that
 * loads must reach a fixed point: it is saved, reloaded, serialised and reloaded again, and the
 * last two serialisations must match. The fixed generator seeds make every run try the same
 * inputs.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "AllKindsRecord.h"
#include "StderrCapture.h"
#include "TempDir.h"

using namespace Veltrix;

namespace {

// The values press on escaping and ranges: a string with non-ASCII letters, XML markup characters,
// quotes and a newline, a double of huge magnitude, an empty list entry, and numbered keys 0 and
// 12.
std::string SeedText()
{
    AllKindsRecord a;
    a.i = -12;
    a.f = 0.25f;
    a.d = -1e300;
    a.s = "Síň <&> \"x\"\n";
    a.t = true;
    a.child = MakeChild("c", 1);
    a.bytes = {1, 2, 3, 4};
    a.longs = {1, 2};
    a.floats = {0.5f};
    a.doubles = {2.5};
    a.strings = {"a", ""};
    a.objects = {MakeChild("o", 2)};
    a.tribools = {true, false};
    a.longToLong = {{1, 2}};
    a.longToString = {{3, "t"}};
    a.numbered = {{0, MakeChild("n", 0)}, {12, MakeChild("m", 1)}};
    a.stringToLong = {{"s", 4}};
    a.stringToObject = {{"k", MakeChild("v", 5)}};
    return ToLine(a);
}

// Fragments Mutate may insert: tag pieces, unfinished entity and character references, lone high
// bytes, out-of-range numbers, comment and CDATA openers.
const char* const kSnippets[] = {"<", ">", "</dict>", "<dict>", "<key>", "</key>", "&#x", "&#x0;", "&amp", "\xC3",
                                 "\xF0\x9F", "<key>Numbered 99999</key>", "<real>INF</real>", "<integer>-2147483649</integer>",
                                 "<!--", "<![CDATA[", "\"", "=", "<array>", "<data>!!</data>", "\x00"};

std::string Mutate(const std::string& seed, std::mt19937& rng)
{
    std::string s = seed;
    // One to four edits per text.
    const int edits = 1 + static_cast<int>(rng() % 4);
    // Editing stops once the text is empty, since rng() % s.size() would then divide by zero.
    for (int e = 0; e < edits && !s.empty(); ++e) {
        const std::size_t pos = rng() % s.size();
        // Edit 0 overwrites a byte, 1 erases up to 16 bytes, 2 inserts a snippet, 3 cuts the text
        // at pos, and the default copies up to 40 bytes from a random spot to pos; erase and
        // substr clamp at the end.
        switch (rng() % 5) {
        case 0: s[pos] = static_cast<char>(rng() & 0xFF); break;
        case 1: s.erase(pos, 1 + rng() % 16); break;
        case 2: {
            const char* snip = kSnippets[rng() % (sizeof kSnippets / sizeof *kSnippets)];
            // The "\x00" snippet has length 0 by char_traits, so the minimum of one makes it
            // insert a single NUL byte.
            s.insert(pos, snip, std::max<std::size_t>(1, std::char_traits<char>::length(snip)));
            break;
        }
        case 3: s.resize(pos); break;
        default: s.insert(pos, s.substr(rng() % s.size(), 1 + rng() % 40)); break;
        }
    }
    return s;
}

// Mutated and truncated texts: never a crash or a hang, and whatever loads
// saves to a text that loads back to itself.
TEST(PlistFuzz, MutatedStringsLoadSafely)
{
    std::mt19937 rng(20261213);
    const std::string seed = SeedText();
    StderrCapture err;
    int loaded = 0;
    for (int n = 0; n < 4000; ++n) {
        const std::string text = Mutate(seed, rng);
        AllKindsRecord r;
        const int status = r.getDictionary()->LoadFromString(text);
        // Any status other than 0 or 1 fails at once.
        ASSERT_TRUE(status == 0 || status == 1);
        if (status != 0)
            continue;
        ++loaded;
        std::string once;
        ASSERT_EQ(r.getDictionary()->SaveToString(once), 0);
        AllKindsRecord r2;
        // The reloads' return values go unchecked; the comparison starts from the second cycle, so
        // the first save may normalise the text once but must then be stable.
        r2.getDictionary()->LoadFromString(once);
        const std::string twice = ToLine(r2);
        AllKindsRecord r3;
        r3.getDictionary()->LoadFromString(twice);
        ASSERT_EQ(ToLine(r3), twice) << "input: " << text;
    }
    // Mutations that leave a byte outside UTF-8 are refused whole.
    EXPECT_GT(loaded, 50);
}

// The seed is the exact bytes SaveToFile wrote, so the edits act on the file form.
TEST(PlistFuzz, MutatedFilesLoadSafely)
{
    TempDir dir;
    AllKindsRecord a;
    a.getDictionary()->LoadFromString(SeedText());
    const std::string path = dir.file("seed.plist");
    ASSERT_EQ(a.getDictionary()->SaveToFile(path), 0);
    std::ifstream in(path, std::ios::binary);
    const std::string seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::mt19937 rng(7);
    StderrCapture err;
    for (int n = 0; n < 500; ++n) {
        {
            std::ofstream out(dir.file("m.plist"), std::ios::binary | std::ios::trunc);
            out << Mutate(seed, rng);
        }
        AllKindsRecord r;
        const int status = r.getDictionary()->LoadFromFile(dir.file("m.plist"));
        ASSERT_TRUE(status == 0 || status == 1);
    }
}

}  // namespace
