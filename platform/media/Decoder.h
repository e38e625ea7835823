// What the media player asks of its video decoder. The decoder is a module of its own,
// problab-decoder (FfmpegDecoder.cpp, over FFmpeg's libraries), which the program loads while
// its windows are made (DecoderLibrary.h); this header is all that both sides share, in plain
// C++: no Qt, no FFmpeg.
#pragma once

#include <cstdint>
#include <vector>

// Where the decoder reads the video's bytes from.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to `size` bytes from the current position: how many were read, 0 at the end, -1 when the
    // source cannot be read or has been told to stop.
    virtual int Read(std::uint8_t* buffer, int size) = 0;
    // Moves to `offset` bytes from the beginning; false when the source cannot.
    virtual bool Seek(std::int64_t offset) = 0;
    // The source's size in bytes, -1 when it is not known.
    virtual std::int64_t Size() = 0;
};

// One picture of the video, ready to show.
struct DecodedFrame {
    int width = 0, height = 0;
    // Rows top to bottom, each pixel 0xffRRGGBB as a 32-bit number.
    std::vector<std::uint32_t> pixels;
    // When it is shown, in milliseconds from the video's first picture.
    std::int64_t ms = 0;
};

class VideoDecoder {
public:
    enum class Opened {
        Video,          // a video stream that it decodes
        NoVideo,        // a file it reads that holds no pictures (sound only)
        Unreadable,     // the source could not be read
        UnknownFormat,  // no video it knows, no decoder for it, or damaged past use
    };
    enum class Decoded { Frame, End };

    virtual ~VideoDecoder() = default;
    // Opens the video that `source` holds, from its beginning; opening again starts over. The
    // source must outlive the decoder's use of it.
    virtual Opened Open(ByteSource& source) = 0;
    // The next picture of the video opened with Video, with times that only go forward, by no
    // more than a second from one picture to the next; End once none is left, or none can be
    // read past damage.
    virtual Decoded Decode(DecodedFrame& frame) = 0;
    // Where the video ends, in milliseconds: once Decode has said End, the last picture's time
    // and the time a picture stands.
    virtual std::int64_t EndMs() const = 0;
};

// What the module exports under the name in kMakeDecoderSymbol: a new decoder, owned by the
// caller.
using MakeDecoderFunction = VideoDecoder* (*)();
inline constexpr const char kMakeDecoderSymbol[] = "ProblabMakeDecoder";
