// The video decoder through its module, as the player loads and feeds it: every picture of the
// two videos, at the videos' own times, in their colours; a video cut short plays what it has;
// what is no video it knows is refused.
#include <QtTest>

#include "PlayerRuns.h"
#include "platform/media/DecoderLibrary.h"
#include "platform/media/MediaFile.h"

namespace {

struct Decoded {
    VideoDecoder::Opened opened = VideoDecoder::Opened::UnknownFormat;
    std::vector<DecodedFrame> frames;
    std::int64_t endMs = 0;
};

Decoded DecodeFile(const QString& path) {
    std::atomic<bool> stop{false};
    MediaFile::Opened why;
    const auto file = MediaFile::Open(path, stop, why);
    Decoded decoded;
    if (file == nullptr) return decoded;
    const auto decoder = DecoderLibrary::MakeDecoder();
    decoded.opened = decoder->Open(*file);
    if (decoded.opened != VideoDecoder::Opened::Video) return decoded;
    for (DecodedFrame frame; decoder->Decode(frame) == VideoDecoder::Decoded::Frame;) decoded.frames.push_back(frame);
    decoded.endMs = decoder->EndMs();
    return decoded;
}

QImage Picture(const DecodedFrame& frame) {
    return QImage(reinterpret_cast<const uchar*>(frame.pixels.data()), frame.width, frame.height, frame.width * 4,
                  QImage::Format_RGB32);
}

QString Committed(const char* name) { return QString::fromUtf8(PROBLAB_VIDEO_DIR "/") + Utf8(name); }

}  // namespace

class TestDecoder : public QObject {
    Q_OBJECT
private slots:
    void everyPictureAtItsTime_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("video");
        QTest::newRow("coin") << Committed("Руб.wmv") << "coin";
        QTest::newRow("die") << Committed("Куб.wmv") << "die";
    }
    void everyPictureAtItsTime() {
        QFETCH(QString, file);
        QFETCH(QString, video);
        const Decoded decoded = DecodeFile(file);
        QCOMPARE(decoded.opened, VideoDecoder::Opened::Video);
        // Three seconds at 25 pictures a second, from the stream's own times.
        QCOMPARE(int(decoded.frames.size()), 75);
        for (size_t i = 0; i < decoded.frames.size(); ++i) {
            const DecodedFrame& frame = decoded.frames[i];
            QCOMPARE(frame.ms, std::int64_t(40 * i));
            QCOMPARE(QSize(frame.width, frame.height), QSize(224, 168));
            QCOMPARE(frame.pixels.size(), size_t(224 * 168));
        }
        QCOMPARE(decoded.endMs, std::int64_t(3000));
        QCOMPARE(VideoIn(Picture(decoded.frames[37])), video);
    }

    // Cut in its data, a video plays the pictures it still has, at their times, and ends.
    void cutShortPlaysWhatItHas() {
        QTemporaryDir dir;
        const QString path = dir.filePath("cut.wmv");
        const QByteArray whole = ReadAll(Committed("Руб.wmv"));
        Write(path, whole.left(whole.size() / 2));
        const Decoded decoded = DecodeFile(path);
        QCOMPARE(decoded.opened, VideoDecoder::Opened::Video);
        QVERIFY2(decoded.frames.size() > 10 && decoded.frames.size() < 75,
                 qPrintable(QString::number(decoded.frames.size())));
        for (size_t i = 0; i < decoded.frames.size(); ++i) QCOMPARE(decoded.frames[i].ms, std::int64_t(40 * i));
        QCOMPARE(decoded.endMs, decoded.frames.back().ms + 40);
    }

    void noVideoItKnows_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("this is no video at all\n");
        QTest::newRow("the header alone, cut") << ReadAll(Committed("Куб.wmv")).left(200);
        QTest::newRow("another container") << QByteArray("RIFF\x24\0\0\0AVI LIST", 16) + QByteArray(4000, '\0');
    }
    void noVideoItKnows() {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath("bad.wmv");
        Write(path, content);
        QCOMPARE(DecodeFile(path).opened, VideoDecoder::Opened::UnknownFormat);
    }
};

QTEST_MAIN(TestDecoder)
#include "tst_decoder.moc"
