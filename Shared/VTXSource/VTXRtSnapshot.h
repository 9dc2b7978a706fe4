#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace Veltrix {

namespace rt_detail {
// Read sections open on this thread, of any snapshot: a writer inside one must
// not wait for readers (it could be waiting for itself).
inline int& ReadDepth()
{
    static thread_local int depth = 0;
    return depth;
}
}  // namespace rt_detail

// An immutable structure that the audio thread reads while configuring threads
// replace it. The reader takes no lock and allocates nothing; it sees the old
// or the new structure, never a half-built one. A writer returns from Publish
// once no reader can still see the structure it replaced, and drops that one
// on its own thread, so nothing is freed on the audio thread.
//
// Readers count themselves in one of two counters chosen by the phase; a
// writer swaps the pointer, flips the phase and waits for the counter of the
// old phase to empty. A reader re-checks the phase after counting itself, so
// it always sits in the counter that the next flip will wait for.
template <class T>
class CVTXRtSnapshot {
public:
    using Ptr = std::shared_ptr<const T>;

    CVTXRtSnapshot() = default;
    explicit CVTXRtSnapshot(Ptr initial) : m_owner(std::move(initial)) { m_current.store(m_owner.get()); }
    CVTXRtSnapshot(const CVTXRtSnapshot&) = delete;
    CVTXRtSnapshot& operator=(const CVTXRtSnapshot&) = delete;

    // A read section; the structure stays valid until the reader goes.
    class Reader {
    public:
        explicit Reader(const CVTXRtSnapshot& snapshot) : m_snapshot(snapshot)
        {
            for (;;) {
                m_slot = m_snapshot.m_phase.load() & 1u;
                m_snapshot.m_readers[m_slot].fetch_add(1);
                if ((m_snapshot.m_phase.load() & 1u) == m_slot)
                    break;
                m_snapshot.m_readers[m_slot].fetch_sub(1);
            }
            ++rt_detail::ReadDepth();
            m_data = m_snapshot.m_current.load();
        }
        ~Reader()
        {
            --rt_detail::ReadDepth();
            m_snapshot.m_readers[m_slot].fetch_sub(1);
        }
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        const T* get() const { return m_data; }
        const T* operator->() const { return m_data; }
        const T& operator*() const { return *m_data; }
        explicit operator bool() const { return m_data != nullptr; }

    private:
        const CVTXRtSnapshot& m_snapshot;
        unsigned m_slot = 0;
        const T* m_data = nullptr;
    };

    // Writer side: never from inside a read section of this snapshot's reader
    // thread while that thread runs (such a call keeps the old structure until
    // a later Publish instead of waiting).
    void Publish(Ptr next)
    {
        std::lock_guard<std::mutex> lock(m_writeMutex);
        Ptr old = std::move(m_owner);
        m_owner = std::move(next);
        m_current.store(m_owner.get());
        if (rt_detail::ReadDepth() > 0) {
            m_retired.push_back(std::move(old));
            return;
        }
        const unsigned oldSlot = m_phase.fetch_add(1) & 1u;
        WaitForReaders(oldSlot);
        m_retired.clear();
        old.reset();
    }

    // The structure as last published (writer side).
    Ptr Current() const
    {
        std::lock_guard<std::mutex> lock(m_writeMutex);
        return m_owner;
    }

private:
    void WaitForReaders(unsigned slot) const
    {
        for (int spins = 0; m_readers[slot].load() != 0; ++spins) {
            if (spins < 64)
                std::this_thread::yield();
            else
                std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }

    mutable std::mutex m_writeMutex;
    Ptr m_owner;
    std::vector<Ptr> m_retired;
    std::atomic<const T*> m_current{nullptr};
    std::atomic<unsigned> m_phase{0};
    mutable std::atomic<int> m_readers[2] = {{0}, {0}};
};

}  // namespace Veltrix
