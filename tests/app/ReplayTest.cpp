// Replays of the real game: the bot plays runs headless while every run is recorded;
// each replay, written to bytes and read back, plays on a fresh engine to the same
// score and the same state hash as the run had when it ended. A replay made on other
// content is refused. The program plays a recorded file and refuses a damaged one. The
// server's way of playing them (content kept from one replay to the next, no sound) ends
// each in the same state.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <sys/wait.h>

#include "app/Bot.h"
#include "app/ReplayPlayer.h"
#include "app/StateHash.h"
#include "frontend/ComfortSettings.h"
#include "gameplay/StartGame.h"
#include "platform/replay/ContentVersion.h"
#include "platform/replay/ReplayRecorder.h"
#include "platform/services/GamesService.h"
#include "platform/store/KeyValueStore.h"
#include "support/GameFixture.h"

namespace bw::app {
namespace {

// Score and hash come from the live game and not from the recording, so a playback is held against
// what happened, not against what the recorder wrote down.
struct RecordedRun {
    Replay Recording;
    int32_t Score = 0;
    // Zero from the moment the run ends until RecordBotRuns fills it in, after that same frame has
    // finished.
    uint64_t Hash = 0;
};

std::filesystem::path Assets() { return testing::BuildAssets(); }
// Worked out on the first call and kept for the whole process. Recorder and player are given the
// same string, so a replay made here matches its content.
const std::string& Version() {
    static const std::string version = ContentVersion(Assets()).Value();
    return version;
}

// The run, written to bytes and read back, plays on a fresh engine to its own score and
// state hash; what it played, for a test to look at further.
std::optional<ReplayOutcome> ExpectPlaysBackTheSame(const RecordedRun& run) {
    auto decoded = DecodeReplay(EncodeReplay(run.Recording));
    EXPECT_TRUE(decoded.Ok()) << decoded.GetError().Message;
    if (!decoded) return std::nullopt;
    auto played = PlayReplay(decoded.Value(), {.Assets = Assets(), .ContentVersion = Version()});
    EXPECT_TRUE(played.Ok()) << played.GetError().Message;
    if (!played) return std::nullopt;
    EXPECT_EQ(played->Score, run.Score);
    EXPECT_EQ(played->StateHash, run.Hash);
    return *played;
}

class Replays : public testing::GameFixture {
protected:
    // The bot plays from the splash screen until `count` runs ended, each recorded;
    // prepare runs on the installed game before the splash loads.
    std::vector<RecordedRun> RecordBotRuns(size_t count, uint64_t seed,
                                           const std::function<void(Engine&)>& prepare = {}) {
        std::vector<RecordedRun> runs;
        _seed = seed;
        _install = GameInstallDef{.DataDir = _data.Path(), .AutoPlayerName = "Bot"}; // no analytics
        Engine& engine = Game();
        if (prepare) prepare(engine);
        bool ended = false;
        engine.AddSystem(std::make_unique<ReplayRecorder>(ReplayRecorderDef{
            .ContentVersion = Version(),
            .StoreValues =
                [&engine] {
                    const auto& v = engine.Find<KeyValueStore>()->Values();
                    return std::map<std::string, int>(v.begin(), v.end());
                },
            .PlayerName = [&engine] { return engine.Find<GamesService>()->PlayerName().value_or(""); },
            .OnRunEnd =
                [&](const Replay& r) {
                    runs.push_back({r, bladewheel::StartGame::Score, 0});
                    ended = true;
                }}));
        engine.LoadScene("splash", LoadMode::Single);
        Bot bot(BotDef{.Seed = seed * 7 + 1});
        for (int frame = 0; runs.size() < count && frame < 600 * 60 * int(count) && !engine.QuitRequested(); ++frame) {
            bot.BeforeFrame(engine);
            engine.Frame();
            if (ended) runs.back().Hash = GameStateHash(engine); // the state once the frame is over
            ended = false;
        }
        ResetEngine(); // one engine at a time: each replay plays on one of its own
        return runs;
    }
};

#if defined(__SANITIZE_ADDRESS__)
constexpr size_t RunsToCompare = 20; // ten times slower there; the full count runs in the normal build
#else
constexpr size_t RunsToCompare = 200;
#endif

TEST_F(Replays, EveryRecordedRunPlaysBackToTheSameScoreAndStateHash) {
    std::vector<RecordedRun> runs = RecordBotRuns(RunsToCompare, 21);
    ASSERT_EQ(runs.size(), RunsToCompare);
    size_t continued = 0;
    std::set<uint64_t> hashes;
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE("run end " + std::to_string(i));
        const RecordedRun& run = runs[i];
        auto decoded = DecodeReplay(EncodeReplay(run.Recording));
        ASSERT_TRUE(decoded.Ok()) << decoded.GetError().Message;
        EXPECT_EQ(decoded->Score, run.Score);
        auto played = PlayReplay(decoded.Value(), {.Assets = Assets(), .ContentVersion = Version()});
        ASSERT_TRUE(played.Ok()) << played.GetError().Message;
        EXPECT_EQ(played->Score, run.Score);
        EXPECT_EQ(played->StateHash, run.Hash);
        EXPECT_TRUE(played->EndsWithRunEnd);
        EXPECT_EQ(played->Frames, run.Recording.Frames.size());
        EXPECT_FALSE(played->Quit);
        if (played->RunEnds.size() > 1) ++continued;
        hashes.insert(run.Hash);
    }
    EXPECT_GT(continued, 0u) << "some runs went on after a continue, in the same replay";
    EXPECT_GT(hashes.size(), runs.size() * 9 / 10) << "runs differ from each other";

