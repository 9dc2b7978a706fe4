// Value queues, parameter-change lists and the component handler's pending
// points, including a transfer while another thread adds points.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "PluginHosting/VTXVST3ParameterChanges.h"

using namespace Veltrix;
using namespace vst3;

namespace {

struct PointValue {
    int32 offset;
    double value;
};

// Copies every point of a queue in index order; a failed getPoint is recorded without stopping the
// loop.
std::vector<PointValue> Points(IParamValueQueue* q)
{
    std::vector<PointValue> points;
    for (int32 i = 0; i < q->getPointCount(); ++i) {
        PointValue p{};
        EXPECT_EQ(q->getPoint(i, p.offset, p.value), kResultOk);
        points.push_back(p);
    }
    return points;
}

TEST(VST3ValueQueue, SameOffsetReplacesOthersKeepOffsetOrder)
{
    CVTXVST3ParamValueQueue queue(0);
    // Three adds at offset 0 keep one point holding the last value, 0.2, and each add reports
    // index 0.
    for (double v : {0.1, 0.5, 0.2}) {
        int32 index = -1;
        ASSERT_EQ(queue.addPoint(0, v, index), kResultOk);
        EXPECT_EQ(index, 0);
    }
    ASSERT_EQ(queue.getPointCount(), 1);
    EXPECT_EQ(Points(&queue)[0].value, 0.2);

    // Sorted by offset whatever the order of adding: 300 then 100 reads 100
    // first, as plug-ins that ramp between points need.
    int32 index = -1;
    ASSERT_EQ(queue.addPoint(300, 0.7, index), kResultOk);
    EXPECT_EQ(index, 1);
    // The index is where the point lands. 300 goes at 1, then 100 goes before it at 1. The second
    // 300 replaces the point now at 2, and 500 lands at 3.
    ASSERT_EQ(queue.addPoint(100, 0.9, index), kResultOk);
    EXPECT_EQ(index, 1);
    ASSERT_EQ(queue.addPoint(300, 0.8, index), kResultOk);
    EXPECT_EQ(index, 2);
    ASSERT_EQ(queue.addPoint(500, 0.3, index), kResultOk);
    EXPECT_EQ(index, 3);
    const std::vector<PointValue> points = Points(&queue);
    ASSERT_EQ(points.size(), 4u);
    const int32 offsets[] = {0, 100, 300, 500};
    const double values[] = {0.2, 0.9, 0.8, 0.3};
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i].offset, offsets[i]) << i;
        EXPECT_EQ(points[i].value, values[i]) << i;
    }

    int32 offset = 0;
    double value = 0;
    // Indexes 4 and -1 are outside the four points.
    EXPECT_EQ(queue.getPoint(4, offset, value), kResultFalse);
    EXPECT_EQ(queue.getPoint(-1, offset, value), kResultFalse);
}

TEST(VST3ParameterChanges, OneQueuePerParameter)
{
    auto changes = IPtr<CVTXVST3ParameterChanges>::adopt(new CVTXVST3ParameterChanges);
    int32 index = -1;
    IParamValueQueue* seven = changes->addParameterData(7, index);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(index, 0);
    // Asking again for id 7 returns the same queue and the same index, not a second queue.
    EXPECT_EQ(changes->addParameterData(7, index), seven);
    EXPECT_EQ(index, 0);
    IParamValueQueue* nine = changes->addParameterData(9, index);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(nine->getParameterId(), 9u);
    EXPECT_EQ(changes->getParameterCount(), 2);
    EXPECT_EQ(changes->getParameterData(0), seven);
    EXPECT_EQ(changes->getParameterData(1), nine);
    EXPECT_EQ(changes->getParameterData(2), nullptr);
    EXPECT_EQ(changes->getParameterData(-1), nullptr);

    changes->Clear();
    EXPECT_EQ(changes->getParameterCount(), 0);
    // A queue after a clear starts empty, whatever was there before.
    IParamValueQueue* again = changes->addParameterData(3, index);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(again->getParameterId(), 3u);
    EXPECT_EQ(again->getPointCount(), 0);
}

TEST(VST3ParameterChanges, HeldQueueOutlivesAClear)
{
    auto changes = IPtr<CVTXVST3ParameterChanges>::adopt(new CVTXVST3ParameterChanges);
    int32 index = 0;
    IParamValueQueue* q = changes->addParameterData(4, index);
    q->addPoint(5, 0.25, index);
    // share adds a reference, so the queue lives on after Clear drops the list's own reference.
    auto held = IPtr<IParamValueQueue>::share(q);
    changes->Clear();
    // Another parameter never gets the held queue.
    IParamValueQueue* other = changes->addParameterData(8, index);
    // The new queue is a different object, and the held one keeps its id and its point.
    EXPECT_NE(other, held.get());
    EXPECT_EQ(held->getParameterId(), 4u);
    ASSERT_EQ(held->getPointCount(), 1);
    EXPECT_EQ(Points(held.get())[0].value, 0.25);
}

