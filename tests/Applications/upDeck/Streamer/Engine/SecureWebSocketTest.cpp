// The secure websocket client against the fake speech-to-text service on
// loopback: the handshake as the service sees it, frames both ways, closing,
// certificate checks and time limits.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>

#include "StreamerTestSupport.h"
#include "VTXSecureWebSocket.h"

using namespace Veltrix;
using namespace streamertest;
using kalxtest::FakeEvent;
using kalxtest::FakeSpeechService;
using kalxtest::FakeWsScript;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

// The server must receive the raw token in the Authorization parameter (the request check compares
// against kTarget), while the diagnostics file must show only the masked form below.
const char kTarget[] =
    "/ws/v2/LiveUpdate?Authorization=T0k3nV4lue&projectid=7&subsystemFilter=TranscriptionStreaming;Upload;";
const char kMaskedTarget[] =
    "/ws/v2/LiveUpdate?Authorization=********&projectid=7&subsystemFilter=TranscriptionStreaming;Upload;";

// Every service in these tests uses this certificate and key pair; the CertificatesAreChecked
// cases swap in other pairs to provoke refusals.
FakeSpeechService::Options ServiceWith(const std::string& cert, const std::string& key)
{
    FakeSpeechService::Options o;
    o.certFile = cert;
    o.keyFile = key;
    return o;
}

// The server certificate is signed by the authority in Certificates().caFile, so a socket opens
// only once SetTrustedCaFile points at that file.
FakeSpeechService::Options TrustedService()
{
    return ServiceWith(Certificates().serverCert, Certificates().serverKey);
}

// The lambdas capture the recorder by reference, so it must outlive the socket; the tests declare
// it before the socket (or in a vector declared earlier) for that reason. Only the operation and
// message of an error are kept.
void Wire(wssSocket& socket, SocketRecorder& recorder)
{
    socket.SetStateCallback([&recorder](std::uint16_t s) { recorder.State(s); });
    socket.SetTextCallback([&recorder](const std::string& t) { recorder.Text(t); });
    socket.SetErrorCallback([&recorder](int, const std::string&, const std::string& op, const std::string& message) {
        recorder.Failure(op, message);
    });
}

std::string Port(unsigned short port) { return std::to_string(port); }

// A listening socket on 127.0.0.1 that nobody accepts from.
class Listener {
public:
    // With `full`, its queue is filled first, so connects to it hang
    // unanswered as with an address that drops every packet.
    explicit Listener(bool full)
    {
        // Return values go unchecked; a failure would show up later as a port of 0.
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port is left at zero so bind picks a free one, which getsockname reads back below.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_fd, full ? 0 : 16);
        socklen_t length = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &length);
        m_port = ntohs(a.sin_port);
        // Three non-blocking connects are made only when full is set, and their descriptors are
        // kept open for the Listener's lifetime.
        for (int i = 0; full && i < 3; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            ::fcntl(fd, F_SETFL, O_NONBLOCK);
            ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            m_fillers.push_back(fd);
        }
        // This gives the filler connects time to settle, so a count of pending connects taken
        // right after construction stays steady.
        std::this_thread::sleep_for(milliseconds(100));
    }
    // Fillers are closed before the listening socket.
    ~Listener()
    {
        for (int fd : m_fillers)
            ::close(fd);
        ::close(m_fd);
    }
    unsigned short port() const { return m_port; }

private:
    int m_fd = -1;
    unsigned short m_port = 0;
    // This owns the filler descriptors, which the destructor closes.
    std::vector<int> m_fillers;
};

// How many connects to this loopback port wait for their answer (SYN sent).
int PendingConnects(unsigned short port)
{
    int pending = 0;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    char remote[16];
    // The kernel table prints the remote end as hex address:port; for example, port 8443 becomes
    // the suffix ":20FB".
    std::snprintf(remote, sizeof remote, "0100007F:%04X", port);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, rem, state;
        // The header line's third column is a title rather than an address, so it never matches.
        // State "02" is the SYN-sent state.
        if (fields >> slot >> local >> rem >> state && rem == remote && state == "02")
            ++pending;
    }
    return pending;
}

// Only data frames are kept, in the order the service saw them; upgrade, open and close events are
// dropped.
std::vector<FakeEvent> Frames(const FakeSpeechService& fake)
{
    std::vector<FakeEvent> out;
    for (const FakeEvent& e : fake.Events())
        if (e.kind == FakeEvent::WsBinary || e.kind == FakeEvent::WsText)
            out.push_back(e);
    return out;
}

