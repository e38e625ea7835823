// The program's first open, of the video its main window opens as it starts, answered by a
// helper process where the system can fork one. FFmpeg's libraries, as Debian builds them,
// bring some 130 libraries along, which take some 25 ms to load, and the dynamic loader loads
// one library at a time in a process: on a thread of its own the load would only hold Qt's own
// start-up up, whose platform plugin loads meanwhile. The helper, forked before Qt starts, loads
// the decoder's module while the program starts Qt and makes its windows, then opens the video
// as the player would and answers: the window appears without waiting for a load of its own,
// which follows once the window is shown. One file for each way, beside its twin:
// StartupOpen_fork.cpp (Linux), StartupOpen_inprocess.cpp (Windows, whose FFmpeg is small, and
// a build with the decoder linked in).
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "platform/media/VideoStream.h"

namespace StartupOpen {

// As the program starts, before Qt: starts the helper. False where there is none (on another
// system, or where the program is not starting, as in a test that has its Qt running): then the
// program loads the decoder's module itself.
bool Begin();

struct Verdict {
    StreamRelay::Answer answer;
    std::string noDecoder;  // why the decoder did not load, for NoDecoder
};
// Sends the helper the file at `path`, the first time an open asks; false where there is no
// helper, on a later open, or when the helper has gone. `answered` is then called on this
// thread, from its event loop, with the helper's answer, or with nothing when the helper could
// not answer; the helper ends with its answer.
bool Ask(const QString& path, const std::function<void(std::optional<Verdict>)>& answered);

}  // namespace StartupOpen
