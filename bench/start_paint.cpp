// Start-up as a user sees it: from the exec of a program to its first top-level window shown
// with something painted in it (not one colour all over), in the X server it is given
// (DISPLAY). Starts the program RUNS times, one after another, ends each once painted, and
// prints the median and the range; the first start is not counted, so the runs are warm (files
// cached, and under Wine its server already running). The window is the one whose
// _NET_WM_PID is the started process, as Wine and Qt set it; a wrapper script must exec.
//
//   start_paint RUNS PROGRAM [ARGS...]     (through bench/wine_startup.sh, or in_xvfb.sh)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kDeadline = std::chrono::seconds(30);

[[noreturn]] void Die(const std::string& why) {
    std::fprintf(stderr, "start_paint: %s\n", why.c_str());
    std::exit(1);
}

pid_t WindowPid(Display* dpy, Window w) {
    static const Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    pid_t pid = -1;
    if (XGetWindowProperty(dpy, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr && count == 1)
        pid = static_cast<pid_t>(*reinterpret_cast<long*>(data));
    if (data != nullptr) XFree(data);
    return pid;
}

// A mapped window of the process, among the root's children and their children (a window
// manager's frames hold the clients).
Window FindWindow(Display* dpy, Window parent, pid_t pid, int depth) {
    Window root, up, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, parent, &root, &up, &children, &n)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < n && found == 0; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable) continue;
        if (WindowPid(dpy, children[i]) == pid && a.width > 20 && a.height > 20)
            found = children[i];
        else if (depth > 0)
            found = FindWindow(dpy, children[i], pid, depth - 1);
    }
    if (children != nullptr) XFree(children);
    return found;
}

// Something drawn: more than one colour in the window.
bool Painted(Display* dpy, Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, w, &a)) return false;
    XImage* image = XGetImage(dpy, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    const unsigned long first = XGetPixel(image, 0, 0);
    bool more = false;
    for (int y = 0; y < a.height && !more; y += 2)
        for (int x = 0; x < a.width && !more; x += 2) more = XGetPixel(image, x, y) != first;
    XDestroyImage(image);
    return more;
}

double StartOnce(Display* dpy, char** argv) {
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) Die("fork failed");
    if (pid == 0) {
        execvp(argv[0], argv);
        _exit(127);
    }
    double ms = -1;
    while (Clock::now() - t0 < kDeadline) {
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) Die("the program ended before it painted a window");
        const Window w = FindWindow(dpy, DefaultRootWindow(dpy), pid, 2);
        if (w != 0 && Painted(dpy, w)) {
            ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    if (ms < 0) Die("no window painted within 30 s");
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RUNS PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) Die("no X display");
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    StartOnce(dpy, argv + 2);  // cold: not counted
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        ms.push_back(StartOnce(dpy, argv + 2));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%s: exec to a painted window, %d warm starts: median %.0f ms (%.0f to %.0f ms)\n", argv[2], runs,
                ms[ms.size() / 2], ms.front(), ms.back());
    XCloseDisplay(dpy);
    return 0;
}
