// The converter's operations in-process on a decoding layer of the test's
// own: the conversion protocol, the descriptions and the command line words.

#include <gtest/gtest.h>

#include <QFile>

#include <fstream>
#include <sstream>

#include "DSSConfigs.h"
#include "DictationConversion.h"
#include "DictationDecoder.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "StderrCapture.h"
#include "TempDir.h"
#include "VTXCourtCfg.h"
#include "VTXDictionary.h"
#include "VTXProcessUtils.h"

using namespace Veltrix;

namespace {

// What the fake layer does with the next file; the last conversion's inputs.
struct sScript {
    // When set, the factory returns no decoder, as if there were no decoding layer.
    bool noDecoder = false;
    // When set, Open returns null, as for a source file that cannot be opened.
    bool openFails = false;
    // Returned by Vendor; DescribeDictation refuses the file or names the licence from it.
    DictationVendor vendor = kVendorUnknown;
    // true ends the conversion with End, false with FileError(fileError).
    bool end = true;
    std::int32_t fileError = 0;
    // Whether Convert creates the target file; an End without that file does not count as success.
    bool writeWav = true;
    std::vector<double> marks;
    VTXLong channels = 1;
    // Given as "date time"; the description splits it at the space into date "2024-05-06" and time
    // "09:30:00".
    std::string created = "2024-05-06 09:30:00";
    // Filled by Convert with what the converter passed, so tests can check the words taken from
    // the command line.
    std::string target = "(none)";
    std::string password = "(none)";
};
// Shared by the factory, the decoder and the file objects, which the converter creates itself;
// SetUp and each case loop reset it.
sScript g_script;

class CFakeFile : public IVTXDictationFile {
public:
    DictationVendor Vendor() override { return g_script.vendor; }
    // Fixed values except channels, creation time and marks, which the script sets; duration 2000
    // is what the parsed descriptions are checked against.
    void Describe(CVTXDSSFileDescConfig& d) override
    {
        d.fileName = "s.dss";
        d.duration = 2000;
        d.numChannels = g_script.channels;
        d.sampleRate = 8000;
        d.bitsPerSample = 16;
        d.authorID = "JNOVAK";
        d.createdDateTime = g_script.created;
        d.notes = "Usneseni";
        d.marksTimeSeconds = g_script.marks;
    }
    void Convert(const std::string& target, const std::string& password, IVTXConversionSink& sink) override
    {
        g_script.target = target;
        g_script.password = password;
        // The call order is Begin, three progress values, then End or FileError, and the protocol
        // lines printed by the converter follow that order.
        sink.Begin();
        for (std::uint32_t p : {10u, 60u, 140u})
            sink.Progress(p);
        // Written before the result call, so the file exists when End arrives.
        if (g_script.writeWav)
            std::ofstream(target) << "RIFF";
        if (g_script.end)
            sink.End();
        else
            sink.FileError(g_script.fileError);
    }
};

class CFakeDecoder : public IVTXDictationDecoder {
public:
    std::unique_ptr<IVTXDictationFile> Open(const std::string&) override
    {
        // Each Open yields a fresh file object; the path is ignored.
        return g_script.openFails ? nullptr : std::unique_ptr<IVTXDictationFile>(new CFakeFile());
    }
};

class FakeLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_script = sScript();
        // Installed for each test and removed in TearDown, so no later test runs on the fake.
        SetDictationDecoderFactory([]() {
            return g_script.noDecoder ? nullptr : std::unique_ptr<IVTXDictationDecoder>(new CFakeDecoder());
        });
    }
    void TearDown() override { SetDictationDecoderFactory(nullptr); }

    void ReadDescription(const std::string& target, CVTXExportedSessionDesc& description)
    {
        // A return of 0 means the description file was found and parsed.
        EXPECT_EQ(description.getDictionary()->LoadFromFile(DescriptionPathFor(target)), 0);
    }

    TempDir m_dir;
};

}  // namespace

