/*
 * Runs the tempo stage on SoundTouch. Each VTXSoundTouch owns one stereo processor, warmed up when
 * it is built, plus a work buffer and a ring of processed samples. The work buffer holds a channel
 * pair interleaved, left at even indices and right at odd ones. The engine maps key k to the
 * processor for channels 2k and 2k + 1, and Setup must build these before anything else; blocks
 * then go in through Feed or Process and come out through Receive or Process. Process, Feed,
 * Receive and Reset take the engine's mutex; Setup, SetTempoChange and GetTempoFactor do not.
 */
#include "VTXSoundTouchEngine.h"

#include <SoundTouch.h>

#include <algorithm>

namespace Veltrix {

VTXSoundTouch::VTXSoundTouch(int channels_, int blockLength_, int sampleRate_)
    : processor(new soundtouch::SoundTouch()),
      work(static_cast<std::size_t>(std::max(channels_, 0)) * static_cast<std::size_t>(std::max(blockLength_, 0)), 0.0f),
      channels(channels_),
      blockLength(blockLength_),
      sampleRate(sampleRate_),
      m_fifo(work.size(), 0.0f)
{
    processor->setChannels(static_cast<unsigned>(channels));
    processor->setSampleRate(static_cast<unsigned>(sampleRate));
    processor->setSetting(SETTING_USE_QUICKSEEK, 0);
    processor->setSetting(SETTING_USE_AA_FILTER, 1);
    WarmUp();
}

void VTXSoundTouch::WarmUp()
{
    // SoundTouch sizes its buffers on first use, and larger ones for other
    // tempos: run silence through it at both ends of the speed range here, on
    // the control thread, so the audio thread finds them made. Clearing keeps
    // the memory.
    if (blockLength <= 0 || channels <= 0)
        return;
    const unsigned frames = static_cast<unsigned>(blockLength);
    // Tempo changes of 50 and -50 percent are the two ends of the 50 to 150 percent speed range.
    for (double tempo : {50.0, -50.0}) {
        processor->setTempoChange(tempo);
        // About half a second per tempo: at 44100 Hz with 512-frame blocks, 44 blocks (22528
        // frames) go in.
        for (int fed = 0; fed < sampleRate / 2; fed += blockLength) {
            std::fill(work.begin(), work.end(), 0.0f);
            processor->putSamples(work.data(), frames);
            while (processor->receiveSamples(work.data(), frames) > 0) {
            }
        }
    }
    processor->clear();
    processor->setTempoChange(0);
    std::fill(work.begin(), work.end(), 0.0f);
}

VTXSoundTouch::~VTXSoundTouch() = default;

void VTXSoundTouch::Clear()
{
    processor->clear();
    m_fifoHead = 0;
    m_fifoCount = 0;
    std::fill(work.begin(), work.end(), 0.0f);
}

void VTXSoundTouch::FifoPush(float value)
{
    const std::size_t capacity = m_fifo.size();
    if (capacity == 0)
        return;
    // Writes to the slot after the newest sample; when the ring is full that slot holds the
    // oldest, so the head moves past it. With capacity 4, head 1 and four samples held, the value
    // lands in slot 1 and the head moves to 2.
    m_fifo[(m_fifoHead + m_fifoCount) % capacity] = value;
    if (m_fifoCount < capacity)
        ++m_fifoCount;
    else
        m_fifoHead = (m_fifoHead + 1) % capacity;
}

float VTXSoundTouch::FifoPop()
{
    // Callers check FifoFill first; Process pops only while at least two samples remain.
    const float value = m_fifo[m_fifoHead];
    m_fifoHead = (m_fifoHead + 1) % m_fifo.size();
    --m_fifoCount;
    return value;
}

int CVTXSoundTouchEngine::Setup(double sampleRate, std::int32_t blockLength, std::int32_t channels)
{
    if (channels == 0)
        return 1;
    // Processors are rebuilt, and so warmed up again, only when the rate, block length or channel
    // count has changed.
    if (sampleRate != m_sampleRate || blockLength != m_blockLength || channels != m_channels) {
        m_sampleRate = sampleRate;
        m_blockLength = blockLength;
        m_channels = channels;
        m_processors.clear();
        // An odd last channel gets no processor and stays silent.
        for (std::int32_t key = 0; key < channels / 2; ++key)
            m_processors[key] = boost::shared_ptr<VTXSoundTouch>(
                new VTXSoundTouch(2, blockLength, static_cast<int>(sampleRate)));
    }
    // Existing processors are reset on every call, so a repeated Setup with the same format still
    // drops held audio and any tempo change.
    for (auto& [key, p] : m_processors) {
        p->Clear();
        p->processor->setTempoChange(0);
        p->processor->setPitchSemiTones(0);
        p->processor->setRateChange(0);
    }
    return 0;
}

VTXSoundTouch* CVTXSoundTouchEngine::Processor(std::int32_t key)
{
    auto it = m_processors.find(key);
    return it == m_processors.end() ? nullptr : it->second.get();
}

void CVTXSoundTouchEngine::Collect(bool& anyFull)
{
    anyFull = false;
    for (auto& [key, p] : m_processors) {
        std::fill(p->work.begin(), p->work.end(), 0.0f);
        // Room is counted in stereo frames: a 1024-sample ring holding 300 samples takes at most
        // 362 more frames, which fill it exactly.
        const std::size_t room = (p->FifoCapacity() - p->FifoFill()) / 2;
        const unsigned got = room > 0 ? p->processor->receiveSamples(p->work.data(), static_cast<unsigned>(room)) : 0;
        for (std::size_t i = 0; i < 2 * static_cast<std::size_t>(got); ++i)
            p->FifoPush(p->work[i]);
        if (p->FifoFull())
            anyFull = true;
    }
}

void CVTXSoundTouchEngine::Process(CVTXPlayerQueues& queues, CVTXPlayerBlock& output)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    bool first = true;
    // Output is collected before each block is fed, and feeding stops once a ring is full; this
    // limits how much one call takes from the ready queue.
    for (;;) {
        bool anyFull = false;
        Collect(anyFull);
        if (anyFull)
            break;
        CVTXPlayerBlock* block = queues.TakeReady();
        if (!block)
            break;
        if (first) {
            output.CopyHeaderFrom(*block);
            first = false;
        }
        const CVTXAudioBus<float>& bus = block->bus;
        const VTXLong frames = std::min<VTXLong>(std::max<VTXLong>(bus.GetValidFrames(), 0), m_blockLength);
        for (auto& [key, p] : m_processors) {
            const std::size_t left = static_cast<std::size_t>(2 * key);
            const std::size_t right = left + 1;
            // Channels that the block lacks are fed as silence.
            const float* l = left < bus.GetChannelCount() ? bus.GetChannel(left).GetData() : nullptr;
            const float* r = right < bus.GetChannelCount() ? bus.GetChannel(right).GetData() : nullptr;
            for (std::int32_t i = 0; i < m_blockLength; ++i) {
                p->work[static_cast<std::size_t>(2 * i)] = l ? l[i] : 0.0f;
                p->work[static_cast<std::size_t>(2 * i + 1)] = r ? r[i] : 0.0f;
            }
            p->processor->putSamples(p->work.data(), static_cast<unsigned>(frames));
        }
        // The block goes back to the free queue as soon as its samples are in SoundTouch.
        queues.Recycle(block);
    }

