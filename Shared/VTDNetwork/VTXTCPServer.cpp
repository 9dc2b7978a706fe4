/*
 * Runs a websocket server on one io_context. Each accepted socket is first offered to the owner. A
 * listed connection from the same address and port is then replaced, and a new CVTDWSConnection is
 * started. Each connection handshakes, turns every message it reads into an owner record, and
 * writes a bounded queue of strings one at a time. Any failure goes through StatusCallback, which
 * posts the connection's removal. The server keeps its connections by id in m_connections and by
 * peer port in m_byPort, and OnAccept, Forget and Abandon always change the two maps together.
 * Send, Stop and DisconnectClient post their work from any thread, and the rest runs on the
 * worker.
 */
#include "VTXTCPServer.h"

#include <stdexcept>

#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/websocket/error.hpp>
#include <boost/beast/websocket/stream_base.hpp>

#include "VTXNetworkErrors.h"

namespace Veltrona {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using boost::system::error_code;
using net::ip::tcp;

namespace {

// Peers and their tests know the server by this header; it is not the library's own version.
const char* const kServerHeader = "Boost.Beast/306 websocket-server-async";

// Both data and address hold the peer address; OnRead then replaces data with the message text.
VTXTCPMessage PeerRecord(VTXTCPMessage::Type type, const std::string& address, int port)
{
    VTXTCPMessage record;
    record.type = type;
    record.data = address;
    record.address = address;
    record.port = port;
    return record;
}

}  // namespace

// ---- CVTDWSConnection ----

CVTDWSConnection::CVTDWSConnection(int id, tcp::socket socket, const std::string& address, int port,
                                   std::weak_ptr<CVTXTCPServer> server, const SVTXNetworkLimits& limits)
    : m_id(id), m_ws(std::move(socket)), m_address(address), m_port(port), m_server(std::move(server)), m_limits(limits)
{
}

CVTDWSConnection::~CVTDWSConnection() = default;

void CVTDWSConnection::run()
{
    // The handshake timeout also bounds the close. With keep_alive_pings on, the stream pings the
    // peer once half of idle_timeout passes without traffic, and it fails the read if the whole
    // timeout passes with nothing received.
    websocket::stream_base::timeout limits;
    limits.handshake_timeout = m_limits.handshakeTimeout;
    limits.idle_timeout = m_limits.idleTimeout;
    limits.keep_alive_pings = true;
    m_ws.set_option(limits);
    // Sets the Server field on the handshake response.
    m_ws.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& response) { response.set(beast::http::field::server, kServerHeader); }));
    m_ws.read_message_max(m_limits.readMessageMax);
    m_ws.text(true);
    // The captured shared pointer keeps the connection alive even after the server drops it from
    // its list.
    m_ws.async_accept([self = shared_from_this()](const error_code& ec) { self->OnAccept(ec); });
}

void CVTDWSConnection::OnAccept(const error_code& ec)
{
    // A Close or Drop during the handshake has already ended the connection.
    if (m_ended)
        return;
    if (ec) {
        Failed(ec);
        return;
    }
    m_accepted = true;
    // Only now may the owner learn of the peer and write to it.
    if (auto server = m_server.lock()) {
        // If the server is gone, m_reported stays false, and Forget later sends no Disconnected
        // for this peer.
        m_reported = true;
        server->OnConnectionAccepted(m_id);
    }
    DoRead();
    // Strings that Send queued before the handshake are written now.
    if (!m_queue.empty() && !m_writing)
        DoWrite();
}

void CVTDWSConnection::DoRead()
{
    m_ws.async_read(m_readBuffer, [self = shared_from_this()](const error_code& ec, std::size_t n) { self->OnRead(ec, n); });
}

