// The main program's own entry, driven as a clerk drives it: Quick Start ->
// Create -> New Session -> OK, wait for the stream, hold the record button,
// record about ten seconds, hold the stop button, play back, look at the mini
// and micro views, stop, close the session, exit. Pictures of the recording,
// the playback, the mini and the micro view go beside <picture.png>.
// It lies beside the program, so the entry finds what the program finds there.
//
//   KalxMainRoad <picture.png> <machine registry file> [<recording ms> [signal | marker | close | quit |
//                stop-close | dialogs | open | server-loss | held:<act>[+<act>...] | <presses>]]
//
// The recording lasts about ten seconds unless given, as the recorder's time
// on the window counts them (a loaded machine's audio runs behind the clock).
// With "signal" the road stops while recording and waits, by the clock, for
// the test to end the program by a signal;
// with "close" it closes the session while recording (Session > Close, the
// question answered yes) and exits once it is closed; with "quit" it exits
// while recording (Exit, yes); with "stop-close" it holds the stop button and
// closes half a second after the stop, then exits; with "dialogs", after the
// stop it opens the session's dialogs by their menu shortcuts with the focus
// on the session's name (Ctrl+E export, Ctrl+, preferences, Ctrl+O open,
// F9 marker, Ctrl+N new session) and the About box from its menu, keeps a
// picture of each page and view beside <picture.png> ("MainRoadDialog<object
// name>[<page>|Advanced].png") and one of the whole screen with the dialog
// grown ("MainRoadScreen<object name>.png"), says "dialog <object name>
// pictures <n>", cancels it, then closes the session and exits. Where each
// window lies, the start dialog's and the main window's included, it says as
// "frame <object name> <view> <x> <y> <w> <h> area <x> <y> <w> <h>": the
// window's frame at its first show ("shown") and after each growth or page
// ("page<n>", "advanced"), and its screen's available area;
// with "open" it records nothing: once the session is open and its stream
// confirmed it stops its own timer and waits for the signal (a session left
// open, as the idle benchmark measures it);
// with "server-loss" the program's own JACK server is taken away by the test
// and every box after the start is a real one left unanswered: at the start
// dialog it says "start dialog, server <pid>" and goes on once another
// server of its own runs ("server replaced <pid>"); once the session's stream
// is confirmed it says "stream ok <n> server <pid> longest wait <ms>" each
// time the stream button turns green again (the longest time the window's
// thread gave no turn to the road since the last), "stream lost" when it
// turns red, "box <text>" for each box that comes up, "target <x> <y>" where
// a click reaches the window or its topmost box, and "pressed" for each
// mouse press the GUI thread takes from the X server (on any of its windows); at the third "stream ok" it presses
// OK on every open box, records as the road does and closes;
// with "take-loss" it records as the road does while the test takes the
// program's own JACK server away, every box after the start a real one that
// the road answers with OK two seconds after it came ("box at <ms since boot>
// <text>", "box answered <text>"), and says "stream ok at <ms>" and "stream
// lost at <ms>" as the stream button turns, "driver running at <ms>" and
// "driver stopped at <ms>" as the engine tells its driver's state, and "take
// stop pressed at <ms>";
// with "held:" and acts joined by "+" the program's own JACK server is
// stopped by the test before each act, and every box after the session's
// stream is a real one: for each act the road brings the session to what the
// act needs (closed for "open", else open, opened again by its name after a
// close), for an act named with "-take" records the given time, then says
// "hold <n> server <pid>", waits for the file "hold-<n>" in KALX_ROAD_ACK
// (the test has stopped that server), waits two seconds more and says
// "acting <act> at <ms since boot>" as it does it: "close" (Session > Close),
// "quit" (Exit), "wmclose" (the window manager's close, WM_DELETE_WINDOW, sent
// through the X server), "signal" (SIGTERM to itself), "stop" (the stop
// button held; "stopped after <ms>" once the take has ended), "prefs" (Options >
// Preferences), "open" (Session > Open, the session picked in its dialog),
// "play" (the play button; "playing after <ms>" once it plays), "marker"
// (Edit > Insert Marker), "flag" (the markers' insert button), "menu:<action>"
// (the window's action of that object name); after the last three it says
// "modal <object name> after <ms> <title>" for the modal window that came,
// e.g. "held:close+signal-take". It answers yes
// to every question after the act and leaves every other box up, telling
// "box <text>"; with KALX_ROAD_CLICK_QUESTIONS=1 it says "question <x> <y>
// <text>" instead, where the question's Yes button lies on the screen, and
// leaves the click to the test, through the X server; "stream lost <ms> after
// the act" tells when the stream button turned red meanwhile. A close is told
// "closed after <ms> longest turn <ms>" (the longest time the window's thread
// gave no turn to the road since the act); before the next act it waits for
// the file "closed-<n>" in KALX_ROAD_ACK (the test has read the session's
// records as the close left them);
// after "prefs" and "open" it waits for another server of the program's own
// with the stream confirmed ("server replaced <pid> after <ms> longest turn
// <ms>"), then cancels the preferences. After the last act that leaves the
// program running it closes the session and exits;
// with "marker" it first inserts a marker as the clerk does (insert button,
// name, OK) a second into the recording, says "marker set <name>", and waits
// for the signal the given time after that; with a number it presses record
// that many times, each recording as long.
//
// The machine-wide settings (the JACK server to use) come from the given file,
// as a test sandbox keeps them; everything else is the program's own start.
// With a count of presses the record and stop buttons are held that many times
// in the one session, each recording about the given seconds long; after each
// stop, once the W64's header holds what the recorder counted, it prints
// "road: press <n> recorded <ms> elapsed <s> times <a> <b> <c> <d> frames <a> <b>
// <c> <d> rate <Hz> file <W64>": the time between this road seeing recording
// and seeing stopped; the growth of the recorder's own count of the file's
// length; and when the window executed the record press (a), showed recording
// (b), executed the stop press (c) and showed stopped (d), in ms of the road's
// clock and in frames of the JACK server's (its latest cycle's start). The
// recording lies within a..d and covers at least b..c; a busy window thread
// widens these bounds, it does not move them. A starved server runs fewer
// frames than the wall clock, so the recording is measured in its frames;
// "xruns <n> period <frames>" follows: the server's xruns between b and c,
// each a period the program's client may have missed.
//
// After each take's stop it says "shown at the stop press <s>": the recorder's
// time on the window when the window executed the stop press, all the file
// should hold then, however late a starved machine came to the press.
//
// With KALX_ROAD_COPY_TO set to a folder, once the close has written the
// export's hash record the road says "reopening, recorded <s>" (the seconds
// the W64 holds), opens the same session again by its name in the sessions
// folder, records about five seconds more ("reopen recorded") and closes it.
// After that close the session folder is copied there, the copy opened and
// recorded into about five seconds more ("copy recorded"), and closed again;
// it prints "road: original <file> <sha256>" for the original's export and
// its record as they were before the copy was opened.
//
// With KALX_ROAD_ACK naming a folder, after each press but the last the road
// waits for the file "press-<n>" there: the test has read the W64 as that
// press left it.
//
// With KALX_ROAD_TRACE naming a file, every fact goes there too with its
// time, with each change of the step, the stream button and the record
// buttons, the recorder's states and seconds, and the court log's entries at
// the end: the timeline of a run that went wrong.
//
// It says "gl driver <path>" when a GL driver is mapped once the windows are up.
//
// Prints "road: <fact>" lines for the test that runs it, then
// "road: entry returned <code>", and ends with the entry's code (2 when a step
// did not come within its time, 3 when a thread was left running).

#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QApplication>
#include <QDialog>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTime>
#include <QTimer>

