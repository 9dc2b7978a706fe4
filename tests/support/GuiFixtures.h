#pragma once

// Fixtures for tests of widgets, dialogs and programs (library
// kalx_gui_test_support). Including this header is enough for a QApplication
// on the offscreen platform to exist for the whole test program.
//
// A typical GUI test:
//
//   TEST(MyWidget, AsksBeforeStopping)
//   {
//       CSettingsSandbox settings;     // HOME, XDG folders, registry stores, QSettings -> temporary folder
//       CGuiSide gui;                  // "GUI Connection" with the "GUI Controller"
//       CFakeEngine engine(gui);       // "Engine Connection" with the "Engine Controller"
//       CBoxResponder boxes;           // answers modal boxes and dialogs from a script
//       boxes.Answer(QMessageBox::Yes);
//
//       MyWidget w(gui.Controller());
//       QTest::mouseClick(w.stopButton, Qt::LeftButton);   // or call the slot
//
//       ASSERT_EQ(boxes.Shown().size(), 1u);
//       EXPECT_EQ(boxes.Shown()[0].title, "Notavi KALX");
//       ASSERT_EQ(engine.Parameters().size(), 1u);         // what the GUI sent
//       EXPECT_EQ(engine.Parameters()[0].index, 2);
//
//       engine.ReportParameter("<dict>...</dict>", 0, 1.0);  // the engine answers
//       gui.Drain();                                         // as the 50 ms idle timer would
//   }
//
// CLauncherRecorder and CUrlOpenerRecorder record programs that would be
// started and addresses that would be opened (StartProgram, OpenUrl,
// Platform::RunProgram). Every fixture undoes what it changed when it goes.
// A box that the script has no answer for gets the answer that changes
// nothing and is counted in Unscripted(), so a test never hangs on one.

#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "TempDir.h"
#include "VTXConnection.h"
#include "VTXHostController.h"
#include "VTXMessage.h"
#include "VTXMessageBox.h"

namespace Veltrix {
namespace GuiTest {

// Makes the QApplication (offscreen unless QT_QPA_PLATFORM says otherwise) before the first test.
bool RegisterGuiTestApplication();
inline const bool kGuiTestApplicationRegistered = RegisterGuiTestApplication();

// Waits until a timer of `ms` started now has fired: whatever the code under
// test scheduled before with a shorter delay has run by then, however late a
// loaded machine runs it. False when the timer did not fire within 10 s more.
inline bool WaitPastTimer(int ms)
{
    QObject context;
    bool fired = false;
    QTimer::singleShot(ms, &context, [&fired] { fired = true; });
    return QTest::qWaitFor([&fired] { return fired; }, ms + 10000);
}

// ------------------------------------------------------------------ painting

// Counts the paint events one widget receives.
class CPaintCounter : public QObject {
public:
    explicit CPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

// The paints `widget` gets for what `change` does, shown and with what
// `before` did already painted; -1 when it never reached the screen.
inline int PaintsFor(QWidget& widget, const std::function<void()>& before, const std::function<void()>& change)
{
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget))
        return -1;
    before();
    QCoreApplication::processEvents();
    CPaintCounter paints(&widget);
    change();
    QCoreApplication::processEvents();
    return paints.count;
}

// ------------------------------------------------------------------ settings

class CSettingsSandbox {
public:
    CSettingsSandbox();
    ~CSettingsSandbox();
    CSettingsSandbox(const CSettingsSandbox&) = delete;
    CSettingsSandbox& operator=(const CSettingsSandbox&) = delete;

    std::string Root() const { return m_root.path(); }
    std::string Home() const { return m_root.path() + "/home"; }
    std::string Documents() const { return Home() + "/Documents"; }
    // Where QSettings keeps user-scope and system-scope files.
    std::string UserSettingsFolder() const { return Home() + "/.config"; }
    std::string SystemSettingsFolder() const { return m_root.path() + "/etc/xdg"; }
    // The registry stores' files.
    std::string MachineRegistryFile() const { return m_root.path() + "/registry/machine.ini"; }
    std::string UserRegistryFile() const { return m_root.path() + "/registry/user.ini"; }
    std::string VolatileRegistryFile() const { return m_root.path() + "/run/Veltrona/Registry.ini"; }
    // Replaces the machine store's contents, e.g. "[Software\\Veltrona\\Notavi KALX]\nBeeyAPIToken=x\n".
    void WriteMachineRegistry(const std::string& content) const;
    // Sets an environment variable for the sandbox's life.
    void SetEnv(const std::string& name, const std::string& value);

private:
    void Save(const std::string& name);
    TempDir m_root;
    std::map<std::string, std::pair<bool, std::string>> m_savedEnv;
};

// ------------------------------------------------------------- modal boxes

struct sRecordedBox {
    sBoxRequest::Kind kind = sBoxRequest::Kind::Box;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    int answer = 0;  // the button, or the dialog's result
};

// Installed while it lives: records every box, notice and dialog (also the
// core library's platform boxes) and answers from its script, in order.
class CBoxResponder {
public:
    CBoxResponder();
    ~CBoxResponder();
    CBoxResponder(const CBoxResponder&) = delete;
    CBoxResponder& operator=(const CBoxResponder&) = delete;

