// What a window has a screen reader read out without moving the focus: a notification of the
// system's accessibility bridge (Announcement_desktop.cpp), or a live region of the page
// (Announcement_wasm.cpp).
#pragma once

#include <QString>
#include <QWidget>

// What a window has a screen reader read out without moving the focus (TForm::Announce): a
// notification that takes no room and draws nothing, shown anew for every text.
class TAnnouncement : public QWidget {
    Q_OBJECT
public:
    explicit TAnnouncement(QWidget* parent);
    void Say(const QString& text);
};

// Has a screen reader read `text` out through the window that holds `control`, if it is a form.
void AnnounceIn(QWidget* control, const QString& text);
