// Choosing the experiment: the type menu, the coin and die dialogs, and the About window.
#include <QtTest>

#include <QClipboard>

#include "FakeClock.h"
#include "ProgramFixture.h"
#include "engine/Engine.h"

namespace {

// The banner is compared whole, line break included. Heads belongs to the outcome text "1" and
// tails to any other text, so a coin can carry the tails banner while it counts fives.
const QString kCoinHeads = Utf8("Опыт с монетой\nвыбрасываем орел");
const QString kCoinTails = Utf8("Опыт с монетой\nвыбрасываем решку");
QString DieBanner(const QString& face) { return Utf8("Опыт с кубиком\nвыбрасываем число ") + face; }

void Click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }

// What the menu and the dialogs write on the main window, as text: edit1 is the number of outcomes
// ("2" for the coin, "6" for the die), edit4 the outcome that is counted. The menu sets edit1 and
// the video and words the banner anew from edit4; a dialog button sets edit4 and the banner.
struct Shared {
    QString edit1, edit4, banner, video;
};
// Reads through the global Form1, so the fixture must have started. The strings are held by value:
// a result kept in a variable stays as it was while the window changes, which is what the
// before-and-after tests rely on.
Shared Now() {
    return {Form1->Edit1->Text(), Form1->Edit4->Text(), Form1->Label5->Caption(), Form1->MediaPlayer1->FileName()};
}
// Takes one snapshot and compares its four fields in turn. QCOMPARE records a mismatch and leaves
// this function, so the fields after the first wrong one are not reported.
void VerifyShared(const Shared& expected) {
    const Shared now = Now();
    QCOMPARE(now.edit1, expected.edit1);
    QCOMPARE(now.edit4, expected.edit4);
    QCOMPARE(now.banner, expected.banner);
    QCOMPARE(now.video, expected.video);
}

// Delivers what the window system has queued and what that posts in turn: once this returns, an
// activation or a change of window state that a call asked for has reached the widgets, so a
// check made after it sees whether the call asked for one.
void DeliverWindowSystemEvents() {
    // Requests that widgets have posted go out first, so that the window system's answers to them
    // can be among the events handled next.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // Handling those events may have posted more; without this second pass a check could run
    // before they arrive.
    QCoreApplication::sendPostedEvents();
}

// p1 and p2 as the engine gives them for counter readings c and c + step.
std::pair<int, int> ExpectedPercents(int n, int k, quint64 c, quint64 step, int trials1, int trials2) {
    // The seed is the low 32 bits of the reading. With c = 123456789 and step = 987654 the two
    // series start from 123456789 and 124444443.
    engine::SetSeed(quint32(c));
    const int hits1 = engine::CountDrawsPlain(n, k, trials1);
    // Seeded anew, so the second series does not depend on how many draws the first one took.
    engine::SetSeed(quint32(c + step));
    const int hits2 = engine::CountDrawsPlain(n, k, trials2);
    return {engine::HitPercent(hits1, trials1), engine::HitPercent(hits2, trials2)};
}

}  // namespace

