// GameSoak: the bot plays the whole game on a GameFixture engine, one run after
// another, with a sample of the process and engine after each run.
#pragma once

#include <cstddef>
#include <functional>

#include "platform/core/Engine.h"

namespace bw::testing {

struct RunSample {
    int Run = 0; // runs finished so far
    size_t ResidentBytes = 0;
    size_t LiveObjects = 0;
    size_t PendingTasks = 0; // scheduler
    size_t PlayingTweens = 0;
};

// The process's resident memory (bytes), from /proc/self/statm.
size_t ResidentBytes();

// Loads the splash screen and lets the bot play `runs` runs (frames capped at
// maxFrames); calls onRun after each. Returns the runs played.
int PlayRuns(Engine& engine, int runs, uint64_t seed, const std::function<void(const RunSample&)>& onRun,
             long maxFrames);

} // namespace bw::testing
