// Scene loads that prepare over frames: what a scene names is read into the
// cache (its own references, dependencies first, its "preload" folders and
// the scenes it lists), a held load waits for activation with later
// operations behind it, and in a window the work is spread over frames.
#include <gtest/gtest.h>

#include "platform/core/Assets.h"
#include "platform/core/ScenePreload.h"
#include "support/EngineFixture.h"

namespace bw::testing {
namespace {

// Files of a scene that names templates directly, through another template,
// through a preload folder and through a scene it preloads.
void WriteContent(const std::function<void(const std::string&, const std::string&)>& write) {
    // Y's tag looks like a path but no such file exists, so a scan that takes it for one must
    // carry on without failing. next.json is listed only for what it names, which brings in
    // n.json.
    write("scenes/big.json", R"({"preload": ["resources/Extra", "scenes/next.json"], "objects": [
        {"name": "X", "template": "resources/Things/outer.json"},
        {"name": "Y", "template": "resources/Things/plain.json", "tag": "not/a/file.json"}]})");
    write("resources/Things/outer.json", R"({"template": {"name": "Outer", "children": [
        {"name": "In", "template": "resources/Things/inner.json"}]}})");
    write("resources/Things/inner.json", R"({"template": {"name": "Inner"}})");
    write("resources/Things/plain.json", R"({"template": {"name": "Plain"}})");
    write("resources/Extra/e1.json", R"({"template": {"name": "E1"}})");
    write("resources/Extra/e2.json", R"({"template": {"name": "E2"}})");
    write("scenes/next.json", R"({"objects": [{"name": "N", "template": "resources/Next/n.json"}]})");
    write("resources/Next/n.json", R"({"template": {"name": "N"}})");
    // Nothing names this file, so finding it in the cache would mean that whole folders are read
    // without need.
    write("resources/Unused/u.json", R"({"template": {"name": "U"}})");
    write("scenes/b.json", R"({"objects": [{"name": "B"}]})");
}

TEST(ScenePreload, ReadsWhatTheSceneNamesDependenciesFirstAndNothingElse) {
    TempDir dir;
    WriteContent([&](const std::string& rel, const std::string& text) { dir.Write(rel, text); });
    Assets assets(dir.Path());
    std::vector<std::string> order;
    // The callback records each path as its asset is reported, which gives the test the order of
    // reading.
    ScenePreload preload(assets, "scenes/big.json", [&](const std::shared_ptr<Asset>& a) { order.push_back(a->Path); });
    // The limit of 100 turns a preload that never finishes into a failed Done() check in place of
    // a hang.
    int steps = 0;
    while (preload.Step() && steps < 100) ++steps;
    ASSERT_TRUE(preload.Done());
    EXPECT_GT(steps, 5) << "one piece a step";
    for (const char* f : {"resources/Things/outer.json", "resources/Things/inner.json", "resources/Things/plain.json",
                          "resources/Extra/e1.json", "resources/Extra/e2.json", "resources/Next/n.json"})
        EXPECT_TRUE(assets.IsCached(f)) << f;
    EXPECT_FALSE(assets.IsCached("resources/Unused/u.json"));
    EXPECT_FALSE(assets.IsCached("scenes/next.json")) << "a scene is read for its needs, not loaded";
    // A path that was never recorded gives order.size(), so the comparison below also fails if
    // inner.json is missing from the list.
    auto at = [&](const char* f) { return std::find(order.begin(), order.end(), f) - order.begin(); };
    EXPECT_LT(at("resources/Things/inner.json"), at("resources/Things/outer.json")) << "what a file needs comes first";
    // Six are outer and plain from the objects, inner through outer, e1 and e2 from the folder,
    // and n through next.json.
    EXPECT_EQ(order.size(), 6u) << "each asset once";
}

TEST(ScenePreload, AMissingOrDamagedFileIsLeftForTheLoadToReport) {
    TempDir dir;
    // Gone/x.json is never written and Bad/y.json is not JSON. The preload has to get past both,
    // as Step() only tells whether work remains.
    dir.Write("scenes/s.json", R"({"objects": [{"name": "X", "template": "resources/Gone/x.json"},
        {"name": "Y", "template": "resources/Bad/y.json"}]})");
    dir.Write("resources/Bad/y.json", "{ not json");
    Assets assets(dir.Path());
    ScenePreload preload(assets, "scenes/s.json");
    for (int i = 0; i < 20 && preload.Step(); ++i) {
    }
    EXPECT_TRUE(preload.Done());
    EXPECT_FALSE(assets.IsCached("resources/Bad/y.json"));
}

