#include "FakeSpeechService.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include <openssl/ssl.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace kalxtest {

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;

// ---------------------------------------------------------------- certificates

namespace {

// Runs openssl through the shell with its output discarded; any nonzero exit throws with the full
// command, and paths are pasted into it as they are.
void RunOpenssl(const std::string& arguments)
{
    const std::string command = "openssl " + arguments + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("openssl failed: " + command);
}

// The stream state is checked after writing, so a file that cannot be opened or written throws.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

// Every key is a fresh P-256 EC key written without a passphrase (-nodes), so a server can load it
// without a password.
const char kKeyOptions[] = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";

// Makes a key and request, writes an extension file, then signs with the folder's ca.pem and
// ca.key, which must already exist. For name "server" this leaves server.key, server.csr,
// server.ext and server.pem.
void MakeSignedCertificate(const std::string& folder, const std::string& name, const std::string& commonName,
                           const std::string& altNames, int serial)
{
    const std::string base = folder + "/" + name;
    RunOpenssl(std::string("req ") + kKeyOptions + " -keyout " + base + ".key -out " + base + ".csr -subj /CN=" +
               commonName);
    // The leaf is marked non-CA and for server use, and its names are the given subjectAltName
    // list, which clients check against the host they asked for.
    WriteText(base + ".ext", "subjectAltName=" + altNames +
                                 "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
    // Each certificate signed by this CA is given its own serial; the callers below pass 2 and 3.
    RunOpenssl("x509 -req -in " + base + ".csr -CA " + folder + "/ca.pem -CAkey " + folder +
               "/ca.key -set_serial " + std::to_string(serial) + " -days 2 -out " + base + ".pem -extfile " + base +
               ".ext");
}

}  // namespace

// The folder must exist and be writable. The CA is made first because both signed certificates
// need it; the result holds only file paths, each valid for two days.
TestCertificates MakeTestCertificates(const std::string& folder)
{
    RunOpenssl(std::string("req -x509 ") + kKeyOptions + " -keyout " + folder + "/ca.key -out " + folder +
               "/ca.pem -days 2 -subj /CN=KALX-Test-Authority");
    MakeSignedCertificate(folder, "server", "localhost", "DNS:localhost,IP:127.0.0.1", 2);
    // Signed by the same CA but naming only another host, so it chains correctly but does not
    // match localhost or 127.0.0.1.
    MakeSignedCertificate(folder, "otherhost", "otherhost.invalid", "DNS:otherhost.invalid", 3);
    // Carries the same names as the server certificate but is its own issuer, so it differs from
    // it only in not chaining to the CA.
    RunOpenssl(std::string("req -x509 ") + kKeyOptions + " -keyout " + folder + "/selfsigned.key -out " + folder +
               "/selfsigned.pem -days 2 -subj /CN=localhost -addext subjectAltName=DNS:localhost,IP:127.0.0.1");
    TestCertificates c;
    c.caFile = folder + "/ca.pem";
    c.serverCert = folder + "/server.pem";
    c.serverKey = folder + "/server.key";
    c.otherHostCert = folder + "/otherhost.pem";
    c.otherHostKey = folder + "/otherhost.key";
    c.selfSignedCert = folder + "/selfsigned.pem";
    c.selfSignedKey = folder + "/selfsigned.key";
    return c;
}

// ---------------------------------------------------------------- events

namespace {

// Gives the "kind" value written in each JSON line; a value outside the enumerators becomes "?".
const char* KindName(FakeEvent::Kind kind)
{
    switch (kind) {
    case FakeEvent::TlsOpen: return "tls_open";
    case FakeEvent::TlsError: return "tls_error";
    case FakeEvent::Request: return "request";
    case FakeEvent::WsOpen: return "ws_open";
    case FakeEvent::WsText: return "ws_text";
    case FakeEvent::WsBinary: return "ws_binary";
    case FakeEvent::WsClose: return "ws_close";
    case FakeEvent::WsError: return "ws_error";
    case FakeEvent::Refused: return "refused";
    }
    return "?";
}

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                out += buffer;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// Cuts the target at the first '?'; a target with no '?' comes back whole.
std::string PathOf(const std::string& target) { return target.substr(0, target.find('?')); }

// compare clips the count to the text's length, so a prefix longer than the text never matches and
// an empty prefix matches everything.
bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// Writes one JSON object per event; the fields depend on the kind, and the timestamp is not
// written. Requests carry method, target, headers and body; binary frames carry offset and length
// when decoded as upload chunks and only a size otherwise; other kinds carry data only when it is
// non-empty.
std::string FakeEvent::ToJsonLine() const
{
    std::ostringstream out;
    out << "{\"kind\":" << JsonString(KindName(kind)) << ",\"connection\":" << connection;
    if (!sni.empty())
        out << ",\"sni\":" << JsonString(sni);
    if (kind == Request)
        out << ",\"method\":" << JsonString(method) << ",\"target\":" << JsonString(target)
            << ",\"host\":" << JsonString(host) << ",\"userAgent\":" << JsonString(userAgent)
            << ",\"contentType\":" << JsonString(contentType) << ",\"body\":" << JsonString(data);
    else if (kind == WsBinary && uploadFrame)
        out << ",\"offset\":" << static_cast<unsigned long long>(uploadOffset) << ",\"length\":" << uploadLength;
    else if (kind == WsBinary)
        out << ",\"size\":" << data.size();
    else if (!data.empty())
        out << ",\"data\":" << JsonString(data);
    if (kind == WsClose)
        out << ",\"code\":" << closeCode;
    out << "}";
    return out.str();
}

// ---------------------------------------------------------------- service

class FakeConnection;

namespace {

// The value of the query's "id", empty without one.
std::string ProjectOf(const std::string& target)
{
    // Only "id=" right after '?' or an '&' counts. For "/s?x=1&id=42&y=2" the loop stops at the
    // '&' before id and returns "42"; with no '?' the loop never runs.
    const auto query = target.find('?');
    for (auto at = query; at != std::string::npos; at = target.find('&', at + 1))
        if (target.compare(at + 1, 3, "id=") == 0)
            return target.substr(at + 4, target.find('&', at + 1) - (at + 4));
    return std::string();
}

}  // namespace

// Holds what all connections share: one io_context run by one thread, the TLS context, the route
// and script tables, and the event log, upload stream and their mutex.
struct FakeSpeechService::Impl {
    explicit Impl(Options o) : options(std::move(o)), tls(ssl::context::tls_server), acceptor(io), lifetime(io) {}

