// Finding, opening and refusing VST3 modules, and what a built bundle exports.

#include <gtest/gtest.h>

#include "ExportedSymbols.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "TempDir.h"
#include "Vst3Module.h"

using namespace vst3;
namespace fs = std::filesystem;

namespace {

// Bundle folder of a test plug-in in the build's plug-in folder, e.g. "KalxTestGain" gives
// <plug-in dir>/KalxTestGain.vst3.
std::string BundlePath(const std::string& name)
{
    return std::string(KALX_TEST_PLUGIN_DIR) + "/" + name + ".vst3";
}

// Library inside that bundle at Contents/<architecture>/<name>.so, the file a bundle path is
// expected to resolve to.
std::string LibraryOf(const std::string& name)
{
    return BundlePath(name) + "/Contents/" + BundleArchitecture() + "/" + name + ".so";
}

bool IsLoaded(const std::string& library)
{
    // RTLD_NOLOAD makes dlopen return a handle only when the library is already in the process,
    // without loading it.
    void* h = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!h)
        return false;
    // A successful dlopen adds a reference, so it is dropped again; otherwise the probe itself
    // would keep the library loaded.
    dlclose(h);
    return true;
}

// Names of the defined symbols in the library's dynamic symbol table, sorted
// and joined by blanks.
std::string ExportedNames(const std::string& library)
{
    std::string joined;
    // The blank goes only before the second and later names, so there is no leading blank and no
    // names give an empty string.
    for (const std::string& n : ExportedSymbols(KALX_NM, library))
        joined += (joined.empty() ? "" : " ") + n;
    return joined;
}

