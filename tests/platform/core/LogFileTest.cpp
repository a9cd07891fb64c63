// The log file and the files of lines behind it (log, analytics): bounded by rotation
// with one older file kept, and never stopped for good by a write that failed once.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/core/RotatingFile.h"
#include "support/EngineFixture.h"

namespace bw {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(RotatingFile, NeverHoldsMoreThanTwoFilesOfItsSizeAndKeepsTheNewestLines) {
    testing::TempDir dir;
    RotatingFile file(dir.Path() / "state/lines.txt", 100);
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(file.Append("line " + std::to_string(i) + " ........\n").Ok());
    const std::string current = ReadAll(file.File()), older = ReadAll(file.OlderFile());
    EXPECT_LE(current.size(), 100u);
    EXPECT_LE(older.size(), 100u);
    EXPECT_GT(older.size(), 50u) << "the older file was full when it was rotated";
    EXPECT_NE(current.find("line 49 "), std::string::npos) << "the newest line is in the current file";
    EXPECT_EQ(current.front(), 'l') << "files start on whole lines";
    EXPECT_EQ(older.back(), '\n');
    EXPECT_FALSE(fs::exists(dir.Path() / "state/lines.txt.2")) << "one older file, no more";

    // A file found already past its size (from an earlier run) is rotated at the first line.
    RotatingFile again(dir.Path() / "state/lines.txt", 10);
    ASSERT_TRUE(again.Append("fresh\n").Ok());
    EXPECT_EQ(ReadAll(again.File()), "fresh\n");
}

TEST(LogFile, AFullDiskIsReportedOnceAndTheFileGoesOnWhenItClears) {
    testing::TempDir dir;
    const fs::path file = dir.Path() / "bladewheel.log";
    testing::LogCapture quiet;
    Log::SetFile(file);
    Log::Info("before");
    const auto size = fs::file_size(file);
    {
        testing::FileSizeLimit full(size);
        for (int i = 0; i < 5; ++i) Log::Info("lost " + std::to_string(i));
    }
    Log::Warning("after");
    Log::SetFile({});
    EXPECT_EQ(ReadAll(file), "before\nwarning: 5 log lines could not be written to this file\nwarning: after\n");
}

} // namespace
} // namespace bw
