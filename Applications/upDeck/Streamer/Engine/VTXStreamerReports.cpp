/*
 * Gathers the engine's reports: host messages queued under a mutex and handed out in batches,
 * output parameter values pushed into a lock-free report queue, a new-data indicator flipped
 * atomically, and diagnostics lines. Every text bound for a host message or a diagnostics line
 * first passes through MaskUrlToken.
 */
#include "VTXStreamerReports.h"

#include <cctype>

#include "VTXDiagnostics.h"

namespace Veltrix {

CVTXStreamerReports::CVTXStreamerReports() : m_outputParameters(4096) {}

void CVTXStreamerReports::QueueHostMessage(VTXLong code, VTXLong value, const std::string& text,
                                           const std::vector<std::string>& list)
{
    CVTXStreamerMessagePtr message(new CVTXAudioStreamerCommunicationMsg());
    message->setDefaults();
    message->iCode1 = code;
    message->iCode2 = value;
    message->messages.reserve(list.size() + 1);
    // The text is always the first entry, followed by the list's entries in order.
    message->messages.push_back(MaskUrlToken(text));
    for (const std::string& entry : list)
        message->messages.push_back(MaskUrlToken(entry));
    // The message is built outside the lock; only the push is guarded.
    std::lock_guard<std::mutex> lock(m_hostMessageLock);
    m_hostMessages.push_back(message);
}

bool CVTXStreamerReports::TakeHostMessages(CVTXStreamerMessageQueue& out)
{
    std::lock_guard<std::mutex> lock(m_hostMessageLock);
    if (m_hostMessages.empty())
        return false;
    for (CVTXStreamerMessagePtr& message : m_hostMessages)
        out.push_back(std::move(message));
    m_hostMessages.clear();
    return true;
}

void CVTXStreamerReports::ToggleNewDataIndicator()
{
    double current = m_newData.load(std::memory_order_acquire);
    double next = 1.0 - current;
    // On failure compare_exchange_weak reloads current and the next value is computed again, so
    // each call flips the value it actually replaces: two racing calls starting from 0 store 1 and
    // then 0.
    while (!m_newData.compare_exchange_weak(current, next, std::memory_order_acq_rel))
        next = 1.0 - current;
    // Queues the value this call stored, even if another call has flipped it since.
    QueueOutputParameter(kStreamerParamNewData, next);
}

bool CVTXStreamerReports::QueueOutputParameter(std::uint32_t id, double value)
{
    return m_outputParameters.Push(static_cast<std::int32_t>(id), value);
}

namespace {

const char kMaskedValue[] = "********";

bool EndsTokenValue(char c)
{
    return c == '&' || c == '#' || c == '"' || c == '\'' || c == '<' || c == '>' ||
           std::isspace(static_cast<unsigned char>(c));
}

}  // namespace

std::string MaskUrlToken(const std::string& text)
{
    static const char kName[] = "authorization=";
    const std::size_t nameLength = sizeof(kName) - 1;
    std::string out;
    std::size_t copied = 0;
    for (std::size_t i = 0; i + nameLength <= text.size(); ++i) {
        std::size_t k = 0;
        // Case-insensitive: each text character is lowered and compared with the lowercase name.
        while (k < nameLength && std::tolower(static_cast<unsigned char>(text[i + k])) == kName[k])
            ++k;
        if (k < nameLength)
            continue;
        const std::size_t valueStart = i + nameLength;
        std::size_t valueEnd = valueStart;
        while (valueEnd < text.size() && !EndsTokenValue(text[valueEnd]))
            ++valueEnd;
        // An empty value, as in "authorization=&x", is left unchanged and the search goes on.
        if (valueEnd == valueStart)
            continue;
        // Copies everything since the last masked value, the name included, before the mask.
        out.append(text, copied, valueStart - copied);
        out.append(kMaskedValue);
        copied = valueEnd;
        // The loop's increment resumes at valueEnd. For "a?Authorization=xyz&b=1" the name starts
        // at 2, the value spans 16 to 19, and the result is "a?Authorization=********&b=1".
        i = valueEnd - 1;
    }
    // Nothing was masked, so the input is returned unchanged.
    if (copied == 0)
        return text;
    out.append(text, copied, std::string::npos);
    return out;
}

std::string GetStreamerLinesPath() { return GetDiagnosticsFilePath(); }

std::string WriteStreamerLine(const std::string& line) { return appendDiagnosticLine(MaskUrlToken(line)); }

void AppendStreamerLine(const std::string& path, const std::string& line)
{
    AppendDiagnosticLineTo(path, MaskUrlToken(line));
}

}  // namespace Veltrix
