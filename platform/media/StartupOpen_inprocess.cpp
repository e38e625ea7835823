// No helper: the program loads the decoder's module itself as it starts.
#include "platform/media/StartupOpen.h"

bool StartupOpen::Begin() { return false; }

bool StartupOpen::Ask(const QString&, const std::function<void(std::optional<Verdict>)>&) { return false; }
