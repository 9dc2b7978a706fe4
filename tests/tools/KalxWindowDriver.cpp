// Runs a program on the X display, waits for its window, optionally saves a
// screenshot of it, then asks it to close the way a window manager does
// (WM_DELETE_WINDOW) and returns the program's exit status. With --leave-open
// the window is left alone and the program ends by itself.
//
//   KalxWindowDriver [--leave-open] <screenshot.ppm or ""> <settle ms> <program> [arguments...]
//
// Prints "size <width>x<height>" of the window after the settle time. Exit
// status 100 and up: the driver's own failures (no display, no window, no exit).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

long WindowPid(Display* display, Window window)
{
    static const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && count == 1 && format == 32)
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}

Window FindWindow(Display* display, pid_t pid)
{
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (WindowPid(display, children[i]) == pid && XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable && attributes.width > 100)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

// `plain` tells whether the picture is one colour only.
bool SavePpm(Display* display, Window window, const char* path, bool& plain)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, window, &a))
        return false;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(a.width),
                              static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!image)
        return false;
    FILE* out = std::fopen(path, "wb");
    plain = true;
    const unsigned long first = XGetPixel(image, 0, 0);
    if (out) {
        std::fprintf(out, "P6\n%d %d\n255\n", a.width, a.height);
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                plain = plain && p == first;
                const unsigned char rgb[3] = {static_cast<unsigned char>((p & image->red_mask) >> 16),
                                              static_cast<unsigned char>((p & image->green_mask) >> 8),
                                              static_cast<unsigned char>(p & image->blue_mask)};
                std::fwrite(rgb, 1, 3, out);
            }
        std::fclose(out);
    }
    XDestroyImage(image);
    return out != nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool leaveOpen = argc > 1 && std::string(argv[1]) == "--leave-open";
    if (leaveOpen) {
        --argc;
        ++argv;
    }
    if (argc < 4)
        return 100;
    const std::string screenshot = argv[1];
    const int settleMs = std::atoi(argv[2]);
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 101;
    // A window that went away in the meantime is a failed screenshot, not the driver's end.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });

    const pid_t child = fork();
    if (child == 0) {
        execv(argv[3], argv + 3);
        _exit(127);
    }
    if (child < 0)
        return 102;

    auto stop = [child](int code) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return code;
    };

    Window window = 0;
    for (auto deadline = std::chrono::steady_clock::now() + 30s; !window; std::this_thread::sleep_for(50ms)) {
        if (std::chrono::steady_clock::now() > deadline)
            return stop(103);
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
            return 104;
        window = FindWindow(display, child);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));

    XWindowAttributes attributes {};
    XGetWindowAttributes(display, window, &attributes);
    std::printf("size %dx%d\n", attributes.width, attributes.height);
    std::fflush(stdout);
    bool plain = true;
    if (!screenshot.empty() && !SavePpm(display, window, screenshot.c_str(), plain))
        return stop(105);
    // A busy program may paint late: with the window left open, shoot again
    // until it shows something or goes away.
    const std::string next = screenshot + ".next";
    while (leaveOpen && !screenshot.empty() && plain) {
        std::this_thread::sleep_for(100ms);
        if (!SavePpm(display, window, next.c_str(), plain))
            break;
        std::rename(next.c_str(), screenshot.c_str());
    }

    // A program that closes its window by itself may take its time.
    auto exitWithin = [&](std::chrono::seconds limit) {
        for (auto deadline = std::chrono::steady_clock::now() + limit;; std::this_thread::sleep_for(20ms)) {
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child) {
                XCloseDisplay(display);
                return WIFEXITED(status) ? WEXITSTATUS(status) : 106;
            }
            if (std::chrono::steady_clock::now() > deadline)
                return stop(107);
        }
    };
    if (leaveOpen)
        return exitWithin(180s);

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    return exitWithin(30s);
}
