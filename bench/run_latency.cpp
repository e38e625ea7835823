// Times a run of the real program as a user sees it: starts problab in an X server (the
// DISPLAY it is given), clicks "Начать опыт" through XTest and polls the pixels of the memo and
// of the video panel until the results and the video's first frame show. Three cases: the
// first click after start, a click after the previous video has ended, a click while it still
// plays. Then the longest run, both fields at 2147483647: click to results, and the longest
// time the panel went without a new picture meanwhile, with the machine as it is and with one
// busy loop a core, and each again with the count held to one thread and the generic kernel
// (as an old two-core lab PC counts). Also reads the program's resident memory after start and
// after 20 runs, and lists any OpenGL driver it has loaded. Run it through bench/run_latency.sh.
#include <X11/keysym.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <set>

#include "XProgram.h"
#include "tests/engine/BusyLoops.h"

namespace {

constexpr Rect kEdit2{220, 65, 45, 21}, kEdit3{220, 93, 45, 21};
constexpr Rect kEdits{220, 65, 45, 49};
constexpr auto kVideoLength = std::chrono::milliseconds(3000);

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The program, settled after its start: the window painted, the coin video opened, nothing
// pending.
class Program : public XProgram {
public:
    Program(Display* dpy, const fs::path& binary, const fs::path& videos,
            const std::vector<std::string>& environment = {})
        : XProgram(dpy, binary, videos, environment) {
        WaitStill(kMemo, std::chrono::milliseconds(500));
    }

