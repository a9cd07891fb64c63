// Determinism of the whole game: the bot plays from the splash screen through
// the real input path, and the game's state is fingerprinted after every frame
// (every object's placement, the score, the meter, the wheel, the clock). The
// same seeds must give the same fingerprint at every frame: twice in one
// process, in another process, and in every build (the sanitizer build runs
// this same test against the same recorded value).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "app/Bot.h"
#include "app/StateHash.h"
#include "gameplay/StartGame.h"
#include "gameplay/WheelHandler.h"
#include "platform/ui/Slider.h"
#include "support/GameFixture.h"

namespace bw::testing {
namespace {

// The fingerprint of the fixed twenty-run bot game below (engine seed 1, bot
// seed 3). It changes whenever the simulation does. When a change to the game
// is meant to change it, run this test, copy the value it prints here, and
// say in the commit message why the game plays differently now.
constexpr const char* RecordedBotGame = "111d25e30b6f29b8";

struct BotGame {
    std::vector<uint64_t> Frames; // the state's fingerprint after each frame
    uint64_t Run = 0;             // the frames' fingerprints folded in order
    int Runs = 0;
    int Continues = 0;
    int Problems = 0; // warnings and errors logged during the game
};

// Both games fingerprinted alike at every frame; names the first frame that differs.
void ExpectSameFrames(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b) {
    ASSERT_FALSE(a.empty());
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        ASSERT_EQ(app::FormatHash(a[i]), app::FormatHash(b[i])) << "the games part at frame " << i;
    EXPECT_EQ(a.size(), b.size()) << "the games end at different frames";
}

class Determinism : public GameFixture {
protected:
    // Plays runs bot runs on a fresh engine, store and process-wide game state.
    BotGame PlayBotGame(int runs, uint64_t seed, uint64_t botSeed) {
        Restart();
        _seed = seed;
        _install = TestInstallDef(_data.Path(), "Bot");
        int problemsBefore = Log::CapturedProblems();
        BotGame game;
        Engine& engine = Game();
        if (!InstallOk()) return game;
        engine.LoadScene("splash", LoadMode::Single);
        app::Bot bot(app::BotDef{.Runs = runs, .Seed = botSeed});
        app::RunHash run;
        // Far more frames than the runs need (about a second of game a knife).
        const int limit = 60 * 60 * 2 * std::max(runs, 1);
        while (!engine.QuitRequested() && int(game.Frames.size()) < limit) {
            bot.BeforeFrame(engine);
            engine.Frame();
            uint64_t h = app::GameStateHash(engine);
            game.Frames.push_back(h);
            run.Add(h);
        }
        game.Run = run.Value();
        game.Runs = bot.RunsDone();
        game.Continues = bot.ContinuesUsed();
        ResetEngine();
        game.Problems = Log::CapturedProblems() - problemsBefore;
        return game;
    }
};

// The fingerprint sees each part of the state it promises to cover, to the last bit.
TEST_F(Determinism, TheFingerprintChangesWithEachPartOfTheState) {
    Game();
    E().LoadScene("main", LoadMode::Single);
    ASSERT_TRUE(StepUntil([&] { return E().IsSceneLoaded("menu") && bladewheel::StartGame::BonusSlider(); }, 20));
    Step(2);
    bladewheel::StartGame::StartGaming();
    ASSERT_TRUE(StepUntil([] { return bladewheel::StartGame::Mode == bladewheel::GameModeEnum::Play; }, 120));
    auto* wheel = E().Find("Wheel")->GetComponent<bladewheel::WheelHandler>();
    GameObject* launcher = E().Find("Launcher");
    GameObject* pooled = E().FindAllWithTag("Knife").front();
    auto nudge = [](float v) { return std::nextafter(v, 1e9f); };
    struct Case {
        const char* Name;
        std::function<void()> Change, Undo;
    };
    Vec3 at = launcher->GetTransform().LocalPosition();
    Vec3 scale = pooled->GetTransform().LocalScale();
    Quat rot = E().Find("Wheel")->GetTransform().LocalRotation();
    float speed = wheel->WheelSpeed, meter = bladewheel::StartGame::BonusSlider()->Value();
    const Case cases[] = {
        {"score", [] { bladewheel::StartGame::Score += 1; }, [] { bladewheel::StartGame::Score -= 1; }},
        {"meter", [&] { bladewheel::StartGame::BonusSlider()->SetValue(nudge(meter) + 0.01f); },
         [&] { bladewheel::StartGame::BonusSlider()->SetValue(meter); }},
        {"wheel speed", [&] { wheel->WheelSpeed = nudge(speed); }, [&] { wheel->WheelSpeed = speed; }},
        {"an object's position",
         [&] {
             launcher->GetTransform().SetLocalPosition({nudge(at.x), at.y, at.z});
         },
         [&] { launcher->GetTransform().SetLocalPosition(at); }},
        {"an object's rotation",
         [&] {
             E().Find("Wheel")->GetTransform().SetLocalEulerAngles({0, 0, 1});
         },
         [&] { E().Find("Wheel")->GetTransform().SetLocalRotation(rot); }},
        {"a hidden object's scale",
         [&] {
             pooled->GetTransform().SetLocalScale({scale.x, nudge(scale.y), scale.z});
         },
         [&] { pooled->GetTransform().SetLocalScale(scale); }},
        {"an object's active flag", [&] { launcher->SetActive(false); }, [&] { launcher->SetActive(true); }},
        {"the mode", [] { bladewheel::StartGame::Mode = bladewheel::GameModeEnum::Paused; },
         [] { bladewheel::StartGame::Mode = bladewheel::GameModeEnum::Play; }},
    };
    // Each undo once first: a rotation written back is normalised, which may move its last bit.
    for (const Case& c : cases) c.Undo();
    const uint64_t base = app::GameStateHash(E());
    EXPECT_EQ(app::GameStateHash(E()), base) << "reading the state does not change it";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Change();
        EXPECT_NE(app::GameStateHash(E()), base);
        c.Undo();
        EXPECT_EQ(app::GameStateHash(E()), base);
    }
    EXPECT_EQ(app::FormatHash(0xabcULL), "0000000000000abc");
}

TEST_F(Determinism, TwoGamesInOneProcessMatchFrameByFrame) {
    BotGame first = PlayBotGame(3, 7, 11);
    BotGame second = PlayBotGame(3, 7, 11);
    ASSERT_EQ(first.Runs, 3);
    ExpectSameFrames(first.Frames, second.Frames);
    EXPECT_EQ(first.Run, second.Run);
}

// The game a child process plays for the test below, written to BW_DETERMINISM_OUT.
TEST_F(Determinism, DISABLED_ChildPlaysAndWritesItsFrames) {
    const char* out = std::getenv("BW_DETERMINISM_OUT");
    ASSERT_NE(out, nullptr);
    BotGame game = PlayBotGame(3, 7, 11);
    std::ofstream f(out, std::ios::binary);
    f.write(reinterpret_cast<const char*>(game.Frames.data()), std::streamsize(game.Frames.size() * sizeof(uint64_t)));
    ASSERT_TRUE(f.good());
}

TEST_F(Determinism, AGameInAnotherProcessMatchesFrameByFrame) {
    TempDir scratch;
    std::filesystem::path out = scratch.Path() / "frames.bin";
    std::string command = "BW_DETERMINISM_OUT='" + out.string() + "' /proc/self/exe" +
                          " --gtest_also_run_disabled_tests" +
                          " --gtest_filter=Determinism.DISABLED_ChildPlaysAndWritesItsFrames > /dev/null";
    // /proc/self/exe of the shell is the shell: resolve this test program first.
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    command.replace(command.find("/proc/self/exe"), std::string("/proc/self/exe").size(), "'" + self + "'");
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    std::ifstream f(out, std::ios::binary);
    std::vector<uint64_t> child;
    for (uint64_t h = 0; f.read(reinterpret_cast<char*>(&h), sizeof h);) child.push_back(h);
    BotGame here = PlayBotGame(3, 7, 11);
    ExpectSameFrames(here.Frames, child);
}

TEST_F(Determinism, TheTwentyRunBotGameMatchesItsRecordedFingerprint) {
    BotGame game = PlayBotGame(20, 1, 3);
    EXPECT_EQ(game.Runs, 20);
    EXPECT_GE(game.Continues, 1);
    EXPECT_EQ(game.Problems, 0);
    EXPECT_EQ(app::FormatHash(game.Run), RecordedBotGame)
        << "the simulation changed (" << game.Frames.size() << " frames). If that is meant, record the new "
        << "value in RecordedBotGame and say why in the commit message.";
}

} // namespace
} // namespace bw::testing
