// The system-wide function keys: refused without an X11 desktop; under Xvfb a
// key pressed while another program's window has the focus still plays.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <cstdio>

#include <xcb/xcb.h>

#include "ShellTestSupport.h"
#include "VTXBancoraTransportControlWdg.h"
#include "VTXFXkeyMappingCfg.h"
#include "VTXHotKeyLayer.h"

using namespace Veltrix;

namespace {

// Marks the process as the child started by the grab test; each test checks it so that it runs
// only in the parent or only in the child.
const char kChildVariable[] = "KALX_HOTKEY_CHILD";

// An X server of its own for one test; gone with the object.
class CXvfb {
public:
    // With -displayfd 1 the server writes its display number on its standard output; it has 5 s to
    // start and then up to 50 waits of 100 ms to print a line, and if none comes Display() stays
    // empty, which the test asserts against.
    CXvfb()
    {
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!m_server.waitForStarted(5000))
            return;
        for (int i = 0; i < 50 && !m_server.canReadLine(); ++i)
            m_server.waitForReadyRead(100);
        const QByteArray line = m_server.readLine().trimmed();
        if (!line.isEmpty())
            m_display = QStringLiteral(":") + QString::fromLatin1(line);
    }
    ~CXvfb()
    {
        // The server is stopped with the object, waiting up to 3 s for it to exit.
        m_server.terminate();
        m_server.waitForFinished(3000);
    }
    QString Display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

}  // namespace

TEST(HotKeyLayer, RefusedWithoutAnX11Desktop)
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP();
    // The parent must not be on the xcb platform, so Register has to fail and the layer has to
    // stay unregistered.
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    CVTXHotKeyLayer layer;
    EXPECT_FALSE(layer.Register({116}));
    EXPECT_FALSE(layer.IsRegistered());
}

// Run by GrabbedKeyPlaysWhileAnotherWindowHasFocus in a child on the X server:
// the main window of an open session with the default map, where F5 plays.
TEST(HotKeyLayer, ChildWaitsForF5)
{
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP();
    {
        // The scope destroys this layer before the window fixture grabs keys of its own; a list
        // with 200 in it must be refused.
        CVTXHotKeyLayer layer;
        EXPECT_FALSE(layer.Register({116, 200})) << "200 is no function key";
    }
    ShellTest::CWindowFixture f;
    f.Setup();
    f.window.GetTransportControl()->SessionOpen(true);
    TempDir profiles;
    CVTXFXkeyMappingCfg mapping;
    mapping.setDefaults();
    // The default mapping is written as FxMapping.plist into a temporary profile folder and
    // applied from there before the keys are grabbed.
    ASSERT_EQ(mapping.getDictionary()->SaveToFile(profiles.path() + "/FxMapping.plist"), 0);
    ASSERT_TRUE(f.window.ApplyFxMapping(QString::fromStdString(profiles.path())));
    ASSERT_TRUE(f.window.GrabHotKeys());
    // Clearing the engine's record leaves only parameter changes made after the grab, so the setup
    // cannot satisfy the check by itself.
    f.engine.Clear();

    const std::string player = MakeEffectModuleAddress(1, 0);
    const double playing = ValueToNormalized(2.0, 3, 0.0, 2.0);
    auto played = [&] {
        for (const auto& p : f.engine.Parameters())
            if (p.address == player && p.index == 0 && p.value == playing)
                return true;
        return false;
    };
    // The flush pushes READY through the pipe at once; the parent waits for it before pressing the
    // key, so the key never comes before the grab.
    std::printf("READY\n");
    std::fflush(stdout);
    // Waits up to 10 s for parameter 0 of the player to get the playing value.
    EXPECT_TRUE(QTest::qWaitFor(played, 10000));
    f.window.ReleaseHotKeys();
}

TEST(HotKeyLayer, GrabbedKeyPlaysWhileAnotherWindowHasFocus)
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP();
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    CXvfb server;
    ASSERT_FALSE(server.Display().isEmpty());

    // Another program's window, focused.
    xcb_connection_t* other = xcb_connect(server.Display().toLatin1().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(other)).data;
    const xcb_window_t window = xcb_generate_id(other);
    xcb_create_window(other, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 100, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(other, window);
    xcb_set_input_focus(other, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    xcb_flush(other);

    // The child gets the marker variable, the private server's DISPLAY and the xcb platform, so
    // that its window and grab live on that server.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kChildVariable), QStringLiteral("1"));
    env.insert(QStringLiteral("DISPLAY"), server.Display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // A buffer the system's D-Bus library keeps to the end of the child.
    TempDir scratch;
    const std::string suppressions = scratch.path() + "/lsan.supp";
    std::ofstream(suppressions) << "leak:libdbus-1.so\n";
    env.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=") + QString::fromStdString(suppressions));
    QProcess child;
    child.setProcessEnvironment(env);
    // Runs this same test binary again, filtered to the child's test only.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=HotKeyLayer.ChildWaitsForF5")});
    ASSERT_TRUE(child.waitForStarted(5000));
    QByteArray out;
    // Polls up to 100 times for 100 ms, stopping early once READY is read or the child has exited.
    for (int i = 0; i < 100 && !out.contains("READY") && child.state() == QProcess::Running; ++i) {
        child.waitForReadyRead(100);
        out += child.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("READY")) << out.toStdString() << child.readAllStandardError().toStdString();

    QProcess key;
    key.setProcessEnvironment(env);
    // xdotool presses F5 on the private display, since it inherits the same environment.
    key.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("F5")});
    ASSERT_TRUE(key.waitForFinished(5000));
    ASSERT_TRUE(child.waitForFinished(15000));
    out += child.readAllStandardOutput();
    // The child's exit code is 0 only if its own expectation passed, so a key that never played
    // shows up here, along with the child's output.
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString() << child.readAllStandardError().toStdString();
    xcb_disconnect(other);
}
