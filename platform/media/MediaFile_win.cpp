// The video file on Windows. Windows replaces no file that is open, and a video stays open from
// one run to the next, so a file of ordinary size (all the program's videos) is read into memory
// and closed at once: while it plays it may be replaced, renamed, deleted or written, as on
// Linux. A larger file is read as it plays, opened with every sharing mode, so that it may still
// be renamed, deleted or written meanwhile (only a file moved over it waits for the next open).
#include <windows.h>

#include <QDir>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/media/MediaFile.h"

namespace {

// Files up to this size are read into memory: a video of a few seconds is well below it, and
// what it costs stays within what a large file, read as it plays, costs in buffers.
constexpr LONGLONG kInMemoryBytes = 16 << 20;

struct WindowsFile {
    HANDLE handle = INVALID_HANDLE_VALUE;  // a file read as it plays
    std::vector<std::uint8_t> bytes;       // or its bytes in memory
    std::size_t position = 0;
};

WindowsFile& Of(std::intptr_t handle) { return *reinterpret_cast<WindowsFile*>(handle); }

bool ReadAll(HANDLE file, std::vector<std::uint8_t>& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        DWORD read = 0;
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
        if (!ReadFile(file, bytes.data() + done, wanted, &read, nullptr)) return false;
        if (read == 0) {  // shorter than it was a moment ago
            bytes.resize(done);
            return true;
        }
        done += read;
    }
    return true;
}

}  // namespace

std::unique_ptr<MediaFile> MediaFile::Open(const QString& path, const std::atomic<bool>& stop, Opened& why) {
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        why = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Opened::Missing : Opened::NoAccess;
        return nullptr;
    }
    auto held = std::make_unique<WindowsFile>();
    LARGE_INTEGER size;
    if (GetFileSizeEx(file, &size) && size.QuadPart <= kInMemoryBytes) {
        held->bytes.resize(static_cast<std::size_t>(size.QuadPart));
        const bool read = ReadAll(file, held->bytes);
        CloseHandle(file);
        if (!read) {
            why = Opened::NoAccess;
            return nullptr;
        }
    } else {
        held->handle = file;
    }
    why = Opened::File;
    return std::unique_ptr<MediaFile>(new MediaFile(reinterpret_cast<std::intptr_t>(held.release()), stop));
}

MediaFile::~MediaFile() {
    WindowsFile* file = &Of(handle_);
    if (file->handle != INVALID_HANDLE_VALUE) CloseHandle(file->handle);
    delete file;
}

int MediaFile::Read(std::uint8_t* buffer, int size) {
    if (stop_.load(std::memory_order_relaxed)) return -1;
    WindowsFile& file = Of(handle_);
    if (file.handle == INVALID_HANDLE_VALUE) {
        const std::size_t n = std::min<std::size_t>(size,
                                                    file.bytes.size() - std::min(file.position, file.bytes.size()));
        if (n > 0) std::memcpy(buffer, file.bytes.data() + file.position, n);
        file.position += n;
        return static_cast<int>(n);
    }
    DWORD read = 0;
    if (!ReadFile(file.handle, buffer, static_cast<DWORD>(size), &read, nullptr)) return -1;
    return static_cast<int>(read);
}

bool MediaFile::Seek(std::int64_t offset) {
    WindowsFile& file = Of(handle_);
    if (file.handle == INVALID_HANDLE_VALUE) {
        if (offset < 0 || static_cast<std::uint64_t>(offset) > file.bytes.size()) return false;
        file.position = static_cast<std::size_t>(offset);
        return true;
    }
    LARGE_INTEGER to;
    to.QuadPart = offset;
    return SetFilePointerEx(file.handle, to, nullptr, FILE_BEGIN) != 0;
}

std::int64_t MediaFile::Size() {
    WindowsFile& file = Of(handle_);
    if (file.handle == INVALID_HANDLE_VALUE) return static_cast<std::int64_t>(file.bytes.size());
    LARGE_INTEGER size;
    return GetFileSizeEx(file.handle, &size) ? size.QuadPart : -1;
}
