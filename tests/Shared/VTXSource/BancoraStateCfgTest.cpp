/*
 * Tests the settings record CVTXBancoraStateCfg. They check its exact file form after setDefaults,
 * and the reading of two "Keep Hash For Main File" entries by their order. They also check storing
 * and reading through the bytes of a CVTXStateCfg, merge and deep-copy rules for lists, colour
 * records and the three children, and default channel names taken through the Qt translator. The
 * helpers build the expected texts: DefaultColors repeats one colour dictionary, kDefaultsFile is
 * the whole defaulted plist, and kFreshLine is the form of a record that was never given defaults.
 * Color and CzechNames supply colour records and a translator for the tests.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>

#include <map>
#include <string>

#include "RecordForms.h"
#include "StderrCapture.h"
#include "VTXApplicationCfg.h"
#include "VTXBancoraStateCfg.h"
#include "VTXColorCfg.h"
#include "VTXCourtCfg.h"
#include "VTXDictionary.h"
#include "VTXSignalsTranscriptionCfg.h"

using namespace Veltrix;

namespace {

// One default colour in file form, at the indent of a list element (three levels).
std::string DefaultColors(int count)
{
    // The reals are written with 17 significant digits, so 0.61 appears as 0.60999999999999999;
    // the comparison is exact, so the text must match that format and the twelve-space indent.
    const std::string color = "            <dict>\n"
                              "                <key>Alpha</key>\n"
                              "                <real>1</real>\n"
                              "                <key>Brightness</key>\n"
                              "                <real>0.60999999999999999</real>\n"
                              "                <key>Hue</key>\n"
                              "                <real>0.33000000000000002</real>\n"
                              "                <key>Saturation</key>\n"
                              "                <real>0.75</real>\n"
                              "            </dict>\n";
    std::string out;
    // A count of 0 gives an empty string.
    for (int i = 0; i < count; ++i)
        out += color;
    return out;
}

// The settings after setDefaults: every integer, real, flag and list key but
// "Export Stereo Submix", no text key (all text defaults are empty), both
// "Keep Hash For Main File" entries (hash true, keep awake false) and the three
// children. Levels are 60/78, routes r/3 and pans 0.2 g + 0.2 as 32-bit floats.
const std::string kDefaultsFile = std::string(PlistHead()) + R"(    <dict>
        <key>Main Output Channels</key>
        <array>
            <integer>0</integer>
            <integer>1</integer>
        </array>
        <key>Export Sample Rate</key>
        <integer>48000</integer>
        <key>Export Bit Rate</key>
        <integer>16</integer>
        <key>Export Quality Index MP3</key>
        <integer>2</integer>
        <key>Export Quality Index OGG</key>
        <integer>2</integer>
        <key>Stereo Submix To Local</key>
        <true />
        <key>Stereo Submix To Remote</key>
        <false />
        <key>Stereo Submix BurnIt</key>
        <false />
        <key>Stereo Submix Create ISO</key>
        <false />
        <key>Stereo Submix Make Hash</key>
        <true />
        <key>Stereo Submix Copy Markers</key>
        <true />
        <key>Stereo Submix Insert ID3tags</key>
        <false />
        <key>Auto Export On Close</key>
        <false />
        <key>Export 4T Submix</key>
        <false />
        <key>4T Submix To Local</key>
        <true />
        <key>4T Submix To Remote</key>
        <false />
        <key>4T Submix Make Hash</key>
        <false />
        <key>4T Submix Copy Markers</key>
        <false />
        <key>Export Levels</key>
        <array>
            <real>0.769230783</real>
            <real>0.769230783</real>
            <real>0.769230783</real>
            <real>0.769230783</real>
            <real>0.769230783</real>
            <real>0.769230783</real>
            <real>0.769230783</real>
            <real>0.769230783</real>
        </array>
        <key>Export Routes</key>
        <array>
            <real>0</real>
            <real>0.333333343</real>
            <real>0.666666687</real>
            <real>1</real>
            <real>1</real>
            <real>1</real>
            <real>0.666666687</real>
            <real>1</real>
        </array>
        <key>Downmix Levels</key>
        <array>
            <real>0.769230783</real>
            <real>0.769230783</real>
            <real>0.769230783</real>
            <real>0.769230783</real>
        </array>
        <key>Downmix Pans</key>
        <array>
            <real>0.200000003</real>
            <real>0.400000006</real>
            <real>0.600000024</real>
            <real>0.800000012</real>
        </array>
        <key>Downmix AMs</key>
        <array>
            <integer>0</integer>
            <integer>0</integer>
            <integer>0</integer>
            <integer>0</integer>
        </array>
        <key>Use Password Protection</key>
        <false />
        <key>ResetMacrosOnFirstConnect</key>
        <true />
        <key>Log Level</key>
        <integer>0</integer>
        <key>Log Auto Delete Months</key>
        <integer>6</integer>
        <key>Keep Hash For Main File</key>
        <true />
        <key>Keep Hash For Main File</key>
        <false />
        <key>Default Channel Names</key>
        <array>
            <string>Court</string>
            <string>Rostrum</string>
            <string>Indicment</string>
            <string>Defense</string>
            <string>Defense 2</string>
            <string>Defense 3</string>
            <string>Channel 7</string>
            <string>Channel 8</string>
            <string>Output to room</string>
        </array>
        <key>Default Channel Colors</key>
        <array>
)" + DefaultColors(9) + R"(        </array>
        <key>Default Group Channel Names</key>
        <array>
            <string>Judge</string>
            <string>Speaker place</string>
            <string>Indictment</string>
            <string>Defence</string>
        </array>
        <key>Default Group Channel Colors</key>
        <array>
)" + DefaultColors(4) + R"(        </array>
        <key>Disk Space Warning Enable</key>
        <true />
        <key>Disk Space Warning Threshold Secs</key>
        <integer>3600</integer>
        <key>Disk Space Target Space Secs</key>
        <integer>18000</integer>
        <key>Connection Lost Warnings Enabled</key>
        <true />
        <key>AutoStopRecordings</key>
        <true />
        <key>BackupCheckit</key>
        <false />
        <key>BackupDiskCheck</key>
        <false />
        <key>BackupCertCheck</key>
        <false />
        <key>BackupDiskSpaceThr</key>
        <integer>10</integer>
        <key>BackupCertsMonths</key>
        <integer>1</integer>
        <key>No Signal Warning Enable</key>
        <false />
        <key>No Signal Warning Dialog Enable</key>
        <false />
        <key>No Signal Warning Threshold Secs</key>
        <integer>20</integer>
        <key>No Signal Warning Threshold Level</key>
        <real>-35</real>
        <key>Player start offset sec</key>
        <integer>0</integer>
        <key>ForceListenHotKeys</key>
        <false />
        <key>Player pause back sec</key>
        <integer>0</integer>
        <key>Auto Insert Marks</key>
        <true />
        <key>Auto Insert Dictate Marks</key>
        <true />
        <key>Open Session Dlg Days Filter</key>
        <integer>30</integer>
        <key>Enable Author Name Customization</key>
        <false />
        <key>Auto MicTest and Logs</key>
        <false />
        <key>MicTest Use Txt File With Mobile Mikes Definition</key>
        <false />
        <key>Show Play Dictate Parts</key>
        <false />
        <key>Courts Descriptions</key>
        <dict />
        <key>Audio Signals</key>
        <dict>
            <key>Dict ON</key>
            <string>-</string>
            <key>Dict OFF</key>
            <string>-</string>
            <key>Witness OFF</key>
            <string>-</string>
            <key>Error KALX</key>
            <string>-</string>
            <key>Error No Signal</key>
            <string>-</string>
            <key>Error BR Problems</key>
            <string>-</string>
            <key>Volume Dict ON</key>
            <integer>-6</integer>
            <key>Volume Dict OFF</key>
            <integer>-6</integer>
            <key>Volume Witness OFF</key>
            <integer>-6</integer>
            <key>Volume Error KALX</key>
            <integer>-6</integer>
            <key>Volume Error No Signal</key>
            <integer>-6</integer>
            <key>Volume Error BR Problems</key>
            <integer>-6</integer>
        </dict>
        <key>Beey Transcription</key>
        <dict>
            <key>ServerAddress</key>
            <string>transcription.invalid</string>
            <key>ServerPort</key>
            <string>443</string>
            <key>Global Enabled</key>
            <false />
            <key>New Session Enabled Default</key>
            <false />
        </dict>
    </dict>
</plist>
)";

// A record without defaults writes only its three children, each as an empty dictionary.
const char kFreshLine[] =
    "<dict><key>Courts Descriptions</key><dict /><key>Audio Signals</key><dict /><key>Beey Transcription</key>"
    "<dict /></dict>";

// Starts from colour defaults so that only the hue differs between the records the tests build.
boost::shared_ptr<CVTXColorCfg> Color(double hue)
{
    boost::shared_ptr<CVTXColorCfg> c(new CVTXColorCfg());
    c->setDefaults();
    c->hue = hue;
    return c;
}

// Answers for the QApplication context only, as the installed user-interface
// translation of the program would.
class CzechNames : public QTranslator {
public:
    bool isEmpty() const override { return false; }
    // A null QString for unknown texts or other contexts makes Qt fall back to the source text, so
    // untranslated names stay in English.
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        // There is a lone "Channel" entry and no "Channel 7"; the expected "Kanál 7" and "Obhajoba
        // 2" show that setDefaults translates the base word and then appends the number.
        static const std::map<std::string, const char*> names = {
            {"Channel", "Kanál"},       {"Court", "Soud"},          {"Rostrum", "Řečniště"},
            {"Indicment", "Obžaloba"},  {"Defense", "Obhajoba"},    {"Output to room", "Výstup do sálu"},
            {"Judge", "Soudce"},        {"Speaker place", "Řečník"}, {"Indictment", "Obžaloba"},
            {"Defence", "Obhajoba"},
        };
        if (std::string(context) != "QApplication")
            return QString();
        auto it = names.find(sourceText);
        return it == names.end() ? QString() : QString::fromUtf8(it->second);
    }
};

}  // namespace

TEST(BancoraStateCfg, DefaultsFileForm)
{
    CVTXBancoraStateCfg settings;
    // A fresh record writes only its three empty children.
    EXPECT_EQ(LineForm(settings), kFreshLine);
    settings.setDefaults();
    EXPECT_EQ(FileForm(settings), kDefaultsFile);

    // Read back over defaults and written again: the same file.
    CVTXBancoraStateCfg back;
    back.setDefaults();
    // Both flags are flipped before loading, so the loaded text must set them back to the defaults
    // for the file to match.
    back.keepHashForMainFile = false;
    back.keepPCAwake = true;
    ASSERT_EQ(LoadLine(back, LineForm(settings)), 0);
    EXPECT_EQ(FileForm(back), kDefaultsFile);

    // Two members are not touched by the defaults.
    CVTXBancoraStateCfg kept;
    // exportStereoSubmix and chromeBrowserPath survive setDefaults, while roomName is reset to
    // empty.
    kept.exportStereoSubmix = true;
    kept.chromeBrowserPath = "/usr/bin/browser";
    kept.roomName = "Sál 3";
    kept.setDefaults();
    EXPECT_TRUE(kept.exportStereoSubmix == true);
    EXPECT_EQ(kept.chromeBrowserPath, "/usr/bin/browser");
    EXPECT_EQ(kept.roomName, "");
}

TEST(BancoraStateCfg, KeepHashEntriesAreReadInOrder)
{
    const std::string k = "<key>Keep Hash For Main File</key>";
    struct Case {
        const char* what;
        std::string text;
        bool hash, awake;  // before: both true
    } cases[] = {
        {"two entries", "<dict>" + k + "<false />" + k + "<true /></dict>", false, true},
        {"two entries apart", "<dict>" + k + "<false /><key>Log Level</key><integer>1</integer>" + k + "<false /></dict>",
         false, false},
        {"one entry sets the hash flag only", "<dict>" + k + "<false /></dict>", false, true},
        {"a third entry is ignored", "<dict>" + k + "<true />" + k + "<false />" + k + "<true /></dict>", true, false},
    };
    // Each case starts from a defaulted record with both flags true, so a flag that no entry
    // reaches stays true.
    for (const Case& c : cases) {
        CVTXBancoraStateCfg settings;
        settings.setDefaults();
        settings.keepHashForMainFile = true;
        settings.keepPCAwake = true;
        EXPECT_EQ(LoadLine(settings, c.text), 0) << c.what;
        EXPECT_TRUE(settings.keepHashForMainFile == c.hash) << c.what;
        EXPECT_TRUE(settings.keepPCAwake == c.awake) << c.what;
    }
}

TEST(BancoraStateCfg, ReadersStartFromDefaults)
{
    CVTXStateCfg state;
    // No bytes yet: the defaults are the settings.
    EXPECT_EQ(FileForm(*ReadBancoraState(state)), kDefaultsFile);

    const std::string stored = "<dict><key>Room Name</key><string>Sál 3</string><key>Log Level</key>"
                               "<integer>2</integer><key>Export Levels</key><array><real>0.5</real></array></dict>";
    // The stored text goes into the byte vector without a terminator.
    state.state.assign(stored.begin(), stored.end());
    auto settings = ReadBancoraState(state);
    EXPECT_EQ(settings->roomName, "Sál 3");
    EXPECT_EQ(settings->logLevel, 2);
    // A one-element list replaces all eight default levels, not just the first.
    EXPECT_EQ(settings->exportLevels, std::vector<float>{0.5f});
    // Keys that are missing keep their defaults: the rate of 48000 and the nine channel names.
    EXPECT_EQ(settings->exportSampleRate, 48000);
    EXPECT_EQ(settings->defaultChannelNames.size(), 9u);

    // Text without a known key: failure, and the defaults stay.
    CVTXBancoraStateCfg unknown;
    unknown.setDefaults();
    StderrCapture err;
    // The read returns 1 because no key in the text is known.
    EXPECT_EQ(LoadLine(unknown, "<dict><key>Nothing</key><integer>1</integer></dict>"), 1);
    EXPECT_EQ(FileForm(unknown), kDefaultsFile);
}

TEST(BancoraStateCfg, StoredInTheApplicationState)
{
    CVTXBancoraStateCfg settings;
    settings.setDefaults();
    settings.courtID = "KSBR";
    settings.SessionMacros().etrEnabled = true;
    settings.SessionMacros().swtnRate = 0.5;
    settings.AudioSignals().errorKALX = "alarm.wav";

    // Stored in the state bytes as the one-line text, without a terminating zero.
    CVTXStateCfg state;
    // StoreBancoraState returns 0 on success.
    ASSERT_EQ(StoreBancoraState(settings, state), 0);
    const std::string text = LineForm(settings);
    EXPECT_EQ(std::string(state.state.begin(), state.state.end()), text);
    // Court ID is written immediately before the first Keep Hash entry, which fixes where the two
    // same-named entries sit in the output.
    EXPECT_NE(text.find("<key>Court ID</key><string>KSBR</string><key>Keep Hash For Main File</key>"),
              std::string::npos);
    auto back = ReadBancoraState(state);
    EXPECT_EQ(LineForm(*back), text);
    EXPECT_TRUE(back->SessionMacros().etrEnabled == true);
    EXPECT_EQ(back->AudioSignals().errorKALX, "alarm.wav");
}

TEST(BancoraStateCfg, MergeTakesSetMembersOnly)
{
    CVTXBancoraStateCfg base;
    base.setDefaults();
    base.roomName = "Sál 1";
    base.AudioSignals().errorKALX = "alarm.wav";

    CVTXBancoraStateCfg update;  // all unset but what a case sets
    update.courtID = "OSZL";
    update.logLevel = 3;
    update.noSignalWarningThresholdLevel = -40.0;
    update.keepPCAwake = true;
    update.exportRoutes = {0.5f, 0.25f};
    update.defaultGroupChannelColors = {Color(0.1), Color(0.2)};
    update.SessionMacros().dumValue = false;
    update.AudioSignals().volumeErrorKALX = 0;  // name empty: kept
    update.Transcription().globalEnabled = true;
    // The merge takes the members the update has set and keeps base's value for every unset one.
    ASSERT_EQ(base.mergeFrom(&update), 0);

    EXPECT_EQ(base.courtID, "OSZL");
    EXPECT_EQ(base.roomName, "Sál 1");
    EXPECT_EQ(base.logLevel, 3);
    EXPECT_EQ(base.logAutoDeleteMonths, 6);
    EXPECT_EQ(base.noSignalWarningThresholdLevel, -40.0);
    // keepHashForMainFile is unset in the update, so base's default true stays.
    EXPECT_TRUE(base.keepHashForMainFile == true);
    EXPECT_TRUE(base.keepPCAwake == true);
    // A non-empty list replaces the whole list; an empty one keeps ours.
    EXPECT_EQ(base.exportRoutes, (std::vector<float>{0.5f, 0.25f}));
    EXPECT_EQ(base.exportLevels.size(), 8u);
    EXPECT_EQ(base.defaultChannelColors.size(), 9u);
    ASSERT_EQ(base.defaultGroupChannelColors.size(), 2u);
    // The merged colour records are new objects with equal values, not pointers shared with the
    // update.
    EXPECT_NE(base.defaultGroupChannelColors[0], update.defaultGroupChannelColors[0]);
    EXPECT_EQ(LineForm(*base.defaultGroupChannelColors[1]), LineForm(*update.defaultGroupChannelColors[1]));
    // Children merge into our own children.
    EXPECT_TRUE(base.SessionMacros().dumValue == false);
    EXPECT_EQ(base.AudioSignals().errorKALX, "alarm.wav");
    EXPECT_EQ(base.AudioSignals().volumeErrorKALX, 0);
    // Only the volume the update set is taken; volumeDictOn keeps its default -6, and the unset
    // name keeps "alarm.wav".
    EXPECT_EQ(base.AudioSignals().volumeDictOn, -6);
    EXPECT_TRUE(base.Transcription().globalEnabled == true);
    EXPECT_EQ(base.Transcription().serverPort, "443");

    // Also into an empty list.
    CVTXBancoraStateCfg empty;
    CVTXBancoraStateCfg levels;
    levels.exportLevels = {0.1f};
    // An empty list in the target takes the source's list as well.
    ASSERT_EQ(empty.mergeFrom(&levels), 0);
    EXPECT_EQ(empty.exportLevels, std::vector<float>{0.1f});

    const std::string before = LineForm(base);
    // Merging a record into itself returns 0 and changes nothing.
    EXPECT_EQ(base.mergeFrom(&base), 0);
    // A child record or nullptr is refused with 1, and base is unchanged, as the final comparison
    // shows.
    EXPECT_EQ(base.mergeFrom(&base.AudioSignals()), 1);
    EXPECT_EQ(base.mergeFrom(nullptr), 1);
    EXPECT_EQ(LineForm(base), before);
}

TEST(BancoraStateCfg, CopiesAreDeep)
{
    CVTXBancoraStateCfg source;
    source.setDefaults();
    source.password = "5e8d4429dcf0d91fefd5339ec971b1781d339b12122d5eebe1fdfa6b2e1a61e7";
    source.exportStereoSubmix = true;
    source.chromeBrowserPath = "/usr/bin/browser";
    source.defaultChannelColors = {Color(0.1), Color(0.2)};
    source.AudioSignals().dictOn = "gong";
    source.Transcription().serverAddress = "stt.example.org";

    CVTXBancoraStateCfg copy;
    // The child pointers are kept before copying to show that copyFrom fills the existing
    // children.
    auto macros = copy.courtsDescriptions, sounds = copy.audioSignals, transcription = copy.beeyTranscription;
    ASSERT_EQ(copy.copyFrom(&source), 0);
    // Matching line forms show that the copy takes the password too, along with the two members
    // setDefaults leaves alone.
    EXPECT_EQ(LineForm(copy), LineForm(source));
    // Two new colour records with the same values.
    ASSERT_EQ(copy.defaultChannelColors.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NE(copy.defaultChannelColors[i], source.defaultChannelColors[i]);
        EXPECT_EQ(LineForm(*copy.defaultChannelColors[i]), LineForm(*source.defaultChannelColors[i]));
    }
    // The children stay this record's own.
    EXPECT_EQ(copy.courtsDescriptions, macros);
    EXPECT_EQ(copy.audioSignals, sounds);
    EXPECT_EQ(copy.beeyTranscription, transcription);
    // Changes to the source after copying must not reach the copy's child or colour records.
    source.AudioSignals().dictOn = "bell";
    static_cast<CVTXColorCfg&>(*source.defaultChannelColors[0]).hue = 0.9;
    EXPECT_EQ(copy.AudioSignals().dictOn, "gong");
    EXPECT_EQ(static_cast<CVTXColorCfg&>(*copy.defaultChannelColors[0]).hue, 0.1);

    // An unset source makes every member unset.
    CVTXBancoraStateCfg unset;
    // Unlike a merge, a copy takes unset members as unset, so the copy returns to the fresh form.
    ASSERT_EQ(copy.copyFrom(&unset), 0);
    EXPECT_EQ(LineForm(copy), kFreshLine);

    // Self-assignment must leave the record as it was.
    copy = copy;
    EXPECT_EQ(LineForm(copy), kFreshLine);
    // A child record or nullptr is refused with 1.
    EXPECT_EQ(copy.copyFrom(&source.Transcription()), 1);
    EXPECT_EQ(copy.copyFrom(nullptr), 1);
}

TEST(BancoraStateCfg, DefaultNamesFollowTheTranslation)
{
    // Each call builds new defaults, so it sees whichever translators are installed at that
    // moment.
    auto names = [] {
        CVTXBancoraStateCfg settings;
        settings.setDefaults();
        return std::make_pair(settings.defaultChannelNames, settings.defaultGroupChannelNames);
    };
    using Names = std::vector<std::string>;
    const Names english = {"Court",     "Rostrum",   "Indicment", "Defense",       "Defense 2",
                           "Defense 3", "Channel 7", "Channel 8", "Output to room"};
    EXPECT_EQ(names().first, english);  // no application object at all

    // QCoreApplication takes argc by reference and keeps argv, so both must outlive app; the name
    // is a writable array for that reason.
    int argc = 1;
    char name[] = "kalx-tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    EXPECT_EQ(names().first, english);  // no translation installed

    CzechNames czech;
    // installTranslator returns true once the translator is in Qt's list.
    ASSERT_TRUE(QCoreApplication::installTranslator(&czech));
    const auto translated = names();
    // The translator lives on the stack, so it is removed before it goes out of scope and before
    // the checks run.
    QCoreApplication::removeTranslator(&czech);
    // "Indicment" and "Indictment" both map to the same word, and numbered names keep their digits
    // after the translated base word.
    EXPECT_EQ(translated.first, (Names{"Soud", "Řečniště", "Obžaloba", "Obhajoba", "Obhajoba 2", "Obhajoba 3",
                                       "Kanál 7", "Kanál 8", "Výstup do sálu"}));
    EXPECT_EQ(translated.second, (Names{"Soudce", "Řečník", "Obžaloba", "Obhajoba"}));
}

TEST(BancoraStateCfg, PasswordDigestIsMaskedInEchoedText)
{
    CVTXBancoraStateCfg settings;
    // Only the password is set, so the line is the fresh form plus that key.
    settings.password = "9f8f60264a92a01d2fe69c38d4d41e0760795e47a187fcc9762d21e1f6ef75f2";
    const std::string text = LineForm(settings);
    // LineForm carries the digest as it is, so the test relies on MaskSecrets to remove it from
    // echoed text.
    ASSERT_NE(text.find(settings.password), std::string::npos);
    EXPECT_EQ(MaskSecrets(text).find(settings.password), std::string::npos);
}
