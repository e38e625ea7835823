// The main window as a student first sees it: its texts, controls and their places, the tab
// order, the designed colours and fonts, and how it follows a change of its size.
#include <QtTest>

#include <QAccessible>
#include <QMenu>

#include "MainWindowChecks.h"

namespace {

// The line break is part of the caption that startState compares.
const QString kBannerHeads = Utf8("Опыт с монетой\nвыбрасываем орел");

}  // namespace

// Starts the program anew for each test or data row and compares the untouched window with its
// designed state, without ever running an experiment. Positions are written in the coordinates of
// the client area, which leaves out the menu bar; the resize test adds the menu's height back.
// Keyboard tests first wait until Edit2 has the focus, because a window gains it only some time
// after it is shown.
class TestMainWindowStart : public QObject {
    Q_OBJECT
private slots:
    void startState() {
        ProgramFixture program;
        program.Start();
        QVERIFY(program.boxes.empty());
        QCOMPARE(Form1->windowTitle(), Utf8("Опыты по теории вероятности"));
        QCOMPARE(Form1->ClientWidth(), 511);
        QCOMPARE(Form1->ClientHeight(), 335);
        QCOMPARE(Form1->Edit1->Text(), QString("2"));
        QCOMPARE(Form1->Edit2->Text(), QString("7"));
        QCOMPARE(Form1->Edit3->Text(), QString("10000"));
        QCOMPARE(Form1->Edit4->Text(), QString("1"));
        QCOMPARE(Form1->Memo1->Text(), QString());
        QCOMPARE(Form1->Label5->Caption(), kBannerHeads);
        VerifyZeroBars(Form1->Series1);
        QCOMPARE(Form1->Chart1->SeriesCount(), 1);
        // This compares pointers: the chart must draw the very object that the runs fill.
        QCOMPARE(Form1->Chart1->Series(0), Form1->Series1);
        QCOMPARE(Form1->Chart1->TitleText(), Utf8("Уровни вероятности в разных опытах"));
        QCOMPARE(Form1->Chart1->LeftAxisMinimum(), 0.0);
        QCOMPARE(Form1->Chart1->LeftAxisMaximum(), 100.0);
        QVERIFY(Form1->Series1->MarksVisible);
        QCOMPARE(Form1->Series1->MarksArrowLength, 20);
        // Only the main window is shown; the others exist, hidden.
        for (TForm* hidden : std::initializer_list<TForm*>{Form2, Form3, Form4}) {
            // The pointer is checked first, since the next line calls through it.
            QVERIFY(hidden != nullptr);
            QVERIFY(!hidden->isVisible());
        }
        // The coin video is open, attached to the panel, and not playing.
        QVERIFY(Form1->MediaPlayer1->IsOpen());
        QVERIFY(Form1->MediaPlayer1->HasVideo());
        QVERIFY(!Form1->MediaPlayer1->IsPlaying());
        QCOMPARE(Form1->MediaPlayer1->FileName(), Utf8("Руб.wmv"));
        // QCOMPARE wants the same type on both sides, hence the cast to QWidget*.
        QCOMPARE(Form1->MediaPlayer1->Display(), static_cast<QWidget*>(Form1->Panel1));
        // The hint is kept but never shown.
        QCOMPARE(Form1->Button1->Hint(), Utf8("Сделать так чтобы компьютер закидался монеткой до потери сознания..."));
        QVERIFY(Form1->Button1->toolTip().isEmpty());
        // The window system activates the window asynchronously, so the focus is polled for.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form1->Edit2));
    }

