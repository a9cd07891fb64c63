// A game leaves process-wide state behind its engine; every game a test makes
// must start as in a fresh process, whatever the game before it left.
#include "support/TestGame.h"

#include <gtest/gtest.h>

#include <functional>

#include "content/AssetManager.h"
#include "gameplay/StartGame.h"
#include "platform/core/Translation.h"
#include "services/GoogleLeaderBoardService.h"
#include "support/EngineFixture.h"

namespace bw::testing {
namespace {

using bladewheel::StartGame;

struct Leftover {
    const char* Name;
    std::function<void()> Leave; // what a finished game left
    std::function<bool()> Fresh; // as a fresh process has it
};

const Leftover Leftovers[] = {
    {"mode", [] { StartGame::Mode = bladewheel::GameModeEnum::Play; },
     [] { return StartGame::Mode == bladewheel::GameModeEnum::Menu; }},
    {"score", [] { StartGame::Score = 7; }, [] { return StartGame::Score == 0; }},
    {"continue used", [] { StartGame::Retryed = true; }, [] { return !StartGame::Retryed; }},
    {"best", [] { StartGame::Best = 40; }, [] { return StartGame::Best == 0; }},
    {"new best", [] { StartGame::NewBest = true; }, [] { return !StartGame::NewBest; }},
    {"knives", [] { bladewheel::AssetManager::Knives.emplace(); },
     [] { return !bladewheel::AssetManager::Knives.has_value(); }},
    {"signed in", [] { bladewheel::GoogleLeaderBoardService::Activated = true; },
     [] { return !bladewheel::GoogleLeaderBoardService::Activated; }},
    {"language", [] { Translation::UseCatalog("de", {}); }, [] { return Translation::Language() == "en"; }},
    {"content shelf", [] { AssetShelf::SetEnabled(true); }, [] { return !AssetShelf::Enabled(); }},
};

TEST(TestGame, EachGameStartsOnWhatAFreshProcessHasAndLeavesThatBehind) {
    LogCapture quiet;
    TempDir data;
    for (const Leftover& l : Leftovers) {
        SCOPED_TRACE(l.Name);
        l.Leave();
        {
            TestGame game(TestGameDef{.AssetsRoot = BuildAssets(), .DataDir = data.Path()});
            EXPECT_TRUE(l.Fresh()) << "the new game starts on it";
            l.Leave();
        }
        EXPECT_TRUE(l.Fresh()) << "the game left it behind";
    }
}

} // namespace
} // namespace bw::testing
