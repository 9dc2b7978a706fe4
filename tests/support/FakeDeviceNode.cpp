/*
 * Runs a loopback WebSocket server on its own io_context thread, plus a blocking WebSocket client
 * that is driven on the caller's thread. Each accepted connection gets a Session. The Session
 * reads the HTTP upgrade, records its target and host, accepts it, logs every frame received, and
 * sends queued replies one write at a time. The node's counters and logs are guarded by m_mutex,
 * and each change calls Notify, so tests block in WaitFor until a condition over them holds.
 * Commands such as SendText or CloseAll are posted to the server thread, so sessions are only
 * touched there. The client runs its own io_context only inside each call, and each call is
 * bounded by a time-out.
 */
#include "FakeDeviceNode.h"

#include <deque>

#include <boost/asio/connect.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using boost::system::error_code;
using net::ip::tcp;

struct FakeDeviceNode::Session : std::enable_shared_from_this<FakeDeviceNode::Session> {
    Session(FakeDeviceNode& node, tcp::socket socket) : node(node), ws(std::move(socket)) {}

    void Start()
    {
        // With completeHandshake off, the session never reads. A client then connects over TCP,
        // but its WebSocket handshake never completes.
        if (!node.m_options.completeHandshake)
            return;  // holds the socket and answers nothing
        // Every handler captures shared_from_this, so the session lives while any operation is
        // pending. The node's m_strongSessions also keeps it alive.
        http::async_read(ws.next_layer(), buffer, request, [self = shared_from_this()](const error_code& ec, std::size_t) {
            self->OnRequest(ec);
        });
    }

    void OnRequest(const error_code& ec)
    {
        if (ec)
            return End();
        {
            std::lock_guard<std::mutex> lock(node.m_mutex);
            // The target and host are recorded before the accept, so a handshake that then fails
            // still leaves them in the logs.
            node.m_targets.emplace_back(request.target());
            node.m_hosts.emplace_back(request[http::field::host]);
        }
        // Incoming messages of up to 64 MiB are accepted.
        ws.read_message_max(64 * 1024 * 1024);
        ws.async_accept(request, [self = shared_from_this()](const error_code& e) {
            if (e)
                return self->End();
            self->open = true;
            {
                std::lock_guard<std::mutex> lock(self->node.m_mutex);
                ++self->node.m_handshakes;
            }
            self->node.Notify();
            self->DoRead();
            // Replies that were queued before the handshake finished are sent now, because Flush
            // refuses while open is false.
            self->Flush();
        });
    }

    void DoRead()
    {
        ws.async_read(readBuffer, [self = shared_from_this()](const error_code& ec, std::size_t) { self->OnRead(ec); });
    }

    void OnRead(const error_code& ec)
    {
        if (ec) {
            if (ec == websocket::error::closed) {
                std::lock_guard<std::mutex> lock(node.m_mutex);
                // A close frame from the peer records its code. Any other error simply ends the
                // session.
                node.m_closeCodes.push_back(ws.reason().code);
            }
            return End();
        }
        // got_text records whether the message arrived as text or as binary.
        Frame frame{beast::buffers_to_string(readBuffer.data()), ws.got_text()};
        readBuffer.consume(readBuffer.size());
        // answer and reading are copied under the lock, so the answer callback runs without
        // holding m_mutex.
        std::function<std::vector<std::string>(const std::string&)> answer;
        bool reading;
        {
            std::lock_guard<std::mutex> lock(node.m_mutex);
            node.m_frames.push_back(frame);
            answer = node.m_answer;
            reading = node.m_reading;
        }
        node.Notify();
        if (answer)
            for (const std::string& reply : answer(frame.data))
                Queue(reply, true);
        // After StopReading, no new read is started, so later messages from the peer stay unread.
        if (reading)
            DoRead();
    }

    // Replies coming from the answer callback are always sent as text.
    void Queue(const std::string& data, bool text)
    {
        outgoing.push_back({data, text});
        Flush();
    }

    void Flush()
    {
        // Only one async_write may be pending on a WebSocket stream. The writing flag enforces
        // that, and each completion handler starts the next queued message.
        if (!open || writing || outgoing.empty())
            return;
        writing = true;
        ws.text(outgoing.front().text);
        ws.async_write(net::buffer(outgoing.front().data), [self = shared_from_this()](const error_code& ec, std::size_t) {
            self->writing = false;
            if (ec)
                return self->End();
            self->outgoing.pop_front();
            self->Flush();
        });
    }

    void CloseWith(std::uint16_t code)
    {
        if (!open)
            return;
        open = false;
        // open is cleared first so that no further writes start. Whatever the close result, the
        // socket is then dropped.
        ws.async_close(websocket::close_reason(code), [self = shared_from_this()](const error_code&) { self->Drop(); });
    }

