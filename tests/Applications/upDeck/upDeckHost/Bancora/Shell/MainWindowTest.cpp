// The main window on the GUI side of a fake engine, offscreen: the form's
// start state, the module setup with its strips and connections, keys, the
// close handler, the court log and diagnostics lines, and the GUI side's rule
// for what engine threads deliver.

#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QThreadPool>
#include <QTranslator>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

#include "ShellTestSupport.h"
#include "GuiFixtures.h"
#include "VTXApplicationCfg.h"
#include "VTXAudioPrefsDlg.h"
#include "VTXBancoraMainWnd.h"
#include "VTXDelayedStartDlg.h"
#include "VTXExportLevelsDlg.h"
#include "VTXBancoraTrackScrollWdg.h"
#include "VTXBancoraTransportControlWdg.h"
#include "VTXBancoraMarkerEditDlg.h"
#include "VTXBancoraMarkersControlWdg.h"
#include "VTXBancoraTrackControlWdg.h"
#include "VTXHWNetworkPrefsDlg.h"
#include "VTXLogMachine.h"
#include "VTXPrefsDlg.h"
#include "VTXQtApplicationBancora.h"
#include "ui_bancoraMainWnd.h"
#include "ui_delayedStartDlg.h"
#include "VTXMessageBox.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;

namespace {

using ShellTest::CStateModule;

// Counts the parameter changes that reach it and the threads they arrive on.
class CCountingModule : public CVTXModule {
public:
    // Registered on the GUI connection, so the GUI side's controller delivers changes to it.
    CCountingModule(boost::shared_ptr<IVTXController> controller, const std::string& address)
        : CVTXModule(std::move(controller), address, kGUIConnection)
    {
    }
    // Shutdown runs here while the counters still exist, before the base class's destructor runs.
    ~CCountingModule() override { Shutdown(); }
    int Initialize(CVTXSerializablePtr) override { return 0; }
    int ApplyConfig(CVTXSerializablePtr) override { return 0; }
    // Every change is counted. A change that arrives on a thread other than the one that built the
    // module is also counted in offGuiThread.
    int OnParameterChange(const std::string&, int, double) override
    {
        ++changes;
        if (std::this_thread::get_id() != gui)
            ++offGuiThread;
        return 0;
    }
    // Atomic because a worker thread may deliver while the test thread reads.
    std::atomic<int> changes{0};
    std::atomic<int> offGuiThread{0};
    // Taken at construction. The test builds the module on its own thread, which the delivery
    // check treats as the GUI thread.
    std::thread::id gui = std::this_thread::get_id();
};

// Records the queued slot calls that wait for the window.
class CMetaCallFilter : public QObject {
public:
    // Qt posts QEvent::MetaCall for each queued slot call. Returning false lets each of them still
    // reach the window.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall)
            ++calls;
        return false;
    }
    int calls = 0;
};

