// Finding the entry point of VST2 libraries and refusing what is no effect.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <fstream>
#include <string>

#include "TempDir.h"
#include "Vst2Library.h"

using namespace vst2;

namespace {

std::string TestLibrary(const std::string& name)
{
    return std::string(KALX_TEST_VST2_DIR) + "/" + name + ".so";
}

// Answers 2400 to opcode 1 and 0 to all others; CreateEffect needs some host callback to pass on.
intptr_t QuietHost(Effect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == 1 ? 2400 : 0;
}

// Each test library exports one of the two entry names, and EntryName reports which one Load
// found.
TEST(Vst2Library, FindsEitherEntryName)
{
    struct Case {
        const char* library;
        const char* entry;
    } cases[] = {
        {"KalxTestVst2", "VSTPluginMain"},
        {"KalxTestVst2Main", "main"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        std::string error;
        std::unique_ptr<Library> lib = Library::Load(TestLibrary(c.library), error);
        ASSERT_TRUE(lib) << error;
        EXPECT_STREQ(lib->EntryName(), c.entry);
        Effect* effect = lib->CreateEffect(&QuietHost, error);
        ASSERT_NE(effect, nullptr) << error;
        EXPECT_EQ(effect->magic, kEffectMagic);
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    }
}

TEST(Vst2Library, RefusesWhatIsNotAPlugIn)
{
    TempDir dir;
    // A text file named like a library, which cannot be loaded as one.
    std::ofstream(dir.file("text.so")) << "not a library\n";

    struct Case {
        const char* name;
        std::string path;
        bool noEntry;
    } cases[] = {
        {"text file", dir.file("text.so"), false},
        {"missing file", dir.file("missing.so"), false},
        {"bare name (would search the library path)", "libm.so.6", false},
        {"library without entry point", TestLibrary("KalxTestVst2NoEntry"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // noEntry starts opposite to its expected value, so the check below proves Load wrote it.
        bool noEntry = !c.noEntry;
        EXPECT_FALSE(Library::Load(c.path, error, &noEntry));
        // Only the library that loads but has no entry point reports noEntry as true.
        EXPECT_EQ(noEntry, c.noEntry);
        EXPECT_FALSE(error.empty());
    }
    // The library is closed again after a refusal.
    void* still = dlopen(TestLibrary("KalxTestVst2NoEntry").c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(still, nullptr);
    if (still)
        dlclose(still);
}

TEST(Vst2Library, EntryWithoutAnEffectGivesNone)
{
    // Both libraries load and have an entry point, yet CreateEffect gives no effect and an error
    // text for each.
    for (const char* name : {"KalxTestVst2EntryFails", "KalxTestVst2BadMagic"}) {
        SCOPED_TRACE(name);
        std::string error;
        std::unique_ptr<Library> lib = Library::Load(TestLibrary(name), error);
        ASSERT_TRUE(lib) << error;
        EXPECT_EQ(lib->CreateEffect(&QuietHost, error), nullptr);
        EXPECT_FALSE(error.empty());
    }
}

TEST(Vst2Library, OwnSymbolIgnoresTheDependencies)
{
    std::string error;
    std::unique_ptr<Library> lib = Library::Load(TestLibrary("KalxTestVst2"), error);
    ASSERT_TRUE(lib) << error;
    // Defined by the C library the plug-in depends on, not by the plug-in.
    EXPECT_NE(dlsym(lib->Handle(), "malloc"), nullptr);
    EXPECT_EQ(lib->OwnSymbol("malloc"), nullptr);
    EXPECT_NE(lib->OwnSymbol("VSTPluginMain"), nullptr);
}

}  // namespace
