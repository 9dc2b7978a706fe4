/*
 * Tests a cross-point mixer effect that is opened by a name of the form "Crosspoint N x M". The
 * tests cover the initial gain matrix for each shape, the refusal of malformed or oversized names,
 * and the parameter list: a target chain id at index 0, then one coefficient per input/output cell
 * in row-major order. They also check that stored parameter values are kept plain while each cell
 * is limited, and that ProcessSideChains adds the weighted input to the side-chain bus chosen by
 * the target id while copying input to output. The engine-bound tests follow parameters through an
 * effect record and through GUI parameter messages routed by the engine's controller.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "PlugInEngine.h"
#include "Engine/VTXDSPCrossPoint.h"

using namespace Veltrix;

namespace {

// Expected gain of each cell in a 2 x 1 matrix, about 0.7071. With inputs 1 and 2, the mixed
// sample is 3 x 0.7071 ≈ 2.121, which the first MixIntoTheTargetChain case adds onto its target.
const float kInvSqrt2 = static_cast<float>(1.0 / std::sqrt(2.0));

// Builds a 48 kHz float bus. Every frame of channel c holds value + c, so Bus(0, 2, 2, 1.0f) gives
// channel 0 = {1, 1} and channel 1 = {2, 2}. The per-channel offset lets the mix tests tell which
// input channel reached a target.
VTXAudioBusPtr Bus(VTXLong id, VTXLong channels, VTXLong frames, float value)
{
    VTXAudioBusPtr bus(new CVTXAudioBus<float>(id, 48000.0));
    bus->SetChannels(channels, frames, frames);
    for (size_t c = 0; c < bus->GetChannelCount(); ++c)
        for (VTXLong k = 0; k < frames; ++k)
            bus->GetChannel(c).GetData()[k] = value + static_cast<float>(c);
    return bus;
}

// Copies one channel's frames into a vector so whole channels can be compared with EXPECT_EQ. The
// length follows GetFrames, so a shorter target bus yields a shorter vector.
std::vector<float> Channel(const VTXAudioBusPtr& bus, size_t c)
{
    const auto& ch = bus->GetChannel(c);
    return std::vector<float>(ch.GetData(), ch.GetData() + ch.GetFrames());
}

// A cross-point outside any engine: no controller, opened with `name`.
std::unique_ptr<CVTXDSPCrossPoint> Opened(const std::string& name)
{
    std::unique_ptr<CVTXDSPCrossPoint> x(new CVTXDSPCrossPoint(nullptr, "x", kEngineConnection));
    // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions
    // returning void. A refused name is reported against that name, and the instance is still
    // returned.
    EXPECT_EQ(x->Open(name), 0) << name;
    return x;
}

// The table fixes each shape's starting cells. Square shapes start as identity, 2 x 1 starts at
// 1/sqrt(2) per cell, 1 x 2, 8 x 1 and 24 x 1 start at 1, 5 x 1 starts at 0.2, and 4 x 2 and 2 x 4
// start at 0.25.
TEST(CrossPoint, InitialMatrixByShape)
{
    struct Case {
        const char* name;
        std::vector<float> cells;  // row-major, input by input
    } cases[] = {
        {"Crosspoint 2 x 2", {1, 0, 0, 1}},
        {"Crosspoint 2 x 1", {kInvSqrt2, kInvSqrt2}},
        {"Crosspoint 1 x 2", {1, 1}},
        {"Crosspoint 8 x 1", std::vector<float>(8, 1.0f)},
        {"Crosspoint 24 x 1", std::vector<float>(24, 1.0f)},
        {"Crosspoint 4 x 2", std::vector<float>(8, 0.25f)},
        {"Crosspoint 2 x 4", std::vector<float>(8, 0.25f)},
        {"Crosspoint 3 x 3", {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {"Crosspoint 5 x 1", std::vector<float>(5, 0.2f)},
    };
    for (const auto& c : cases) {
        auto x = Opened(c.name);
        // Asserted first because the loop below indexes c.cells by i * outputs + j; a shape
        // mismatch would read past the vector.
        ASSERT_EQ(static_cast<size_t>(x->GetInputs() * x->GetOutputs()), c.cells.size()) << c.name;
        // One parameter more than cells, since index 0 is the target chain id and the coefficients
        // follow it.
        EXPECT_EQ(x->GetParameterCount(), static_cast<int>(c.cells.size()) + 1) << c.name;
        // Cell (i, j) sits at i * outputs + j; in a 3 x 3 matrix cell (1, 1) is entry 4, which is
        // 1 on the diagonal.
        for (VTXLong i = 0; i < x->GetInputs(); ++i)
            for (VTXLong j = 0; j < x->GetOutputs(); ++j)
                EXPECT_FLOAT_EQ(x->GetCell(i, j), c.cells[static_cast<size_t>(i * x->GetOutputs() + j)])
                    << c.name << " cell " << i << "," << j;
        EXPECT_EQ(x->GetName(), c.name);
    }
}

// Refused names either lack a second size, are not numeric, are negative, or exceed 64 on either
// side. 64 x 64 is the largest accepted shape and gives 1 + 4096 parameters.
TEST(CrossPoint, NamesWithoutTwoUsableSizesAreRefused)
{
    const char* refused[] = {"Crosspoint 2", "Crosspoint x 2", "Foo", "Crosspoint -1 x 2", "Crosspoint 2 x -3",
                             "Crosspoint 100000 x 100000", "Crosspoint 65 x 1", "Crosspoint 1 x 65"};
    for (const char* name : refused) {
        CVTXDSPCrossPoint x(nullptr, "x", kEngineConnection);
        EXPECT_EQ(x.Open(name), 1) << name;
        // A refused name is still stored so the host can name it in its report, but no parameters
        // are created.
        EXPECT_EQ(x.GetName(), name) << "kept for the host's message";
        EXPECT_EQ(x.GetParameterCount(), 0) << name;
    }
    // IsCrossPointName is static and judges the form alone: a single size does not make a
    // cross-point name.
    EXPECT_FALSE(CVTXDSPCrossPoint::IsCrossPointName("Crosspoint 2"));
    EXPECT_TRUE(CVTXDSPCrossPoint::IsCrossPointName("Crosspoint 2 x 1"));
    auto largest = Opened("Crosspoint 64 x 64");
    EXPECT_EQ(largest->GetParameterCount(), 1 + 64 * 64);
}

TEST(CrossPoint, ParameterDescriptions)
{
    auto x = Opened("Crosspoint 2 x 2");
    EXPECT_EQ(x->GetParameterCount(), 5);
    // Coefficient names give the input digit, then the output digit. Index 5, one past the count
    // of a 2 x 2 matrix, reads "n/a".
    const char* names[] = {"Target Chain Id", "Coeff: 00", "Coeff: 01", "Coeff: 10", "Coeff: 11", "n/a"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(x->GetParameterName(i, 0), names[i]);

    boost::shared_ptr<CVTXAudioParameterCfg> target(new CVTXAudioParameterCfg());
    // The curve is set beforehand so that the final check shows GetParameterProperties writes only
    // the keys it owns.
    target->curve = 7;
    ASSERT_EQ(x->GetParameterProperties(0, target), 0);
    // The target chain id ranges from -1 to 8 in whole steps.
    EXPECT_EQ(target->minValue, -1.0);
    EXPECT_EQ(target->maxValue, 8.0);
    EXPECT_EQ(target->step, 1.0);
    EXPECT_EQ(target->shortName, "Target Chain Id");
    EXPECT_EQ(target->units, std::vector<std::string>{""});
    EXPECT_EQ(target->value, 0.0);
    EXPECT_EQ(target->defaultValue, 0.0);
    EXPECT_EQ(target->curve, 7) << "other keys untouched";

    boost::shared_ptr<CVTXAudioParameterCfg> coeff(new CVTXAudioParameterCfg());
    ASSERT_EQ(x->GetParameterProperties(1, coeff), 0);
    // The step is compared with the float 0.0001 widened to double, so it must come from a float
    // constant rather than the exact double.
    EXPECT_EQ(coeff->step, static_cast<double>(0.0001f));
    EXPECT_EQ(coeff->units, std::vector<std::string>{"-"});
    EXPECT_EQ(coeff->value, 1.0);
    EXPECT_EQ(coeff->defaultValue, 1.0);
    // Properties for an index at or past the parameter count are refused with 1.
    EXPECT_EQ(x->GetParameterProperties(5, coeff), 1);

    double v = 42.0;
    // An unset target chain reads -1, which the mix tests treat as sending nothing.
    EXPECT_EQ(x->GetParameter(0, &v), 0);
    EXPECT_EQ(v, -1.0);
    v = 42.0;
    // A read past the count still returns 0 but writes nothing into the out value.
    EXPECT_EQ(x->GetParameter(5, &v), 0);
    EXPECT_EQ(v, 42.0) << "out untouched beyond the count";
}

// A coefficient keeps the exact value it was set to, while its cell is limited. Index 3 (input 1,
// output 0) set to 1.5 gives a cell of 1.0, index 2 set to -0.5 gives 0.0, and 0.3 passes
// unchanged. Index 0 is the target chain and has no cell.
TEST(CrossPoint, SetParameterKeepsPlainValueAndLimitsTheCell)
{
    auto x = Opened("Crosspoint 2 x 2");
    struct Case {
        int index;
        double value;
        double plain;
        VTXLong cellIn, cellOut;
        float cell;
    } cases[] = {
        {3, 1.5, 1.5, 1, 0, 1.0f},    // input 1, output 0
        {2, -0.5, -0.5, 0, 1, 0.0f},  // input 0, output 1
        {4, 0.3, 0.3, 1, 1, 0.3f},
        {0, 2.7, 2.7, -1, -1, 0.0f},  // target chain: no cell
    };
    for (const auto& c : cases) {
        EXPECT_EQ(x->SetParameter("ignored", c.index, c.value), 0);
        double v = 0.0;
        x->GetParameter(c.index, &v);
        EXPECT_EQ(v, c.plain) << c.index;
        if (c.cellIn >= 0)
            EXPECT_FLOAT_EQ(x->GetCell(c.cellIn, c.cellOut), c.cell) << c.index;
    }
    std::vector<double> before;
    x->GetParameters(&before);
    // Indices outside the target and coefficient range return 0 and must leave every stored
    // parameter as it was.
    for (int special : {100000, 100001, 100002, 100003, -1})
        EXPECT_EQ(x->SetParameter("", special, 1.0), 0);
    std::vector<double> after;
    x->GetParameters(&after);
    EXPECT_EQ(before, after);
}

// Each case's parameters are set in order before processing. targetChannels is the width of
// side-chain bus 5, stopped calls Stop first, and copied tells whether the output bus ends with
// input channel 0 or keeps its -9 fill.
struct MixCase {
    const char* what;
    const char* name;
    std::vector<std::pair<int, double>> parameters;
    VTXLong targetChannels;
    bool stopped;
    std::vector<std::vector<float>> target;  // expected frames per target channel
    bool copied;                             // the separate output bus holds the input
};

// Traces: in the 2 x 1 case with target 5, the target becomes 0.5 + 1 x 0.7071 + 2 x 0.7071 ≈
// 2.621. In the 2 x 2 case, a one-channel target only receives output 0, so it gets 0.5 +
// cell(0,0) x 1 + cell(1,0) x 2 = 0.5 + 0.25 + 0.25 = 1.0, with cell(1,0) still read at index 1 x
// 2 + 0. A chain id of 5.9 is truncated to 5.
TEST(CrossPoint, MixIntoTheTargetChain)
{
    // Input channel c holds 1 + c; target channel c starts at 0.5 + c.
    const MixCase cases[] = {
        {"2 x 1 sums both inputs", "Crosspoint 2 x 1", {{0, 5}}, 1, false, {{0.5f + 3 * kInvSqrt2, 0.5f + 3 * kInvSqrt2}}, true},
        {"target -1 sends nothing", "Crosspoint 2 x 1", {}, 1, false, {{0.5f, 0.5f}}, true},
        {"unknown chain sends nothing", "Crosspoint 2 x 1", {{0, 7}}, 1, false, {{0.5f, 0.5f}}, true},
        {"stopped neither mixes nor copies", "Crosspoint 2 x 1", {{0, 5}}, 1, true, {{0.5f, 0.5f}}, false},
        {"target with fewer channels keeps i x outputs + j", "Crosspoint 2 x 2",
         {{0, 5}, {1, 0.25}, {2, 0.5}, {3, 0.125}, {4, 1.0}}, 1, false, {{0.5f + 0.25f * 1 + 0.125f * 2, 0.5f + 0.25f + 0.25f}}, true},
        {"chain id is truncated", "Crosspoint 1 x 2", {{0, 5.9}}, 2, false, {{1.5f, 1.5f}, {2.5f, 2.5f}}, true},
    };
    for (const auto& c : cases) {
        auto x = Opened(c.name);
        for (const auto& p : c.parameters)
            x->SetParameter("", p.first, p.second);
        if (c.stopped)
            x->Stop();
        auto input = Bus(0, x->GetInputs(), 2, 1.0f);
        // The output starts at -9 so a copy of the input is visible as 1 afterwards.
        auto output = Bus(1, x->GetInputs(), 2, -9.0f);
        // Chain 5 is the target; chain 6 is a bystander whose zeros must survive, showing that
        // only the selected chain receives the mix.
        VTXSideChainMap map{{5, Bus(5, c.targetChannels, 2, 0.5f)}, {6, Bus(6, 2, 2, 0.0f)}};
        map[5]->GetChannel(0).SetWritten(false);
        x->ProcessSideChains(input.get(), output.get(), map);
        for (size_t ch = 0; ch < c.target.size(); ++ch) {
            const auto got = Channel(map[5], ch);
            ASSERT_EQ(got.size(), c.target[ch].size()) << c.what;
            for (size_t k = 0; k < got.size(); ++k)
                EXPECT_FLOAT_EQ(got[k], c.target[ch][k]) << c.what << " channel " << ch;
        }
        EXPECT_EQ(Channel(map[6], 0), std::vector<float>(2, 0.0f)) << c.what;
        EXPECT_EQ(Channel(input, 0), std::vector<float>(2, 1.0f)) << c.what << ": the input passes unchanged";
        EXPECT_EQ(Channel(output, 0), std::vector<float>(2, c.copied ? 1.0f : -9.0f)) << c.what;
    }
}

// The input has 8 frames but the target only 4, so the mix stops at 4 frames, each becoming 0 + 1
// x 1. The input bus is passed as output too.
TEST(CrossPoint, MixUsesTheShortestChannelAndMarksTheTarget)
{
    auto x = Opened("Crosspoint 1 x 1");
    // Target chain 2 matches the key of the only bus in the map.
    x->SetParameter("", 0, 2);
    auto input = Bus(0, 1, 8, 1.0f);
    VTXSideChainMap map{{2, Bus(2, 1, 4, 0.0f)}};
    // The written flag is cleared first, so the final IsWritten check can only pass if the mix set
    // it.
    map[2]->GetChannel(0).SetWritten(false);
    x->ProcessSideChains(input.get(), input.get(), map);
    EXPECT_EQ(Channel(map[2], 0), std::vector<float>(4, 1.0f));
    EXPECT_TRUE(map[2]->GetChannel(0).IsWritten());
}

// Process ignores the target chain and copies each input channel to output: 3 on channel 0 and 4
// on channel 1.
TEST(CrossPoint, ProcessPassesThrough)
{
    auto x = Opened("Crosspoint 2 x 2");
    x->SetParameter("", 0, 1);
    auto input = Bus(0, 2, 4, 3.0f);
    auto output = Bus(1, 2, 4, 0.0f);
    x->Process(input.get(), output.get());
    EXPECT_EQ(Channel(output, 0), std::vector<float>(4, 3.0f));
    EXPECT_EQ(Channel(output, 1), std::vector<float>(4, 4.0f));
}

TEST(CrossPoint, StateTravelsThroughTheEffectRecord)
{
    PlugInEngine engine(false);
    boost::shared_ptr<CVTXEffectModuleCfg> record(new CVTXEffectModuleCfg());
    // Six stored entries for a 2 x 2 matrix with five parameters. Index 0 holds target 3, and
    // index 2 is unset.
    const double stored[] = {3.0, 0.5, kVTXUnsetDouble, 0.75, 0.125, 9.0};
    for (double v : stored) {
        boost::shared_ptr<CVTXAudioParameterCfg> p(new CVTXAudioParameterCfg());
        p->value = v;
        record->parameters.push_back(p);
    }
    CVTXDSPCrossPoint x(engine.Controller(), MakeEffectModuleAddress(0, 0), kEngineConnection);
    // Before Initialize hands over a record, both storing and restoring fail with 1.
    EXPECT_EQ(x.StoreState(), 1) << "no record yet";
    EXPECT_EQ(x.RestoreState(), 1);
    EXPECT_EQ(x.Initialize(record), 0);
    ASSERT_EQ(x.Open("Crosspoint 2 x 2"), 0);

    // Open restores the stored values over the initial ones; an unset entry keeps its value.
    std::vector<double> values;
    x.GetParameters(&values);
    // The unset index 2 keeps its initial identity value 0 for cell (0,1), and index 1 restores
    // cell (0,0) to 0.5.
    EXPECT_EQ(values, (std::vector<double>{3.0, 0.5, 0.0, 0.75, 0.125}));
    EXPECT_FLOAT_EQ(x.GetCell(0, 0), 0.5f);

    x.SetParameter("", 2, 0.625);
    EXPECT_EQ(x.StoreState(), 0);
    std::vector<double> written;
    for (const auto& entry : record->parameters)
        written.push_back(boost::dynamic_pointer_cast<CVTXAudioParameterCfg>(entry)->value);
    // StoreState writes the five live values in order, and the sixth entry, beyond the parameter
    // count, comes back as 0.0 instead of 9.0.
    EXPECT_EQ(written, (std::vector<double>{3.0, 0.5, 0.625, 0.75, 0.125, 0.0}));

    CVTXDSPCrossPoint detached(nullptr, "y", kEngineConnection);
    // A module made with a null controller refuses a record with 1.
    EXPECT_EQ(detached.Initialize(record), 1) << "no controller";
}

// A change at index 3 with value 0.5, sent from the GUI side to effect address (2, 1), reaches
// this module only after the sides are drained. It sets cell (1, 0), and the engine controller
// then reads the same value back by address.
TEST(CrossPoint, ParameterMessagesReachItUnderItsEffectAddress)
{
    PlugInEngine engine(false);
    const std::string address = MakeEffectModuleAddress(2, 1);
    CVTXDSPCrossPoint x(engine.Controller(), address, kEngineConnection);
    ASSERT_EQ(x.Open("Crosspoint 2 x 2"), 0);
    engine.sides.gui.controller()->SendParameterChange(sParameterChange(address, kGUIConnection, "gui", 3, 0.5));
    engine.sides.Drain();
    EXPECT_FLOAT_EQ(x.GetCell(1, 0), 0.5f);
    double v = 0.0;
    EXPECT_EQ(engine.sides.engine.controller()->GetModuleParameter(address, 3, &v), 0);
    EXPECT_EQ(v, 0.5);
}

}  // namespace
