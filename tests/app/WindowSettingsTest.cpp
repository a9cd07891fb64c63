// The remembered window: the file's round trip, damaged files reported as
// errors (the caller falls back to the defaults), a bad key binding falling
// back on its own with one logged line, and the command line overriding one
// launch without being remembered.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "app/App.h"
#include "app/WindowSettings.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/core/Log.h"
#include "platform/store/XdgFolders.h"
#include "support/EngineFixture.h"

namespace bw::app {
namespace {

class WindowSettingsFile : public ::testing::Test {
protected:
    std::filesystem::path File() const { return _dir.Path() / "bladewheel" / "window.json"; }
    void WriteRaw(const std::string& text) {
        std::filesystem::create_directories(File().parent_path());
        std::ofstream(File()) << text;
    }
    bw::testing::LogCapture _log;
    bw::testing::TempDir _dir;
};

bool Same(const WindowSettings& a, const WindowSettings& b) {
    return a.Width == b.Width && a.Height == b.Height && a.Fullscreen == b.Fullscreen && a.Keys == b.Keys;
}

// The settings read back, or a failed expectation naming the error.
WindowSettings Read(const std::filesystem::path& file) {
    Result<WindowSettings> read = LoadWindowSettings(file);
    EXPECT_TRUE(read) << read.GetError().Message;
    return read ? read.Value() : WindowSettings{.Width = 0, .Height = 0};
}

TEST_F(WindowSettingsFile, RoundTripsAndCreatesItsFolder) {
    const WindowSettings saved{.Width = 720, .Height = 1280, .Fullscreen = true};
    ASSERT_TRUE(SaveWindowSettings(File(), saved));
    EXPECT_TRUE(Same(Read(File()), saved));
    EXPECT_FALSE(std::filesystem::exists(File().string() + ".tmp"));

    const WindowSettings again{.Width = 600, .Height = 900, .Fullscreen = false};
    ASSERT_TRUE(SaveWindowSettings(File(), again));
    EXPECT_TRUE(Same(Read(File()), again));
    EXPECT_EQ(Log::CapturedProblems(), 0);
}

TEST_F(WindowSettingsFile, KeepsTheBoundKeysAndDropsOnlyABadOne) {
    const WindowSettings saved{.Width = 600, .Height = 1000, .Keys = {.Throw = Key::Z, .Back = Key::Num1}};
    ASSERT_TRUE(SaveWindowSettings(File(), saved));
    EXPECT_TRUE(Same(Read(File()), saved));
    EXPECT_EQ(Log::CapturedProblems(), 0);

    const struct {
        const char* Name;
        const char* Text;
        KeyBindings Keys;
    } cases[] = {
        {"unknown name",
         R"({"width": 600, "height": 1000, "throwKey": "Hyper", "backKey": "Q"})",
         {Key::Space, Key::Q}},
        {"a focus key", R"({"width": 600, "height": 1000, "throwKey": "Return"})", {}},
        {"not a string", R"({"width": 600, "height": 1000, "backKey": 27})", {}},
        {"both on one key", R"({"width": 600, "height": 1000, "throwKey": "X", "backKey": "x"})", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        _log.Clear();
        WriteRaw(c.Text);
        const WindowSettings read = Read(File());
        EXPECT_EQ(read.Width, 600) << "the window keeps its size";
        EXPECT_EQ(read.Keys, c.Keys);
        EXPECT_EQ(Log::CapturedProblems(), 1);
    }
}

TEST_F(WindowSettingsFile, AbsentFileGivesTheDefaultsQuietly) {
    EXPECT_TRUE(Same(Read(File()), WindowSettings{}));
    EXPECT_EQ(Log::CapturedProblems(), 0);
}

TEST_F(WindowSettingsFile, DamagedFileIsAnErrorNamingIt) {
    const struct {
        const char* Name;
        const char* Text;
        ErrorCode Code;
    } cases[] = {
        {"not json", "{\"width\": 7", ErrorCode::ParseError},
        {"empty", "", ErrorCode::ParseError},
        {"binary", "\x01\x02\xff\xfe", ErrorCode::ParseError},
        {"not an object", "[1, 2]", ErrorCode::WrongType},
        {"missing height", R"({"width": 800})", ErrorCode::InvalidValue},
        {"width a string", R"({"width": "800", "height": 900})", ErrorCode::WrongType},
        {"fullscreen a number", R"({"width": 800, "height": 900, "fullscreen": 3})", ErrorCode::WrongType},
        {"too small", R"({"width": 20, "height": 900})", ErrorCode::InvalidValue},
        {"too large", R"({"width": 800, "height": 1000000})", ErrorCode::InvalidValue},
        {"negative", R"({"width": -800, "height": 900})", ErrorCode::InvalidValue},
        {"fractional", R"({"width": 800.5, "height": 900})", ErrorCode::WrongType},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        _log.Clear();
        WriteRaw(c.Text);
        Result<WindowSettings> read = LoadWindowSettings(File());
        ASSERT_FALSE(read);
        EXPECT_EQ(read.GetError().Code, c.Code);
        EXPECT_NE(read.GetError().Message.find(File().string()), std::string::npos) << read.GetError().Message;
        EXPECT_EQ(Log::CapturedProblems(), 0) << "the caller logs it, once";
        // The damaged file is left for the player to look at; the next save replaces it.
        EXPECT_TRUE(std::filesystem::exists(File()));
    }
}

// Opened without blocking and read only as a regular file: a FIFO with no writer would
// otherwise hold the start forever, a folder or a device would never parse.
TEST_F(WindowSettingsFile, SomethingOtherThanAFileIsRefusedWithoutWaiting) {
    std::filesystem::create_directories(File().parent_path());
    ASSERT_EQ(mkfifo(File().c_str(), 0600), 0);
    Result<WindowSettings> read = LoadWindowSettings(File());
    ASSERT_FALSE(read);
    EXPECT_EQ(read.GetError().Code, ErrorCode::InvalidValue);
    Result<void> saved = SaveWindowSettings(File(), WindowSettings{});
    ASSERT_FALSE(saved) << "the FIFO is not replaced";
    EXPECT_EQ(saved.GetError().Code, ErrorCode::InvalidValue);
    EXPECT_TRUE(std::filesystem::is_fifo(File()));
}

TEST_F(WindowSettingsFile, UnwritablePlaceIsReportedNotThrown) {
    // A file where the folder should be.
    std::ofstream(_dir.Path() / "bladewheel") << "x";
    Result<void> saved = SaveWindowSettings(File(), WindowSettings{});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.GetError().Code, ErrorCode::Io);
}

TEST(WindowSettingsLaunch, TheCommandLineHoldsForOneLaunch) {
    const WindowSettings remembered{.Width = 700, .Height = 1100, .Fullscreen = false};
    Options none;
    EXPECT_TRUE(Same(LaunchWindowSettings(remembered, none), remembered));

    Options sized;
    sized.Width = 400;
    sized.Height = 500;
    EXPECT_TRUE(Same(LaunchWindowSettings(remembered, sized), WindowSettings{400, 500, false}));
    EXPECT_FALSE(SettingsToRemember(remembered, sized, {640, 480}, false));

    Options full;
    full.Fullscreen = true;
    EXPECT_TRUE(Same(LaunchWindowSettings(remembered, full), WindowSettings{700, 1100, true}));
    EXPECT_FALSE(SettingsToRemember(remembered, full, {1920, 1080}, true));
}

TEST(WindowSettingsLaunch, ThePlayersWindowIsRemembered) {
    const WindowSettings remembered{.Width = 700, .Height = 1100, .Fullscreen = false};
    const Options none;
    auto resized = SettingsToRemember(remembered, none, {800, 1000}, false);
    ASSERT_TRUE(resized);
    EXPECT_TRUE(Same(*resized, WindowSettings{800, 1000, false}));
    // Fullscreen keeps the windowed size for when the player leaves it.
    auto fullscreen = SettingsToRemember(remembered, none, {1920, 1080}, true);
    ASSERT_TRUE(fullscreen);
    EXPECT_TRUE(Same(*fullscreen, WindowSettings{700, 1100, true}));
    // A size the loader would refuse is not written.
    auto tiny = SettingsToRemember(remembered, none, {50, 60}, false);
    ASSERT_TRUE(tiny);
    EXPECT_TRUE(Same(*tiny, remembered));
}

} // namespace
} // namespace bw::app

