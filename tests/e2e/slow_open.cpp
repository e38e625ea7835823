// Makes the media layer slow to open a video, as a slow disk would: preloaded into the program,
// it holds every read of a .wmv file while the file named by PROBLAB_HOLD exists, and creates
// PROBLAB_HOLD.reached when it first holds one, so that the test knows the program waits.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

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
