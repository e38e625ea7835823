#include "platform/media/MPlayer.h"

#include <QFileInfo>
#include <QMediaPlayer>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>
#include <atomic>
#include <mutex>
#include <utility>

#include "platform/media/FrameImage.h"
#include "platform/media/MediaSource.h"
#include "platform/media/PlayerWait.h"

namespace {

// How long an open may take before the player gives up on the file. The media layer answers
// every open long before; this is for a media layer that never does.
constexpr int kOpenTimeoutMs = 15000;

std::string Text(const char* utf8, const QString& name) { return QString::fromUtf8(utf8).arg(name).toStdString(); }
EMCIDeviceError NoAccess(const QString& name) { return EMCIDeviceError(Text("Нет доступа к видеофайлу «%1»", name)); }

}  // namespace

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
    void ShowPending() {
        QVideoFrame frame;
        quint64 frameSerial = 0;
        {
            const std::lock_guard lock(mutex);
            frame = std::exchange(pending, QVideoFrame());
            frameSerial = pendingSerial;
        }
        if (!frame.isValid()) return;
        const QImage image = FrameToImage(frame);
        const QVideoFrame unconverted = image.isNull() ? frame : QVideoFrame();
        const std::lock_guard lock(mutex);
        if (target == nullptr) return;
        QMetaObject::invokeMethod(target, [target = target, frameSerial, image, unconverted] {
            target->ShowFrame(frameSerial, image, unconverted);
        });
    }
};

struct TMediaPlayer::Device : QObject {
    MediaSource source;  // first: it goes last, once the player is gone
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

    ~Device() override {
        delete player;  // first: it still feeds the sink
        if (sink != nullptr) QMetaObject::invokeMethod(frameContext, [sink = sink] { delete sink; });
    }

    // Whether the file at `path` is the one the device has open, as it was then.
    bool Holds(const QFileInfo& file) const {
        return file.absoluteFilePath() == path && source.Unchanged(path);
    }
};

TMediaPlayer::TMediaPlayer(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    frameContext_ = new QObject;
    frameContext_->moveToThread(&frameThread_);
    frameThread_.start();
    retireContext_ = new QObject;
    retireContext_->moveToThread(&retireThread_);
    retireThread_.start();
}

TMediaPlayer::~TMediaPlayer() {
    Close();
    // Whatever is being stopped off this thread first; the rest is torn down here.
    QMetaObject::invokeMethod(retireContext_, [] {}, Qt::BlockingQueuedConnection);
    for (QPointer<Device>& device : retired_) delete device.data();
    retireContext_->deleteLater();
    retireThread_.quit();
    retireThread_.wait();
    // The sinks go on the frame thread, in the order they were handed over; wait for them.
    QMetaObject::invokeMethod(frameContext_, [] {}, Qt::BlockingQueuedConnection);
    frameContext_->deleteLater();
    frameThread_.quit();
    frameThread_.wait();
}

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
// caller, which keeps it for a restart or retires it.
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
        Retire(std::move(previous));
        if (!file.exists()) throw EMCIDeviceError(Text("Не найден видеофайл «%1»", fileName_));
        throw NoAccess(fileName_);
    }
    std::unique_ptr<Device> device;
    if (previous != nullptr && Restart(*previous, file)) {
        device = std::move(previous);
    } else {
        Retire(std::move(previous));
        device = Load(file);
    }
    if (wait) {
        try {
            WaitUntilOpen(*device);
        } catch (...) {
            Retire(std::move(device));
            throw;
        }
    }
    device_ = std::move(device);
    if (wait) AttachDisplay();
    if (notify) Notify();
}

