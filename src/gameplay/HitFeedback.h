// HitFeedback (on "Wheel"): what a player sees and hears when a knife sticks.
// A bright flash where the blade went in, a few chips of the wheel's colours
// thrown off the rim, the stick sound, and a small kick of the wheel away from
// the blade. The kick is the "kick" punch tween of the Kick object, whose
// DrawOffset shifts how the wheel is drawn only: the wheel, its knives and their
// colliders stay where they are, so the feedback never changes a run, and
// switching the punch off (reduced motion) leaves every run as it was.
// Everything runs on game time (slow motion slows it, a pause stops it) and
// draws nothing from the game's random generator: the chips' directions come
// from the number of hits so far.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace bw {
class AudioClip;
class AudioSource;
class Material;
class TweenComponent;
} // namespace bw

namespace bladewheel {

class HitFeedback : public bw::Component {
public:
    bw::Ref<bw::GameObject> Kick;             // holds the wheel's DrawOffset and the "kick" punch tween
    bw::Ref<bw::GameObject> Flash;            // drawn as the flash (an additive material); authored inactive
    bw::Ref<bw::GameObject> Chips;            // its children are the chips, authored inactive; it sits at the origin
    std::shared_ptr<bw::AudioClip> StickClip; // played on this object's audio source
    float FlashTime = 0.14f;                  // seconds the flash lasts
    float FlashSize = 0.9f;                   // scale the flash grows to
    float ChipTime = 0.5f;                    // seconds a chip flies
    float ChipSpeed = 3.4f;                   // units per second, on average
    float Gravity = 9.0f;                     // units per second squared, pulling chips down

    // A knife stuck with its tip at point (world space): flash, chips, sound, kick.
    void Hit(bw::Vec3 point);

    // Tests: hits so far, the flash's age (negative when none shows).
    int Hits() const { return _hits; }
    float FlashAge() const { return _flashAge; }

    void OnStart() override;
    void OnUpdate() override;

private:
    struct Chip {
        bw::Ref<bw::GameObject> Object;
        std::shared_ptr<bw::Material> Material; // its own copy, tinted at each hit
        bw::Vec3 Velocity{0.0f};
        bw::Vec3 Spin{0.0f}; // degrees per second
        float Size = 1.0f;
    };
    bw::Ref<bw::TweenComponent> _kick;
    std::shared_ptr<bw::Material> _flashMaterial;
    bw::Ref<bw::AudioSource> _audio;
    std::vector<Chip> _chips;
    float _flashAge = -1.0f;
    float _chipAge = -1.0f;
    int _hits = 0;

    void TintChips();
    void StepFlash(float dt);
    void StepChips(float dt);
};

} // namespace bladewheel
