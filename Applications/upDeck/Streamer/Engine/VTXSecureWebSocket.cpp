/*
 * Runs a TLS websocket client on one worker thread per Start. Start launches a thread in
 * wssSocket::Run, which builds a wssSession under m_lock, sets up its trust store and runs the
 * io_context until no handler is left. The session chains resolve, TCP connect, TLS handshake,
 * websocket handshake and then an endless read loop; each handler keeps it alive through
 * shared_from_this, so it dies when the chain ends. Other threads never touch the session
 * directly: sends and Close are posted to the io_context, so the write queue and the flags change
 * only on the worker thread. Stop marks the context, posts Close and joins; Run then clears
 * m_context and reports closed.
 */
#include "VTXSecureWebSocket.h"

#include <chrono>
#include <cstring>
#include <deque>
#include <iostream>
#include <system_error>
#include <vector>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "VTXStreamerReports.h"

namespace Veltrix {

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;

namespace {

constexpr std::chrono::seconds kConnectTimeout(10);
constexpr std::chrono::seconds kHandshakeTimeout(10);
// With keep-alive pings on (see OnHandshake), Beast pings after half of this, 5 s without traffic,
// and fails the read when the other half passes without an answer.
constexpr std::chrono::seconds kIdleTimeout(10);
// Sent as the User-Agent header of the websocket upgrade request.
const char kUserAgent[] = "Boost.Beast/306 websocket-client-Notavi";

// The state codes of SocketCallbacks::OnState, stored in wssSocket::m_state.
enum : std::uint16_t { kClosed = 0, kConnecting = 1, kOpen = 2 };

}  // namespace

// One per started thread, shared by wssSocket::m_context and that thread's Run; stopRequested and
// session are read and written only under wssSocket::m_lock.
struct wssRunContext {
    net::io_context io;
    std::shared_ptr<wssSession> session;
    bool stopRequested = false;
};

class wssSession : public std::enable_shared_from_this<wssSession> {
public:
    // m_ws takes a reference to m_tls, which works because m_tls is declared, and so built, before
    // m_ws. The callbacks object must outlive the session; it is the wssSocket that joins the
    // session's thread.
    wssSession(net::io_context& io, SocketCallbacks& callbacks, std::string host, std::string port,
               std::string target)
        : m_tls(ssl::context::tls_client),
          m_resolver(io),
          m_ws(io, m_tls),
          m_host(std::move(host)),
          m_port(std::move(port)),
          m_target(std::move(target)),
          m_callbacks(callbacks)
    {
    }

    const std::string& Target() const { return m_target; }

    // Trust: the system's authorities and the given file. False after a report.
    bool SetUpTls(const std::string& caFile)
    {
        beast::error_code ec;
        m_tls.set_options(ssl::context::default_workarounds | ssl::context::no_compression, ec);
        m_tls.set_default_verify_paths(ec);
        if (ec) {
            Fail(ec, "set_default_verify_paths");
            return false;
        }
        // An empty path leaves only the system's authorities.
        if (!caFile.empty()) {
            m_tls.load_verify_file(caFile, ec);
            if (ec) {
                Fail(ec, "load_verify_file");
                return false;
            }
        }
        return true;
    }

    void Run()
    {
        ssl::stream<beast::tcp_stream>& tls = m_ws.next_layer();
        // SNI, so that a server with several names presents the certificate for m_host; on failure
        // the code comes from OpenSSL's error queue.
        if (!SSL_set_tlsext_host_name(tls.native_handle(), m_host.c_str())) {
            Fail(beast::error_code(static_cast<int>(::ERR_get_error()), net::error::get_ssl_category()), "ssl_sni");
            return;
        }
        tls.set_verify_mode(ssl::verify_peer);
        // Called once per certificate of the chain. host_name_verification passes a failed chain
        // check through and matches m_host only against the leaf, so the first failure recorded is
        // either OpenSSL's reason for the chain or a name mismatch on the leaf; Fail appends it to
        // the ssl_handshake report.
        tls.set_verify_callback(
            [this, check = ssl::host_name_verification(m_host)](bool preverified, ssl::verify_context& context) {
                const bool ok = check(preverified, context);
                if (!ok && m_verifyFailure.empty()) {
                    if (!preverified)
                        m_verifyFailure =
                            X509_verify_cert_error_string(X509_STORE_CTX_get_error(context.native_handle()));
                    else
                        m_verifyFailure = "the certificate does not name " + m_host;
                }
                return ok;
            });
        // Needs the session to be owned by a shared_ptr, as wssSocket::Run makes it; every later
        // step holds another reference through its handler.
        m_resolver.async_resolve(m_host, m_port, beast::bind_front_handler(&wssSession::OnResolve, shared_from_this()));
    }

