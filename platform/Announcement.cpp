#include "platform/Announcement.h"

#include "platform/Accessible.h"
#include "platform/Forms.h"

TAnnouncement::TAnnouncement(QWidget* parent) : QWidget(parent) {
    InstallAccessibleInterfaces();
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
    hide();
}

void TAnnouncement::Say(const QString& text) {
    // A notification is read when it appears, so each text is a new appearance.
    hide();
    setAccessibleName(text);
    show();
}

void AnnounceIn(QWidget* control, const QString& text) {
    if (auto* form = qobject_cast<TForm*>(control->window())) form->Announce(text);
}
