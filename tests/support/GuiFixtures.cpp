/*
 * Implements the GUI test fixtures, each as an object that installs something in its constructor
 * and takes it back in its destructor. A Google Test environment makes the one QApplication before
 * the first test. The settings sandbox redirects environment variables, registry store files and
 * QSettings paths into a temporary folder and restores them afterwards. The box responder and the
 * two recorders replace platform hooks with callbacks that record calls and answer from values a
 * test sets. CGuiSide and CFakeEngine are two connected connections that dispatch at once on their
 * own thread and post to a queue from any other, with the engine recording everything that reaches
 * it.
 */
#include "GuiFixtures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "VTXEventTypes.h"
#include "VTXLauncher.h"
#include "VTXPlatformMessageBox.h"
#include "VTXPlatformProcess.h"
#include "VTXPlatformRegistry.h"

// Qt's offscreen platform keeps its screen to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libqoffscreen.so\n"; }

namespace Veltrix {
namespace GuiTest {

// ------------------------------------------------------------- application

namespace {

// SetUp runs once before the first test and TearDown once after the last, so every test in the
// program shares this one application.
class CGuiTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // When an application already exists it is left alone and m_app stays empty, so TearDown
        // then destroys nothing.
        if (QCoreApplication::instance())
            return;
        // No display in the test command; a test run by hand may bring its own.
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // QApplication keeps the argc reference and argv pointers for its whole life, so they are
        // statics rather than locals of SetUp.
        static int argc = 1;
        static char name[] = "kalx-gui-test";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};

}  // namespace

// Called from the header's inline variable, so the environment is registered once per test program
// however many files include the header; Google Test takes ownership of it.
bool RegisterGuiTestApplication()
{
    ::testing::AddGlobalTestEnvironment(new CGuiTestEnvironment);
    return true;
}

// ---------------------------------------------------------------- settings

namespace {

void SetQSettingsPaths(const QString& user, const QString& system)
{
    // Both formats get the same folders, so a QSettings object opened in either native or INI
    // format lands in the sandbox.
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, user);
        QSettings::setPath(format, QSettings::SystemScope, system);
    }
}

}  // namespace

CSettingsSandbox::CSettingsSandbox()
{
    const std::string root = m_root.path();
    // Each SetEnv saves the old value first, so the destructor can put every variable back.
    SetEnv("HOME", Home());
    SetEnv("XDG_CONFIG_HOME", UserSettingsFolder());
    SetEnv("XDG_DATA_HOME", Home() + "/.local/share");
    SetEnv("XDG_CACHE_HOME", Home() + "/.cache");
    SetEnv("XDG_CONFIG_DIRS", SystemSettingsFolder());
    SetEnv("XDG_DATA_DIRS", root + "/usr/share");
    SetEnv("XDG_RUNTIME_DIR", root + "/run");
    SetEnv("username", "tester");
    // create_directories is a no-op for folders that exist and also makes missing parents, such as
    // root/home for Documents.
    for (const std::string& dir : {Documents(), UserSettingsFolder(), SystemSettingsFolder(), root + "/registry",
                                   root + "/run"})
        std::filesystem::create_directories(dir);
    // Each store's file is inside the sandbox, so tests never touch the real stores.
    Platform::SetRegistryStoreFile(Platform::RegistryStore::Machine, MachineRegistryFile());
    Platform::SetRegistryStoreFile(Platform::RegistryStore::User, UserRegistryFile());
    Platform::SetRegistryStoreFile(Platform::RegistryStore::Volatile, VolatileRegistryFile());
    SetQSettingsPaths(QString::fromStdString(UserSettingsFolder()), QString::fromStdString(SystemSettingsFolder()));
    // Programs a test starts read their machine-wide store from here: fresh
    // preferences aim the unit link at loopback, never at the unit's LAN address.
    std::filesystem::create_directories(SystemSettingsFolder() + "/Veltrona");
    std::ofstream(SystemSettingsFolder() + "/Veltrona/Registry.ini")
        << "[Software\\Veltrona\\Notavi KALX]\nKALXUnitAddress=127.0.0.1\n";
}