TEST(SecureWebSocket, TalksToTheServiceAndClosesNormally)
{
    FakeWsScript script;
    // The second text is non-ASCII, so it checks that UTF-8 passes through unchanged.
    script.textsOnOpen = {"{\"Type\":\"Started\",\"Subsystem\":\"Upload\"}", "druhá zpráva"};
    FakeSpeechService fake(TrustedService());
    fake.WebSocket("/ws/v2/LiveUpdate", script);
    const unsigned short port = fake.Start();
    // The file is removed so the exact-content check at the end sees only this test's lines.
    std::filesystem::remove(DiagnosticsFile());

    SocketRecorder recorder;
    {
        // The socket lives in an inner block so it is destroyed before the close and recorder
        // checks run.
        wssSocket socket;
        socket.SetTrustedCaFile(Certificates().caFile);
        Wire(socket, recorder);
        socket.Start("localhost", Port(port), kTarget);
        ASSERT_TRUE(recorder.WaitForTexts(2, seconds(10)));
        // After both texts arrive, state 2 means open; state 1 comes after Start and state 0 after
        // closing.
        EXPECT_EQ(socket.GetState(), 2);
        EXPECT_EQ(recorder.Texts(), script.textsOnOpen);

        socket.SendBinary("one", 3);
        socket.SendBinary("two", 3);
        socket.SendText("{\"BufferSize\": 7168}");
        // At 70000 bytes, this frame is larger than 65535, so it needs the websocket protocol's
        // 64-bit length field.
        const std::string large(70000, 'x');
        socket.SendBinary(large.data(), large.size());
        // The test waits for all four frames before Stop, so the close cannot overtake a send
        // still in flight.
        ASSERT_TRUE(fake.WaitFor([](const std::vector<FakeEvent>& events) {
            return std::count_if(events.begin(), events.end(), [](const FakeEvent& e) {
                       return e.kind == FakeEvent::WsBinary || e.kind == FakeEvent::WsText;
                   }) >= 4;
        }, seconds(10)));
        // Stop reports state 0 as soon as it returns.
        socket.Stop();
        EXPECT_EQ(socket.GetState(), 0);
    }
    ASSERT_TRUE(fake.WaitForKind(FakeEvent::WsClose, 1, seconds(5)));

    const std::vector<FakeEvent> tls = fake.Events(FakeEvent::TlsOpen);
    ASSERT_EQ(tls.size(), 1u);
    // The TLS server name comes from the host given to Start.
    EXPECT_EQ(tls[0].sni, "localhost");
    const std::vector<FakeEvent> requests = fake.Events(FakeEvent::Request);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, kTarget);
    // The Host header carries the port as well.
    EXPECT_EQ(requests[0].host, "localhost:" + Port(port));
    EXPECT_EQ(requests[0].userAgent, "Boost.Beast/306 websocket-client-Notavi");

    const std::vector<FakeEvent> frames = Frames(fake);
    ASSERT_EQ(frames.size(), 4u);
    // Frames must arrive in send order, with the text and binary kinds kept apart.
    const std::pair<FakeEvent::Kind, std::string> expected[] = {{FakeEvent::WsBinary, "one"},
                                                                {FakeEvent::WsBinary, "two"},
                                                                {FakeEvent::WsText, "{\"BufferSize\": 7168}"},
                                                                {FakeEvent::WsBinary, std::string(70000, 'x')}};
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].kind, expected[i].first) << i;
        EXPECT_EQ(frames[i].data, expected[i].second) << i;
    }
    // Code 1000 is the websocket normal closure.
    EXPECT_EQ(fake.Events(FakeEvent::WsClose)[0].closeCode, 1000);

    // Closed is reported by the close and again when the thread ends.
    EXPECT_EQ(recorder.States(), (std::vector<std::uint16_t>{1, 2, 0, 0}));
    // There are exactly three lines, in this order, and each shows the masked target.
    EXPECT_EQ(ReadFile(DiagnosticsFile()), std::string("wss Stop called for ") + kMaskedTarget + "\n" +
                                               "wss async_close for " + kMaskedTarget + "\n" + "wss on_close for " +
                                               kMaskedTarget + " with code: 0\n");
}

