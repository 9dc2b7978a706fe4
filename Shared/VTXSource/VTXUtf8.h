#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace utf8util {

enum ConversionKind : std::int32_t { Utf16ToUtf8 = 0, Utf8ToUtf16 = 1 };

// Error code kept from the system whose conversion this replaces, so callers
// can tell an invalid sequence from other failures.
constexpr std::int32_t kErrorNoUnicodeTranslation = 1113;

class utf8_conversion_error : public std::runtime_error {
public:
    utf8_conversion_error(const char* message, std::int32_t conversion, std::int32_t errorCode);
    utf8_conversion_error(const std::string& message, std::int32_t conversion, std::int32_t errorCode);
    utf8_conversion_error(const utf8_conversion_error&) = default;
    ~utf8_conversion_error() override;

    std::int32_t ConversionType() const { return conversion; }
    std::int32_t ErrorCode() const { return errorCode; }

private:
    std::int32_t conversion;
    std::int32_t errorCode;
};

// Strict: invalid UTF-8 throws utf8_conversion_error (conversion Utf8ToUtf16).
std::u16string Utf8ToWide(const std::string& text);
std::u16string Utf8ToWide(const char* text);
// Unpaired surrogates become U+FFFD.
std::string WideToUtf8(const std::u16string& text);
std::string WideToUtf8(const char16_t* text);
// Lenient conversions with the local "ANSI" code page, which is UTF-8 here as
// in the system locale: every character maps; an invalid byte reads as U+FFFD
// and an unpaired surrogate writes as U+FFFD. They stop at the first zero and
// never throw.
std::u16string AnsiToWide(const std::string& text);
std::string WideToAnsi(const std::u16string& text);

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(const std::string& text);
// The text with every ill-formed byte replaced by U+FFFD; well-formed text is
// returned unchanged.
std::string ReplaceInvalidUtf8(const std::string& text);

}  // namespace utf8util
