// An own plug-in library from outside: what it exports, its factory and class
// data as a host lists them (through the plug-in test host), and how it lives
// with the Qt application of the process.

#include <gtest/gtest.h>

#include "ExportedSymbols.h"


#include <QCoreApplication>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "HostRun.h"
#include "Vst3Factory.h"
#include "Vst3Module.h"

using namespace vst3;

namespace {

std::string Library(const std::string& bundle)
{
    // The shared object sits inside the bundle under Contents and the architecture directory; for
    // "KalxFw_Carvelle_U" this gives
    // .../KalxFw_Carvelle_U.vst3/Contents/<arch>/KalxFw_Carvelle_U.so, with <arch> from
    // BundleArchitecture().
    return fwtest::BundlePath(bundle) + "/Contents/" + BundleArchitecture() + "/" + bundle + ".so";
}

std::set<std::string> ExportedNames(const std::string& library)
{
    // Passes the tool path fixed at build time as KALX_NM to ExportedSymbols together with the
    // library path.
    return ExportedSymbols(KALX_NM, library);
}

// One expected row per plug-in library. library is the bundle name without the KalxFw_ prefix,
// input is null for a plug-in without an input bus, and channels and arrangement are expected on
// every listed bus.
struct LibraryCase {
    const char* library;
    const char* processor;
    const char* processorCid;
    const char* subCategories;
    const char* version;
    const char* controller;
    const char* controllerCid;
    const char* input;  // null: no input bus
    const char* output;
    int channels;
    const char* arrangement;
};

// Class ids: the GUIDs of the class table in Windows memory layout (first
// three groups byte-reversed), written out by hand.
const LibraryCase kLibraries[] = {
    {"Streamer", "Streamer", "C9B6B595CCC0E845BC4C30449E1CE904", "Fx", "1.1.4", "StreamerController",
     "45E7C84BC4AF604FB5C7B93AD0C54CAF", "Audio In", "Audio Out", 64, "0xFFFFFFFFFFFFFFFF"},
    {"Carvelle_U", "Carvelle U", "2EE29973FFED5346961DC461796BA29B", "Fx", "3.2.0", "Carvelle UController",
     "695D2B474F785C4892397CE26A2E2C9C", "Audio In", "Audio Out", 8, "0xFF"},
    {"Solvane_U", "Solvane U", "8B1C8FB7A881234C947BEEDF76F6B490", "Instrument", "3.3.4", "Solvane Controller U",
     "167E91ED74FEF04DA5532EA85AE87926", nullptr, "Main Audio Out", 8, "0xFF"},
    {"Exporter", "Exporter", "69B6B595CCE0E845B04C30449E1FE904", "Fx", "4.0.4", "ExporterController",
     "45E7B84B44AF604FB537B93AD0954CAF", "Audio In", "Audio Out", 64, "0xFFFFFFFFFFFFFFFF"},
    {"Orbanix_U", "Orbanix U", "32196FC2EAC86E46A5FFA5D6C911EA31", "Fx", "1.2.2", "Orbanix UController",
     "DFEBA035389B014090C69B1C053CC669", "Audio In", "Audio Out", 8, "0xFF"},
    {"Tremola_U", "Tremola U", "ECC4415456E1484D89F308B409B7143C", "Fx", "3.1.0", "Tremola UController",
     "76C73BE443B6C346AD0EE84D6B7E6505", "Audio In", "Audio Out", 8, "0xFF"},
    {"Kestrin_U", "Kestrin U", "28C80C4D8633E849953D7744D864B0F8", "Fx", "3.2.0", "Kestrin UController",
     "F6E17EDA0AF9E14DAAEDF6D2D12BB09D", "Audio In", "Audio Out", 8, "0xFF"},
};

// Compared as whole sets, so an extra exported name fails as well as a missing entry point, with
// the library named in the message.
TEST(PluginLibrary, ExportsOnlyTheEntryPoints)
{
    const std::set<std::string> entries = {"ExitDll", "GetPluginFactory", "InitDll", "ModuleEntry", "ModuleExit"};
    for (const LibraryCase& c : kLibraries)
        EXPECT_EQ(ExportedNames(Library(std::string("KalxFw_") + c.library)), entries) << c.library;
}

TEST(PluginLibrary, FactoryListsProcessorThenController)
{
    for (const LibraryCase& c : kLibraries) {
        SCOPED_TRACE(c.library);
        // Each library gets its own host process run with --list; a non-zero exit aborts the whole
        // test, and SCOPED_TRACE names the library in that failure.
        const fwtest::HostRun run({"--plugin", fwtest::BundlePath(std::string("KalxFw_") + c.library), "--list"});
        ASSERT_EQ(run.code, 0);

        const QJsonObject factory = run.First("factory");
        EXPECT_EQ(factory["vendor"].toString(), "Veltrona");
        EXPECT_EQ(factory["flags"].toInt(), 16);
        // The factory reports exactly two classes, and the class events must come in index order:
        // the processor at index 0, then the controller at index 1.
        EXPECT_EQ(factory["classes"].toInt(), 2);

        const std::vector<QJsonObject> classes = run.All("class");
        ASSERT_EQ(classes.size(), 2u);
        const QJsonObject& processor = classes[0];
        EXPECT_EQ(processor["index"].toInt(), 0);
        EXPECT_EQ(processor["cid"].toString(), c.processorCid);
        EXPECT_EQ(processor["cardinality"].toInt(), 0x7FFFFFFF);
        EXPECT_EQ(processor["category"].toString(), "Audio Module Class");
        EXPECT_EQ(processor["name"].toString(), c.processor);
        EXPECT_EQ(processor["classFlags"].toInt(), 1);
        EXPECT_EQ(processor["subCategories"].toString(), c.subCategories);
        // The processor's vendor must be empty; the controller's vendor is not checked.
        EXPECT_EQ(processor["vendor"].toString(), "");
        EXPECT_EQ(processor["version"].toString(), c.version);
        EXPECT_EQ(processor["sdkVersion"].toString(), "VST 3.0.2");

        const QJsonObject& controller = classes[1];
        EXPECT_EQ(controller["index"].toInt(), 1);
        EXPECT_EQ(controller["cid"].toString(), c.controllerCid);
        EXPECT_EQ(controller["cardinality"].toInt(), 0x7FFFFFFF);
        EXPECT_EQ(controller["category"].toString(), "Component Controller Class");
        EXPECT_EQ(controller["name"].toString(), c.controller);
        EXPECT_EQ(controller["classFlags"].toInt(), 0);
        EXPECT_EQ(controller["subCategories"].toString(), "");
        EXPECT_EQ(controller["version"].toString(), c.version);
        EXPECT_EQ(controller["sdkVersion"].toString(), "VST 3.0.2");

        // The host finds the controller through the processor.
        EXPECT_EQ(run.First("controllerClass")["cid"].toString(), c.controllerCid);

        std::vector<QJsonObject> buses = run.All("bus");
        // A library with an input bus lists two bus events with the input first, while one without
        // (input null) lists only the output. That is why the output is taken from back() and not
        // from a fixed index.
        ASSERT_EQ(buses.size(), c.input ? 2u : 1u);
        if (c.input) {
            EXPECT_EQ(buses[0]["direction"].toString(), "input");
            EXPECT_EQ(buses[0]["name"].toString(), c.input);
            EXPECT_EQ(buses[0]["channels"].toInt(), c.channels);
            EXPECT_EQ(buses[0]["arrangement"].toString(), c.arrangement);
        }
        const QJsonObject& out = buses.back();
        EXPECT_EQ(out["direction"].toString(), "output");
        EXPECT_EQ(out["name"].toString(), c.output);
        EXPECT_EQ(out["channels"].toInt(), c.channels);
        EXPECT_EQ(out["busType"].toInt(), 0);
        EXPECT_EQ(out["flags"].toInt(), 1);
        EXPECT_EQ(out["arrangement"].toString(), c.arrangement);
    }
}

// Fixture that loads the Carvelle U bundle into the test process itself; the Qt tests below reset
// module to end the library's life in the process.
class LoadedLibrary : public testing::Test {
protected:
    void Load()
    {
        std::string error;
        module = Module::Load(fwtest::BundlePath("KalxFw_Carvelle_U"), error);
        ASSERT_TRUE(module) << error;
    }
    std::unique_ptr<Module> module;
};

TEST_F(LoadedLibrary, OneFactoryForTheLibrary)
{
    Load();
    IPluginFactory* first = module->FactoryEntry()();
    ASSERT_NE(first, nullptr);
    // The first call hands out one reference: addRef returns 2, and the release brings the count
    // back to 1.
    EXPECT_EQ(first->addRef(), 2u);
    first->release();
    IPluginFactory* second = module->FactoryEntry()();
    EXPECT_EQ(second, first);
    // The second call added one reference.
    EXPECT_EQ(second->addRef(), 3u);
    EXPECT_EQ(second->release(), 2u);
    EXPECT_EQ(second->release(), 1u);
    // Tracing the count: 2 after the second call, 3 after addRef, then releases give 2, 1 and
    // finally 0 here.
    EXPECT_EQ(first->release(), 0u);

    auto initDll = reinterpret_cast<InitDllFunc>(module->Symbol(kInitDllName));
    auto exitDll = reinterpret_cast<ExitDllFunc>(module->Symbol(kExitDllName));
    ASSERT_NE(initDll, nullptr);
    ASSERT_NE(exitDll, nullptr);
    // The loader called it once already.
    EXPECT_TRUE(initDll());
    EXPECT_TRUE(initDll());
    // InitDll has now run three times in total, once by the loader and twice here, and a single
    // ExitDll after that still answers true.
    EXPECT_TRUE(exitDll());
}

TEST_F(LoadedLibrary, MakesAQtApplicationOnlyWhenThereIsNone)
{
    // Requires a process without a Qt application. Two load and unload rounds show that the second
    // load again creates an application after the first one was removed.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    for (int round = 0; round < 2; ++round) {
        Load();
        EXPECT_NE(QCoreApplication::instance(), nullptr) << round;
        module.reset();
        // Made by the library, gone with it.
        EXPECT_EQ(QCoreApplication::instance(), nullptr) << round;
    }
}

TEST_F(LoadedLibrary, LeavesTheHostsQtApplicationAlone)
{
    int argc = 1;
    char name[] = "host";
    char* argv[] = {name, nullptr};
    {
        // The host's application lives on the stack and exists before the library loads. The
        // checks after module.reset() show that unloading neither destroys it nor renames it, and
        // that translate still returns the source text.
        QCoreApplication app(argc, argv);
        Load();
        EXPECT_EQ(QCoreApplication::instance(), &app);
        module.reset();
        EXPECT_EQ(QCoreApplication::instance(), &app);
        EXPECT_EQ(QCoreApplication::translate("Veltrix", "Recording"), QString("Recording"));
        EXPECT_EQ(QCoreApplication::applicationName(), QString("host"));
    }
    // Once app leaves its scope no application remains, so the library left none of its own
    // behind.
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

}  // namespace
