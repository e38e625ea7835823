// The media player's Linux side: Qt's media backend, handed the video's bytes in memory.
#include <sys/stat.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QMediaPlayer>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>
#include <memory>

#include "platform/MediaSource.h"

namespace {

// What tells a file from any other, and from itself after a change: the same device and
// inode, and neither its content nor its metadata changed since (a change time cannot be set
// back, as a modification time can by touch -r, cp -p or rsync -t).
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{}, changed{};

    static FileStamp Of(const QString& path) {
        struct stat st {};
        if (stat(QFile::encodeName(path).constData(), &st) != 0) return {};
        return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    }
    bool operator==(const FileStamp& o) const {
        const auto same = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
        return size >= 0 && device == o.device && inode == o.inode && size == o.size && same(modified, o.modified) &&
               same(changed, o.changed);
    }
};

// A read under way, and where its bytes go: only the window's thread looks at it.
struct PendingRead {
    QPointer<QMediaPlayer> player;
    QBuffer** bytes = nullptr;  // null once the source is gone
};

}  // namespace

struct MediaSource::Held {
    FileStamp stamp;
    QBuffer* bytes = nullptr;  // what the player reads, once the file is read
    std::shared_ptr<PendingRead> pending;
};

MediaSource::MediaSource() : held_(std::make_unique<Held>()) {}

MediaSource::~MediaSource() {
    if (held_->pending != nullptr) held_->pending->bytes = nullptr;
    delete held_->bytes;
}

void MediaSource::RequireMediaLayer() {}

bool MediaSource::Attach(QMediaPlayer& player, const QString& path, QObject*) {
    held_->stamp = FileStamp::Of(path);
    // The file is read off the window's thread, which a slow disk would stop, and off the
    // frame thread, which shows the video; the player gets the bytes once they are in. Qt
    // 6.4's FFmpeg backend opens what it is given on the caller's thread, and it takes a
    // file's name percent-encoded, so that it finds no «Руб.wmv»: in memory, the name is only
    // the stream's label.
    auto pending = std::make_shared<PendingRead>(PendingRead{&player, &held_->bytes});
    held_->pending = pending;
    QThreadPool::globalInstance()->start([pending, path] {
        QFile file(path);
        const bool read = file.open(QIODevice::ReadOnly);
        QByteArray bytes = read ? file.readAll() : QByteArray();
        QMetaObject::invokeMethod(qApp, [pending, path, read, bytes = std::move(bytes)] {
            if (pending->bytes == nullptr || pending->player.isNull()) return;
            QMediaPlayer* player = pending->player;
            if (!read) {
                // The player says why, as at any open that fails.
                player->setSource(QUrl::fromLocalFile(path));
                return;
            }
            auto* buffer = *pending->bytes = new QBuffer;
            buffer->setData(bytes);
            buffer->open(QIODevice::ReadOnly);
            player->setSourceDevice(buffer, QUrl::fromLocalFile(path));
        });
    });
    return true;
}

bool MediaSource::Unchanged(const QString& path) const { return held_->stamp == FileStamp::Of(path); }

void MediaSource::PrepareRestart() {
    // What the ending stream has said and the player has not heard yet (its end, an error) is
    // heard now, before the rewind, and not taken for the rewound stream's.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

bool MediaSource::StopAtBeginning(QMediaPlayer& player, int, const std::function<bool()>&) {
    if (player.playbackState() != QMediaPlayer::StoppedState) player.stop();
    else if (player.mediaStatus() == QMediaPlayer::EndOfMedia || player.position() != 0) player.setPosition(0);
    return true;
}

void MediaSource::Silence() {}

bool MediaSource::StopsAside() const { return false; }

void MediaSource::StopAside() {}