// Undoes the constructor: the registry stores, then the environment, then the QSettings paths
// computed from the restored environment.
CSettingsSandbox::~CSettingsSandbox()
{
    for (Platform::RegistryStore s :
         {Platform::RegistryStore::Machine, Platform::RegistryStore::User, Platform::RegistryStore::Volatile})
        Platform::SetRegistryStoreFile(s, std::string());
    // A variable that existed is set back to its old value and one that did not is unset again, so
    // a variable that was first created here does not linger as an empty string.
    for (const auto& e : m_savedEnv) {
        if (e.second.first)
            setenv(e.first.c_str(), e.second.second.c_str(), 1);
        else
            unsetenv(e.first.c_str());
    }
    // QSettings has no way back to its defaults; point it where they would be now.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // A relative or missing XDG_CONFIG_HOME is ignored. For example, with only HOME=/home/a set
    // this gives /home/a/.config; with neither set it gives "/.config".
    const QString user = config && config[0] == '/' ? QString::fromLocal8Bit(config)
                                                    : QString::fromLocal8Bit(home ? home : "") + "/.config";
    SetQSettingsPaths(user, QStringLiteral("/etc/xdg"));
}

void CSettingsSandbox::WriteMachineRegistry(const std::string& content) const
{
    // trunc replaces the whole store, and the temporary stream is closed at the end of the
    // statement, so the file is complete when this returns.
    std::ofstream(MachineRegistryFile(), std::ios::binary | std::ios::trunc) << content;
}

void CSettingsSandbox::SetEnv(const std::string& name, const std::string& value)
{
    Save(name);
    setenv(name.c_str(), value.c_str(), 1);
}

// Only the first call for a name records anything, so the value from before the sandbox is kept
// even when a test calls SetEnv twice for the same variable.
void CSettingsSandbox::Save(const std::string& name)
{
    if (m_savedEnv.count(name))
        return;
    const char* v = std::getenv(name.c_str());
    // The flag tells an unset variable from one set to the empty string.
    m_savedEnv[name] = {v != nullptr, v ? v : ""};
}

// ------------------------------------------------------------- modal boxes

CBoxResponder::CBoxResponder()
{
    // The callback captures this, so the destructor must clear it before the object goes away.
    SetBoxResponder([this](const sBoxRequest& request) { return Respond(request); });
    InstallMessageBoxes();
}

CBoxResponder::~CBoxResponder()
{
    // Clears the box responder and the message box backend so no later box reaches a destroyed
    // responder.
    SetBoxResponder(nullptr);
    Platform::SetMessageBoxBackend(nullptr);
}

void CBoxResponder::Answer(QMessageBox::StandardButton button)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Answers queue in order; Respond takes them from the front.
    m_boxAnswers.push_back(button);
}

void CBoxResponder::AnswerDialog(std::function<int(QDialog&)> act)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dialogAnswers.push_back(std::move(act));
}

std::vector<sRecordedBox> CBoxResponder::Shown() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shown;
}

int CBoxResponder::Unscripted() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_unscripted;
}

void CBoxResponder::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Scripted answers still queued are kept; only the record and the unscripted count are reset.
    m_shown.clear();
    m_unscripted = 0;
}