void CVTDWSConnection::OnRead(const error_code& ec, std::size_t)
{
    if (m_ended)
        return;
    if (ec) {
        Failed(ec);
        return;
    }
    VTXTCPMessage record = PeerRecord(VTXTCPMessage::Message, m_address, m_port);
    try {
        record.data = beast::buffers_to_string(m_readBuffer.data());
        m_readBuffer.consume(m_readBuffer.size());
    } catch (const std::exception& e) {
        WriteErrorLine(e.what());
        // A failed conversion ends the connection instead of reporting a partial message.
        Failed(ec);
        return;
    }
    if (auto server = m_server.lock())
        server->MessageCallback(&record, m_id);
    // m_ended is checked again because the callback may have ended the connection.
    if (!m_ended)
        DoRead();
}

void CVTDWSConnection::Send(std::string&& data)
{
    if (m_ended)
        return;
    // With a sendQueueMax of 100, the 101st unwritten string ends the connection.
    if (m_queue.size() >= m_limits.sendQueueMax) {
        // The peer has stopped reading: the link goes rather than memory.
        Failed(make_error_code(boost::system::errc::no_buffer_space));
        return;
    }
    m_queue.push_back(std::move(data));
    // Before the handshake, strings only wait in the queue.
    if (m_accepted && !m_writing)
        DoWrite();
}

void CVTDWSConnection::DoWrite()
{
    m_writing = true;
    // The front string stays in the deque until OnWrite pops it, so the buffer stays valid for the
    // whole write.
    m_ws.async_write(net::buffer(m_queue.front()),
                     [self = shared_from_this()](const error_code& ec, std::size_t n) { self->OnWrite(ec, n); });
}

void CVTDWSConnection::OnWrite(const error_code& ec, std::size_t)
{
    m_writing = false;
    if (m_ended)
        return;
    if (ec) {
        if (IsProtocolError(ec)) {
            // This Error record carries no address or port.
            VTXTCPMessage error;
            error.type = VTXTCPMessage::Error;
            error.data = "Unknown network message received";
            if (auto server = m_server.lock())
                server->MessageCallback(&error, m_id);
        }
        Failed(ec);
        return;
    }
    m_queue.pop_front();
    if (!m_queue.empty())
        DoWrite();
}

void CVTDWSConnection::Failed(const error_code& ec)
{
    if (m_ended)
        return;
    // Set first, so the whole failure path runs only once per connection.
    m_ended = true;
    m_queue.clear();
    // The server logs the failure and posts the connection's removal.
    if (auto server = m_server.lock())
        server->StatusCallback(ec, m_id);
    Drop();
}

void CVTDWSConnection::Close()
{
    // Queued strings are discarded, not flushed, before the close frame.
    m_queue.clear();
    // A connection that never finished its handshake, or that has already ended, gets no close
    // frame.
    if (m_ended || !m_accepted) {
        m_ended = true;
        Drop();
        return;
    }
    // Set before async_close, so read and write handlers that complete afterwards return without
    // starting anything.
    m_ended = true;
    // The handshake time limit also bounds the close; the socket goes either way.
    m_ws.async_close(websocket::close_code::normal, [self = shared_from_this()](const error_code&) { self->Drop(); });
}

void CVTDWSConnection::Drop()
{
    // Also set here, so a Drop from Abandon stops every later handler.
    m_ended = true;
    error_code ignored;
    m_ws.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
    m_ws.next_layer().close(ignored);
}

// ---- CVTXTCPServer ----

CVTXTCPServer::CVTXTCPServer(CVTXNetwork& owner, net::io_context& ioc, const std::string& address, std::uint16_t port,
                             const SVTXNetworkLimits& limits)
    : m_owner(owner), m_ioc(ioc), m_limits(limits), m_acceptor(ioc)
{
    // Each step that fails throws a runtime_error naming that step.
    error_code ec;
    const net::ip::address bindAddress = net::ip::make_address(address, ec);
    if (ec)
        throw std::runtime_error("address");
    const tcp::endpoint endpoint(bindAddress, port);
    m_acceptor.open(endpoint.protocol(), ec);
    if (ec)
        throw std::runtime_error("open");
    // reuse_address lets the port be bound again while old sockets on it still linger. Its result
    // lands in ec, which bind then overwrites.
    m_acceptor.set_option(net::socket_base::reuse_address(true), ec);
    m_acceptor.bind(endpoint, ec);
    if (ec)
        throw std::runtime_error("bind");
    // The backlog is the system's default maximum.
    m_acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec)
        throw std::runtime_error("listen");
}

