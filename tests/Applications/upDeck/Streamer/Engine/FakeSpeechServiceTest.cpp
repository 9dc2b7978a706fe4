// The fake speech-to-text service itself, as far as later tests rely on it:
// scripted HTTPS replies with their log, and upload messages put together.

#include <gtest/gtest.h>

#include <cstring>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include "StreamerTestSupport.h"
#include "TempDir.h"
#include "VTXSecureWebSocket.h"

using namespace streamertest;
using kalxtest::FakeEvent;
using kalxtest::FakeHttpReply;
using kalxtest::FakeSpeechService;
using std::chrono::seconds;

namespace {

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace http = boost::beast::http;

// One HTTPS request, verifying the service against the test authority.
http::response<http::string_body> Request(unsigned short port, http::verb method, const std::string& target,
                                          const std::string& body)
{
    // Each call builds its own io_context, TLS context and TCP connection, so every request
    // arrives on a separate connection. The log check in the first test depends on this: it
    // expects one TLS opening per request.
    net::io_context io;
    ssl::context tls(ssl::context::tls_client);
    // Peer verification against the test authority makes the handshake throw if the service's
    // certificate was not issued by that authority.
    tls.load_verify_file(Certificates().caFile);
    tls.set_verify_mode(ssl::verify_peer);
    beast::ssl_stream<beast::tcp_stream> stream(io, tls);
    // The server name is set on the native handle before the handshake, so it goes out in the TLS
    // hello. The fake records it as the sni of its TlsOpen event, which the first test checks.
    SSL_set_tlsext_host_name(stream.native_handle(), "localhost");
    net::ip::tcp::resolver resolver(io);
    beast::get_lowest_layer(stream).connect(resolver.resolve("127.0.0.1", std::to_string(port)));
    stream.handshake(ssl::stream_base::client);
    // The 11 is HTTP/1.1.
    http::request<http::string_body> request(method, target, 11);
    request.set(http::field::host, "localhost:" + std::to_string(port));
    request.set(http::field::content_type, "application/json");
    request.body() = body;
    // Sets the length header from the body, so the service knows where the body ends.
    request.prepare_payload();
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    // Blocks until the whole response is read. The stream is not shut down; it is just destroyed
    // on return.
    http::read(stream, buffer, response);
    return response;
}

TEST(FakeSpeechService, AnswersRoutesAndLogsEveryRequest)
{
    TempDir dir;
    FakeSpeechService::Options options;
    options.certFile = Certificates().serverCert;
    options.keyFile = Certificates().serverKey;
    options.logFile = dir.file("service.jsonl");
    FakeSpeechService fake(options);
    // The handler gets the logged request event and returns the reply. The body is the same in
    // both cases, and only the status changes, to 400. A reply whose status is left unset comes
    // back as 200, as the first request shows.
    fake.Route("POST", "/XAPI/v2/Projects", [](const FakeEvent& request) {
        FakeHttpReply reply;
        reply.body = "{\"Data\":{\"Id\":41,\"AccessToken\":7}}";
        // Any body without a "Name" key gets 400, so the second request's "{}" is refused.
        if (request.data.find("\"Name\"") == std::string::npos)
            reply.status = 400;
        return reply;
    });
    // Routes are registered before Start, which returns the port the service listens on.
    const unsigned short port = fake.Start();

    const auto created = Request(port, http::verb::post, "/XAPI/v2/Projects?Authorization=tok", "{\"Name\": \"S\"}");
    EXPECT_EQ(created.result_int(), 200u);
    EXPECT_EQ(created.body(), "{\"Data\":{\"Id\":41,\"AccessToken\":7}}");
    EXPECT_EQ(Request(port, http::verb::post, "/XAPI/v2/Projects?Authorization=tok", "{}").result_int(), 400u);
    // No route matches a GET on this path, so the service answers 404, yet still logs the request
    // as the third event.
    EXPECT_EQ(Request(port, http::verb::get, "/XAPI/v2/Projects/41/Files/Trsx", "").result_int(), 404u);

    // Events of one kind come back in the order they arrived: 0 and 1 are the POSTs, 2 is the GET.
    const std::vector<FakeEvent> requests = fake.Events(FakeEvent::Request);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/XAPI/v2/Projects?Authorization=tok");
    EXPECT_EQ(requests[0].contentType, "application/json");
    EXPECT_EQ(requests[0].data, "{\"Name\": \"S\"}");
    EXPECT_EQ(requests[2].method, "GET");
    EXPECT_EQ(fake.Events(FakeEvent::TlsOpen)[0].sni, "localhost");
    // The log file is read only after Stop.
    fake.Stop();

    const std::vector<std::string> lines = SplitLines(ReadFile(options.logFile));
    ASSERT_EQ(lines.size(), 6u);  // a TLS opening and a request per connection
    EXPECT_EQ(lines[1],
              "{\"kind\":\"request\",\"connection\":1,\"method\":\"POST\",\"target\":\"/XAPI/v2/Projects?"
              "Authorization=tok\",\"host\":\"localhost:" + std::to_string(port) +
                  "\",\"userAgent\":\"\",\"contentType\":\"application/json\",\"body\":\"{\\\"Name\\\": \\\"S\\\"}\"}");
}

TEST(FakeSpeechService, PutsUploadMessagesTogetherByOffset)
{
    FakeSpeechService::Options options;
    options.certFile = Certificates().serverCert;
    options.keyFile = Certificates().serverKey;
    FakeSpeechService fake(options);
    // The WebSocket script is registered on the path only. The client below adds the query ?id=41
    // to it.
    fake.WebSocket("/apps/opusmixer/ws/v2/Upload", kalxtest::FakeWsScript());
    const unsigned short port = fake.Start();

    Veltrix::wssSocket socket;
    socket.SetTrustedCaFile(Certificates().caFile);
    SocketRecorder recorder;
    socket.SetStateCallback([&recorder](std::uint16_t s) { recorder.State(s); });
    socket.Start("localhost", std::to_string(port), "/apps/opusmixer/ws/v2/Upload?id=41");
    // Waits up to 10 s for the state callback to report 2 before any frame is sent.
    ASSERT_TRUE(recorder.WaitForState(2, seconds(10)));
    // Builds an upload message: 8 bytes of the offset as a host-order double, 2 bytes of payload
    // length as a host-order uint16, then the payload. For example, message(10, "-second") is 17
    // bytes with a length field of 7.
    auto message = [](double offset, const std::string& payload) {
        std::string m(10, '\0');
        const std::uint16_t length = static_cast<std::uint16_t>(payload.size());
        std::memcpy(&m[0], &offset, 8);
        std::memcpy(&m[8], &length, 2);
        return m + payload;
    };
    // Sent again from an earlier offset, as after a reconnection.
    for (const std::string& m : {message(0, "OggS-first"), message(10, "-second"), message(4, "-FIRST-SECOND-third")})
        socket.SendBinary(m.data(), m.size());
    // Five bytes are shorter than the 10-byte header. The fake logs this as a binary frame but
    // does not treat it as an upload frame (frames[3]).
    socket.SendBinary("short", 5);
    // Waits for all four binary frames, up to 10 s, before Stop closes the socket.
    ASSERT_TRUE(fake.WaitForKind(FakeEvent::WsBinary, 4, seconds(10)));
    socket.Stop();

    // Traced: "OggS-first" fills bytes 0–9, and "-second" at offset 10 appends to give
    // "OggS-first-second". The 19 bytes at offset 4 then overwrite from byte 4 onward, leaving
    // "OggS" plus "-FIRST-SECOND-third", 23 bytes in all.
    EXPECT_EQ(fake.UploadedStream(), "OggS-FIRST-SECOND-third");
    const std::vector<FakeEvent> frames = fake.Events(FakeEvent::WsBinary);
    EXPECT_TRUE(frames[2].uploadFrame);
    EXPECT_EQ(frames[2].uploadOffset, 4.0);
    EXPECT_EQ(frames[2].uploadLength, 19u);
    EXPECT_FALSE(frames[3].uploadFrame);
    // A frame that is not an upload frame logs only kind, connection and size.
    EXPECT_EQ(frames[3].ToJsonLine(), "{\"kind\":\"ws_binary\",\"connection\":1,\"size\":5}");
}

}  // namespace