#include <jack/jack.h>
#include <xcb/xcb.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "VTXAudioPrefsDlg.h"
#include "VTXBancoraMainWnd.h"
#include "VTXBancoraMainWndMini.h"
#include "VTXBancoraSessionManager.h"
#include "VTXPrefsDlg.h"
#include "VTXBancoraTransportControlWdg.h"
#include "AudioIO/VTXJackServerControl.h"
#include "VTXMessageBox.h"
#include "VTXPlatformRegistry.h"
#include "VTXShellMain.h"
#include "VTXThreadsEnd.h"
#include "ui_bancoraMainWnd.h"
#include "ui_bancoraMainWndMini.h"

using namespace Veltrix;

namespace {

QString g_picture;
int g_presses = 1;
int g_recordingMs = 10000;
bool g_waitForSignal = false;
bool g_clerkMarker = false;
// The "dialogs" ending opens the session's dialogs: none of them is answered.
bool g_visiting = false;
// How the recording ends: "close", "quit", "stop-close", or empty.
std::string g_ending;
const char* const kClerkMarker = "Clerk marker";
double g_recordedSeconds = 0.0;
// The recorder's last reported length of the session's file.
double g_elapsedSeconds = 0.0;
QElapsedTimer g_clock;
// The server the program ran when the start dialog came.
pid_t g_firstServer = 0;
// The "held:" ending's acts in order, e.g. "close", "quit-take".
std::vector<std::string> g_heldActs;

// The JACK server's frame count at the start of its latest cycle, read through
// a client of the road's own; -1 without the server.
class CAudioClock {
public:
    CAudioClock()
        : m_client(jack_client_open("road-clock", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                    nullptr, ReadJackSettings().serverName.c_str()))
    {
        // The server's xruns: each may be a cycle the program's client missed, and with it a
        // period the recording never got. Told to active clients only.
        if (m_client && jack_set_xrun_callback(m_client, &CAudioClock::Xrun, this) == 0)
            jack_activate(m_client);
    }
    ~CAudioClock()
    {
        if (m_client)
            jack_client_close(m_client);
    }
    qint64 Frames() const { return m_client ? qint64(jack_last_frame_time(m_client)) : -1; }
    int Rate() const { return m_client ? int(jack_get_sample_rate(m_client)) : 0; }
    int Period() const { return m_client ? int(jack_get_buffer_size(m_client)) : 0; }
    long Xruns() const { return m_xruns.load(); }

private:
    static int Xrun(void* self)
    {
        static_cast<CAudioClock*>(self)->m_xruns.fetch_add(1);
        return 0;
    }
    jack_client_t* m_client;
    std::atomic<long> m_xruns{0};
};

void Say(const QString& fact)
{
    std::fprintf(stdout, "road: %s\n", fact.toUtf8().constData());
    std::fflush(stdout);
    static FILE* trace = qEnvironmentVariableIsEmpty("KALX_ROAD_TRACE")
                             ? nullptr
                             : std::fopen(qgetenv("KALX_ROAD_TRACE").constData(), "a");
    if (trace) {
        std::fprintf(trace, "%s road: %s\n", QTime::currentTime().toString("hh:mm:ss.zzz").toUtf8().constData(),
                     fact.toUtf8().constData());
        std::fflush(trace);
    }
}

void StartRoad();
CVTXBancoraMainWnd* MainWindow();

// Milliseconds since the machine's boot: the clock a test reads process start times by.
qint64 BootMs()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

QString Sha256Of(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

// Copies the folder with everything in it; false when anything failed.
bool CopyFolder(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    bool copied = true;
    QDirIterator files(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString target = to + "/" + QDir(from).relativeFilePath(file);
        copied = QDir().mkpath(QFileInfo(target).absolutePath()) && QFile::copy(file, target) && copied;
    }
    return copied;
}

// The start dialog's Create and the new-session dialog's OK, as the clerk
// clicks them; every other box or dialog is refused and told.
// A picture of `widget` beside the recording's, named `name`.
bool SaveBeside(QWidget* widget, const QString& name)
{
    return widget->grab().toImage().save(QFileInfo(g_picture).absolutePath() + QLatin1Char('/') + name);
}

// Where `window` lies on its screen, as the clerk sees it (its frame included).
void SayFrame(const QWidget& window, const QString& view)
{
    const QRect frame = window.frameGeometry();
    const QScreen* screen = window.screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    Say(QString("frame %1 %2 %3 %4 %5 %6 area %7 %8 %9 %10")
            .arg(window.objectName(), view)
            .arg(frame.x())
            .arg(frame.y())
            .arg(frame.width())
            .arg(frame.height())
            .arg(area.x())
            .arg(area.y())
            .arg(area.width())
            .arg(area.height()));
}

void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A picture of the whole screen, every window on it, beside the recording's.
bool SaveScreen(const QString& name)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen &&
           screen->grabWindow(0).toImage().save(QFileInfo(g_picture).absolutePath() + QLatin1Char('/') + name);
}

// A dialog the "dialogs" ending opened, shown as the clerk sees it: where it
// lies and a picture of each of its pages and of its advanced view, then cancelled.
int KeepPictures(QDialog& dialog)
{
    dialog.show();
    // A picture of a dialog not yet drawn or listed tells the fault; it is not waited for longer.
    (void)QTest::qWaitForWindowExposed(&dialog);
    // The open dialog lists the sessions first.
    if (auto* updating = dialog.findChild<QWidget*>("label_updating"))
        (void)QTest::qWaitFor([updating] { return updating->isHidden(); }, 10000);
    Settle();
    SayFrame(dialog, "shown");
    const QString name = QStringLiteral("MainRoadDialog") + dialog.objectName();
    int saved = 0;
    if (auto* tabs = dialog.findChild<QTabWidget*>("tabWidget")) {
        for (int page = 0; page < tabs->count(); ++page) {
            tabs->setCurrentIndex(page);
            Settle();
            SayFrame(dialog, QString("page%1").arg(page));
            saved += SaveBeside(&dialog, name + QString::number(page) + ".png");
        }
    } else {
        saved += SaveBeside(&dialog, name + ".png");
        auto* advanced = dialog.findChild<QPushButton*>("pushButton_advanced");
        if (advanced && advanced->isVisible()) {
            advanced->click();
            Settle();
            SayFrame(dialog, "advanced");
            saved += SaveBeside(&dialog, name + "Advanced.png");
        }
    }
    SaveScreen(QStringLiteral("MainRoadScreen") + dialog.objectName() + ".png");
    Say(QString("dialog %1 pictures %2").arg(dialog.objectName()).arg(saved));
    dialog.reject();
    return QDialog::Rejected;
}

// The process id of the program's own JACK server; 0 when it holds none.
pid_t OwnServerPid()
{
    const auto layer = std::dynamic_pointer_cast<CVTXJackProcessLayer>(ProgramJackServer());
    return layer ? layer->ServerPid() : 0;
}

// A real box, left to the clerk: the road presses its OK later.
int RealBox(const sBoxRequest& request)
{
    QMessageBox box(request.icon, request.title, request.text, request.buttons);
    return box.exec();
}

int Answer(const sBoxRequest& request)
{
    if (request.kind == sBoxRequest::Kind::Dialog && request.dialog) {
        QDialog& dialog = *request.dialog;
        if (dialog.objectName() == "startDlg") {
            if (g_ending == "dialogs") {
                dialog.show();
                (void)QTest::qWaitForWindowExposed(&dialog);
                Settle();
                SayFrame(dialog, "shown");
                SaveScreen("MainRoadScreenStart.png");
            }
            // The clerk reads the dialog while the engine comes up.
            const bool started = QTest::qWaitFor(
                [] {
                    CVTXBancoraMainWnd* window = MainWindow();
                    return window && window->IsApplicationStarted();
                },
                60000);
            Say(QString("start dialog, application started %1").arg(started));
            if (g_ending == "server-loss") {
                // The dialog stays up for real; the road presses Create once
                // the stream check alone has replaced the lost server.
                g_firstServer = OwnServerPid();
                Say(QString("start dialog, server %1").arg(g_firstServer));
                StartRoad();
                return dialog.exec();
            }
            StartRoad();
            if (auto* create = dialog.findChild<QPushButton*>("pushButtonCreate"))
                QTest::mouseClick(create, Qt::LeftButton);
            return dialog.result();
        }
        if (dialog.objectName() == "dialogNewSession" && !g_visiting) {
            Say("new session dialog");
            for (auto [field, text] : {std::pair{"lineEdit_cisloSenatu", "12"}, {"lineEdit_rejstrik", "T"},
                                       {"lineEdit_beznecisloveci", "345"}, {"lineEdit_rok", "2023"}})
                if (auto* edit = dialog.findChild<QLineEdit*>(field))
                    QTest::keyClicks(edit, text);
            if (auto* ok = dialog.findChild<QPushButton*>("okButton"))
                QTest::mouseClick(ok, Qt::LeftButton);
            return dialog.result();
        }
        if (g_ending == "dialogs")
            return KeepPictures(dialog);
        Say("unexpected dialog " + dialog.objectName());
        return QDialog::Rejected;
    }
    // Ending a recording by closing or quitting: the clerk means it.
    if (!g_ending.empty() && (request.buttons & QMessageBox::Yes)) {
        Say("answered yes " + request.text);
        return QMessageBox::Yes;
    }
    if (g_ending == "server-loss" || g_ending == "take-loss") {
        Say("real box " + request.text);
        return RealBox(request);
    }
    Say("unexpected box " + request.title + " | " + request.text);
    return AnswerChangingNothing(request.buttons);
}

bool RedPixels(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 100 && c.blue() < 100)
                return true;
        }
    return false;
}

