#pragma once

// Machine settings of the speech-to-text service, read by the streaming
// plug-in, the sessions code and the transcription page alike.

#include <string>

namespace Veltrix {

// The service's API token from the machine setting "BeeyAPIToken"; empty when
// the setting holds none.
std::string GetBeeyApiToken();
// The optional machine setting "TranscriptionCAFile": a PEM file of further
// authorities trusted for the service's certificate (internal authorities,
// tests). Empty when not set.
std::string GetTranscriptionCaFile();

}  // namespace Veltrix
