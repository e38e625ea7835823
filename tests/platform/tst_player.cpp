// What a run's open makes of the video file: the same file, unchanged, plays again from its
// beginning; a file that changed between two runs gives what a first open of it gives.
#include <QtTest>

#include "PlayerRuns.h"

namespace {

void Click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }

// What a run ended with: the box it showed, if any, and which video the panel shows.
struct Outcome {
    QString box;
    QString video;  // "coin", "die" or "none"
    bool operator==(const Outcome&) const = default;
};

Outcome Run(ProgramFixture& program) {
    program.boxes.clear();
    Click(Form1->Button1);
    Outcome outcome{program.boxes.empty() ? QString() : program.boxes.front().Text, "none"};
    if (outcome.box.isEmpty()) {
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!Form1->Panel1->VideoFrame().isNull(), 20000); }();
        outcome.video = VideoIn(Form1->Panel1->VideoFrame());
    } else if (!Form1->Panel1->VideoFrame().isNull()) {
        outcome.video = "a picture left behind";
    }
    return outcome;
}

// Makes the file hold "missing", "garbage", or a copy of one of the two videos.
void Fill(const QString& path, const QString& content) {
    QFile::remove(path);
    if (content == "garbage") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(60000, 'x'));
    } else if (content != "missing") {
        const char* name = content == "coin" ? "Руб.wmv" : "Куб.wmv";
        QVERIFY(QFile::copy(QString::fromUtf8(PROBLAB_VIDEO_DIR "/") + Utf8(name), path));
        // Another modification time than the file it replaces, even within one clock tick.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
}

}  // namespace

Q_DECLARE_METATYPE(Outcome)

class TestPlayer : public QObject {
    Q_OBJECT
private slots:
    void reopenOfTheSameFileRestartsIt() {
        ProgramFixture program;
        program.Start();
        TMediaPlayer* player = Form1->MediaPlayer1;
        Click(Form1->Button1);
        QTRY_VERIFY_WITH_TIMEOUT(player->Position() >= 1000, 20000);
        player->Open();
        QVERIFY(player->IsOpen());
        QVERIFY(player->HasVideo());
        QVERIFY(!player->IsPlaying());
        QCOMPARE(player->Position(), 0);
        player->Play();
        QVERIFY(player->IsPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(player->Position() > 0, 20000);
        QCOMPARE(VideoIn(Form1->Panel1->VideoFrame()), QString("coin"));
        // It plays to its end as the first time: the whole video, from its beginning.
        QTRY_VERIFY_WITH_TIMEOUT(!player->IsPlaying(), 20000);
        QVERIFY(player->Position() >= 2900);
    }

    void changedBetweenTwoRunsAsAtAFirstOpen_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<Outcome>("expected");
        QTest::newRow("removed") << "missing" << Outcome{Utf8("Не найден видеофайл «%1»."), "none"};
        QTest::newRow("replaced by garbage")
            << "garbage"
            << Outcome{Utf8("Видеофайл «%1» не удаётся открыть: неизвестный формат или нет декодера."), "none"};
        QTest::newRow("replaced by the other video") << "die" << Outcome{QString(), "die"};
        QTest::newRow("rewritten with the same video") << "coin" << Outcome{QString(), "coin"};
    }
    void changedBetweenTwoRunsAsAtAFirstOpen() {
        QFETCH(QString, content);
        QFETCH(Outcome, expected);
        const auto named = [](Outcome o, const char* file) {
            if (!o.box.isEmpty()) o.box = o.box.arg(Utf8(file));
            return o;
        };
        // A first open: the die experiment's file, never opened before, holds the content.
        {
            ProgramFixture program;
            program.Start();
            Fill(program.Path(Utf8("Куб.wmv")), content);
            Form1->N3Click(Form1);
            QCOMPARE(Run(program), named(expected, "Куб.wmv"));
        }
        // The coin's file, open since the last run, changes before the next one.
        ProgramFixture program;
        program.Start();
        QCOMPARE(Run(program), (Outcome{QString(), "coin"}));
        Fill(program.Path(Utf8("Руб.wmv")), content);
        QCOMPARE(Run(program), named(expected, "Руб.wmv"));
        // And back: the coin again is a complete run.
        Fill(program.Path(Utf8("Руб.wmv")), "coin");
        QCOMPARE(Run(program), (Outcome{QString(), "coin"}));
        QCOMPARE(Form1->Memo1->Lines()->Count(), 2);
    }
};

QTEST_MAIN(TestPlayer)
#include "tst_player.moc"