    // From Stop: a normal close when open, else whatever is under way is cut off.
    void Close()
    {
        // Close may be posted more than once (Stop, Start, destructor); only the first acts.
        if (m_stopped)
            return;
        m_stopped = true;
        // m_opened turns true only after the websocket handshake, so a close frame is sent only on
        // an upgraded connection.
        if (m_opened && m_ws.is_open()) {
            if (!m_writes.empty()) {
                // What was sent before the stop still goes out, within a bound.
                m_closeAfterWrites = true;
                beast::get_lowest_layer(m_ws).expires_after(std::chrono::seconds(10));
                return;
            }
            StartClose();
            return;
        }
        // Not open: cancelling the resolve and closing the TCP socket makes the pending resolve,
        // connect or handshake complete with an error, which ends the chain through Stopped and
        // Fail.
        m_resolver.cancel();
        beast::error_code ignored;
        beast::get_lowest_layer(m_ws).socket().close(ignored);
    }

    // Runs only on the worker thread, posted by SendBinary or SendText.
    void QueueWrite(std::shared_ptr<const std::vector<unsigned char>> bytes, bool text)
    {
        if (m_stopped)
            return;
        m_writes.push_back(Entry{std::move(bytes), text});
        // Beast allows one async_write at a time: a queue of one means nothing is in flight,
        // otherwise OnWrite starts the next entry.
        if (m_writes.size() == 1)
            WriteFront();
    }

private:
    struct Entry {
        std::shared_ptr<const std::vector<unsigned char>> bytes;
        bool text;
    };

    // Turns a success that arrived after Close into operation_aborted, so that each step ends the
    // chain instead of starting the next one; a resolve that succeeds after a Stop is reported as
    // "resolve" aborted.
    bool Stopped(beast::error_code& ec) const
    {
        if (!ec && m_stopped)
            ec = net::error::operation_aborted;
        return static_cast<bool>(ec);
    }

    void OnResolve(beast::error_code ec, tcp::resolver::results_type results)
    {
        if (Stopped(ec))
            return Fail(ec, "resolve");
        beast::get_lowest_layer(m_ws).expires_after(kConnectTimeout);
        beast::get_lowest_layer(m_ws).async_connect(
            results, beast::bind_front_handler(&wssSession::OnConnect, shared_from_this()));
    }

    void OnConnect(beast::error_code ec, tcp::resolver::results_type::endpoint_type)
    {
        if (Stopped(ec))
            return Fail(ec, "connect");
        // A peer that takes the connection but never finishes TLS is cut off too.
        beast::get_lowest_layer(m_ws).expires_after(kConnectTimeout);
        m_ws.next_layer().async_handshake(
            ssl::stream_base::client, beast::bind_front_handler(&wssSession::OnSslHandshake, shared_from_this()));
    }

    void OnSslHandshake(beast::error_code ec)
    {
        if (Stopped(ec))
            return Fail(ec, "ssl_handshake");
        // The handshake's limit on the TCP layer too: its timer ends with the
        // operation, while the websocket's own one would keep a stopped
        // session's thread alive until it ran out.
        beast::get_lowest_layer(m_ws).expires_after(kHandshakeTimeout);
        m_ws.set_option(websocket::stream_base::decorator(
            [](websocket::request_type& request) { request.set(http::field::user_agent, kUserAgent); }));
        // The Host header is host:port, for example "example.org:443".
        m_ws.async_handshake(m_host + ":" + m_port, m_target,
                             beast::bind_front_handler(&wssSession::OnHandshake, shared_from_this()));
    }

    void OnHandshake(beast::error_code ec)
    {
        if (Stopped(ec))
            return Fail(ec, "handshake");
        // From here on the websocket's own limits: pings when idle, and the closing handshake.
        beast::get_lowest_layer(m_ws).expires_never();
        // Handshake limit for the closing handshake, the idle limit, and keep-alive pings on.
        m_ws.set_option(websocket::stream_base::timeout{kHandshakeTimeout, kIdleTimeout, true});
        m_opened = true;
        // Only a default; WriteFront sets text or binary per queued entry.
        m_ws.binary(true);
        m_callbacks.OnState(kOpen);
        ReadNext();
    }

    void ReadNext()
    {
        m_ws.async_read(m_buffer, beast::bind_front_handler(&wssSession::OnRead, shared_from_this()));
    }

