// The video file as the decoder reads it: opened so that others may still rename, replace,
// delete and write it while it plays, and read as the decoder asks, so that a file of any
// size costs no more than the decoder's buffers and a small file's bytes. One file for each
// system, beside its twin: MediaFile_posix.cpp, MediaFile_win.cpp.
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/media/Decoder.h"

class MediaFile : public ByteSource {
public:
    enum class Opened { File, Missing, NoAccess };

    // The file at `path`, or null with why not in `why`. Once `stop` is true every read fails,
    // so that a decoder still at work on a video the player has let go of ends at its next read;
    // `stop` must outlive the file.
    static std::unique_ptr<MediaFile> Open(const QString& path, const std::atomic<bool>& stop, Opened& why);
    ~MediaFile() override;
    MediaFile(const MediaFile&) = delete;
    MediaFile& operator=(const MediaFile&) = delete;

    int Read(std::uint8_t* buffer, int size) override;
    bool Seek(std::int64_t offset) override;
    std::int64_t Size() override;

private:
    MediaFile(std::intptr_t handle, const std::atomic<bool>& stop) : handle_(handle), stop_(stop) {}
    std::intptr_t handle_;  // the system's: a file descriptor, or what the Windows side keeps
    const std::atomic<bool>& stop_;
};
