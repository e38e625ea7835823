#include "platform/media/VideoStream.h"

#include <algorithm>
#include <utility>

#include "platform/media/DecoderLibrary.h"
#include "runtime/SysUtils.h"

namespace {

// The picture's pixels, handed over to a QImage that frees them when its last copy goes, on
// whichever thread that is.
QImage ToImage(DecodedFrame& frame) {
    auto* pixels = new std::vector<std::uint32_t>(std::move(frame.pixels));
    return QImage(
        reinterpret_cast<uchar*>(pixels->data()), frame.width, frame.height, frame.width * 4, QImage::Format_RGB32,
        [](void* p) { delete static_cast<std::vector<std::uint32_t>*>(p); }, pixels);
}

}  // namespace

VideoStream::VideoStream(std::shared_ptr<StreamRelay> relay) : relay_(std::move(relay)), timer_(this) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &VideoStream::ShowDue);
}

VideoStream::~VideoStream() = default;

void VideoStream::Answer(StreamRelay::Answer answer, const std::string& noDecoder) {
    const std::lock_guard lock(relay_->mutex);
    relay_->answer = answer;
    relay_->noDecoder = noDecoder;
    relay_->Wake();
}

void VideoStream::Open(const QString& path) {
    using A = StreamRelay::Answer;
    try {
        decoder_ = DecoderLibrary::MakeDecoder();
    } catch (const Exception& e) {
        Answer(A::NoDecoder, e.Message());
        return;
    }
    MediaFile::Opened why = MediaFile::Opened::File;
    file_ = MediaFile::Open(path, relay_->stop, why);
    if (file_ == nullptr) {
        Answer(why == MediaFile::Opened::Missing ? A::Missing : A::NoAccess);
        return;
    }
    switch (decoder_->Open(*file_)) {
    case VideoDecoder::Opened::Video:
        video_ = atBeginning_ = true;
        Answer(A::Video);
        break;
    case VideoDecoder::Opened::NoVideo: Answer(A::NoVideo); break;
    case VideoDecoder::Opened::Unreadable: Answer(A::NoAccess); break;
    case VideoDecoder::Opened::UnknownFormat: Answer(A::UnknownFormat); break;
    }
}

void VideoStream::Play(int play, Clock::time_point start) {
    timer_.stop();
    play_ = play;
    start_ = start;
    ending_ = false;
    {
        const std::lock_guard lock(relay_->mutex);
        relay_->position = 0;
        relay_->positionPlay = play;
        relay_->ended = false;
    }
    // A video played before starts over from its beginning, as a fresh open would.
    if (video_ && !atBeginning_) video_ = decoder_->Open(*file_) == VideoDecoder::Opened::Video;
    atBeginning_ = false;
    if (video_ && decoder_->Decode(next_) == VideoDecoder::Decoded::Frame)
        StartTimer(Due(next_.ms));
    else
        End();
}

// A timer counts whole milliseconds and may fire a little early: it waits for the millisecond
// after the due time, so that a picture is never looked at again and again just before it is due.
void VideoStream::StartTimer(Clock::time_point due) {
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
    timer_.start(static_cast<int>(std::clamp<std::int64_t>(wait, 0, 1000)));
}

// The picture that is due now goes to the player. Pictures that are late already by the time
// the one after them is due (the thread woke late, or the machine is busy) are passed over,
// so that the video keeps to its clock.
void VideoStream::ShowDue() {
    if (ending_) {
        End();
        return;
    }
    // A timer that fired more than a millisecond early, or a wait cut at a second.
    if (Clock::now() + std::chrono::milliseconds(1) < Due(next_.ms)) {
        StartTimer(Due(next_.ms));
        return;
    }
    DecodedFrame following;
    bool more = false;
    while ((more = decoder_->Decode(following) == VideoDecoder::Decoded::Frame) && Due(following.ms) <= Clock::now())
        std::swap(next_, following);
    Hand(next_);
    if (more) {
        next_ = std::move(following);
        StartTimer(Due(next_.ms));
    } else {
        ending_ = true;
        StartTimer(Due(decoder_->EndMs()));
    }
}

void VideoStream::Hand(DecodedFrame& frame) {
    const QImage picture = ToImage(frame);
    relay_->arrived.fetch_add(1, std::memory_order_relaxed);
    const std::lock_guard lock(relay_->mutex);
    relay_->picture = picture;
    relay_->picturePlay = play_;
    relay_->position = frame.ms;
    relay_->Wake();
}

void VideoStream::End() {
    const std::lock_guard lock(relay_->mutex);
    if (video_) relay_->position = std::max(relay_->position, decoder_->EndMs());
    relay_->ended = true;
    relay_->Wake();
}
