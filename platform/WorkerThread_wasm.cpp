// The count's worker thread in the browser, which has none: the page is single-threaded, so that
// any static web host can serve it (a page that starts threads needs a server that sends the
// cross-origin isolation headers). The work runs on the GUI thread, once the browser has shown a
// frame: what the handler painted before the count (the cleared results, the video's picture)
// is on the screen while the count runs, and a video frame that fell due is shown between the
// two experiments' counts, so that the longest count holds the video up for one count's time.
#include <emscripten/html5.h>

#include <QEventLoop>
#include <QTimer>

#include "platform/WorkerThread.h"

void RunOnWorkerThread(const std::function<void()>& work) {
    QEventLoop loop;
    // The browser paints after its animation frame's callbacks, Qt's among them: the loop ends
    // in a task queued from the frame, which runs once the frame is on the screen.
    emscripten_request_animation_frame(
        [](double, void* data) -> EM_BOOL {
            QTimer::singleShot(0, static_cast<QEventLoop*>(data), &QEventLoop::quit);
            return EM_FALSE;
        },
        &loop);
    // As on a worker thread: input and what comes through sockets waits until the work is done.
    loop.exec(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    work();
}
