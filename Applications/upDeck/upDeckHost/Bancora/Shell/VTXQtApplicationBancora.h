#pragma once

// The main program's application object: the single-instance QApplication,
// the GUI side's end of the link to the engine ("GUI Connection" with the
// "GUI Controller") and the owner of the main window and the micro view.

#include <QStringList>
#include <QTimer>

#include <string>
#include <thread>

#include <boost/shared_ptr.hpp>

#include "VTXConnection.h"
#include "VTXSingleApplication.h"

namespace Veltrix {

class CVTXBancoraMainWnd;
class CVTXBancoraMainWndMini;
class CVTXHostController;

struct sParameterChange;

inline constexpr char kApplicationName[] = "Notavi KALX";
inline constexpr char kApplicationVersion[] = "4.0.0.93";

// What the GUI side does with what the engine delivers: on the GUI thread it
// is dispatched at once; from any other thread it waits in the controller's
// queues for the next drain, so that widgets are only touched on the GUI thread.
void DeliverToGuiSide(CVTXHostController& controller, std::thread::id guiThread,
                      boost::shared_ptr<IVTXMessage> message);
void DeliverToGuiSide(CVTXHostController& controller, std::thread::id guiThread, const sParameterChange& change);

// Shows the micro view and hides the main window, or the other way round
// (the main window then sized for its full or mini view).
void ShowMainOrMicroView(CVTXBancoraMainWnd& main, CVTXBancoraMainWndMini& micro, bool toMicro);

class CVTXQtApplicationBancora : public CVTXSingleApplication, public IVTXConnection {
    Q_OBJECT
public:
    CVTXQtApplicationBancora(int& argc, char** argv);
    ~CVTXQtApplicationBancora() override;

    std::string GetName() override;
    // On the GUI thread at once; from any other thread through the controller's queues.
    void DeliverMessage(boost::shared_ptr<IVTXMessage> message) override;
    void DeliverParameterChange(const sParameterChange& change) override;
    // Builds the GUI side: controller, main window with its modules, micro view.
    int Connect(const std::string& applicationPath, CVTXSerializablePtr config) override;
    void AddConnection(IVTXConnection* peer) override;
    boost::shared_ptr<IVTXController> GetController() override;
    CVTXSerializablePtr GetApplicationConfig() override;
    void LoadApplicationCfg() override;

    boost::shared_ptr<CVTXBancoraMainWnd> GetMainWindow() const { return m_mainWindow; }
    boost::shared_ptr<CVTXBancoraMainWndMini> GetMiniWindow() const { return m_miniWindow; }
    void SetCommandLineFiles(const QStringList& files);
    void StopIdleTimer() { m_idleTimer.stop(); }
    bool IdleTimerActive() const { return m_idleTimer.isActive(); }

public slots:
    void Idle();
    void ToggleViews(bool micro);
    void ProcessMessageFromOtherInstance(QString message);

private:
    boost::shared_ptr<CVTXHostController> m_controller;
    boost::shared_ptr<CVTXBancoraMainWnd> m_mainWindow;
    boost::shared_ptr<CVTXBancoraMainWndMini> m_miniWindow;
    std::string m_applicationPath;
    std::string m_moduleName;
    QTimer m_idleTimer;
    std::thread::id m_guiThread;
    IVTXConnection* m_peer = nullptr;
};

}  // namespace Veltrix