void CVTXTCPServer::Start() { DoAccept(); }

// When the server was built with port 0, this gives the port the system chose. It gives 0 if the
// acceptor is closed.
std::uint16_t CVTXTCPServer::LocalPort() const
{
    error_code ec;
    const tcp::endpoint local = m_acceptor.local_endpoint(ec);
    return ec ? 0 : local.port();
}

void CVTXTCPServer::DoAccept()
{
    // Each accepted socket is created on the same io_context.
    m_acceptor.async_accept(m_ioc, [self = shared_from_this()](const error_code& ec, tcp::socket socket) {
        self->OnAccept(ec, std::move(socket));
    });
}

void CVTXTCPServer::OnAccept(const error_code& ec, tcp::socket socket)
{
    // After any accept error no new accept is started. operation_aborted comes when Abandon closes
    // the acceptor and is not logged.
    if (ec) {
        if (ec != net::error::operation_aborted)
            WriteErrorLine(ec.message());
        return;
    }
    error_code peerError;
    const tcp::endpoint peer = socket.remote_endpoint(peerError);
    // remote_endpoint fails when the peer has already gone.
    if (peerError) {
        // Gone before we looked at it.
        DoAccept();
        return;
    }
    const std::string address = peer.address().to_string();
    const int port = peer.port();
    WriteOutputLine("new client: " + address + ":" + std::to_string(port));
    // A refused peer is closed before any handshake, and no record is reported for it.
    if (!m_owner.AcceptPeer(address)) {
        error_code ignored;
        socket.close(ignored);
        WriteOutputLine("Waiting for a new connection");
        DoAccept();
        return;
    }
    WriteOutputLine("Looping through active TCP connections:");
    // A connection already listed under the same address and port is replaced. The break matters
    // because Forget erases the entry and so invalidates it.
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        const CVTDWSConnection& c = *it->second;
        WriteOutputLine("\tactive client: " + c.Address() + ":" + std::to_string(c.Port()));
        if (c.Address() == address && c.Port() == port) {
            WriteOutputLine("TCP connection " + address + ":" + std::to_string(port) + ", closing");
            Forget(it, true);
            break;
        }
    }
    // Called for every kept peer, before its connection is built.
    m_owner.CallConnectionHook();
    WriteOutputLine("Starting async reading");
    // Ids count up from 0 for each server, so an id from an earlier connection never matches the
    // new one.
    const int id = nextConnectionId++;
    auto connection =
        std::make_shared<CVTDWSConnection>(id, std::move(socket), address, port, weak_from_this(), m_limits);
    m_connections[id] = connection;
    // m_byPort holds raw pointers. They stay valid because each entry is removed together with the
    // owning shared_ptr in m_connections.
    m_byPort.emplace(port, connection.get());
    // The count is mirrored in an atomic so that ConnectionCount can read it from any thread.
    m_connectionCount.store(m_connections.size());
    // The connection is listed before its handshake starts, so OnConnectionAccepted finds it by
    // id.
    connection->run();
    WriteOutputLine("Total connections: " + std::to_string(m_connections.size()));
    WriteOutputLine("Waiting for a new connection");
    DoAccept();
}

