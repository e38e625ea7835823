#include "platform/MPlayer.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <atomic>
#include <mutex>

#include "platform/FrameImage.h"

#if defined(_WIN32)
#include "platform/MPlayer_win.h"
#else
#include <gst/gst.h>

#include <utility>
#include <vector>
#endif

namespace {

// How long an open may take before the player gives up on the file.
constexpr int kOpenTimeoutMs = 15000;

std::string Text(const char* utf8, const QString& name) { return QString::fromUtf8(utf8).arg(name).toStdString(); }
EMCIDeviceError NoAccess(const QString& name) { return EMCIDeviceError(Text("Нет доступа к видеофайлу «%1»", name)); }

#if !defined(_WIN32)
// Qt 6.4's GStreamer player can deadlock in setSource(). It sets the new pipeline to PAUSED and,
// still on this thread, at once sends flushing seeks, while its streaming threads already read
// the file. Once the decoder exposes its first pad, a streaming thread adds the video output to
// the pipeline, links it and then sets its state (QGstreamerMediaPlayer::connectOutput). A seek
// that comes through the output before that holds the output's state lock and waits for the
// streaming thread to stop; the streaming thread waits for the state lock: both wait for ever
// (from once in a few hundred to once in some ten thousand opens, the busier the machine the
// more often). So the sources of the new pipeline are held back, not one byte read, until
// setSource() has returned: its seeks then find no output and do nothing, and the file is read
// as before once they are done.
class SourceHold {
public:
    SourceHold() {
        static std::once_flag hooked;
        std::call_once(hooked, [] {
            g_type_class_ref(GST_TYPE_BIN);  // its signals exist once its class does; kept for good
            g_signal_add_emission_hook(g_signal_lookup("element-added", GST_TYPE_BIN), 0, &ElementAdded, nullptr,
                                       nullptr);
        });
        current_ = this;
    }
    ~SourceHold() {
        current_ = nullptr;
        for (auto [pad, probe] : held_) {
            gst_pad_remove_probe(pad, probe);
            gst_object_unref(pad);
        }
    }
    SourceHold(const SourceHold&) = delete;
    SourceHold& operator=(const SourceHold&) = delete;

private:
    // Runs on whichever thread adds an element to any bin; only the thread inside setSource()
    // has a hold.
    static gboolean ElementAdded(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
        if (current_ == nullptr || count < 2) return TRUE;
        auto* element = GST_ELEMENT(g_value_get_object(&values[1]));
        if (!GST_OBJECT_FLAG_IS_SET(element, GST_ELEMENT_FLAG_SOURCE)) return TRUE;
        if (GstPad* pad = gst_element_get_static_pad(element, "src")) {
            const auto probe = gst_pad_add_probe(
                pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM | GST_PAD_PROBE_TYPE_SCHEDULING),
                [](GstPad*, GstPadProbeInfo*, gpointer) { return GST_PAD_PROBE_OK; }, nullptr, nullptr);
            current_->held_.emplace_back(pad, probe);
        }
        return TRUE;
    }

    static thread_local SourceHold* current_;
    std::vector<std::pair<GstPad*, gulong>> held_;
};
thread_local SourceHold* SourceHold::current_ = nullptr;

void SetSourceHeld(QMediaPlayer& player, const QUrl& url) {
    SourceHold hold;
    player.setSource(url);
}
#endif

// What tells one file from another, or from itself after a change.
struct FileStamp {
    QString path;
    qint64 size = -1;
    QDateTime modified;
    static FileStamp Of(const QFileInfo& file) { return {file.absoluteFilePath(), file.size(), file.lastModified()}; }
    bool operator==(const FileStamp&) const = default;
};

}  // namespace

// The way from a device's frames to the player: cut when the device is closed, so that a
// device on its way out never paints into the display.
struct TMediaPlayer::FrameRelay {
    std::mutex mutex;
    TMediaPlayer* target = nullptr;
    quint64 serial = 0;  // frames of an earlier serial are stale
    std::atomic<quint64> arrived{0};
};

struct TMediaPlayer::Device : QObject {
#if defined(_WIN32)
    QIODevice* source = nullptr;  // read on the frame thread, and destroyed there
#endif
    QMediaPlayer* player = new QMediaPlayer;
    QVideoSink* sink = nullptr;  // made, used and destroyed on the frame thread
    QObject* frameContext = nullptr;
    std::shared_ptr<FrameRelay> relay = std::make_shared<FrameRelay>();
    FileStamp stamp;
    bool displayAttached = false;
    bool notifyOnEnd = false;

    ~Device() override {
        delete player;  // first: it still feeds the sink
        if (sink != nullptr) QMetaObject::invokeMethod(frameContext, [sink = sink] { delete sink; });
#if defined(_WIN32)
        if (source != nullptr) QMetaObject::invokeMethod(frameContext, [source = source] { delete source; });
#endif
    }
};

TMediaPlayer::TMediaPlayer(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    frameContext_ = new QObject;
    frameContext_->moveToThread(&frameThread_);
    frameThread_.start();
}

