#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "VTXTypes.h"

namespace Veltrix {

// One channel of a bus: either memory of its own or memory someone else owns.
template <typename T>
class CVTXAudioBuffer {
public:
    CVTXAudioBuffer() = default;
    CVTXAudioBuffer(const CVTXAudioBuffer&) = delete;
    CVTXAudioBuffer& operator=(const CVTXAudioBuffer&) = delete;
    ~CVTXAudioBuffer() { Release(); }

    // Own, zeroed memory of `frames` samples.
    void Allocate(VTXLong frames, VTXLong validFrames);
    // Points at the caller's memory; the caller keeps it alive.
    void Attach(T* data, VTXLong frames, VTXLong validFrames);

    T* GetData() const { return m_data; }
    bool OwnsData() const { return m_ownsData; }
    VTXLong GetFrames() const { return m_frames; }
    VTXLong GetValidFrames() const { return m_validFrames; }
    void SetValidFrames(VTXLong frames) { m_validFrames = frames; }
    bool IsWritten() const { return m_written; }
    void SetWritten(bool written) { m_written = written; }

private:
    void Release();

    T* m_data = nullptr;
    bool m_ownsData = false;
    VTXLong m_frames = 0;
    VTXLong m_validFrames = 0;
    bool m_written = false;
};

// The form in which plug-in wrappers receive a bus.
template <typename T>
struct SVTXChannelTable {
    std::vector<T*> channels;
    std::vector<std::int64_t> validFrames;
};

// A multichannel block of audio handed along the processing order.
template <typename T>
class CVTXAudioBus {
public:
    using Buffer = CVTXAudioBuffer<T>;
    using BufferPtr = boost::shared_ptr<Buffer>;

    CVTXAudioBus(VTXLong id, double sampleRate) : m_id(id), m_sampleRate(sampleRate) {}
    CVTXAudioBus(const CVTXAudioBus&) = delete;
    CVTXAudioBus& operator=(const CVTXAudioBus&) = delete;

    void SetChannels(VTXLong channelCount, VTXLong frames, VTXLong validFrames);
    void AttachBuffers(T* const* pointers, VTXLong channelCount, VTXLong frames, VTXLong validFrames);
    void SetName(const std::string& name) { m_name = name; }
    const std::string& GetName() const { return m_name; }

    SVTXChannelTable<T>& GetChannelPointers();
    // The table as last built, without rebuilding it.
    SVTXChannelTable<T>& GetChannelTable() { return m_table; }

    // Gains and channel lists may be shorter than the channels; a missing gain is 1.0.
    void CopyScaled(CVTXAudioBus& source, const std::vector<float>& gains);
    void CopyMapped(const CVTXAudioBus& source, const std::vector<VTXLong>& sourceChannels,
                    const std::vector<VTXLong>& destinationChannels, const std::vector<float>& gains);
    void MixMapped(const CVTXAudioBus& source, const std::vector<VTXLong>& sourceChannels,
                   const std::vector<VTXLong>& destinationChannels, const std::vector<float>& gains);
    void ApplyGains(const std::vector<float>& gains);
    void Clear();
    const std::vector<float>& GetPeakLevels();

    VTXLong GetId() const { return m_id; }
    double GetSampleRate() const { return m_sampleRate; }
    VTXLong GetFrames() const { return m_frames; }
    VTXLong GetValidFrames() const { return m_validFrames; }
    void SetValidFrames(VTXLong frames) { m_validFrames = frames; }
    size_t GetChannelCount() const { return m_channels.size(); }
    Buffer& GetChannel(size_t index) const { return *m_channels[index]; }
    const std::vector<BufferPtr>& GetChannels() const { return m_channels; }

private:
    void Mapped(const CVTXAudioBus& source, const std::vector<VTXLong>& sourceChannels,
                const std::vector<VTXLong>& destinationChannels, const std::vector<float>& gains, bool add);

    VTXLong m_id;
    SVTXChannelTable<T> m_table;
    size_t m_sourceCursor = 0;
    std::vector<float> m_peaks;
    std::string m_name;
    double m_sampleRate;
    VTXLong m_validFrames = 0;
    VTXLong m_frames = 0;
    std::vector<BufferPtr> m_channels;
};

extern template class CVTXAudioBuffer<float>;
extern template class CVTXAudioBus<float>;

}  // namespace Veltrix
