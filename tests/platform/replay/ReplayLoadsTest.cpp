// A replay's scene loads and unloads complete in the frames they completed in when it
// was recorded, whether loading is quicker or slower where it plays (headless, where a
// load is ready at once, or in a window that spreads loads over frames); a replay
// without those frames (an old file) completes each load as soon as it is ready.
#include <gtest/gtest.h>

#include <optional>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/replay/ReplayBackend.h"
#include "platform/replay/ReplayRecorder.h"
#include "support/EngineFixture.h"
#include "support/LogCapture.h"

namespace bw::testing {
namespace {

// Reports a window, so the engine spreads its loads over frames, without any GL.
class WindowedHeadless : public HeadlessBackend {
public:
    bool HasWindow() const override { return true; }
};

// When "extra" came and went, in frames of the simulation "start" began.
struct Seen {
    int64_t Appeared = -1;
    int64_t Gone = -1;
    bool operator==(const Seen&) const = default;
};

// "start" begins the simulation; "extra" is asked for in its frame 3 and let go in frame 30.
// Plays until `more` says stop.
template <class More>
Seen Play(Engine& engine, More more) {
    engine.LoadScene("start", LoadMode::Single);
    Seen seen;
    bool asked = false, dropped = false;
    for (int i = 0; i < 200 && more(); ++i) {
        if (engine.IsSceneLoaded("start") && engine.SimulationFrame() == 3 && !asked) {
            engine.LoadScene("extra", LoadMode::Additive);
            asked = true;
        }
        if (asked && engine.SimulationFrame() == 30 && !dropped) {
            engine.UnloadScene("extra");
            dropped = true;
        }
        engine.Frame();
        if (seen.Appeared < 0 && engine.IsSceneLoaded("extra")) seen.Appeared = engine.SimulationFrame();
        if (seen.Appeared >= 0 && seen.Gone < 0 && !engine.IsSceneLoaded("extra")) seen.Gone = engine.SimulationFrame();
    }
    return seen;
}

TEST(ReplayedLoads, CompleteInTheFramesOfTheRecordingHoweverLongLoadingTakes) {
    TempDir dir;
    dir.Write("scenes/start.json", R"({"objects": [{"name": "A"}]})");
    // Several pieces of work, so a window's budget spreads it over frames.
    dir.Write("scenes/extra.json", R"({"preload": ["resources/Extra"], "objects": [{"name": "B"}]})");
    for (const char* name : {"e1", "e2", "e3", "e4"})
        dir.Write(std::string("resources/Extra/") + name + ".json", R"({"template": {"name": "E"}})");
    LogCapture quiet;

    // Recorded on a slow disk: each load held back six frames.
    Replay recording;
    Seen recorded;
    {
        Engine engine(EngineDef{.AssetsRoot = dir.Path(), .DataDir = {}, .SlowLoadFrames = 6},
                      std::make_unique<HeadlessBackend>());
        auto& recorder = engine.AddSystem(std::make_unique<ReplayRecorder>(ReplayRecorderDef{.Scene = "start"}));
        int frames = 0;
        recorded = Play(engine, [&] { return ++frames <= 60; });
        ASSERT_TRUE(recorder.Current());
        recording = *recorder.Current();
    }
    ASSERT_GE(recorded.Appeared, 3 + 6);
    ASSERT_GT(recorded.Gone, 30);
    ASSERT_TRUE(recording.SceneOpFrames);
    EXPECT_EQ(recording.SceneOpFrames->size(), 2u) << "the load and the unload";

    struct Case {
        const char* Name;
        bool Window;     // plays in a window: one piece of a load a frame
        bool WithFrames; // the replay keeps the frames of its loads
        bool Same;       // "extra" comes and goes as recorded
    };
    const Case cases[] = {
        {"headless, loads ready at once", false, true, true},
        {"in a window that spreads loads over frames", true, true, true},
        {"an old replay without the frames of its loads", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Replay replay = recording;
        if (!c.WithFrames) replay.SceneOpFrames.reset();
        std::unique_ptr<Backend> window;
        if (c.Window) window = std::make_unique<WindowedHeadless>();
        auto backend = std::make_unique<ReplayBackend>(replay, std::move(window));
        ReplayBackend& feed = *backend;
        Engine engine(EngineDef{.AssetsRoot = dir.Path(), .DataDir = {}, .SceneLoadBudget = c.Window ? 1e-9 : 0},
                      std::move(backend));
        engine.PlanSimulationStart(replay.Start, replay.SceneOpFrames);
        const Seen played = Play(engine, [&] { return !feed.Finished(); });
        EXPECT_EQ(played == recorded, c.Same) << "appeared " << played.Appeared << " (recorded " << recorded.Appeared
                                              << "), gone " << played.Gone << " (recorded " << recorded.Gone << ")";
    }
}

} // namespace
} // namespace bw::testing
