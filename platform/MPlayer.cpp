#include "platform/MPlayer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <atomic>
#include <mutex>
#include <utility>

#include "platform/FrameImage.h"

#if defined(_WIN32)
#include <QBuffer>
#include <QFile>

#include "platform/MPlayer_win.h"
#else
#include <gst/gst.h>
#include <sys/stat.h>

#include <vector>
#endif

namespace {

// How long an open may take before the player gives up on the file. The media layer answers
// every open long before; this is for a media layer that never does.
constexpr int kOpenTimeoutMs = 15000;

std::string Text(const char* utf8, const QString& name) { return QString::fromUtf8(utf8).arg(name).toStdString(); }
EMCIDeviceError NoAccess(const QString& name) { return EMCIDeviceError(Text("Нет доступа к видеофайлу «%1»", name)); }

#if !defined(_WIN32)
// ---- GStreamer (Linux) ------------------------------------------------------------------

// Qt 6.4's GStreamer player can deadlock in setSource(). It sets the new pipeline to PAUSED and,
// still on this thread, at once sends flushing seeks, while its streaming threads already read
// the file. Once the decoder exposes its first pad, a streaming thread adds the video output to
// the pipeline, links it and then sets its state (QGstreamerMediaPlayer::connectOutput). A seek
// that comes through the output before that holds the output's state lock and waits for the
// streaming thread to stop; the streaming thread waits for the state lock: both wait for ever
// (from once in a few hundred to once in some ten thousand opens, the busier the machine the
// more often). So the sources of the new pipeline are held back, not one byte read, until
// setSource() has returned: its seeks then find no output and do nothing, and the file is read
// as before once they are done. The hold also notes the pipeline, which the player keeps: it
// silences the pipeline's messages for a restart and tears the pipeline down off the window's
// thread when it is retired.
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
        if (pipeline_ != nullptr) gst_object_unref(pipeline_);
    }
    SourceHold(const SourceHold&) = delete;
    SourceHold& operator=(const SourceHold&) = delete;

    // The pipeline that the held player built, with a reference for the caller.
    GstElement* TakePipeline() { return std::exchange(pipeline_, nullptr); }

private:
    // Runs on whichever thread adds an element to any bin; only the thread inside setSource()
    // has a hold.
    static gboolean ElementAdded(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
        if (current_ == nullptr || count < 2) return TRUE;
        if (current_->pipeline_ == nullptr) current_->pipeline_ = TopLevel(GST_OBJECT(g_value_get_object(&values[0])));
        auto* element = GST_ELEMENT(g_value_get_object(&values[1]));
        if (GstElementFactory* factory = gst_element_get_factory(element);
            factory != nullptr && g_strcmp0(GST_OBJECT_NAME(factory), "typefind") == 0)
            HoldReadsWhileTyped(element);
        if (!GST_OBJECT_FLAG_IS_SET(element, GST_ELEMENT_FLAG_SOURCE)) return TRUE;
        if (GstPad* pad = gst_element_get_static_pad(element, "src")) {
            const auto probe = gst_pad_add_probe(
                pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM | GST_PAD_PROBE_TYPE_SCHEDULING),
                [](GstPad*, GstPadProbeInfo*, gpointer) { return GST_PAD_PROBE_OK; }, nullptr, nullptr);
            current_->held_.emplace_back(pad, probe);
        }
        return TRUE;
    }

    static GstElement* TopLevel(GstObject* object) {
        GstObject* top = GST_OBJECT(gst_object_ref(object));
        while (GstObject* parent = gst_object_get_parent(top)) {
            gst_object_unref(top);
            top = parent;
        }
        if (GST_IS_PIPELINE(top)) return GST_ELEMENT(top);
        gst_object_unref(top);
        return nullptr;
    }

    // GStreamer 1.22's decodebin drops every error of an element it plugs in until it has
    // brought that element up, even when bringing it up succeeds. A demuxer starts reading as
    // soon as it is up, so one that fails on the file's first bytes (a corrupt header) can
    // post its error inside that span: then no error reaches the player, the pipeline never
    // loads, and the open would wait for its deadline. The demuxer reads through the type
    // finder, and decodebin plugs it in from its handler of the type finder's "have-type"; so
    // the reads through the type finder are held from before that handler until after it.
    // (A handler connected while the signal is emitted is not run in that emission: both are
    // connected when the type finder is made.)
    struct TypedHold {
        GstPad* pad = nullptr;
        gulong probe = 0;
    };
    static void HoldReadsWhileTyped(GstElement* typefind) {
        auto* hold = new TypedHold;
        g_signal_connect_data(
            typefind, "have-type", G_CALLBACK(+[](GstElement* element, guint, GstCaps*, gpointer data) {
                auto* hold = static_cast<TypedHold*>(data);
                if (hold->pad != nullptr || (hold->pad = gst_element_get_static_pad(element, "src")) == nullptr) return;
                // Reads only: a type finder that pushes its data does so after the signal, anyway.
                hold->probe = gst_pad_add_probe(hold->pad,
                                                GstPadProbeType(GST_PAD_PROBE_TYPE_BLOCK | GST_PAD_PROBE_TYPE_PULL),
                                                [](GstPad*, GstPadProbeInfo*, gpointer) { return GST_PAD_PROBE_OK; },
                                                nullptr, nullptr);
            }),
            hold, [](gpointer data, GClosure*) { delete static_cast<TypedHold*>(data); }, GConnectFlags(0));
        g_signal_connect_data(
            typefind, "have-type", G_CALLBACK(+[](GstElement*, guint, GstCaps*, gpointer data) {
                auto* hold = static_cast<TypedHold*>(data);
                if (hold->pad == nullptr) return;
                gst_pad_remove_probe(hold->pad, hold->probe);
                gst_object_unref(std::exchange(hold->pad, nullptr));
            }),
            hold, nullptr, G_CONNECT_AFTER);
    }

    static thread_local SourceHold* current_;
    std::vector<std::pair<GstPad*, gulong>> held_;
    GstElement* pipeline_ = nullptr;
};
thread_local SourceHold* SourceHold::current_ = nullptr;

