// The physics world's invariants: one world at a time, and no step from inside
// a step (a contact callback that steps the world would re-enter Bullet).
#include <gtest/gtest.h>

#include "PhysicsFixture.h"

namespace bw::testing {
namespace {

class PhysicsInvariantsDeathTest : public PhysicsFixture {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        PhysicsFixture::SetUp();
    }
};

TEST_F(PhysicsInvariantsDeathTest, OneWorldAtATime) {
    World();
    EXPECT_DEATH({ PhysicsWorld second(E()); }, "only one PhysicsWorld may exist at a time");
}

TEST_F(PhysicsInvariantsDeathTest, AContactCallbackCannotStepTheWorld) {
    WriteAsset("scenes/s.json", R"({"objects": [
        {"name": "Box", "components": [{"type": "BoxCollider", "Size": [1, 1, 1]}]},
        {"name": "Mover", "components": [{"type": "RigidBody", "IsKinematic": true},
            {"type": "BoxCollider", "Size": [0.5, 0.5, 0.5], "IsTrigger": true}, {"type": "ContactProbe"}]}]})");
    LoadWith("s");
    Get<ContactProbe>("Mover")->Action = [&](const std::string&, const Contact&) { World().Step(0.02f); };
    EXPECT_DEATH(Step(2), "called from inside a physics step");
}

} // namespace
} // namespace bw::testing
