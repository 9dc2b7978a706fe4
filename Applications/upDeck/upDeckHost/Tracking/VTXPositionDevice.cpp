/*
 * Turns pointer input from the positioning window and three-float messages from a FIFO into
 * numbered values passed to DeviceControl::OnValue. A reader thread polls the pipe and keeps only
 * the latest triple. The GUI side queues pointer readings and control changes under one mutex and
 * condition variable. A worker thread owns a CVTXPositionTracker: it drains the queue, applies
 * control changes before readings, ticks the tracker every 10 ms and forwards the pipe values.
 * Init resets the control block, so settings made before it are lost. Shutdown stops the worker
 * before it wakes the reader and closes the descriptors.
 */
#include "VTXPositionDevice.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "VTXPositioningWindow.h"

namespace Veltrix {

namespace {

// One full turn in radians; angles are divided by it to give 0 ... 1.
constexpr double kTurn = 6.28318530718;
const double kSqrt2 = std::sqrt(2.0);

}  // namespace

// ---------------------------------------------------------- CVTXPositionTracker

CVTXPositionTracker::CVTXPositionTracker(ValueSink values, WindowSink window)
    : m_values(std::move(values)), m_window(std::move(window))
{
}

// With the reference at (0, 0): (0.5, 0) to the right gives atan2(0.5, 0) = π/2, so 0.25; (0, 0.5)
// straight below gives π, so 0.5; (-0.5, 0) to the left gives -π/2, which the wrap lifts to 1.5π,
// so 0.75.
float CVTXPositionTracker::Angle(float x, float y) const
{
    // Up is -y in window coordinates; the angle runs clockwise from up.
    double a = std::atan2(double(x) - m_reference[0], double(m_reference[1]) - y);
    // Folds atan2's negative half into π ... 2π so the result stays within 0 ... 1.
    if (a < 0)
        a += kTurn;
    return static_cast<float>(a / kTurn);
}

float CVTXPositionTracker::Distance(float x, float y)
{
    // Measured from (0, 0), not from the reference point. A corner (0.5, 0.5) gives √0.5 / √0.5 =
    // 1; the middle of an edge, (0.5, 0), gives about 0.707.
    return static_cast<float>(std::sqrt(double(x) * x + double(y) * y) / std::sqrt(0.5));
}

void CVTXPositionTracker::SetReferencePoint(float x, float y)
{
    m_reference[0] = x;
    m_reference[1] = y;
}

void CVTXPositionTracker::SetPosition(bool mouseMode, bool controllerMode, float x, float y)
{
    m_mouseMode = mouseMode;
    // Mouse mode takes the given position at once and reports it shifted by +0.5 into 0 ... 1,
    // with its angle; distance is reported from the first movement on.
    if (mouseMode) {
        m_mouse[0] = x;
        m_mouse[1] = y;
        Report(kPosMouseX, x + 0.5f);
        Report(kPosMouseY, y + 0.5f);
        m_window(x, y);
        Report(kPosAngle, Angle(x, y));
    }
    // Controller mode is only stored; the controller's position is taken when its button engages.
    m_controllerMode = controllerMode;
}

void CVTXPositionTracker::ZeroMotion()
{
    // Clears the per-tick motion, so the smoothed speed starts from rest after a new hold or
    // engagement.
    for (int i = 0; i < 2; ++i)
        m_step[i] = m_velocity[i] = m_change[i] = 0;
}

void CVTXPositionTracker::MouseState(float dx, float dy, float wheel, const std::array<bool, 8>& buttons)
{
    // 200 device units of dx or dy span the whole -0.5 ... 0.5 field, and the wheel is scaled ten
    // times smaller. Index i maps to ids 10, 11 and 12 (X, Y, wheel).
    const float motion[3] = {dx / 200.0f, dy / 200.0f, wheel / 2000.0f};
    for (int i = 0; i < 3; ++i)
        if (motion[i] != 0)
            HandleInput(kPosMouseX + i, motion[i]);
    for (int b = 0; b < 8; ++b) {
        const float value = buttons[b] ? 1.0f : 0.0f;
        // Buttons are edge-triggered: only a change against the stored state is handled, and
        // HandleInput stores the new value, so a held button sends nothing further.
        if (value != m_previous[kPosMouseButton0 + b - 10])
            HandleInput(kPosMouseButton0 + b, value);
    }
}

void CVTXPositionTracker::ControllerState(const ControllerElements& elements)
{
    // Element e is id e + 21, stored at m_previous[e + 11]. Each input gets the difference from
    // its last reading, so a button press arrives as +1 and a release as -1.
    for (int e = 0; e < kControllerElements; ++e) {
        const int id = e + 21;
        const float before = m_previous[id - 10];
        if (elements[e] != before) {
            HandleInput(id, elements[e] - before);
            m_previous[id - 10] = elements[e];
        }
    }
}

void CVTXPositionTracker::ResetMouse()
{
    // Slots 0 ... 10 hold mouse ids 10 ... 20. Zeroing them makes a button that is already down
    // count as a fresh press.
    for (int id = 10; id <= 20; ++id)
        m_previous[id - 10] = 0;
    m_mouseHeld = false;
    m_engaged = false;
}

void CVTXPositionTracker::ResetController(const ControllerElements& elements)
{
    // Seeds the stored state with the present reading, so the first ControllerState after enabling
    // reports only real changes.
    for (int e = 0; e < kControllerElements; ++e)
        m_previous[e + 11] = elements[e];
    m_mouseHeld = false;
    m_engaged = false;
}

void CVTXPositionTracker::HandleInput(int id, float value)
{
    // Only mouse ids are stored here; ControllerState stores controller readings itself.
    if (id >= 10 && id <= 20)
        m_previous[id - 10] = value;
    switch (id) {
    case kPosMouseX:
    case kPosMouseY: {
        // Motion counts only while button 0 holds and mouse mode is on.
        if (!m_mouseHeld || !m_mouseMode)
            return;
        const int axis = id - kPosMouseX;
        float d = value;
        float& p = m_mouse[axis];
        // The position is clamped at the field edge, and a clamped move adds nothing to the step.
        // For example, at p = 0.45 a move of 0.1 pins p at 0.5 and leaves the step unchanged.
        if (p + d > 0.5f) {
            p = 0.5f;
            d = 0;
        } else if (p + d < -0.5f) {
            p = -0.5f;
            d = 0;
        } else {
            p += d;
        }
        Report(id, p + 0.5f);
        m_window(m_mouse[0], m_mouse[1]);
        Report(kPosAngle, Angle(m_mouse[0], m_mouse[1]));
        Report(kPosDistance, Distance(m_mouse[0], m_mouse[1]));
        // The step collects motion until the next Tick reads it and clears it.
        m_step[axis] += d;
        return;
    }
    case kPosMouseButton0:
        // Any button-0 event while held ends the hold; only a value of 1 starts one. Since
        // MouseState sends only changes, a release (0) ends it.
        if (m_mouseHeld) {
            m_mouseHeld = false;
        } else if (value == 1) {
            m_mouseHeld = true;
            ZeroMotion();
        }
        if (m_mouseMode) {
            m_window(m_mouse[0], m_mouse[1]);
            if (m_mouseHeld)
                ZeroMotion();
        }
        return;
    case kPosControllerX:
    case kPosControllerY: {
        // Axis deltas accumulate into the controller position only while engaged, without
        // clamping.
        if (!m_controllerMode || !m_engaged)
            return;
        const int axis = id - kPosControllerX;
        m_controller[axis] += value;
        Report(id, m_controller[axis]);
        // Shifted by -0.5, so the window, angle and distance use the same frame as the mouse.
        const float x = m_controller[0] - 0.5f, y = m_controller[1] - 0.5f;
        m_window(x, y);
        Report(kPosAngle, Angle(x, y));
        Report(kPosDistance, Distance(x, y));
        m_step[axis] += value;
        return;
    }
    case kPosControllerButton0:
        // Only a press (+1) while not engaged engages. Any other button-0 change, including a
        // release (-1), disengages.
        if (m_controllerMode && !m_engaged && value == 1) {
            // The controller's own X and Y, as last read.
            m_controller[0] = m_previous[11];
            m_controller[1] = m_previous[12];
            Report(kPosControllerX, m_controller[0]);
            Report(kPosControllerY, m_controller[1]);
            m_window(m_controller[0] - 0.5f, m_controller[1] - 0.5f);
            m_engaged = true;
            Report(kPosAngle, Angle(m_controller[0] - 0.5f, m_controller[1] - 0.5f));
            ZeroMotion();
        } else {
            m_engaged = false;
        }
        return;
    default:
        return;
    }
}

bool CVTXPositionTracker::TickActive() const
{
    // Motion measures run only during a mouse hold or a controller engagement.
    return (m_mouseHeld && m_mouseMode) || (m_engaged && m_controllerMode);
}

void CVTXPositionTracker::Tick()
{
    if (!TickActive())
        return;
    double v[2], d[2];
    for (int i = 0; i < 2; ++i) {
        // Velocity moves a tenth of the way toward this tick's step. From rest, a step of 0.1
        // gives v = 0.01 and a change of 0.01; with the same step on each tick, v approaches 0.1.
        v[i] = m_velocity[i] + (m_step[i] - m_velocity[i]) / 10;
        d[i] = v[i] - m_velocity[i];
        m_velocity[i] = v[i];
        m_change[i] = d[i];
    }
    const double speed = std::hypot(v[0], v[1]);
    const double change = std::hypot(d[0], d[1]);
    // Without velocity there is no direction to split the change along.
    const double along = speed > 0 ? (d[0] * v[0] + d[1] * v[1]) / speed : 0.0;
    // The across part is what remains of the change vector by Pythagoras; the max keeps rounding
    // from producing a negative argument.
    const double across = std::sqrt(std::max(0.0, change * change - along * along));
    // Each measure is divided by √2 and multiplied by 10, so a speed of 0.01 reports about 0.0707.
    // The along part is also doubled and made unsigned.
    Report(kPosSpeed, static_cast<float>(speed / kSqrt2 * 10));
    Report(kPosAcceleration, static_cast<float>(change / kSqrt2 * 10));
    Report(kPosAlongMotion, static_cast<float>(2 * std::fabs(along) / kSqrt2 * 10));
    Report(kPosAcrossMotion, static_cast<float>(across / kSqrt2 * 10));
    Report(kPosStep, static_cast<float>(std::hypot(m_step[0], m_step[1]) / kSqrt2 * 10));
    // Cleared so that each tick reports only the motion gathered since the previous tick.
    m_step[0] = m_step[1] = 0;
}

}  // namespace Veltrix

