// What a run of the main window leaves in it: the results in the memo and the bars, or the
// box of a failed run, and the video playing on.
#include <QtTest>

#include <QRegularExpression>

#include "MainWindowChecks.h"

// Clicks Button1 in a freshly started program and checks what stands in Memo1, Series1, the
// recorded boxes and the media player afterwards. The tests start their own ProgramFixture and use
// the global Form1 after Start(). Results are compared straight after the click, because a run
// writes them before the click returns; pictures and playback positions arrive later and are
// polled. Tests of a failed or repeated run first complete a good one, so that there are old
// results to replace.
class TestMainWindowRun : public QObject {
    Q_OBJECT
private slots:
    void defaultRun() {
        ProgramFixture program;
        program.Start();
        Click(Form1->Button1);
        QVERIFY(program.boxes.empty());
        const QStringList lines = Form1->Memo1->Lines()->Strings();
        // A failed QCOMPARE leaves the test, so lines[0] and lines[1] exist below. The memo's
        // final newline does not count as a third line.
        QCOMPARE(lines.size(), 2);
        QVERIFY(Form1->Memo1->Text().endsWith('\n'));
        // Seven tosses allow eight results, k/7 in whole percent: 1/7 is 14.3 and gives 14, 2/7 is
        // 28.6 and gives 29.
        static const QRegularExpression line1("^" + QRegularExpression::escape(kLine1) + "(0|14|29|43|57|71|86|100)%$");
        static const QRegularExpression line2("^" + QRegularExpression::escape(kLine2) + "(\\d+)%$");
        QVERIFY2(line1.match(lines[0]).hasMatch(), qPrintable(lines[0]));
        const auto second = line2.match(lines[1]);
        QVERIFY2(second.hasMatch(), qPrintable(lines[1]));
        const int p1 = lines[0].mid(kLine1.size()).chopped(1).toInt();
        const int p2 = second.captured(1).toInt();
        QVERIFY2(p2 >= 46 && p2 <= 54, qPrintable(lines[1]));  // 10000 tosses: 50 within 8 standard deviations

        TBarSeries* s = Form1->Series1;
        QCOMPARE(s->Count(), 2);
        QCOMPARE(s->XValue(0), 0.0);
        QCOMPARE(s->XValue(1), 1.0);
        // The bars must carry the same whole percentages as the memo's text, not the unrounded
        // shares.
        QCOMPARE(s->YValue(0), double(p1));
        QCOMPARE(s->YValue(1), double(p2));
        QCOMPARE(s->Label(0), QString::number(p1) + "%");
        QCOMPARE(s->Label(1), QString::number(p2) + "%");
        QCOMPARE(s->Color(0), 255u);
        // The colour number holds red in its lowest byte and green in the next: 65025 is 254 * 256
        // + 1, so red 1 and green 254, while 255 is pure red.
        QCOMPARE(s->Color(1), 65025u);

        // The results are there while the video plays on, and it shows in the panel.
        QVERIFY(Form1->MediaPlayer1->IsPlaying());
        // The first picture is decoded after the click has returned, so it is polled for up to 20
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!Form1->Panel1->VideoFrame().isNull(), 20000);
    }

    void barsAreDrawnInTheirColours() {
        ProgramFixture program;
        program.Start();
        Form1->Edit2->SetText("1");  // one toss: 0 or 100
        Form1->Edit4->SetText("1");
        Click(Form1->Button1);
        TBarSeries* s = Form1->Series1;
        // Redraw with known heights, so that both bars have a body to sample.
        s->Clear();
        s->Add(80, "80%", 255);
        s->Add(60, "60%", 65025);
        QApplication::processEvents();
        const QImage image = Form1->Chart1->grab().toImage();
        for (int i = 0; i < 2; ++i) {
            // Ten pixels below the top edge lies within the bar's fill, clear of its outline and
            // of the mark above it.
            const QPoint inside = (Form1->Chart1->BarTop(i) + QPointF(0, 10)).toPoint();
            QCOMPARE(image.pixelColor(inside), i == 0 ? QColor(255, 0, 0) : QColor(1, 254, 0));
            // The mark stands 20 pixels above the bar's top.
            QCOMPARE(qRound(Form1->Chart1->BarTop(i).y() - Form1->Chart1->MarkRect(i).bottom()), 20);
        }
    }

    void failedRuns_data() {
        QTest::addColumn<QString>("edit2");
        QTest::addColumn<QString>("edit3");
        QTest::addColumn<QString>("message");
        // clang-format off
        QTest::newRow("first count zero") << "0" << "10000" << "Invalid floating point operation.";
        // The first count is valid here, yet the memo must still end up empty: a run that fails at
        // its second count leaves no half result.
        QTest::newRow("second count zero") << "7" << "0" << "Invalid floating point operation.";
        QTest::newRow("letters") << "abc" << "10000" << "'abc' is not a valid integer value.";
        QTest::newRow("empty") << "" << "10000" << "'' is not a valid integer value.";
        QTest::newRow("trailing space") << "12 " << "10000" << "'12 ' is not a valid integer value.";
        // This is 2^31, one more than a signed 32-bit integer holds.
        QTest::newRow("above range") << "2147483648" << "10000" << "'2147483648' is not a valid integer value.";
        QTest::newRow("only the first bad field") << "abc" << "xyz" << "'abc' is not a valid integer value.";
        // The field takes integers only, so 1e4 is refused although it would read as 10000 in
        // floating point.
        QTest::newRow("second field bad") << "7" << "1e4" << "'1e4' is not a valid integer value.";
        // clang-format on
    }
    void failedRuns() {
        QFETCH(QString, edit2);
        QFETCH(QString, edit3);
        QFETCH(QString, message);
        ProgramFixture program;
        program.Start();
        Click(Form1->Button1);  // a finished run first, so that the failure visibly clears it
        Form1->Edit2->SetText(edit2);
        Form1->Edit3->SetText(edit3);
        Click(Form1->Button1);
        QCOMPARE(program.boxes.size(), size_t(1));
        QCOMPARE(program.boxes[0].Title, Application->Title());
        QCOMPARE(program.boxes[0].Text, message);
        QVERIFY(program.boxes[0].StopIcon);
        QCOMPARE(Form1->Memo1->Text(), QString());
        VerifyZeroBars(Form1->Series1);
        QVERIFY(Form1->MediaPlayer1->IsPlaying());  // the video plays on
        // The next click is a complete new run.
        Form1->Edit2->SetText("7");
        // Both fields are set back, since a row may have spoiled either of them.
        Form1->Edit3->SetText("10000");
        Click(Form1->Button1);
        // The list of boxes is not cleared between clicks, so a count still at 1 means that the
        // new run showed none.
        QCOMPARE(program.boxes.size(), size_t(1));
        QCOMPARE(Form1->Memo1->Lines()->Count(), 2);
    }

    // Edit3 keeps its start value in these rows, so p2 may be any number unless Edit4 names an
    // outcome that no toss gives.
    void acceptedCounts_data() {
        QTest::addColumn<QString>("edit2");
        QTest::addColumn<QString>("edit4");
        QTest::addColumn<QString>("first");   // regular expression for p1
        QTest::addColumn<QString>("second");  // and for p2
        // clang-format off
        QTest::newRow("negative count") << "-5" << "1" << "0" << "\\d+";
        // The lowest signed 32-bit integer is still accepted. A count below zero gives 0% rather
        // than a box.
        QTest::newRow("lowest count") << "-2147483648" << "1" << "0" << "\\d+";
        // Spaces before the number are accepted, unlike the trailing one in failedRuns. The
        // pattern lists k/12: 1/12 is 8.3 and gives 8, 2/12 is 16.7 and gives 17.
        QTest::newRow("leading spaces") << "  12" << "1" << "(0|8|17|25|33|42|50|58|67|75|83|92|100)" << "\\d+";
        // The list is k/16, which shows that the text was read as 16 and not as 10. Halves go to
        // the even neighbour: 2/16 is 12.5 and gives 12, 6/16 is 37.5 and gives 38.
        QTest::newRow("hex 16") << "$10" << "1" << "(0|6|12|19|25|31|38|44|50|56|62|69|75|81|88|94|100)" << "\\d+";
        QTest::newRow("0x hex 16") << "0x10" << "1" << "(0|6|12|19|25|31|38|44|50|56|62|69|75|81|88|94|100)" << "\\d+";
        // Edit4 applies to both counts, so both lines show 0.
        QTest::newRow("outcome outside the coin") << "7" << "5" << "0" << "0";
        // clang-format on
    }
    void acceptedCounts() {
        QFETCH(QString, edit2);
        QFETCH(QString, edit4);
        QFETCH(QString, first);
        QFETCH(QString, second);
        ProgramFixture program;
        program.Start();
        Form1->Edit2->SetText(edit2);
        Form1->Edit4->SetText(edit4);
        Click(Form1->Button1);
        QVERIFY(program.boxes.empty());
        const QStringList lines = Form1->Memo1->Lines()->Strings();
        QCOMPARE(lines.size(), 2);
        // The column is inserted as a pattern, unescaped; its lists need their parentheses so that
        // the prefix and the closing %$ hold for each alternative.
        QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(kLine1) + first + "%$").match(lines[0]).hasMatch(),
                 qPrintable(lines[0]));
        QVERIFY2(
            QRegularExpression("^" + QRegularExpression::escape(kLine2) + second + "%$").match(lines[1]).hasMatch(),
            qPrintable(lines[1]));
        QCOMPARE(Form1->Series1->Label(0), lines[0].mid(kLine1.size()));
    }

    void missingVideoStopsTheRunBeforeTheFields() {
        ProgramFixture program;
        program.Start();
        Click(Form1->Button1);
        QVERIFY(QFile::remove(program.Path(Utf8("Руб.wmv"))));
        // With both the file and the field bad, the single box must name the video: the file is
        // checked before the fields are read.
        Form1->Edit2->SetText("abc");
        Click(Form1->Button1);
        QCOMPARE(program.boxes.size(), size_t(1));
        QCOMPARE(program.boxes[0].Text, Utf8("Не найден видеофайл «Руб.wmv»."));
        QCOMPARE(Form1->Memo1->Text(), QString());
        VerifyZeroBars(Form1->Series1);
        // The earlier run had this player open and a picture in the panel; the failed open must
        // leave neither.
        QVERIFY(!Form1->MediaPlayer1->IsOpen());
        QVERIFY(Form1->Panel1->VideoFrame().isNull());
    }

    void secondClickRestartsTheVideo() {
        ProgramFixture program;
        program.Start();
        Click(Form1->Button1);
        // Well into the video, which is still playing.
        QTRY_VERIFY_WITH_TIMEOUT(Form1->MediaPlayer1->Position() > 500, 20000);
        Click(Form1->Button1);
        QVERIFY(Form1->MediaPlayer1->IsPlaying());
        // Two lines and not four: the second run replaces the first one's results.
        QCOMPARE(Form1->Memo1->Lines()->Count(), 2);
        QVERIFY(program.boxes.empty());
    }
};

// QTEST_MAIN supplies main() and the application object. The .moc include is needed because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestMainWindowRun)
#include "tst_mainwindow_run.moc"
