/*
 * Writes whole lines to stdout or stderr under one process-wide mutex, and classes an error code
 * as a protocol breach whether it came from the system layer or the websocket layer.
 */
#include "VTXNetworkErrors.h"

#include <cstdio>
#include <mutex>

#include <boost/asio/error.hpp>
#include <boost/beast/websocket/error.hpp>

namespace Veltrona {

namespace {
std::mutex& LineMutex()
{
    // A function-local static is built on first use, so it is ready even for a caller that runs
    // during static initialization.
    static std::mutex m;
    return m;
}

void WriteLine(std::FILE* stream, const std::string& line)
{
    // One lock covers both streams, and the flush happens while it is held.
    std::lock_guard<std::mutex> lock(LineMutex());
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}
}  // namespace

bool IsProtocolError(const boost::system::error_code& ec)
{
    return ec == boost::system::errc::protocol_error || ec == boost::beast::websocket::condition::protocol_violation;
}

void WriteOutputLine(const std::string& line) { WriteLine(stdout, line); }
void WriteErrorLine(const std::string& line) { WriteLine(stderr, line); }

}  // namespace Veltrona
