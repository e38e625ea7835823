// A wait on the GUI thread for what Qt's media player reports, shared by the player's
// commands (MPlayer.cpp) and the system parts that wait for a stop (MediaSource_win.cpp).
#pragma once

#include <QEventLoop>
#include <QMediaPlayer>
#include <QTimer>
#include <functional>
#include <utility>

// A nested event loop runs on the GUI thread, excluding user input, until `done` holds when the
// player reports a change of its media's status or an error (or when Check is called), or until
// `deadlineMs` have passed since Run (no deadline when it is negative). The signals are watched
// from construction on, so a wait is made before the command whose answer it waits for.
class PlayerWait {
public:
    PlayerWait(QMediaPlayer& player, int deadlineMs, std::function<bool()> done)
        : deadlineMs_(deadlineMs), done_(std::move(done)) {
        const auto check = [this] { Check(); };
        QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &loop_, check);
        QObject::connect(&player, &QMediaPlayer::errorOccurred, &loop_, check);
    }
    PlayerWait(const PlayerWait&) = delete;
    PlayerWait& operator=(const PlayerWait&) = delete;

    void Run() {
        QTimer deadline;
        if (deadlineMs_ >= 0) {
            deadline.setSingleShot(true);
            QObject::connect(&deadline, &QTimer::timeout, &loop_, &QEventLoop::quit);
            deadline.start(deadlineMs_);
        }
        loop_.exec(QEventLoop::ExcludeUserInputEvents);
    }

    // Looks at `done` again, as the player's signals do; for other signals a wait also watches.
    void Check() {
        if (done_()) loop_.quit();
    }

    // For work posted into the wait: it runs while the wait runs, and not after it.
    QObject* Context() { return &loop_; }

private:
    int deadlineMs_;
    std::function<bool()> done_;
    QEventLoop loop_;
};