// Seconds of sound the W64 header at `path` says its data chunk holds; -1 when it does not read.
double W64HeaderSeconds(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.read(4096);
    // Little-endian numbers of `n` bytes.
    const auto number = [&bytes](int at, int n) {
        quint64 v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = (v << 8) | quint8(bytes[at + i]);
        return v;
    };
    double rate = 0, blockAlign = 0;
    // Chunks after the 40-byte riff and wave header: a GUID whose first four bytes name it, a size
    // counting the 24-byte chunk header, the body, padding to 8 bytes.
    for (int at = 40; at + 24 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const quint64 size = number(at + 16, 8);
        if (id == "fmt " && at + 24 + 16 <= bytes.size()) {
            rate = number(at + 24 + 4, 4);
            blockAlign = number(at + 24 + 12, 2);
        } else if (id == "data") {
            return rate > 0 && blockAlign > 0 && size >= 24 ? double(size - 24) / blockAlign / rate : -1;
        }
        if (size < 24)
            return -1;
        at += int((size + 7) & ~quint64(7));
    }
    return -1;
}

CVTXBancoraMainWnd* MainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<CVTXBancoraMainWnd*>(widget))
            return window;
    return nullptr;
}

// Each mouse press the X server hands to the program, told when the GUI thread
// takes it from the connection: whichever window it lands on, one that a box
// blocks included.
class CClickWatch : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, long*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<xcb_generic_event_t*>(message);
        const int kind = event->response_type & 0x7f;
        // The input extension's press (XI_ButtonPress) where Qt uses it, else the core one.
        if (kind == XCB_BUTTON_PRESS ||
            (kind == XCB_GE_GENERIC && reinterpret_cast<const xcb_ge_generic_event_t*>(event)->event_type == 4))
            Say("pressed");
        return false;
    }
};

// The window manager's close (what Alt+F4 asks for): WM_DELETE_WINDOW in a
// WM_PROTOCOLS message to `window`, through the X server as a window manager
// sends it. False when it could not be sent.
bool SendDeleteWindow(const QWidget& window)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const auto atom = [connection](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    };
    bool sent = false;
    if (!xcb_connection_has_error(connection)) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = xcb_window_t(window.winId());
        message.type = atom("WM_PROTOCOLS");
        message.data.data32[0] = atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        if (message.type != XCB_ATOM_NONE && message.data.data32[0] != XCB_ATOM_NONE) {
            xcb_generic_error_t* error = xcb_request_check(
                connection, xcb_send_event_checked(connection, 0, message.window, XCB_EVENT_MASK_NO_EVENT,
                                                   reinterpret_cast<const char*>(&message)));
            sent = !error;
            std::free(error);
        }
    }
    xcb_disconnect(connection);
    return sent;
}

