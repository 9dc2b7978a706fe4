// The foot pedal reader against fake HID devices, with short periods.

#include <gtest/gtest.h>


#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "FakeHid.h"
#include "USBPedalReader.h"

namespace {

using namespace std::chrono_literals;

const FakeHid::Ids kPhilips{0x0911, 0x091A};
const FakeHid::Ids kOlympus{0x07B4, 0x0218};
const FakeHid::Ids kInfinity{0x05F3, 0x00FF};

// The default mapping sends bit 1 to action 1, bit 2 to action 0 and bit 4 to action 2; for
// example, report 0x05 presses actions 1 and 2.
USBPedalDescriptor Pedal(FakeHid::Ids ids, std::map<int, int> mapping = {{1, 1}, {2, 0}, {4, 2}})
{
    USBPedalDescriptor d;
    d.vendorId = ids.first;
    d.productId = ids.second;
    d.mapping = std::move(mapping);
    return d;
}

// A reader on fake devices that records its callbacks as "action/pressed" and "vid:pid".
class PedalReaderTest : public testing::Test {
protected:
    // The test asserts that the open-to-first-read gap is at least the first period (40 ms). The
    // callbacks run on the reader's thread and the test thread reads the records, so both sides
    // lock.
    PedalReaderTest() : reader(hid)
    {
        reader.SetPeriods(40ms, 1ms);
        reader.SetEventCallback([this](std::shared_ptr<USBEvent> e) {
            std::lock_guard<std::mutex> lock(mutex);
            events.push_back(std::to_string(e->action) + "/" + std::to_string(e->pressed));
        });
        reader.SetConnectionCallback([this](int v, int p) {
            std::lock_guard<std::mutex> lock(mutex);
            connections.push_back({v, p});
        });
    }
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
    std::vector<std::pair<int, int>> Connections()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return connections;
    }
    bool WaitEvents(std::size_t n)
    {
        return WaitFor([&] { return Events().size() >= n; });
    }
    bool WaitOpen(FakeHid::Ids ids)
    {
        // Compares the reader's current ids, as ints, with the given pair.
        return WaitFor([&] { return reader.CurrentDevice() == std::make_pair<int, int>(ids.first, ids.second); });
    }

    std::shared_ptr<FakeHid> hid = std::make_shared<FakeHid>();
    USBPedalReader reader;
    std::mutex mutex;
    std::vector<std::string> events;
    std::vector<std::pair<int, int>> connections;
};

TEST_F(PedalReaderTest, OpensTheFirstKnownPedalAndReadsOnePeriodLater)
{
    hid->Plug(kInfinity);
    hid->Plug(kPhilips);
    // Philips is listed first but plugged second, and it alone is opened: the search follows
    // descriptor order, not plug order.
    reader.SetDescriptors({Pedal(kPhilips, {{1, 2}}), Pedal(kInfinity)});
    EXPECT_EQ(reader.CurrentDevice(), std::make_pair(-1, -1));
    reader.Start();
    ASSERT_TRUE(WaitOpen(kPhilips));
    ASSERT_TRUE(WaitFor([&] { return hid->OpenAndFirstRead().second != FakeHid::Clock::time_point(); }));
    const auto [opened, firstRead] = hid->OpenAndFirstRead();
    EXPECT_GE(firstRead - opened, 40ms);
    EXPECT_EQ(hid->Opened(), std::vector<FakeHid::Ids>{kPhilips});
    EXPECT_EQ(reader.GetMapping(), (std::map<int, int>{{1, 2}}));
    const auto seen = Connections();
    // The connection callback first reports (-1, -1), then the opened ids.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(-1, -1));
    EXPECT_EQ(seen[1], std::make_pair(0x0911, 0x091A));

    // The other pedal is taken only when the first goes away.
    hid->Unplug(kPhilips);
    ASSERT_TRUE(WaitOpen(kInfinity));
    // Switching pedals leaves one handle, so the old one was closed; Stop closes the last one.
    EXPECT_EQ(hid->OpenHandles(), 1);
    reader.Stop();
    EXPECT_EQ(hid->OpenHandles(), 0);
    EXPECT_EQ(Connections().back(), std::make_pair(-1, -1));
}

struct ByteCase {
    const char* what;
    FakeHid::Ids ids;
    std::vector<unsigned char> report;
    std::vector<std::string> events;
};

