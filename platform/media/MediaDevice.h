// The player's device and the way from its frames to the display, private to the player
// (MPlayer.cpp gives the commands, MediaDevice.cpp keeps the device's life across threads).
#pragma once

#include <QMediaPlayer>
#include <QObject>
#include <QString>
#include <QVideoFrame>
#include <atomic>
#include <memory>
#include <mutex>

#include "platform/media/MPlayer.h"
#include "platform/media/MediaSource.h"

class QFileInfo;
class QVideoSink;

// The way from a device's frames to the player: cut when the device is closed, so that a
// device on its way out never paints into the display.
struct TMediaPlayer::FrameRelay {
    std::mutex mutex;
    TMediaPlayer* target = nullptr;
    quint64 serial = 0;  // frames of an earlier serial are stale
    std::atomic<quint64> arrived{0};
    // The newest frame not yet made a picture, and the serial it came under.
    QVideoFrame pending;
    quint64 pendingSerial = 0;

    // On the frame thread, once the sink has had its answer for the frame.
    void ShowPending();
};

struct TMediaPlayer::Device : QObject {
    // The device for `file`: its player, and its sink made on the frame thread (the thread of
    // `context`), whose frames go to `target` under `serial`.
    Device(const QFileInfo& file, TMediaPlayer* target, quint64 serial, QObject* context);
    ~Device() override;

    // Declared first, so destroyed last: a source outlives the player that reads it, and
    // ~Device deletes the player before any member goes.
    MediaSource source;
    QString path;
    QMediaPlayer* player = new QMediaPlayer;
    QVideoSink* sink = nullptr;  // made, used and destroyed on the frame thread
    QObject* frameContext = nullptr;
    std::shared_ptr<FrameRelay> relay = std::make_shared<FrameRelay>();
    // What the media layer has said of the file: nothing yet, that it is loaded, or that it
    // failed (then or at any time since: a device that failed is never restarted).
    enum class Answer { None, Loaded, Failed } answer = Answer::None;
    int error = QMediaPlayer::NoError;
    bool displayAttached = false;
    bool notifyOnEnd = false;

    // Whether the file at `path` is the one the device has open, as it was then.
    bool Holds(const QFileInfo& file) const;
};
