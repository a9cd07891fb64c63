// The built program as a player starts it: exit statuses, the no-display
// message, where it writes (the XDG folders or --data-dir), the bot's log
// lines, and, under a display, the screenshot and the remembered window.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "support/EngineFixture.h"

namespace bw::app {
namespace {

struct Outcome {
    int Status = -1;
    std::string Output; // stdout and stderr together
};

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class Program : public ::testing::Test {
protected:
    // Runs the program with its folders in the scratch folder; env goes before it (e.g. "-u DISPLAY").
    Outcome Run(const std::string& args, const std::string& env = "") {
        const std::filesystem::path root = _dir.Path();
        std::string cmd = "env " + env + " HOME=" + Quote(root / "home") + " XDG_DATA_HOME=" + Quote(root / "data") +
                          " XDG_STATE_HOME=" + Quote(root / "state") + " XDG_CONFIG_HOME=" + Quote(root / "config") +
                          " XDG_PICTURES_DIR=" + Quote(root / "pictures") + " " + Quote(BW_PROGRAM) + " " + args +
                          " 2>&1";
        Outcome o;
        FILE* pipe = popen(cmd.c_str(), "r");
        if (!pipe) return o;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) o.Output.append(buf, n);
        int status = pclose(pipe);
        o.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return o;
    }
    std::filesystem::path At(const std::string& rel) const { return _dir.Path() / rel; }
    bw::testing::TempDir _dir;
};

TEST_F(Program, WithoutADisplayItSaysSoInOneLineAndExitsOne) {
    Outcome o = Run("", "-u DISPLAY -u WAYLAND_DISPLAY");
    EXPECT_EQ(o.Status, 1) << o.Output;
    ASSERT_FALSE(o.Output.empty());
    EXPECT_EQ(o.Output.find('\n'), o.Output.size() - 1) << "more than one line:\n" << o.Output;
    EXPECT_NE(o.Output.find("display"), std::string::npos) << o.Output;
    EXPECT_NE(o.Output.find("--headless --bot"), std::string::npos) << o.Output;
    EXPECT_FALSE(std::filesystem::exists(At("data/bladewheel/store.db")));
}

TEST_F(Program, ExitStatusesOfTheCommandLine) {
    const struct {
        const char* Args;
        int Status;
    } cases[] = {
        {"--version", 0},
        {"--help", 0},
        {"--frames ten --headless", 2},
        {"--runs 5", 2},
        {"--no-such-option", 2},
        {"--width 800 --headless", 2},
        {"--headless --assets " BW_PROGRAM "-missing", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args);
        Outcome o = Run(c.Args, "-u DISPLAY -u WAYLAND_DISPLAY");
        EXPECT_EQ(o.Status, c.Status) << o.Output;
        if (c.Status == 2) {
            EXPECT_EQ(o.Output.rfind("bladewheel: ", 0), 0u) << o.Output;
            EXPECT_NE(o.Output.find("\nTry 'bladewheel --help'.\n"), std::string::npos) << o.Output;
            EXPECT_EQ(o.Output.find("Usage"), std::string::npos) << o.Output;
        }
    }
    EXPECT_EQ(Run("--version").Output.rfind(std::string("bladewheel ") + BW_VERSION + "\n", 0), 0u);
}

TEST_F(Program, HeadlessRunWritesToTheXdgFoldersOnly) {
    Outcome o = Run("--headless --frames 10 --seed 2", "-u DISPLAY -u WAYLAND_DISPLAY");
    EXPECT_EQ(o.Status, 0) << o.Output;
    EXPECT_TRUE(std::filesystem::exists(At("data/bladewheel/store.db")));
    const std::string log = ReadAll(At("state/bladewheel/bladewheel.log"));
    EXPECT_NE(log.find("ran 10 frames headless"), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(At("config/bladewheel/window.json")))
        << "a headless run has no window to remember";
    EXPECT_FALSE(std::filesystem::exists(At("home/.local")));
}

TEST_F(Program, HeadlessBotLogsEveryRunIntoTheDataDir) {
    Outcome o = Run("--headless --bot --runs 3 --seed 11 --data-dir " + Quote(At("saves")), "-u DISPLAY");
    EXPECT_EQ(o.Status, 0) << o.Output;
    const std::string log = ReadAll(At("saves/bladewheel.log"));
    const std::regex runLine(R"(bot: run (\d+) score (\d+) multiplier (\d+) knives (\d+))");
    int runs = 0;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), runLine); it != std::sregex_iterator(); ++it) {
        ++runs;
        EXPECT_EQ(std::stoi((*it)[1]), runs);
        EXPECT_GT(std::stoi((*it)[2]), 0) << it->str();
    }
    EXPECT_EQ(runs, 3) << log;
    EXPECT_EQ(log.find("Start init failed"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(At("saves/store.db")));
    EXPECT_FALSE(std::filesystem::exists(At("data/bladewheel")));
}

