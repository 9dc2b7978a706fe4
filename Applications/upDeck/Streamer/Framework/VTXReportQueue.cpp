#include "VTXReportQueue.h"

namespace Veltrix {

// A bounded ring in which each cell's sequence number says whose turn it is:
// equal to the position when free for the producer that claimed it, one past
// when filled for the consumer. Positions are claimed with a compare-exchange.

namespace {
std::size_t RoundUp(std::size_t n)
{
    std::size_t p = 2;
    while (p < n)
        p <<= 1;
    return p;
}
}  // namespace

CVTXReportQueue::CVTXReportQueue(std::size_t capacity)
{
    const std::size_t size = RoundUp(capacity);
    m_cells.reset(new Cell[size]);
    m_mask = size - 1;
    for (std::size_t i = 0; i < size; ++i)
        m_cells[i].sequence.store(i, std::memory_order_relaxed);
}

bool CVTXReportQueue::Push(std::int32_t id, double value)
{
    std::size_t pos = m_pushAt.load(std::memory_order_relaxed);
    Cell* cell = nullptr;
    for (;;) {
        cell = &m_cells[pos & m_mask];
        const std::size_t seq = cell->sequence.load(std::memory_order_acquire);
        const auto diff = static_cast<std::ptrdiff_t>(seq - pos);
        if (diff == 0) {
            if (m_pushAt.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed))
                break;
        } else if (diff < 0) {
            return false;
        } else {
            pos = m_pushAt.load(std::memory_order_relaxed);
        }
    }
    cell->id = id;
    cell->value = value;
    cell->sequence.store(pos + 1, std::memory_order_release);
    return true;
}

bool CVTXReportQueue::Pop(std::int32_t& id, double& value)
{
    std::size_t pos = m_popAt.load(std::memory_order_relaxed);
    Cell* cell = nullptr;
    for (;;) {
        cell = &m_cells[pos & m_mask];
        const std::size_t seq = cell->sequence.load(std::memory_order_acquire);
        const auto diff = static_cast<std::ptrdiff_t>(seq - (pos + 1));
        if (diff == 0) {
            if (m_popAt.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed))
                break;
        } else if (diff < 0) {
            return false;
        } else {
            pos = m_popAt.load(std::memory_order_relaxed);
        }
    }
    id = cell->id;
    value = cell->value;
    cell->sequence.store(pos + m_mask + 1, std::memory_order_release);
    return true;
}

}  // namespace Veltrix
