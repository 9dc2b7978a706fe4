#pragma once

#include <string>

#include <boost/system/error_code.hpp>

namespace Veltrona {

// Whatever layer reported it: a peer that broke the protocol.
bool IsProtocolError(const boost::system::error_code& ec);

// One whole line on standard output or standard error, never interleaved
// with another thread's line.
void WriteOutputLine(const std::string& line);
void WriteErrorLine(const std::string& line);

}  // namespace Veltrona