void CVTXTCPServer::Forget(std::map<int, std::shared_ptr<CVTDWSConnection>>::iterator it, bool close)
{
    // This copy keeps the connection alive after the erase, while Close and the report still use
    // it.
    std::shared_ptr<CVTDWSConnection> connection = it->second;
    // Several peers may share a port, so the entry is matched by pointer.
    for (auto [at, end] = m_byPort.equal_range(connection->Port()); at != end; ++at)
        if (at->second == connection.get()) {
            m_byPort.erase(at);
            break;
        }
    m_connections.erase(it);
    m_connectionCount.store(m_connections.size());
    if (close)
        connection->Close();
    // Only a peer that was reported Connected is reported Disconnected.
    if (connection->WasReported()) {
        VTXTCPMessage record = PeerRecord(VTXTCPMessage::Disconnected, connection->Address(), connection->Port());
        m_owner.Report(record);
    }
}

CVTDWSConnection* CVTXTCPServer::FindPeer(const std::string& address, int port) const
{
    // Only the connections on this port are compared by address.
    for (auto [at, end] = m_byPort.equal_range(port); at != end; ++at)
        if (at->second->Address() == address)
            return at->second;
    return nullptr;
}

void CVTXTCPServer::Send(VTXTCPMessage&& record)
{
    // An owner that sends faster than the worker routes loses records, not memory.
    if (m_handedOver.fetch_add(1) >= m_limits.sendQueueMax) {
        m_handedOver.fetch_sub(1);
        WriteErrorLine("Send queue full, record dropped");
        return;
    }
    // Only the target and the data travel. The peer is looked up when the handler runs, so a
    // record for a peer that has gone by then is dropped silently.
    net::post(m_ioc, [self = shared_from_this(), address = std::move(record.targetAddress), port = record.targetPort,
                      data = std::move(record.data)]() mutable {
        self->m_handedOver.fetch_sub(1);
        if (CVTDWSConnection* connection = self->FindPeer(address, port))
            connection->Send(std::move(data));
    });
}

void CVTXTCPServer::Stop()
{
    net::post(m_ioc, [self = shared_from_this()]() {
        // The loop is stopped right after the drop, so pending handlers do not run.
        self->Abandon();
        self->m_ioc.stop();
    });
}

void CVTXTCPServer::Abandon()
{
    error_code ignored;
    m_acceptor.close(ignored);
    // Sockets are dropped without a close frame, and no Disconnected records are reported.
    for (auto& entry : m_connections)
        entry.second->Drop();
    m_connections.clear();
    m_byPort.clear();
    m_connectionCount.store(0);
}

void CVTXTCPServer::DisconnectClient(const std::string& address, int port)
{
    // The address is copied into the handler because the caller's string may not outlive the post.
    net::post(m_ioc, [self = shared_from_this(), address, port]() {
        if (CVTDWSConnection* connection = self->FindPeer(address, port))
            self->RemoveConnection(connection->Id());
    });
}

void CVTXTCPServer::RemoveConnection(int id)
{
    // An unknown id is ignored, for example when a posted removal comes after DisconnectClient has
    // already removed the connection.
    auto it = m_connections.find(id);
    if (it != m_connections.end())
        Forget(it, true);
}

void CVTXTCPServer::OnConnectionAccepted(int id)
{
    // The connection may have left the list while its handshake was pending.
    auto it = m_connections.find(id);
    if (it == m_connections.end())
        return;
    VTXTCPMessage record = PeerRecord(VTXTCPMessage::Connected, it->second->Address(), it->second->Port());
    m_owner.Report(record);
}

void CVTXTCPServer::MessageCallback(VTXTCPMessage* record, int)
{
    // The connection id is not used here.
    WriteOutputLine("Process message from: " + record->address);
    m_owner.Report(*record);
}

void CVTXTCPServer::StatusCallback(const error_code& ec, int id)
{
    WriteErrorLine("Error occurred on VTXTCP: " + ec.message() + " 1 Error code: " + std::to_string(ec.value()) +
                   " ConnectionID: " + std::to_string(id));
    // Any failure ends the connection; it leaves the list at once.
    net::post(m_ioc, [self = shared_from_this(), id]() { self->RemoveConnection(id); });
}

}  // namespace Veltrona