    VTXLong frames = 0;
    CVTXAudioBus<float>& out = output.bus;
    for (auto& [key, p] : m_processors) {
        const std::size_t left = static_cast<std::size_t>(2 * key);
        const std::size_t right = left + 1;
        float* l = left < out.GetChannelCount() ? out.GetChannel(left).GetData() : nullptr;
        float* r = right < out.GetChannelCount() ? out.GetChannel(right).GetData() : nullptr;
        VTXLong taken = 0;
        // Every pair in the ring is popped, even past the output's length; samples beyond
        // GetFrames are dropped, not kept for the next call.
        while (p->FifoFill() >= 2) {
            const float a = p->FifoPop();
            const float b = p->FifoPop();
            if (l && taken < out.GetFrames())
                l[taken] = a;
            if (r && taken < out.GetFrames())
                r[taken] = b;
            ++taken;
        }
        frames = taken;
    }
    for (std::size_t c = 0; c < out.GetChannelCount(); ++c)
        out.GetChannel(c).SetValidFrames(frames);
    out.SetValidFrames(frames);
}

void CVTXSoundTouchEngine::Feed(const CVTXAudioBus<float>& bus, VTXLong frames)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Longer requests are cut to m_blockLength, because the work buffer holds one block per
    // processor.
    frames = std::min<VTXLong>(std::max<VTXLong>(frames, 0), m_blockLength);
    for (auto& [key, p] : m_processors) {
        const std::size_t left = static_cast<std::size_t>(2 * key);
        const std::size_t right = left + 1;
        const float* l = left < bus.GetChannelCount() ? bus.GetChannel(left).GetData() : nullptr;
        const float* r = right < bus.GetChannelCount() ? bus.GetChannel(right).GetData() : nullptr;
        for (VTXLong i = 0; i < frames; ++i) {
            p->work[static_cast<std::size_t>(2 * i)] = l ? l[i] : 0.0f;
            p->work[static_cast<std::size_t>(2 * i + 1)] = r ? r[i] : 0.0f;
        }
        p->processor->putSamples(p->work.data(), static_cast<unsigned>(frames));
    }
}

