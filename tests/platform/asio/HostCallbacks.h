/*
 * A test host for the driver tests. The constructor makes the object the process's current host,
 * and the static callbacks, which get no object pointer, find it there; with no current host they
 * do nothing. Both buffer-switch paths share one period routine that records the thread and buffer
 * index, runs the test's action and then counts the period, and atomic fields let the test thread
 * read what the callback thread writes.
 */
#pragma once

// Callbacks of a test host: they count the periods and messages, and run an
// optional action inside the period.

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "AsioHost.h"

struct TestHost {
    std::atomic<int> periods{0};
    std::atomic<int> plainSwitches{0};
    std::atomic<int> resetRequests{0};
    std::atomic<long> lastIndex{-1};
    std::atomic<long long> lastPosition{-1};
    std::atomic<unsigned> lastFlags{0};
    std::thread::id callbackThread;
    bool answerTimeInfo = true;
    std::function<void(long index)> inPeriod;

    static TestHost*& Current()
    {
        static TestHost* current = nullptr;
        return current;
    }

    static void Period(TestHost& h, long index)
    {
        h.callbackThread = std::this_thread::get_id();
        h.lastIndex = index;
        if (h.inPeriod)
            h.inPeriod(index);
        // Counted after the action, so a test that waits for a count knows the action of those
        // periods has finished.
        ++h.periods;
    }

    static void BufferSwitch(long index, ASIOBool)
    {
        if (TestHost* h = Current()) {
            ++h->plainSwitches;
            Period(*h, index);
        }
    }

    static ASIOTime* BufferSwitchTimeInfo(ASIOTime* time, long index, ASIOBool)
    {
        if (TestHost* h = Current()) {
            h->lastPosition = time->timeInfo.samplePosition;
            h->lastFlags = time->timeInfo.flags;
            Period(*h, index);
        }
        return nullptr;
    }

    static void RateChanged(ASIOSampleRate) {}

    static long Message(long selector, long value, void*, double*)
    {
        TestHost* h = Current();
        if (!h)
            return 0;
        switch (selector) {
        case kAsioSelectorSupported:
            // Reports support only for reset requests and, while answerTimeInfo is set, for time
            // info; the bool becomes 1 or 0.
            return value == kAsioResetRequest || (value == kAsioSupportsTimeInfo && h->answerTimeInfo);
        case kAsioSupportsTimeInfo:
            return h->answerTimeInfo ? 1 : 0;
        case kAsioResetRequest:
            ++h->resetRequests;
            return 1;
        default:
            return 0;
        }
    }

    ASIOCallbacks callbacks{&BufferSwitch, &RateChanged, &Message, &BufferSwitchTimeInfo};

    TestHost() { Current() = this; }
    ~TestHost() { Current() = nullptr; }
};

// Entries for every channel of a driver: all inputs, then all outputs.
inline std::vector<ASIOBufferInfo> AllChannels(long inputs, long outputs)
{
    // Worked example: AllChannels(2, 2) gives input 0, input 1, output 0, output 1, so output n
    // sits at index inputs + n.
    std::vector<ASIOBufferInfo> infos(static_cast<size_t>(inputs + outputs));
    for (long i = 0; i < inputs + outputs; ++i) {
        infos[static_cast<size_t>(i)].isInput = i < inputs ? ASIOTrue : ASIOFalse;
        infos[static_cast<size_t>(i)].channelNum = i < inputs ? i : i - inputs;
    }
    return infos;
}
