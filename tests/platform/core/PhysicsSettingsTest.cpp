// The physics settings file's one parser: what it accepts, the code and the
// place of what it refuses, and the engine refusing a file without layers.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/PhysicsSettings.h"
#include "support/EngineFixture.h"

namespace bw::testing {
namespace {

// Tests the settings parser on JSON given as text, then the engine that reads the file. The parser
// returns a Result whose layers and collisions are optional, so a missing key differs from an
// empty list. It accepts a file without layers; refusing that is left to the engine. ManyLayers
// writes a file with n names, for n = 2 {"layers": ["L0", "L1"]}, to try both sides of the limit
// of 32.
std::string ManyLayers(int n) {
    std::string list;
    for (int i = 0; i < n; ++i) list += (i ? ", \"L" : "\"L") + std::to_string(i) + "\"";
    return R"({"layers": [)" + list + "]}";
}

TEST(PhysicsSettingsParse, RefusesWhatIsNotASettingsFileNamingThePlace) {
    const struct {
        const char* Name;
        // Owns its text, because ManyLayers returns a temporary that a plain pointer would
        // outlive.
        std::string Json;
        ErrorCode Code;
        const char* Place;
    } cases[] = {
        {"not an object", R"(["Default"])", ErrorCode::WrongType, "physics.json: /:"},
        {"layers not a list", R"({"layers": "Default"})", ErrorCode::WrongType, "physics.json: /layers:"},
        {"a layer not a name", R"({"layers": ["Default", 3]})", ErrorCode::WrongType, "physics.json: /layers/1:"},
        {"no layers", R"({"layers": []})", ErrorCode::InvalidValue, "physics.json: /layers:"},
        {"too many layers", ManyLayers(33), ErrorCode::InvalidValue, "physics.json: /layers:"},
        {"collisions not a list", R"({"layers": ["A"], "collisions": {}})", ErrorCode::WrongType,
         "physics.json: /collisions:"},
        {"a pair of one", R"({"layers": ["A"], "collisions": [["A", "A"], ["A"]]})", ErrorCode::WrongType,
         "physics.json: /collisions/1:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Result<PhysicsSettings> s = ParsePhysicsSettings(Json::parse(c.Json), "physics.json");
        ASSERT_FALSE(s);
        EXPECT_EQ(s.GetError().Code, c.Code);
        // rfind from position 0 matches only at the start of the message. The colon closing each
        // place keeps "/layers:" from matching "/layers/1:".
        EXPECT_EQ(s.GetError().Message.rfind(c.Place, 0), 0u) << s.GetError().Message;
    }
}

TEST(PhysicsSettingsParse, ReadsLayersAndPairsAndLeavesOutWhatIsAbsent) {
    Result<PhysicsSettings> full = ParsePhysicsSettings(
        Json::parse(R"({"layers": ["Default", "Knife"], "collisions": [["Knife", "Default"]]})"), "physics.json");
    ASSERT_TRUE(full) << full.GetError().Message;
    ASSERT_TRUE(full->Layers);
    EXPECT_EQ(*full->Layers, (std::vector<std::string>{"Default", "Knife"}));
    ASSERT_TRUE(full->Collisions);
    ASSERT_EQ(full->Collisions->size(), 1u);
    // The names stay in the order the file gives, not in layer order.
    EXPECT_EQ((*full->Collisions)[0][0], "Knife");
    EXPECT_EQ((*full->Collisions)[0][1], "Default");

    Result<PhysicsSettings> most = ParsePhysicsSettings(Json::parse(ManyLayers(32)), "physics.json");
    ASSERT_TRUE(most) << "32 layers are allowed";
    EXPECT_FALSE(most->Collisions) << "no pairs: every layer touches every layer";

    Result<PhysicsSettings> none = ParsePhysicsSettings(Json::parse("{}"), "physics.json");
    ASSERT_TRUE(none);
    // Absent, not an error at this stage.
    EXPECT_FALSE(none->Layers);
}

class PhysicsSettingsEngine : public EngineFixture {};

TEST_F(PhysicsSettingsEngine, TakesTheLayersOrFailsWithoutThem) {
    // Has to be written before the first E(), which brings up the engine that reads it.
    WriteAsset("physics.json", R"({"layers": ["Default", "Knife"]})");
    // A layer's index is its place in the list, from 0.
    EXPECT_EQ(E().LayerIndex("Knife"), 1);
    EXPECT_EQ(E().Fatal(), nullptr);
}

TEST_F(PhysicsSettingsEngine, AFileWithoutLayersIsAFatalContentFault) {
    WriteAsset("physics.json", R"({"collisions": []})");
    ASSERT_NE(E().Fatal(), nullptr);
    // A missing list counts as the wrong type, while an empty one is InvalidValue in the parser.
    EXPECT_EQ(E().Fatal()->Code, ErrorCode::WrongType);
    EXPECT_EQ(E().Fatal()->Message.rfind("physics.json: /layers:", 0), 0u) << E().Fatal()->Message;
}

} // namespace
} // namespace bw::testing
