// TweenComponent: the tweens of one object, configured in data.
// Play() plays the tweens of every tween component on the object (those not yet
// played); Restart() rewinds this component's tweens and plays them again.
#pragma once

#include <string_view>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/tween/Tween.h"

namespace bw {

class TweenComponent : public Component {
public:
    std::vector<TweenRun> Tweens;

    // Plays every idle tween of every tween component on this object.
    void Play();
    // Rewinds this component's tweens to their start and plays them from the beginning.
    void Restart();
    // Restarts those of this component's tweens whose id is id.
    void RestartId(std::string_view id);
    bool IsPlaying() const;

    void OnStart() override;
    // Called by the TweenPlayer at frame step 6; returns whether anything still plays.
    bool Advance(float dt, float unscaledDt);

    static void Register();

private:
    void PlayOwn();
    void Enlist();
    bool _enlisted = false;
};

} // namespace bw