namespace bw::app {
namespace {

// A window that does not fit the display shrinks to it with its shape kept
// (room left for a title bar); one that fits opens as asked.
TEST(FitInside, ShrinksToTheUsableAreaKeepingTheAspect) {
    const struct {
        IVec2 Size, Usable, Want;
    } cases[] = {
        {{540, 960}, {1920, 1050}, {540, 960}},  // fits
        {{540, 960}, {1366, 740}, {380, 676}},   // a laptop: the height decides
        {{1200, 700}, {1024, 740}, {1008, 588}}, // a wide window on a narrow screen: the width decides
        {{540, 960}, {0, 0}, {540, 960}},        // no usable area reported: unchanged
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Size.x << "x" << c.Size.y << " on " << c.Usable.x << "x" << c.Usable.y);
        const IVec2 got = FitInside(c.Size, c.Usable);
        EXPECT_EQ(got, c.Want);
        EXPECT_NEAR(double(got.x) / got.y, double(c.Size.x) / c.Size.y, 0.01);
    }
}

} // namespace
} // namespace bw::app

namespace bw::app {
namespace {

TEST(PicturesFolder, ComesFromTheUserDirsFile) {
    bw::testing::TempDir dir;
    const std::filesystem::path file = dir.Path() / "user-dirs.dirs";
    const struct {
        const char* Name;
        std::string Text;
        std::filesystem::path Want;
    } cases[] = {
        {"the desktop's own line",
         "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
         "/home/ana/Bilder"},
        {"an absolute path", "XDG_PICTURES_DIR=\"/srv/pics\"\n", "/srv/pics"},
        {"turned off ($HOME alone)", "XDG_PICTURES_DIR=\"$HOME/\"\n", ""},
        {"a relative path", "XDG_PICTURES_DIR=\"Pictures\"\n", ""},
        {"no such line", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::ofstream(file) << c.Text;
        EXPECT_EQ(bw::PicturesFromUserDirs(file, "/home/ana"), c.Want);
    }
    EXPECT_EQ(bw::PicturesFromUserDirs(dir.Path() / "missing", "/home/ana"), std::filesystem::path());
}

} // namespace
} // namespace bw::app