    void OnRead(beast::error_code ec, std::size_t)
    {
        if (ec) {
            // A read that our own close ended is no failure.
            if (m_stopped && (ec == net::error::operation_aborted || ec == websocket::error::closed))
                return;
            if (!m_stopped) {
                // The connection is gone: end what still waits on it (a write,
                // the websocket's timer) so that the thread ends and reports closed.
                m_ws.set_option(websocket::stream_base::timeout{websocket::stream_base::none(),
                                                                websocket::stream_base::none(), false});
                beast::error_code ignored;
                beast::get_lowest_layer(m_ws).socket().close(ignored);
            }
            return Fail(ec, "read");
        }
        // Take the message out before the next read may append to the buffer.
        const bool binary = m_ws.got_binary();
        const auto data = m_buffer.data();
        std::vector<unsigned char> bytes(static_cast<const unsigned char*>(data.data()),
                                         static_cast<const unsigned char*>(data.data()) + data.size());
        // Empties the whole buffer so the next message starts at its front.
        m_buffer.consume(m_buffer.size());
        // The next read is issued before the callbacks run, so a slow or throwing handler does not
        // stop the loop.
        ReadNext();
        // Handler exceptions are logged and swallowed; the read already issued keeps the session
        // going.
        try {
            if (binary)
                m_callbacks.OnBinary(bytes.data(), bytes.size(), 0);
            else
                m_callbacks.OnText(std::string(bytes.begin(), bytes.end()));
        } catch (const std::exception& e) {
            std::cerr << "wss message handler: " << e.what() << std::endl;
        }
    }

    void WriteFront()
    {
        // The entry, and with it the bytes, stay in the deque until OnWrite pops them, which keeps
        // the buffer alive for the whole write.
        const Entry& entry = m_writes.front();
        m_ws.text(entry.text);
        m_ws.async_write(net::buffer(*entry.bytes),
                         beast::bind_front_handler(&wssSession::OnWrite, shared_from_this()));
    }

    void OnWrite(beast::error_code ec, std::size_t)
    {
        if (ec)
            return Fail(ec, "write");
        // Pop only after completion, so a non-empty deque always means a write is in flight.
        m_writes.pop_front();
        if (!m_writes.empty()) {
            WriteFront();
        } else if (m_closeAfterWrites) {
            m_closeAfterWrites = false;
            StartClose();
        }
    }

    void StartClose()
    {
        WriteStreamerLine("wss async_close for " + m_target);
        m_ws.async_close(websocket::close_code::normal,
                         beast::bind_front_handler(&wssSession::OnClose, shared_from_this()));
    }

    void OnClose(beast::error_code ec)
    {
        // Reported even when the close failed; wssSocket::Run reports closed again once the loop
        // ends.
        m_callbacks.OnState(kClosed);
        WriteStreamerLine("wss on_close for " + m_target + " with code: " + std::to_string(ec.value()));
        if (ec)
            Fail(ec, "close");
    }

    // Only reports: no new operation is started here, so the chain of handlers ends and io.run can
    // return.
    void Fail(const beast::error_code& ec, const char* operation)
    {
        std::string message = ec.message();
        // OpenSSL says only "certificate verify failed"; the reason makes the report clear.
        if (!m_verifyFailure.empty() && std::strcmp(operation, "ssl_handshake") == 0)
            message += ": " + m_verifyFailure;
        m_callbacks.OnError(ec.value(), ec.category().name(), operation, message);
        std::cerr << operation << ": " << message << ";" << ec.category().name() << " , " << ec.value()
                  << std::endl;
    }

    ssl::context m_tls;
    tcp::resolver m_resolver;
    websocket::stream<ssl::stream<beast::tcp_stream>> m_ws;
    beast::flat_buffer m_buffer;
    const std::string m_host;
    const std::string m_port;
    const std::string m_target;
    SocketCallbacks& m_callbacks;
    std::deque<Entry> m_writes;
    bool m_closeAfterWrites = false;
    std::string m_verifyFailure;
    bool m_opened = false;
    bool m_stopped = false;
};

wssSocket::wssSocket() = default;

wssSocket::~wssSocket() { Stop(); }

void wssSocket::SetTrustedCaFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_caFile = path;
}

// Callbacks run on the socket's thread; joining that thread from itself would block forever, so
// such calls throw instead.
void wssSocket::RefuseOwnThread() const
{
    if (m_runningThread.load() == std::this_thread::get_id())
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
}

void wssSocket::Start(const std::string& host, const std::string& port, const std::string& target)
{
    RefuseOwnThread();
    // Held across the join in EndSession, so a concurrent Stop or Start waits until the old thread
    // has ended.
    std::lock_guard<std::mutex> control(m_control);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_host = host;
        m_port = port;
        m_target = target;
    }
    // Joins any previous thread; its Run clears m_context before ending.
    EndSession();
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_context)
        return;
    m_context = std::make_shared<wssRunContext>();
    m_thread = std::thread(&wssSocket::Run, this, m_context);
    // Recorded so that RefuseOwnThread can recognise a Stop or Start issued from a callback.
    m_runningThread.store(m_thread.get_id());
}