    // An upload chunk is an 8-byte double offset and a 2-byte length in host byte order, then
    // exactly that many bytes; any other size is logged as a plain binary frame. Example: offset 0
    // length 4 fills bytes 0 to 3 and heldBytes becomes 4; then offset 8 length 4 grows the stream
    // to 12 with a zero-filled gap, leaving heldBytes at 4; then offset 4 length 4 gives heldBytes
    // 8, not 12, because only the chunk itself extends it.
    void Log(FakeEvent event)
    {
        event.at = std::chrono::steady_clock::now();
        if (event.kind == FakeEvent::WsBinary && event.data.size() >= 10) {
            double offset = 0;
            std::uint16_t length = 0;
            std::memcpy(&offset, event.data.data(), 8);
            std::memcpy(&length, event.data.data() + 8, 2);
            if (event.data.size() == 10u + length) {
                event.uploadFrame = true;
                event.uploadOffset = offset;
                event.uploadLength = length;
                std::lock_guard<std::mutex> lock(mutex);
                const std::size_t at = static_cast<std::size_t>(offset);
                if (upload.size() < at + length)
                    upload.resize(at + length);
                upload.replace(at, length, event.data, 10, length);
                // heldBytes grows only when the chunk starts inside the run held from the
                // beginning, so it never covers a gap.
                if (at <= heldBytes)
                    heldBytes = std::max<std::size_t>(heldBytes, at + length);
            }
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Once maxEvents is reached the event is neither stored, written nor notified, but an
            // upload chunk has already been applied above.
            if (events.size() >= options.maxEvents)
                return;
            // Flushed per line so the file holds every stored event even if the process ends
            // abruptly.
            if (logFile.is_open())
                logFile << event.ToJsonLine() << "\n" << std::flush;
            events.push_back(std::move(event));
        }
        changed.notify_all();
    }

    // The first registered prefix that matches wins, so a shorter prefix registered earlier hides
    // longer ones registered later.
    const FakeWsScript* FindScript(const std::string& path) const
    {
        for (const auto& entry : scripts)
            if (StartsWith(path, entry.first))
                return &entry.second;
        return nullptr;
    }