class MainWindowTest : public testing::Test {
protected:
    // The shared config gets its defaults before any Make, so SetupModules sees a complete config.
    MainWindowTest() { app->setDefaults(); }
    // The window goes first and the global pool is drained next, so tasks the window started
    // finish before the members below are destroyed.
    ~MainWindowTest() override
    {
        window.reset();
        QThreadPool::globalInstance()->waitForDone();
    }
    CVTXBancoraMainWnd& Make(bool setup = true)
    {
        // The window is built without modules. SetupModules runs only when setup is true, so the
        // start-state tests see the bare form.
        window = std::make_unique<CVTXBancoraMainWnd>(nullptr, Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint,
                                                      gui.Controller(), kWholeConfigAddress, kGUIConnection,
                                                      QStringLiteral("/opt/kalx/bin/NotaviKALX"));
        if (setup)
            EXPECT_EQ(window->SetupModules(app), 0);
        return *window;
    }
    std::string Documents() const { return settings.Documents(); }
    QString ReadDiagnostics() const
    {
        // The file lies in the sandbox's documents folder. A missing or unreadable file reads as
        // an empty string.
        QFile file(QString::fromStdString(Documents() + "/Notavi_messages.txt"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Members are built in this order: the sandbox comes first, and gui comes before engine
    // because engine is built from it.
    CSettingsSandbox settings;
    CGuiSide gui;
    CFakeEngine engine{gui};
    CBoxResponder boxes;
    boost::shared_ptr<CVTXApplicationCfg> app{new CVTXApplicationCfg()};
    std::unique_ptr<CVTXBancoraMainWnd> window;
};

TEST_F(MainWindowTest, StartsWithTheFormsStartState)
{
    CVTXBancoraMainWnd& w = Make(false);
    Ui::bancoraMainWnd& ui = *w.Form();
    EXPECT_EQ(w.windowTitle(), "Notavi KALX");
    // Equal minimum and maximum fix the height at 680.
    EXPECT_EQ(w.height(), 680);
    EXPECT_EQ(w.minimumHeight(), 680);
    EXPECT_EQ(w.maximumHeight(), 680);

    // The order counts: the menubar's action at index i must be menu i's action, with the matching
    // title.
    const QList<QMenu*> menus = {ui.menuFile, ui.menuView, ui.menuTransport, ui.menuEdit, ui.menuOptions, ui.menuHelp};
    const QStringList titles = {"Session", "View", "Transport", "Edit", "Options", "Help"};
    ASSERT_EQ(ui.menubar->actions().size(), menus.size());
    for (int i = 0; i < menus.size(); ++i) {
        EXPECT_EQ(ui.menubar->actions()[i], menus[i]->menuAction());
        EXPECT_EQ(menus[i]->title(), titles[i]);
    }
    EXPECT_FALSE(ui.menuTransport->isEnabled());
    EXPECT_FALSE(ui.menuEdit->isEnabled());
    for (QAction* a : {ui.actionClose, ui.actionSave, ui.actionProperties, ui.actionExport, ui.actionTo_Local_Folder,
                       ui.actionExport_Levels_Dialog, ui.actionSaveAs})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    for (QAction* a : {ui.actionSave, ui.actionAccounts, ui.actionExport_Levels_Dialog,
                       ui.menuRecent_Sessions->menuAction()})
        EXPECT_FALSE(a->isVisible()) << a->objectName().toStdString();
    EXPECT_EQ(ui.actionExit->shortcut(), QKeySequence("Alt+F4"));

    // Before setup the jack button is hidden and shows the checking text with its start style
    // sheet.
    EXPECT_TRUE(ui.jackButton->isHidden());
    EXPECT_EQ(ui.jackButton->text(), "Checking...");
    EXPECT_EQ(ui.jackButton->styleSheet(), "QPushButton{background-color: rgb(255, 204, 0); border-radius: 3px;}");
    EXPECT_TRUE(ui.beeyButton->isHidden());

    auto* label = w.findChild<QLabel*>("initLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Initializing Notavi KALX application...");
    // The init label sits in a window of its own, which is not shown yet at construction.
    EXPECT_FALSE(label->window()->isVisible());
}

TEST_F(MainWindowTest, SetupBuildsEightHiddenStripsAndTheMasterSection)
{
    CVTXBancoraMainWnd& w = Make();
    const TrackControlMap strips = w.GetTrackControls();
    // The map is keyed by channel 0 to 7. Each strip found by the name inputStripN must be the
    // same object the map holds for that channel.
    ASSERT_EQ(strips.size(), 8u);
    for (int channel = 0; channel < 8; ++channel) {
        auto* strip = w.findChild<CVTXBancoraTrackControlWdg*>(QStringLiteral("inputStrip%1").arg(channel));
        ASSERT_NE(strip, nullptr) << channel;
        EXPECT_EQ(strip, strips.at(channel).get());
        EXPECT_TRUE(strip->isHidden());
        EXPECT_EQ(strip->width(), 58);
        auto* level = strip->findChild<QWidget*>("levelSlider");
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->height(), 190);
    }
    auto* master = w.findChild<CVTXBancoraTrackControlWdg*>("masterStrip");
    ASSERT_NE(master, nullptr);
    EXPECT_TRUE(master->isHidden());
    auto* chobot = w.findChild<QWidget*>("chobot");
    ASSERT_NE(chobot, nullptr);
    EXPECT_TRUE(chobot->isHidden());
    // The master strip hangs under "chobot", which is itself hidden.
    EXPECT_EQ(master->parentWidget(), chobot);

    // The marker list sits inside the transport and starts disabled.
    EXPECT_TRUE(w.GetMarkersControl()->parentWidget() != nullptr);
    EXPECT_FALSE(w.GetMarkersControl()->isEnabled());
    // The twelve listeners sit at the addresses of the engine parts they follow.
    const std::vector<std::string> listeners = {
        MakeChainConfigAddress(0),     MakeChainConfigAddress(1),     MakeChainConfigAddress(2),
        MakeChainConfigAddress(4),     MakeEffectModuleAddress(0, 1), MakeEffectModuleAddress(1, 0),
        MakeEffectModuleAddress(1, 2), MakeEffectModuleAddress(2, 1), MakeEffectModuleAddress(2, 3),
        MakeEffectModuleAddress(3, 0), kOfflineProcessorAddress,      kApplicationStateAddress};
    for (const std::string& address : listeners)
        EXPECT_NE(gui.Controller()->FindModule(address), nullptr) << address;
}

TEST_F(MainWindowTest, SessionOpenedReachesEveryWidgetOnce)
{
    // Counts the receivers through a view of the window that may ask.
    struct CView : CVTXBancoraMainWnd {
        // receivers is protected in QObject. Naming it through this derived struct yields a member
        // pointer that can be applied to the window.
        static int Receivers(CVTXBancoraMainWnd& w)
        {
            return (w.*(&CView::receivers))(SIGNAL(SessionOpened(bool)));
        }
    };
    CVTXBancoraMainWnd& w = Make();
    // Transport, marker list, scroll widget, the window itself, the network page, the export
    // levels dialog and eight strips.
    EXPECT_EQ(CView::Receivers(w), 14);

    // What each receiver lets the clerk change follows the signal.
    std::vector<QWidget*> faders;
    for (const auto& entry : w.GetTrackControls())
        faders.push_back(entry.second->findChild<QWidget*>("levelSlider"));
    ASSERT_NE(w.GetExportLevelsDialog(), nullptr);
    for (const auto& entry : w.GetExportLevelsDialog()->GetTrackControls())
        faders.push_back(entry.second->findChild<QWidget*>("levelSlider"));
    faders.push_back(w.findChild<QWidget*>("sliderTransport"));
    // Eight strips, eight strips of the export levels dialog and the transport slider make 17.
    ASSERT_EQ(faders.size(), 17u);
    auto* forward = w.GetTransportControl()->findChild<QWidget*>("forwardSvg");
    auto* insert = w.GetMarkersControl()->findChild<QWidget*>("insertSvg");
    ASSERT_TRUE(forward && insert);
    // Closed first and then opened, so both directions are checked. Each fader's
    // disableValueChange property is the opposite of the open state.
    for (bool open : {false, true}) {
        emit w.SessionOpened(open);
        EXPECT_EQ(w.IsSessionOpen(), open);
        EXPECT_EQ(w.Form()->actionClose->isEnabled(), open);
        EXPECT_EQ(forward->isEnabled(), open);
        EXPECT_EQ(insert->isEnabled(), open);
        for (QWidget* fader : faders) {
            ASSERT_NE(fader, nullptr);
            EXPECT_EQ(fader->property("disableValueChange").toBool(), !open) << fader->objectName().toStdString();
        }
    }
}

TEST_F(MainWindowTest, TheTenQueuedConnectionsRunAfterTheEmitterReturns)
{
    CVTXBancoraMainWnd& w = Make();
    CVTXHWNetworkPrefsDlg* network = w.GetPreferencesDialog()->networkPage;
    CVTXAudioPrefsDlg* audio = w.GetPreferencesDialog()->audioPage;
    ASSERT_NE(network, nullptr);
    ASSERT_NE(audio, nullptr);
    CMetaCallFilter filter;
    w.installEventFilter(&filter);
    // One emitter for each connection that must be queued to the window; each emitter passes
    // placeholder arguments.
    const std::vector<std::pair<const char*, std::function<void()>>> emitters = {
        {"ConnectionStateChanged", [&] { emit network->ConnectionStateChanged(true); }},
        {"BRStateChanged", [&] { emit network->BRStateChanged(); }},
        {"SendLogCode", [&] { emit network->SendLogCode(7); }},
        {"SendBRLogCodeAndQstring", [&] { emit network->SendBRLogCodeAndQstring("x", {}); }},
        {"SendMicTestEvent", [&] { emit network->SendMicTestEvent(0, "", ""); }},
        {"InformAboutUnaccessibleBR", [&] { emit network->InformAboutUnaccessibleBR({}); }},
        {"SomethingWithJack", [&] { emit audio->SomethingWithJack(true, 0); }},
        {"ASIOinitialized", [&] { emit audio->ASIOinitialized(true); }},
        {"ItIsJack", [&] { emit audio->ItIsJack(false); }},
        {"MarkersUpdatedInExportedSession", [&] { emit w.GetMarkersControl()->MarkersUpdatedInExportedSession(); }},
    };
    // After an emit no MetaCall has reached the window, so the slot did not run inside the
    // emitter. The posted events then deliver exactly one.
    for (const auto& [name, emitIt] : emitters) {
        filter.calls = 0;
        emitIt();
        EXPECT_EQ(filter.calls, 0) << name;
        // Only the window's MetaCall events are delivered, so other posted events stay queued.
        QCoreApplication::sendPostedEvents(&w, QEvent::MetaCall);
        EXPECT_EQ(filter.calls, 1) << name;
    }
    // The log strings of the network page go straight to the court log writer.
    filter.calls = 0;
    // No MetaCall reaches the window here, as it would for a queued connection.
    emit network->SendLogStrings("x", {});
    QCoreApplication::sendPostedEvents(&w, QEvent::MetaCall);
    EXPECT_EQ(filter.calls, 0);
}

TEST_F(MainWindowTest, KeysRewindOnF7AndExitOnAltF4WhileCtrlFDoesNothing)
{
    CVTXBancoraMainWnd& w = Make();
    Ui::bancoraMainWnd& ui = *w.Form();
    w.show();
    // The window must be active for QTest::keyClick to fire its shortcuts.
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QSignalSpy rewind(ui.actionRewind, &QAction::triggered);
    QSignalSpy pause(ui.actionPause, &QAction::triggered);
    QSignalSpy normal(ui.actionNormal, &QAction::triggered);
    QSignalSpy fullScreen(ui.actionFull_Screen, &QAction::triggered);

    QTest::keyClick(&w, Qt::Key_F7);
    // Ctrl+F must trigger neither pause nor either view action.
    QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(rewind.count(), 1);
    EXPECT_EQ(pause.count(), 0);
    EXPECT_EQ(normal.count() + fullScreen.count(), 0);

    // With nothing recording, Alt+F4 closes the window without any box.
    QTest::keyClick(&w, Qt::Key_F4, Qt::AltModifier);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(MainWindowTest, ClosingWhileRecordingAsksOnceAndOnlyYesTellsTheEngine)
{
    // The state module at effect address (0, 1) holding 1.0 is what makes close ask the recording
    // question.
    CStateModule recorder(engine.Controller(), MakeEffectModuleAddress(0, 1), 1.0);
    CVTXBancoraMainWnd& w = Make();
    w.show();

    // A No answer keeps the window open and sends nothing to the engine.
    boxes.Answer(QMessageBox::No);
    w.close();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Recording in progress. Are you sure to exit the application?");
    EXPECT_EQ(boxes.Shown()[0].title, "Notavi KALX");
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(engine.Messages().empty());
    EXPECT_TRUE(engine.Parameters().empty());

    // Clear forgets the boxes shown so far, so the count below counts only the second close.
    boxes.Clear();
    boxes.Answer(QMessageBox::Yes);
    w.close();
    EXPECT_EQ(boxes.Shown().size(), 1u);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.IsClosing());
    const auto sent = engine.Messages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].eventID, "DriverPrepareToExit");
    EXPECT_EQ(sent[0].eventType, "AudioInterfaceEvent");
    EXPECT_EQ(sent[0].address, "<dict><key>ASIO Host Configuration</key></dict>");
    EXPECT_EQ(sent[0].sender, "Main Window");
    // The exit message reaches the engine at once. The offline processor's parameter arrives only
    // after the GUI side is drained.
    gui.Drain();
    const auto parameters = engine.Parameters();
    ASSERT_EQ(parameters.size(), 1u);
    EXPECT_EQ(parameters[0].address, "<dict><key>Offline Processor</key></dict>");
    EXPECT_EQ(parameters[0].sender, "Export Dialog");
    EXPECT_EQ(parameters[0].index, 0);
    EXPECT_EQ(parameters[0].value, 0.0);
}

