// Messages per second through the device network's server endpoint, both ways,
// with 100 and 500 clients held, beside a bare websocket server on the same
// library carrying the same frames in the same run (the ratio is endpoint /
// bare). Inbound: every client writes alive frames as fast as its link takes
// them. Outbound: one owner thread sends records to the clients in turn,
// keeping a bounded number in flight. All on 127.0.0.1. Each figure is the
// best of three rounds, the two servers taking turns.
// Usage: network_bench [seconds per phase, default 2] [client counts, default 100 500]
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

#include "VTDMessage.h"
#include "VTXNetwork.h"

namespace net = boost::asio;
namespace websocket = boost::beast::websocket;
using boost::system::error_code;
using net::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace Veltrona;

namespace {

std::string AliveFrame()
{
    const std::vector<std::uint8_t> bytes = VTDMessage({2, 10007}, 14, 6, {0, 0, 0, 0}).GetWireBytes();
    return std::string(bytes.begin(), bytes.end());
}

// One websocket peer: reads all the time, writes in a loop while asked to.
struct Peer : std::enable_shared_from_this<Peer> {
    Peer(net::io_context& ioc, std::atomic<long>& received, const std::string& frame)
        : ws(ioc), received(received), frame(frame)
    {
    }
    void Start(std::uint16_t port, std::atomic<int>& ready)
    {
        ws.next_layer().async_connect({net::ip::make_address("127.0.0.1"), port}, [self = shared_from_this(), &ready](const error_code& ec) {
            if (ec)
                return;
            self->ws.async_handshake("127.0.0.1", "/", [self, &ready](const error_code& e) {
                if (e)
                    return;
                ++ready;
                self->Read();
            });
        });
    }
    void Read()
    {
        ws.async_read(buffer, [self = shared_from_this()](const error_code& ec, std::size_t) {
            if (ec)
                return;
            self->buffer.consume(self->buffer.size());
            ++self->received;
            self->Read();
        });
    }
    void Write(const std::atomic<bool>& writing, std::atomic<long>& written)
    {
        if (!writing.load())
            return;
        ws.async_write(net::buffer(frame), [self = shared_from_this(), &writing, &written](const error_code& ec, std::size_t) {
            if (ec)
                return;
            ++written;
            self->Write(writing, written);
        });
    }
    std::uint16_t LocalPort() const
    {
        error_code ec;
        return ws.next_layer().local_endpoint(ec).port();
    }
    websocket::stream<tcp::socket> ws;
    boost::beast::flat_buffer buffer;
    std::atomic<long>& received;
    std::string frame;
};

// The same reading and writing as the endpoint's server, with nothing else.
class BareServer {
public:
    explicit BareServer(std::atomic<long>& received) : m_acceptor(m_ioc), m_received(received)
    {
        const tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), 0);
        m_acceptor.open(endpoint.protocol());
        m_acceptor.bind(endpoint);
        m_acceptor.listen(net::socket_base::max_listen_connections);
        Accept();
        m_thread = std::thread([this]() { m_ioc.run(); });
    }
    ~BareServer()
    {
        net::post(m_ioc, [this]() { m_ioc.stop(); });
        m_thread.join();
    }
    std::uint16_t Port() const { return m_acceptor.local_endpoint().port(); }
    // Any thread, like the endpoint's Send.
    void Send(std::uint16_t peerPort, const std::string& data)
    {
        net::post(m_ioc, [this, peerPort, data]() {
            auto it = m_sessions.find(peerPort);
            if (it == m_sessions.end())
                return;
            Session& s = *it->second;
            s.queue.push_back(data);
            if (s.queue.size() == 1)
                WriteFront(it->second);
        });
    }

private:
    struct Session {
        explicit Session(tcp::socket socket) : ws(std::move(socket)) {}
        websocket::stream<tcp::socket> ws;
        boost::beast::flat_buffer buffer;
        std::deque<std::string> queue;
    };
    void Accept()
    {
        m_acceptor.async_accept(m_ioc, [this](const error_code& ec, tcp::socket socket) {
            if (ec)
                return;
            const std::uint16_t port = socket.remote_endpoint().port();
            auto s = std::make_shared<Session>(std::move(socket));
            m_sessions[port] = s;
            s->ws.async_accept([this, s](const error_code& e) {
                if (!e)
                    Read(s);
            });
            Accept();
        });
    }
    void Read(const std::shared_ptr<Session>& s)
    {
        s->ws.async_read(s->buffer, [this, s](const error_code& ec, std::size_t) {
            if (ec)
                return;
            // The same copy into a text as the endpoint makes.
            std::string text = boost::beast::buffers_to_string(s->buffer.data());
            s->buffer.consume(s->buffer.size());
            ++m_received;
            Read(s);
        });
    }
    void WriteFront(const std::shared_ptr<Session>& s)
    {
        s->ws.async_write(net::buffer(s->queue.front()), [this, s](const error_code& ec, std::size_t) {
            if (ec)
                return;
            s->queue.pop_front();
            if (!s->queue.empty())
                WriteFront(s);
        });
    }

    net::io_context m_ioc;
    tcp::acceptor m_acceptor;
    std::atomic<long>& m_received;
    std::map<std::uint16_t, std::shared_ptr<Session>> m_sessions;
    std::thread m_thread;
};

