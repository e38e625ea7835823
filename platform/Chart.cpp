#include "platform/Chart.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QGraphicsLayout>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QStackedBarSeries>
#include <QValueAxis>

TBarSeries::TBarSeries(TChart* chart) : QObject(chart), chart_(chart) {}

void TBarSeries::Clear() {
    points_.clear();
    chart_->SeriesChanged();
}

void TBarSeries::Add(double value, const QString& label, TColor color) {
    points_.push_back({double(points_.size()), value, label, color});
    chart_->SeriesChanged();
}

TChart::TChart(QWidget* parent) : QChartView(parent) {
    setFocusPolicy(Qt::NoFocus);
    setRenderHint(QPainter::Antialiasing);
    QChart* c = chart();
    c->setBackgroundRoundness(0);
    c->layout()->setContentsMargins(0, 0, 0, 0);
    c->setAnimationOptions(QChart::NoAnimation);

    leftAxis_ = new QValueAxis(c);
    leftAxis_->setLabelFormat("%d");
    leftAxis_->setTickCount(6);
    leftAxis_->setMinorTickCount(0);
    c->addAxis(leftAxis_, Qt::AlignLeft);
    bottomAxis_ = new QBarCategoryAxis(c);
    // Labels of equal bars may be equal, which category names may not be; the chart writes
    // them itself under the bars.
    bottomAxis_->setLabelsVisible(false);
    bottomAxis_->setGridLineVisible(false);
    c->addAxis(bottomAxis_, Qt::AlignBottom);

    bars_ = new QStackedBarSeries(c);
    bars_->setBarWidth(0.7);
    c->addSeries(bars_);
    bars_->attachAxis(leftAxis_);
    bars_->attachAxis(bottomAxis_);
    connect(c, &QChart::plotAreaChanged, this, [this] { PlaceMarks(); });
}

TChart::~TChart() = default;

QString TChart::TitleText() const { return chart()->title(); }
void TChart::SetTitleText(const QString& text) { chart()->setTitle(text); }
double TChart::LeftAxisMinimum() const { return leftAxis_->min(); }
double TChart::LeftAxisMaximum() const { return leftAxis_->max(); }

void TChart::Loaded() {
    QChart* c = chart();
    c->legend()->setVisible(legendVisible_);
    c->setTitleFont(font());
    c->setMargins(QMargins(2, 2, 6, 4 + QFontMetrics(font()).height()));  // room for the labels under the bars
    leftAxis_->setLabelsFont(font());
    // A fixed scale does not follow the data; an automatic one starts at the same range.
    leftAxis_->setRange(leftMinimum_, leftMaximum_);
    series_ = new TBarSeries(this);
    series_->setObjectName("Series1");
    series_->MarksVisible = marksVisible_;
    series_->MarksArrowLength = marksArrowLength_;
    series_->SeriesColor = seriesColor_;
    SeriesChanged();
}

void TChart::SeriesChanged() {
    bars_->clear();
    QStringList categories;
    const int n = series_ != nullptr ? series_->Count() : 0;
    for (int i = 0; i < n; ++i) {
        categories << QString::number(i);
        auto* set = new QBarSet(series_->Label(i));
        for (int j = 0; j < n; ++j) set->append(j == i ? series_->YValue(i) : 0.0);
        set->setColor(ToQColor(series_->Color(i)));
        set->setBorderColor(ToQColor(series_->Color(i)).darker(160));
        bars_->append(set);
    }
    bottomAxis_->setCategories(categories);
    if (leftAutomatic_ && n > 0) {
        double top = leftMaximum_;
        for (int i = 0; i < n; ++i) top = std::max(top, series_->YValue(i));
        leftAxis_->setRange(leftMinimum_, top);
    }
    PlaceMarks();
}

QPointF TChart::BarTop(int i) const {
    const QPointF scene = chart()->mapToScene(chart()->mapToPosition(QPointF(i, series_->YValue(i)), bars_));
    return viewportTransform().map(scene);
}

QRectF TChart::MarkRect(int i) const { return i >= 0 && i < int(markRects_.size()) ? markRects_[i] : QRectF(); }

void TChart::resizeEvent(QResizeEvent* event) {
    QChartView::resizeEvent(event);
    PlaceMarks();
}

void TChart::PlaceMarks() {
    for (QGraphicsItem* item : overlay_) delete item;
    overlay_.clear();
    markRects_.clear();
    if (series_ == nullptr) return;
    QChart* c = chart();
    const QRectF plot = c->plotArea();
    const QFontMetricsF metrics(font());
    for (int i = 0; i < series_->Count(); ++i) {
        const QString label = series_->Label(i).isEmpty() ? QString::number(series_->YValue(i)) : series_->Label(i);
        const QPointF top = c->mapToPosition(QPointF(i, series_->YValue(i)), bars_);
        const QPointF base = c->mapToPosition(QPointF(i, leftAxis_->min()), bars_);

        // The label under the bar, on the bottom axis.
        auto* axisText = new QGraphicsSimpleTextItem(label, c);
        axisText->setFont(font());
        axisText->setPos(base.x() - metrics.horizontalAdvance(label) / 2, plot.bottom() + 3);
        overlay_.push_back(axisText);

        markRects_.push_back(QRectF());
        if (!series_->MarksVisible) continue;
        const QSizeF size(metrics.horizontalAdvance(label) + 6, metrics.height() + 2);
        const QRectF box(QPointF(top.x() - size.width() / 2, top.y() - series_->MarksArrowLength - size.height()), size);
        auto* arrow = new QGraphicsLineItem(QLineF(top, QPointF(top.x(), box.bottom())), c);
        arrow->setPen(QPen(Qt::black, 1));
        auto* frame = new QGraphicsRectItem(box, c);
        frame->setPen(QPen(Qt::black, 1));
        frame->setBrush(QColor(255, 255, 225));
        auto* text = new QGraphicsSimpleTextItem(label, c);
        text->setFont(font());
        text->setPos(box.left() + 3, box.top() + 1);
        for (QGraphicsItem* item : {static_cast<QGraphicsItem*>(arrow), static_cast<QGraphicsItem*>(frame),
                                    static_cast<QGraphicsItem*>(text)}) {
            item->setZValue(10);
            overlay_.push_back(item);
        }
        markRects_.back() = viewportTransform().map(c->mapToScene(box)).boundingRect();
    }
}
