#pragma once

// Writes small DSS dictation files for tests and benchmarks: the header
// fields the decoders read and audio blocks of 512 bytes (a 6-byte block
// header and 506 bytes of frames). Long-play files carry a tone encoded with
// FFmpeg's G.723.1 encoder; standard-play files carry pseudo-random DSS SP
// frames (noise, but frames the decoder takes).

#include <string>

namespace KalxTest {

struct sDssFixture {
    bool longPlay = true;              // G.723.1 at 8000 Hz; else DSS SP at 11025 Hz
    double seconds = 2.0;              // audio length, whole frames
    int headerBlocks = 2;              // 2 or 3
    std::string author = "JNOVAK";     // at most 16 bytes
    std::string recStarted = "240506093000";  // yyMMddhhmmss
    std::string recFinished = "240506093002";
    std::string comment = "Usneseni";  // at most 64 bytes
};

// False when the file cannot be written (or the encoder is missing).
bool WriteDssFixture(const std::string& path, const sDssFixture& fixture = sDssFixture());

}  // namespace KalxTest