    // Same first-match rule as FindScript, and the method must match exactly.
    const FakeHttpHandler* FindRoute(const std::string& method, const std::string& path) const
    {
        for (const auto& route : routes)
            if (route.method == method && StartsWith(path, route.prefix))
                return &route.handler;
        return nullptr;
    }

    void Accept();

    struct RouteEntry {
        std::string method;
        std::string prefix;
        FakeHttpHandler handler;
    };

    Options options;
    std::vector<RouteEntry> routes;
    std::vector<std::pair<std::string, FakeWsScript>> scripts;
    ssl::context tls;
    net::io_context io;
    tcp::acceptor acceptor;
    net::steady_timer lifetime;
    std::thread thread;
    // Counts every accepted TCP connection, refused ones included, and serves as each connection's
    // number.
    int connections = 0;
    // Everything below on the I/O thread only.
    std::set<std::shared_ptr<FakeConnection>> held;
    // Websockets from a successful accept until their read loop ends; SendText and DropWebSockets
    // walk it. held keeps connections alive that have no pending operation to hold a reference.
    std::set<std::shared_ptr<FakeConnection>> openSockets;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<FakeEvent> events;
    std::string upload;
    // The "id" of the upload that `upload` and `heldBytes` belong to.
    std::string uploadProject;
    // Stream bytes held without a gap from the start.
    std::size_t heldBytes = 0;
    // Opened by Start in append mode when a log path is set, and written only under the mutex.
    std::ofstream logFile;
};

// Lives through shared_ptr: each pending handler holds shared_from_this, and held or openSockets
// keep it otherwise. The path is Start, OnTls, ReadRequest, OnRequest, then either an HTTP reply
// that loops back on keep-alive, or an upgrade to OnAccept and the OnFrame read loop, all on the
// I/O thread.
class FakeConnection : public std::enable_shared_from_this<FakeConnection> {
public:
    FakeConnection(FakeSpeechService::Impl& service, tcp::socket socket, int number)
        : m_service(service), m_stream(std::move(socket), service.tls), m_number(number)
    {
    }

    // Needs the object to be already owned by a shared_ptr, as Accept does, because
    // shared_from_this is taken here.
    void Start()
    {
        m_stream.async_handshake(ssl::stream_base::server,
                                 beast::bind_front_handler(&FakeConnection::OnTls, shared_from_this()));
    }

    const std::string& Path() const { return m_path; }

    // A websocket stream allows one outstanding write, so only the first queued message starts one
    // and OnWritten drains the rest. Callers use it only after the upgrade, when m_ws exists.
    void SendText(const std::string& text)
    {
        m_writes.push_back(text);
        if (m_writes.size() == 1)
            WriteFront();
    }

    // Shuts down and closes the TCP socket under TLS and websocket without close_notify or a close
    // frame; the pending read then fails, and OnFrame's error path takes the connection out of
    // openSockets.
    void Drop()
    {
        beast::error_code ignored;
        beast::get_lowest_layer(Lowest()).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(Lowest()).socket().close(ignored);
    }

private:
    // The upgrade moves m_stream into m_ws, so afterwards the live TLS stream is
    // m_ws->next_layer().
    ssl::stream<beast::tcp_stream>& Lowest() { return m_ws ? m_ws->next_layer() : m_stream; }

    FakeEvent Event(FakeEvent::Kind kind) const
    {
        FakeEvent e;
        e.kind = kind;
        e.connection = m_number;
        return e;
    }

    void OnTls(beast::error_code ec)
    {
        if (ec) {
            FakeEvent e = Event(FakeEvent::TlsError);
            e.data = ec.message();
            m_service.Log(e);
            return;
        }
        FakeEvent e = Event(FakeEvent::TlsOpen);
        // The server name the client sent in its hello, recorded as empty when none was sent.
        const char* sni = SSL_get_servername(m_stream.native_handle(), TLSEXT_NAMETYPE_host_name);
        e.sni = sni ? sni : "";
        m_service.Log(e);
        ReadRequest();
    }

    void ReadRequest()
    {
        // The request member is reused across keep-alive requests, so it is reset; m_buffer keeps
        // any bytes read past the previous request.
        m_request = {};
        http::async_read(m_stream, m_buffer, m_request,
                         beast::bind_front_handler(&FakeConnection::OnRequest, shared_from_this()));
    }

