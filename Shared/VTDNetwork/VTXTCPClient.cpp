/*
 * Runs one websocket client link on a single io_context. Connect chains resolve, connect and
 * handshake through callbacks, and then a read loop reports each message to the owner while a
 * queue writes records one at a time. Send may run on any thread: it counts records in flight with
 * atomics and posts each one to the worker, where Enqueue bounds the queue. A stop writes what is
 * queued, sends a normal close frame and stops the loop, and a timer stops the loop anyway once
 * the flush limit passes. Most handlers first check m_finished, which Fail, Abandon, BeginStop and
 * the close handler set, so nothing new starts after the link ends.
 */
#include "VTXTCPClient.h"

#include <iostream>

#include <boost/asio/connect.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket/error.hpp>

#include "VTXNetworkErrors.h"

namespace Veltrona {

namespace net = boost::asio;
namespace websocket = boost::beast::websocket;
using boost::system::error_code;
using net::ip::tcp;

namespace {
// Every record from the client names this port, whatever the server's is.
constexpr std::int32_t kClientRecordPort = 1234;
}  // namespace

CVTXTCPClient::CVTXTCPClient(CVTXNetwork& owner, net::io_context& ioc, const SVTXNetworkLimits& limits)
    : m_owner(owner), m_ioc(ioc), m_limits(limits), m_resolver(ioc), m_ws(ioc), m_stopTimer(ioc)
{
    // A larger incoming message fails the read; OnRead then logs it and fails the link.
    m_ws.read_message_max(m_limits.readMessageMax);
    // Outgoing messages are sent as text frames.
    m_ws.text(true);
}

// Each client record carries the fixed port and the handshake host as its address; the owner
// cannot tell server peers from the client by port alone.
VTXTCPMessage CVTXTCPClient::Record(VTXTCPMessage::Type type, const std::string& data) const
{
    VTXTCPMessage record;
    record.type = type;
    record.port = kClientRecordPort;
    record.data = data;
    record.address = m_peerAddress;
    return record;
}

void CVTXTCPClient::Connect(const std::string& host, const std::string& port)
{
    // Kept for the handshake's Host field and, once the handshake succeeds, as the peer address.
    m_host = host;
    // The captured shared pointer keeps the client alive until the resolve completes, so the
    // client must already be owned by a shared_ptr when Connect is called.
    m_resolver.async_resolve(host, port, [self = shared_from_this()](const error_code& ec, tcp::resolver::results_type r) {
        self->OnResolve(ec, std::move(r));
    });
}

void CVTXTCPClient::OnResolve(const error_code& ec, tcp::resolver::results_type results)
{
    if (m_finished)
        return;
    // The error is only logged; the chain still goes on to connect.
    if (ec)
        WriteErrorLine(ec.message());
    // A failed resolve leaves no endpoint: the connect and the handshake then fail at once.
    net::async_connect(m_ws.next_layer(), results, [self = shared_from_this()](const error_code& e, const tcp::endpoint&) {
        self->OnConnect(e);
    });
}

void CVTXTCPClient::OnConnect(const error_code& ec)
{
    if (m_finished)
        return;
    if (ec)
        WriteErrorLine(ec.message());
    // The request target is always "/".
    m_ws.async_handshake(m_host, "/", [self = shared_from_this()](const error_code& e) { self->OnHandshake(e); });
}

void CVTXTCPClient::OnHandshake(const error_code& ec)
{
    if (m_finished)
        return;
    if (ec) {
        WriteErrorLine(ec.message());
        // The owner is never told Connected for a failed handshake. Fail closes the socket, so the
        // loop runs out of work.
        Fail(error_code());
        return;
    }
    // m_open is set before the read loop and the Connected report, so records the owner sends from
    // inside Report are written at once.
    m_peerAddress = m_host;
    m_open = true;
    m_owner.SetClientConnected(true);
    DoRead();
    VTXTCPMessage connected = Record(VTXTCPMessage::Connected, m_peerAddress);
    m_owner.Report(connected);
    if (m_stopping)
        BeginStop();
    else if (!m_queue.empty() && !m_writing)
        DoWrite();
}

void CVTXTCPClient::DoRead()
{
    // Only one read is outstanding at a time, because only OnRead starts the next one.
    m_ws.async_read(m_readBuffer, [self = shared_from_this()](const error_code& ec, std::size_t n) { self->OnRead(ec, n); });
}

void CVTXTCPClient::OnRead(const error_code& ec, std::size_t)
{
    if (m_finished)
        return;
    if (ec) {
        // The answer to our own close frame is no failure.
        if (m_stopping && ec == websocket::error::closed)
            return;
        WriteErrorLine(ec.message());
        // A protocol breach also reaches the owner as an Error record before the link fails.
        if (IsProtocolError(ec)) {
            VTXTCPMessage error = Record(VTXTCPMessage::Error, "Unknow network message recieved");
            m_owner.Report(error);
        }
        Fail(ec);
        return;
    }
    DoRead();
    try {
        VTXTCPMessage message = Record(VTXTCPMessage::Message, boost::beast::buffers_to_string(m_readBuffer.data()));
        // The buffer is emptied so that the next message does not include this one.
        m_readBuffer.consume(m_readBuffer.size());
        m_owner.Report(message);
    } catch (const std::exception& e) {
        // A throw from the conversion or from the owner's Report is only logged; the read
        // restarted above keeps the loop going.
        WriteErrorLine(e.what());
    }
}

void CVTXTCPClient::Send(VTXTCPMessage&& record)
{
    // Once an overflow has been flagged, every later record is dropped without a word.
    if (m_overflowed.load())
        return;
    // fetch_add returns the count before this record. With a sendQueueMax of 100, the 101st record
    // still in flight sees 100, is refused, and the count is put back.
    if (m_handedOver.fetch_add(1) >= m_limits.sendQueueMax) {
        m_handedOver.fetch_sub(1);
        // exchange lets only the first refused sender post Overflow.
        if (!m_overflowed.exchange(true))
            net::post(m_ioc, [self = shared_from_this()]() { self->Overflow(); });
        return;
    }
    // The record moves into the posted handler. The count drops on the worker when the handler
    // hands the record to Enqueue.
    net::post(m_ioc, [self = shared_from_this(), record = std::move(record)]() mutable {
        self->m_handedOver.fetch_sub(1);
        self->Enqueue(std::move(record));
    });
}

void CVTXTCPClient::Overflow()
{
    if (m_finished)
        return;
    // The peer has stopped reading, or the owner sends faster than any link
    // takes: the link goes rather than memory.
    WriteErrorLine("Send queue full, dropping the connection");
    // Fail does nothing with the code itself; it only ends the link.
    Fail(make_error_code(boost::system::errc::no_buffer_space));
}

void CVTXTCPClient::Enqueue(VTXTCPMessage record)
{
    if (m_finished)
        return;
    // A second bound, this time on records queued but not yet written.
    if (m_queue.size() >= m_limits.sendQueueMax) {
        Overflow();
        return;
    }
    m_queue.push_back(std::move(record));
    // Before the handshake, records wait here and OnHandshake starts the writes.
    if (m_open && !m_writing)
        DoWrite();
}

void CVTXTCPClient::DoWrite()
{
    m_writing = true;
    // The buffer refers to the front record's data. That record stays in the deque until OnWrite
    // pops it, and push_back on a deque keeps references to existing elements valid.
    m_ws.async_write(net::buffer(m_queue.front().data),
                     [self = shared_from_this()](const error_code& ec, std::size_t n) { self->OnWrite(ec, n); });
}

void CVTXTCPClient::OnWrite(const error_code& ec, std::size_t)
{
    // Cleared before the m_finished check, so the flag is right even when the handler then
    // returns.
    m_writing = false;
    if (m_finished)
        return;
    if (ec) {
        WriteErrorLine(ec.message());
        Fail(ec);
        return;
    }
    m_queue.pop_front();
    if (!m_queue.empty())
        DoWrite();
    else if (m_stopping)
        DoClose();
}

void CVTXTCPClient::RequestStop()
{
    // Posted so that BeginStop runs on the worker thread, like every other state change.
    net::post(m_ioc, [self = shared_from_this()]() { self->BeginStop(); });
}

void CVTXTCPClient::BeginStop()
{
    if (m_finished)
        return;
    m_stopping = true;
    if (!m_open) {
        // Nothing is connected yet: there is nothing to flush.
        m_finished = true;
        m_ioc.stop();
        return;
    }
    // If the flush and the close take longer than stopFlushLimit, the timer stops the loop anyway.
    // A cancel from Fail completes the wait with an error, so it does not stop the loop.
    m_stopTimer.expires_after(m_limits.stopFlushLimit);
    m_stopTimer.async_wait([self = shared_from_this()](const error_code& ec) {
        if (!ec)
            self->m_ioc.stop();
    });
    // While a write is pending, OnWrite starts the close once the queue drains.
    if (!m_writing)
        DoClose();
}

void CVTXTCPClient::DoClose()
{
    // With m_open false, Enqueue still queues records but no longer starts writes.
    m_open = false;
    m_ws.async_close(websocket::close_code::normal, [self = shared_from_this()](const error_code&) {
        // The close result is ignored: the loop stops whether the close succeeded or failed.
        self->m_finished = true;
        self->m_ioc.stop();
    });
}

void CVTXTCPClient::Fail(const error_code&)
{
    m_open = false;
    m_finished = true;
    // The timer is cancelled so that its handler does not stop the loop; instead the loop ends
    // once the pending operations complete on the closed socket.
    m_stopTimer.cancel();
    error_code ignored;
    m_ws.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
    m_ws.next_layer().close(ignored);
}

void CVTXTCPClient::Abandon()
{
    // Unlike Fail, this also cancels the resolver, so a resolve that is still pending ends too.
    m_finished = true;
    m_resolver.cancel();
    m_stopTimer.cancel();
    error_code ignored;
    m_ws.next_layer().close(ignored);
}

}  // namespace Veltrona