    // A width of 0 marks a label that sizes itself, for which only position and visibility are
    // checked. Label5 has a fixed size and is compared in full.
    void layout_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<bool>("shown");
        QTest::newRow("Label2") << "Label2" << QRect(16, 65, 0, 13) << true;
        QTest::newRow("Label3") << "Label3" << QRect(16, 93, 0, 13) << true;
        QTest::newRow("Label5") << "Label5" << QRect(160, 14, 216, 54) << true;
        QTest::newRow("Label1") << "Label1" << QRect(150, -13, 0, 13) << false;
        QTest::newRow("Label4") << "Label4" << QRect(160, 45, 0, 13) << false;
        QTest::newRow("Edit1") << "Edit1" << QRect(321, -16, 45, 21) << false;
        QTest::newRow("Edit2") << "Edit2" << QRect(220, 65, 45, 21) << true;
        QTest::newRow("Edit3") << "Edit3" << QRect(220, 93, 45, 21) << true;
        QTest::newRow("Chart1") << "Chart1" << QRect(286, 160, 218, 162) << true;
        QTest::newRow("Button1") << "Button1" << QRect(285, 65, 218, 25) << true;
        QTest::newRow("Edit4") << "Edit4" << QRect(321, 11, 45, 21) << false;
        QTest::newRow("Memo1") << "Memo1" << QRect(286, 96, 218, 58) << true;
        // Hidden, and placed below the client area, which is 335 high at the start.
        QTest::newRow("MediaPlayer1") << "MediaPlayer1" << QRect(24, 360, 253, 25) << false;
        QTest::newRow("Panel1") << "Panel1" << QRect(24, 145, 217, 168) << true;
        QTest::newRow("ButtonGroup1") << "ButtonGroup1" << QRect(16, 128, 49, 194) << true;
        QTest::newRow("ButtonGroup2") << "ButtonGroup2" << QRect(176, 128, 89, 193) << true;
    }
    void layout() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(bool, shown);
        ProgramFixture program;
        program.Start();
        // The lookup goes by object name, so a control that is renamed needs its row renamed too.
        auto* control = Form1->findChild<QWidget*>(name);
        QVERIFY(control != nullptr);
        // isVisible() is true only when the parents are shown as well, so the program must have
        // been started.
        QCOMPARE(control->isVisible(), shown);
        QCOMPARE(control->pos(), geometry.topLeft());
        // Labels size themselves to their text; the others keep their designed size.
        if (geometry.width() > 0) QCOMPARE(control->size(), geometry.size());
    }

    void labelsFitTheirText() {
        ProgramFixture program;
        program.Start();
        // With the designed font the long label ends before its field begins.
        QVERIFY2(Form1->Label3->geometry().right() < Form1->Edit3->x(),
                 qPrintable(QString::number(Form1->Label3->width())));
        // right() is the last pixel inside the label. Starting at 16, the label may be up to 204
        // wide, ending at 219, before it touches the field at 220.
        QVERIFY(Form1->Label2->geometry().right() < Form1->Edit2->x());
    }

    void tabOrder() {
        ProgramFixture program;
        program.Start();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form1->Edit2));
        // Six steps from Edit2 lead round the whole ring and back to it. Memo1 is among them, so
        // Tab must leave the memo rather than type a tab character.
        const QList<QWidget*> expected = {Form1->Edit3,        Form1->Button1,      Form1->Memo1,
                                          Form1->ButtonGroup1, Form1->ButtonGroup2, Form1->Edit2};
        for (QWidget* next : expected) {
            // The key goes to whichever widget has the focus now, so each step depends on the one
            // before it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    void panelFollowsTheWindowSize() {
        ProgramFixture program;
        program.Start();
        const QRect button = Form1->Button1->geometry(), chart = Form1->Chart1->geometry();
        // resize() sets the height with the menu bar, while the expected sizes are those of the
        // client area; this difference converts between them.
        const int menu = Form1->height() - Form1->ClientHeight();
        Form1->resize(811, 535 + menu);
        QTRY_COMPARE(Form1->ClientWidth(), 811);
        // The client area grew by 300 and 200 from 511 by 335, and the panel grows by as much: 217
        // + 300 is 517, written here as 817 - 300, and 168 + 200 is 368.
        QCOMPARE(Form1->Panel1->geometry(), QRect(24, 145, 817 - 300, 368));
        QCOMPARE(Form1->Button1->geometry(), button);
        QCOMPARE(Form1->Chart1->geometry(), chart);
        // The grown panel lies under every control it reaches: the results stay in sight.
        for (QWidget* above :
             std::initializer_list<QWidget*>{Form1->Memo1, Form1->Chart1, Form1->ButtonGroup1, Form1->ButtonGroup2}) {
            const QRect shared = above->geometry() & Form1->Panel1->geometry();
            // Without an overlap the next check would prove nothing about which control lies on
            // top.
            QVERIFY2(!shared.isEmpty(), qPrintable(above->objectName()));
            QWidget* top = Form1->centralWidget()->childAt(shared.center());
            // childAt() gives the innermost widget at the point, which may be a child of the
            // control, such as a memo's viewport. It gives null where there is no child, and then
            // the check fails.
            QVERIFY2(top == above || above->isAncestorOf(top),
                     qPrintable(above->objectName() + " is under " + (top ? top->objectName() : "nothing")));
        }
        Form1->resize(200, 150 + menu);
        QTRY_COMPARE(Form1->ClientWidth(), 200);
        QCOMPARE(Form1->Panel1->geometry().topLeft(), QPoint(24, 145));
        // The panel is 294 narrower than the client area, which would make 200 - 294 = -94 here;
        // the width stops at 0.
        QCOMPARE(Form1->Panel1->width(), 0);
    }

    // The two empty button groups stay tab stops, so a keyboard user must see where the focus is.
    void buttonGroupsShowTheFocus() {
        ProgramFixture program;
        program.Start();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form1->Edit2));
        // Three steps lead from Edit2 over Edit3 and Button1 to Memo1, so the next Tab reaches
        // ButtonGroup1.
        for (int i = 0; i < 3; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        for (TButtonGroup* group : {Form1->ButtonGroup1, Form1->ButtonGroup2}) {
            // An empty group has no caption to read out, so it needs an accessible name of its
            // own.
            QVERIFY(!QAccessible::queryAccessibleInterface(group)->text(QAccessible::Name).isEmpty());
            // The picture must be taken before the Tab that gives this group the focus, as it is
            // the unfocused look to compare with.
            const QImage plain = group->grab().toImage();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(group));
            QVERIFY(group->grab().toImage() != plain);
        }
    }

    // Whatever the desktop's theme, the window keeps the colours it was designed with, and the
    // drop-down menu is written in the menu bar's font.
    void designedColoursAndMenuFont() {
        ProgramFixture program;
        program.Start();
        const QPalette p = Form1->Memo1->palette();
        QCOMPARE(Form1->palette().color(QPalette::Window), QColor(0xF0, 0xF0, 0xF0));
        QCOMPARE(p.color(QPalette::Base), QColor(Qt::white));
        QCOMPARE(p.color(QPalette::Text), QColor(Qt::black));
        QCOMPARE(Form1->Label2->palette().color(QPalette::WindowText), QColor(Qt::black));
        QCOMPARE(Form1->N1->font(), Form1->MainMenu1->font());
        // family() returns the family that was asked for, so this holds even where the system
        // substitutes another font.
        QCOMPARE(Form1->N1->font().family(), QString("Tahoma"));
        // pixelSize() is -1 for a font set in points, so the size must have been given in pixels.
        QCOMPARE(Form1->N1->font().pixelSize(), 11);
    }
};

QTEST_MAIN(TestMainWindowStart)
#include "tst_mainwindow_start.moc"
