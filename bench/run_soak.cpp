// Many runs of the real program, one after another, as a student clicking "Начать опыт"
// again and again: starts problab once in the X server it is given (DISPLAY), clicks the
// button through XTest, waits for the results and then the given gap, and clicks again. The
// results are in when the results box, repainted since the click (the X server's damage
// reports say when), shows text; an error box is a new window of the program's. Prints the
// number of runs, of error boxes and of runs over 1 s, and the time from click to results;
// exits 1 if a run showed a box, took over 1 s or gave no results within 20 s.
//
//   run_soak PROBLAB VIDEO_DIR [RUNS] [GAP_MS]     (through bench/run_soak.sh)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const char* const kTitle = "Опыты по теории вероятности";
constexpr int kClientHeight = 335;
// In the client area: the text of the results box, and the middle of "Начать опыт".
constexpr int kMemoX = 290, kMemoY = 100, kMemoW = 200, kMemoH = 40;
constexpr int kButtonX = 394, kButtonY = 77;
constexpr auto kDeadline = std::chrono::seconds(20);

[[noreturn]] void Die(const std::string& why) {
    std::fprintf(stderr, "run_soak: %s\n", why.c_str());
    std::exit(1);
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

class Soak {
public:
    Soak(Display* dpy, const fs::path& binary, const fs::path& videos) : dpy_(dpy) {
        int error = 0;
        if (!XDamageQueryExtension(dpy_, &damageEvent_, &error)) Die("the X server has no DAMAGE extension");
        dir_ = fs::temp_directory_path() / ("run_soak." + std::to_string(getpid()));
        fs::create_directories(dir_);
        for (const char* name : {"Руб.wmv", "Куб.wmv"}) fs::copy_file(videos / name, dir_ / name);
        pid_ = fork();
        if (pid_ < 0) Die("fork failed");
        if (pid_ == 0) {
            if (chdir(dir_.c_str()) != 0) _exit(127);
            execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        const auto deadline = Clock::now() + kDeadline;
        while ((window_ = Find(DefaultRootWindow(dpy_), true)) == 0) {
            if (Clock::now() > deadline) Die("the main window did not appear");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        XWindowAttributes a;
        XGetWindowAttributes(dpy_, window_, &a);
        menu_ = a.height - kClientHeight;
        if (menu_ < 10 || menu_ > 40) Die("unexpected menu bar height " + std::to_string(menu_));
        damage_ = XDamageCreate(dpy_, window_, XDamageReportRawRectangles);
        XSync(dpy_, False);
    }

    ~Soak() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        fs::remove_all(dir_);
    }

    // One run: the click, then the results or a box. Returns the time from click to results,
    // or a negative number for a box (-1) or no results (-2).
    double Run() {
        Drain();
        int rx = 0, ry = 0;
        Window child;
        XTranslateCoordinates(dpy_, window_, DefaultRootWindow(dpy_), kButtonX, kButtonY + menu_, &rx, &ry, &child);
        XTestFakeMotionEvent(dpy_, -1, rx, ry, CurrentTime);
        XTestFakeButtonEvent(dpy_, 1, True, CurrentTime);
        XTestFakeButtonEvent(dpy_, 1, False, CurrentTime);
        XSync(dpy_, False);
        const auto t0 = Clock::now();
        auto lookedForBox = t0;
        bool repainted = false;
        while (Clock::now() - t0 < kDeadline) {
            while (XPending(dpy_) > 0) {
                XEvent event;
                XNextEvent(dpy_, &event);
                if (event.type != damageEvent_ + XDamageNotify) continue;
                const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(event);
                repainted |= d.area.x < kMemoX + kMemoW && d.area.x + d.area.width > kMemoX &&
                             d.area.y < kMemoY + menu_ + kMemoH && d.area.y + d.area.height > kMemoY + menu_;
            }
            XDamageSubtract(dpy_, damage_, None, None);
            if (repainted && MemoHasText()) return Ms(Clock::now() - t0);
            if (Clock::now() - lookedForBox > std::chrono::milliseconds(20)) {
                lookedForBox = Clock::now();
                if (Window box = Find(DefaultRootWindow(dpy_), false)) {
                    Dismiss(box);
                    return -1;
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return -2;
    }

    // Waits, taking the damage reports that come meanwhile (the video's frames).
    void Pause(std::chrono::milliseconds gap) {
        const auto until = Clock::now() + gap;
        while (Clock::now() < until) {
            Drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

private:
    void Drain() {
        while (XPending(dpy_) > 0) {
            XEvent event;
            XNextEvent(dpy_, &event);
        }
        XDamageSubtract(dpy_, damage_, None, None);
    }

    bool MemoHasText() {
        XImage* image = XGetImage(dpy_, window_, kMemoX, kMemoY + menu_, kMemoW, kMemoH, AllPlanes, ZPixmap);
        if (image == nullptr) Die("cannot read the window's pixels");
        bool text = false;
        for (int y = 0; y < kMemoH && !text; ++y)
            for (int x = 0; x < kMemoW && !text; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                text = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 128;
            }
        XDestroyImage(image);
        return text;
    }

    // A window of the program, shown: its main window, or (main false) any other, which is a box.
    Window Find(Window w, bool main) {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(dpy_, w, &root, &parent, &children, &count)) return 0;
        Window found = 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            const int kind = Kind(children[i]);
            if (kind == 1 && main) found = children[i];
            else if (kind == 2 && !main) found = children[i];
            else found = Find(children[i], main);
        }
        if (children) XFree(children);
        return found;
    }

    // 0: not a shown window of the program; 1: its main window; 2: another one.
    int Kind(Window w) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy_, w, &a) || a.map_state != IsViewable) return 0;
        const std::string pid = Property(w, "_NET_WM_PID", XA_CARDINAL);
        if (pid.size() < sizeof(long) || *reinterpret_cast<const long*>(pid.data()) != pid_) return 0;
        return Property(w, "_NET_WM_NAME", XInternAtom(dpy_, "UTF8_STRING", False)) == kTitle ? 1 : 2;
    }

    std::string Property(Window w, const char* name, Atom type) {
        Atom actual;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        std::string value;
        if (XGetWindowProperty(dpy_, w, XInternAtom(dpy_, name, False), 0, 256, False, type, &actual, &format, &items,
                               &after, &data) == Success &&
            data != nullptr)
            value.assign(reinterpret_cast<char*>(data), format == 32 ? items * sizeof(long) : items);
        if (data) XFree(data);
        return value;
    }

    // The box's OK, by its key, so that the next run finds the main window free.
    void Dismiss(Window box) {
        XSetInputFocus(dpy_, box, RevertToParent, CurrentTime);
        const KeyCode enter = XKeysymToKeycode(dpy_, XStringToKeysym("Return"));
        XTestFakeKeyEvent(dpy_, enter, True, CurrentTime);
        XTestFakeKeyEvent(dpy_, enter, False, CurrentTime);
        XSync(dpy_, False);
        const auto deadline = Clock::now() + kDeadline;
        while (Find(DefaultRootWindow(dpy_), false) != 0) {
            if (Clock::now() > deadline) Die("the box did not go away");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    Display* dpy_;
    fs::path dir_;
    pid_t pid_ = -1;
    Window window_ = 0;
    int menu_ = 0;
    int damageEvent_ = 0;
    Damage damage_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PROBLAB VIDEO_DIR [RUNS] [GAP_MS]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 3 ? std::atoi(argv[3]) : 2000;
    const auto gap = std::chrono::milliseconds(argc > 4 ? std::atoi(argv[4]) : 50);
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) Die("no X display (run it through bench/run_soak.sh)");
    // Windows come and go while the tree is searched; a request about one that has gone fails
    // and returns nothing, which the callers handle.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    int event, error, major, minor;
    if (!XTestQueryExtension(dpy, &event, &error, &major, &minor)) Die("the X server has no XTest");

    Soak soak(dpy, fs::absolute(argv[1]), fs::absolute(argv[2]));
    soak.Pause(std::chrono::milliseconds(500));  // the start-up's own paints
    std::vector<double> ms;
    int boxes = 0, lost = 0, slow = 0;
    for (int i = 0; i < runs; ++i) {
        const double t = soak.Run();
        if (t == -1) {
            ++boxes;
            std::printf("run %d: an error box\n", i);
        } else if (t < 0) {
            ++lost;
            std::printf("run %d: no results within %lld s\n", i, static_cast<long long>(kDeadline.count()));
        } else {
            ms.push_back(t);
            if (t > 1000) {
                ++slow;
                std::printf("run %d: %.0f ms\n", i, t);
            }
        }
        soak.Pause(gap);
    }
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, size_t(q * ms.size()))]; };
    std::printf("%d runs %lld ms apart: %d error boxes, %d without results, %d over 1 s\n", runs,
                static_cast<long long>(gap.count()), boxes, lost, slow);
    std::printf("click to results: median %.1f ms, 99th percentile %.1f ms, longest %.1f ms\n", at(0.5), at(0.99),
                ms.empty() ? 0.0 : ms.back());
    XCloseDisplay(dpy);
    return boxes + lost + slow == 0 ? 0 : 1;
}