TEST_F(PedalReaderTest, ReadsTheButtonByteOfTheModel)
{
    const ByteCase cases[] = {
        {"Olympus in byte 2", {0x07B4, 0x0218}, {0x01, 0x00, 0x02}, {"0/1"}},
        {"Olympus RS31H in byte 2", {0x07B4, 0x025F}, {0x00, 0x00, 0x04}, {"2/1"}},
        {"same product under another vendor in byte 0", {0x0911, 0x0218}, {0x04, 0x00, 0x01}, {"2/1"}},
        {"any other model in byte 0", {0x05F3, 0x00FF}, {0x01}, {"1/1"}},
        {"too short for byte 2", {0x07B4, 0x025F}, {0x07, 0x07}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A separate fake and reader for each case, so no held bits or queued reports carry over.
        auto hidForCase = std::make_shared<FakeHid>();
        USBPedalReader r(hidForCase);
        r.SetPeriods(1ms, 1ms);
        std::mutex m;
        std::vector<std::string> seen;
        r.SetEventCallback([&](std::shared_ptr<USBEvent> e) {
            std::lock_guard<std::mutex> lock(m);
            seen.push_back(std::to_string(e->action) + "/" + std::to_string(e->pressed));
        });
        r.SetConnectionCallback([](int, int) {});
        hidForCase->Plug(c.ids);
        hidForCase->Queue(c.ids, c.report);
        r.SetDescriptors({Pedal(c.ids)});
        r.Start();
        // An empty queue means the reader has taken the report.
        ASSERT_TRUE(WaitFor([&] { return hidForCase->Waiting(c.ids) == 0; }));
        // The report is evaluated before the worker sleeps again; Stop waits for it.
        r.Stop();
        std::lock_guard<std::mutex> lock(m);
        EXPECT_EQ(seen, c.events);
    }
}

TEST_F(PedalReaderTest, HeldBitsGiveEdgesInBitOrderAndUnmappedBitsNone)
{
    hid->Plug(kPhilips);
    // Held when the pedal is opened: presses at the first report.
    hid->Queue(kPhilips, {0x0F});
    hid->Queue(kPhilips, {0x0A});
    reader.SetDescriptors({Pedal(kPhilips, {{1, 1}, {2, 0}, {4, 2}, {8, 3}})});
    reader.Start();
    ASSERT_TRUE(WaitEvents(5));
    reader.Stop();
    // Bit 8 is no pedal bit; bits 1 and 4 go up in bit order, bit 2 stays held.
    EXPECT_EQ(Events(), (std::vector<std::string>{"1/1", "0/1", "2/1", "1/0", "2/0"}));

    // Only bits the active mapping has can be set.
    reader.ReplaceMapping({{1, 1}});
    reader.SetMapping(2, 0);
    reader.SetMapping(1, 2);
    EXPECT_EQ(reader.GetMapping(), (std::map<int, int>{{1, 2}}));

    // A bit without a mapping gives no event.
    events.clear();
    reader.SetDescriptors({Pedal(kPhilips, {{1, 1}})});
    // Bit 2 is still held from 0x0A, so 0x03 presses only bit 1. The release by 0x00 sends nothing
    // for unmapped bit 2. Held bits survive Stop and Start.
    hid->Queue(kPhilips, {0x03});
    hid->Queue(kPhilips, {0x00});
    reader.Start();
    ASSERT_TRUE(WaitEvents(2));
    reader.Stop();
    // Bit 2 was still held from before: its release has no action now.
    EXPECT_EQ(Events(), (std::vector<std::string>{"1/1", "1/0"}));
}

TEST_F(PedalReaderTest, KeepsEveryEdgeOfABurstInOrder)
{
    hid->Plug(kPhilips);
    std::vector<std::string> expected;
    for (int i = 0; i < 100; ++i) {
        // 100 alternating reports queued before Start; each gives two edges, bit 1 before bit 4,
        // so 200 events are expected in that order.
        const unsigned char bits = (i % 2 == 0) ? 0x05 : 0x00;
        hid->Queue(kPhilips, {bits});
        const std::string pressed = i % 2 == 0 ? "1" : "0";
        expected.push_back("1/" + pressed);
        expected.push_back("2/" + pressed);
    }
    reader.SetDescriptors({Pedal(kPhilips)});
    reader.Start();
    ASSERT_TRUE(WaitEvents(expected.size()));
    reader.Stop();
    EXPECT_EQ(Events(), expected);
}

TEST_F(PedalReaderTest, AFailedReadStartsANewSearchAndKeepsTheHeldPedal)
{
    hid->Plug(kPhilips);
    hid->Queue(kPhilips, {0x01});
    reader.SetDescriptors({Pedal(kPhilips)});
    reader.Start();
    ASSERT_TRUE(WaitEvents(1));
    hid->Unplug(kPhilips);
    // The failed read closes the handle; the third connection report, after (-1, -1) and the
    // Philips ids, is (-1, -1).
    ASSERT_TRUE(WaitFor([&] { return hid->OpenHandles() == 0; }));
    ASSERT_TRUE(WaitFor([&] {
        const auto c = Connections();
        return c.size() >= 3 && c[2] == std::make_pair(-1, -1);
    }));
    // The ids of the last device stay.
    EXPECT_EQ(reader.CurrentDevice(), std::make_pair(0x0911, 0x091A));
    // Queued before plugging in, so the first read after reopening releases bit 1: the held state
    // survives the reconnect.
    hid->Queue(kPhilips, {0x00});
    hid->Plug(kPhilips);
    ASSERT_TRUE(WaitEvents(2));
    reader.Stop();
    EXPECT_EQ(Events(), (std::vector<std::string>{"1/1", "1/0"}));
    EXPECT_EQ(hid->Opened().size(), 2u);
}

TEST_F(PedalReaderTest, StopReturnsAtOnceAndStartSearchesAfresh)
{
    // Long periods, so Stop returning within 500 ms shows it does not wait out a period.
    reader.SetPeriods(std::chrono::milliseconds(1000), std::chrono::milliseconds(50));
    reader.SetDescriptors({Pedal(kPhilips)});
    reader.Start();
    ASSERT_TRUE(WaitFor([&] { return !Connections().empty(); }));
    EXPECT_TRUE(reader.IsRunning());
    const auto before = std::chrono::steady_clock::now();
    reader.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
    EXPECT_FALSE(reader.IsRunning());
    EXPECT_EQ(Connections().back(), std::make_pair(-1, -1));

    hid->Plug(kPhilips);
    // A new Start searches again and opens the now-plugged pedal.
    reader.Start();
    ASSERT_TRUE(WaitOpen(kPhilips));
    reader.Stop();
    EXPECT_EQ(hid->OpenHandles(), 0);
}

}  // namespace
