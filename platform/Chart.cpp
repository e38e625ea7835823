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
// A bar takes this share of the room that each point has along the bottom axis.
constexpr double kBarWidthShare = 0.7;
// In 3D the walls stand this share of the plot's smaller side behind its front.
constexpr double kDepthShare = 0.15;
const QColor kMarkBack(255, 255, 225);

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
                    .arg(series_.MarkText(i), AxisLabel(series_.YValue(i)), AxisLabel(AxisMaximum()));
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

double TChart::LeftAxisMinimum() const { return AxisMinimum(); }
double TChart::LeftAxisMaximum() const { return AxisMaximum(); }

double TChart::AxisMinimum() const {
    if (!leftAutomatic_ && !leftAutomaticMinimum_) return leftMinimum_;
    // Bars stand on zero, so an automatic scale always shows it.
    double low = 0;
    for (int i = 0; i < series_.Count(); ++i) low = std::min(low, series_.YValue(i));
    return low;
}

double TChart::AxisMaximum() const {
    if (!leftAutomatic_ && !leftAutomaticMaximum_) return leftMaximum_;
    double high = 0;
    for (int i = 0; i < series_.Count(); ++i) high = std::max(high, series_.YValue(i));
    return high > AxisMinimum() ? high : AxisMinimum() + 1;
}

double TChart::AxisIncrement() const {
    // The smallest of 1, 2, 5 times a power of ten that keeps the labels apart.
    const double range = AxisMaximum() - AxisMinimum();
    const int room = PlotRect().height();
    if (!(range > 0) || room <= 0) return 0;
    const double minimum = range * (fontMetrics().height() + 2) / room;
    const double power = std::pow(10.0, std::floor(std::log10(minimum)));
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * power >= minimum) return factor * power;
    return 10 * power;
}

QRect TChart::TitleRect() const {
    if (title_.isEmpty()) return QRect(kMargin, kMargin, width() - 2 * kMargin, 0);
    return QRect(kMargin, kMargin, width() - 2 * kMargin, fontMetrics().height());
}

QRect TChart::LegendRect() const {
    if (!legendVisible_ || series_.Count() == 0) return QRect();
    const QFontMetrics fm = fontMetrics();
    int text = 0;
    for (int i = 0; i < series_.Count(); ++i) text = std::max(text, fm.horizontalAdvance(series_.MarkText(i)));
    const int w = 4 + fm.height() + 4 + text + 4, h = 4 + series_.Count() * fm.height() + 4;
    return QRect(width() - kMargin - w, (height() - h) / 2, w, h);
}

TChart::PlotFrame TChart::Plot() const {
    const QFontMetrics fm = fontMetrics();
    // Above the plot: the title, then room for half the top label, or for the marks' arrows,
    // so that only a mark of a nearly full bar reaches up to the title.
    const int above = std::max(fm.height() / 2, series_.MarksVisible ? series_.MarksArrowLength : 0);
    const int top = TitleRect().bottom() + 1 + above + 2;
    // Below it: a tick and one line of bar labels.
    const int bottom = height() - kMargin - fm.height() - kTick - 1;
    // Left of it: the widest value label and its tick; the legend, if any, stands on the right.
    int labels = 0;
    for (double v : {leftMinimum_, leftMaximum_, AxisMinimum(), AxisMaximum()})
        labels = std::max(labels, fm.horizontalAdvance(AxisLabel(v)));
    const int left = kMargin + labels + 2 + kTick;
    const QRect legend = LegendRect();
    const int right = (legend.isNull() ? width() - kMargin : legend.left() - kMargin) - 4;
    const QRect whole(QPoint(left, top), QPoint(right, bottom));
    // In 3D the back wall takes the room above and right of the front.
    const int depth = view3D_ ? int(std::lround(kDepthShare * std::max(0, std::min(whole.width(), whole.height())))) : 0;
    return {whole.adjusted(0, depth, -depth, 0), depth};
}

int TChart::ValueToY(double value) const {
    const QRect plot = PlotRect();
    const double low = AxisMinimum(), high = AxisMaximum();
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
    const int base = ValueToY(std::clamp(0.0, AxisMinimum(), AxisMaximum()));
    const int top = ValueToY(series_.YValue(i));
    const int x = int(std::lround(centre));
    return QRect(QPoint(x - half, std::min(top, base)), QPoint(x + half, std::max(top, base)));
}

QPointF TChart::BarTop(int i) const {
    const QRect bar = BarRect(i);
    // A bar below zero shows no end face: its arrow starts at the front.
    if (series_.YValue(i) < 0) return QPointF(bar.center().x(), bar.bottom());
    // In 3D the arrow starts in the middle of the bar's top face.
    const double half = Plot().depth / 2.0;
    return QPointF(bar.center().x() + half, bar.top() - half);
}

QRect TChart::MarkRect(int i) const {
    if (!series_.MarksVisible || i < 0 || i >= series_.Count()) return QRect();
    const QFontMetrics fm = fontMetrics();
    const QPointF top = BarTop(i);
    // The arrow runs from the bar's end away from the axis, up to the mark's bottom edge, or
    // down to its top edge under a bar that hangs below zero.
    const QSize size(fm.horizontalAdvance(series_.MarkText(i)) + 6, fm.height() + 2);
    const int arrow = series_.MarksArrowLength;
    const int y = series_.YValue(i) < 0 ? int(top.y()) + arrow : int(top.y()) - arrow - size.height() + 1;
    QRect box(QPoint(int(top.x()) - size.width() / 2, y), size);
    // Always whole inside the chart, even where that means covering the title.
    const QRect inside = rect().adjusted(1, 1, -1, -1);
    box.moveLeft(std::clamp(box.left(), inside.left(), std::max(inside.left(), inside.right() - box.width() + 1)));
    box.moveTop(std::clamp(box.top(), inside.top(), std::max(inside.top(), inside.bottom() - box.height() + 1)));
    return box;
}

void TChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette pal = palette();
    const QFontMetrics fm = fontMetrics();
    const auto [plot, depth] = Plot();
    const QRect back = plot.translated(depth, -depth);
    const QColor ink = pal.color(QPalette::WindowText);

    // The chart's own colour, in a raised frame like the window's other panels.
    p.fillRect(rect(), pal.color(QPalette::Window));
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(0, 0, 0, height() - 1);
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
    p.drawLine(width() - 1, 0, width() - 1, height() - 1);

    p.setPen(QColor(0, 0, 255));
    p.drawText(TitleRect(), Qt::AlignHCenter | Qt::AlignTop, title_);

    // A clear brush leaves the back wall unpainted: the chart's own colour shows through.
    if (backWallStyle_ != "bsClear") p.fillRect(back, NamedColor(backWallColor_, pal));

    // The left axis: grid lines on the back wall, ticks and labels at the front, every step.
    const double low = AxisMinimum(), high = AxisMaximum(), step = AxisIncrement();
    if (step > 0) {
        const double first = std::ceil(low / step - 1e-9) * step;
        for (int k = 0; first + k * step <= high + step * 1e-9; ++k) {
            const double v = first + k * step;
            const int y = ValueToY(v);
            p.setPen(QPen(pal.color(QPalette::Dark), 1, Qt::DotLine));
            if (y > plot.top() && y < plot.bottom()) {
                p.drawLine(back.left() + 1, y - depth, back.right() - 1, y - depth);
                if (depth > 0) p.drawLine(plot.left() + 1, y - 1, back.left() - 1, y - depth + 1);
            }
            p.setPen(ink);
            p.drawLine(plot.left() - kTick, y, plot.left(), y);
            const QRect label(kMargin, y - fm.height() / 2, plot.left() - kTick - 2 - kMargin, fm.height());
            p.drawText(label, Qt::AlignRight | Qt::AlignVCenter, AxisLabel(std::abs(v) < step * 1e-9 ? 0.0 : v));
        }
    }
    p.setPen(ink);
    p.setBrush(Qt::NoBrush);
    p.drawRect(back.adjusted(0, 0, -1, -1));
    if (depth > 0) {
        // The left wall's and the floor's edges, then the axes along the front.
        p.drawLine(plot.topLeft(), back.topLeft());
        p.drawLine(plot.bottomLeft(), back.bottomLeft());
        p.drawLine(plot.bottomRight(), back.bottomRight());
        p.drawLine(plot.topLeft(), plot.bottomLeft());
        p.drawLine(plot.bottomLeft(), plot.bottomRight());
    }

    // The bars, each in its own colour, and the bottom axis's text under each of them.
    for (int i = 0; i < series_.Count(); ++i) {
        const QRect bar = BarRect(i);
        const QColor colour = ToQColor(series_.Color(i));
        p.setPen(ink);
        if (depth > 0) {
            // The top and the right side, turned away from the light.
            const QPoint up(depth, -depth);
            const int r = bar.right() + 1;
            p.setBrush(colour.darker(115));
            p.drawPolygon(QPolygon({bar.topLeft(), QPoint(r, bar.top()), QPoint(r, bar.top()) + up, bar.topLeft() + up}));
            p.setBrush(colour.darker(150));
            p.drawPolygon(QPolygon({QPoint(r, bar.top()), QPoint(r, bar.bottom()), QPoint(r, bar.bottom()) + up,
                                    QPoint(r, bar.top()) + up}));
        }
        p.setBrush(colour);
        p.drawRect(bar.adjusted(0, 0, -1, -1));
        p.drawLine(bar.center().x(), plot.bottom(), bar.center().x(), plot.bottom() + kTick);
        const QRect under(bar.center().x() - plot.width() / 2, plot.bottom() + kTick + 1, plot.width(), fm.height());
        p.drawText(under, Qt::AlignHCenter | Qt::AlignTop, series_.MarkText(i));
    }

    if (!LegendRect().isNull()) {
        const QRect legend = LegendRect();
        p.setPen(ink);
        p.setBrush(pal.color(QPalette::Base));
        p.drawRect(legend.adjusted(0, 0, -1, -1));
        for (int i = 0; i < series_.Count(); ++i) {
            const int y = legend.top() + 4 + i * fm.height();
            p.setBrush(ToQColor(series_.Color(i)));
            p.drawRect(legend.left() + 4, y + 2, fm.height() - 5, fm.height() - 5);
            p.drawText(QRect(legend.left() + 8 + fm.height(), y, legend.width(), fm.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, series_.MarkText(i));
        }
    }

    // The marks last: above everything else, the title included.
    for (int i = 0; i < series_.Count() && series_.MarksVisible; ++i) {
        const QRect box = MarkRect(i);
        const QPoint top = BarTop(i).toPoint();
        p.setPen(ink);
        if (box.bottom() < top.y()) p.drawLine(top.x(), top.y() - 1, top.x(), box.bottom());
        if (box.top() > top.y()) p.drawLine(top.x(), top.y() + 1, top.x(), box.top());
        p.setBrush(kMarkBack);
        p.drawRect(box.adjusted(0, 0, -1, -1));
        p.drawText(box, Qt::AlignCenter, series_.MarkText(i));
    }
}
