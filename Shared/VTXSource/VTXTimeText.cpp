/*
 * Turns clock times, durations and numbers into text and back, and expands date placeholders. The
 * two duration formatters pass their input through WholeUnits, so they always divide whole,
 * non-negative units. BuildDatePlaceholders fills a PlaceholderList that ReplacePlaceholders
 * applies pair by pair, so the list order decides which token wins where one is a prefix of
 * another.
 */
#include "VTXTimeText.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

namespace Veltrix {

namespace {

// Whole units of a duration. Negative, NaN and infinite durations give 0 (an
// unset duration is +infinity); values beyond 64 bits are held there.
std::uint64_t WholeUnits(double x)
{
    if (!std::isfinite(x) || x <= 0.0)
        return 0;
    // 2^64 is exact in a double, and casting a value at or above it to uint64_t is undefined, so
    // such values are held at the maximum first.
    if (x >= 18446744073709551616.0)  // 2^64
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(x);
}

std::string FormatTm(const char* format, const std::tm& t)
{
    char buf[128];
    // tm counts years from 1900 and months from 0; the six values always go in the order year,
    // month, day, hour, minute, second, which both callers' formats expect.
    std::snprintf(buf, sizeof buf, format, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                  t.tm_sec);
    return buf;
}

std::string TwoDigits(int v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

}  // namespace

std::string FormatLocalTimeStamp() { return FormatLocalTimeStamp(std::time(nullptr)); }

std::string FormatLocalTimeStamp(std::time_t when)
{
    std::tm t{};
    localtime_r(&when, &t);
    return FormatTm("%d_%02d_%02d - %02d_%02d_%02d", t);
}

std::string FormatUtcTimeStamp() { return FormatUtcTimeStamp(std::time(nullptr)); }

std::string FormatUtcTimeStamp(std::time_t when)
{
    std::tm t{};
    gmtime_r(&when, &t);
    return FormatTm("%d-%02d-%02dT%02d:%02d:%02dZ", t);
}

std::string FormatDurationHMS(double seconds)
{
    const std::uint64_t s = WholeUnits(seconds);
    const std::uint64_t hours = s / 3600;
    // Example: 3725.9 s truncates to 3725, giving 1 h, 62 - 60 = 2 min and 3725 - 3720 = 5 s, so
    // "01:02:05"; 360000 s gives "100:00:00" because %02 is only a minimum width.
    const std::uint64_t minutes = s / 60 - hours * 60;
    const std::uint64_t secs = s - (s / 60) * 60;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02" PRIu64 ":%02" PRIu64 ":%02" PRIu64, hours, minutes, secs);
    return buf;
}

std::string FormatTimeWithFraction(double milliseconds, int fractionDigits)
{
    const std::uint64_t x = WholeUnits(milliseconds);
    const std::uint64_t hours = x / 3600000;
    const std::uint64_t minutes = x / 60000 - hours * 60;
    const std::uint64_t seconds = x / 1000 - hours * 3600 - minutes * 60;
    const std::uint64_t ms = x - hours * 3600000 - minutes * 60000 - seconds * 1000;
    char buf[96];
    int n = std::snprintf(buf, sizeof buf, "%02" PRIu64 ":%02" PRIu64 ":%02" PRIu64 ",", hours, minutes, seconds);
    // The fraction is cut, not rounded: 3725678.9 ms is 1 h, 2 min, 5 s and 678 ms, shown as "6",
    // "67" or "678" for one, two or three digits; n, the length already written, places it after
    // the comma.
    if (fractionDigits <= 1)
        std::snprintf(buf + n, sizeof buf - n, "%01d", static_cast<int>(ms / 100));
    else if (fractionDigits == 2)
        std::snprintf(buf + n, sizeof buf - n, "%02d", static_cast<int>(ms / 10));
    else
        std::snprintf(buf + n, sizeof buf - n, "%03d", static_cast<int>(ms));
    return buf;
}

void SplitSeconds(double seconds, std::int32_t& hours, std::int32_t& minutes, std::int32_t& wholeSeconds,
                  std::int32_t& milliseconds)
{
    // Held so that the hours fit the 32-bit result.
    const double kMax = static_cast<double>(std::numeric_limits<std::int32_t>::max()) * 3600.0 + 3599.0;
    double x = seconds;
    if (!std::isfinite(x) || x < 0.0)
        x = 0.0;
    if (x > kMax)
        x = kMax;
    const std::int64_t t = static_cast<std::int64_t>(x);
    const std::int64_t h = t / 3600;
    const std::int64_t m = t / 60 - h * 60;
    // Seconds and milliseconds come from the double x, not from t, so the fraction survives:
    // 3725.5 gives 1 h, 2 min, 5 s and 500 ms.
    const std::int64_t s = static_cast<std::int64_t>(x - static_cast<double>((m + h * 60) * 60));
    const std::int64_t ms = static_cast<std::int64_t>((x - static_cast<double>(m * 60 + h * 3600) - s) * 1000.0);
    hours = static_cast<std::int32_t>(h);
    minutes = static_cast<std::int32_t>(m);
    wholeSeconds = static_cast<std::int32_t>(s);
    milliseconds = static_cast<std::int32_t>(ms);
}

std::string FloatToText(float value)
{
    char buf[64];
    // %.20g prints more digits than a float holds, which exposes its exact binary value: 0.1f
    // prints as "0.10000000149011611938".
    std::snprintf(buf, sizeof buf, "%.20g", static_cast<double>(value));
    return buf;
}

bool FromString(float& out, const std::string& text, std::ios_base& (*manipulator)(std::ios_base&))
{
    std::istringstream in(text);
    in >> manipulator >> out;
    return !in.fail();
}

float ParseFloat(const std::string& text)
{
    float value = 0.0f;
    return FromString(value, text, std::dec) ? value : -2.0f;
}

std::int64_t RoundToDecimals(float& value, int digits)
{
    if (digits < 0)
        digits = 0;
    if (digits > 9)
        digits = 9;
    std::int64_t scale = 1;
    for (int i = 0; i < digits; ++i)
        scale *= 10;
    const float f = static_cast<float>(scale);
    // Example: 3.14159f with 2 digits gives a scale of 100, round(314.159) = 314, value becomes
    // the float nearest 3.14 and 314 is returned; 10^9, the largest scale, is exact in a float.
    const float r = std::round(f * value);
    value = r / f;
    if (std::isnan(r))
        return 0;
    // 9223372036854775807.0f is 2^63 as a float, and casting r at or above it is undefined, so it
    // clamps; this also catches an infinite input.
    if (r >= 9223372036854775807.0f)
        return std::numeric_limits<std::int64_t>::max();
    if (r <= -9223372036854775808.0f)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

void RoundValuesToDecimals(std::vector<float>& values, int digits)
{
    for (float& v : values)
        RoundToDecimals(v, digits);
}

std::uint32_t FourCCFromText(const std::string& text)
{
    std::string t = text;
    while (t.size() < 4)
        t += 'x';
    std::uint32_t code = 0;
    for (int i = 3; i >= 0; --i)
        code = (code << 8) | static_cast<unsigned char>(t[i]);
    return code;
}

std::string FourCCToText(std::uint32_t code)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((code >> shift) & 0xFF);
        if (c == 0)
            break;
        text += c;
    }
    return text;
}

std::uint64_t BitMask64(int n)
{
    if (n >= 64)
        return 0;
    if (n <= 0)
        return 1;
    return std::uint64_t(1) << n;
}

void BuildDatePlaceholders(PlaceholderList& list)
{
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    BuildDatePlaceholders(list, t);
}

void BuildDatePlaceholders(PlaceholderList& list, const std::tm& when)
{
    const std::string year = std::to_string(static_cast<long long>(when.tm_year) + 1900);
    // %RRRR must come before %RR because pairs are applied in order: with %RR first, "%RRRR" in
    // 2026 would become "26RR".
    list.emplace_back("%RRRR", year);
    list.emplace_back("%RR", year.size() == 4 ? year.substr(2) : year);
    list.emplace_back("%MM", TwoDigits(when.tm_mon + 1));
    list.emplace_back("%DD", TwoDigits(when.tm_mday));
    list.emplace_back("%hh", TwoDigits(when.tm_hour));
    list.emplace_back("%mm", TwoDigits(when.tm_min));
}

std::string ReplacePlaceholders(const PlaceholderList& list, const std::string& text)
{
    std::string out = text;
    for (const auto& pair : list) {
        const std::string& placeholder = pair.first;
        if (placeholder.empty())  // would match everywhere and never end
            continue;
        std::size_t pos = 0;
        // Each pair rescans the whole current text, so later pairs do see text inserted by earlier
        // ones.
        while ((pos = out.find(placeholder, pos)) != std::string::npos) {
            out.replace(pos, placeholder.size(), pair.second);
            // Skipping past the replacement keeps a replacement that contains its own placeholder
            // from being expanded again.
            pos += pair.second.size();
        }
    }
    return out;
}

}  // namespace Veltrix
