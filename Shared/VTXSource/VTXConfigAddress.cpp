/*
 * Builds and parses the text addresses of chain configs, chain contents, effect modules, effect
 * parameters and MIDI routes. Each address is a nested plist dict fragment holding one to three
 * numbers. The Make functions print numbers into a fixed form through FormatNumberTemplate. The
 * Parse functions go through ParseExact, which reads the numbers with ScanNumberTemplate and
 * accepts the address only when printing them back gives the very same text.
 */
#include "VTXConfigAddress.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

namespace Veltrix {

namespace {

const char kChainConfigForm[] =
    "<dict><key>Program</key><dict><key>Chain Configs</key><dict><key>Config %03d</key></dict></dict></dict>";
const char kChainContentForm[] =
    "<dict><key>Program</key><dict><key>Chain Contents</key><dict><key>Content %03d</key></dict></dict></dict>";
const char kEffectModuleForm[] =
    "<dict><key>Program</key><dict><key>Chain Contents</key><dict><key>Content %03d</key><dict><key>Effect "
    "%02d</key></dict></dict></dict></dict>";
const char kEffectParameterForm[] =
    "<dict><key>Program</key><dict><key>Chain Contents</key><dict><key>Content %03d</key><dict><key>Effect "
    "%02d</key><dict><key>Parameters</key><dict><key>Parameter %03d</key></dict></dict></dict></dict></dict></dict>";
const char kControlRouteForm[] =
    "<dict><key>Program</key><dict><key>MIDI Routes</key><dict><key>Control Routes</key><dict><key>Route "
    "%d</key></dict></dict></dict></dict>";
const char kNoteRouteForm[] =
    "<dict><key>Program</key><dict><key>MIDI Routes</key><dict><key>Note Routes</key><dict><key>Route "
    "%d</key></dict></dict></dict></dict>";

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Scan, then print back: only the canonical text of the form is accepted.
bool ParseExact(const std::string& address, const char* form, VTXLong* numbers, int count)
{
    // The numbers are scanned into a local buffer of three so FormatNumberTemplate can always be
    // given three values; forms with fewer conversions ignore the extra ones.
    VTXLong read[3] = {0, 0, 0};
    const int n = ScanNumberTemplate(address, form, read, count);
    // Numbers read before a failure are still copied out, so callers get partial results even when
    // false is returned.
    for (int i = 0; i < n; ++i)
        numbers[i] = read[i];
    if (n != count)
        return false;
    // The scanner allows whitespace runs, a sign or missing zero padding, and reprinting rejects
    // those: "Config 7" scans as 7 but reprints as "Config 007" and fails.
    return FormatNumberTemplate(form, read[0], read[1], read[2]) == address;
}

}  // namespace

std::string FormatNumberTemplate(const char* form, VTXLong a, VTXLong b, VTXLong c)
{
    // The text is formatted in two passes. A null buffer first measures the output length, then a
    // buffer one byte larger takes the text and its terminator. Values are narrowed to int to
    // match the %d conversions.
    const int size = std::snprintf(nullptr, 0, form, static_cast<int>(a), static_cast<int>(b), static_cast<int>(c));
    // A formatting error or an empty result gives an empty string.
    if (size <= 0)
        return std::string();
    std::vector<char> buf(static_cast<std::size_t>(size) + 1);
    std::snprintf(buf.data(), buf.size(), form, static_cast<int>(a), static_cast<int>(b), static_cast<int>(c));
    return std::string(buf.data(), static_cast<std::size_t>(size));
}

int ScanNumberTemplate(const std::string& text, const char* form, VTXLong* numbers, int maxNumbers)
{
    std::size_t t = 0;
    int count = 0;
    // Walks the form and the text together and returns how many numbers were stored. It stops at
    // the first mismatch and does not require the text to be used up.
    for (const char* f = form; *f; ++f) {
        // Whitespace in the form matches any run of whitespace in the text, including none.
        if (IsSpace(*f)) {
            while (t < text.size() && IsSpace(text[t]))
                ++t;
            continue;
        }
        if (*f != '%') {
            if (t >= text.size() || text[t] != *f)
                return count;
            ++t;
            continue;
        }
        // A conversion: optional zero flag and width, then 'd'.
        ++f;
        std::size_t width = 0;
        while (*f >= '0' && *f <= '9')
            width = width * 10 + static_cast<std::size_t>(*f++ - '0');
        // Only %d, optionally with a zero flag and width, is understood; any other conversion, or
        // more numbers than maxNumbers, ends the scan.
        if (*f != 'd' || count >= maxNumbers)
            return count;
        // Without a width the number may run to the end of the text. With one, the sign counts
        // toward it, so "%02d" on "123" reads 12 and leaves the 3 to match the next form
        // character.
        if (width == 0)
            width = std::numeric_limits<std::size_t>::max();
        while (t < text.size() && IsSpace(text[t]))
            ++t;
        std::size_t used = 0;
        bool negative = false;
        if (t < text.size() && used < width && (text[t] == '+' || text[t] == '-')) {
            negative = text[t] == '-';
            ++t;
            ++used;
        }
        std::int64_t value = 0;
        std::size_t digits = 0;
        // Stopping once the value passes 2^31 keeps the 64-bit sum from overflowing and still lets
        // -2147483648 reach the range check.
        while (t < text.size() && used < width && text[t] >= '0' && text[t] <= '9') {
            value = value * 10 + (text[t++] - '0');
            ++used;
            ++digits;
            // A number beyond 32 bits is no number of any address.
            if (value > std::int64_t(1) << 31)
                return count;
        }
        // A lone sign, or no digit at all, is not a number and ends the scan.
        if (digits == 0)
            return count;
        if (negative)
            value = -value;
        if (value > std::numeric_limits<VTXLong>::max() || value < std::numeric_limits<VTXLong>::min())
            return count;
        numbers[count++] = static_cast<VTXLong>(value);
    }
    return count;
}

// Chain 5 prints as "Config 005" inside the dict nesting, and ParseChainConfigAddress requires
// that same zero padding back.
std::string MakeChainConfigAddress(VTXLong chain) { return FormatNumberTemplate(kChainConfigForm, chain); }
std::string MakeChainContentAddress(VTXLong content) { return FormatNumberTemplate(kChainContentForm, content); }
std::string MakeEffectModuleAddress(VTXLong content, VTXLong effect)
{
    return FormatNumberTemplate(kEffectModuleForm, content, effect);
}
std::string MakeEffectParameterAddress(VTXLong content, VTXLong effect, VTXLong parameter)
{
    return FormatNumberTemplate(kEffectParameterForm, content, effect, parameter);
}
std::string MakeMIDIControlRouteAddress(VTXLong route) { return FormatNumberTemplate(kControlRouteForm, route); }
std::string MakeMIDINoteRouteAddress(VTXLong route) { return FormatNumberTemplate(kNoteRouteForm, route); }
std::string MakeCrossPointName(VTXLong inputs, VTXLong outputs)
{
    return FormatNumberTemplate("Crosspoint %d x %d", inputs, outputs);
}

bool ParseChainConfigAddress(const std::string& address, VTXLong& chain)
{
    return ParseExact(address, kChainConfigForm, &chain, 1);
}

bool ParseChainContentAddress(const std::string& address, VTXLong& content)
{
    return ParseExact(address, kChainContentForm, &content, 1);
}

bool ParseEffectModuleAddress(const std::string& address, VTXLong& content, VTXLong& effect)
{
    // The array is seeded with the caller's values, so numbers not reached on failure keep them.
    VTXLong n[2] = {content, effect};
    const bool ok = ParseExact(address, kEffectModuleForm, n, 2);
    content = n[0];
    effect = n[1];
    return ok;
}

bool ParseEffectParameterAddress(const std::string& address, VTXLong& content, VTXLong& effect, VTXLong& parameter)
{
    VTXLong n[3] = {content, effect, parameter};
    const bool ok = ParseExact(address, kEffectParameterForm, n, 3);
    content = n[0];
    effect = n[1];
    parameter = n[2];
    return ok;
}

bool ParseMIDIControlRouteAddress(const std::string& address, VTXLong& route)
{
    return ParseExact(address, kControlRouteForm, &route, 1);
}

bool ParseMIDINoteRouteAddress(const std::string& address, VTXLong& route)
{
    return ParseExact(address, kNoteRouteForm, &route, 1);
}

}  // namespace Veltrix
