// Work that would keep the window's thread from its video: run on a thread of its own while
// the window's thread goes on presenting the video.
#pragma once

#include <functional>

// Runs `work` on another thread and returns once it is done, throwing what it threw. Meanwhile
// this thread (the window's) handles what the media layer sends, a playing video's frames, and
// the window's painting, and nothing else: user input and whatever comes through sockets (an
// assistive technology's requests) wait until the work is done, as during a media open, and a
// close of the main window is kept for after the running handler.
void RunAside(const std::function<void()>& work);
