// The mixer file: the shipped one holds the game's layout, and a bad one
// fails with a stable code and the JSON pointer of the fault.
#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "platform/audio/MixerDef.h"
#include "platform/core/Assets.h"
#include "support/EngineFixture.h"

namespace bw {
namespace {

// Compares the file with DefaultMixerDef index by index, so the order of groups, parameters and
// targets counts as much as their content. A change to the layout has to be made in both places.
// Of the effects only the number per group is compared, not their type or cutoff.
TEST(MixerDef, ShippedFileHoldsTheGameLayout) {
    // Assets is rooted at the folder that holds the mixer file, so the load below can use the bare
    // file name.
    Assets assets(std::filesystem::path(testing::SourceMixerFile()).parent_path());
    auto loaded = LoadMixerFile(assets, "mixer.json");
    ASSERT_TRUE(loaded.Ok()) << loaded.GetError().Message;
    const MixerDef& file = loaded.Value();
    const MixerDef builtIn = DefaultMixerDef();
    // The sizes are asserted, not just expected: the loop indexes builtIn by the file's count and
    // would read past its end if the file had more groups.
    ASSERT_EQ(file.Groups.size(), builtIn.Groups.size());
    for (size_t i = 0; i < file.Groups.size(); ++i) {
        SCOPED_TRACE(file.Groups[i].Name);
        EXPECT_EQ(file.Groups[i].Name, builtIn.Groups[i].Name);
        EXPECT_EQ(file.Groups[i].Parent, builtIn.Groups[i].Parent);
        EXPECT_EQ(file.Groups[i].GainDb, builtIn.Groups[i].GainDb);
        EXPECT_EQ(file.Groups[i].Effects.size(), builtIn.Groups[i].Effects.size());
    }
    ASSERT_EQ(file.Parameters.size(), builtIn.Parameters.size());
    for (size_t i = 0; i < file.Parameters.size(); ++i) {
        SCOPED_TRACE(file.Parameters[i].Name);
        EXPECT_EQ(file.Parameters[i].Name, builtIn.Parameters[i].Name);
        EXPECT_EQ(file.Parameters[i].Value, builtIn.Parameters[i].Value);
        // Asserted for the same reason as the outer sizes, since the inner loop indexes both
        // target lists together.
        ASSERT_EQ(file.Parameters[i].Targets.size(), builtIn.Parameters[i].Targets.size());
        for (size_t t = 0; t < file.Parameters[i].Targets.size(); ++t) {
            EXPECT_EQ(file.Parameters[i].Targets[t].Group, builtIn.Parameters[i].Targets[t].Group);
            EXPECT_EQ(file.Parameters[i].Targets[t].Effect, builtIn.Parameters[i].Targets[t].Effect);
        }
    }
}

// Parsing writes each parameter's value into its targets, over what the group or effect states
// itself: Music's cutoff is given as 20000 but ends at 1000, and SFX and UI, which state no gain,
// both end at -100.
TEST(MixerDef, InitialParameterValuesReachTheirTargets) {
    auto def = ParseMixerDef(Json::parse(R"({"mixer": {
        "root": {"name": "Master", "children": [
            {"name": "Music", "gain": 0, "effects": [{"type": "LowPass", "cutoff": 20000}]},
            {"name": "SFX"}, {"name": "UI"}]},
        "parameters": [
            {"name": "LPFilter", "value": 1000, "targets": ["Music.LowPass.cutoff"]},
            {"name": "Volume", "value": -100, "targets": ["SFX.gain", "UI.gain"]},
            {"name": "MusicVolume", "targets": ["Music.gain"]}]}})"),
                             "mixer.json");
    ASSERT_TRUE(def.Ok()) << def.GetError().Message;
    // Groups is a flat list with the root first and its children after it in file order: Master 0,
    // Music 1, SFX 2, UI 3.
    EXPECT_EQ(def->Groups[1].Effects[0].CutoffHz, 1000.0f);
    EXPECT_EQ(def->Groups[2].GainDb, -100.0f);
    EXPECT_EQ(def->Groups[3].GainDb, -100.0f);
    // The flow also runs the other way: MusicVolume has no value, so it takes the gain of 0 that
    // Music states.
    EXPECT_EQ(def->Parameters[2].Value, 0.0f) << "without a value, the target's own";
}

