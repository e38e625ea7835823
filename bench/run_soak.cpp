// Many runs of the real program, one after another, as a student clicking "Начать опыт"
// again and again: starts problab once in the X server it is given (DISPLAY), clicks the
// button through XTest, waits for the results and then the given gap, and clicks again. The
// results are in when the results box, repainted since the click (the X server's damage
// reports say when), shows text; an error box is a new window of the program's. Prints the
// number of runs, of error boxes and of runs over 1 s, the time from click to results and the
// program's resident memory after start, after 50 and 1,000 runs and at the end (a leak a run
// shows between them); exits 1 if a run showed a box, took over 1 s or gave no results within
// 20 s.
//
//   run_soak PROBLAB VIDEO_DIR [RUNS] [GAP_MS]     (through bench/run_soak.sh)
#include <X11/extensions/Xdamage.h>

#include "XProgram.h"

namespace {

class Soak {
public:
    Soak(Display* dpy, const fs::path& binary, const fs::path& videos) : dpy_(dpy), program_(dpy, binary, videos) {
        int error = 0;
        if (!XDamageQueryExtension(dpy_, &damageEvent_, &error)) Die("the X server has no DAMAGE extension");
        damage_ = XDamageCreate(dpy_, program_.MainWindow(), XDamageReportRawRectangles);
        XSync(dpy_, False);
    }

    // One run: the click, then the results or a box. Returns the time from click to results,
    // or a negative number for a box (-1) or no results (-2).
    double Run() {
        Drain();
        const auto t0 = program_.Click();
        auto lookedForBox = t0;
        bool repainted = false;
        while (Clock::now() - t0 < kDeadline) {
            while (XPending(dpy_) > 0) {
                XEvent event;
                XNextEvent(dpy_, &event);
                if (event.type != damageEvent_ + XDamageNotify) continue;
                const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(event);
                const int top = kMemo.y + program_.MenuHeight();
                repainted |= d.area.x < kMemo.x + kMemo.w && d.area.x + d.area.width > kMemo.x &&
                             d.area.y < top + kMemo.h && d.area.y + d.area.height > top;
            }
            XDamageSubtract(dpy_, damage_, None, None);
            if (repainted && HasText(program_.Grab(kMemo))) return Ms(Clock::now() - t0);
            if (Clock::now() - lookedForBox > std::chrono::milliseconds(20)) {
                lookedForBox = Clock::now();
                if (Window box = program_.FindBox()) {
                    Dismiss(box);
                    return -1;
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return -2;
    }

    double RssMb() const { return RssKb(program_.Pid()) / 1024.0; }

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

    // The box's OK, by its key, so that the next run finds the main window free.
    void Dismiss(Window box) {
        XSetInputFocus(dpy_, box, RevertToParent, CurrentTime);
        const KeyCode enter = XKeysymToKeycode(dpy_, XStringToKeysym("Return"));
        XTestFakeKeyEvent(dpy_, enter, True, CurrentTime);
        XTestFakeKeyEvent(dpy_, enter, False, CurrentTime);
        XSync(dpy_, False);
        const auto deadline = Clock::now() + kDeadline;
        while (program_.FindBox() != 0) {
            if (Clock::now() > deadline) Die("the box did not go away");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    Display* dpy_;
    XProgram program_;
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
    const double rssStart = soak.RssMb();
    double rss50 = -1, rss1000 = -1;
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
        if (i == 49) rss50 = soak.RssMb();
        if (i == 999) rss1000 = soak.RssMb();
    }
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, size_t(q * ms.size()))]; };
    std::printf("%d runs %lld ms apart: %d error boxes, %d without results, %d over 1 s\n", runs,
                static_cast<long long>(gap.count()), boxes, lost, slow);
    std::printf("click to results: median %.1f ms, 99th percentile %.1f ms, longest %.1f ms\n", at(0.5), at(0.99),
                ms.empty() ? 0.0 : ms.back());
    std::printf("resident memory: after start %.1f MB", rssStart);
    if (rss50 >= 0) std::printf(", after 50 runs %.1f MB", rss50);
    if (rss1000 >= 0) std::printf(", after 1000 runs %.1f MB", rss1000);
    std::printf(", after %d runs %.1f MB\n", runs, soak.RssMb());
    XCloseDisplay(dpy);
    return boxes + lost + slow == 0 ? 0 : 1;
}
