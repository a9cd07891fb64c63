#include "app/Bot.h"

#include <cmath>

#include <fmt/format.h>

#include "gameplay/Launcher.h"
#include "gameplay/StartGame.h"
#include "gameplay/WheelHandler.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/tween/TweenComponent.h"
#include "platform/ui/RectTransform.h"

namespace bw::app {

using bladewheel::GameModeEnum;
using bladewheel::StartGame;

namespace {

// Signed difference of two angles in degrees, in (-180, 180].
float AngleDiff(float a, float b) {
    float d = std::fmod(a - b, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}

// Seconds from a throw until the knife reaches the wheel: its throw tween.
float FlightTime(GameObject* knife) {
    if (!knife) return 0.15f;
    auto* t = knife->GetComponent<TweenComponent>();
    if (!t || t->Tweens.empty()) return 0.15f;
    const TweenDef& d = t->Tweens.front().Def;
    return d.Delay + d.Duration;
}

} // namespace

Bot::Bot(BotDef def) : _def(def), _random(def.Seed) {}

void Bot::TapScreen(Engine& engine, float x, float y) {
    engine.GetInput().PushTouchDown(0, {x, y}, 1);
    engine.GetInput().PushTouchUp(0, {x, y});
    _nextTapAt = engine.GetTime().RealClock + 0.12 + 0.1 * _random.Value();
}

bool Bot::TapButton(Engine& engine, const char* name) {
    GameObject* obj = engine.Find(name);
    if (!obj) return false;
    auto* rect = obj->GetComponent<RectTransform>();
    if (!rect) return false;
    Vec2 c = rect->ScreenRect().Center();
    TapScreen(engine, c.x, c.y);
    return true;
}

bool Bot::ClearToThrow(Engine& engine, bool aimAtKnife) const {
    GameObject* wheelObj = StartGame::Wheel.Get();
    if (!wheelObj) return !aimAtKnife;
    auto* wheel = wheelObj->GetComponent<bladewheel::WheelHandler>();
    Transform& wt = wheelObj->GetTransform();
    float flight = FlightTime(_readyKnife.Get());
    // Where the wheel will stand when the knife arrives (degrees about z).
    float arrival = wt.EulerAngles().z + (wheel ? wheel->WheelSpeed : 0.0f) * flight * engine.GetTime().TimeScale;
    // The knife flies up from the launcher, into the bottom of the wheel.
    const float impact = -90.0f;
    float nearest = 360.0f;
    for (int i = 0; i < wheelObj->ChildCount(); ++i) {
        GameObject* child = wheelObj->Child(i);
        if (child->Tag != "Knife" || !child->ActiveSelf()) continue;
        Vec3 p = child->GetTransform().LocalPosition();
        float local = glm::degrees(std::atan2(p.y, p.x));
        nearest = std::min(nearest, std::fabs(AngleDiff(local + arrival, impact)));
    }
    return aimAtKnife ? nearest < 3.0f : nearest > _def.SafetyDegrees;
}

void Bot::EndRun(Engine&) {
    ++_runsDone;
    Log::Info(fmt::format("bot: run {} score {} multiplier {} knives {}", _runsDone, _score, _maxMultiplier, _thrown));
    _inRun = false;
    _started = false;
}

bool Bot::Stalled(Engine& engine) {
    const Seen now{int(StartGame::Mode), StartGame::Score, _runsDone, engine.SceneCount()};
    // The unscaled clock: slow motion or a stuck time scale must not stretch the wait.
    const double clock = engine.GetTime().RealClock;
    if (!(now == _seen)) {
        _seen = now;
        _progressAt = clock;
        return false;
    }
    if (clock - _progressAt < _def.StallSeconds) return false;
    engine.ReportFatal(MakeError(
        ErrorCode::Unavailable, fmt::format("bot: the game made no progress for {:.0f} s (mode {}, score {}, {} scenes "
                                            "loaded); giving up",
                                            _def.StallSeconds, now.Mode, now.Score, now.Scenes)));
    return true;
}

void Bot::BeforeFrame(Engine& engine) {
    if (Finished()) {
        engine.Quit();
        return;
    }
    if (Stalled(engine)) return;
    GameModeEnum mode = StartGame::Mode;
    if (_started && mode != GameModeEnum::Menu) _score = StartGame::Score; // a reload of "main" clears it
    if (engine.GetTime().RealClock < _nextTapAt) return;

    if (mode == GameModeEnum::Menu) {
        if (_inRun && _started) EndRun(engine);                           // back at the menu: the run is over
        if (_inRun && !_started && !engine.IsSceneLoaded("menu")) return; // the camera move into the run
        if (engine.IsSceneLoaded("menu") && engine.Find("PlayButton")) {
            if (TapButton(engine, "PlayButton")) {
                _inRun = true;
                _started = false;
                _thrown = 0;
                _maxMultiplier = 1;
                _failedSeen = false;
                _budget = _def.MinKnives + _random.Range(_def.MaxKnives - _def.MinKnives + 1);
                _lastThrowClock = engine.GetTime().GameClock + 1.0; // the start delay
            }
        }
        return;
    }

    if (mode == GameModeEnum::Play) {
        _started = true;
        _failedSeen = false;
        _maxMultiplier = std::max(_maxMultiplier, StartGame::CurrentMultiplier());
        GameObject* launcherObj = engine.Find("Launcher");
        auto* launcher = launcherObj ? launcherObj->GetComponent<bladewheel::Launcher>() : nullptr;
        if (!launcher || !launcher->Next()) return;
        _readyKnife = launcher->Next();
        // Out of budget, or the wheel so full that no gap opens for two seconds: go for a knife.
        bool aim = _thrown >= _budget || engine.GetTime().GameClock - _lastThrowClock > 2.0;
        if (!ClearToThrow(engine, aim)) return;
        _lastThrowClock = engine.GetTime().GameClock;
        IVec2 screen = engine.ScreenSize();
        TapScreen(engine, float(screen.x) * 0.5f, float(screen.y) * 0.35f);
        ++_thrown;
        return;
    }

    // Paused: the failure, then the game-over overlay.
    if (!engine.IsSceneLoaded("gameover")) return;
    if (!_failedSeen) {
        _failedSeen = true;
        _nextTapAt = engine.GetTime().RealClock + 0.6; // watch the burst for a moment
        return;
    }
    GameObject* cont = engine.Find("FreeContinueButton");
    if (cont && _random.Value() < _def.ContinueChance) {
        if (TapButton(engine, "FreeContinueButton")) {
            ++_continues;
            _budget = _thrown + _def.MinKnives + _random.Range(_def.MaxKnives - _def.MinKnives + 1);
            _lastThrowClock = engine.GetTime().GameClock + 1.0;
        }
        return;
    }
    TapButton(engine, "QuitButton");
}

} // namespace bw::app
