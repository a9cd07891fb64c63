// What the stores cost the game thread: a durable save of one setting (the game saves
// after every write), a read, opening a store at launch, and the local games service's
// score report and leaderboard read.
#include "platform/core/Log.h"
#include "platform/services/GamesService.h"
#include "platform/store/KeyValueStore.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// A scratch folder for one benchmark, removed afterwards.
struct Scratch {
    std::filesystem::path Path;
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bw-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        Path = pattern;
        bw::Log::SetEcho(false);
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
    }
};

void BM_SaveOneSetting(benchmark::State& state) {
    Scratch scratch;
    auto store = bw::KeyValueStore::Open(scratch.Path / "store.db");
    int value = 0;
    for (auto _ : state) {
        store->SetInt("Knife", ++value);
        if (!store->Save().Ok()) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveOneSetting)->Unit(benchmark::kMillisecond);

void BM_GetInt(benchmark::State& state) {
    auto store = bw::KeyValueStore::OpenInMemory();
    for (int i = 0; i < 100; ++i) store->SetInt("SCORE_board" + std::to_string(i), i);
    for (auto _ : state) benchmark::DoNotOptimize(store->GetInt("SCORE_board42", 0));
}
BENCHMARK(BM_GetInt);

void BM_OpenStoreOf100Keys(benchmark::State& state) {
    Scratch scratch;
    const auto file = scratch.Path / "store.db";
    {
        auto store = bw::KeyValueStore::Open(file);
        for (int i = 0; i < 100; ++i) store->SetInt("SCORE_board" + std::to_string(i), i);
        (void)store->Save();
    }
    for (auto _ : state) benchmark::DoNotOptimize(bw::KeyValueStore::Open(file));
}
BENCHMARK(BM_OpenStoreOf100Keys)->Unit(benchmark::kMillisecond);

void BM_ReportScoreAndReadBoards(benchmark::State& state) {
    Scratch scratch;
    bw::GamesService service(scratch.Path);
    service.SetAutoName("Bench");
    service.Authenticate(false, nullptr);
    service.Pump();
    int64_t score = 0;
    for (auto _ : state) {
        ++score;
        service.ReportScore(score, "board" + std::to_string(score % 8), nullptr);
        service.Pump();
        benchmark::DoNotOptimize(service.Leaderboards());
    }
}
BENCHMARK(BM_ReportScoreAndReadBoards)->Unit(benchmark::kMillisecond);

} // namespace
