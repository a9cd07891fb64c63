// StoredSettings over the real key-value store: keys, defaults, flag encodings,
// one save per write, and values that survive a restart (the store reopened from
// its file, also after a process that died right after writing).
#include <cstdint>
#include <optional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/store/KeyValueStore.h"
#include "storage/StoredSettings.h"
#include "support/EngineFixture.h"

using bladewheel::StoredSettings;

namespace {

// Checks the settings functions against a real store file from both sides: values written through
// them are read back as raw keys, and raw keys set by hand are read through them. Both reach the
// store that the engine currently provides, so replacing it with a reopened one acts out a new
// launch. Tests that go through a table of cases and need a clean file drop the engine, delete the
// file and reopen before each case.
class StoredSettingsTest : public bw::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Reopen();
    }

    std::filesystem::path File() const { return _data.Path() / "store.db"; }
    // A new launch: the store is closed and opened again from its file.
    void Reopen() {
        // The old store is dropped first. With a single Provide the new one would be opened while
        // the old one still held the file.
        E().Provide<bw::KeyValueStore>(nullptr);
        E().Provide<bw::KeyValueStore>(std::shared_ptr<bw::KeyValueStore>(bw::KeyValueStore::Open(File())));
    }
    // The reference is good until the next Reopen or ResetEngine, so tests fetch the store anew
    // each time. It must not be called while no store is provided.
    bw::KeyValueStore& Store() { return *E().Find<bw::KeyValueStore>(); }
};

TEST_F(StoredSettingsTest, FreshInstallationReadsTheDefaults) {
    EXPECT_TRUE(StoredSettings::SoundOn());
    EXPECT_TRUE(StoredSettings::MusicOn());
    EXPECT_EQ(StoredSettings::GetLastSelectedKnife(), 0);
    EXPECT_EQ(StoredSettings::GetLastSelectedTarget(), 0);
    EXPECT_EQ(StoredSettings::GetLastSelectedWheel(), 0);
    EXPECT_EQ(StoredSettings::GetLocalScore("board.cat"), 0);
    EXPECT_EQ(StoredSettings::GetLocalScore(""), 0);
    // Reading writes nothing.
    EXPECT_FALSE(Store().HasUnsavedChanges());
    Reopen();
    // -7 is a value the settings do not write, so getting it back shows that the key is absent
    // from the file, not merely that it holds a default.
    EXPECT_EQ(Store().GetInt("SoundOn", -7), -7);
    EXPECT_EQ(Store().GetInt("MusicOn", -7), -7);
    EXPECT_EQ(Problems(), 0);
}

TEST_F(StoredSettingsTest, FirstRunIsTrueExactlyOncePerInstallation) {
    EXPECT_TRUE(StoredSettings::FirstRun());
    // Asking is also what records the answer: the first call returns true and stores 1, so a
    // second call in the same launch already returns false.
    EXPECT_EQ(Store().GetInt("FirstRun", -1), 1);
    EXPECT_FALSE(Store().HasUnsavedChanges()) << "the flag is saved at once";
    EXPECT_FALSE(StoredSettings::FirstRun());
    for (int launch = 0; launch < 3; ++launch) {
        Reopen();
        EXPECT_EQ(Store().GetInt("FirstRun", -1), 1);
        EXPECT_FALSE(StoredSettings::FirstRun()) << "launch " << launch;
    }
}

TEST_F(StoredSettingsTest, FirstRunLeavesAnyOtherStoredValueAlone) {
    // The presence of the key decides, not its value: 5 counts as having run before and is not
    // rewritten to 1.
    Store().SetInt("FirstRun", 5);
    ASSERT_TRUE(Store().Save().Ok());
    EXPECT_FALSE(StoredSettings::FirstRun());
    EXPECT_EQ(Store().GetInt("FirstRun", -1), 5);
}

// Raw stored values (absent when nullopt) and what the two flags read.
struct FlagCase {
    const char* Name;
    std::optional<int> SoundOn;
    std::optional<int> MusicOn;
    bool ExpectSound;
    bool ExpectMusic;
};

// An absent SoundOn reads as on, and an absent MusicOn takes over whatever SoundOn reads. With
// SoundOn at 2 and no MusicOn, sound reads off because 2 is not 1, and music reads off with it.
const FlagCase FlagCases[] = {
    {"both absent", {}, {}, true, true},
    {"sound off, music never written: music follows", 0, {}, false, false},
    {"sound 2 reads off, and music follows", 2, {}, false, false},
    {"sound -1 reads off, and music follows", -1, {}, false, false},
    {"sound on, music never written", 1, {}, true, true},
    {"music on, sound off: independent", 0, 1, false, true},
    {"music off, sound on: independent", 1, 0, true, false},
    {"music 2 reads off", 1, 2, true, false},
    {"sound absent, music 1", {}, 1, true, true},
};

