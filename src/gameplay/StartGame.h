// StartGame: the game controller on "GameMan" in "main". Owns the shared run
// state (static, one copy per process), drives the flow between the menu, a
// live run and the failure/game-over phase, and scores stuck knives.
// Creating the component (every load of "main") resets the run state.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gameplay/GameModeEnum.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace bw {
class AudioClip;
class AudioSource;
class Animator;
class Slider;
class Text;
struct AsyncOperation;
} // namespace bw

namespace bladewheel {

class StartGame : public bw::Component {
public:
    // Shared state
    static GameModeEnum Mode;
    static int32_t Score;
    static bool Retryed; // the run's one continue has been used
    static bw::Ref<bw::Animator> CamAnim;
    static bw::Ref<bw::GameObject> Wheel;
    static bw::Ref<bw::Text> GameScore;
    static bw::Ref<bw::Text> Motivation;
    static bw::Ref<bw::Text> Multiplier;
    // The local best of the run's board after its last game over, and whether that run set it.
    static int32_t Best;
    static bool NewBest;

    // Played once at the failure.
    std::shared_ptr<bw::AudioClip> BreakClip;

    // Longest the picture is held while the menu loads (frames): a menu that
    // never starts still shows after this.
    static constexpr int MenuHoldFrames = 30;

    // Operations
    static void StartGaming();
    static void QuitGaming();
    static void RestartGaming();
    static void AddScore();

    // The multiplier (points per stuck knife).
    static int32_t CurrentMultiplier() { return _multiplier; }
    static const std::vector<std::string>& MotiTexts() { return _motiTexts; }
    // Whether this run already failed (the failure guard of HitRegister).
    static bool RunFailed() { return Mode == GameModeEnum::Paused; }
    static bw::Slider* BonusSlider();
    // Forgets the process-wide run state, as at the start of the process (a
    // fresh engine in the same process: tests, replays checked one after another).
    static void ResetStatics();

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

private:
    static int32_t _multiplier;
    static bw::Ref<bw::Slider> _bonusSlider;
    static bw::Ref<bw::GameObject> _visibleOnPlay;
    static bw::Ref<bw::GameObject> _playCam;
    static bw::Ref<bw::AudioSource> _audio;
    static std::vector<std::string> _motiTexts;

    static void ChangeToPlay();
    static void ChangeToGameOver();
    static void GameOverSceneLoaded(const bw::AsyncOperation& op);
    static std::string GetMoti();
    void MeterStep();
};

} // namespace bladewheel