// ------------------------------------------------------------------ DeviceControl

using Veltrix::CVTXPositionTracker;

namespace {

constexpr char kPipeName[] = "TrovixCoordsPipe";
// Three 4-byte floats per message.
constexpr std::size_t kMessageSize = 12;
constexpr auto kTickInterval = std::chrono::milliseconds(10);

float LittleEndianFloat(const unsigned char* p)
{
    // Assembles the bytes in little-endian order whatever the host order is; memcpy then
    // reinterprets the bits as a float.
    const std::uint32_t bits = std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
                               (std::uint32_t(p[3]) << 24);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

DeviceControl::DeviceControl() = default;

DeviceControl::~DeviceControl() { Shutdown(); }

std::string DeviceControl::PipePath()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Only an absolute runtime folder is used. Unset or relative gives an empty path, so OpenPipe
    // fails and no reader thread starts.
    if (!runtime || runtime[0] != '/')
        return std::string();
    return std::string(runtime) + "/" + kPipeName;
}

// The outside program makes the FIFO; only one of this user's is taken. Opened
// for writing too, so that it never reads as ended while no writer has it open.
bool DeviceControl::OpenPipe()
{
    const std::string path = PipePath();
    if (path.empty())
        return false;
    // Non-blocking so that reads return EAGAIN instead of waiting. O_NOFOLLOW refuses a symbolic
    // link at the path, and O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    // Accepts only a FIFO owned by the effective user. The wake pipe is made here too; any failure
    // closes the FIFO and leaves m_pipe at -1.
    if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode) || st.st_uid != ::geteuid() || ::pipe(m_wake) != 0) {
        ::close(fd);
        return false;
    }
    m_pipe = fd;
    return true;
}

