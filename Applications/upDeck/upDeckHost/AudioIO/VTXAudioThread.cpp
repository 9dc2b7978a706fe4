/*
 * Prepares the calling thread for the driver's buffer callbacks: it pins the thread to one
 * processor, then asks for FIFO real-time scheduling. Each outcome and the first failing error
 * code go into the returned setup instead of being reported.
 */
#include "VTXAudioThread.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <thread>

namespace Veltrix {

namespace {

// High enough to run before ordinary real-time work, below the kernel's own
// threads and JACK's watchdog range.
constexpr int kAudioThreadPriority = 70;

}  // namespace

SVTXAudioThreadSetup VTXPrepareAudioThread()
{
    SVTXAudioThreadSetup setup;
    // hardware_concurrency may answer 0 when the count is unknown, so at least 1 is reported.
    setup.processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const pthread_t self = pthread_self();

    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    int rc = pthread_getaffinity_np(self, sizeof allowed, &allowed);
    if (rc == 0) {
        int first = -1;
        for (int cpu = 0; cpu < CPU_SETSIZE && first < 0; ++cpu)
            if (CPU_ISSET(cpu, &allowed))
                first = cpu;
        cpu_set_t one;
        CPU_ZERO(&one);
        if (first >= 0)
            CPU_SET(first, &one);
        // An empty allowed set leaves rc at 0, so the thread counts as pinned although nothing
        // changed.
        rc = first >= 0 ? pthread_setaffinity_np(self, sizeof one, &one) : 0;
    }
    setup.pinned = rc == 0;
    if (rc != 0)
        setup.error = rc;

    int policy = SCHED_OTHER;
    sched_param param{};
    rc = pthread_getschedparam(self, &policy, &param);
    // A thread already on FIFO or round-robin keeps its policy and priority.
    if (rc == 0 && (policy == SCHED_FIFO || policy == SCHED_RR)) {
        setup.raised = true;
        return setup;
    }
    sched_param wanted{};
    // Capped so that the request stays valid where the FIFO maximum is below 70.
    wanted.sched_priority = std::min(kAudioThreadPriority, sched_get_priority_max(SCHED_FIFO));
    rc = pthread_setschedparam(self, SCHED_FIFO, &wanted);
    setup.raised = rc == 0;
    if (rc != 0 && setup.error == 0)
        setup.error = rc;
    return setup;
}

}  // namespace Veltrix
