/*
 * Drives the null ASIO driver through its settings, its buffer lifecycle, its channel info and its
 * period callbacks, and checks the error code it returns for each misuse. Most tests build the
 * driver from Manual(), whose manual clock means a period happens only when Step() is called, so
 * each callback can be inspected on the test thread. The tests follow the order init,
 * createBuffers, start, periods, stop, disposeBuffers, and expect ASE_InvalidMode for calls made
 * out of that order. The last two tests switch to the driver's own clock and to the global ASIO
 * host functions reached through the driver registry.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "AsioDriver.h"
#include "HostCallbacks.h"

using namespace Veltrix;

namespace {

// Builds settings with a fixed buffer of 4 frames, 48 kHz as the current rate and 44.1 kHz as the
// only other listed rate. manualClock is set so that periods come only from Step(). The defaults
// give 2 inputs and 3 outputs, so a full channel list has 5 entries.
CVTXNullAsioDriver::Settings Manual(long inputs = 2, long outputs = 3, ASIOSampleType type = ASIOSTFloat32LSB)
{
    CVTXNullAsioDriver::Settings s;
    s.inputs = inputs;
    s.outputs = outputs;
    s.bufferSize = 4;
    s.sampleRate = 48000.0;
    s.sampleType = type;
    s.otherRates = {44100.0};
    s.manualClock = true;
    return s;
}

TEST(NullDriver, ReportsItsSettings)
{
    CVTXNullAsioDriver d(Manual());
    ASSERT_TRUE(d.init(nullptr));
    // gran starts at -1, so the check below proves the driver wrote its value.
    long in = 0, out = 0, mn = 0, mx = 0, pref = 0, gran = -1;
    EXPECT_EQ(d.getChannels(&in, &out), ASE_OK);
    EXPECT_EQ(in, 2);
    EXPECT_EQ(out, 3);
    // Minimum, maximum and preferred size all equal the one configured size of 4.
    EXPECT_EQ(d.getBufferSize(&mn, &mx, &pref, &gran), ASE_OK);
    EXPECT_EQ(mn, 4);
    EXPECT_EQ(mx, 4);
    EXPECT_EQ(pref, 4);
    EXPECT_EQ(gran, 0);
    // Only the current rate and the rates in otherRates are accepted. 96 kHz is in neither, so
    // both the query and the set report ASE_NoClock.
    EXPECT_EQ(d.canSampleRate(48000.0), ASE_OK);
    EXPECT_EQ(d.canSampleRate(44100.0), ASE_OK);
    EXPECT_EQ(d.canSampleRate(96000.0), ASE_NoClock);
    EXPECT_EQ(d.setSampleRate(96000.0), ASE_NoClock);
    // Switching to a listed rate succeeds, and getSampleRate then reads it back.
    EXPECT_EQ(d.setSampleRate(44100.0), ASE_OK);
    ASIOSampleRate rate = 0;
    d.getSampleRate(&rate);
    EXPECT_EQ(rate, 44100.0);
    char name[32];
    d.getDriverName(name);
    EXPECT_STREQ(name, "Dummy");
    EXPECT_EQ(d.controlPanel(), ASE_NotPresent);
}

TEST(NullDriver, BuffersAreCheckedAndOnlyCreatedOnce)
{
    TestHost host;
    CVTXNullAsioDriver d(Manual());
    d.init(nullptr);
    // The 5 infos requested below match the 2 inputs and 3 outputs from Manual().
    auto infos = AllChannels(2, 3);
    EXPECT_EQ(d.createBuffers(infos.data(), 5, 8, &host.callbacks), ASE_InvalidParameter);  // not the driver's size
    // Input channel 2 lies past the last input (0 and 1), so this one-entry request is refused.
    ASIOBufferInfo bad;
    bad.isInput = ASIOTrue;
    bad.channelNum = 2;
    EXPECT_EQ(d.createBuffers(&bad, 1, 4, &host.callbacks), ASE_InvalidParameter);
    EXPECT_EQ(d.start(), ASE_InvalidMode);  // no buffers yet

    // With the matching size of 4 the request succeeds, and every info gets two buffers, one for
    // each half of the double buffer.
    ASSERT_EQ(d.createBuffers(infos.data(), 5, 4, &host.callbacks), ASE_OK);
    for (const ASIOBufferInfo& b : infos) {
        EXPECT_NE(b.buffers[0], nullptr);
        EXPECT_NE(b.buffers[1], nullptr);
    }
    // A second create without a dispose in between is refused, and so is a second dispose: each
    // call is valid only in its matching state.
    EXPECT_EQ(d.createBuffers(infos.data(), 5, 4, &host.callbacks), ASE_InvalidMode);
    EXPECT_EQ(d.disposeBuffers(), ASE_OK);
    EXPECT_EQ(d.disposeBuffers(), ASE_InvalidMode);
}

TEST(NullDriver, ChannelInfoMarksCreatedChannelsActive)
{
    TestHost host;
    CVTXNullAsioDriver d(Manual(2, 2, ASIOSTInt24LSB));
    d.init(nullptr);
    ASIOBufferInfo one;
    one.isInput = ASIOFalse;
    one.channelNum = 1;
    // Only output channel 1 gets buffers, so it alone should report itself active.
    ASSERT_EQ(d.createBuffers(&one, 1, 4, &host.callbacks), ASE_OK);

    // Each case is a channel query with its expected result. Names are one-based, so output
    // channel 0 is out_1. Input 2 and output -1 lie outside the 2-by-2 channel set and are
    // refused.
    const struct {
        bool input;
        long channel;
        ASIOError result;
        bool active;
        const char* name;
    } cases[] = {
        {true, 0, ASE_OK, false, "in_1"},
        {false, 1, ASE_OK, true, "out_2"},
        {false, 0, ASE_OK, false, "out_1"},
        {true, 2, ASE_InvalidParameter, false, ""},
        {false, -1, ASE_InvalidParameter, false, ""},
    };
    for (const auto& c : cases) {
        ASIOChannelInfo info;
        info.isInput = c.input ? ASIOTrue : ASIOFalse;
        info.channel = c.channel;
        // The channel number tags a failure, since refused cases have no name.
        ASSERT_EQ(d.getChannelInfo(&info), c.result) << c.channel;
        // A refused query leaves info unchecked; only successful queries are compared further.
        if (c.result != ASE_OK)
            continue;
        EXPECT_EQ(info.isActive != ASIOFalse, c.active) << c.name;
        EXPECT_STREQ(info.name, c.name);
        // Every channel reports the sample type given to Manual(), here 24-bit integers.
        EXPECT_EQ(info.type, ASIOSTInt24LSB);
    }
}

TEST(NullDriver, SteppedPeriodsAlternateHalvesAndSilenceTheOutputFirst)
{
    TestHost host;
    // One input and one output with 16-bit samples, so each half holds 4 frames x 2 bytes = 8
    // bytes.
    CVTXNullAsioDriver d(Manual(1, 1, ASIOSTInt16LSB));
    d.init(nullptr);
    auto infos = AllChannels(1, 1);
    ASSERT_EQ(d.createBuffers(infos.data(), 2, 4, &host.callbacks), ASE_OK);
    // Step() returns false while the driver is stopped, so no callback runs before start().
    EXPECT_FALSE(d.Step());  // not started
    ASSERT_EQ(d.start(), ASE_OK);

    // Stale data in the output half that the next period uses.
    std::memset(infos[1].buffers[0], 0x7F, 4 * 2);
    std::vector<unsigned char> seen;
    // The callback copies the output half the driver chose for this period, so seen holds what the
    // host finds there before it writes anything.
    host.inPeriod = [&](long index) {
        const auto* out = static_cast<unsigned char*>(infos[1].buffers[index]);
        seen.assign(out, out + 8);
    };
    ASSERT_TRUE(d.Step());
    // The first period uses half 0, which the memset filled with 0x7F. All zeros shows that the
    // driver cleared the output half before handing it to the host.
    EXPECT_EQ(seen, std::vector<unsigned char>(8, 0));
    EXPECT_EQ(host.lastIndex.load(), 0);
    EXPECT_EQ(host.lastPosition.load(), 0);
    // The time info passed to the host flags both system time and sample position as valid.
    EXPECT_EQ(host.lastFlags.load(), unsigned(kSystemTimeValid | kSamplePositionValid));
    // After half 0, the next period is due on half 1.
    EXPECT_EQ(d.NextHalf(), 1);
    ASSERT_TRUE(d.Step());
    EXPECT_EQ(host.lastIndex.load(), 1);
    // The second period starts at sample 4, one 4-frame buffer after the first.
    EXPECT_EQ(host.lastPosition.load(), 4);
    // A host that answers time info gets the time-info switch, and the plain switch is not called.
    EXPECT_EQ(host.plainSwitches.load(), 0);

    ASIOSamples pos = 0;
    ASIOTimeStamp stamp = 0;
    d.getSamplePosition(&pos, &stamp);
    // Two periods of 4 frames have passed, so the position reads 8.
    EXPECT_EQ(pos, 8);
    EXPECT_GT(stamp, 0);

    EXPECT_EQ(d.stop(), ASE_OK);
    // After stop, Step() returns false again.
    EXPECT_FALSE(d.Step());
}

TEST(NullDriver, HostWithoutTimeInfoGetsPlainSwitches)
{
    TestHost host;
    // When time info is declined, the driver uses the plain buffer switch instead, once per
    // stepped period.
    host.answerTimeInfo = false;
    CVTXNullAsioDriver d(Manual(1, 1));
    d.init(nullptr);
    auto infos = AllChannels(1, 1);
    ASSERT_EQ(d.createBuffers(infos.data(), 2, 4, &host.callbacks), ASE_OK);
    d.start();
    d.Step();
    d.Step();
    EXPECT_EQ(host.plainSwitches.load(), 2);
    // The period count also reaches 2, so no period was lost or doubled.
    EXPECT_EQ(host.periods.load(), 2);
}

TEST(NullDriver, StopAndDisposeAreRefusedInsideAPeriod)
{
    TestHost host;
    CVTXNullAsioDriver d(Manual(1, 1));
    d.init(nullptr);
    auto infos = AllChannels(1, 1);
    ASSERT_EQ(d.createBuffers(infos.data(), 2, 4, &host.callbacks), ASE_OK);
    d.start();
    ASIOError stopInside = ASE_OK, disposeInside = ASE_OK;
    // The callback tries to tear the driver down from inside the period it is serving.
    host.inPeriod = [&](long) {
        stopInside = d.stop();
        disposeInside = d.disposeBuffers();
    };
    ASSERT_TRUE(d.Step());
    // Both calls are refused while a period is running, and the driver keeps running.
    EXPECT_EQ(stopInside, ASE_InvalidMode);
    EXPECT_EQ(disposeInside, ASE_InvalidMode);
    EXPECT_TRUE(d.IsRunning());
    // With the callback cleared, a stop from outside any period goes through.
    host.inPeriod = nullptr;
    EXPECT_EQ(d.stop(), ASE_OK);
}

TEST(NullDriver, FreeClockCallsOnItsOwnThreadUntilStopped)
{
    TestHost host;
    // manualClock keeps its default here, so after start() the driver's own clock produces the
    // periods.
    CVTXNullAsioDriver::Settings s;
    s.inputs = 1;
    s.outputs = 1;
    s.bufferSize = 48;  // 1 ms at 48 kHz
    CVTXNullAsioDriver d(s);
    d.init(nullptr);
    auto infos = AllChannels(1, 1);
    ASSERT_EQ(d.createBuffers(infos.data(), 2, 48, &host.callbacks), ASE_OK);
    ASSERT_EQ(d.start(), ASE_OK);
    // Waits up to 5 s for 20 periods, polling every millisecond, so a slow machine fails only once
    // the deadline has passed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (host.periods.load() < 20 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(host.periods.load(), 20);
    // The host records the thread each callback ran on, and that thread differs from the test
    // thread.
    EXPECT_NE(host.callbackThread, std::this_thread::get_id());
    ASSERT_EQ(d.stop(), ASE_OK);
    // Once stop has returned, no period arrives: the count read now stays the same over the next
    // 20 ms, which is about 20 periods' worth.
    const int after = host.periods.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(host.periods.load(), after);
}

TEST(NullDriver, ThroughTheHostFunctions)
{
    TestHost host;
    // The registry is global, so its entries are saved here and put back at the end.
    const auto saved = CVTXAsioDriverRegistry::Entries();
    // The only entry builds a stepped driver with one input and one output, so no clock thread
    // runs during this test.
    CVTXAsioDriverRegistry::SetEntries({{"Stepped", [] { return std::unique_ptr<IVTXAsioDriver>(new CVTXNullAsioDriver(Manual(1, 1))); }}});
    {
        CVTXAsioDriverList list;
        ASSERT_TRUE(list.loadDriver("Stepped"));
        ASIODriverInfo info;
        std::strcpy(info.name, "Stepped");
        // ASIOInit acts on the driver the list loaded. It fills info, keeping the name and
        // reporting version 1.
        ASSERT_EQ(ASIOInit(&info), ASE_OK);
        EXPECT_STREQ(info.name, "Stepped");
        EXPECT_EQ(info.driverVersion, 1);
        auto infos = AllChannels(1, 1);
        EXPECT_EQ(ASIOCreateBuffers(infos.data(), 2, 4, &host.callbacks), ASE_OK);
        EXPECT_EQ(ASIOStart(), ASE_OK);
        EXPECT_EQ(ASIOOutputReady(), ASE_OK);
        EXPECT_EQ(ASIOStop(), ASE_OK);
        EXPECT_EQ(ASIODisposeBuffers(), ASE_OK);
        EXPECT_EQ(ASIOExit(), ASE_OK);
        // After ASIOExit no driver is present, so the host functions answer ASE_NotPresent.
        EXPECT_EQ(ASIOStart(), ASE_NotPresent);
    }
    CVTXAsioDriverRegistry::SetEntries(saved);
}

}  // namespace
