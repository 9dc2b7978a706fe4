// Describing plug-in libraries, in this process and through the probe program.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "TempDir.h"
#include "PluginHosting/VTXPlugInProbe.h"
#include "VTXProcessUtils.h"
#include "Vst3Module.h"

using namespace Veltrix;

namespace {

// Joins the build-time folder of the test VST2 libraries with the name and a lower-case ".so"
// extension, so "KalxTestVst2" gives "<folder>/KalxTestVst2.so".
std::string Vst2Library(const std::string& name)
{
    return std::string(KALX_TEST_VST2_DIR) + "/" + name + ".so";
}

// Gives the bundle folder itself, not the library inside it; the "VST3 bundle library" case
// appends the "Contents/<architecture>/" part to reach the file.
std::string Vst3Bundle(const std::string& name)
{
    return std::string(KALX_TEST_PLUGIN_DIR) + "/" + name + ".vst3";
}

std::string ReadText(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, so a log the plug-ins never wrote
    // compares as "".
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The part of an item a probe fills, as one line.
std::string Described(const CVTXVSTModuleListItemPtr& item)
{
    // A null item stands for "nothing was described", which is what every case of NoPlugInCases
    // expects.
    if (!item)
        return "<none>";
    // The fields are joined in the fixed order that the expected strings of the cases follow, so a
    // change here means changing every expected line.
    return item->effectName + " | " + item->vendor + " | " + item->vstVersion + " | " + item->vendorVersion + " | " +
           item->category;
}

// What the scan knows of a file before it is probed.
const CVTXVSTModuleListItemCfg& Template(const std::string& path)
{
    // One static object serves every call, so each call overwrites what the previous call
    // returned; callers pass the reference straight into a probe before calling again. Its path,
    // date, size and id differ from anything a probe finds, so the tests can check that the probe
    // keeps them.
    static CVTXVSTModuleListItemCfg item;
    item.modulePath = path;
    item.date = "2024-03-05, 14:07:09";
    item.size = 4321;
    item.effectId = "kept";
    return item;
}

// Writes what the test plug-ins report of their entry and close calls to a file.
class EntryLog {
public:
    // The member folder is built before this body runs, so its file path is ready; the 1 replaces
    // any value already in the environment.
    EntryLog() { setenv("KALX_TEST_ENTRY_LOG", m_dir.file("log").c_str(), 1); }
    // Unset on destruction so plug-ins loaded by later tests stop writing to a folder that is
    // gone.
    ~EntryLog() { unsetenv("KALX_TEST_ENTRY_LOG"); }
    std::string Text() const { return ReadText(m_dir.file("log")); }

private:
    TempDir m_dir;
};

// One library to describe: its kind, the path handed to the probe and the expected Described line.
struct DescribeCase {
    const char* name;
    EVTXPlugInKind kind;
    std::string path;
    const char* described;
};

// In the second case the expected name falls back to the file's stem, the version to "Unknown" and
// the vendor version prints as -7. The bundle and the library inside it must describe alike.
std::vector<DescribeCase> PlugInCases()
{
    return {
        {"VST2 through VSTPluginMain", EVTXPlugInKind::VST2, Vst2Library("KalxTestVst2"),
         "Kalx Test Gain 2 | Veltrix Test | VST 2.4 | 1234 | Effect"},
        {"VST2 through main: empty name, old version, synth", EVTXPlugInKind::VST2, Vst2Library("KalxTestVst2Main"),
         "KalxTestVst2Main | Veltrix Test | Unknown | -7 | Instrument"},
        {"VST3 bundle", EVTXPlugInKind::VST3, Vst3Bundle("KalxTestGain"),
         "KalxTestGain | Notavi Test Plug-ins | VST 3.7 | 1.0.0 | Effect"},
        {"VST3 bundle library", EVTXPlugInKind::VST3,
         Vst3Bundle("KalxTestGain") + "/Contents/" + vst3::BundleArchitecture() + "/KalxTestGain.so",
         "KalxTestGain | Notavi Test Plug-ins | VST 3.7 | 1.0.0 | Effect"},
    };
}

// Writes a text file with a ".so" name into `dir`, so `dir` must outlive the returned paths;
// "missing.so" is never created. Every case here expects no item.
std::vector<DescribeCase> NoPlugInCases(const TempDir& dir)
{
    std::ofstream(dir.file("text.so")) << "not a library\n";
    return {
        {"text file", EVTXPlugInKind::VST2, dir.file("text.so"), "<none>"},
        {"missing file", EVTXPlugInKind::VST2, dir.file("missing.so"), "<none>"},
        {"no entry point", EVTXPlugInKind::VST2, Vst2Library("KalxTestVst2NoEntry"), "<none>"},
        {"entry reports failure", EVTXPlugInKind::VST2, Vst2Library("KalxTestVst2EntryFails"), "<none>"},
        {"entry gives no effect", EVTXPlugInKind::VST2, Vst2Library("KalxTestVst2BadMagic"), "<none>"},
        {"VST2 library as VST3", EVTXPlugInKind::VST3, Vst2Library("KalxTestVst2"), "<none>"},
        {"VST3 bundle as VST2", EVTXPlugInKind::VST2, Vst3Bundle("KalxTestGain"), "<none>"},
        {"VST3 factory without classes", EVTXPlugInKind::VST3, Vst3Bundle("KalxTestProbe"), "<none>"},
        {"VST3 without factory", EVTXPlugInKind::VST3, Vst3Bundle("KalxTestNoFactory"), "<none>"},
        {"VST3 whose init fails", EVTXPlugInKind::VST3, Vst3Bundle("KalxTestInitFails"), "<none>"},
        {"no kind", EVTXPlugInKind::None, Vst2Library("KalxTestVst2"), "<none>"},
    };
}

// Both lists run in this process; the crashing plug-in is left out here and only runs through the
// probe program.
TEST(PlugInProbe, DescribesInThisProcess)
{
    TempDir dir;
    std::vector<DescribeCase> cases = PlugInCases();
    for (const DescribeCase& c : NoPlugInCases(dir))
        cases.push_back(c);
    for (const DescribeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The listed path differs from the probed one, so the checks below show that the result
        // takes its path, date, size and id from the template and not from the file it loaded.
        CVTXVSTModuleListItemPtr item = DescribePlugInLibrary(c.kind, c.path, Template("/listed/path.so"));
        EXPECT_EQ(Described(item), c.described);
        if (item) {
            EXPECT_EQ(item->modulePath, "/listed/path.so");
            EXPECT_EQ(item->date, "2024-03-05, 14:07:09");
            EXPECT_EQ(item->size, 4321);
            EXPECT_EQ(item->effectId, "kept");
        }
    }
}

TEST(PlugInProbe, AVST2EffectIsDescribedWithoutBeingOpened)
{
    EntryLog log;
    // A non-null result is required before the log is read.
    ASSERT_TRUE(DescribeVST2Library(Vst2Library("KalxTestVst2"), Template("x")));
    // The plug-in asks for the host's figures before it has an effect: the
    // callback answers without a wrapper. It is closed, never opened.
    EXPECT_EQ(log.Text(), "entry version=2400 rate=44100 close ");
}

// Runs the same cases through the probe program, plus a library whose entry crashes: the crash
// stays in the child process and only yields no item.
TEST(PlugInProbe, DescribesThroughTheProbeProgram)
{
    TempDir dir;
    // Built without the second constructor argument that AProbeThatDoesNotEndIsStopped passes.
    CVTXChildProcessProber prober(KALX_PROBE_PROGRAM);
    std::atomic<bool> cancel{false};
    std::vector<DescribeCase> cases = PlugInCases();
    for (const DescribeCase& c : NoPlugInCases(dir))
        cases.push_back(c);
    cases.push_back({"entry crashes", EVTXPlugInKind::VST2, Vst2Library("KalxTestVst2Crash"), "<none>"});
    for (const DescribeCase& c : cases) {
        SCOPED_TRACE(c.name);
        CVTXVSTModuleListItemPtr item = prober.Probe(c.kind, c.path, Template("/listed/path.so"), cancel);
        EXPECT_EQ(Described(item), c.described);
        if (item) {
            EXPECT_EQ(item->modulePath, "/listed/path.so");
            EXPECT_EQ(item->date, "2024-03-05, 14:07:09");
            EXPECT_EQ(item->size, 4321);
            EXPECT_EQ(item->effectId, "kept");
        }
    }
}

// Needs the packaged plug-ins in the system folder; the streamed message says which package to
// install when a line fails.
TEST(PlugInProbe, DescribesDebianPlugIns)
{
    CVTXChildProcessProber prober(KALX_PROBE_PROGRAM);
    std::atomic<bool> cancel{false};
    struct Case {
        const char* path;
        const char* described;
    } cases[] = {
        {"/usr/lib/vst/3BandEQ-vst.so", "3 Band EQ | DISTRHO | VST 2.4 | 65536 | Effect"},
        {"/usr/lib/vst/Kars-vst.so", "Kars | falkTX | VST 2.4 | 65792 | Instrument"},
        {"/usr/lib/vst/ProM.vst/ProM.so", "ProM | DISTRHO | VST 2.4 | 65536 | Effect"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Here the template carries the probed path itself, and the vendor version comes out as a
        // plain integer such as 65536.
        EXPECT_EQ(Described(prober.Probe(EVTXPlugInKind::VST2, c.path, Template(c.path), cancel)), c.described)
            << "dpf-plugins-vst installed? (scripts/install-deps.sh)";
    }
}

// A library whose entry never returns is stopped once by the prober's own limit and once by the
// cancel flag.
TEST(PlugInProbe, AProbeThatDoesNotEndIsStopped)
{
    const auto started = std::chrono::steady_clock::now();
    std::atomic<bool> cancel{false};
    // The second constructor argument bounds how long a probe may run; this prober needs no cancel
    // to stop.
    CVTXChildProcessProber limited(KALX_PROBE_PROGRAM, 300);
    EXPECT_FALSE(limited.Probe(EVTXPlugInKind::VST2, Vst2Library("KalxTestVst2Hang"), Template("x"), cancel));

    CVTXChildProcessProber patient(KALX_PROBE_PROGRAM);
    // Sets the shared flag while `patient` is blocked in its probe, which has no limit of its own.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel = true;
    });
    EXPECT_FALSE(patient.Probe(EVTXPlugInKind::VST2, Vst2Library("KalxTestVst2Hang"), Template("x"), cancel));
    // Joined before the clock is read, so the elapsed time also covers the canceller.
    canceller.join();
    // One bound for both probes: each has to stop long before a hang would end of itself.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));

    // Already cancelled: nothing is started.
    EXPECT_FALSE(patient.Probe(EVTXPlugInKind::VST2, Vst2Library("KalxTestVst2"), Template("x"), cancel));
}

TEST(PlugInProbe, WithoutTheProbeProgramNothingIsDescribed)
{
    std::atomic<bool> cancel{false};
    // An absolute path that does not exist, a bare program name and an empty string must each give
    // no item rather than an error escaping the prober.
    for (const char* program : {"/nonexistent/upDeckPlugInProbe", "upDeckPlugInProbe", ""}) {
        CVTXChildProcessProber prober(program);
        EXPECT_FALSE(prober.Probe(EVTXPlugInKind::VST2, Vst2Library("KalxTestVst2"), Template("x"), cancel))
            << program;
    }
}

TEST(PlugInProbe, ProbeProgramRefusesWrongArguments)
{
    std::string out;
    int code = -1;
    // The arguments are the kind and the path; "vst9" is not a known kind. The first -1 lets the
    // check see that a code was really written, and ASSERT_TRUE only checks that the program could
    // be run and captured.
    ASSERT_TRUE(RunAndCapture(KALX_PROBE_PROGRAM, {"vst9", Vst2Library("KalxTestVst2")}, 20000, out, &code));
    EXPECT_EQ(code, 2);
    // With the path missing the program still exits with 2 and writes nothing to its output.
    ASSERT_TRUE(RunAndCapture(KALX_PROBE_PROGRAM, {"vst2"}, 20000, out, &code));
    EXPECT_EQ(code, 2);
    EXPECT_EQ(out, "");
}

}  // namespace
