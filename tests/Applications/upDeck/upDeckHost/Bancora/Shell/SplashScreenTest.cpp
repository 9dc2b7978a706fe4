// The program's splash screen as the X server has it, under Xvfb without a
// window manager: gone before the main window comes, though the engine's start
// (the program's own JACK server coming up) keeps the GUI thread for seconds
// after the window shows. The X server's own order of maps and unmaps is
// judged, not wall times, which a loaded machine stretches.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "GuiFixtures.h"
#include "JackTestServer.h"
#include "OwnProcesses.h"
#include "ShellTestSupport.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;

namespace {

enum class Kind { Splash, Window, Dialog, Other };

const char* Name(Kind kind)
{
    switch (kind) {
    case Kind::Splash: return "splash";
    case Kind::Window: return "window";
    case Kind::Dialog: return "dialog";
    default: return "other";
    }
}

// A map, unmap or destroy of a top-level window, in the X server's order.
struct sChange {
    enum What { Mapped, Unmapped, Destroyed } what;
    xcb_window_t id;
};

// The maps, unmaps and destroys of all top-level windows, as the X server
// does them, from the moment of construction on.
class CScreen {
public:
    CScreen() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_pid = Atom("_NET_WM_PID");
        m_type = Atom("_NET_WM_WINDOW_TYPE");
        m_splash = Atom("_NET_WM_WINDOW_TYPE_SPLASH");
        m_normal = Atom("_NET_WM_WINDOW_TYPE_NORMAL");
        m_dialog = Atom("_NET_WM_WINDOW_TYPE_DIALOG");
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        // Checked, so the selection is in force before the program starts.
        if (xcb_generic_error_t* error =
                xcb_request_check(m_connection, xcb_change_window_attributes_checked(m_connection, root,
                                                                                     XCB_CW_EVENT_MASK, &mask))) {
            std::free(error);
            return;
        }
        m_root = root;
    }
    ~CScreen() { xcb_disconnect(m_connection); }
    CScreen(const CScreen&) = delete;
    CScreen& operator=(const CScreen&) = delete;

    bool Usable() const { return m_root != 0; }

    // The changes the X server has reported since the last call.
    std::vector<sChange> Changes()
    {
        std::vector<sChange> changes;
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            // Qt's own unmap notice to the root comes besides the server's; its sent-event bit keeps it out.
            switch (event->response_type) {
            case XCB_MAP_NOTIFY:
                changes.push_back({sChange::Mapped, reinterpret_cast<xcb_map_notify_event_t*>(event)->window});
                break;
            case XCB_UNMAP_NOTIFY:
                changes.push_back({sChange::Unmapped, reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window});
                break;
            case XCB_DESTROY_NOTIFY:
                changes.push_back({sChange::Destroyed, reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window});
                break;
            default:
                break;
            }
            std::free(event);
        }
        return changes;
    }

    // What the window is when process `pid` made it; Other for another's or a gone window.
    Kind KindOf(xcb_window_t window, pid_t pid) const
    {
        if (Property(window, m_pid, XCB_ATOM_CARDINAL) != std::vector<std::uint32_t>{std::uint32_t(pid)})
            return Kind::Other;
        for (std::uint32_t type : Property(window, m_type, XCB_ATOM_ATOM)) {
            if (type == m_splash)
                return Kind::Splash;
            if (type == m_normal)
                return Kind::Window;
            if (type == m_dialog)
                return Kind::Dialog;
        }
        return Kind::Other;
    }

private:
    xcb_atom_t Atom(const char* name) const
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(m_connection,
                                  xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : XCB_ATOM_NONE;
    }
    std::vector<std::uint32_t> Property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) const
    {
        xcb_generic_error_t* error = nullptr;
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(m_connection, xcb_get_property(m_connection, 0, window, name, type, 0, 16),
                                   &error),
            &std::free);
        std::free(error);
        if (!reply || reply->format != 32)
            return {};
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        return std::vector<std::uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    xcb_atom_t m_pid = 0, m_type = 0, m_splash = 0, m_normal = 0, m_dialog = 0;
};

