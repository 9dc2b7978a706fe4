/*
 * Sizes a player block's bus and works the audio thread's end of the two queues. Ready blocks of
 * an outdated generation go back to the free queue as they reach the front, so only current blocks
 * are peeked at or taken.
 */
#include "VTXPlayerBlocks.h"

#include <algorithm>

namespace Veltrix {

CVTXPlayerBlock::CVTXPlayerBlock(int channels, int frames, double sampleRate) : bus(0, sampleRate)
{
    bus.SetChannels(channels, frames, frames);
    bus.GetChannelPointers();
}

void CVTXPlayerBlock::CopyHeaderFrom(const CVTXPlayerBlock& other)
{
    flags = other.flags;
    std::copy(std::begin(other.header), std::end(other.header), std::begin(header));
}

CVTXPlayerQueues::CVTXPlayerQueues(std::size_t capacity) : m_ready(capacity + 1), m_free(capacity + 1) {}

CVTXPlayerBlock* CVTXPlayerQueues::PeekReady()
{
    const std::uint64_t epoch = Epoch();
    while (m_ready.read_available() > 0) {
        CVTXPlayerBlock* block = m_ready.front();
        if (block->epoch == epoch)
            return block;
        // Popping here is the consumer side of the ready queue, so only the audio thread may call
        // PeekReady or TakeReady.
        m_ready.pop();
        Recycle(block);
    }
    return nullptr;
}

CVTXPlayerBlock* CVTXPlayerQueues::TakeReady()
{
    CVTXPlayerBlock* block = PeekReady();
    if (block)
        m_ready.pop();
    return block;
}

CVTXPlayerBlock* CVTXPlayerQueues::TakeAnyReady()
{
    CVTXPlayerBlock* block = nullptr;
    return m_ready.pop(block) ? block : nullptr;
}

void CVTXPlayerQueues::Recycle(CVTXPlayerBlock* block)
{
    // Every block fits: the queue holds all blocks there are.
    if (block)
        m_free.push(block);
}

}  // namespace Veltrix
