// The converter program from outside on DSS files the tests write themselves:
// its command line, its output, the WAV file and the description file.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

#include "DSSConfigs.h"
#include "DictationConversion.h"
#include "DssFixture.h"
#include "TempDir.h"
#include "VTXDictionary.h"

using namespace Veltrix;

namespace {

// Result of one child run. code stays -1 when the program did not start, timed out or ended
// abnormally, so those cases are told apart from any real exit code.
struct sRun {
    std::string out, err;
    int code = -1;
};

// QProcess needs a QCoreApplication, so one is created on first use and never deleted. argc and
// argv are static because the application object keeps using them while it exists.
void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "ValtraneTests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// Starts the program with the inherited environment plus KALX_NONINTERACTIVE=1, writes input to
// its standard input and waits up to 60 seconds. If the program fails to start or times out, the
// returned sRun has empty output and code -1.
sRun Run(const std::string& program, const std::vector<std::string>& args, const std::string& input = {},
         const std::string& workingFolder = {})
{
    EnsureApplication();
    QProcess process;
    QStringList list;
    for (const auto& a : args)
        list << QString::fromStdString(a);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KALX_NONINTERACTIVE", "1");
    process.setProcessEnvironment(env);
    if (!workingFolder.empty())
        process.setWorkingDirectory(QString::fromStdString(workingFolder));
    process.start(QString::fromStdString(program), list);
    sRun run;
    if (!process.waitForStarted(10000))
        return run;
    if (!input.empty())
        process.write(input.data(), qint64(input.size()));
    // The write channel is closed even when there is no input, so a program reading standard input
    // sees end of file instead of waiting.
    process.closeWriteChannel();
    // A child that hangs is killed and reaped before returning, and its partial output is dropped.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    // A crash maps to -1 instead of whatever exitCode happens to report.
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

sRun Valtrane(const std::vector<std::string>& args, const std::string& input = {}, const std::string& folder = {})
{
    return Run(KALX_VALTRANE, args, input, folder);
}

// Only the helper's standard output is returned; its exit code and error output are dropped.
std::string Tool(const char* path, const std::vector<std::string>& args)
{
    return Run(path, args).out;
}

class ValtraneProgram : public ::testing::Test {
protected:
    // Writes a DSS fixture with the given name into the test's temporary folder and returns the
    // path. A write failure is a non-fatal expectation, so the test carries on and fails at a
    // later check.
    std::string Fixture(const std::string& name, bool longPlay = true)
    {
        KalxTest::sDssFixture f;
        f.longPlay = longPlay;
        const std::string path = m_dir.file(name);
        EXPECT_TRUE(KalxTest::WriteDssFixture(path, f));
        return path;
    }
    TempDir m_dir;
};

}  // namespace

// No arguments exits with 255, and a command in the wrong letter case ("Analyze", "CONVERT") exits
// with 1. In every case nothing reaches standard output.
TEST_F(ValtraneProgram, WrongStartsEndQuietly)
{
    struct Case {
        std::vector<std::string> args;
        int code;
    };
    const std::string dss = Fixture("s.dss");
    for (const Case& c : std::vector<Case>{{{}, 255}, {{"Analyze", dss}, 1}, {{"CONVERT", dss, "x.wav"}, 1}}) {
        const sRun run = Valtrane(c.args);
        EXPECT_EQ(run.code, c.code);
        EXPECT_EQ(run.out, "");
    }
}

// Both codecs of the format: the description, the protocol, the WAV file
// (checked with sox and ffprobe) and the description file (Python's plist reader).
TEST_F(ValtraneProgram, AnalyzesAndConvertsBothCodecs)
{
    struct Case {
        bool longPlay;
        int rate;
    };
    // Long play yields 8000 Hz and standard play 11025 Hz, the rates at which the fixture writer
    // encodes.
    for (const Case& c : std::vector<Case>{{true, 8000}, {false, 11025}}) {
        SCOPED_TRACE(c.rate);
        const std::string dss = Fixture("s.dss", c.longPlay);
        // An empty tool path means the tool was not found, and the checks that use it are skipped.
        if (*KALX_FFPROBE) {
            const std::string probe = Tool(KALX_FFPROBE, {"-v", "error", "-show_entries", "stream=codec_name", "-of",
                                                          "csv=p=0", dss});
            EXPECT_EQ(probe, c.longPlay ? "g723_1\n" : "dss_sp\n");
        }
        const sRun analyze = Valtrane({"analyze", dss});
        EXPECT_EQ(analyze.code, 0);
        ASSERT_FALSE(analyze.out.empty());
        // The description is printed without a trailing newline.
        EXPECT_NE(analyze.out.back(), '\n');
        CVTXDSSFileDescConfig d;
        d.setDefaults();
        // The analyze output parses as a dictionary, and 0 means the load succeeded. On failure
        // the raw text is shown.
        ASSERT_EQ(d.getDictionary()->LoadFromString(analyze.out), 0) << analyze.out;
        EXPECT_EQ(d.fileName, "s.dss");
        EXPECT_EQ(d.numChannels, 1);
        EXPECT_EQ(d.sampleRate, c.rate);
        EXPECT_EQ(d.bitsPerSample, 16);
        // The fixture holds 2 seconds of audio made of whole frames, hence 100 ms of slack.
        EXPECT_NEAR(d.duration, 2000, 100);
        EXPECT_EQ(d.authorID, "JNOVAK");
        // The fixture's header times "240506093000" and "240506093002" come back as formatted date
        // and time.
        EXPECT_EQ(d.recStartedDateTime, "2024-05-06 09:30:00");
        EXPECT_EQ(d.recFinishedDateTime, "2024-05-06 09:30:02");
        EXPECT_EQ(d.licenseID, "Unknown");

        const std::string wav = m_dir.file("o/s.wav");
        // The target folder is created here. A later test converts into a folder that is missing.
        std::filesystem::create_directories(m_dir.file("o"));
        const sRun convert = Valtrane({"convert", dss, wav});
        EXPECT_EQ(convert.code, 0) << convert.err;
        std::vector<int> progress;
        std::istringstream lines(convert.out);
        std::vector<std::string> all;
        // The expected protocol is "Begin" first, "End" last and "Progress: N" lines in between.
        // The number starts at offset 10, right after the ten-character prefix.
        for (std::string line; std::getline(lines, line);) {
            all.push_back(line);
            if (line.rfind("Progress: ", 0) == 0)
                progress.push_back(std::stoi(line.substr(10)));
        }
        ASSERT_GE(all.size(), 3u);
        EXPECT_EQ(all.front(), "Begin");
        EXPECT_EQ(all.back(), "End");
        ASSERT_FALSE(progress.empty());
        // Each value is new and higher than the one before.
        EXPECT_EQ(std::adjacent_find(progress.begin(), progress.end(), std::greater_equal<int>()), progress.end());
        EXPECT_EQ(progress.back(), 100);

        if (*KALX_SOXI) {
            EXPECT_EQ(Tool(KALX_SOXI, {"-c", wav}), "1\n");
            EXPECT_EQ(Tool(KALX_SOXI, {"-b", wav}), "16\n");
            EXPECT_EQ(Tool(KALX_SOXI, {"-r", wav}), std::to_string(c.rate) + "\n");
            // soxi -D prints seconds while the duration is in milliseconds, so 2000 is compared as
            // 2.0 with 10 ms of slack.
            EXPECT_NEAR(std::stod(Tool(KALX_SOXI, {"-D", wav})), d.duration / 1000.0, 0.01);
        }
        // The description file lands beside the WAV as s.ntSingleFile and is read as a property
        // list. The script prints the file list, channel list, marker count, session name, author,
        // date|time and the last property on one line, and that property must equal the fixture's
        // comment.
        if (*KALX_PYTHON) {
            const std::string script =
                "import plistlib,sys\n"
                "d=plistlib.load(open(sys.argv[1],'rb'))\n"
                "p=d['Session Properties']\n"
                "print(d['Files'],d['Files Channels'],len(d['Markers']),p['SessionName'],p['Author'],"
                "p['Date']+'|'+p['Time'],p['Upresneni'])\n";
            const std::string printed = Tool(KALX_PYTHON, {"-c", script, m_dir.file("o/s.ntSingleFile")});
            // "Date" and "Time" are the creation time of the description, split at its blank.
            std::string created = d.createdDateTime;
            ASSERT_EQ(created.size(), 19u) << created;
            // Offset 10 is the blank in a 19-character time, so "2024-05-06 09:30:00" becomes
            // "2024-05-06|09:30:00". That matches Python's Date + '|' + Time.
            created[10] = '|';
            EXPECT_EQ(printed, "['s.wav'] [1] 0 s JNOVAK " + created + " Usneseni\n");
        }
    }
}

TEST_F(ValtraneProgram, RefusesWhatItCannotDecode)
{
    // Three files that fail in different ways: a truncated WAV header, a "ds2" header, and a "dss"
    // header with only 100 bytes behind it. A path that does not exist is added in the loop.
    std::ofstream(m_dir.file("s.wav")) << "RIFF\x24\0\0\0WAVEfmt ";
    std::ofstream(m_dir.file("s.ds2")) << std::string("\x03" "ds2", 4) << std::string(2000, '\0');
    std::ofstream(m_dir.file("short.dss")) << std::string("\x02" "dss", 4) << std::string(100, '\0');
    for (const char* name : {"s.wav", "s.ds2", "short.dss", "missing.dss"}) {
        SCOPED_TRACE(name);
        const sRun analyze = Valtrane({"analyze", m_dir.file(name)});
        // Analyze reports an unsupported format on standard output but still exits with 0; only
        // convert signals the failure through its exit code.
        EXPECT_EQ(analyze.code, 0);
        EXPECT_EQ(analyze.out, "Unsupported file format.");
        const sRun convert = Valtrane({"convert", m_dir.file(name), m_dir.file("x.wav")});
        EXPECT_EQ(convert.code, 1);
        EXPECT_EQ(convert.out, "ERROR! Open source file\n");
        // A failed conversion must not leave a target file behind.
        EXPECT_FALSE(std::filesystem::exists(m_dir.file("x.wav")));
    }
    // A target folder that is missing: the earlier WAV file stays and nothing is left behind.
    const sRun lost = Valtrane({"convert", Fixture("s.dss"), m_dir.file("no/such/x.wav")});
    EXPECT_EQ(lost.code, 1);
    // Only the last 24 characters are compared, the length of "ERROR! Code: -2147467259", because
    // other protocol lines may come before them.
    EXPECT_EQ(lost.out.substr(lost.out.size() - 24), "ERROR! Code: -2147467259");
}

// Files whose header passes but whose audio cannot be had, through the
// decoding layer in-process: a codec the decoders do not know is refused as
// the file opens; a file without audio blocks is described but never
// reported converted, and leaves nothing behind.
TEST_F(ValtraneProgram, HeaderWithoutDecodableAudio)
{
    const std::string good = Fixture("good.dss");
    std::ifstream in(good, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 1024u);
    std::string unknownCodec = bytes;
    // WriteDssFixture stores 2 or 0 at offset 0x2a4 for the two codecs, and 5 is neither of them.
    unknownCodec[0x2a4] = 5;
    struct Case {
        std::string name, content;
        bool described;
        std::string output;
    };
    const std::vector<Case> cases = {
        {"codec.dss", unknownCodec, false, "ERROR! Open source file\n"},
        {"empty.dss", bytes.substr(0, 1024), true, "Begin\nFileError\nERROR! Code: -2147467259"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh output folder, so is_empty sees only this case's leftovers.
        const TempDir out;
        const std::string source = m_dir.file(c.name);
        std::ofstream(source, std::ios::binary) << c.content;
        const std::string text = DescribeDictation(source);
        if (c.described) {
            CVTXDSSFileDescConfig d;
            d.setDefaults();
            ASSERT_EQ(d.getDictionary()->LoadFromString(text), 0) << text;
            EXPECT_EQ(d.duration, 0);
        } else {
            EXPECT_EQ(text, "Unsupported file format.");
        }
        std::ostringstream protocol;
        // The conversion runs in-process and writes its protocol into a stream instead of standard
        // output. It must fail for both files.
        EXPECT_FALSE(ConvertDictation(source, out.file("x.wav"), "", true, protocol));
        EXPECT_EQ(protocol.str(), c.output);
        EXPECT_TRUE(std::filesystem::is_empty(out.path()));
    }
}

// A lone file argument converts it in its own folder and reports the result on standard error. The
// upper-case NOTE.DSS exits with 255 and a failure message.
TEST_F(ValtraneProgram, SingleFileModeConvertsBesideTheFile)
{
    Fixture("note.dss");
    Fixture("a.b.dss");
    Fixture("NOTE.DSS");
    // The program runs inside the fixture folder, so the relative name resolves there and the
    // success message shows the target as "./note.wav".
    const sRun upper = Valtrane({"NOTE.DSS"}, {}, m_dir.path());
    EXPECT_EQ(upper.code, 255);
    EXPECT_NE(upper.err.find("DSS/DS2 Conversion Failed: Could not convert NOTE.DSS.\n"), std::string::npos)
        << upper.err;
    const sRun note = Valtrane({"note.dss"}, {}, m_dir.path());
    EXPECT_EQ(note.code, 0) << note.err;
    EXPECT_NE(note.err.find("DSS/DS2 Conversion Succeeded: Successfully converted note.dss to ./note.wav."),
              std::string::npos)
        << note.err;
    // More than 44 bytes means the WAV holds audio beyond a bare header.
    EXPECT_GT(std::filesystem::file_size(m_dir.file("note.wav")), 44u);
    EXPECT_TRUE(std::filesystem::exists(m_dir.file("note.ntSingleFile")));
    // For a name with an extra dot, only the last extension is replaced, giving a.b.wav.
    EXPECT_EQ(Valtrane({m_dir.file("a.b.dss")}).code, 0);
    EXPECT_TRUE(std::filesystem::exists(m_dir.file("a.b.wav")));
}

// The password is read from standard input and never appears among the arguments.
TEST_F(ValtraneProgram, PasswordFromStandardInputStaysOutOfTheProcessList)
{
    // The process is started directly rather than through Run, so its command line can be read
    // while it waits for the password.
    EnsureApplication();
    const std::string dss = Fixture("s.dss");
    QProcess process;
    process.start(KALX_VALTRANE, {"convert", QString::fromStdString(dss), QString::fromStdString(m_dir.file("s.wav")),
                                  "passwordFromStdin", "noDescFile"});
    ASSERT_TRUE(process.waitForStarted(10000));
    // On Linux, /proc/<pid>/cmdline lists the arguments separated by NUL bytes. The flag must be
    // there and the password text must not.
    std::ifstream cmdline("/proc/" + std::to_string(process.processId()) + "/cmdline");
    const std::string arguments((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    EXPECT_NE(arguments.find("passwordFromStdin"), std::string::npos);
    EXPECT_EQ(arguments.find("Tajne"), std::string::npos);
    // The password is written only after the command line has been checked.
    process.write("Tajne heslo\n");
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(std::filesystem::exists(m_dir.file("s.wav")));
    // With "noDescFile" given, only the WAV file is written.
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("s.ntSingleFile")));
}

// The single-file mode's box on a virtual X display, closed as a person would.
TEST_F(ValtraneProgram, SingleFileBoxUnderX)
{
    // The test is skipped when either tool path is empty.
    if (!*KALX_XVFB_RUN || !*KALX_WINDOW_DRIVER)
        GTEST_SKIP() << "xvfb-run or the X window driver is missing";
    const std::string dss = Fixture("note.dss");
    EnsureApplication();
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without KALX_NONINTERACTIVE the program shows its box, and xcb selects the X platform
    // plugin.
    env.remove("KALX_NONINTERACTIVE");
    env.insert("QT_QPA_PLATFORM", "xcb");
    // The system's D-Bus library keeps a buffer to the end; a sanitized build would call that a leak.
    const std::string suppressions = m_dir.file("lsan.supp");
    std::ofstream(suppressions) << "leak:libdbus-1.so\nleak:libfontconfig\n";
    env.insert("LSAN_OPTIONS", QString::fromStdString("suppressions=" + suppressions));
    process.setProcessEnvironment(env);
    // With -a, xvfb-run picks a free display number. The window driver gets an empty argument and
    // "300", followed by the program and the DSS file.
    process.start(KALX_XVFB_RUN, {"-a", "-s", "-screen 0 1024x768x24", KALX_WINDOW_DRIVER, "", "300", KALX_VALTRANE,
                                  QString::fromStdString(dss)});
    ASSERT_TRUE(process.waitForFinished(90000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // The driver's output must contain "size ".
    EXPECT_NE(process.readAllStandardOutput().toStdString().find("size "), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(m_dir.file("note.wav")));
}
