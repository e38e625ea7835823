// A chart with one bar series on a fixed value axis, painted by the widget itself. Each point
// carries its own colour and label; a mark above each bar and the text under it show the
// label. The chart keeps its state in members and paints it all in paintEvent, so a repaint of
// its window shows the points as they are at that moment.
#pragma once

#include <QWidget>
#include <vector>

#include "platform/Controls.h"

class TChart;

class TBarSeries {
public:
    explicit TBarSeries(TChart* chart) : chart_(chart) {}

    void Clear();
    // A point whose X is the number of points before it.
    void Add(double value, const QString& label, TColor color);

    int Count() const { return int(points_.size()); }
    double XValue(int i) const { return points_.at(i).x; }
    double YValue(int i) const { return points_.at(i).y; }
    QString Label(int i) const { return points_.at(i).label; }
    TColor Color(int i) const { return points_.at(i).color; }
    // What the mark and the bottom axis write for point i: its label, or its value without one.
    QString MarkText(int i) const;

    bool MarksVisible = false;
    int MarksArrowLength = 8;  // pixels between a bar's top and its mark

private:
    struct Point {
        double x, y;
        QString label;
        TColor color;
    };
    TChart* chart_;
    std::vector<Point> points_;
};

class TChart : public QWidget, public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString TitleText READ TitleText WRITE SetTitleText)
    Q_PROPERTY(double LeftAxisMinimum MEMBER leftMinimum_ NOTIFY SettingsChanged)
    Q_PROPERTY(double LeftAxisMaximum MEMBER leftMaximum_ NOTIFY SettingsChanged)
    Q_PROPERTY(bool MarksVisible READ MarksVisible WRITE SetMarksVisible)
    Q_PROPERTY(int MarksArrowLength READ MarksArrowLength WRITE SetMarksArrowLength)
public:
    explicit TChart(QWidget* parent = nullptr);

    QString TitleText() const { return title_; }
    void SetTitleText(const QString& text);
    // The chart's one bar series; its marks take the settings stored with the chart.
    TBarSeries* Series(int index) { return index == 0 ? &series_ : nullptr; }
    int SeriesCount() const { return 1; }
    // The value at the plot's bottom and top edge; values beyond them are drawn at the edge.
    double LeftAxisMinimum() const { return leftMinimum_; }
    double LeftAxisMaximum() const { return leftMaximum_; }

    // Where things are drawn at the chart's present size, in its own pixels.
    QRect PlotRect() const;
    QRect BarRect(int i) const;
    QPointF BarTop(int i) const;
    QRect MarkRect(int i) const;

    void SeriesChanged();
    // What a screen reader says of the bars: each one's label and value, in words.
    QString BarsInWords() const;

signals:
    // A stored setting changed: the chart draws itself anew.
    void SettingsChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool MarksVisible() const { return series_.MarksVisible; }
    void SetMarksVisible(bool on);
    int MarksArrowLength() const { return series_.MarksArrowLength; }
    void SetMarksArrowLength(int pixels);

    QRect TitleRect() const;
    // The step between labelled values.
    double AxisIncrement() const;
    int ValueToY(double value) const;

    // The steps of paintEvent, back to front.
    void DrawFrame(QPainter& p) const;
    void DrawTitle(QPainter& p) const;
    void DrawLeftAxis(QPainter& p, const QRect& plot) const;
    void DrawBars(QPainter& p, const QRect& plot) const;
    void DrawMarks(QPainter& p) const;

    QString title_;
    double leftMinimum_ = 0, leftMaximum_ = 100;
    TBarSeries series_{this};
};