int DeviceControl::Init(void*)
{
    // A repeated Init starts no further threads.
    if (m_initialised)
        return 0;
    // A missing pipe does not stop Init; the device then serves only pointer input.
    const bool pipe = OpenPipe();
    // No game controller; the positioning window's pointer is the mouse.
    m_mouseReady = true;
    m_controllerReady = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Settings made before Init are dropped here, together with any queued pointer readings.
        m_control = sControl();
        m_controlEvent = m_pipeEvent = false;
        m_mouseQueue.clear();
    }
    // The reader starts only when the pipe opened; the worker always starts.
    if (pipe)
        m_reader = std::thread([this] { ReadPipe(); });
    m_worker = std::thread([this] { Work(); });
    m_initialised = true;
    return 1;
}

int DeviceControl::Shutdown()
{
    if (!m_initialised)
        return 0;
    // Disabling first means the worker's last pass sees both inputs off.
    DisableInput(3);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_control.exit = true;
        m_controlEvent = true;
    }
    m_event.notify_all();
    // The worker is the only caller of OnValue, so no call is running once it has joined.
    if (m_worker.joinable())
        m_worker.join();
    if (m_reader.joinable()) {
        // The reader's poll has no timeout; a byte on the wake pipe is what makes it return.
        const char wake = 1;
        (void)::write(m_wake[1], &wake, 1);
        m_reader.join();
    }
    // Setting the descriptors to -1 makes a second Shutdown, or the destructor, skip them.
    for (int* fd : {&m_pipe, &m_wake[0], &m_wake[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    {
        std::lock_guard<std::mutex> lock(m_windowMutex);
        // A window the user closed has already cleared m_window through WindowClosed, so only an
        // open one is detached and deleted.
        if (m_window) {
            m_window->Detach();
            delete m_window;
            m_window = nullptr;
        }
    }
    m_mouseReady = m_controllerReady = false;
    m_initialised = false;
    return 1;
}

void DeviceControl::SignalControl()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_controlEvent = true;
    }
    // Notifies after the lock is released.
    m_event.notify_all();
}

