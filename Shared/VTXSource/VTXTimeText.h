#pragma once

#include <cstdint>
#include <ctime>
#include <ios>
#include <string>
#include <utility>
#include <vector>

namespace Veltrix {

// Ordered (placeholder, replacement) pairs, applied first to last.
using PlaceholderList = std::vector<std::pair<std::string, std::string>>;

// "2026_12_12 - 09_05_03" in local time.
std::string FormatLocalTimeStamp();
std::string FormatLocalTimeStamp(std::time_t when);
// "2026-12-12T08:05:03Z" (UTC).
std::string FormatUtcTimeStamp();
std::string FormatUtcTimeStamp(std::time_t when);

// Durations are truncated to whole units. Negative and non-finite inputs count
// as 0; hours are not limited to two digits.
// "hh:mm:ss".
std::string FormatDurationHMS(double seconds);
// "hh:mm:ss,f" with 1, 2 or 3 fraction digits (other counts are held to 1..3).
std::string FormatTimeWithFraction(double milliseconds, int fractionDigits);
void SplitSeconds(double seconds, std::int32_t& hours, std::int32_t& minutes, std::int32_t& wholeSeconds,
                  std::int32_t& milliseconds);

// "%.20g" of the value widened to double.
std::string FloatToText(float value);
// Stream reading after the manipulator: leading blanks skipped, trailing text
// ignored. True when a number was read.
bool FromString(float& out, const std::string& text, std::ios_base& (*manipulator)(std::ios_base&));
// The decimal number in the text, or -2.0 when there is none.
float ParseFloat(const std::string& text);

// Rounds to the given decimal digits (0..9), halves away from zero; returns the
// scaled integer.
std::int64_t RoundToDecimals(float& value, int digits);
void RoundValuesToDecimals(std::vector<float>& values, int digits);

// First character in the lowest byte; short texts are padded with 'x'.
std::uint32_t FourCCFromText(const std::string& text);
// Highest byte first, up to the first zero byte.
std::string FourCCToText(std::uint32_t code);

// Only bit n set; 0 for n >= 64, 1 for n <= 0.
std::uint64_t BitMask64(int n);

// Appends "%RRRR", "%RR", "%MM", "%DD", "%hh", "%mm" with the local date and
// time read once.
void BuildDatePlaceholders(PlaceholderList& list);
void BuildDatePlaceholders(PlaceholderList& list, const std::tm& when);
// Each pair in order, every occurrence; inserted replacements are not searched
// again.
std::string ReplacePlaceholders(const PlaceholderList& list, const std::string& text);

}  // namespace Veltrix
