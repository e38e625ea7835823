#include "platform/media/MPlayer.h"

#include <QFileInfo>
#include <QMediaPlayer>
#include <QTimer>
#include <QVideoFrame>
#include <mutex>
#include <utility>

#include "platform/media/MediaDevice.h"
#include "platform/media/MediaSource.h"
#include "platform/media/PlayerWait.h"

namespace {

// How long an open may take before the player gives up on the file. The media layer answers
// every open long before; this is for a media layer that never does.
constexpr int kOpenTimeoutMs = 15000;

std::string Text(const char* utf8, const QString& name) { return QString::fromUtf8(utf8).arg(name).toStdString(); }
EMCIDeviceError NoAccess(const QString& name) { return EMCIDeviceError(Text("Нет доступа к видеофайлу «%1»", name)); }

}  // namespace

bool TMediaPlayer::TakeWait(bool byDefault) {
    const bool wait = pendingWait_.value_or(byDefault);
    pendingWait_.reset();
    return wait;
}

bool TMediaPlayer::TakeNotify(bool byDefault) {
    const bool notify = pendingNotify_.value_or(byDefault);
    pendingNotify_.reset();
    return notify;
}

void TMediaPlayer::ResolveReferences(TForm* owner) {
    if (!displayReference_.isEmpty()) display_ = owner->findChild<QWidget*>(displayReference_);
}

void TMediaPlayer::Loaded() {
    if (autoOpen_) Open();
}

// The close of a command: takes the pending settings and hands the device, if any, to the
// caller, which keeps it for a restart or tears it down.
std::unique_ptr<TMediaPlayer::Device> TMediaPlayer::Detach(bool& notify) {
    TakeWait(true);
    notify = TakeNotify(false);
    return std::move(device_);
}

void TMediaPlayer::Open() {
    std::unique_ptr<Device> previous;
    if (device_ != nullptr) {
        bool closeNotify = false;
        previous = Detach(closeNotify);
        if (closeNotify) Notify();
    }
    const bool wait = TakeWait(true);
    const bool notify = TakeNotify(false);

    const QFileInfo file(TApplication::FindDataFile(fileName_));
    if (!file.exists() || !file.isFile() || !file.isReadable()) {
        TearDown(std::move(previous));
        if (!file.exists()) throw EMCIDeviceError(Text("Не найден видеофайл «%1»", fileName_));
        throw NoAccess(fileName_);
    }
    std::unique_ptr<Device> device;
    if (previous != nullptr && Restart(*previous, file)) {
        device = std::move(previous);
    } else {
        TearDown(std::move(previous));
        device = Load(file);
    }
    if (wait) {
        try {
            WaitUntilOpen(*device);
        } catch (...) {
            TearDown(std::move(device));
            throw;
        }
    }
    device_ = std::move(device);
    if (wait) AttachDisplay();
    if (notify) Notify();
}

std::unique_ptr<TMediaPlayer::Device> TMediaPlayer::Load(const QFileInfo& file) {
    // A media layer that ends the program as it starts leaves only the start-up failure box.
    MediaSource::RequireMediaLayer([](const Exception& e) {
        if (Application != nullptr) Application->ShowStartupFailure(e);
    });
    auto device = std::make_unique<Device>(file, this, ++serial_, frameContext_);
    Device* d = device.get();
    // The player's first connections, so they run before those of any wait: a wait that looks
    // at the answer finds it already noted.
    // The first error is the one reported: a backend may say that the media is invalid before
    // it says why, or the other way round.
    connect(d->player, &QMediaPlayer::errorOccurred, this, [d](QMediaPlayer::Error error) {
        if (error == QMediaPlayer::NoError) return;
        if (d->error == QMediaPlayer::NoError) d->error = error;
        d->answer = Device::Answer::Failed;
    });
    connect(d->player, &QMediaPlayer::mediaStatusChanged, this, [this, d](QMediaPlayer::MediaStatus status) {
        switch (status) {
        case QMediaPlayer::LoadedMedia:
        case QMediaPlayer::BufferedMedia:
            if (d->answer == Device::Answer::None) d->answer = Device::Answer::Loaded;
            if (status == QMediaPlayer::LoadedMedia) AttachDisplay();
            break;
        case QMediaPlayer::InvalidMedia: d->answer = Device::Answer::Failed; break;
        case QMediaPlayer::EndOfMedia:
            if (d->notifyOnEnd) {
                d->notifyOnEnd = false;
                Notify();
            }
            break;
        default: break;
        }
    });
    // Qt says that it could not make the player only in the player's error, set before
    // anything could listen.
    if (d->player->error() != QMediaPlayer::NoError)
        throw EMCIDeviceError(Text("Qt Multimedia не даёт проигрывателя видео: %1", d->player->errorString()));
    if (!d->source.Attach(*d->player, d->path, frameContext_)) throw NoAccess(fileName_);
    return device;
}

