#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

// A websocket node of the device network for tests, written directly on the
// websocket library: listens on 127.0.0.1 with a random port, accepts any
// number of peers, records every frame and follows a simple script.
class FakeDeviceNode {
public:
    struct Frame {
        std::string data;
        bool text = true;
    };
    struct Options {
        // Accept TCP but never answer the upgrade request.
        bool completeHandshake = true;
        // Small socket buffers, so that a peer of a node that stops reading soon has to queue.
        bool smallReceiveBuffer = false;
        // Listen on this port (0: a free one), e.g. a node that comes back where an earlier one was.
        std::uint16_t port = 0;
    };
    using Clock = std::chrono::steady_clock;

    FakeDeviceNode();
    explicit FakeDeviceNode(const Options& options);
    ~FakeDeviceNode();
    FakeDeviceNode(const FakeDeviceNode&) = delete;
    FakeDeviceNode& operator=(const FakeDeviceNode&) = delete;

    std::uint16_t Port() const { return m_port; }

    // Script, to every open session.
    void SendText(const std::string& data);
    void SendBinary(const std::string& data);
    // Frames answered to every frame received (empty: no answer).
    void SetAnswer(std::function<std::vector<std::string>(const std::string&)> answer);
    void CloseAll(std::uint16_t code = 1000);
    // TCP close without a websocket close.
    void DropAll();
    // Sessions read nothing more (and so answer no close frame either).
    void StopReading();

    // Observations.
    std::vector<Frame> Frames() const;
    std::vector<std::string> Targets() const;
    std::vector<std::string> Hosts() const;
    std::size_t Handshakes() const;
    std::size_t TcpAccepts() const;
    // Close codes the node received from its peers.
    std::vector<int> CloseCodesReceived() const;
    // Sessions whose connection has ended.
    std::size_t SessionsEnded() const;

    bool WaitFor(const std::function<bool()>& condition,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) const;

    struct Session;

private:
    friend struct Session;
    void DoAccept();
    void Notify();
    void ForEachSession(const std::function<void(const std::shared_ptr<Session>&)>& f);

    Options m_options;
    boost::asio::io_context m_ioc;
    boost::asio::ip::tcp::acceptor m_acceptor;
    std::uint16_t m_port = 0;
    std::thread m_thread;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Frame> m_frames;
    std::vector<std::string> m_targets;
    std::vector<std::string> m_hosts;
    std::vector<int> m_closeCodes;
    std::size_t m_tcpAccepts = 0;
    std::size_t m_handshakes = 0;
    std::size_t m_sessionsEnded = 0;
    bool m_reading = true;
    std::function<std::vector<std::string>(const std::string&)> m_answer;
    std::vector<std::weak_ptr<Session>> m_sessions;  // event-loop thread only
    // Sessions that wait for nothing (no handshake) live as long as the node.
    std::vector<std::shared_ptr<Session>> m_strongSessions;
};

// A websocket peer for tests of the server, written directly on the library;
// every call waits at most its time-out.
class FakeDeviceClient {
public:
    FakeDeviceClient();
    ~FakeDeviceClient();

    // True when the upgrade succeeded; the response's "Server" field is kept.
    bool Connect(std::uint16_t port, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    std::string ServerHeader() const { return m_serverHeader; }
    std::uint16_t LocalPort() const;
    bool Send(const std::string& text, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    // The next message, or false after the time-out or when the link ended.
    bool Read(std::string& out, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    // Waits for the server's close; the code it sent (-1 when none arrived).
    int WaitForClose(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    void Close();
    // Leaves without a websocket close.
    void Drop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::string m_serverHeader;
    boost::beast::websocket::response_type m_serverHeaderResponse;
    bool m_pendingRead = false;
    bool m_readDone = false;
    boost::system::error_code m_readError;
};
