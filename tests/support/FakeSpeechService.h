#pragma once

// A stand-in for the speech-to-text service, for tests only: HTTPS and secure
// websockets on 127.0.0.1, answering from what each test scripts and logging
// every request and frame. Bounded in connections, events and lifetime.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kalxtest {

// Test authority and server certificates, made with the openssl program.
struct TestCertificates {
    std::string caFile;                          // the authority's certificate
    std::string serverCert, serverKey;           // localhost and 127.0.0.1, signed by the authority
    std::string otherHostCert, otherHostKey;     // signed by the authority for "otherhost.invalid"
    std::string selfSignedCert, selfSignedKey;   // localhost, signed by itself
};
// Writes them into `folder`; throws std::runtime_error when openssl fails.
TestCertificates MakeTestCertificates(const std::string& folder);

struct FakeEvent {
    enum Kind { TlsOpen, TlsError, Request, WsOpen, WsText, WsBinary, WsClose, WsError, Refused };
    Kind kind = Request;
    int connection = 0;  // TCP connections are numbered from 1
    std::chrono::steady_clock::time_point at;
    std::string sni;
    std::string method, target, host, userAgent, contentType;
    std::string data;  // request body, frame payload or error text
    int closeCode = -1;
    // A binary frame read as an upload message: 8-byte offset (double), 2-byte
    // length, payload; all little-endian.
    bool uploadFrame = false;
    double uploadOffset = 0;
    unsigned uploadLength = 0;

    std::string ToJsonLine() const;
};

struct FakeHttpReply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    bool noAnswer = false;  // the request is read and never answered
};
using FakeHttpHandler = std::function<FakeHttpReply(const FakeEvent& request)>;

struct FakeWsScript {
    bool stallHandshake = false;  // reads the upgrade request and never answers it
    bool ignorePings = false;     // after opening reads nothing, so pings go unanswered
    std::vector<std::string> textsOnOpen;
    // When set, the upload socket opens with a file status: this buffer size
    // and the stream bytes held so far without a gap.
    int uploadBufferSize = 0;
};

class FakeSpeechService {
public:
    struct Options {
        std::string certFile;
        std::string keyFile;
        int maxConnections = 64;
        std::chrono::seconds lifetime{180};
        std::size_t maxEvents = 100000;
        std::string logFile;  // JSON lines, when set
    };

    explicit FakeSpeechService(Options options);
    FakeSpeechService(const FakeSpeechService&) = delete;
    FakeSpeechService& operator=(const FakeSpeechService&) = delete;
    ~FakeSpeechService();

    // Scripting, before Start. Paths are matched as prefixes of the request
    // path (without the query), first added first; unmatched requests get 404.
    void Route(const std::string& method, const std::string& pathPrefix, FakeHttpHandler handler);
    void WebSocket(const std::string& pathPrefix, FakeWsScript script);

    // Listens on 127.0.0.1 at a free port; answers the port.
    unsigned short Start();
    void Stop();
    unsigned short Port() const { return m_port; }

    // To every open websocket whose path begins with the prefix.
    void SendText(const std::string& pathPrefix, const std::string& text);
    // Cuts their TCP connections without a closing handshake.
    void DropWebSockets(const std::string& pathPrefix);

    std::vector<FakeEvent> Events() const;
    std::vector<FakeEvent> Events(FakeEvent::Kind kind) const;
    // Waits until the predicate holds for the events so far; false on time-out.
    bool WaitFor(const std::function<bool(const std::vector<FakeEvent>&)>& predicate,
                 std::chrono::milliseconds timeout) const;
    bool WaitForKind(FakeEvent::Kind kind, std::size_t count, std::chrono::milliseconds timeout) const;
    // The payloads of the upload messages, each placed at its offset: those
    // of the project ("id") whose upload opened last.
    std::string UploadedStream() const;
    // The stream bytes held from the start without a gap.
    std::size_t HeldBytes() const;
    // As if the service had kept only the first bytes of the stream.
    void ForgetUploadBeyond(std::size_t bytes);

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
    unsigned short m_port = 0;
};

}  // namespace kalxtest