TEST_F(StoredSettingsTest, FlagsMeanOnOnlyWhenEqualToOne) {
    for (const FlagCase& c : FlagCases) {
        SCOPED_TRACE(c.Name);
        // The engine lets go of the store before its file is deleted, so each case starts with
        // neither key present.
        ResetEngine();
        std::filesystem::remove(File());
        Reopen();
        // This tests whether the case has a value, not whether it is nonzero: a 0 is written, and
        // only an empty optional leaves the key absent.
        if (c.SoundOn) Store().SetInt("SoundOn", *c.SoundOn);
        if (c.MusicOn) Store().SetInt("MusicOn", *c.MusicOn);
        // The raw writes are saved by hand, because the checks read a store reopened from the
        // file.
        ASSERT_TRUE(Store().Save().Ok());
        Reopen();
        EXPECT_EQ(StoredSettings::SoundOn(), c.ExpectSound);
        EXPECT_EQ(StoredSettings::MusicOn(), c.ExpectMusic);
    }
}

TEST_F(StoredSettingsTest, MusicFollowsSoundUntilMusicIsWritten) {
    StoredSettings::SetSoundOn(false);
    EXPECT_FALSE(StoredSettings::MusicOn());
    StoredSettings::SetSoundOn(true);
    EXPECT_TRUE(StoredSettings::MusicOn());

    // Writing the music flag ends its dependence on sound, even though it stores the value music
    // was already reading.
    StoredSettings::SetMusicOn(true);
    for (int sound : {0, 1, 2, -1}) {
        Store().SetInt("SoundOn", sound);
        EXPECT_TRUE(StoredSettings::MusicOn()) << "SoundOn holding " << sound;
    }
    StoredSettings::SetMusicOn(false);
    Store().SetInt("SoundOn", 1);
    EXPECT_FALSE(StoredSettings::MusicOn());
}

// Each write: the key it writes, the value it stores, and that it is saved at once.
struct WriteCase {
    const char* Name;
    // A plain function pointer, so the lambdas in the table capture nothing and carry their
    // arguments inside.
    void (*Write)();
    const char* Key;
    int Stored;
    int (*Read)(); // reads it back through StoredSettings (null: a flag, checked below)
};

// A score's key is "SCORE_" followed by the board id, so the empty id gets the key "SCORE_"
// itself. The knife case with -1 shows that a selection is stored as given.
const WriteCase WriteCases[] = {
    {"sound on", [] { StoredSettings::SetSoundOn(true); }, "SoundOn", 1, nullptr},
    {"sound off", [] { StoredSettings::SetSoundOn(false); }, "SoundOn", 0, nullptr},
    {"music on", [] { StoredSettings::SetMusicOn(true); }, "MusicOn", 1, nullptr},
    {"music off", [] { StoredSettings::SetMusicOn(false); }, "MusicOn", 0, nullptr},
    {"knife", [] { StoredSettings::SaveSelectedKnife(4); }, "Knife", 4, &StoredSettings::GetLastSelectedKnife},
    {"knife -1 unchanged", [] { StoredSettings::SaveSelectedKnife(-1); }, "Knife", -1,
     &StoredSettings::GetLastSelectedKnife},
    {"target", [] { StoredSettings::SaveSelectedTarget(99); }, "Target", 99, &StoredSettings::GetLastSelectedTarget},
    {"wheel", [] { StoredSettings::SaveSelectedWheel(2); }, "Wheel", 2, &StoredSettings::GetLastSelectedWheel},
    {"score", [] { StoredSettings::SetLocalScore("board.owl", 42); }, "SCORE_board.owl", 42,
     [] { return StoredSettings::GetLocalScore("board.owl"); }},
    {"score, empty id", [] { StoredSettings::SetLocalScore("", 5); }, "SCORE_", 5,
     [] { return StoredSettings::GetLocalScore(""); }},
};