// Runs ParseMixerDef on a table of small documents that are all well-formed JSON, so the failure
// comes from the mixer rules and not from Json::parse. The first case breaks two rules, an unknown
// key and an absent mixer, and expects the unknown key to be the one reported.
TEST(MixerDef, BadFilesFailAtTheFault) {
    struct Case {
        const char* Name;
        const char* Json;
        // The code tells a wrong kind of value from a bad one: a gain of "0" as a string is
        // WrongType, while a gain of 40 is a number out of range and so InvalidValue.
        ErrorCode Code;
        // Points at the offending value where there is one. Something absent is reported at the
        // object that lacks it, so a missing root gives /mixer. Of two duplicates the second is
        // blamed, as in children/1/name, and mixed units blame the whole targets list, because
        // neither target is wrong alone.
        const char* Pointer;
    } cases[] = {
        {"no mixer", R"({"groups": []})", ErrorCode::UnknownField, "/groups"},
        {"no root", R"({"mixer": {}})", ErrorCode::InvalidValue, "/mixer"},
        {"unknown key", R"({"mixer": {"root": {"name": "M", "volume": 0}}})", ErrorCode::UnknownField,
         "/mixer/root/volume"},
        {"gain too high", R"({"mixer": {"root": {"name": "M", "gain": 40}}})", ErrorCode::InvalidValue,
         "/mixer/root/gain"},
        {"gain a string", R"({"mixer": {"root": {"name": "M", "gain": "0"}}})", ErrorCode::WrongType,
         "/mixer/root/gain"},
        {"unnamed group", R"({"mixer": {"root": {"name": "M", "children": [{"gain": 0}]}}})", ErrorCode::InvalidValue,
         "/mixer/root/children/0"},
        {"twin groups", R"({"mixer": {"root": {"name": "M", "children": [{"name": "A"}, {"name": "A"}]}}})",
         ErrorCode::InvalidValue, "/mixer/root/children/1/name"},
        {"dotted name", R"({"mixer": {"root": {"name": "M.x"}}})", ErrorCode::InvalidValue, "/mixer/root/name"},
        {"unknown effect", R"({"mixer": {"root": {"name": "M", "effects": [{"type": "Reverb"}]}}})",
         ErrorCode::InvalidValue, "/mixer/root/effects/0/type"},
        {"cutoff zero", R"({"mixer": {"root": {"name": "M", "effects": [{"type": "LowPass", "cutoff": 0}]}}})",
         ErrorCode::InvalidValue, "/mixer/root/effects/0/cutoff"},
        {"target of no group",
         R"({"mixer": {"root": {"name": "M"}, "parameters": [{"name": "V", "targets": ["SFX.gain"]}]}})",
         ErrorCode::InvalidValue, "/mixer/parameters/0/targets/0"},
        {"target of no effect",
         R"({"mixer": {"root": {"name": "M"}, "parameters": [{"name": "V", "targets": ["M.LowPass.cutoff"]}]}})",
         ErrorCode::InvalidValue, "/mixer/parameters/0/targets/0"},
        {"malformed target", R"({"mixer": {"root": {"name": "M"}, "parameters": [{"name": "V", "targets": ["M"]}]}})",
         ErrorCode::InvalidValue, "/mixer/parameters/0/targets/0"},
        {"no targets", R"({"mixer": {"root": {"name": "M"}, "parameters": [{"name": "V", "targets": []}]}})",
         ErrorCode::InvalidValue, "/mixer/parameters/0/targets"},
        {"target driven twice",
         R"({"mixer": {"root": {"name": "M"}, "parameters": [{"name": "A", "targets": ["M.gain"]}, {"name": "B", "targets": ["M.gain"]}]}})",
         ErrorCode::InvalidValue, "/mixer/parameters/1/targets/0"},
        {"twin parameters",
         R"({"mixer": {"root": {"name": "M", "children": [{"name": "S"}]}, "parameters": [{"name": "A", "targets": ["M.gain"]}, {"name": "A", "targets": ["S.gain"]}]}})",
         ErrorCode::InvalidValue, "/mixer/parameters/1/name"},
        {"mixed units",
         R"({"mixer": {"root": {"name": "M", "effects": [{"type": "LowPass"}]}, "parameters": [{"name": "A", "targets": ["M.gain", "M.LowPass.cutoff"]}]}})",
         ErrorCode::InvalidValue, "/mixer/parameters/0/targets"},
        {"cutoff value out of range",
         R"({"mixer": {"root": {"name": "M", "effects": [{"type": "LowPass"}]}, "parameters": [{"name": "A", "value": 90000, "targets": ["M.LowPass.cutoff"]}]}})",
         ErrorCode::InvalidValue, "/mixer/parameters/0/value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto def = ParseMixerDef(Json::parse(c.Json), "mixer.json");
        // GetError below needs a failed result, so a document that parses ends the whole test here
        // and the later cases do not run.
        ASSERT_FALSE(def.Ok());
        EXPECT_EQ(def.GetError().Code, c.Code);
        // The file name before the pointer and the colon after it pin both ends, so an expected
        // /mixer does not match a message about /mixer/root/gain.
        EXPECT_NE(def.GetError().Message.find(std::string("mixer.json: ") + c.Pointer + ":"), std::string::npos)
            << def.GetError().Message;
    }
}

// Both loads go through the same Assets object, so the second also shows that an earlier failed
// lookup does not hide a file written since.
TEST(MixerDef, MissingOrDamagedFileFails) {
    testing::TempDir dir;
    Assets assets(dir.Path());
    auto missing = LoadMixerFile(assets, "mixer.json");
    ASSERT_FALSE(missing.Ok());
    EXPECT_EQ(missing.GetError().Code, ErrorCode::FileNotFound);
    // The text breaks off after the root key, so it is not valid JSON and fails as ParseError
    // before any mixer rule applies.
    dir.Write("mixer.json", R"({"mixer": {"root": )");
    auto damaged = LoadMixerFile(assets, "mixer.json");
    ASSERT_FALSE(damaged.Ok());
    EXPECT_EQ(damaged.GetError().Code, ErrorCode::ParseError);
}

} // namespace
} // namespace bw
