// Tween: one animated property of an object over time, as configured in data
// (TweenDef) or started from code, and its running state (TweenRun).
// Timeline: the delay (once), then Loops loops of Duration each (-1 = endless).
// The start value is taken from the object when the delay has passed.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "platform/core/EventList.h"
#include "platform/core/Math.h"
#include "platform/core/Reflect.h"
#include "platform/tween/Ease.h"

namespace bw {

class GameObject;

enum class TweenProperty {
    PositionX,
    PositionY,
    PositionZ, // one axis of the position (world or local)
    Position,  // the whole position
    Scale,     // local scale
    Rotation,  // local Euler angles (degrees)
    Color,     // colour of the object's ColorTarget (text, image, ...)
    Alpha,     // alpha of that colour
    PunchScale,
    PunchPosition,
    PunchRotation, // shake around the start value and come back (held still under reduced motion)
};
enum class LoopType { Restart, Yoyo, Incremental };

std::span<const EnumName<TweenProperty>> EnumNames(TweenProperty);
std::span<const EnumName<LoopType>> EnumNames(LoopType);

struct TweenDef {
    TweenProperty Property = TweenProperty::Position;
    Vec4 To{0.0f};         // end value (an axis or Alpha uses To.x); for punches, the punch
    bool Relative = false; // To is added to the start value
    bool World = false;    // positions in world space rather than local
    float Duration = 1.0f; // seconds per loop
    float Delay = 0.0f;    // seconds before the first loop
    bw::Ease Ease = bw::Ease::OutQuad;
    int Loops = 1; // number of loops; -1 = endless
    bw::LoopType LoopType = bw::LoopType::Restart;
    std::string Id;            // for restarting every tween with this id
    bool AutoPlay = false;     // plays by itself when its component starts
    bool UnscaledTime = false; // runs on real time, not game time
    int Vibrato = 10;          // punches: number of swings
    float Elasticity = 1.0f;   // punches: 0 = no back-swing, 1 = full
    Ref<GameObject> Target;    // object animated; empty = the tween component's own
    EventList OnComplete;      // called once when the last loop ends

    static void Reflect(TypeBuilder<TweenDef>& b);
};

enum class TweenState { Idle, Playing, Complete };

class TweenRun {
public:
    TweenDef Def;
    TweenState State = TweenState::Idle;

    // Starts playing if idle.
    void Play();
    // Rewinds to the start value (if it was taken) and plays from the beginning.
    void Restart(GameObject& target);
    // Moves on by dt seconds; returns true in the call in which the tween completes.
    bool Advance(GameObject& target, float dt);

private:
    float _elapsed = 0;
    bool _captured = false;
    Vec4 _start{0.0f};
    Vec4 _end{0.0f};

    void Capture(GameObject& target);
    void ApplyAt(GameObject& target, int loop, float fraction);
};

// A tween in a data file is its definition; the running state starts fresh.
template <>
struct FieldTraits<TweenRun> {
    static void Read(const Json& j, TweenRun& v, LoadContext& ctx) { FieldTraits<TweenDef>::Read(j, v.Def, ctx); }
    // Copies (templates) take the definition only: a copy starts idle.
    static void Remap(TweenRun& v, const Remapper& r) {
        TweenRun fresh;
        fresh.Def = v.Def;
        v = fresh;
        FieldTraits<TweenDef>::Remap(v.Def, r);
    }
};

// Reads and writes a tween property of an object as a Vec4.
Vec4 GetTweenValue(GameObject& obj, const TweenDef& def);
void SetTweenValue(GameObject& obj, const TweenDef& def, Vec4 value);

} // namespace bw