TEST(VST3ComponentHandler, EditsGoToTheOwnerAndWaitForTheNextBlock)
{
    std::vector<std::pair<ParamID, double>> heard;
    auto handler = IPtr<CVTXVST3ComponentHandler>::adopt(
        new CVTXVST3ComponentHandler([&](ParamID id, double v) { heard.emplace_back(id, v); }));
    // Only performEdit reaches the callback: two calls give two entries, the last being 0.6.
    // beginEdit, endEdit, restartComponent and AddPoint add none.
    EXPECT_EQ(handler->beginEdit(2), kResultOk);
    EXPECT_EQ(handler->performEdit(2, 0.3), kResultOk);
    EXPECT_EQ(handler->performEdit(2, 0.6), kResultOk);
    EXPECT_EQ(handler->endEdit(2), kResultOk);
    EXPECT_EQ(handler->restartComponent(1), kResultOk);
    // AddPoint only queues the point for the next transfer and returns 0.
    EXPECT_EQ(handler->AddPoint(5, 1.0), 0);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].second, 0.6);

    auto target = IPtr<CVTXVST3ParameterChanges>::adopt(new CVTXVST3ParameterChanges);
    int32 index = 0;
    target->addParameterData(5, index)->addPoint(64, 0.5, index);
    // Moves the pending points into the target and empties the handler's own list.
    ASSERT_TRUE(handler->TransferPending(target.get()));
    EXPECT_EQ(handler->Pending()->getParameterCount(), 0);

    // Parameter 5 already had a queue in the target; parameter 2 is added.
    ASSERT_EQ(target->getParameterCount(), 2);
    EXPECT_EQ(target->getParameterData(0)->getParameterId(), 5u);
    const std::vector<PointValue> five = Points(target->getParameterData(0));
    ASSERT_EQ(five.size(), 2u);
    // In offset order: the transferred point at 0 comes first.
    EXPECT_EQ(five[0].offset, 0);
    EXPECT_EQ(five[0].value, 1.0);
    EXPECT_EQ(five[1].offset, 64);
    IParamValueQueue* two = target->getParameterData(1);
    EXPECT_EQ(two->getParameterId(), 2u);
    ASSERT_EQ(two->getPointCount(), 1);
    EXPECT_EQ(Points(two)[0].value, 0.6);

    // Transfers into the handler's own pending list or into nullptr return false.
    EXPECT_FALSE(handler->TransferPending(handler->Pending()));
    EXPECT_FALSE(handler->TransferPending(nullptr));
}

TEST(VST3ComponentHandler, NoPointIsLostWhileTheAudioThreadTransfers)
{
    auto handler = IPtr<CVTXVST3ComponentHandler>::adopt(new CVTXVST3ComponentHandler);
    auto target = IPtr<CVTXVST3ParameterChanges>::adopt(new CVTXVST3ParameterChanges);
    constexpr int kPoints = 20000;
    std::atomic<bool> done{false};
    std::vector<int> seen(kPoints, 0);

    // Counts each queue by its parameter id, expects one point per queue, then clears the target
    // for the next transfer.
    auto collect = [&] {
        for (int32 i = 0; i < target->getParameterCount(); ++i) {
            IParamValueQueue* q = target->getParameterData(i);
            ++seen[q->getParameterId()];
            EXPECT_EQ(q->getPointCount(), 1);
        }
        target->Clear();
    };

    // The adding thread uses each id from 0 to 19999 once, so every id must be counted exactly
    // once.
    std::thread gui([&] {
        for (int i = 0; i < kPoints; ++i)
            handler->AddPoint(ParamID(i), i / double(kPoints));
        done = true;
    });
    while (!done) {
        handler->TransferPending(target.get());
        collect();
    }
    gui.join();
    // After the thread ends, transfers continue until nothing is pending.
    while (handler->Pending()->getParameterCount() > 0)
        handler->TransferPending(target.get());
    collect();

    int lost = 0, doubled = 0;
    for (int n : seen) {
        lost += n == 0;
        doubled += n > 1;
    }
    // No id was missed and none arrived twice across the concurrent transfers.
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(doubled, 0);
}

}  // namespace
