/*
 * Finds the form at call time; under any other window the text is dropped.
 */
#include "platform/Announcement.h"

#include "platform/Forms.h"

void AnnounceIn(QWidget* control, const QString& text) {
    if (auto* form = qobject_cast<TForm*>(control->window())) form->Announce(text);
}
