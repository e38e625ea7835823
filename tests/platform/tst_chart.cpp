// The result chart as the student sees it: bars in their colours at their heights on the fixed
// 0 to 100 scale, the labels under them, whole marks above them, the window's grey behind.
// Everything is read from grabs of the chart, a few pixels at a time.
#include <QtTest>

#include "FakeClock.h"
#include "ProgramFixture.h"
#include "engine/Engine.h"

namespace {

const QColor kRed(255, 0, 0), kGreen(1, 254, 0), kMarkBack(255, 255, 225), kWhite(255, 255, 255);

// The smallest rectangle holding every pixel of `region` that `pick` chooses; null if none.
template <class Pick>
QRect Find(const QImage& image, const QRect& region, Pick pick) {
    QRect found;
    const QRect r = region & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (pick(image.pixelColor(x, y))) found |= QRect(x, y, 1, 1);
    return found;
}
QRect FindColour(const QImage& image, const QRect& region, const QColor& colour) {
    return Find(image, region, [&](const QColor& c) { return c == colour; });
}
// Ink of the chart's black text and lines, antialiased edges included.
QRect FindInk(const QImage& image, const QRect& region) {
    return Find(image, region, [](const QColor& c) { return c.lightness() < 110; });
}

void Click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }

// A clock reading from which seven coin tosses give four heads: 57%.
quint64 ReadingFor57Percent() {
    for (quint64 c = 1;; ++c) {
        engine::SetSeed(quint32(c));
        if (engine::CountDrawsPlain(2, 1, 7) == 4) return c;
    }
}

}  // namespace

class TestChart : public QObject {
    Q_OBJECT
private slots:
    // Each case is a state of the main window; the chart must show its two points as the
    // series holds them.
    void chartShowsTheBars_data() {
        QTest::addColumn<QString>("edit1");
        QTest::addColumn<QString>("edit4");
        QTest::addColumn<bool>("run");
        QTest::addColumn<bool>("fakeClock");
        QTest::addColumn<double>("first");  // the first bar's value, -1 where the run decides it
        // clang-format off
        QTest::newRow("start state") << "2" << "1" << false << false << 0.0;
        QTest::newRow("0%: a coin counting threes") << "2" << "3" << true << false << 0.0;
        QTest::newRow("57%: four heads in seven") << "2" << "1" << true << true << 57.0;
        QTest::newRow("100%: one possible outcome") << "1" << "1" << true << false << 100.0;
        // clang-format on
    }
    void chartShowsTheBars() {
        QFETCH(QString, edit1);
        QFETCH(QString, edit4);
        QFETCH(bool, run);
        QFETCH(bool, fakeClock);
        QFETCH(double, first);
        ProgramFixture program;
        program.Start();
        Form1->Edit1->SetText(edit1);
        Form1->Edit4->SetText(edit4);
        if (fakeClock) FakeClock::Install(ReadingFor57Percent());
        if (run) Click(Form1->Button1);
        QVERIFY(program.boxes.empty());
        TBarSeries* s = Form1->Series1;
        QCOMPARE(s->Count(), 2);
        QCOMPARE(s->YValue(0), first);
        if (first == 100.0) QCOMPARE(s->YValue(1), 100.0);
        if (first == 0.0) QCOMPARE(s->YValue(1), 0.0);

        TChart* chart = Form1->Chart1;
        const QImage image = chart->grab().toImage();
        const QRect plot = chart->PlotRect();
        const QColor face = Form1->palette().color(QPalette::Window);
        const QColor ink = Form1->palette().color(QPalette::WindowText);
        const QFontMetrics metrics(chart->font());

        // The plot's frame is where the scale says, and the scale is 0 to 100 with a tick at
        // every labelled value.
        QCOMPARE(chart->LeftAxisMinimum(), 0.0);
        QCOMPARE(chart->LeftAxisMaximum(), 100.0);
        const auto yOf = [&](double v) { return plot.bottom() - qRound(v / 100 * (plot.bottom() - plot.top())); };
        QCOMPARE(image.pixelColor(plot.left(), plot.top()), ink);
        QCOMPARE(image.pixelColor(plot.right(), plot.bottom()), ink);
        for (int v = 0; v <= 100; v += 20) {
            QCOMPARE(image.pixelColor(plot.left() - 2, yOf(v)), ink);
            // The value's label stands left of its tick, as wide as its digits.
            const QRect label = FindInk(image, QRect(0, yOf(v) - 4, plot.left() - 5, 9));
            QVERIFY2(qAbs(label.width() - metrics.boundingRect(QString::number(v)).width()) <= 2,
                     qPrintable(QString("label %1 is %2 wide").arg(v).arg(label.width())));
        }

        // No legend, no white back wall: the window's grey shows between the grid lines, and
        // no pixel inside the chart's frame is white.
        QCOMPARE(image.pixelColor(plot.left() + 3, plot.top() + 3), face);
        QCOMPARE(image.pixelColor(plot.right() - 3, (yOf(80) + yOf(100)) / 2), face);
        QVERIFY(FindColour(image, image.rect().adjusted(1, 1, -2, -2), kWhite).isNull());
        QVERIFY(FindInk(image, QRect(plot.right() + 2, plot.top(), chart->width(), plot.height())).isNull());

        for (int i = 0; i < 2; ++i) {
            const QColor colour = i == 0 ? kRed : kGreen;
            const QString text = s->Label(i);
            const QRect slot(plot.left() + i * plot.width() / 2, 0, plot.width() / 2, chart->height());
            const int top = yOf(s->YValue(i));

            // The bar: its colour from just under its top down to the axis, or nothing at 0.
            const QRect bar = FindColour(image, slot, colour);
            if (s->YValue(i) == 0) {
                QVERIFY2(bar.isNull(), qPrintable(text));
            } else {
                QVERIFY2(qAbs(bar.top() - (top + 1)) <= 1,
                         qPrintable(QString("bar top %1, scale %2").arg(bar.top()).arg(top)));
                QCOMPARE(bar.bottom(), plot.bottom() - 1);
                QVERIFY(bar.width() > plot.width() / 4);
            }
            // The label under the bar, centred on it.
            const int centre = slot.center().x();
            const QRect under = FindInk(
                image, QRect(slot.left(), plot.bottom() + 6, slot.width(), chart->height() - plot.bottom() - 7));
            QVERIFY2(qAbs(under.width() - metrics.boundingRect(text).width()) <= 2,
                     qPrintable(QString("'%1' under the bar is %2 wide").arg(text).arg(under.width())));
            QVERIFY(qAbs(under.center().x() - centre) <= 2);

            // The mark: a whole box inside the chart, 20 pixels above the bar's top unless that
            // would take it over the chart's edge, and the label in it.
            const QRect back = FindColour(image, QRect(slot.left(), 0, slot.width(), top), kMarkBack);
            QVERIFY2(!back.isNull(), qPrintable(text));
            const QRect frame = back.adjusted(-1, -1, 1, 1);
            QVERIFY(image.rect().adjusted(1, 1, -1, -1).contains(frame));
            for (const QPoint corner : {frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight()})
                QCOMPARE(image.pixelColor(corner), ink);
            QVERIFY(qAbs(frame.center().x() - centre) <= 2);
            if (top - 20 - frame.height() >= 0)
                QCOMPARE(top - frame.bottom(), 20);
            else
                QCOMPARE(frame.top(), 1);
            const QRect written = FindInk(image, back.adjusted(1, 1, -1, -1));
            QVERIFY2(qAbs(written.width() - metrics.boundingRect(text).width()) <= 2,
                     qPrintable(QString("'%1' in the mark is %2 wide").arg(text).arg(written.width())));
        }
    }