TEST(ScenePreload, ASceneNestedFarPastTheCallStackIsStillReadForWhatItNames) {
    TempDir dir;
    dir.Write("resources/Things/plain.json", R"({"template": {"name": "Plain"}})");
    std::string deep;
    for (int i = 0; i < 200000; ++i) deep += "[";
    deep += "\"resources/Things/plain.json\"";
    for (int i = 0; i < 200000; ++i) deep += "]";
    dir.Write("scenes/deep.json", R"({"objects": [], "deep": )" + deep + "}");
    Assets assets(dir.Path());
    ScenePreload preload(assets, "scenes/deep.json");
    for (int i = 0; i < 20 && preload.Step(); ++i) {
    }
    EXPECT_TRUE(preload.Done());
    EXPECT_TRUE(assets.IsCached("resources/Things/plain.json"));
}

class SceneLoadTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        WriteContent([&](const std::string& rel, const std::string& text) { WriteAsset(rel, text); });
    }
};

TEST_F(SceneLoadTest, AHeldLoadWaitsForActivationAndLaterOperationsWaitBehindIt) {
    auto big = E().LoadScene("big", LoadMode::Single);
    // Cleared before the first frame is stepped, since a load that is ready and allowed to
    // activate can finish within a single frame.
    big->AllowSceneActivation = false;
    auto b = E().LoadScene("b", LoadMode::Additive);
    Step(3);
    // Ready with full progress means that preparation is over, not that the scene exists: its
    // assets are cached, but IsDone and IsSceneLoaded stay false until activation.
    EXPECT_TRUE(big->IsReady);
    EXPECT_FLOAT_EQ(big->Progress, 1.0f);
    EXPECT_FALSE(big->IsDone);
    EXPECT_FALSE(E().IsSceneLoaded("big"));
    EXPECT_FALSE(b->IsDone) << "a later load waits behind the held one";
    EXPECT_TRUE(E().GetAssets().IsCached("resources/Extra/e1.json"));
    big->AllowSceneActivation = true;
    // One frame is enough for both loads, because the one held back by big may follow as soon as
    // big is done.
    Step();
    EXPECT_TRUE(big->IsDone);
    EXPECT_TRUE(b->IsDone);
    EXPECT_TRUE(E().IsSceneLoaded("big"));
    EXPECT_TRUE(E().IsSceneLoaded("b"));
    // "In" is the child inside the outer template and takes its content from inner.json, so
    // finding it shows that nested templates were copied too.
    EXPECT_TRUE(E().Find("In"));
}

TEST_F(SceneLoadTest, ABadPreloadEntryFailsTheScene) {
    // The preload step passes over missing files, so the load itself has to report a folder that
    // is not there. The pointer gives the entry's index in the list.
    WriteAsset("scenes/bad.json", R"({"preload": ["resources/Nowhere"], "objects": []})");
    auto r = E().LoadSceneNow("bad");
    ASSERT_FALSE(r.Ok());
    EXPECT_EQ(r.GetError().Code, ErrorCode::MissingAsset);
    EXPECT_NE(r.GetError().Message.find("scenes/bad.json: /preload/0"), std::string::npos) << r.GetError().Message;
    // A single string is not accepted as a list of one, even though the folder it names exists.
    WriteAsset("scenes/bad2.json", R"({"preload": "resources/Extra", "objects": []})");
    auto r2 = E().LoadSceneNow("bad2");
    ASSERT_FALSE(r2.Ok());
    EXPECT_EQ(r2.GetError().Code, ErrorCode::WrongType);
}

// A backend that reports a window, so the engine budgets its loads, without any GL.
class WindowedHeadless : public HeadlessBackend {
public:
    bool HasWindow() const override { return true; }
};