TEST(SecureWebSocket, CertificatesAreChecked)
{
    struct Case {
        const char* name;
        std::string cert, key;
        bool trustTestAuthority;
        // This is a regular expression matched against the error message; for example,
        // "self.signed" accepts both a hyphen and a space.
        const char* refusal;  // empty when the socket must open
    };
    const kalxtest::TestCertificates& c = Certificates();
    const Case cases[] = {
        {"signed by the configured authority", c.serverCert, c.serverKey, true, ""},
        {"authority not configured", c.serverCert, c.serverKey, false, "unable to get local issuer certificate"},
        {"self-signed", c.selfSignedCert, c.selfSignedKey, true, "self.signed certificate"},
        {"for another host", c.otherHostCert, c.otherHostKey, true, "does not name localhost"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FakeSpeechService fake(ServiceWith(k.cert, k.key));
        const unsigned short port = fake.Start();
        SocketRecorder recorder;
        wssSocket socket;
        if (k.trustTestAuthority)
            socket.SetTrustedCaFile(c.caFile);
        Wire(socket, recorder);
        socket.Start("localhost", Port(port), kTarget);
        // An empty refusal means the socket has to reach state 2.
        if (!*k.refusal) {
            EXPECT_TRUE(recorder.WaitForState(2, seconds(10)));
            socket.Stop();
            continue;
        }
        ASSERT_TRUE(recorder.WaitForError(seconds(10)));
        socket.Stop();
        const std::vector<SocketRecorder::Error> errors = recorder.Errors();
        // Each refusal happens at the TLS handshake, before any HTTP is sent.
        EXPECT_EQ(errors[0].operation, "ssl_handshake");
        EXPECT_TRUE(std::regex_search(errors[0].message, std::regex(k.refusal))) << errors[0].message;
        // The last-error accessors hold the same failure that the callback reported.
        EXPECT_EQ(socket.LastErrorText(), errors[0].message);
        EXPECT_NE(socket.LastErrorCode(), 0);
        // The socket falls back to 0 without ever reporting 2.
        EXPECT_EQ(recorder.States(), (std::vector<std::uint16_t>{1, 0}));
        // Nothing of the request, the token among it, reached the server.
        EXPECT_TRUE(fake.Events(FakeEvent::Request).empty());
    }
}

TEST(SecureWebSocket, SendsBeforeOpeningAreDroppedAndStopCutsAHandshakeShort)
{
    FakeWsScript stall;
    // The service records the upgrade request but gives no answer, which keeps the socket at state
    // 1.
    stall.stallHandshake = true;
    FakeSpeechService fake(TrustedService());
    fake.WebSocket("/ws", stall);
    const unsigned short port = fake.Start();

    SocketRecorder recorder;
    wssSocket socket;
    socket.SetTrustedCaFile(Certificates().caFile);
    Wire(socket, recorder);
    socket.Start("localhost", Port(port), kTarget);
    // The test waits until the request has reached the service, so the sends below fall in the
    // middle of the handshake.
    ASSERT_TRUE(fake.WaitForKind(FakeEvent::Request, 1, seconds(10)));
    EXPECT_EQ(socket.GetState(), 1);
    // These are sent at state 1; the frame check at the end shows they never reach the service.
    socket.SendBinary("early", 5);
    socket.SendText("early");

    const Clock::time_point before = Clock::now();
    socket.Stop();
    // Waiting out the stalled handshake would take about 10 s.
    EXPECT_LT(Clock::now() - before, milliseconds(5000));
    // The states show no open, only Start and then closed.
    EXPECT_EQ(recorder.States(), (std::vector<std::uint16_t>{1, 0}));
    EXPECT_TRUE(fake.Events(FakeEvent::WsOpen).empty());
    EXPECT_TRUE(Frames(fake).empty());
}

TEST(SecureWebSocket, StopCutsAConnectThatNobodyAnswers)
{
    Listener blackHole(true);
    SocketRecorder recorder;
    wssSocket socket;
    // No CA file is set here, so Start loads the system's certificates first, which the wait below
    // allows time for.
    Wire(socket, recorder);
    // Filler connects already count as pending, so only a rise above this baseline shows the
    // socket's own connect.
    const int fillers = PendingConnects(blackHole.port());
    socket.Start("127.0.0.1", Port(blackHole.port()), "/ws/v2/LiveUpdate");
    // Past loading the system's certificates and resolving, well inside the connect's 10 s.
    const Clock::time_point started = Clock::now();
    // The loop polls every 20 ms for up to 8 s.
    while (PendingConnects(blackHole.port()) <= fillers && Clock::now() - started < seconds(8))
        std::this_thread::sleep_for(milliseconds(20));
    ASSERT_GT(PendingConnects(blackHole.port()), fillers);
    std::this_thread::sleep_for(milliseconds(100));
    // The connect is still in progress, so the socket has not failed yet.
    EXPECT_EQ(socket.GetState(), 1);
    const Clock::time_point before = Clock::now();
    socket.Stop();
    // Waiting out the connect would take 8 s more; a loaded machine may take a few to cut it.
    EXPECT_LT(Clock::now() - before, milliseconds(6000));
    EXPECT_EQ(socket.GetState(), 0);
    // Cutting the connect short is reported as a connect error.
    ASSERT_FALSE(recorder.Errors().empty());
    EXPECT_EQ(recorder.Errors()[0].operation, "connect");
}

TEST(SecureWebSocket, StartingAgainClosesTheOpenSessionFirst)
{
    FakeSpeechService fake(TrustedService());
    fake.WebSocket("/ws", FakeWsScript());
    const unsigned short port = fake.Start();
    SocketRecorder recorder;
    wssSocket socket;
    socket.SetTrustedCaFile(Certificates().caFile);
    Wire(socket, recorder);
    socket.Start("localhost", Port(port), "/ws/v2/Upload?id=1");
    ASSERT_TRUE(recorder.WaitForState(2, seconds(10)));
    // Start is called again while the first session is open.
    socket.Start("localhost", Port(port), "/ws/v2/Upload?id=2");
    ASSERT_TRUE(fake.WaitForKind(FakeEvent::WsOpen, 2, seconds(10)));
    // The loop polls for up to 5 s until the second session is open.
    for (int i = 0; i < 500 && socket.GetState() != 2; ++i)
        std::this_thread::sleep_for(milliseconds(10));
    socket.Stop();
    // The stand-in tells the second close once its own thread has read it.
    ASSERT_TRUE(fake.WaitForKind(FakeEvent::WsClose, 2, seconds(10)));

    // The old connection's normal close comes before the new upgrade request.
    std::vector<std::string> order;
    // The order is taken from the service's own event log; the connection numbers tell the two
    // sessions apart.
    for (const FakeEvent& e : fake.Events()) {
        if (e.kind == FakeEvent::WsClose)
            order.push_back("close " + std::to_string(e.connection) + " " + std::to_string(e.closeCode));
        if (e.kind == FakeEvent::Request)
            order.push_back("request " + std::to_string(e.connection) + " " + e.target);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"request 1 /ws/v2/Upload?id=1", "close 1 1000",
                                               "request 2 /ws/v2/Upload?id=2", "close 2 1000"}));
    // The first session's full close sequence (0 from the close, 0 from the thread end) comes
    // before the second Start reports 1.
    EXPECT_EQ(recorder.States(), (std::vector<std::uint16_t>{1, 2, 0, 0, 1, 2, 0, 0}));
}

