#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace Veltrix {

class CVTXPositioningWindow;

// Ids of the values a position source reports.
enum VTXPositionValue : int {
    kPosMouseX = 10,
    kPosMouseY = 11,
    kPosMouseWheel = 12,
    kPosMouseButton0 = 13,
    kPosControllerX = 21,
    kPosControllerY = 22,
    kPosControllerButton0 = 33,
    kPosSpeed = 74,
    kPosAcceleration = 75,
    kPosAlongMotion = 76,
    kPosAcrossMotion = 77,
    kPosAngle = 73,
    kPosDistance = 78,
    kPosStep = 79,
    kPosPipe1 = 80,
    kPosPipe2 = 81,
    kPosPipe3 = 82,
};

// Controller state elements 11 ... 51: X and Y (0 ... 1) first, button 0 at 23.
constexpr int kControllerElements = 41;
using ControllerElements = std::array<float, kControllerElements>;

// The rules of the position device, without threads: positions, the input rules
// of the mouse and the game controller, and the 10 ms tick. Positions are
// -0.5 ... 0.5 (y downwards) for the mouse, 0 ... 1 for the controller.
class CVTXPositionTracker {
public:
    using ValueSink = std::function<void(int id, float value)>;
    using WindowSink = std::function<void(float x, float y)>;

    CVTXPositionTracker(ValueSink values, WindowSink window);

    void SetPosition(bool mouseMode, bool controllerMode, float x, float y);
    void SetReferencePoint(float x, float y);
    // One reading of the mouse: relative motion in device units (200 to the
    // whole field), wheel motion, buttons 0 ... 7.
    void MouseState(float dx, float dy, float wheel, const std::array<bool, 8>& buttons);
    void ControllerState(const ControllerElements& elements);
    // Inputs that have just been enabled start from their present state.
    void ResetMouse();
    void ResetController(const ControllerElements& elements);
    bool TickActive() const;
    void Tick();

    float MouseX() const { return m_mouse[0]; }
    float MouseY() const { return m_mouse[1]; }
    float ControllerX() const { return m_controller[0]; }
    float ControllerY() const { return m_controller[1]; }
    bool MouseHeld() const { return m_mouseHeld; }
    bool ControllerEngaged() const { return m_engaged; }

    // In turns (0 ... 1), clockwise from straight up, seen from the reference point.
    float Angle(float x, float y) const;
    // From the centre; 1.0 at a corner.
    static float Distance(float x, float y);

private:
    void HandleInput(int id, float value);
    void ZeroMotion();
    void Report(int id, float value) { m_values(id, value); }

    ValueSink m_values;
    WindowSink m_window;
    std::array<float, 52> m_previous{};  // inputs 10 ... 61
    float m_mouse[2] = {0, 0};
    float m_controller[2] = {0, 0};
    float m_reference[2] = {0, 0};
    bool m_mouseMode = false;
    bool m_controllerMode = false;
    bool m_mouseHeld = false;
    bool m_engaged = false;
    double m_step[2] = {0, 0};
    double m_velocity[2] = {0, 0};
    double m_change[2] = {0, 0};
};

}  // namespace Veltrix

// A position source for its owner: three values from an outside program over a
// pipe, and positions from the pointer of a small positioning window, with angle,
// distance and motion measures every 10 ms. Dormant until Init.
//
// The pipe is a FIFO that the outside program makes at PipePath() (in the user's
// runtime folder); each message is 12 bytes, three little-endian 32-bit floats,
// written at once. A read that does not hold whole messages is dropped. There
// is no game controller here; the pointer of the positioning window stands in
// for the mouse.
//
// Threads: Init starts a reader (the pipe) and a worker, which alone calls
// OnValue. Init, Shutdown, the window and the control calls belong to one thread
// (the GUI thread). An owner calls Shutdown in its own destructor.
class DeviceControl {
public:
    DeviceControl();
    virtual ~DeviceControl();
    DeviceControl(const DeviceControl&) = delete;
    DeviceControl& operator=(const DeviceControl&) = delete;

    // 1 when started; 0 when it was started already.
    int Init(void* instance);
    // 1 when it stopped a started device, else 0.
    int Shutdown();
    // False when not started, already open, or there is no GUI application.
    bool ShowPositioningDialog(void* instance);
    // kind: 1 mouse, 2 controller, 3 both.
    void EnableInput(int kind);
    void DisableInput(int kind);
    void SetPositionMode(int kind, bool on, float x, float y);
    void SetReferencePoint(float x, float y);

    virtual void OnValue(std::int32_t id, float value) = 0;

    bool IsInitialised() const { return m_initialised; }
    bool IsWindowOpen() const;
    // "TrovixCoordsPipe" in the user's runtime folder; empty when there is none.
    static std::string PipePath();

    // Pointer input of the positioning window (any thread).
    void PostMouseState(float dx, float dy, const std::array<bool, 8>& buttons);

private:
    friend class Veltrix::CVTXPositioningWindow;
    struct sControl {
        bool exit = false;
        bool controllerEnabled = false;
        bool mouseEnabled = false;
        bool controllerMode = false;
        bool mouseMode = false;
        float x = 0, y = 0;
        float referenceX = 0, referenceY = 0;
    };
    struct sMouse {
        float dx, dy;
        std::array<bool, 8> buttons;
    };

    bool OpenPipe();
    void ReadPipe();
    void Work();
    void UpdateWindow(float x, float y);
    void WindowClosed();
    void SignalControl();

    bool m_initialised = false;
    bool m_mouseReady = false;
    bool m_controllerReady = false;
    int m_pipe = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_reader;
    std::thread m_worker;

    std::mutex m_mutex;  // the control block and the events
    std::condition_variable m_event;
    sControl m_control;
    bool m_controlEvent = false;
    bool m_pipeEvent = false;
    std::deque<sMouse> m_mouseQueue;

    std::mutex m_pipeMutex;
    float m_pipeValues[3] = {0, 0, 0};

    mutable std::mutex m_windowMutex;
    Veltrix::CVTXPositioningWindow* m_window = nullptr;
};