// Brings the device back to where a fresh open of the same file leaves it: stopped at the
// beginning, its end no longer reported, its frames in flight dropped, and nothing of the
// stream that ends here taken for the new one's. Refuses (and the file is opened afresh) when
// the file changed, or when the device has not loaded or has failed since.
bool TMediaPlayer::Restart(Device& d, const QFileInfo& file) {
    if (!d.Holds(file)) return false;
    d.source.PrepareRestart();
    if (d.answer != Device::Answer::Loaded) return false;
    {
        const std::lock_guard lock(d.relay->mutex);
        d.relay->serial = ++serial_;
    }
    d.notifyOnEnd = false;
    if (!d.source.StopAtBeginning(*d.player, kOpenTimeoutMs, [&d] { return d.answer == Device::Answer::Failed; }))
        return false;
    return d.answer == Device::Answer::Loaded;
}

void TMediaPlayer::WaitUntilOpen(Device& device) {
    Device* d = &device;
    const auto answered = [d] { return d->answer != Device::Answer::None; };
    bool held = static_cast<bool>(HoldOpen);
    if (!answered() || held) {
        PlayerWait wait(*d->player, kOpenTimeoutMs, [&] { return !held && answered(); });
        if (held) {
            QTimer::singleShot(0, wait.Context(), [&] {
                HoldOpen();
                held = false;
                wait.Check();
            });
        }
        wait.Run();
    }
    // Invalid media with no error said (or not yet) is media that nothing takes.
    if (d->answer == Device::Answer::Failed)
        Refuse(d->error != QMediaPlayer::NoError ? d->error : QMediaPlayer::FormatError);
    if (!answered()) throw EMCIDeviceError("Unknown error code");
}

void TMediaPlayer::Refuse(int error) {
    switch (error) {
    case QMediaPlayer::FormatError:
    case QMediaPlayer::ResourceError:  // the file is there and readable, but nothing takes its content
        throw EMCIDeviceError(
            Text("Видеофайл «%1» не удаётся открыть: неизвестный формат или нет декодера", fileName_));
    case QMediaPlayer::AccessDeniedError: throw NoAccess(fileName_);
    default: throw EMCIDeviceError("Unknown error code");
    }
}

void TMediaPlayer::AttachDisplay() {
    if (device_ == nullptr || device_->displayAttached || display_.isNull() || !device_->player->hasVideo()) return;
    // Only a panel can show video; any other display is dropped without a word.
    if (qobject_cast<TPanel*>(display_.data()) == nullptr) {
        display_ = nullptr;
        return;
    }
    device_->displayAttached = true;
}

void TMediaPlayer::ShowFrame(quint64 serial, const QImage& image, const QVideoFrame& unconverted) {
    if (device_ == nullptr || !device_->displayAttached || device_->relay->serial != serial) return;
    auto* panel = qobject_cast<TPanel*>(display_.data());
    if (panel == nullptr) return;
    // A pixel format of no common kind: Qt converts it, whatever that takes.
    panel->ShowVideoFrame(image.isNull() ? unconverted.toImage() : image);
}

void TMediaPlayer::Play() {
    const bool wait = TakeWait(false);
    const bool notify = TakeNotify(true);
    if (device_ == nullptr) throw EMCIDeviceError("No MCI device open");
    Device* d = device_.get();
    d->notifyOnEnd = notify;
    d->player->setPosition(0);
    d->player->play();
    if (wait && d->player->playbackState() == QMediaPlayer::PlayingState) {
        // Until the video ends, or fails on its way.
        PlayerWait toTheEnd(*d->player, -1, [d] {
            return d->player->playbackState() != QMediaPlayer::PlayingState || d->answer == Device::Answer::Failed;
        });
        connect(d->player, &QMediaPlayer::playbackStateChanged, toTheEnd.Context(), [&toTheEnd] { toTheEnd.Check(); });
        toTheEnd.Run();
    }
}

void TMediaPlayer::Close() {
    bool notify = false;
    std::unique_ptr<Device> device = Detach(notify);
    if (device == nullptr) return;
    TearDown(std::move(device));
    if (notify) Notify();
}

bool TMediaPlayer::IsPlaying() const {
    return device_ != nullptr && device_->player->playbackState() == QMediaPlayer::PlayingState;
}

qint64 TMediaPlayer::Position() const { return device_ != nullptr ? device_->player->position() : 0; }

bool TMediaPlayer::HasVideo() const { return device_ != nullptr && device_->player->hasVideo(); }

quint64 TMediaPlayer::FramesArrived() const { return device_ != nullptr ? device_->relay->arrived.load() : 0; }

void TMediaPlayer::Notify() {
    if (OnNotify) Application->RunHandler([this] { OnNotify(this); });
}
