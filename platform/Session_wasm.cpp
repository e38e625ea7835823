#include <emscripten.h>

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <QWidget>

#include "platform/Session.h"

// The page loads the program from problab.wasm, beside it on the web server: no file of the
// page's own file system, which Qt would look the program up in.
QString ProgramFile() { return QStringLiteral("problab.wasm"); }

// Qt shows a browser's windows full-page by default; this one keeps its designed size, as on
// the desktop (only the video panel follows the window's size), in the middle of the page and
// never above or left of it, where its title bar could not be reached.
void ShowMainForm(QWidget* form) {
    form->setVisible(true);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect page = screen->availableGeometry(), frame = form->frameGeometry();
        form->move(form->pos() + QPoint(std::max(page.left(), page.center().x() - frame.width() / 2) - frame.left(),
                                        std::max(page.top(), page.center().y() - frame.height() / 2) - frame.top()));
    }
}

// A page's message loop never returns to main(), nor does a main() that waited for a box, and
// the page stays: the runtime ends with the program's exit code, which the page is told of, so
// that it can say how the program ended and offer to start it again.
void EndProgram(int exitCode) { emscripten_force_exit(exitCode); }
