// The main window as a student first sees it, and what a run leaves in it.
#include <QtTest>

#include <QAccessible>
#include <QMenu>
#include <QRegularExpression>

#include <set>

#include "ProgramFixture.h"
#include "engine/Count.h"
#include "engine/Engine.h"

namespace {

const QString kBannerHeads = Utf8("Опыт с монетой\nвыбрасываем орел");
const QString kLine1 = Utf8("Вер. вып. в первом оп. = ");
const QString kLine2 = Utf8("Вер. вып. во-втором оп. = ");

void Click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }

// The main window as it is on the screen, not as it would paint now.
QImage OnScreen() { return Form1->windowHandle()->screen()->grabWindow(Form1->winId()).toImage(); }

QRect ClientRect(QWidget* control) {
    return QRect(control->mapTo(Form1, QPoint(0, 0)) * Form1->devicePixelRatio(), control->size() * Form1->devicePixelRatio());
}

// The two zero bars of a fresh window, of a run under way and of a failed run.
void VerifyZeroBars(TBarSeries* s) {
    QCOMPARE(s->Count(), 2);
    QCOMPARE(s->XValue(0), 0.0);
    QCOMPARE(s->XValue(1), 1.0);
    QCOMPARE(s->YValue(0), 0.0);
    QCOMPARE(s->YValue(1), 0.0);
    QCOMPARE(s->Label(0), Utf8("Опыт № 1"));
    QCOMPARE(s->Label(1), Utf8("Опыт № 2"));
    QCOMPARE(s->Color(0), 255u);
    QCOMPARE(s->Color(1), 65025u);
}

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
            if (object != nullptr && object->role() == QAccessible::Notification) said << object->text(QAccessible::Name);
        }
        return false;
    }
};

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

// A run of columns or rows of a picture.
struct Run {
    int first, last;
    int Width() const { return last - first + 1; }
};

// The runs of indices in [from, to) for which on(index) holds.
template <typename On>
QList<Run> Runs(int from, int to, On on) {
    QList<Run> runs;
    for (int i = from; i < to; ++i) {
        if (!on(i)) continue;
        if (!runs.isEmpty() && runs.back().last == i - 1)
            runs.back().last = i;
        else
            runs.push_back({i, i});
    }
    return runs;
}

// One line of the banner, read from its rows of the banner's picture. A pixel's cover is how
// much of it the blue text paints over the window's grey, from 0 to 1, as text is smoothed: a
// stroke covers at least half, and a column without a pixel covered a quarter is blank.
struct BannerLine {
    QString text;
    QImage picture;
    double window;    // the red of the window's grey
    QList<double> x;  // where each character begins, and where the last one ends

    double Cover(int c, int r) const { return (window - qRed(picture.pixel(c, r))) / window; }
    bool Stroke(int c, int r) const { return Cover(c, r) >= 0.5; }
    int Strokes(int c) const {
        int n = 0;
        for (int r = 0; r < picture.height(); ++r) n += Stroke(c, r);
        return n;
    }
    bool Blank(int c) const {
        for (int r = 0; r < picture.height(); ++r)
            if (Cover(c, r) >= 0.25) return false;
        return true;
    }
    // The blank columns between the line's first and last written ones.
    QList<Run> Gaps() const {
        const QList<Run> written = Runs(0, picture.width(), [&](int c) { return !Blank(c); });
        if (written.isEmpty()) return {};
        return Runs(written.front().first, written.back().last, [&](int c) { return Blank(c); });
    }
    // Whether a gap lies where the character at i is drawn.
    bool Under(const Run& gap, int i) const { return gap.first <= x[i + 1] && gap.last + 1 >= x[i]; }
    // The index of the space that a gap separates the words at, or -1 inside a word.
    int SpaceAt(const Run& gap) const {
        for (int i = 0; i < text.size(); ++i)
            if (text[i] == ' ' && Under(gap, i)) return i;
        return -1;
    }
    // The stems of the letter at i: its columns whose strokes reach three quarters of those of
    // its tallest column.
    QList<Run> Stems(int i) const {
        const int from = qRound(x[i]), to = qRound(x[i + 1]);
        int tallest = 0;
        for (int c = from; c < to; ++c) tallest = std::max(tallest, Strokes(c));
        return Runs(from, to, [&](int c) { return 4 * Strokes(c) >= 3 * tallest; });
    }
    // The stroke pixels of the letter at i above the top of its stems, where the breve of «й»
    // stands: a stem rises from its lowest stroke as far as its strokes go on unbroken.
    int AboveStems(int i) const {
        int top = picture.height();
        for (const Run& stem : Stems(i))
            for (int c = stem.first; c <= stem.last; ++c) {
                int r = picture.height() - 1;
                while (r >= 0 && !Stroke(c, r)) --r;
                while (r >= 0 && Stroke(c, r)) --r;
                top = std::min(top, r + 1);
            }
        int n = 0;
        for (int c = qRound(x[i]); c < qRound(x[i + 1]); ++c)
            for (int r = 0; r < top; ++r) n += Stroke(c, r);
        return n;
    }
};