    void OnRequest(beast::error_code ec, std::size_t)
    {
        // A failed read, including the peer closing between keep-alive requests, ends the
        // connection with no event.
        if (ec)
            return;
        FakeEvent e = Event(FakeEvent::Request);
        e.method = std::string(m_request.method_string());
        e.target = std::string(m_request.target());
        e.host = std::string(m_request[http::field::host]);
        e.userAgent = std::string(m_request[http::field::user_agent]);
        e.contentType = std::string(m_request[http::field::content_type]);
        e.data = m_request.body();
        // Only TlsOpen events carry the server name.
        e.sni = "";
        m_service.Log(e);
        // The path without its query is matched against scripts and routes and later against
        // SendText and DropWebSockets prefixes.
        m_path = PathOf(e.target);

        if (websocket::is_upgrade(m_request)) {
            const FakeWsScript* script = m_service.FindScript(m_path);
            // An unmatched upgrade path gets a default script, so any path is accepted as a
            // websocket.
            m_script = script ? *script : FakeWsScript();
            // The request has been logged, but no upgrade response is ever sent; held keeps the
            // connection open until Stop.
            if (m_script.stallHandshake) {
                m_service.held.insert(shared_from_this());
                return;
            }
            m_ws.reset(new websocket::stream<ssl::stream<beast::tcp_stream>>(std::move(m_stream)));
            // The request already read is passed in, so accept does not read another one.
            m_ws->async_accept(m_request, beast::bind_front_handler(&FakeConnection::OnAccept, shared_from_this()));
            return;
        }

        const FakeHttpHandler* handler = m_service.FindRoute(e.method, m_path);
        FakeHttpReply reply;
        if (handler) {
            reply = (*handler)(e);
        } else {
            reply.status = 404;
            reply.body = "{\"Errors\":[{\"Message\":\"no such path\"}]}";
        }
        // Like a stalled handshake: nothing is written and held keeps the socket open.
        if (reply.noAnswer) {
            m_service.held.insert(shared_from_this());
            return;
        }
        // A shared member so the response outlives this call until async_write completes.
        m_response = std::make_shared<http::response<http::string_body>>();
        m_response->version(m_request.version());
        m_response->result(static_cast<unsigned>(reply.status));
        m_response->set(http::field::server, "kalx-fake-service");
        m_response->set(http::field::content_type, reply.contentType);
        // Mirrors the request, so an HTTP/1.1 request without "Connection: close" keeps the
        // connection open for the next one.
        m_response->keep_alive(m_request.keep_alive());
        m_response->body() = reply.body;
        m_response->prepare_payload();
        http::async_write(m_stream, *m_response,
                          beast::bind_front_handler(&FakeConnection::OnResponse, shared_from_this()));
    }

    // On keep-alive the next request is read on the same connection; otherwise a TLS shutdown
    // runs, and its handler holds self until it completes.
    void OnResponse(beast::error_code ec, std::size_t)
    {
        if (ec)
            return;
        if (m_response->keep_alive())
            ReadRequest();
        else
            m_stream.async_shutdown([self = shared_from_this()](beast::error_code) {});
    }

    void OnAccept(beast::error_code ec)
    {
        // A failed upgrade is logged as WsError and the connection ends.
        if (ec) {
            FakeEvent e = Event(FakeEvent::WsError);
            e.data = ec.message();
            m_service.Log(e);
            return;
        }
        // Listed before it is logged, so that a test that saw it open can reach it.
        m_service.openSockets.insert(shared_from_this());
        FakeEvent e = Event(FakeEvent::WsOpen);
        e.target = std::string(m_request.target());
        m_service.Log(e);
        // The greeting reports the scripted buffer size and, as CurrentFileOffset, the bytes held
        // without a gap. Example: reconnecting with the same id after 8 such bytes reports 8; a
        // different id clears the stream and reports 0.
        if (m_script.uploadBufferSize > 0) {
            std::size_t held = 0;
            {
                std::lock_guard<std::mutex> lock(m_service.mutex);
                // One project's stream is held: another project's upload starts from nothing.
                const std::string project = ProjectOf(e.target);
                if (project != m_service.uploadProject) {
                    m_service.uploadProject = project;
                    m_service.upload.clear();
                    m_service.heldBytes = 0;
                }
                held = m_service.heldBytes;
            }
            SendText("{\"BufferSize\": " + std::to_string(m_script.uploadBufferSize) +
                     ", \"CurrentFileOffset\": " + std::to_string(held) + "}");
        }
        // Queued after the greeting and in order, since SendText only appends to the write queue.
        for (const std::string& text : m_script.textsOnOpen)
            SendText(text);
        // With no read pending, pings and close frames are never processed and the connection
        // never leaves openSockets; held keeps it alive until Stop.
        if (m_script.ignorePings)
            m_service.held.insert(shared_from_this());
        else
            ReadFrame();
    }