TEST_F(FakeLayer, ConversionProtocolAndResult)
{
    struct Case {
        const char* what;
        bool noDecoder, openFails, end;
        std::int32_t fileError;
        bool writeWav;
        std::string output;
        bool result;
        std::string error;
    };
    // Each progress value gets its own line, passed through unchanged, including 140.
    const std::string lines = "Begin\nProgress: 10\nProgress: 60\nProgress: 140\n";
    // A wrong password and a foreign vendor give fixed messages, and other codes give "Code: n". A
    // FileError carrying 0 and an End with no written file both report the same fixed code, while
    // open and layer failures print only the failing step and leave LastConversionError empty.
    const std::vector<Case> cases = {
        {"success", false, false, true, 0, true, lines + "End\n", true, ""},
        {"wrong password", false, false, false, kDictationWrongPassword, true,
         lines + "FileError\nERROR! Wrong Password", false, "Wrong Password"},
        {"other vendor", false, false, false, kDictationForeignVendor, true,
         lines + "FileError\nERROR! Not an Olympus file", false, "Not an Olympus file"},
        {"other code", false, false, false, -5, true, lines + "FileError\nERROR! Code: -5", false, "Code: -5"},
        // A file error that reports no failure is no success either.
        {"file error 0", false, false, false, 0, true, lines + "FileError\nERROR! Code: -2147467259", false,
         "Code: -2147467259"},
        {"end without a file", false, false, true, 0, false, lines + "End\nERROR! Code: -2147467259", false,
         "Code: -2147467259"},
        {"cannot open", false, true, true, 0, true, "ERROR! Open source file\n", false, ""},
        {"no layer", true, false, true, 0, true, "ERROR! Initialize\n", false, ""},
    };
    // Reset for each case, so settings from one case do not carry into the next.
    for (const Case& c : cases) {
        g_script = sScript();
        g_script.noDecoder = c.noDecoder;
        g_script.openFails = c.openFails;
        g_script.end = c.end;
        g_script.fileError = c.fileError;
        g_script.writeWav = c.writeWav;
        const std::string target = m_dir.file(std::string(c.what) + ".wav");
        std::ostringstream out;
        EXPECT_EQ(ConvertDictation("s.dss", target, "pw", true, out), c.result) << c.what;
        EXPECT_EQ(out.str(), c.output) << c.what;
        EXPECT_EQ(LastConversionError(), c.error) << c.what;
        // A description file is expected exactly when the conversion succeeds.
        EXPECT_EQ(QFile::exists(QString::fromStdString(DescriptionPathFor(target))), c.result) << c.what;
    }
}

TEST_F(FakeLayer, DescriptionTextOrRefusal)
{
    struct Case {
        bool noDecoder, openFails;
        DictationVendor vendor;
        // When text is empty, the result must parse as a description whose licenseID equals
        // license.
        std::string text;  // empty: a description with this licence name
        std::string license;
    };
    const std::vector<Case> cases = {
        {true, false, kVendorUnknown, "DSS initialization error.", ""},
        {false, true, kVendorUnknown, "Unsupported file format.", ""},
        {false, false, kVendorPhilips,
         "Unsupported file license. Only Olympus DSS/DS2 files are supported at this moment.", ""},
        {false, false, kVendorGrundig,
         "Unsupported file license. Only Olympus DSS/DS2 files are supported at this moment.", ""},
        {false, false, kVendorOlympus, "", "Olympus"},
        {false, false, kVendorUnknown, "", "Unknown"},
    };
    for (const Case& c : cases) {
        g_script.noDecoder = c.noDecoder;
        g_script.openFails = c.openFails;
        g_script.vendor = c.vendor;
        const std::string text = DescribeDictation("s.dss");
        if (!c.text.empty()) {
            EXPECT_EQ(text, c.text);
            continue;
        }
        CVTXDSSFileDescConfig record;
        record.setDefaults();
        // Defaults first, so only fields present in the text differ from known values.
        ASSERT_EQ(record.getDictionary()->LoadFromString(text), 0) << text;
        EXPECT_EQ(record.licenseID, c.license);
        EXPECT_EQ(record.duration, 2000);
        // The whole description comes back on a single line.
        EXPECT_EQ(text.find('\n'), std::string::npos);
    }
}

