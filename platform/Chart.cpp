#include "platform/Chart.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Room between the chart's edge and what it draws, and the length of an axis tick.
constexpr int kMargin = 4;
constexpr int kTick = 4;
// Between a value label and its tick, and between the plot's top and what stands above it.
constexpr int kLabelGap = 2;
// Between the plot's right edge and the chart's margin.
constexpr int kPlotRightGap = 4;
// A bar takes this share of the room that each point has along the bottom axis.
constexpr double kBarWidthShare = 0.7;
// A mark's box around its text: this much wider and taller than the text.
constexpr int kMarkPadWidth = 6;
constexpr int kMarkPadHeight = 2;
const QColor kMarkBack(255, 255, 225);
const QColor kTitleInk(0, 0, 255);

QString AxisLabel(double value) { return QString::number(value, 'g', 10); }

// Screen readers are told that the chart is a chart; a plain widget would be a filler.
QAccessibleInterface* ChartAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("TChart") && object != nullptr && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Chart);
    return nullptr;
}

}  // namespace

void TBarSeries::Clear() {
    points_.clear();
    chart_->SeriesChanged();
}

void TBarSeries::Add(double value, const QString& label, TColor color) {
    points_.push_back({double(points_.size()), value, label, color});
    chart_->SeriesChanged();
}

QString TBarSeries::MarkText(int i) const { return Label(i).isEmpty() ? QString::number(YValue(i)) : Label(i); }

TChart::TChart(QWidget* parent) : QWidget(parent) {
    static const bool accessible = (QAccessible::installFactory(ChartAccessible), true);
    Q_UNUSED(accessible);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(this, &TChart::SettingsChanged, this, qOverload<>(&QWidget::update));
}

void TChart::SetTitleText(const QString& text) {
    title_ = text;
    setAccessibleName(text);
    update();
}

void TChart::SeriesChanged() {
    setAccessibleDescription(BarsInWords());
    update();
}

QString TChart::BarsInWords() const {
    if (series_.Count() == 0) return "Нет столбиков.";
    QStringList bars;
    for (int i = 0; i < series_.Count(); ++i)
        bars << QString("Столбик %1, «%2»: %3 из %4.")
                    .arg(i + 1)
                    .arg(series_.MarkText(i), AxisLabel(series_.YValue(i)), AxisLabel(leftMaximum_));
    return bars.join(' ');
}

void TChart::SetMarksVisible(bool on) {
    series_.MarksVisible = on;
    update();
}

void TChart::SetMarksArrowLength(int pixels) {
    series_.MarksArrowLength = pixels;
    update();
}

double TChart::AxisIncrement() const {
    // The smallest of 1, 2, 5 times a power of ten that keeps the labels apart.
    const double range = leftMaximum_ - leftMinimum_;
    const int room = PlotRect().height();
    if (!(range > 0) || room <= 0) return 0;
    const double minimum = range * (fontMetrics().height() + 2) / room;
    const double power = std::pow(10.0, std::floor(std::log10(minimum)));
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * power >= minimum) return factor * power;
    return 10 * power;
}

QRect TChart::TitleRect() const {
    return QRect(kMargin, kMargin, width() - 2 * kMargin, title_.isEmpty() ? 0 : fontMetrics().height());
}

QRect TChart::PlotRect() const {
    const QFontMetrics fm = fontMetrics();
    // Above the plot: the title, then room for half the top label, or for the marks' arrows,
    // so that only a mark of a nearly full bar reaches up to the title.
    const int above = std::max(fm.height() / 2, series_.MarksVisible ? series_.MarksArrowLength : 0);
    const int top = TitleRect().bottom() + 1 + above + kLabelGap;
    // Below it: a tick and one line of bar labels.
    const int bottom = height() - kMargin - fm.height() - kTick - 1;
    // Left of it: the widest value label and its tick.
    const int labels = std::max(fm.horizontalAdvance(AxisLabel(leftMinimum_)),
                                fm.horizontalAdvance(AxisLabel(leftMaximum_)));
    const int left = kMargin + labels + kLabelGap + kTick;
    const int right = width() - kMargin - kPlotRightGap;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

int TChart::ValueToY(double value) const {
    const QRect plot = PlotRect();
    const double low = leftMinimum_, high = leftMaximum_;
    const double share = high > low ? (value - low) / (high - low) : 0;
    return plot.bottom() - int(std::lround(std::clamp(share, 0.0, 1.0) * (plot.bottom() - plot.top())));
}

QRect TChart::BarRect(int i) const {
    if (i < 0 || i >= series_.Count()) return QRect();
    const QRect plot = PlotRect();
    // The bottom axis runs from half a step before the first X to half a step after the last.
    double first = series_.XValue(0), last = first;
    for (int j = 0; j < series_.Count(); ++j) {
        first = std::min(first, series_.XValue(j));
        last = std::max(last, series_.XValue(j));
    }
    const double unit = plot.width() / (last - first + 1);
    const double centre = plot.left() + (series_.XValue(i) - first + 0.5) * unit;
    const int half = std::max(1, int(std::lround(unit * kBarWidthShare / 2)));
    // Every bar stands on the axis's bottom.
    const int x = int(std::lround(centre));
    return QRect(QPoint(x - half, ValueToY(series_.YValue(i))), QPoint(x + half, plot.bottom()));
}

QPointF TChart::BarTop(int i) const {
    const QRect bar = BarRect(i);
    return QPointF(bar.center().x(), bar.top());
}

QRect TChart::MarkRect(int i) const {
    if (!series_.MarksVisible || i < 0 || i >= series_.Count()) return QRect();
    const QFontMetrics fm = fontMetrics();
    const QPointF top = BarTop(i);
    // The arrow runs up from the bar's top to the mark's bottom edge.
    const QSize size(fm.horizontalAdvance(series_.MarkText(i)) + kMarkPadWidth, fm.height() + kMarkPadHeight);
    QRect box(QPoint(int(top.x()) - size.width() / 2, int(top.y()) - series_.MarksArrowLength - size.height() + 1),
              size);
    // Always whole inside the chart, even where that means covering the title.
    const QRect inside = rect().adjusted(1, 1, -1, -1);
    box.moveLeft(std::clamp(box.left(), inside.left(), std::max(inside.left(), inside.right() - box.width() + 1)));
    box.moveTop(std::clamp(box.top(), inside.top(), std::max(inside.top(), inside.bottom() - box.height() + 1)));
    return box;
}

void TChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect plot = PlotRect();
    DrawFrame(p);
    DrawTitle(p);
    DrawLeftAxis(p, plot);
    DrawBars(p, plot);
    // The marks last: above everything else, the title included.
    DrawMarks(p);
}

