// A clock that tests set: counter value, whether the counter read fails, and how often each
// reading was taken.
#pragma once

#include <cstdint>

#include "engine/Engine.h"

struct FakeClock {
    static inline std::uint64_t counter = 0;
    static inline std::uint64_t step = 0;  // added after every counter read
    static inline bool counterFails = false;
    static inline std::uint32_t ticks = 0;
    static inline int counterReads = 0;
    static inline int tickReads = 0;

    static bool ReadCounter(std::uint64_t* count) {
        ++counterReads;
        if (counterFails) return false;
        *count = counter;
        counter += step;
        return true;
    }
    static std::uint32_t TickCount() {
        ++tickReads;
        return ticks;
    }
    static void Install(std::uint64_t value, std::uint64_t stepBy = 0) {
        counter = value;
        step = stepBy;
        counterFails = false;
        ticks = 0;
        counterReads = tickReads = 0;
        engine::SetClock(engine::Clock{&ReadCounter, &TickCount});
    }
};