void DeviceControl::EnableInput(int kind)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Bit 1 selects the mouse and bit 2 the controller; 3 selects both.
        if (kind & 1)
            m_control.mouseEnabled = true;
        if (kind & 2)
            m_control.controllerEnabled = true;
    }
    SignalControl();
}

void DeviceControl::DisableInput(int kind)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (kind & 1)
            m_control.mouseEnabled = false;
        if (kind & 2)
            m_control.controllerEnabled = false;
    }
    SignalControl();
}

void DeviceControl::SetPositionMode(int kind, bool on, float x, float y)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // x and y are the mouse's starting position and are stored only for the mouse bit.
        if (kind & 1) {
            m_control.mouseMode = on;
            m_control.x = x;
            m_control.y = y;
        }
        if (kind & 2)
            m_control.controllerMode = on;
    }
    SignalControl();
}

void DeviceControl::SetReferencePoint(float x, float y)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_control.referenceX = x;
        m_control.referenceY = y;
    }
    SignalControl();
}

void DeviceControl::PostMouseState(float dx, float dy, const std::array<bool, 8>& buttons)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Sets no flag; the worker's wait predicate checks for a non-empty queue instead.
        m_mouseQueue.push_back(sMouse{dx, dy, buttons});
    }
    m_event.notify_all();
}

