// The leaderboard server kept in settings.json: read back as written, the file's other
// settings kept, forgotten on request; a damaged file plays without a server and is
// written afresh, never half read.
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/ServerSetting.h"
#include "support/EngineFixture.h"

namespace bw::app {
namespace {

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Write(const std::filesystem::path& file, const std::string& text) { std::ofstream(file) << text; }

TEST(ServerSetting, IsKeptBesideTheOtherSettingsAndForgottenOnRequest) {
    testing::TempDir dir;
    const std::filesystem::path file = dir.Path() / "settings.json";
    EXPECT_EQ(ConfiguredServer(file), "") << "no file: no server";
    Write(file, R"({"volume": 3})");
    ASSERT_TRUE(StoreServerSetting(file, "https://boards.example.org"));
    EXPECT_EQ(ConfiguredServer(file), "https://boards.example.org");
    EXPECT_EQ(nlohmann::json::parse(ReadAll(file)).value("volume", 0), 3) << "the other settings stay";
    ASSERT_TRUE(StoreServerSetting(file, ""));
    EXPECT_EQ(ConfiguredServer(file), "");
    const nlohmann::json left = nlohmann::json::parse(ReadAll(file));
    EXPECT_FALSE(left.contains("server"));
    EXPECT_EQ(left.value("volume", 0), 3);
}

TEST(ServerSetting, ADamagedFilePlaysWithoutAServerAndIsWrittenAfresh) {
    testing::TempDir dir;
    const std::filesystem::path file = dir.Path() / "settings.json";
    for (const char* bad : {"{\"server\": ", "[1, 2]", R"({"server": 8787})", "\x01\x02"}) {
        SCOPED_TRACE(bad);
        Write(file, bad);
        EXPECT_EQ(ConfiguredServer(file), "");
    }
    Write(file, "{\"server\": ");
    ASSERT_TRUE(StoreServerSetting(file, "http://127.0.0.1:8787"));
    EXPECT_EQ(ConfiguredServer(file), "http://127.0.0.1:8787");
}

} // namespace
} // namespace bw::app