    // Replaces the text of the field with `digits`. The keys wait until the field shows the
    // frame of the input focus: the window manager gives the window the focus on the click,
    // and the program the field, each some time later, and keys pressed before go elsewhere.
    void Type(const Rect& field, const std::string& digits) {
        Click(field.x + field.w / 2, field.y + field.h / 2);
        const auto deadline = Clock::now() + kDeadline;
        while (!Focused(field)) {
            if (Clock::now() > deadline) Die("the field did not take the input focus");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const auto press = [this](KeySym key, bool down) {
            XTestFakeKeyEvent(Dpy(), XKeysymToKeycode(Dpy(), key), down ? True : False, CurrentTime);
        };
        press(XK_Control_L, true);
        press(XK_a, true);
        press(XK_a, false);
        press(XK_Control_L, false);
        for (char digit : digits) {
            press(XK_0 + (digit - '0'), true);
            press(XK_0 + (digit - '0'), false);
        }
        XSync(Dpy(), False);
    }

    // Waits until the rectangle has not changed for the given time.
    void WaitStill(const Rect& r, Clock::duration still) {
        Pixels last = Grab(r);
        auto since = Clock::now();
        const auto deadline = since + kDeadline;
        while (Clock::now() - since < still) {
            if (Clock::now() > deadline) Die("the window did not settle");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            Pixels now = Grab(r);
            if (now != last) {
                last = std::move(now);
                since = Clock::now();
            }
        }
    }

    // Whether the field is framed in the style's blue of the input focus.
    bool Focused(const Rect& field) {
        const Pixels p = Grab(field);
        return std::count_if(p.begin(), p.end(),
                             [](unsigned long c) { return (c & 0xFF) >= 0xE0 && ((c >> 16) & 0xFF) < 0x80; }) >= 40;
    }

    long RssKb() const { return ::RssKb(Pid()); }

    // Shared objects of an OpenGL driver or renderer that the program has mapped.
    std::set<std::string> GlDrivers() const {
        std::set<std::string> found;
        std::ifstream maps("/proc/" + std::to_string(Pid()) + "/maps");
        for (std::string line; std::getline(maps, line);) {
            const auto slash = line.find('/');
            if (slash == std::string::npos) continue;
            const std::string path = line.substr(slash);
            const std::string name = fs::path(path).filename();
            if (name.find("LLVM") != std::string::npos || name.find("_dri") != std::string::npos ||
                name.find("gallium") != std::string::npos || name.find("swrast") != std::string::npos ||
                name.find("libGLX_mesa") != std::string::npos || name.find("libEGL_mesa") != std::string::npos ||
                name.find("libglapi") != std::string::npos)
                found.insert(name);
        }
        return found;
    }
};

// Two pictures of the panel show the same video frame when hardly any pixel differs (the
// scaled picture of one decoded frame is the same every time; allow for a little noise).
bool SameFrame(const Pixels& a, const Pixels& b) {
    size_t differ = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const long d = std::abs(static_cast<long>(a[i] & 0xFF) - static_cast<long>(b[i] & 0xFF)) +
                       std::abs(static_cast<long>((a[i] >> 8) & 0xFF) - static_cast<long>((b[i] >> 8) & 0xFF)) +
                       std::abs(static_cast<long>((a[i] >> 16) & 0xFF) - static_cast<long>((b[i] >> 16) & 0xFF));
        if (d > 24) ++differ;
    }
    return differ * 200 < a.size();
}

struct Sample {
    double results = -1, frame = -1;
    double pollMs = 0;
    Pixels picture;  // the panel as the new frame showed
};

// After a click at t0: the results are in the memo once it shows text and has been empty since
// the click, or shows other text than before; the first new frame is the panel showing the
// video's first frame, or, without a picture of that frame yet, the first picture that differs
// from what the panel showed at the click.
Sample Measure(Program& program, Clock::time_point t0, const Pixels& memoBefore, const Pixels& panelBefore,
               const std::optional<Pixels>& firstFrame) {
    Sample s;
    bool memoEmptied = !HasText(memoBefore);
    size_t polls = 0;
    const auto deadline = t0 + kDeadline;
    while (s.results < 0 || s.frame < 0) {
        const auto now = Clock::now();
        if (now > deadline) Die("no results or no new frame within " + std::to_string(kDeadline.count()) + " s");
        ++polls;
        if (s.results < 0) {
            const Pixels memo = program.Grab(kMemo);
            if (!HasText(memo))
                memoEmptied = true;
            else if (memoEmptied || memo != memoBefore)
                s.results = Ms(Clock::now() - t0);
        }
        if (s.frame < 0) {
            const Pixels panel = program.Grab(kPanel);
            const bool isNew = firstFrame ? SameFrame(panel, *firstFrame)
                                          : (panel != panelBefore && !SameFrame(panel, panelBefore));
            if (isNew) {
                s.frame = Ms(Clock::now() - t0);
                s.picture = panel;
            }
        }
    }
    s.pollMs = Ms(Clock::now() - t0) / static_cast<double>(polls);
    return s;
}

// "median ms  (min-max)" of a field of the samples.
template <typename S, typename Field>
std::string Spread(const std::vector<S>& samples, Field field) {
    std::vector<double> v;
    for (const S& s : samples) v.push_back(s.*field);
    const auto [low, high] = std::minmax_element(v.begin(), v.end());
    char text[64];
    std::snprintf(text, sizeof text, "%8.1f ms  (%6.1f-%6.1f)", Median(v), *low, *high);
    return text;
}

void Print(const char* name, const std::vector<Sample>& samples) {
    std::vector<double> polls;
    for (const Sample& s : samples) polls.push_back(s.pollMs);
    std::printf("%-34s %s %s   n=%zu, poll %.2f ms\n", name, Spread(samples, &Sample::results).c_str(),
                Spread(samples, &Sample::frame).c_str(), samples.size(), Median(polls));
}

struct LongSample {
    double results = -1;  // click to results
    double gap = -1;      // the longest time without a new picture in the panel, from the click on
    int pictures = 0;     // new pictures from the click to the results
};

// A click with both fields at 2147483647, the previous run's video still playing. The panel
// is followed from the click to the results; the video plays 3 s, so a run longer than that
// is followed only as long as the video would still play.
LongSample MeasureLong(Program& program) {
    const Pixels memoBefore = program.Grab(kMemo);
    Pixels panel = program.Grab(kPanel);
    const auto t0 = program.Click();
    const auto videoEnd = t0 + kVideoLength - std::chrono::milliseconds(200);
    LongSample s;
    bool memoEmptied = !HasText(memoBefore);
    auto lastPicture = t0;
    s.gap = 0;
    while (s.results < 0) {
        const auto now = Clock::now();
        if (now > t0 + std::chrono::seconds(120)) Die("no results within 120 s of the longest run");
        const Pixels memo = program.Grab(kMemo);
        if (!HasText(memo))
            memoEmptied = true;
        else if (memoEmptied)
            s.results = Ms(Clock::now() - t0);
        Pixels picture = program.Grab(kPanel);
        const auto seen = Clock::now();
        if (!SameFrame(picture, panel) && seen < videoEnd) {
            s.gap = std::max(s.gap, Ms(seen - lastPicture));
            lastPicture = seen;
            panel = std::move(picture);
            if (s.results < 0) ++s.pictures;
        }
    }
    const auto end = std::min(t0 + std::chrono::microseconds(static_cast<long long>(s.results * 1000)), videoEnd);
    s.gap = std::max(s.gap, Ms(end - lastPicture));
    return s;
}

void PrintLong(const char* name, const std::vector<LongSample>& samples) {
    int pictures = 0;
    for (const LongSample& s : samples) pictures = std::max(pictures, s.pictures);
    std::printf("%-40s %s %s  %3d   n=%zu\n", name, Spread(samples, &LongSample::results).c_str(),
                Spread(samples, &LongSample::gap).c_str(), pictures, samples.size());
}

// The longest run in a program of its own, `samples` times, each click while the video of the
// one before still plays.
std::vector<LongSample> LongRuns(Display* dpy, const fs::path& binary, const fs::path& videos,
                                 const std::vector<std::string>& environment, bool busy, int samples) {
    Program program(dpy, binary, videos, environment);
    program.Type(kEdit2, "2147483647");
    program.Type(kEdit3, "2147483647");
    program.WaitStill(kEdits, std::chrono::milliseconds(300));
    const auto loops = busy ? std::make_unique<BusyLoops>() : nullptr;
    std::vector<LongSample> runs;
    MeasureLong(program);  // the first run starts the video that the measured ones restart
    for (int i = 0; i < samples; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        runs.push_back(MeasureLong(program));
    }
    return runs;
}

int LongReport(Display* dpy, const fs::path& binary, const fs::path& videos, int samples) {
    const std::vector<std::string> slowCount = {"PROBLAB_COUNT_THREADS=1", "PROBLAB_COUNT_KERNEL=generic"};
    std::printf("\n%-40s %24s %24s %5s\n", "both fields 2147483647", "click to results", "longest panel gap", "pict.");
    std::printf("%-40s %24s %24s\n", "", "median (min-max)", "median (min-max)");
    PrintLong("all threads, machine as it is", LongRuns(dpy, binary, videos, {}, false, samples));
    PrintLong("all threads, one busy loop a core", LongRuns(dpy, binary, videos, {}, true, samples));
    PrintLong("one thread, generic, machine as it is", LongRuns(dpy, binary, videos, slowCount, false, samples));
    PrintLong("one thread, generic, one busy loop a core", LongRuns(dpy, binary, videos, slowCount, true, samples));
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PROBLAB VIDEO_DIR [SAMPLES [long]]\n", argv[0]);
        return 2;
    }
    const bool onlyLong = argc > 4 && std::string(argv[4]) == "long";
    const fs::path binary = fs::absolute(argv[1]), videos = fs::absolute(argv[2]);
    const int samples = argc > 3 ? std::atoi(argv[3]) : 10;
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) Die("no X display (run it through bench/run_latency.sh)");
    // Windows come and go while the tree is searched; a request about one that has gone fails
    // and returns nothing, which the callers handle.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    int event, error, major, minor;
    if (!XTestQueryExtension(dpy, &event, &error, &major, &minor)) Die("the X server has no XTest");

    if (onlyLong) return LongReport(dpy, binary, videos, samples);
    std::vector<Sample> first, ended, playing;
    std::vector<double> rssStart, rssFirst;
    std::optional<Pixels> firstFrame;
    std::set<std::string> drivers;

    // The first click after start, each in a program of its own. Its first frame is what every
    // later run's first frame is compared with.
    for (int i = 0; i < samples; ++i) {
        Program program(dpy, binary, videos);
        rssStart.push_back(program.RssKb() / 1024.0);
        const Pixels memo = program.Grab(kMemo), panel = program.Grab(kPanel);
        const auto t0 = program.Click();
        first.push_back(Measure(program, t0, memo, panel, std::nullopt));
        if (!firstFrame) firstFrame = first.back().picture;
        std::this_thread::sleep_for(kVideoLength + std::chrono::milliseconds(500));
        rssFirst.push_back(program.RssKb() / 1024.0);
        const auto d = program.GlDrivers();
        drivers.insert(d.begin(), d.end());
    }

    Program program(dpy, binary, videos);
    const double rssAtStart = program.RssKb() / 1024.0;
    int runs = 0;
    double rssAfter20 = -1;
    const auto counted = [&] {
        if (++runs == 20) rssAfter20 = program.RssKb() / 1024.0;
    };
    for (int i = 0; i < samples + 1; ++i) {
        const Pixels memo = program.Grab(kMemo), panel = program.Grab(kPanel);
        const auto t0 = program.Click();
        const Sample s = Measure(program, t0, memo, panel, firstFrame);
        counted();
        if (i > 0) ended.push_back(s);  // the first one comes after the start-up's open
        std::this_thread::sleep_for(kVideoLength + std::chrono::milliseconds(500));
    }
    for (int i = 0; i < samples; ++i) {
        program.Click();
        counted();
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        const Pixels memo = program.Grab(kMemo), panel = program.Grab(kPanel);
        const auto t0 = program.Click();
        playing.push_back(Measure(program, t0, memo, panel, firstFrame));
        counted();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    std::this_thread::sleep_for(kVideoLength);
    const double rssEnd = program.RssKb() / 1024.0;
    {
        const auto d = program.GlDrivers();
        drivers.insert(d.begin(), d.end());
    }

    std::printf("%-34s %24s %24s\n", "case (7 / 10000 trials)", "results in the memo", "first new video frame");
    std::printf("%-34s %24s %24s\n", "", "median (min-max)", "median (min-max)");
    Print("first click after start", first);
    Print("previous video ended", ended);
    Print("previous video still playing", playing);
    LongReport(dpy, binary, videos, std::max(3, samples / 2));

    std::printf("\nresident memory (VmRSS)\n");
    std::printf("  after start                 %6.1f MB (median of %d starts: %.1f MB)\n", rssAtStart, samples,
                Median(rssStart));
    std::printf("  after the first run         %6.1f MB (median of %d starts)\n", Median(rssFirst), samples);
    if (rssAfter20 >= 0) std::printf("  after 20 runs               %6.1f MB\n", rssAfter20);
    std::printf("  after %d runs               %6.1f MB\n", runs, rssEnd);
    std::printf("\nOpenGL drivers mapped: %s\n", drivers.empty() ? "none" : "");
    for (const auto& d : drivers) std::printf("  %s\n", d.c_str());
    XCloseDisplay(dpy);
    return 0;
}
