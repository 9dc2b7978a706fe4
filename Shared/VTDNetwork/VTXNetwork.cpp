/*
 * Runs the transport's server or client, each on its own worker thread with a private io_context,
 * and hands their events to the owner through callbacks copied under a mutex. Start and stop
 * methods take the worker thread out under m_linkMutex and join it outside that lock, detaching
 * instead when the caller is that same worker. m_linkMutex also guards m_server and m_client, and
 * each worker clears its reference under it before draining abandoned operations. StartServer
 * blocks on a ready flag until its worker reports that the server started or failed.
 */
#include "VTXNetwork.h"

#include <exception>

#include <boost/asio/io_context.hpp>

#include "VTXNetworkErrors.h"
#include "VTXTCPClient.h"
#include "VTXTCPServer.h"

namespace Veltrona {

namespace net = boost::asio;

namespace {
// A worker thread that stops or restarts its own endpoint from the event
// callback cannot wait for itself.
void JoinOrDetach(std::thread& thread)
{
    // A thread that was moved out or never started is not joinable, so there is nothing to wait
    // for.
    if (!thread.joinable())
        return;
    // Joining the current thread throws resource_deadlock_would_occur, so a worker that stops
    // itself from its event callback is detached and runs on to its end.
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else
        thread.join();
}
}  // namespace

CVTXNetwork::CVTXNetwork() = default;

CVTXNetwork::~CVTXNetwork()
{
    // Each stop waits for its worker unless it is called from that worker.
    StopServer();
    StopClient();
}

void CVTXNetwork::SetAddress(const std::string& address)
{
    {
        std::lock_guard<std::mutex> lock(m_settingsMutex);
        // The restart is skipped only when the address is unchanged and the client is connected;
        // the same address with a dropped link still reconnects.
        if (address == m_address && m_clientConnected.load())
            return;
        m_address = address;
    }
    // The restart runs outside m_settingsMutex because StartClient reads the address and limits
    // through that same non-recursive lock.
    StopClient();
    StartClient();
}

// Unlike SetAddress, this always restarts the client.
void CVTXNetwork::SetAddressAndRestart(const std::string& address)
{
    {
        std::lock_guard<std::mutex> lock(m_settingsMutex);
        m_address = address;
    }
    StopClient();
    StartClient();
}

void CVTXNetwork::SetPort(std::uint16_t port)
{
    // A new port restarts whichever role is active, the server first; with neither active it only
    // takes effect at the next start.
    if (port == m_port.load())
        return;
    m_port.store(port);
    if (m_serverRunning.load()) {
        StopServer();
        StartServer();
    } else if (m_clientConnected.load()) {
        StopClient();
        StartClient();
    }
}

std::string CVTXNetwork::GetAddress() const
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    return m_address;
}

void CVTXNetwork::SetNodeAddress(const std::string& address)
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    m_nodeAddress = address;
}

std::string CVTXNetwork::GetNodeAddress() const
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    return m_nodeAddress;
}

void CVTXNetwork::SetLimits(const SVTXNetworkLimits& limits)
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    m_limits = limits;
}

SVTXNetworkLimits CVTXNetwork::GetLimits() const
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    return m_limits;
}

void CVTXNetwork::SetEventCallback(VTXEventCallback callback)
{
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    m_eventCallback = std::move(callback);
}

void CVTXNetwork::SetConnectionHook(VTXConnectionHook hook)
{
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    m_connectionHook = std::move(hook);
}

void CVTXNetwork::SetAcceptFilter(VTXAcceptFilter filter)
{
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    m_acceptFilter = std::move(filter);
}

void CVTXNetwork::Report(VTXTCPMessage& record)
{
    VTXEventCallback callback;
    {
        std::lock_guard<std::mutex> lock(m_callbackMutex);
        // The callback is copied under the lock and called outside it, so it may replace callbacks
        // or call start and stop without deadlocking.
        callback = m_eventCallback;
    }
    if (callback)
        callback(&record);
}

