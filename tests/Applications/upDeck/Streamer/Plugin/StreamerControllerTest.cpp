// The streaming controller in-process: it keeps no state, declares no unit
// and shows no editor.

#include <gtest/gtest.h>

#include "FrameworkTestHost.h"
#include "VTXStreamer.h"
#include "PluginHosting/VTXVST3HostObjects.h"

using namespace Veltrix;
using namespace vst3;
using fwtest::ChunkStream;

namespace {

TEST(StreamerController, KeepsNoStateAndShowsNothing)
{
    auto controller = IPtr<CVTXStreamerEditController>::adopt(new CVTXStreamerEditController);
    ASSERT_EQ(controller->initialize(&CVTXVST3Host::Instance()), kResultOk);

    // The component's state is read as the streamer's record (no parameter
    // lives in it); what is no such record is refused. Its own state: nothing.
    const std::string record = "<dict><key>SessionName</key><string>S</string></dict>";
    auto component = IPtr<ChunkStream>::adopt(new ChunkStream(record));
    EXPECT_EQ(controller->setComponentState(component.get()), kResultOk);
    auto garbage = IPtr<ChunkStream>::adopt(new ChunkStream("garbage"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(controller->setComponentState(garbage.get()), kResultFalse);
    testing::internal::GetCapturedStderr();
    auto in = IPtr<ChunkStream>::adopt(new ChunkStream(record));
    EXPECT_EQ(controller->setState(in.get()), kResultOk);
    EXPECT_TRUE(in->asked.empty());
    auto out = IPtr<ChunkStream>::adopt(new ChunkStream);
    EXPECT_EQ(controller->getState(out.get()), kResultOk);
    EXPECT_EQ(out->writes, 0);

    EXPECT_EQ(controller->createView("editor"), nullptr);
    IPtr<IUnitInfo> units = QueryInterface<IUnitInfo>(static_cast<IEditController*>(controller.get()));
    if (units) {
        for (int32 i = 0; i < units->getUnitCount(); ++i) {
            UnitInfo info{};
            ASSERT_EQ(units->getUnitInfo(i, info), kResultOk);
            EXPECT_EQ(info.id, kRootUnitId) << "only the root unit";
        }
    }
    // The streaming state rounds: 0.3 of 0..2 is 1, 0.2 is 0.
    EXPECT_EQ(controller->normalizedParamToPlain(kStreamerParamStreaming, 0.3), 1.0);
    EXPECT_EQ(controller->normalizedParamToPlain(kStreamerParamStreaming, 0.2), 0.0);
    EXPECT_EQ(controller->normalizedParamToPlain(5, 0.5), 0.0);
    controller->terminate();
}

}  // namespace
