// The media player's Linux side: Qt's media backend, checked before the first player and
// handed the video's bytes in memory.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QMediaPlayer>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <QThreadPool>
#include <QUrl>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/media/MediaSource.h"
#include "runtime/SysUtils.h"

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
        const auto same = [](const timespec& a, const timespec& b) {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        };
        return size >= 0 && device == o.device && inode == o.inode && size == o.size && same(modified, o.modified) &&
               same(changed, o.changed);
    }
};

// A file's bytes in memory, in a file of their own (a memfd) that FFmpeg opens by a name of
// ASCII only, /proc/self/fd/N, through its own file protocol, which it frees with the stream.
// Handed a device instead (QMediaPlayer::setSourceDevice), Qt's FFmpeg backend (6.4 and 6.8)
// keeps the I/O context and probe buffer it makes for it, some 35 KB at every open. Closed
// with its last holder.
class MemoryCopy {
public:
    // Null when the file cannot be read.
    static std::shared_ptr<MemoryCopy> Of(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return nullptr;
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) return nullptr;
        auto copy = std::shared_ptr<MemoryCopy>(new MemoryCopy(memfd_create("problab-video", MFD_CLOEXEC)));
        if (copy->fd_ < 0) return nullptr;
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t n = write(copy->fd_, bytes.constData() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return nullptr;
            done += n;
        }
        return copy;
    }
    ~MemoryCopy() {
        if (fd_ >= 0) close(fd_);
    }
    MemoryCopy(const MemoryCopy&) = delete;
    MemoryCopy& operator=(const MemoryCopy&) = delete;
    QUrl Url() const { return QUrl::fromLocalFile(QStringLiteral("/proc/self/fd/%1").arg(fd_)); }

private:
    explicit MemoryCopy(int fd) : fd_(fd) {}
    int fd_;
};

// A read under way, and where its copy goes: only the GUI thread touches it.
struct PendingRead {
    QPointer<QMediaPlayer> player;
    std::shared_ptr<MemoryCopy>* copy = nullptr;  // null once the source is gone
};

QString Utf8(const char* text) { return QString::fromUtf8(text); }

// Debian's package of Qt's media backends (the FFmpeg one, and on Debian 12 GStreamer's too).
const char kInstallQtMultimedia[] =
    "Модули Qt Multimedia приносит пакет libqt6multimedia6: установите или переустановите его";

// Whether any of the folders where Qt looks for its plugins has a media backend.
bool HasMediaPlugin() {
    for (const QString& path : QCoreApplication::libraryPaths())
        if (!QDir(QDir(path).filePath("multimedia")).entryList({"*.so"}, QDir::Files).isEmpty()) return true;
    return false;
}

// What Qt said of its media layer as it failed to start, after the backend it was asked for.
EMCIDeviceError MediaLayerFailure(const QStringList& said) {
    QStringList what;
    if (const QString backend = qEnvironmentVariable("QT_MEDIA_BACKEND"); !backend.isEmpty())
        what << "QT_MEDIA_BACKEND=" + backend;
    what += said;
    return EMCIDeviceError(
        (Utf8("Не запускается Qt Multimedia, через которую программа воспроизводит видео (%1). ").arg(what.join("; ")) +
         Utf8(kInstallQtMultimedia))
            .toStdString());
}

// Qt 6.4 ends the program (qFatal) when its media backend does not load. While Qt sets its media
// layer up, that end is turned into the program's start-up failure, with what Qt said before it.
QtMessageHandler previousHandler = nullptr;
QStringList* saidDuringStart = nullptr;
const std::function<void(const Exception&)>* reportFatalDuringStart = nullptr;

void WatchMediaLayerStart(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // Only the GUI thread sets the media layer up; messages from other threads pass through.
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
        previousHandler(type, context, text);
        return;
    }
    if (saidDuringStart != nullptr && type != QtDebugMsg) saidDuringStart->append(text);
    if (type != QtFatalMsg) {
        previousHandler(type, context, text);
        return;
    }
    if (reportFatalDuringStart != nullptr) (*reportFatalDuringStart)(MediaLayerFailure(*saidDuringStart));
    // At once, as Qt would have ended it: an orderly exit from inside Qt's set-up waits for
    // locks that Qt still holds.
    std::_Exit(1);
}

}  // namespace

struct MediaSource::Held {
    FileStamp stamp;
    std::shared_ptr<MemoryCopy> copy;  // what the player reads, once the file is read
    std::shared_ptr<PendingRead> pending;
};

MediaSource::MediaSource() : held_(std::make_unique<Held>()) {}

MediaSource::~MediaSource() {
    if (held_->pending != nullptr) held_->pending->copy = nullptr;
}

// Makes sure that Qt's media layer can start, before the first player is made: without a
// backend Qt 6.4 ends the program, and Qt 6.8 makes players that never answer. Throws
// EMCIDeviceError naming what is missing and Debian's package that brings it; a failure
// that ends the program inside Qt still shows the start-up failure box, with exit code 1.
// Checks once.
void MediaSource::RequireMediaLayer(const std::function<void(const Exception&)>& reportFatal) {
    static bool ready = false;
    if (ready) return;
    if (!HasMediaPlugin()) {
        throw EMCIDeviceError((Utf8("Нет модулей Qt Multimedia, через которые программа воспроизводит видео: "
                                    "в папке %1 нет ни одного. ")
                                   .arg(QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath)).filePath("multimedia")) +
                               Utf8(kInstallQtMultimedia))
                                  .toStdString());
    }
    QStringList said;
    saidDuringStart = &said;
    reportFatalDuringStart = &reportFatal;
    previousHandler = qInstallMessageHandler(WatchMediaLayerStart);
    QString refused;
    {
        // The first player loads Qt's media backend; one that Qt could not make says so only
        // in its error, set before anything could listen.
        const QMediaPlayer first;
        if (first.error() != QMediaPlayer::NoError) refused = first.errorString();
    }
    qInstallMessageHandler(previousHandler);
    saidDuringStart = nullptr;
    reportFatalDuringStart = nullptr;
    if (!refused.isEmpty()) {
        if (!said.contains(refused)) said.append(refused);
        throw MediaLayerFailure(said);
    }
    ready = true;
}

bool MediaSource::Attach(QMediaPlayer& player, const QString& path, QObject*) {
    held_->stamp = FileStamp::Of(path);
    // The file is read off the GUI thread, which a slow disk would stall, and off the frame
    // thread, which shows the video; the player gets the copy once it is in. Qt 6.4's FFmpeg
    // backend opens what it is given on the caller's thread (from memory, so no disk holds it
    // up), and it takes a file's name percent-encoded, so that it finds no «Руб.wmv»: the
    // copy's name is ASCII. The file itself may be replaced or rewritten while the copy plays.
    auto pending = std::make_shared<PendingRead>(PendingRead{&player, &held_->copy});
    held_->pending = pending;
    QThreadPool::globalInstance()->start([pending, path] {
        QMetaObject::invokeMethod(qApp, [pending, path, copy = MemoryCopy::Of(path)] {
            if (pending->copy == nullptr || pending->player.isNull()) return;
            *pending->copy = copy;
            // A file that cannot be read: the player says why, as at any open that fails.
            pending->player->setSource(copy != nullptr ? copy->Url() : QUrl::fromLocalFile(path));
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
    if (player.playbackState() != QMediaPlayer::StoppedState)
        player.stop();
    else if (player.mediaStatus() == QMediaPlayer::EndOfMedia || player.position() != 0)
        player.setPosition(0);
    return true;
}
