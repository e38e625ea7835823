// What a screen reader is given in the main window: the fields named by their labels, the
// chart in words, the edit fields' text, and the results and the banner announced.
#include <QtTest>

#include <QAccessible>

#include "MainWindowChecks.h"

namespace {

// The notifications a screen reader is given, as it would speak them: each appearance of one,
// in order, by its name. (A notification's appearance is what reaches the reader; the offscreen
// platform has no reader to send it to, so the widget's own show is what is noted.)
class Announcements : public QObject {
public:
    Announcements() { qApp->installEventFilter(this); }
    QStringList said;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            QAccessibleInterface* object = QAccessible::queryAccessibleInterface(watched);
            if (object != nullptr && object->role() == QAccessible::Notification)
                said << object->text(QAccessible::Name);
        }
        return false;
    }
};

}  // namespace

class TestMainWindowReader : public QObject {
    Q_OBJECT
private slots:
    // A screen reader names the trial fields by their labels, whatever the labels say now.
    void fieldsAreNamedByTheirLabels() {
        ProgramFixture program;
        program.Start();
        const auto name = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); };
        QCOMPARE(name(Form1->Edit2), Form1->Label2->Caption());
        QCOMPARE(name(Form1->Edit3), Form1->Label3->Caption());
        Form1->Label2->SetCaption(Utf8("Попыток в первом опыте"));
        QCOMPARE(name(Form1->Edit2), Utf8("Попыток в первом опыте"));
        const auto labels = QAccessible::queryAccessibleInterface(Form1->Edit3)->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels[0].first->object(), static_cast<QObject*>(Form1->Label3));
        QCOMPARE(name(Form1->Memo1), Utf8("Результаты опыта"));
        QCOMPARE(name(Form4->Memo1), Utf8("Текст о программе"));
    }

    // The chart is read as a chart named by its title, its bars in words, after every run too.
    void chartInWords() {
        ProgramFixture program;
        program.Start();
        QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(Form1->Chart1);
        QCOMPARE(chart->role(), QAccessible::Chart);
        QCOMPARE(chart->text(QAccessible::Name), Utf8("Уровни вероятности в разных опытах"));
        QCOMPARE(chart->text(QAccessible::Description),
                 Utf8("Столбик 1, «Опыт № 1»: 0 из 100. Столбик 2, «Опыт № 2»: 0 из 100."));
        Form1->Edit2->SetText("1");
        Click(Form1->Button1);
        const QString p1 = IntToStr(qRound(Form1->Series1->YValue(0))),
                      p2 = IntToStr(qRound(Form1->Series1->YValue(1)));
        QCOMPARE(chart->text(QAccessible::Description),
                 Utf8("Столбик 1, «%1%»: %1 из 100. Столбик 2, «%2%»: %2 из 100.").arg(p1, p2));
    }

    // A screen reader reads an edit field's whole text as one run without attributes, and its
    // characters where they are drawn.
    void editFieldsGiveScreenReadersTheirWholeText_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("7") << "7";
        QTest::newRow("10000") << "10000";
        QTest::newRow("empty") << "";
    }
    void editFieldsGiveScreenReadersTheirWholeText() {
        QFETCH(QString, text);
        ProgramFixture program;
        program.Start();
        TEdit* edit = Form1->Edit3;
        edit->SetText(text);
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(edit);
        QCOMPARE(field->role(), QAccessible::EditableText);
        QVERIFY(field->state().editable);
        QCOMPARE(field->text(QAccessible::Value), text);
        QCOMPARE(field->text(QAccessible::Name), Form1->Label3->Caption());
        QAccessibleTextInterface* t = field->textInterface();
        QVERIFY(t != nullptr);
        QCOMPARE(t->characterCount(), int(text.size()));
        QCOMPARE(t->text(0, -1), text);
        int start = -3, end = -3;
        for (int offset = 0; offset <= text.size(); ++offset) {
            QCOMPARE(t->attributes(offset, &start, &end), QString());
            QCOMPARE(start, 0);
            QCOMPARE(end, int(text.size()));
        }
        t->attributes(int(text.size()) + 1, &start, &end);
        QCOMPARE(start, -1);
        QCOMPARE(end, -1);
        QCOMPARE(t->textAtOffset(-2, QAccessible::LineBoundary, &start, &end), text);
        const QRect fieldRect(edit->mapToGlobal(QPoint(0, 0)), edit->size());
        int left = fieldRect.left();
        for (int offset = 0; offset < text.size(); ++offset) {
            const QRect character = t->characterRect(offset);
            QVERIFY2(fieldRect.contains(character), qPrintable(QString("character %1").arg(offset)));
            QVERIFY(character.left() >= left);
            left = character.right();
            QCOMPARE(t->offsetAtPoint(character.center() - QPoint(character.width() / 4, 0)), offset);
        }
        QCOMPARE(t->characterRect(int(text.size())), QRect());
        // The reader can select and edit as the student would.
        field->editableTextInterface()->insertText(0, "3");
        QCOMPARE(edit->Text(), "3" + text);
        t->setSelection(0, 0, 1);
        QCOMPARE(edit->selectedText(), QString("3"));
        t->selection(0, &start, &end);
        QCOMPARE(QPair(start, end), QPair(0, 1));
        field->editableTextInterface()->deleteText(0, 1);
        QCOMPARE(edit->Text(), text);
    }

    // After a run the screen reader reads both result lines out wherever the focus is, once a
    // run, even when the results are the same as the run before's; a failed run says nothing
    // but its box. The result box, tabbed into, starts at its first line.
    void resultsAreAnnouncedAfterEachRun() {
        ProgramFixture program;
        program.Start();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        Announcements announcements;
        // A coin never shows a 3, so both runs give 0%.
        Form1->Edit4->SetText("3");
        const QString zero = kLine1 + "0%. " + kLine2 + "0%.";
        // A run that failed announces nothing: its box says why. An announcement waits for its
        // window to be active.
        const auto run = [&] {
            Click(Form1->Button1);
            return program.boxes.empty() ? QString() : program.boxes.back().Text;
        };
        const auto seen = [&] {
            return QString("said: %1; the main window is %2active")
                .arg(announcements.said.join(" | "), Form1->isActiveWindow() ? "" : "not ");
        };
        QCOMPARE(run(), QString());
        QTRY_VERIFY2(announcements.said == QStringList{zero}, qPrintable(seen()));
        QCOMPARE(Form1->Memo1->textCursor().position(), 0);
        QAccessibleTextInterface* memo = QAccessible::queryAccessibleInterface(Form1->Memo1)->textInterface();
        int start = 0, end = 0;
        QCOMPARE(memo->textAtOffset(memo->cursorPosition(), QAccessible::LineBoundary, &start, &end).trimmed(),
                 kLine1 + "0%");
        QCOMPARE(run(), QString());
        QTRY_VERIFY2(announcements.said == QStringList({zero, zero}), qPrintable(seen()));
        Form1->Edit4->SetText("1");
        QCOMPARE(run(), QString());
        QTRY_VERIFY2(announcements.said.size() == 3, qPrintable(seen()));
        const QStringList lines = Form1->Memo1->Lines()->Strings();
        QCOMPARE(announcements.said.last(), lines[0] + ". " + lines[1] + ".");
        Form1->Edit2->SetText("x");
        QCOMPARE(run(), Utf8("'x' is not a valid integer value."));
        QCOMPARE(program.boxes.size(), size_t(1));
        QCoreApplication::processEvents();
        QCOMPARE(announcements.said.size(), 3);
    }

    // A line the program adds leaves the caret where it was, even where the line goes in.
    void addedLinesLeaveTheCaret() {
        ProgramFixture program;
        program.Start();
        TMemo* memo = Form1->Memo1;
        memo->Clear();
        memo->Lines()->Add("first line");
        QCOMPARE(memo->textCursor().position(), 0);
        memo->moveCursor(QTextCursor::End);
        const int end = memo->textCursor().position();
        memo->Lines()->Add("second line");
        QCOMPARE(memo->textCursor().position(), end);
        QCOMPARE(memo->Lines()->Strings(), QStringList({"first line", "second line"}));
    }

    // A choice in a dialog gives the new banner, its two lines as one sentence, once the main
    // window is active again, and only once.
    void dialogChoiceAnnouncesTheBanner_data() {
        QTest::addColumn<bool>("die");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("said");
        QTest::newRow("heads") << false << 1 << Utf8("Опыт с монетой выбрасываем орел");
        QTest::newRow("tails") << false << 2 << Utf8("Опыт с монетой выбрасываем решку");
        QTest::newRow("5") << true << 5 << Utf8("Опыт с кубиком выбрасываем число 5");
    }
    void dialogChoiceAnnouncesTheBanner() {
        QFETCH(bool, die);
        QFETCH(int, button);
        QFETCH(QString, said);
        ProgramFixture program;
        program.Start();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        Announcements announcements;
        (die ? Form1->N3 : Form1->N2)->trigger();
        TForm* dialog = die ? static_cast<TForm*>(Form3) : static_cast<TForm*>(Form2);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        Click(dialog->findChild<TBitBtn*>(QString("BitBtn%1").arg(button)));
        QVERIFY(!dialog->isVisible());
        // Said to the main window, not to the closing dialog.
        QCoreApplication::processEvents();
        QVERIFY(announcements.said.isEmpty() || Form1->isActiveWindow());
        Form1->activateWindow();
        QTRY_COMPARE(announcements.said, QStringList{said});
        Form4->SetVisible(true);
        QVERIFY(QTest::qWaitForWindowActive(Form4));
        Form4->Close();
        Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        QCoreApplication::processEvents();
        QCOMPARE(announcements.said, QStringList{said});
    }
};

QTEST_MAIN(TestMainWindowReader)
#include "tst_mainwindow_reader.moc"
