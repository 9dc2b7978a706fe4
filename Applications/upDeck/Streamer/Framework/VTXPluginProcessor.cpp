#include "VTXPluginProcessor.h"

#include <cmath>
#include <cstring>
#include <new>

#include <boost/make_shared.hpp>

#include "VTXDataMessage.h"
#include "VTXDictionary.h"

namespace Veltrix {

using namespace vst3;

std::string VTXReadStreamText(IBStream* stream)
{
    std::string text;
    if (!stream)
        return text;
    constexpr int32 kChunk = 512;
    char chunk[kChunk];
    for (;;) {
        std::memset(chunk, 0, sizeof chunk);
        int32 got = 0;
        if (stream->read(chunk, kChunk, &got) != kResultOk || got <= 0)
            break;
        text.append(chunk, static_cast<std::size_t>(got > kChunk ? kChunk : got));
    }
    return text;
}

CVTXPluginProcessor::~CVTXPluginProcessor()
{
    DestroyMessageSender();
}

void CVTXPluginProcessor::CreateMessageSender()
{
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
    return std::isfinite(sampleRate) && sampleRate > 0.0;
}

tresult CVTXPluginProcessor::setupProcessing(ProcessSetup& setup)
{
    if (!AcceptsFormat(setup.sampleRate, setup.maxSamplesPerBlock))
        return kResultFalse;
    if (setup.sampleRate != m_processSetup.sampleRate || setup.maxSamplesPerBlock != m_processSetup.maxSamplesPerBlock)
        m_processSetup = setup;
    if (HasEngine())
        SetEngineFormat(m_processSetup.sampleRate, m_processSetup.maxSamplesPerBlock);
    return CVTXAudioEffect::setupProcessing(setup);
}

tresult CVTXPluginProcessor::process(ProcessData& data)
{
    if (!HasEngine())
        return kResultOk;
    if (IParameterChanges* in = data.inputParameterChanges) {
        const int32 queues = in->getParameterCount();
        for (int32 q = 0; q < queues; ++q) {
            IParamValueQueue* queue = in->getParameterData(q);
            if (!queue)
                continue;
            // Only the block's last value counts.
            int32 offset = 0;
            ParamValue value = 0;
            if (queue->getPoint(queue->getPointCount() - 1, offset, value) == kResultOk)
                SetEngineParameter(queue->getParameterId(), value);
        }
    }
    if (!ProcessAudio(data))
        return kResultOk;
    if (data.outputParameterChanges)
        DrainReports(*data.outputParameterChanges);
    return kResultOk;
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
    while (budget-- > 0 && reports->Pop(id, value))
        AddReportPoint(out, static_cast<ParamID>(id), value);
}

void CVTXPluginProcessor::AddReportPoint(IParameterChanges& out, ParamID id, ParamValue value)
{
    int32 index = 0;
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
    return state->write(text.data(), static_cast<int32>(text.size()), nullptr);
}

tresult CVTXPluginProcessor::setState(IBStream* state)
{
    if (!state)
        return kResultFalse;
    CVTXSerializableClass* record = HasEngine() ? GetStateRecord() : nullptr;
    if (!record)
        return kResultFalse;
    const std::string text = VTXReadStreamText(state);
    if (!text.empty()) {
        record->setDefaults();
        record->getDictionary()->LoadFromString(text);
    }
    StateLoaded(!text.empty());
    return kResultOk;
}

tresult CVTXPluginProcessor::notify(IMessage* message)
{
    if (!message)
        return kInvalidArgument;
    if (!HasEngine())
        return CVTXAudioEffect::notify(message);
    if (m_messages && !m_messages->IsConnected() && GetPeer())
        m_messages->connect(GetPeer());

    const char* id = message->getMessageID();
    if (!id || std::strcmp(id, kDataMessageID) != 0)
        return CVTXAudioEffect::notify(message);
    IAttributeList* attributes = message->getAttributes();
    const void* data = nullptr;
    uint32 size = 0;
    if (!attributes || attributes->getBinary(kDataMessageAttribute, data, size) != kResultOk)
        return CVTXAudioEffect::notify(message);
    if (!data || size == 0)
        return kResultFalse;

    // Called by the host: nothing may be thrown back into it.
    try {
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
        return kInternalError;
    }
}

}  // namespace Veltrix
