// Damaged videos through the real decode path: cut, overwritten, bit-flipped and random-headed
// copies of both videos (DamagedVideos.h). Each is decoded to its end through the decoder's
// module, which must neither crash nor hang nor hand on pictures of no sense; and a share of
// them is played by the main window as a student's runs play them, each run ending in its
// results with the video playing what it can, or in the box, with the GUI thread never held up
// for long; and sound videos of extreme sizes and rates. Built with AddressSanitizer and UBSan
// (the dev preset) it finds what they find. It prints its figures: cases, pictures, the longest
// decode and the longest wait of the GUI thread.
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "DamagedVideos.h"
#include "PlayerRuns.h"
#include "platform/media/DecoderLibrary.h"
#include "platform/media/MediaFile.h"

namespace {

constexpr int kCasesPerKind = 24;
// One case in this many is also played by the main window.
constexpr int kPlayedEvery = 4;
// A decode that has not ended by then has hung: the watchdog ends the test, naming the case.
constexpr auto kHang = std::chrono::seconds(60);

const QString kUnopenable = Utf8("Видеофайл «Руб.wmv» не удаётся открыть: неизвестный формат или нет декодера.");
const QString kNoAccess = Utf8("Нет доступа к видеофайлу «Руб.wmv».");

std::vector<DamagedVideo> Corpus() {
    std::vector<DamagedVideo> cases;
    for (const char* name : {"Руб.wmv", "Куб.wmv"}) {
        auto more = DamagedVideos(CommittedVideo(name), Utf8(name), kCasesPerKind);
        cases.insert(cases.end(), more.begin(), more.end());
    }
    return cases;
}

// Ends the process, naming the case, when one case takes longer than kHang.
class Watchdog {
public:
    Watchdog()
        : thread_([this] {
              std::unique_lock lock(mutex_);
              while (!done_) {
                  const auto since = started_;
                  if (wake_.wait_for(lock, kHang, [&] { return done_ || started_ != since; })) continue;
                  std::fprintf(stderr, "FAIL: hung for %lld s in: %s\n", static_cast<long long>(kHang.count()),
                               qPrintable(current_));
                  std::fflush(stderr);
                  std::abort();
              }
          }) {}
    ~Watchdog() {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void Start(const QString& name) {
        {
            const std::lock_guard lock(mutex_);
            current_ = name;
            ++started_;
        }
        wake_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    QString current_;
    std::uint64_t started_ = 0;
    bool done_ = false;
    std::thread thread_;
};

// The longest time the GUI thread went without handling its events, from a timer that fires
// every millisecond whenever it does, nested event loops included.
class GuiWaits : public QObject {
public:
    GuiWaits() {
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] {
            longest_ = std::max(longest_, since_.nsecsElapsed() / 1e6);
            since_.restart();
        });
    }
    void Start() {
        since_.start();
        timer_.start(1);
    }
    // Only what the timer saw between Start and Stop counts.
    void Stop() { timer_.stop(); }
    double Longest() const { return longest_; }

private:
    QTimer timer_;
    QElapsedTimer since_;
    double longest_ = 0;
};

}  // namespace

class TestVideoFuzz : public QObject {
    Q_OBJECT
private slots:
    void decodedToTheEnd() {
        const std::vector<DamagedVideo> cases = Corpus();
        QTemporaryDir dir;
        const QString path = dir.filePath("damaged.wmv");
        Watchdog watchdog;
        int videos = 0, refused = 0;
        std::uint64_t pictures = 0;
        double longest = 0;
        for (const DamagedVideo& damaged : cases) {
            watchdog.Start(damaged.name);
            Write(path, damaged.bytes);
            QElapsedTimer clock;
            clock.start();
            std::atomic<bool> stop{false};
            MediaFile::Opened why;
            const auto file = MediaFile::Open(path, stop, why);
            QVERIFY2(file != nullptr, qPrintable(damaged.name));
            const auto decoder = DecoderLibrary::MakeDecoder();
            if (decoder->Open(*file) != VideoDecoder::Opened::Video) {
                ++refused;
                continue;
            }
            ++videos;
            std::int64_t last = 0;
            bool first = true;
            for (DecodedFrame frame; decoder->Decode(frame) == VideoDecoder::Decoded::Frame; first = false) {
                ++pictures;
                const QString at = damaged.name + QString(", picture at %1 ms").arg(frame.ms);
                QVERIFY2(frame.width > 0 && frame.height > 0 && frame.width <= 4096 && frame.height <= 4096,
                         qPrintable(at + QString(": %1x%2").arg(frame.width).arg(frame.height)));
                QVERIFY2(frame.pixels.size() == size_t(frame.width) * size_t(frame.height), qPrintable(at));
                QVERIFY2(first ? frame.ms == 0 : frame.ms >= last && frame.ms - last <= 1000,
                         qPrintable(at + QString(" after %1 ms").arg(last)));
                last = frame.ms;
            }
            QVERIFY2(decoder->EndMs() >= last, qPrintable(damaged.name));
            longest = std::max(longest, clock.nsecsElapsed() / 1e6);
        }
        qInfo("%zu damaged videos decoded: %d opened as video, %d refused, %llu pictures, longest %.1f ms",
              cases.size(), videos, refused, static_cast<unsigned long long>(pictures), longest);
    }

