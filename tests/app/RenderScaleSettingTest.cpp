// The render scale kept in settings.json: what the player may write ("auto" or a
// share from 0.25 to 1), read back as kept beside the server setting, forgotten on
// request; a bad value or a damaged file is the default, with a warning.
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/RenderScaleSetting.h"
#include "app/ServerSetting.h"
#include "support/EngineFixture.h"
#include "support/LogCapture.h"

namespace bw::app {
namespace {

// The temporary stream closes at the end of the statement, so the text is written out before the
// next call reads the file. Opening it truncates, so each call replaces the whole content.
void Write(const std::filesystem::path& file, const std::string& text) { std::ofstream(file) << text; }

TEST(RenderScaleSetting, WhatThePlayerMayWrite) {
    struct Case {
        const char* Text;
        float Want; // -1: refused
    };
    const Case cases[] = {
        {"auto", 0.0f}, {"1", 1.0f},   {"0.75", 0.75f}, {".5", 0.5f}, {"0.25", 0.25f}, {"1.0", 1.0f},
        {"0.2", -1},    {"1.01", -1},  {"0", -1},       {"", -1},     {"0,5", -1},     {"0.5x", -1},
        {"-0.5", -1},   {"0.5.1", -1}, {"Auto", -1},    {" 0.5", -1}, {".", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        Result<float> got = ParseRenderScale(c.Text);
        // "auto" parses to 0, so a refusal is marked by a negative number and not by zero: "auto"
        // wants 0 and takes the else branch, while the text "0" wants -1 and must fail with
        // InvalidValue.
        if (c.Want < 0) {
            ASSERT_FALSE(got.Ok());
            EXPECT_EQ(got.GetError().Code, ErrorCode::InvalidValue);
        } else {
            ASSERT_TRUE(got.Ok()) << got.GetError().Message;
            EXPECT_FLOAT_EQ(*got, c.Want);
        }
    }
}

TEST(RenderScaleSetting, IsKeptBesideTheServerAndForgottenOnRequest) {
    testing::TempDir dir;
    const std::filesystem::path file = dir.Path() / "settings.json";
    EXPECT_EQ(ConfiguredRenderScale(file, 0.0f), 0.0f) << "no file: the default";
    ASSERT_TRUE(StoreServerSetting(file, "https://boards.example.org"));
    ASSERT_TRUE(StoreRenderScaleSetting(file, 0.75f));
    EXPECT_EQ(ConfiguredRenderScale(file, 0.0f), 0.75f);
    EXPECT_EQ(ConfiguredServer(file), "https://boards.example.org") << "one setting never loses another";
    // A stored 0 is a choice of its own, not a missing one: the read below passes 1 as the default
    // and still gets 0.
    ASSERT_TRUE(StoreRenderScaleSetting(file, 0.0f));
    EXPECT_EQ(ConfiguredRenderScale(file, 1.0f), 0.0f) << "auto, whatever the default";
    ASSERT_TRUE(StoreServerSetting(file, ""));
    EXPECT_EQ(ConfiguredRenderScale(file, 1.0f), 0.0f);
    // nullopt removes the choice, so the same read that gave 0 just above now gives its default,
    // 1.
    ASSERT_TRUE(StoreRenderScaleSetting(file, std::nullopt));
    EXPECT_EQ(ConfiguredRenderScale(file, 1.0f), 1.0f) << "forgotten: the default again";
}

TEST(RenderScaleSetting, ABadValueOrADamagedFileIsTheDefault) {
    testing::TempDir dir;
    const std::filesystem::path file = dir.Path() / "settings.json";
    // Numbers above and below the range, a string, an array, a root that is not an object, and
    // JSON that breaks off.
    for (const char* bad : {R"({"render_scale": 7})", R"({"render_scale": "half"})", R"({"render_scale": [1]})",
                            R"({"render_scale": 0.1})", "[0.5]", "{\"render_scale\": "}) {
        SCOPED_TRACE(bad);
        // Made anew for each text, so the one problem counted below is that text's own.
        testing::LogCapture log;
        Write(file, bad);
        EXPECT_EQ(ConfiguredRenderScale(file, 0.5f), 0.5f);
        EXPECT_EQ(Log::CapturedProblems(), 1) << "one warning";
    }
    // 0.625 differs from the default of 1, so the result can only come from the file.
    Write(file, R"({"render_scale": 0.625, "server": 1})");
    EXPECT_EQ(ConfiguredRenderScale(file, 1.0f), 0.625f) << "another key's damage is not this setting's";
}

} // namespace
} // namespace bw::app
