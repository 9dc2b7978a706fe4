/*
 * Tests the position tracker directly and the position device that reports values asynchronously.
 * Tracked wraps a CVTXPositionTracker and collects what its two callbacks deliver, so a test can
 * call tracker methods and then read the reports in order. RecordingDevice receives values through
 * OnValue and lets the test thread block until a given id arrives. The pipe tests point
 * XDG_RUNTIME_DIR at a temporary directory, make a FIFO there and write packed three-float
 * messages into it. The window test drives a positioning window under Qt's offscreen platform.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QMouseEvent>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "TestEnv.h"
#include "TempDir.h"
#include "Tracking/VTXPositionDevice.h"
#include "Tracking/VTXPositioningWindow.h"

using namespace Veltrix;

namespace {

using Values = std::vector<std::pair<int, float>>;

// The tracker with its reports collected.
struct Tracked {
    // Declared before tracker, so both lists exist before its callbacks can fire and are destroyed
    // after it.
    Values values;
    std::vector<std::pair<float, float>> window;
    CVTXPositionTracker tracker{[this](int id, float v) { values.emplace_back(id, v); },
                                [this](float x, float y) { window.emplace_back(x, y); }};
    // Hands back the values so far, in order, and also drops the window reports, so each step
    // starts empty.
    Values Take()
    {
        Values out;
        out.swap(values);
        window.clear();
        return out;
    }
    std::vector<int> TakeIds()
    {
        std::vector<int> ids;
        for (const auto& v : Take())
            ids.push_back(v.first);
        return ids;
    }
    // In these tests a move of 20 along x shifts the position by 0.1. Only button 0 is set.
    void Mouse(float dx, float dy, bool left)
    {
        std::array<bool, 8> buttons{};
        buttons[0] = left;
        tracker.MouseState(dx, dy, 0, buttons);
    }
};

// Returns the first value with this id. A missing id is a non-fatal failure, and the NaN returned
// then makes any following comparison fail too.
float ValueOf(const Values& values, int id)
{
    for (const auto& v : values)
        if (v.first == id)
            return v.second;
    ADD_FAILURE() << "no value " << id;
    return NAN;
}

// Counts the entries of /proc/self/task, one per thread of this process, and skips the dot
// entries. Returns 0 if the directory cannot be opened.
int ThreadCount()
{
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (dirent* e = ::readdir(d))
            n += e->d_name[0] != '.';
        ::closedir(d);
    }
    return n;
}

// A device that keeps what it reports, for the test thread to wait on.
class RecordingDevice : public DeviceControl {
public:
    // Shuts down while this object's mutex, condition variable and list still exist, so a late
    // OnValue still finds them.
    ~RecordingDevice() override { Shutdown(); }
    void OnValue(std::int32_t id, float value) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_values.emplace_back(id, value);
        m_changed.notify_all();
    }
    // Waits until a value with this id has come; all values so far.
    Values WaitFor(int id, std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Gives up after limit and returns whatever has come, so a missing value shows up as a
        // wrong count rather than a hang.
        m_changed.wait_for(lock, limit, [&] {
            for (const auto& v : m_values)
                if (v.first == id)
                    return true;
            return false;
        });
        Values out;
        out.swap(m_values);
        return out;
    }
    Values Take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Values out;
        out.swap(m_values);
        return out;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Values m_values;
};

// Packs the three floats into 12 bytes, with each float's bits written lowest byte first.
std::string Message(float a, float b, float c)
{
    std::string bytes;
    for (float f : {a, b, c}) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
    }
    return bytes;
}

// Writes and waits until the reader has taken everything.
void WriteAndDrain(int fd, const std::string& bytes)
{
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // FIONREAD gives the bytes still unread in the pipe. Polling every millisecond for up to about
    // five seconds keeps each write apart from the next, which the torn-message case relies on.
    for (int i = 0; i < 5000; ++i) {
        int left = 0;
        ::ioctl(fd, FIONREAD, &left);
        if (left == 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    FAIL() << "the reader did not take the message";
}

// Qt's offscreen platform frees its screens only with the application object,
// so that lives as long as the test program. Null when another kind of
// application object exists.
QApplication* GuiApplication()
{
    // Made once per test program. argc and argv are static because QApplication keeps referring to
    // them, and the offscreen platform is chosen only when no platform is already set.
    static QApplication* app = [] {
        if (QCoreApplication::instance())
            return qobject_cast<QApplication*>(QCoreApplication::instance());
        if (!std::getenv("QT_QPA_PLATFORM"))
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "upDeckEngineTests";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return app;
}

}  // namespace

// Angles are fractions of a turn, clockwise from straight up (negative y) around the reference
// point, and a point on the reference point gives 0. Distance is from the centre, scaled so the
// corner 0.5, 0.5 gives 1 and an edge midpoint gives the square root of 0.5.
TEST(PositionTracker, AngleFromTheReferencePointAndDistanceFromTheCentre)
{
    struct Case {
        float rx, ry, x, y, angle;
    };
    const Case cases[] = {
        {0, 0, 0, -0.5f, 0.0f},       {0, 0, 0.5f, 0, 0.25f},       {0, 0, 0, 0.5f, 0.5f},
        {0, 0, -0.5f, 0, 0.75f},      {0, 0, 0.25f, -0.25f, 0.125f},
        // A reference point off the centre.
        {0.2f, 0.2f, 0.2f, 0.0f, 0.0f}, {0.2f, 0.2f, 0.4f, 0.2f, 0.25f}, {0.2f, 0.2f, 0.2f, 0.4f, 0.5f},
        {0.2f, 0.2f, 0.0f, 0.2f, 0.75f}, {0.2f, 0.2f, 0.2f, 0.2f, 0.0f},  // on the reference point
    };
    for (const Case& c : cases) {
        Tracked t;
        t.tracker.SetReferencePoint(c.rx, c.ry);
        EXPECT_NEAR(t.tracker.Angle(c.x, c.y), c.angle, 1e-6) << c.rx << "," << c.ry << " " << c.x << "," << c.y;
    }
    EXPECT_NEAR(CVTXPositionTracker::Distance(0.5f, 0.5f), 1.0, 1e-6);
    EXPECT_NEAR(CVTXPositionTracker::Distance(-0.5f, 0), std::sqrt(0.5), 1e-6);
    EXPECT_EQ(CVTXPositionTracker::Distance(0, 0), 0.0f);
}

TEST(PositionTracker, SetPositionReportsOnlyInMouseMode)
{
    Tracked t;
    t.tracker.SetPosition(true, false, 0.2f, -0.1f);
    const Values v = t.values;
    ASSERT_EQ(t.TakeIds(), (std::vector<int>{kPosMouseX, kPosMouseY, kPosAngle}));
    // Reported mouse values are the position plus 0.5, so 0.2 becomes 0.7 and -0.1 becomes 0.4.
    // MouseX keeps the unshifted 0.2.
    EXPECT_FLOAT_EQ(ValueOf(v, kPosMouseX), 0.7f);
    EXPECT_FLOAT_EQ(ValueOf(v, kPosMouseY), 0.4f);
    t.tracker.SetPosition(false, true, 0.3f, 0.3f);
    EXPECT_TRUE(t.Take().empty());
    EXPECT_FLOAT_EQ(t.tracker.MouseX(), 0.2f);
}

TEST(PositionTracker, MouseMovesThePositionOnlyWhileHeldAndStopsAtTheEdge)
{
    Tracked t;
    t.tracker.SetPosition(true, false, 0.45f, 0);
    t.Take();
    t.Mouse(20, 0, false);  // not held
    EXPECT_TRUE(t.Take().empty());
    t.Mouse(0, 0, true);
    EXPECT_TRUE(t.tracker.MouseHeld());
    EXPECT_EQ(t.window.size(), 1u);
    t.Take();

    // 0.45 + 0.1 would be 0.55, so the position stops at 0.5 and is reported as 1.0. kPosMouseY is
    // not sent because y did not change.
    t.Mouse(20, 0, true);  // 0.1 would pass 0.5
    const Values v = t.values;
    EXPECT_EQ(t.TakeIds(), (std::vector<int>{kPosMouseX, kPosAngle, kPosDistance}));
    EXPECT_FLOAT_EQ(ValueOf(v, kPosMouseX), 1.0f);
    EXPECT_FLOAT_EQ(t.tracker.MouseX(), 0.5f);
    t.tracker.Tick();
    EXPECT_FLOAT_EQ(ValueOf(t.Take(), kPosStep), 0.0f);  // the clamped step counts as none

    t.Mouse(-20, 0, true);
    EXPECT_FLOAT_EQ(t.tracker.MouseX(), 0.4f);
    t.tracker.Tick();
    // Moving back from 0.5 to 0.4 is a real step of 0.1, reported as 0.1 / sqrt(2) * 10.
    EXPECT_NEAR(ValueOf(t.Take(), kPosStep), 0.1 / std::sqrt(2.0) * 10, 1e-6);

    // Released: motion no longer moves it and the tick is silent.
    t.Mouse(0, 0, false);
    EXPECT_FALSE(t.tracker.MouseHeld());
    t.Take();
    t.Mouse(-20, 0, false);
    t.tracker.Tick();
    EXPECT_TRUE(t.Take().empty());
    EXPECT_FLOAT_EQ(t.tracker.MouseX(), 0.4f);
}

TEST(PositionTracker, TickMeasuresOfTheMotion)
{
    Tracked t;
    t.tracker.SetPosition(true, false, 0, 0);
    t.Mouse(0, 0, true);
    t.Mouse(20, 0, true);  // a step of 0.1 along x
    t.Take();
    // Each expected value is a raw amount times this factor of 10 / sqrt(2).
    const double k = 10 / std::sqrt(2.0);
    t.tracker.Tick();
    Values v = t.Take();
    // v' = 0.01, d = 0.01, all along the motion.
    EXPECT_NEAR(ValueOf(v, kPosSpeed), 0.01 * k, 1e-6);
    EXPECT_NEAR(ValueOf(v, kPosAcceleration), 0.01 * k, 1e-6);
    EXPECT_NEAR(ValueOf(v, kPosAlongMotion), 2 * 0.01 * k, 1e-6);
    EXPECT_NEAR(ValueOf(v, kPosAcrossMotion), 0.0, 1e-6);
    EXPECT_NEAR(ValueOf(v, kPosStep), 0.1 * k, 1e-6);

    // Raw speed falls from 0.01 to 0.009, a change of -0.001. Acceleration and along-motion are
    // expected as positive amounts.
    t.tracker.Tick();  // no step: v' = 0.009, d = -0.001
    v = t.Take();
    EXPECT_NEAR(ValueOf(v, kPosSpeed), 0.009 * k, 1e-6);
    EXPECT_NEAR(ValueOf(v, kPosAcceleration), 0.001 * k, 1e-6);
    EXPECT_NEAR(ValueOf(v, kPosAlongMotion), 2 * 0.001 * k, 1e-6);
    EXPECT_NEAR(ValueOf(v, kPosStep), 0.0, 1e-6);

    // From rest, without any motion, nothing divides by zero.
    Tracked still;
    still.tracker.SetPosition(true, false, 0, 0);
    still.Mouse(0, 0, true);
    still.Take();
    still.tracker.Tick();
    for (const auto& value : still.Take())
        EXPECT_EQ(value.second, 0.0f) << value.first;
}

TEST(PositionTracker, ControllerButtonJumpsToTheControllerPosition)
{
    Tracked t;
    t.tracker.SetPosition(false, true, 0, 0);
    // Elements 0 and 1 carry the controller's x and y, and element 12 is button 0.
    ControllerElements e{};
    e[0] = 0.7f;
    e[1] = 0.2f;
    t.tracker.ControllerState(e);  // not engaged: no motion
    EXPECT_TRUE(t.Take().empty());

    e[12] = 1;  // button 0
    t.tracker.ControllerState(e);
    const Values v = t.values;
    // Controller values are reported as given, without the 0.5 shift that mouse values get.
    EXPECT_EQ(t.TakeIds(), (std::vector<int>{kPosControllerX, kPosControllerY, kPosAngle}));
    EXPECT_FLOAT_EQ(ValueOf(v, kPosControllerX), 0.7f);
    EXPECT_FLOAT_EQ(ValueOf(v, kPosControllerY), 0.2f);
    EXPECT_TRUE(t.tracker.ControllerEngaged());

    e[0] = 0.8f;
    t.tracker.ControllerState(e);
    const Values moved = t.values;
    // Only x changed, so y is not sent, and the move adds a distance value.
    EXPECT_EQ(t.TakeIds(), (std::vector<int>{kPosControllerX, kPosAngle, kPosDistance}));
    EXPECT_FLOAT_EQ(ValueOf(moved, kPosControllerX), 0.8f);

    e[12] = 0;
    t.tracker.ControllerState(e);
    EXPECT_FALSE(t.tracker.ControllerEngaged());
    t.tracker.Tick();
    EXPECT_TRUE(t.Take().empty());

    // Outside controller mode the button does nothing.
    t.tracker.SetPosition(false, false, 0, 0);
    e[12] = 1;
    t.tracker.ControllerState(e);
    EXPECT_FALSE(t.tracker.ControllerEngaged());
    EXPECT_TRUE(t.Take().empty());
}

TEST(PositionDevice, NothingRunsBeforeInit)
{
    // Neither creating nor destroying a device without Init may start a thread, and Shutdown
    // without Init returns 0.
    const int before = ThreadCount();
    {
        RecordingDevice device;
        EXPECT_EQ(ThreadCount(), before);
        EXPECT_FALSE(device.IsInitialised());
        EXPECT_FALSE(device.ShowPositioningDialog(nullptr));
        EXPECT_EQ(device.Shutdown(), 0);
    }
    EXPECT_EQ(ThreadCount(), before);
}

TEST(PositionDevice, PipeMessagesAreDecodedAndBadOnesIgnored)
{
    ::TempDir runtime;
    ScopedEnv env;
    env.Set("XDG_RUNTIME_DIR", runtime.path());
    // The pipe is a fixed file name inside the runtime directory, and the FIFO is made there
    // before Init.
    const std::string path = DeviceControl::PipePath();
    ASSERT_EQ(path, runtime.path() + "/TrovixCoordsPipe");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);

    RecordingDevice device;
    // The first Init returns 1; a second one while running returns 0.
    ASSERT_EQ(device.Init(nullptr), 1);
    EXPECT_EQ(device.Init(nullptr), 0);
    // A non-blocking open for writing succeeds only when the FIFO has a reader, so this also shows
    // that Init opened the pipe.
    const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);

    WriteAndDrain(writer, Message(0.25f, -1.5f, 3.0e7f));
    Values v = device.WaitFor(kPosPipe3);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0], (std::pair<int, float>{kPosPipe1, 0.25f}));
    EXPECT_EQ(v[1], (std::pair<int, float>{kPosPipe2, -1.5f}));
    EXPECT_EQ(v[2], (std::pair<int, float>{kPosPipe3, 3.0e7f}));

    // Short, long and torn messages are dropped; the next whole one is read right.
    WriteAndDrain(writer, std::string("\x01\x02\x03\x04\x05", 5));
    WriteAndDrain(writer, Message(9, 9, 9) + "x");
    WriteAndDrain(writer, Message(7, 7, 7).substr(0, 6));
    WriteAndDrain(writer, Message(7, 7, 7).substr(6));
    WriteAndDrain(writer, Message(1, NAN, -INFINITY));
    v = device.WaitFor(kPosPipe3);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].second, 1.0f);
    EXPECT_TRUE(std::isnan(v[1].second));
    EXPECT_EQ(v[2].second, -INFINITY);

    ::close(writer);
    // Shutdown returns 1 when it stops a running device and 0 when nothing is running.
    EXPECT_EQ(device.Shutdown(), 1);
    EXPECT_EQ(device.Shutdown(), 0);
}

TEST(PositionDevice, OnlyAFifoOfThisUserIsTakenAsThePipe)
{
    ::TempDir runtime;
    ScopedEnv env;
    env.Set("XDG_RUNTIME_DIR", runtime.path());
    const std::string path = DeviceControl::PipePath();
    const std::string fifo = runtime.file("real");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    struct Case {
        const char* what;
        std::function<void()> make;
    };
    // None of these is a FIFO at the pipe path, so the device must start without opening anything
    // through it.
    const Case cases[] = {
        {"missing", [] {}},
        {"symbolic link to a FIFO", [&] { ASSERT_EQ(::symlink(fifo.c_str(), path.c_str()), 0); }},
        {"regular file", [&] { ::close(::open(path.c_str(), O_CREAT | O_WRONLY, 0600)); }},
    };
    for (const Case& c : cases) {
        ::unlink(path.c_str());
        c.make();
        RecordingDevice device;
        EXPECT_EQ(device.Init(nullptr), 1) << c.what;  // runs without the pipe
        // Nobody reads the FIFO, so a writer cannot open it.
        EXPECT_LT(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK), 0) << c.what;
        EXPECT_EQ(device.Shutdown(), 1);
    }

    // Without a runtime directory there is no pipe path at all.
    env.Unset("XDG_RUNTIME_DIR");
    EXPECT_EQ(DeviceControl::PipePath(), "");
}

TEST(PositionDevice, ControlCallsReachTheWorker)
{
    ScopedEnv env;
    // With no runtime directory the device runs without a pipe.
    env.Unset("XDG_RUNTIME_DIR");
    RecordingDevice device;
    ASSERT_EQ(device.Init(nullptr), 1);
    // Mouse input is off until enabled: the position is not taken.
    device.SetPositionMode(1, true, 0.2f, -0.1f);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(device.Take().empty());

    // Enabling input applies the stored position: 0.2 and -0.1 come out as 0.7 and 0.4.
    device.EnableInput(1);
    Values v = device.WaitFor(kPosAngle);
    EXPECT_FLOAT_EQ(ValueOf(v, kPosMouseX), 0.7f);
    EXPECT_FLOAT_EQ(ValueOf(v, kPosMouseY), 0.4f);

    // Pointer input moves it and the tick reports the motion.
    std::array<bool, 8> left{};
    left[0] = true;
    // The press followed by a move of 20 along x takes the position from 0.2 to 0.3, reported as
    // 0.8.
    device.PostMouseState(0, 0, left);
    device.PostMouseState(20, 0, left);
    v = device.WaitFor(kPosStep);
    EXPECT_NEAR(ValueOf(v, kPosMouseX), 0.8f, 1e-6);
    EXPECT_EQ(device.Shutdown(), 1);
}

TEST(PositionDevice, OneWindowAtATime)
{
    // Skipped rather than failed when an application object of another kind already exists.
    if (!GuiApplication())
        GTEST_SKIP() << "another application object exists";
    ScopedEnv env;
    env.Unset("XDG_RUNTIME_DIR");

    RecordingDevice device;
    ASSERT_EQ(device.Init(nullptr), 1);
    device.EnableInput(1);
    ASSERT_TRUE(device.ShowPositioningDialog(nullptr));
    EXPECT_FALSE(device.ShowPositioningDialog(nullptr));
    ASSERT_TRUE(device.IsWindowOpen());

    CVTXPositioningWindow* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = dynamic_cast<CVTXPositioningWindow*>(w))
            window = found;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Mouse XY Positioning");

    // A press in the inner square takes the position there.
    const QRectF box = window->InnerBox();
    // A point 75% across and halfway down the inner square should report 0.75 and 0.5.
    const QPointF at(box.left() + box.width() * 0.75, box.top() + box.height() * 0.5);
    QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
    Values v = device.WaitFor(kPosAngle);
    EXPECT_NEAR(ValueOf(v, kPosMouseX), 0.75f, 1e-3);
    EXPECT_NEAR(ValueOf(v, kPosMouseY), 0.5f, 1e-3);

    window->close();
    // Lets the close take effect before the open state is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(device.IsWindowOpen());
    EXPECT_TRUE(device.ShowPositioningDialog(nullptr));
    // Shutdown also closes a window that was opened again, and events are processed once more
    // before the test ends.
    EXPECT_EQ(device.Shutdown(), 1);
    EXPECT_FALSE(device.IsWindowOpen());
    QCoreApplication::processEvents();
}
