// Makes the media layer slow to open a video, as a slow disk would: preloaded into the program,
// it holds every read of a .wmv file while the file named by PROBLAB_HOLD exists, and creates
// PROBLAB_HOLD.reached when it first holds one, so that the test knows the program waits. While
// PROBLAB_HOLD is set it also writes, one a line to PROBLAB_HOLD.messages, the first word of
// every window manager message (X client message) the program reads, which for a close request
// is the atom WM_DELETE_WINDOW: a program held in its open shows nothing of a close it has got.
#include <dlfcn.h>
#include <fcntl.h>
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

#define PROBLAB_NOTE_EVENTS(name)                                               \
    extern "C" XcbEvent* name(void* connection) {                               \
        static const auto real = reinterpret_cast<Poll>(dlsym(RTLD_NEXT, #name)); \
        return Noted(real(connection));                                         \
    }
PROBLAB_NOTE_EVENTS(xcb_wait_for_event)
PROBLAB_NOTE_EVENTS(xcb_poll_for_event)
PROBLAB_NOTE_EVENTS(xcb_poll_for_queued_event)
