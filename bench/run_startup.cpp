// How long the real program takes to start beside a bare Qt window (bench/hello.cpp): starts
// each in turn in the X server it is given (DISPLAY), from exec to its window painted, the
// program's working directory holding the two videos. Painted means the window shows more than
// eight colours, as the e2e tests take a window to have painted itself. Prints the median,
// lowest and highest of each, their ratio, and the program's resident memory once painted.
//
//   run_startup HELLO PROBLAB VIDEO_DIR [ROUNDS]     (through bench/run_startup.sh)
#include <set>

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
    std::set<unsigned long> colours;
    for (int y = 0; y < a.height && colours.size() <= 8; ++y)
        for (int x = 0; x < a.width && colours.size() <= 8; ++x) colours.insert(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return colours.size() > 8;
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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s HELLO PROBLAB VIDEO_DIR [ROUNDS]\n", argv[0]);
        return 2;
    }
    const fs::path hello = fs::absolute(argv[1]), problab = fs::absolute(argv[2]), videos = fs::absolute(argv[3]);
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
    StartOnce(dpy, hello, dir, "hello");
    StartOnce(dpy, problab, dir, kTitle);
    std::vector<double> helloMs, problabMs, rss;
    for (int i = 0; i < rounds; ++i) {
        helloMs.push_back(StartOnce(dpy, hello, dir, "hello").ms);
        const Start s = StartOnce(dpy, problab, dir, kTitle);
        problabMs.push_back(s.ms);
        rss.push_back(s.rssKb / 1024.0);
    }
    fs::remove_all(dir);
    const auto print = [](const char* name, const std::vector<double>& v) {
        std::printf("%-8s median %6.1f ms (%.1f-%.1f)\n", name, Median(v), *std::min_element(v.begin(), v.end()),
                    *std::max_element(v.begin(), v.end()));
    };
    std::printf("%d interleaved starts each, exec to the window painted\n", rounds);
    print("hello", helloMs);
    print("problab", problabMs);
    std::printf("problab / hello: %.2f\n", Median(problabMs) / Median(helloMs));
    std::printf("problab's resident memory once painted: median %.1f MB\n", Median(rss));
    XCloseDisplay(dpy);
    return 0;
}
