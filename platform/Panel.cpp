/*
 * Holds one picture and redraws it on request: setting or clearing it only schedules a paint, and
 * the paint event scales whatever picture is held by then.
 */
#include "platform/Panel.h"

#include <QPainter>

TPanel::TPanel(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
}

void TPanel::ShowVideoFrame(const QImage& frame) {
    frame_ = frame;
    update();
}

void TPanel::ClearVideo() {
    frame_ = QImage();
    update();
}

void TPanel::paintEvent(QPaintEvent*) {
    if (frame_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A 320x240 picture in an 800x480 panel becomes 640x480, drawn from (80, 0).
    const QSize size = frame_.size().scaled(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.drawImage(target, frame_);
}
