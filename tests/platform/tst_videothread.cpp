// The video plays on by itself while the GUI thread is busy (a long count, a handler that
// blocks): the media layer keeps reading the file and decoding it, and its frames keep
// arriving, to be shown once the GUI thread is free again.
#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

#include "ProgramFixture.h"

class TestVideoThread : public QObject {
    Q_OBJECT
private slots:
    void framesArriveWhileTheWindowsThreadIsBlocked() {
        ProgramFixture program;
        program.Start();
        TMediaPlayer* player = Form1->MediaPlayer1;
        QTest::mouseClick(Form1->Button1, Qt::LeftButton);
        QVERIFY(program.boxes.empty());
        QTRY_VERIFY_WITH_TIMEOUT(player->FramesArrived() > 0, 20000);
        // Early in the three-second video, so that it has frames to come for a good while.
        QVERIFY2(player->Position() < 1500, qPrintable(QString("already at %1 ms").arg(player->Position())));

        // No event of this thread is handled from here on, as in a run that counts. The
        // thread stays blocked for a second, and on until frames came or the video would be
        // long over.
        constexpr quint64 kFrames = 5;  // of the 25 a second the video has
        const quint64 before = player->FramesArrived();
        QElapsedTimer blocked;
        blocked.start();
        while (blocked.elapsed() < 1000 || (player->FramesArrived() - before < kFrames && blocked.elapsed() < 10000))
            QThread::msleep(10);
        const quint64 arrived = player->FramesArrived() - before;
        QVERIFY2(
            arrived >= kFrames,
            qPrintable(
                QString("%1 frames arrived in %2 ms with the GUI thread blocked").arg(arrived).arg(blocked.elapsed())));

        // Free again, the window shows the video as before.
        const QImage shown = Form1->Panel1->VideoFrame();
        QTRY_VERIFY_WITH_TIMEOUT(Form1->Panel1->VideoFrame() != shown, 20000);
    }
};

QTEST_MAIN(TestVideoThread)
#include "tst_videothread.moc"
