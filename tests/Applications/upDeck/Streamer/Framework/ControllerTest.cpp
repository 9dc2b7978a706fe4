// The controller base: the parameter table published as VST3 parameters,
// plain and normalised values, units, and no editor.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "FwTestPlugin.h"
#include "VTXUtf8.h"
#include "PluginHosting/VTXVST3HostObjects.h"
#include "PluginHosting/VTXVST3ParameterChanges.h"

using namespace Veltrix;
using namespace vst3;
using kalxfw::CVTXFwTestController;

namespace {

// Builds a std::u16string from the characters before the terminator that StringLength16 finds,
// then converts it to UTF-8 so fixed-size VST3 string fields compare with plain literals.
std::string Text(const char16* s)
{
    return utf8util::WideToUtf8(std::u16string(s, StringLength16(s)));
}

// Each test gets its own controller, initialised against the shared host instance and terminated
// in TearDown; adopt takes over the reference that new created instead of adding a second one.
class PluginController : public testing::Test {
protected:
    void SetUp() override
    {
        controller = IPtr<CVTXFwTestController>::adopt(new CVTXFwTestController);
        ASSERT_EQ(controller->initialize(&CVTXVST3Host::Instance()), kResultOk);
    }
    void TearDown() override { controller->terminate(); }

    IPtr<CVTXFwTestController> controller;
};

struct InfoCase {
    ParamID id;
    const char* title;
    const char* units;
    int32 stepCount;
    double defaultNormalized;
    UnitID unit;
    int32 flags;
};

TEST_F(PluginController, ParametersAsTheHostSeesThem)
{
    // In each row the id equals the row's index, so getParameterInfo(i) is expected to list the
    // parameters in id order.
    const InfoCase expected[] = {
        // Stepped: its first value name is its unit text.
        {0, "Transport", "Stopped", 2, 0.0, 1, ParameterInfo::kCanAutomate},
        // Step 0: continuous.
        {1, "Gain", "x", 0, 0.5, 0, ParameterInfo::kCanAutomate},
        {2, "Level Meter #0", "dB", 120, 0.0, 2, ParameterInfo::kIsReadOnly},
        // A unit that was never declared: the root unit.
        {3, "Echo", "-", 0, 0.0, kRootUnitId, ParameterInfo::kIsReadOnly},
        // 2^53 steps do not fit the field.
        {4, "Elapsed Time", "s", 0, 0.0, 1, ParameterInfo::kIsReadOnly},
    };
    // Five parameters, so index 5 is one past the end and must be answered with kResultFalse
    // rather than an entry.
    ASSERT_EQ(controller->getParameterCount(), 5);
    for (int32 i = 0; i < 5; ++i) {
        const InfoCase& e = expected[i];
        ParameterInfo info;
        ASSERT_EQ(controller->getParameterInfo(i, info), kResultOk);
        EXPECT_EQ(info.id, e.id) << e.title;
        EXPECT_EQ(Text(info.title), e.title);
        EXPECT_EQ(Text(info.shortTitle), e.title);
        EXPECT_EQ(Text(info.units), e.units) << e.title;
        EXPECT_EQ(info.stepCount, e.stepCount) << e.title;
        EXPECT_EQ(info.defaultNormalizedValue, e.defaultNormalized) << e.title;
        EXPECT_EQ(info.unitId, e.unit) << e.title;
        EXPECT_EQ(info.flags, e.flags) << e.title;
        // No value has been set yet, so the value the host reads back must be the default it was
        // told about.
        EXPECT_EQ(controller->getParamNormalized(e.id), e.defaultNormalized) << e.title;
    }
    ParameterInfo info;
    EXPECT_EQ(controller->getParameterInfo(5, info), kResultFalse);
}

struct StepCase {
    const char* name;
    double minimum, maximum, step;
    int32 count;
};

TEST(PluginControllerStepCount, FromRangeAndStep)
{
    // The counts match the range's width divided by the step, rounded to the nearest whole number:
    // 10/3 is about 3.33 and gives 3, 10/4 is 2.5 and gives 3, and 30/double(0.1f) is just under
    // 300 and gives 300. A width of 2^53 overflows int32 and gives 0, as do zero and negative
    // steps.
    const StepCase cases[] = {
        {"0..2 by 1", 0, 2, 1, 2},
        {"zero step", -12, 12, 0, 0},
        {"symmetric", -12, 12, 6, 4},
        {"rounded down", 0, 10, 3, 3},
        {"rounded up", 0, 10, 4, 3},
        // The width of the range, not the sum of the magnitudes.
        {"range not starting at zero", 20, 100, 20, 4},
        {"release", 20, 2000, 0.1, 19800},
        {"single-precision step", -15, 15, double(0.1f), 300},
        {"meter", -60, 0, 0.5, 120},
        {"too many steps", 0, 9007199254740992.0, 1, 0},
        {"just fits", 0, 2147483647.0, 1, 2147483647},
        {"negative step", 0, 10, -1, 0},
    };
    for (const StepCase& c : cases) {
        // Only range and step change between cases; the default is put at the minimum so it always
        // lies in the range.
        const CVTXPluginParameter p(1, "P", "-", c.minimum, c.maximum, c.step, c.minimum, kCurveLinear, false, 0,
                                    false);
        EXPECT_EQ(CVTXPluginController::StepCount(p), c.count) << c.name;
    }
}

struct ConversionCase {
    const char* name;
    ParamID id;
    double normalized;
    double plain;
};

TEST_F(PluginController, NormalizedToPlainGoesThroughTheTable)
{
    // Worked values: transport spans 0..2, so 0.3 maps to 0.6 and rounds to 1, while 0.2 maps to
    // 0.4 and rounds to 0. Gain spans 0..2, so 0.25 gives 0.5 and 1.5 is clamped to 2. The meter
    // spans -60..0, so 0.5 gives -30. An id not in the table gives 0.
    const ConversionCase cases[] = {
        {"curve 3 rounds up", kalxfw::kTransport, 0.3, 1.0},
        {"curve 3 rounds down", kalxfw::kTransport, 0.2, 0.0},
        {"curve 3 at the top", kalxfw::kTransport, 1.0, 2.0},
        {"linear", kalxfw::kGain, 0.25, 0.5},
        {"linear below zero", kalxfw::kMeter, 0.5, -30.0},
        {"limited to the range", kalxfw::kGain, 1.5, 2.0},
        {"unknown id", 99, 0.5, 0.0},
    };
    for (const ConversionCase& c : cases)
        EXPECT_DOUBLE_EQ(controller->normalizedParamToPlain(c.id, c.normalized), c.plain) << c.name;
    // The entry keeps the last conversion as its value.
    controller->normalizedParamToPlain(kalxfw::kGain, 0.25);
    // at() throws for a missing id, so a table without kGain fails the test rather than reading an
    // inserted default.
    EXPECT_DOUBLE_EQ(controller->GetParameterTable().at(kalxfw::kGain).value, 0.5);
}

TEST_F(PluginController, PlainToNormalizedGoesThroughTheTable)
{
    // The reverse mapping: gain 1.5/2 gives 0.75, meter (-15+60)/60 gives 0.75, and transport 1/2
    // gives 0.5. A plain 7 is clamped to 1, and an unknown id gives 0.5.
    const ConversionCase cases[] = {
        {"linear", kalxfw::kGain, 0.75, 1.5},
        {"below zero", kalxfw::kMeter, 0.75, -15.0},
        {"list", kalxfw::kTransport, 0.5, 1.0},
        {"limited", kalxfw::kGain, 1.0, 7.0},
        {"unknown id", 99, 0.0, 0.5},
    };
    for (const ConversionCase& c : cases)
        EXPECT_DOUBLE_EQ(controller->plainParamToNormalized(c.id, c.plain), c.normalized) << c.name;
    // The last gain case stored the clamped 1.0, so the table keeps the normalised result of the
    // latest conversion.
    EXPECT_DOUBLE_EQ(controller->GetParameterTable().at(kalxfw::kGain).normalizedValue, 1.0);
}

TEST_F(PluginController, UnitsAndNoEditor)
{
    // Only declared units are counted; the root unit is not among the two.
    ASSERT_EQ(controller->getUnitCount(), 2);
    const struct {
        UnitID id;
        const char* name;
    } units[] = {{1, "Transport"}, {2, "Level Meters"}};
    for (int32 i = 0; i < 2; ++i) {
        UnitInfo info;
        ASSERT_EQ(controller->getUnitInfo(i, info), kResultOk);
        EXPECT_EQ(info.id, units[i].id);
        EXPECT_EQ(Text(info.name), units[i].name);
        EXPECT_EQ(info.parentUnitId, kRootUnitId);
        EXPECT_EQ(info.programListId, kNoProgramListId);
    }
    EXPECT_EQ(controller->getProgramListCount(), 0);

    // No name, whether empty, unknown or null, yields an editor view.
    for (const char* view : {"editor", "", "anything"})
        EXPECT_EQ(controller->createView(view), nullptr) << view;
    EXPECT_EQ(controller->createView(nullptr), nullptr);
}

// The component's state is read as the component's record: what is no such
// record is refused. The controller's own state calls read nothing.
TEST_F(PluginController, ComponentStateIsReadControllerStateIsNot)
{
    const struct {
        std::string text;
        tresult result;
    } cases[] = {
        {"xy", kResultFalse},
        {"<dict><key>Other</key><integer>1</integer></dict>", kResultFalse},
        {"<dict><key>Count</key><integer>3</integer></dict>", kResultOk},
        {"", kResultOk},
    };
    // Stderr is captured and thrown away so that messages about refused states do not clutter the
    // test output; only the result is checked.
    for (const auto& c : cases) {
        CVTXStream stream(std::vector<char>(c.text.begin(), c.text.end()));
        testing::internal::CaptureStderr();
        EXPECT_EQ(controller->setComponentState(&stream), c.result) << c.text;
        testing::internal::GetCapturedStderr();
    }
    // A null stream is an invalid argument, which is a different answer from a refused record.
    EXPECT_EQ(controller->setComponentState(nullptr), kInvalidArgument);

    // The position stays at 0 after setState and the stream still holds its 2 bytes after
    // getState, so the controller neither reads nor writes its own state.
    CVTXStream stream(std::vector<char>{'x', 'y'});
    EXPECT_EQ(controller->setState(&stream), kResultOk);
    int64 at = -1;
    stream.tell(&at);
    EXPECT_EQ(at, 0);
    EXPECT_EQ(controller->getState(&stream), kResultOk);
    EXPECT_EQ(stream.Bytes().size(), 2u);
}

TEST_F(PluginController, HostValuesAndHandler)
{
    EXPECT_EQ(controller->setParamNormalized(kalxfw::kGain, 0.8), kResultOk);
    EXPECT_EQ(controller->getParamNormalized(kalxfw::kGain), 0.8);
    // An unknown id is refused when set and reads back as 0.
    EXPECT_EQ(controller->setParamNormalized(99, 0.8), kResultFalse);
    EXPECT_EQ(controller->getParamNormalized(99), 0.0);

    // Setting the same handler twice leaves a count of 2: adopt holds one reference and the
    // controller holds only one more. terminate drops the controller's reference.
    auto handler = IPtr<CVTXVST3ComponentHandler>::adopt(new CVTXVST3ComponentHandler);
    EXPECT_EQ(controller->setComponentHandler(handler.get()), kResultOk);
    EXPECT_EQ(controller->setComponentHandler(handler.get()), kResultOk);
    EXPECT_EQ(handler->RefCount(), 2u);
    EXPECT_EQ(controller->GetComponentHandler(), handler.get());
    controller->terminate();
    EXPECT_EQ(handler->RefCount(), 1u);
}

TEST(PluginControllerLifecycle, InitializeTwiceAndAgainAfterTerminate)
{
    auto controller = IPtr<CVTXFwTestController>::adopt(new CVTXFwTestController);
    ASSERT_EQ(controller->initialize(&CVTXVST3Host::Instance()), kResultOk);
    // The base's failure is answered as is, and nothing is registered twice.
    EXPECT_EQ(controller->initialize(&CVTXVST3Host::Instance()), kResultFalse);
    EXPECT_EQ(controller->getParameterCount(), 5);
    EXPECT_EQ(controller->getUnitCount(), 2);
    ASSERT_EQ(controller->terminate(), kResultOk);
    ASSERT_EQ(controller->initialize(&CVTXVST3Host::Instance()), kResultOk);
    EXPECT_EQ(controller->getParameterCount(), 5);
    EXPECT_EQ(controller->getUnitCount(), 2);
    controller->terminate();
}

TEST(PluginControllerTitles, CutToTheField)
{
    class LongTitle : public CVTXPluginController {
    public:
        // The title has 200 characters, and the first value name, used here as the unit text, has
        // 150.
        LongTitle() : CVTXPluginController(Table()) {}
        static VTXParameterTable Table()
        {
            VTXParameterTable t;
            InsertParameter(t, CVTXPluginParameter(0, std::string(200, 'T'), {std::string(150, 'u'), "v"}, 0, 1, 0,
                                                   0, kCurveLinear, false, 0, false));
            return t;
        }
    };
    auto controller = IPtr<LongTitle>::adopt(new LongTitle);
    // A null host context is accepted for this controller.
    ASSERT_EQ(controller->initialize(nullptr), kResultOk);
    ParameterInfo info;
    ASSERT_EQ(controller->getParameterInfo(0, info), kResultOk);
    // ParameterInfo strings hold 128 UTF-16 units including the terminator, so both fields are cut
    // to 127 characters.
    EXPECT_EQ(Text(info.title), std::string(127, 'T'));
    EXPECT_EQ(Text(info.units), std::string(127, 'u'));
    controller->terminate();
}

}  // namespace