    void playedByTheMainWindow() {
        const std::vector<DamagedVideo> cases = Corpus();
        ProgramFixture program;
        program.Start();
        const QString coin = program.Path(Utf8("Руб.wmv"));
        Watchdog watchdog;
        GuiWaits waits;
        int boxes = 0, played = 0;
        for (size_t i = 0; i < cases.size(); i += kPlayedEvery) {
            const DamagedVideo& damaged = cases[i];
            watchdog.Start(damaged.name);
            Write(coin, damaged.bytes);
            waits.Start();
            const RunResult run = ClickRun(program);
            if (!run.box.isEmpty()) {
                ++boxes;
                QVERIFY2(run.box == kUnopenable || run.box == kNoAccess,
                         qPrintable(damaged.name + ": box «" + run.box + "»"));
                QCOMPARE(run.lines, 0);
                QVERIFY2(Form1->Panel1->VideoFrame().isNull(), qPrintable(damaged.name + ": a picture left behind"));
            } else {
                ++played;
                QVERIFY2(run.lines == 2, qPrintable(damaged.name + QString(": %1 result lines").arg(run.lines)));
                // What it can of the video, for a while: the next run opens the next file on top.
                QTest::qWait(300);
            }
            waits.Stop();
        }
        // And a run of the undamaged video after all of them.
        Write(coin, CommittedVideo("Руб.wmv"));
        const RunResult run = ClickRun(program);
        QVERIFY2(run.box.isEmpty() && run.lines == 2 && run.playing, qPrintable(run.box));
        QCOMPARE(NextVideo(run), QString("coin"));
        qInfo("%d damaged videos run: %d gave the box, %d played; the GUI thread's longest wait %.1f ms",
              boxes + played, boxes, played, waits.Longest());
    }

    // Videos that are sound but far from what the program comes with, made by ffmpeg: pictures
    // of 4K, which are shown scaled down to a screen's size; wider than any the decoder takes,
    // which is refused; a thousand pictures a second, and one. Each is run and watched for two
    // seconds, the GUI thread's waits measured all along.
    void extremeVideosKeepTheGuiFree_data() {
        QTest::addColumn<QString>("size");
        QTest::addColumn<int>("rate");
        QTest::addColumn<bool>("refused");
        QTest::newRow("4K pictures") << "4096x2160" << 10 << false;
        QTest::newRow("wider than any") << "8192x64" << 10 << true;
        QTest::newRow("a thousand a second") << "224x168" << 1000 << false;
        QTest::newRow("one a second") << "224x168" << 1 << false;
    }
    void extremeVideosKeepTheGuiFree() {
        QFETCH(QString, size);
        QFETCH(int, rate);
        QFETCH(bool, refused);
        const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
        if (ffmpeg.isEmpty()) QSKIP("ffmpeg makes the videos");
        ProgramFixture program;
        QProcess make;
        make.start(ffmpeg, {"-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                            QString("testsrc2=size=%1:rate=%2:duration=2").arg(size).arg(rate), "-c:v", "wmv2", "-f",
                            "asf", program.Path(Utf8("Куб.wmv"))});
        QVERIFY2(make.waitForFinished(120000), qPrintable(make.readAllStandardError()));
        QCOMPARE(make.exitCode(), 0);
        // The die's file, opened by the run: the coin's opens as the program starts.
        program.Start();
        Form1->N3Click(Form1);
        GuiWaits waits;
        waits.Start();
        const RunResult run = ClickRun(program);
        if (refused) {
            QCOMPARE(run.box, Utf8("Видеофайл «Куб.wmv» не удаётся открыть: неизвестный формат или нет декодера."));
        } else {
            QVERIFY2(run.box.isEmpty() && run.lines == 2, qPrintable(run.box));
            [&] { QTRY_VERIFY_WITH_TIMEOUT(!Form1->Panel1->VideoFrame().isNull(), 20000); }();
            const QImage& shown = Form1->Panel1->VideoFrame();
            QVERIFY2(qint64(shown.width()) * shown.height() <= 1920 * 1080 * 11 / 10,
                     qPrintable(QString("a picture of %1x%2").arg(shown.width()).arg(shown.height())));
        }
        QTest::qWait(2000);
        waits.Stop();
        qInfo("%s at %d a second: the GUI thread's longest wait %.1f ms", qPrintable(size), rate, waits.Longest());
        QVERIFY2(waits.Longest() < 1000, qPrintable(QString("the GUI thread waited %1 ms").arg(waits.Longest())));
    }
};

QTEST_MAIN(TestVideoFuzz)
#include "tst_videofuzz.moc"
