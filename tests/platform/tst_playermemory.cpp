// The player's memory over a long session of fresh opens: the coin and the die in turn, each
// open a new stream. Qt's FFmpeg backend, handed a device (QMediaPlayer::setSourceDevice),
// kept some 35 KB of every stream it had read, its I/O context and probe buffer, for as long
// as the program ran: 300 opens grew the process by some 10 MB.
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

// One fresh open of the video of `turn`, waited for as a run waits, and the device it
// replaces deleted as at the end of a run's command.
void OpenInTurn(int turn) {
    TMediaPlayer* player = Form1->MediaPlayer1;
    player->SetFileName(QString::fromUtf8(turn % 2 == 0 ? "Руб.wmv" : "Куб.wmv"));
    player->Open();
    QVERIFY2(player->IsOpen() && player->HasVideo(), qPrintable(QString("open %1 has no video").arg(turn)));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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
};

QTEST_MAIN(TestPlayerMemory)
#include "tst_playermemory.moc"
