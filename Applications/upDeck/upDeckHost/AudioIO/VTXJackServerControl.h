#pragma once

// Starting and stopping the JACK server that "JackRouter" connects to. The
// program stops only a server it started itself, by its process id; a server
// that was running before is used as it is and left alone. The engine's start,
// the window's restart and the program's end share one process layer, so the
// program never runs two servers of its own.

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "VTXClock.h"
#include "VTXProcessUtils.h"

namespace Veltrix {

// How long a started server may take to answer before it counts as failed.
constexpr int kJackAnswerLimitMs = 20000;

// What the server control does to processes; tests replace it.
class IVTXJackProcessLayer {
public:
    virtual ~IVTXJackProcessLayer() = default;
    // A server answers that this layer did not start.
    virtual bool ForeignServerRunning() = 0;
    // Starts the configured command as a child process; false when it cannot be started.
    virtual bool StartServer() = 0;
    // The server this layer started is alive and answers clients.
    virtual bool ServerRunning() = 0;
    // The process this layer started still runs (it may not answer yet).
    virtual bool ServerProcessAlive() { return false; }
    // This layer holds a server process it started, running or ended.
    virtual bool HoldsServerProcess() { return false; }
    // When the held process was started.
    virtual std::chrono::steady_clock::time_point ServerStartedAt() { return {}; }
    // Raises the started server's priority; true when that server was found.
    virtual bool RaisePriority() = 0;
    // Stops the server this layer started, if any, and waits for its end.
    virtual void StopServer() = 0;
    // Kills the server this layer started at once, without waiting, from any
    // thread: one that holds the program's calls and answers nobody. True
    // when there was one to kill.
    virtual bool EndSilentServer() { return false; }
    // The program is ending: no server is started any more.
    virtual void RefuseStarts() {}
};

// The start command for this machine: jackd with the ALSA backend when there
// is a sound card, else with the dummy backend.
std::vector<std::string> DefaultJackStartCommand(const std::string& serverName = std::string());
bool MachineHasSoundCard();

// The engine's JACK server, from machine-wide registry values under
// "Software\Veltrona\Notavi KALX": "JackServerName" (text) and
// "JackStartCommand" (a command line, split into program and arguments without
// a shell). Missing or empty values: the server "default" and
// DefaultJackStartCommand for it. Never read from the environment.
struct SVTXJackSettings {
    std::string serverName;
    std::vector<std::string> startCommand;
};
SVTXJackSettings ReadJackSettings();

// Installs "JackRouter" as a client of that server. A driver call that the
// server holds and that a fresh client cannot reach either ends the server
// of `layer` (the program's own), so that the call returns.
void InstallJackRouterDriver(const std::string& serverName,
                             std::weak_ptr<IVTXJackProcessLayer> layer = std::weak_ptr<IVTXJackProcessLayer>());

class CVTXJackProcessLayer : public IVTXJackProcessLayer {
public:
    // command: program and arguments; serverName: the server the command
    // brings up (empty: the default server).
    CVTXJackProcessLayer(std::vector<std::string> command, std::string serverName);
    ~CVTXJackProcessLayer() override;  // stops the started server

    bool ForeignServerRunning() override;
    bool StartServer() override;
    bool ServerRunning() override;
    bool ServerProcessAlive() override;
    bool HoldsServerProcess() override { return m_server.Pid() != 0; }
    std::chrono::steady_clock::time_point ServerStartedAt() override { return m_startedAt; }
    bool RaisePriority() override;
    void StopServer() override;
    bool EndSilentServer() override { return m_server.Kill(); }
    void RefuseStarts() override;

    pid_t ServerPid() const { return m_server.Pid(); }

private:
    std::vector<std::string> m_command;
    std::string m_serverName;
    std::mutex m_startMutex;
    bool m_refused = false;
    CVTXChildProcess m_server;
    std::chrono::steady_clock::time_point m_startedAt;
};

// The program's one JACK server process layer, made from ReadJackSettings
// when nobody holds it.
std::shared_ptr<IVTXJackProcessLayer> ProgramJackServer();

class CVTXJackServerControl {
public:
    CVTXJackServerControl(std::shared_ptr<IVTXJackProcessLayer> layer, std::shared_ptr<IVTXClock> clock);

    // Stops the own server, then starts it and waits until it answers, then
    // raises its priority. A start gets 21 checks; a server process that is
    // still alive then is waited for until it answers, up to 20 s after its
    // start (a loaded machine needs that long); one that ended is started
    // once more. True when the server runs and was found for the priority
    // change, and when a server that someone else started is already running.
    bool StartJackServer();
    // Why the last StartJackServer gave up; empty after a success.
    const std::string& FailureText() const { return m_failure; }
    // Stops the own server only; always true.
    bool KillJackServer();

    IVTXJackProcessLayer& Layer() { return *m_layer; }

private:
    std::shared_ptr<IVTXJackProcessLayer> m_layer;
    std::shared_ptr<IVTXClock> m_clock;
    std::string m_failure;
};

}  // namespace Veltrix
