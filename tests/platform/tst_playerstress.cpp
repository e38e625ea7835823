// A long lab session, run fast: many runs, one right after another or at any moment of the
// video before, of the same video, of the two in turn, of a broken file, of a file replaced by
// another just like it. Every run answers with its results or the right box at once, and its
// video plays from the beginning. (How long the runs take is measured in bench/player_soak.)
#include <QtTest>
#include <random>

#include "PlayerRuns.h"

namespace {

const QString kUnopenable = Utf8("Видеофайл «Руб.wmv» не удаётся открыть: неизвестный формат или нет декодера.");

// The random gaps are drawn from a fixed seed: a failure comes back with the same gaps.
constexpr unsigned kSeed = 20240517;

// Where a failure came: the phase, the run in it, and the gap after the run.
QString At(const char* phase, int run, int gap) {
    return QString("%1, run %2, gap %3 ms: ").arg(phase).arg(run).arg(gap);
}

// A run of a video that must play: results, no box, the video playing.
void VerifyPlays(const RunResult& run, const QString& at) {
    QVERIFY2(run.box.isEmpty(), qPrintable(at + "box «" + run.box + "»"));
    QVERIFY2(run.lines == 2, qPrintable(at + QString("%1 result lines").arg(run.lines)));
    QVERIFY2(run.playing, qPrintable(at + "the video does not play"));
}

// After a gap: the video still plays, or it has played to its end.
void VerifyPlayedOn(const QString& at) {
    QVERIFY2(PlaysOrEndedWhole(),
             qPrintable(at + QString("the video stopped at %1 ms").arg(Form1->MediaPlayer1->Position())));
}

// One more run, watched to its end: the right video, the whole of it. A video that did not
// start from its beginning ends sooner than its length after the click.
void VerifyWholeVideo(ProgramFixture& program, const QString& video) {
    QElapsedTimer clock;
    clock.start();
    const RunResult run = ClickRun(program);
    VerifyPlays(run, "the run watched to its end: ");
    QCOMPARE(NextVideo(run), video);
    QTRY_VERIFY_WITH_TIMEOUT(!Form1->MediaPlayer1->IsPlaying(), 20000);
    QVERIFY2(clock.elapsed() >= kVideoEndMs - 100,
             qPrintable(QString("ended %1 ms after the click").arg(clock.elapsed())));
    QVERIFY(Form1->MediaPlayer1->Position() >= kVideoEndMs);
}

void Report(const char* what, const std::vector<double>& ms) {
    qInfo("%s: %zu runs, click to results median %.1f ms, longest %.1f ms", what, ms.size(), Median(ms),
          ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()));
}

}  // namespace

class TestPlayerStress : public QObject {
    Q_OBJECT
private slots:
    // One video, run again and again: first right after the last results, then 50 and 100 ms
    // after them, then at any moment of the last run's video or after it.
    void restartsOfOneVideo() {
        ProgramFixture program;
        program.Start();
        std::mt19937 random(kSeed);
        std::uniform_int_distribution<int> anyMoment(0, 1000);
        struct Phase {
            const char* name;
            int runs;
            int gap;  // -1: drawn for each run
        };
        for (const Phase& phase : {Phase{"0 ms apart", 60, 0}, Phase{"50 ms apart", 60, 50},
                                   Phase{"100 ms apart", 60, 100}, Phase{"0-1 s apart", 30, -1}}) {
            std::vector<double> ms;
            for (int i = 0; i < phase.runs; ++i) {
                const int gap = phase.gap >= 0 ? phase.gap : anyMoment(random);
                const RunResult run = ClickRun(program);
                ms.push_back(run.ms);
                VerifyPlays(run, At(phase.name, i, gap));
                QTest::qWait(gap);
                VerifyPlayedOn(At(phase.name, i, gap));
            }
            Report(phase.name, ms);
        }
        VerifyWholeVideo(program, "coin");
    }

    // Each run opens the other video afresh, while the last one's device is torn down.
    void videosInTurn() {
        ProgramFixture program;
        program.Start();
        std::mt19937 random(kSeed);
        std::uniform_int_distribution<int> gaps(0, 300);
        std::vector<double> ms;
        for (int i = 0; i < 40; ++i) {
            const bool die = i % 2 == 0;
            Form1->MediaPlayer1->SetFileName(Utf8(die ? "Куб.wmv" : "Руб.wmv"));
            const int wait = gaps(random);
            const RunResult run = ClickRun(program);
            ms.push_back(run.ms);
            VerifyPlays(run, At("videos in turn", i, wait));
            QCOMPARE(NextVideo(run), QString(die ? "die" : "coin"));
            QTest::qWait(wait);
            VerifyPlayedOn(At("videos in turn", i, wait));
        }
        Report("videos in turn", ms);
    }

    // A file the media layer rejects at once: every run says so, none waits for the open's
    // deadline (which would say "Unknown error code"), and none leaves a picture behind.
    void brokenFileOpenedAgainAndAgain() {
        ProgramFixture program;
        program.Start();
        const QString coin = program.Path(Utf8("Руб.wmv"));
        Write(coin, CorruptCoin());
        std::vector<double> ms;
        for (int i = 0; i < 40; ++i) {
            const RunResult run = ClickRun(program);
            ms.push_back(run.ms);
            QVERIFY2(run.box == kUnopenable, qPrintable(At("broken file", i, 0) + "box «" + run.box + "»"));
            QCOMPARE(run.lines, 0);
            QVERIFY(!run.playing);
            QVERIFY(Form1->Panel1->VideoFrame().isNull());
        }
        Report("broken file", ms);
        Write(coin, CommittedVideo("Руб.wmv"));
        const RunResult run = ClickRun(program);
        VerifyPlays(run, "the file mended: ");
        QCOMPARE(NextVideo(run), QString("coin"));
    }

    // Another video of the same size and modification time in the place of the one played
    // last (mv after touch -r, cp -p, rsync -t) is that other video at the next run.
    void fileReplacedByOneOfTheSameSizeAndTime_data() {
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("moved over the old one") << false;
        QTest::newRow("written over it in place") << true;
    }
    void fileReplacedByOneOfTheSameSizeAndTime() {
        QFETCH(bool, inPlace);
        ProgramFixture program;
        const auto [coin, die] = CoinAndDieOfOneSize();
        QCOMPARE(coin.size(), die.size());
        const QString path = program.Path(Utf8("Руб.wmv")), other = program.Path("other.wmv");
        const QDateTime time = QDateTime::currentDateTime().addSecs(-3600);
        Write(path, die);
        SetModified(path, time);
        program.Start();
        QCOMPARE(NextVideo(ClickRun(program)), QString("die"));
        for (const auto& [content, video] : {std::pair{coin, "coin"}, std::pair{die, "die"}}) {
            if (inPlace) {
                Write(path, content);
                SetModified(path, time);
            } else {
                Write(other, content);
                SetModified(other, time);
                MoveOver(other, path);
            }
            QCOMPARE(QFileInfo(path).size(), qint64(die.size()));
            QCOMPARE(QFileInfo(path).lastModified(), time);
            const RunResult run = ClickRun(program);
            VerifyPlays(run, QString("the %1: ").arg(video));
            QCOMPARE(NextVideo(run), QString(video));
        }
    }
};

QTEST_MAIN(TestPlayerStress)
#include "tst_playerstress.moc"
