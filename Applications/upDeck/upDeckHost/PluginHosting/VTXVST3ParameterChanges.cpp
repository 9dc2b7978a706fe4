/*
 * Implements what a process call reads besides audio: an event list with a fixed capacity, one
 * point queue per parameter kept sorted by sample offset, and the parameter-changes list that owns
 * those queues. The changes list holds one reference to each queue. On Clear it keeps queues that
 * nobody else holds on a spare list and reuses them rather than freeing them. The component
 * handler adds a controller's edits to its own pending list at offset 0. A caller later moves them
 * with TransferTo into another list, which then empties the pending one.
 */
#include "VTXVST3ParameterChanges.h"

#include <new>

namespace Veltrix {

using namespace vst3;

namespace {
// Room reserved in each queue, so the first eight points of a block go in without an allocation.
constexpr std::size_t kPointRoom = 8;
// Room reserved for live and spare queues, so up to 64 parameters per block need no growth of
// either vector.
constexpr std::size_t kQueueRoom = 64;
}  // namespace

// ----------------------------------------------------------- event list

CVTXVST3EventList::CVTXVST3EventList(int32 capacity) : m_capacity(capacity > 0 ? std::size_t(capacity) : 0)
{
    // A zero or negative capacity leaves a list that refuses every event. Reserving the full
    // capacity up front means addEvent never allocates below it.
    m_events.reserve(m_capacity);
}

tresult CVTXVST3EventList::getEvent(int32 index, Event& e)
{
    if (index < 0 || std::size_t(index) >= m_events.size())
        return kResultFalse;
    e = m_events[std::size_t(index)];
    return kResultOk;
}

tresult CVTXVST3EventList::addEvent(Event& e)
{
    // With a capacity of 1024, the 1025th event is refused and the list is left unchanged.
    if (m_events.size() >= m_capacity)
        return kResultFalse;
    m_events.push_back(e);
    return kResultOk;
}

// ---------------------------------------------------------- value queue

CVTXVST3ParamValueQueue::CVTXVST3ParamValueQueue(ParamID id) : m_id(id)
{
    m_points.reserve(kPointRoom);
}

tresult CVTXVST3ParamValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
    if (index < 0 || std::size_t(index) >= m_points.size())
        return kResultFalse;
    sampleOffset = m_points[std::size_t(index)].offset;
    value = m_points[std::size_t(index)].value;
    return kResultOk;
}

tresult CVTXVST3ParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index)
{
    // Plug-ins walk the points in order and read each until the next one's
    // offset: the list stays sorted by offset.
    std::size_t at = m_points.size();
    // Finds the first point at or after the new offset. Example: offsets {0, 64} plus 32 stops at
    // i = 1 and inserts there, giving {0, 32, 64} with index 1. Adding 64 again only replaces the
    // value at index 2.
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        if (m_points[i].offset == sampleOffset) {
            m_points[i].value = value;
            index = static_cast<int32>(i);
            return kResultOk;
        }
        if (m_points[i].offset > sampleOffset) {
            at = i;
            break;
        }
    }
    // Past the room made up front the list grows, which may fail.
    if (!NoThrow(false, [&] {
            m_points.insert(m_points.begin() + static_cast<std::ptrdiff_t>(at), Point{sampleOffset, value});
            return true;
        }))
        return kOutOfMemory;
    // index reports where the point now sits, which is at the end when no later offset was found.
    index = static_cast<int32>(at);
    return kResultOk;
}

void CVTXVST3ParamValueQueue::Reset(ParamID id)
{
    m_id = id;
    // clear keeps the vector's capacity, so a reused queue starts with its earlier room.
    m_points.clear();
}

// ---------------------------------------------------- parameter changes

CVTXVST3ParameterChanges::CVTXVST3ParameterChanges()
{
    m_queues.reserve(kQueueRoom);
    m_spare.reserve(kQueueRoom);
}

CVTXVST3ParameterChanges::~CVTXVST3ParameterChanges()
{
    // Each queue in either vector holds exactly one reference from this list.
    for (CVTXVST3ParamValueQueue* q : m_queues)
        q->release();
    for (CVTXVST3ParamValueQueue* q : m_spare)
        q->release();
}

int32 CVTXVST3ParameterChanges::getParameterCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int32>(m_queues.size());
}

IParamValueQueue* CVTXVST3ParameterChanges::getParameterData(int32 index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index < 0 || std::size_t(index) >= m_queues.size())
        return nullptr;
    return m_queues[std::size_t(index)];
}

IParamValueQueue* CVTXVST3ParameterChanges::addParameterData(const ParamID& id, int32& index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return FindOrAdd(id, index);
}

