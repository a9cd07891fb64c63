/*
 * Poses an object from a list of named states, either at once through Play or as a timed blend
 * that SetTrigger sets up and Step carries out. SetTrigger copies both end poses into members, so
 * a running blend no longer reads the state or transition lists. Play and Step both write through
 * Apply. OnCreate checks the lists, poses the start state and only then enlists with the
 * RenderSystem.
 */
#include "platform/render/Animator.h"

#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"

namespace bw {

void AnimatorState::Reflect(TypeBuilder<AnimatorState>& b) {
    b.Field("Name", &AnimatorState::Name)
        .Field("Position", &AnimatorState::Position)
        .Field("Rotation", &AnimatorState::Rotation)
        .Field("FieldOfView", &AnimatorState::FieldOfView);
}

void AnimatorTransition::Reflect(TypeBuilder<AnimatorTransition>& b) {
    b.Field("Trigger", &AnimatorTransition::Trigger)
        .Field("To", &AnimatorTransition::To)
        .Field("From", &AnimatorTransition::From)
        .Field("Duration", &AnimatorTransition::Duration);
}

void Animator::Register() {
    Registry::Global()
        .Component<Animator>("Animator")
        .Field("States", &Animator::States)
        .Field("Transitions", &Animator::Transitions)
        .Field("Default", &Animator::Default)
        .Method("SetTrigger", &Animator::SetTrigger)
        .Method("Play", &Animator::Play);
}

// The first of several states with the same name wins. The pointer leads into States, so it must
// not be kept across a change to that vector.
const AnimatorState* Animator::FindState(std::string_view name) const {
    for (const AnimatorState& s : States)
        if (s.Name == name) return &s;
    return nullptr;
}

// 0 stands for "no camera found"; Apply in turn leaves the camera alone for an angle of 0.
float Animator::CameraFov() const {
    Camera* cam = GetGameObject()->GetComponentInChildren<Camera>(true);
    return cam ? cam->FieldOfView : 0.0f;
}

void Animator::Apply(Vec3 pos, Quat rot, float fov) {
    Transform& t = GetTransform();
    t.SetLocalPosition(pos);
    t.SetLocalRotation(rot);
    if (fov > 0)
        if (Camera* cam = GetGameObject()->GetComponentInChildren<Camera>(true)) cam->FieldOfView = fov;
}

void Animator::Play(std::string state) {
    const AnimatorState* s = FindState(state);
    if (!s) {
        Log::Warning("animator " + Name() + ": no state \"" + state + "\"");
        return;
    }
    _current = s->Name;
    // Drops a blend under way; otherwise the next Step would overwrite this pose.
    _blending = false;
    Apply(s->Position, QuatFromEuler(s->Rotation), s->FieldOfView);
}

void Animator::SetTrigger(std::string trigger) {
    const AnimatorTransition* chosen = nullptr;
    // Two passes: a transition that names the current state beats one from any state, even if
    // listed after it. Within a pass the first listed wins.
    for (const AnimatorTransition& t : Transitions)
        if (t.Trigger == trigger && !t.From.empty() && t.From == _current) {
            chosen = &t;
            break;
        }
    if (!chosen)
        for (const AnimatorTransition& t : Transitions)
            if (t.Trigger == trigger && t.From.empty()) {
                chosen = &t;
                break;
            }
    if (!chosen) {
        Log::Warning("animator " + Name() + ": no transition for trigger \"" + trigger + "\" from state \"" + _current +
                     "\"");
        return;
    }
    const AnimatorState* to = FindState(chosen->To);
    if (!to) {
        Log::Warning("animator " + Name() + ": trigger \"" + trigger + "\" leads to unknown state \"" + chosen->To +
                     "\"");
        return;
    }
    const Transform& t = GetTransform();
    // The blend starts from the live pose, not the current state's, so a trigger fired mid-blend
    // carries on without a jump.
    _fromPos = t.LocalPosition();
    _fromRot = t.LocalRotation();
    _fromFov = CameraFov();
    _toPos = to->Position;
    _toRot = QuatFromEuler(to->Rotation);
    // A target without its own angle blends from the present angle to itself, which holds the
    // camera steady.
    _toFov = to->FieldOfView > 0 ? to->FieldOfView : _fromFov;
    // Reduced motion: the camera cuts to its new pose instead of gliding there.
    const bool cut = Engine::Exists() && Engine::Get().GetAccessibility().ReducedMotion;
    _duration = cut ? 0.0f : std::max(chosen->Duration, 0.0f);
    _elapsed = 0;
    // Set at the start of the blend, so a trigger fired during it is already matched against the
    // target state.
    _current = to->Name;
    _blending = true;
    // With no duration Step takes t as 1, so the target pose is in place before this returns and
    // the blend is over.
    if (_duration <= 0) Step(0);
}

void Animator::Step(float dt) {
    if (!_blending) return;
    _elapsed += std::max(dt, 0.0f);
    // With a duration of 0.6 and 0.15 elapsed, t is 0.25 and s is 0.0625 * 2.5 = 0.156, a slow
    // start. The test on the duration avoids dividing by zero.
    float t = _duration > 0 ? glm::clamp(_elapsed / _duration, 0.0f, 1.0f) : 1.0f;
    float s = t * t * (3.0f - 2.0f * t);
    // The shorter way round, whatever the signs of the stored quaternions.
    Quat to = glm::dot(_fromRot, _toRot) < 0 ? -_toRot : _toRot;
    Apply(glm::mix(_fromPos, _toPos, s), glm::normalize(glm::slerp(_fromRot, to, s)),
          _toFov > 0 ? glm::mix(_fromFov, _toFov, s) : 0.0f);
    // Cleared after Apply, so the last step still writes the full target pose.
    if (t >= 1.0f) _blending = false;
}

void Animator::OnCreate() {
    for (const AnimatorTransition& t : Transitions) {
        if (!FindState(t.To))
            Log::Error("animator " + Name() + ": transition \"" + t.Trigger + "\" leads to unknown state \"" + t.To +
                       "\"");
        if (!t.From.empty() && !FindState(t.From))
            Log::Error("animator " + Name() + ": transition \"" + t.Trigger + "\" starts from unknown state \"" +
                       t.From + "\"");
        if (t.Duration < 0)
            Log::Warning("animator " + Name() + ": transition \"" + t.Trigger + "\" has a negative duration; it snaps");
    }
    if (!Default.empty() && !FindState(Default))
        Log::Error("animator " + Name() + ": default state \"" + Default + "\" is not one of its states");
    // Null without states or with an unknown Default: the object then keeps its placement and the
    // current state stays empty.
    const AnimatorState* start = Default.empty() ? (States.empty() ? nullptr : &States[0]) : FindState(Default);
    if (start) Play(start->Name);
    if (auto* rs = Engine::Get().GetSystem<RenderSystem>()) rs->Enlist(this);
}

void Animator::OnDestroy() {
    if (auto* rs = Engine::Get().GetSystem<RenderSystem>()) rs->Delist(this);
}

} // namespace bw