GstElement* SetSourceHeld(QMediaPlayer& player, const QUrl& url) {
    SourceHold hold;
    player.setSource(url);
    return hold.TakePipeline();
}

// While it lives, nothing the pipeline says reaches the player: the pipeline's messages are
// dropped as they are posted, and those still queued with them.
class QuietBus {
public:
    explicit QuietBus(GstElement* pipeline) : bus_(pipeline != nullptr ? gst_element_get_bus(pipeline) : nullptr) {
        if (bus_ != nullptr) gst_bus_set_flushing(bus_, TRUE);
    }
    ~QuietBus() {
        if (bus_ == nullptr) return;
        gst_bus_set_flushing(bus_, FALSE);
        gst_object_unref(bus_);
    }
    QuietBus(const QuietBus&) = delete;
    QuietBus& operator=(const QuietBus&) = delete;

private:
    GstBus* bus_;
};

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
#endif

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
#if defined(_WIN32)
    QIODevice* source = nullptr;  // read on the frame thread, and destroyed there
    QByteArray bytes;  // what the source plays, shared with it
#else
    GstElement* pipeline = nullptr;  // the player's, with a reference of ours
    FileStamp stamp;
#endif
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
#if defined(_WIN32)
        if (source != nullptr) QMetaObject::invokeMethod(frameContext, [source = source] { delete source; });
#else
        if (pipeline != nullptr) gst_object_unref(pipeline);
#endif
    }

    // Whether the file at `path` is the one the device has open, as it was then.
    bool Holds(const QFileInfo& file) const {
        if (file.absoluteFilePath() != path) return false;
#if defined(_WIN32)
        // The device plays its own copy of the file's bytes: the file is unchanged while it
        // holds the same bytes.
        QFile now(path);
        return now.size() == bytes.size() && now.open(QIODevice::ReadOnly) && now.readAll() == bytes;
#else
        return stamp == FileStamp::Of(path);
#endif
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
#if defined(_WIN32)
    RequireMediaLayer();
#endif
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
#if defined(_WIN32)
    d->source = SetSourceInMemory(*d->player, d->path, frameContext_);
    if (d->source == nullptr) throw NoAccess(fileName_);
    d->bytes = static_cast<QBuffer*>(d->source)->data();
#else
    d->stamp = FileStamp::Of(d->path);
    d->pipeline = SetSourceHeld(*d->player, QUrl::fromLocalFile(d->path));
#endif
    return device;
}

