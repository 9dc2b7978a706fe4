#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

namespace Veltrix {

// Multi-producer queue whose consumer side never allocates or blocks: a bounded
// ring of pre-built slots (values are copy-assigned into them, so strings reuse
// their reserved capacity), and an overflow list under a mutex that is used only
// while the ring is full. Order is kept per producer; nothing is dropped.
template <class T>
class CVTXRealtimeQueue {
public:
    // `capacity` is rounded up to a power of two; every slot starts as a copy of
    // `prototype` (give it reserved string capacity to keep pushes allocation-free).
    explicit CVTXRealtimeQueue(std::size_t capacity, const T& prototype = T())
    {
        std::size_t size = 2;
        while (size < capacity)
            size <<= 1;
        m_mask = size - 1;
        m_cells = std::vector<Cell>(size);
        for (std::size_t i = 0; i < size; ++i) {
            m_cells[i].sequence.store(i, std::memory_order_relaxed);
            m_cells[i].value = prototype;
        }
    }

    CVTXRealtimeQueue(const CVTXRealtimeQueue&) = delete;
    CVTXRealtimeQueue& operator=(const CVTXRealtimeQueue&) = delete;

    void Push(const T& value)
    {
        if (!m_overflowActive.load(std::memory_order_acquire) && TryPushRing(value))
            return;
        std::lock_guard<std::mutex> lock(m_overflowMutex);
        // Once anything waits in the overflow list, later pushes go there too so
        // that one producer's values stay in order.
        if (m_overflow.empty() && !m_overflowActive.load(std::memory_order_relaxed) && TryPushRing(value))
            return;
        m_overflow.push_back(value);
        m_overflowActive.store(true, std::memory_order_release);
    }

    // Calls handler(const T&) for the queued values in order, at most about one
    // ring's worth plus the overflow list per call; a handler may push. The ring part allocates nothing and takes no lock;
    // the overflow part is skipped this time when a producer holds its mutex.
    template <class Handler>
    std::size_t Drain(Handler&& handler)
    {
        // One drain at a time keeps the order; a second caller just returns.
        if (m_draining.exchange(true, std::memory_order_acquire))
            return 0;
        struct Done {
            std::atomic<bool>& flag;
            ~Done() { flag.store(false, std::memory_order_release); }
        } done{m_draining};
        std::size_t count = 0;
        const std::size_t limit = m_mask + 1;
        while (count < limit && PopRing(handler))
            ++count;
        if (m_overflowActive.load(std::memory_order_acquire)) {
            std::unique_lock<std::mutex> lock(m_overflowMutex, std::try_to_lock);
            // The overflow list holds a producer's newer values; take it only when
            // no value claimed in the ring before them is still unread.
            if (lock.owns_lock() &&
                m_dequeuePos.load(std::memory_order_acquire) == m_enqueuePos.load(std::memory_order_acquire)) {
                m_overflow.swap(m_overflowDrain);
                m_overflowActive.store(false, std::memory_order_release);
                lock.unlock();
                // Delivered before anything pushed from now on, which goes to the ring.
                for (const T& value : m_overflowDrain) {
                    handler(value);
                    ++count;
                }
                m_overflowDrain.clear();
            }
        }
        return count;
    }

    bool Empty() const
    {
        const std::size_t pos = m_dequeuePos.load(std::memory_order_acquire);
        const Cell& cell = m_cells[pos & m_mask];
        return cell.sequence.load(std::memory_order_acquire) != pos + 1 &&
               !m_overflowActive.load(std::memory_order_acquire);
    }

private:
    struct Cell {
        std::atomic<std::size_t> sequence{0};
        T value;
        Cell() = default;
        Cell(Cell&& o) noexcept : sequence(o.sequence.load()), value(std::move(o.value)) {}
        Cell& operator=(Cell&& o) noexcept
        {
            sequence.store(o.sequence.load());
            value = std::move(o.value);
            return *this;
        }
    };

    bool TryPushRing(const T& value)
    {
        std::size_t pos = m_enqueuePos.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = m_cells[pos & m_mask];
            const std::size_t seq = cell.sequence.load(std::memory_order_acquire);
            const std::ptrdiff_t diff = static_cast<std::ptrdiff_t>(seq) - static_cast<std::ptrdiff_t>(pos);
            if (diff == 0) {
                if (m_enqueuePos.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                    cell.value = value;
                    cell.sequence.store(pos + 1, std::memory_order_release);
                    return true;
                }
            } else if (diff < 0) {
                return false;
            } else {
                pos = m_enqueuePos.load(std::memory_order_relaxed);
            }
        }
    }

    template <class Handler>
    bool PopRing(Handler& handler)
    {
        std::size_t pos = m_dequeuePos.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = m_cells[pos & m_mask];
            const std::size_t seq = cell.sequence.load(std::memory_order_acquire);
            const std::ptrdiff_t diff = static_cast<std::ptrdiff_t>(seq) - static_cast<std::ptrdiff_t>(pos + 1);
            if (diff == 0) {
                if (m_dequeuePos.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                    // The slot is handed back even if the handler throws.
                    struct Release {
                        Cell& cell;
                        std::size_t next;
                        ~Release() { cell.sequence.store(next, std::memory_order_release); }
                    } release{cell, pos + m_mask + 1};
                    handler(static_cast<const T&>(cell.value));
                    return true;
                }
            } else if (diff < 0) {
                return false;
            } else {
                pos = m_dequeuePos.load(std::memory_order_relaxed);
            }
        }
    }

    std::vector<Cell> m_cells;
    std::size_t m_mask = 0;
    alignas(64) std::atomic<std::size_t> m_enqueuePos{0};
    alignas(64) std::atomic<std::size_t> m_dequeuePos{0};
    std::atomic<bool> m_overflowActive{false};
    std::atomic<bool> m_draining{false};
    std::mutex m_overflowMutex;
    std::deque<T> m_overflow;
    std::deque<T> m_overflowDrain;
};

}  // namespace Veltrix
