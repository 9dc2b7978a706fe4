/*
 * Exercises the program configuration records. A recorded session's program is built in code and
 * written out, and the output must match a golden file byte for byte; that file is then loaded
 * back and compared part by part. Malformed or overly nested files must fail with one message on
 * stderr. Numbers at the ends of the 32-bit range and values of the wrong kind load without harm.
 * Defaults, reset, merge, copy and comparison are checked on programs and on a bank of programs
 * with its header. BuildSessionProgram feeds both the round-trip test and the merge test, so any
 * change to it must be matched in the golden file.
 */
#include <gtest/gtest.h>

#include "PlayingRecording/VTXAudioRecorderCfg.h"
#include "PlayingRecording/VTXAudioPlayerCfg.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "RecordTestHelpers.h"
#include "StderrCapture.h"
#include "VTXAccountCfg.h"
#include "VTXChainCfg.h"
#include "VTXColorCfg.h"
#include "VTXConfigAddress.h"
#include "VTXCourtCfg.h"
#include "VTXMIDICfg.h"
#include "VTXProgramCfg.h"

using namespace Veltrix;
using namespace Veltrix::test;

namespace {

// KALX_TEST_DATA_DIR must be defined when this is compiled; the file here must hold exactly what
// BuildSessionProgram saves.
const std::string kGoldenProgram = std::string(KALX_TEST_DATA_DIR) + "/records/S1.ntJednani";

// Serializes the record to its one-line text with Line and copies the characters into a byte
// vector, which is the form an effect module's state takes; LoadLine turns such bytes back into a
// record in the round-trip test.
std::vector<char> TextBytes(CVTXSerializableClass& record)
{
    const std::string text = Line(record);
    return std::vector<char>(text.begin(), text.end());
}

// The program of a recorded session: two chains, three chain contents (the
// recorder, the player, the routing matrix), MIDI routes and the properties.
void BuildSessionProgram(CVTXProgramCfg& p)
{
    p.programName = "S1";

    // setDefaults runs before the fields are filled, so the values assigned below are the ones
    // that get written.
    boost::shared_ptr<CVTXChainCfg> input(new CVTXChainCfg());
    input->chainName = "Input";
    input->chainType = "Input";
    input->setDefaults();
    input->inputChannelsSetup = {0, 1};
    input->inputLevels = {1.0f, 0.5f};
    input->channelNames = {"Court", "Rostrum"};
    boost::shared_ptr<CVTXColorCfg> color(new CVTXColorCfg());
    color->setDefaults();
    input->channelColors = {color};
    input->channelsMute = {false, true};
    // Map key 0 is written under a numbered key such as "Chain Config 000", as in the
    // malformed-file cases below.
    p.ChainConfigs().chains[0] = input;

    boost::shared_ptr<CVTXChainCfg> output(new CVTXChainCfg());
    output->chainName = "Main Output";
    output->chainType = "Output";
    // Content ID 2 is the key of the chain content named "Main Output" stored further down.
    output->contentID = 2;
    output->outputChannelsSetup = {0, 1};
    output->outputLevels = {0.75f, 0.75f};
    p.ChainConfigs().chains[1] = output;

    // The recorder record is not a child of the program; only its text goes into the plug-in
    // state, so the golden file carries it as data.
    CVTXAudioRecorderLiteCfg recorder;
    recorder.currentFilePath = "/home/clerk/Jednani/S1/Audio/S1.w64";
    recorder.currentChannelsNumber = 4;
    boost::shared_ptr<CVTXChainContentCfg> c0(new CVTXChainContentCfg());
    c0->name = "Channel 1";
    c0->ApplicationId().name = "Notavi KALX";
    c0->ApplicationId().version = "1.0.0";
    boost::shared_ptr<CVTXEffectModuleCfg> carvelle(new CVTXEffectModuleCfg());
    carvelle->name = "Carvelle U";
    carvelle->bypass = false;
    carvelle->state = TextBytes(recorder);
    carvelle->processing = true;
    carvelle->loaded = true;
    // Key 1 rather than 0; the round-trip test reads the state back through GetEffect(1), so the
    // two must move together.
    c0->effectModules[1] = carvelle;
    p.ChainContents().contents[0] = c0;

    CVTXAudioPlayerLiteCfg player;
    player.AudioTrack().path = "/home/clerk/Jednani/S1/Audio/S1.w64";
    boost::shared_ptr<CVTXChainContentCfg> c1(new CVTXChainContentCfg());
    c1->name = "Channel 2";
    boost::shared_ptr<CVTXEffectModuleCfg> solvane(new CVTXEffectModuleCfg());
    solvane->name = "Solvane U";
    boost::shared_ptr<CVTXAudioParameterCfg> speed(new CVTXAudioParameterCfg());
    speed->defaultValue = 0.5;
    speed->value = 0.5;
    speed->name = "Speed";
    boost::shared_ptr<CVTXAudioParameterCfg> position(new CVTXAudioParameterCfg());
    position->value = 0;
    position->name = "Position";
    position->readOnly = true;
    solvane->parameters = {speed, position};
    solvane->state = TextBytes(player);
    solvane->loaded = true;
    c1->effectModules[0] = solvane;
    p.ChainContents().contents[1] = c1;

    boost::shared_ptr<CVTXChainContentCfg> c2(new CVTXChainContentCfg());
    c2->name = "Main Output";
    boost::shared_ptr<CVTXEffectModuleCfg> matrix(new CVTXEffectModuleCfg());
    matrix->name = MakeCrossPointName(2, 2);
    boost::shared_ptr<CVTXAudioParameterCfg> target(new CVTXAudioParameterCfg());
    target->value = 0.25;
    target->minValue = -1;
    target->maxValue = 8;
    target->name = "Target Chain Id";
    target->curve = 1;
    matrix->parameters = {target};
    c2->effectModules[0] = matrix;
    p.ChainContents().contents[2] = c2;

    p.ApplicationId().name = "Notavi KALX";
    p.idDataFormat = kVTXProgramDataFormat;

    boost::shared_ptr<CVTXMIDIControlRouteCfg> control(new CVTXMIDIControlRouteCfg());
    control->setDefaults();
    // The control route sits at key 1 and targets the address built from 1 and 0; the note route
    // below sits at key 0.
    control->targetAddress = MakeEffectModuleAddress(1, 0);
    p.MIDIRoutes().control()->routes[1] = control;
    boost::shared_ptr<CVTXMIDINoteRouteCfg> note(new CVTXMIDINoteRouteCfg());
    note->enabled = false;
    note->hiNoteLimit = 127;
    p.MIDIRoutes().notes()->routes[0] = note;

    p.programTempo = 120;
    p.programLocked = false;
    p.storedBy = kVTXProgramStoredBy;

    CVTXSessionPropertiesCfg& s = p.Properties();
    s.sessionName = "S1";
    s.author = "clerk";
    s.date = "2024-03-05";
    s.time = "14-07";
    s.idSoudu = "KSBR";
    s.cisloSenatu = "12";
    s.rejstrik = "T";
    s.bezneCisVeci = "345";
    s.rok = "2024";
    s.jednaciSin = "Jednací síň 12";
    // A fractional length, so the written real keeps its fraction.
    s.delkaJednani = 3600.5;
    s.transcriptionEnabled = false;
    s.MacrosSetup().etrEnabled = true;
    s.MacrosSetup().etrValue = false;
}

}  // namespace

