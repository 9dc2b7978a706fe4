#pragma once

// What a VST3 process call carries besides audio: event lists and parameter
// changes (queues of points per parameter), and the component handler that
// collects a controller's edits for the next process call.

#include <functional>
#include <mutex>
#include <vector>

#include "Vst3Controller.h"
#include "Vst3Processor.h"
#include "VTXVST3Object.h"

namespace Veltrix {

class CVTXVST3EventList final : public CVTXVST3Object<vst3::IEventList> {
public:
    explicit CVTXVST3EventList(vst3::int32 capacity);

    vst3::int32 getEventCount() override { return static_cast<vst3::int32>(m_events.size()); }
    vst3::tresult getEvent(vst3::int32 index, vst3::Event& e) override;
    // kResultFalse when the list is full.
    vst3::tresult addEvent(vst3::Event& e) override;

private:
    std::vector<vst3::Event> m_events;
    std::size_t m_capacity;
};

// Points of one parameter ordered by sample offset; a point at a sample offset
// that is already there replaces that point's value.
class CVTXVST3ParamValueQueue final : public CVTXVST3Object<vst3::IParamValueQueue> {
public:
    explicit CVTXVST3ParamValueQueue(vst3::ParamID id);

    vst3::ParamID getParameterId() override { return m_id; }
    vst3::int32 getPointCount() override { return static_cast<vst3::int32>(m_points.size()); }
    vst3::tresult getPoint(vst3::int32 index, vst3::int32& sampleOffset, vst3::ParamValue& value) override;
    vst3::tresult addPoint(vst3::int32 sampleOffset, vst3::ParamValue value, vst3::int32& index) override;

    // Empty again, for another parameter; the room for points is kept.
    void Reset(vst3::ParamID id);

private:
    struct Point {
        vst3::int32 offset;
        vst3::ParamValue value;
    };

    vst3::ParamID m_id;
    std::vector<Point> m_points;
};

// Queues of points, one per parameter id, each held by one reference. Every
// operation holds the list's mutex, so points can be added from one thread
// while another reads and clears the list.
class CVTXVST3ParameterChanges final : public CVTXVST3Object<vst3::IParameterChanges> {
public:
    CVTXVST3ParameterChanges();
    ~CVTXVST3ParameterChanges() override;

    vst3::int32 getParameterCount() override;
    // No reference is added for the caller.
    vst3::IParamValueQueue* getParameterData(vst3::int32 index) override;
    // The queue of that id, added at the end when there is none.
    vst3::IParamValueQueue* addParameterData(const vst3::ParamID& id, vst3::int32& index) override;

    // Empties the list. Queues that nobody else holds are kept aside and
    // reused, so a list in steady use allocates nothing on the audio thread.
    void Clear();
    // Finds or adds the queue and adds the point under one hold of the lock,
    // so a transfer on another thread never sees half of it.
    bool AddPoint(vst3::ParamID id, vst3::int32 sampleOffset, vst3::ParamValue value);
    // Copies every queue with its points, in order, into target and empties
    // this list, all under one hold of the lock: a point added meanwhile from
    // another thread lands either in this transfer or in the next. Does not
    // wait for the lock (audio thread): false when another thread holds it,
    // and the points stay for the next call.
    bool TransferTo(vst3::IParameterChanges* target);

private:
    CVTXVST3ParamValueQueue* FindOrAdd(vst3::ParamID id, vst3::int32& index);
    void ClearLocked();

    std::mutex m_mutex;
    std::vector<CVTXVST3ParamValueQueue*> m_queues;
    std::vector<CVTXVST3ParamValueQueue*> m_spare;
};

// Takes a controller's edits: the owner hears of each (onEdit), and the value
// waits in the pending list for the next process call.
class CVTXVST3ComponentHandler final : public CVTXVST3Object<vst3::IComponentHandler> {
public:
    using EditSink = std::function<void(vst3::ParamID id, vst3::ParamValue value)>;
    // What the owner does about a restart request; its answer is restartComponent's.
    using RestartSink = std::function<vst3::tresult(vst3::int32 flags)>;

    explicit CVTXVST3ComponentHandler(EditSink onEdit = EditSink(), RestartSink onRestart = RestartSink());
    ~CVTXVST3ComponentHandler() override;

    vst3::tresult beginEdit(vst3::ParamID) override { return vst3::kResultOk; }
    vst3::tresult performEdit(vst3::ParamID id, vst3::ParamValue valueNormalized) override;
    vst3::tresult endEdit(vst3::ParamID) override { return vst3::kResultOk; }
    // To the owner; kResultOk without one.
    vst3::tresult restartComponent(vst3::int32 flags) override;

    // Adds a point at sample offset 0 to the pending list: 0, or 1 without one.
    int AddPoint(vst3::ParamID id, vst3::ParamValue value);
    // Moves the pending points into target (see CVTXVST3ParameterChanges::TransferTo).
    bool TransferPending(vst3::IParameterChanges* target);
    CVTXVST3ParameterChanges* Pending() { return m_pending; }

private:
    EditSink m_onEdit;
    RestartSink m_onRestart;
    CVTXVST3ParameterChanges* m_pending;
};

}  // namespace Veltrix