// Whole 12-byte messages only: a short or torn write is dropped, so a bad
// writer cannot shift the messages that follow.
void DeviceControl::ReadPipe()
{
    // Room for 341 whole messages, 4092 bytes, per read.
    unsigned char buffer[kMessageSize * 341];
    while (true) {
        pollfd fds[2] = {{m_pipe, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // Blocks until pipe data arrives or a wake byte does; an interrupted poll is retried.
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Any event on the wake end, including hang-up, ends the thread.
        if (fds[1].revents)
            return;
        const ssize_t n = ::read(m_pipe, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return;
        }
        // A zero-length read, or one that is not a multiple of 12 bytes (18 bytes, for example),
        // is dropped whole.
        if (n == 0 || n % kMessageSize != 0)
            continue;
        // Each message overwrites the same three values, so only the last one counts: 36 bytes
        // give three messages, and the third wins.
        for (ssize_t at = 0; at < n; at += kMessageSize) {
            std::lock_guard<std::mutex> lock(m_pipeMutex);
            for (int i = 0; i < 3; ++i)
                m_pipeValues[i] = LittleEndianFloat(buffer + at + 4 * i);
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Several reads before the worker wakes collapse into one delivery of the latest
            // values.
            m_pipeEvent = true;
        }
        m_event.notify_all();
    }
}

void DeviceControl::Work()
{
    // The tracker lives on the worker's stack, so every tracker call runs on this thread.
    CVTXPositionTracker tracker([this](int id, float value) { OnValue(id, value); },
                                [this](float x, float y) { UpdateWindow(x, y); });
    // No game controller is read here, so only the mouse input is followed.
    bool mouseEnabled = false;
    // The first tick comes one interval after the worker starts.
    auto next = std::chrono::steady_clock::now() + kTickInterval;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        // Wakes at the tick deadline or on any event; the lock is held again on return.
        m_event.wait_until(lock, next,
                           [this] { return m_controlEvent || m_pipeEvent || !m_mouseQueue.empty(); });
        // Takes a snapshot and clears the flags under the lock, then unlocks so that OnValue and
        // the window run without blocking the posters.
        const bool control = m_controlEvent;
        const sControl block = m_control;
        m_controlEvent = false;
        std::deque<sMouse> mouse;
        mouse.swap(m_mouseQueue);
        const bool pipe = m_pipeEvent;
        m_pipeEvent = false;
        lock.unlock();

        if (control) {
            const bool mouseNow = block.mouseEnabled && m_mouseReady;
            tracker.SetPosition(block.mouseMode && mouseNow, block.controllerMode, block.x, block.y);
            tracker.SetReferencePoint(block.referenceX, block.referenceY);
            // On the edge from disabled to enabled, this batch's readings are dropped and the
            // mouse state is reset, so a stale press cannot start a hold.
            if (mouseNow && !mouseEnabled) {
                mouse.clear();
                tracker.ResetMouse();
            }
            mouseEnabled = mouseNow;
        }
        // While the mouse is disabled, the readings taken from the queue are discarded.
        if (mouseEnabled)
            for (const sMouse& m : mouse)
                tracker.MouseState(m.dx, m.dy, 0, m.buttons);
        const auto now = std::chrono::steady_clock::now();
        // Ticks at most once per pass. If the worker falls behind by more than an interval, the
        // schedule restarts from now: with next at 100 ms and now at 135 ms, next becomes 110,
        // which is still behind, so it is set to 145.
        if (now >= next) {
            tracker.Tick();
            next += kTickInterval;
            if (next < now)
                next = now + kTickInterval;
        }
        if (pipe) {
            float values[3];
            {
                std::lock_guard<std::mutex> pipeLock(m_pipeMutex);
                std::memcpy(values, m_pipeValues, sizeof values);
            }
            // The pipe values go out as ids 80, 81 and 82.
            OnValue(Veltrix::kPosPipe1, values[0]);
            OnValue(Veltrix::kPosPipe2, values[1]);
            OnValue(Veltrix::kPosPipe3, values[2]);
        }
        // Exit is checked after processing, so the final control change and any queued readings
        // are handled first.
        if (block.exit)
            return;
        lock.lock();
    }
}

// ---------------------------------------------------------------- the window

bool DeviceControl::IsWindowOpen() const
{
    // The worker reads m_window in UpdateWindow, so every access takes this lock.
    std::lock_guard<std::mutex> lock(m_windowMutex);
    return m_window != nullptr;
}

bool DeviceControl::ShowPositioningDialog(void*)
{
    if (!m_initialised || IsWindowOpen())
        return false;
    // Opened outside the window lock; null when there is no GUI application.
    Veltrix::CVTXPositioningWindow* window = Veltrix::CVTXPositioningWindow::Open(this);
    std::lock_guard<std::mutex> lock(m_windowMutex);
    m_window = window;
    return window != nullptr;
}

void DeviceControl::UpdateWindow(float x, float y)
{
    std::lock_guard<std::mutex> lock(m_windowMutex);
    // Runs on the worker thread; PostPosition hands the position to the window's thread.
    if (m_window)
        m_window->PostPosition(x, y);
}

void DeviceControl::WindowClosed()
{
    std::lock_guard<std::mutex> lock(m_windowMutex);
    // The window deletes itself on close. Clearing the pointer stops further posts and keeps
    // Shutdown from deleting it again.
    m_window = nullptr;
}