TEST(ProgramCfg, SessionMainFileRoundTrip)
{
    // A golden file that cannot be read would come back empty; stopping here keeps later failures
    // about the format rather than a missing file.
    const std::string golden = ReadFileBytes(kGoldenProgram);
    ASSERT_FALSE(golden.empty());

    CVTXProgramCfg built;
    BuildSessionProgram(built);
    ScratchDir dir;
    const std::string written = dir.File("S1.ntJednani");
    // SaveToFile reports success as 0.
    ASSERT_EQ(built.getDictionary()->SaveToFile(written), 0);
    EXPECT_EQ(ReadFileBytes(written), golden);

    CVTXProgramCfg loaded;
    // The golden file is loaded, not the copy just written, so loading is checked apart from
    // saving.
    ASSERT_EQ(loaded.getDictionary()->LoadFromFile(kGoldenProgram), 0);
    // Parts that compare by value are equal; the whole program compares its
    // properties (and effects their parameters) as objects, so the written
    // form shows that nothing else differs.
    EXPECT_EQ(Line(loaded), Line(built));
    EXPECT_TRUE(loaded.MIDIRoutes() == built.MIDIRoutes());
    EXPECT_TRUE(loaded.ApplicationId() == built.ApplicationId());
    EXPECT_TRUE(*loaded.ChainConfigs().GetChain(1) == *built.ChainConfigs().GetChain(1));
    EXPECT_TRUE(*loaded.ChainContents().GetContent(0) == *built.ChainContents().GetContent(0));
    EXPECT_TRUE(loaded.Properties().MacrosSetup() == built.Properties().MacrosSetup());
    // Non-ASCII text survives the load unchanged.
    EXPECT_EQ(loaded.Properties().jednaciSin, "Jednací síň 12");

    // The plug-in states come back as the records they were made from.
    const auto& state = loaded.ChainContents().GetContent(0)->GetEffect(1)->state;
    CVTXAudioRecorderLiteCfg recorder;
    // The state bytes are parsed as a recorder record; a channel count of 4 shows they are the
    // recorder's text and not some other record's.
    ASSERT_EQ(LoadLine(recorder, std::string(state.begin(), state.end())), 0);
    EXPECT_EQ(recorder.currentChannelsNumber, 4);

    const std::string again = dir.File("again.ntJednani");
    // Saving what was loaded gives the golden bytes again, so a load followed by a save loses
    // nothing.
    ASSERT_EQ(loaded.getDictionary()->SaveToFile(again), 0);
    EXPECT_EQ(ReadFileBytes(again), golden);
}

