#pragma once

// Output values an engine reports to the host: (parameter id, value) pairs,
// first in first out. Engines push from any of their threads; the processor
// pops on the audio thread. Both sides are lock-free and allocate nothing
// after construction.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Veltrix {

class CVTXReportQueue {
public:
    // Room for at least capacity pairs (rounded up to a power of two).
    explicit CVTXReportQueue(std::size_t capacity = 4096);
    CVTXReportQueue(const CVTXReportQueue&) = delete;
    CVTXReportQueue& operator=(const CVTXReportQueue&) = delete;

    // False when the queue is full: nothing is taken then, and the caller
    // decides (a worker thread may retry later).
    bool Push(std::int32_t id, double value);
    // False when the queue is empty.
    bool Pop(std::int32_t& id, double& value);

    std::size_t Capacity() const { return m_mask + 1; }

private:
    struct Cell {
        std::atomic<std::size_t> sequence;
        std::int32_t id;
        double value;
    };

    std::unique_ptr<Cell[]> m_cells;
    std::size_t m_mask;
    alignas(64) std::atomic<std::size_t> m_pushAt{0};
    alignas(64) std::atomic<std::size_t> m_popAt{0};
};

}  // namespace Veltrix
