// How long the real program takes to start beside a bare Qt window (bench/one_label.cpp): starts
// each in turn in the X server it is given (DISPLAY), from exec to its window painted, the
// program's working directory holding the two videos. Painted means the window shows more than
// one colour: Qt flushes a window's first paint whole, and under Wine the label's text is drawn
// without antialiasing, two colours in all. The first start of each is not counted, so the
// starts are warm (files cached, under Wine its server running). Prints the median, lowest and
// highest of each, their ratio, and the program's resident memory once painted; then, of one
// more start, how much of a core the program takes while its video plays.
//
//   run_startup ONE_LABEL PROBLAB VIDEO_DIR [ROUNDS]     (through bench/run_startup.sh, or
//                                                       bench/wine.sh startup for Windows)
//
// ONE_LABEL and PROBLAB may be scripts that exec the program (wine.sh's start it under Wine):
// the window is known by its process, which exec keeps, and by its title.
#include "XProgram.h"

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool Painted(Display* dpy, Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, w, &a)) return false;
    XImage* image = XGetImage(dpy, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    const unsigned long first = XGetPixel(image, 0, 0) & 0xFFFFFF;
    bool more = false;
    for (int y = 0; y < a.height && !more; ++y)
        for (int x = 0; x < a.width && !more; ++x) more = (XGetPixel(image, x, y) & 0xFFFFFF) != first;
    XDestroyImage(image);
    return more;
}

struct Start {
    double ms;
    long rssKb;
};

// One start of `binary` in `dir`, until its window titled `title` has painted; then it is ended.
Start StartOnce(Display* dpy, const fs::path& binary, const fs::path& dir, const std::string& title) {
    std::fflush(nullptr);
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) Die("fork failed");
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    Window window = 0;
    while (Clock::now() - t0 < kDeadline) {
        if (window == 0) window = FindShownWindow(dpy, DefaultRootWindow(dpy), pid, title, true);
        if (window != 0 && Painted(dpy, window)) break;
        if (waitpid(pid, nullptr, WNOHANG) == pid) Die(binary.string() + " ended before its window painted");
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const Start start{Ms(Clock::now() - t0), RssKb(pid)};
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    if (start.ms >= Ms(kDeadline)) Die(binary.string() + ": no painted window titled \"" + title + "\" within 20 s");
    return start;
}

// The processor time process `pid` has had so far, all its threads', in seconds, to the
// nanosecond (the scheduler's own count, the first field of each thread's schedstat).
double CpuSeconds(pid_t pid) {
    double total = 0;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        unsigned long long ns = 0;
        if (schedstat >> ns) total += ns / 1e9;
    }
    return total;
}

// A run's video playing, from half a second after the click to two and a half: the count is
// long over by then, and the video's end (three seconds) yet to come. Gives the share of a core
// the program took meanwhile, and its resident memory then in `rssMb`, with all it has loaded
// by then (on Linux the decoder's libraries load once the window is shown).
double PlayingCpuPercent(Display* dpy, const fs::path& problab, const fs::path& videos, double& rssMb) {
    XProgram program(dpy, problab, videos);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto clicked = program.Click();
    std::this_thread::sleep_until(clicked + std::chrono::milliseconds(500));
    const double before = CpuSeconds(program.Pid());
    const auto from = Clock::now();
    std::this_thread::sleep_until(clicked + std::chrono::milliseconds(2500));
    const double after = CpuSeconds(program.Pid());
    rssMb = RssKb(program.Pid()) / 1024.0;
    return (after - before) / (Ms(Clock::now() - from) / 1000) * 100;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s ONE_LABEL PROBLAB VIDEO_DIR [ROUNDS]\n", argv[0]);
        return 2;
    }
    const fs::path label = fs::absolute(argv[1]), problab = fs::absolute(argv[2]), videos = fs::absolute(argv[3]);
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 20;
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) Die("no X display (run it through bench/run_startup.sh)");
    // Windows come and go while the tree is searched; a request about one that has gone fails
    // and returns nothing, which the callers handle.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const fs::path dir = fs::temp_directory_path() / ("run_startup." + std::to_string(getpid()));
    fs::create_directories(dir);
    for (const char* name : {"Руб.wmv", "Куб.wmv"})
        fs::copy_file(videos / name, dir / name, fs::copy_options::overwrite_existing);

    // One start of each first, unmeasured: the libraries come into the page cache.
    StartOnce(dpy, label, dir, "one_label");
    StartOnce(dpy, problab, dir, kTitle);
    std::vector<double> labelMs, problabMs, rss;
    for (int i = 0; i < rounds; ++i) {
        labelMs.push_back(StartOnce(dpy, label, dir, "one_label").ms);
        const Start s = StartOnce(dpy, problab, dir, kTitle);
        problabMs.push_back(s.ms);
        rss.push_back(s.rssKb / 1024.0);
    }
    fs::remove_all(dir);
    const auto print = [](const char* name, const std::vector<double>& v) {
        std::printf("%-9s median %6.1f ms (%.1f-%.1f)\n", name, Median(v), *std::min_element(v.begin(), v.end()),
                    *std::max_element(v.begin(), v.end()));
    };
    std::printf("%d interleaved starts each, exec to the window painted\n", rounds);
    print("one_label", labelMs);
    print("problab", problabMs);
    std::printf("problab / one_label: %.2f\n", Median(problabMs) / Median(labelMs));
    std::printf("problab's resident memory once painted: median %.1f MB\n", Median(rss));
    double playingRss = 0;
    const double playingCpu = PlayingCpuPercent(dpy, problab, videos, playingRss);
    std::printf("problab while its video plays: %.1f %% of a core, %.1f MB resident\n", playingCpu, playingRss);
    XCloseDisplay(dpy);
    return 0;
}
