#pragma once

// The pattern of every own processor: it owns an engine that does the
// plug-in's work and one message sender, and only translates VST3 calls into
// engine operations. Each plug-in supplies the engine's side through the
// protected hooks and its own initialize/terminate.

#include <string>

#include <boost/shared_ptr.hpp>

#include "VTXComponentBase.h"
#include "VTXMessage.h"
#include "VTXReportQueue.h"
#include "VTXSerializableClass.h"
#include "VTXVSTMessages.h"

namespace Veltrix {

// Reads a stream in chunks of 512 bytes until a read answers anything but
// success (or delivers nothing) and gives back the bytes read.
std::string VTXReadStreamText(vst3::IBStream* stream);

// Whether the text loads into a fresh record of the same class as record
// (defaults first, then the text), leaving record itself alone. A record
// class without a scratch copy is taken as readable.
bool VTXStateTextLoads(const CVTXSerializableClass& record, const std::string& text);

class CVTXPluginProcessor : public CVTXAudioEffect {
public:
    // The arrangements cannot be changed: always kResultFalse.
    vst3::tresult setBusArrangements(vst3::SpeakerArrangement* inputs, vst3::int32 numIns,
                                     vst3::SpeakerArrangement* outputs, vst3::int32 numOuts) override;
    // A format the plug-in cannot run at (AcceptsFormat) is refused with
    // kResultFalse and changes nothing. Otherwise stores a setup with a new
    // rate or block size, always tells the engine the stored format, then
    // answers as the base does (false for 64-bit).
    vst3::tresult setupProcessing(vst3::ProcessSetup& setup) override;
    // Audio thread: every point of each input queue to the engine, the
    // block's audio (ProcessAudio), silence in every output channel the
    // plug-in did not write, then the engine's reports as points at sample
    // offset 0 in the output changes. Parameters the plug-in names sample
    // accurate take effect at their points' offsets (the block runs in
    // pieces between them); of the others every point is read and the last
    // (highest offset) goes to the engine before the block. Allocates
    // nothing of its own.
    vst3::tresult process(vst3::ProcessData& data) override;
    // The state record as its one-line plist text, without a terminating zero.
    vst3::tresult getState(vst3::IBStream* state) override;
    // Reads the text in 512-byte chunks; a text that is not empty sets the
    // record to its defaults and loads it. A text that does not load is
    // refused with kResultFalse and the record stays as it was.
    vst3::tresult setState(vst3::IBStream* state) override;
    // "DataMessage" receiver: configuration messages (type 0x40000) go to
    // HandleConfigMessage, events (0x80000) are taken and ignored, anything
    // else goes to the base. Connects the sender to the peer first.
    vst3::tresult notify(vst3::IMessage* message) override;

    // The plug-in's handler; its answer is notify's. The message holds its
    // "Data" as text (GetConfigText).
    virtual vst3::tresult HandleConfigMessage(const boost::shared_ptr<CVTXConfigMessage>& message) = 0;

    CVTXVSTMessages* GetMessageSender() const { return m_messages.get(); }

protected:
    ~CVTXPluginProcessor() override;

    virtual bool HasEngine() const = 0;
    // Whether the engine can run at that rate and block size; the base takes
    // any finite rate above 0.
    virtual bool AcceptsFormat(double sampleRate, vst3::int32 maxSamplesPerBlock) const;
    virtual void SetEngineFormat(double sampleRate, vst3::int32 maxSamplesPerBlock) = 0;
    virtual void SetEngineParameter(vst3::ParamID id, vst3::ParamValue value) = 0;
    // Hands the block's audio to the engine as the plug-in's bus rules say;
    // false ends the block without reports. A plug-in that writes output
    // bus 0 sets m_outputChannelsWritten to the channels it wrote (from
    // channel 0 on); every other output channel is silenced afterwards.
    virtual bool ProcessAudio(vst3::ProcessData& data) = 0;
    // For a plug-in that sits in a chain and lets the audio go on: input bus
    // 0 into output bus 0, the channels both carry (nothing to copy where a
    // host hands the same buffers; a channel the host marks silent is
    // cleared, not copied, and marked silent in turn), counted as written.
    void PassInputThrough(vst3::ProcessData& data);
    // Whether points of that parameter take effect at their sample offsets.
    virtual bool IsSampleAccurate(vst3::ParamID) const { return false; }
    virtual CVTXReportQueue* GetReportQueue() = 0;
    virtual CVTXSerializableClass* GetStateRecord() = 0;
    // After setState: loaded says whether there was text for the record.
    virtual void StateLoaded(bool loaded) {}
    // Audio thread: the engine's reports as points at sample offset 0. A
    // plug-in whose reports need folding per block overrides it.
    virtual void DrainReports(vst3::IParameterChanges& out);
    // One point at sample offset 0 in the output queue of that parameter.
    static void AddReportPoint(vst3::IParameterChanges& out, vst3::ParamID id, vst3::ParamValue value);

    // A new sender in place of an existing one, initialised with the host
    // context this processor was given.
    void CreateMessageSender();
    void DestroyMessageSender();
    // Through the sender; kResultFalse without one.
    vst3::tresult SendMessage(const IVTXMessagePtr& message);

    // Channels of output bus 0 the last ProcessAudio wrote; 0 before each block.
    vst3::int32 m_outputChannelsWritten = 0;
    // Of those, the ones written as silence (a bit per channel, as in the
    // bus's silence flags).
    vst3::uint64 m_outputChannelsSilent = 0;

private:
    static constexpr int kMaxPieceChannels = 64;
    static constexpr int kMaxSampleAccurateQueues = 64;

    // The block with its points of sample-accurate parameters applied at
    // their offsets; false when ProcessAudio said so.
    bool ProcessInPieces(vst3::ProcessData& data, vst3::IParameterChanges* in);
    // ProcessAudio on frames [from, to) of the block.
    bool ProcessPiece(vst3::ProcessData& data, vst3::int32 from, vst3::int32 to);
    // Zeros in every output channel but the first `written` of bus 0, each
    // marked silent; of those first ones, the `writtenSilent` bits are too.
    static void SilenceUnwritten(vst3::ProcessData& data, vst3::int32 written, vst3::uint64 writtenSilent);

    vst3::IPtr<CVTXVSTMessages> m_messages;
    // Room for one piece of a block, so pieces allocate nothing.
    vst3::IParamValueQueue* m_accurate[kMaxSampleAccurateQueues] = {};
    vst3::int32 m_accurateNext[kMaxSampleAccurateQueues] = {};
    float* m_pieceInputs[kMaxPieceChannels] = {};
    float* m_pieceOutputs[kMaxPieceChannels] = {};
    vst3::AudioBusBuffers m_pieceIn{};
    vst3::AudioBusBuffers m_pieceOut{};
};

}  // namespace Veltrix
