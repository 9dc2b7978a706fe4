// The program's splash screen as the X server has it, under Xvfb without a
// window manager: gone when the main window comes, though the engine's start
// (the program's own JACK server coming up) keeps the GUI thread for seconds
// after the window shows.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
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

struct sShown {
    xcb_window_t id = 0;
    Kind kind = Kind::Other;
};

// The top-level windows of one process that the X server shows now.
class CScreen {
public:
    CScreen() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_pid = Atom("_NET_WM_PID");
        m_type = Atom("_NET_WM_WINDOW_TYPE");
        m_splash = Atom("_NET_WM_WINDOW_TYPE_SPLASH");
        m_normal = Atom("_NET_WM_WINDOW_TYPE_NORMAL");
        m_dialog = Atom("_NET_WM_WINDOW_TYPE_DIALOG");
    }
    ~CScreen() { xcb_disconnect(m_connection); }
    CScreen(const CScreen&) = delete;
    CScreen& operator=(const CScreen&) = delete;

    bool Usable() const { return m_root != 0; }

    std::vector<sShown> ShownBy(pid_t pid) const
    {
        std::vector<sShown> shown;
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr), &std::free);
        if (!tree)
            return shown;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        std::vector<xcb_get_window_attributes_cookie_t> asked;
        for (int i = 0; i < count; ++i)
            asked.push_back(xcb_get_window_attributes(m_connection, children[i]));
        for (int i = 0; i < count; ++i) {
            // A window destroyed meanwhile answers with an error.
            xcb_generic_error_t* error = nullptr;
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
                xcb_get_window_attributes_reply(m_connection, asked[i], &error), &std::free);
            std::free(error);
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            if (Property(children[i], m_pid, XCB_ATOM_CARDINAL) != std::vector<std::uint32_t>{std::uint32_t(pid)})
                continue;
            sShown window;
            window.id = children[i];
            for (std::uint32_t type : Property(children[i], m_type, XCB_ATOM_ATOM)) {
                if (type == m_splash)
                    window.kind = Kind::Splash;
                else if (type == m_normal)
                    window.kind = Kind::Window;
                else if (type == m_dialog)
                    window.kind = Kind::Dialog;
                else
                    continue;
                break;
            }
            shown.push_back(window);
        }
        return shown;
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
// command, watched every 50 ms from its start until its initialisation dialog
// has gone: the engine's start is over.
TEST(SplashScreen, IsOffTheScreenWithinHalfASecondOfTheMainWindow)
{
    if (!JackdInstalled())
        GTEST_SKIP() << "jackd is missing";
    if (ShellTest::RerunUnderX("SplashScreen.IsOffTheScreenWithinHalfASecondOfTheMainWindow"))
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
    qint64 windowMapped = -1, splashSeen = -1, splashLast = -1, dialogMapped = -1, dialogGone = -1;
    xcb_window_t initDialog = 0;
    // A while beyond the initialisation dialog's going: the engine's start is over.
    while (!program.waitForFinished(50) && clock.elapsed() < 90000 &&
           (dialogGone < 0 || clock.elapsed() < dialogGone + 500)) {
        const qint64 now = clock.elapsed();
        bool dialogShown = false;
        for (const sShown& window : screen.ShownBy(pid)) {
            if (window.kind == Kind::Splash) {
                splashLast = now;
                if (splashSeen < 0)
                    splashSeen = now;
            } else if (window.kind == Kind::Window && windowMapped < 0) {
                windowMapped = now;
            } else if (window.kind == Kind::Dialog && windowMapped >= 0 && (!initDialog || window.id == initDialog)) {
                // The first dialog over the window is the initialisation dialog.
                initDialog = window.id;
                dialogShown = true;
                if (dialogMapped < 0)
                    dialogMapped = now;
            }
        }
        if (initDialog && !dialogShown && dialogGone < 0)
            dialogGone = now;
    }
    const bool ran = program.state() != QProcess::NotRunning;
    if (ran) {
        kill(pid, SIGTERM);
        if (!program.waitForFinished(30000)) {
            program.kill();
            program.waitForFinished(5000);
        }
    }
    for (pid_t left : kalxtest::ChildrenOf(getpid())) {
        kill(left, SIGKILL);
        waitpid(left, nullptr, 0);
    }
    QFile log(output);
    const std::string trace = log.open(QIODevice::ReadOnly) ? log.readAll().right(3000).toStdString() : "";

    std::printf("splash mapped %lld ms, main window %lld ms, splash last seen %lld ms, initialisation dialog "
                "%lld..%lld ms after the start\n",
                splashSeen, windowMapped, splashLast, dialogMapped, dialogGone);
    ASSERT_TRUE(ran) << "the program ended by itself\n" << trace;
    ASSERT_GE(splashSeen, 0) << "no splash screen came\n" << trace;
    ASSERT_GE(windowMapped, 0) << "no main window came\n" << trace;
    ASSERT_GE(dialogGone, 0) << "the start did not end\n" << trace;
    EXPECT_LE(splashLast - windowMapped, 500) << "the splash screen stayed over the main window";
}

}  // namespace
