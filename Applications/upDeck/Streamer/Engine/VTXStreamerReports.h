#pragma once

// How the streaming engine reports: host messages that the processor hands on
// when the main program asks for news, output parameter values that the
// processor passes to the host after each block, and diagnostics lines in the
// user's Documents folder.

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "PlayingRecording/VTXAudioStreamerCfg.h"
#include "VTXReportQueue.h"

namespace Veltrix {

// Host message codes ("iCode1").
enum EVTXStreamerMessageCode : VTXLong {
    kStreamerMsgProjectFailed = 100,
    kStreamerMsgSharingFailed = 102,
    kStreamerMsgEnqueueFailed = 103,
    kStreamerMsgUploadLost = 104,
    kStreamerMsgTranscriptionStarted = 106,
    kStreamerMsgTranscriptionProgress = 107,
    kStreamerMsgTranscript = 108,
    kStreamerMsgTranscriptionCompleted = 109,
    kStreamerMsgUploadStarted = 110,
    kStreamerMsgUploadCompleted = 112,
    kStreamerMsgGeneralLog = 113,
};

// Parameter ids of the streaming plug-in.
enum EVTXStreamerParameter : std::uint32_t {
    kStreamerParamStreaming = 0,
    kStreamerParamConnection = 1,
    kStreamerParamUploadStream = 2,
    kStreamerParamTextStream = 3,
    kStreamerParamNewData = 4,
};

using CVTXStreamerMessagePtr = boost::shared_ptr<CVTXAudioStreamerCommunicationMsg>;
using CVTXStreamerMessageQueue = std::deque<CVTXStreamerMessagePtr>;

class CVTXStreamerReports {
public:
    CVTXStreamerReports();
    CVTXStreamerReports(const CVTXStreamerReports&) = delete;
    CVTXStreamerReports& operator=(const CVTXStreamerReports&) = delete;

    // "Messages" holds the text, then the list's entries. Any thread; the
    // texts are stored with a URL's token masked.
    void QueueHostMessage(VTXLong code, VTXLong value, const std::string& text,
                          const std::vector<std::string>& list = std::vector<std::string>());
    // Moves every queued message, oldest first, to the end of `out`; true when
    // at least one was moved.
    bool TakeHostMessages(CVTXStreamerMessageQueue& out);

    // Flips the "New data indicator" and queues its new value; each call flips
    // once even when threads race.
    void ToggleNewDataIndicator();
    // The indicator as the host last set it or the engine last toggled it.
    double GetNewDataIndicator() const { return m_newData.load(std::memory_order_acquire); }
    void SetNewDataIndicator(double value) { m_newData.store(value, std::memory_order_release); }

    // Lock-free; false when the queue is full and the value was not taken.
    bool QueueOutputParameter(std::uint32_t id, double value);
    // The queue the processor empties into its output parameter changes.
    CVTXReportQueue& GetOutputParameterQueue() { return m_outputParameters; }

private:
    std::mutex m_hostMessageLock;
    CVTXStreamerMessageQueue m_hostMessages;
    CVTXReportQueue m_outputParameters;
    std::atomic<double> m_newData{0.0};
};

// The diagnostics file "Notavi_messages.txt" in the Documents folder (UTF-8);
// empty when the system names no Documents folder.
std::string GetStreamerLinesPath();
// Appends the line and a newline to the diagnostics file (created with the
// Documents folder when missing) and answers the file's path. A line that
// cannot be written is lost. The value of every "Authorization" query item
// is masked first. Each line goes out in one append, so lines written at the
// same time from several threads or processes never mix. Does file I/O: not
// for the audio thread.
std::string WriteStreamerLine(const std::string& line);
// The same with a path that WriteStreamerLine answered.
void AppendStreamerLine(const std::string& path, const std::string& line);

// The text with the value after every "Authorization=" (any case) replaced
// by "********"; the value ends at "&", "#", a quote, "<", ">" or white space.
std::string MaskUrlToken(const std::string& text);

}  // namespace Veltrix
