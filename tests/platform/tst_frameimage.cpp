// Video frames become pictures on the processor, for every pixel format a decoder may hand us:
// a frame whose left half is red and right half blue, written in each format's own layout,
// comes out red and blue. Colour space and range pick the conversion.
#include <QtTest>

#include <QVideoFrame>

#include "platform/media/FrameImage.h"

namespace {

using Format = QVideoFrameFormat::PixelFormat;

// One colour as luma and two chroma samples. The values are written into frame bytes, so each must
// lie in 0 to 255.
struct Yuv {
    int y, u, v;
};

// Writes one pixel in the layout that the format's definition gives it.
void Put(QVideoFrame& f, int x, int y, QRgb rgb, Yuv c) {
    // Steps by bytesPerLine, not by the width, because a plane's rows may be padded. It returns a
    // reference into mapped memory, so the frame must be mapped for writing while Put runs.
    const auto at = [&f](int plane, int row, int offset) -> uchar& {
        return f.bits(plane)[row * f.bytesPerLine(plane) + offset];
    };
    // The arguments are byte positions of the channels within a four-byte pixel, not colour
    // values. An alpha position of -1 marks a padding byte, which is left unwritten.
    const auto rgba = [&](int r, int g, int b, int a) {
        uchar* p = &at(0, y, x * 4);
        p[r] = uchar(qRed(rgb)), p[g] = uchar(qGreen(rgb)), p[b] = uchar(qBlue(rgb));
        if (a >= 0) p[a] = 255;
    };
    switch (f.pixelFormat()) {
    // Four pixels in a 2 by 2 block share one chroma sample, so it is written four times and the
    // last write stands. The block must therefore be of one colour.
    case Format::Format_YUV420P: at(0, y, x) = c.y, at(1, y / 2, x / 2) = c.u, at(2, y / 2, x / 2) = c.v; break;
    // Same as the format above with the two chroma planes swapped.
    case Format::Format_YV12: at(0, y, x) = c.y, at(2, y / 2, x / 2) = c.u, at(1, y / 2, x / 2) = c.v; break;
    case Format::Format_YUV422P: at(0, y, x) = c.y, at(1, y, x / 2) = c.u, at(2, y, x / 2) = c.v; break;
    case Format::Format_NV12:
        // Dividing and multiplying by 2 rounds x down to its pair: x = 5 puts u at byte 4 and v at
        // byte 5.
        at(0, y, x) = c.y, at(1, y / 2, x / 2 * 2) = c.u, at(1, y / 2, x / 2 * 2 + 1) = c.v;
        break;
    case Format::Format_NV21:
        at(0, y, x) = c.y, at(1, y / 2, x / 2 * 2) = c.v, at(1, y / 2, x / 2 * 2 + 1) = c.u;
        break;
    case Format::Format_UYVY:
        // Two pixels share four bytes, u y v y. For x = 5 the group starts at byte 8, and the luma
        // goes to 8 + 1 + 2 = 11.
        at(0, y, x / 2 * 4) = c.u, at(0, y, x / 2 * 4 + 1 + x % 2 * 2) = c.y, at(0, y, x / 2 * 4 + 2) = c.v;
        break;
    case Format::Format_YUYV:
        at(0, y, x / 2 * 4 + x % 2 * 2) = c.y, at(0, y, x / 2 * 4 + 1) = c.u, at(0, y, x / 2 * 4 + 3) = c.v;
        break;
    case Format::Format_ARGB8888: rgba(1, 2, 3, 0); break;
    case Format::Format_XRGB8888: rgba(1, 2, 3, -1); break;
    case Format::Format_BGRA8888: rgba(2, 1, 0, 3); break;
    case Format::Format_BGRX8888: rgba(2, 1, 0, -1); break;
    case Format::Format_ABGR8888: rgba(3, 2, 1, 0); break;
    case Format::Format_XBGR8888: rgba(3, 2, 1, -1); break;
    case Format::Format_RGBA8888: rgba(0, 1, 2, 3); break;
    case Format::Format_RGBX8888: rgba(0, 1, 2, -1); break;
    default: QFAIL("no layout for this format in the test");
    }
}

// The largest difference in one channel. Alpha is left out, so a padding byte cannot affect the
// comparison.
int Distance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

}  // namespace

// Lets QTest store Yuv in a data column and fetch it again. The macro has to stand at global
// scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Yuv)

