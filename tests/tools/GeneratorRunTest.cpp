// The generators themselves: a second run writes byte-identical files, and a
// run that cannot write its output fails with a message instead of crashing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ContentFiles.h"

extern char** environ;

namespace bw::tools::test {

namespace {

namespace fs = std::filesystem;

// Runs tool with one argument, without a shell; returns its exit status (-1 if it could not run).
int RunTool(const char* tool, const std::string& argument) {
    pid_t pid = 0;
    std::string arg = argument;
    char* argv[] = {const_cast<char*>(tool), arg.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    int spawned = posix_spawn(&pid, tool, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class GeneratorRun : public ::testing::Test {
protected:
    void SetUp() override {
        _dir = fs::temp_directory_path() / ("bw_tools_test_" + std::to_string(::getpid()));
        fs::remove_all(_dir);
        fs::create_directories(_dir);
    }
    void TearDown() override { fs::remove_all(_dir); }
    fs::path _dir;
};

} // namespace

TEST_F(GeneratorRun, ASecondRunWritesByteIdenticalFiles) {
    const char* const tools[] = {BW_GEN_WHEEL,   BW_GEN_KNIVES, BW_GEN_PROPS, BW_GEN_IMAGES,
                                 BW_GEN_TARGETS, BW_GEN_SFX,    BW_GEN_MUSIC};
    for (const char* tool : tools) ASSERT_EQ(RunTool(tool, _dir.string()), 0) << tool;
    int compared = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(_dir)) {
        if (!e.is_regular_file()) continue;
        const std::string relative = fs::relative(e.path(), _dir).string();
        SCOPED_TRACE(relative);
        // The music's WAV is not content; the build encodes it (the content test checks the result).
        const std::string builtPath = relative == "audio/music.wav" ? WorkPath(relative) : AssetPath(relative);
        std::optional<std::string> fresh = ReadBytes(e.path().string()), built = ReadBytes(builtPath);
        ASSERT_TRUE(fresh && built);
        EXPECT_TRUE(*fresh == *built) << "differs from the build's copy";
        ++compared;
    }
    EXPECT_GT(compared, 100);
}

TEST_F(GeneratorRun, AnOutputFolderThatCannotBeCreatedFailsCleanly) {
    // A plain file where the generator wants its "meshes" folder.
    std::ofstream(_dir / "meshes") << "not a folder";
    EXPECT_EQ(RunTool(BW_GEN_PROPS, _dir.string()), 1);
    EXPECT_EQ(fs::file_size(_dir / "meshes"), 12u) << "nothing overwritten";
}

} // namespace bw::tools::test
