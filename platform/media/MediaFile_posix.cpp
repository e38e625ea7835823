// The video file on Linux and other POSIX systems. An open file stays readable whatever
// happens to its name: replaced, renamed or deleted, the video plays on from what was opened.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "platform/media/MediaFile.h"

std::unique_ptr<MediaFile> MediaFile::Open(const QString& path, const std::atomic<bool>& stop, Opened& why) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = errno == ENOENT || errno == ENOTDIR ? Opened::Missing : Opened::NoAccess;
        return nullptr;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = Opened::NoAccess;
        return nullptr;
    }
    why = Opened::File;
    return std::unique_ptr<MediaFile>(new MediaFile(fd, stop));
}

MediaFile::~MediaFile() { ::close(static_cast<int>(handle_)); }

int MediaFile::Read(std::uint8_t* buffer, int size) {
    for (;;) {
        if (stop_.load(std::memory_order_relaxed)) return -1;
        const ssize_t n = ::read(static_cast<int>(handle_), buffer, static_cast<size_t>(size));
        if (n >= 0) return static_cast<int>(n);
        if (errno != EINTR) return -1;
    }
}

bool MediaFile::Seek(std::int64_t offset) { return ::lseek(static_cast<int>(handle_), offset, SEEK_SET) == offset; }

std::int64_t MediaFile::Size() {
    struct stat st {};
    return fstat(static_cast<int>(handle_), &st) == 0 ? st.st_size : -1;
}