class TestFrameImage : public QObject {
    Q_OBJECT
private slots:
    void halvesComeOutInTheirColours_data() {
        QTest::addColumn<Format>("format");
        QTest::addColumn<QVideoFrameFormat::ColorSpace>("space");
        QTest::addColumn<QVideoFrameFormat::ColorRange>("range");
        QTest::addColumn<QRgb>("left");
        QTest::addColumn<Yuv>("leftYuv");
        QTest::addColumn<QRgb>("right");
        QTest::addColumn<Yuv>("rightYuv");
        const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
        // BT.601 in video range, what standard-definition video uses.
        const Yuv red601{81, 90, 240}, blue601{41, 240, 110};
        // The RGB layouts take the QRgb values and ignore the Yuv ones; the YUV layouts do the
        // reverse.
        for (Format f :
             {Format::Format_YUV420P, Format::Format_YV12, Format::Format_YUV422P, Format::Format_NV12,
              Format::Format_NV21, Format::Format_UYVY, Format::Format_YUYV, Format::Format_ARGB8888,
              Format::Format_XRGB8888, Format::Format_BGRA8888, Format::Format_BGRX8888, Format::Format_ABGR8888,
              Format::Format_XBGR8888, Format::Format_RGBA8888, Format::Format_RGBX8888})
            QTest::newRow(qPrintable(QVideoFrameFormat::pixelFormatToString(f)))
                << f << QVideoFrameFormat::ColorSpace_BT601 << QVideoFrameFormat::ColorRange_Video << red << red601
                << blue << blue601;
        // Red tells the matrices apart: 81, 90, 240 read as BT.709 would give a green of about 24,
        // far beyond the tolerance of 3.
        QTest::newRow("undefined space of a small frame is BT.601")
            << Format::Format_YUV420P << QVideoFrameFormat::ColorSpace_Undefined
            << QVideoFrameFormat::ColorRange_Unknown << red << red601 << blue << blue601;
        QTest::newRow("BT.709") << Format::Format_YUV420P << QVideoFrameFormat::ColorSpace_BT709
                                << QVideoFrameFormat::ColorRange_Video << red << Yuv{63, 102, 240} << blue
                                << Yuv{32, 240, 118};
        // Chroma 128 is neutral, so only the scaling of luma is tested here: white is 255 in full
        // range but 235 in video range.
        QTest::newRow("full range, white and black")
            << Format::Format_NV12 << QVideoFrameFormat::ColorSpace_BT601 << QVideoFrameFormat::ColorRange_Full
            << qRgb(255, 255, 255) << Yuv{255, 128, 128} << qRgb(0, 0, 0) << Yuv{0, 128, 128};
        QTest::newRow("video range, white and black")
            << Format::Format_NV12 << QVideoFrameFormat::ColorSpace_BT601 << QVideoFrameFormat::ColorRange_Video
            << qRgb(255, 255, 255) << Yuv{235, 128, 128} << qRgb(0, 0, 0) << Yuv{16, 128, 128};
    }
    void halvesComeOutInTheirColours() {
        QFETCH(Format, format);
        QFETCH(QVideoFrameFormat::ColorSpace, space);
        QFETCH(QVideoFrameFormat::ColorRange, range);
        QFETCH(QRgb, left);
        QFETCH(Yuv, leftYuv);
        QFETCH(QRgb, right);
        QFETCH(Yuv, rightYuv);
        QVERIFY(FrameImageSupported(format));
        QVideoFrameFormat surface(QSize(6, 4), format);
        surface.setColorSpace(space);
        surface.setColorRange(range);
        QVideoFrame frame(surface);
        QVERIFY(frame.map(QVideoFrame::WriteOnly));
        // The colours meet at x = 4, an even column, so no chroma sample is shared between them.
        // With a border at 3, pixels 2 and 3 would overwrite each other's chroma.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) Put(frame, x, y, x < 4 ? left : right, x < 4 ? leftYuv : rightYuv);
        // The write mapping has to end first, since Qt does not map a frame again while it is
        // mapped for writing.
        frame.unmap();
        const QImage image = FrameToImage(frame);
        QCOMPARE(image.size(), QSize(6, 4));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                const QRgb want = x < 4 ? left : right, got = image.pixel(x, y);
                // The slack covers rounding to whole bytes: BT.601 red, stored as 81, 90, 240,
                // converts back to a red of about 254.
                QVERIFY2(
                    Distance(got, want) <= 3,
                    qPrintable(QString("pixel %1,%2 is %3, not %4").arg(x).arg(y).arg(got, 8, 16).arg(want, 8, 16)));
            }
    }

    void greyStaysGrey() {
        QVideoFrame frame(QVideoFrameFormat(QSize(2, 2), Format::Format_Y8));
        QVERIFY(frame.map(QVideoFrame::WriteOnly));
        for (int y = 0; y < 2; ++y)
            frame.bits(0)[y * frame.bytesPerLine(0)] = 200, frame.bits(0)[y * frame.bytesPerLine(0) + 1] = 30;
        frame.unmap();
        const QImage image = FrameToImage(frame);
        // Row 1 is read, so a conversion that ignored the row stride would show up. Stretching
        // video range would also fail, turning 200 into about 214.
        QCOMPARE(qGray(image.pixel(0, 1)), 200);
        QCOMPARE(qGray(image.pixel(1, 1)), 30);
    }

    void unreadableFramesGiveNoPicture() {
        // A default-constructed frame is invalid and has no format or data, while the Jpeg frame
        // below has a size and a format that is not supported. Both must end in a null image.
        QVERIFY(FrameToImage(QVideoFrame()).isNull());
        QVERIFY(!FrameImageSupported(Format::Format_Jpeg));
        QVERIFY(FrameToImage(QVideoFrame(QVideoFrameFormat(QSize(2, 2), Format::Format_Jpeg))).isNull());
    }
};

QTEST_MAIN(TestFrameImage)
#include "tst_frameimage.moc"
