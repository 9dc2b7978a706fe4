#pragma once

// The blocks the player's reader thread fills and its audio thread plays, and
// the two queues they travel through. Every queue has one producer and one
// consumer and is lock-free, so the audio thread never waits on the reader.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include <boost/lockfree/spsc_queue.hpp>

#include "VTXAudioBus.h"

namespace Veltrix {

// Flag of the block that the reader found at the end of the file.
constexpr std::uint32_t kVTXBlockEndOfFile = 2;

struct CVTXPlayerBlock {
    CVTXPlayerBlock(int channels, int frames, double sampleRate);
    CVTXPlayerBlock(const CVTXPlayerBlock&) = delete;
    CVTXPlayerBlock& operator=(const CVTXPlayerBlock&) = delete;

    // Header and flags travel with the block's audio; the player leaves the
    // header at zero.
    void CopyHeaderFrom(const CVTXPlayerBlock& other);

    CVTXAudioBus<float> bus;
    std::uint32_t flags = 0;
    std::int64_t header[3] = {};
    // The transport generation the block was read for; blocks of an older one
    // (read before a stop or a seek) are never played.
    std::uint64_t epoch = 0;
    // How many file seconds one second of the block holds: the speed it was
    // stretched at, 1 for a block played as read.
    double tempoFactor = 1.0;
};

class CVTXPlayerQueues {
public:
    // Room for `capacity` blocks in each queue.
    explicit CVTXPlayerQueues(std::size_t capacity);
    CVTXPlayerQueues(const CVTXPlayerQueues&) = delete;
    CVTXPlayerQueues& operator=(const CVTXPlayerQueues&) = delete;

    // Audio thread: the generation it plays.
    std::uint64_t Epoch() const { return m_epoch.load(std::memory_order_acquire); }
    std::uint64_t NextEpoch() { return m_epoch.fetch_add(1, std::memory_order_acq_rel) + 1; }

    // Audio thread (consumer of the ready queue, producer of the free queue).
    // The first ready block of the current generation, or null; older blocks
    // met on the way go back to the free queue.
    CVTXPlayerBlock* PeekReady();
    CVTXPlayerBlock* TakeReady();
    // The first ready block whatever its generation, or null.
    CVTXPlayerBlock* TakeAnyReady();
    void Recycle(CVTXPlayerBlock* block);

    // Reader thread (producer of the ready queue, consumer of the free queue).
    bool PushReady(CVTXPlayerBlock* block) { return m_ready.push(block); }
    bool TakeFree(CVTXPlayerBlock*& block) { return m_free.pop(block); }

    std::size_t ReadyCount() const { return m_ready.read_available(); }
    std::size_t FreeCount() const { return m_free.read_available(); }

private:
    boost::lockfree::spsc_queue<CVTXPlayerBlock*> m_ready;
    boost::lockfree::spsc_queue<CVTXPlayerBlock*> m_free;
    std::atomic<std::uint64_t> m_epoch{0};
};

}  // namespace Veltrix
