// The leaderboard server kept in settings.json: read back as written, the file's other
// settings kept, forgotten on request; a damaged file plays without a server and is
// written afresh, never half read.
#include <fstream>
#include <optional>
#include <utility>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/ServerSetting.h"
#include "support/EngineFixture.h"

namespace bw::app {
namespace {

// A file that cannot be opened reads as an empty string, which the JSON parse in the tests then
// rejects by throwing, so a missing file cannot pass as an empty object.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stream is a temporary, so it is flushed and closed by the end of the statement and the next
// read sees the whole text. Opening truncates, so nothing of the former content remains.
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
    // The raw JSON is parsed because an empty answer from ConfiguredServer would not by itself
    // show that the key has left the file.
    const nlohmann::json left = nlohmann::json::parse(ReadAll(file));
    EXPECT_FALSE(left.contains("server"));
    EXPECT_EQ(left.value("volume", 0), 3);
}

TEST(ServerSetting, ADamagedFilePlaysWithoutAServerAndIsWrittenAfresh) {
    testing::TempDir dir;
    const std::filesystem::path file = dir.Path() / "settings.json";
    // Two kinds of damage: text that does not parse, and valid JSON of the wrong shape, such as an
    // array at the top or a number where the server's string belongs.
    for (const char* bad : {"{\"server\": ", "[1, 2]", R"({"server": 8787})", "\x01\x02"}) {
        SCOPED_TRACE(bad);
        Write(file, bad);
        EXPECT_EQ(ConfiguredServer(file), "");
    }
    Write(file, "{\"server\": ");
    ASSERT_TRUE(StoreServerSetting(file, "http://127.0.0.1:8787"));
    EXPECT_EQ(ConfiguredServer(file), "http://127.0.0.1:8787");
}

// A link names a server: the kept one plays on until the player confirms another, and
// the notice names the offered server by the host the player would recognise.
TEST(ServerSetting, ALinksServerIsOnlyOfferedUntilThePlayerConfirmsIt) {
    const std::string kept = "https://boards.example.org";
    // Link has three states: nullopt for no link at all, an empty string for a link that asks to
    // forget, and otherwise the server it names. Fields left out of Expected keep their defaults,
    // so a first link with nothing kept must leave Use empty and fill only Offered.
    struct Case {
        const char* Name;
        std::string Kept;
        std::optional<std::string> Link;
        LinkedServer Expected;
    };
    const Case cases[] = {
        {"no link", kept, std::nullopt, {.Use = kept}},
        {"a link to the kept server", kept, kept, {.Use = kept}},
        {"a link to another server",
         kept,
         "https://evil.example.net",
         {.Use = kept, .Offered = "https://evil.example.net"}},
        {"a first link, nothing kept", "", "https://boards.example.org", {.Offered = kept}},
        {"a link that forgets the server", kept, "", {.Forget = true}},
        {"a link that forgets, nothing kept", "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const LinkedServer got = ResolveLinkedServer(c.Kept, c.Link);
        EXPECT_EQ(got.Use, c.Expected.Use);
        EXPECT_EQ(got.Offered, c.Expected.Offered);
        EXPECT_EQ(got.Forget, c.Expected.Forget);
    }

    // The port stays in the host, while scheme, path and query go. Text before an @ is user
    // information, so the fourth row names evil.example.net, where the connection would really
    // lead.
    const std::pair<const char*, const char*> hosts[] = {
        {"https://boards.example.org", "boards.example.org"},
        {"http://127.0.0.1:8787/", "127.0.0.1:8787"},
        {"https://boards.example.org:8443/game?x=1", "boards.example.org:8443"},
        {"https://boards.example.org@evil.example.net/", "evil.example.net"},
        {"boards.example.org", "boards.example.org"},
    };
    for (const auto& [url, host] : hosts) EXPECT_EQ(ServerHost(url), host) << url;
}

} // namespace
} // namespace bw::app