TEST(ProgramCfg, BadSessionMainFiles)
{
    // head opens the root dict and leaves it open; each case appends its fragment, and tail closes
    // the dict and the plist.
    const std::string head = std::string(kPlistHead) + "<dict><key>Program Name</key><string>S1</string>";
    const std::string tail = "</dict></plist>\n";
    // 100000 nested Properties and MacrosSetup dicts, far past kMaxPlistNesting; loading must
    // reject them with status 1.
    std::string deep = head + "<key>Properties</key>";
    for (int i = 0; i < 100000; ++i)
        deep += "<dict><key>MacrosSetup</key>";
    for (int i = 0; i < 100000; ++i)
        deep += "</dict>";
    deep += tail;
    // "plist", the record's "dict" and the innermost "key" are three of the levels.
    std::string justDeepEnough = head + "<key>Properties</key>";
    // kMaxPlistNesting minus 3 dicts plus the three levels named above put the deepest element
    // exactly at the limit; this case must load with status 0.
    for (int i = 0; i < kMaxPlistNesting - 3; ++i)
        justDeepEnough += "<dict><key>MacrosSetup</key>";
    for (int i = 0; i < kMaxPlistNesting - 3; ++i)
        justDeepEnough += "</dict>";
    justDeepEnough += tail;

    struct Case {
        const char* what;
        std::string text;
        // The result LoadFromFile must return: 1 for a rejected file, 0 for an accepted one.
        int status;
    } cases[] = {
        {"missing child dict", head + "<key>Chain Contents</key>" + tail, 1},
        {"child given as a string", head + "<key>Properties</key><string>x</string>" + tail, 1},
        {"child given as an array", head + "<key>Chain Configs</key><array><dict /></array>" + tail, 1},
        {"malformed integer", head + "<key>Program Tempo</key><integer>fast</integer>" + tail, 1},
        {"integer beyond 32 bits", head + "<key>Program Tempo</key><integer>2147483648</integer>" + tail, 1},
        {"malformed real in a parameter",
         head + "<key>Chain Contents</key><dict><key>Chain Content 000</key><dict><key>Effect Module 000</key><dict>"
                "<key>Parameters</key><array><dict><key>Value</key><real>1,5</real></dict></array></dict></dict>"
                "</dict>" +
             tail,
         1},
        {"malformed map key in a colour list",
         head + "<key>Chain Configs</key><dict><key>Chain Config 000</key><dict><key>Channel Colors</key><array>"
                "<dict><key>Alpha</key><real>x</real></dict></array></dict></dict>" +
             tail,
         1},
        {"root is an array", std::string(kPlistHead) + "<array />" + "</plist>\n", 1},
        {"not XML", "not a plist", 1},
        {"truncated", head + "<key>Chain Contents</key><dict><key>Chain Con", 1},
        {"empty file", "", 1},
        {"nested far too deep", deep, 1},
        {"nested deep but within the limit", justDeepEnough, 0},
    };
    // Each case gets its own directory and a fresh program, so nothing loaded by one case reaches
    // the next.
    for (const Case& c : cases) {
        ScratchDir dir;
        const std::string path = dir.File("bad.ntJednani");
        WriteFileBytes(path, c.text);
        CVTXProgramCfg program;
        // Captures what the load writes to stderr; a failure must produce exactly one line naming
        // the file's path.
        StderrCapture err;
        EXPECT_EQ(program.getDictionary()->LoadFromFile(path), c.status) << c.what;
        const std::string said = err.Take();
        // An accepted file is not checked for output.
        if (c.status == 1) {
            EXPECT_EQ(said, "Error when deserializing from the file: " + path) << c.what;
        }
    }
}

