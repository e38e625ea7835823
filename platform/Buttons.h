// The buttons of a window, and the empty button groups that stand for its choices.
#pragma once

#include <QPushButton>
#include <QString>
#include <QWidget>

#include "platform/Component.h"

// A push button: clicked with the mouse, or with Space or either Enter key while it has the focus.
class TButton : public QPushButton, public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(bool ShowHint READ ShowHint WRITE SetShowHint)
public:
    explicit TButton(QWidget* parent = nullptr);
    QString Caption() const { return text(); }
    QString Hint() const { return hint_; }
    void SetHint(const QString& hint);
    // Whether the hint shows as a tooltip. Off unless the description turns it on: a button
    // without a setting of its own follows its window's, and every window's is off.
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool on);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString hint_;
    bool showHint_ = false;
};

class TBitBtn : public TButton {
    Q_OBJECT
public:
    using TButton::TButton;
};

// A group of buttons without items and without a frame: a tab stop that paints its whole
// area in the window's colour, with a focus mark while it holds the focus.
class TButtonGroup : public QWidget, public TComponent {
    Q_OBJECT
public:
    explicit TButtonGroup(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