struct Rates {
    double inbound = 0;
    double outbound = 0;
};

// Runs both phases against a server at `port`; `serverReceived` counts what the server got,
// `send` hands one record for the peer at a local port to the server.
template <class SendFn>
Rates Measure(std::uint16_t port, int clients, double seconds, std::atomic<long>& serverReceived, SendFn send)
{
    const std::string frame = AliveFrame();
    net::io_context ioc;
    std::atomic<long> clientReceived{0};
    std::atomic<int> ready{0};
    std::vector<std::shared_ptr<Peer>> peers;
    for (int i = 0; i < clients; ++i) {
        peers.push_back(std::make_shared<Peer>(ioc, clientReceived, frame));
        peers.back()->Start(port, ready);
    }
    auto guard = net::make_work_guard(ioc);
    std::thread loop([&]() { ioc.run(); });
    const auto connectDeadline = Clock::now() + std::chrono::seconds(30);
    while (ready.load() < clients && Clock::now() < connectDeadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Let the server side report every connection before traffic starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Rates rates;

    std::atomic<bool> writing{true};
    std::atomic<long> written{0};
    const long inboundBefore = serverReceived.load();
    net::post(ioc, [&]() {
        for (auto& p : peers)
            p->Write(writing, written);
    });
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    rates.inbound = (serverReceived.load() - inboundBefore) / seconds;
    writing = false;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    std::vector<std::uint16_t> ports;
    for (auto& p : peers)
        ports.push_back(p->LocalPort());
    const long outboundBefore = clientReceived.load();
    // Below the endpoint's hand-over bound (1000 records), for both servers alike.
    const long inFlightMax = 800;
    long sent = 0;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (sent - (clientReceived.load() - outboundBefore) >= inFlightMax) {
            std::this_thread::yield();
            continue;
        }
        send(ports[static_cast<std::size_t>(sent % clients)], frame);
        ++sent;
    }
    rates.outbound = (clientReceived.load() - outboundBefore) / seconds;

    guard.reset();
    net::post(ioc, [&]() {
        for (auto& p : peers) {
            error_code ignored;
            p->ws.next_layer().close(ignored);
        }
    });
    ioc.stop();
    loop.join();
    return rates;
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    std::vector<int> counts;
    for (int i = 2; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {100, 500};
    // The figures go to the original standard output; the server's
    // per-connection lines would swamp them and go nowhere.
    std::fflush(stdout);
    const int results = dup(1);
    if (results < 0 || !std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr))
        return 1;
    dprintf(results, "%8s %14s %14s %8s %14s %14s %8s\n", "clients", "in endpoint/s", "in bare/s", "ratio",
            "out endpoint/s", "out bare/s", "ratio");
    for (int clients : counts) {
        // Best of three rounds each, taken in turns, so that a busy moment of
        // the machine does not fall on one side only.
        Rates viaEndpoint, bare;
        for (int round = 0; round < 3; ++round) {
            std::atomic<long> endpointReceived{0};
            CVTXNetwork endpoint;
            endpoint.SetEventCallback([&](VTXTCPMessage* r) {
                if (r->type == VTXTCPMessage::Message)
                    ++endpointReceived;
            });
            endpoint.SetPort(0);
            if (endpoint.StartServer() != 0) {
                dprintf(results, "server did not start\n");
                return 1;
            }
            const Rates e = Measure(endpoint.GetPort(), clients, seconds, endpointReceived,
                                    [&](std::uint16_t port, const std::string& data) {
                                        VTXTCPMessage record;
                                        record.targetAddress = "127.0.0.1";
                                        record.targetPort = port;
                                        record.data = data;
                                        endpoint.Send(std::move(record));
                                    });
            endpoint.StopServer();
            viaEndpoint.inbound = std::max(viaEndpoint.inbound, e.inbound);
            viaEndpoint.outbound = std::max(viaEndpoint.outbound, e.outbound);

            std::atomic<long> bareReceived{0};
            BareServer server(bareReceived);
            const Rates b = Measure(server.Port(), clients, seconds, bareReceived,
                                    [&](std::uint16_t port, const std::string& data) { server.Send(port, data); });
            bare.inbound = std::max(bare.inbound, b.inbound);
            bare.outbound = std::max(bare.outbound, b.outbound);
        }
        dprintf(results, "%8d %14.0f %14.0f %8.2f %14.0f %14.0f %8.2f\n", clients, viaEndpoint.inbound, bare.inbound,
                bare.inbound > 0 ? viaEndpoint.inbound / bare.inbound : 0.0, viaEndpoint.outbound, bare.outbound,
                bare.outbound > 0 ? viaEndpoint.outbound / bare.outbound : 0.0);
    }
    return 0;
}
