// One open video, from its open to its close: its file, the decoder reading it, and the clock
// that hands its pictures on at their times. A stream lives on the player's decode thread, or on
// the GUI thread where the layer runs without threads (a browser build), and the player reaches
// it only by commands posted to that thread and through the relay between them, which the
// player reads on the GUI thread.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/media/Decoder.h"
#include "platform/media/MediaFile.h"

// What a stream tells the player, across threads.
struct StreamRelay {
    enum class Answer { None, Video, NoVideo, Missing, NoAccess, UnknownFormat, NoDecoder };

    std::mutex mutex;
    // Under the mutex:
    Answer answer = Answer::None;  // to the open
    std::string noDecoder;         // why the decoder did not load, for NoDecoder
    // The newest picture, not yet taken by the player, and the play it belongs to.
    QImage picture;
    int picturePlay = 0;
    // Where the play `positionPlay` is: the time of its picture handed on last, its end once
    // it has ended (`ended`).
    std::int64_t position = 0;
    int positionPlay = 0;
    bool ended = false;
    // Has the player look at the relay, on the GUI thread; empty once the player let go.
    std::function<void()> wake;
    bool wakePosted = false;

    std::atomic<std::uint64_t> arrived{0};  // pictures handed on, for tests
    std::atomic<bool> stop{false};          // the player let go: the file reads no more

    // After a change, under the mutex: the player is to look, once until it has.
    void Wake() {
        if (wakePosted || !wake) return;
        wakePosted = true;
        wake();
    }
};

class VideoStream : public QObject {
public:
    using Clock = std::chrono::steady_clock;

    explicit VideoStream(std::shared_ptr<StreamRelay> relay);
    ~VideoStream() override;

    // The commands, each run on the stream's thread.
    // Opens the file at `path` and its video, and answers.
    void Open(const QString& path);
    // Plays the video from its beginning as the play numbered `play`, its first picture due at
    // `start`; a video that cannot be played, or holds no pictures, has ended at once.
    void Play(int play, Clock::time_point start);

private:
    void ShowDue();
    void Hand(DecodedFrame& frame);
    void End();
    void Answer(StreamRelay::Answer answer, const std::string& noDecoder = {});
    Clock::time_point Due(std::int64_t ms) const { return start_ + std::chrono::milliseconds(ms); }
    void StartTimer(Clock::time_point due);

    std::shared_ptr<StreamRelay> relay_;
    std::unique_ptr<MediaFile> file_;
    std::unique_ptr<VideoDecoder> decoder_;  // after the file, which it reads: destroyed first
    bool video_ = false;
    bool atBeginning_ = false;
    int play_ = 0;
    Clock::time_point start_;
    DecodedFrame next_;
    bool ending_ = false;  // the timer's next tick is the video's end, not a picture
    QTimer timer_;
};
