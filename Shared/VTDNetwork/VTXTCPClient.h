#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/multi_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "VTXNetwork.h"

namespace Veltrona {

// The websocket client of an endpoint. Everything but RequestStop and Send runs
// on the endpoint's client worker thread; every pending operation holds a
// shared reference to the client.
class CVTXTCPClient : public std::enable_shared_from_this<CVTXTCPClient> {
public:
    CVTXTCPClient(CVTXNetwork& owner, boost::asio::io_context& ioc, const SVTXNetworkLimits& limits);

    void Connect(const std::string& host, const std::string& port);
    // Any thread: queue a copy of the record.
    void Send(VTXTCPMessage&& record);
    // Any thread: write what is queued within the flush limit, close with 1000, end the loop.
    void RequestStop();
    // Worker thread, loop no longer running: drop the socket so that every
    // pending operation ends.
    void Abandon();

private:
    void OnResolve(const boost::system::error_code& ec, boost::asio::ip::tcp::resolver::results_type results);
    void OnConnect(const boost::system::error_code& ec);
    void OnHandshake(const boost::system::error_code& ec);
    void DoRead();
    void OnRead(const boost::system::error_code& ec, std::size_t bytes);
    void Enqueue(VTXTCPMessage record);
    void Overflow();
    void DoWrite();
    void OnWrite(const boost::system::error_code& ec, std::size_t bytes);
    void BeginStop();
    void DoClose();
    // A failure ends the link: the socket is dropped and the loop runs out of work.
    void Fail(const boost::system::error_code& ec);
    VTXTCPMessage Record(VTXTCPMessage::Type type, const std::string& data) const;

    CVTXNetwork& m_owner;
    boost::asio::io_context& m_ioc;
    SVTXNetworkLimits m_limits;
    boost::asio::ip::tcp::resolver m_resolver;
    boost::beast::websocket::stream<boost::asio::ip::tcp::socket> m_ws;
    boost::beast::multi_buffer m_readBuffer;
    boost::asio::steady_timer m_stopTimer;
    std::string m_host;
    std::string m_peerAddress;
    std::deque<VTXTCPMessage> m_queue;
    // Records handed over by Send and not yet queued: bounded too, so that
    // senders that outrun the worker cannot hold a stop up behind them.
    std::atomic<std::size_t> m_handedOver{0};
    std::atomic<bool> m_overflowed{false};
    bool m_open = false;      // handshake done, link not yet failed or closing
    bool m_writing = false;
    bool m_stopping = false;
    bool m_finished = false;  // nothing new is started
};

}  // namespace Veltrona