// Boxes and dialogs as a person gets them, for one case.
class CRealBoxes {
public:
    // Saves the variable, removes the responder and sets the variable to "0", so the code under
    // test shows real modal boxes. The destructor restores the saved value.
    CRealBoxes() : m_was(qgetenv("KALX_NONINTERACTIVE"))
    {
        SetBoxResponder({});
        qputenv("KALX_NONINTERACTIVE", "0");
    }
    ~CRealBoxes()
    {
        qputenv("KALX_NONINTERACTIVE", m_was);
        ReopenBoxesAfterTheEnd();
    }

private:
    // The value from before construction, written back by the destructor.
    const QByteArray m_was;
};

// Runs `act` from an event loop, as the program's own loop runs a click, and
// turns that loop until `until` holds or five seconds have passed.
void FromTheEventLoop(const std::function<void()>& act, const std::function<bool()>& until)
{
    // The act runs from a zero-time single shot, inside loop.exec, as a click does. A 10 ms timer
    // checks until, and after 5 s the loop quits anyway, so a hang ends the loop rather than the
    // test run.
    QEventLoop loop;
    QTimer::singleShot(0, &loop, act);
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (until())
            loop.quit();
    });
    look.start(10);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
}

// A termination signal while the quit question is open: the question closes
// unanswered and counts as Yes, the close goes on as Exit answered Yes does,
// and the end is told from the program's loop once the question's caller has returned.
TEST_F(MainWindowTest, ASignalOverTheQuitQuestionClosesAsYesAndEndsOnceTheQuestionHasReturned)
{
    CStateModule recorder(engine.Controller(), MakeEffectModuleAddress(0, 1), 1.0);
    CVTXBancoraMainWnd& w = Make();
    w.show();
    CRealBoxes real;
    bool closeReturned = false;
    int endedAtLevel = -1;
    bool endedAfterTheClose = false;
    // The signal comes once the question is up.
    QTimer signal;
    // Checks every 10 ms. It acts only once the question is open, then stops, so EndOnSignal is
    // called once.
    QObject::connect(&signal, &QTimer::timeout, &w, [&] {
        if (!QuestionOpen())
            return;
        signal.stop();
        w.EndOnSignal([&] {
            // The loop depth when the end runs. A value of 1 means the outer loop here, not the
            // question's nested loop.
            endedAtLevel = QThread::currentThread()->loopLevel();
            // true only if close had already returned when the end ran.
            endedAfterTheClose = closeReturned;
        });
    });
    signal.start(10);
    FromTheEventLoop(
        [&] {
            w.close();
            closeReturned = true;
        },
        [&] { return endedAtLevel >= 0; });
    // A timer that is still active never saw the question open.
    EXPECT_FALSE(signal.isActive()) << "the question never came";
    EXPECT_FALSE(QuestionOpen());
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.IsClosing());
    const auto sent = engine.Messages();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].eventID, "DriverPrepareToExit");
    EXPECT_EQ(endedAtLevel, 1);
    EXPECT_TRUE(endedAfterTheClose);

    // Nobody answers any more: a later question closes unanswered, never as No, and a dialog unseen.
    EXPECT_EQ(ShowModalBox(nullptr, QMessageBox::Question, QStringLiteral("Notavi KALX"), QStringLiteral("Again?"),
                           QMessageBox::Yes | QMessageBox::No),
              QMessageBox::NoButton);
    QDialog late;
    EXPECT_EQ(ExecDialog(late), QDialog::Rejected);
}