// The lines as the label draws them, each centred, one under the other; they are told apart at
// the emptiest row between them, as a descender may touch the line below.
QList<BannerLine> ReadBanner(TLabel* label) {
    const QImage image = label->grab().toImage();
    const double window = label->palette().color(QPalette::Window).red();
    const QStringList texts = label->Caption().split('\n');
    QList<int> inRow(image.height(), 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) inRow[y] += qRed(image.pixel(x, y)) <= 0.75 * window;
    const QList<Run> written = Runs(0, image.height(), [&](int y) { return inRow[y] > 0; });
    if (written.isEmpty()) return {};
    const int top = written.front().first, height = written.back().last + 1 - top, n = int(texts.size());
    QList<int> borders = {top};
    for (int k = 1; k < n; ++k) {
        const int middle = top + height * k / n, reach = height / (2 * n);
        borders.push_back(int(std::min_element(inRow.begin() + middle - reach, inRow.begin() + middle + reach + 1) - inRow.begin()));
    }
    borders.push_back(top + height);

    const QFontMetricsF metrics(label->font());
    const QRect room = label->contentsRect();
    QList<BannerLine> lines;
    for (int k = 0; k < n; ++k) {
        BannerLine line{texts[k], image.copy(0, borders[k], image.width(), borders[k + 1] - borders[k]), window, {}};
        const double left = room.left() + (room.width() - metrics.horizontalAdvance(line.text)) / 2;
        for (int i = 0; i <= line.text.size(); ++i) line.x.push_back(left + metrics.horizontalAdvance(line.text.left(i)));
        lines.push_back(line);
    }
    return lines;
}

QString Widths(const QList<Run>& runs) {
    QStringList widths;
    for (const Run& run : runs) widths << QString("%1 at %2").arg(run.Width()).arg(run.first);
    return widths.join(", ");
}

// What is wrong with the banner as drawn now, or nothing: every stem of «п» and «н» is at least
// 2 pixels wide, «й» has its breve, each space leaves a gap, and no gap inside a word is even
// half as wide as the space after «Опыт».
QString BannerFaults(TLabel* label) {
    const QList<BannerLine> lines = ReadBanner(label);
    if (lines.size() != 2) return QString("%1 lines of text").arg(lines.size());
    int space = 0;
    for (const Run& gap : lines[0].Gaps())
        if (lines[0].SpaceAt(gap) == lines[0].text.indexOf(' ')) space = gap.Width();
    if (space == 0) return Utf8("no gap after «Опыт»: gaps %1").arg(Widths(lines[0].Gaps()));
    QStringList faults;
    for (const BannerLine& line : lines) {
        const QList<Run> gaps = line.Gaps();
        int spaces = 0;
        for (const Run& gap : gaps) {
            if (line.SpaceAt(gap) >= 0)
                ++spaces;
            else if (2 * gap.Width() >= space)
                faults << Utf8("«%1»: a gap of %2 inside a word, the space after «Опыт» is %3").arg(line.text, Widths({gap})).arg(space);
        }
        if (spaces != line.text.count(' ')) faults << Utf8("«%1»: words run together, gaps %2").arg(line.text, Widths(gaps));
        for (int i = 0; i < line.text.size(); ++i) {
            if (line.text[i] == QChar(u'п') || line.text[i] == QChar(u'н')) {
                const QList<Run> stems = line.Stems(i);
                if (stems.size() != 2 || std::any_of(stems.begin(), stems.end(), [](const Run& s) { return s.Width() < 2; }))
                    faults << Utf8("«%1»: the stems of «%2» are %3").arg(line.text, line.text[i], Widths(stems));
            }
            if (line.text[i] == QChar(u'й') && line.AboveStems(i) < 3)
                faults << Utf8("«%1»: the breve of «й» is %2 pixels").arg(line.text).arg(line.AboveStems(i));
        }
    }
    return faults.join("; ");
}

}  // namespace