TMediaPlayer::~TMediaPlayer() {
    Close();
    for (QPointer<Device>& device : retired_) delete device.data();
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
    if (previous != nullptr && previous->stamp == FileStamp::Of(file)) {
        device = std::move(previous);
        Rewind(*device);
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
#if defined(_WIN32)
    RequireMediaLayer();
#endif
    auto device = std::make_unique<Device>();
    Device* d = device.get();
    d->stamp = FileStamp::Of(file);
    d->frameContext = frameContext_;
    d->relay->target = this;
    d->relay->serial = ++serial_;
    QMetaObject::invokeMethod(frameContext_, [d] { d->sink = new QVideoSink; }, Qt::BlockingQueuedConnection);
    // Runs on the frame thread: the picture is made there, and only handed to the display.
    connect(d->sink, &QVideoSink::videoFrameChanged, d->sink, [relay = d->relay](const QVideoFrame& frame) {
        if (!frame.isValid()) return;
        relay->arrived.fetch_add(1, std::memory_order_relaxed);
        const QImage image = FrameToImage(frame);
        const QVideoFrame unconverted = image.isNull() ? frame : QVideoFrame();
        const std::lock_guard lock(relay->mutex);
        if (relay->target == nullptr) return;
        QMetaObject::invokeMethod(relay->target, [target = relay->target, serial = relay->serial, image, unconverted] {
            target->ShowFrame(serial, image, unconverted);
        });
    });
    d->player->setVideoSink(d->sink);
    connect(d->player, &QMediaPlayer::mediaStatusChanged, this, [this, d](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::LoadedMedia) AttachDisplay();
        if (status == QMediaPlayer::EndOfMedia && d->notifyOnEnd) {
            d->notifyOnEnd = false;
            Notify();
        }
    });
#if defined(_WIN32)
    d->source = SetSourceInMemory(*d->player, file.absoluteFilePath(), frameContext_);
    if (d->source == nullptr) throw NoAccess(fileName_);
#else
    SetSourceHeld(*d->player, QUrl::fromLocalFile(file.absoluteFilePath()));
#endif
    return device;
}

// Back to where a fresh open of the same file leaves it: stopped at the beginning, its
// end no longer reported, its frames in flight dropped.
void TMediaPlayer::Rewind(Device& d) {
    {
        const std::lock_guard lock(d.relay->mutex);
        d.relay->serial = ++serial_;
    }
    d.notifyOnEnd = false;
    if (d.player->playbackState() != QMediaPlayer::StoppedState) d.player->stop();
    if (d.player->position() != 0) d.player->setPosition(0);
}

void TMediaPlayer::WaitUntilOpen(Device& device) {
    Device* d = &device;
    const auto settled = [d] {
        const auto s = d->player->mediaStatus();
        return s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::InvalidMedia || s == QMediaPlayer::BufferedMedia ||
               d->player->error() != QMediaPlayer::NoError;
    };
    bool held = static_cast<bool>(HoldOpen);
    if (!settled() || held) {
        QEventLoop loop;
        QTimer timeout;
        timeout.setSingleShot(true);
        connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        const auto quitWhenSettled = [&] {
            if (!held && settled()) loop.quit();
        };
        connect(d->player, &QMediaPlayer::mediaStatusChanged, &loop, quitWhenSettled);
        connect(d->player, &QMediaPlayer::errorOccurred, &loop, quitWhenSettled);
        if (held) {
            QTimer::singleShot(0, &loop, [&] {
                HoldOpen();
                held = false;
                quitWhenSettled();
            });
        }
        timeout.start(kOpenTimeoutMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (d->player->error() != QMediaPlayer::NoError || d->player->mediaStatus() == QMediaPlayer::InvalidMedia)
        Refuse(d->player->error());
    if (!settled()) throw EMCIDeviceError("Unknown error code");
}

// A closed device stops showing and reporting at once; its pipeline is torn down once the
// command that closed it has returned to the event loop, so that no run waits for it.
void TMediaPlayer::Retire(std::unique_ptr<Device> device) {
    if (device == nullptr) return;
    {
        const std::lock_guard lock(device->relay->mutex);
        device->relay->target = nullptr;
    }
    disconnect(device->player, nullptr, this, nullptr);
    device->notifyOnEnd = false;
    // Only a playing device: a pause from stopped is a flushing seek, which deadlocks with a
    // pipeline still linking its decoder.
    if (device->player->playbackState() == QMediaPlayer::PlayingState) device->player->pause();
    if (auto* panel = qobject_cast<TPanel*>(display_.data()); panel != nullptr && device->displayAttached)
        panel->ClearVideo();
    std::erase_if(retired_, [](const QPointer<Device>& d) { return d.isNull(); });
    retired_.emplace_back(device.get());
    device.release()->deleteLater();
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
        QEventLoop loop;
        connect(d->player, &QMediaPlayer::playbackStateChanged, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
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