// A signal while a dialog runs its loop and a modal dialog is shown beside it
// (as the marker dialog is): both close unanswered, the dialog's caller goes on
// with the window still there, and the window closes after it has returned.
TEST_F(MainWindowTest, ASignalClosesTheDialogsAndThenTheWindowAfterTheDialogsCaller)
{
    CVTXBancoraMainWnd& w = Make();
    w.show();
    CRealBoxes real;
    // One dialog is only shown as modal, while the other is run through ExecDialog. The signal
    // waits for the second one.
    QDialog shown(&w);
    shown.setModal(true);
    shown.show();
    QDialog asked(&w);
    int answer = -1;
    bool visibleToTheCaller = false, ended = false;
    QTimer signal;
    QObject::connect(&signal, &QTimer::timeout, &w, [&] {
        if (!asked.isVisible())
            return;
        signal.stop();
        w.EndOnSignal([&] { ended = true; });
    });
    signal.start(10);
    FromTheEventLoop(
        [&] {
            // The caller must get Rejected and must still find the window visible when ExecDialog
            // returns.
            answer = ExecDialog(asked);
            visibleToTheCaller = w.isVisible();
        },
        [&] { return ended; });
    EXPECT_EQ(answer, QDialog::Rejected);
    EXPECT_TRUE(visibleToTheCaller);
    EXPECT_FALSE(shown.isVisible());
    EXPECT_TRUE(ended);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(MainWindowTest, ClosingWithNothingRunningAsksNothing)
{
    CVTXBancoraMainWnd& w = Make();
    w.show();
    w.close();
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_FALSE(w.isVisible());
    // With nothing running, closing never sets IsClosing.
    EXPECT_FALSE(w.IsClosing());
}

TEST_F(MainWindowTest, LifeIsWrittenToTheDiagnosticsFileAndTheCourtLog)
{
    const QString logs = QString::fromStdString(settings.Root() + "/logs");
    Make();
    // "created" is written when the window is built; "destr" only when it is destroyed.
    EXPECT_TRUE(ReadDiagnostics().contains("mainWnd created"));
    EXPECT_FALSE(ReadDiagnostics().contains("mainWnd destr"));
    // With a log folder at level 1, destroying the window leaves exactly one court log file, named
    // "Application Closed".
    window->GetLogMachine()->SetLogFolderAndLevel(logs.toStdString(), 1);
    window.reset();
    const QString lines = ReadDiagnostics();
    EXPECT_TRUE(lines.contains("mainWnd created\n") && lines.contains("mainWnd destr\n") &&
                lines.indexOf("mainWnd created\n") < lines.indexOf("mainWnd destr\n"))
        << lines.toStdString();

    QStringList names;
    for (QDirIterator it(logs, {"*.xml"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        names << QFileInfo(it.next()).fileName();
    ASSERT_EQ(names.size(), 1) << names.join(", ").toStdString();
    EXPECT_TRUE(names[0].endsWith(" - Application Closed.xml")) << names[0].toStdString();
}

TEST_F(MainWindowTest, LinkCodesAndBackupRecorderTextsBecomeInternalEntries)
{
    const QString logs = QString::fromStdString(settings.Root() + "/logs");
    CVTXBancoraMainWnd& w = Make(false);
    // Level 0 writes internal entries only.
    w.GetLogMachine()->SetLogFolderAndLevel(logs.toStdString(), 0);
    // Codes 0 and 9 each give an entry named under "KALX - Control connection". One of them is
    // named "Lost" and reads "After alive timeout".
    w.InsertLogByHWNtwCode(0);
    w.InsertLogByHWNtwCode(9);
    w.InsertLogByBRStrings("E2", {"first", "second", "third"});
    w.InsertLog(sLogDescription("Ordinary"));
    // The files are read only after the log machine's timer step has run.
    w.GetLogMachine()->onTimer();

    std::map<QString, QString> entries;  // name behind the time stamp -> content
    for (QDirIterator it(logs, {"*.xml"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The key is the base name after the first " - ", so "<stamp> - BR - E2" becomes "BR -
        // E2".
        entries[QFileInfo(path).completeBaseName().section(" - ", 1, -1)] = QString::fromUtf8(file.readAll());
    }
    // Two link entries and one backup recorder entry. The ordinary entry is not internal, so level
    // 0 leaves it out.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_TRUE(entries["KALX - Control connection - Lost"].contains("After alive timeout"));
    const auto link = std::count_if(entries.begin(), entries.end(),
                                    [](const auto& e) { return e.first.startsWith("KALX - Control connection"); });
    EXPECT_EQ(link, 2);
    const QString backup = entries["BR - E2"];
    // The second text is kept by level-2 entries only; a third has no place.
    EXPECT_TRUE(backup.contains("first"));
    EXPECT_FALSE(backup.contains("third"));
}

TEST_F(MainWindowTest, StartFinishesWithTheDriverResetAndAWeeklyCacheCheck)
{
    struct Case {
        const char* name;
        QString stored;  // "LastCachesCheckDate" before the start
        bool checked;    // the stored date becomes today
    };
    const QDate today = QDate::currentDate();
    // An empty or unparsable stored value counts as never checked. 8 days ago starts a check,
    // while exactly 7 days ago or a future date does not.
    const std::vector<Case> cases = {
        {"never", "", true},
        {"not a date", "yesterday", true},
        {"8 days ago", today.addDays(-8).toString(Qt::ISODate), true},
        {"7 days ago", today.addDays(-7).toString(Qt::ISODate), false},
        {"in the future", today.addDays(3).toString(Qt::ISODate), false},
    };
    CVTXBancoraMainWnd& w = Make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSettings().setValue("LastCachesCheckDate", c.stored);
        // The engine's record is cleared for each case, so exactly one message per start is
        // expected.
        engine.Clear();
        w.HandleCommandLineFiles({"/a/first.wav", "/a/second.wav"});
        // Any pool task started by the call finishes before the setting is read.
        QThreadPool::globalInstance()->waitForDone();
        EXPECT_EQ(QSettings().value("LastCachesCheckDate").toString(),
                  c.checked ? today.toString(Qt::ISODate) : c.stored);
        // The init label is gone once the start has finished.
        EXPECT_EQ(w.findChild<QLabel*>("initLabel"), nullptr);
        const auto sent = engine.Messages();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].eventID, "DriverReset");
        EXPECT_EQ(sent[0].address, "<dict><key>ASIO Host Configuration</key></dict>");
    }
}

TEST(DelayedStartDialog, CountsDownInTwentyStepsASecondOrStartsAtOnce)
{
    CVTXDelayedStartDlg dialog(nullptr, Qt::WindowFlags(), 2, QString(), "Start");
    Ui::delayedStartDlg& ui = *dialog.Form();
    EXPECT_EQ(dialog.windowTitle(), "Start");
    // 2 seconds at 20 steps a second give a maximum of 40.
    EXPECT_EQ(ui.progressBar->maximum(), 40);
    EXPECT_EQ(ui.labelTitle->text(), "Delayed start enabled. Application will start in 2 seconds.");
    dialog.show();
    // 20 timeouts are one second, which leaves 1 second and updates the text.
    for (int step = 0; step < 20; ++step)
        dialog.onTimeOut();
    EXPECT_EQ(dialog.SecondsLeft(), 1);
    EXPECT_EQ(ui.labelTitle->text(), "Delayed start enabled. Application will start in 1 seconds.");
    EXPECT_TRUE(dialog.isVisible());
    for (int step = 0; step < 20; ++step)
        dialog.onTimeOut();
    // After all 40 steps the dialog closes itself.
    EXPECT_FALSE(dialog.isVisible());

    CVTXDelayedStartDlg early(nullptr, Qt::WindowFlags(), 5, QString(), "Start");
    early.show();
    // Clicking the cancel button before the countdown ends rejects and hides the dialog.
    QTest::mouseClick(early.Form()->cancelButton, Qt::LeftButton);
    EXPECT_EQ(early.result(), QDialog::Rejected);
    EXPECT_FALSE(early.isVisible());
}

TEST_F(MainWindowTest, CzechTranslatorTurnsTheWindowAndTheDelayedStartIntoCzech)
{
    QTranslator czech;
    // The test fails at once if the translation file is not in the program's translations folder.
    ASSERT_TRUE(czech.load("NotaviKALX_cs", QString(KALX_PROGRAM_DIR) + "/translations"));
    QCoreApplication::installTranslator(&czech);
    {
        CVTXBancoraMainWnd& w = Make(false);
        Ui::bancoraMainWnd& ui = *w.Form();
        const QList<QMenu*> menus = {ui.menuFile, ui.menuView, ui.menuTransport, ui.menuEdit, ui.menuOptions, ui.menuHelp};
        const QStringList titles = {"Jednání", "Zobrazení", "Transport", "Úpravy", "Možnosti", "Nápověda"};
        for (int i = 0; i < menus.size(); ++i)
            EXPECT_EQ(menus[i]->title(), titles[i]);
        EXPECT_EQ(ui.actionExit->text(), "Konec");
        // The exit entry is looked up by its translated text.
        EXPECT_EQ(ui.actionExit->shortcut(), QKeySequence("Alt+F4"));
        EXPECT_EQ(ui.jackButton->text(), "Kontrola...");
        EXPECT_EQ(ui.jackButton->toolTip(), "Kontrola zvukového streamu");
        auto* label = w.findChild<QLabel*>("initLabel");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), "Inicializace aplikace Notavi KALX...");

        // Czech has three plural forms.
        const std::vector<std::pair<int, QString>> countdowns = {
            {1, "Odložený start je zapnutý. Aplikace se spustí za 1 sekundu."},
            {3, "Odložený start je zapnutý. Aplikace se spustí za 3 sekundy."},
            {5, "Odložený start je zapnutý. Aplikace se spustí za 5 sekund."}};
        for (const auto& [seconds, text] : countdowns) {
            CVTXDelayedStartDlg dialog(nullptr, Qt::WindowFlags(), seconds, QString(), "Start");
            EXPECT_EQ(dialog.Form()->labelTitle->text(), text);
            EXPECT_EQ(dialog.Form()->cancelButton->text(), "Spustit ihned");
        }
    }
    // Removed, so later tests see the English texts.
    QCoreApplication::removeTranslator(&czech);
}

TEST(GuiSideDelivery, ChangesFromAnotherThreadReachModulesOnlyAtTheDrain)
{
    CGuiSide gui;
    CCountingModule module(gui.Controller(), "<dict><key>Probe</key></dict>");
    const sParameterChange change("<dict><key>Probe</key></dict>", kEngineConnection, "Engine", 3, 0.5);
    const std::thread::id guiThread = std::this_thread::get_id();

    // Delivered from a worker thread, the change is held back: the module sees nothing until Drain
    // runs on this thread.
    std::thread worker([&] { DeliverToGuiSide(*gui.Controller(), guiThread, change); });
    worker.join();
    EXPECT_EQ(module.changes, 0);
    gui.Drain();
    EXPECT_EQ(module.changes, 1);

    // Delivered on the GUI thread itself, the change arrives at once, so the count reaches 2
    // without a drain.
    DeliverToGuiSide(*gui.Controller(), guiThread, change);
    EXPECT_EQ(module.changes, 2);
    // No change ran the module off the GUI thread, including the one sent from the worker.
    EXPECT_EQ(module.offGuiThread, 0);
}

}  // namespace
