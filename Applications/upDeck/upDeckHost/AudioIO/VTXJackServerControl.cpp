/*
 * Builds the JACK start command and settings, registers the JackRouter driver and wraps the server
 * process. CVTXJackProcessLayer owns the one child process and its start lock, and
 * ProgramJackServer hands out the shared layer. CVTXJackServerControl drives that layer through
 * stop, start, polling and priority steps, waiting on an injected clock so that tests and the
 * program's end can cut the waits short.
 */
#include "VTXJackServerControl.h"

#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include <QCoreApplication>
#include <QString>

#include "JackRouterDriver.h"
#include "VTXSystemHelpers.h"
#include "VTXUtf8.h"

namespace Veltrix {

namespace {

// With 200 ms waits, 21 checks take about 4.2 s before the process's liveness decides what
// follows.
constexpr int kChecksPerStart = 21;  // the first check and 20 repeats
constexpr int kCheckWaitMs = 200;
// The clerk reads the failure: in the engine's catalogue, with the ASIO interface's texts.
const char kTranslationContext[] = "Veltrix::CVTXAsioInterface";

}  // namespace

// Any line of /proc/asound/cards other than the "no soundcards" notice counts as a card; failing
// that, any /dev/snd entry whose name starts with controlC. The error_code overload turns a
// missing /dev/snd into an empty loop, not an exception.
bool MachineHasSoundCard()
{
    std::ifstream cards("/proc/asound/cards");
    std::string line;
    while (std::getline(cards, line))
        if (!line.empty() && line.find("no soundcards") == std::string::npos)
            return true;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/dev/snd", ec))
        if (e.path().filename().string().rfind("controlC", 0) == 0)
            return true;
    return false;
}

std::vector<std::string> DefaultJackStartCommand(const std::string& serverName)
{
    std::vector<std::string> command = {"jackd"};
    // Without a name no -n is passed, and jackd brings up its default server.
    if (!serverName.empty()) {
        command.push_back("-n");
        command.push_back(serverName);
    }
    if (MachineHasSoundCard()) {
        command.insert(command.end(), {"-d", "alsa"});
    } else {
        // Without a card the dummy backend runs at a fixed rate of 48000 and a period of 512
        // frames.
        command.insert(command.end(), {"-d", "dummy", "-r", "48000", "-p", "512"});
    }
    return command;
}

SVTXJackSettings ReadJackSettings()
{
    static const std::u16string key = u"Software\\Veltrona\\Notavi KALX";
    SVTXJackSettings settings;
    std::u16string text;
    // A missing or empty value falls back to kDefaultJackServerName.
    if (ReadRegistryString(key, u"JackServerName", text) && !text.empty())
        settings.serverName = utf8util::WideToUtf8(text);
    else
        settings.serverName = kDefaultJackServerName;
    text.clear();
    if (ReadRegistryString(key, u"JackStartCommand", text))
        settings.startCommand = SplitCommandLine(utf8util::WideToUtf8(text));
    // An absent command, or one that splits into nothing, is replaced by the default command for
    // the chosen server name.
    if (settings.startCommand.empty())
        settings.startCommand = DefaultJackStartCommand(settings.serverName);
    return settings;
}

void InstallJackRouterDriver(const std::string& serverName, std::weak_ptr<IVTXJackProcessLayer> layer)
{
    CVTXJackRouterDriver::Settings settings;
    settings.serverName = serverName;
    // The layer is held weakly, so the driver never keeps it alive; once it is gone the callback
    // answers false.
    settings.endSilentServer = [layer] {
        const std::shared_ptr<IVTXJackProcessLayer> held = layer.lock();
        return held && held->EndSilentServer();
    };
    CVTXAsioDriverRegistry::Register(kJackRouterDriverName, [settings] {
        return std::unique_ptr<IVTXAsioDriver>(new CVTXJackRouterDriver(settings));
    });
}

CVTXJackProcessLayer::CVTXJackProcessLayer(std::vector<std::string> command, std::string serverName)
    : m_command(std::move(command)), m_serverName(std::move(serverName))
{
}

CVTXJackProcessLayer::~CVTXJackProcessLayer() { StopServer(); }

// Foreign means that this layer holds no process of its own while a server with the name still
// answers.
bool CVTXJackProcessLayer::ForeignServerRunning() { return m_server.Pid() == 0 && VTXJackServerAnswers(m_serverName); }

bool CVTXJackProcessLayer::StartServer()
{
    std::lock_guard<std::mutex> lock(m_startMutex);
    // Holds the same lock as RefuseStarts, so no start begins once starts have been refused.
    if (m_command.empty() || m_refused)
        return false;
    std::vector<std::string> args(m_command.begin() + 1, m_command.end());
    // The server must not outlive the program, however the program ends; one
    // that ends by itself is reaped at once.
    if (!m_server.Start(m_command.front(), args, true, true))
        return false;
    m_startedAt = std::chrono::steady_clock::now();
    return true;
}

bool CVTXJackProcessLayer::ServerRunning() { return m_server.IsRunning() && VTXJackServerAnswers(m_serverName); }

bool CVTXJackProcessLayer::ServerProcessAlive() { return m_server.IsRunning(); }

bool CVTXJackProcessLayer::RaisePriority()
{
    if (!m_server.IsRunning())
        return false;
    // Needs rights the program may lack; the server was found all the same.
    setpriority(PRIO_PROCESS, static_cast<id_t>(m_server.Pid()), NiceValueOfPriorityClass(kHighPriorityClass));
    // True only says that the own process runs; whether the priority actually changed is not
    // checked.
    return true;
}

void CVTXJackProcessLayer::StopServer() { m_server.Stop(); }

void CVTXJackProcessLayer::RefuseStarts()
{
    // Taken with the start's lock: a start under way has its process held
    // when this returns, so the program's end stops it.
    std::lock_guard<std::mutex> lock(m_startMutex);
    m_refused = true;
}

std::shared_ptr<IVTXJackProcessLayer> ProgramJackServer()
{
    // Only a weak reference is kept, so the layer lives while some caller holds it. Once the last
    // holder lets go, its destructor stops the server, and the next call builds a fresh layer from
    // settings read again.
    static std::mutex made;
    static std::weak_ptr<IVTXJackProcessLayer> held;
    std::lock_guard<std::mutex> lock(made);
    if (auto layer = held.lock())
        return layer;
    const SVTXJackSettings settings = ReadJackSettings();
    auto layer = std::make_shared<CVTXJackProcessLayer>(settings.startCommand, settings.serverName);
    held = layer;
    return layer;
}

CVTXJackServerControl::CVTXJackServerControl(std::shared_ptr<IVTXJackProcessLayer> layer,
                                             std::shared_ptr<IVTXClock> clock)
    : m_layer(std::move(layer)), m_clock(std::move(clock))
{
}

bool CVTXJackServerControl::KillJackServer()
{
    m_layer->StopServer();
    return true;
}

// A foreign server is used as it is and counts as success, with no priority change and no wait.
bool CVTXJackServerControl::StartJackServer()
{
    m_failure.clear();
    KillJackServer();
    if (m_layer->ForeignServerRunning())
        return true;
    m_clock->Sleep(200);
    if (m_clock->Stopped())
        return false;
    // The start's result is not checked: a failed start shows up in the loop as a server that
    // never answers.
    m_layer->StartServer();

    bool restarted = false;
    int checks = 0;
    int waited = 0;  // since the first start
    while (true) {
        // The program is ending: it waits for no server any more.
        if (m_clock->Stopped())
            return false;
        if (m_layer->ServerRunning())
            break;
        ++checks;
        m_clock->Sleep(kCheckWaitMs);
        waited += kCheckWaitMs;
        // Example: a server that stays alive but never answers gets 21 checks (4.2 s), then one
        // check every 200 ms until waited reaches 20000 ms, then the timeout text.
        if (checks < kChecksPerStart)
            continue;
        // Still starting (several programs starting at once, a loaded
        // machine): waited for, not killed.
        const bool alive = m_layer->ServerProcessAlive();
        // waited is not reset on a restart, so the 20 s limit counts from the first start.
        if (alive && waited < kJackAnswerLimitMs)
            continue;
        if (alive) {
            m_failure = QCoreApplication::translate(kTranslationContext, "The JACK server did not answer within %1 s.")
                            .arg(kJackAnswerLimitMs / 1000)
                            .toStdString();
            return false;
        }
        // A process that died is started once more; a second death ends with the start failure
        // text.
        if (restarted) {
            m_failure = QCoreApplication::translate(kTranslationContext, "The JACK server did not start.").toStdString();
            return false;
        }
        m_layer->StopServer();
        m_clock->Sleep(200);
        m_layer->StartServer();
        m_clock->Sleep(100);
        restarted = true;
        checks = 0;
    }
    // Once the server answers, the method waits 400 ms before raising the priority and 1.9 s more
    // before returning whether the process was found.
    m_clock->Sleep(400);
    const bool found = m_layer->RaisePriority();
    m_clock->Sleep(1900);
    return found;
}

}  // namespace Veltrix
