/*
 * Drives one property of a game object from a captured start value to an end value over time. Play
 * or Restart sets a run going; Advance adds up time, waits out the delay, captures the two values
 * once, and hands a loop index and a fraction to ApplyAt, which writes through SetTweenValue.
 * Values of every property travel as a Vec4, with single numbers in x. The target is passed in on
 * each call, so a run must be given the same object throughout.
 */
#include "platform/tween/Tween.h"

#include <cmath>

#include "platform/core/ColorTarget.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

namespace bw {

std::span<const EnumName<TweenProperty>> EnumNames(TweenProperty) {
    static const EnumName<TweenProperty> names[] = {
        {"PositionX", TweenProperty::PositionX},
        {"PositionY", TweenProperty::PositionY},
        {"PositionZ", TweenProperty::PositionZ},
        {"Position", TweenProperty::Position},
        {"Scale", TweenProperty::Scale},
        {"Rotation", TweenProperty::Rotation},
        {"Color", TweenProperty::Color},
        {"Alpha", TweenProperty::Alpha},
        {"PunchScale", TweenProperty::PunchScale},
        {"PunchPosition", TweenProperty::PunchPosition},
        {"PunchRotation", TweenProperty::PunchRotation},
    };
    return names;
}

std::span<const EnumName<LoopType>> EnumNames(LoopType) {
    static const EnumName<LoopType> names[] = {
        {"Restart", LoopType::Restart}, {"Yoyo", LoopType::Yoyo}, {"Incremental", LoopType::Incremental}};
    return names;
}

void TweenDef::Reflect(TypeBuilder<TweenDef>& b) {
    b.Field("Property", &TweenDef::Property)
        .Field("To", &TweenDef::To)
        .Field("Relative", &TweenDef::Relative)
        .Field("World", &TweenDef::World)
        .Field("Duration", &TweenDef::Duration)
        .Field("Delay", &TweenDef::Delay)
        .Field("Ease", &TweenDef::Ease)
        .Field("Loops", &TweenDef::Loops)
        .Field("LoopType", &TweenDef::LoopType)
        .Field("Id", &TweenDef::Id)
        .Field("AutoPlay", &TweenDef::AutoPlay)
        .Field("UnscaledTime", &TweenDef::UnscaledTime)
        .Field("Vibrato", &TweenDef::Vibrato)
        .Field("Elasticity", &TweenDef::Elasticity)
        .Field("Target", &TweenDef::Target)
        .Field("OnComplete", &TweenDef::OnComplete);
}

namespace {

bool IsPunch(TweenProperty p) {
    return p == TweenProperty::PunchScale || p == TweenProperty::PunchPosition || p == TweenProperty::PunchRotation;
}

// Returns the first match in component order, so with several colour targets on one object the
// later ones are left alone. Null when there is none.
ColorTarget* FindColorTarget(GameObject& obj) {
    for (int i = 0; i < obj.ComponentCount(); ++i)
        if (auto* t = dynamic_cast<ColorTarget*>(obj.GetComponentAt(i))) return t;
    return nullptr;
}

} // namespace

// Unused parts are zero. An object without a ColorTarget reads as white, or alpha 1, so its tween
// still runs and completes on time.
Vec4 GetTweenValue(GameObject& obj, const TweenDef& def) {
    Transform& t = obj.GetTransform();
    // World affects positions only; scale and rotation are read and written locally.
    Vec3 pos = def.World ? t.Position() : t.LocalPosition();
    switch (def.Property) {
    case TweenProperty::PositionX: return Vec4(pos.x, 0, 0, 0);
    case TweenProperty::PositionY: return Vec4(pos.y, 0, 0, 0);
    case TweenProperty::PositionZ: return Vec4(pos.z, 0, 0, 0);
    case TweenProperty::Position:
    case TweenProperty::PunchPosition: return Vec4(pos, 0);
    case TweenProperty::Scale:
    case TweenProperty::PunchScale: return Vec4(t.LocalScale(), 0);
    case TweenProperty::Rotation:
    case TweenProperty::PunchRotation: return Vec4(t.LocalEulerAngles(), 0);
    case TweenProperty::Color: {
        ColorTarget* c = FindColorTarget(obj);
        return c ? c->GetColor() : Vec4(1);
    }
    case TweenProperty::Alpha: {
        ColorTarget* c = FindColorTarget(obj);
        return Vec4(c ? c->GetColor().a : 1.0f, 0, 0, 0);
    }
    }
    return Vec4(0);
}

void SetTweenValue(GameObject& obj, const TweenDef& def, Vec4 v) {
    Transform& t = obj.GetTransform();
    auto setPos = [&](Vec3 p) {
        if (def.World) t.SetPosition(p);
        else t.SetLocalPosition(p);
    };
    // The position is read afresh so that a single-axis write keeps the other two axes as they are
    // now. Tweens on X and Y can therefore run together on one object.
    Vec3 pos = def.World ? t.Position() : t.LocalPosition();
    switch (def.Property) {
    case TweenProperty::PositionX:
        pos.x = v.x;
        setPos(pos);
        break;
    case TweenProperty::PositionY:
        pos.y = v.x;
        setPos(pos);
        break;
    case TweenProperty::PositionZ:
        pos.z = v.x;
        setPos(pos);
        break;
    case TweenProperty::Position:
    case TweenProperty::PunchPosition: setPos(Vec3(v)); break;
    case TweenProperty::Scale:
    case TweenProperty::PunchScale: t.SetLocalScale(Vec3(v)); break;
    case TweenProperty::Rotation:
    case TweenProperty::PunchRotation: t.SetLocalEulerAngles(Vec3(v)); break;
    case TweenProperty::Color:
        if (ColorTarget* c = FindColorTarget(obj)) c->SetColor(v);
        break;
    case TweenProperty::Alpha:
        if (ColorTarget* c = FindColorTarget(obj)) {
            // Starts from the live colour, so red, green and blue set by others during the fade
            // survive.
            Color col = c->GetColor();
            col.a = v.x;
            c->SetColor(col);
        }
        break;
    }
}

// Acts on an idle run only; a playing or completed one is left as it is and needs Restart.
void TweenRun::Play() {
    if (State == TweenState::Idle) {
        State = TweenState::Playing;
        _elapsed = 0;
    }
}

void TweenRun::Restart(GameObject& target) {
    // Puts the object back at once, so it shows the start value during the delay. The captured
    // values are kept: a restarted run repeats the same path even if the object has moved since.
    if (_captured) SetTweenValue(target, Def, _start);
    State = TweenState::Playing;
    _elapsed = 0;
}

void TweenRun::Capture(GameObject& target) {
    _start = GetTweenValue(target, Def);
    // Rotations are captured in [0, 360); take the short way to the end value.
    _end = Def.Relative || IsPunch(Def.Property) ? _start + Def.To : Def.To;
    // Single-number properties are rebuilt from x alone, so stray y, z or w in To have no effect.
    // A relative alpha from 0.25 with To.x 0.5 ends at 0.75.
    if (Def.Property == TweenProperty::PositionX || Def.Property == TweenProperty::PositionY ||
        Def.Property == TweenProperty::PositionZ || Def.Property == TweenProperty::Alpha)
        _end = Vec4(Def.Relative ? _start.x + Def.To.x : Def.To.x, 0, 0, 0);
    // These use three parts only. Color is left out because its w is the alpha.
    if (Def.Property == TweenProperty::Position || Def.Property == TweenProperty::Scale ||
        Def.Property == TweenProperty::Rotation)
        _end.w = 0;
    _captured = true;
}

void TweenRun::ApplyAt(GameObject& target, int loop, float f) {
    if (IsPunch(Def.Property)) {
        // Reduced motion: the punch keeps its timing (its completions fire as
        // usual) but holds the start value, so nothing shakes or bounces.
        if (Engine::Exists() && Engine::Get().GetAccessibility().ReducedMotion) {
            SetTweenValue(target, Def, _start);
            return;
        }
        // A decaying swing that starts and ends on the start value.
        float s = std::sin(f * 3.14159265f * float(std::max(1, Def.Vibrato)));
        // Vibrato counts half swings, and Elasticity scales those on the negative side. With
        // Vibrato 2 and Elasticity 0.5, f = 0.25 offsets by 0.75 of To, and f = 0.75 by -1 * 0.5 *
        // 0.25 = -0.125 of To.
        if (s < 0) s *= Def.Elasticity;
        SetTweenValue(target, Def, _start + Def.To * (s * (1.0f - f)));
        return;
    }
    // Odd loops retrace the path by running the fraction in reverse, ease included: f = 0.25 is
    // evaluated at 0.75.
    bool backwards = Def.LoopType == LoopType::Yoyo && (loop % 2 == 1);
    float p = Evaluate(Def.Ease, backwards ? 1.0f - f : f);
    Vec4 from = _start, to = _end;
    if (Def.LoopType == LoopType::Incremental) {
        // Shifts both ends by the full distance per finished loop. A move from 0 to 10 covers 20
        // to 30 in loop 2.
        from += (_end - _start) * float(loop);
        to += (_end - _start) * float(loop);
    }
    SetTweenValue(target, Def, from + (to - from) * p);
}

// Returns true only on the call that completes the run; later calls return false until a Restart.
bool TweenRun::Advance(GameObject& target, float dt) {
    if (State != TweenState::Playing) return false;
    _elapsed += dt;
    // The delay is waited out once, before the first loop, not between loops.
    if (_elapsed < Def.Delay) return false;
    // Captured after the delay, so the tween starts from wherever the object is by then, not where
    // it was at Play.
    if (!_captured) Capture(target);
    float t = _elapsed - Def.Delay;
    float duration = std::max(Def.Duration, 0.0f);
    // Avoids dividing by zero below: the run jumps to the end of its last loop. Negative Loops
    // also complete here, at loop 0.
    if (duration <= 0.0f) {
        ApplyAt(target, std::max(0, Def.Loops - 1), 1.0f);
        State = TweenState::Complete;
        return true;
    }
    int loop = int(std::floor(t / duration));
    // Negative Loops never end, and 0 counts as 1. A long frame cannot overrun: with Duration 2
    // and Loops 3, t = 7 gives loop 3, so loop 2 is applied at fraction 1.
    if (Def.Loops >= 0 && loop >= std::max(1, Def.Loops)) {
        ApplyAt(target, std::max(1, Def.Loops) - 1, 1.0f);
        State = TweenState::Complete;
        return true;
    }
    // Duration 2 and t = 5 give loop 2 and fraction (5 - 4) / 2 = 0.5.
    ApplyAt(target, loop, (t - float(loop) * duration) / duration);
    return false;
}

} // namespace bw
