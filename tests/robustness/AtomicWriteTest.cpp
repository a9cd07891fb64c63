// Files the game replaces whole (window settings, screenshots) go through
// WriteFileAtomically: a writer killed at any moment leaves the old file or the
// new one, a failed write leaves the old one, and no temporary is left behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "app/WindowSettings.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Log.h"
#include "support/EngineFixture.h"

namespace bw::testing {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int EntriesIn(const fs::path& folder) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
    return n;
}

// Forks a child running write(i) for i = 0, 1, 2, ... and kills it after a random pause,
// `rounds` times; check() runs after every kill.
void KillWhileWriting(int rounds, const std::function<void(int)>& write, const std::function<void()>& check) {
    std::mt19937 random(99);
    std::uniform_int_distribution<int> pauseUs(0, 20000);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i) write(i);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        check();
        if (::testing::Test::HasFatalFailure()) return;
    }
}

class AtomicWriteTest : public ::testing::Test {
protected:
    LogCapture _log;
    TempDir _dir;
    fs::path File() const { return _dir.Path() / "settings" / "file.bin"; }
};

TEST_F(AtomicWriteTest, ReplacesTheWholeFileAndLeavesNoTemporary) {
    ASSERT_TRUE(WriteFileAtomically(File(), std::string(5000, 'a')).Ok());
    ASSERT_TRUE(WriteFileAtomically(File(), "short").Ok());
    EXPECT_EQ(ReadAll(File()), "short");
    EXPECT_EQ(EntriesIn(File().parent_path()), 1);
}

TEST_F(AtomicWriteTest, AFailedWriteKeepsTheOldFile) {
    ASSERT_TRUE(WriteFileAtomically(File(), "old").Ok());
    Result<void> r = [&] {
        FileSizeLimit small(64); // the disk "fills" after 64 bytes
        return WriteFileAtomically(File(), std::string(10000, 'n'));
    }();
    ASSERT_FALSE(r.Ok());
    EXPECT_EQ(r.GetError().Code, ErrorCode::Io);
    EXPECT_EQ(ReadAll(File()), "old");
    EXPECT_EQ(EntriesIn(File().parent_path()), 1);
}

TEST_F(AtomicWriteTest, AKilledWriterLeavesTheOldFileOrTheNew) {
    const std::string contents[2] = {std::string(300000, 'a'), std::string(200000, 'b')};
    ASSERT_TRUE(WriteFileAtomically(File(), contents[0]).Ok());
    KillWhileWriting(
        60, [&](int i) { (void)WriteFileAtomically(File(), contents[i % 2]); },
        [&] {
            const std::string now = ReadAll(File());
            ASSERT_TRUE(now == contents[0] || now == contents[1]) << "a file of " << now.size() << " bytes";
            // A temporary of the killed writer may be left; it never takes the file's name.
            for (const auto& e : fs::directory_iterator(File().parent_path()))
                if (e.path() != File()) fs::remove(e.path());
        });
}

TEST_F(AtomicWriteTest, WindowSettingsSurviveAKilledSave) {
    const fs::path file = _dir.Path() / "window.json";
    const app::WindowSettings sizes[2] = {{.Width = 720, .Height = 1280, .Fullscreen = false},
                                          {.Width = 1080, .Height = 1920, .Fullscreen = true}};
    ASSERT_TRUE(app::SaveWindowSettings(file, sizes[0]));
    KillWhileWriting(
        60, [&](int i) { (void)app::SaveWindowSettings(file, sizes[i % 2]); },
        [&] {
            const Result<app::WindowSettings> got = app::LoadWindowSettings(file);
            ASSERT_TRUE(got) << "the settings file was left broken: " << got.GetError().Message;
            ASSERT_TRUE(got.Value().Width == 720 || got.Value().Width == 1080) << got.Value().Width;
        });
}

} // namespace
} // namespace bw::testing