// Brings the device back to where a fresh open of the same file leaves it: stopped at the
// beginning, its end no longer reported, its frames in flight dropped, and nothing of the
// stream that ends here taken for the new one's. Refuses (and the file is opened afresh) when
// the file changed, or when the device has not loaded or has failed since.
bool TMediaPlayer::Restart(Device& d, const QFileInfo& file) {
    if (!d.Holds(file)) return false;
#if !defined(_WIN32)
    // What the ending stream has said and the player has not heard yet (its end, an error) is
    // heard now, before the rewind, and not taken for the rewound stream's.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
#endif
    if (d.answer != Device::Answer::Loaded) return false;
    {
        const std::lock_guard lock(d.relay->mutex);
        d.relay->serial = ++serial_;
    }
    d.notifyOnEnd = false;
    QMediaPlayer& player = *d.player;
#if !defined(_WIN32)
    {
        // The stop and the seek end the old stream; what they make it say is dropped. (A stop
        // that meets a frame on its way to the sink makes the stream report "Internal data
        // stream error"; the seek after it starts the stream anew.)
        const QuietBus quiet(d.pipeline);
        if (player.playbackState() != QMediaPlayer::StoppedState) player.stop();
        else if (player.mediaStatus() == QMediaPlayer::EndOfMedia || player.position() != 0) player.setPosition(0);
    }
#else
    // Qt 6.4's Media Foundation session carries out one command at a time and keeps only the
    // newest of those that wait for it: a stop that waits for a start still under way is
    // replaced by the play that follows it, and the video plays on where it was. So the stop
    // is seen through before anything else is asked of the session; stopped, it is at the
    // beginning.
    if (player.playbackState() != QMediaPlayer::StoppedState) {
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        bool stopped = false;
        const auto quitWhenStopped = [&] {
            const auto status = player.mediaStatus();
            stopped = status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::EndOfMedia;
            if (stopped || d.answer == Device::Answer::Failed) loop.quit();
        };
        connect(&player, &QMediaPlayer::mediaStatusChanged, &loop, quitWhenStopped);
        connect(&player, &QMediaPlayer::errorOccurred, &loop, quitWhenStopped);
        player.stop();
        deadline.start(kOpenTimeoutMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (!stopped) return false;
    }
#endif
    return d.answer == Device::Answer::Loaded;
}

void TMediaPlayer::WaitUntilOpen(Device& device) {
    Device* d = &device;
    const auto answered = [d] { return d->answer != Device::Answer::None; };
    bool held = static_cast<bool>(HoldOpen);
    if (!answered() || held) {
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        const auto quitWhenAnswered = [&] {
            if (!held && answered()) loop.quit();
        };
        connect(d->player, &QMediaPlayer::mediaStatusChanged, &loop, quitWhenAnswered);
        connect(d->player, &QMediaPlayer::errorOccurred, &loop, quitWhenAnswered);
        if (held) {
            QTimer::singleShot(0, &loop, [&] {
                HoldOpen();
                held = false;
                quitWhenAnswered();
            });
        }
        deadline.start(kOpenTimeoutMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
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
#if !defined(_WIN32)
    // Nothing it says reaches the player any more (an end, for one, would have the player
    // stop the pipeline on the window's thread while it is torn down elsewhere).
    if (device->pipeline != nullptr) {
        GstBus* bus = gst_element_get_bus(device->pipeline);
        gst_bus_set_flushing(bus, TRUE);
        gst_object_unref(bus);
    }
#endif
    // Only a playing device: a pause from stopped is a flushing seek, which deadlocks with a
    // pipeline still linking its decoder.
    if (device->player->playbackState() == QMediaPlayer::PlayingState) device->player->pause();
    if (auto* panel = qobject_cast<TPanel*>(display_.data()); panel != nullptr && device->displayAttached)
        panel->ClearVideo();
    std::erase_if(retired_, [](const QPointer<Device>& d) { return d.isNull(); });
    retired_.emplace_back(device.get());
    Device* d = device.release();
#if !defined(_WIN32)
    if (d->pipeline != nullptr) {
        // Stopping a pipeline waits for its streaming threads, up to a second or so when one is
        // stuck in the video sink; that wait is the retire thread's. Qt's player, deleted on
        // this thread afterwards, then finds its pipeline stopped and does not wait. It is
        // handed over once the messages the pipeline posted before its bus went quiet, which
        // are queued before this, have been handled.
        QMetaObject::invokeMethod(
            this,
            [this, d] {
                QMetaObject::invokeMethod(retireContext_, [this, d] {
                    gst_element_set_state(d->pipeline, GST_STATE_NULL);
                    QMetaObject::invokeMethod(this, [d] { delete d; });
                });
            },
            Qt::QueuedConnection);
        return;
    }
#endif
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
        QEventLoop loop;
        const auto quitAtEnd = [&] {
            if (d->player->playbackState() != QMediaPlayer::PlayingState || d->answer == Device::Answer::Failed)
                loop.quit();
        };
        connect(d->player, &QMediaPlayer::playbackStateChanged, &loop, quitAtEnd);
        connect(d->player, &QMediaPlayer::mediaStatusChanged, &loop, quitAtEnd);
        connect(d->player, &QMediaPlayer::errorOccurred, &loop, quitAtEnd);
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
