// A plain area of a window, which is also where a player shows its video.
#pragma once

#include <QImage>
#include <QWidget>

#include "platform/Component.h"

// A plain area. As a player's display it shows the video's current picture, kept in
// proportion and centred; it keeps the last picture until the device is closed.
class TPanel : public QWidget, public TComponent {
    Q_OBJECT
public:
    explicit TPanel(QWidget* parent = nullptr);
    void ShowVideoFrame(const QImage& frame);
    void ClearVideo();
    const QImage& VideoFrame() const { return frame_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage frame_;
};