// The caller holds m_mutex. The lookup is linear, so adding the same id twice returns the first
// queue and its index.
CVTXVST3ParamValueQueue* CVTXVST3ParameterChanges::FindOrAdd(ParamID id, int32& index)
{
    for (std::size_t i = 0; i < m_queues.size(); ++i) {
        if (m_queues[i]->getParameterId() == id) {
            index = static_cast<int32>(i);
            return m_queues[i];
        }
    }
    CVTXVST3ParamValueQueue* q = nullptr;
    // A spare queue is taken back and emptied for the new id before any allocation is tried.
    if (!m_spare.empty()) {
        q = m_spare.back();
        m_spare.pop_back();
        q->Reset(id);
    } else {
        q = new (std::nothrow) CVTXVST3ParamValueQueue(id);
        if (!q)
            return nullptr;
    }
    if (!NoThrow(false, [&] {
            m_queues.push_back(q);
            return true;
        })) {
        q->release();
        return nullptr;
    }
    // New queues always go at the end, so earlier indices stay valid within a block.
    index = static_cast<int32>(m_queues.size() - 1);
    return q;
}

void CVTXVST3ParameterChanges::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ClearLocked();
}

void CVTXVST3ParameterChanges::ClearLocked()
{
    // A reference count of 1 means only this list holds the queue, so it can be emptied and reused
    // safely.
    for (CVTXVST3ParamValueQueue* q : m_queues) {
        // A queue someone else still holds goes with its last reference.
        if (q->RefCount() == 1)
            m_spare.push_back(q);
        else
            q->release();
    }
    m_queues.clear();
}

bool CVTXVST3ParameterChanges::AddPoint(ParamID id, int32 sampleOffset, ParamValue value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int32 index = 0;
    CVTXVST3ParamValueQueue* q = FindOrAdd(id, index);
    return q && q->addPoint(sampleOffset, value, index) == kResultOk;
}

bool CVTXVST3ParameterChanges::TransferTo(IParameterChanges* target)
{
    // Copying into itself would make addParameterData lock this list's mutex a second time.
    if (!target || target == this)
        return false;
    std::unique_lock<std::mutex> lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    for (CVTXVST3ParamValueQueue* q : m_queues) {
        int32 index = 0;
        IParamValueQueue* to = target->addParameterData(q->getParameterId(), index);
        // When the target refuses a queue, its points are skipped and still cleared by ClearLocked
        // below.
        if (!to)
            continue;
        const int32 n = q->getPointCount();
        for (int32 i = 0; i < n; ++i) {
            int32 offset = 0;
            ParamValue value = 0;
            if (q->getPoint(i, offset, value) == kResultOk)
                to->addPoint(offset, value, index);
        }
    }
    // The points are gone from here only once they have been copied, all under the same hold of
    // the lock.
    ClearLocked();
    return true;
}

// ---------------------------------------------------- component handler

CVTXVST3ComponentHandler::CVTXVST3ComponentHandler(EditSink onEdit, RestartSink onRestart)
    : m_onEdit(std::move(onEdit)), m_onRestart(std::move(onRestart)),
      m_pending(new (std::nothrow) CVTXVST3ParameterChanges)
{
}

tresult CVTXVST3ComponentHandler::restartComponent(int32 flags)
{
    if (!m_onRestart)
        return kResultOk;
    // Called by plug-in code: nothing may be thrown back into it.
    try {
        // The owner's answer goes back to the plug-in unchanged.
        return m_onRestart(flags);
    } catch (...) {
        return kInternalError;
    }
}

CVTXVST3ComponentHandler::~CVTXVST3ComponentHandler()
{
    if (m_pending)
        m_pending->release();
}

tresult CVTXVST3ComponentHandler::performEdit(ParamID id, ParamValue valueNormalized)
{
    // Called by plug-in code: nothing may be thrown back into it.
    try {
        if (m_onEdit)
            m_onEdit(id, valueNormalized);
    } catch (...) {
    }
    // The point is queued even when onEdit threw, so the plug-in still gets the value.
    AddPoint(id, valueNormalized);
    return kResultOk;
}

int CVTXVST3ComponentHandler::AddPoint(ParamID id, ParamValue value)
{
    // m_pending is null when its nothrow allocation in the constructor failed.
    if (!m_pending)
        return 1;
    m_pending->AddPoint(id, 0, value);
    return 0;
}

bool CVTXVST3ComponentHandler::TransferPending(IParameterChanges* target)
{
    return m_pending && m_pending->TransferTo(target);
}

}  // namespace Veltrix
