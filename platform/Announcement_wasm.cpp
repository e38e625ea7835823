// In the browser, Qt's accessibility passes no notification on to the page: a screen reader
// hears the text from a live region of the page's own, which it reads whenever its text changes,
// wherever the focus is. The region draws nothing; it is there for the screen reader only.
#include <emscripten/val.h>

#include "platform/Announcement.h"

namespace {

emscripten::val LiveRegion() {
    using emscripten::val;
    val document = val::global("document");
    val region = document.call<val>("getElementById", val("problab-announcement"));
    if (!region.isNull()) return region;
    region = document.call<val>("createElement", val("div"));
    region.set("id", val("problab-announcement"));
    region.call<void>("setAttribute", val("role"), val("status"));
    region.call<void>("setAttribute", val("aria-live"), val("polite"));
    region.call<void>("setAttribute", val("aria-atomic"), val("true"));
    region["style"].set("cssText", val("position:absolute;width:1px;height:1px;overflow:hidden;"
                                       "clip-path:inset(50%);white-space:nowrap;"));
    document["body"].call<void>("appendChild", region);
    return region;
}

}  // namespace

TAnnouncement::TAnnouncement(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
    hide();
}

void TAnnouncement::Say(const QString& text) {
    emscripten::val region = LiveRegion();
    // Emptied first, so that the same text said again is a change the screen reader reads.
    region.set("textContent", emscripten::val(std::string()));
    region.set("textContent", emscripten::val(text.toStdString()));
}