TEST_F(StoredSettingsTest, EachWriteStoresOneKeyAndSavesAtOnce) {
    // Lists every key the table writes, plus FirstRun. A new setting belongs here too, or a stray
    // write to its key would go unnoticed.
    const char* allKeys[] = {"FirstRun", "SoundOn", "MusicOn", "Knife", "Target", "Wheel", "SCORE_", "SCORE_board.owl"};
    for (const WriteCase& c : WriteCases) {
        SCOPED_TRACE(c.Name);
        ResetEngine();
        std::filesystem::remove(File());
        Reopen();
        c.Write();
        EXPECT_FALSE(Store().HasUnsavedChanges()) << "a write is saved at once";
        // -1000 means absent. It differs from every stored value in the table, including the -1 of
        // the knife case.
        EXPECT_EQ(Store().GetInt(c.Key, -1000), c.Stored);
        for (const char* other : allKeys)
            if (std::string(other) != c.Key) {
                EXPECT_EQ(Store().GetInt(other, -1000), -1000) << other;
            }
        // The next launch sees it.
        Reopen();
        EXPECT_EQ(Store().GetInt(c.Key, -1000), c.Stored);
        // The flags have no reader here, since their getters return bool rather than int; their
        // raw value above is the check.
        if (c.Read) {
            EXPECT_EQ(c.Read(), c.Stored);
        }
    }
}

TEST_F(StoredSettingsTest, LocalScoresAreKeptPerBoardAndOverwrittenWithoutComparing) {
    StoredSettings::SetLocalScore("board.cat", 10);
    StoredSettings::SetLocalScore("board.frog", 7);
    // The last write wins, so 3 replaces the higher 10. Code that must not lower a best has to use
    // RaiseLocalScore or compare first.
    StoredSettings::SetLocalScore("board.cat", 3);
    EXPECT_EQ(StoredSettings::GetLocalScore("board.cat"), 3);
    EXPECT_EQ(StoredSettings::GetLocalScore("board.frog"), 7);
    EXPECT_EQ(StoredSettings::GetLocalScore("board.Cat"), 0) << "keys are case-sensitive";
    EXPECT_EQ(Store().GetInt("SCORE_board.cat", -1), 3);
}

// A second copy of the game on the same data folder saves a best while this one runs.
TEST_F(StoredSettingsTest, LocalScoresAreReadAfreshAndRaisedWithoutLoweringAnotherCopysBest) {
    // Read once before the other copy writes, so a value remembered from this call would be caught
    // below.
    EXPECT_EQ(StoredSettings::GetLocalScore("board_cat"), 0);
    auto other = bw::KeyValueStore::Open(File());
    ASSERT_TRUE(other->RaiseInt("SCORE_board_cat", 111).Ok());
    EXPECT_EQ(StoredSettings::GetLocalScore("board_cat"), 111) << "read from the file, not from what was read at open";
    // The return value is the best that stands afterwards, not the score passed in: 99 against 111
    // gives 111, and 130 gives 130.
    EXPECT_EQ(StoredSettings::RaiseLocalScore("board_cat", 99), 111);
    EXPECT_EQ(StoredSettings::RaiseLocalScore("board_cat", 130), 130);
    EXPECT_EQ(other->ReadInt("SCORE_board_cat", 0), 130);
    Reopen();
    EXPECT_EQ(StoredSettings::GetLocalScore("board_cat"), 130);
    EXPECT_EQ(Problems(), 0);
}

TEST_F(StoredSettingsTest, SelectionsAreReturnedWithoutAnyRangeCheck) {
    // Callers get whatever is stored, negative or huge, so they have to check a selection before
    // using it as an index.
    Store().SetInt("Knife", 123456);
    Store().SetInt("Target", -5);
    Store().SetInt("Wheel", INT32_MIN);
    EXPECT_EQ(StoredSettings::GetLastSelectedKnife(), 123456);
    EXPECT_EQ(StoredSettings::GetLastSelectedTarget(), -5);
    EXPECT_EQ(StoredSettings::GetLastSelectedWheel(), INT32_MIN);
}

// A launch that is killed right after a write: the child process writes and ends
// with _exit, so no destructor closes the store; the next launch still sees it.
TEST_F(StoredSettingsTest, AValueWrittenSurvivesAProcessKilledRightAfter) {
    E().Provide<bw::KeyValueStore>(nullptr); // the parent holds no connection across fork
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child opens its own connection, since an SQLite connection must not be carried
        // across a fork.
        E().Provide<bw::KeyValueStore>(std::shared_ptr<bw::KeyValueStore>(bw::KeyValueStore::Open(File())));
        StoredSettings::SaveSelectedTarget(3);
        StoredSettings::SetMusicOn(false);
        StoredSettings::SetLocalScore("board.robot", 77);
        // Leaving the block normally would let the child go on with the rest of the test run. The
        // code 0 tells the parent that all three writes were reached.
        _exit(0);
    }
    int status = 0;
    // The parent waits before reopening, so the child's writes are over when the file is read.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    Reopen();
    EXPECT_EQ(StoredSettings::GetLastSelectedTarget(), 3);
    EXPECT_FALSE(StoredSettings::MusicOn());
    // The dependence runs one way: music switched off leaves sound at its default.
    EXPECT_TRUE(StoredSettings::SoundOn());
    EXPECT_EQ(StoredSettings::GetLocalScore("board.robot"), 77);
}

