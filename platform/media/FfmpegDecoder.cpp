// The video decoder over FFmpeg's libraries: the videos are Windows Media Video in ASF, read
// through the program's own I/O (no FFmpeg protocol touches a file), decoded on one thread and
// converted to RGB pictures. Built as the module problab-decoder, which alone links FFmpeg
// (Decoder.h says why); the same calls build against FFmpeg 5.1 and 7.1.
//
// Whatever the file holds, nothing here may crash, hang or grow without bound: a damaged or
// hostile file ends in UnknownFormat or in an early End, pictures are bounded in size, and
// times in how far they jump.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "platform/media/Decoder.h"

namespace {

// What FFmpeg reads at once through the source; the same as its own file protocol.
constexpr int kIoBufferSize = 32 * 1024;
// How much of the file the open may read to learn its streams: the videos' headers are a few
// kilobytes, and a damaged file must not be read to its end before it is refused.
constexpr std::int64_t kProbeBytes = 1 << 20;
// The largest video taken, and the largest picture made of it: a picture bigger than a screen
// is shown scaled down anyway, and its bytes go to the GUI thread 25 times a second.
constexpr int kMaxSide = 4096;
constexpr std::int64_t kMaxPixels = 4096LL * 2160;
constexpr std::int64_t kMaxShownPixels = 1920LL * 1080;
// A picture stands this long when the stream says nothing sensible of its rate; the videos
// have 25 pictures a second.
constexpr std::int64_t kDefaultFrameMs = 40;
// No picture comes later than this after the one before, whatever the stream's times say.
constexpr std::int64_t kMaxGapMs = 1000;
// Times beyond this many milliseconds (some 30,000 years) are no times: they stay far from
// overflowing when subtracted.
constexpr std::int64_t kFarMs = 1'000'000'000'000'000LL;
// Packets read without a picture before the stream counts as ended: a damaged stream is
// read on only so far. The videos have one packet or a few per picture.
constexpr int kMaxPacketsWithoutPicture = 1024;

int ReadSource(void* opaque, std::uint8_t* buffer, int size) {
    const int n = static_cast<ByteSource*>(opaque)->Read(buffer, size);
    if (n > 0) return n;
    return n == 0 ? AVERROR_EOF : AVERROR(EIO);
}

// FFmpeg asks for absolute places (it turns its own relative ones into those) and the size.
std::int64_t SeekSource(void* opaque, std::int64_t offset, int whence) {
    auto* source = static_cast<ByteSource*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) {
        const std::int64_t size = source->Size();
        return size >= 0 ? size : AVERROR(ENOSYS);
    }
    if (whence == SEEK_END) {
        const std::int64_t size = source->Size();
        if (size < 0) return AVERROR(ENOSYS);
        offset += size;
    } else if (whence != SEEK_SET) {
        return AVERROR(EINVAL);
    }
    if (offset < 0 || !source->Seek(offset)) return AVERROR(EIO);
    return offset;
}

bool SaneSize(int width, int height) {
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
           std::int64_t(width) * height <= kMaxPixels &&
           av_image_check_size(unsigned(width), unsigned(height), 0, nullptr) == 0;
}

class FfmpegDecoder : public VideoDecoder {
public:
    FfmpegDecoder() : frame_(av_frame_alloc()), packet_(av_packet_alloc()) {}
    ~FfmpegDecoder() override {
        Close();
        sws_freeContext(scaler_);
        av_packet_free(&packet_);
        av_frame_free(&frame_);
    }
    FfmpegDecoder(const FfmpegDecoder&) = delete;
    FfmpegDecoder& operator=(const FfmpegDecoder&) = delete;

    Opened Open(ByteSource& source) override {
        Close();
        endMs_ = 0;
        if (frame_ == nullptr || packet_ == nullptr) return Opened::UnknownFormat;
        if (!source.Seek(0)) return Opened::Unreadable;
        const Opened opened = OpenStreams(source);
        if (opened != Opened::Video) Close();
        return opened;
    }

    Decoded Decode(DecodedFrame& out) override {
        if (codec_ == nullptr) return Decoded::End;
        for (int packets = 0; packets <= kMaxPacketsWithoutPicture;) {
            const int received = avcodec_receive_frame(codec_, frame_);
            if (received == 0) {
                const bool shown = Convert(out);
                av_frame_unref(frame_);
                if (shown) return Decoded::Frame;
                continue;
            }
            // At the end of the stream, or a picture that did not decode while draining.
            if (received == AVERROR_EOF || draining_) break;
            // EAGAIN, or a picture that did not decode: on with the next packet.
            if (av_read_frame(format_, packet_) < 0) {
                draining_ = true;
                avcodec_send_packet(codec_, nullptr);
                continue;
            }
            ++packets;
            // A packet that does not decode is skipped, as the decoder conceals what it can.
            if (packet_->stream_index == stream_) avcodec_send_packet(codec_, packet_);
            av_packet_unref(packet_);
        }
        endMs_ = pictures_ > 0 ? lastMs_ + frameMs_ : 0;
        Close();
        return Decoded::End;
    }

