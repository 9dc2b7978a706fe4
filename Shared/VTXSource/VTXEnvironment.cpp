/*
 * Reads environment variables by case-insensitive name, expands %NAME% references in text and path
 * templates, and tests or cleans text meant to be one path component. GetEnvironmentVariableUtf8
 * is the single lookup. ExpandEnvironmentVariables calls it for each token that CollectTokens
 * finds, and ExpandPathTemplate substitutes sanitised placeholder values before handing the text
 * to that expansion. IsSafePathComponent and SanitizePathComponent share IsRefusedAscii, so any
 * non-empty text the second returns passes the first.
 */
#include "VTXEnvironment.h"

#include "VTXTimeText.h"

#include <cstdlib>
#include <cstring>

#include "VTXPlatformUsers.h"
#include "VTXUtf8.h"

// The process environment as "NAME=value" strings, walked by LookUp when getenv finds no exact
// match.
extern char** environ;

namespace Veltrix {

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(const char* a, std::size_t aLength, const std::string& b)
{
    if (aLength != b.size())
        return false;
    for (std::size_t i = 0; i < aLength; ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

std::string LookUp(const std::string& name)
{
    if (const char* exact = std::getenv(name.c_str()))
        return exact;
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        // The name part is compared with its length included, so "PATH" does not match
        // "PATHEXT=..."; the first case-insensitive match in environment order wins.
        if (eq && EqualsNoCase(*e, static_cast<std::size_t>(eq - *e), name))
            return eq + 1;
    }
    return std::string();
}

bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }

// Tokens from one "%" to the next, not across a line break, not overlapping.
std::vector<std::string> CollectTokens(const std::string& text)
{
    std::vector<std::string> tokens;
    std::size_t start = text.find('%');
    while (start != std::string::npos) {
        const std::size_t end = text.find('%', start + 1);
        if (end == std::string::npos)
            break;
        bool broken = false;
        for (std::size_t i = start + 1; i < end && !broken; ++i)
            broken = IsLineBreak(text[i]);
        if (broken) {
            // Restarting at the closing "%" lets it open the next token: in "a%b\nc%D%" the span
            // across the break is dropped and "%D%" is still found.
            start = end;
            continue;
        }
        tokens.push_back(text.substr(start, end - start + 1));
        start = text.find('%', end + 1);
    }
    return tokens;
}

bool IsRefusedAscii(unsigned char c)
{
    // The test below 0x20 runs first, so a zero byte never reaches strchr, which would match the
    // string's terminator; bytes from 0x80 up pass, leaving multibyte UTF-8 alone.
    return c < 0x20 || c == 0x7F || std::strchr("/\\%<>:\"|?*", c) != nullptr;
}

}  // namespace

std::string GetEnvironmentVariableUtf8(const std::string& name)
{
    if (name.empty() || name.find('=') != std::string::npos)
        return std::string();
    std::string value = LookUp(name);
    // Only "username", in any case, falls back, and $USER is then read by its exact name.
    if (value.empty() && EqualsNoCase(name.data(), name.size(), "username")) {
        const char* user = std::getenv("USER");
        value = (user && *user) ? user : Platform::LoginName();
    }
    return value;
}

std::string ExpandEnvironmentVariables(const std::string& text)
{
    if (!utf8util::IsValidUtf8(text))
        utf8util::Utf8ToWide(text);  // throws the conversion error
    std::string result = text;
    for (const std::string& token : CollectTokens(text)) {
        // "%%" has an empty name and is skipped.
        if (token.size() < 3)
            continue;
        const std::string value = GetEnvironmentVariableUtf8(token.substr(1, token.size() - 2));
        if (!value.empty())
            result = ReplacePlaceholders({{token, value}}, result);
    }
    return result;
}

std::string GetUserNameUtf8() { return Platform::LoginName(); }

std::vector<std::string> GetCurrentUserNames(std::int32_t& errorCode)
{
    std::vector<std::string> names;
    const std::string user = GetEnvironmentVariableUtf8("USERNAME");
    if (!user.empty())
        names.push_back(user);
    // Set on every call, also when a name was found.
    errorCode = kVTXErrorNameFormUnavailable;
    return names;
}

bool IsSafePathComponent(const std::string& text)
{
    if (text.empty() || text == "." || text == ".." || !utf8util::IsValidUtf8(text))
        return false;
    for (unsigned char c : text)
        if (IsRefusedAscii(c))
            return false;
    return true;
}

std::string SanitizePathComponent(const std::string& text)
{
    if (text == ".")
        return "_";
    if (text == "..")
        return "__";
    const bool valid = utf8util::IsValidUtf8(text);
    std::string out = text;
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        // When the text is invalid UTF-8, every byte from 0x80 up is replaced, those of
        // well-formed sequences included; "a/b" becomes "a_b".
        if (IsRefusedAscii(u) || (!valid && u >= 0x80))
            c = '_';
    }
    return out;
}

std::string ExpandPathTemplate(const std::string& pathTemplate, const std::string& courtRoom,
                               const VTXPlaceholderPairs& extraPlaceholders)
{
    PlaceholderList pairs;
    pairs.emplace_back("%un%", SanitizePathComponent(GetEnvironmentVariableUtf8("username")));
    pairs.emplace_back("%js%", SanitizePathComponent(courtRoom));
    for (const auto& p : extraPlaceholders)
        pairs.emplace_back(p.first, SanitizePathComponent(p.second));
    return ExpandEnvironmentVariables(ReplacePlaceholders(pairs, pathTemplate));
}

}  // namespace Veltrix
