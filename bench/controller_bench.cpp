// Cost of one parameter change from SendParameterChange to delivery, and of
// draining 1,000 queued changes (also as a share of a 512-frame period at
// 48 kHz), with the heap allocations counted on the draining side (the audio
// thread drains the engine side and must not allocate). Every change targets
// the module registered last.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "VTXEventTypes.h"
#include "VTXHostController.h"
#include "VTXModule.h"

namespace {
std::atomic<long> g_allocations{0};
}

// Counts the call, then takes memory from malloc. A zero-byte request asks for one byte, so each
// call still gets its own non-null pointer. A malloc failure becomes std::bad_alloc.
void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Both deletes hand memory back to free, matching the malloc above; the sized form ignores the
// size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace Veltrix;

namespace {

// Connection that hands every message and parameter change straight to its own host controller,
// synchronously from the caller. The GUI and engine sides in main are two of these, linked to each
// other.
class Side : public IVTXConnection {
public:
    Side(const std::string& name, const std::string& controller)
        : m_name(name), m_controller(boost::make_shared<CVTXHostController>(this, controller, 0, false))
    {
    }
    std::string GetName() override { return m_name; }
    void DeliverMessage(boost::shared_ptr<IVTXMessage> m) override { m_controller->DispatchMessage(m); }
    void DeliverParameterChange(const sParameterChange& c) override { m_controller->DispatchParameterChange(c); }
    int Connect(const std::string&, CVTXSerializablePtr) override { return 0; }
    void AddConnection(IVTXConnection* peer) override { m_controller->AddConnection(peer); }
    boost::shared_ptr<IVTXController> GetController() override { return m_controller; }
    CVTXSerializablePtr GetApplicationConfig() override { return CVTXSerializablePtr(); }
    boost::shared_ptr<CVTXHostController> controller() { return m_controller; }

private:
    std::string m_name;
    boost::shared_ptr<CVTXHostController> m_controller;
};

// Engine-side module whose only work is keeping the last value and a count of changes, so the
// drain time is delivery cost, not processing.
class Sink : public CVTXModule {
public:
    Sink(Side& side, const std::string& name) : CVTXModule(side.GetController(), name, side.GetName()) {}
    ~Sink() override { Shutdown(); }
    int Initialize(CVTXSerializablePtr) override { return 0; }
    int ApplyConfig(CVTXSerializablePtr) override { return 0; }
    int OnParameterChange(const std::string&, int, double value) override
    {
        last = value;
        ++count;
        return 0;
    }
    double last = 0;
    long count = 0;
};

// Module name for index n, with the index zero-padded to three digits. For example, Address(999)
// holds "Content 999", and the whole text is 137 characters, inside the 160-byte buffer, for any n
// from 0 to 999.
std::string Address(int n)
{
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "<dict><key>Program</key><dict><key>Chain Contents</key><dict><key>Content %03d</key><dict><key>"
                  "Effect 00</key></dict></dict></dict></dict>",
                  n);
    return buf;
}

}  // namespace

// The budget the audio thread drains within: one period of the engine's usual setup.
constexpr int kPeriodFrames = 512;
constexpr int kRate = 48000;
constexpr double kPeriodSeconds = double(kPeriodFrames) / kRate;

int main()
{
    Side gui(kGUIConnection, kGUIController);
    Side engine(kEngineConnection, kEngineController);
    gui.AddConnection(&engine);
    engine.AddConnection(&gui);

    // Each pass builds a fresh set of sinks of this size; the vector destroys them at the end of
    // the pass, before the next count.
    for (int modules : {50, 300, 1000}) {
        std::vector<std::unique_ptr<Sink>> sinks;
        for (int i = 0; i < modules; ++i)
            sinks.push_back(std::make_unique<Sink>(engine, Address(i)));
        engine.controller()->ProcessQueues();  // publish the registrations
        const std::string target = Address(modules - 1);  // the last one: a full registry walk
        sParameterChange change(target, kGUIConnection, "Module: 0 GUI Connection", 0, 0.5);
        change.noLocalQueue = true;

        // Drain on another thread, as the audio thread does.
        auto drainOnWorker = [&] {
            // Written only inside the worker and read only after join, so the join orders them.
            long before = 0, after = 0;
            double seconds = 0;
            // The counter readings bracket ProcessQueues alone. The main thread sits in join
            // meanwhile, so it adds nothing to the difference.
            std::thread([&] {
                before = g_allocations.load();
                const auto start = std::chrono::steady_clock::now();
                engine.controller()->ProcessQueues();
                seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                after = g_allocations.load();
            }).join();
            return std::make_pair(seconds, after - before);
        };

        // Empties whatever is still queued, so the timed drain below handles just this batch.
        drainOnWorker();
        const int kBatch = 1000;
        // Times the sending side alone: 1,000 copies of the same change to the last sink.
        const auto sendStart = std::chrono::steady_clock::now();
        for (int i = 0; i < kBatch; ++i)
            gui.controller()->SendParameterChange(change);
        const double sendSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sendStart).count();
        const auto [drainSeconds, allocations] = drainOnWorker();
        // Worked share: a period is 512 / 48000 s, about 10,667 us, so a drain of 1,000 changes
        // taking 1,067 us prints about 10 %.
        std::printf("modules=%4d send %.3f us/change, drain of %d: %.1f us (%.3f us/change, %.2f %% of a %d-frame "
                    "period at %d Hz), allocations while draining: %ld\n",
                    modules, sendSeconds / kBatch * 1e6, kBatch, drainSeconds * 1e6, drainSeconds / kBatch * 1e6,
                    100.0 * drainSeconds / kPeriodSeconds, kPeriodFrames, kRate, allocations);
        // Also empties the GUI side's queues before the next module count.
        gui.controller()->ProcessQueues();
    }
    return 0;
}
