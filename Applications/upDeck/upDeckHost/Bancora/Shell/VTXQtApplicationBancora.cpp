/*
 * Links the GUI side to the engine. DeliverMessage and DeliverParameterChange pass engine traffic
 * to DeliverToGuiSide, which dispatches at once on the thread that built this object and otherwise
 * posts into the controller's queues. Idle drains those queues every 50 ms once
 * SetCommandLineFiles has started the timer. Connect must run first, because it creates the
 * controller, the main window and the micro view; until then deliveries are dropped, and
 * AddConnection only records the peer. Either window's ShowMiniView signal reaches ToggleViews,
 * and messages from a second instance go to the main window.
 */
#include "VTXQtApplicationBancora.h"

#include <boost/make_shared.hpp>

#include "VTXApplicationCfg.h"
#include "VTXBancoraMainWnd.h"
#include "VTXBancoraMainWndMini.h"
#include "VTXEventTypes.h"
#include "VTXHostController.h"
#include "VTXMessage.h"
#include "VTXScreenKeeper.h"

namespace Veltrix {

void DeliverToGuiSide(CVTXHostController& controller, std::thread::id guiThread,
                      boost::shared_ptr<IVTXMessage> message)
{
    // The thread that constructed the application counts as the GUI thread; a dispatch from any
    // other thread would reach widgets off it, so the message is queued instead.
    if (std::this_thread::get_id() == guiThread)
        controller.DispatchMessage(message);
    else
        controller.PostMessage(message);
}

void DeliverToGuiSide(CVTXHostController& controller, std::thread::id guiThread, const sParameterChange& change)
{
    if (std::this_thread::get_id() == guiThread)
        controller.DispatchParameterChange(change);
    else
        controller.PostParameterChange(change);
}

// m_guiThread is taken here, so the object has to be built on the thread that later runs the event
// loop.
CVTXQtApplicationBancora::CVTXQtApplicationBancora(int& argc, char** argv)
    : CVTXSingleApplication(argc, argv, ApplicationFlags, QString::fromLatin1(kApplicationName)),
      m_moduleName("Qt Application GUI"),
      m_guiThread(std::this_thread::get_id())
{
    // Only connected here; the timer starts in SetCommandLineFiles.
    connect(&m_idleTimer, &QTimer::timeout, this, &CVTXQtApplicationBancora::Idle);
    // Every window and dialog stays whole on the clerk's screen, the smallest included.
    CVTXScreenKeeper::Install();
}

CVTXQtApplicationBancora::~CVTXQtApplicationBancora()
{
    // The timer stops first so that Idle cannot drain queues during teardown. Connections are
    // removed before the windows go, and the micro view, which holds the main window's raw
    // pointer, is released before it.
    m_idleTimer.stop();
    if (m_controller)
        m_controller->RemoveAllConnections();
    m_applicationPath.clear();
    m_moduleName.clear();
    m_miniWindow.reset();
    m_mainWindow.reset();
    m_controller.reset();
}

std::string CVTXQtApplicationBancora::GetName() { return kGUIConnection; }

void CVTXQtApplicationBancora::DeliverMessage(boost::shared_ptr<IVTXMessage> message)
{
    if (m_controller)
        DeliverToGuiSide(*m_controller, m_guiThread, std::move(message));
}

void CVTXQtApplicationBancora::DeliverParameterChange(const sParameterChange& change)
{
    if (m_controller)
        DeliverToGuiSide(*m_controller, m_guiThread, change);
}

int CVTXQtApplicationBancora::Connect(const std::string& applicationPath, CVTXSerializablePtr config)
{
    // Each call makes a new controller; a second Connect replaces the first.
    m_controller = boost::make_shared<CVTXHostController>(this, kGUIController, 0, false);
    m_applicationPath = applicationPath;

    auto record = boost::make_shared<CVTXApplicationCfg>();
    // The given configuration is copied into a record of its own. A null or differently typed one
    // yields an unset record.
    if (const auto given = boost::dynamic_pointer_cast<CVTXApplicationCfg>(config))
        *record = *given;
    else
        record->resetToUnset();

    const Qt::WindowFlags flags = Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    m_mainWindow = boost::make_shared<CVTXBancoraMainWnd>(nullptr, flags, m_controller, kWholeConfigAddress,
                                                          kGUIConnection, QString::fromStdString(applicationPath));
    m_miniWindow = boost::make_shared<CVTXBancoraMainWndMini>(nullptr, flags);
    // The main window gets the micro view before its modules are set up.
    m_mainWindow->SetMiniWindow(m_miniWindow);
    m_mainWindow->SetupModules(record);
    m_miniWindow->SetMainWindow(m_mainWindow.get());

    m_mainWindow->show();
    m_mainWindow->ShowInitDialog();
    // Lets the main window and the init dialog paint before the signal connections and recorder
    // mode follow.
    processEvents();

    // Connected after processEvents, so a ShowMiniView emitted during those events does not yet
    // reach ToggleViews.
    connect(m_mainWindow.get(), &CVTXBancoraMainWnd::ShowMiniView, this, &CVTXQtApplicationBancora::ToggleViews);
    connect(m_miniWindow.get(), &CVTXBancoraMainWndMini::ShowMiniView, this, &CVTXQtApplicationBancora::ToggleViews);
    m_mainWindow->EnterRecorderMode();
    connect(this, &CVTXSingleApplication::messageAvailable, this,
            &CVTXQtApplicationBancora::ProcessMessageFromOtherInstance);
    return 0;
}

void CVTXQtApplicationBancora::AddConnection(IVTXConnection* peer)
{
    m_peer = peer;
    if (m_controller)
        m_controller->AddConnection(peer);
}

boost::shared_ptr<IVTXController> CVTXQtApplicationBancora::GetController() { return m_controller; }

CVTXSerializablePtr CVTXQtApplicationBancora::GetApplicationConfig()
{
    // Null before Connect.
    return m_mainWindow ? m_mainWindow->GetConfig() : CVTXSerializablePtr();
}

void CVTXQtApplicationBancora::LoadApplicationCfg()
{
    if (!m_controller)
        return;
    // Only asks; the engine's answer reaches the main window as its configuration.
    (void)boost::dynamic_pointer_cast<CVTXApplicationCfg>(m_controller->GetConfig(kWholeConfigAddress));
}

void CVTXQtApplicationBancora::SetCommandLineFiles(const QStringList& files)
{
    if (m_mainWindow)
        m_mainWindow->HandleCommandLineFiles(files);
    // Starts even without a main window; a 50 ms period gives about 20 queue drains a second.
    m_idleTimer.start(50);
}

void CVTXQtApplicationBancora::Idle()
{
    if (m_controller)
        m_controller->ProcessQueues();
}

void ShowMainOrMicroView(CVTXBancoraMainWnd& main, CVTXBancoraMainWndMini& micro, bool toMicro)
{
    // The window being left is hidden before the other is shown.
    if (toMicro) {
        main.hide();
        micro.show();
        micro.raise();
    } else {
        micro.hide();
        main.show();
        main.raise();
        main.updateWindowSize();
    }
}

void CVTXQtApplicationBancora::ToggleViews(bool micro)
{
    // Before Connect both are null and the toggle is ignored.
    if (m_mainWindow && m_miniWindow)
        ShowMainOrMicroView(*m_mainWindow, *m_miniWindow, micro);
}

void CVTXQtApplicationBancora::ProcessMessageFromOtherInstance(QString message)
{
    // For example, a second instance started with a file sends "externalDnD" followed by that
    // path.
    if (m_mainWindow)
        m_mainWindow->HandleMessageFromOtherInstance(message);
}

}  // namespace Veltrix
