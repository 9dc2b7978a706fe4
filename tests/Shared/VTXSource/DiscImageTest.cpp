/*
 * Tests ISO image creation and burning, which run xorriso, and checks the images with isoinfo.
 * Helpers read root names and the volume id back from isoinfo's output. RecordingRunner installs a
 * global disc-tool hook that records each argument list and time limit before running the real
 * tool. MachineSettings points the machine registry store at a temporary ini file. Both undo their
 * global change on destruction. Tests that need the tools skip when xorriso or the isoinfo path is
 * missing; the timeout and cdrom-list tests run regardless.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QTextCodec>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "VTXDiscImage.h"
#include "VTXPlatformRegistry.h"
#include "VTXProcessUtils.h"

using namespace Veltrix;

namespace {

namespace fs = std::filesystem;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// An empty KALX_ISOINFO counts as no isoinfo.
bool HaveTools() { return fs::exists("/usr/bin/xorriso") && std::string(KALX_ISOINFO) != ""; }

// Runs with a 10 s limit. A failed run is recorded as a test failure, and whatever output was
// captured is still returned.
std::string Isoinfo(const std::vector<std::string>& args)
{
    std::string out;
    EXPECT_TRUE(RunAndCapture(KALX_ISOINFO, args, 10000, out));
    return out;
}

// The names at the root of the image's Joliet tree (or its Rock Ridge names),
// read by isoinfo.
QStringList RootNames(const std::string& image, bool joliet = true)
{
    // isoinfo has no UTF-8 output for Joliet; Latin-2 holds every Czech letter.
    const std::string raw = joliet ? Isoinfo({"-J", "-j", "iso8859-2", "-l", "-i", image})
                                   : Isoinfo({"-R", "-l", "-i", image});
    // Joliet output is decoded as Latin-2 to match the -j iso8859-2 request. Rock Ridge output is
    // read as UTF-8 by fromStdString.
    const QString text = joliet ? QTextCodec::codecForName("ISO-8859-2")->toUnicode(raw.data(), int(raw.size()))
                                : QString::fromStdString(raw);
    QStringList names;
    for (const QString& line : text.split('\n')) {
        // Lines without "]  " are skipped; the name follows it. One trailing space is dropped, "."
        // and ".." are discarded, and the sort makes the comparison order-free.
        const int bracket = line.indexOf("]  ");
        if (bracket < 0)
            continue;
        QString name = line.mid(bracket + 3);
        if (name.endsWith(' '))
            name.chop(1);
        if (name != "." && name != "..")
            names << name;
    }
    names.sort();
    return names;
}

std::string VolumeId(const std::string& image)
{
    const std::string out = Isoinfo({"-d", "-i", image});
    const std::string key = "Volume id: ";
    const std::size_t at = out.find(key);
    return at == std::string::npos ? "<none>" : out.substr(at + key.size(), out.find('\n', at) - at - key.size());
}

// Binary mode keeps the bytes as given, and the temporary stream closes the file at the end of the
// statement.
void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The real run, with every call recorded.
struct RecordingRunner {
    std::vector<std::vector<std::string>> calls;
    std::vector<int> limits;
    RecordingRunner()
    {
        // The lambda captures this, so the runner must stay in place while installed. The
        // destructor clears the hook with nullptr.
        SetDiscToolRunner([this](const std::vector<std::string>& argv, int timeoutMs) {
            calls.push_back(argv);
            limits.push_back(timeoutMs);
            return RunDiscTool(argv, timeoutMs);
        });
    }
    ~RecordingRunner() { SetDiscToolRunner(nullptr); }
};

// Machine settings of the test, with pseudo-drives for burning into files.
struct MachineSettings {
    TempDir dir;
    explicit MachineSettings(const std::string& values)
    {
        // Writes a single section holding the given values and makes it the machine store. The
        // destructor detaches it by passing an empty path.
        std::ofstream(dir.file("machine.ini")) << "[Software\\Veltrona\\Notavi KALX]\n" << values;
        Platform::SetRegistryStoreFile(Platform::RegistryStore::Machine, dir.file("machine.ini"));
    }
    ~MachineSettings() { Platform::SetRegistryStoreFile(Platform::RegistryStore::Machine, ""); }
};

}  // namespace

TEST(DiscImage, NamesAShellWouldReadStayNamesAtTheRoot)
{
    if (!HaveTools())
        GTEST_SKIP() << "xorriso or isoinfo missing";
    TempDir dir;
    const std::string src = dir.file("src");
    fs::create_directory(src);
    // The names hold quotes, $(...), a leading dash, "=", a back-slash and Czech letters. Each
    // must arrive unchanged, and no shell may run: file p must be absent both in the scratch
    // folder and in the working directory.
    const QStringList names = {"a b.mp3", "say \"hi\".mp3", "$(touch p)", "-leading.mp3", "x=y.mp3",
                               "Žluťoučký kůň.mp3", "back\\slash.mp3"};
    QStringList files;
    for (const QString& n : names) {
        Write(src + "/" + n.toStdString(), n.toStdString());
        files << Q(src) + "/" + n;
    }
    const std::string image = dir.file("Case 12-burniso.iso");
    Write(image, "an older image");  // replaced

    QStringList errors;
    ASSERT_TRUE(CreateIsoImage(files, Q(image), "Case 12", errors)) << errors.join('\n').toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    QStringList expected = names;
    expected.sort();
    EXPECT_EQ(RootNames(image, false), expected) << RootNames(image, false).join('|').toStdString();
    // Joliet has no back-slash in names.
    expected.replaceInStrings("\\", "_");
    EXPECT_EQ(RootNames(image), expected) << RootNames(image).join('|').toStdString();
    EXPECT_EQ(VolumeId(image), "Case 12");
    EXPECT_FALSE(fs::exists(dir.file("p")));
    EXPECT_FALSE(fs::exists("p"));
}

TEST(DiscImage, VolumeNameIsCutToThirtyTwoBytesAtACharacterBoundary)
{
    if (!HaveTools())
        GTEST_SKIP() << "xorriso or isoinfo missing";
    TempDir dir;
    Write(dir.file("a.mp3"), "a");
    const struct {
        std::string title, volume;
    } cases[] = {
        {"Síň 7 Žluťoučký kůň úpěl ďáb", "Síň 7 Žluťoučký kůň úp"},  // 40 bytes; "ě" would cross byte 32
        {"0123456789012345678901234567890123456789", "01234567890123456789012345678901"},
        {"$(touch p) \"quoted\"", "$(touch p) \"quoted\""},
    };
    for (const auto& c : cases) {
        QStringList errors;
        const std::string image = dir.file("t.iso");
        ASSERT_TRUE(CreateIsoImage(QStringList{Q(dir.file("a.mp3"))}, Q(image), Q(c.title), errors))
            << errors.join('\n').toStdString();
        EXPECT_EQ(VolumeId(image), c.volume);
    }
    // Without a title the volume is named by the time of the run.
    QStringList errors;
    ASSERT_TRUE(CreateIsoImage(QStringList{Q(dir.file("a.mp3"))}, Q(dir.file("t.iso")), "", errors));
    // The generated name is 8 digits, a dash, 6 digits, a dot and 4 digits.
    EXPECT_TRUE(QRegularExpression("^\\d{8}-\\d{6}\\.\\d{4}$").match(Q(VolumeId(dir.file("t.iso")))).hasMatch())
        << VolumeId(dir.file("t.iso"));
}

TEST(DiscImage, FailuresAreReportedAndLeaveNoImage)
{
    if (!HaveTools())
        GTEST_SKIP() << "xorriso or isoinfo missing";
    TempDir dir;
    Write(dir.file("a.mp3"), "a");
    RecordingRunner runner;

    QStringList errors;
    // An empty list fails with a fixed message before any tool runs.
    EXPECT_FALSE(CreateIsoImage({}, Q(dir.file("x.iso")), "T", errors));
    EXPECT_EQ(errors, QStringList{"No files to be added to ISO found"});
    EXPECT_TRUE(runner.calls.empty());

    // A folder with a file in it cannot be removed to make room, even by root.
    const std::string blocked = dir.file("blocked.iso");
    fs::create_directory(blocked);
    Write(blocked + "/inside", "x");
    errors.clear();
    EXPECT_FALSE(CreateIsoImage(QStringList{Q(dir.file("a.mp3"))}, Q(blocked), "T", errors));
    // The error is split across three entries, with the path in the middle, and no tool runs.
    EXPECT_EQ(errors, (QStringList{"Can not unmount or erase existing ISO file: ", Q(blocked), ""}));
    EXPECT_TRUE(runner.calls.empty());

    errors.clear();
    EXPECT_FALSE(CreateIsoImage(QStringList{Q(dir.file("a.mp3")), Q(dir.file("missing.mp3"))}, Q(dir.file("x.iso")), "T", errors));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("missing.mp3")) << errors[0].toStdString();
    EXPECT_FALSE(fs::exists(dir.file("x.iso")));
    // A missing input lets xorriso run once, reports the missing file by name, and leaves no image
    // behind.
    ASSERT_EQ(runner.calls.size(), 1u);
    EXPECT_EQ(runner.calls[0][0], "/usr/bin/xorriso");
}

TEST(DiscImage, ABuildOverItsTimeIsStopped)
{
    TempDir dir;
    Write(dir.file("a.mp3"), "a");
    fs::resize_file(dir.file("a.mp3"), 50'000'000);  // sparse: a longer limit, no disk space
    int limit = 0;
    // The hook ignores the real command and runs sleep 30 with a 300 ms limit, so the build must
    // fail quickly. The expected limit for this 50 MB input is 125000 ms.
    SetDiscToolRunner([&](const std::vector<std::string>&, int timeoutMs) {
        limit = timeoutMs;
        return RunDiscTool({"sleep", "30"}, 300);
    });
    QStringList errors;
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(CreateIsoImage(QStringList{Q(dir.file("a.mp3"))}, Q(dir.file("x.iso")), "T", errors));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
    // The default runner is restored before the checks below.
    SetDiscToolRunner(nullptr);
    EXPECT_EQ(errors, QStringList{"Powershell script failed! Seconds passed: 0"});
    EXPECT_EQ(limit, 120000 + 5000);
}

TEST(DiscImage, BurnsOnlyToListedDrives)
{
    if (!HaveTools())
        GTEST_SKIP() << "xorriso or isoinfo missing";
    TempDir dir;
    const std::string disc = dir.file("disc");
    const std::string other = dir.file("other");
    // Entries are separated by semicolons, and the space before the second entry is trimmed.
    // /dev/sda is not among the last two drives listed, and burning to it is refused below.
    MachineSettings settings("ExtraBurnDrives=\"stdio:" + disc + "; stdio:" + dir.file("second") + ";/dev/sda\"\n");
    EXPECT_EQ(GetOpticalDrives().mid(GetOpticalDrives().size() - 2),
              QStringList({Q("stdio:" + disc), Q("stdio:" + dir.file("second"))}));

    Write(dir.file("a.mp3"), std::string(100000, 'a'));
    const std::string image = dir.file("x.iso");
    QStringList errors;
    ASSERT_TRUE(CreateIsoImage(QStringList{Q(dir.file("a.mp3"))}, Q(image), "T", errors));

    RecordingRunner runner;
    // A stdio: drive writes into a plain file, so cmp can compare the image's bytes with the start
    // of that file. A burn runs one tool call with a one-hour limit.
    EXPECT_TRUE(BurnIsoImage(Q(image), Q("stdio:" + disc)));
    ASSERT_EQ(runner.calls.size(), 1u);
    EXPECT_EQ(runner.limits[0], 60 * 60 * 1000);
    std::string out;
    int code = -1;
    ASSERT_TRUE(RunAndCapture("cmp", {"-n", std::to_string(fs::file_size(image)), image, disc}, 5000, out, &code));
    EXPECT_EQ(code, 0) << out;

    // Each of these must fail without any tool run, so the call count stays at 1. A drive is
    // accepted only on an exact match with a listed entry, so a prefix is refused.
    const struct {
        std::string what, image, drive;
    } refused[] = {
        {"an unlisted drive", image, "stdio:" + other},
        {"a listed drive's text cut short", image, "stdio:" + disc.substr(0, disc.size() - 1)},
        {"a device outside the list", image, "/dev/sda"},
        {"a drive letter", image, "E:\\"},
        {"no drive", image, ""},
        {"a missing image", dir.file("none.iso"), "stdio:" + disc},
        {"a folder for an image", dir.path(), "stdio:" + disc},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(BurnIsoImage(Q(c.image), Q(c.drive))) << c.what;
    }
    EXPECT_EQ(runner.calls.size(), 1u);
    EXPECT_FALSE(fs::exists(other));
}

TEST(DiscImage, DrivesFromTheKernelsCdromList)
{
    const QString sample =
        "CD-ROM information, Id: cdrom.c 3.20 2003/12/17\n"
        "\n"
        "drive name:\t\tsr1\tsr0\n"
        "drive speed:\t\t24\t48\n"
        "drive # of slots:\t1\t1\n"
        "Can close tray:\t\t1\t1\n";
    // Names come from the "drive name:" line, split on tabs and prefixed with /dev/. They are
    // ordered by number, so sr2 comes before sr10. Names that are not plain, such as "../x", are
    // dropped, and input without names gives an empty list.
    EXPECT_EQ(ParseCdromInfo(sample), (QStringList{"/dev/sr0", "/dev/sr1"}));
    EXPECT_EQ(ParseCdromInfo("drive name:\t\tsr10\tsr2\tsr0\n"), (QStringList{"/dev/sr0", "/dev/sr2", "/dev/sr10"}));
    EXPECT_EQ(ParseCdromInfo("drive name:\t\t../x\tsr0\n"), QStringList{"/dev/sr0"});
    EXPECT_TRUE(ParseCdromInfo("").isEmpty());
    EXPECT_TRUE(ParseCdromInfo("CD-ROM information, Id: cdrom.c 3.20 2003/12/17\n\ndrive name:\n").isEmpty());
}

TEST(DiscImage, TemporaryImageInANewFolder)
{
    if (!HaveTools())
        GTEST_SKIP() << "xorriso or isoinfo missing";
    TempDir dir;
    const char* oldTmp = getenv("TMPDIR");
    const std::string kept = oldTmp ? oldTmp : "";
    // TMPDIR points at the scratch folder. Restore resets or unsets it at scope exit, even after
    // an early ASSERT return.
    setenv("TMPDIR", dir.path().c_str(), 1);
    struct Restore {
        bool had;
        std::string value;
        ~Restore() { had ? setenv("TMPDIR", value.c_str(), 1) : unsetenv("TMPDIR"); }
    } restore{oldTmp != nullptr, kept};
    Write(dir.file("a.mp3"), "a");

    EXPECT_FALSE(CreateTempIsoImage({}));
    EXPECT_FALSE(CreateTempIsoImage(QStringList{Q(dir.file("missing.mp3"))}));
    ASSERT_TRUE(CreateTempIsoImage(QStringList{Q(dir.file("a.mp3"))}));

    std::vector<fs::path> folders;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.is_directory())
            folders.push_back(e.path());
    ASSERT_EQ(folders.size(), 1u);  // the failed build left nothing behind
    // The folder name must begin with the fixed prefix checked here.
    EXPECT_EQ(folders[0].filename().string().rfind("NotaviKALX-burn-", 0), 0u);
    std::vector<fs::path> images;
    for (const auto& e : fs::directory_iterator(folders[0]))
        images.push_back(e.path());
    ASSERT_EQ(images.size(), 1u);
    // The image is named with ten digits followed by "-temp-burn.iso", and its root holds just the
    // one input file.
    EXPECT_TRUE(QRegularExpression("^\\d{10}-temp-burn\\.iso$").match(Q(images[0].filename().string())).hasMatch());
    EXPECT_EQ(RootNames(images[0].string()), QStringList{"a.mp3"});
}
