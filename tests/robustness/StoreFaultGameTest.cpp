// The whole game over a data folder the store cannot use: a store file of random
// bytes, a read-only folder, a full disk. The game plays on (the bot finishes its
// runs), the store says so in one log line, and a damaged file is kept aside.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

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
        const int played = PlayRuns(Game(), 3, 5, [](const RunSample&) {}, 60000);
        EXPECT_EQ(played, 3);
    }
    int StoreLines() const {
        int n = 0;
        for (const Log::Line& line : Log::Captured()) n += line.Text.find("Key-value store") != std::string::npos;
        return n;
    }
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
    EXPECT_EQ(Snapshot(_data.Path()), before);
    ResetEngine();
}

// A full disk: every write past zero bytes fails (as with ENOSPC, the write is refused).
class FullDisk {
public:
    FullDisk() {
        getrlimit(RLIMIT_FSIZE, &_old);
        _oldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit none = _old;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &_old);
        signal(SIGXFSZ, _oldHandler);
    }

private:
    rlimit _old{};
    sighandler_t _oldHandler = nullptr;
};

TEST_F(StoreFaultGameTest, FullDiskRunsOnDefaults) {
    {
        FullDisk full;
        PlayAFewRuns();
        EXPECT_EQ(StoreLines(), 1);
        ResetEngine();
    }
    // Nothing half-written is left to look like damage later.
    auto store = KeyValueStore::Open(_data.Path() / "store.db");
    EXPECT_TRUE(store->MovedAside().empty());
}

} // namespace
} // namespace bw::testing
