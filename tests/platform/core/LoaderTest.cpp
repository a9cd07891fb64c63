// Bad content stops loading with one message naming the file, the JSON pointer
// and the fault; nothing of the scene is left half-loaded.
#include <gtest/gtest.h>

#include <stdexcept>

#include "Probe.h"
#include "platform/core/SceneLoader.h"
#include "platform/tween/TweenPlayer.h"
#include "support/EngineFixture.h"

namespace bw::testing {
namespace {

// Loads faulty content and checks how the failure is reported. A table of broken scenes goes
// through the immediate load, which hands its error back as a Result. A queued load reports
// through E().Fatal() and a quit request instead, and the later tests follow that path for a bad
// scene and for callbacks that throw while a scene comes up. Others cover listing a resource
// folder and the nesting limit. Tests write their assets first, then load them through the engine.
struct BadCase {
    // Also becomes the test's name suffix, so it must be unique in the table and made of letters
    // and digits.
    const char* Name;
    const char* Scene;
    ErrorCode Code;
    // Often only the tail of a pointer, such as "/Value". Text that does not parse has no pointer,
    // so the Malformed row looks for "byte", and BrokenTemplate looks for the template's file
    // name.
    const char* Pointer; // must appear in the message
};

// The parameter comes in through WithParamInterface because ProbeFixture is already a gtest
// fixture; TestWithParam would bring in a second Test base.
class BadContent : public ProbeFixture, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadContent, FailsWithFileAndPointer) {
    const BadCase& c = GetParam();
    WriteAsset("scenes/bad.json", c.Scene);
    // Written for each row but used by BrokenTemplate alone. Its own fault is an unknown
    // component, yet the scene that refers to it fails with MissingAsset.
    WriteAsset("resources/T/broken.json", R"({"template": {"name": "X", "components": [{"type": "Nope"}]}})");
    auto r = E().LoadSceneNow("bad");
    // Must stop the test here: GetError on a result that holds a value trips an assert and would
    // end the whole program.
    ASSERT_FALSE(r.Ok());
    EXPECT_EQ(r.GetError().Code, c.Code) << r.GetError().Message;
    EXPECT_NE(r.GetError().Message.find("bad.json"), std::string::npos) << r.GetError().Message;
    EXPECT_NE(r.GetError().Message.find(c.Pointer), std::string::npos) << r.GetError().Message;
    EXPECT_EQ(E().SceneCount(), 0);
}

// Pointers count from 0 and end at the key at fault, so a misspelt key is itself the last part, as
// in "/objects/0/nmae". With a duplicate id the second user is blamed, "/objects/1/id". A wrong
// kind of value is WrongType, and 1.5 for an integer counts as that rather than being rounded; a
// value of the right kind that cannot be used, such as the colour "#12" or the number 1e300, is
// InvalidValue. A path leading out of the asset folder is reported just like a missing file.
INSTANTIATE_TEST_SUITE_P(
    Core, BadContent,
    ::testing::Values(
        BadCase{"Malformed", R"({"objects": [ {"name": "A" )", ErrorCode::ParseError, "byte"},
        BadCase{"UnknownComponent", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
                ErrorCode::UnknownComponent, "/objects/0/components/0/type"},
        BadCase{"UnknownField", R"({"objects": [{"name": "A", "components": [{"type": "Probe", "Lable": "x"}]}]})",
                ErrorCode::UnknownField, "/objects/0/components/0/Lable"},
        BadCase{"UnknownObjectKey", R"({"objects": [{"nmae": "A"}]})", ErrorCode::UnknownField, "/objects/0/nmae"},
        BadCase{"WrongType", R"({"objects": [{"name": "A", "components": [{"type": "Probe", "Value": "three"}]}]})",
                ErrorCode::WrongType, "/objects/0/components/0/Value"},
        BadCase{"FractionForInt", R"({"objects": [{"name": "A", "components": [{"type": "Probe", "Value": 1.5}]}]})",
                ErrorCode::WrongType, "/Value"},
        BadCase{"ShortVector", R"({"objects": [{"name": "A", "position": [1, 2]}]})", ErrorCode::WrongType,
                "/objects/0/position"},
        BadCase{"BadColour", R"({"objects": [{"name": "A", "components": [{"type": "Linker", "Tint": "#12"}]}]})",
                ErrorCode::InvalidValue, "/Tint"},
        BadCase{"MissingAsset", R"({"objects": [{"name": "A", "template": "resources/T/none.json"}]})",
                ErrorCode::MissingAsset, "/objects/0/template"},
        BadCase{"PathEscape", R"({"objects": [{"name": "A", "template": "../../etc/passwd"}]})",
                ErrorCode::MissingAsset, "/objects/0/template"},
        BadCase{"BrokenTemplate", R"({"objects": [{"name": "A", "template": "resources/T/broken.json"}]})",
                ErrorCode::MissingAsset, "broken.json"},
        BadCase{"UnknownId", R"({"objects": [{"name": "A", "components": [{"type": "Linker", "Other": "#ghost"}]}]})",
                ErrorCode::UnresolvedBinding, "/objects/0/components/0/Other"},
        BadCase{"BindingToMissingMethod",
                R"({"objects": [{"name": "A", "id": "a", "components": [{"type": "Probe"}, {"type": "Linker",
                   "OnFire": [{"target": "#a", "component": "Probe", "method": "Explode"}]}]}]})",
                ErrorCode::UnresolvedBinding, "/objects/0/components/1/OnFire/0"},
        BadCase{"BindingArgumentOfWrongKind",
                R"({"objects": [{"name": "A", "id": "a", "components": [{"type": "Probe"}, {"type": "Linker",
                   "OnFire": [{"target": "#a", "component": "Probe", "method": "PokeInt", "arg": "x"}]}]}]})",
                ErrorCode::UnresolvedBinding, "/OnFire/0"},
        BadCase{"BindingToAbsentComponent",
                R"({"objects": [{"name": "A", "id": "a", "components": [{"type": "Linker",
                   "OnFire": [{"target": "#a", "component": "Probe", "method": "Poke"}]}]}]})",
                ErrorCode::UnresolvedBinding, "/OnFire/0"},
        BadCase{"HugeNumber", R"({"objects": [{"name": "A", "components": [{"type": "Linker", "Speed": 1e300}]}]})",
                ErrorCode::InvalidValue, "/Speed"},
        BadCase{"UnknownLayer", R"({"objects": [{"name": "A", "layer": "Nowhere"}]})", ErrorCode::InvalidValue,
                "/objects/0/layer"},
        BadCase{"DuplicateId", R"({"objects": [{"name": "A", "id": "x"}, {"name": "B", "id": "x"}]})",
                ErrorCode::InvalidValue, "/objects/1/id"}),
    [](const ::testing::TestParamInfo<BadCase>& i) { return std::string(i.param.Name); });