void wssSocket::Stop()
{
    RefuseOwnThread();
    std::lock_guard<std::mutex> control(m_control);
    EndSession();
}

void wssSocket::Close() { Stop(); }

// Called from Start and Stop with m_control held, and so also from the destructor through Stop.
void wssSocket::EndSession()
{
    std::shared_ptr<wssRunContext> context;
    std::shared_ptr<wssSession> session;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        context = m_context;
        if (context) {
            // Covers a Run that has not yet built its session: it then builds none and ends
            // straight away.
            context->stopRequested = true;
            session = context->session;
        }
    }
    if (session) {
        WriteStreamerLine("wss Stop called for " + session->Target());
        // Session state belongs to the worker thread, so Close runs there; the lambda's copy keeps
        // the session alive until it has run.
        net::post(context->io, [session] { session->Close(); });
    }
    // Drops this thread's reference, so the session can die with the worker thread's last handler.
    session.reset();
    // m_thread is touched outside m_lock; m_control is what serialises it.
    if (m_thread.joinable()) {
        m_thread.join();
        m_runningThread.store(std::thread::id());
    }
}

void wssSocket::Run(std::shared_ptr<wssRunContext> context)
{
    // Reported from the worker thread, before any network step.
    OnState(kConnecting);
    try {
        std::shared_ptr<wssSession> session;
        std::string caFile;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (!context->stopRequested) {
                session = std::make_shared<wssSession>(context->io, *this, m_host, m_port, m_target);
                context->session = session;
                caFile = m_caFile;
            }
        }
        // When the trust store cannot be set up the error is already reported and the thread goes
        // straight to closed.
        if (session && session->SetUpTls(caFile)) {
            session->Run();
            // Leaves the session owned by its pending handlers and context->session only.
            session.reset();
            // Returns once no handler is pending: the chain failed, the close finished, or the
            // socket was cut off by Close.
            context->io.run();
        }
    } catch (const std::exception& e) {
        std::cerr << "wss session: " << e.what() << std::endl;
    }
    {
        // Under the lock so Send calls see no session, and so the next Start finds m_context
        // empty.
        std::lock_guard<std::mutex> lock(m_lock);
        context->session.reset();
        m_context.reset();
    }
    OnState(kClosed);
}

void wssSocket::SendBinary(const void* data, std::size_t length)
{
    // Quick check without the lock; the session check below, made under the lock, settles it.
    if (GetState() != kOpen)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_context || !m_context->session)
        return;
    // Copied because the caller's buffer need not outlive the call; the copy is shared with the
    // posted handler.
    auto bytes = std::make_shared<const std::vector<unsigned char>>(static_cast<const unsigned char*>(data),
                                                                    static_cast<const unsigned char*>(data) + length);
    std::shared_ptr<wssSession> session = m_context->session;
    // The lambda keeps the session alive until QueueWrite has run on the worker thread.
    net::post(m_context->io, [session, bytes] { session->QueueWrite(bytes, false); });
}

void wssSocket::SendText(const std::string& text)
{
    if (GetState() != kOpen)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_context || !m_context->session)
        return;
    auto bytes = std::make_shared<const std::vector<unsigned char>>(text.begin(), text.end());
    std::shared_ptr<wssSession> session = m_context->session;
    net::post(m_context->io, [session, bytes] { session->QueueWrite(bytes, true); });
}

int wssSocket::LastErrorCode() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lastErrorCode;
}

std::string wssSocket::LastErrorText() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lastErrorText;
}

void wssSocket::OnState(std::uint16_t state)
{
    m_state.store(state, std::memory_order_release);
    // Errors are cleared on each opening, so LastErrorCode and LastErrorText cover only failures
    // since then.
    if (state == kOpen) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lastErrorCode = 0;
        m_lastErrorText.clear();
    }
    // Runs on the worker thread, as the state changes come from Run and the session's handlers.
    if (m_stateCallback)
        m_stateCallback(state);
}

void wssSocket::OnText(const std::string& text)
{
    if (m_textCallback)
        m_textCallback(text);
}

void wssSocket::OnBinary(const unsigned char* data, std::size_t length, int flag)
{
    if (m_binaryCallback)
        m_binaryCallback(data, length, flag);
}

void wssSocket::OnError(int code, const std::string& category, const std::string& operation,
                        const std::string& message)
{
    // Every failure but the close's, so that a refused certificate or a
    // connect that timed out can be reported as clearly as a lost connection.
    if (operation != "close") {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lastErrorCode = code;
        m_lastErrorText = message;
    }
    if (m_errorCallback)
        m_errorCallback(code, category, operation, message);
}

}  // namespace Veltrix
