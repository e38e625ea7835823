// A decoded video frame as a picture for the display panel, converted on the CPU.
// QVideoFrame::toImage would do the same through an OpenGL renderer, which without a graphics
// card means loading a software renderer of some 80 MB just to show a small video.
#pragma once

#include <QImage>
#include <QVideoFrame>

// The frame as an RGB32 picture (grey ones stay grey). A null image when
// the frame cannot be read or its pixel format is not one that FrameImageSupported accepts.
QImage FrameToImage(const QVideoFrame& frame);

bool FrameImageSupported(QVideoFrameFormat::PixelFormat format);
