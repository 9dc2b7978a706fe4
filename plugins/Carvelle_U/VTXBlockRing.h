#pragma once

// A bounded queue of block numbers between exactly one producer and one
// consumer thread. Neither side locks, waits or allocates; the memory is
// reserved by Reset, which no other call may overlap.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Veltrix {

class CVTXBlockRing {
public:
    CVTXBlockRing() = default;
    CVTXBlockRing(const CVTXBlockRing&) = delete;
    CVTXBlockRing& operator=(const CVTXBlockRing&) = delete;

    // Empty, with room for `capacity` numbers.
    void Reset(std::size_t capacity)
    {
        m_slots.assign(capacity + 1, 0);
        m_head.store(0, std::memory_order_relaxed);
        m_tail.store(0, std::memory_order_relaxed);
    }

    // Producer side; false when full.
    bool Push(std::int32_t value)
    {
        const std::size_t tail = m_tail.load(std::memory_order_relaxed);
        const std::size_t next = Next(tail);
        if (m_slots.empty() || next == m_head.load(std::memory_order_acquire))
            return false;
        m_slots[tail] = value;
        m_tail.store(next, std::memory_order_release);
        return true;
    }

    // Consumer side; false when empty.
    bool Pop(std::int32_t& value)
    {
        const std::size_t head = m_head.load(std::memory_order_relaxed);
        if (m_slots.empty() || head == m_tail.load(std::memory_order_acquire))
            return false;
        value = m_slots[head];
        m_head.store(Next(head), std::memory_order_release);
        return true;
    }

    // A snapshot; exact only while neither side moves.
    std::size_t Size() const
    {
        const std::size_t head = m_head.load(std::memory_order_acquire);
        const std::size_t tail = m_tail.load(std::memory_order_acquire);
        return tail >= head ? tail - head : tail + m_slots.size() - head;
    }

private:
    std::size_t Next(std::size_t i) const { return i + 1 == m_slots.size() ? 0 : i + 1; }

    std::vector<std::int32_t> m_slots;
    alignas(64) std::atomic<std::size_t> m_head{0};
    alignas(64) std::atomic<std::size_t> m_tail{0};
};

}  // namespace Veltrix
