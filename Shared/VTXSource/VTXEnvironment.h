#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "VTXTimeText.h"

namespace Veltrix {

// Environment names compare without regard to case (an exact match wins). A
// missing "username" is the login name ($USER, else the password database),
// so user-name placeholders always have a value. Empty when missing.
std::string GetEnvironmentVariableUtf8(const std::string& name);

// Replaces %NAME% references by the variables' values. Tokens run from one "%"
// to the next and do not overlap, so a lone "%" swallows the reference after
// it ("50% of %TEMP%" stays as it is); a token of a missing or empty variable
// stays in the text. Invalid UTF-8 throws utf8util::utf8_conversion_error.
std::string ExpandEnvironmentVariables(const std::string& text);

// The login name of the current user; empty when it has none.
std::string GetUserNameUtf8();

// Error code of a name form this system does not have.
constexpr std::int32_t kVTXErrorNameFormUnavailable = 1332;

// $USERNAME when set; the directory-service name forms that would follow do
// not exist here, so `errorCode` becomes kVTXErrorNameFormUnavailable.
std::vector<std::string> GetCurrentUserNames(std::int32_t& errorCode);

// Text from records and from the user that becomes one path component.
// Refused: empty text, "." and "..", separators, control characters, "%" and
// the characters that the file systems sessions are copied to refuse
// (< > : " | ? *), and invalid UTF-8.
bool IsSafePathComponent(const std::string& text);
// Each refused character (or byte of invalid UTF-8) becomes "_"; "." and ".."
// become "_" and "__".
std::string SanitizePathComponent(const std::string& text);

using VTXPlaceholderPairs = PlaceholderList;

// A path template as every user applies it: "%un%" becomes the user name and
// "%js%" the court room, then the caller's own pairs, in order, then the
// %NAME% references are expanded. The placeholder values are single path
// components: they are sanitised first, so they can neither move the path nor
// smuggle in references of their own.
std::string ExpandPathTemplate(const std::string& pathTemplate, const std::string& courtRoom,
                               const VTXPlaceholderPairs& extraPlaceholders = VTXPlaceholderPairs());

}  // namespace Veltrix
