/*
 * Tests the environment lookups, %NAME% expansion, path-component checks and path-template
 * expansion against a controlled set of variables. Each test runs on a fixture whose SetUp clears
 * several case spellings of USERNAME and TEMP, then sets USER, TEMP, an empty variable and a base
 * folder through a ScopedEnv, so the expectations depend only on those values. Variables are read
 * with GetEnvironmentVariableUtf8 and text is expanded with ExpandEnvironmentVariables. The last
 * test checks that ExpandPathTemplate sanitizes each value it substitutes, so the value stays
 * inside its own path component.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include "TestEnv.h"
#include "VTXEnvironment.h"
#include "VTXPlatformUsers.h"
#include "VTXUtf8.h"

using namespace Veltrix;

namespace {

class Environment : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The case spellings are cleared first because lookups ignore case, so a stray UserName or
        // temp in the host environment would shadow the values set below.
        for (const char* n : {"USERNAME", "username", "UserName", "un", "UN", "TEMP", "Temp", "temp"})
            env.Unset(n);
        env.Set("USER", "clerk");
        env.Set("TEMP", "/var/tmp");
        // KALX_EMPTY exists but is empty: it reads back as empty, and expansion leaves
        // %KALX_EMPTY% as written.
        env.Set("KALX_EMPTY", "");
        env.Set("KALX_BASE", "/srv/kalx");
    }
    ScopedEnv env;
};

TEST_F(Environment, VariableNamesIgnoreCase)
{
    env.Set("Kalx_Mixed", "mixed");
    // Two variables differ only in case, and each reads back unchanged, so an exact spelling is
    // preferred over a case-insensitive match.
    env.Set("KALX_EXACT", "upper");
    env.Set("kalx_exact", "lower");
    struct Case {
        const char* name;
        const char* expected;
    } cases[] = {
        {"KALX_MIXED", "mixed"}, {"kalx_mixed", "mixed"}, {"Kalx_Mixed", "mixed"},
        {"kalx_exact", "lower"}, {"KALX_EXACT", "upper"},  // an exact match wins
        {"KALX_MISSING", ""},    {"KALX_EMPTY", ""},
        {"", ""},                {"A=B", ""},
    };
    // A missing name, an empty name and a name holding '=' all read as an empty string, the same
    // as the existing empty variable.
    for (const auto& c : cases)
        EXPECT_EQ(GetEnvironmentVariableUtf8(c.name), c.expected) << c.name;
}

TEST_F(Environment, UserNameFallsBackToTheLoginName)
{
    // No USERNAME is set, so both spellings fall back to the value of USER.
    EXPECT_EQ(GetEnvironmentVariableUtf8("username"), "clerk");
    EXPECT_EQ(GetEnvironmentVariableUtf8("USERNAME"), "clerk");
    // A set UserName wins over the USER fallback.
    env.Set("UserName", "soudce");
    EXPECT_EQ(GetEnvironmentVariableUtf8("username"), "soudce");
    env.Unset("UserName");
    env.Unset("USER");
    // With neither UserName nor USER set, the lookup falls back to the platform login name, while
    // GetUserNameUtf8 must match the password entry of the effective user, or be empty when there
    // is none.
    EXPECT_EQ(GetEnvironmentVariableUtf8("username"), Platform::LoginName());
    const passwd* entry = getpwuid(geteuid());
    EXPECT_EQ(GetUserNameUtf8(), entry ? entry->pw_name : "");
}

TEST_F(Environment, CurrentUserNamesReportTheMissingNameForms)
{
    std::int32_t error = 0;
    // Only the name from USER comes back, and error reports that the other name forms are
    // unavailable.
    EXPECT_EQ(GetCurrentUserNames(error), std::vector<std::string>{"clerk"});
    EXPECT_EQ(error, kVTXErrorNameFormUnavailable);
}

TEST_F(Environment, ExpandEnvironmentVariables)
{
    env.Set("KALX_TWICE", "2");
    // A value that refers to itself is substituted once and not expanded again, as the expected
    // "%KALX_SELF%!" shows.
    env.Set("KALX_SELF", "%KALX_SELF%!");
    // A 5000-character name between percent signs is left as it is, and a text of over 20000
    // characters still gets its one reference expanded.
    const std::string longName(5000, 'a');
    const std::string longText = "/" + std::string(10000, 'x') + "/%KALX_BASE%/" + std::string(10000, 'y');
    struct Case {
        std::string text;
        std::string expected;
    } cases[] = {
        {"%TEMP%\\logs", "/var/tmp\\logs"},
        {"%Temp%/x", "/var/tmp/x"},
        {"%un%\\logs", "%un%\\logs"},
        {"%%", "%%"},
        {"%", "%"},
        {"50% of %TEMP%", "50% of %TEMP%"},
        {"%KALX_TWICE%-%KALX_TWICE%", "2-2"},
        {"a%KALX_TWICE%b%KALX_TWICE%", "a2b2"},
        {"%KALX_MISSING%/x", "%KALX_MISSING%/x"},
        {"%KALX_EMPTY%/x", "%KALX_EMPTY%/x"},
        {"%KALX_SELF%", "%KALX_SELF%!"},
        {"%TEMP\n%TEMP%", "%TEMP\n/var/tmp"},
        {"%" + longName + "%", "%" + longName + "%"},
        {longText, "/" + std::string(10000, 'x') + "//srv/kalx/" + std::string(10000, 'y')},
        {"", ""},
        {"/J\xC3\xAD" "dlo/%TEMP%", "/J\xC3\xAD" "dlo//var/tmp"},
    };
    // The cases show that %un% is not filled here, that lone or doubled percent signs stay, and
    // that in "50% of %TEMP%" nothing is replaced because the text between the first two signs is
    // no variable. A broken reference before a newline stays, while the one after it is still
    // expanded.
    for (const auto& c : cases)
        EXPECT_EQ(ExpandEnvironmentVariables(c.text), c.expected) << c.text.substr(0, 60);
    // A text ending in an incomplete UTF-8 sequence makes the expansion throw instead of returning
    // text.
    EXPECT_THROW(ExpandEnvironmentVariables("%TEMP%\xC3"), utf8util::utf8_conversion_error);
}

TEST_F(Environment, PathComponents)
{
    struct Case {
        std::string text;
        bool safe;
        std::string sanitized;
    } cases[] = {
        {"Room 12", true, "Room 12"},
        {"Jednac\xC3\xAD s\xC3\xADn 3", true, "Jednac\xC3\xAD s\xC3\xADn 3"},
        {"a..b", true, "a..b"},
        {"", false, ""},
        {".", false, "_"},
        {"..", false, "__"},
        {"../../etc", false, ".._.._etc"},
        {"/etc/passwd", false, "_etc_passwd"},
        {"C:\\Windows", false, "C__Windows"},
        {"%HOME%", false, "_HOME_"},
        {"a\tb\nc\x7F", false, "a_b_c_"},
        {"what?*<>|\"", false, "what______"},
        {"bad\xC3", false, "bad_"},
    };
    // Empty, "." and ".." are unsafe, while an inner ".." as in "a..b" is fine. Sanitizing turns
    // each separator, percent sign, control or special character and invalid byte into one
    // underscore, so "." becomes "_" and ".." becomes "__".
    for (const auto& c : cases) {
        EXPECT_EQ(IsSafePathComponent(c.text), c.safe) << c.text;
        EXPECT_EQ(SanitizePathComponent(c.text), c.sanitized) << c.text;
        // Every non-empty sanitized form must itself pass the safety check.
        EXPECT_TRUE(c.sanitized.empty() || IsSafePathComponent(c.sanitized)) << c.sanitized;
    }
}

TEST_F(Environment, PathTemplatesKeepValuesInsideTheirComponent)
{
    struct Case {
        const char* what;
        std::string pathTemplate;
        std::string room;
        VTXPlaceholderPairs extra;
        std::string expected;
    } cases[] = {
        {"plain", "%KALX_BASE%/%un%/%js%/logs", "Room 12", {}, "/srv/kalx/clerk/Room 12/logs"},
        {"back-slashes stay", "%KALX_BASE%\\%js%", "R1", {}, "/srv/kalx\\R1"},
        {"caller's own pair", "%KALX_BASE%/%RRRR/%js%", "R1", {{"%RRRR", "2026"}}, "/srv/kalx/2026/R1"},
        {"room climbing up", "%KALX_BASE%/%js%/x", "..", {}, "/srv/kalx/__/x"},
        {"room with separators", "%KALX_BASE%/%js%", "../../etc/cron.d", {}, "/srv/kalx/.._.._etc_cron.d"},
        {"absolute room", "%KALX_BASE%/%js%", "/etc", {}, "/srv/kalx/_etc"},
        {"room with a reference", "%KALX_BASE%/%js%", "%HOME%", {}, "/srv/kalx/_HOME_"},
        {"extra value with a separator", "/x/%SN%", "", {{"%SN%", "a/b"}}, "/x/a_b"},
        {"empty room", "%KALX_BASE%/%js%/x", "", {}, "/srv/kalx//x"},
        {"room with a placeholder", "/x/%js%/%un%", "%un%", {}, "/x/_un_/clerk"},
        {"missing reference stays", "%KALX_NONE%/%js%", "R1", {}, "%KALX_NONE%/R1"},
    };
    // %KALX_BASE% is expanded from the environment, %un% takes the user name, %js% the room and
    // each extra pair its value. Each substituted value is sanitized into one component, so a room
    // "%un%" becomes "_un_" rather than the user name. An empty room leaves an empty component,
    // and a missing reference stays as written.
    for (const auto& c : cases)
        EXPECT_EQ(ExpandPathTemplate(c.pathTemplate, c.room, c.extra), c.expected) << c.what;

    env.Set("USER", "a/../b");
    // A user name holding separators is sanitized the same way as a room.
    EXPECT_EQ(ExpandPathTemplate("/home/%un%", ""), "/home/a_.._b");
    env.Unset("USER");
    // With USER unset, the login name is used and sanitized likewise.
    EXPECT_EQ(ExpandPathTemplate("/home/%un%", ""), "/home/" + SanitizePathComponent(Platform::LoginName()));
}

}  // namespace
