#pragma once

// The player's tempo stage: changes the playback speed without changing the
// pitch. SoundTouch processors, one per channel pair, take the player's
// blocks and give processed frames. The player drives it from its reader
// thread (Feed and Receive), a little ahead of playback, so that SoundTouch's
// work, which comes in bursts of one overlap-and-seek at a time, never lands
// on the audio thread. Process is the same stage driven block by block from
// the ready queue.

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "VTXPlayerBlocks.h"

namespace soundtouch {
class SoundTouch;
}

namespace Veltrix {

// One SoundTouch processor with its output ring and its work buffer.
class VTXSoundTouch {
public:
    VTXSoundTouch(int channels, int blockLength, int sampleRate);
    VTXSoundTouch(const VTXSoundTouch&) = delete;
    VTXSoundTouch& operator=(const VTXSoundTouch&) = delete;
    ~VTXSoundTouch();

    // Back to nothing held: SoundTouch cleared, ring emptied, work buffer zeroed.
    void Clear();
    std::size_t FifoCapacity() const { return m_fifo.size(); }
    std::size_t FifoFill() const { return m_fifoCount; }
    bool FifoFull() const { return m_fifoCount == m_fifo.size(); }
    // When full, the oldest sample goes.
    void FifoPush(float value);
    float FifoPop();

    boost::shared_ptr<soundtouch::SoundTouch> processor;
    std::vector<float> work;
    int channels;
    int blockLength;
    int sampleRate;

private:
    void WarmUp();

    std::vector<float> m_fifo;
    std::size_t m_fifoHead = 0;
    std::size_t m_fifoCount = 0;
};

class CVTXSoundTouchEngine {
public:
    CVTXSoundTouchEngine() = default;
    CVTXSoundTouchEngine(const CVTXSoundTouchEngine&) = delete;
    CVTXSoundTouchEngine& operator=(const CVTXSoundTouchEngine&) = delete;

    // Control thread: 1 for no channels, else 0. Builds channels / 2 stereo
    // processors when anything changed, and always clears them and sets
    // tempo, pitch and rate change back to 0.
    int Setup(double sampleRate, std::int32_t blockLength, std::int32_t channels);
    // Audio thread: feeds ready blocks (handing each on to the free queue)
    // until a processor's ring is full or no block is left, then moves what
    // the rings hold into the output block.
    void Process(CVTXPlayerQueues& queues, CVTXPlayerBlock& output);
    // Feeds the first `frames` frames of `bus` to the processors.
    void Feed(const CVTXAudioBus<float>& bus, VTXLong frames);
    // Moves at most `most` processed frames into `out` from frame `offset`
    // on; the frames moved (the last processor's count).
    VTXLong Receive(CVTXAudioBus<float>& out, VTXLong offset, VTXLong most);
    // 1 / the input-to-output ratio of the last processor; 1 without any.
    double GetTempoFactor();
    void SetTempoChange(float percent);
    void Reset();

    std::size_t ProcessorCount() const { return m_processors.size(); }
    VTXSoundTouch* Processor(std::int32_t key);

private:
    void Collect(bool& anyFull);

    std::mutex m_mutex;
    std::map<std::int32_t, boost::shared_ptr<VTXSoundTouch>> m_processors;
    double m_sampleRate = 0;
    std::int32_t m_blockLength = 0;
    std::int32_t m_channels = 0;
};

}  // namespace Veltrix