VTXLong CVTXSoundTouchEngine::Receive(CVTXAudioBus<float>& out, VTXLong offset, VTXLong most)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The count is also limited by the room after offset: with 512 output frames, offset 400 and
    // most 512, at most 112 frames are moved.
    most = std::min<VTXLong>(std::min<VTXLong>(most, m_blockLength), std::max<VTXLong>(out.GetFrames() - offset, 0));
    if (most <= 0 || offset < 0)
        return 0;
    VTXLong frames = 0;
    for (auto& [key, p] : m_processors) {
        const unsigned got = p->processor->receiveSamples(p->work.data(), static_cast<unsigned>(most));
        const std::size_t left = static_cast<std::size_t>(2 * key);
        const std::size_t right = left + 1;
        float* l = left < out.GetChannelCount() ? out.GetChannel(left).GetData() + offset : nullptr;
        float* r = right < out.GetChannelCount() ? out.GetChannel(right).GetData() + offset : nullptr;
        for (unsigned i = 0; i < got; ++i) {
            if (l)
                l[i] = p->work[2 * std::size_t(i)];
            if (r)
                r[i] = p->work[2 * std::size_t(i) + 1];
        }
        frames = static_cast<VTXLong>(got);
    }
    return frames;
}

double CVTXSoundTouchEngine::GetTempoFactor()
{
    if (m_processors.empty())
        return 1.0;
    // The processor with the highest key stands for all of them, since SetTempoChange gives every
    // processor the same tempo. A ratio of 2 gives 0.5, and a ratio of 0 gives 1.
    const double ratio = m_processors.rbegin()->second->processor->getInputOutputSampleRatio();
    return ratio != 0.0 ? 1.0 / ratio : 1.0;
}

void CVTXSoundTouchEngine::SetTempoChange(float percent)
{
    for (auto& [key, p] : m_processors)
        p->processor->setTempoChange(percent);
}

void CVTXSoundTouchEngine::Reset()
{
    // Unlike Setup, this keeps the tempo settings and drops only held audio and the rings.
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& [key, p] : m_processors)
        p->Clear();
}

}  // namespace Veltrix
