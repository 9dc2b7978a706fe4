// Our declarations against VST2 plug-ins built by others (Debian's
// dpf-plugins-vst): if the layout were wrong, the counts, texts and the
// processed signal below could not come out right.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Vst2Library.h"

using namespace vst2;

namespace {

// Absolute path of the installed 3-band EQ plug-in. SetUp fails with an install hint when the file
// is absent.
constexpr const char* kThreeBandEQ = "/usr/lib/vst/3BandEQ-vst.so";
constexpr int kFrames = 256;

// Counts every call the plug-in makes to TestHost. The processing test resets it to show that
// opening the effect calls back into the host.
int g_hostCalls = 0;

// Answers version, sample rate and block size with the same values the tests later set on the
// effect, and gives 0 for every other opcode.
intptr_t TestHost(Effect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    ++g_hostCalls;
    switch (opcode) {
    case audioMasterVersion:
        return 2400;
    case audioMasterGetSampleRate:
        return 48000;
    case audioMasterGetBlockSize:
        return kFrames;
    default:
        return 0;
    }
}

// Reads a string opcode into a zeroed buffer and forces a terminator into the last byte. A plug-in
// that fills the whole buffer still yields a bounded string.
std::string Text(Effect* e, int32_t opcode, int32_t index = 0)
{
    char buffer[kTextBufferSize] = {};
    e->dispatcher(e, opcode, index, 0, buffer, 0.0f);
    buffer[kTextBufferSize - 1] = '\0';
    return buffer;
}

// Each test loads the library and creates one effect in SetUp, and TearDown closes that effect.
// The library outlives the close, because members are destroyed only after TearDown.
class DebianPlugIn : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion in SetUp skips the test body, so no test runs on a null effect.
        ASSERT_TRUE(std::filesystem::exists(kThreeBandEQ))
            << kThreeBandEQ << " is missing: install dpf-plugins-vst (scripts/install-deps.sh)";
        std::string error;
        lib = Library::Load(kThreeBandEQ, error);
        ASSERT_TRUE(lib) << error;
        effect = lib->CreateEffect(&TestHost, error);
        ASSERT_NE(effect, nullptr) << error;
    }
    void TearDown() override
    {
        if (effect)
            effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    }

    // Runs blocks of a 1 kHz sine of amplitude 0.5 into both inputs; the
    // last block's left input and left output stay in `in` and `out`.
    void Run(int blocks)
    {
        // The vectors are allocated once and reused, so after the loop they hold only the last
        // block.
        std::vector<float> left(kFrames), right(kFrames), outLeft(kFrames), outRight(kFrames);
        for (int b = 0; b < blocks; ++b) {
            for (int k = 0; k < kFrames; ++k) {
                // Time runs on across blocks: block 1, frame 0 is sample 256, t = 256/48000 s, so
                // the sine has no jump at block edges.
                const double t = (b * kFrames + k) / 48000.0;
                left[k] = right[k] = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * t));
            }
            float* ins[2] = {left.data(), right.data()};
            float* outs[2] = {outLeft.data(), outRight.data()};
            effect->processReplacing(effect, ins, outs, kFrames);
        }
        in = left;
        out = outLeft;
    }

    std::unique_ptr<Library> lib;
    Effect* effect = nullptr;
    std::vector<float> in, out;
};

TEST_F(DebianPlugIn, EffectStructureReadsAsPublished)
{
    EXPECT_EQ(effect->magic, kEffectMagic);
    EXPECT_EQ(effect->numPrograms, 1);
    EXPECT_EQ(effect->numParams, 6);
    EXPECT_EQ(effect->numInputs, 2);
    EXPECT_EQ(effect->numOutputs, 2);
    // The editor and replacing-process flags are masked together, and both bits must be set.
    EXPECT_EQ(effect->flags & (effFlagsHasEditor | effFlagsCanReplacing), effFlagsHasEditor | effFlagsCanReplacing);
    EXPECT_EQ(effect->flags & effFlagsIsSynth, 0);
    EXPECT_EQ(effect->uniqueID, 0x44334551);  // 'D' '3' 'E' 'Q'
    EXPECT_NE(effect->processReplacing, nullptr);
    EXPECT_NE(effect->setParameter, nullptr);
    EXPECT_NE(effect->getParameter, nullptr);
}

TEST_F(DebianPlugIn, DispatcherAnswersTheDescriptiveOpcodes)
{
    EXPECT_EQ(Text(effect, effGetEffectName), "3 Band EQ");
    EXPECT_EQ(Text(effect, effGetVendorString), "DISTRHO");
    // The effect reports 2400, the same version TestHost gives for audioMasterVersion.
    EXPECT_EQ(effect->dispatcher(effect, effGetVstVersion, 0, 0, nullptr, 0.0f), 2400);
    EXPECT_EQ(Text(effect, effGetParamName, 3), "Master");

    ParameterProperties props;
    std::memset(&props, 0, sizeof props);
    // A return of 1 means the effect filled the properties; the memset leaves every field it skips
    // at zero.
    EXPECT_EQ(effect->dispatcher(effect, effGetParameterProperties, 3, 0, &props, 0.0f), 1);
    EXPECT_STREQ(props.label, "Master");
}

TEST_F(DebianPlugIn, ProcessesAKnownSignalAndTakesAParameter)
{
    g_hostCalls = 0;
    // Open, sample rate, block size and then effMainsChanged with 1 switch the effect on before
    // processing. It is switched off with 0 at the end.
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    effect->dispatcher(effect, effSetBlockSize, 0, kFrames, nullptr, 0.0f);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    // A positive count shows the effect called the host during this sequence.
    EXPECT_GT(g_hostCalls, 0);

    // All bands at 0 dB: the signal passes unchanged.
    Run(4);
    for (int k = 0; k < kFrames; ++k)
        ASSERT_NEAR(out[k], in[k], 1e-4) << "frame " << k;

    // Master 0.25 of its range is -12 dB, a quarter of the amplitude.
    effect->setParameter(effect, 3, 0.25f);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 3), 0.25f);
    // Only the last of eight blocks is compared, so any smoothing of the change in the earlier
    // blocks is left out.
    Run(8);
    for (int k = 0; k < kFrames; ++k)
        ASSERT_NEAR(out[k], 0.25f * in[k], 1e-4) << "frame " << k;

    effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
}

}  // namespace
