#pragma once

// A websocket client over TLS: each socket owns a thread that runs one
// session at a time (resolve, connect, TLS and websocket handshakes, a read
// loop and a write queue) and reports through callbacks on that thread.
// Start, stop and send may be called from any other thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Veltrix {

class wssSession;
struct wssRunContext;

class SocketCallbacks {
public:
    virtual ~SocketCallbacks() = default;
    // 0 closed, 1 connecting, 2 open.
    virtual void OnState(std::uint16_t state) {}
    virtual void OnText(const std::string& text) {}
    // The flag is always 0.
    virtual void OnBinary(const unsigned char* data, std::size_t length, int flag) {}
    // The failed operation: "resolve", "connect", "ssl_handshake", "handshake",
    // "read", "write", "close", or a step of setting up TLS.
    virtual void OnError(int code, const std::string& category, const std::string& operation,
                         const std::string& message)
    {
    }
};

class wssSocket : public SocketCallbacks {
public:
    using BinaryCallback = std::function<void(const unsigned char* data, std::size_t length, int flag)>;
    using TextCallback = std::function<void(const std::string& text)>;
    using StateCallback = std::function<void(std::uint16_t state)>;
    using ErrorCallback = std::function<void(int code, const std::string& category, const std::string& operation,
                                             const std::string& message)>;

    wssSocket();
    wssSocket(const wssSocket&) = delete;
    wssSocket& operator=(const wssSocket&) = delete;
    ~wssSocket() override;

    // Set before Start; called on the socket's thread.
    void SetBinaryCallback(BinaryCallback callback) { m_binaryCallback = std::move(callback); }
    void SetTextCallback(TextCallback callback) { m_textCallback = std::move(callback); }
    void SetStateCallback(StateCallback callback) { m_stateCallback = std::move(callback); }
    void SetErrorCallback(ErrorCallback callback) { m_errorCallback = std::move(callback); }

    // Certificates are checked against the system's trusted ones and, when a
    // file is set here (PEM), the authorities in it; the certificate must name
    // the host. Takes effect at the next Start.
    void SetTrustedCaFile(const std::string& path);

    // Stops a running session, then connects to wss://host:port + target on
    // a new thread. Time limits: 10 s each for the TCP connect, the TLS
    // handshake and the websocket handshake; once open, a ping goes out after
    // 5 s without traffic and the read fails after 10 s without an answer.
    void Start(const std::string& host, const std::string& port, const std::string& target);
    // Closes the session (code 1000 when open; a connect or handshake in
    // progress is cancelled) and joins the thread. Not from the socket's own
    // thread: that throws std::system_error (resource deadlock).
    void Stop();
    // The same as Stop, before a reconnection.
    void Close();
    // Sent in call order while the socket is open (state 2); dropped otherwise.
    void SendBinary(const void* data, std::size_t length);
    void SendText(const std::string& text);

    std::uint16_t GetState() const { return m_state.load(std::memory_order_acquire); }
    // The last failure since the socket was last open.
    int LastErrorCode() const;
    std::string LastErrorText() const;

    void OnState(std::uint16_t state) override;
    void OnText(const std::string& text) override;
    void OnBinary(const unsigned char* data, std::size_t length, int flag) override;
    void OnError(int code, const std::string& category, const std::string& operation,
                 const std::string& message) override;

private:
    void RefuseOwnThread() const;
    // With m_control held: closes the session and joins its thread.
    void EndSession();
    void Run(std::shared_ptr<wssRunContext> context);

    BinaryCallback m_binaryCallback;
    TextCallback m_textCallback;
    StateCallback m_stateCallback;
    ErrorCallback m_errorCallback;

    // Guards the run context and the settings below against the socket's thread.
    mutable std::mutex m_lock;
    std::shared_ptr<wssRunContext> m_context;
    std::thread m_thread;
    std::string m_host;
    std::string m_port;
    std::string m_target;
    std::string m_caFile;
    // Start, Stop and Close one at a time, whichever threads call them.
    std::mutex m_control;
    std::atomic<std::thread::id> m_runningThread{};
    std::atomic<std::uint16_t> m_state{0};
    int m_lastErrorCode = 0;
    std::string m_lastErrorText;
};

}  // namespace Veltrix