int CBoxResponder::Respond(const sBoxRequest& request)
{
    sRecordedBox shown;
    shown.kind = request.kind;
    shown.icon = request.icon;
    shown.title = request.title;
    shown.text = request.text;
    shown.buttons = request.buttons;
    std::function<int(QDialog&)> act;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A request that is neither a box nor a dialog takes neither branch and is recorded with
        // answer 0.
        if (request.kind == sBoxRequest::Kind::Box) {
            if (m_boxAnswers.empty()) {
                ++m_unscripted;
                // With no scripted answer the box gets what AnswerChangingNothing picks from its
                // buttons and counts as unscripted, so the test can detect it without hanging.
                shown.answer = AnswerChangingNothing(request.buttons);
            } else {
                shown.answer = m_boxAnswers.front();
                m_boxAnswers.erase(m_boxAnswers.begin());
            }
        } else if (request.kind == sBoxRequest::Kind::Dialog) {
            if (m_dialogAnswers.empty()) {
                ++m_unscripted;
                // An unscripted dialog is never handed to anything; it counts as rejected.
                shown.answer = QDialog::Rejected;
            } else {
                // The callback is moved out under the lock and run after the lock is released.
                act = std::move(m_dialogAnswers.front());
                m_dialogAnswers.erase(m_dialogAnswers.begin());
            }
        }
    }
    // The dialog's own boxes come back here while it is answered: no lock held.
    if (act)
        shown.answer = act(*request.dialog);
    // A box is recorded only after it has been answered. So when a dialog's callback raises boxes,
    // those boxes appear in Shown() before the dialog that contains them.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shown.push_back(shown);
    return shown.answer;
}

// ------------------------------------------------- programs and addresses

CLauncherRecorder::CLauncherRecorder()
{
    // Each start records its arguments and wait flag and returns the current result under the same
    // lock, so SetResult from another thread takes effect cleanly for later starts.
    Platform::SetProcessRunner([this](const std::vector<std::string>& argv, bool wait) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_starts.push_back({argv, wait});
        return m_result;
    });
}

CLauncherRecorder::~CLauncherRecorder() { Platform::SetProcessRunner(nullptr); }

void CLauncherRecorder::SetResult(int result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_result = result;
}

std::vector<sRecordedStart> CLauncherRecorder::Starts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_starts;
}

CUrlOpenerRecorder::CUrlOpenerRecorder()
{
    // Like the process runner: each address is recorded and answered with the result last set,
    // true by default.
    SetUrlOpener([this](const QUrl& url) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_opened.push_back(url);
        return m_result;
    });
}

CUrlOpenerRecorder::~CUrlOpenerRecorder() { SetUrlOpener(nullptr); }

void CUrlOpenerRecorder::SetResult(bool opened)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_result = opened;
}

std::vector<QUrl> CUrlOpenerRecorder::Opened() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_opened;
}

// ---------------------------------------------------------------- GUI side

CGuiSide::CGuiSide() : m_thread(std::this_thread::get_id())
{
    m_controller = boost::make_shared<CVTXHostController>(this, kGUIController, 0, false);
}

// Drops the controller's peer pointers so nothing delivers through this side after it is gone.
CGuiSide::~CGuiSide() { m_controller->RemoveAllConnections(); }

std::string CGuiSide::GetName() { return kGUIConnection; }

void CGuiSide::DeliverMessage(boost::shared_ptr<IVTXMessage> message)
{
    // On the GUI thread a message is handled at once; from any other thread it waits in the queue
    // until Drain().
    if (std::this_thread::get_id() == m_thread)
        m_controller->DispatchMessage(message);
    else
        m_controller->PostMessage(message);
}

void CGuiSide::DeliverParameterChange(const sParameterChange& change)
{
    // Widgets live on the GUI thread: from elsewhere the change waits for the drain.
    if (std::this_thread::get_id() == m_thread)
        m_controller->DispatchParameterChange(change);
    else
        m_controller->PostParameterChange(change);
}

// ------------------------------------------------------------- fake engine

class CFakeEngine::CRecordingController : public CVTXHostController {
public:
    explicit CRecordingController(CFakeEngine* engine)
        : CVTXHostController(engine, kEngineController, 0, false), m_engine(engine)
    {
    }
    // Where the GUI side's parameter changes arrive.
    void PostParameterChange(const sParameterChange& change) override
    {
        // Recorded before it is forwarded, so Parameters() shows the change at once, before
        // anything drains the queue.
        m_engine->RecordParameter(change);
        CVTXHostController::PostParameterChange(change);
    }

private:
    CFakeEngine* m_engine;
};

// The engine's controller learns of the GUI side, and the GUI side adds the engine to its own
// controller, so messages flow both ways.
CFakeEngine::CFakeEngine(IVTXConnection& gui) : m_gui(gui), m_thread(std::this_thread::get_id())
{
    m_controller = boost::make_shared<CRecordingController>(this);
    m_controller->AddConnection(&gui);
    gui.AddConnection(this);
}