    // As the server's verification worker plays them, one after another in one process: the
    // content decoded for the first replay kept for the others, and no sound mixed.
    AssetShelf::SetEnabled(true);
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE("run end " + std::to_string(i) + ", content kept, no sound");
        auto played =
            PlayReplay(runs[i].Recording, {.Assets = Assets(), .ContentVersion = Version(), .MixSound = false});
        ASSERT_TRUE(played.Ok()) << played.GetError().Message;
        EXPECT_EQ(played->Score, runs[i].Score);
        EXPECT_EQ(played->StateHash, runs[i].Hash);
        EXPECT_EQ(played->Frames, runs[i].Recording.Frames.size());
    }
    AssetShelf::SetEnabled(false);
}

// Reduced motion holds the punches still and cuts the camera's glides: the score stays, but
// the state hash sees the poses. A replay plays with the motion it was recorded with, from
// the desktop's preference or the player's stored choice, wherever it plays.
TEST_F(Replays, PlayWithTheMotionTheyWereRecordedWith) {
    struct Case {
        const char* Name;
        bool Desktop;              // the desktop asks for less motion
        std::optional<int> Stored; // the player's own choice in the store
        bool Reduced;              // what the game then does
    };
    const Case cases[] = {
        {"the desktop asks for less motion", true, std::nullopt, true},
        {"the player chose reduced motion", false, 1, true},
        {"the player chose full motion on a desktop that asks for less", true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        _desktopReducedMotion = c.Desktop;
        std::vector<RecordedRun> runs = RecordBotRuns(2, 9, [&c](Engine& engine) {
            if (c.Stored) {
                engine.Find<KeyValueStore>()->SetInt("ReducedMotion", *c.Stored);
                bladewheel::ApplyComfortSettings(engine);
            }
            EXPECT_EQ(engine.GetAccessibility().ReducedMotion, c.Reduced);
        });
        ASSERT_EQ(runs.size(), 2u);
        for (const RecordedRun& run : runs) ExpectPlaysBackTheSame(run);
        Restart(); // the next case starts on an empty store
    }

    // The same inputs with the desktop's preference the other way round: the same score, another state.
    _desktopReducedMotion = true;
    std::vector<RecordedRun> runs = RecordBotRuns(1, 9);
    ASSERT_EQ(runs.size(), 1u);
    Replay flipped = runs[0].Recording;
    flipped.PrefersReducedMotion = false;
    auto played = PlayReplay(flipped, {.Assets = Assets(), .ContentVersion = Version()});
    ASSERT_TRUE(played.Ok()) << played.GetError().Message;
    EXPECT_EQ(played->Score, runs[0].Score);
    EXPECT_NE(played->StateHash, runs[0].Hash) << "reduced motion changes what the state hash sees";
}

// A slow disk holds each load back a few frames; the replay keeps the frames they completed
// in, so it plays the same headless, where loads are ready at once.
TEST_F(Replays, PlayTheSameHoweverLongTheirLoadsTook) {
    _slowLoadFrames = 7;
    std::vector<RecordedRun> runs = RecordBotRuns(3, 13);
    ASSERT_EQ(runs.size(), 3u);
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE("run end " + std::to_string(i));
        const RecordedRun& run = runs[i];
        ASSERT_TRUE(run.Recording.SceneOpFrames.has_value());
        EXPECT_FALSE(run.Recording.SceneOpFrames->empty()) << "scenes load during the replay";
        std::optional<ReplayOutcome> played = ExpectPlaysBackTheSame(run);
        ASSERT_TRUE(played);
        EXPECT_TRUE(played->EndsWithRunEnd);
    }
}

