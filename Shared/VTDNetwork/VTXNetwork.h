#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Veltrona {

// One record between the endpoint and its owner, in both directions.
struct VTXTCPMessage {
    enum Type : std::int32_t {
        Message = 0,
        Error = 3,
        Connected = 4,
        Disconnected = 5,
        ClientStopped = 16,
    };

    std::int32_t type = Message;
    std::int32_t port = 0;
    std::int32_t targetPort = 0;
    std::string data;
    std::string address;
    std::string targetAddress;
};

// Limits of the transport. The defaults are the product's; tests shorten the times.
struct SVTXNetworkLimits {
    std::chrono::milliseconds handshakeTimeout{30000};
    std::chrono::milliseconds idleTimeout{300000};
    // How long a stopping client may still write what is queued before it closes.
    std::chrono::milliseconds stopFlushLimit{500};
    // Largest message read; a longer one ends the link.
    std::size_t readMessageMax = 64 * 1024;
    // Records queued per link; a peer that lets more pile up loses the link.
    std::size_t sendQueueMax = 1000;
};

// Callbacks carry their owner (a bound function object), never a process-wide pointer.
using VTXEventCallback = std::function<void(VTXTCPMessage*)>;
using VTXConnectionHook = std::function<void(std::string*)>;
using VTXAcceptFilter = std::function<int(std::string* address, std::string* other)>;

class IVTXNetworking {
public:
    virtual void SetAddress(const std::string& address) = 0;
    virtual void SetAddressAndRestart(const std::string& address) = 0;
    virtual void SetPort(std::uint16_t port) = 0;
    virtual std::string GetAddress() const = 0;
    virtual std::string GetName() const = 0;
    virtual std::uint16_t GetPort() const = 0;
    virtual int StopServer() = 0;
    virtual int StopClient() = 0;
    virtual int StartServer() = 0;
    virtual void StartClient() = 0;
    virtual std::size_t GetConnectionCount() const = 0;
    virtual void Send(const VTXTCPMessage& message) = 0;
    // The same, taking the record's texts instead of copying them.
    virtual void Send(VTXTCPMessage&& message) { Send(static_cast<const VTXTCPMessage&>(message)); }
    virtual void SetEventCallback(VTXEventCallback callback) = 0;
    virtual void SetConnectionHook(VTXConnectionHook hook) = 0;
    virtual void SetAcceptFilter(VTXAcceptFilter) {}

protected:
    ~IVTXNetworking() = default;
};

class CVTXTCPClient;
class CVTXTCPServer;

// The transport under a network device: a websocket server or a websocket
// client, each on a worker thread with its own event loop. Start, stop and set
// operations come from the owner's thread; Send from any thread.
class CVTXNetwork : public IVTXNetworking {
public:
    CVTXNetwork();
    ~CVTXNetwork();
    CVTXNetwork(const CVTXNetwork&) = delete;
    CVTXNetwork& operator=(const CVTXNetwork&) = delete;

    void SetAddress(const std::string& address) override;
    void SetAddressAndRestart(const std::string& address) override;
    void SetPort(std::uint16_t port) override;
    std::string GetAddress() const override;
    std::string GetName() const override { return std::string(); }
    std::uint16_t GetPort() const override { return m_port; }
    int StopServer() override;
    int StopClient() override;
    int StartServer() override;
    void StartClient() override;
    std::size_t GetConnectionCount() const override;
    void Send(const VTXTCPMessage& message) override;
    void Send(VTXTCPMessage&& message) override;
    void SetEventCallback(VTXEventCallback callback) override;
    void SetConnectionHook(VTXConnectionHook hook) override;
    void SetAcceptFilter(VTXAcceptFilter filter) override;

    void SetNodeAddress(const std::string& address);
    std::string GetNodeAddress() const;
    int DisconnectClient(int port, const std::string& address, int unused);

    // Takes effect at the next start.
    void SetLimits(const SVTXNetworkLimits& limits);
    SVTXNetworkLimits GetLimits() const;

    bool IsServerRunning() const { return m_serverRunning.load(); }
    bool IsClientConnected() const { return m_clientConnected.load(); }

    // Used by the client and the server on their worker thread.
    void Report(VTXTCPMessage& record);
    bool AcceptPeer(const std::string& address);
    void CallConnectionHook();
    void SetClientConnected(bool connected) { m_clientConnected.store(connected); }

private:
    void ClientThread(std::string address, std::uint16_t port, SVTXNetworkLimits limits);
    void ServerThread(std::string address, std::uint16_t port, SVTXNetworkLimits limits);

    mutable std::mutex m_settingsMutex;
    std::string m_address = "127.0.0.1";
    std::string m_nodeAddress;
    std::atomic<std::uint16_t> m_port{32638};
    SVTXNetworkLimits m_limits;

    mutable std::mutex m_callbackMutex;
    VTXEventCallback m_eventCallback;
    VTXConnectionHook m_connectionHook;
    VTXAcceptFilter m_acceptFilter;

    // Server start handshake.
    std::mutex m_readyMutex;
    std::condition_variable m_readyCondition;
    bool m_ready = false;

    // Guards the server and client references: Send never reaches an object
    // that its worker thread is releasing.
    mutable std::mutex m_linkMutex;
    std::thread m_serverThread;
    CVTXTCPServer* m_server = nullptr;
    std::thread m_clientThread;
    std::shared_ptr<CVTXTCPClient> m_client;

    std::atomic<bool> m_serverRunning{false};
    std::atomic<bool> m_clientConnected{false};
};

}  // namespace Veltrona
