// The autoplayer on the real game, headless: twenty runs from the splash
// screen, each scoring, with continues taken, through the same input path a
// player uses, and nothing logged as a fault.
#include <gtest/gtest.h>

#include <regex>

#include "app/Bot.h"
#include "support/GameFixture.h"

namespace bw::testing {
namespace {

class BotPlay : public GameFixture {};

TEST_F(BotPlay, PlaysTwentyRunsThatScoreAndContinue) {
    Game();
    E().LoadScene("splash", LoadMode::Single);
    app::Bot bot(app::BotDef{.Runs = 20, .Seed = 3});
    // About 1 s of game a knife; far more frames than twenty runs need.
    int frames = 0;
    while (!E().QuitRequested() && frames < 60 * 60 * 40) {
        bot.BeforeFrame(E());
        E().Frame();
        ++frames;
    }
    EXPECT_TRUE(bot.Finished()) << "played " << bot.RunsDone() << " runs in " << frames << " frames";
    EXPECT_EQ(bot.RunsDone(), 20);
    EXPECT_GE(bot.ContinuesUsed(), 1);

    const std::regex runLine(R"(bot: run (\d+) score (\d+) multiplier (\d+) knives (\d+))");
    int runs = 0;
    for (const Log::Line& line : Log::Captured()) {
        EXPECT_EQ(line.Text.rfind("Start init failed", 0), std::string::npos) << line.Text;
        std::smatch m;
        if (!std::regex_match(line.Text, m, runLine)) continue;
        ++runs;
        SCOPED_TRACE(line.Text);
        EXPECT_EQ(std::stoi(m[1]), runs);
        EXPECT_GT(std::stoi(m[2]), 0);
        EXPECT_GE(std::stoi(m[3]), 1);
        EXPECT_GT(std::stoi(m[4]), 0);
    }
    EXPECT_EQ(runs, 20);
    EXPECT_EQ(Problems(), 0);
}

} // namespace
} // namespace bw::testing
