#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "VTXNetwork.h"

namespace Veltrona {

class CVTXTCPServer;

// One accepted peer of the server. Lives until its last pending operation has
// ended, whether or not the server's list still holds it. Worker thread only.
class CVTDWSConnection : public std::enable_shared_from_this<CVTDWSConnection> {
public:
    CVTDWSConnection(int id, boost::asio::ip::tcp::socket socket, const std::string& address, int port,
                     std::weak_ptr<CVTXTCPServer> server, const SVTXNetworkLimits& limits);
    virtual ~CVTDWSConnection();

    void run();
    // The bytes of one record, written as one message.
    void Send(std::string&& data);
    // Close 1000 within the handshake time limit, then drop the socket.
    void Close();
    // Drop the socket without a close frame.
    void Drop();

    int Id() const { return m_id; }
    const std::string& Address() const { return m_address; }
    int Port() const { return m_port; }
    bool WasReported() const { return m_reported; }

private:
    void OnAccept(const boost::system::error_code& ec);
    void DoRead();
    void OnRead(const boost::system::error_code& ec, std::size_t bytes);
    void DoWrite();
    void OnWrite(const boost::system::error_code& ec, std::size_t bytes);
    void Failed(const boost::system::error_code& ec);

    int m_id;
    // On the bare socket: the websocket layer keeps its own time limits, and a
    // timed stream below it would add its bookkeeping to every write.
    boost::beast::websocket::stream<boost::asio::ip::tcp::socket> m_ws;
    boost::beast::flat_buffer m_readBuffer;
    std::string m_address;
    int m_port;
    std::weak_ptr<CVTXTCPServer> m_server;
    SVTXNetworkLimits m_limits;
    std::deque<std::string> m_queue;
    bool m_accepted = false;
    bool m_reported = false;
    bool m_writing = false;
    bool m_ended = false;
};

// The websocket server of an endpoint, run on the endpoint's server worker thread.
class CVTXTCPServer : public std::enable_shared_from_this<CVTXTCPServer> {
public:
    // Opens, binds and listens; throws std::runtime_error when the address or port cannot be taken.
    CVTXTCPServer(CVTXNetwork& owner, boost::asio::io_context& ioc, const std::string& address, std::uint16_t port,
                  const SVTXNetworkLimits& limits);

    void Start();
    std::uint16_t LocalPort() const;
    // Any thread: these post to the worker thread.
    void Send(VTXTCPMessage&& record);
    void Stop();
    void DisconnectClient(const std::string& address, int port);
    std::size_t ConnectionCount() const { return m_connectionCount.load(); }

    // Worker thread.
    void RemoveConnection(int id);
    void OnConnectionAccepted(int id);
    void MessageCallback(VTXTCPMessage* record, int id);
    void StatusCallback(const boost::system::error_code& ec, int id);
    // Drops every connection; the loop then runs out of work.
    void Abandon();

private:
    void DoAccept();
    void OnAccept(const boost::system::error_code& ec, boost::asio::ip::tcp::socket socket);
    void Forget(std::map<int, std::shared_ptr<CVTDWSConnection>>::iterator it, bool close);
    // The listed connection of a peer, or null.
    CVTDWSConnection* FindPeer(const std::string& address, int port) const;

    CVTXNetwork& m_owner;
    boost::asio::io_context& m_ioc;
    SVTXNetworkLimits m_limits;
    boost::asio::ip::tcp::acceptor m_acceptor;
    std::map<int, std::shared_ptr<CVTDWSConnection>> m_connections;
    // The same connections by peer port (then address): records are routed
    // without walking every connection.
    std::multimap<int, CVTDWSConnection*> m_byPort;
    std::atomic<std::size_t> m_connectionCount{0};
    // Records handed over by Send and not yet routed; bounded like a link's queue.
    std::atomic<std::size_t> m_handedOver{0};
    int nextConnectionId = 0;
};

}  // namespace Veltrona
