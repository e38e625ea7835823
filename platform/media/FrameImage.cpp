/*
 * Turns a decoded video frame into a QImage on the CPU. The pixel format picks one of three paths:
 * planar or interleaved Y'CbCr goes through a colour matrix, packed four-byte RGB has its bytes
 * reordered, and what is left is copied under the QImage format that Qt names for it. Small tables
 * describe where the components lie, so one loop serves several layouts. The loops read the
 * frame's memory directly and so run only between map and unmap; mirroring comes afterwards, on
 * the finished picture.
 */
#include "platform/media/FrameImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

using Format = QVideoFrameFormat::PixelFormat;

// Y'CbCr to R'G'B' in 16.16 fixed point, for the frame's colour space and range.
struct Matrix {
    // Factors are scaled by 65536. gu and gv are stored positive, and ToRgb subtracts them.
    int yOffset, yScale, rv, gu, gv, bu;
};

Matrix MatrixFor(const QVideoFrameFormat& format) {
    double kr = 0.299, kb = 0.114;  // BT.601, what standard-definition video uses
    switch (format.colorSpace()) {
    case QVideoFrameFormat::ColorSpace_BT709: kr = 0.2126, kb = 0.0722; break;
    case QVideoFrameFormat::ColorSpace_BT2020: kr = 0.2627, kb = 0.0593; break;
    case QVideoFrameFormat::ColorSpace_Undefined:
        // An untagged frame is judged by its height: 720 rows or more take BT.709, 576 rows keep
        // BT.601.
        if (format.frameHeight() >= 720) kr = 0.2126, kb = 0.0722;
        break;
    default: break;
    }
    // A frame that doesn't state its range counts as limited, with luma from 16 to 235.
    const bool full = format.colorRange() == QVideoFrameFormat::ColorRange_Full;
    // Limited luma spans 219 steps and chroma 224, both stretched to 255: ys = 255 / 219 = 1.1644,
    // which becomes 76309 in fixed point.
    const double ys = full ? 1.0 : 255.0 / 219.0, cs = full ? 1.0 : 255.0 / 224.0, kg = 1.0 - kr - kb;
    const auto fixed = [](double v) { return static_cast<int>(std::lround(v * 65536.0)); };
    return {full ? 0 : 16,
            fixed(ys),
            fixed(cs * 2.0 * (1.0 - kr)),
            fixed(cs * 2.0 * kb * (1.0 - kb) / kg),
            fixed(cs * 2.0 * kr * (1.0 - kr) / kg),
            fixed(cs * 2.0 * (1.0 - kb))};
}

// The shift comes before the clamp, so sums below black or above white end at 0 or 255 instead of
// wrapping in the byte.
inline int Clamp(int v) { return std::clamp(v >> 16, 0, 255); }

inline QRgb ToRgb(const Matrix& m, int y, int u, int v) {
    // The 32768 is half a unit, for rounding. Limited white, y = 235, gives 219 * 76309 =
    // 16711671, just under 255 * 65536; without the half it would come out as 254.
    const int c = (y - m.yOffset) * m.yScale + 32768;
    u -= 128;
    v -= 128;
    return qRgb(Clamp(c + m.rv * v), Clamp(c - m.gu * u - m.gv * v), Clamp(c + m.bu * u));
}

// Where the three components of a pixel are, for every layout that we convert.
struct Layout {
    int yPlane, uPlane, vPlane;
    int yStep, cStep;         // bytes from one sample to the next one of the same component
    int yByte, uByte, vByte;  // offset of the first sample inside its plane's row
    // As right shifts of the pixel position: with 1, pixels 0 and 1 share a chroma sample; with 0,
    // each has its own.
    int cShiftX, cShiftY;     // chroma subsampling
};

bool LayoutFor(Format f, Layout& l) {
    switch (f) {
    // clang-format off
    case Format::Format_YUV420P: l = {0, 1, 2, 1, 1, 0, 0, 0, 1, 1}; return true;
    // V is stored before U here, so the plane numbers are swapped against YUV420P.
    case Format::Format_YV12:    l = {0, 2, 1, 1, 1, 0, 0, 0, 1, 1}; return true;
    case Format::Format_YUV422P: l = {0, 1, 2, 1, 1, 0, 0, 0, 1, 0}; return true;
    case Format::Format_NV12:    l = {0, 1, 1, 1, 2, 0, 0, 1, 1, 1}; return true;
    case Format::Format_NV21:    l = {0, 1, 1, 1, 2, 0, 1, 0, 1, 1}; return true;
    // Two pixels share four bytes, U Y V Y. Pixel 3 reads Y at 3 * 2 + 1 = 7, U at (3 >> 1) * 4 =
    // 4 and V at 4 + 2 = 6.
    case Format::Format_UYVY:    l = {0, 0, 0, 2, 4, 1, 0, 2, 1, 0}; return true;
    case Format::Format_YUYV:    l = {0, 0, 0, 2, 4, 0, 1, 3, 1, 0}; return true;
    // clang-format on
    default: return false;
    }
}