// Inherits the parameter interface but is used with TEST_F, so these tests must not call GetParam.
class AsyncBadContent : public BadContent {};

TEST_F(AsyncBadContent, AnAsynchronousLoadReportsAFatalErrorAndQuits) {
    WriteAsset("scenes/bad.json", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})");
    E().LoadScene("bad", LoadMode::Single);
    // The queued load runs in this frame; the error can only be seen after it.
    Step();
    ASSERT_NE(E().Fatal(), nullptr);
    EXPECT_EQ(E().Fatal()->Code, ErrorCode::UnknownComponent);
    EXPECT_TRUE(E().QuitRequested());
}

TEST_F(AsyncBadContent, ResourceFolderListsAssetsOfOneKindByFileName) {
    WriteAsset("resources/K/b.json", R"({"template": {"name": "Zed"}})");
    WriteAsset("resources/K/a.json", R"({"template": {"name": "Yak"}})");
    WriteAsset("resources/K/note.txt", "not an asset of ours");
    auto all = E().GetAssets().LoadAll<Template>("resources/K");
    // One unknown file fails the whole listing instead of being skipped.
    ASSERT_FALSE(all.Ok()) << "an unknown file in a resource folder is a content fault";
    std::filesystem::remove(_assets.Path() / "resources/K/note.txt");
    // The same call now succeeds on the same engine, so the earlier failure was not remembered.
    all = E().GetAssets().LoadAll<Template>("resources/K");
    ASSERT_TRUE(all.Ok()) << all.GetError().Message;
    ASSERT_EQ(all.Value().size(), 2u);
    // b.json was written first, so Yak in front shows that the list does not follow the order of
    // writing.
    EXPECT_EQ(all.Value()[0]->Name, "Yak");
    EXPECT_EQ(all.Value()[1]->Name, "Zed");
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(E().GetAssets().LoadAll<Template>("resources/Missing").Value().empty());
}

// Objects nested in "children", from a hand-made or generated file.
std::string Nested(int levels, const std::string& innermost = "{\"name\": \"Leaf\"}") {
    // The innermost object counts as a level: Nested(3) is L0 holding L1 holding Leaf, and
    // Nested(1) is the innermost text alone. Loops rather than recursion keep very large counts
    // from using up the stack here.
    std::string text;
    for (int i = 0; i < levels - 1; ++i) text += "{\"name\": \"L" + std::to_string(i) + "\", \"children\": [";
    text += innermost;
    for (int i = 0; i < levels - 1; ++i) text += "]}";
    return text;
}

