/*
 * Converts between UTF-8 and UTF-16 by hand, with a strict path that throws utf8_conversion_error
 * and lenient paths that put U+FFFD in place of bad input. Every decoding path goes through
 * DecodeOne, which checks one sequence and advances the index only on success; callers that go on
 * after a failure step one byte themselves. EncodeUtf8 pairs surrogates and writes bytes through
 * AppendUtf8, which ReplaceInvalidUtf8 also uses for its replacement mark. The ANSI pair is the
 * same code, reading only up to the first zero.
 */
#include "VTXUtf8.h"

#include <cstring>

namespace utf8util {

utf8_conversion_error::utf8_conversion_error(const char* message, std::int32_t conversion_, std::int32_t errorCode_)
    : std::runtime_error(message ? message : ""), conversion(conversion_), errorCode(errorCode_)
{
}

utf8_conversion_error::utf8_conversion_error(const std::string& message, std::int32_t conversion_, std::int32_t errorCode_)
    : std::runtime_error(message), conversion(conversion_), errorCode(errorCode_)
{
}

utf8_conversion_error::~utf8_conversion_error() = default;

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at text[i]; returns false for an ill-formed sequence
// (overlong forms, surrogates, values above U+10FFFF, truncation).
bool DecodeOne(const unsigned char* s, std::size_t n, std::size_t& i, char32_t& cp)
{
    const unsigned char c = s[i];
    if (c < 0x80) {
        cp = c;
        ++i;
        return true;
    }
    std::size_t len;
    char32_t min;
    // The lead byte's top bits give the length and its payload bits; min is the smallest value
    // that needs this length, used below to reject overlong forms.
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        cp = c & 0x1F;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        cp = c & 0x07;
        min = 0x10000;
    } else {
        return false;
    }
    // A sequence cut off by the end of the input fails before any byte past n is read.
    if (i + len > n)
        return false;
    for (std::size_t k = 1; k < len; ++k) {
        if ((s[i + k] & 0xC0) != 0x80)
            return false;
        cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // Example: C0 80 decodes to 0, below min 0x80, so this overlong form fails; ED A0 80 gives
    // 0xD800, a surrogate, and fails too.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    i += len;
    return true;
}

void AppendUtf16(std::u16string& out, char32_t cp)
{
    if (cp >= 0x10000) {
        // Example: U+1F600 less 0x10000 is 0xF600, giving 0xD800 + 0x3D = 0xD83D and 0xDC00 +
        // 0x200 = 0xDE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::u16string DecodeUtf8(const char* data, std::size_t n, bool strict)
{
    std::u16string out;
    // n bytes never make more than n UTF-16 units, so one reservation covers the output.
    out.reserve(n);
    const auto* s = reinterpret_cast<const unsigned char*>(data);
    std::size_t i = 0;
    while (i < n) {
        char32_t cp;
        if (!DecodeOne(s, n, i, cp)) {
            if (strict)
                throw utf8_conversion_error("Invalid UTF-8 sequence found in input string.", Utf8ToUtf16,
                                            kErrorNoUnicodeTranslation);
            // Only the lead byte is skipped, so each bad byte may give its own mark: a truncated
            // E2 82 yields two U+FFFD.
            cp = kReplacement;
            ++i;
        }
        AppendUtf16(out, cp);
    }
    return out;
}

std::string EncodeUtf8(const char16_t* s, std::size_t n)
{
    std::string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
                // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and both
                // units are used.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
                ++i;
            } else {
                cp = kReplacement;
            }
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

std::size_t Length16(const char16_t* s)
{
    std::size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

}  // namespace

std::u16string Utf8ToWide(const std::string& text)
{
    if (text.empty())
        return std::u16string();
    return DecodeUtf8(text.data(), text.size(), true);
}

std::u16string Utf8ToWide(const char* text)
{
    if (!text || !*text)
        return std::u16string();
    return DecodeUtf8(text, std::strlen(text), true);
}

std::string WideToUtf8(const std::u16string& text)
{
    return EncodeUtf8(text.data(), text.size());
}

std::string WideToUtf8(const char16_t* text)
{
    if (!text)
        return std::string();
    return EncodeUtf8(text, Length16(text));
}

std::u16string AnsiToWide(const std::string& text)
{
    return DecodeUtf8(text.c_str(), std::strlen(text.c_str()), false);
}

std::string WideToAnsi(const std::u16string& text)
{
    return EncodeUtf8(text.c_str(), Length16(text.c_str()));
}

bool IsValidUtf8(const std::string& text)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    char32_t cp;
    while (i < n) {
        // Plain ASCII, most of any record, eight bytes at a time.
        std::uint64_t word;
        // Eight bytes are tested at once: when none has its top bit set they are all ASCII and
        // skipped; otherwise DecodeOne checks the next sequence and the fast loop resumes after
        // it.
        while (i + sizeof word <= n) {
            std::memcpy(&word, s + i, sizeof word);
            if (word & 0x8080808080808080u)
                break;
            i += sizeof word;
        }
        // i < n is needed because the fast loop can end exactly at the end of the text.
        if (i < n && !DecodeOne(s, n, i, cp))
            return false;
    }
    return true;
}

std::string ReplaceInvalidUtf8(const std::string& text)
{
    if (IsValidUtf8(text))
        return text;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    std::string out;
    out.reserve(text.size() + 8);
    std::size_t i = 0;
    char32_t cp;
    while (i < text.size()) {
        const std::size_t start = i;
        if (DecodeOne(s, text.size(), i, cp)) {
            out.append(text, start, i - start);
        } else {
            AppendUtf8(out, kReplacement);
            // Decoding resumes one byte after the failed start: "a\xE2\x82b" gives "a", U+FFFD,
            // U+FFFD, "b".
            i = start + 1;
        }
    }
    return out;
}

}  // namespace utf8util
