#include "platform/Menus.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QShortcut>
#include <QStyleOptionMenuItem>

TMainMenu::TMainMenu(QWidget* parent) : QMenuBar(parent) {
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(f10, &QShortcut::activated, this, &TMainMenu::ToggleKeyboardMode);
}

void TMainMenu::Loaded() {
    // A drop-down menu is a window of its own and would take the application's font.
    for (QMenu* menu : findChildren<QMenu*>()) menu->setFont(font());
}

void TMainMenu::ToggleKeyboardMode() {
    // F10 does what Alt pressed and released does; Qt's menu bar offers that only for Alt. The
    // event of a modifier key reports its own modifier toggled, so this press reads as Alt.
    QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(window(), &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(window(), &release);
}

void TMainMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
    QMenuBar::initStyleOption(option, action);
    // A title chosen by the keyboard is highlighted as an open one is; the style would draw it
    // like any other.
    if (hasFocus() && (option->state & QStyle::State_Selected)) option->state |= QStyle::State_Sunken;
}
