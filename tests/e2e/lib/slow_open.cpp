// Makes the media layer slow to open a video, as a slow disk would: preloaded into the program,
// it holds every read of a .wmv file while the file named by PROBLAB_HOLD exists, and creates
// PROBLAB_HOLD.reached when it first holds one, so that the test knows the program waits. While
// PROBLAB_HOLD is set it also writes, one a line to PROBLAB_HOLD.messages, the first word of
// every window manager message (X client message) the program reads, which for a close request
// is the atom WM_DELETE_WINDOW: a program held in its open shows nothing of a close it has got.
// With PROBLAB_COUNTER set, the program's own reads of the monotonic clock, the counter its
// experiments are seeded from, return that many nanoseconds, so a run's outcome is known.
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static bool IsVideo(int fd) {
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n < 4) return false;
    path[n] = 0;
    return strcmp(path + n - 4, ".wmv") == 0;
}

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    using Read = ssize_t (*)(int, void*, size_t);
    static const auto real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
    const char* hold = getenv("PROBLAB_HOLD");
    if (hold != nullptr && IsVideo(fd) && access(hold, F_OK) == 0) {
        char reached[4096];
        snprintf(reached, sizeof reached, "%s.reached", hold);
        const int marker = open(reached, O_CREAT | O_WRONLY, 0644);
        if (marker >= 0) close(marker);
        while (access(hold, F_OK) == 0) usleep(10000);
    }
    return real(fd, buffer, count);
}

// The counter. Only calls made from the program's own code are answered with the fixed value:
// its libraries (Qt's timers among them) keep the real time, or nothing would play.
namespace {
struct Segment {
    ElfW(Addr) begin, end;
};
Segment g_program[16];
int g_programSegments = 0;
bool g_fixed = false;
unsigned long long g_counter = 0;

__attribute__((constructor)) void ReadFixedCounter() {
    // Read once, before the program runs: getenv beside a setenv on another thread is unsafe.
    const char* fixed = getenv("PROBLAB_COUNTER");
    if (fixed == nullptr || *fixed == 0) return;
    g_counter = strtoull(fixed, nullptr, 10);
    g_fixed = true;
    // The first object listed is the program itself.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            for (int i = 0; i < info->dlpi_phnum && g_programSegments < 16; ++i) {
                const ElfW(Phdr)& ph = info->dlpi_phdr[i];
                if (ph.p_type == PT_LOAD)
                    g_program[g_programSegments++] = {info->dlpi_addr + ph.p_vaddr,
                                                      info->dlpi_addr + ph.p_vaddr + ph.p_memsz};
            }
            return 1;
        },
        nullptr);
}

bool FromProgram(const void* address) {
    const auto a = reinterpret_cast<ElfW(Addr)>(address);
    for (int i = 0; i < g_programSegments; ++i)
        if (a >= g_program[i].begin && a < g_program[i].end) return true;
    return false;
}
}  // namespace

extern "C" int clock_gettime(clockid_t clock, timespec* time) {
    using ClockGettime = int (*)(clockid_t, timespec*);
    static const auto real = reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
    if (g_fixed && clock == CLOCK_MONOTONIC && FromProgram(__builtin_return_address(0))) {
        time->tv_sec = static_cast<time_t>(g_counter / 1000000000u);
        time->tv_nsec = static_cast<long>(g_counter % 1000000000u);
        return 0;
    }
    return real(clock, time);
}

// What the program reads from its X connection. Only the first bytes of an event are looked at,
// so xcb's own headers are not needed: a client message is event type 33, and its first data
// word stands at byte 12.
namespace {
using XcbEvent = std::uint8_t;
using Poll = XcbEvent* (*)(void*);

XcbEvent* Noted(XcbEvent* event) {
    const char* hold = getenv("PROBLAB_HOLD");
    if (hold != nullptr && event != nullptr && (event[0] & 0x7f) == 33) {
        std::uint32_t word;
        memcpy(&word, event + 12, sizeof word);
        char messages[4096];
        snprintf(messages, sizeof messages, "%s.messages", hold);
        if (FILE* f = fopen(messages, "a")) {
            fprintf(f, "%u\n", word);
            fclose(f);
        }
    }
    return event;
}
}  // namespace

#define PROBLAB_NOTE_EVENTS(name)                                                 \
    extern "C" XcbEvent* name(void* connection) {                                 \
        static const auto real = reinterpret_cast<Poll>(dlsym(RTLD_NEXT, #name)); \
        return Noted(real(connection));                                           \
    }
PROBLAB_NOTE_EVENTS(xcb_wait_for_event)
PROBLAB_NOTE_EVENTS(xcb_poll_for_event)
PROBLAB_NOTE_EVENTS(xcb_poll_for_queued_event)
