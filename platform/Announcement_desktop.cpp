// A notification of the system's accessibility bridge (AT-SPI, UI Automation), which Qt sends
// when an accessible widget of that role appears.
#include "platform/Accessible.h"
#include "platform/Announcement.h"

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