std::unique_ptr<TMediaPlayer::Device> TMediaPlayer::Load(const QFileInfo& file) {
    MediaSource::RequireMediaLayer();
    auto device = std::make_unique<Device>();
    Device* d = device.get();
    d->path = file.absoluteFilePath();
    d->frameContext = frameContext_;
    d->relay->target = this;
    d->relay->serial = ++serial_;
    QMetaObject::invokeMethod(frameContext_, [d] { d->sink = new QVideoSink; }, Qt::BlockingQueuedConnection);
    // Qt's sink hands a frame over with its own lock let go and its answer to the decoder set
    // to "error" until the handler returns: a pause or a seek that wakes the decoder meanwhile
    // gets that answer, and the stream stops with "Internal data stream error". So the handler
    // only keeps the frame; it is made a picture on the frame thread right after, and only
    // handed to the display. A frame that comes before the last one was made a picture
    // replaces it.
    connect(d->sink, &QVideoSink::videoFrameChanged, d->sink,
            [relay = d->relay, context = frameContext_](const QVideoFrame& frame) {
                if (!frame.isValid()) return;
                relay->arrived.fetch_add(1, std::memory_order_relaxed);
                {
                    const std::lock_guard lock(relay->mutex);
                    if (relay->target == nullptr) return;
                    const bool queued = relay->pending.isValid();
                    relay->pending = frame;
                    relay->pendingSerial = relay->serial;
                    if (queued) return;
                }
                QMetaObject::invokeMethod(context, [relay] { relay->ShowPending(); }, Qt::QueuedConnection);
            });
    d->player->setVideoSink(d->sink);
    // First of all the player's connections: every wait sees the answer already noted.
    // The first error is the one reported; Media Foundation says the media is invalid before it
    // says why, GStreamer the other way round.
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
        case QMediaPlayer::InvalidMedia:
            d->answer = Device::Answer::Failed;
            break;
        case QMediaPlayer::EndOfMedia:
            if (d->notifyOnEnd) {
                d->notifyOnEnd = false;
                Notify();
            }
            break;
        default:
            break;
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

// A closed device stops showing and reporting at once, and is torn down once the command that
// closed it has returned to the event loop, so that no run waits for it.
void TMediaPlayer::Retire(std::unique_ptr<Device> device) {
    if (device == nullptr) return;
    {
        const std::lock_guard lock(device->relay->mutex);
        device->relay->target = nullptr;
    }
    disconnect(device->player, nullptr, this, nullptr);
    device->notifyOnEnd = false;
    device->source.Silence();
    // Only a playing device: a pause from stopped is a flushing seek, which deadlocks with a
    // pipeline still linking its decoder.
    if (device->player->playbackState() == QMediaPlayer::PlayingState) device->player->pause();
    if (auto* panel = qobject_cast<TPanel*>(display_.data()); panel != nullptr && device->displayAttached)
        panel->ClearVideo();
    std::erase_if(retired_, [](const QPointer<Device>& d) { return d.isNull(); });
    retired_.emplace_back(device.get());
    Device* d = device.release();
    if (d->source.StopsAside()) {
        // A stop that may wait is the retire thread's, before the player is deleted here. It is
        // handed over once the messages the source posted before it went quiet, which are
        // queued before this, have been handled.
        QMetaObject::invokeMethod(
            this,
            [this, d] {
                QMetaObject::invokeMethod(retireContext_, [this, d] {
                    d->source.StopAside();
                    QMetaObject::invokeMethod(this, [d] { delete d; });
                });
            },
            Qt::QueuedConnection);
        return;
    }
    d->deleteLater();
}

void TMediaPlayer::Refuse(int error) {
    switch (error) {
    case QMediaPlayer::FormatError:
    case QMediaPlayer::ResourceError:  // the file is there and readable, but nothing takes its content
        throw EMCIDeviceError(Text("Видеофайл «%1» не удаётся открыть: неизвестный формат или нет декодера", fileName_));
    case QMediaPlayer::AccessDeniedError:
        throw NoAccess(fileName_);
    default:
        throw EMCIDeviceError("Unknown error code");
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
    Retire(std::move(device));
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
