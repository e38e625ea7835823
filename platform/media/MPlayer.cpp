#include "platform/media/MPlayer.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <utility>

#include "platform/media/StartupOpen.h"
#include "platform/media/VideoStream.h"

namespace {

// How long an open may take before the player gives up on the file. A local file opens in
// a few milliseconds; this is for a disk or a network share that never answers.
constexpr int kOpenTimeoutMs = 15000;

std::string Text(const char* utf8, const QString& name) { return QString::fromUtf8(utf8).arg(name).toStdString(); }
EMCIDeviceError NotFound(const QString& name) { return EMCIDeviceError(Text("Не найден видеофайл «%1»", name)); }
EMCIDeviceError NoAccess(const QString& name) { return EMCIDeviceError(Text("Нет доступа к видеофайлу «%1»", name)); }
EMCIDeviceError Unopenable(const QString& name) {
    return EMCIDeviceError(Text("Видеофайл «%1» не удаётся открыть: неизвестный формат или нет декодера", name));
}

}  // namespace

// An open video as the player keeps it, on the GUI thread.
struct TMediaPlayer::Device {
    std::uint64_t serial = 0;
    std::shared_ptr<StreamRelay> relay;
    VideoStream* stream = nullptr;  // on its thread, where it is deleted
    QString openAtPlay;             // a file the stream is yet to open: the start-up helper's
    int plays = 0;                  // the number of the play under way, or of the last one
    bool playing = false;
    bool notifyOnEnd = false;
    bool displayAttached = false;

    StreamRelay::Answer Answer() const {
        const std::lock_guard lock(relay->mutex);
        return relay->answer;
    }
};

TMediaPlayer::TMediaPlayer(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    if (PROBLAB_VIDEO_THREAD) {
        decodeThread_ = std::make_unique<QThread>();
        decodeThread_->setObjectName("problab video");
        decodeThread_->start();
    }
}