CFakeEngine::~CFakeEngine()
{
    // Removes itself from the GUI side's controller first, so the GUI side never delivers to a
    // destroyed engine.
    if (auto controller = m_gui.GetController())
        controller->RemoveConnection(this);
    m_controller->RemoveAllConnections();
}

boost::shared_ptr<CVTXHostController> CFakeEngine::Controller() { return m_controller; }

std::vector<sSentMessage> CFakeEngine::Messages() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages;
}

std::vector<sSentParameter> CFakeEngine::Parameters() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_parameters;
}

void CFakeEngine::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.clear();
    m_parameters.clear();
}

void CFakeEngine::RecordParameter(const sParameterChange& change)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_parameters.push_back({change.targetModuleName, change.senderID, change.connectionName,
                            static_cast<long long>(change.index), change.value});
}

void CFakeEngine::ReportParameter(const std::string& address, long long index, double value, const std::string& sender)
{
    // Wrapped in a parameter change named for the engine connection with the given sender; the
    // header notes the GUI sees it only after its next drain.
    sParameterChange change(address, kEngineConnection, sender, static_cast<VTXLong>(index), value);
    change.noLocalQueue = true;
    m_controller->SendParameterChange(change);
}

void CFakeEngine::SendConfig(const std::string& address, CVTXSerializablePtr record, int command,
                             const std::string& sender)
{
    Send(boost::make_shared<CVTXConfigMessage>(kEngineConnection, sender, address, address, command, record));
}

void CFakeEngine::SendConfigText(const std::string& address, const std::string& text, int command,
                                 const std::string& sender)
{
    Send(boost::make_shared<CVTXConfigMessage>(kEngineConnection, sender, address, address, command, text));
}

void CFakeEngine::SendModuleUpdate(const std::string& address, const std::string& sender)
{
    // Broadcast so every module hears it; the updated module's address travels as the event's
    // data.
    Send(boost::make_shared<CVTXDataEvent<std::string>>(kEngineConnection, sender, kBroadcastAddress,
                                                         EventType::GeneralEvent, EventID::ModuleUpdate, address));
}

// Addressed only to the GUI connection by name, so no other peer receives it.
void CFakeEngine::Send(IVTXMessagePtr message)
{
    // Straight to the GUI side, as the engine's connection hands messages over.
    m_controller->SendMessage(std::move(message), {m_gui.GetName()});
}

std::string CFakeEngine::GetName() { return kEngineConnection; }

void CFakeEngine::DeliverMessage(boost::shared_ptr<IVTXMessage> message)
{
    // A null message is neither recorded nor dispatched.
    if (!message)
        return;
    sSentMessage sent;
    sent.connection = message->GetConnectionID();
    sent.sender = message->GetSenderID();
    sent.address = message->GetAddress();
    sent.command = message->GetCommand();
    sent.type = message->GetMessageType();
    // Only events carry an event type and ID; other messages keep both empty.
    if (const auto* event = dynamic_cast<const CVTXEvent*>(message.get())) {
        sent.eventType = event->GetEventType();
        sent.eventID = event->GetEventID();
    }
    message->SerializeToString(sent.text);
    sent.message = message;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Recorded before it is dispatched, so a handler that reads Messages() already finds this
        // message.
        m_messages.push_back(std::move(sent));
    }
    if (std::this_thread::get_id() == m_thread)
        m_controller->DispatchMessage(message);
    else
        m_controller->PostMessage(message);
}

void CFakeEngine::DeliverParameterChange(const sParameterChange& change)
{
    // Goes through CRecordingController's override, which records it before queueing.
    m_controller->PostParameterChange(change);  // recorded there
}

void CFakeEngine::AddConnection(IVTXConnection* peer) { m_controller->AddConnection(peer); }

boost::shared_ptr<IVTXController> CFakeEngine::GetController() { return m_controller; }

}  // namespace GuiTest
}  // namespace Veltrix