TEST_F(Replays, AChangedTapOrOtherContentDoesNotPlayTheSame) {
    std::vector<RecordedRun> runs = RecordBotRuns(1, 5);
    ASSERT_EQ(runs.size(), 1u);
    Replay tampered = runs[0].Recording;
    // Move a touch in the middle of the run a few frames later: a knife leaves at another moment.
    const size_t middle = tampered.Frames.size() / 2;
    for (size_t i = middle; i + 3 < tampered.Frames.size(); ++i)
        if (!tampered.Frames[i].Events.empty()) {
            std::swap(tampered.Frames[i].Events, tampered.Frames[i + 3].Events);
            break;
        }
    auto played = PlayReplay(tampered, {.Assets = Assets()});
    ASSERT_TRUE(played.Ok()) << played.GetError().Message;
    EXPECT_NE(played->StateHash, runs[0].Hash);

    Replay foreign = runs[0].Recording;
    foreign.ContentVersion = "c1-00000000000000ff";
    auto refused = PlayReplay(foreign, {.Assets = Assets()});
    ASSERT_FALSE(refused.Ok());
    EXPECT_EQ(refused.GetError().Code, ErrorCode::Unsupported);
}

// Gives the exit code with stdout and stderr merged, or -1 when the program could not be started
// or did not exit by itself. The arguments pass through the shell, so paths in them must not
// contain spaces.
std::pair<int, std::string> RunProgram(const std::string& args) {
    std::string out;
    FILE* pipe = popen((std::string(BW_PROGRAM) + " " + args + " 2>&1").c_str(), "r");
    if (!pipe) return {-1, out};
    char buf[4096];
    // Reads to the end of the output before closing, since a program still writing to a closed
    // pipe would be killed.
    for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(ReplayProgram, RecordsASessionAndPlaysItsFilesBack) {
    testing::TempDir dir;
    const std::string data = (dir.Path() / "data").string(), rec = (dir.Path() / "replays").string();
    auto [status, out] = RunProgram("--headless --bot --runs 2 --seed 9 --data-dir " + data + " --record " + rec);
    ASSERT_EQ(status, 0) << out;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(rec)) files.push_back(e.path());
    ASSERT_EQ(files.size(), 2u) << out;
    for (const auto& f : files) {
        SCOPED_TRACE(f.string());
        auto replay = LoadReplay(f);
        ASSERT_TRUE(replay.Ok()) << replay.GetError().Message;
        // Played twice on the same data folder: the outputs must match to the byte, so nothing the
        // first playback leaves there may alter the second.
        auto [s1, o1] = RunProgram("--headless --data-dir " + data + " --replay " + f.string());
        auto [s2, o2] = RunProgram("--headless --data-dir " + data + " --replay " + f.string());
        EXPECT_EQ(s1, 0) << o1;
        // The newline ends the number, so a score of 12 is not found in "score 123".
        EXPECT_NE(o1.find("score " + std::to_string(replay->Score) + "\n"), std::string::npos) << o1;
        EXPECT_NE(o1.find("state hash "), std::string::npos) << o1;
        EXPECT_EQ(o1, o2);
    }

    std::vector<uint8_t> bytes = EncodeReplay(LoadReplay(files[0]).Value());
    // Flips a single bit in the middle and keeps the length, so the damage cannot be noticed by
    // size.
    bytes[bytes.size() / 2] ^= 0x40;
    const auto damaged = dir.Path() / "damaged.bwr";
    FILE* f = std::fopen(damaged.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    auto [bad, badOut] = RunProgram("--headless --data-dir " + data + " --replay " + damaged.string());
    // Exactly 1, because a crash by a signal would come back as -1.
    EXPECT_EQ(bad, 1);
    EXPECT_NE(badOut.find("damaged replay"), std::string::npos) << badOut;
}

} // namespace
} // namespace bw::app