// Each test, and each row of a data-driven one, builds its own ProgramFixture and so begins with
// new windows: a coin, outcome "1", seven trials. The tests then trigger the menu actions N2
// (coin), N3 (die) and N4 (About) or press dialog buttons, and read the result from the main
// window. The Form pointers hold only as long as the fixture lives.
class TestChoice : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this after every test function and data row, a failed one too, so a clock
    // installed by one test cannot decide the draws of the next.
    void cleanup() { engine::SetClock(engine::SystemClock()); }

    // Start-up, die menu, "4", coin menu, then the coin dialog closed without a choice (5a)
    // or "Орел" in it (5b).
    void sequence_data() {
        QTest::addColumn<bool>("chooseHeads");
        QTest::newRow("5a coin dialog closed") << false;
        QTest::newRow("5b heads chosen") << true;
    }
    void sequence() {
        QFETCH(bool, chooseHeads);
        ProgramFixture program;
        program.Start();
        VerifyShared({"2", "1", kCoinHeads, Utf8("Руб.wmv")});
        QVERIFY(!Form2->isVisible() && !Form3->isVisible());

        Form1->N3->trigger();
        // The menu changes the type but keeps the outcome, so the die banner takes over the "1"
        // left by the coin.
        VerifyShared({"6", "1", DieBanner("1"), Utf8("Куб.wmv")});
        QVERIFY(Form3->isVisible());
        QVERIFY(!Form2->isVisible());

        Click(Form3->BitBtn4);
        VerifyShared({"6", "4", DieBanner("4"), Utf8("Куб.wmv")});
        QVERIFY(!Form3->isVisible());

        Form1->N2->trigger();
        // The "4" chosen for the die survives the change to the coin, and since it is not "1" the
        // banner says tails.
        VerifyShared({"2", "4", kCoinTails, Utf8("Руб.wmv")});
        QVERIFY(Form2->isVisible());

        if (chooseHeads) {
            Click(Form2->BitBtn1);
            VerifyShared({"2", "1", kCoinHeads, Utf8("Руб.wmv")});
        } else {
            Form2->close();
            VerifyShared({"2", "4", kCoinTails, Utf8("Руб.wmv")});
        }
        QVERIFY(!Form2->isVisible());
        QVERIFY(program.boxes.empty());
        // The menu never touched the open video, the results or the trial fields.
        QVERIFY(Form1->MediaPlayer1->IsOpen());
        QCOMPARE(Form1->Edit2->Text(), QString("7"));
        QCOMPARE(Form1->Memo1->Text(), QString());
    }

    void coinBannerFromOutcome_data() {
        QTest::addColumn<QString>("edit4");
        QTest::addColumn<QString>("coin");
        QTest::newRow("1") << "1" << kCoinHeads;
        QTest::newRow("2") << "2" << kCoinTails;
        QTest::newRow("5") << "5" << kCoinTails;
        // Compared as text, not as a number.
        QTest::newRow("01") << "01" << kCoinTails;
        QTest::newRow("1 with a space") << " 1" << kCoinTails;
    }
    void coinBannerFromOutcome() {
        QFETCH(QString, edit4);
        QFETCH(QString, coin);
        ProgramFixture program;
        program.Start();
        Form1->Edit4->SetText(edit4);
        Form1->N2->trigger();
        QCOMPARE(Form1->Label5->Caption(), coin);
        Form1->N3->trigger();
        // The die banner repeats the outcome text as it stands, so "01" ends the banner with "01".
        QCOMPARE(Form1->Label5->Caption(), DieBanner(edit4));
        QCOMPARE(Form1->Edit4->Text(), edit4);
    }

    void dialogButtons_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("edit4");
        QTest::addColumn<QString>("banner");
        // The number codes dialog and button together: below 10 is the coin dialog, 11 to 16 the
        // die dialog.
        QTest::newRow("Орел") << 1 << "1" << kCoinHeads;
        QTest::newRow("Решка") << 2 << "2" << kCoinTails;
        for (int face = 1; face <= 6; ++face)
            QTest::addRow("die %d", face) << 10 + face << QString::number(face) << DieBanner(QString::number(face));
    }
    void dialogButtons() {
        QFETCH(int, button);
        QFETCH(QString, edit4);
        QFETCH(QString, banner);
        ProgramFixture program;
        program.Start();
        TForm* dialog = button < 10 ? static_cast<TForm*>(Form2) : static_cast<TForm*>(Form3);
        // Shown directly and not through the menu, so the type stays the coin even for the die
        // dialog; the last two checks count on that.
        dialog->SetVisible(true);
        // The last digit names the button: 14 gives BitBtn4 of the die dialog. findChild returns
        // null if no button has that name, hence the check before its first use.
        auto* b = dialog->findChild<TBitBtn*>(QString("BitBtn%1").arg(button % 10));
        QVERIFY(b != nullptr);
        QCOMPARE(b->Caption(), button < 10 ? (button == 1 ? Utf8("Орел") : Utf8("Решка")) : edit4);
        Click(b);
        QCOMPARE(Form1->Edit4->Text(), edit4);
        QCOMPARE(Form1->Label5->Caption(), banner);
        QVERIFY(!dialog->isVisible());
        // The dialogs never change the type.
        QCOMPARE(Form1->Edit1->Text(), QString("2"));
        QCOMPARE(Form1->MediaPlayer1->FileName(), Utf8("Руб.wmv"));
    }

    void keyboardChoosesToo() {
        ProgramFixture program;
        program.Start();
        Form1->N3->trigger();
        // A widget gets the keyboard focus only in an active window, so the test waits for
        // activation before it looks at the focus.
        QVERIFY(QTest::qWaitForWindowActive(Form3));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form3->BitBtn1));
        QTest::keyClick(Form3->BitBtn1, Qt::Key_Tab);
        // The second Tab goes to whatever the first one reached, so the two steps follow the real
        // tab order from BitBtn1 to BitBtn3.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form3->BitBtn3));
        QTest::keyClick(Form3->BitBtn3, Qt::Key_Return);
        QTRY_COMPARE(Form1->Edit4->Text(), QString("3"));
        Form1->N2->trigger();
        QVERIFY(QTest::qWaitForWindowActive(Form2));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form2->BitBtn1));
        QTest::keyClick(Form2->BitBtn1, Qt::Key_Space);
        QCOMPARE(Form1->Edit4->Text(), QString("1"));
        // The keypad's Enter presses a button as the main Enter does; the dialog comes back
        // with the focus where it was.
        Form1->N3->trigger();
        QVERIFY(QTest::qWaitForWindowActive(Form3));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form3->BitBtn3));
        QTest::keyClick(Form3->BitBtn3, Qt::Key_Enter, Qt::KeypadModifier);
        // Heads had set the outcome back to "1", so this "3" can only come from the Enter just
        // pressed.
        QTRY_COMPARE(Form1->Edit4->Text(), QString("3"));
        QTRY_VERIFY(!Form3->isVisible());
    }

    // A button writes only Edit4 and the banner, whatever type the menu chose meanwhile.
    void mismatchedChoices() {
        ProgramFixture program;
        program.Start();
        Form1->N3->trigger();  // die dialog open
        Form1->N2->trigger();  // then the coin: both dialogs open
        QVERIFY(Form2->isVisible() && Form3->isVisible());
        Click(Form3->BitBtn3);
        // The type and the video stay the coin's while the outcome and the banner come from the
        // die dialog.
        VerifyShared({"2", "3", DieBanner("3"), Utf8("Руб.wmv")});
        Click(Form1->Button1);  // a coin run counting threes
        // A coin has only the outcomes 1 and 2, so no toss counts as a three and both series give
        // 0% whatever the seed.
        QCOMPARE(Form1->Memo1->Lines()->Strings(),
                 QStringList({Utf8("Вер. вып. в первом оп. = 0%"), Utf8("Вер. вып. во-втором оп. = 0%")}));

        Form1->N2->trigger();
        Form1->N3->trigger();  // coin dialog still open, type now die
        // The opposite mix: the heads banner and outcome "1" over six outcomes and the die video.
        Click(Form2->BitBtn1);
        VerifyShared({"6", "1", kCoinHeads, Utf8("Куб.wmv")});
    }

    void closingWithoutChoiceChangesNothing() {
        ProgramFixture program;
        program.Start();
        Form1->N3->trigger();
        // Leaves "5" as the outcome, which no coin dialog button would write; a close that chose a
        // side would show as "1" or "2".
        Click(Form3->BitBtn5);
        Form1->N2->trigger();
        const Shared before = Now();
        QCOMPARE(before.banner, kCoinTails);
        QTest::keyClick(Form2, Qt::Key_Escape);  // Escape chooses nothing and closes nothing
        QVERIFY(Form2->isVisible());
        Form2->close();
        QVERIFY(!Form2->isVisible());
        VerifyShared(before);
        Click(Form1->Button1);  // a coin run counting fives
        QCOMPARE(Form1->Series1->Label(0), QString("0%"));
        QCOMPARE(Form1->Series1->Label(1), QString("0%"));
    }

    void sameItemTwiceIsOnce() {
        ProgramFixture program;
        program.Start();
        for (QAction* item : {Form1->N2, Form1->N3}) {
            item->trigger();
            const Shared once = Now();
            item->trigger();
            VerifyShared(once);
        }
        // The second trigger does not toggle: both dialogs are still open.
        QVERIFY(Form2->isVisible() && Form3->isVisible());
    }

    // A die run after "4" counts fours among six outcomes, with the type's video.
    void dieRunCountsTheChosenFace() {
        ProgramFixture program;
        program.Start();
        Form1->N3->trigger();
        Click(Form3->BitBtn4);
        Form1->Edit2->SetText("600");
        // The first counter reading is 123456789 and the second 987654 more, the same pair that
        // ExpectedPercents gets below.
        FakeClock::Install(123456789, 987654);
        Click(Form1->Button1);
        QVERIFY(program.boxes.empty());
        // The first series has the 600 trials typed above, the second a fixed 10000.
        const auto [p1, p2] = ExpectedPercents(6, 4, 123456789, 987654, 600, 10000);
        QCOMPARE(Form1->Series1->YValue(0), double(p1));
        QCOMPARE(Form1->Series1->YValue(1), double(p2));
        // The expected values come from the same engine as the run, so they would agree even if it
        // counted wrongly. This bound is independent: one face in six of 10000 throws is about
        // 1667, or 17%.
        QVERIFY(p2 >= 14 && p2 <= 19);
        // One reading seeds each series; an extra one in between would shift the second seed.
        QCOMPARE(FakeClock::counterReads, 2);
        QVERIFY(Form1->MediaPlayer1->IsPlaying());
        // Frames arrive after the click has returned, so the picture is waited for, up to 20
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!Form1->Panel1->VideoFrame().isNull(), 20000);
    }

    void runWhileADialogIsOpen() {
        ProgramFixture program;
        program.Start();
        Form1->N3->trigger();  // die, still counting ones
        FakeClock::Install(42, 1000);
        Click(Form1->Button1);
        // Nothing was chosen in the open dialog, so the run counts ones, with the seven trials of
        // the start state and seeds 42 and 1042.
        const auto [p1, p2] = ExpectedPercents(6, 1, 42, 1000, 7, 10000);
        QCOMPARE(Form1->Series1->Label(0), QString::number(p1) + "%");
        QCOMPARE(Form1->Series1->Label(1), QString::number(p2) + "%");
        QVERIFY(Form3->isVisible());
    }

    void dialogsKeepTheirPlaceAndButtons() {
        ProgramFixture program;
        program.Start();
        Form1->N3->trigger();
        QCOMPARE(Form3->windowTitle(), Utf8("Выберите сторону кубика"));
        QCOMPARE(Form3->ClientWidth(), 291);
        QCOMPARE(Form3->ClientHeight(), 89);
        QCOMPARE(Form3->BitBtn6->geometry(), QRect(200, 48, 75, 25));
        Form3->resize(500, 300);
        Form3->move(120, 80);
        // The new size may take effect only after the event loop has run, and the geometry kept
        // below must be the settled one.
        QTRY_COMPARE(Form3->ClientWidth(), 500);
        QCOMPARE(Form3->BitBtn6->geometry(), QRect(200, 48, 75, 25));
        const QRect where = Form3->geometry();
        Form3->close();
        Form1->N3->trigger();
        QVERIFY(Form3->isVisible());
        // Size and position both survive closing, since close() only hides the dialog and the menu
        // shows the same one again.
        QCOMPARE(Form3->geometry(), where);

        Form1->N2->trigger();
        QCOMPARE(Form2->windowTitle(), Utf8("Выберите орел или решку"));
        QCOMPARE(Form2->ClientWidth(), 253);
        QCOMPARE(Form2->ClientHeight(), 107);
        QCOMPARE(Form2->BitBtn1->geometry(), QRect(48, 40, 75, 25));
        QCOMPARE(Form2->BitBtn2->geometry(), QRect(136, 40, 75, 25));
    }

    void aboutWindow() {
        ProgramFixture program;
        program.Start();
        QVERIFY(!Form4->isVisible());
        Form1->N4->trigger();
        QVERIFY(Form4->isVisible());
        QCOMPARE(Form4->windowTitle(), Utf8("О программе"));
        QCOMPARE(Form4->ClientWidth(), 383);
        QCOMPARE(Form4->ClientHeight(), 243);
        TMemo* memo = Form4->Memo1;
        QCOMPARE(memo->geometry(), QRect(8, 8, 369, 201));
        // Compared letter by letter, so the spaces that end the first three lines and the two
        // empty lines count as well.
        const QStringList expected = {
            Utf8("Программа предназначенна для выполнения лабораторных работ по "),
            Utf8("курсу \"Теория вероятности\".(Для удовлетворения низменных "),
            Utf8("потребностей азартного игрока смотри программу "),
            Utf8("ТРАМБИЛО)"),
            "",
            "",
            Utf8("Оригинальная идея: команда problab"),
            Utf8("Дизайн: команда problab"),
            Utf8("Программирование: команда problab"),
        };
        QCOMPARE(memo->Lines()->Strings(), expected);
        // The text ends with a line break, yet Lines() holds nine strings and no empty tenth.
        QVERIFY(memo->Text().endsWith('\n'));
        QVERIFY(memo->isReadOnly());
        QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(memo->frameShape(), QFrame::NoFrame);
        // Without a frame and in the window's own colour, the memo looks like text written on the
        // window.
        QCOMPARE(memo->palette().color(QPalette::Base), Form4->palette().color(QPalette::Window));
        QVERIFY(QTest::qWaitForWindowActive(Form4));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(memo));

        // Typing changes nothing; selecting and copying works.
        QTest::keyClicks(memo, "abc");
        QTest::keyClick(memo, Qt::Key_Delete);
        QCOMPARE(memo->Lines()->Strings(), expected);
        memo->selectAll();
        memo->copy();
        // join puts breaks only between the nine lines; the last one is added to match the memo's
        // closing line break.
        QCOMPARE(QApplication::clipboard()->text(), expected.join('\n') + '\n');

        // Resizing moves nothing; closing only hides, and the same window comes back.
        Form4->resize(700, 500);
        QTRY_COMPARE(Form4->ClientWidth(), 700);
        QCOMPARE(memo->geometry(), QRect(8, 8, 369, 201));
        Form4->close();
        QVERIFY(!Form4->isVisible());
        QVERIFY(Form1->isVisible());
        TForm4* same = Form4;
        Form1->N4->trigger();
        QCOMPARE(Form4, same);
        QVERIFY(Form4->isVisible());
        // The width from before the close shows that the window was not built or laid out anew.
        QCOMPARE(Form4->ClientWidth(), 700);
        QCOMPARE(Form1->Label5->Caption(), kCoinHeads);
    }

    // Showing a window that is already shown neither raises nor activates it.
    void showingAgainLeavesTheWindowAlone() {
        ProgramFixture program;
        program.Start();
        Form1->N4->trigger();
        QVERIFY(QTest::qWaitForWindowActive(Form4));
        // The main window has to be the active one first; otherwise an activation of Form4 by the
        // menu would change nothing that could be seen.
        Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        Form1->N4->trigger();
        DeliverWindowSystemEvents();
        QVERIFY(Form1->isActiveWindow());
        // An activation that is asked for arrives by the same delivery.
        Form4->activateWindow();
        DeliverWindowSystemEvents();
        // This shows that the earlier check could have failed: had the menu asked for activation,
        // the same delivery would have made Form4 active by then.
        QVERIFY(Form4->isActiveWindow());

        Form4->showMinimized();
        QTRY_VERIFY(Form4->isMinimized());
        Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        Form1->N4->trigger();
        DeliverWindowSystemEvents();
        // A minimized window counts as shown, so the menu neither restores it nor takes the
        // activation from the main window.
        QVERIFY(Form4->isMinimized());
        QVERIFY(Form1->isActiveWindow());
    }
};

// Supplies main(), which creates the Qt application object before any fixture opens a window and
// then runs the private slots as tests.
QTEST_MAIN(TestChoice)
#include "tst_choice.moc"