    std::int64_t EndMs() const override { return endMs_; }

private:
    Opened OpenStreams(ByteSource& source) {
        auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
        if (buffer == nullptr) return Opened::UnknownFormat;
        io_ = avio_alloc_context(buffer, kIoBufferSize, 0, &source, ReadSource, nullptr, SeekSource);
        if (io_ == nullptr) {
            av_free(buffer);
            return Opened::UnknownFormat;
        }
        // A .wmv is ASF: no other demuxer is asked to guess at the bytes.
        const AVInputFormat* asf = av_find_input_format("asf");
        format_ = avformat_alloc_context();
        if (asf == nullptr || format_ == nullptr) return Opened::UnknownFormat;
        format_->pb = io_;
        format_->probesize = kProbeBytes;
        format_->max_analyze_duration = 5 * AV_TIME_BASE;
        if (avformat_open_input(&format_, nullptr, asf, nullptr) < 0) return Refused();
        if (avformat_find_stream_info(format_, nullptr) < 0) return Refused();
        const AVCodec* decoder = nullptr;
        stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        if (stream_ == AVERROR_STREAM_NOT_FOUND) return format_->nb_streams > 0 ? Opened::NoVideo : Refused();
        if (stream_ < 0 || decoder == nullptr) return Refused();
        const AVStream* stream = format_->streams[stream_];
        if (!SaneSize(stream->codecpar->width, stream->codecpar->height)) return Opened::UnknownFormat;
        codec_ = avcodec_alloc_context3(decoder);
        if (codec_ == nullptr || avcodec_parameters_to_context(codec_, stream->codecpar) < 0) return Refused();
        // One thread: a small video needs no more, and frame threads would hold pictures back.
        codec_->thread_count = 1;
        if (avcodec_open2(codec_, decoder, nullptr) < 0) return Refused();
        timeBase_ = stream->time_base;
        const AVRational rate = av_guess_frame_rate(format_, const_cast<AVStream*>(stream), nullptr);
        frameMs_ = rate.num > 0 && rate.den > 0
                       ? std::clamp<std::int64_t>(av_rescale(1000, rate.den, rate.num), 1, kMaxGapMs)
                       : kDefaultFrameMs;
        return Opened::Video;
    }

    // Why a source that FFmpeg could not make a video of was refused: it could not be read
    // (the source said so), or what it read is no video that it knows.
    Opened Refused() const {
        return io_ != nullptr && io_->error == AVERROR(EIO) ? Opened::Unreadable : Opened::UnknownFormat;
    }

    bool Convert(DecodedFrame& out) {
        const int width = frame_->width, height = frame_->height;
        if (!SaneSize(width, height) || frame_->format < 0) return false;
        int shownWidth = width, shownHeight = height;
        if (std::int64_t(width) * height > kMaxShownPixels) {
            const double scale = std::sqrt(double(kMaxShownPixels) / (double(width) * height));
            shownWidth = std::max(1, int(width * scale));
            shownHeight = std::max(1, int(height * scale));
        }
        scaler_ = sws_getCachedContext(scaler_, width, height, static_cast<AVPixelFormat>(frame_->format), shownWidth,
                                       shownHeight, AV_PIX_FMT_RGB32, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (scaler_ == nullptr) return false;
        out.pixels.resize(std::size_t(shownWidth) * shownHeight);
        std::uint8_t* planes[4] = {reinterpret_cast<std::uint8_t*>(out.pixels.data()), nullptr, nullptr, nullptr};
        int strides[4] = {shownWidth * 4, 0, 0, 0};
        if (sws_scale(scaler_, frame_->data, frame_->linesize, 0, height, planes, strides) != shownHeight) return false;
        out.width = shownWidth;
        out.height = shownHeight;
        out.ms = NextTime();
        return true;
    }

    // The picture's time from the video's first picture: the stream's own, where it gives a
    // sensible one, else one picture's time after the last; never back, never far ahead.
    std::int64_t NextTime() {
        std::int64_t ms = AV_NOPTS_VALUE;
        if (frame_->best_effort_timestamp != AV_NOPTS_VALUE && timeBase_.num > 0 && timeBase_.den > 0)
            ms = av_rescale_q(frame_->best_effort_timestamp, timeBase_, AVRational{1, 1000});
        const bool known = ms != AV_NOPTS_VALUE && ms > -kFarMs && ms < kFarMs;
        std::int64_t shown = 0;
        if (pictures_ == 0) {
            origin_ = known ? ms : 0;
        } else {
            const std::int64_t wanted = known ? ms - origin_ : lastMs_ + frameMs_;
            shown = std::clamp(wanted, lastMs_, lastMs_ + kMaxGapMs);
        }
        ++pictures_;
        lastMs_ = shown;
        return shown;
    }

    void Close() {
        avcodec_free_context(&codec_);
        avformat_close_input(&format_);
        // An I/O context of the caller's own is the caller's to free, with its buffer.
        if (io_ != nullptr) av_freep(&io_->buffer);
        avio_context_free(&io_);
        stream_ = -1;
        draining_ = false;
        pictures_ = 0;
        lastMs_ = 0;
        origin_ = 0;
        frameMs_ = kDefaultFrameMs;
    }

    AVFrame* frame_;
    AVPacket* packet_;
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    SwsContext* scaler_ = nullptr;
    int stream_ = -1;
    AVRational timeBase_{0, 1};
    bool draining_ = false;
    std::int64_t pictures_ = 0, lastMs_ = 0, origin_ = 0, frameMs_ = kDefaultFrameMs, endMs_ = 0;
};

}  // namespace

extern "C" VideoDecoder* ProblabMakeDecoder() {
    // What FFmpeg says of a damaged file is no news to the user, who gets the program's own
    // box or a video that stops; a normal start writes nothing.
    av_log_set_level(AV_LOG_QUIET);
    return new FfmpegDecoder;
}
