/*
 * Tests the text builders and parsers for configuration addresses, the nested plist dictionaries
 * that name a chain config, chain content, effect module, effect parameter or MIDI route by
 * number, and also the plain crosspoint name. Builders are checked against literal texts and
 * against the lengths reached with the most negative 32-bit value. Each parser is wrapped in one
 * function type so a single table lists texts, whether they parse, and what numbers the scan left
 * in the outputs even when parsing fails.
 */
#include <gtest/gtest.h>

#include <functional>

#include "VTXConfigAddress.h"

using namespace Veltrix;

namespace {

// Common prefix of every chain content, effect module and effect parameter address, ending just
// before the content number.
const std::string kContentHead = "<dict><key>Program</key><dict><key>Chain Contents</key><dict><key>Content ";

}  // namespace

TEST(ConfigAddress, Builders)
{
    struct Case {
        std::string built, expected;
    } cases[] = {
        {MakeChainConfigAddress(2),
         "<dict><key>Program</key><dict><key>Chain Configs</key><dict><key>Config 002</key></dict></dict></dict>"},
        {MakeChainContentAddress(1), kContentHead + "001</key></dict></dict></dict>"},
        {MakeChainContentAddress(1000), kContentHead + "1000</key></dict></dict></dict>"},
        {MakeChainContentAddress(-1), kContentHead + "-01</key></dict></dict></dict>"},
        {MakeEffectModuleAddress(1, 0), kContentHead + "001</key><dict><key>Effect 00</key></dict></dict></dict></dict>"},
        {MakeEffectParameterAddress(2, 0, 5),
         kContentHead + "002</key><dict><key>Effect 00</key><dict><key>Parameters</key><dict><key>Parameter "
                        "005</key></dict></dict></dict></dict></dict></dict>"},
        {MakeMIDIControlRouteAddress(3),
         "<dict><key>Program</key><dict><key>MIDI Routes</key><dict><key>Control Routes</key><dict><key>Route "
         "3</key></dict></dict></dict></dict>"},
        {MakeMIDINoteRouteAddress(12),
         "<dict><key>Program</key><dict><key>MIDI Routes</key><dict><key>Note Routes</key><dict><key>Route "
         "12</key></dict></dict></dict></dict>"},
        {MakeCrossPointName(8, 2), "Crosspoint 8 x 2"},
        {MakeCrossPointName(8, 8), "Crosspoint 8 x 8"},
        {MakeCrossPointName(-2147483647 - 1, 0), "Crosspoint -2147483648 x 0"},
    };
    // Padding differs by field: config, content and parameter numbers take at least three
    // characters, the effect number two, route and crosspoint numbers none. A sign counts toward
    // the width, so -1 gives "-01", and wider numbers such as 1000 are written in full.
    for (const Case& c : cases)
        EXPECT_EQ(c.built, c.expected);

    // The longest texts, made from the most negative numbers.
    const VTXLong m = -2147483647 - 1;
    // Worked example: 72 characters before the number, 11 for -2147483648, and 27 for the closing
    // key and three closing dict tags make 110.
    EXPECT_EQ(MakeChainConfigAddress(m).size(), 110u);
    EXPECT_EQ(MakeChainContentAddress(m).size(), 112u);
    EXPECT_EQ(MakeEffectModuleAddress(m, m).size(), 154u);
    EXPECT_EQ(MakeEffectParameterAddress(m, m, m).size(), 233u);
    EXPECT_EQ(MakeMIDIControlRouteAddress(m).size(), 145u);
    EXPECT_EQ(MakeMIDINoteRouteAddress(m).size(), 142u);
    // "Crosspoint " (11) plus "-2147483648" (11) plus " x " (3) plus another 11 gives 36.
    EXPECT_EQ(MakeCrossPointName(m, m).size(), 36u);
}

