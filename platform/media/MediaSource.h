// Where the media player differs by system: how a file is handed to Qt's player and what the
// player then keeps of it. One file for each system, beside its twin: MediaSource_posix.cpp
// (Linux) and MediaSource_win.cpp (Windows), both on Qt's FFmpeg backend wherever Qt has it.
#pragma once

#include <functional>
#include <memory>

class Exception;
class QMediaPlayer;
class QObject;
class QString;

class MediaSource {
public:
    MediaSource();
    // Once the player that played the source is gone.
    ~MediaSource();
    MediaSource(const MediaSource&) = delete;
    MediaSource& operator=(const MediaSource&) = delete;

    // Before the first player is made: makes sure the system's media layer can start, or throws
    // EMCIDeviceError naming what is missing. Where the media layer ends the program itself
    // while it starts, `reportFatal` is given that error first, and the program exits with 1.
    static void RequireMediaLayer(const std::function<void(const Exception&)>& reportFatal);

    // Hands the file at `path` to the player; `reader` is the object on whose thread the
    // source may be read and is destroyed. False when the file cannot be read.
    bool Attach(QMediaPlayer& player, const QString& path, QObject* reader);
    // Whether the file at `path` is still the one that was attached, as it was then.
    bool Unchanged(const QString& path) const;
    // Before a restart looks at what the media layer has said of the stream.
    void PrepareRestart();
    // Stops the player at the beginning, the end of the old stream said nowhere. False when the
    // stop was not seen through within `deadlineMs` or `failed` came true meanwhile.
    bool StopAtBeginning(QMediaPlayer& player, int deadlineMs, const std::function<bool()>& failed);

private:
    struct Held;
    std::unique_ptr<Held> held_;
};