TEST(SecureWebSocket, LostConnectionStaysTheLastErrorUntilTheNextOpen)
{
    FakeSpeechService fake(TrustedService());
    fake.WebSocket("/ws", FakeWsScript());
    const unsigned short port = fake.Start();
    SocketRecorder recorder;
    wssSocket socket;
    socket.SetTrustedCaFile(Certificates().caFile);
    Wire(socket, recorder);
    socket.Start("localhost", Port(port), "/ws/v2/Upload?id=1");
    ASSERT_TRUE(recorder.WaitForState(2, seconds(10)));
    ASSERT_TRUE(fake.WaitForKind(FakeEvent::WsOpen, 1, seconds(10)));
    EXPECT_EQ(socket.LastErrorCode(), 0);
    // The service drops the connection without a close frame, so the client's pending read fails.
    fake.DropWebSockets("/ws");
    ASSERT_TRUE(recorder.WaitForError(seconds(10)));
    EXPECT_EQ(recorder.Errors()[0].operation, "read");
    EXPECT_NE(socket.LastErrorCode(), 0);
    EXPECT_FALSE(socket.LastErrorText().empty());
    // Sends after the loss are dropped.
    for (int i = 0; i < 50 && socket.GetState() != 0; ++i)
        std::this_thread::sleep_for(milliseconds(20));
    EXPECT_EQ(socket.GetState(), 0);
    socket.SendBinary("late", 4);

    // The same target is opened again after the loss.
    socket.Start("localhost", Port(port), "/ws/v2/Upload?id=1");
    ASSERT_TRUE(fake.WaitForKind(FakeEvent::WsOpen, 2, seconds(10)));
    for (int i = 0; i < 50 && socket.GetState() != 2; ++i)
        std::this_thread::sleep_for(milliseconds(20));
    // A new open clears both the code and the text of the previous error.
    EXPECT_EQ(socket.LastErrorCode(), 0);
    EXPECT_EQ(socket.LastErrorText(), "");
    socket.Stop();
    // No frames reached the service, neither the late send nor any other.
    EXPECT_TRUE(Frames(fake).empty());
}