TEST(ProgramCfg, OddNumbersAndKindsStayBounded)
{
    // Numbers at the ends of the 32-bit range are single entries; a number
    // beyond it names no child at all. Values of another kind are passed over.
    const std::string text =
        "<dict><key>Program Tempo</key><string>fast</string><key>Chain Contents</key><dict>"
        "<key>Chain Content 2147483647</key><dict><key>Name</key><string>max</string>"
        "<key>Effect Module 2147483647</key><dict /></dict>"
        "<key>Chain Content -2147483648</key><dict><key>Name</key><string>min</string></dict>"
        "<key>Chain Content 99999999999</key><dict><key>Name</key><string>none</string></dict>"
        "</dict><key>Program Locked</key><integer>1</integer></dict>";
    CVTXProgramCfg program;
    // The tempo is set beforehand; the file gives it as a string, which is passed over, so the
    // value must stay 90.
    program.programTempo = 90;
    EXPECT_EQ(LoadLine(program, text), 0);
    EXPECT_EQ(program.programTempo, 90);
    // The file gives Program Locked as an integer rather than true or false; it is skipped, so the
    // flag stays indeterminate.
    EXPECT_TRUE(boost::logic::indeterminate(program.programLocked));
    const auto& contents = program.ChainContents().contents;
    // Only two contents: the number 99999999999 does not fit 32 bits and names no child.
    ASSERT_EQ(contents.size(), 2u);
    EXPECT_EQ(program.ChainContents().GetContent(2147483647)->name, "max");
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit an int, so
    // -2147483648 would not be an int.
    EXPECT_EQ(program.ChainContents().GetContent(-2147483647 - 1)->name, "min");
    // Even an empty dict under "Effect Module 2147483647" creates one module.
    EXPECT_EQ(program.ChainContents().GetContent(2147483647)->effectModules.size(), 1u);
    // The minimum number is written back as it was read.
    EXPECT_NE(Line(program).find("<key>Chain Content -2147483648</key>"), std::string::npos);
}

TEST(ProgramCfg, NewProgramAndDefaults)
{
    CVTXProgramCfg program;
    // A new program already writes its child records and the session length as real 0; scalars
    // that are unset are left out.
    EXPECT_EQ(Line(program), "<dict><key>Chain Configs</key><dict /><key>Chain Contents</key><dict />"
                             "<key>Application Id</key><dict /><key>MIDI Routes</key><dict><key>Control Routes"
                             "</key><dict /><key>Note Routes</key><dict /></dict><key>Properties</key><dict>"
                             "<key>DelkaJednani</key><real>0</real><key>MacrosSetup</key><dict /></dict></dict>");
    program.programName = "old";
    program.ChainConfigs().chains[0].reset(new CVTXChainCfg());
    // The output shows that setDefaults drops the name and the chain set above and fills in the
    // tempo (120), the lock, the data format, the stored-by text and transcription off.
    program.setDefaults();
    EXPECT_EQ(Line(program),
              "<dict><key>Chain Configs</key><dict /><key>Chain Contents</key><dict />"
              "<key>Application Id</key><dict /><key>ID Data Format</key><string>VTX Program Data 1.0</string>"
              "<key>MIDI Routes</key><dict><key>Control Routes</key><dict /><key>Note Routes</key><dict /></dict>"
              "<key>Program Tempo</key><integer>120</integer><key>Program Locked</key><false />"
              "<key>Stored By</key><string>upDeck-100-Win</string><key>Properties</key><dict>"
              "<key>DelkaJednani</key><real>0</real><key>TranscriptionEnabled</key><false />"
              "<key>MacrosSetup</key><dict /></dict></dict>");
}