TMediaPlayer::~TMediaPlayer() {
    Close();
    // The streams let go of go with their thread, which deletes what is posted to it for
    // deletion as it ends; without one they are still here.
    if (decodeThread_ != nullptr) {
        decodeThread_->quit();
        decodeThread_->wait();
    }
    for (QPointer<VideoStream>& stream : closed_) delete stream.data();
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
// caller, which tears it down.
std::unique_ptr<TMediaPlayer::Device> TMediaPlayer::Detach(bool& notify) {
    TakeWait(true);
    notify = TakeNotify(false);
    return std::move(device_);
}

void TMediaPlayer::Open() {
    if (device_ != nullptr) {
        bool closeNotify = false;
        TearDown(Detach(closeNotify));
        if (closeNotify) Notify();
    }
    const bool wait = TakeWait(true);
    const bool notify = TakeNotify(false);

    const QFileInfo file(TApplication::FindDataFile(fileName_));
    if (!file.exists()) throw NotFound(fileName_);
    if (!file.isFile() || !file.isReadable()) throw NoAccess(fileName_);
    std::unique_ptr<Device> device = Start(file.absoluteFilePath());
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

// A new stream for the file at `path`, opening it on its thread. The program's first open is
// answered by the start-up's helper where there is one, which has loaded the decoder while the
// program started: the stream then opens the file itself when it is first to play it.
std::unique_ptr<TMediaPlayer::Device> TMediaPlayer::Start(const QString& path) {
    auto device = std::make_unique<Device>();
    device->serial = ++serial_;
    device->relay = std::make_shared<StreamRelay>();
    device->relay->wake = [this, serial = device->serial] {
        QMetaObject::invokeMethod(
            this, [this, serial] { Collect(serial); }, Qt::QueuedConnection);
    };
    device->stream = new VideoStream(device->relay);
    if (decodeThread_ != nullptr) device->stream->moveToThread(decodeThread_.get());
    const auto answered = [self = QPointer<TMediaPlayer>(this), serial = device->serial,
                           path](const std::optional<StartupOpen::Verdict>& verdict) {
        if (!self.isNull()) self->HelperAnswered(serial, path, verdict);
    };
    if (StartupOpen::Ask(path, answered))
        device->openAtPlay = path;
    else
        Post(device->stream, [stream = device->stream, path] { stream->Open(path); });
    return device;
}

// The start-up's helper's answer for the device `serial`, if it is still there: the answer as a
// stream's, or, where the helper could not answer, the stream's own open after all.
void TMediaPlayer::HelperAnswered(std::uint64_t serial, const QString& path,
                                  const std::optional<StartupOpen::Verdict>& verdict) {
    Device* d = device_ != nullptr && device_->serial == serial           ? device_.get()
                : waitingFor_ != nullptr && waitingFor_->serial == serial ? waitingFor_
                                                                          : nullptr;
    if (d == nullptr) return;
    if (!verdict) {
        d->openAtPlay.clear();
        Post(d->stream, [stream = d->stream, path] { stream->Open(path); });
        return;
    }
    const std::lock_guard lock(d->relay->mutex);
    d->relay->answer = verdict->answer;
    d->relay->noDecoder = verdict->noDecoder;
    d->relay->Wake();
}

// Runs the command on the stream's thread: queued behind the commands before it, or at once
// where the stream runs on this thread.
void TMediaPlayer::Post(VideoStream* stream, std::function<void()> command) {
    if (stream->thread() == QThread::currentThread())
        command();
    else
        QMetaObject::invokeMethod(stream, std::move(command), Qt::QueuedConnection);
}

void TMediaPlayer::WaitUntilOpen(Device& device) {
    using A = StreamRelay::Answer;
    const auto answered = [&device] { return device.Answer() != A::None; };
    bool held = static_cast<bool>(HoldOpen);
    if (!answered() || held) {
        waitingFor_ = &device;
        if (held) {
            QTimer::singleShot(0, this, [&] {
                HoldOpen();
                held = false;
                if (waiting_ != nullptr) waiting_->quit();
            });
        }
        Wait([&] { return !held && answered(); }, kOpenTimeoutMs);
        waitingFor_ = nullptr;
    }
    switch (device.Answer()) {
    case A::Video:
    case A::NoVideo: return;
    case A::Missing: throw NotFound(fileName_);
    case A::NoAccess: throw NoAccess(fileName_);
    case A::UnknownFormat: throw Unopenable(fileName_);
    case A::NoDecoder: {
        const std::lock_guard lock(device.relay->mutex);
        throw EMCIDeviceError(device.relay->noDecoder);
    }
    case A::None: throw EMCIDeviceError("Unknown error code");
    }
}

// A nested event loop on the GUI thread, excluding user input, until `done` holds when the
// stream waited for has something new (or when a command posted into the wait says so), or
// until `deadlineMs` have passed (no deadline when it is negative).
void TMediaPlayer::Wait(const std::function<bool()>& done, int deadlineMs) {
    QEventLoop loop;
    bool late = false;
    QTimer deadline;
    if (deadlineMs >= 0) {
        deadline.setSingleShot(true);
        connect(&deadline, &QTimer::timeout, &loop, [&] {
            late = true;
            loop.quit();
        });
        deadline.start(deadlineMs);
    }
    QEventLoop* outer = std::exchange(waiting_, &loop);
    while (!done() && !late) loop.exec(QEventLoop::ExcludeUserInputEvents);
    waiting_ = outer;
}

// What the stream has for the player: its answer, a picture, its end. Posted by the stream
// whenever it has something new, once until it has been looked at.
void TMediaPlayer::Collect(std::uint64_t serial) {
    Device* d = device_ != nullptr && device_->serial == serial           ? device_.get()
                : waitingFor_ != nullptr && waitingFor_->serial == serial ? waitingFor_
                                                                          : nullptr;
    if (d == nullptr) return;
    QImage picture;
    bool ended = false;
    {
        const std::lock_guard lock(d->relay->mutex);
        d->relay->wakePosted = false;
        if (d->relay->picturePlay == d->plays) picture = std::exchange(d->relay->picture, QImage());
        ended = d->relay->ended && d->relay->positionPlay == d->plays;
    }
    if (waiting_ != nullptr) waiting_->quit();
    if (d != device_.get()) return;  // still opening
    // An open that did not wait has its display once its answer says there is video.
    AttachDisplay();
    if (!picture.isNull() && d->displayAttached)
        if (auto* panel = qobject_cast<TPanel*>(display_.data())) panel->ShowVideoFrame(picture);
    if (ended && d->playing) {
        d->playing = false;
        if (d->notifyOnEnd) {
            d->notifyOnEnd = false;
            Notify();
        }
    }
}

void TMediaPlayer::AttachDisplay() {
    if (device_ == nullptr || device_->displayAttached || display_.isNull() ||
        device_->Answer() != StreamRelay::Answer::Video)
        return;
    // Only a panel can show video; any other display is dropped without a word.
    if (qobject_cast<TPanel*>(display_.data()) == nullptr) {
        display_ = nullptr;
        return;
    }
    device_->displayAttached = true;
}

void TMediaPlayer::Play() {
    const bool wait = TakeWait(false);
    const bool notify = TakeNotify(true);
    if (device_ == nullptr) throw EMCIDeviceError("No MCI device open");
    Device* d = device_.get();
    d->notifyOnEnd = notify;
    d->playing = true;
    if (!d->openAtPlay.isEmpty())
        Post(d->stream, [stream = d->stream, path = std::exchange(d->openAtPlay, QString())] { stream->Open(path); });
    const int play = ++d->plays;
    Post(d->stream, [stream = d->stream, play, start = VideoStream::Clock::now()] { stream->Play(play, start); });
    // Until the video ends, or fails on its way.
    if (wait) Wait([d] { return !d->playing; }, -1);
}

void TMediaPlayer::Close() {
    bool notify = false;
    std::unique_ptr<Device> device = Detach(notify);
    if (device == nullptr) return;
    TearDown(std::move(device));
    if (notify) Notify();
}

// A closed device stops showing and reporting at once; its stream stops reading and is
// deleted on its thread once it has done what it is doing, so that no command waits for it.
void TMediaPlayer::TearDown(std::unique_ptr<Device> device) {
    if (device == nullptr) return;
    {
        const std::lock_guard lock(device->relay->mutex);
        device->relay->wake = nullptr;
    }
    device->relay->stop = true;
    if (auto* panel = qobject_cast<TPanel*>(display_.data()); panel != nullptr && device->displayAttached)
        panel->ClearVideo();
    // One on this thread (no decode thread) is deleted by the destructor if the event loop has
    // not by then; one on the decode thread goes with the thread.
    if (device->stream->thread() == thread()) {
        std::erase_if(closed_, [](const QPointer<VideoStream>& s) { return s.isNull(); });
        closed_.emplace_back(device->stream);
    }
    device->stream->deleteLater();
}

bool TMediaPlayer::IsPlaying() const { return device_ != nullptr && device_->playing; }

qint64 TMediaPlayer::Position() const {
    if (device_ == nullptr) return 0;
    const std::lock_guard lock(device_->relay->mutex);
    return device_->relay->positionPlay == device_->plays ? device_->relay->position : 0;
}

bool TMediaPlayer::HasVideo() const { return device_ != nullptr && device_->Answer() == StreamRelay::Answer::Video; }

quint64 TMediaPlayer::FramesArrived() const { return device_ != nullptr ? device_->relay->arrived.load() : 0; }

void TMediaPlayer::Notify() {
    if (OnNotify) Application->RunHandler([this] { OnNotify(this); });
}