// The chart's own colour, in a raised frame like the window's other panels.
void TChart::DrawFrame(QPainter& p) const {
    const QPalette pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Window));
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(0, 0, 0, height() - 1);
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
    p.drawLine(width() - 1, 0, width() - 1, height() - 1);
}

void TChart::DrawTitle(QPainter& p) const {
    p.setPen(kTitleInk);
    p.drawText(TitleRect(), Qt::AlignHCenter | Qt::AlignTop, title_);
}

// Grid lines across the plot, ticks and labels left of it, every step; then the plot's frame.
// The plot itself is not filled: the chart's own colour shows through.
void TChart::DrawLeftAxis(QPainter& p, const QRect& plot) const {
    const QPalette pal = palette();
    const QFontMetrics fm = fontMetrics();
    const QColor ink = pal.color(QPalette::WindowText);
    const double low = leftMinimum_, high = leftMaximum_, step = AxisIncrement();
    if (step > 0) {
        const double first = std::ceil(low / step - 1e-9) * step;
        for (int k = 0; first + k * step <= high + step * 1e-9; ++k) {
            const double v = first + k * step;
            const int y = ValueToY(v);
            p.setPen(QPen(pal.color(QPalette::Dark), 1, Qt::DotLine));
            if (y > plot.top() && y < plot.bottom()) p.drawLine(plot.left() + 1, y, plot.right() - 1, y);
            p.setPen(ink);
            p.drawLine(plot.left() - kTick, y, plot.left(), y);
            const QRect label(kMargin, y - fm.height() / 2, plot.left() - kTick - kLabelGap - kMargin, fm.height());
            p.drawText(label, Qt::AlignRight | Qt::AlignVCenter, AxisLabel(std::abs(v) < step * 1e-9 ? 0.0 : v));
        }
    }
    p.setPen(ink);
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot.adjusted(0, 0, -1, -1));
}

// The bars, each in its own colour, and the bottom axis's tick and text under each of them.
void TChart::DrawBars(QPainter& p, const QRect& plot) const {
    const QFontMetrics fm = fontMetrics();
    p.setPen(palette().color(QPalette::WindowText));
    for (int i = 0; i < series_.Count(); ++i) {
        const QRect bar = BarRect(i);
        p.setBrush(ToQColor(series_.Color(i)));
        p.drawRect(bar.adjusted(0, 0, -1, -1));
        p.drawLine(bar.center().x(), plot.bottom(), bar.center().x(), plot.bottom() + kTick);
        const QRect under(bar.center().x() - plot.width() / 2, plot.bottom() + kTick + 1, plot.width(), fm.height());
        p.drawText(under, Qt::AlignHCenter | Qt::AlignTop, series_.MarkText(i));
    }
}

void TChart::DrawMarks(QPainter& p) const {
    if (!series_.MarksVisible) return;
    p.setPen(palette().color(QPalette::WindowText));
    p.setBrush(kMarkBack);
    for (int i = 0; i < series_.Count(); ++i) {
        const QRect box = MarkRect(i);
        const QPoint top = BarTop(i).toPoint();
        if (box.bottom() < top.y()) p.drawLine(top.x(), top.y() - 1, top.x(), box.bottom());
        p.drawRect(box.adjusted(0, 0, -1, -1));
        p.drawText(box, Qt::AlignCenter, series_.MarkText(i));
    }
}
