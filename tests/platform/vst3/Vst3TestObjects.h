#pragma once

// Minimal host-side objects for driving a plug-in from a test. They live on
// the stack, so reference counting does nothing.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Vst3Processor.h"

namespace vst3test {

using namespace vst3;

template <class I>
class StackObject : public I {
public:
    tresult queryInterface(const TUID iid, void** obj) override
    {
        if (UidEqual(iid, FUnknown::iid) || UidEqual(iid, I::iid)) {
            *obj = static_cast<I*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
};

// Bytes with one position for reading and writing; a read that finds nothing
// answers kResultFalse.
class MemoryStream : public StackObject<IBStream> {
public:
    tresult read(void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        // Copies what is left after pos, at most numBytes, with a negative request taken as zero:
        // 10 bytes, pos 8 and a request of 4 give 2.
        const auto n = std::min<std::size_t>(std::max(numBytes, 0), bytes.size() - pos);
        std::copy_n(bytes.data() + pos, n, static_cast<char*>(buffer));
        pos += n;
        if (numBytesRead)
            *numBytesRead = static_cast<int32>(n);
        return n > 0 ? kResultOk : kResultFalse;
    }
    tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        const char* p = static_cast<const char*>(buffer);
        // Overwrites in place and grows the string to cover pos + numBytes; a gap left by seeking
        // past the end is filled with zero bytes, e.g. size 4, pos 6 and 2 bytes written give size
        // 8 with bytes 4 and 5 zero.
        bytes.resize(std::max(bytes.size(), pos + numBytes));
        std::copy_n(p, numBytes, bytes.data() + pos);
        pos += numBytes;
        if (numBytesWritten)
            *numBytesWritten = numBytes;
        return kResultOk;
    }
    tresult seek(int64 to, int32 mode, int64* result) override
    {
        // kIBSeekSet counts from 0, kIBSeekCur from pos and any other mode from the end; a target
        // before 0 is refused with pos unchanged, while one past the end is accepted.
        const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? int64(pos) : int64(bytes.size());
        if (base + to < 0)
            return kInvalidArgument;
        pos = static_cast<std::size_t>(base + to);
        if (result)
            *result = int64(pos);
        return kResultOk;
    }
    tresult tell(int64* at) override
    {
        if (at)
            *at = int64(pos);
        return kResultOk;
    }

    std::string bytes;
    std::size_t pos = 0;
};

class PointQueue : public StackObject<IParamValueQueue> {
public:
    explicit PointQueue(ParamID id) : m_id(id) {}
    ParamID getParameterId() override { return m_id; }
    int32 getPointCount() override { return static_cast<int32>(points.size()); }
    tresult getPoint(int32 index, int32& offset, ParamValue& value) override
    {
        if (index < 0 || index >= getPointCount())
            return kResultFalse;
        offset = points[index].first;
        value = points[index].second;
        return kResultOk;
    }
    tresult addPoint(int32 offset, ParamValue value, int32& index) override
    {
        // Points are kept in the order added, neither sorted by offset nor merged, and the new
        // point's index is the last one.
        points.emplace_back(offset, value);
        index = getPointCount() - 1;
        return kResultOk;
    }

    std::vector<std::pair<int32, ParamValue>> points;

private:
    ParamID m_id;
};

class QueueList : public StackObject<IParameterChanges> {
public:
    int32 getParameterCount() override { return static_cast<int32>(queues.size()); }
    IParamValueQueue* getParameterData(int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? queues[index] : nullptr;
    }
    // Refuses every request, so a plug-in cannot add output changes through this list.
    IParamValueQueue* addParameterData(const ParamID&, int32&) override { return nullptr; }

    // Not owned: the queues must outlive the list.
    std::vector<PointQueue*> queues;
};

// A bus of channels of one block, wired into AudioBusBuffers.
class Block {
public:
    // Each channel is a zeroed vector of frames samples; bus.channelBuffers32 points at m_ptrs,
    // which points into those vectors, so copying is deleted and channels reached through
    // operator[] must keep their size.
    Block(int32 channels, int32 frames) : m_data(channels, std::vector<float>(frames)), m_ptrs(channels)
    {
        for (int32 c = 0; c < channels; ++c)
            m_ptrs[c] = m_data[c].data();
        bus.numChannels = channels;
        bus.channelBuffers32 = m_ptrs.data();
    }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    std::vector<float>& operator[](int32 c) { return m_data[c]; }

    AudioBusBuffers bus;

private:
    std::vector<std::vector<float>> m_data;
    std::vector<float*> m_ptrs;
};

}  // namespace vst3test