TEST_F(FakeLayer, DescriptionFileCarriesMarksAuthorAndDate)
{
    // A mark at 2.5 seconds is stored as 2500.0 ms, and mark names are numbered from "Mark 01".
    g_script.marks = {0.0, 1.0, 2.5, 3.0, 4.25};
    const std::string target = m_dir.file("hearing.wav");
    std::ostringstream out;
    ASSERT_TRUE(ConvertDictation("s.dss", target, "", true, out));
    CVTXExportedSessionDesc description;
    ReadDescription(target, description);
    EXPECT_EQ(description.files, std::vector<std::string>{"hearing.wav"});
    EXPECT_EQ(description.filesChannels, std::vector<VTXLong>{1});
    const auto& markers = description.Markers().markers;
    ASSERT_EQ(markers.size(), 5u);
    EXPECT_EQ(description.Markers().GetMarker(0)->name, "Mark 01");
    EXPECT_EQ(description.Markers().GetMarker(4)->name, "Mark 05");
    EXPECT_DOUBLE_EQ(description.Markers().GetMarker(2)->time, 2500.0);
    const CVTXSessionPropertiesCfg& p = description.SessionProperties();
    EXPECT_EQ(p.sessionName, "hearing");
    EXPECT_EQ(p.author, "JNOVAK");
    EXPECT_EQ(p.date, "2024-05-06");
    EXPECT_EQ(p.time, "09:30:00");
    EXPECT_EQ(p.upresneni, "Usneseni");
    std::ifstream in(DescriptionPathFor(target));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<key>Marker 004</key>"), std::string::npos);
    // Runs only when a Python interpreter is configured; plistlib reads the file without the
    // project's own loader.
    if (*KALX_PYTHON) {
        // The file as another program reads it: names and times in milliseconds, in order.
        const std::string script =
            "import plistlib,sys\n"
            "m=plistlib.load(open(sys.argv[1],'rb'))['Markers']\n"
            "print([(m[k]['Name'],m[k]['Time']) for k in sorted(m)])\n";
        std::string printed;
        int code = -1;
        ASSERT_TRUE(RunAndCapture(KALX_PYTHON, {"-c", script, DescriptionPathFor(target)}, 30000, printed, &code));
        EXPECT_EQ(code, 0);
        // Sorting the keys gives the marks in their original order, with times in milliseconds.
        EXPECT_EQ(printed, "[('Mark 01', 0.0), ('Mark 02', 1000.0), ('Mark 03', 2500.0), ('Mark 04', 3000.0), "
                           "('Mark 05', 4250.0)]\n");
    }

    // No marks, three channels, no creation date; the earlier file is overwritten.
    g_script.marks.clear();
    g_script.channels = 3;
    g_script.created.clear();
    // Same target as before, so the second description replaces the first.
    ASSERT_TRUE(ConvertDictation("s.dss", target, "", true, out));
    CVTXExportedSessionDesc second;
    ReadDescription(target, second);
    EXPECT_TRUE(second.Markers().markers.empty());
    EXPECT_TRUE(second.filesChannels.empty());
    EXPECT_TRUE(second.SessionProperties().date.empty());
    EXPECT_TRUE(second.SessionProperties().time.empty());
}

// The description names the WAV file as it is, also without an extension
// and in a folder with a dot in its name.
TEST_F(FakeLayer, DescriptionOfATargetWithoutExtension)
{
    // The dot in the folder name must not be taken for the start of an extension.
    std::filesystem::create_directory(m_dir.file("2024.05"));
    const std::string target = m_dir.file("2024.05/hearing");
    std::ostringstream out;
    ASSERT_TRUE(ConvertDictation("s.dss", target, "", true, out));
    // The suffix replaces an extension and is appended when there is none.
    EXPECT_EQ(DescriptionPathFor(target), m_dir.file("2024.05/hearing.ntSingleFile"));
    CVTXExportedSessionDesc description;
    ReadDescription(target, description);
    EXPECT_EQ(description.files, std::vector<std::string>{"hearing"});
    EXPECT_EQ(description.SessionProperties().sessionName, "hearing");
}

