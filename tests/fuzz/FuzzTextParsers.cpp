// The path, time, number and address texts that come from records and users:
// every parser on arbitrary bytes, and the properties their callers rely on.

#include <cmath>
#include <cstdint>
#include <ctime>
#include <ios>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "FuzzSupport.h"
#include "NestingTexts.h"
#include "VTXConfigAddress.h"
#include "VTXEnvironment.h"
#include "VTXPathHelpers.h"
#include "VTXPlistEncoding.h"
#include "VTXTimeText.h"
#include "VTXUtf8.h"

using namespace Veltrix;

namespace {

// Runs every path helper, narrow and wide, on the text only to catch crashes; their results are
// not checked, except for the sanitised component at the end.
void PathTexts(const std::string& text)
{
    GetFileExtension(text);
    HasFileExtension(text);
    RemoveFileExtension(text);
    GetFileBaseName(text);
    GetDirectoryPart(text);
    GetFirstPathComponent(text);
    std::string trimmed = text;
    RemoveTrailingSeparator(trimmed);
    ToForwardSlashes(text);
    const std::u16string wide = utf8util::AnsiToWide(text);
    GetFileExtensionW(wide);
    HasFileExtensionW(wide);
    RemoveFileExtensionW(wide);
    GetFileBaseNameW(wide);
    GetDirectoryPartW(wide);
    GetParentOfFolderW(wide);
    GetFirstPathComponentW(wide);
    std::u16string trimmedWide = wide;
    RemoveTrailingSeparatorW(trimmedWide);
    std::u16string escaped;
    EscapeBackslashes(wide.c_str(), escaped);

    // A sanitised component is always safe, unless nothing was left of it.
    const std::string component = SanitizePathComponent(text);
    KALX_FUZZ_CHECK(component.empty() || IsSafePathComponent(component), component);
}

// Holds the UTF-8 helpers to each other: replacement always gives valid text and leaves valid text
// alone, and conversion to UTF-16 succeeds exactly when the validity check says it should.
void Utf8Texts(const std::string& text)
{
    const bool valid = utf8util::IsValidUtf8(text);
    const std::string replaced = utf8util::ReplaceInvalidUtf8(text);
    KALX_FUZZ_CHECK(utf8util::IsValidUtf8(replaced), text);
    KALX_FUZZ_CHECK(!valid || replaced == text, text);
    try {
        const std::u16string wide = utf8util::Utf8ToWide(text);
        KALX_FUZZ_CHECK(valid, text);
        // The round trip back to UTF-8 is required only for text without a zero byte.
        if (text.find('\0') == std::string::npos)
            KALX_FUZZ_CHECK(utf8util::WideToUtf8(wide) == text, text);
    } catch (const utf8util::utf8_conversion_error&) {
        KALX_FUZZ_CHECK(!valid, text);
    }
    utf8util::WideToAnsi(utf8util::AnsiToWide(text));
}

// Number parses that succeed must survive format and parse unchanged; the other parsers and
// formatters here run only to catch crashes.
void NumberAndTimeTexts(const std::string& text)
{
    VTXLong l;
    if (ParseLongText(text, l)) {
        VTXLong again;
        KALX_FUZZ_CHECK(ParseLongText(FormatLong(l), again) && again == l, text);
    }
    double d;
    // NaN never equals itself, so the round trip is only checked for finite values.
    if (ParseDoubleText(text, d) && std::isfinite(d)) {
        double again;
        KALX_FUZZ_CHECK(ParseDoubleText(FormatDouble(d), again) && again == d, text);
    }
    float f;
    ParseFloatText(text, f);
    const float parsed = ParseFloat(text);
    FromString(f, text, std::dec);
    FromString(f, text, std::hex);
    // Duration and time formatting get only finite values, while FloatToText below takes any
    // float.
    if (std::isfinite(parsed)) {
        FormatDurationHMS(parsed);
        FormatTimeWithFraction(parsed, 3);
        float rounded = parsed;
        RoundToDecimals(rounded, 2);
    }
    FloatToText(parsed);
    FourCCToText(FourCCFromText(text));
    Base64Encode(Base64Decode(text));
    // Reuses l as an output; its value from the parse above does not matter.
    ScanNumberedKey("Marker", text, l);

    PlaceholderList dates;
    std::tm when{};
    when.tm_year = 126;
    when.tm_mon = 11;
    when.tm_mday = 13;
    BuildDatePlaceholders(dates, when);
    // Adds a placeholder whose key is the fuzzed text itself after the fixed date's entries, then
    // replaces within that same text.
    dates.emplace_back(text, "x");
    ReplacePlaceholders(dates, text);
    try {
        // Template, output and replacement are all the fuzzed text; a conversion error is accepted
        // only when the text is not valid UTF-8.
        ExpandPathTemplate(text, text, {{"%x%", text}});
    } catch (const utf8util::utf8_conversion_error&) {
        // Documented for a template that is not UTF-8.
        KALX_FUZZ_CHECK(!utf8util::IsValidUtf8(text), text);
    }
}

void AddressTexts(const std::string& text)
{
    VTXLong a = 0, b = 0, c = 0;
    // An address that parses must be rebuilt by the matching Make function into text that parses
    // back to the same number.
    if (ParseChainConfigAddress(text, a))
        KALX_FUZZ_CHECK(ParseChainConfigAddress(MakeChainConfigAddress(a), b) && a == b, text);
    if (ParseChainContentAddress(text, a))
        KALX_FUZZ_CHECK(ParseChainContentAddress(MakeChainContentAddress(a), b) && a == b, text);
    ParseEffectModuleAddress(text, a, b);
    ParseEffectParameterAddress(text, a, b, c);
    ParseMIDIControlRouteAddress(text, a);
    ParseMIDINoteRouteAddress(text, a);
    VTXLong numbers[3];
    ScanNumberTemplate(text, "Chain Config %d", numbers, 3);
}

}  // namespace

std::vector<std::string> GeneratedSeeds() { return {AttributeTrickNesting(40000)}; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Every byte is text here, with no selector byte, and the same string goes through all four
    // groups in turn.
    const std::string text(reinterpret_cast<const char*>(data), size);
    PathTexts(text);
    Utf8Texts(text);
    NumberAndTimeTexts(text);
    AddressTexts(text);
    return 0;
}
