// Work that would keep the GUI thread from the video: it runs on a worker thread while the GUI
// thread goes on presenting the video (WorkerThread_desktop.cpp), or, in the browser, which has
// no threads, on the GUI thread once the browser has shown what was painted before it
// (WorkerThread_wasm.cpp).
#pragma once

#include <functional>

// Runs `work` on a worker thread and returns once it is done, throwing what it threw. Meanwhile
// the calling thread (the GUI thread) handles what the media layer sends, a playing video's
// frames, and the window's painting, and nothing else: user input and whatever comes through
// sockets (an assistive technology's requests) wait until the work is done, as during a media
// open, and a close of the main window is deferred until the running handler returns.
void RunOnWorkerThread(const std::function<void()>& work);
