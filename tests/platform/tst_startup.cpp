// Start-up with and without a playable coin video, and how failures are put into words.
#include <QtTest>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "ProgramFixture.h"

// Checks how the program's title and failure texts are formed, what the main window does with a
// playable, sound-only or unusable coin video, and how a media player behaves on its own. Text
// rules are table-driven: a _data slot fills rows, and the slot of the same name runs once per row
// against static functions of TApplication. The other tests first build a ProgramFixture, whose
// boxes list shows which failures reached the user. Unusable videos must fail by an exception out
// of CreateForm, while failures inside a handler must end at RunHandler.
class TestStartup : public QObject {
    Q_OBJECT
private slots:
    // The rows pin down a chain of steps: drop the folders, cut at the first dot, lower-case
    // everything after the first character. So "/opt/PROBLAB.EXE" becomes "PROBLAB.EXE", then
    // "PROBLAB", then "Problab".
    void title_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        // The first character stays as the file name has it.
        // clang-format off
        QTest::newRow("installed") << "/usr/bin/problab" << "problab";
        QTest::newRow("windows program") << "C:/Program Files/problab/problab.exe" << "problab";
        QTest::newRow("upper case with extension") << "/opt/PROBLAB.EXE" << "Problab";
        QTest::newRow("cut at the first dot") << "/tmp/prob.lab.v2" << "prob";
        QTest::newRow("mixed case") << "ProbLab" << "Problab";
        QTest::newRow("cyrillic") << Utf8("/x/ОПЫТЫ") << Utf8("Опыты");
        // The first dot is also the first character, so nothing is left before it and the title is
        // empty.
        QTest::newRow("leading dot") << "/x/.problab" << "";
        // clang-format on
    }
    void title() {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(TApplication::TitleFromFileName(path), title);
    }

    // A full stop is added when the last character's code is above that of the full stop itself
    // (0x2E), whether or not it is a letter. "!" (0x21) and "," (0x2C) lie below and stay bare,
    // "/" (0x2F) is the first one above, and Cyrillic letters and "»" are far above.
    void handlerFailureText_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // clang-format off
        QTest::newRow("letter gets a full stop") << "abc" << "abc.";
        // There is no last character to compare, so no full stop may appear on its own.
        QTest::newRow("empty stays empty") << "" << "";
        QTest::newRow("full stop kept") << "done." << "done.";
        QTest::newRow("quote gets a full stop")
            << "'x' is not a valid integer value" << "'x' is not a valid integer value.";
        QTest::newRow("exclamation is below the full stop") << "stop!" << "stop!";
        QTest::newRow("comma is below the full stop") << "a," << "a,";
        QTest::newRow("slash is above it") << "a/" << "a/.";
        QTest::newRow("digit") << "code 7" << "code 7.";
        QTest::newRow("cyrillic") << Utf8("Нет файла") << Utf8("Нет файла.");
        QTest::newRow("closing guillemet") << Utf8("«Руб.wmv»") << Utf8("«Руб.wmv».");
        // clang-format on
    }
    // The message goes in as UTF-8, so the Cyrillic rows also check that it is decoded back
    // correctly.
    void handlerFailureText() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(TApplication::ExceptionBoxText(Exception(message.toStdString())), shown);
    }

    // EAbort ends a handler silently; other exceptions give a box, including a plain
    // std::runtime_error that is not of the program's own classes. None of them may leave
    // RunHandler, or the test itself would fail.
    void handlerFailuresAreReportedOrDropped() {
        ProgramFixture program;
        Application->RunHandler([] { throw EAbort("quiet"); });
        QVERIFY(program.boxes.empty());
        Application->RunHandler([] { throw EConvertError("'q' is not a valid integer value"); });
        Application->RunHandler([] { throw std::runtime_error("out of memory"); });
        // Must precede the indexing below: on a mismatch QCOMPARE leaves the function before
        // boxes[0] or boxes[1] is touched.
        QCOMPARE(program.boxes.size(), size_t(2));
        QCOMPARE(program.boxes[0].Title, Application->Title());
        QCOMPARE(program.boxes[0].Text, QString("'q' is not a valid integer value."));
        QVERIFY(program.boxes[0].StopIcon);
        QCOMPARE(program.boxes[1].Text, QString("out of memory."));
    }

    void startupFailureText() {
        const QString text = TApplication::StartupFailureText(EMCIDeviceError("Unknown error code"), "problab");
        // The address differs between builds and runs, so only its form is fixed: exactly eight
        // upper-case hex digits, as in 0040A1FF.
        QVERIFY2(QRegularExpression("^Exception EMCIDeviceError in module problab at [0-9A-F]{8}\\.\r\n"
                                    "Unknown error code\\.\r\n$")
                     .match(text)
                     .hasMatch(),
                 qPrintable(text));
        // A message that already ends in a full stop gets no second one.
        QVERIFY(TApplication::StartupFailureText(EMCIDeviceError("ends."), "problab").endsWith("\r\nends.\r\n"));
        // An empty message still takes its own line: the first line's ".\r\n" is followed directly
        // by a bare "\r\n".
        QVERIFY(TApplication::StartupFailureText(EMCIDeviceError(""), "problab").endsWith(".\r\n\r\n"));
    }

    // What the coin video at start-up can be, and what the player makes of it.
    void coinVideo_data() {
        QTest::addColumn<QString>("content");  // "missing", "text", "empty", "directory", "codec"
        // These texts have no closing full stop because the test reads the exception's own
        // message, before any box text is made of it.
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "missing" << Utf8("Не найден видеофайл «Руб.wmv»");
        QTest::newRow("not a video")
            << "text" << Utf8("Видеофайл «Руб.wmv» не удаётся открыть: неизвестный формат или нет декодера");
        QTest::newRow("empty file")
            << "empty" << Utf8("Видеофайл «Руб.wmv» не удаётся открыть: неизвестный формат или нет декодера");
        // Something of that name exists, so this must not be reported as missing.
        QTest::newRow("a folder of that name") << "directory" << Utf8("Нет доступа к видеофайлу «Руб.wmv»");
        QTest::newRow("a codec no decoder knows")
            << "codec" << Utf8("Видеофайл «Руб.wmv» не удаётся открыть: неизвестный формат или нет декодера");
    }
    void coinVideo() {
        QFETCH(QString, content);
        QFETCH(QString, message);
        ProgramFixture program(ProgramFixture::WithoutVideos);
        const QString path = program.Path(Utf8("Руб.wmv"));
        // "missing" has no branch: the fixture starts without videos, so the path simply stays
        // empty. Each QFile here is local to its block, which closes it and writes out its data
        // before CreateForm opens the path.
        if (content == "text" || content == "empty") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (content == "text") file.write("this is no video at all\n");
        } else if (content == "directory") {
            QVERIFY(QDir().mkdir(path));
        } else if (content == "codec") {
            // The coin video, its stream said to be of a codec that no decoder has: the first
            // WMV2 of the file is its picture format's, which the decoder is chosen by.
            QFile committed(QString::fromUtf8(PROBLAB_VIDEO_DIR "/") + Utf8("Руб.wmv"));
            QVERIFY(committed.open(QIODevice::ReadOnly));
            QByteArray video = committed.readAll();
            const qsizetype codec = video.indexOf("WMV2");
            // indexOf gives -1 when the mark is absent; without this check the file might go in
            // unaltered and the row would test nothing.
            QVERIFY(codec > 0);
            // Four bytes replace four, so every size and offset in the container still holds and
            // only the codec is unknown.
            video.replace(codec, 4, "ZZZ9");
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(video);
        }
        try {
            Application->CreateForm(Form1);
            QFAIL("the main window was created");
        } catch (const EMCIDeviceError& e) {
            // The message alone cannot tell the three unopenable rows apart; they share one text
            // on purpose of the table.
            QCOMPARE(QString::fromStdString(e.Message()), message);
            QCOMPARE(QString(e.ClassName()), QString("EMCIDeviceError"));
            // An offset into the program, not the raw address: 64-bit systems load programs
            // far above 256 MiB, and no program of ours is that large.
            QVERIFY2(e.ExceptOffset() != 0 && e.ExceptOffset() < 0x10000000u,
                     qPrintable(QString::number(qulonglong(e.ExceptOffset()), 16)));
        }
        // A failed creation must leave no half-made window behind in either global pointer.
        QVERIFY(Form1 == nullptr);
        QVERIFY(Application->MainForm() == nullptr);
        QVERIFY(program.boxes.empty());  // nothing in the program caught it
        QVERIFY(QApplication::topLevelWidgets().isEmpty() ||
                std::none_of(QApplication::topLevelWidgets().cbegin(), QApplication::topLevelWidgets().cend(),
                             [](QWidget* w) { return w->isVisible(); }));
    }

    // A file without pictures is not a failure: the player opens it, reports no video, and the
    // window comes up with its usual caption.
    void soundOnlyVideoStartsWithoutDisplay() {
        const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
        if (ffmpeg.isEmpty()) QSKIP("ffmpeg makes the sound-only file");
        ProgramFixture program(ProgramFixture::WithoutVideos);
        QProcess make;
        make.start(ffmpeg, {"-loglevel", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "wmav2",
                            "-f", "asf", program.Path(Utf8("Руб.wmv"))});
        // False when ffmpeg does not start or overruns 30 seconds; a run that ended in an error
        // shows in the exit code instead.
        QVERIFY(make.waitForFinished(30000));
        QCOMPARE(make.exitCode(), 0);
        program.Start();
        QVERIFY(program.boxes.empty());
        QVERIFY(Form1->MediaPlayer1->IsOpen());
        QVERIFY(!Form1->MediaPlayer1->HasVideo());
        QCOMPARE(Form1->Label5->Caption(), Utf8("Опыт с монетой\nвыбрасываем орел"));
    }

    void playWithNothingOpenFails() {
        ProgramFixture program;
        // A player of its own, with no main window created, so nothing has opened a file for it.
        TMediaPlayer player;
        try {
            player.Play();
            QFAIL("played");
        } catch (const EMCIDeviceError& e) {
            QCOMPARE(QString::fromStdString(e.Message()), QString("No MCI device open"));
        }
        player.SetFileName(Utf8("Руб.wmv"));
        player.Open();
        QVERIFY(player.IsOpen());
        player.Play();
        QVERIFY(player.IsPlaying());
        // Closing is allowed in the middle of playing.
        player.Close();
        QVERIFY(!player.IsOpen());
    }

    // A wait or notify setting applies to the next command only.
    void pendingSettingsApplyOnce() {
        ProgramFixture program;
        TMediaPlayer player;
        int notified = 0;
        player.OnNotify = [&](TObject*) { ++notified; };
        player.SetFileName(Utf8("Руб.wmv"));
        player.SetNotify(true);
        player.Open();  // asked for: notifies once it is open
        // Compared without running the event loop, so the notification must come before Open
        // returns.
        QCOMPARE(notified, 1);
        player.Open();  // not asked for again
        QCOMPARE(notified, 1);
        player.SetWait(false);
        player.SetFileName(Utf8("Куб.wmv"));
        player.Open();  // the close inside takes the setting; the open itself waits
        QVERIFY(player.IsOpen());
        QVERIFY(player.HasVideo());
        player.SetNotify(false);
        player.Play();  // without notification at the end
        QTRY_VERIFY_WITH_TIMEOUT(!player.IsPlaying(), 10000);
        // Still 1: the end of a play that was told not to notify has passed without a call.
        QCOMPARE(notified, 1);
        player.Play();  // by default play notifies when it ends
        QTRY_COMPARE_WITH_TIMEOUT(notified, 2, 10000);
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
