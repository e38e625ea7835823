// The main window while a run is under way: waiting for its video, counting a long run on a
// worker thread while the video plays on, and closed meanwhile.
#include <QtTest>

#include <set>

#include "MainWindowChecks.h"
#include "engine/Count.h"
#include "engine/Engine.h"

namespace {

// The main window as it is on the screen, not as it would paint now.
QImage OnScreen() { return Form1->windowHandle()->screen()->grabWindow(Form1->winId()).toImage(); }

QRect ClientRect(QWidget* control) {
    return QRect(control->mapTo(Form1, QPoint(0, 0)) * Form1->devicePixelRatio(),
                 control->size() * Form1->devicePixelRatio());
}

// The count as an old two-core lab PC runs it: one thread, with the kernel every processor
// has. A run with both fields at their largest then takes about a second.
struct SlowCount {
    SlowCount() {
        engine::SetChosenKernel(*engine::FindKernel("generic"));
        engine::SetCountThreads(1);
    }
    ~SlowCount() {
        engine::SetChosenKernel(chosen);
        engine::SetCountThreads(0);
    }
    const engine::Kernel& chosen = engine::ChosenKernel();
};

// Inside a run, after the video has started and before the results: a run is counting.
bool Counting() {
    return Application->InHandler() && Form1->MediaPlayer1->IsPlaying() && Form1->Memo1->Lines()->Count() == 0;
}

void SetLargestCounts() {
    Form1->Edit2->SetText("2147483647");
    Form1->Edit3->SetText("2147483647");
}

}  // namespace

class TestMainWindowDuringARun : public QObject {
    Q_OBJECT
private slots:
    // While a run waits for its video, the window shows what the run painted before the open:
    // the two zero bars and an empty memo, as at start, also when a run had shown results.
    void runWaitingForItsVideoShowsEmptyResults_data() {
        QTest::addColumn<QString>("before");  // trials of a run before, if any
        QTest::newRow("first run") << "";
        QTest::newRow("after a run with results") << "1000";
    }
    void runWaitingForItsVideoShowsEmptyResults() {
        QFETCH(QString, before);
        ProgramFixture program;
        program.Start();
        const QImage start = OnScreen();
        if (!before.isEmpty()) {
            Form1->Edit2->SetText(before);
            Click(Form1->Button1);
            QTRY_VERIFY(OnScreen().copy(ClientRect(Form1->Chart1)) != start.copy(ClientRect(Form1->Chart1)));
            Form1->Edit2->SetText("7");
        }
        QImage held;
        Form1->MediaPlayer1->HoldOpen = [&] { held = OnScreen(); };
        Click(Form1->Button1);
        QVERIFY(!held.isNull());
        for (QWidget* results : std::initializer_list<QWidget*>{Form1->Chart1, Form1->Memo1})
            QVERIFY2(held.copy(ClientRect(results)) == start.copy(ClientRect(results)),
                     qPrintable(results->objectName()));
        QCOMPARE(Form1->Memo1->Lines()->Count(), 2);  // and the run went on to its results
    }

    // A close of the main window while a run waits for its video ends the program, with exit
    // code 0, once the run is over, whether it showed results or failed.
    void closeWhileWaitingForTheVideoEndsTheProgramAfterTheRun_data() {
        QTest::addColumn<bool>("videoBroken");
        QTest::newRow("run shows results") << false;
        QTest::newRow("run fails") << true;
    }
    void closeWhileWaitingForTheVideoEndsTheProgramAfterTheRun() {
        QFETCH(bool, videoBroken);
        ProgramFixture program;
        program.Start();
        if (videoBroken) {
            QFile file(program.Path(Utf8("Руб.wmv")));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("no video");
        }
        bool shownAfterClose = false;
        Form1->MediaPlayer1->HoldOpen = [&] {
            Form1->close();
            shownAfterClose = Form1->isVisible();
        };
        QTimer::singleShot(0, Form1, [] { Click(Form1->Button1); });
        QCOMPARE(Application->Run(), 0);
        QVERIFY(shownAfterClose);
        QVERIFY(!Form1->isVisible());
        QCOMPARE(Form1->Memo1->Lines()->Count(), videoBroken ? 0 : 2);
        QCOMPARE(program.boxes.size(), size_t(videoBroken ? 1 : 0));
    }