// A description that cannot be saved is reported; the conversion stands.
TEST_F(FakeLayer, UnsavedDescriptionIsReportedAndConversionStillSucceeds)
{
    const std::string target = m_dir.file("blocked.wav");
    // A directory already sitting at the description's path makes saving the description fail.
    std::filesystem::create_directory(DescriptionPathFor(target));
    StderrCapture errors;
    std::ostringstream out;
    EXPECT_TRUE(ConvertDictation("s.dss", target, "", true, out));
    EXPECT_NE(errors.Take().find("Error when serializing to the file: " + DescriptionPathFor(target)),
              std::string::npos);
    // The protocol output still ends with End.
    EXPECT_EQ(out.str().substr(out.str().size() - 4), "End\n");
}

TEST_F(FakeLayer, CommandLineWordsDecidePasswordAndDescription)
{
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string password;
        bool description;
    };
    const std::string s = m_dir.file("s.dss"), t = m_dir.file("t.wav");
    // The last word "noDescFile" turns the description off, and the word after the target is the
    // password; an extra word between them is ignored.
    const std::vector<Case> cases = {
        {{"convert", s, t, "noDescFile"}, 0, "", false},
        {{"convert", s, t, "pw", "noDescFile"}, 0, "pw", false},
        {{"convert", s, t, "pw"}, 0, "pw", true},
        {{"convert", s, t}, 0, "", true},
        {{"convert", s, t, "pw", "x", "noDescFile"}, 0, "pw", false},
    };
    for (const Case& c : cases) {
        // Removed first, so each case shows only whether it wrote a description itself.
        std::filesystem::remove(DescriptionPathFor(t));
        std::vector<std::string> args = c.args;
        // argv[0] carries the program name, as on a real command line.
        args.insert(args.begin(), "Valtrane");
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(&a[0]);
        EXPECT_EQ(RunValtrane(int(argv.size()), argv.data()), c.code);
        EXPECT_EQ(g_script.password, c.password);
        EXPECT_EQ(g_script.target, t);
        EXPECT_EQ(std::filesystem::exists(DescriptionPathFor(t)), c.description);
    }
    // Without a target the layer gets an empty path and the conversion fails.
    std::string convert = "convert", source = s, program = "Valtrane";
    char* argv[] = {&program[0], &convert[0], &source[0]};
    EXPECT_EQ(RunValtrane(3, argv), 1);
    EXPECT_EQ(g_script.target, "");
}

TEST(DictationValues, MarksAndDates)
{
    // Entries equal to 0xFFFFFFFF are dropped and the rest divided by 1000: 2500 gives 2.5 and
    // 4294967294 gives 4294967.294.
    const std::vector<double> seconds = MarksToSeconds({2500u, 0xFFFFFFFFu, 4294967294u, 0xFFFFFFFFu});
    ASSERT_EQ(seconds.size(), 2u);
    EXPECT_DOUBLE_EQ(seconds[0], 2.5);
    EXPECT_DOUBLE_EQ(seconds[1], 4294967.294);
    EXPECT_TRUE(MarksToSeconds({0xFFFFFFFFu}).empty());
    // Month, day and time fields are zero-padded to two digits, e.g. 3 becomes "03" and 9 becomes
    // "09".
    EXPECT_EQ(FormatDateTime(1899, 12, 30, 0, 0, 0), "1899-12-30 00:00:00");
    EXPECT_EQ(FormatDateTime(2025, 3, 7, 14, 5, 9), "2025-03-07 14:05:09");
    EXPECT_EQ(DescriptionPathFor("/imports/hearing.wav"), "/imports/hearing.ntSingleFile");
}