    // The next box gets this button.
    void Answer(QMessageBox::StandardButton button);
    // The next dialog is handed to `act`, which may fill it in and accept it;
    // its result is the dialog's answer.
    void AnswerDialog(std::function<int(QDialog&)> act);

    std::vector<sRecordedBox> Shown() const;
    int Unscripted() const;
    void Clear();

private:
    int Respond(const sBoxRequest& request);

    mutable std::mutex m_mutex;
    std::vector<QMessageBox::StandardButton> m_boxAnswers;
    std::vector<std::function<int(QDialog&)>> m_dialogAnswers;
    std::vector<sRecordedBox> m_shown;
    int m_unscripted = 0;
};

// ------------------------------------------------- programs and addresses

struct sRecordedStart {
    std::vector<std::string> argv;
    bool wait = false;
};

// Records Platform::RunProgram (and so StartProgram) instead of starting anything.
class CLauncherRecorder {
public:
    CLauncherRecorder();
    ~CLauncherRecorder();
    // What a start returns: 0 started (or the exit status when waited for), -1 failed.
    void SetResult(int result);
    std::vector<sRecordedStart> Starts() const;

private:
    mutable std::mutex m_mutex;
    std::vector<sRecordedStart> m_starts;
    int m_result = 0;
};

class CUrlOpenerRecorder {
public:
    CUrlOpenerRecorder();
    ~CUrlOpenerRecorder();
    void SetResult(bool opened);
    std::vector<QUrl> Opened() const;

private:
    mutable std::mutex m_mutex;
    std::vector<QUrl> m_opened;
    bool m_result = true;
};

// ------------------------------------------------------------- two sides

// The GUI side of a test: a connection named "GUI Connection" with its
// controller "GUI Controller". Messages from other threads and every
// parameter change wait in the controller's queues until Drain(), as the
// application object's idle timer drains them.
class CGuiSide : public IVTXConnection {
public:
    CGuiSide();
    ~CGuiSide() override;

    boost::shared_ptr<CVTXHostController> Controller() { return m_controller; }
    void Drain() { m_controller->ProcessQueues(); }

    std::string GetName() override;
    void DeliverMessage(boost::shared_ptr<IVTXMessage> message) override;
    void DeliverParameterChange(const sParameterChange& change) override;
    int Connect(const std::string&, CVTXSerializablePtr) override { return 0; }
    void AddConnection(IVTXConnection* peer) override { m_controller->AddConnection(peer); }
    boost::shared_ptr<IVTXController> GetController() override { return m_controller; }
    CVTXSerializablePtr GetApplicationConfig() override { return config; }

    CVTXSerializablePtr config;

private:
    std::thread::id m_thread;
    boost::shared_ptr<CVTXHostController> m_controller;
};

struct sSentMessage {
    std::string connection;
    std::string sender;
    std::string address;
    int command = 0;
    int type = 0;
    std::string eventType;  // events only
    std::string eventID;
    std::string text;  // the message's one-line plist form
    IVTXMessagePtr message;
};

struct sSentParameter {
    std::string address;  // the target module
    std::string sender;
    std::string connection;
    long long index = -1;
    double value = 0.0;
};

// The engine side of a test: "Engine Connection" with an "Engine Controller"
// that records everything the GUI side sends and posts scripted reports.
// Engine-side test modules may register on Controller() as well.
class CFakeEngine : public IVTXConnection {
public:
    // Joins the GUI side in both directions.
    explicit CFakeEngine(IVTXConnection& gui);
    ~CFakeEngine() override;

    boost::shared_ptr<CVTXHostController> Controller();

    std::vector<sSentMessage> Messages() const;
    std::vector<sSentParameter> Parameters() const;
    void Clear();

    // Reports the engine sends; messages arrive at once on the GUI thread,
    // parameter changes after the GUI side's next drain.
    void ReportParameter(const std::string& address, long long index, double value,
                         const std::string& sender = "Engine");
    void SendConfig(const std::string& address, CVTXSerializablePtr record, int command = CmdSet,
                    const std::string& sender = "Engine");
    void SendConfigText(const std::string& address, const std::string& text, int command = CmdSet,
                        const std::string& sender = "Engine");
    void SendModuleUpdate(const std::string& address, const std::string& sender = "Engine");
    void Send(IVTXMessagePtr message);

    std::string GetName() override;
    void DeliverMessage(boost::shared_ptr<IVTXMessage> message) override;
    void DeliverParameterChange(const sParameterChange& change) override;
    int Connect(const std::string&, CVTXSerializablePtr) override { return 0; }
    void AddConnection(IVTXConnection* peer) override;
    boost::shared_ptr<IVTXController> GetController() override;
    CVTXSerializablePtr GetApplicationConfig() override { return config; }

    CVTXSerializablePtr config;

private:
    class CRecordingController;
    void RecordParameter(const sParameterChange& change);

    IVTXConnection& m_gui;
    std::thread::id m_thread;
    boost::shared_ptr<CRecordingController> m_controller;
    mutable std::mutex m_mutex;
    std::vector<sSentMessage> m_messages;
    std::vector<sSentParameter> m_parameters;
};

}  // namespace GuiTest
}  // namespace Veltrix