    void ReadFrame()
    {
        m_ws->async_read(m_buffer, beast::bind_front_handler(&FakeConnection::OnFrame, shared_from_this()));
    }

    void OnFrame(beast::error_code ec, std::size_t)
    {
        if (ec) {
            // closed means the peer's close frame was handled, so its code is available from
            // reason(); every other error becomes WsError. Either way no further read starts.
            if (ec == websocket::error::closed) {
                FakeEvent e = Event(FakeEvent::WsClose);
                e.closeCode = m_ws->reason().code;
                m_service.Log(e);
            } else {
                FakeEvent e = Event(FakeEvent::WsError);
                e.data = ec.message();
                m_service.Log(e);
            }
            m_service.openSockets.erase(shared_from_this());
            return;
        }
        FakeEvent e = Event(m_ws->got_binary() ? FakeEvent::WsBinary : FakeEvent::WsText);
        e.data = beast::buffers_to_string(m_buffer.data());
        // The whole buffer is consumed so the next message starts from empty.
        m_buffer.consume(m_buffer.size());
        m_service.Log(e);
        ReadFrame();
    }

    void WriteFront()
    {
        // Every queued message goes out as a text frame.
        m_ws->text(true);
        m_ws->async_write(net::buffer(m_writes.front()),
                          beast::bind_front_handler(&FakeConnection::OnWritten, shared_from_this()));
    }

    void OnWritten(beast::error_code ec, std::size_t)
    {
        if (ec)
            return;
        // The sent message is removed only after success, and the next one is written then,
        // keeping one write in flight.
        m_writes.pop_front();
        if (!m_writes.empty())
            WriteFront();
    }

    FakeSpeechService::Impl& m_service;
    ssl::stream<beast::tcp_stream> m_stream;
    std::unique_ptr<websocket::stream<ssl::stream<beast::tcp_stream>>> m_ws;
    beast::flat_buffer m_buffer;
    http::request<http::string_body> m_request;
    std::shared_ptr<http::response<http::string_body>> m_response;
    FakeWsScript m_script;
    std::deque<std::string> m_writes;
    std::string m_path;
    int m_number;
};

// Numbers every accepted socket; past maxConnections it logs Refused and lets the socket close
// when the handler ends, without TLS. It re-arms after each accept and stops re-arming on an
// error, such as the acceptor closing.
void FakeSpeechService::Impl::Accept()
{
    acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
        if (ec)
            return;
        ++connections;
        if (connections > options.maxConnections) {
            FakeEvent e;
            e.kind = FakeEvent::Refused;
            e.connection = connections;
            Log(e);
        } else {
            std::make_shared<FakeConnection>(*this, std::move(socket), connections)->Start();
        }
        Accept();
    });
}

FakeSpeechService::FakeSpeechService(Options options) : m_impl(new Impl(std::move(options))) {}

// Stopping first ensures the I/O thread no longer touches Impl when it is destroyed.
FakeSpeechService::~FakeSpeechService() { Stop(); }

// Prefix match on the path without query; registration order decides between overlapping prefixes.
void FakeSpeechService::Route(const std::string& method, const std::string& pathPrefix, FakeHttpHandler handler)
{
    m_impl->routes.push_back(Impl::RouteEntry{method, pathPrefix, std::move(handler)});
}

void FakeSpeechService::WebSocket(const std::string& pathPrefix, FakeWsScript script)
{
    m_impl->scripts.emplace_back(pathPrefix, std::move(script));
}