TEST_F(AsyncBadContent, ObjectsNestAtMostTheDepthLimitCopiedTemplatesIncluded) {
    WriteAsset("scenes/deepest.json", "{\"objects\": [" + Nested(MaxObjectDepth) + "]}");
    ASSERT_TRUE(E().LoadSceneNow("deepest").Ok());
    // One level more than the scene that just loaded, so the two together pin the limit exactly.
    WriteAsset("scenes/deeper.json", "{\"objects\": [" + Nested(MaxObjectDepth + 1) + "]}");
    auto deeper = E().LoadSceneNow("deeper");
    ASSERT_FALSE(deeper.Ok());
    EXPECT_EQ(deeper.GetError().Code, ErrorCode::InvalidValue);
    EXPECT_NE(deeper.GetError().Message.find("scenes/deeper.json"), std::string::npos) << deeper.GetError().Message;
    // Fifty thousand levels: refused at the limit, not by a stack overflow.
    WriteAsset("scenes/abyss.json", "{\"objects\": [" + Nested(50000) + "]}");
    EXPECT_EQ(E().LoadSceneNow("abyss").GetError().Code, ErrorCode::InvalidValue);

    // A template's own levels count where it is copied.
    WriteAsset("resources/T/tall.json", "{\"template\": " + Nested(40) + "}");
    // Neither part is too deep by itself: 30 levels is less than the template's 40, and those 40
    // load in the "fits" scene below. Only the sum goes over.
    WriteAsset("scenes/stacked.json",
               "{\"objects\": [" + Nested(30, "{\"name\": \"T\", \"template\": \"resources/T/tall.json\"}") + "]}");
    auto stacked = E().LoadSceneNow("stacked");
    ASSERT_FALSE(stacked.Ok());
    EXPECT_EQ(stacked.GetError().Code, ErrorCode::InvalidValue) << stacked.GetError().Message;
    // The same template hung ten levels higher stays within the limit, so it was the combined
    // depth that was refused.
    WriteAsset("scenes/fits.json",
               "{\"objects\": [" + Nested(20, "{\"name\": \"T\", \"template\": \"resources/T/tall.json\"}") + "]}");
    EXPECT_TRUE(E().LoadSceneNow("fits").Ok());
}

// A component whose callback throws, at the moment its Label names.
class Thrower : public Component {
public:
    // Filled from the scene's "When" field. With anything but "create", "start" or "update", the
    // empty default included, the component never throws.
    std::string When;
    void OnCreate() override { Throw("create"); }
    void OnStart() override { Throw("start"); }
    void OnUpdate() override { Throw("update"); }

private:
    void Throw(const char* now) const {
        // The text is searched for in the fatal message later, which proves that the exception's
        // own words are passed on.
        if (When == now) throw std::runtime_error(std::string("broken at ") + now);
    }
};

class Throwing : public ProbeFixture {
protected:
    void RegisterTypes() override {
        // The base call keeps the types ProbeFixture registers available beside Thrower.
        ProbeFixture::RegisterTypes();
        // Without this name the scenes below would fail as having an unknown component, before any
        // callback could throw.
        Registry::Global().Component<Thrower>("Thrower").Field("When", &Thrower::When);
    }
};

TEST_F(Throwing, AFailureWhileASceneComesUpIsFatalAndNamesItsFile) {
    for (const char* when : {"create", "start"}) {
        SCOPED_TRACE(when);
        // The pass before leaves a fatal error and a quit request behind; a fresh engine makes
        // sure that what is checked comes from this pass.
        ResetEngine();
        WriteAsset("scenes/boom.json",
                   std::string(R"({"objects": [{"name": "Bomb", "components": [{"type": "Thrower", "When": ")") + when +
                       R"("}]}]})");
        E().LoadScene("boom", LoadMode::Single);
        // The create runs in the frame that completes the load and the start in a later one, so a
        // single frame would not reach both cases.
        Step(3);
        ASSERT_NE(E().Fatal(), nullptr) << "logged and ignored, the game would run half set up";
        EXPECT_NE(E().Fatal()->Message.find("scenes/boom.json"), std::string::npos) << E().Fatal()->Message;
        EXPECT_NE(E().Fatal()->Message.find(std::string("broken at ") + when), std::string::npos);
        EXPECT_TRUE(E().QuitRequested());
    }
    // Later, in a frame's update, a failure is one logged line and the frame goes on.
    ResetEngine();
    WriteAsset("scenes/boom.json",
               R"({"objects": [{"name": "Bomb", "components": [{"type": "Thrower", "When": "update"}]}]})");
    E().LoadScene("boom", LoadMode::Single);
    Step(3);
    EXPECT_EQ(E().Fatal(), nullptr);
    EXPECT_FALSE(E().QuitRequested());
    // At least one, because the component throws again in each update.
    EXPECT_GE(Problems(), 1);
}

} // namespace
} // namespace bw::testing