    // A long count runs on a worker thread: the video goes on showing new frames while the
    // trials are counted, and the results come as a short run's do.
    void longRunPlaysTheVideoOn() {
        ProgramFixture program;
        program.Start();
        const SlowCount slow;
        SetLargestCounts();
        std::set<qint64> frames;  // the pictures shown while counting
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            if (Counting()) frames.insert(Form1->Panel1->VideoFrame().cacheKey());
        });
        watch.start(5);
        Click(Form1->Button1);
        watch.stop();
        QVERIFY(program.boxes.empty());
        const QStringList lines = Form1->Memo1->Lines()->Strings();
        QCOMPARE(lines.size(), 2);
        for (const QString& line : lines) QVERIFY2(line.endsWith("= 50%"), qPrintable(line));  // 2^31 tosses
        QCOMPARE(Form1->Series1->Label(1), QString("50%"));
        QVERIFY2(frames.size() >= 3, qPrintable(QString("%1 pictures while counting").arg(frames.size())));
    }

    // A close of the main window during a long count ends the program, with exit code 0, once
    // the run has shown its results.
    void closeDuringALongCountEndsTheProgramAfterTheRun() {
        ProgramFixture program;
        program.Start();
        const SlowCount slow;
        SetLargestCounts();
        bool closed = false, shownAfterClose = false;
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&] {
            // A run that let nothing in while counting still ends the program, and the test.
            if (!closed && !Application->InHandler() && Form1->Memo1->Lines()->Count() == 2) Form1->close();
            if (closed || !Counting()) return;
            closed = true;
            Form1->close();
            shownAfterClose = Form1->isVisible();
        });
        closer.start(5);
        QTimer::singleShot(0, Form1, [] { Click(Form1->Button1); });
        QCOMPARE(Application->Run(), 0);
        QVERIFY(closed);
        QVERIFY(shownAfterClose);
        QVERIFY(!Form1->isVisible());
        QCOMPARE(Form1->Memo1->Lines()->Count(), 2);
        QVERIFY(program.boxes.empty());
    }

    // A run below the threaded count's break-even counts on the GUI thread, which handles
    // nothing else meanwhile; a longer one runs on a worker thread and the GUI thread goes on.
    void onlyLongRunsLetTheWindowGoOn_data() {
        QTest::addColumn<int>("trials");
        QTest::addColumn<bool>("goesOn");
        QTest::newRow("default") << 10000 << false;
        QTest::newRow("just short") << engine::kThreadedBreakEven - 1 << false;
        QTest::newRow("long") << engine::kThreadedBreakEven << true;
    }
    void onlyLongRunsLetTheWindowGoOn() {
        QFETCH(int, trials);
        QFETCH(bool, goesOn);
        ProgramFixture program;
        program.Start();
        Click(Form1->Button1);  // from now on the video is open, and the next open does not wait
        Form1->Edit3->SetText(IntToStr(trials));
        // Whether the GUI thread handles events while the run counts. The probe is a
        // posted event of a kind of its own, posted anew each time it is handled: only an event
        // loop hands it out (a timer of 0 ms comes as a queued call, which a restart of the
        // video hands out), and the restart's own wait for the media layer does not count.
        struct Probe : QObject {
            bool whileCounting = false;
            bool again = true;
            bool event(QEvent* e) override {
                if (e->type() != QEvent::User) return QObject::event(e);
                if (Counting()) whileCounting = true;
                if (again) QCoreApplication::postEvent(this, new QEvent(QEvent::User));
                return true;
            }
        } probe;
        QCoreApplication::postEvent(&probe, new QEvent(QEvent::User));
        Click(Form1->Button1);
        probe.again = false;
        QCOMPARE(probe.whileCounting, goesOn);
        QCOMPARE(Form1->Memo1->Lines()->Count(), 2);
    }
};

QTEST_MAIN(TestMainWindowDuringARun)
#include "tst_mainwindow_during.moc"
