// The music filter: each glide of "LPFilter" reads the mixer back, moves in
// equal 32-bit float steps, one per frame (the first inside the call, whatever
// the time scale), and writes the exact target one frame after its last step.
// Overlapping glides both write, each from its own running value.
#include <gtest/gtest.h>

#include <cmath>

#include "frontend/FrontendFixture.h"
#include "frontend/MusicManager.h"
#include "platform/audio/AudioMixer.h"
#include "platform/core/Engine.h"
#include "platform/schedule/Scheduler.h"

namespace bladewheel::testing {
namespace {

class MusicManagerTest : public FrontendFixture {
protected:
    // "MusicMan" with the music's source and a MusicManager, as in "main".
    MusicManager& Music(const std::string& fields = "") {
        WriteAsset("scenes/music.json", R"({ "objects": [ { "name": "MusicMan", "components": [
            { "type": "AudioSource", "Output": "Music", "PlayOnCreate": false },
            { "type": "MusicManager")" + fields +
                                            R"( } ] } ] })");
        LoadScene("music");
        bw::GameObject* obj = Game().Find("MusicMan");
        return *obj->GetComponent<MusicManager>();
    }
    void SetCutoff(float hz) { ASSERT_TRUE(Mixer().SetFloat("LPFilter", hz)); }
    float Cutoff() { return Param("LPFilter"); }
    size_t Pending() { return bw::Scheduler::Of(Game()).PendingCount(); }
};

TEST_F(MusicManagerTest, RunGlideFrom1000MovesBy475PerFrameAndWritesTheTargetOnceMore) {
    MusicManager& music = Music();
    Step(2); // past the glide's 0.01 s resume time on the game clock
    SetCutoff(1000.0f);
    music.SetToGame();
    EXPECT_EQ(Cutoff(), 1475.0f) << "the first step runs inside the call";
    EXPECT_EQ(Pending(), 1u);
    std::vector<float> seen{Cutoff()};
    for (int frame = 1; frame <= 39; ++frame) {
        Step();
        seen.push_back(Cutoff());
    }
    EXPECT_EQ(seen[1], 1950.0f);
    for (size_t k = 0; k < seen.size(); ++k) {
        SCOPED_TRACE("step " + std::to_string(k + 1));
        EXPECT_EQ(seen[k], 1000.0f + 475.0f * float(k + 1));
    }
    EXPECT_EQ(seen.back(), 20000.0f) << "40 steps reach the target";
    EXPECT_EQ(Pending(), 1u) << "the target is written once more, a frame later";
    Step();
    EXPECT_EQ(Cutoff(), 20000.0f);
    EXPECT_EQ(Pending(), 0u);
}

TEST_F(MusicManagerTest, RoundingShortOfTheTargetTakesOneStepPastIt) {
    MusicManager& music = Music();
    Step(2);
    SetCutoff(1234.5f);
    music.SetToGame();
    Step(39);
    float fortieth = Cutoff();
    EXPECT_LT(fortieth, 20000.0f) << "32-bit rounding leaves the 40th step just short";
    Step();
    EXPECT_NEAR(Cutoff(), 20469.13f, 0.01f) << "the 41st step goes past the target for one frame";
    Step();
    EXPECT_EQ(Cutoff(), 20000.0f);
    EXPECT_EQ(Pending(), 0u);
}

TEST_F(MusicManagerTest, GameOverGlideFallsBy495PerFrameEvenInSlowMotion) {
    MusicManager& music = Music();
    Step(2);
    SetCutoff(20000.0f);
    Game().GetTime().TimeScale = 0.05f; // the failure's slow motion
    music.SetToGameOver();
    EXPECT_EQ(Cutoff(), 19505.0f);
    Step();
    EXPECT_EQ(Cutoff(), 19010.0f) << "one step per frame although the game clock barely moves";
    Step(38);
    EXPECT_EQ(Cutoff(), 200.0f);
    Step();
    EXPECT_EQ(Cutoff(), 200.0f);
    EXPECT_EQ(Pending(), 0u);
}

TEST_F(MusicManagerTest, MenuGlideUsesTheSceneValueIn20Steps) {
    MusicManager& music = Music(R"(, "MenuCutOff": 600)");
    EXPECT_EQ(float(music.MenuCutOff), 600.0f);
    Step(2);
    music.SetToMenu(); // from the mixer's initial 20000 Hz
    EXPECT_EQ(Cutoff(), 20000.0f - 19400.0f / 20.0f);
    int frames = 0;
    while (Pending() > 0 && frames < 100) {
        Step();
        ++frames;
    }
    EXPECT_EQ(frames, 20) << "19 more steps, then the target a frame later";
    EXPECT_EQ(Cutoff(), 600.0f);
}

TEST_F(MusicManagerTest, AGlideToTheCurrentValueWritesItAndEndsAtOnce) {
    MusicManager& music = Music();
    Step(2);
    music.SetToGame(); // the mixer starts at 20000 Hz
    EXPECT_EQ(Cutoff(), 20000.0f);
    EXPECT_EQ(Pending(), 0u) << "ended inside the calling frame";
}

TEST_F(MusicManagerTest, OverlappingGlidesBothWriteFromTheirOwnRunningValues) {
    MusicManager& music = Music();
    Step(2);
    SetCutoff(1000.0f);
    music.SetToGame(); // up 475 per frame for 40 frames
    Step();
    EXPECT_EQ(Cutoff(), 1950.0f);
    music.SetToMenu(); // reads 1950 back: down to 1000 in 20 steps of 47.5
    EXPECT_EQ(Cutoff(), 1902.5f);
    // Each frame the run glide writes first and the menu glide after it, so the
    // menu's value shows until it has written its target.
    Step(19);
    EXPECT_EQ(Cutoff(), 1000.0f);
    Step();
    EXPECT_EQ(Cutoff(), 1000.0f);
    // Then only the run glide writes, from its own running value, not the mixer's.
    Step();
    EXPECT_EQ(Cutoff(), 1000.0f + 475.0f * 23.0f);
    int frames = 0;
    while (Pending() > 0 && frames < 100) {
        Step();
        ++frames;
    }
    EXPECT_EQ(Cutoff(), 20000.0f) << "the glide that ends last leaves its target";
}

TEST_F(MusicManagerTest, GlidesLeaveTheMusicLevelAlone) {
    MusicManager& music = Music();
    Step(2);
    ASSERT_TRUE(Mixer().SetFloat("MusicVolume", -100.0f));
    SetCutoff(1000.0f);
    music.SetToGame();
    Step(45);
    EXPECT_EQ(Cutoff(), 20000.0f);
    EXPECT_EQ(Param("MusicVolume"), -100.0f) << "the filter glides on while the music is silenced";
}

TEST_F(MusicManagerTest, DestroyingTheManagerDropsItsGlide) {
    MusicManager& music = Music();
    Step(2);
    SetCutoff(1000.0f);
    music.SetToGame();
    Game().Destroy(music.GetGameObject());
    Step();
    float after = Cutoff();
    Step(5);
    EXPECT_EQ(Cutoff(), after);
    EXPECT_EQ(Pending(), 0u);
}

TEST_F(MusicManagerTest, WithoutAnAudioSourceAGlideWarnsAndChangesNothing) {
    WriteAsset("scenes/bare.json",
               R"({ "objects": [ { "name": "MusicMan", "components": [ { "type": "MusicManager" } ] } ] })");
    LoadScene("bare");
    Step(2);
    Game().Find("MusicMan")->GetComponent<MusicManager>()->SetToMenu();
    Step(3);
    EXPECT_EQ(Cutoff(), 20000.0f);
    EXPECT_EQ(Pending(), 0u);
    EXPECT_EQ(Problems(), 1);
}

TEST_F(MusicManagerTest, CutoffsOutsideTheMixerRangeFailTheScene) {
    struct Case {
        const char* Value;
        bw::ErrorCode Code;
    } cases[] = {{"0", bw::ErrorCode::InvalidValue},
                 {"-5", bw::ErrorCode::InvalidValue},
                 {"30000", bw::ErrorCode::InvalidValue},
                 {"\"loud\"", bw::ErrorCode::WrongType}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Value);
        const std::string scene = "bad" + std::to_string(n++);
        WriteAsset("scenes/" + scene + ".json", std::string(R"({ "objects": [ { "name": "MusicMan", "components": [
            { "type": "MusicManager", "GameOverCutoff": )") +
                                                    c.Value + R"( } ] } ] })");
        auto r = Game().LoadSceneNow(scene);
        ASSERT_FALSE(r.Ok());
        EXPECT_EQ(r.GetError().Code, c.Code) << r.GetError().Message;
    }
}

} // namespace
} // namespace bladewheel::testing