    // The run repaints its window before it opens the video: what the student sees then is
    // the chart's present points, not those of the run before.
    void repaintPaintsTheChartAtOnce() {
        ProgramFixture program;
        program.Start();
        Form1->Edit1->SetText("1");
        Click(Form1->Button1);  // two full bars
        QCOMPARE(Form1->Series1->YValue(0), 100.0);
        QApplication::processEvents();

        struct PaintSeen : QObject {
            std::vector<double> painted;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Paint) painted.push_back(Form1->Series1->YValue(0));
                return false;
            }
        } seen;
        Form1->Chart1->installEventFilter(&seen);
        Form1->ResetBars();
        QVERIFY(seen.painted.empty());  // a change alone only schedules a paint
        Form1->Repaint();
        QCOMPARE(seen.painted, std::vector<double>{0.0});
        Form1->Chart1->removeEventFilter(&seen);
    }

    // A label-less point's mark shows its value; values beyond the scale stay inside the plot.
    void markShowsTheValueWithoutALabel() {
        ProgramFixture program;
        program.Start();
        TBarSeries* s = Form1->Series1;
        s->Clear();
        s->Add(42, "", 255);
        s->Add(150, "150%", 65025);
        QCOMPARE(s->MarkText(0), QString("42"));
        QCOMPARE(s->MarkText(1), QString("150%"));
        TChart* chart = Form1->Chart1;
        const QImage image = chart->grab().toImage();
        const QRect plot = chart->PlotRect();
        QVERIFY(plot.contains(chart->BarRect(1)));
        QCOMPARE(chart->BarRect(1).top(), plot.top());
        QVERIFY(chart->rect().contains(chart->MarkRect(1)));
        const QRect green = FindColour(image, chart->rect(), kGreen);
        QCOMPARE(green.top(), plot.top() + 1);

        // Without a title a full bar's mark would stand over the chart's top edge; it stays
        // whole at the edge instead.
        chart->SetTitleText(QString());
        const QRect top = chart->PlotRect();
        QVERIFY(top.top() - 20 - chart->MarkRect(1).height() < 0);
        const QRect back = FindColour(chart->grab().toImage(), QRect(top.center().x(), 0, top.width() / 2, top.top()),
                                      kMarkBack);
        QCOMPARE(back.top() - 1, 1);
        QCOMPARE(chart->MarkRect(1).top(), 1);
    }
};

QTEST_MAIN(TestChart)
#include "tst_chart.moc"