TEST(SecureWebSocket, StopFromTheSocketsOwnThreadIsRefused)
{
    FakeSpeechService fake(TrustedService());
    fake.WebSocket("/ws", FakeWsScript());
    const unsigned short port = fake.Start();
    wssSocket socket;
    socket.SetTrustedCaFile(Certificates().caFile);
    std::promise<std::error_code> refused;
    // This callback runs on the socket's own thread, so calling Stop here would mean that thread
    // waiting for itself.
    socket.SetStateCallback([&](std::uint16_t state) {
        if (state != 2)
            return;
        try {
            socket.Stop();
            // If no exception is thrown, an empty code is set, so the check fails on its value
            // rather than timing out.
            refused.set_value(std::error_code());
        } catch (const std::system_error& e) {
            refused.set_value(e.code());
        }
    });
    socket.Start("localhost", Port(port), "/ws/v2/Upload");
    std::future<std::error_code> result = refused.get_future();
    ASSERT_EQ(result.wait_for(seconds(10)), std::future_status::ready);
    // The refusal comes as std::system_error carrying resource_deadlock_would_occur.
    EXPECT_EQ(result.get(), std::errc::resource_deadlock_would_occur);
    EXPECT_EQ(socket.GetState(), 2);
    // Stop from the test thread still works afterwards.
    socket.Stop();
}

// Each case runs on its own socket at the same time, as the limits are 10 s each.
TEST(SecureWebSocket, PeersThatStopAnsweringFailAfterTheTimeLimits)
{
    FakeWsScript stall, deaf;
    stall.stallHandshake = true;
    // The service completes the opening but never answers pings, so the read fails about 10 s
    // after state 2.
    deaf.ignorePings = true;
    FakeSpeechService fake(TrustedService());
    fake.WebSocket("/stall", stall);
    fake.WebSocket("/deaf", deaf);
    const unsigned short port = fake.Start();
    Listener blackHole(true);
    // Without filling, the kernel completes the TCP connect, but nobody ever answers the TLS
    // hello.
    Listener silentTls(false);

    struct Case {
        const char* name;
        std::string host;
        unsigned short port;
        std::string target;
        const char* operation;
        bool fromOpen;  // the limit counts from the opening, not from Start
    };
    const Case cases[] = {
        {"websocket handshake never answered", "localhost", port, "/stall", "handshake", false},
        {"pings never answered", "localhost", port, "/deaf", "read", true},
        {"connect never answered", "127.0.0.1", blackHole.port(), "/x", "connect", false},
        {"TLS never answered", "127.0.0.1", silentTls.port(), "/x", "ssl_handshake", false},
    };
    const std::size_t n = sizeof cases / sizeof cases[0];
    // SocketRecorder holds a mutex and cannot move, so unique_ptr keeps each one at a fixed
    // address for the captured references. Because the recorders are declared before the sockets,
    // they are destroyed after them.
    std::vector<std::unique_ptr<SocketRecorder>> recorders;
    std::vector<std::unique_ptr<wssSocket>> sockets;
    std::vector<Clock::time_point> started;
    for (const Case& c : cases) {
        recorders.emplace_back(new SocketRecorder);
        sockets.emplace_back(new wssSocket);
        sockets.back()->SetTrustedCaFile(Certificates().caFile);
        Wire(*sockets.back(), *recorders.back());
        // Each case's clock starts just before its own Start, since the sockets run side by side.
        started.push_back(Clock::now());
        sockets.back()->Start(c.host, Port(c.port), c.target);
    }
    for (std::size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(cases[i].name);
        // 20 s leaves room beyond the 10 s limit.
        ASSERT_TRUE(recorders[i]->WaitForError(seconds(20)));
        const SocketRecorder::Error error = recorders[i]->Errors()[0];
        EXPECT_EQ(error.operation, cases[i].operation) << error.message;
        Clock::time_point from = started[i];
        if (cases[i].fromOpen) {
            const std::vector<std::uint16_t> states = recorders[i]->States();
            ASSERT_GE(states.size(), 2u);
            ASSERT_EQ(states[1], 2);
            // For the ping case, the limit counts from the state-2 report, the second state
            // recorded.
            from = recorders[i]->StateTimes()[1];
        }
        const double elapsed = std::chrono::duration<double>(error.at - from).count();
        // The window is 9.5 to 14 s around the 10 s limit; a failure before 9.5 s would mean the
        // wrong limit cut it.
        EXPECT_GT(elapsed, 9.5);
        EXPECT_LT(elapsed, 14.0);  // room for a loaded machine
        sockets[i]->Stop();
        // After Stop, the last state reported is closed.
        EXPECT_EQ(recorders[i]->States().back(), 0);
    }
}

}  // namespace
