// The process's resident memory, for the player's memory test and bench/player_soak.
#pragma once

#ifdef _WIN32
#include <windows.h>
// psapi.h needs windows.h before it.
#include <psapi.h>
#else
#include <cstdlib>
#include <fstream>
#include <string>
#endif

// In MB: the resident set on Linux, the working set on Windows (under Wine, the Wine
// process's own); -1 if unknown.
inline double ResidentMb() {
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
    return counters.WorkingSetSize / (1024.0 * 1024.0);
#else
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10) / 1024.0;
    return -1;
#endif
}
