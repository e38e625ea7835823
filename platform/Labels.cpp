#include "platform/Labels.h"

#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QStyle>
#include <QTextLayout>
#include <QtEndian>
#include <QtMath>

#include "platform/Announcement.h"

TLabel::TLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

void TLabel::SetCaption(const QString& caption) {
    setText(caption);
    if (autoSize_) adjustSize();
}

void TLabel::Loaded() {
    if (autoSize_) adjustSize();
}

namespace {

// Whether a face of its own draws the font's weight: the weight class in the OS/2 table of the
// face that draws it is at least that of a semi-bold face.
bool OwnBoldFace(const QFont& font) {
    const QByteArray os2 = QRawFont::fromFont(font).fontTable("OS/2");
    return os2.size() < 6 || qFromBigEndian<quint16>(os2.constData() + 4) >= 600;
}

}  // namespace

void TLabel::Announce() { AnnounceIn(this, Caption().split('\n', Qt::SkipEmptyParts).join(' ')); }

void TLabel::paintEvent(QPaintEvent* event) {
    // Qt makes a bold of a regular face by growing its outlines, which thins the marks of a
    // face whose contours turn both ways, as the breve of «й» in fonts-wine's Tahoma. Without
    // a bold face of its own, a bold caption is the regular letters drawn twice, a pixel apart,
    // as Windows simulates bold, each where the bold font's layout puts it, so that the caption
    // takes the room that the font's metrics give it.
    if (!font().bold() || OwnBoldFace(font())) {
        QLabel::paintEvent(event);
        return;
    }
    QFont regular = font();
    regular.setBold(false);
    const QRawFont face = QRawFont::fromFont(regular);
    QString lines = text();
    lines.replace('\n', QChar::LineSeparator);
    QTextLayout layout(lines, font());
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    QTextOption option(align & Qt::AlignHorizontal_Mask);
    option.setWrapMode(wordWrap() ? QTextOption::WordWrap : QTextOption::ManualWrap);
    layout.setTextOption(option);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const qreal leading = QFontMetricsF(font()).leading();
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room.width());
        // On whole pixels, as Qt places the lines of a label.
        height = qCeil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    const QRect box = QStyle::alignedRect(layoutDirection(), (align & Qt::AlignVertical_Mask) | Qt::AlignLeft,
                                          QSize(room.width(), qCeil(height)), room);
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    for (QGlyphRun run : layout.glyphRuns()) {
        // Letters that the face lacks come from another font, which keeps its own.
        if (run.rawFont().familyName() == face.familyName()) run.setRawFont(face);
        for (int shift : {0, 1}) painter.drawGlyphRun(box.topLeft() + QPointF(shift, 0), run);
    }
}