// The program from a fresh profile with a JACK server of its own start
// command, watched from its start until its initialisation dialog has gone:
// the engine's start is over. The splash screen must be off the screen when
// the X server maps the main window, and stay off.
TEST(SplashScreen, IsOffTheScreenBeforeTheMainWindowComes)
{
    if (!JackdInstalled())
        GTEST_SKIP() << "jackd is missing";
    if (ShellTest::RerunUnderX("SplashScreen.IsOffTheScreenBeforeTheMainWindowComes"))
        return;
    CScreen screen;
    ASSERT_TRUE(screen.Usable());
    CSettingsSandbox settings;
    ShellTest::PrepareProgramUnderX(settings);
    // The leak check at exit could meet the threads of the JACK server going at the same moment.
    settings.SetEnv("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1");
    const std::string server = UniqueJackServerName("splash");
    std::ofstream(settings.SystemSettingsFolder() + "/Veltrona/Registry.ini")
        << "[Software\\Veltrona\\Notavi KALX]\nJackServerName=" << server
        << "\nJackStartCommand=jackd --no-realtime -t 5000 -n " << server
        << " -d dummy -r 48000 -p 512\nKALXUnitAddress=127.0.0.1\n";
    // The program's JACK server comes to this test when the program ends without stopping it.
    kalxtest::AdoptOrphans adopt;

    QProcess program;
    const QString output = QString::fromStdString(settings.Root()) + "/program.txt";
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.setStandardOutputFile(output);
    program.start(KALX_MAIN_PROGRAM, QStringList());
    ASSERT_TRUE(program.waitForStarted(10000));
    const pid_t pid = static_cast<pid_t>(program.processId());

    QElapsedTimer clock;
    clock.start();
    struct sSeen {
        qint64 ms;
        sChange change;
        Kind kind;
    };
    std::vector<sSeen> seen;
    std::map<xcb_window_t, Kind> kinds;
    std::set<xcb_window_t> windowsUp;
    xcb_window_t initDialog = 0;
    qint64 dialogGone = -1;
    // A while beyond the initialisation dialog's going: the engine's start is over.
    while (!program.waitForFinished(50) && clock.elapsed() < 90000 &&
           (dialogGone < 0 || clock.elapsed() < dialogGone + 500)) {
        for (const sChange& change : screen.Changes()) {
            // Properties are set before the first map, and the program's windows outlive the watch.
            if (change.what == sChange::Mapped && !kinds.count(change.id))
                kinds[change.id] = screen.KindOf(change.id, pid);
            const auto known = kinds.find(change.id);
            if (known == kinds.end())
                continue;
            const Kind kind = known->second;
            if (change.what == sChange::Destroyed)
                kinds.erase(known);
            if (kind == Kind::Other)
                continue;
            const bool mapped = change.what == sChange::Mapped;
            seen.push_back({clock.elapsed(), change, kind});
            if (kind == Kind::Window) {
                if (mapped)
                    windowsUp.insert(change.id);
                else
                    windowsUp.erase(change.id);
            } else if (kind == Kind::Dialog && !windowsUp.empty() && (!initDialog || change.id == initDialog)) {
                // The first dialog over a window is the initialisation dialog.
                initDialog = change.id;
                if (!mapped && dialogGone < 0)
                    dialogGone = clock.elapsed();
            }
        }
    }
    const bool ran = program.state() != QProcess::NotRunning;
    if (ran) {
        kill(pid, SIGTERM);
        if (!program.waitForFinished(30000)) {
            program.kill();
            program.waitForFinished(5000);
        }
    }
    QFile log(output);
    const std::string trace = log.open(QIODevice::ReadOnly) ? log.readAll().right(3000).toStdString() : "";

    // The main window is the one still up when the start has ended; any other
    // window of its kind is a widget that showed on its own before it had a parent.
    const xcb_window_t mainWindow = windowsUp.empty() ? 0 : *windowsUp.begin();
    std::ostringstream sequence;
    bool splashSeen = false, splashUp = false, mainUp = false, splashOverWindow = false;
    int strayWindows = 0;
    for (const sSeen& event : seen) {
        const bool mapped = event.change.what == sChange::Mapped;
        if (mapped && event.kind == Kind::Window && event.change.id != mainWindow)
            ++strayWindows;
        if (event.kind == Kind::Splash) {
            splashSeen = splashSeen || mapped;
            splashUp = mapped;
        } else if (event.change.id == mainWindow) {
            mainUp = mapped;
        }
        splashOverWindow = splashOverWindow || (splashUp && mainUp);
        sequence << "  " << event.ms << " ms "
                 << (mapped ? "map" : event.change.what == sChange::Unmapped ? "unmap" : "destroy") << " "
                 << (event.change.id == mainWindow ? "main window" : Name(event.kind)) << " 0x" << std::hex
                 << event.change.id << std::dec << "\n";
    }
    std::printf("the program's windows in the X server's order:\n%s", sequence.str().c_str());
    ASSERT_TRUE(ran) << "the program ended by itself\n" << trace;
    ASSERT_TRUE(splashSeen) << "no splash screen came\n" << sequence.str() << trace;
    ASSERT_NE(mainWindow, 0u) << "no main window came\n" << sequence.str() << trace;
    ASSERT_GE(dialogGone, 0) << "the start did not end\n" << sequence.str() << trace;
    EXPECT_FALSE(splashOverWindow) << "the splash screen was on the screen with the main window\n" << sequence.str();
    EXPECT_EQ(strayWindows, 0) << "windows flashed up beside the main window\n" << sequence.str();
}

}  // namespace
