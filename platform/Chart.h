// A chart with one bar series over Qt Charts. Each point carries its own colour and label;
// a mark above each bar and the text under it show the label.
#pragma once

#include <QChartView>
#include <QPointer>
#include <vector>

#include "platform/Controls.h"

class QBarCategoryAxis;
class QGraphicsItem;
class QStackedBarSeries;
class QValueAxis;
class TChart;

class TBarSeries : public QObject {
    Q_OBJECT
public:
    explicit TBarSeries(TChart* chart);

    void Clear();
    // A point whose X is the number of points before it.
    void Add(double value, const QString& label, TColor color);

    int Count() const { return int(points_.size()); }
    double XValue(int i) const { return points_.at(i).x; }
    double YValue(int i) const { return points_.at(i).y; }
    QString Label(int i) const { return points_.at(i).label; }
    TColor Color(int i) const { return points_.at(i).color; }

    bool MarksVisible = true;
    int MarksArrowLength = 8;  // pixels between a bar's top and its mark
    TColor SeriesColor = 0x0000FF;

private:
    struct Point {
        double x, y;
        QString label;
        TColor color;
    };
    TChart* chart_;
    std::vector<Point> points_;
};

class TChart : public QChartView, public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString TitleText READ TitleText WRITE SetTitleText)
    Q_PROPERTY(bool LeftAxisAutomatic MEMBER leftAutomatic_)
    Q_PROPERTY(double LeftAxisMinimum MEMBER leftMinimum_)
    Q_PROPERTY(double LeftAxisMaximum MEMBER leftMaximum_)
    Q_PROPERTY(bool LegendVisible MEMBER legendVisible_)
    Q_PROPERTY(bool View3D MEMBER view3D_)
    Q_PROPERTY(bool MarksVisible MEMBER marksVisible_)
    Q_PROPERTY(int MarksArrowLength MEMBER marksArrowLength_)
    Q_PROPERTY(uint SeriesColor MEMBER seriesColor_)
public:
    explicit TChart(QWidget* parent = nullptr);
    ~TChart() override;

    QString TitleText() const;
    void SetTitleText(const QString& text);
    // The chart's one bar series, created from the stored settings when the window is loaded.
    TBarSeries* Series(int index) const { return index == 0 ? series_ : nullptr; }
    int SeriesCount() const { return series_ != nullptr ? 1 : 0; }
    double LeftAxisMinimum() const;
    double LeftAxisMaximum() const;
    // Where point i's mark is drawn, in the view's pixels (for tests).
    QRectF MarkRect(int i) const;
    QPointF BarTop(int i) const;

    void Loaded() override;
    void SeriesChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceMarks();

    bool leftAutomatic_ = true;
    double leftMinimum_ = 0, leftMaximum_ = 100;
    bool legendVisible_ = true, view3D_ = true;
    bool marksVisible_ = false;
    int marksArrowLength_ = 8;
    uint seriesColor_ = 0x0000FF;

    TBarSeries* series_ = nullptr;
    QStackedBarSeries* bars_ = nullptr;
    QValueAxis* leftAxis_ = nullptr;
    QBarCategoryAxis* bottomAxis_ = nullptr;
    std::vector<QGraphicsItem*> overlay_;
    std::vector<QRectF> markRects_;
};
