#include "platform/MPlayer.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

namespace {

// How long an open may take before the player gives up on the file.
constexpr int kOpenTimeoutMs = 15000;

std::string Text(const char* utf8, const QString& name) { return QString::fromUtf8(utf8).arg(name).toStdString(); }

}  // namespace

struct TMediaPlayer::Device {
    QMediaPlayer player;
    QVideoSink sink;
    bool displayAttached = false;
    bool notifyOnEnd = false;
};

TMediaPlayer::TMediaPlayer(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

TMediaPlayer::~TMediaPlayer() { Close(); }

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

void TMediaPlayer::Open() {
    if (device_ != nullptr) Close();
    const bool wait = TakeWait(true);
    const bool notify = TakeNotify(false);

    const QFileInfo file(TApplication::FindDataFile(fileName_));
    if (!file.exists()) throw EMCIDeviceError(Text("Не найден видеофайл «%1»", fileName_));
    if (!file.isFile() || !file.isReadable()) throw EMCIDeviceError(Text("Нет доступа к видеофайлу «%1»", fileName_));

    auto device = std::make_unique<Device>();
    Device* d = device.get();
    d->player.setVideoSink(&d->sink);
    connect(&d->player, &QMediaPlayer::mediaStatusChanged, this, [this, d](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::LoadedMedia) AttachDisplay();
        if (status == QMediaPlayer::EndOfMedia && d->notifyOnEnd) {
            d->notifyOnEnd = false;
            Notify();
        }
    });
    d->player.setSource(QUrl::fromLocalFile(file.absoluteFilePath()));

    if (wait) {
        const auto settled = [d] {
            const auto s = d->player.mediaStatus();
            return s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::InvalidMedia ||
                   s == QMediaPlayer::BufferedMedia || d->player.error() != QMediaPlayer::NoError;
        };
        if (!settled()) {
            QEventLoop loop;
            QTimer timeout;
            timeout.setSingleShot(true);
            connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
            connect(&d->player, &QMediaPlayer::mediaStatusChanged, &loop, [&] { if (settled()) loop.quit(); });
            connect(&d->player, &QMediaPlayer::errorOccurred, &loop, &QEventLoop::quit);
            timeout.start(kOpenTimeoutMs);
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
        if (d->player.error() != QMediaPlayer::NoError || d->player.mediaStatus() == QMediaPlayer::InvalidMedia)
            Refuse(d->player.error());
        if (!settled()) throw EMCIDeviceError("Unknown error code");
    }
    device_ = std::move(device);
    if (wait) AttachDisplay();
    if (notify) Notify();
}

void TMediaPlayer::Refuse(int error) {
    switch (error) {
    case QMediaPlayer::FormatError:
    case QMediaPlayer::ResourceError:  // the file is there and readable, but nothing takes its content
        throw EMCIDeviceError(Text("Видеофайл «%1» не удаётся открыть: неизвестный формат или нет декодера", fileName_));
    case QMediaPlayer::AccessDeniedError:
        throw EMCIDeviceError(Text("Нет доступа к видеофайлу «%1»", fileName_));
    default:
        throw EMCIDeviceError("Unknown error code");
    }
}

void TMediaPlayer::AttachDisplay() {
    if (device_ == nullptr || device_->displayAttached || display_.isNull() || !device_->player.hasVideo()) return;
    // Only a panel can show video; any other display is dropped without a word.
    auto* panel = qobject_cast<TPanel*>(display_.data());
    if (panel == nullptr) {
        display_ = nullptr;
        return;
    }
    device_->displayAttached = true;
    connect(&device_->sink, &QVideoSink::videoFrameChanged, panel, [panel](const QVideoFrame& frame) {
        if (frame.isValid()) panel->ShowVideoFrame(frame.toImage());
    });
}

void TMediaPlayer::Play() {
    const bool wait = TakeWait(false);
    const bool notify = TakeNotify(true);
    if (device_ == nullptr) throw EMCIDeviceError("No MCI device open");
    Device* d = device_.get();
    d->notifyOnEnd = notify;
    d->player.setPosition(0);
    d->player.play();
    if (wait && d->player.playbackState() == QMediaPlayer::PlayingState) {
        QEventLoop loop;
        connect(&d->player, &QMediaPlayer::playbackStateChanged, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

void TMediaPlayer::Close() {
    TakeWait(true);
    const bool notify = TakeNotify(false);
    if (device_ == nullptr) return;
    std::unique_ptr<Device> device = std::move(device_);
    device->player.stop();
    if (auto* panel = qobject_cast<TPanel*>(display_.data()); panel != nullptr && device->displayAttached)
        panel->ClearVideo();
    device.reset();
    if (notify) Notify();
}

bool TMediaPlayer::IsPlaying() const {
    return device_ != nullptr && device_->player.playbackState() == QMediaPlayer::PlayingState;
}

bool TMediaPlayer::HasVideo() const { return device_ != nullptr && device_->player.hasVideo(); }

void TMediaPlayer::Notify() {
    if (OnNotify) Application->RunHandler([this] { OnNotify(this); });
}
