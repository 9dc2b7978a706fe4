/*
 * Provides VST3 host objects that tests call directly and then inspect. RecordingPoint stores each
 * message's id and binary payload and replies with a result the test can set. ListChanges owns one
 * ListQueue per parameter id and releases them on Clear or destruction, and each queue keeps its
 * points unsorted. ChunkStream serves bytes from a string and records every read size and write.
 * Block owns per-channel sample vectors and exposes them to the plug-in through an AudioBusBuffers
 * whose pointers stay valid only while the Block lives.
 */
#pragma once

// Host-side doubles for driving framework classes in-process: a connection
// point that keeps what it is sent, parameter-change lists that keep every
// point as given, a stream that notes its read sizes, and audio blocks.

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "VTXDataMessage.h"
#include "PluginHosting/VTXVST3Object.h"
#include "Vst3Host.h"
#include "Vst3Processor.h"

namespace fwtest {

using namespace vst3;
using Veltrix::CVTXVST3Object;

class RecordingPoint final : public CVTXVST3Object<IConnectionPoint> {
public:
    RecordingPoint() : CVTXVST3Object<IConnectionPoint>(100) {}
    tresult connect(IConnectionPoint*) override { return kResultOk; }
    tresult disconnect(IConnectionPoint*) override { return kResultOk; }
    // A null message id is stored as an empty string. The payload is copied only when attributes
    // exist and the binary lookup succeeds, and a null data pointer gives no bytes whatever the
    // size.
    tresult notify(IMessage* message) override
    {
        Received r;
        const char* id = message->getMessageID();
        r.id = id ? id : "";
        const void* data = nullptr;
        uint32 size = 0;
        if (message->getAttributes() &&
            message->getAttributes()->getBinary(Veltrix::kDataMessageAttribute, data, size) == kResultOk)
            r.bytes.assign(static_cast<const char*>(data), data ? size : 0);
        received.push_back(r);
        return answer;
    }

    struct Received {
        std::string id;
        std::string bytes;
    };
    std::vector<Received> received;
    // Set this to any other result to see how the sender treats a refused message.
    tresult answer = kResultOk;
};

// A queue that keeps its points as given; getPoint can be made to fail.
class ListQueue final : public CVTXVST3Object<IParamValueQueue> {
public:
    explicit ListQueue(ParamID id) : m_id(id) {}
    ParamID getParameterId() override { return m_id; }
    int32 getPointCount() override { return static_cast<int32>(points.size()); }
    // Fails for an index out of range or while unreadable is set; otherwise points come back in
    // the order they were added.
    tresult getPoint(int32 index, int32& offset, ParamValue& value) override
    {
        if (unreadable || index < 0 || index >= getPointCount())
            return kResultFalse;
        offset = points[std::size_t(index)].first;
        value = points[std::size_t(index)].second;
        return kResultOk;
    }
    tresult addPoint(int32 offset, ParamValue value, int32& index) override
    {
        // Points are appended as given, with no sorting and no merging of equal offsets, so a
        // reader sees the test's order.
        points.emplace_back(offset, value);
        index = getPointCount() - 1;
        return kResultOk;
    }

    std::vector<std::pair<int32, ParamValue>> points;
    bool unreadable = false;

private:
    ParamID m_id;
};

class ListChanges final : public CVTXVST3Object<IParameterChanges> {
public:
    ~ListChanges() override { Clear(); }
    int32 getParameterCount() override { return static_cast<int32>(queues.size()); }
    IParamValueQueue* getParameterData(int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? queues[std::size_t(index)] : nullptr;
    }
    IParamValueQueue* addParameterData(const ParamID& id, int32& index) override
    {
        // A repeated id returns its existing queue, so each id has exactly one queue. A new queue
        // keeps the reference made by new, and Clear releases it.
        for (std::size_t i = 0; i < queues.size(); ++i)
            if (queues[i]->getParameterId() == id) {
                index = static_cast<int32>(i);
                return queues[i];
            }
        queues.push_back(new ListQueue(id));
        index = getParameterCount() - 1;
        return queues.back();
    }
    void Clear()
    {
        for (ListQueue* q : queues)
            q->release();
        queues.clear();
    }
    ListQueue* Add(ParamID id)
    {
        int32 index = 0;
        // The cast holds because addParameterData only ever stores ListQueue objects.
        return static_cast<ListQueue*>(addParameterData(id, index));
    }

    std::vector<ListQueue*> queues;
};

// Bytes to read; notes how much each read asked for.
class ChunkStream final : public CVTXVST3Object<IBStream> {
public:
    explicit ChunkStream(std::string text = std::string()) : bytes(std::move(text)) {}
    tresult read(void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        asked.push_back(numBytes);
        // A negative request counts as 0. For example, with 10 bytes and pos at 8, asking for 4
        // reads 2 and returns kResultOk; the next read gets 0 and returns kResultFalse.
        const std::size_t n = std::min<std::size_t>(std::size_t(std::max(numBytes, 0)), bytes.size() - pos);
        std::memcpy(buffer, bytes.data() + pos, n);
        pos += n;
        if (numBytesRead)
            *numBytesRead = static_cast<int32>(n);
        return n > 0 ? kResultOk : kResultFalse;
    }
    tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        // Writes go to a separate buffer, so they never change what later reads return.
        written.append(static_cast<const char*>(buffer), std::size_t(numBytes));
        ++writes;
        if (numBytesWritten)
            *numBytesWritten = numBytes;
        return kResultOk;
    }
    // Both refuse, so the code under test cannot rely on seeking or on knowing its position.
    tresult seek(int64, int32, int64*) override { return kResultFalse; }
    tresult tell(int64*) override { return kResultFalse; }

    std::string bytes;
    std::size_t pos = 0;
    std::vector<int32> asked;
    std::string written;
    int writes = 0;
};

// Channels of one block, wired into AudioBusBuffers.
class Block {
public:
    Block(int32 channels, int32 frames, float fill = 0.0f)
        : m_data(std::size_t(channels), std::vector<float>(std::size_t(frames), fill)), m_ptrs(std::size_t(channels))
    {
        for (int32 c = 0; c < channels; ++c)
            m_ptrs[std::size_t(c)] = m_data[std::size_t(c)].data();
        bus.numChannels = channels;
        bus.channelBuffers32 = m_ptrs.data();
    }
    // A copy would carry pointers into the original's vectors, so copying is deleted.
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    std::vector<float>& operator[](int32 c) { return m_data[std::size_t(c)]; }

    AudioBusBuffers bus;

private:
    std::vector<std::vector<float>> m_data;
    std::vector<float*> m_ptrs;
};

}  // namespace fwtest