class TestMainWindow : public QObject {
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
        QCOMPARE(Form1->Chart1->Series(0), Form1->Series1);
        QCOMPARE(Form1->Chart1->TitleText(), Utf8("Уровни вероятности в разных опытах"));
        QCOMPARE(Form1->Chart1->LeftAxisMinimum(), 0.0);
        QCOMPARE(Form1->Chart1->LeftAxisMaximum(), 100.0);
        QVERIFY(Form1->Series1->MarksVisible);
        QCOMPARE(Form1->Series1->MarksArrowLength, 20);
        // Only the main window is shown; the others exist, hidden.
        for (TForm* hidden : std::initializer_list<TForm*>{Form2, Form3, Form4}) {
            QVERIFY(hidden != nullptr);
            QVERIFY(!hidden->isVisible());
        }
        // The coin video is open, attached to the panel, and not playing.
        QVERIFY(Form1->MediaPlayer1->IsOpen());
        QVERIFY(Form1->MediaPlayer1->HasVideo());
        QVERIFY(!Form1->MediaPlayer1->IsPlaying());
        QCOMPARE(Form1->MediaPlayer1->FileName(), Utf8("Руб.wmv"));
        QCOMPARE(Form1->MediaPlayer1->Display(), static_cast<QWidget*>(Form1->Panel1));
        // The hint is kept but never shown.
        QCOMPARE(Form1->Button1->Hint(), Utf8("Сделать так чтобы компьютер закидался монеткой до потери сознания..."));
        QVERIFY(Form1->Button1->toolTip().isEmpty());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form1->Edit2));
    }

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
        auto* control = Form1->findChild<QWidget*>(name);
        QVERIFY(control != nullptr);
        QCOMPARE(control->isVisible(), shown);
        QCOMPARE(control->pos(), geometry.topLeft());
        // Labels size themselves to their text; the others keep their designed size.
        if (geometry.width() > 0) QCOMPARE(control->size(), geometry.size());
    }

    void labelsFitTheirText() {
        ProgramFixture program;
        program.Start();
        // With the designed font the long label ends before its field begins.
        QVERIFY2(Form1->Label3->geometry().right() < Form1->Edit3->x(), qPrintable(QString::number(Form1->Label3->width())));
        QVERIFY(Form1->Label2->geometry().right() < Form1->Edit2->x());
    }

    // The banner is the window's largest text: bold, and each word of it whole, its letters
    // with all their marks, after every choice of the coin's side or the die's face.
    void bannerIsBoldAndWhole() {
        ProgramFixture program;
        program.Start();
        // Tahoma's letters and spacing, bold in the banner alone.
        QCOMPARE(QFontInfo(Form1->Label5->font()).family(), QString("Tahoma"));
        QVERIFY(QFontInfo(Form1->Label5->font()).bold());
        QCOMPARE(QFontInfo(Form1->Label2->font()).family(), QString("Tahoma"));
        QVERIFY(!QFontInfo(Form1->Label2->font()).bold());
        QList<TBitBtn*> choices = {nullptr};  // the start state first
        for (TForm* dialog : std::initializer_list<TForm*>{Form2, Form3}) choices << dialog->findChildren<TBitBtn*>();
        for (TBitBtn* button : choices) {
            if (button != nullptr) {
                static_cast<TForm*>(button->window())->SetVisible(true);
                Click(button);
            }
            const QString faults = BannerFaults(Form1->Label5);
            QVERIFY2(faults.isEmpty(), qPrintable(Form1->Label5->Caption().replace('\n', " / ") + ": " + faults));
        }
    }

    void tabOrder() {
        ProgramFixture program;
        program.Start();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form1->Edit2));
        const QList<QWidget*> expected = {Form1->Edit3, Form1->Button1, Form1->Memo1, Form1->ButtonGroup1,
                                          Form1->ButtonGroup2, Form1->Edit2};
        for (QWidget* next : expected) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    void panelFollowsTheWindowSize() {
        ProgramFixture program;
        program.Start();
        const QRect button = Form1->Button1->geometry(), chart = Form1->Chart1->geometry();
        const int menu = Form1->height() - Form1->ClientHeight();
        Form1->resize(811, 535 + menu);
        QTRY_COMPARE(Form1->ClientWidth(), 811);
        QCOMPARE(Form1->Panel1->geometry(), QRect(24, 145, 817 - 300, 368));
        QCOMPARE(Form1->Button1->geometry(), button);
        QCOMPARE(Form1->Chart1->geometry(), chart);
        Form1->resize(200, 150 + menu);
        QTRY_COMPARE(Form1->ClientWidth(), 200);
        QCOMPARE(Form1->Panel1->geometry().topLeft(), QPoint(24, 145));
        QCOMPARE(Form1->Panel1->width(), 0);
    }

    void defaultRun() {
        ProgramFixture program;
        program.Start();
        Click(Form1->Button1);
        QVERIFY(program.boxes.empty());
        const QStringList lines = Form1->Memo1->Lines()->Strings();
        QCOMPARE(lines.size(), 2);
        QVERIFY(Form1->Memo1->Text().endsWith('\n'));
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
        QCOMPARE(s->YValue(0), double(p1));
        QCOMPARE(s->YValue(1), double(p2));
        QCOMPARE(s->Label(0), QString::number(p1) + "%");
        QCOMPARE(s->Label(1), QString::number(p2) + "%");
        QCOMPARE(s->Color(0), 255u);
        QCOMPARE(s->Color(1), 65025u);

        // The results are there while the video plays on, and it shows in the panel.
        QVERIFY(Form1->MediaPlayer1->IsPlaying());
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
        QTest::newRow("first count zero") << "0" << "10000" << "Invalid floating point operation.";
        QTest::newRow("second count zero") << "7" << "0" << "Invalid floating point operation.";
        QTest::newRow("letters") << "abc" << "10000" << "'abc' is not a valid integer value.";
        QTest::newRow("empty") << "" << "10000" << "'' is not a valid integer value.";
        QTest::newRow("trailing space") << "12 " << "10000" << "'12 ' is not a valid integer value.";
        QTest::newRow("above range") << "2147483648" << "10000" << "'2147483648' is not a valid integer value.";
        QTest::newRow("only the first bad field") << "abc" << "xyz" << "'abc' is not a valid integer value.";
        QTest::newRow("second field bad") << "7" << "1e4" << "'1e4' is not a valid integer value.";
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
        Form1->Edit3->SetText("10000");
        Click(Form1->Button1);
        QCOMPARE(program.boxes.size(), size_t(1));
        QCOMPARE(Form1->Memo1->Lines()->Count(), 2);
    }

    void acceptedCounts_data() {
        QTest::addColumn<QString>("edit2");
        QTest::addColumn<QString>("edit4");
        QTest::addColumn<QString>("first");   // regular expression for p1
        QTest::addColumn<QString>("second");  // and for p2
        QTest::newRow("negative count") << "-5" << "1" << "0" << "\\d+";
        QTest::newRow("lowest count") << "-2147483648" << "1" << "0" << "\\d+";
        QTest::newRow("leading spaces") << "  12" << "1" << "(0|8|17|25|33|42|50|58|67|75|83|92|100)" << "\\d+";
        QTest::newRow("hex 16") << "$10" << "1" << "(0|6|12|19|25|31|38|44|50|56|62|69|75|81|88|94|100)" << "\\d+";
        QTest::newRow("0x hex 16") << "0x10" << "1" << "(0|6|12|19|25|31|38|44|50|56|62|69|75|81|88|94|100)" << "\\d+";
        QTest::newRow("outcome outside the coin") << "7" << "5" << "0" << "0";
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
        QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(kLine1) + first + "%$").match(lines[0]).hasMatch(),
                 qPrintable(lines[0]));
        QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(kLine2) + second + "%$").match(lines[1]).hasMatch(),
                 qPrintable(lines[1]));
        QCOMPARE(Form1->Series1->Label(0), lines[0].mid(kLine1.size()));
    }

    void missingVideoStopsTheRunBeforeTheFields() {
        ProgramFixture program;
        program.Start();
        Click(Form1->Button1);
        QVERIFY(QFile::remove(program.Path(Utf8("Руб.wmv"))));
        Form1->Edit2->SetText("abc");
        Click(Form1->Button1);
        QCOMPARE(program.boxes.size(), size_t(1));
        QCOMPARE(program.boxes[0].Text, Utf8("Не найден видеофайл «Руб.wmv»."));
        QCOMPARE(Form1->Memo1->Text(), QString());
        VerifyZeroBars(Form1->Series1);
        QVERIFY(!Form1->MediaPlayer1->IsOpen());
        QVERIFY(Form1->Panel1->VideoFrame().isNull());
    }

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
            QVERIFY2(held.copy(ClientRect(results)) == start.copy(ClientRect(results)), qPrintable(results->objectName()));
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

    // A long count runs off the window's thread: the video goes on showing new frames while the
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

    // A run below the threaded count's break-even counts on the window's thread, which handles
    // nothing else meanwhile; a longer one lets the window's thread go on.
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
        bool handled = false;
        QTimer::singleShot(0, Form1, [&] { handled = true; });
        Click(Form1->Button1);
        QCOMPARE(handled, goesOn);
        QCOMPARE(Form1->Memo1->Lines()->Count(), 2);
    }

    void secondClickRestartsTheVideo() {
        ProgramFixture program;
        program.Start();
        Click(Form1->Button1);
        // Well into the video, which is still playing.
        QTRY_VERIFY_WITH_TIMEOUT(Form1->MediaPlayer1->Position() > 500, 20000);
        Click(Form1->Button1);
        QVERIFY(Form1->MediaPlayer1->IsPlaying());
        QCOMPARE(Form1->Memo1->Lines()->Count(), 2);
        QVERIFY(program.boxes.empty());
    }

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
        const QString p1 = IntToStr(qRound(Form1->Series1->YValue(0))), p2 = IntToStr(qRound(Form1->Series1->YValue(1)));
        QCOMPARE(chart->text(QAccessible::Description), Utf8("Столбик 1, «%1%»: %1 из 100. Столбик 2, «%2%»: %2 из 100.").arg(p1, p2));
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

    // The two empty button groups stay tab stops, so a keyboard user must see where the focus is.
    void buttonGroupsShowTheFocus() {
        ProgramFixture program;
        program.Start();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form1->Edit2));
        for (int i = 0; i < 3; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        for (TButtonGroup* group : {Form1->ButtonGroup1, Form1->ButtonGroup2}) {
            QVERIFY(!QAccessible::queryAccessibleInterface(group)->text(QAccessible::Name).isEmpty());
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
        QCOMPARE(Form1->N1->font().family(), QString("Tahoma"));
        QCOMPARE(Form1->N1->font().pixelSize(), 11);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
