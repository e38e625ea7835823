// The banner's lines read back from its pixels: where each letter stands, its stems, the marks
// above them and the gaps between words, for tests of how the bold banner is drawn.
#pragma once

#include <QFontMetricsF>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>

#include "ProgramFixture.h"
#include "platform/Controls.h"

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
inline QList<BannerLine> ReadBanner(TLabel* label) {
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
        borders.push_back(
            int(std::min_element(inRow.begin() + middle - reach, inRow.begin() + middle + reach + 1) - inRow.begin()));
    }
    borders.push_back(top + height);

    const QFontMetricsF metrics(label->font());
    const QRect room = label->contentsRect();
    QList<BannerLine> lines;
    for (int k = 0; k < n; ++k) {
        BannerLine line{texts[k], image.copy(0, borders[k], image.width(), borders[k + 1] - borders[k]), window, {}};
        const double left = room.left() + (room.width() - metrics.horizontalAdvance(line.text)) / 2;
        for (int i = 0; i <= line.text.size(); ++i)
            line.x.push_back(left + metrics.horizontalAdvance(line.text.left(i)));
        lines.push_back(line);
    }
    return lines;
}

inline QString Widths(const QList<Run>& runs) {
    QStringList widths;
    for (const Run& run : runs) widths << QString("%1 at %2").arg(run.Width()).arg(run.first);
    return widths.join(", ");
}

// What is wrong with the banner as drawn now, or nothing: every stem of «п» and «н» is at least
// 2 pixels wide, «й» has its breve, each space leaves a gap, and no gap inside a word is even
// half as wide as the space after «Опыт».
inline QString BannerFaults(TLabel* label) {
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
                faults << Utf8("«%1»: a gap of %2 inside a word, the space after «Опыт» is %3")
                              .arg(line.text, Widths({gap}))
                              .arg(space);
        }
        if (spaces != line.text.count(' '))
            faults << Utf8("«%1»: words run together, gaps %2").arg(line.text, Widths(gaps));
        for (int i = 0; i < line.text.size(); ++i) {
            if (line.text[i] == QChar(u'п') || line.text[i] == QChar(u'н')) {
                const QList<Run> stems = line.Stems(i);
                if (stems.size() != 2 ||
                    std::any_of(stems.begin(), stems.end(), [](const Run& s) { return s.Width() < 2; }))
                    faults << Utf8("«%1»: the stems of «%2» are %3").arg(line.text, line.text[i], Widths(stems));
            }
            if (line.text[i] == QChar(u'й') && line.AboveStems(i) < 3)
                faults << Utf8("«%1»: the breve of «й» is %2 pixels").arg(line.text).arg(line.AboveStems(i));
        }
    }
    return faults.join("; ");
}
