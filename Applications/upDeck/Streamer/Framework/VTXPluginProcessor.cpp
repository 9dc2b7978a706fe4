/*
 * Translates VST3 processor calls into engine operations for a plug-in that supplies the engine
 * through pure virtual hooks. A block goes from process through ProcessInPieces, which hands
 * parameter points to the engine and splits the block at sample-accurate points, into one
 * ProcessAudio call per piece. SilenceUnwritten then zeros whatever output the plug-in did not
 * claim in m_outputChannelsWritten and m_outputChannelsSilent, and DrainReports moves engine
 * reports into the host's output changes. State travels as the record's dictionary text, and
 * notify decodes DataMessage messages and passes them to HandleConfigMessage. notify connects the
 * sender to the peer on demand.
 */
#include "VTXPluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include <boost/make_shared.hpp>

#include "VTXDataMessage.h"
#include "VTXDictionary.h"

namespace Veltrix {

using namespace vst3;

std::string VTXReadStreamText(IBStream* stream)
{
    // Empty on a null stream; otherwise the text grows by up to 512 bytes per successful read, so
    // a stream longer than one chunk is still read whole.
    std::string text;
    if (!stream)
        return text;
    constexpr int32 kChunk = 512;
    char chunk[kChunk];
    for (;;) {
        std::memset(chunk, 0, sizeof chunk);
        int32 got = 0;
        // A failed read or one that delivers zero bytes ends the text: a stream that yields 512,
        // 512, 276 and then nothing gives 1300 bytes.
        if (stream->read(chunk, kChunk, &got) != kResultOk || got <= 0)
            break;
        // The count is clamped to the chunk size, so a stream that reports more than it may write
        // cannot make append read past the buffer.
        text.append(chunk, static_cast<std::size_t>(got > kChunk ? kChunk : got));
    }
    return text;
}

bool VTXStateTextLoads(const CVTXSerializableClass& record, const std::string& text)
{
    // The scratch copy is owned here and destroyed on return; the caller's record is only read.
    std::unique_ptr<CVTXSerializableClass> scratch(record.Clone());
    if (!scratch)
        return true;
    scratch->setDefaults();
    // Defaults come first, as in setState, so the trial matches the real load; a result of 0 means
    // the text loaded.
    return scratch->getDictionary()->LoadFromOutsideString(text) == 0;
}

CVTXPluginProcessor::~CVTXPluginProcessor()
{
    // The sender's terminate runs before its last reference here goes.
    DestroyMessageSender();
}

void CVTXPluginProcessor::CreateMessageSender()
{
    // An existing sender is terminated first. A failed nothrow allocation leaves no sender, and
    // SendMessage then answers kResultFalse.
    DestroyMessageSender();
    m_messages = IPtr<CVTXVSTMessages>::adopt(new (std::nothrow) CVTXVSTMessages);
    if (m_messages)
        m_messages->initialize(GetHostContext());
}

void CVTXPluginProcessor::DestroyMessageSender()
{
    if (m_messages)
        m_messages->terminate();
    m_messages.reset();
}

tresult CVTXPluginProcessor::SendMessage(const IVTXMessagePtr& message)
{
    return m_messages ? m_messages->SendMessage(message) : kResultFalse;
}

tresult CVTXPluginProcessor::setBusArrangements(SpeakerArrangement*, int32, SpeakerArrangement*, int32)
{
    return kResultFalse;
}

bool CVTXPluginProcessor::AcceptsFormat(double sampleRate, int32) const
{
    // NaN, infinities, zero and negative rates are refused; the block size is not checked here.
    return std::isfinite(sampleRate) && sampleRate > 0.0;
}

tresult CVTXPluginProcessor::setupProcessing(ProcessSetup& setup)
{
    if (!AcceptsFormat(setup.sampleRate, setup.maxSamplesPerBlock))
        return kResultFalse;
    // Only a new rate or block size replaces the stored setup; a call with the same two keeps the
    // earlier stored setup as it was.
    if (setup.sampleRate != m_processSetup.sampleRate || setup.maxSamplesPerBlock != m_processSetup.maxSamplesPerBlock)
        m_processSetup = setup;
    // The engine is given the stored format even when nothing changed.
    if (HasEngine())
        SetEngineFormat(m_processSetup.sampleRate, m_processSetup.maxSamplesPerBlock);
    // The base sees the caller's setup, not the stored copy.
    return CVTXAudioEffect::setupProcessing(setup);
}

tresult CVTXPluginProcessor::process(ProcessData& data)
{
    // Reset per block, so a ProcessAudio that writes nothing leaves every output channel to be
    // silenced.
    m_outputChannelsWritten = 0;
    m_outputChannelsSilent = 0;
    if (!HasEngine()) {
        // Without an engine every output channel is zeroed and flagged silent, and no reports are
        // drained.
        SilenceUnwritten(data, 0, 0);
        return kResultOk;
    }
    const bool ran = ProcessInPieces(data, data.inputParameterChanges);
    // Runs even after a failed ProcessAudio, so channels the plug-in did not claim are zeroed in
    // that case too.
    SilenceUnwritten(data, m_outputChannelsWritten, m_outputChannelsSilent);
    // A failed block sends no reports; they stay queued for a later block.
    if (!ran)
        return kResultOk;
    if (data.outputParameterChanges)
        DrainReports(*data.outputParameterChanges);
    return kResultOk;
}

bool CVTXPluginProcessor::ProcessInPieces(ProcessData& data, IParameterChanges* in)
{
    // A negative sample count is taken as 0, which also rules out splitting.
    const int32 frames = std::max<int32>(0, data.numSamples);
    // Pieces need one bus each way at most, with channels we have room for.
    const bool canSplit = frames > 1 && data.numInputs <= 1 && data.numOutputs <= 1 &&
                          (data.numInputs == 0 || (data.inputs && data.inputs[0].numChannels <= kMaxPieceChannels)) &&
                          (data.numOutputs == 0 || (data.outputs && data.outputs[0].numChannels <= kMaxPieceChannels));
    // This counts the queues collected into m_accurate, at most 64. Further sample-accurate queues
    // fall back to the last-point rule below.
    int accurate = 0;
    const int32 queues = in ? in->getParameterCount() : 0;
    for (int32 q = 0; q < queues; ++q) {
        IParamValueQueue* queue = in->getParameterData(q);
        if (!queue)
            continue;
        const ParamID id = queue->getParameterId();
        const int32 points = queue->getPointCount();
        // A queue with no points, or any queue when the block cannot be split, is handled like an
        // ordinary parameter.
        if (canSplit && accurate < kMaxSampleAccurateQueues && points > 0 && IsSampleAccurate(id)) {
            m_accurate[accurate] = queue;
            m_accurateNext[accurate] = 0;
            ++accurate;
            continue;
        }
        // Every point is read; the block's last one (the highest offset, the
        // later of equal ones) is what the engine takes: these parameters
        // switch or set up, they move no gain within a block.
        bool found = false;
        int32 lastOffset = 0;
        ParamValue lastValue = 0;
        for (int32 i = 0; i < points; ++i) {
            int32 offset = 0;
            ParamValue value = 0;
            if (queue->getPoint(i, offset, value) != kResultOk)
                continue;
            // With points at offsets 0, 10 and 10, the third one's value wins, because an equal
            // offset still replaces.
            if (!found || offset >= lastOffset) {
                lastOffset = offset;
                lastValue = value;
                found = true;
            }
        }
        // A queue whose every point fails to read sends nothing.
        if (found)
            SetEngineParameter(id, lastValue);
    }
    // Without sample-accurate queues the block runs in one call.
    if (accurate == 0)
        return ProcessAudio(data);

    bool ran = true;
    int32 from = 0;
    // Example with 128 frames and one queue with points at 0 and 64: pass one applies the point at
    // 0 and runs frames 0 to 64. Pass two applies the point at 64 and runs 64 to 128. Pass three,
    // with from at 128, applies nothing further and leaves.
    for (;;) {
        // Points due by `from` take effect; the next piece ends at the first
        // point after it.
        int32 to = frames;
        for (int k = 0; k < accurate; ++k) {
            IParamValueQueue* queue = m_accurate[k];
            const int32 points = queue->getPointCount();
            while (m_accurateNext[k] < points) {
                int32 offset = 0;
                ParamValue value = 0;
                // An unreadable point is skipped, not retried.
                if (queue->getPoint(m_accurateNext[k], offset, value) != kResultOk) {
                    ++m_accurateNext[k];
                    continue;
                }
                // Once from reaches the block's end, every remaining point is applied before the
                // loop ends, so none of the block's points is lost.
                if (offset > from && from < frames) {
                    to = std::min(to, offset);
                    break;
                }
                SetEngineParameter(queue->getParameterId(), value);
                ++m_accurateNext[k];
            }
        }
        if (from >= frames)
            break;
        // The piece runs even after an earlier piece failed; any failure makes the whole block
        // count as failed.
        ran = ProcessPiece(data, from, to) && ran;
        from = to;
    }
    // The host's queues belong to this block only, so no pointer to them is kept past it.
    for (int k = 0; k < accurate; ++k)
        m_accurate[k] = nullptr;
    return ran;
}

bool CVTXPluginProcessor::ProcessPiece(ProcessData& data, int32 from, int32 to)
{
    // A piece covering the whole block needs no shifted buffers.
    if (from == 0 && to >= data.numSamples)
        return ProcessAudio(data);
    ProcessData piece = data;
    piece.numSamples = to - from;
    // Points each 32-bit channel at the piece's first frame; a null channel stays null. canSplit
    // limited channels to 64, the room the member arrays have.
    auto shift = [from](const AudioBusBuffers& bus, float** room, AudioBusBuffers& out) {
        out = bus;
        if (!bus.channelBuffers32)
            return;
        for (int32 c = 0; c < bus.numChannels; ++c)
            room[c] = bus.channelBuffers32[c] ? bus.channelBuffers32[c] + from : nullptr;
        out.channelBuffers32 = room;
    };
    // canSplit allowed at most one bus each way, so only bus 0 is shifted.
    if (data.numInputs == 1) {
        shift(data.inputs[0], m_pieceInputs, m_pieceIn);
        piece.inputs = &m_pieceIn;
    }
    if (data.numOutputs == 1) {
        shift(data.outputs[0], m_pieceOutputs, m_pieceOut);
        piece.outputs = &m_pieceOut;
    }
    const int32 before = m_outputChannelsWritten;
    const uint64 silentBefore = m_outputChannelsSilent;
    m_outputChannelsWritten = 0;
    m_outputChannelsSilent = 0;
    const bool ran = ProcessAudio(piece);
    // A channel counts as written when every piece wrote it, as silent when
    // every piece wrote silence.
    if (from > 0) {
        // Example: if the first piece wrote 2 channels and the second 1, only channel 0 counts as
        // written for the block, and a channel stays silent only if both pieces set its bit. The
        // first piece's counts stand as they are, since they were reset to 0 just before.
        m_outputChannelsWritten = std::min(before, m_outputChannelsWritten);
        m_outputChannelsSilent &= silentBefore;
    }
    return ran;
}

void CVTXPluginProcessor::PassInputThrough(ProcessData& data)
{
    // Only 32-bit buffers with a bus each way and a positive length are copied; otherwise nothing
    // is claimed as written.
    if (data.numInputs < 1 || data.numOutputs < 1 || !data.inputs || !data.outputs || data.numSamples <= 0 ||
        data.symbolicSampleSize != kSample32)
        return;
    const AudioBusBuffers& in = data.inputs[0];
    AudioBusBuffers& out = data.outputs[0];
    if (!in.channelBuffers32 || !out.channelBuffers32)
        return;
    const int32 channels = std::min(in.numChannels, out.numChannels);
    const std::size_t bytes = std::size_t(data.numSamples) * sizeof(float);
    int32 written = 0;
    uint64 silent = 0;
    for (; written < channels; ++written) {
        const float* x = in.channelBuffers32[written];
        float* y = out.channelBuffers32[written];
        // Counting stops at the first null channel, so later channels are left to SilenceUnwritten
        // even if they have buffers.
        if (!x || !y)
            break;
        // Channels from 64 on have no flag bit, so they are always copied and never reported
        // silent.
        const uint64 bit = written < 64 ? (uint64(1) << written) : 0;
        if (in.silenceFlags & bit) {
            silent |= bit;
            // When input and output share a buffer, the data is already in place.
            if (x != y)
                std::memset(y, 0, bytes);
        } else if (x != y) {
            std::memcpy(y, x, bytes);
        }
    }
    m_outputChannelsWritten = written;
    m_outputChannelsSilent = silent;
}

void CVTXPluginProcessor::SilenceUnwritten(ProcessData& data, int32 written, uint64 writtenSilent)
{
    if (data.numOutputs <= 0 || !data.outputs || data.numSamples <= 0 || data.symbolicSampleSize != kSample32)
        return;
    const std::size_t bytes = std::size_t(data.numSamples) * sizeof(float);
    for (int32 b = 0; b < data.numOutputs; ++b) {
        AudioBusBuffers& bus = data.outputs[b];
        // Only bus 0 can keep written channels; every channel of the other buses is zeroed.
        const int32 kept = b == 0 ? std::max<int32>(0, written) : 0;
        for (int32 c = 0; c < bus.numChannels; ++c) {
            const uint64 bit = c < 64 ? (uint64(1) << c) : 0;
            if (c < kept) {
                // A kept channel's flag follows writtenSilent, which clears any silent flag the
                // host left on it.
                if (b == 0 && (writtenSilent & bit))
                    bus.silenceFlags |= bit;
                else
                    bus.silenceFlags &= ~bit;
                continue;
            }
            // A channel without a buffer is only flagged.
            if (bus.channelBuffers32 && bus.channelBuffers32[c])
                std::memset(bus.channelBuffers32[c], 0, bytes);
            bus.silenceFlags |= bit;
        }
    }
}

void CVTXPluginProcessor::DrainReports(IParameterChanges& out)
{
    CVTXReportQueue* reports = GetReportQueue();
    if (!reports)
        return;
    // A bound, so producers that keep pushing cannot hold the block; what
    // is left goes out with the next one.
    std::size_t budget = reports->Capacity();
    std::int32_t id = 0;
    double value = 0;
    // Pops in push order; with a 4096-cell queue, at most 4096 points go out per block.
    while (budget-- > 0 && reports->Pop(id, value))
        AddReportPoint(out, static_cast<ParamID>(id), value);
}

void CVTXPluginProcessor::AddReportPoint(IParameterChanges& out, ParamID id, ParamValue value)
{
    int32 index = 0;
    // A null queue drops the value. index is filled by addParameterData and then reused as the out
    // argument of addPoint.
    if (IParamValueQueue* queue = out.addParameterData(id, index))
        queue->addPoint(0, value, index);
}

tresult CVTXPluginProcessor::getState(IBStream* state)
{
    CVTXSerializableClass* record = HasEngine() ? GetStateRecord() : nullptr;
    if (!state || !record)
        return kResultFalse;
    std::string text;
    if (record->getDictionary()->SaveToString(text) != 0)
        return kResultFalse;
    // The write's own result is the answer; the byte count written is not asked for.
    return state->write(text.data(), static_cast<int32>(text.size()), nullptr);
}

tresult CVTXPluginProcessor::setState(IBStream* state)
{
    if (!state)
        return kResultFalse;
    CVTXSerializableClass* record = HasEngine() ? GetStateRecord() : nullptr;
    if (!record)
        return kResultFalse;
    // The whole stream is read before anything is changed.
    const std::string text = VTXReadStreamText(state);
    if (!text.empty()) {
        // Checked on a scratch copy first, so a text that fails leaves the record as it was.
        if (!VTXStateTextLoads(*record, text))
            return kResultFalse;
        record->setDefaults();
        // Defaults come first, so keys missing from the text do not keep values from an earlier
        // state.
        record->getDictionary()->LoadFromOutsideString(text);
    }
    // An empty stream changes nothing but is still reported, with false, and answered kResultOk.
    StateLoaded(!text.empty());
    return kResultOk;
}

tresult CVTXPluginProcessor::notify(IMessage* message)
{
    if (!message)
        return kInvalidArgument;
    if (!HasEngine())
        return CVTXAudioEffect::notify(message);
    // Retried on every message until the sender reports being connected, so a peer that appears
    // after an earlier message is still picked up.
    if (m_messages && !m_messages->IsConnected() && GetPeer())
        m_messages->connect(GetPeer());

    const char* id = message->getMessageID();
    if (!id || std::strcmp(id, kDataMessageID) != 0)
        return CVTXAudioEffect::notify(message);
    IAttributeList* attributes = message->getAttributes();
    const void* data = nullptr;
    uint32 size = 0;
    // Without the binary attribute the message is not decoded here and goes to the base.
    if (!attributes || attributes->getBinary(kDataMessageAttribute, data, size) != kResultOk)
        return CVTXAudioEffect::notify(message);
    // An empty payload is refused outright rather than passed on.
    if (!data || size == 0)
        return kResultFalse;

    // Called by the host: nothing may be thrown back into it.
    try {
        // Copies exactly size bytes; the payload needs no terminating zero.
        const std::string text(static_cast<const char*>(data), size);
        int type = 0;
        // A text not written by our message classes is refused.
        if (!ReadMessageTypeFromText(text, type))
            return kResultFalse;
        if (type == MessageTypeConfig) {
            auto config = boost::make_shared<CVTXConfigMessage>();
            config->DeserializeFromString(text);
            return HandleConfigMessage(config);
        }
        if (type == MessageTypeEvent)
            return kResultOk;
        return CVTXAudioEffect::notify(message);
    } catch (...) {
        // Any exception from decoding or from the handler becomes kInternalError.
        return kInternalError;
    }
}

}  // namespace Veltrix
