#include "platform/MPlayer.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#if !defined(_WIN32)
#include <gst/gst.h>

#include <mutex>
#include <utility>
#include <vector>
#endif

namespace {

// How long an open may take before the player gives up on the file.
constexpr int kOpenTimeoutMs = 15000;

std::string Text(const char* utf8, const QString& name) { return QString::fromUtf8(utf8).arg(name).toStdString(); }

#if defined(_WIN32)
void SetSourceHeld(QMediaPlayer& player, const QUrl& url) { player.setSource(url); }
#else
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

    const QFileInfo file(fileName_);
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
    SetSourceHeld(d->player, QUrl::fromLocalFile(file.absoluteFilePath()));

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
