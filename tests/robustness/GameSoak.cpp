/*
 * Plays the bot on an engine frame by frame until its runs are done, the engine wants to quit or
 * the frame cap is reached, and passes the callback a sample whenever the count of finished runs
 * has moved.
 */
#include "GameSoak.h"

#include <unistd.h>

#include <cstdio>

#include "app/Bot.h"
#include "platform/schedule/Scheduler.h"
#include "platform/tween/TweenPlayer.h"

namespace bw::testing {

size_t ResidentBytes() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long size = 0, resident = 0;
    const int read = std::fscanf(f, "%lu %lu", &size, &resident);
    std::fclose(f);
    // The file counts in pages: 2560 resident pages of 4096 bytes make 10485760. A short read
    // gives 0, like a missing file.
    return read == 2 ? size_t(resident) * size_t(sysconf(_SC_PAGESIZE)) : 0;
}

int PlayRuns(Engine& engine, int runs, uint64_t seed, const std::function<void(const RunSample&)>& onRun,
             long maxFrames) {
    engine.LoadScene("splash", LoadMode::Single);
    app::BotDef def;
    def.Runs = runs;
    def.Seed = seed;
    app::Bot bot(def);
    int seen = 0;
    for (long frame = 0; frame < maxFrames && !bot.Finished() && !engine.QuitRequested(); ++frame) {
        bot.BeforeFrame(engine);
        engine.Frame();
        if (bot.RunsDone() != seen) {
            seen = bot.RunsDone();
            onRun(RunSample{.Run = seen,
                            .ResidentBytes = ResidentBytes(),
                            .LiveObjects = engine.LiveObjectCount(),
                            .PendingTasks = bw::Scheduler::Of(engine).PendingCount(),
                            .PlayingTweens = bw::TweenPlayer::Of(engine).PlayingCount()});
        }
    }
    // Fewer than asked when the loop ended early.
    return bot.RunsDone();
}

} // namespace bw::testing