// The steps, each waiting for its condition; runs on a timer of the program's own event loop.
class CRoad : public QObject {
public:
    CRoad()
    {
        // The windows are up: a GL driver loaded by the X platform would show here.
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (maps.open(QIODevice::ReadOnly))
            for (const QByteArray& line : maps.readAll().split('\n'))
                if (line.endsWith("_dri.so")) {
                    Say("gl driver " + QString::fromLocal8Bit(line.mid(line.lastIndexOf(' ') + 1)));
                    break;
                }
        m_timer.setInterval(50);
        connect(&m_timer, &QTimer::timeout, this, &CRoad::Step);
        m_timer.start();
        m_since.start();
        if (g_ending == "server-loss") {
            m_step = 40;
            m_beat.start();
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Timer) {
            QPushButton* record = Button("recordButton");
            QPushButton* stop = Button("stopRecordingButton");
            const auto holdOf = [watched](QPushButton* button) {
                return button && button->isDown() && watched == button->findChild<QTimer*>("holdTimer");
            };
            if (holdOf(record) && m_recordClick < 0) {
                Stamp(m_recordClick, m_recordClickFrames);
            } else if (holdOf(stop) && m_recordingSeen >= 0 && m_stopClick < 0) {
                Stamp(m_stopClick, m_stopClickFrames);
                m_shownAtStop = m_shownSeconds;
                m_xrunsWhileRecording = m_audioClock ? m_audioClock->Xruns() - m_xrunsAtStart : 0;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPushButton* Button(const char* name)
    {
        return m_window ? m_window->GetTransportControl()->findChild<QPushButton*>(name) : nullptr;
    }
    // A moment of a press on both clocks.
    void Stamp(qint64& ms, qint64& frames)
    {
        ms = g_clock.elapsed();
        frames = m_audioClock ? m_audioClock->Frames() : -1;
    }
    // Moves on to the next step; a step that waits longer than `limitMs` ends the run.
    void Next() { ++m_step, m_since.restart(); }
    bool Late(int limitMs, const char* what)
    {
        if (m_since.elapsed() < limitMs)
            return false;
        Say(QString("late: ") + what);
        m_timer.stop();
        QCoreApplication::exit(2);
        return true;
    }

    void Trace(QPushButton* record, QPushButton* stop)
    {
        if (!m_window || !record || !stop || qEnvironmentVariableIsEmpty("KALX_ROAD_TRACE"))
            return;
        static QElapsedTimer clock;
        if (!clock.isValid()) {
            clock.start();
            connect(m_window->GetTransportControl().get(), &CVTXBancoraTransportControlWdg::RecordStateChanged, this,
                    [](double state) { Say(QString("trace %1 recorder state %2").arg(clock.elapsed()).arg(state)); });
            connect(m_window->GetTransportControl().get(), &CVTXBancoraTransportControlWdg::TrackRecTimeValueChanged,
                    this, [](double seconds) {
                        static int last = -1;
                        if (int(seconds) != last)
                            Say(QString("trace %1 rec time %2").arg(clock.elapsed()).arg(seconds, 0, 'f', 2));
                        last = int(seconds);
                    });
            connect(qApp, &QCoreApplication::aboutToQuit, this, [] {
                QDir logs(qEnvironmentVariable("HOME") + "/../work/logs");
                for (const QString& file : logs.entryList(QDir::Files, QDir::Name))
                    Say("trace log " + file);
            });
        }
        const QString state = QString("step %1 round %2 open %3 stream '%4' record %5%6 stop %7%8 recording %9")
                                  .arg(m_step)
                                  .arg(int(m_round))
                                  .arg(m_window->IsSessionOpen())
                                  .arg(m_window->Form()->jackButton->text())
                                  .arg(record->isEnabled() ? "E" : "-")
                                  .arg(record->isChecked() ? "C" : "-")
                                  .arg(stop->isEnabled() ? "E" : "-")
                                  .arg(stop->isChecked() ? "C" : "-")
                                  .arg(m_window->GetTransportControl()->IsRecording());
        if (state != m_traced)
            Say(QString("trace %1 %2").arg(clock.elapsed()).arg(state));
        m_traced = state;
    }

    void Step()
    {
        QPushButton* record = Button("recordButton");
        QPushButton* stop = Button("stopRecordingButton");
        Trace(record, stop);
        if (g_ending == "take-loss" && m_window)
            WatchTakeLoss();
        if (m_step >= 60 && m_step < 80) {
            StepHeld(record, stop);
            return;
        }
        switch (m_step) {
        case 0:  // the session the dialogs created, and the confirmed stream
            m_window = MainWindow();
            if (!m_window || !m_window->IsSessionOpen() || !record ||
                !m_window->Form()->jackButton->styleSheet().contains("rgb(0, 255, 0)") || !record->isEnabled()) {
                Late(90000, "session and stream");
                return;
            }
            if (m_press == 0 && m_round == eRound::Hearing && m_streamOks == 0) {
                Say("session name " + m_window->GetTransportControl()->GetSessionNameField()->toolTip());
                // The recorded time as the transport last showed it, told when the program ends.
                connect(m_window->GetTransportControl().get(), &CVTXBancoraTransportControlWdg::TrackRecTimeValueChanged,
                        this, [this](double seconds) {
                            g_recordedSeconds = std::max(g_recordedSeconds, seconds);
                            m_shownSeconds = seconds;
                        });
                connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
                    Say(QString("recorded seconds %1").arg(g_recordedSeconds, 0, 'f', 3));
                    // How the program came to its end, for a run that went wrong.
                    Say(QString("quitting: session open %1, window visible %2, quits after close %3, waiting %4")
                            .arg(m_window->IsSessionOpen())
                            .arg(m_window->isVisible())
                            .arg(m_window->QuitsAfterClose())
                            .arg(m_window->GetSessionManager()->IsWaiting()));
                });
                // When the window executes each press and shows each state, for the bounds of a press.
                connect(m_window->GetTransportControl().get(), &CVTXBancoraTransportControlWdg::TrackRecTimeValueChanged,
                        this, [](double seconds) { g_elapsedSeconds = seconds; });
                // A press executes when its hold timer fires: stamped there, before the
                // window's own handling, which a starved GUI thread may take a while over
                // with the recorder already started or stopped.
                for (QPushButton* button : {record, stop})
                    if (QTimer* hold = button->findChild<QTimer*>("holdTimer"))
                        hold->installEventFilter(this);
                connect(m_window->GetTransportControl().get(), &CVTXBancoraTransportControlWdg::RecordStateChanged,
                        this, [this](double state) {
                            if (state == 2.0 && m_recordClick >= 0 && m_recordingSeen < 0) {
                                Stamp(m_recordingSeen, m_recordingSeenFrames);
                                m_xrunsAtStart = m_audioClock ? m_audioClock->Xruns() : 0;
                            }
                            if (state == 0.0 && m_stopClick >= 0 && m_stoppedSeen < 0)
                                Stamp(m_stoppedSeen, m_stoppedSeenFrames);
                        });
                Say(QString("visible strips %1").arg(m_window->VisibleChannels()));
                Say(QString("four-track export %1").arg(m_window->GetTransportControl()->GetExport4TSubmix()));
            }
            if (g_ending == "open") {
                m_timer.stop();
                Say("session open, waiting for a signal");
                return;
            }
            if (g_ending == "held") {
                // From here on every box is real and waits for a person.
                SetBoxResponder({});
                m_name = m_window->GetSessionManager()->GetSessionName();
                connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
                    if (m_acted.isValid())
                        Say(QString("quitting %1 after the act, longest turn %2")
                                .arg(m_acted.elapsed())
                                .arg(std::max(m_longestWait, m_beat.elapsed())));
                });
                m_beat.start();
                m_step = 60;
                m_since.restart();
                return;
            }
            if (g_ending == "server-loss" && m_streamOks == 0) {
                // From here on every box is real and waits for a person.
                SetBoxResponder({});
                qApp->installNativeEventFilter(&m_clicks);
                m_streamOks = 1;
                m_streamGreen = true;
                m_beat.start();
                Say(QString("stream ok 1 server %1 longest wait 0").arg(OwnServerPid()));
                m_step = 30;
                return;
            }
            m_recordClick = m_recordingSeen = m_stopClick = m_stoppedSeen = -1;
            m_recordClickFrames = m_recordingSeenFrames = m_stopClickFrames = m_stoppedSeenFrames = -1;
            m_shownAtStop = -1.0;
            if (g_presses > 1 && !m_audioClock)
                m_audioClock = std::make_unique<CAudioClock>();
            m_elapsedBefore = g_elapsedSeconds;
            QTest::mousePress(record, Qt::LeftButton);
            Next();
            return;
        case 1:  // the record button is held past its hold time, until it reacts
            if (m_since.elapsed() < 600 || (!record->isChecked() && m_since.elapsed() < 3000))
                return;
            QTest::mouseRelease(record, Qt::LeftButton);
            Next();
            return;
        case 2:  // the recorder reports recording (the stream check may enable a stop button still checked)
            if (!stop->isEnabled() || stop->isChecked()) {
                if (m_since.elapsed() >= 10000)
                    Say(QString("buttons at the start: record enabled %1 checked %2, stop enabled %3 checked %4, "
                                "recording %5")
                            .arg(record->isEnabled())
                            .arg(record->isChecked())
                            .arg(stop->isEnabled())
                            .arg(stop->isChecked())
                            .arg(m_window->GetTransportControl()->IsRecording()));
                Late(10000, "recording");
                return;
            }
            m_recorded.start();
            m_startSeconds = m_shownSeconds;
            Next();
            return;
        case 3:  // a picture while recording, its buttons drawn
            if (m_press > 0 || m_round != eRound::Hearing) {
                Next();
                return;
            }
            if (m_recorded.elapsed() < 1000)
                return;
            Say(QString("picture saved %1").arg(m_window->grab().toImage().save(g_picture)));
            Say(QString("record button drawn %1").arg(RedPixels(record->grab().toImage())));
            Next();
            return;
        case 4:  // about the recording's length, the stop hold included
            if (g_clerkMarker && !m_markerSet) {
                if (!InsertClerkMarker())
                    return;
                m_markerSet = true;
                // The wait for the signal counts from the marker.
                m_recorded.restart();
            }
            // The length the recording window shows, not the wall clock's: on
            // a starved machine the audio runs behind the clock, as the clerk
            // sees by the time display. The stop's hold records on.
            if (g_ending == "close" || g_ending == "quit") {
                if (m_recorded.elapsed() < g_recordingMs)
                    return;
                Say(QString("ending by %1 while recording").arg(QString::fromStdString(g_ending)));
                if (g_ending == "quit") {
                    m_timer.stop();
                    m_window->Form()->actionExit->trigger();
                    return;
                }
                m_window->Form()->actionClose->trigger();
                m_step = 12;
                m_since.restart();
                return;
            }
            if (!g_waitForSignal) {
                if ((m_shownSeconds - m_startSeconds) * 1000.0 < g_recordingMs - 600) {
                    Late(6 * g_recordingMs + 30000, "recorded time");
                    return;
                }
            } else if (m_recorded.elapsed() < g_recordingMs - 400) {
                return;
            }
            if (g_waitForSignal) {
                m_timer.stop();
                Say(QString("recording for %1 ms, waiting for a signal").arg(m_recorded.elapsed() + 600));
                return;
            }
            if (g_ending == "take-loss")
                Say(QString("take stop pressed at %1").arg(BootMs()));
            QTest::mousePress(stop, Qt::LeftButton);
            Next();
            return;
        case 5:
            if (m_since.elapsed() < 600 || (!stop->isChecked() && m_since.elapsed() < 3000))
                return;
            QTest::mouseRelease(stop, Qt::LeftButton);
            Next();
            return;
        case 6:  // stopped
            if (!record->isEnabled() || record->isChecked() || stop->isEnabled()) {
                if (m_since.elapsed() >= 10000)
                    Say(QString("buttons at the stop: record enabled %1 checked %2, stop enabled %3, recording %4")
                            .arg(record->isEnabled())
                            .arg(record->isChecked())
                            .arg(stop->isEnabled())
                            .arg(m_window->GetTransportControl()->IsRecording()));
                Late(10000, "stop");
                return;
            }
            if (g_presses > 1) {
                // The writer closes the file after the stop; the press is told once it is on disk
                // as the recorder counted it (or after 10 s, when the difference is the fault).
                if (!m_stopped.isValid())
                    m_stopped.start();
                const QString w64 = m_window->GetSessionManager()->GetSessionAudioFilePath();
                if (std::abs(W64HeaderSeconds(w64) - g_elapsedSeconds) > 0.002 && m_stopped.elapsed() < 10000)
                    return;
                m_stopped.invalidate();
            }
            Say(QString("shown at the stop press %1").arg(m_shownAtStop, 0, 'f', 3));
            if (++m_press < g_presses || g_presses > 1) {
                Say(QString("press %1 recorded %2 elapsed %3 times %4 %5 %6 %7 frames %8 %9 %10 %11 rate %12 %13")
                        .arg(m_press)
                        .arg(m_recorded.elapsed())
                        .arg(g_elapsedSeconds - m_elapsedBefore, 0, 'f', 4)
                        .arg(m_recordClick)
                        .arg(m_recordingSeen)
                        .arg(m_stopClick)
                        .arg(m_stoppedSeen)
                        .arg(m_recordClickFrames)
                        .arg(m_recordingSeenFrames)
                        .arg(m_stopClickFrames)
                        .arg(m_stoppedSeenFrames)
                        .arg(m_audioClock ? m_audioClock->Rate() : 0)
                        .arg(QString("xruns %1 period %2 file %3")
                                 .arg(m_xrunsWhileRecording)
                                 .arg(m_audioClock ? m_audioClock->Period() : 0)
                                 .arg(m_window->GetSessionManager()->GetSessionAudioFilePath())));
                if (m_press < g_presses) {
                    m_step = qEnvironmentVariableIsEmpty("KALX_ROAD_ACK") ? 0 : 50;
                    m_since.restart();
                    return;
                }
                // Its client must go before the program stops the server: its
                // threads would otherwise still be ending at the leak check.
                m_audioClock.reset();
            }
            if (g_ending == "stop-close" || g_ending == "server-loss") {
                m_step = 11;
                m_since.restart();
                return;
            }
            if (g_ending == "dialogs") {
                VisitDialogs();
                m_step = 11;
                m_since.restart();
                return;
            }
            if (m_round != eRound::Hearing) {
                Say(m_round == eRound::Copy ? "copy recorded" : "reopen recorded");
                m_step = 11;
                m_since.restart();
                return;
            }
            if (auto* markers = m_window->findChild<QTableWidget*>("MarkersTable"))
                Say(QString("markers %1").arg(markers->rowCount()));
            QTest::mouseClick(Button("playSvg_d"), Qt::LeftButton);
            Next();
            return;
        case 7:  // playing back what was recorded: the full window, then the mini view
            if (!Button("playSvg_d")->isChecked()) {
                Late(10000, "playing");
                return;
            }
            if (m_since.elapsed() < 1500)
                return;
            Say(QString("playing picture saved %1").arg(Save(m_window, "MainRoadPlaying.png")));
            m_window->SwitchBetweenViews(true);
            Next();
            return;
        case 8:  // the mini view, then the micro view
            if (m_since.elapsed() < 500)
                return;
            Say(QString("mini picture saved %1 width %2").arg(Save(m_window, "MainRoadMini.png")).arg(m_window->width()));
            m_window->SwitchBetweenViews(false);
            m_window->SwitchToMicroView();
            Next();
            return;
        case 9:
            if (!MicroWindow() || !MicroWindow()->isVisible()) {
                Late(5000, "micro view");
                return;
            }
            if (m_since.elapsed() < 500)
                return;
            Say(QString("micro picture saved %1").arg(Save(MicroWindow(), "MainRoadMicro.png")));
            QTest::mouseClick(MicroWindow()->Form()->buttonMaximize, Qt::LeftButton);
            Next();
            return;
        case 10:  // back in the full window: stop, close the session
            if (!m_window->isVisible()) {
                Late(5000, "full view again");
                return;
            }
            QTest::mouseClick(Button("stopSvg_d"), Qt::LeftButton);
            Next();
            return;
        case 11:
            if (m_since.elapsed() < 500)
                return;
            m_folder = m_window->GetSessionManager()->GetExistingSessionFolderPath();
            m_name = m_window->GetSessionManager()->GetSessionName();
            m_closed = QDateTime::currentDateTime();
            m_transferEnded = false;
            if (!m_phasesHeard) {
                m_phasesHeard = true;
                connect(m_window->GetSessionManager().get(), &CVTXBancoraSessionManager::ExportPhaseFinished, this,
                        [this](int phase) { m_transferEnded = m_transferEnded || phase == 5; });
            }
            m_window->Form()->actionClose->trigger();
            Next();
            return;
        case 12:  // the close ends once the exporters have finished their files
            if (m_window->IsSessionOpen()) {
                Late(90000, "close");
                return;
            }
            Say(QString("session open after close %1").arg(m_window->IsSessionOpen()));
            Next();
            return;
        case 13: {  // the export's hash record, written after the close
            const QString copyTo = qEnvironmentVariable("KALX_ROAD_COPY_TO");
            if (m_round == eRound::Hearing && copyTo.isEmpty()) {
                m_step = 20;
                return;
            }
            const QFileInfo record(m_folder + "Export/" + m_name + ".xml");
            // The archive job of the close has ended too: nothing writes the files any more.
            if (!record.isFile() || record.lastModified() < m_closed.addSecs(-1) || record.size() == 0 ||
                !m_transferEnded) {
                Late(60000, "export hash record and archive job");
                return;
            }
            if (m_since.elapsed() < 500)
                return;
            if (m_round == eRound::Copy) {
                m_step = 20;
                return;
            }
            m_press = 0;
            g_recordingMs = 5000;
            m_step = 0;
            m_since.restart();
            if (m_round == eRound::Hearing) {
                Say(QString("reopening, recorded %1")
                        .arg(W64HeaderSeconds(m_folder + "Audio/" + m_name + ".w64"), 0, 'f', 3));
                m_round = eRound::Reopened;
                m_window->OpenSessionFromOpenDlg2(m_name);
                return;
            }
            for (const char* suffix : {".mp3", ".xml"}) {
                const QString file = m_folder + "Export/" + m_name + suffix;
                Say(QString("original %1 %2").arg(QFileInfo(file).fileName(), Sha256Of(file)));
            }
            Say(QString("copied %1").arg(CopyFolder(m_folder, copyTo + "/" + m_name)));
            m_round = eRound::Copy;
            m_window->OpenSession(m_name, copyTo);
            return;
        }
        case 50:  // the test has read the file of the last press
            if (!QFileInfo::exists(qEnvironmentVariable("KALX_ROAD_ACK") + QString("/press-%1").arg(m_press))) {
                Late(60000, "the test's reading of the press");
                return;
            }
            m_step = 0;
            m_since.restart();
            return;
        case 30:  // the server taken away and replaced, the boxes left up
            WatchServerLoss();
            return;
        case 40: {  // at the start dialog: the server replaced while the boxes stay up
            m_longestWait = std::max(m_longestWait, m_beat.restart());
            const std::set<QMessageBox*> boxes = WatchBoxes();
            const pid_t server = OwnServerPid();
            if (server == 0 || server == g_firstServer) {
                Late(60000, "server replaced at the start dialog");
                return;
            }
            Say(QString("server replaced %1 longest wait %2").arg(server).arg(m_longestWait));
            m_longestWait = 0;
            AnswerBoxes(boxes);
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget->objectName() == "startDlg" && widget->isVisible())
                    if (auto* create = widget->findChild<QPushButton*>("pushButtonCreate"))
                        QTest::mouseClick(create, Qt::LeftButton);
            m_step = 0;
            m_since.restart();
            return;
        }
        default:  // Exit
            m_timer.stop();
            m_window->Form()->actionExit->trigger();
            return;
        }
    }

    // An action as the clerk's click runs it: from the event loop, so that a
    // real box it brings up never runs its loop inside a step.
    static void Click(QAction* action) { QTimer::singleShot(0, action, &QAction::trigger); }
    bool StreamGreen() const { return m_window->Form()->jackButton->styleSheet().contains("rgb(0, 255, 0)"); }
    void NextAct()
    {
        ++m_act;
        m_step = m_act < int(g_heldActs.size()) ? 60 : 75;
        m_since.restart();
    }
    // Yes to each question up now: the clerk means the act. Or where its Yes
    // lies, for the test's own click.
    void AnswerQuestions(const std::set<QMessageBox*>& boxes)
    {
        static const bool clickedByTest = qEnvironmentVariable("KALX_ROAD_CLICK_QUESTIONS") == "1";
        for (QMessageBox* box : boxes)
            if (QAbstractButton* yes = box->button(QMessageBox::Yes); yes && !m_answered.count(box)) {
                m_answered.insert(box);
                if (clickedByTest) {
                    const QPoint at = yes->mapToGlobal(yes->rect().center());
                    Say(QString("question %1 %2 %3").arg(at.x()).arg(at.y()).arg(box->text()));
                    continue;
                }
                Say("answered yes " + box->text());
                QTimer::singleShot(0, yes, &QAbstractButton::click);
            }
    }
    static QDialog* Shown(const char* name)
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String(name) && widget->isVisible())
                return qobject_cast<QDialog*>(widget);
        return nullptr;
    }
    // Picks the session in the open dialog, as the clerk does, once it is listed.
    void PickInOpenDialog()
    {
        QDialog* dialog = Shown("dialogOpenSession2");
        if (!dialog || m_picked)
            return;
        if (auto* updating = dialog->findChild<QWidget*>("label_updating"); updating && updating->isVisible())
            return;
        auto* table = dialog->findChild<QTableWidget*>("tableWidget");
        for (int row = 0; table && row < table->rowCount(); ++row)
            if (table->item(row, 0) && table->item(row, 0)->text() == m_name) {
                table->setCurrentCell(row, 0);
                m_picked = true;
                Say(QString("picked %1 after %2").arg(m_name).arg(m_acted.elapsed()));
                QTimer::singleShot(0, dialog, &QDialog::accept);
                return;
            }
    }
    // Another server of the program's own, its stream confirmed; told once.
    bool Replaced()
    {
        const pid_t server = OwnServerPid();
        if (server == 0 || server == m_held || !StreamGreen())
            return false;
        Say(QString("server replaced %1 after %2 longest turn %3").arg(server).arg(m_acted.elapsed()).arg(m_longestWait));
        return true;
    }

    void StepHeld(QPushButton* record, QPushButton* stop)
    {
        // The longest time the window's thread gave no turn to the road.
        m_longestWait = std::max(m_longestWait, m_beat.restart());
        const std::set<QMessageBox*> boxes = WatchBoxes();
        std::string act = m_act < int(g_heldActs.size()) ? g_heldActs[std::size_t(m_act)] : std::string();
        const bool take = act.size() > 5 && act.compare(act.size() - 5, 5, "-take") == 0;
        const std::string what = take ? act.substr(0, act.size() - 5) : act;
        switch (m_step) {
        case 60:  // the session as the act needs it
            if (what == "open") {
                if (m_window->IsSessionOpen())
                    Click(m_window->Form()->actionClose);
                m_step = 61;
            } else {
                if (!m_window->IsSessionOpen()) {
                    Say("opening again " + m_name);
                    QTimer::singleShot(0, m_window, [this] { m_window->OpenSessionFromOpenDlg2(m_name); });
                }
                m_step = 62;
            }
            m_since.restart();
            return;
        case 61:  // closed, its server running
            if (m_window->IsSessionOpen() || OwnServerPid() == 0) {
                Late(90000, "closed before the open");
                return;
            }
            m_step = 67;
            return;
        case 62:  // open, the stream confirmed
            if (!m_window->IsSessionOpen() || !StreamGreen() || !record || !record->isEnabled()) {
                Late(90000, "session and stream before the act");
                return;
            }
            if (!take) {
                m_step = 67;
                return;
            }
            QTest::mousePress(record, Qt::LeftButton);
            Next();
            return;
        case 63:  // the record button held past its hold time
            if (m_since.elapsed() < 600 || (!record->isChecked() && m_since.elapsed() < 3000))
                return;
            QTest::mouseRelease(record, Qt::LeftButton);
            Next();
            return;
        case 64:
            if (!stop->isEnabled() || stop->isChecked()) {
                Late(10000, "recording");
                return;
            }
            Say("take recording");
            m_recorded.start();
            Next();
            return;
        case 65:
            if (m_recorded.elapsed() < g_recordingMs)
                return;
            m_step = 67;
            return;
        case 67:  // the test stops the server
            m_held = OwnServerPid();
            if (m_held == 0) {
                Late(60000, "own server");
                return;
            }
            Say(QString("hold %1 server %2").arg(m_act + 1).arg(m_held));
            m_step = 68;
            m_since.restart();
            return;
        case 68:
            if (!QFileInfo::exists(qEnvironmentVariable("KALX_ROAD_ACK") + QString("/hold-%1").arg(m_act + 1))) {
                Late(60000, "the test's stop of the server");
                return;
            }
            Next();
            return;
        case 69:  // the server stopped for a while, then the act
            if (m_since.elapsed() < 2000)
                return;
            Say(QString("acting %1 at %2").arg(QString::fromStdString(act)).arg(BootMs()));
            m_acted.start();
            m_longestWait = 0;
            m_picked = false;
            m_replaced = false;
            m_streamAfterAct = StreamGreen();
            m_step = 70;
            m_since.restart();
            if (what == "close")
                Click(m_window->Form()->actionClose);
            else if (what == "quit")
                Click(m_window->Form()->actionExit);
            else if (what == "wmclose")
                Say(QString("close message sent %1").arg(SendDeleteWindow(*m_window)));
            else if (what == "signal")
                kill(getpid(), SIGTERM);
            else if (what == "prefs")
                Click(m_window->Form()->actionPreferences);
            else if (what == "open")
                Click(m_window->Form()->actionOpen);
            else if (what == "stop")
                QTest::mousePress(stop, Qt::LeftButton);
            else if (what == "play")
                QTimer::singleShot(0, Button("playSvg_d"), [this] { QTest::mouseClick(Button("playSvg_d"), Qt::LeftButton); });
            else if (what == "marker")
                Click(m_window->Form()->actionInsert_marker);
            else if (what == "flag")
                QTimer::singleShot(0, m_window, [this] {
                    auto markers = m_window->GetMarkersControl();
                    if (auto* insert = markers ? markers->findChild<QPushButton*>("insertSvg") : nullptr)
                        QTest::mouseClick(insert, Qt::LeftButton);
                });
            else if (QAction* action = what.rfind("menu:", 0) == 0
                                           ? m_window->findChild<QAction*>(QString::fromStdString(what.substr(5)))
                                           : nullptr)
                Click(action);
            else
                Say("unknown act " + QString::fromStdString(act));
            m_modalSeen = nullptr;
            return;
        case 70:  // after the act: what it comes to
            if (m_streamAfterAct && !StreamGreen()) {
                m_streamAfterAct = false;
                Say(QString("stream lost %1 after the act").arg(m_acted.elapsed()));
            }
            AnswerQuestions(boxes);
            if (what == "close") {
                if (m_window->IsSessionOpen()) {
                    Late(90000, "close");
                    return;
                }
                Say(QString("closed after %1 longest turn %2").arg(m_acted.elapsed()).arg(m_longestWait));
                m_step = 71;
                m_since.restart();
            } else if (what == "stop") {
                // The stop button held past its hold time, then the take's end.
                if (stop->isDown() && m_acted.elapsed() >= 600 && (stop->isChecked() || m_acted.elapsed() >= 3000))
                    QTest::mouseRelease(stop, Qt::LeftButton);
                if (stop->isDown() || m_window->GetTransportControl()->IsRecording() || !record->isEnabled()) {
                    Late(90000, "the take's stop");
                    return;
                }
                Say(QString("stopped after %1").arg(m_acted.elapsed()));
                NextAct();
            } else if (what == "prefs") {
                QDialog* preferences = Shown("PrefsDlg");
                if (preferences && !m_picked) {
                    m_picked = true;
                    Say(QString("preferences shown after %1").arg(m_acted.elapsed()));
                }
                if (!preferences || !Replaced()) {
                    Late(90000, "preferences, server replaced");
                    return;
                }
                preferences->reject();
                NextAct();
            } else if (what == "play") {
                if (!Button("playSvg_d")->isChecked()) {
                    Late(30000, "playing");
                    return;
                }
                Say(QString("playing after %1").arg(m_acted.elapsed()));
                NextAct();
            } else if (what == "marker" || what == "flag" || what.rfind("menu:", 0) == 0) {
                // What the act opened, for the test's signal over it.
                QWidget* modal = QApplication::activeModalWidget();
                if (modal && modal != m_modalSeen) {
                    m_modalSeen = modal;
                    Say(QString("modal %1 after %2 %3")
                            .arg(modal->objectName())
                            .arg(m_acted.elapsed())
                            .arg(modal->windowTitle()));
                }
            } else if (what == "open") {
                PickInOpenDialog();
                if (m_window->IsSessionOpen() && !m_replaced) {
                    m_replaced = true;
                    Say(QString("opened after %1").arg(m_acted.elapsed()));
                }
                if (!m_window->IsSessionOpen() || !Replaced()) {
                    Late(90000, "open, server replaced");
                    return;
                }
                NextAct();
            }
            // The other acts end the program.
            return;
        case 71:  // the test has read the records the close left
            if (!QFileInfo::exists(qEnvironmentVariable("KALX_ROAD_ACK") + QString("/closed-%1").arg(m_act + 1))) {
                Late(60000, "the test's look at the closed session");
                return;
            }
            NextAct();
            return;
        case 75:  // the last act left the program running: close and exit
            if (m_window->IsSessionOpen())
                Click(m_window->Form()->actionClose);
            Next();
            return;
        case 76:
            if (m_window->IsSessionOpen()) {
                Late(90000, "the last close");
                return;
            }
            Say("exiting");
            Click(m_window->Form()->actionExit);
            Next();
            return;
        default:
            AnswerQuestions(boxes);
            return;
        }
    }

    // The boxes up now; each new one is told.
    std::set<QMessageBox*> WatchBoxes()
    {
        std::set<QMessageBox*> boxes;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                boxes.insert(box);
                if (!m_boxesSeen.count(box))
                    Say("box " + box->text());
            }
        m_boxesSeen = boxes;
        return boxes;
    }
    static void AnswerBoxes(const std::set<QMessageBox*>& boxes)
    {
        for (QMessageBox* box : boxes)
            if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                ok->click();
        Say(QString("boxes answered %1").arg(boxes.size()));
    }

    // The stream button's turns and the boxes, each box answered with OK two
    // seconds after it came, as the clerk answers them.
    void WatchTakeLoss()
    {
        const bool green = m_window->Form()->jackButton->styleSheet().contains("rgb(0, 255, 0)");
        if (green != m_streamGreen) {
            m_streamGreen = green;
            Say(QString("stream %1 at %2").arg(green ? "ok" : "lost").arg(BootMs()));
        }
        if (CVTXPrefsDlg* prefs = m_window->GetPreferencesDialog(); prefs && prefs->audioPage) {
            const int running = prefs->audioPage->IsDriverRunning();
            if (running != m_driverRunning) {
                m_driverRunning = running;
                Say(QString("driver %1 at %2").arg(running ? "running" : "stopped").arg(BootMs()));
            }
        }
        const auto gone = [](const auto& seen) { return !seen.first; };
        m_boxSince.erase(std::remove_if(m_boxSince.begin(), m_boxSince.end(), gone), m_boxSince.end());
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                auto seen = std::find_if(m_boxSince.begin(), m_boxSince.end(),
                                         [box](const auto& known) { return known.first == box; });
                if (seen == m_boxSince.end()) {
                    m_boxSince.emplace_back(box, BootMs());
                    Say(QString("box at %1 %2").arg(BootMs()).arg(box->text()));
                } else if (BootMs() - seen->second >= 2000 && box->button(QMessageBox::Ok)) {
                    Say("box answered " + box->text());
                    box->button(QMessageBox::Ok)->click();
                }
            }
    }

    void WatchServerLoss()
    {
        m_longestWait = std::max(m_longestWait, m_beat.restart());
        const bool green = m_window->Form()->jackButton->styleSheet().contains("rgb(0, 255, 0)");
        if (green != m_streamGreen) {
            m_streamGreen = green;
            if (!green) {
                Say("stream lost");
            } else {
                Say(QString("stream ok %1 server %2 longest wait %3")
                        .arg(++m_streamOks)
                        .arg(OwnServerPid())
                        .arg(m_longestWait));
                m_longestWait = 0;
            }
        }
        const std::set<QMessageBox*> boxes = WatchBoxes();
        // Where a click lands: the text of the box that takes the input, else
        // the stream button. A box that stays on top may cover the one that
        // takes the input: that one is brought up, as the clerk would move
        // the other aside.
        QWidget* target = m_window->Form()->jackButton;
        if (QWidget* modal = QApplication::activeModalWidget())
            if (QWidget* label = modal->findChild<QWidget*>("qt_msgbox_label")) {
                target = label;
                if (QApplication::topLevelAt(label->mapToGlobal(label->rect().center())) != modal)
                    modal->raise();
            }
        const QPoint at = target->mapToGlobal(target->rect().center());
        if (at != m_target) {
            m_target = at;
            Say(QString("target %1 %2").arg(at.x()).arg(at.y()));
        }
        if (m_streamOks < 3 || !green)
            return;
        // The clerk comes back to the desk: OK on whatever is left, then a recording.
        AnswerBoxes(boxes);
        // The click watch stays: the test's last click may still be on its way.
        m_beat.invalidate();
        m_step = 0;
        m_since.restart();
    }

    // The insert button, the marker's name typed into its dialog, OK; true
    // once the marker is in the table.
    bool InsertClerkMarker()
    {
        if (m_recorded.elapsed() < 1000)
            return false;
        auto markers = m_window->GetMarkersControl();
        auto* table = markers ? markers->findChild<QTableWidget*>("MarkersTable") : nullptr;
        if (table)
            for (int row = 0; row < table->rowCount(); ++row)
                if (table->item(row, 2) && table->item(row, 2)->text() == kClerkMarker) {
                    Say(QString("marker set %1").arg(kClerkMarker));
                    return true;
                }
        QDialog* dialog = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == "markerEditDlg" && widget->isVisible())
                dialog = qobject_cast<QDialog*>(widget);
        if (!dialog) {
            if (m_markerAsked) {
                Late(10000, "clerk marker");
                return false;
            }
            if (auto* insert = markers ? markers->findChild<QPushButton*>("insertSvg") : nullptr)
                QTest::mouseClick(insert, Qt::LeftButton);
            return false;
        }
        if (!m_markerAsked) {
            m_markerAsked = true;
            if (auto* name = dialog->findChild<QLineEdit*>("lineEditMarkerName"))
                QTest::keyClicks(name, kClerkMarker);
            dialog->accept();
        }
        Late(10000, "clerk marker");
        return false;
    }

    // The session's dialogs by the shortcuts their menus show, pressed where
    // the window keeps the focus; the modal ones come to KeepPictures.
    void VisitDialogs()
    {
        QLineEdit* name = m_window->GetTransportControl()->GetSessionNameField();
        // Xvfb has no window manager: the window is made active again after each dialog.
        const auto press = [this, name](int keys) {
            QApplication::setActiveWindow(m_window);
            name->setFocus();
            QCoreApplication::processEvents();
            QTest::keyClick(name, Qt::Key(keys & ~Qt::KeyboardModifierMask),
                            Qt::KeyboardModifiers(keys & Qt::KeyboardModifierMask));
        };
        // A dialog the window shows by itself (the preferences, the marker
        // dialog), not through the box responder.
        const auto shown = [](const char* name) {
            QDialog* dialog = nullptr;
            (void)QTest::qWaitFor(
                [&dialog, name] {
                    for (QWidget* widget : QApplication::topLevelWidgets())
                        if (widget->objectName() == QLatin1String(name) && widget->isVisible())
                            dialog = qobject_cast<QDialog*>(widget);
                    return dialog != nullptr;
                },
                5000);
            return dialog;
        };
        g_visiting = true;
        SayFrame(*m_window, "shown");
        press(Qt::CTRL | Qt::Key_E);
        press(Qt::CTRL | Qt::Key_Comma);
        if (QDialog* preferences = shown("PrefsDlg"))
            KeepPictures(*preferences);
        press(Qt::CTRL | Qt::Key_O);
        press(Qt::Key_F9);
        if (QDialog* marker = shown("markerEditDlg"))
            KeepPictures(*marker);
        press(Qt::CTRL | Qt::Key_N);
        m_window->Form()->actionAbout->trigger();
        g_visiting = false;
    }

    // A picture of `window` beside the recording's, named `name`.
    static bool Save(QWidget* window, const char* name)
    {
        const QString path = QFileInfo(g_picture).absolutePath() + QLatin1Char('/') + QLatin1String(name);
        return window->grab().toImage().save(path);
    }
    static CVTXBancoraMainWndMini* MicroWindow()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* micro = qobject_cast<CVTXBancoraMainWndMini*>(widget))
                return micro;
        return nullptr;
    }

    QTimer m_timer;
    QElapsedTimer m_since;
    QElapsedTimer m_recorded;
    QElapsedTimer m_stopped;
    // Times on g_clock (ms) of the press under way; -1 until they happen.
    qint64 m_recordClick = -1, m_recordingSeen = -1, m_stopClick = -1, m_stoppedSeen = -1;
    // The same moments in the JACK server's frames.
    qint64 m_recordClickFrames = -1, m_recordingSeenFrames = -1, m_stopClickFrames = -1, m_stoppedSeenFrames = -1;
    std::unique_ptr<CAudioClock> m_audioClock;
    long m_xrunsAtStart = 0, m_xrunsWhileRecording = 0;
    double m_elapsedBefore = 0.0;
    // The recorder's time as the window shows it, and where this recording began.
    double m_shownSeconds = 0.0;
    double m_startSeconds = 0.0;
    // What it showed when the window executed the stop press; -1 until then.
    double m_shownAtStop = -1.0;
    int m_step = 0;
    int m_press = 0;
    bool m_markerAsked = false;
    bool m_markerSet = false;
    // The hearing, then with KALX_ROAD_COPY_TO the same session opened again, then its copy.
    enum class eRound { Hearing, Reopened, Copy };
    eRound m_round = eRound::Hearing;
    bool m_transferEnded = false;
    bool m_phasesHeard = false;
    QString m_folder, m_name;
    QString m_traced;
    QDateTime m_closed;
    CVTXBancoraMainWnd* m_window = nullptr;
    // The server-loss ending's watch.
    int m_streamOks = 0;
    bool m_streamGreen = false;
    QElapsedTimer m_beat;
    qint64 m_longestWait = 0;
    std::set<QMessageBox*> m_boxesSeen;
    QPoint m_target;
    CClickWatch m_clicks;
    // The "held:" ending: the act under way, the server stopped for it, since when.
    int m_act = 0;
    pid_t m_held = 0;
    QElapsedTimer m_acted;
    bool m_picked = false;
    bool m_replaced = false;
    // The stream was confirmed when the act began: its loss is told once.
    bool m_streamAfterAct = false;
    // The modal window the act opened, told once.
    QWidget* m_modalSeen = nullptr;
    std::set<QMessageBox*> m_answered;
    // The "take-loss" ending's boxes, since when each is up (BootMs).
    std::vector<std::pair<QPointer<QMessageBox>, qint64>> m_boxSince;
    // The driver's state as the engine last told it; -1 before the first look.
    int m_driverRunning = -1;
};

