// The real program as an X client sees it, for the benchmarks that drive it: started in a
// scratch working directory that holds the two videos, its main window found by the program's
// process and title, "Начать опыт" clicked through XTest, the pixels of the client area read.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <errno.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline const char* const kTitle = "Опыты по теории вероятности";
constexpr int kClientHeight = 335;
// Client-area rectangles of the main window: the memo's text and the middle of the video
// panel that the button groups leave uncovered; and the middle of "Начать опыт".
struct Rect {
    int x, y, w, h;
};
constexpr Rect kMemo{290, 100, 200, 40};
constexpr Rect kPanel{70, 150, 100, 150};
constexpr int kButtonX = 394, kButtonY = 77;
constexpr auto kDeadline = std::chrono::seconds(20);

inline double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

[[noreturn]] inline void Die(const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, why.c_str());
    std::exit(1);
}

using Pixels = std::vector<unsigned long>;

inline bool HasText(const Pixels& memo) {
    return std::any_of(memo.begin(), memo.end(), [](unsigned long p) {
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        return r + g + b < 3 * 128;
    });
}

// A window's property as bytes (empty if it has none).
inline std::string WindowProperty(Display* dpy, Window w, const char* name, Atom type) {
    Atom actual;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    std::string value;
    if (XGetWindowProperty(dpy, w, XInternAtom(dpy, name, False), 0, 256, False, type, &actual, &format, &items, &after,
                           &data) == Success &&
        data != nullptr)
        value.assign(reinterpret_cast<char*>(data), format == 32 ? items * sizeof(long) : items);
    if (data) XFree(data);
    return value;
}

// A shown window of process `pid` in the tree below `w`: the one titled `title` (main true) or
// any other (main false); 0 if there is none.
inline Window FindShownWindow(Display* dpy, Window w, pid_t pid, const std::string& title, bool main) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes a;
        const Window child = children[i];
        bool mine = false;
        if (XGetWindowAttributes(dpy, child, &a) && a.map_state == IsViewable) {
            const std::string owner = WindowProperty(dpy, child, "_NET_WM_PID", XA_CARDINAL);
            mine = owner.size() >= sizeof(long) &&
                   static_cast<pid_t>(*reinterpret_cast<const long*>(owner.data())) == pid;
        }
        if (mine &&
            (WindowProperty(dpy, child, "_NET_WM_NAME", XInternAtom(dpy, "UTF8_STRING", False)) == title) == main)
            found = child;
        else
            found = FindShownWindow(dpy, child, pid, title, main);
    }
    if (children) XFree(children);
    return found;
}

// The resident memory of process `pid`, in kB; -1 if it has gone.
inline long RssKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

class XProgram {
public:
    // `environment`: NAME=VALUE settings for the program, on top of this one's.
    XProgram(Display* dpy, const fs::path& binary, const fs::path& videos,
             const std::vector<std::string>& environment = {})
        : dpy_(dpy) {
        dir_ = fs::temp_directory_path() /
               (std::string(program_invocation_short_name) + "." + std::to_string(getpid()));
        fs::create_directories(dir_);
        for (const char* name : {"Руб.wmv", "Куб.wmv"})
            fs::copy_file(videos / name, dir_ / name, fs::copy_options::overwrite_existing);
        std::fflush(nullptr);  // what is buffered is written once, not once more by the child
        pid_ = fork();
        if (pid_ < 0) Die("fork failed");
        if (pid_ == 0) {
            if (chdir(dir_.c_str()) != 0) _exit(127);
            freopen("/dev/null", "w", stdout);
            freopen("/dev/null", "w", stderr);
            for (const std::string& setting : environment) putenv(const_cast<char*>(setting.c_str()));
            execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        const auto deadline = Clock::now() + kDeadline;
        while (!(window_ = Find(DefaultRootWindow(dpy_), true))) {
            if (Clock::now() > deadline) Die("the main window did not appear");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        XWindowAttributes a;
        XGetWindowAttributes(dpy_, window_, &a);
        menu_ = a.height - kClientHeight;
        if (menu_ < 10 || menu_ > 40) Die("unexpected menu bar height " + std::to_string(menu_));
    }

    ~XProgram() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        fs::remove_all(dir_);
    }
    XProgram(const XProgram&) = delete;
    XProgram& operator=(const XProgram&) = delete;

    pid_t Pid() const { return pid_; }
    Window MainWindow() const { return window_; }
    // Where the client area starts below the window's top: the menu bar's height.
    int MenuHeight() const { return menu_; }

    Pixels Grab(const Rect& r) {
        XImage* image = XGetImage(dpy_, window_, r.x, r.y + menu_, r.w, r.h, AllPlanes, ZPixmap);
        if (image == nullptr) Die("cannot read the window's pixels");
        Pixels p(static_cast<size_t>(r.w) * r.h);
        for (int y = 0; y < r.h; ++y)
            for (int x = 0; x < r.w; ++x) p[static_cast<size_t>(y) * r.w + x] = XGetPixel(image, x, y) & 0xFFFFFF;
        XDestroyImage(image);
        return p;
    }

    // Press and release the left button over "Начать опыт" (or at x, y of the client area);
    // returns when the X server has taken both.
    Clock::time_point Click(int x = kButtonX, int y = kButtonY) {
        int rx = 0, ry = 0;
        Window child;
        XTranslateCoordinates(dpy_, window_, DefaultRootWindow(dpy_), x, y + menu_, &rx, &ry, &child);
        XTestFakeMotionEvent(dpy_, -1, rx, ry, CurrentTime);
        XTestFakeButtonEvent(dpy_, 1, True, CurrentTime);
        XTestFakeButtonEvent(dpy_, 1, False, CurrentTime);
        XSync(dpy_, False);
        return Clock::now();
    }

    // A shown window of the program's other than its main window: a box; 0 if there is none.
    Window FindBox() { return Find(DefaultRootWindow(dpy_), false); }

protected:
    Display* Dpy() const { return dpy_; }

private:
    Window Find(Window w, bool main) { return FindShownWindow(dpy_, w, pid_, kTitle, main); }

    Display* dpy_;
    fs::path dir_;
    pid_t pid_ = -1;
    Window window_ = 0;
    int menu_ = 0;
};