std::string ReadText(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, which is what a bundle that calls no
    // entry is expected to leave.
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Trailing blanks are dropped so text such as "ModuleEntry InitDll " compares equal to
    // "ModuleEntry InitDll".
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// One path to resolve: an empty library means the path must be refused, and error is then a part
// the refusal's message must contain.
struct ResolveCase {
    const char* name;
    std::string path;
    std::string library;  // empty: refused
    const char* error;
};

TEST(Vst3Module, ResolvesBundlesAndFilesToTheLibrary)
{
    TempDir tmp;
    const std::string arch = BundleArchitecture();
    // Empty.vst3 has the bundle layout for this architecture but no library in it, which is the
    // "has no library for" case.
    fs::create_directories(tmp.file("Empty.vst3/Contents/" + arch));
    const std::string gainLib = LibraryOf("KalxTestGain");
    // The gain bundle spelled relative to the working directory, to check that the resolved path
    // comes back absolute.
    const std::string relative = fs::relative(BundlePath("KalxTestGain"), fs::current_path()).string();

    const ResolveCase cases[] = {
        {"bundle folder", BundlePath("KalxTestGain"), gainLib, ""},
        {"bundle folder with a final slash", BundlePath("KalxTestGain") + "/", gainLib, ""},
        {"relative bundle path", relative, gainLib, ""},
        {"the library itself", gainLib, gainLib, ""},
        {"missing path", tmp.file("Missing.vst3"), "", "No VST3 plug-in at"},
        {"empty path", "", "", "No VST3 plug-in at"},
        {"folder that is no bundle", tmp.path(), "", "is a folder but not a VST3 bundle"},
        {"bundle without a library for this machine", tmp.file("Empty.vst3"), "", "has no library for"},
    };
    for (const ResolveCase& c : cases) {
        std::string library, error;
        const bool ok = ResolveModuleLibrary(c.path, library, error);
        EXPECT_EQ(ok, !c.library.empty()) << c.name << ": " << error;
        if (ok) {
            // Compared as files: the resolved path may spell the folder differently.
            EXPECT_TRUE(fs::path(library).is_absolute()) << c.name << ": " << library;
            // fs::equivalent compares the files themselves, so another spelling of the same
            // folder, such as one with a final slash, still matches.
            EXPECT_TRUE(fs::equivalent(library, c.library)) << c.name << ": " << library;
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        }
    }
}

// One test bundle and what loading it must do; calls and exports are blank-separated lists
// compared as whole strings.
struct EntryCase {
    const char* bundle;
    bool loads;
    const char* error;    // part of the refusal
    const char* calls;    // entry calls from loading to unloading
    const char* exports;  // defined dynamic symbols
};

// GoogleTest prints a parameter with this in failure messages, so a failing case shows its bundle
// name rather than the struct's bytes.
void PrintTo(const EntryCase& c, std::ostream* os)
{
    *os << c.bundle;
}

class Vst3ModuleEntries : public testing::TestWithParam<EntryCase> {
protected:
    // Points KALX_TEST_ENTRY_LOG at a file in this test's own temp folder, which Calls later reads
    // and compares with the expected entry calls.
    void SetUp() override { setenv("KALX_TEST_ENTRY_LOG", m_tmp.file("calls").c_str(), 1); }
    void TearDown() override { unsetenv("KALX_TEST_ENTRY_LOG"); }
    std::string Calls() const { return ReadText(m_tmp.file("calls")); }

private:
    TempDir m_tmp;
};

TEST_P(Vst3ModuleEntries, CallsEntriesPresentAndUnloadsOnFailure)
{
    const EntryCase& c = GetParam();
    const std::string library = LibraryOf(c.bundle);
    // The library must not already be loaded, or the check after unloading below would prove
    // nothing.
    ASSERT_FALSE(IsLoaded(library));

    std::string error;
    {
        // The Module lives only in this block, so it is destroyed, and the library unloaded,
        // before the checks after it.
        std::unique_ptr<Module> m = Module::Load(BundlePath(c.bundle), error);
        ASSERT_EQ(m != nullptr, c.loads) << error;
        if (m) {
            EXPECT_TRUE(error.empty()) << error;
            EXPECT_EQ(m->LibraryPath(), library);
            EXPECT_TRUE(IsLoaded(library));
            // Declared after m, the factory is released before the Module at the end of the block.
            IPtr<IPluginFactory> factory = m->CreateFactory();
            ASSERT_TRUE(factory);
            PFactoryInfo info{};
            EXPECT_EQ(factory->getFactoryInfo(&info), kResultOk);
            EXPECT_STREQ(info.vendor, "Entry Probe");
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            EXPECT_NE(error.find(library), std::string::npos) << error;
        }
    }
    EXPECT_FALSE(IsLoaded(library));
    EXPECT_EQ(Calls(), c.calls);
    EXPECT_EQ(ExportedNames(library), c.exports);
}

// Each row's calls show the order entries ran: KalxTestEntryFails logs only ModuleEntry, so
// nothing runs after a failing ModuleEntry, while KalxTestInitFails logs ModuleExit after the
// failing InitDll but no ExitDll; the last argument names each case after its bundle.
INSTANTIATE_TEST_SUITE_P(
    Variants, Vst3ModuleEntries,
    testing::Values(
        EntryCase{"KalxTestProbe", true, "", "ModuleEntry InitDll GetPluginFactory ExitDll ModuleExit",
                  "ExitDll GetPluginFactory InitDll ModuleEntry ModuleExit"},
        EntryCase{"KalxTestLinuxEntryOnly", true, "", "ModuleEntry GetPluginFactory ModuleExit",
                  "GetPluginFactory ModuleEntry ModuleExit"},
        EntryCase{"KalxTestWindowsEntryOnly", true, "", "InitDll GetPluginFactory ExitDll",
                  "ExitDll GetPluginFactory InitDll"},
        EntryCase{"KalxTestNoEntry", false, "exports no GetPluginFactory", "", ""},
        EntryCase{"KalxTestNoFactory", false, "exports no GetPluginFactory", "ModuleEntry InitDll ExitDll ModuleExit",
                  "ExitDll InitDll ModuleEntry ModuleExit"},
        EntryCase{"KalxTestEntryFails", false, "ModuleEntry of", "ModuleEntry",
                  "ExitDll GetPluginFactory InitDll ModuleEntry ModuleExit"},
        EntryCase{"KalxTestInitFails", false, "InitDll of", "ModuleEntry InitDll ModuleExit",
                  "ExitDll GetPluginFactory InitDll ModuleEntry ModuleExit"}),
    [](const testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.bundle); });

TEST(Vst3Module, RefusesWhatCannotBeLoaded)
{
    TempDir tmp;
    // A bundle with the right layout whose library is plain text, so it is found but dlopen
    // refuses it.
    const std::string dir = tmp.file("Broken.vst3/Contents/") + BundleArchitecture();
    fs::create_directories(dir);
    std::ofstream(dir + "/Broken.so") << "not a shared library";

    const struct {
        const char* name;
        std::string path;
        const char* error;
    } cases[] = {
        {"missing bundle", tmp.file("Missing.vst3"), "No VST3 plug-in at"},
        {"library that is no shared object", tmp.file("Broken.vst3"), "Cannot load"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(Module::Load(c.path, error), nullptr) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
}

TEST(Vst3Module, GainBundleExportsOnlyTheEntryPoints)
{
    // Exactly these five defined names, so none of the plug-in's own symbols may be exported.
    EXPECT_EQ(ExportedNames(LibraryOf("KalxTestGain")), "ExitDll GetPluginFactory InitDll ModuleEntry ModuleExit");
}

}  // namespace