bool CVTXNetwork::AcceptPeer(const std::string& address)
{
    VTXAcceptFilter filter;
    {
        std::lock_guard<std::mutex> lock(m_callbackMutex);
        filter = m_acceptFilter;
    }
    if (!filter)
        return true;
    std::string peer = address;
    std::string other;
    // A result of 1 or more accepts the peer; 0 or below refuses it; with no filter every peer is
    // accepted.
    return filter(&peer, &other) >= 1;
}

void CVTXNetwork::CallConnectionHook()
{
    VTXConnectionHook hook;
    {
        std::lock_guard<std::mutex> lock(m_callbackMutex);
        hook = m_connectionHook;
    }
    if (hook) {
        std::string empty;
        hook(&empty);
    }
}

// Copies the record, then takes the move overload.
void CVTXNetwork::Send(const VTXTCPMessage& message) { Send(VTXTCPMessage(message)); }

void CVTXNetwork::Send(VTXTCPMessage&& message)
{
    std::lock_guard<std::mutex> lock(m_linkMutex);
    // The server is preferred; with neither role active the record is dropped without notice.
    if (m_server && m_serverRunning.load())
        m_server->Send(std::move(message));
    else if (m_client && m_clientConnected.load())
        m_client->Send(std::move(message));
}

std::size_t CVTXNetwork::GetConnectionCount() const
{
    std::lock_guard<std::mutex> lock(m_linkMutex);
    // In the client role this counts 0.
    return m_server ? m_server->ConnectionCount() : 0;
}

int CVTXNetwork::DisconnectClient(int port, const std::string& address, int)
{
    std::lock_guard<std::mutex> lock(m_linkMutex);
    if (m_server)
        m_server->DisconnectClient(address, port);
    // Always returns 0, whether or not a server exists.
    return 0;
}

// ---- Client ----

void CVTXNetwork::StartClient()
{
    std::thread finished;
    {
        std::lock_guard<std::mutex> lock(m_linkMutex);
        if (m_client)
            return;
        // The previous worker takes m_linkMutex at its end, so it is joined with the lock released
        // to avoid a deadlock.
        finished = std::move(m_clientThread);
    }
    // A thread that has released its client is at its end.
    JoinOrDetach(finished);
    std::lock_guard<std::mutex> lock(m_linkMutex);
    // Checked again because another caller may have started a client between the two locks.
    if (m_client || m_clientThread.joinable())
        return;
    // The io_context is owned jointly with the worker lambda, so it lives as long as the thread
    // that runs it.
    auto ioc = std::make_shared<net::io_context>(1);
    m_client = std::make_shared<CVTXTCPClient>(*this, *ioc, GetLimits());
    // Address and port are captured now, so later setters affect only the next start.
    m_clientThread = std::thread([this, ioc, client = m_client, address = GetAddress(), port = m_port.load()]() mutable {
        try {
            client->Connect(address, std::to_string(port));
            ioc->run();
        } catch (const std::exception& e) {
            WriteErrorLine(e.what());
        } catch (...) {
        }
        {
            // From here on no Send reaches this client, so the drain below has an end.
            std::lock_guard<std::mutex> guard(m_linkMutex);
            // The worker clears only the client it created, never a newer one.
            if (m_client == client)
                m_client.reset();
            m_clientConnected.store(false);
        }
        try {
            // Let every abandoned operation end here, so that nothing outlives the loop.
            client->Abandon();
            // run has returned and left the context stopped; restart lets the second run finish
            // the handlers of the abandoned operations.
            ioc->restart();
            ioc->run();
        } catch (...) {
        }
        // The endpoint is released before ClientStopped is reported, so the owner never sees the
        // event while the client still exists.
        client.reset();
        VTXTCPMessage stopped;
        stopped.type = VTXTCPMessage::ClientStopped;
        stopped.data = address;
        stopped.address = address;
        stopped.port = 1234;
        Report(stopped);
    });
}

