#pragma once

// The speech-to-text service's final transcript (XML, root "transcription")
// as HTML: one paragraph per paragraph, headed by the speaker's name where
// the transcript asks for a label. Every text from the document is escaped, so
// markup in it shows as text.

#include <map>
#include <string>

namespace Veltrix {

struct sTranscriptSpeaker {
    std::string diarization;
    std::string id;
    std::string firstName;
    std::string surname;
};

// Speaker id -> speaker.
using TranscriptSpeakerTable = std::map<std::string, sTranscriptSpeaker>;

// False when the document is not well-formed, has another root or lacks the
// "ch" or "se" element; the output is then to be ignored.
bool renderTranscriptHtml(TranscriptSpeakerTable& speakers, const std::string& transcriptXml, std::string& html);

}  // namespace Veltrix