TEST_F(StoredSettingsTest, WithoutAStoreReadsGiveDefaultsAndWritesAreDroppedWithAWarning) {
    E().Provide<bw::KeyValueStore>(nullptr);
    EXPECT_TRUE(StoredSettings::SoundOn());
    EXPECT_TRUE(StoredSettings::MusicOn());
    StoredSettings::SaveSelectedKnife(2);
    // The dropped write is not remembered anywhere: the 2 is gone and the default 0 comes back.
    EXPECT_EQ(StoredSettings::GetLastSelectedKnife(), 0);
    EXPECT_GT(Problems(), 0);
}

} // namespace

namespace {

// The comfort options: their defaults, how odd stored values read, and that
// each write lands under its own key and survives a new launch.
TEST_F(StoredSettingsTest, ComfortOptionsReadTheirDefaultsAndTolerateOddValues) {
    // The argument is the value to return while the player has stored no choice.
    EXPECT_FALSE(StoredSettings::ReducedMotion(false));
    EXPECT_TRUE(StoredSettings::ReducedMotion(true)) << "the desktop's preference until the player sets it";
    EXPECT_FALSE(StoredSettings::HighContrast());
    EXPECT_FALSE(StoredSettings::SafeColors());
    EXPECT_FALSE(StoredSettings::OneSwitch());
    EXPECT_EQ(StoredSettings::TextSize(), 100);
    EXPECT_EQ(StoredSettings::SoundLevel(), 100);
    EXPECT_EQ(StoredSettings::MusicLevel(), 100);

    // Odd values are repaired on reading. A text size outside the accepted ones becomes 100 rather
    // than the nearest, so 120 does not read as 125. Levels are clamped to 0..100 instead: 250
    // reads 100 and -3 reads 0. A flag holding 2 reads off.
    const struct {
        const char* Key;
        int Stored;
        int (*Read)();
        int Expected;
    } odd[] = {
        {"TextSize", 120, &StoredSettings::TextSize, 100},
        {"TextSize", 150, &StoredSettings::TextSize, 150},
        {"TextSize", -5, &StoredSettings::TextSize, 100},
        {"SoundLevel", 250, &StoredSettings::SoundLevel, 100},
        {"SoundLevel", -3, &StoredSettings::SoundLevel, 0},
        {"MusicLevel", 37, &StoredSettings::MusicLevel, 37},
        {"HighContrast", 2, [] { return int(StoredSettings::HighContrast()); }, 0},
        {"OneSwitch", 1, [] { return int(StoredSettings::OneSwitch()); }, 1},
    };
    // Rows share one store without a reset, because each overwrites its key before reading it.
    for (const auto& c : odd) {
        SCOPED_TRACE(std::string(c.Key) + " = " + std::to_string(c.Stored));
        Store().SetInt(c.Key, c.Stored);
        EXPECT_EQ(c.Read(), c.Expected);
    }
}

TEST_F(StoredSettingsTest, ComfortWritesAreSavedUnderTheirKeysAtOnce) {
    StoredSettings::SetReducedMotion(false);
    StoredSettings::SetHighContrast(true);
    StoredSettings::SetSafeColors(true);
    StoredSettings::SetOneSwitch(true);
    StoredSettings::SetTextSize(125);
    // Levels are clamped on writing as well, so 140 is stored as 100.
    StoredSettings::SetSoundLevel(140);
    StoredSettings::SetMusicLevel(30);
    Reopen();
    // The opposite of the stored value is passed in, so a getter that returned its argument would
    // fail.
    EXPECT_FALSE(StoredSettings::ReducedMotion(true)) << "the player's choice beats the desktop's";
    EXPECT_EQ(Store().GetInt("HighContrast", -1), 1);
    EXPECT_EQ(Store().GetInt("SafeColors", -1), 1);
    EXPECT_EQ(Store().GetInt("OneSwitch", -1), 1);
    EXPECT_EQ(Store().GetInt("TextSize", -1), 125);
    EXPECT_EQ(Store().GetInt("SoundLevel", -1), 100) << "stored within range";
    EXPECT_EQ(Store().GetInt("MusicLevel", -1), 30);
    // An unaccepted size is not ignored: 130 replaces the 125 stored above with 100.
    StoredSettings::SetTextSize(130);
    EXPECT_EQ(Store().GetInt("TextSize", -1), 100) << "only the three sizes are stored";
}

} // namespace