int CVTXNetwork::StopClient()
{
    std::thread finishing;
    {
        std::lock_guard<std::mutex> lock(m_linkMutex);
        // RequestStop only asks the client to close; the join below waits until the worker has
        // drained and released it.
        if (m_client)
            m_client->RequestStop();
        finishing = std::move(m_clientThread);
    }
    JoinOrDetach(finishing);
    m_clientConnected.store(false);
    return 0;
}

// ---- Server ----

int CVTXNetwork::StartServer()
{
    std::thread finished;
    {
        std::lock_guard<std::mutex> lock(m_linkMutex);
        if (m_server)
            return 0;
        // As in StartClient, the old worker is joined outside m_linkMutex, which it takes itself
        // at its end.
        finished = std::move(m_serverThread);
    }
    JoinOrDetach(finished);
    {
        std::lock_guard<std::mutex> lock(m_linkMutex);
        if (m_server || m_serverThread.joinable())
            return 0;
        {
            std::lock_guard<std::mutex> ready(m_readyMutex);
            // Cleared before the thread starts, so the wait below sees only this worker's signal.
            m_ready = false;
        }
        m_serverThread = std::thread(&CVTXNetwork::ServerThread, this, GetAddress(), m_port.load(), GetLimits());
    }
    {
        std::unique_lock<std::mutex> lock(m_readyMutex);
        m_readyCondition.wait(lock, [this]() { return m_ready; });
        m_ready = false;
    }
    // The flag tells the outcome apart: the worker sets it only after Start succeeded.
    if (m_serverRunning.load()) {
        WriteOutputLine("Server is running: " + GetAddress());
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(m_linkMutex);
        // After a failed start the worker is ending; its thread is joined so the next start does
        // not find it still joinable.
        finished = std::move(m_serverThread);
    }
    JoinOrDetach(finished);
    return 1;
}

void CVTXNetwork::ServerThread(std::string address, std::uint16_t port, SVTXNetworkLimits limits)
{
    std::shared_ptr<CVTXTCPServer> server;
    try {
        net::io_context ioc(1);
        try {
            server = std::make_shared<CVTXTCPServer>(*this, ioc, address, port, limits);
            server->Start();
            // Port 0 asks for any free port; the endpoint then names the one taken.
            if (port == 0)
                m_port.store(server->LocalPort());
            {
                std::lock_guard<std::mutex> lock(m_linkMutex);
                // A raw pointer is published only while the local shared_ptr keeps the server
                // alive; it is cleared under the lock before that pointer is released.
                m_server = server.get();
            }
            // Set before the ready signal, so StartServer's check sees it.
            m_serverRunning.store(true);
            {
                std::lock_guard<std::mutex> lock(m_readyMutex);
                m_ready = true;
            }
            m_readyCondition.notify_all();
            ioc.run();
        } catch (const std::exception&) {
        }
        {
            // An exception from construction or Start lands here too and ends up as the failure
            // signal below.
            std::lock_guard<std::mutex> lock(m_linkMutex);
            m_server = nullptr;
            m_serverRunning.store(false);
        }
        if (server) {
            server->Abandon();
            ioc.restart();
            ioc.run();
            server.reset();
        }
    } catch (...) {
    }
    // The final ready signal wakes StartServer after a failed start; after a normal run nobody
    // waits, and StopServer or the next StartServer clears the flag.
    m_serverRunning.store(false);
    {
        std::lock_guard<std::mutex> lock(m_readyMutex);
        m_ready = true;
    }
    m_readyCondition.notify_all();
}

int CVTXNetwork::StopServer()
{
    std::thread finishing;
    {
        std::lock_guard<std::mutex> lock(m_linkMutex);
        if (m_server)
            m_server->Stop();
        finishing = std::move(m_serverThread);
    }
    JoinOrDetach(finishing);
    // m_ready is cleared after the join, so the worker's final true cannot satisfy the next
    // start's wait.
    m_serverRunning.store(false);
    {
        std::lock_guard<std::mutex> lock(m_readyMutex);
        m_ready = false;
    }
    return 0;
}

}  // namespace Veltrona
