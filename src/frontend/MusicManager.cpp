#include "frontend/MusicManager.h"

#include <cmath>

#include "frontend/MixerLevels.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/schedule/Scheduler.h"

namespace bladewheel {
namespace {

// The scheduler's resume time between steps: a game-clock time that has
// already passed, so the glide steps once per frame whatever the time scale.
constexpr float NextFrame = 0.01f;

constexpr std::string_view Who = "music manager";

} // namespace

void MusicManager::OnCreate() { _audio = GetGameObject()->GetComponent<bw::AudioSource>(); }

void MusicManager::SetToMenu() { StartCutoff(MenuCutOff, MenuSteps); }
void MusicManager::SetToGame() { StartCutoff(GameCutOff, GameSteps); }
void MusicManager::SetToGameOver() { StartCutoff(GameOverCutoff, GameOverSteps); }

void MusicManager::StartCutoff(float value, float divisor) {
    bw::Scheduler::Of(bw::Engine::Get()).Run(this, bw::Segment::GameTime, SetCutoff(value, divisor));
}

bw::Sequence MusicManager::SetCutoff(float value, float divisor) {
    bw::AudioMixer* mixer = MixerOf(_audio, Who);
    float org = 0.0f;
    if (!mixer || !mixer->GetFloat(CutoffParam, org)) co_return;
    const float delta = std::fabs(org - value);
    // Every write goes back through the source: the mixer is not held across frames.
    auto write = [this](float v) { return SetMixerFloat(_audio, CutoffParam, v, Who); };
    const float step = delta / divisor;
    if (org > value) {
        while (org > value) {
            const float next = org - step;
            // A step too small to move org (a target within rounding of the
            // start) would never end; go straight to the target instead.
            if (next == org) break;
            org = next;
            if (!write(org)) co_return;
            co_yield NextFrame;
        }
    } else if (org < value) {
        while (org < value) {
            const float next = org + step;
            if (next == org) break;
            org = next;
            if (!write(org)) co_return;
            co_yield NextFrame;
        }
    }
    write(value);
}

} // namespace bladewheel
