// The device's life across the player's two threads: it is made, given its commands and
// deleted on the GUI thread, and its frames become pictures on the frame thread.
#include "platform/media/MediaDevice.h"

#include <QFileInfo>
#include <QImage>
#include <QVideoSink>
#include <utility>

#include "platform/media/FrameImage.h"

void TMediaPlayer::FrameRelay::ShowPending() {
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

TMediaPlayer::Device::Device(const QFileInfo& file, TMediaPlayer* target, quint64 serial, QObject* context)
    : path(file.absoluteFilePath()), frameContext(context) {
    relay->target = target;
    relay->serial = serial;
    QMetaObject::invokeMethod(
        frameContext, [this] { sink = new QVideoSink; }, Qt::BlockingQueuedConnection);
    // Qt's sink hands a frame over with its own lock let go and its answer to the decoder set
    // to "error" until the handler returns: a pause or a seek that wakes the decoder meanwhile
    // gets that answer, and the stream stops with "Internal data stream error". So the handler
    // only keeps the frame; it is made a picture on the frame thread right after, and only
    // handed to the display. A frame that comes before the last one was made a picture
    // replaces it.
    connect(sink, &QVideoSink::videoFrameChanged, sink, [relay = relay, context](const QVideoFrame& frame) {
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
        QMetaObject::invokeMethod(
            context, [relay] { relay->ShowPending(); }, Qt::QueuedConnection);
    });
    player->setVideoSink(sink);
}

TMediaPlayer::Device::~Device() {
    delete player;  // before the sink, which it still sends frames to
    if (sink != nullptr) QMetaObject::invokeMethod(frameContext, [sink = sink] { delete sink; });
}

bool TMediaPlayer::Device::Holds(const QFileInfo& file) const {
    return file.absoluteFilePath() == path && source.Unchanged(path);
}

TMediaPlayer::TMediaPlayer(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    frameContext_ = new QObject;
    frameContext_->moveToThread(&frameThread_);
    frameThread_.start();
}

TMediaPlayer::~TMediaPlayer() {
    Close();
    // The closed devices whose deletion is still queued go now, while the frame thread that
    // deletes their sinks runs.
    for (QPointer<Device>& device : closedDevices_) delete device.data();
    // The sinks go on the frame thread, in the order they were handed over; wait for them.
    QMetaObject::invokeMethod(
        frameContext_, [] {}, Qt::BlockingQueuedConnection);
    frameContext_->deleteLater();
    frameThread_.quit();
    frameThread_.wait();
}

// A closed device stops showing and reporting at once, and is deleted once the command that
// closed it has returned to the event loop, so that no run waits for it.
void TMediaPlayer::TearDown(std::unique_ptr<Device> device) {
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
    std::erase_if(closedDevices_, [](const QPointer<Device>& d) { return d.isNull(); });
    closedDevices_.emplace_back(device.get());
    device.release()->deleteLater();
}
