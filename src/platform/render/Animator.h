// Animator ("Animator"): poses its object between named states on triggers,
// as the camera rig moves between the menu, play and game-over views.
// Each state is a local pose (position, Euler rotation in degrees) and
// optionally a camera field of view (applied to the Camera on the object or
// its children). SetTrigger("playcam") blends the current pose to the target
// state of the matching transition over its Duration (seconds of scaled game
// time) with smoothstep easing, or at once under reduced motion (Accessibility).
// Stepped at frame step 6 by the RenderSystem.
//   { "type": "Animator", "Default": "menu",
//     "States": [ {"Name": "menu", "Position": [0,1,-8], "Rotation": [10,0,0], "FieldOfView": 60} ],
//     "Transitions": [ {"Trigger": "playcam", "To": "play", "Duration": 0.6, "From": ""} ] }
// A transition with a From state applies only in that state; one without applies in any.
#pragma once

#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"

namespace bw {

struct AnimatorState {
    std::string Name;
    Vec3 Position{0.0f};   // local position
    Vec3 Rotation{0.0f};   // local Euler angles, degrees
    float FieldOfView = 0; // degrees; 0 leaves the camera's as it is

    static void Reflect(TypeBuilder<AnimatorState>& b);
};

struct AnimatorTransition {
    std::string Trigger;
    std::string To;
    std::string From;      // "" = from any state
    float Duration = 0.5f; // seconds; 0 snaps

    static void Reflect(TypeBuilder<AnimatorTransition>& b);
};

class Animator : public Component {
public:
    std::vector<AnimatorState> States;
    std::vector<AnimatorTransition> Transitions;
    std::string Default; // the state posed on creation; "" = the first state

    // Starts the transition for trigger now; an unknown trigger logs a warning.
    void SetTrigger(std::string trigger);
    // Jumps to a state at once (no blend).
    void Play(std::string state);
    // The state reached or being blended to ("" before the first pose).
    const std::string& CurrentState() const { return _current; }
    bool IsInTransition() const { return _blending; }

    // Advances the blend by dt seconds (scaled game time).
    void Step(float dt);

    void OnCreate() override;
    void OnDestroy() override;

    static void Register();

private:
    std::string _current;
    bool _blending = false;
    float _elapsed = 0, _duration = 0;
    Vec3 _fromPos{0.0f}, _toPos{0.0f};
    Quat _fromRot{1, 0, 0, 0}, _toRot{1, 0, 0, 0};
    float _fromFov = 0, _toFov = 0;

    const AnimatorState* FindState(std::string_view name) const;
    void Apply(Vec3 pos, Quat rot, float fov);
    float CameraFov() const;
};

} // namespace bw
