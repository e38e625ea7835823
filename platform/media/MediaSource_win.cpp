// The media player's Windows side: Qt's FFmpeg backend, with the FFmpeg the program carries,
// which needs nothing of Windows' own media layer (Media Foundation) to play the videos.
#include <QBuffer>
#include <QFile>
#include <QMediaPlayer>
#include <QStringList>
#include <QUrl>

#include "platform/media/MediaSource.h"
#include "runtime/SysUtils.h"

namespace {

QString Utf8(const char* text) { return QString::fromUtf8(text); }

// What Qt says while it sets its media layer up, kept to name a failure.
QtMessageHandler previousHandler = nullptr;
QStringList* saidDuringStart = nullptr;

void WatchMediaLayerStart(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (saidDuringStart != nullptr) saidDuringStart->append(text);
    previousHandler(type, context, text);
}

// Hands the file to the player as a stream of its bytes in memory, deleted on the thread of
// `reader` once the player is gone. Returns the stream, or null when the file cannot be read.
QIODevice* SetSourceInMemory(QMediaPlayer& player, const QString& path, QObject* reader) {
    // FFmpeg would hold the file open while the player lives, and Windows removes or replaces
    // no file that is open: the stream is the file read into memory (the videos are small), so
    // the file stays free for that while the program runs, as on Linux. Qt 6.8.2 kept the I/O
    // context it makes for such a device, some 35 KB an open: the Windows Qt is built with
    // scripts/qt-patches/qtmultimedia-1-free-device-io.patch, which frees it.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    auto* source = new QBuffer;
    source->setData(file.readAll());
    source->open(QIODevice::ReadOnly);
    // Qt's backend reads it on threads of its own; it belongs to the reader's, where it is deleted.
    source->moveToThread(reader->thread());
    player.setSourceDevice(source, QUrl::fromLocalFile(path));
    return source;
}

}  // namespace

// Makes sure that Qt's media layer can play on this PC, before the first player is made: when
// its FFmpeg backend does not load, Qt says so only on a console, which a window program has
// not, and every player is dead. Throws EMCIDeviceError with what Qt said. Checks once.
// Qt 6.8 ends no program while it starts its media layer: nothing is reported as fatal.
void MediaSource::RequireMediaLayer(const std::function<void(const Exception&)>&) {
    static bool ready = false;
    if (ready) return;
    QStringList said;
    saidDuringStart = &said;
    previousHandler = qInstallMessageHandler(WatchMediaLayerStart);
    const bool available = QMediaPlayer().isAvailable();  // the first player loads Qt's backend
    qInstallMessageHandler(previousHandler);
    saidDuringStart = nullptr;
    if (!available) {
        throw EMCIDeviceError(Utf8("Не запускается Qt Multimedia, через которую программа воспроизводит видео "
                                   "(%1). Переустановите программу: рядом с problab.exe должен лежать "
                                   "multimedia\\ffmpegmediaplugin.dll")
                                  .arg(said.join("; "))
                                  .toStdString());
    }
    ready = true;
}

struct MediaSource::Held {
    QIODevice* source = nullptr;  // destroyed on the reader's thread
    QByteArray bytes;             // what the source plays, shared with it
    QObject* reader = nullptr;
};

MediaSource::MediaSource() : held_(std::make_unique<Held>()) {}

MediaSource::~MediaSource() {
    if (held_->source != nullptr) QMetaObject::invokeMethod(held_->reader, [source = held_->source] { delete source; });
}

bool MediaSource::Attach(QMediaPlayer& player, const QString& path, QObject* reader) {
    held_->reader = reader;
    held_->source = SetSourceInMemory(player, path, reader);
    if (held_->source == nullptr) return false;
    held_->bytes = static_cast<QBuffer*>(held_->source)->data();
    return true;
}

bool MediaSource::Unchanged(const QString& path) const {
    // The device plays its own copy of the file's bytes: the file is unchanged while it
    // holds the same bytes.
    QFile now(path);
    return now.size() == held_->bytes.size() && now.open(QIODevice::ReadOnly) && now.readAll() == held_->bytes;
}

void MediaSource::PrepareRestart() {}

bool MediaSource::StopAtBeginning(QMediaPlayer& player, int, const std::function<bool()>&) {
    // Qt's FFmpeg player stops on the spot, at the beginning, and one at the end of its video
    // starts again from the beginning: nothing is waited for.
    if (player.playbackState() != QMediaPlayer::StoppedState) player.stop();
    const auto status = player.mediaStatus();
    return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::EndOfMedia;
}
