// The colours of the window descriptions, and the system colours the windows were designed with.
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <cstdint>

// 0x00BBGGRR, as colours are stored.
using TColor = std::uint32_t;
QColor ToQColor(TColor color);
// A colour named in a window description: clBtnFace and clWindowText are the system's,
// taken from `palette`; clRed, clBlue, clWhite and clBlack are fixed.
QColor NamedColor(const QString& name, const QPalette& palette);
// The system colours the windows were designed with, as the original platform shows them by
// default (clBtnFace, clWindow, clWindowText and the rest); every window uses them whatever the
// desktop's theme, so that every text keeps its designed contrast.
QPalette DesignedPalette();