    void Drop()
    {
        error_code ignored;
        ws.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
        ws.next_layer().close(ignored);
        End();
    }

    void End()
    {
        // End is reached from several paths. The flag makes sure each session is counted once in
        // m_sessionsEnded.
        if (ended)
            return;
        ended = true;
        open = false;
        {
            std::lock_guard<std::mutex> lock(node.m_mutex);
            ++node.m_sessionsEnded;
        }
        node.Notify();
    }

    FakeDeviceNode& node;
    websocket::stream<tcp::socket> ws;
    beast::flat_buffer buffer;
    beast::flat_buffer readBuffer;
    http::request<http::string_body> request;
    std::deque<Frame> outgoing;
    bool open = false;
    bool writing = false;
    bool ended = false;
};

FakeDeviceNode::FakeDeviceNode() : FakeDeviceNode(Options()) {}

// The port actually bound is read back, so a port of 0 lets the system choose one. DoAccept is
// queued before the thread calls run, so the loop has work and does not return at once.
FakeDeviceNode::FakeDeviceNode(const Options& options) : m_options(options), m_acceptor(m_ioc)
{
    const tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), m_options.port);
    m_acceptor.open(endpoint.protocol());
    m_acceptor.set_option(net::socket_base::reuse_address(true));
    if (m_options.smallReceiveBuffer)
        m_acceptor.set_option(net::socket_base::receive_buffer_size(4096));
    m_acceptor.bind(endpoint);
    m_acceptor.listen();
    m_port = m_acceptor.local_endpoint().port();
    DoAccept();
    m_thread = std::thread([this]() { m_ioc.run(); });
}

FakeDeviceNode::~FakeDeviceNode()
{
    // Shutdown runs on the server thread: it closes the acceptor and every live socket and stops
    // the loop. The thread is then joined before any member is destroyed.
    net::post(m_ioc, [this]() {
        error_code ignored;
        m_acceptor.close(ignored);
        for (auto& weak : m_sessions)
            if (auto s = weak.lock()) {
                s->ws.next_layer().close(ignored);
            }
        m_ioc.stop();
    });
    m_thread.join();
}

void FakeDeviceNode::DoAccept()
{
    m_acceptor.async_accept([this](const error_code& ec, tcp::socket socket) {
        // Any accept error, including the one caused by closing the acceptor, ends the accept
        // loop.
        if (ec)
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_tcpAccepts;
        }
        Notify();
        auto session = std::make_shared<Session>(*this, std::move(socket));
        // m_sessions holds weak references used for iteration. m_strongSessions keeps every
        // session alive until the node is destroyed.
        m_sessions.push_back(session);
        m_strongSessions.push_back(session);
        session->Start();
        DoAccept();
    });
}

void FakeDeviceNode::Notify()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_changed.notify_all();
}

void FakeDeviceNode::ForEachSession(const std::function<void(const std::shared_ptr<Session>&)>& f)
{
    // f is copied into the posted task and runs later on the server thread. Sessions that have
    // already ended are skipped.
    net::post(m_ioc, [this, f]() {
        for (auto& weak : m_sessions)
            if (auto s = weak.lock())
                if (!s->ended)
                    f(s);
    });
}

void FakeDeviceNode::SendText(const std::string& data)
{
    ForEachSession([data](const std::shared_ptr<Session>& s) { s->Queue(data, true); });
}

void FakeDeviceNode::SendBinary(const std::string& data)
{
    ForEachSession([data](const std::shared_ptr<Session>& s) { s->Queue(data, false); });
}

void FakeDeviceNode::SetAnswer(std::function<std::vector<std::string>(const std::string&)> answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answer = std::move(answer);
}

void FakeDeviceNode::CloseAll(std::uint16_t code)
{
    ForEachSession([code](const std::shared_ptr<Session>& s) { s->CloseWith(code); });
}

void FakeDeviceNode::DropAll()
{
    ForEachSession([](const std::shared_ptr<Session>& s) { s->Drop(); });
}

void FakeDeviceNode::StopReading()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reading = false;
}

std::vector<FakeDeviceNode::Frame> FakeDeviceNode::Frames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames;
}

std::vector<std::string> FakeDeviceNode::Targets() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_targets;
}

std::vector<std::string> FakeDeviceNode::Hosts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hosts;
}

std::size_t FakeDeviceNode::Handshakes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_handshakes;
}

std::size_t FakeDeviceNode::TcpAccepts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tcpAccepts;
}

std::vector<int> FakeDeviceNode::CloseCodesReceived() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closeCodes;
}

std::size_t FakeDeviceNode::SessionsEnded() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sessionsEnded;
}

