/*
 * Turns stored colour numbers into Qt colours: ToQColor unpacks one number, and both the lookup by
 * name and the designed palette build their fixed colours through it, so the byte order is settled
 * in one place.
 */
#include "platform/Colors.h"

// Red is the lowest byte: 0xD77800 gives red 0x00, green 0x78 and blue 0xD7. The top byte is
// ignored, and the result is opaque.
QColor ToQColor(TColor color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

QColor NamedColor(const QString& name, const QPalette& palette) {
    if (name == "clBtnFace") return palette.color(QPalette::Window);
    if (name == "clWindowText") return palette.color(QPalette::WindowText);
    if (name == "clRed") return ToQColor(0x0000FF);
    if (name == "clBlue") return ToQColor(0xFF0000);
    if (name == "clWhite") return ToQColor(0xFFFFFF);
    // clBlack ends here, and so does an unknown or empty name, without an error.
    return ToQColor(0x000000);
}

QPalette DesignedPalette() {
    // The default scheme of the original platform's system colours, as 0x00BBGGRR.
    const auto c = [](TColor color) { return ToQColor(color); };
    const QColor btnFace = c(0xF0F0F0), window = c(0xFFFFFF), windowText = c(0x000000), grayText = c(0x6D6D6D);
    QPalette p(windowText, btnFace, /*light*/ c(0xFFFFFF), /*dark*/ c(0xA0A0A0), /*mid*/ c(0xA0A0A0), windowText,
               /*bright text*/ c(0xFFFFFF), window, btnFace);
    p.setColor(QPalette::Midlight, c(0xE3E3E3));
    p.setColor(QPalette::Shadow, c(0x696969));
    p.setColor(QPalette::ButtonText, windowText);
    p.setColor(QPalette::AlternateBase, btnFace);
    p.setColor(QPalette::Highlight, c(0xD77800));
    p.setColor(QPalette::HighlightedText, c(0xFFFFFF));
    p.setColor(QPalette::ToolTipBase, c(0xE1FFFF));
    p.setColor(QPalette::ToolTipText, windowText);
    p.setColor(QPalette::PlaceholderText, grayText);
    p.setColor(QPalette::Link, c(0xCC6600));
    p.setColor(QPalette::LinkVisited, c(0x8B1A55));
    // The calls above without a group write every colour group, so the disabled exceptions must
    // follow them.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, grayText);
    p.setColor(QPalette::Disabled, QPalette::Base, btnFace);
    return p;
}