// Byte offsets of red, green and blue in a packed four-byte pixel; alpha is left out, as a
// video frame covers what is behind it.
struct Packed {
    int r, g, b;
};

bool PackedFor(Format f, Packed& p) {
    switch (f) {
    case Format::Format_ARGB8888:
    case Format::Format_ARGB8888_Premultiplied:
    case Format::Format_XRGB8888: p = {1, 2, 3}; return true;
    case Format::Format_BGRA8888:
    case Format::Format_BGRA8888_Premultiplied:
    case Format::Format_BGRX8888: p = {2, 1, 0}; return true;
    case Format::Format_ABGR8888:
    case Format::Format_XBGR8888: p = {3, 2, 1}; return true;
    case Format::Format_RGBA8888:
    case Format::Format_RGBX8888: p = {0, 1, 2}; return true;
    default: return false;
    }
}

// The frame must be mapped for reading already.
QImage ConvertYuv(const QVideoFrame& frame, const Layout& l) {
    const int w = frame.width(), h = frame.height();
    const Matrix m = MatrixFor(frame.surfaceFormat());
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        // Rows are stepped by bytesPerLine, not by width, as they may end in padding.
        const uchar* yRow = frame.bits(l.yPlane) + static_cast<qsizetype>(y) * frame.bytesPerLine(l.yPlane) + l.yByte;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        const int cy = y >> l.cShiftY;
        const uchar* uRow = frame.bits(l.uPlane) + static_cast<qsizetype>(cy) * frame.bytesPerLine(l.uPlane) + l.uByte;
        const uchar* vRow = frame.bits(l.vPlane) + static_cast<qsizetype>(cy) * frame.bytesPerLine(l.vPlane) + l.vByte;
        for (int x = 0; x < w; ++x) {
            const int c = (x >> l.cShiftX) * l.cStep;
            out[x] = ToRgb(m, yRow[x * l.yStep], uRow[c], vRow[c]);
        }
    }
    return image;
}

QImage ConvertPacked(const QVideoFrame& frame, const Packed& p) {
    const int w = frame.width(), h = frame.height();
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        const uchar* in = frame.bits(0) + static_cast<qsizetype>(y) * frame.bytesPerLine(0);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x, in += 4) out[x] = qRgb(in[p.r], in[p.g], in[p.b]);
    }
    return image;
}

}  // namespace

bool FrameImageSupported(Format format) {
    Layout layout;
    Packed packed;
    // Has to accept the same formats as the branches in FrameToImage, which relies on this check
    // before it maps the frame.
    return LayoutFor(format, layout) || PackedFor(format, packed) ||
           QVideoFrameFormat::imageFormatFromPixelFormat(format) != QImage::Format_Invalid;
}

QImage FrameToImage(const QVideoFrame& source) {
    if (!source.isValid() || !FrameImageSupported(source.pixelFormat())) return {};
    QVideoFrame frame = source;  // mapping needs a frame of our own; the data stays shared
    if (!frame.map(QVideoFrame::ReadOnly)) return {};
    QImage image;
    Layout layout;
    Packed packed;
    // The order counts: packed formats are caught before the last branch, so that they come out as
    // RGB32 without alpha even where Qt has a matching QImage format.
    if (LayoutFor(frame.pixelFormat(), layout)) {
        image = ConvertYuv(frame, layout);
    } else if (PackedFor(frame.pixelFormat(), packed)) {
        image = ConvertPacked(frame, packed);
    } else {  // grey

        const QImage::Format format = QVideoFrameFormat::imageFormatFromPixelFormat(frame.pixelFormat());
        // This QImage constructor only wraps the mapped memory; copy() gives the picture pixels of
        // its own, which outlive the unmap below.
        image = QImage(frame.bits(0), frame.width(), frame.height(), frame.bytesPerLine(0), format).copy();
    }
    frame.unmap();
    // Some surfaces are stored mirrored, or bottom row first.
    if (frame.surfaceFormat().isMirrored()) image = image.mirrored(true, false);
    if (frame.surfaceFormat().scanLineDirection() == QVideoFrameFormat::BottomToTop)
        image = image.mirrored(false, true);
    return image;
}
