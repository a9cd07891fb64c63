// Long play in one process: the bot plays a thousand runs on one engine. Memory
// stays flat, nothing piles up (objects, scheduled tasks, tweens) and the store
// is sound with every value in range afterwards.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <map>

#include "GameSoak.h"
#include "StoreTesting.h"
#include "support/GameFixture.h"

namespace bw::testing {
namespace {

namespace fs = std::filesystem;

std::map<std::string, int64_t> StoredValues(const fs::path& file) {
    std::map<std::string, int64_t> values;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, value FROM kv", -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW)
                values[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] = sqlite3_column_int64(st, 1);
            sqlite3_finalize(st);
        }
    }
    sqlite3_close(db);
    return values;
}

int64_t CatalogueSize(const std::string& folder) {
    auto it = fs::directory_iterator(BuildAssets() / "resources" / folder);
    return std::count_if(fs::begin(it), fs::end(it), [](const auto& e) { return e.path().extension() == ".json"; });
}

// Built with AddressSanitizer, the heap keeps freed blocks in quarantine and every
// allocation has shadow memory, so resident memory says nothing about leaks (LSan
// checks those) and play is ten times slower: that build plays a tenth of the runs
// and checks everything but memory.
#if defined(__SANITIZE_ADDRESS__)
constexpr int RunsDivisor = 10;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int RunsDivisor = 10;
#else
constexpr int RunsDivisor = 1;
#endif
#else
constexpr int RunsDivisor = 1;
#endif

struct SoakCase {
    const char* Name;
    int Runs;
    int EarlyRun; // resident memory at the end of Runs must be within 5 % of this run's
};

// Test names and failure messages show the case by name.
void PrintTo(const SoakCase& c, std::ostream* os) { *os << c.Name; }

class SoakTest : public GameFixture, public ::testing::WithParamInterface<SoakCase> {};

TEST_P(SoakTest, MemoryAndObjectsStayFlatAndTheStoreStaysSound) {
    const SoakCase c{GetParam().Name, GetParam().Runs / RunsDivisor, std::max(3, GetParam().EarlyRun / RunsDivisor)};
    std::vector<RunSample> samples;
    const int played = PlayRuns(
        Game(), c.Runs, 77, [&](const RunSample& s) { samples.push_back(s); }, long(c.Runs) * 20000);
    ASSERT_EQ(played, c.Runs) << "the bot stopped early";
    ASSERT_EQ(samples.size(), size_t(c.Runs));

    // Counts after each run (the menu is back) stay within the range the early runs showed.
    const size_t window = size_t(std::max(10, c.EarlyRun));
    RunSample early{};
    for (size_t i = 0; i < window; ++i) {
        early.LiveObjects = std::max(early.LiveObjects, samples[i].LiveObjects);
        early.PendingTasks = std::max(early.PendingTasks, samples[i].PendingTasks);
        early.PlayingTweens = std::max(early.PlayingTweens, samples[i].PlayingTweens);
    }
    for (size_t i = window; i < samples.size(); ++i) {
        SCOPED_TRACE("after run " + std::to_string(samples[i].Run));
        ASSERT_LE(samples[i].LiveObjects, early.LiveObjects);
        ASSERT_LE(samples[i].PendingTasks, early.PendingTasks);
        ASSERT_LE(samples[i].PlayingTweens, early.PlayingTweens);
    }

    const double before = double(samples[size_t(c.EarlyRun - 1)].ResidentBytes);
    const double after = double(samples.back().ResidentBytes);
    RecordProperty("resident_mib_early", int(before / (1 << 20)));
    RecordProperty("resident_mib_end", int(after / (1 << 20)));
    if (RunsDivisor == 1) {
        EXPECT_LE(after, before * 1.05) << "resident memory grew from " << before / (1 << 20) << " MiB after run "
                                        << c.EarlyRun << " to " << after / (1 << 20) << " MiB after run " << c.Runs;
    }

    ResetEngine();
    const fs::path file = _data.Path() / "store.db";
    ASSERT_EQ(IntegrityCheck(file), "ok");
    const auto values = StoredValues(file);
    ASSERT_FALSE(values.empty());
    const std::map<std::string, int64_t> limits = {{"Knife", CatalogueSize("Knives")},
                                                   {"Target", CatalogueSize("Targets")},
                                                   {"Wheel", CatalogueSize("WheelMaterials")}};
    for (const auto& [key, value] : values) {
        SCOPED_TRACE(key);
        if (key == "FirstRun" || key == "SoundOn" || key == "MusicOn") {
            EXPECT_TRUE(value == 0 || value == 1) << value;
        }
        if (auto l = limits.find(key); l != limits.end()) {
            EXPECT_GE(value, 0);
            EXPECT_LT(value, l->second);
        }
        if (key.rfind("SCORE_", 0) == 0) {
            EXPECT_GE(value, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Soak, SoakTest,
                         ::testing::Values(SoakCase{"ThousandRuns", 1000, 100}, SoakCase{"ThreeHundredRuns", 300, 30}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace bw::testing
