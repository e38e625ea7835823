#include <QFileInfo>
#include <QFontDatabase>

#include "platform/SystemSetup.h"

// Debian's fonts-wine puts a Tahoma that matches the designed metrics outside fontconfig's
// folders; without it the windows fall back to the system's sans font.
// Only the regular face: the bold one of fonts-wine draws its Cyrillic letters thin and with
// wrong advances, which split the banner's words. A bold label draws the regular face thickened
// (TLabel), with Tahoma's shapes and spacing.
void RegisterTahoma() {
    const char* file = "/usr/share/wine/fonts/tahoma.ttf";
    if (QFileInfo::exists(file)) QFontDatabase::addApplicationFont(file);
}