TEST(ConfigAddress, Parsers)
{
    using Parse = std::function<bool(const std::string&, VTXLong*)>;
    // Each lambda adapts one parser to the shared signature, writing its outputs into the first
    // one, two or three slots of the array.
    const Parse config = [](const std::string& s, VTXLong* n) { return ParseChainConfigAddress(s, n[0]); };
    const Parse content = [](const std::string& s, VTXLong* n) { return ParseChainContentAddress(s, n[0]); };
    const Parse effect = [](const std::string& s, VTXLong* n) { return ParseEffectModuleAddress(s, n[0], n[1]); };
    const Parse parameter = [](const std::string& s, VTXLong* n) {
        return ParseEffectParameterAddress(s, n[0], n[1], n[2]);
    };
    const Parse control = [](const std::string& s, VTXLong* n) { return ParseMIDIControlRouteAddress(s, n[0]); };
    const Parse note = [](const std::string& s, VTXLong* n) { return ParseMIDINoteRouteAddress(s, n[0]); };

    // Also reused as a text the content parser must reject.
    const std::string effect10 = MakeEffectModuleAddress(1, 0);
    struct Case {
        const char* what;
        Parse parse;
        std::string text;
        bool ok;
        std::vector<VTXLong> numbers;  // what the scan left in the outs
    } cases[] = {
        {"chain config", config, MakeChainConfigAddress(7), true, {7}},
        {"chain config 999", config, MakeChainConfigAddress(999), true, {999}},
        {"chain content", content, MakeChainContentAddress(42), true, {42}},
        {"negative content", content, MakeChainContentAddress(-1), true, {-1}},
        {"effect module", effect, effect10, true, {1, 0}},
        {"effect parameter", parameter, MakeEffectParameterAddress(2, 0, 5), true, {2, 0, 5}},
        {"control route", control, MakeMIDIControlRouteAddress(3), true, {3}},
        {"control route -1", control, MakeMIDIControlRouteAddress(-1), true, {-1}},
        {"big route", note, MakeMIDINoteRouteAddress(2147483647), true, {2147483647}},
        // Texts that must not parse.
        {"number without zeros", content, kContentHead + "7</key></dict></dict></dict>", false, {7}},
        {"four-digit number", content, kContentHead + "0001</key></dict></dict></dict>", false, {0}},
        {"content 1000 not recognised", content, MakeChainContentAddress(1000), false, {100}},
        {"effect 100 not recognised", effect, MakeEffectModuleAddress(1, 100), false, {1, 10}},
        {"chain config 1000 not recognised", config, MakeChainConfigAddress(1000), false, {100}},
        {"parameter 1000 not recognised", parameter, MakeEffectParameterAddress(1, 0, 1000), false, {1, 0, 100}},
        {"parameter of effect 100 not recognised", parameter, MakeEffectParameterAddress(1, 100, 0), false, {1, 10}},
        {"effect address is no content address", content, effect10, false, {1}},
        {"content address is no effect address", effect, MakeChainContentAddress(1), false, {1, -9}},
        {"trailing characters", content, MakeChainContentAddress(4) + " ", false, {4}},
        {"trailing text", control, MakeMIDIControlRouteAddress(4) + "x", false, {4}},
        {"leading blank", config, " " + MakeChainConfigAddress(4), false, {-9}},
        {"missing number", content, kContentHead + "</key></dict></dict></dict>", false, {-9}},
        {"missing second number", effect,
         kContentHead + "001</key><dict><key>Effect </key></dict></dict></dict></dict>", false, {1, -9}},
        {"route with zero", control,
         "<dict><key>Program</key><dict><key>MIDI Routes</key><dict><key>Control Routes</key><dict><key>Route "
         "01</key></dict></dict></dict></dict>",
         false, {1}},
        {"control route is no note route", note, MakeMIDIControlRouteAddress(3), false, {-9}},
        {"plus sign", config,
         "<dict><key>Program</key><dict><key>Chain Configs</key><dict><key>Config +12</key></dict></dict></dict>",
         false, {12}},
        {"route beyond 32 bits", control,
         "<dict><key>Program</key><dict><key>MIDI Routes</key><dict><key>Control Routes</key><dict><key>Route "
         "99999999999</key></dict></dict></dict></dict>",
         false, {-9}},
        {"empty", config, "", false, {-9}},
        {"whole configuration", effect, "<dict></dict>", false, {-9, -9}},
    };
    for (const Case& c : cases) {
        // Slots start at -9 so one the parser never wrote stays visible; only as many slots as the
        // row lists are checked.
        VTXLong n[3] = {-9, -9, -9};
        // The rows show a parse succeeds only on text equal to what the matching builder makes,
        // yet numbers may be stored before it fails. An unpadded 7, a plus sign or route "01"
        // still stores the value, and 1000 stores only 100 and effect 100 only 10. A leading
        // blank, a missing number or a route beyond 32 bits stores nothing.
        EXPECT_EQ(c.parse(c.text, n), c.ok) << c.what;
        for (std::size_t i = 0; i < c.numbers.size(); ++i)
            EXPECT_EQ(n[i], c.numbers[i]) << c.what << " number " << i;
    }
}
