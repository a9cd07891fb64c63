// Analytics: one parseable JSON line per event, appended; a file that cannot be written
// costs one warning and nothing else.
#include "platform/services/Analytics.h"

#include "StoreTesting.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

namespace bw {
namespace {

// Parsing with exceptions off turns a broken line into a discarded value instead of a throw, so it
// keeps its place in the list and the caller's is_object() check names it. A blank line would be
// kept the same way and show up in the size check.
std::vector<nlohmann::json> ReadLines(const std::filesystem::path& file) {
    std::istringstream text(testing::ReadBytes(file));
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(nlohmann::json::parse(line, nullptr, false));
    return lines;
}

class AnalyticsTest : public ::testing::Test {
protected:
    testing::LogCapture _log;
    testing::TempFolder _folder;
};

TEST_F(AnalyticsTest, EachEventIsOneJsonLine) {
    // The test creates neither of the two folders in this path, so Analytics has to make them.
    const std::filesystem::path file = _folder / "state/bladewheel/analytics.jsonl";
    {
        Analytics analytics(file);
        analytics.FirstInteraction();
        analytics.LevelStart("game");
        analytics.LevelComplete("game");
    }
    {
        Analytics again(file); // a later launch appends
        // A raw newline would split this event over two lines, and the byte 0xff can never occur
        // in valid UTF-8, so a parser would reject it. Both have to be dealt with before the line
        // is written.
        again.LevelQuit("say \"hi\"\n\xff");
    }
    const std::vector<nlohmann::json> lines = ReadLines(file);
    ASSERT_EQ(lines.size(), 4u);
    const char* events[] = {"first_interaction", "level_start", "level_complete", "level_quit"};
    const std::regex isoUtcMs(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(lines[i].is_object()) << "not parseable";
        // value() throws on anything that is not an object, which is why the check above is an
        // ASSERT.
        EXPECT_EQ(lines[i].value("event", ""), events[i]);
        EXPECT_TRUE(std::regex_match(lines[i].value("time", ""), isoUtcMs)) << lines[i].dump();
        EXPECT_EQ(lines[i].contains("level"), i > 0);
    }
    EXPECT_EQ(lines[1]["level"], "game");
    // The first nine bytes end with the newline; what takes the place of 0xff is left open.
    EXPECT_EQ(lines[3]["level"].get<std::string>().substr(0, 9), "say \"hi\"\n");
    EXPECT_EQ(Log::CapturedProblems(), 0);
}

// A year of play stays within two files of the fixed size, the newest events kept.
TEST_F(AnalyticsTest, TheFileIsRotatedKeepingOneOlderFile) {
    const std::filesystem::path file = _folder / "analytics.jsonl";
    {
        Analytics analytics(file, 1000);
        // The time alone takes 24 characters, so 200 events need over 4800 bytes while two files
        // hold 2000. The older file must therefore be replaced along the way.
        for (int i = 0; i < 200; ++i) analytics.LevelStart("game");
        analytics.LevelQuit("game");
    }
    std::filesystem::path older = file;
    // += adds to the file name itself, giving analytics.jsonl.1; /= would name a child of it.
    older += ".1";
    EXPECT_LE(std::filesystem::file_size(file), 1000u);
    EXPECT_LE(std::filesystem::file_size(older), 1000u);
    const std::vector<nlohmann::json> lines = ReadLines(file), olderLines = ReadLines(older);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back()["event"], "level_quit");
    for (const auto& line : olderLines) EXPECT_TRUE(line.is_object()) << "whole lines only";
    EXPECT_EQ(Log::CapturedProblems(), 0);
}

TEST_F(AnalyticsTest, UnwritableFileLogsOnceAndGoesOn) {
    testing::WriteBytes(_folder / "file", "x");
    // The first place fails when it is opened, the second opens and fails only when data reaches
    // it.
    const std::filesystem::path places[] = {
        _folder / "file/analytics.jsonl", // the folder is a file
        "/dev/full",                      // every write fails: a full disk
    };
    for (const std::filesystem::path& place : places) {
        SCOPED_TRACE(place.string());
        _log.Clear();
        Analytics analytics(place);
        analytics.FirstInteraction();
        analytics.LevelStart("game");
        analytics.LevelComplete("game");
        analytics.LevelQuit("game");
        EXPECT_EQ(Log::CapturedProblems(), 1);
    }
}

} // namespace
} // namespace bw