bool FakeDeviceNode::WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) const
{
    // The condition is evaluated without the lock held, so it may call the locking getters.
    // Between checks, the loop waits for a Notify or at most 20 ms, which also catches a change
    // that lands between a check and the wait. Once the deadline passes, the condition is checked
    // one last time.
    const auto deadline = Clock::now() + timeout;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        lock.unlock();
        if (condition())
            return true;
        lock.lock();
        if (m_changed.wait_until(lock, std::min(deadline, Clock::now() + std::chrono::milliseconds(20))) ==
                std::cv_status::timeout &&
            Clock::now() >= deadline) {
            lock.unlock();
            return condition();
        }
    }
}

// ---- FakeDeviceClient ----

struct FakeDeviceClient::Impl {
    net::io_context ioc;
    websocket::stream<tcp::socket> ws{ioc};
    beast::flat_buffer buffer;

    // Runs the loop until `done` or the time-out; false on time-out.
    bool RunUntil(const bool& done, std::chrono::milliseconds timeout)
    {
        // restart is needed because a previous call may have left the io_context stopped after it
        // ran out of work.
        ioc.restart();
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        // run_one_until returns after a single handler or at the deadline, so done is checked
        // after every handler.
        while (!done && std::chrono::steady_clock::now() < deadline)
            ioc.run_one_until(deadline);
        return done;
    }
};

FakeDeviceClient::FakeDeviceClient() : m_impl(new Impl()) {}

FakeDeviceClient::~FakeDeviceClient() { Drop(); }

bool FakeDeviceClient::Connect(std::uint16_t port, std::chrono::milliseconds timeout)
{
    bool done = false;
    error_code result;
    const tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), port);
    m_impl->ws.next_layer().async_connect(endpoint, [&](const error_code& ec) {
        if (ec) {
            result = ec;
            done = true;
            return;
        }
        m_impl->ws.async_handshake(m_serverHeaderResponse, "127.0.0.1", "/", [&](const error_code& e) {
            result = e;
            done = true;
        });
    });
    if (!m_impl->RunUntil(done, timeout) || result)
        return false;
    // The Server header from the handshake response is kept for the tests.
    m_serverHeader = std::string(m_serverHeaderResponse[beast::http::field::server]);
    return true;
}

std::uint16_t FakeDeviceClient::LocalPort() const
{
    error_code ec;
    return m_impl->ws.next_layer().local_endpoint(ec).port();
}

bool FakeDeviceClient::Send(const std::string& text, std::chrono::milliseconds timeout)
{
    bool done = false;
    error_code result;
    m_impl->ws.text(true);
    m_impl->ws.async_write(net::buffer(text), [&](const error_code& ec, std::size_t) {
        result = ec;
        done = true;
    });
    return m_impl->RunUntil(done, timeout) && !result;
}

bool FakeDeviceClient::Read(std::string& out, std::chrono::milliseconds timeout)
{
    // After a time-out the earlier read stays pending. The next call waits on that same read
    // instead of starting a second one, which a WebSocket stream does not allow.
    if (m_pendingRead) {
        // A read that timed out earlier is still running; wait for it.
    } else {
        m_pendingRead = true;
        m_readDone = false;
        m_impl->ws.async_read(m_impl->buffer, [this](const error_code& ec, std::size_t) {
            m_readError = ec;
            m_readDone = true;
        });
    }
    if (!m_impl->RunUntil(m_readDone, timeout))
        return false;
    m_pendingRead = false;
    if (m_readError)
        return false;
    // The whole message is taken out and the buffer is cleared for the next read.
    out = beast::buffers_to_string(m_impl->buffer.data());
    m_impl->buffer.consume(m_impl->buffer.size());
    return true;
}

int FakeDeviceClient::WaitForClose(std::chrono::milliseconds timeout)
{
    std::string ignored;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Messages that still arrive are read and discarded until the read ends with an error or
        // the time runs out.
        if (Read(ignored, left))
            continue;
        // A close from the server returns its code. Any other error, or no close before the
        // deadline, returns -1.
        if (m_readDone && m_readError == websocket::error::closed)
            return m_impl->ws.reason().code;
        if (m_readDone)
            return -1;
    }
    return -1;
}

void FakeDeviceClient::Close()
{
    if (!m_impl->ws.is_open())
        return;
    bool done = false;
    // The close handshake gets 2 seconds, and the socket is dropped afterwards either way.
    m_impl->ws.async_close(websocket::close_code::normal, [&](const error_code&) { done = true; });
    m_impl->RunUntil(done, std::chrono::milliseconds(2000));
    Drop();
}

void FakeDeviceClient::Drop()
{
    error_code ignored;
    m_impl->ws.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
    m_impl->ws.next_layer().close(ignored);
    // Let whatever was pending end with the socket.
    m_impl->ioc.restart();
    m_impl->ioc.poll();
}