// The certificate and key are loaded first, and a failure there throws before anything listens.
// Port 0 lets the system pick a free port, which is returned. The lifetime timer stops the
// io_context after options.lifetime, so the thread ends even if Stop is never called.
unsigned short FakeSpeechService::Start()
{
    Impl& s = *m_impl;
    s.tls.use_certificate_chain_file(s.options.certFile);
    s.tls.use_private_key_file(s.options.keyFile, ssl::context::pem);
    if (!s.options.logFile.empty())
        s.logFile.open(s.options.logFile, std::ios::app);
    const tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), 0);
    s.acceptor.open(endpoint.protocol());
    s.acceptor.set_option(net::socket_base::reuse_address(true));
    s.acceptor.bind(endpoint);
    s.acceptor.listen();
    m_port = s.acceptor.local_endpoint().port();
    s.Accept();
    s.lifetime.expires_after(s.options.lifetime);
    s.lifetime.async_wait([&s](beast::error_code ec) {
        // A cancelled wait carries an error and leaves the io_context running.
        if (!ec)
            s.io.stop();
    });
    s.thread = std::thread([&s] { s.io.run(); });
    return m_port;
}

// Does nothing when never started or already stopped. held and openSockets are cleared only after
// the I/O thread has joined, since they are touched there without a lock.
void FakeSpeechService::Stop()
{
    Impl& s = *m_impl;
    if (!s.thread.joinable())
        return;
    s.io.stop();
    s.thread.join();
    s.held.clear();
    s.openSockets.clear();
    beast::error_code ignored;
    s.acceptor.close(ignored);
}

// Posted to the I/O thread because openSockets and the write queues belong to it; this returns
// before anything is sent.
void FakeSpeechService::SendText(const std::string& pathPrefix, const std::string& text)
{
    Impl& s = *m_impl;
    net::post(s.io, [&s, pathPrefix, text] {
        for (const auto& connection : s.openSockets)
            if (StartsWith(connection->Path(), pathPrefix))
                connection->SendText(text);
    });
}

// Posted like SendText; each matching websocket is cut at TCP level without a close frame.
void FakeSpeechService::DropWebSockets(const std::string& pathPrefix)
{
    Impl& s = *m_impl;
    net::post(s.io, [&s, pathPrefix] {
        for (const auto& connection : s.openSockets)
            if (StartsWith(connection->Path(), pathPrefix))
                connection->Drop();
    });
}

// Returns a copy taken under the lock, so the caller may keep it while logging continues.
std::vector<FakeEvent> FakeSpeechService::Events() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->events;
}

std::vector<FakeEvent> FakeSpeechService::Events(FakeEvent::Kind kind) const
{
    std::vector<FakeEvent> out;
    for (const FakeEvent& e : Events())
        if (e.kind == kind)
            out.push_back(e);
    return out;
}

// The predicate runs with the mutex held, so it must not call Events or anything else that locks
// it. It is rechecked after each Log notification; once maxEvents is reached no more notifications
// come.
bool FakeSpeechService::WaitFor(const std::function<bool(const std::vector<FakeEvent>&)>& predicate,
                                std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    return m_impl->changed.wait_for(lock, timeout, [&] { return predicate(m_impl->events); });
}

// Counts all stored events of the kind since Start, including those from before the call.
bool FakeSpeechService::WaitForKind(FakeEvent::Kind kind, std::size_t count, std::chrono::milliseconds timeout) const
{
    return WaitFor(
        [kind, count](const std::vector<FakeEvent>& events) {
            return static_cast<std::size_t>(std::count_if(events.begin(), events.end(), [kind](const FakeEvent& e) {
                       return e.kind == kind;
                   })) >= count;
        },
        timeout);
}

// A copy of the stream for the last project, zero-filled gaps included.
std::string FakeSpeechService::UploadedStream() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->upload;
}

std::size_t FakeSpeechService::HeldBytes() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->heldBytes;
}

// Truncates the stream and caps heldBytes, so the next upload greeting reports at most bytes.
// Example: heldBytes 12 and bytes 5 leave 5 bytes and heldBytes 5, and a chunk at offset 5 then
// extends it again.
void FakeSpeechService::ForgetUploadBeyond(std::size_t bytes)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    if (m_impl->upload.size() > bytes)
        m_impl->upload.resize(bytes);
    m_impl->heldBytes = std::min(m_impl->heldBytes, bytes);
}

}  // namespace kalxtest
