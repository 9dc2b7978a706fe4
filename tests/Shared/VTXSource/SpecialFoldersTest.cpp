/*
 * Points HOME and XDG_CONFIG_HOME at a temporary folder, writes user-dirs.dirs files into it, and
 * checks the special-folder helpers' results as UTF-8. SetUp must run before any helper call,
 * because the helpers read both the environment and that file. Each test therefore sees only its
 * own settings, and ScopedEnv puts the variables back afterwards.
 */
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "VTXPathHelpers.h"
#include "VTXUtf8.h"

using namespace Veltrix;
using utf8util::WideToUtf8;

namespace {

// env is declared after home, so it is destroyed first: the variables are restored before the
// folder is removed.
class SpecialFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.Set("HOME", home.Path());
        env.Set("XDG_CONFIG_HOME", home / "cfg");
        // The data and cache variables are cleared so that the defaults under HOME apply unless a
        // test sets them.
        env.Unset("XDG_DATA_HOME");
        env.Unset("XDG_CACHE_HOME");
    }
    void WriteUserDirs(const std::string& text) { home.Write("cfg/user-dirs.dirs", text); }
    std::string H(const std::string& rest) const { return home.Path() + rest; }

    TempDir home;
    ScopedEnv env;
};

TEST_F(SpecialFolders, FollowUserDirsAndFallBackToHome)
{
    // Covers $HOME expansion, an absolute entry ending in a slash, and a relative entry that the
    // helpers ignore in favour of the default folder name.
    WriteUserDirs(
        "# written by the desktop\n"
        "XDG_DOCUMENTS_DIR=\"$HOME/Dokumenty\"\n"
        "XDG_MUSIC_DIR=\"/srv/hudba/\"\n"
        "XDG_PUBLICSHARE_DIR=\"relative/ignored\"\n");
    // Back-slashes in sub paths become slashes, and no slash is doubled: u"\\x" under the entry
    // /srv/hudba/ gives /srv/hudba/x.
    struct Case {
        const char* what;
        std::u16string got;
        std::string expected;
    } cases[] = {
        {"documents with a back-slash sub path", GetDocumentsPath(u"\\Veltrix\\Playlists"), H("/Dokumenty/Veltrix/Playlists")},
        {"documents alone", GetDocumentsPath(), H("/Dokumenty")},
        {"music from an absolute entry", GetMusicPath(u"\\x"), "/srv/hudba/x"},
        {"public share with a relative entry falls back", GetCommonDocumentsPath(), H("/Public")},
        {"data home default", GetLocalAppDataPath(u"\\Logs"), H("/.local/share/Veltrix/Logs")},
        {"data home, empty sub path", GetLocalAppDataPath(), H("/.local/share/Veltrix")},
        {"maker folder", GetLocalAppDataMakerPath(u"Notavi KALX"), H("/.local/share/Veltrona/Notavi KALX")},
        {"common files", GetCommonFilesPath(u"a\\b"), "/usr/local/share/Veltrix/a/b"},
        {"common maker files", GetCommonFilesMakerPath(), "/usr/local/share/Veltrona"},
        {"music library", GetMusicLibraryPath(), "/srv/hudba/iTunes/iTunes Music Library.xml"},
        {"cache home default", GetUserCachePath(u"Veltrona"), H("/.cache/Veltrona")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WideToUtf8(c.got), c.expected) << c.what;
}

TEST_F(SpecialFolders, WithoutUserDirsFileUseHomeNames)
{
    EXPECT_EQ(WideToUtf8(GetDocumentsPath(u"\\Veltrix\\Playlists")), H("/Documents/Veltrix/Playlists"));
    EXPECT_EQ(WideToUtf8(GetMusicPath()), H("/Music"));
}

TEST_F(SpecialFolders, EscapedQuotesAndLastEntryWin)
{
    WriteUserDirs(
        "XDG_DOCUMENTS_DIR=\"$HOME/old\"\n"
        "XDG_DOCUMENTS_DIR=\"$HOME/Moje \\\"soubory\\\"\"\n");
    // The escaped quotes are kept as plain quotes, and the second XDG_DOCUMENTS_DIR line overrides
    // the first.
    EXPECT_EQ(WideToUtf8(GetDocumentsPath()), H("/Moje \"soubory\""));
}

TEST_F(SpecialFolders, BaseDirectoryVariablesMustBeAbsolute)
{
    env.Set("XDG_DATA_HOME", "/var/data/");
    env.Set("XDG_CACHE_HOME", "not/absolute");
    // A trailing slash on an absolute XDG_DATA_HOME is dropped, while the relative XDG_CACHE_HOME
    // is ignored and HOME/.cache is used instead.
    EXPECT_EQ(WideToUtf8(GetLocalAppDataPath()), "/var/data/Veltrix");
    EXPECT_EQ(WideToUtf8(GetUserCachePath()), H("/.cache"));
}

TEST_F(SpecialFolders, NonAsciiFolderNamesSurvive)
{
    WriteUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/Dokumenty \xC5\xBE" "aloby\"\n");
    EXPECT_EQ(GetDocumentsPath(u"\\\u010Cesk\u00E9"),
              utf8util::Utf8ToWide(H("/Dokumenty \xC5\xBE" "aloby/\xC4\x8C" "esk\xC3\xA9")));
}

}  // namespace
