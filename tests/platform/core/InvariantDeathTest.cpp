// The engine's invariants are asserts that stop the program with a message
// saying how to fix the call. They are on in every test build (the
// RelWithDebInfo build keeps them, see the top-level CMakeLists.txt), and each
// one here is checked to fire on the mistake it guards against.
#include <gtest/gtest.h>

#include "Probe.h"
#include "platform/core/Result.h"

namespace bw::testing {
namespace {

class EngineInvariantsDeathTest : public ProbeFixture {
protected:
    void SetUp() override {
        // The engine may own threads (the mixer's, the store's): re-run the
        // test body in a fresh process rather than forking a threaded one.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ProbeFixture::SetUp();
    }
};

TEST_F(EngineInvariantsDeathTest, TheBuildKeepsItsAsserts) {
#ifdef NDEBUG
    FAIL() << "NDEBUG is set: the engine's invariants go unchecked in this build";
#endif
    EXPECT_DEATH(assert(false && "asserts are live"), "asserts are live");
}

TEST_F(EngineInvariantsDeathTest, OnlyOneEngineAtATime) {
    E();
    EXPECT_DEATH(Engine(EngineDef{.AssetsRoot = _assets.Path(), .DataDir = {}}, std::make_unique<HeadlessBackend>()),
                 "only one Engine may exist at a time");
}

TEST_F(EngineInvariantsDeathTest, AnEngineNeedsABackend) {
    EXPECT_DEATH(Engine(EngineDef{.AssetsRoot = _assets.Path(), .DataDir = {}}, nullptr), "needs a backend");
}

TEST_F(EngineInvariantsDeathTest, GetWithoutAnEngine) {
    ASSERT_FALSE(Engine::Exists());
    EXPECT_DEATH(Engine::Get(), "no engine exists");
}

TEST_F(EngineInvariantsDeathTest, ObjectsNeedASceneToLiveIn) {
    E();
    EXPECT_DEATH(E().CreateObject("Orphan"), "no scene is loaded to hold a root object");
    GameObject source("Source");
    EXPECT_DEATH(E().Instantiate(source), "no scene is loaded to hold the copy");
}

TEST_F(EngineInvariantsDeathTest, TheHierarchyStaysATree) {
    WriteAsset("scenes/s.json",
               R"({"objects": [{"name": "A", "children": [{"name": "B", "children": [{"name": "C"}]}]}]})");
    Load("s");
    Transform& a = E().Find("A")->GetTransform();
    Transform& c = E().Find("C")->GetTransform();
    EXPECT_DEATH(a.SetParent(&c), "cannot become its own descendant");
    EXPECT_DEATH(a.SetParent(&a), "cannot become its own descendant");
    EXPECT_DEATH(a.GetChild(1), "index out of range");
    EXPECT_DEATH(a.GetChild(-1), "index out of range");
    // The checks did not change the tree.
    EXPECT_EQ(c.Parent()->Parent(), &a);
    EXPECT_EQ(a.ChildCount(), 1);
}

TEST_F(EngineInvariantsDeathTest, AResultIsReadAsWhatItHolds) {
    Result<int> failed = Error{ErrorCode::FileNotFound, "missing"};
    Result<int> value = 3;
    EXPECT_DEATH((void)failed.Value(), "Result::Value on an error");
    EXPECT_DEATH((void)value.GetError(), "Result::GetError on a value");
    EXPECT_EQ(value.Value(), 3);
}

} // namespace
} // namespace bw::testing
