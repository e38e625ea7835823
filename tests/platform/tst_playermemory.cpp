// The player's memory: over a long session of fresh opens, the coin and the die in turn, each
// open a new stream (a media layer that kept some 35 KB of every stream it had read grew the
// process by some 10 MB in 300 opens); and with a video file of any size, which is read as it
// plays, not into memory.
#include <QtTest>

#include "ProgramFixture.h"
#include "ResidentMemory.h"

namespace {

// Opens before the memory is first read: the media layer's threads, caches and pools are all
// made by then. Then the opens that are measured, and the growth they may cost: well under
// the 35 KB an open kept, and above what the allocator's arenas wander by.
constexpr int kWarmUpOpens = 60;
constexpr int kMeasuredOpens = 300;
constexpr double kGrowthBoundMb = 3;
// What a video of 1 GB may cost over a small one.
constexpr double kLargeFileBoundMb = 20;

// One fresh open of the video of `turn`, waited for as a run waits, and the device it
// replaces deleted as at the end of a run's command.
void OpenInTurn(int turn) {
    TMediaPlayer* player = Form1->MediaPlayer1;
    player->SetFileName(QString::fromUtf8(turn % 2 == 0 ? "Руб.wmv" : "Куб.wmv"));
    player->Open();
    QVERIFY2(player->IsOpen() && player->HasVideo(), qPrintable(QString("open %1 has no video").arg(turn)));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Plays the video in `path` as a run does, for a second, and gives the memory then.
double PlayedMb(const QString& path) {
    TMediaPlayer* player = Form1->MediaPlayer1;
    player->SetFileName(path);
    player->Open();
    player->Play();
    QTest::qWait(1000);
    [&] { QVERIFY2(player->FramesArrived() > 5, qPrintable(path + ": no pictures")); }();
    return ResidentMb();
}

}  // namespace

class TestPlayerMemory : public QObject {
    Q_OBJECT
private slots:
    void freshOpensKeepNothing() {
#if defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer keeps what is freed in quarantine, so the resident size grows by
        // every stream; its LeakSanitizer reports at exit whatever of a stream nothing frees.
        QSKIP("the resident size says nothing under AddressSanitizer, whose leak check runs at exit");
#endif
        ProgramFixture program;
        program.Start();
        int turn = 0;
        for (; turn < kWarmUpOpens; ++turn) {
            OpenInTurn(turn);
            if (QTest::currentTestFailed()) return;
        }
        const double before = ResidentMb();
        QVERIFY(before > 0);
        for (; turn < kWarmUpOpens + kMeasuredOpens; ++turn) {
            OpenInTurn(turn);
            if (QTest::currentTestFailed()) return;
        }
        const double after = ResidentMb();
        qInfo("resident memory: %.1f MB after %d opens, %.1f MB after %d more (%+.1f MB)", before, kWarmUpOpens, after,
              kMeasuredOpens, after - before);
        QVERIFY2(after - before < kGrowthBoundMb,
                 qPrintable(QString("%1 opens grew the process by %2 MB").arg(kMeasuredOpens).arg(after - before)));
    }

    // The coin video in a file of 1 GB: its header and data as they are, then a hole that the
    // file system keeps no bytes for, so the test costs no disk. Read into memory, it would cost
    // the whole gigabyte.
    void aLargeFileCostsNoMore() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the resident size says nothing under AddressSanitizer, whose leak check runs at exit");
#endif
        ProgramFixture program;
        program.Start();
        const QString large = program.Path("large.wmv");
        QVERIFY(QFile::copy(program.Path(QString::fromUtf8("Руб.wmv")), large));
        {
            QFile file(large);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.resize(qint64(1) << 30));
        }
        const double small = PlayedMb(QString::fromUtf8("Руб.wmv"));
        const double big = PlayedMb(large);
        qInfo("resident memory playing the coin video: %.1f MB, playing it in a file of 1 GB: %.1f MB (%+.1f MB)",
              small, big, big - small);
        QVERIFY2(big - small < kLargeFileBoundMb, qPrintable(QString("%1 MB more").arg(big - small)));
    }
};

QTEST_MAIN(TestPlayerMemory)
#include "tst_playermemory.moc"
