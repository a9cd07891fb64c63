// The default folders: the XDG variables when absolute, else under the home folder,
// which is $HOME or, without one, the password database's; the Pictures folder from
// the environment or user-dirs.dirs, else the data folder. Never /tmp or ".".
#include "platform/store/XdgFolders.h"

#include "StoreTesting.h"
#include "support/EngineFixture.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace bw {
namespace {

namespace fs = std::filesystem;

using testing::ScopedEnv;

// Runs DefaultGameFolders and UserPicturesFolder against a temporary folder tree and a controlled
// environment. The fixture starts each test with HOME and the four XDG variables unset, so
// settings of the machine running the tests cannot change the results. Tests then layer their own
// ScopedEnv locals on top; these are destroyed before the fixture's members, so the overrides
// unwind in reverse order.
class XdgFoldersTest : public ::testing::Test {
protected:
    testing::TempFolder _root;
    std::string At(const char* rel) const { return (_root.Path() / rel).string(); }
    ScopedEnv _home{"HOME", nullptr};
    ScopedEnv _data{"XDG_DATA_HOME", nullptr};
    ScopedEnv _state{"XDG_STATE_HOME", nullptr};
    ScopedEnv _config{"XDG_CONFIG_HOME", nullptr};
    ScopedEnv _pictures{"XDG_PICTURES_DIR", nullptr};
};

TEST_F(XdgFoldersTest, AbsoluteVariablesNameTheFoldersAndRelativeOnesAreIgnored) {
    ScopedEnv home("HOME", At("home").c_str());
    ScopedEnv data("XDG_DATA_HOME", At("data").c_str());
    // With HOME set to an absolute path, the rejected relative value shows up as the fallback
    // home/.local/state rather than as an error.
    ScopedEnv state("XDG_STATE_HOME", "relative/state");
    Result<GameFolders> f = DefaultGameFolders();
    ASSERT_TRUE(f.Ok()) << f.GetError().Message;
    EXPECT_EQ(f->Data, _root.Path() / "data/bladewheel");
    EXPECT_EQ(f->State, _root.Path() / "home/.local/state/bladewheel");
    EXPECT_EQ(f->Config, _root.Path() / "home/.config/bladewheel");
    EXPECT_EQ(f->Pictures, f->Data) << "no Pictures folder: GIFs go to the data folder";
}

TEST_F(XdgFoldersTest, WithoutHomeTheAccountsOwnHomeFolderIsUsed) {
    // The record belongs to the C library: it must not be freed, and a later getpwuid call may
    // overwrite it.
    const passwd* entry = getpwuid(getuid());
    if (!entry || !entry->pw_dir || entry->pw_dir[0] != '/') GTEST_SKIP() << "this account has no home folder";
    // Unset, empty and relative values must all count as having no HOME. The cast gives the list
    // one element type, since a bare nullptr beside string literals would not deduce.
    for (const char* home : {static_cast<const char*>(nullptr), "", "not/absolute"}) {
        SCOPED_TRACE(home ? home : "unset");
        ScopedEnv env("HOME", home);
        Result<GameFolders> f = DefaultGameFolders();
        ASSERT_TRUE(f.Ok()) << f.GetError().Message;
        EXPECT_EQ(f->Data, fs::path(entry->pw_dir) / ".local/share/bladewheel") << "never /tmp or the current folder";
    }
}

// The desktop's own Pictures folder first, then the variable, then the data folder (the
// file's lines themselves: WindowSettingsTest's PicturesFolder cases).
TEST_F(XdgFoldersTest, PicturesComeFromUserDirsThenTheVariable) {
    ScopedEnv home("HOME", At("home").c_str());
    ScopedEnv config("XDG_CONFIG_HOME", At("config").c_str());
    fs::create_directories(_root.Path() / "config");
    // The config folder exists but holds no user-dirs.dirs yet, and the variable is still unset.
    EXPECT_EQ(DefaultGameFolders()->Pictures, DefaultGameFolders()->Data) << "neither: the data folder";
    ScopedEnv pictures("XDG_PICTURES_DIR", At("mine").c_str());
    EXPECT_EQ(UserPicturesFolder(), _root.Path() / "mine");
    // $HOME in the entry expands to the test's own home. The test never creates Bilder, so the
    // answer comes from the text alone.
    testing::WriteBytes(_root.Path() / "config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    EXPECT_EQ(UserPicturesFolder(), _root.Path() / "home/Bilder") << "the desktop's own entry wins";
    EXPECT_EQ(DefaultGameFolders()->Pictures, _root.Path() / "home/Bilder/bladewheel");
    // Both sources now name the home folder, so accepting either one would give a value instead of
    // nullopt.
    ScopedEnv pictureHome("XDG_PICTURES_DIR", At("home").c_str());
    testing::WriteBytes(_root.Path() / "config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/\"\n");
    EXPECT_EQ(UserPicturesFolder(), std::nullopt) << "the home folder itself means none";
}

} // namespace
} // namespace bw
