// MusicManager (on "MusicMan" in "main"): glides the music's low-pass cutoff,
// the mixer parameter "LPFilter" (Hz), between the phases of the game: muffled
// in the menu, open during a run, heavily muffled after the failure. Each
// glide is a step sequence on the game-time segment that moves the cutoff in
// equal steps, one per frame, from whatever the mixer holds, then writes the
// exact target one frame after its last step. Nothing cancels a glide: two
// that overlap both write every frame, and the one that ends last stays.
// The mixer is reached through the music's audio source on the same object.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Reflect.h"
#include "platform/schedule/Sequence.h"

namespace bw {
class AudioSource;
}

namespace bladewheel {

// A cutoff frequency (Hz) that data files must give within the mixer's range
// (MinCutoffHz to MaxCutoffHz); reads and writes like a float.
struct CutoffHz {
    float Value = 1000.0f;
    CutoffHz(float value = 1000.0f) : Value(value) {}
    operator float() const { return Value; }
};

class MusicManager : public bw::Component {
public:
    // Cutoff during a run (Hz); fixed.
    static constexpr float GameCutOff = 20000.0f;
    static constexpr float MenuSteps = 20.0f;
    static constexpr float GameSteps = 40.0f;
    static constexpr float GameOverSteps = 40.0f;

    CutoffHz MenuCutOff = 1000.0f;    // cutoff in the menu (Hz)
    CutoffHz GameOverCutoff = 200.0f; // cutoff after the failure (Hz)

    // Glides to MenuCutOff in 20 frames; returns at once after the first step.
    void SetToMenu();
    // Glides to 20000 Hz in 40 frames.
    void SetToGame();
    // Glides to GameOverCutoff in 40 frames.
    void SetToGameOver();

    void OnCreate() override;

private:
    bw::Ref<bw::AudioSource> _audio; // the music's source; only the way to the mixer

    // The cutoff glide to value (Hz) in divisor equal steps, one per frame.
    bw::Sequence SetCutoff(float value, float divisor);
    void StartCutoff(float value, float divisor);
};

} // namespace bladewheel

namespace bw {

template <>
struct FieldTraits<bladewheel::CutoffHz> {
    static void Read(const Json& j, bladewheel::CutoffHz& v, LoadContext& ctx);
    static void Remap(bladewheel::CutoffHz&, const Remapper&) {}
};

} // namespace bw