TEST(WindowedSceneLoad, PreparationIsSpreadOverFramesWithinTheBudget) {
    TempDir dir;
    WriteContent([&](const std::string& rel, const std::string& text) { dir.Write(rel, text); });
    LogCapture quiet;
    // A budget no piece fits in: exactly one piece of work a frame.
    Engine engine(EngineDef{.AssetsRoot = dir.Path(), .DataDir = {}, .SceneLoadBudget = 1e-9},
                  std::make_unique<WindowedHeadless>());
    // Something on screen already (as the splash is): the load must keep it smooth.
    ASSERT_TRUE(engine.LoadSceneNow("b").Ok());
    auto op = engine.LoadScene("big", LoadMode::Single);
    int frames = 0;
    float last = 0.0f;
    while (!op->IsDone && frames < 100) {
        engine.Frame();
        ++frames;
        EXPECT_GE(op->Progress, last) << "frame " << frames;
        last = op->Progress;
        if (!op->IsDone) {
            EXPECT_FALSE(engine.IsSceneLoaded("big"));
        }
    }
    EXPECT_TRUE(op->IsDone);
    EXPECT_TRUE(engine.Find("In"));
    EXPECT_GE(frames, 10) << "one piece of the scene's work each frame";
}

// A scene that loads another as it comes up (main and its menu): the second is taken up in
// the step that completes the first, in a window with one budget of its own a step (so a
// third asked for by the second waits for the next frame), never ahead of a slow disk. "b"
// and "c" are read in one piece of work each, "next" in more than one unless the first was
// "big", which reads it ahead.
TEST(ChainedSceneLoad, ComesInTheFrameOfTheLoadThatAskedForIt) {
    struct Case {
        const char* Name;
        const char* First;
        bool Window;
        double Budget; // s
        int SlowFrames;
        const char* Chained;
        bool SameFrame;      // the second comes in the first's frame
        bool ThirdSameFrame; // and the third too
    };
    const Case cases[] = {
        {"headless", "a", false, 0.012, 0, "next", true, true},
        {"a window, one piece after the budget is spent", "a", true, 1e-9, 0, "b", true, false},
        {"a window, more than its own budget holds", "a", true, 1e-9, 0, "next", false, false},
        {"a window, read ahead by the first", "big", true, 1e-9, 0, "next", true, false},
        {"a slow disk", "a", false, 0.012, 2, "b", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        WriteContent([&](const std::string& rel, const std::string& text) { dir.Write(rel, text); });
        dir.Write("scenes/a.json", R"({"objects": [{"name": "A"}]})");
        dir.Write("scenes/c.json", R"({"objects": [{"name": "C"}]})");
        dir.Write("scenes/shown.json", R"({"objects": [{"name": "Shown"}]})");
        LogCapture quiet;
        std::unique_ptr<Backend> backend;
        if (c.Window) backend = std::make_unique<WindowedHeadless>();
        else backend = std::make_unique<HeadlessBackend>();
        Engine engine(
            EngineDef{
                .AssetsRoot = dir.Path(), .DataDir = {}, .SceneLoadBudget = c.Budget, .SlowLoadFrames = c.SlowFrames},
            std::move(backend));
        // Something on screen already, as the splash is when main comes: a window budgets loads then.
        ASSERT_TRUE(engine.LoadSceneNow("shown").Ok());
        int64_t firstFrame = -1, chainedFrame = -1, thirdFrame = -1;
        engine.LoadScene(c.First, LoadMode::Additive, [&](const AsyncOperation&) {
            firstFrame = engine.GetTime().FrameCount;
            engine.LoadScene(c.Chained, LoadMode::Additive, [&](const AsyncOperation&) {
                chainedFrame = engine.GetTime().FrameCount;
                engine.LoadScene("c", LoadMode::Additive,
                                 [&](const AsyncOperation&) { thirdFrame = engine.GetTime().FrameCount; });
            });
        });
        for (int i = 0; i < 30 && thirdFrame < 0; ++i) engine.Frame();
        ASSERT_GE(firstFrame, 0);
        ASSERT_GE(thirdFrame, 0) << "the loads asked for never came";
        EXPECT_EQ(chainedFrame == firstFrame, c.SameFrame)
            << "the first came in frame " << firstFrame << ", the one it asked for in " << chainedFrame;
        EXPECT_EQ(thirdFrame == firstFrame, c.ThirdSameFrame) << "the third came in frame " << thirdFrame;
        EXPECT_TRUE(engine.IsSceneLoaded(c.Chained));
        EXPECT_TRUE(engine.PendingLoads().empty());
    }
}

} // namespace
} // namespace bw::testing