TEST(ProgramCfg, ResetMergeCopyCompare)
{
    CVTXProgramCfg program;
    BuildSessionProgram(program);
    // Keeps the chain-configs object so the reset below can be shown to keep that same object.
    auto chains = program.chainConfigs;

    // Merging a program that sets only the tempo changes the tempo alone.
    CVTXProgramCfg tempo;
    tempo.programTempo = 90;
    // mergeFrom returns 0 on success; only fields set in the source are taken, so nothing but the
    // tempo changes.
    EXPECT_EQ(program.mergeFrom(&tempo), 0);
    CVTXProgramCfg expected;
    BuildSessionProgram(expected);
    expected.programTempo = 90;
    EXPECT_EQ(Line(program), Line(expected));

    // Self-equality holds; a copy owns its properties and so differs.
    EXPECT_TRUE(program == program);
    CVTXProgramCfg copy;
    // The copy's own properties object, saved before assignment; it must survive the assignment.
    auto copyProperties = copy.properties;
    copy = program;
    EXPECT_EQ(copy.properties, copyProperties);
    EXPECT_EQ(Line(copy), Line(program));
    // Programs compare their properties as objects, so the copy is unequal even though its text is
    // identical.
    EXPECT_FALSE(copy == program);
    // Contents are copied into new objects, not shared.
    EXPECT_NE(copy.ChainContents().GetContent(1), program.ChainContents().GetContent(1));

    // A reset keeps the children with their contents.
    program.resetToUnset();
    EXPECT_EQ(program.chainConfigs, chains);
    EXPECT_EQ(program.ChainConfigs().chains.size(), 2u);
    EXPECT_TRUE(program.programName.empty());
    EXPECT_EQ(program.programTempo, kVTXUnsetLong);
    EXPECT_EQ(program.ChainContents().contents.size(), 3u);
    EXPECT_EQ(program.Properties().sessionName, "S1");

    CVTXChainsCfg other;
    // A record of another type is refused with status 1 by both merge and copy.
    EXPECT_EQ(program.mergeFrom(&other), 1);
    EXPECT_EQ(program.copyFrom(&other), 1);
}

TEST(ProgramBankCfg, BankAndHeader)
{
    CVTXBankInfoCfg info;
    EXPECT_EQ(Line(info), "<dict><key>Application Id</key><dict /></dict>");
    info.bankName = "Bank";
    info.capacity = 128;
    info.locked = true;
    info.ApplicationId().name = "x";
    // setDefaults on the header clears the name, capacity, lock and application name set above, so
    // the text equals the fresh one.
    info.setDefaults();
    EXPECT_EQ(Line(info), "<dict><key>Application Id</key><dict /></dict>");

    CVTXProgramBankCfg bank;
    // Inserted out of order; they are written in key order, with Program 000 before Program 001.
    bank.programs[1].reset(new CVTXProgramCfg());
    bank.programs[0].reset(new CVTXProgramCfg());
    bank.GetProgram(0)->programName = "zero";
    bank.BankInfo().bankName = "Sessions";
    const std::string text = Line(bank);
    // The bank header comes first in the written text.
    EXPECT_EQ(text.find("<dict><key>Bank Info</key><dict><key>Bank Name</key><string>Sessions</string>"), 0u);
    const std::size_t p0 = text.find("<key>Program 000</key><dict><key>Program Name</key><string>zero</string>");
    const std::size_t p1 = text.find("<key>Program 001</key>");
    EXPECT_NE(p0, std::string::npos);
    EXPECT_LT(p0, p1);

    CVTXProgramBankCfg back;
    // Loading the text and writing it again gives the same text.
    EXPECT_EQ(LoadLine(back, text), 0);
    EXPECT_EQ(Line(back), text);

    // Merging a bank with program 2 adds a copy; programs 0 and 1 stay.
    CVTXProgramBankCfg other;
    other.programs[2].reset(new CVTXProgramCfg());
    other.GetProgram(2)->programTempo = 100;
    EXPECT_EQ(bank.mergeFrom(&other), 0);
    ASSERT_EQ(bank.programs.size(), 3u);
    // The merged program is a new object, not the other bank's pointer.
    EXPECT_NE(bank.programs[2], other.programs[2]);
    EXPECT_EQ(bank.GetProgram(2)->programTempo, 100);

    // Programs compare their properties as objects: equal only when shared.
    EXPECT_TRUE(bank == bank);
    CVTXProgramBankCfg empty;
    empty.BankInfo().bankName = "Sessions";
    // The comparison is one-sided: a bank with no programs equals this one, yet this one does not
    // equal it.
    EXPECT_TRUE(empty == bank);
    EXPECT_FALSE(bank == empty);

    bank.setDefaults();
    EXPECT_EQ(bank.programs.size(), 3u);
    // setDefaults keeps all three programs but sets the merged program's tempo back from 100 to
    // 120.
    EXPECT_EQ(bank.GetProgram(2)->programTempo, 120);
    auto header = bank.bankInfo;
    // The reset drops every program yet keeps the same header object.
    bank.resetToUnset();
    EXPECT_TRUE(bank.programs.empty());
    EXPECT_EQ(bank.bankInfo, header);
}
