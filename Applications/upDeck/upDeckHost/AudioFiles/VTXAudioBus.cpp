/*
 * Per-channel sample buffers that either own zeroed memory or point at a caller's memory, grouped
 * into buses that are filled, copied, mixed, scaled and metered channel by channel. A bus holds
 * its buffers through shared pointers and rebuilds on request the pointer table given to plug-in
 * wrappers. Copy and mix calls first clear every destination's written flag and then set it on
 * each channel they fill, so a caller can tell which channels received audio.
 */
#include "VTXAudioBus.h"

#include <algorithm>
#include <cmath>

namespace Veltrix {

namespace {

// Gain for channel i, or unity once the list runs out: {0.5} on a stereo bus halves channel 0 and
// leaves channel 1 at 1.0.
float GainAt(const std::vector<float>& gains, size_t i)
{
    return i < gains.size() ? gains[i] : 1.0f;
}

}  // namespace

template <typename T>
void CVTXAudioBuffer<T>::Release()
{
    // Attached memory belongs to the caller and is not freed here.
    if (m_ownsData)
        delete[] m_data;
    m_data = nullptr;
    m_ownsData = false;
}

template <typename T>
void CVTXAudioBuffer<T>::Allocate(VTXLong frames, VTXLong validFrames)
{
    // The new block is made before the old one is released, so a failing allocation leaves the
    // buffer as it was; a negative count allocates an empty array while m_frames keeps the given
    // value.
    T* data = new T[static_cast<size_t>(std::max<VTXLong>(frames, 0))]();
    Release();
    m_data = data;
    m_ownsData = true;
    m_frames = frames;
    m_validFrames = validFrames;
}

template <typename T>
void CVTXAudioBuffer<T>::Attach(T* data, VTXLong frames, VTXLong validFrames)
{
    // Release clears the ownership flag, so the attached memory is never deleted by this buffer.
    Release();
    m_data = data;
    m_frames = frames;
    m_validFrames = validFrames;
}

template <typename T>
void CVTXAudioBus<T>::SetChannels(VTXLong channelCount, VTXLong frames, VTXLong validFrames)
{
    // The bus is rebuilt from scratch; a count of zero or less leaves it with no channels and no
    // peaks.
    m_channels.clear();
    m_peaks.clear();
    if (channelCount > 0) {
        m_channels.reserve(static_cast<size_t>(channelCount));
        for (VTXLong i = 0; i < channelCount; ++i) {
            BufferPtr buffer(new Buffer());
            buffer->Allocate(frames, validFrames);
            m_channels.push_back(buffer);
        }
        m_peaks.assign(static_cast<size_t>(channelCount), 0.0f);
    }
    m_frames = frames;
    m_validFrames = validFrames;
}

template <typename T>
void CVTXAudioBus<T>::AttachBuffers(T* const* pointers, VTXLong channelCount, VTXLong frames, VTXLong validFrames)
{
    const size_t n = static_cast<size_t>(std::max<VTXLong>(channelCount, 0));
    // Existing buffer objects are reused, trimmed or added to; pointers must hold channelCount
    // entries, and memory a reused buffer owned is freed by Attach.
    if (m_channels.size() > n)
        m_channels.resize(n);
    while (m_channels.size() < n)
        m_channels.push_back(BufferPtr(new Buffer()));
    for (size_t i = 0; i < n; ++i)
        m_channels[i]->Attach(pointers[i], frames, validFrames);
    m_peaks.assign(n, 0.0f);
    m_frames = frames;
    m_validFrames = validFrames;
}

template <typename T>
SVTXChannelTable<T>& CVTXAudioBus<T>::GetChannelPointers()
{
    // The size of validFrames stands for the table's size: only a change in channel count
    // reallocates, otherwise entries are overwritten in place.
    if (m_table.validFrames.size() != m_channels.size()) {
        m_table.channels.assign(m_channels.size(), nullptr);
        m_table.validFrames.resize(m_channels.size());
    }
    for (size_t i = 0; i < m_channels.size(); ++i) {
        m_table.channels[i] = m_channels[i]->GetData();
        m_table.validFrames[i] = m_channels[i]->GetValidFrames();
    }
    return m_table;
}

template <typename T>
void CVTXAudioBus<T>::CopyScaled(CVTXAudioBus& source, const std::vector<float>& gains)
{
    for (const BufferPtr& d : m_channels)
        d->SetWritten(false);
    // The source's cursor pairs destination i with source i; destinations past the source's count
    // stay unwritten. Four destinations and two sources: channels 0 and 1 get gains[0] and
    // gains[1], channels 2 and 3 are untouched.
    source.m_sourceCursor = 0;
    size_t copied = 0;
    for (const BufferPtr& d : m_channels) {
        if (source.m_sourceCursor >= source.m_channels.size())
            continue;
        const Buffer& s = *source.m_channels[source.m_sourceCursor++];
        const float g = GainAt(gains, copied);
        // Whole buffers are copied, up to the shorter one, not just their valid frames.
        const VTXLong n = std::min(d->GetFrames(), s.GetFrames());
        T* dst = d->GetData();
        const T* src = s.GetData();
        // A chain slot hands its own bus on unchanged.
        if (dst != src || g != 1.0f)
            for (VTXLong k = 0; k < n; ++k)
                dst[k] = g * src[k];
        d->SetWritten(true);
        ++copied;
    }
}

template <typename T>
void CVTXAudioBus<T>::Mapped(const CVTXAudioBus& source, const std::vector<VTXLong>& sourceChannels,
                             const std::vector<VTXLong>& destinationChannels, const std::vector<float>& gains,
                             bool add)
{
    for (const BufferPtr& d : m_channels)
        d->SetWritten(false);
    // Pairs are formed by list position and the gain follows the pair index; surplus entries in
    // the longer list are ignored.
    const size_t count = std::min(sourceChannels.size(), destinationChannels.size());
    for (size_t i = 0; i < count; ++i) {
        // Negative indices wrap to large unsigned values and fail the bounds check.
        const auto d = static_cast<std::uint32_t>(destinationChannels[i]);
        const auto s = static_cast<std::uint32_t>(sourceChannels[i]);
        if (d >= m_channels.size() || s >= source.m_channels.size())
            continue;
        Buffer& dst = *m_channels[d];
        const Buffer& src = *source.m_channels[s];
        const float g = GainAt(gains, i);
        const VTXLong n = std::min(dst.GetFrames(), src.GetFrames());
        T* out = dst.GetData();
        const T* in = src.GetData();
        // Mixing adds to the destination, so several pairs may feed one channel; copying
        // overwrites, so the last pair aimed at a channel wins.
        if (add) {
            for (VTXLong k = 0; k < n; ++k)
                out[k] = out[k] + g * in[k];
        } else {
            for (VTXLong k = 0; k < n; ++k)
                out[k] = g * in[k];
        }
        dst.SetWritten(true);
    }
}

template <typename T>
void CVTXAudioBus<T>::CopyMapped(const CVTXAudioBus& source, const std::vector<VTXLong>& sourceChannels,
                                 const std::vector<VTXLong>& destinationChannels, const std::vector<float>& gains)
{
    Mapped(source, sourceChannels, destinationChannels, gains, false);
}

template <typename T>
void CVTXAudioBus<T>::MixMapped(const CVTXAudioBus& source, const std::vector<VTXLong>& sourceChannels,
                                const std::vector<VTXLong>& destinationChannels, const std::vector<float>& gains)
{
    Mapped(source, sourceChannels, destinationChannels, gains, true);
}

template <typename T>
void CVTXAudioBus<T>::ApplyGains(const std::vector<float>& gains)
{
    for (size_t i = 0; i < m_channels.size(); ++i) {
        Buffer& c = *m_channels[i];
        const float g = GainAt(gains, i);
        // Only valid frames are scaled, capped at the buffer size.
        const VTXLong n = std::min(c.GetValidFrames(), c.GetFrames());
        T* data = c.GetData();
        for (VTXLong k = 0; k < n; ++k)
            data[k] *= g;
    }
}

template <typename T>
void CVTXAudioBus<T>::Clear()
{
    // Written flags stay as they are; channels without memory are skipped.
    for (const BufferPtr& c : m_channels)
        if (c->GetData())
            std::fill(c->GetData(), c->GetData() + std::max<VTXLong>(c->GetFrames(), 0), T(0));
}

template <typename T>
const std::vector<float>& CVTXAudioBus<T>::GetPeakLevels()
{
    // Peaks cover every frame, valid or not; a channel with no frames reports 0.
    m_peaks.resize(m_channels.size());
    for (size_t j = 0; j < m_channels.size(); ++j) {
        const Buffer& c = *m_channels[j];
        float peak = 0.0f;
        const T* data = c.GetData();
        for (VTXLong k = 0; k < c.GetFrames(); ++k) {
            const float v = std::fabs(static_cast<float>(data[k]));
            if (v > peak)
                peak = v;
        }
        m_peaks[j] = peak;
    }
    return m_peaks;
}

template class CVTXAudioBuffer<float>;
template class CVTXAudioBus<float>;

}  // namespace Veltrix
