/*
 * Runs the Hasher program as a separate process and checks its exit codes, its output and the
 * plist record it writes next to an audio file. Each test gets a fresh folder holding x.w64, dated
 * to a summer afternoon under a fixed zone set in TZ. Records are read back through Python's
 * plistlib as JSON, so they can be compared with what sha256sum and date report. The last test
 * uses unshare to put the folder on a read-only mount or a nearly full disk.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FileAge.h"
#include "TempDir.h"
#include "VTXProcessUtils.h"

using namespace Veltrix;

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// Local time with summer time, so that a wrong zone shows in the record.
const char* kZone = "CET-1CEST,M3.5.0,M10.5.0/3";

// The -1 start matches none of the codes the tests expect.
struct HasherRun {
    int code = -1;
    std::string output;  // standard output and error together
};

HasherRun Hasher(const Args& args)
{
    // Running through sh merges stderr into stdout. $0 becomes the Hasher path and $@ the test's
    // arguments, and exec makes the Hasher's own exit code the shell's.
    Args shellArgs = {"-c", "exec \"$0\" \"$@\" 2>&1", KALX_HASHER};
    shellArgs.insert(shellArgs.end(), args.begin(), args.end());
    HasherRun r;
    EXPECT_TRUE(RunAndCapture("sh", shellArgs, 60000, r.output, &r.code));
    return r;
}

// Trailing newlines are dropped, so one-line output such as a date compares directly with a record
// field.
std::string Tool(const std::string& program, const Args& args)
{
    std::string out;
    EXPECT_TRUE(RunAndCapture(program, args, 20000, out));
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// The record as Python's plist reader sees it.
QJsonObject ReadRecord(const std::string& path)
{
    // The snippet loads the plist at argv[1] and prints it as JSON. Empty output parses to an
    // empty object, which then fails the field checks.
    const std::string json = Tool(KALX_PYTHON, {"-c",
                                                "import json, plistlib, sys\n"
                                                "print(json.dumps(plistlib.load(open(sys.argv[1], 'rb'))))",
                                                path});
    return QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
}

// The names are sorted so a whole listing can be compared, which catches a leftover lock or
// temporary file.
std::vector<std::string> Files(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

class HasherProgram : public testing::Test {
protected:
    void SetUp() override
    {
        const char* tz = getenv("TZ");
        m_hadZone = tz != nullptr;
        m_zone = tz ? tz : "";
        if (std::string(KALX_PYTHON).empty())
            GTEST_SKIP() << "python3 is needed to read the records";
        // TZ set here also holds for every child started later, including touch, date and the
        // Hasher. TearDown restores TZ under the same KALX_PYTHON check as the skip above.
        setenv("TZ", kZone, 1);
        Write(audio, "recorded hearing\n");
        // A summer date: the zone's offset is two hours then.
        Tool("touch", {"-d", "2024-07-05 14:07:09", audio});
    }
    void TearDown() override
    {
        if (!std::string(KALX_PYTHON).empty())
            m_hadZone ? setenv("TZ", m_zone.c_str(), 1) : unsetenv("TZ");
    }

    TempDir dir;
    std::string audio = dir.file("x.w64");
    std::string record = dir.file("x.xml");

private:
    bool m_hadZone = false;
    std::string m_zone;
};

}  // namespace

TEST_F(HasherProgram, ExitCodesWithoutOutput)
{
    // Too few arguments give 255. A missing audio file gives 0, with or without information. None
    // of these prints anything or adds a file.
    const struct {
        Args args;
        int code;
    } cases[] = {
        {{}, 255},
        {{audio}, 255},
        {{dir.file("none.w64"), ""}, 0},
        {{dir.file("none.w64"), "", "<dict></dict>"}, 0},
    };
    for (const auto& c : cases) {
        const HasherRun r = Hasher(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.size();
        EXPECT_EQ(r.output, "");
        EXPECT_EQ(Files(dir.path()), Args{"x.w64"});
    }
}

TEST_F(HasherProgram, RecordAgreesWithTheSystemsTools)
{
    const HasherRun r = Hasher({audio, ""});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(Files(dir.path()), (Args{"x.w64", "x.xml"}));

    const QJsonObject rec = ReadRecord(record);
    EXPECT_EQ(rec["File Name"].toString(), "x.w64");
    // sha256sum prints the 64-digit digest and then the file name, so only the first 64 characters
    // are compared.
    EXPECT_EQ(rec["Hash Value"].toString().toStdString(), Tool("sha256sum", {audio}).substr(0, 64));
    EXPECT_EQ(rec["Hash Algorithm Name"].toString(), "SHA-256");
    EXPECT_EQ(rec["File Date"].toString().toStdString(), Tool("date", {"-r", audio, "+%F"}));
    EXPECT_EQ(rec["File Time"].toString().toStdString(), Tool("date", {"-r", audio, "+%T"}));
    // The time given to touch comes back unchanged, so the Hasher reports local time under TZ
    // rather than a time two hours earlier.
    EXPECT_EQ(rec["File Time"].toString(), "14:07:09");
    EXPECT_EQ(rec["Hash Date"].toString().toStdString(), Tool("date", {"+%F"}));
    EXPECT_TRUE(rec["Session Info"].toObject().isEmpty());
}

TEST_F(HasherProgram, RecordingInformationArrivesWholeOrNotAtAll)
{
    const std::string information =
        "<dict><key>Jednaci sin</key><string>Síň \"7\" &amp; 'a b'</string>"
        "<key>Rejstrik</key><string>T</string><key>Male jednani</key><true/></dict>";
    // The third argument is a plist dict. Its entities are decoded, and its strings and booleans
    // land under Session Info.
    ASSERT_EQ(Hasher({audio, "", information}).code, 1);
    QJsonObject session = ReadRecord(record)["Session Info"].toObject();
    EXPECT_EQ(session["Jednaci sin"].toString(), QString::fromUtf8("Síň \"7\" & 'a b'"));
    EXPECT_EQ(session["Rejstrik"].toString(), "T");
    EXPECT_EQ(session["Male jednani"].toBool(), true);

    // Information that does not read as a record: nothing is written, the
    // earlier record stays, and the caller learns why.
    const std::string before = ReadAll(record);
    // An unclosed element, control bytes and plain text each give code 2, the fixed message and a
    // record left byte for byte as it was.
    for (const std::string& bad : {std::string("<dict><key>Rejstrik</key><string>T</dict>"),
                                   std::string("\x01garbage\xff"),
                                   std::string("no plist at all")}) {
        const HasherRun r = Hasher({audio, "", bad});
        EXPECT_EQ(r.code, 2) << bad;
        EXPECT_EQ(r.output,
                  "Hasher: the recording information is not a valid record; no hash record was written\n")
            << bad;
        EXPECT_EQ(ReadAll(record), before) << bad;
        EXPECT_EQ(Files(dir.path()), (Args{"x.w64", "x.xml"})) << bad;
    }
}

TEST_F(HasherProgram, ALockLeftByADeadWriterIsTakenOver)
{
    // A lock aged 180 through SetFileAge stands for a writer that died. The Hasher must take it
    // over in under 2 s and leave no lock behind.
    const std::string lock = record + ".lock";
    Write(lock, "1");
    ASSERT_TRUE(SetFileAge(lock, 180));
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(Hasher({audio, ""}).code, 1);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
    EXPECT_EQ(Files(dir.path()), (Args{"x.w64", "x.xml"}));
}

TEST_F(HasherProgram, TwoHashersOnOneFileLeaveOneValidRecord)
{
    // Big enough that the second finds the first at work.
    fs::resize_file(audio, 64 << 20);
    int codes[2] = {-1, -1};
    // Both runs start together on a 64 MiB file (64 << 20 = 67,108,864 bytes). Both must succeed,
    // and they must leave one record with the right digest.
    std::thread other([&] { codes[1] = Hasher({audio, ""}).code; });
    codes[0] = Hasher({audio, ""}).code;
    other.join();
    EXPECT_EQ(codes[0], 1);
    EXPECT_EQ(codes[1], 1);
    EXPECT_EQ(Files(dir.path()), (Args{"x.w64", "x.xml"}));
    EXPECT_EQ(ReadRecord(record)["Hash Value"].toString().toStdString(), Tool("sha256sum", {audio}).substr(0, 64));
}

TEST_F(HasherProgram, AFailedSaveKeepsTheOldRecord)
{
    int probe = -1;
    std::string ignored;
    // This probes whether unshare can give a private mount namespace with root mapped, by mounting
    // a small tmpfs on /tmp. If it cannot, the test is skipped.
    RunAndCapture(KALX_UNSHARE, {"-rm", "sh", "-c", "mount -t tmpfs -o size=64k none /tmp"}, 10000, ignored, &probe);
    if (std::string(KALX_UNSHARE).empty() || probe != 0)
        GTEST_SKIP() << "no private mounts here";

    const std::string old = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>File Name</key>"
                            "<string>x.w64</string><key>Hash Value</key><string>old</string></dict></plist>\n";
    const struct {
        std::string what, mount;
    } cases[] = {
        {"a read-only folder", "mount --bind \"$D\" \"$D\" && mount -o remount,bind,ro \"$D\""},
        // Room for the lock but for no further file.
        {"a full disk", "mount -t tmpfs -o size=1m,nr_inodes=4 none \"$D\" && cp \"$S\"/* \"$D\"/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir box;
        const std::string stage = box.file("stage"), disk = box.file("disk"), out = box.file("out");
        for (const std::string& d : {stage, disk, out})
            fs::create_directory(d);
        fs::copy_file(audio, stage + "/x.w64");
        Write(stage + "/x.xml", old);
        fs::copy(stage, disk);
        // The script exits with the Hasher's code, which must be 0 here. The listing must show no
        // lock or temporary file, and the copied record must still be the old one.
        const std::string script = c.mount + " && { \"$H\" \"$D/x.w64\" \"\"; rc=$?; ls -A \"$D\" > \"$O/ls\"; "
                                             "cp \"$D/x.xml\" \"$O/kept.xml\"; exit $rc; }";
        std::string output;
        int code = -1;
        RunAndCapture(KALX_UNSHARE,
                      {"-rm", "env", "S=" + stage, "D=" + disk, "O=" + out, std::string("H=") + KALX_HASHER, "sh",
                       "-c", script + " 2>&1"},
                      30000, output, &code);
        EXPECT_EQ(code, 0) << output;
        EXPECT_EQ(ReadAll(out + "/ls"), "x.w64\nx.xml\n");
        EXPECT_EQ(ReadAll(out + "/kept.xml"), old);
    }
}
