// A window's menu bar.
#pragma once

#include <QMenuBar>

#include "platform/Component.h"

// The window's menu bar, driven by the keyboard as on the original platform: F10, or Alt
// pressed and released, highlights the first title; the arrows move along the bar and open a
// submenu; Escape leaves. The drop-down menus use the bar's own font.
class TMainMenu : public QMenuBar, public TComponent {
    Q_OBJECT
public:
    explicit TMainMenu(QWidget* parent = nullptr);
    void Loaded() override;

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;

private:
    void ToggleKeyboardMode();
};