// A normal run keeps the terminal for what needs a look; the log file keeps all.
TEST_F(Program, StderrShowsWarningsOnlyUnlessVerbose) {
    const std::string args = "--headless --bot --runs 1 --seed 5 --data-dir " + Quote(At("saves"));
    Outcome quiet = Run(args, "-u DISPLAY");
    ASSERT_EQ(quiet.Status, 0) << quiet.Output;
    EXPECT_EQ(quiet.Output, "") << "a normal run printed its log lines";
    const std::string log = ReadAll(At("saves/bladewheel.log"));
    EXPECT_NE(log.find("bot: run 1"), std::string::npos) << log;

    Outcome verbose = Run(args + " --verbose", "-u DISPLAY");
    ASSERT_EQ(verbose.Status, 0) << verbose.Output;
    EXPECT_NE(verbose.Output.find("bot: run 1"), std::string::npos) << verbose.Output;
}

// Two copies on one data folder would overwrite each other's bests; the second is refused.
TEST_F(Program, ASecondCopyOnTheSameDataFolderIsRefused) {
    const std::filesystem::path saves = At("saves");
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        unsetenv("DISPLAY");
        execl(BW_PROGRAM, BW_PROGRAM, "--headless", "--bot", "--frames", "100000000", "--seed", "5", "--data-dir",
              saves.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The first copy holds the lock once it says where its content comes from.
    bool started = false;
    for (int i = 0; i < 600 && !started; ++i) {
        started = ReadAll(saves / "bladewheel.log").find("content from") != std::string::npos;
        if (!started) usleep(50 * 1000);
    }
    Outcome second = Run("--headless --frames 5 --data-dir " + Quote(saves.string()), "-u DISPLAY");
    Outcome elsewhere = Run("--headless --frames 5 --data-dir " + Quote(At("other").string()), "-u DISPLAY");
    kill(first, SIGKILL);
    int status = 0;
    waitpid(first, &status, 0);
    ASSERT_TRUE(started) << "the first copy did not start";
    EXPECT_EQ(second.Status, 1) << second.Output;
    EXPECT_NE(second.Output.find("another Bladewheel is running with this data folder"), std::string::npos)
        << second.Output;
    EXPECT_EQ(elsewhere.Status, 0) << "a different --data-dir runs beside it: " << elsewhere.Output;
    Outcome after = Run("--headless --frames 5 --data-dir " + Quote(saves.string()), "-u DISPLAY");
    EXPECT_EQ(after.Status, 0) << "the lock goes with the process that held it: " << after.Output;
}

class WindowedProgram : public Program {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "needs a display (the suite runs under Xvfb)";
    }
    // The GL driver that a windowed run loads is unloaded at exit, and what it
    // keeps for the process then shows as leaks the suppressions cannot name
    // (the in-process GL tests keep it mapped instead); leaks of our own code
    // are checked by the in-process tests.
    Outcome RunWindowed(const std::string& args) { return Run(args, "-u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0"); }
    nlohmann::json Remembered() {
        std::ifstream in(At("config/bladewheel/window.json"));
        return nlohmann::json::parse(in, nullptr, false);
    }
};

TEST_F(WindowedProgram, ScreenshotAndTheRememberedWindow) {
    Outcome o = RunWindowed("--frames 20 --seed 3 --screenshot " + Quote(At("shot.png")));
    ASSERT_EQ(o.Status, 0) << o.Output;
    ASSERT_TRUE(std::filesystem::exists(At("shot.png")));
    EXPECT_GT(std::filesystem::file_size(At("shot.png")), 1000u);
    nlohmann::json saved = Remembered();
    ASSERT_TRUE(saved.is_object());
    EXPECT_EQ(saved.value("width", 0), 540);
    EXPECT_EQ(saved.value("height", 0), 960);
    EXPECT_EQ(saved.value("fullscreen", true), false);

    // A size from the command line holds for that launch only.
    std::ofstream(At("config/bladewheel/window.json")) << R"({"width": 600, "height": 800, "fullscreen": false})";
    o = RunWindowed("--frames 5 --width 300 --height 500");
    ASSERT_EQ(o.Status, 0) << o.Output;
    EXPECT_EQ(Remembered().value("width", 0), 600);
    EXPECT_EQ(Remembered().value("height", 0), 800);

    // A screenshot that cannot be written fails the run.
    std::ofstream(At("blocker")) << "a file where a folder should be";
    o = RunWindowed("--frames 3 --screenshot " + Quote(At("blocker/shot.png")));
    EXPECT_EQ(o.Status, 1) << o.Output;
}

} // namespace
} // namespace bw::app
