// No helper: the program loads the decoder's module itself as it starts.
#include "platform/media/StartupOpen.h"

bool StartupOpen::Begin() { return false; }

std::optional<StartupOpen::Verdict> StartupOpen::Ask(const QString&) { return std::nullopt; }
