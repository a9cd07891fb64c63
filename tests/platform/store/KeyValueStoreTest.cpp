// The key-value store: values survive a reopen and a killed process, damaged files are
// moved aside, unusable folders fall back to memory, and a failing save keeps the values.
#include "platform/store/KeyValueStore.h"

#include "StoreTesting.h"
#include "platform/store/FolderLock.h"
#include "support/LogCapture.h"

#include <climits>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bw {
namespace {

using testing::TempFolder;

// Each test gets its own log capture and scratch folder. The members are built in the order they
// are declared, so _folder must stay above _file, whose initializer uses it.
class KeyValueStoreTest : public ::testing::Test {
protected:
    int Warnings() const { return Log::CapturedProblems(); }

    testing::LogCapture _log;
    TempFolder _folder;
    // The "data" folder does not exist yet. Opening a store here has to create it, while a test
    // that writes the file by hand creates the folder first.
    std::filesystem::path _file = _folder / "data/store.db";
};

struct StoredValue {
    std::string Key;
    int Value;
};

// Each key is a trap for key handling: letter case, an empty key, quotes that would break SQL
// built by pasting text, UTF-8 bytes and an embedded null. The last key needs its explicit length
// of 10 (3 + 1 + 6), since a plain literal would stop at the null and store just "nul".
const StoredValue RoundTripValues[] = {
    {"FirstRun", 1},
    {"firstrun", 7}, // keys are case-sensitive
    {"SCORE_", 5},   // an empty board id appended to the prefix
    {"", -3},
    {"Max", INT_MAX},
    {"Min", INT_MIN},
    {"SCORE_x'); DROP TABLE kv; --", 42},
    {"SCORE_\xc3\xa9t\xc3\xa9", 99},
    {std::string("nul\0inside", 10), 11},
};

TEST_F(KeyValueStoreTest, ValuesRoundTripAcrossReopen) {
    {
        // The inner block closes this store, so the second one below can only know what reached
        // the file.
        auto store = KeyValueStore::Open(_file);
        ASSERT_FALSE(store->InMemory());
        for (const StoredValue& v : RoundTripValues) store->SetInt(v.Key, v.Value);
        store->SetInt("Knife", 3);
        store->SetInt("Knife", 4); // the last write wins
        ASSERT_TRUE(store->Save().Ok());
        // Set after the save and then dropped with the store, which shows that closing does not
        // save by itself.
        store->SetInt("NeverSaved", 1);
    }
    auto store = KeyValueStore::Open(_file);
    ASSERT_FALSE(store->InMemory());
    // The default -999 is not in the table, so a lost key cannot pass for a stored one.
    for (const StoredValue& v : RoundTripValues) {
        SCOPED_TRACE(v.Key);
        EXPECT_EQ(store->GetInt(v.Key, -999), v.Value);
    }
    EXPECT_EQ(store->GetInt("Knife", 0), 4);
    EXPECT_EQ(store->GetInt("NeverSaved", 17), 17) << "a value that was never saved must not persist";
    // "nul" is what remains of the last key when it is cut at its null byte. Getting the default
    // 17 instead of 11 proves that keys are stored and compared at full length.
    EXPECT_EQ(store->GetInt("nul", 17), 17);
    EXPECT_EQ(testing::IntegrityCheck(_file), "ok");
    EXPECT_EQ(Warnings(), 0);
}

TEST_F(KeyValueStoreTest, SavedValueSurvivesSigkill) {
    {
        // The seeding store is closed before the fork, because an SQLite connection must not be
        // carried into a child process.
        auto seed = KeyValueStore::Open(_file);
        seed->SetInt("SoundOn", 1);
        ASSERT_TRUE(seed->Save().Ok());
    }

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto store = KeyValueStore::Open(_file);
        store->SetInt("SoundOn", 0);
        store->SetInt("SCORE_board", 1234);
        // The child leaves through _exit, so it neither runs the fixture's destructors, which
        // would delete the folder the parent still needs, nor continues with the test. Codes 2 and
        // 3 both make WIFSIGNALED false in the parent, and the message there shows the status.
        if (!store->Save().Ok()) _exit(2);
        // SIGKILL cannot be caught, so no destructor or exit handler gets to finish the write.
        // Whatever the parent reads was put there by Save alone.
        raise(SIGKILL);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

    auto store = KeyValueStore::Open(_file);
    EXPECT_FALSE(store->InMemory());
    EXPECT_TRUE(store->MovedAside().empty());
    // The default is the opposite of the expected value, so a store that lost the key would return
    // 1 and fail here.
    EXPECT_EQ(store->GetInt("SoundOn", 1), 0);
    EXPECT_EQ(store->GetInt("SCORE_board", 0), 1234);
}

// A damaged file found at open: what to put there before opening.
struct DamagedCase {
    const char* Name;
    void (*Damage)(const std::filesystem::path& file);
};

void RandomBytes(const std::filesystem::path& file) {
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string bytes(10000, '\0');
    for (char& c : bytes) c = char(random());
    testing::WriteBytes(file, bytes);
}

// Writes enough keys to spread the table over many pages, so that cutting or scribbling hits real
// data. The store closes on return, and callers then change the file with no connection open. The
// return type must be void for ASSERT_TRUE to compile.
void WriteLargeStore(const std::filesystem::path& file) {
    auto store = KeyValueStore::Open(file);
    for (int i = 0; i < 3000; ++i) store->SetInt("key number " + std::to_string(i), i);
    ASSERT_TRUE(store->Save().Ok());
}

void TruncatedStore(const std::filesystem::path& file) {
    WriteLargeStore(file);
    // The header and the first pages stay intact, so the loss shows only when the missing pages
    // are looked at.
    std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
}

void HeaderOnly(const std::filesystem::path& file) {
    WriteLargeStore(file);
    // An SQLite header is 100 bytes long, so 60 bytes keep the signature at its start but not the
    // whole header.
    std::filesystem::resize_file(file, 60);
}

// This is a sound SQLite database, so an integrity check alone would accept it. It has to be
// refused for lacking the store's own table.
void ForeignDatabase(const std::filesystem::path& file) {
    ASSERT_EQ(testing::ExecSql(file, "CREATE TABLE photos(id INTEGER PRIMARY KEY, data BLOB);"
                                     "INSERT INTO photos(data) VALUES(x'00ff');"),
              "");
}

// The table name matches but the value is text, so finding a table called kv is not enough to
// accept a file.
void SameNameOtherLayout(const std::filesystem::path& file) {
    ASSERT_EQ(testing::ExecSql(file, "CREATE TABLE kv(key TEXT, value TEXT); INSERT INTO kv VALUES('Knife', 'two');"),
              "");
}

// Overwrites up to 6000 bytes starting at a third of the file. In a file of 60000 bytes that is
// 20000 to 25999, so the header survives and the file still looks like SQLite at first.
void DamagedPage(const std::filesystem::path& file) {
    WriteLargeStore(file);
    std::string bytes = testing::ReadBytes(file);
    // Scribble over the middle of the file: b-tree pages that no longer parse.
    for (size_t i = bytes.size() / 3; i < bytes.size() / 3 + 6000 && i < bytes.size(); ++i) bytes[i] = char(0x5a);
    testing::WriteBytes(file, bytes);
}

// SQLite looks for a log under the database name plus "-wal". A stale one left behind would sit
// next to the fresh store, so it has to move together with its file.
void BadFileWithWal(const std::filesystem::path& file) {
    testing::WriteBytes(file, "this is not a database, just some text that happens to be here\n");
    testing::WriteBytes(std::filesystem::path(file.string() + "-wal"), "stale wal bytes");
}

const DamagedCase DamagedCases[] = {
    {"random bytes", RandomBytes},
    {"truncated to half", TruncatedStore},
    {"truncated inside the header", HeaderOnly},
    {"another program's database", ForeignDatabase},
    {"a kv table of another layout", SameNameOtherLayout},
    {"scribbled pages", DamagedPage},
    {"text file with a stale wal", BadFileWithWal},
};

TEST_F(KeyValueStoreTest, DamagedFileIsMovedAsideAndStoreStartsFresh) {
    for (const DamagedCase& c : DamagedCases) {
        SCOPED_TRACE(c.Name);
        // A folder of its own for each case keeps the files moved aside by one case out of the
        // next.
        TempFolder folder;
        const std::filesystem::path file = folder / "store.db";
        c.Damage(file);
        // The bytes are taken before the open, because opening moves the file away from this path.
        const std::string damagedBytes = testing::ReadBytes(file);
        const bool hadWal = std::filesystem::exists(file.string() + "-wal");
        const std::string walBytes = hadWal ? testing::ReadBytes(file.string() + "-wal") : "";
        // Some damage helpers open a store themselves, so the log is cleared to count only what
        // the open below reports.
        _log.Clear();

        {
            auto store = KeyValueStore::Open(file);
            ASSERT_FALSE(store->InMemory());
            ASSERT_FALSE(store->MovedAside().empty());
            EXPECT_EQ(store->MovedAside().parent_path(), folder.Path());
            // With a start position of 0, rfind can match only at the very beginning, which makes
            // this a "starts with" test.
            EXPECT_EQ(store->MovedAside().filename().string().rfind("store.db.corrupt-", 0), 0u);
            // Comparing inside EXPECT_TRUE keeps a failure from printing the whole binary content.
            EXPECT_TRUE(testing::ReadBytes(store->MovedAside()) == damagedBytes)
                << "the damaged file must be kept as it was";
            if (hadWal) {
                EXPECT_TRUE(testing::ReadBytes(store->MovedAside().string() + "-wal") == walBytes);
            }
            EXPECT_EQ(Warnings(), 1);
            // Some of the damaged files held these two keys. The default -1 shows that nothing of
            // the old content leaks into the fresh store.
            EXPECT_EQ(store->GetInt("Knife", -1), -1);
            EXPECT_EQ(store->GetInt("key number 5", -1), -1);
            store->SetInt("Knife", 2);
            ASSERT_TRUE(store->Save().Ok());
        }
        auto reopened = KeyValueStore::Open(file);
        EXPECT_TRUE(reopened->MovedAside().empty()) << "the fresh store must be accepted at the next open";
        EXPECT_EQ(reopened->GetInt("Knife", -1), 2);
        // Still the one warning from the first open, so accepting the fresh store logged nothing.
        EXPECT_EQ(Warnings(), 1);
    }
}

// A later version of the game may store more, or differently: its file is not damaged.
TEST_F(KeyValueStoreTest, AStoreFromANewerVersionIsKeptUntouchedAndNotWritten) {
    {
        auto store = KeyValueStore::Open(_file);
        store->SetInt("SCORE_cat", 120);
        ASSERT_TRUE(store->Save().Ok());
    }
    // The file is a valid store in all but this number, so the version alone decides the outcome.
    // The bytes are read after the change, for the comparison at the end.
    ASSERT_EQ(testing::ExecSql(_file, "PRAGMA user_version=2"), "");
    const std::string before = testing::ReadBytes(_file);

    auto store = KeyValueStore::Open(_file);
    EXPECT_TRUE(store->InMemory()) << "runs on defaults without writing";
    EXPECT_TRUE(store->MovedAside().empty()) << "not moved aside as damaged";
    store->SetInt("SCORE_cat", 3);
    // The values live only in memory here, so a save has to report failure instead of pretending
    // they were kept.
    EXPECT_FALSE(store->Save().Ok());
    // Closing the store before comparing also catches a write made while it shuts down.
    store.reset();
    EXPECT_EQ(testing::ReadBytes(_file), before);
    // This must be an ASSERT, because the next line reads element 0.
    ASSERT_EQ(Log::Captured().size(), 1u);
    EXPECT_NE(Log::Captured()[0].Text.find("newer version"), std::string::npos) << Log::Captured()[0].Text;
}

// SQLite treats a file of zero bytes as a new, empty database, so this must not count as damage.
// The folder is created first because WriteBytes does not create it.
TEST_F(KeyValueStoreTest, EmptyFileIsAFreshStore) {
    std::filesystem::create_directories(_file.parent_path());
    testing::WriteBytes(_file, "");
    auto store = KeyValueStore::Open(_file);
    EXPECT_FALSE(store->InMemory());
    EXPECT_TRUE(store->MovedAside().empty());
    EXPECT_EQ(Warnings(), 0);
}

TEST_F(KeyValueStoreTest, SecondDamageGetsItsOwnName) {
    std::filesystem::create_directories(_file.parent_path());
    testing::WriteBytes(_file, std::string(5000, 'a'));
    // The temporary store ends with this statement, so the path is copied out of it and the file
    // is closed before it is damaged again. The two moves follow each other closely, and the
    // second must not replace the first copy.
    const std::filesystem::path first = KeyValueStore::Open(_file)->MovedAside();
    testing::WriteBytes(_file, std::string(5000, 'b'));
    const std::filesystem::path second = KeyValueStore::Open(_file)->MovedAside();
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    EXPECT_TRUE(testing::ReadBytes(first) == std::string(5000, 'a'));
    EXPECT_TRUE(testing::ReadBytes(second) == std::string(5000, 'b'));
}

// A place the store cannot use: the folder it gets and the file path inside it.
struct UnusableCase {
    const char* Name;
    bool ReadOnly;     // make the folder read-only
    bool SeedStore;    // put a valid store there first
    bool FileAsFolder; // the folder path is a regular file
};

const UnusableCase UnusableCases[] = {
    {"read-only empty folder", true, false, false},
    {"read-only folder holding a store", true, true, false},
    {"folder path is a file", false, false, true},
};

TEST_F(KeyValueStoreTest, UnusableFolderGivesInMemoryStoreOnDefaults) {
    for (const UnusableCase& c : UnusableCases) {
        SCOPED_TRACE(c.Name);
        TempFolder root;
        const std::filesystem::path folder = root / "data";
        std::filesystem::path file = folder / "store.db";
        // With a regular file where the folder should be, no path below it can be opened or
        // created, whatever rights the process has.
        if (c.FileAsFolder) testing::WriteBytes(folder, "a file, not a folder");
        else std::filesystem::create_directories(folder);
        if (c.SeedStore) {
            // The seed has to be written and closed before the folder becomes read-only.
            auto seed = KeyValueStore::Open(file);
            seed->SetInt("Knife", 5);
            ASSERT_TRUE(seed->Save().Ok());
        }
        // When the "folder" is itself a file it cannot be listed, so the snapshot is taken one
        // level higher.
        const std::string before = testing::Snapshot(c.FileAsFolder ? root.Path() : folder);
        _log.Clear();
        {
            // The optional lets only some cases build the guard, in place since it cannot be
            // copied. It is declared before the store, so the store closes while the folder is
            // still read-only. The block then ends and restores the mode before the last snapshot.
            std::optional<testing::ReadOnlyFolder> readOnly;
            if (c.ReadOnly) readOnly.emplace(folder);
            if (readOnly && !readOnly->Effective()) GTEST_SKIP() << "cannot make a folder read-only here";

            auto store = KeyValueStore::Open(file);
            EXPECT_TRUE(store->InMemory());
            EXPECT_EQ(Warnings(), 1);
            // In the seeded case the file holds 5, yet the answer is the default 0: a store that
            // cannot be written is not read either.
            EXPECT_EQ(store->GetInt("Knife", 0), 0) << "the game runs on defaults";
            store->SetInt("Knife", 3);
            EXPECT_EQ(store->GetInt("Knife", 0), 3);
            const Result<void> saved = store->Save();
            ASSERT_FALSE(saved.Ok());
            // Unavailable means there is no file behind the store at all, unlike the Io error of a
            // save that may succeed later.
            EXPECT_EQ(saved.GetError().Code, ErrorCode::Unavailable);
            EXPECT_EQ(Warnings(), 1) << "the open already said it; saving says nothing more";
        }
        EXPECT_TRUE(testing::Snapshot(c.FileAsFolder ? root.Path() : folder) == before) << "nothing on disk is touched";
    }
}

// Holds the write lock of a store file from a second connection, as another process would.
class WriteLock {
public:
    explicit WriteLock(const std::filesystem::path& file) {
        sqlite3_open(file.c_str(), &_db);
        // BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the
        // first write. Other connections cannot write until the rollback, and since nothing is
        // changed in between, the file stays as it was.
        _held = sqlite3_exec(_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~WriteLock() {
        sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(_db);
    }
    // Tests assert this before relying on the lock, since without it the saves they expect to fail
    // would go through.
    bool Held() const { return _held; }

private:
    sqlite3* _db = nullptr;
    bool _held = false;
};

TEST_F(KeyValueStoreTest, FailingSaveKeepsValuesAndLogsOnce) {
    auto store = KeyValueStore::Open(_file);
    store->SetInt("Wheel", 1);
    ASSERT_TRUE(store->Save().Ok());
    {
        WriteLock lock(_file);
        ASSERT_TRUE(lock.Held());
        store->SetInt("Wheel", 2);
        const Result<void> first = store->Save();
        ASSERT_FALSE(first.Ok());
        EXPECT_EQ(first.GetError().Code, ErrorCode::Io);
        // A second key is changed between the two failing saves. The later save must bring both,
        // Wheel as 2 and Target as 6.
        store->SetInt("Target", 6);
        EXPECT_FALSE(store->Save().Ok());
        EXPECT_EQ(Warnings(), 1) << "a run of failing saves is logged once";
        EXPECT_EQ(store->GetInt("Wheel", 0), 2);
        EXPECT_TRUE(store->HasUnsavedChanges());
    }
    // The lock ended with the block above, so the same store can now write without having been
    // opened again.
    ASSERT_TRUE(store->Save().Ok()) << "the values kept in memory are saved once the file can take them";
    EXPECT_FALSE(store->HasUnsavedChanges());
    store.reset();
    auto reopened = KeyValueStore::Open(_file);
    EXPECT_EQ(reopened->GetInt("Wheel", 0), 2);
    EXPECT_EQ(reopened->GetInt("Target", 0), 6);
}

// Two copies of the game on one store: each caches what it read at open, so only a
// raise that re-reads under the write lock keeps the other's best.
TEST_F(KeyValueStoreTest, RaiseKeepsALargerValueSavedByAnotherConnection) {
    // Both stores open before anything is saved, so neither starts with a value for SCORE_cat.
    auto first = KeyValueStore::Open(_file);
    auto second = KeyValueStore::Open(_file);
    ASSERT_FALSE(first->InMemory());
    EXPECT_EQ(first->GetInt("SCORE_cat", 0), 0);

    // RaiseInt commits by itself: the fresh read through the other store sees 111 with no Save in
    // between.
    Result<int> high = second->RaiseInt("SCORE_cat", 111);
    ASSERT_TRUE(high.Ok());
    EXPECT_EQ(*high, 111);
    EXPECT_EQ(first->ReadInt("SCORE_cat", 0), 111) << "a fresh read sees the other copy's save";

    // 99 beats the 0 that this store got at open but not the 111 in the file, so the result is
    // 111. Comparing with the opening value alone would have lowered it.
    Result<int> low = first->RaiseInt("SCORE_cat", 99);
    ASSERT_TRUE(low.Ok());
    EXPECT_EQ(*low, 111) << "the larger stored value is kept and returned";
    EXPECT_EQ(first->GetInt("SCORE_cat", 0), 111);
    Result<int> higher = first->RaiseInt("SCORE_cat", 120);
    ASSERT_TRUE(higher.Ok());
    EXPECT_EQ(*higher, 120);

    // A plain save of another key by the stale copy leaves the raised key alone.
    second->SetInt("Knife", 2);
    // This store last knew 111 while the file now holds 120. Saving all its values instead of just
    // the changed one would bring 111 back.
    ASSERT_TRUE(second->Save().Ok());
    first.reset();
    second.reset();
    auto reopened = KeyValueStore::Open(_file);
    EXPECT_EQ(reopened->GetInt("SCORE_cat", 0), 120);
    EXPECT_EQ(reopened->GetInt("Knife", 0), 2);
    // An explicit overwrite still overwrites.
    reopened->SetInt("SCORE_cat", 3);
    ASSERT_TRUE(reopened->Save().Ok());
    EXPECT_EQ(KeyValueStore::Open(_file)->GetInt("SCORE_cat", 0), 3);
}

TEST_F(KeyValueStoreTest, FailedRaiseIsRetriedByTheNextSaveWithoutLowering) {
    auto store = KeyValueStore::Open(_file);
    auto other = KeyValueStore::Open(_file);
    {
        WriteLock lock(_file);
        ASSERT_TRUE(lock.Held());
        Result<int> raised = store->RaiseInt("SCORE_owl", 50);
        ASSERT_FALSE(raised.Ok());
        EXPECT_EQ(store->GetInt("SCORE_owl", 0), 50) << "kept in memory";
        EXPECT_EQ(store->ReadInt("SCORE_owl", 0), 50) << "the value waiting for a save is not forgotten";
        EXPECT_TRUE(store->HasUnsavedChanges());
    }
    // The file now gets 70 while the first store still has its raise to 50 waiting.
    ASSERT_TRUE(other->RaiseInt("SCORE_owl", 70).Ok());
    // The waiting change must be retried as a raise and not as a plain write: the larger of 50 and
    // 70 is kept, and the store's own value moves up to 70 as well.
    ASSERT_TRUE(store->Save().Ok());
    EXPECT_EQ(store->GetInt("SCORE_owl", 0), 70) << "the retried save kept the other copy's larger value";
    EXPECT_EQ(KeyValueStore::Open(_file)->GetInt("SCORE_owl", 0), 70);
}

// With no file to fail on, a raise succeeds and a fresh read answers from memory. Raising 5 to 2
// leaves 5.
TEST_F(KeyValueStoreTest, InMemoryRaiseKeepsTheLarger) {
    auto store = KeyValueStore::OpenInMemory();
    EXPECT_EQ(*store->RaiseInt("SCORE_x", 5), 5);
    EXPECT_EQ(*store->RaiseInt("SCORE_x", 2), 5);
    EXPECT_EQ(store->ReadInt("SCORE_x", 0), 5);
}

// Many processes racing to raise one best, each checking after every acknowledged raise
// that the stored value never falls below what it was told: the largest value wins.
TEST_F(KeyValueStoreTest, ConcurrentProcessesNeverLowerAnAcknowledgedBest) {
    // The store is opened and closed once before the forks, so the children find an existing file
    // and inherit no open connection.
    constexpr int Processes = 4, Raises = 60;
    { ASSERT_FALSE(KeyValueStore::Open(_file)->InMemory()); }
    std::vector<pid_t> children;
    for (int p = 0; p < Processes; ++p) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The seed depends only on the process number, which lets the parent replay the same
            // values below.
            std::mt19937 random(unsigned(p + 1));
            auto store = KeyValueStore::Open(_file);
            int acknowledged = 0;
            for (int i = 0; i < Raises; ++i) {
                const int value = int(random() % 1000);
                Result<int> raised = store->RaiseInt("SCORE_cat", value);
                if (!raised) continue; // busy: the next raise retries it
                // The answer may exceed this child's value when another process was higher, but it
                // may not be below that value or below an earlier answer.
                if (*raised < value || *raised < acknowledged) _exit(10);
                acknowledged = *raised;
                if (store->ReadInt("SCORE_cat", 0) < acknowledged) _exit(11);
            }
            // The last raise may have failed while the file was busy. This save delivers it;
            // otherwise the largest value could be missing at the end.
            if (!store->Save().Ok()) _exit(12);
            _exit(0);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    }
    // Replays the 4 x 60 draws of the children. The order in which they ran does not matter,
    // because raising keeps the maximum. Each loop step must draw exactly one number, as in the
    // child, or the two sequences drift apart.
    int expected = 0;
    for (int p = 0; p < Processes; ++p) {
        std::mt19937 random(unsigned(p + 1));
        for (int i = 0; i < Raises; ++i) expected = std::max(expected, int(random() % 1000));
    }
    EXPECT_EQ(KeyValueStore::Open(_file)->GetInt("SCORE_cat", 0), expected);
}

TEST_F(KeyValueStoreTest, FolderLockAdmitsOneHolderAtATime) {
    // Neither this folder nor "elsewhere" has been created beforehand, so Acquire must cope with a
    // missing folder.
    const std::filesystem::path folder = _folder / "data";
    auto held = FolderLock::Acquire(folder);
    ASSERT_TRUE(held.Ok()) << held.GetError().Message;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto second = FolderLock::Acquire(folder);
        // Exit code 0 stands for the expected refusal. The error is read only after the check that
        // there is one.
        _exit(!second && second.GetError().Code == ErrorCode::Unavailable ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a second process is refused";
    EXPECT_TRUE(FolderLock::Acquire(_folder / "elsewhere").Ok()) << "another folder is free";
    // Destroys the lock object while the Result around it lives on, so the next attempt succeeds
    // only if the destructor gives the lock up.
    held.Value().reset();
    EXPECT_TRUE(FolderLock::Acquire(folder).Ok()) << "released with its holder";
}

} // namespace
} // namespace bw
