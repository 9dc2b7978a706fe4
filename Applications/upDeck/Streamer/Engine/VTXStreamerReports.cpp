#include "VTXStreamerReports.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "VTXPathHelpers.h"
#include "VTXUtf8.h"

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
    message->messages.push_back(MaskUrlToken(text));
    for (const std::string& entry : list)
        message->messages.push_back(MaskUrlToken(entry));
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
    while (!m_newData.compare_exchange_weak(current, next, std::memory_order_acq_rel))
        next = 1.0 - current;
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

bool WriteWhole(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void AppendLine(const std::string& path, const std::string& line)
{
    if (path.empty())
        return;
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    // One write per line: appends of one call do not interleave with others'.
    std::string text = MaskUrlToken(line);
    text.push_back('\n');
    WriteWhole(fd, text.data(), text.size());
    ::close(fd);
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
        while (k < nameLength && std::tolower(static_cast<unsigned char>(text[i + k])) == kName[k])
            ++k;
        if (k < nameLength)
            continue;
        const std::size_t valueStart = i + nameLength;
        std::size_t valueEnd = valueStart;
        while (valueEnd < text.size() && !EndsTokenValue(text[valueEnd]))
            ++valueEnd;
        if (valueEnd == valueStart)
            continue;
        out.append(text, copied, valueStart - copied);
        out.append(kMaskedValue);
        copied = valueEnd;
        i = valueEnd - 1;
    }
    if (copied == 0)
        return text;
    out.append(text, copied, std::string::npos);
    return out;
}

std::string GetStreamerLinesPath()
{
    const std::u16string documents = GetDocumentsPath();
    if (documents.empty())
        return std::string();
    return utf8util::WideToUtf8(documents) + "/Notavi_messages.txt";
}

std::string WriteStreamerLine(const std::string& line)
{
    const std::u16string documents = GetDocumentsPath();
    if (documents.empty())
        return std::string();
    // A fresh account may have no Documents folder yet.
    EnsureDirectory(documents, true);
    const std::string path = utf8util::WideToUtf8(documents) + "/Notavi_messages.txt";
    AppendLine(path, line);
    return path;
}

void AppendStreamerLine(const std::string& path, const std::string& line) { AppendLine(path, line); }

}  // namespace Veltrix