// The road runs on the program's event loop once the start dialog has come.
void StartRoad()
{
    static CRoad* road = new CRoad;
    (void)road;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        g_picture = QString::fromLocal8Bit(argv[1]);
    if (argc > 2)
        Platform::SetRegistryStoreFile(Platform::RegistryStore::Machine, argv[2]);
    if (argc > 3)
        g_recordingMs = std::max(600, std::atoi(argv[3]));
    g_clerkMarker = argc > 4 && std::string(argv[4]) == "marker";
    g_waitForSignal = argc > 4 && (std::string(argv[4]) == "signal" || g_clerkMarker);
    if (argc > 4 && (std::string(argv[4]) == "close" || std::string(argv[4]) == "quit" ||
                     std::string(argv[4]) == "stop-close" || std::string(argv[4]) == "dialogs" ||
                     std::string(argv[4]) == "open" || std::string(argv[4]) == "server-loss" ||
                     std::string(argv[4]) == "take-loss"))
        g_ending = argv[4];
    else if (argc > 4 && std::string(argv[4]).rfind("held:", 0) == 0) {
        g_ending = "held";
        for (const QString& act : QString::fromLocal8Bit(argv[4] + 5).split('+', Qt::SkipEmptyParts))
            g_heldActs.push_back(act.toStdString());
    } else if (argc > 4 && !g_waitForSignal)
        g_presses = std::max(1, std::atoi(argv[4]));
    g_clock.start();
    Say(QString("pid %1").arg(getpid()));
    Say(QString("jack server %1").arg(QString::fromStdString(ReadJackSettings().serverName)));
    // Where a test's clicks reach the program's windows.
    Say(QString("display %1 %2").arg(qEnvironmentVariable("DISPLAY"), qEnvironmentVariable("XAUTHORITY")));
    SetBoxResponder(Answer);
    // The entry sees no argument: a start without files, as the clerk's.
    int entryArgc = 1;
    const int code = RunNotaviKALX(entryArgc, argv);
    Say(QString("entry returned %1").arg(code));
    const int ended = EndProgram(code);
    // A thread still running now would meet the leak check at exit: the
    // program, or the road, did not end what it started.
    const std::vector<std::string> left = OtherThreads();
    for (const std::string& thread : left)
        Say(QString("unexpected thread at the end %1").arg(QString::fromStdString(thread)));
    return left.empty() ? ended : 3;
}
