// The whole game over a data folder the store cannot use: a store file of random
// bytes, a read-only folder, a full disk. The game plays on (the bot finishes its
// runs), the store says so in one log line, and a damaged file is kept aside.
#include <gtest/gtest.h>

#include <random>

#include "GameSoak.h"
#include "StoreTesting.h"
#include "platform/store/KeyValueStore.h"
#include "support/GameFixture.h"

namespace bw::testing {
namespace {

namespace fs = std::filesystem;

class StoreFaultGameTest : public GameFixture {
protected:
    // Lets the bot play a few runs; fails the test when the game does not get through them.
    void PlayAFewRuns() {
        const int played = PlayRuns(
            Game(), 3, 5, [](const RunSample&) {}, 60000);
        EXPECT_EQ(played, 3);
    }
    // Lines about one of the stores: each unusable file is reported once, whatever the
    // number of runs, sign-ins and scores that meet it.
    static int LinesAbout(const char* store) {
        int n = 0;
        for (const Log::Line& line : Log::Captured()) n += line.Text.find(store) != std::string::npos;
        return n;
    }
    int StoreLines() const { return LinesAbout("Key-value store"); }
    int GamesLines() const { return LinesAbout("Games service"); }
    KeyValueStore& Store() { return *Game().Find<KeyValueStore>(); }
};

TEST_F(StoreFaultGameTest, RandomBytesAreKeptAsideAndTheGameStartsAfresh) {
    std::string garbage(16384, '\0');
    std::mt19937 random(3);
    for (char& c : garbage) c = char(random());
    WriteBytes(_data.Path() / "store.db", garbage);

    PlayAFewRuns();
    EXPECT_EQ(StoreLines(), 1);
    ASSERT_FALSE(Store().InMemory());
    ASSERT_FALSE(Store().MovedAside().empty());
    EXPECT_EQ(ReadBytes(Store().MovedAside()), garbage) << "the damaged file must be kept as it was";
    ResetEngine();
    EXPECT_EQ(IntegrityCheck(_data.Path() / "store.db"), "ok");
    EXPECT_EQ(KeyValueStore::Open(_data.Path() / "store.db")->GetInt("FirstRun", 0), 1)
        << "the fresh store keeps what the game saves";
}

TEST_F(StoreFaultGameTest, ReadOnlyFolderRunsOnDefaults) {
    ReadOnlyFolder readOnly(_data.Path());
    if (!readOnly.Effective()) GTEST_SKIP() << "this system cannot make a folder read-only for the test";
    const std::string before = Snapshot(_data.Path());
    PlayAFewRuns();
    EXPECT_TRUE(Store().InMemory());
    EXPECT_EQ(StoreLines(), 1);
    EXPECT_EQ(GamesLines(), 1);
    for (const Log::Line& line : Log::Captured()) {
        if (line.Lvl == Log::Level::Info || line.Text.rfind("Analytics", 0) == 0) continue;
        EXPECT_NE(line.Text.find("is read-only"), std::string::npos) << "blames the folder: " << line.Text;
    }
    EXPECT_EQ(Snapshot(_data.Path()), before);
    ResetEngine();
}

TEST_F(StoreFaultGameTest, FullDiskRunsOnDefaults) {
    {
        FileSizeLimit full(0); // a full disk: every write past zero bytes fails
        PlayAFewRuns();
        EXPECT_EQ(StoreLines(), 1);
        EXPECT_EQ(GamesLines(), 1);
        ResetEngine();
    }
    // Nothing half-written is left to look like damage later.
    auto store = KeyValueStore::Open(_data.Path() / "store.db");
    EXPECT_TRUE(store->MovedAside().empty());
}

} // namespace
} // namespace bw::testing
