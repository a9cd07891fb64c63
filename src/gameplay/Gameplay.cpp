/*
 * Binds the gameplay components to the engine's global registry, giving types, fields and methods
 * the string names they are looked up by. The strings stand apart from the C++ members, so
 * renaming a member leaves its registered name as it was, while editing a string changes what a
 * lookup must ask for. KnifePool has no entry because it is a plain class, not a component.
 */
#include "gameplay/Gameplay.h"

#include "gameplay/ExplodeOnContact.h"
#include "gameplay/Exploder.h"
#include "gameplay/HitFeedback.h"
#include "gameplay/HitRegister.h"
#include "gameplay/Launcher.h"
#include "gameplay/Reparent.h"
#include "gameplay/SlowdownEffect.h"
#include "gameplay/StartGame.h"
#include "gameplay/WheelHandler.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Reflect.h"

namespace bladewheel {

void RegisterGameplayTypes() {
    bw::Registry& r = bw::Registry::Global();
    // QuitGaming is static, as HitRegister calls it without an instance, yet it is registered in
    // the same way as the others.
    r.Component<StartGame>("StartGame")
        .Field("BreakClip", &StartGame::BreakClip)
        .Method("StartGaming", &StartGame::StartGaming)
        .Method("RestartGaming", &StartGame::RestartGaming)
        .Method("QuitGaming", &StartGame::QuitGaming);
    r.Component<Launcher>("Launcher")
        .Field("LaunchFab", &Launcher::LaunchFab)
        .Field("ThrowClip", &Launcher::ThrowClip)
        .Method("InstantiateNext", &Launcher::InstantiateNext);
    r.Component<Reparent>("Reparent")
        .Field("ParentName", &Reparent::ParentName)
        .Method("ReparentGameObject", &Reparent::ReparentGameObject);
    r.Component<WheelHandler>("WheelHandler")
        .Field("WheelSpeed", &WheelHandler::WheelSpeed)
        .Field("Interval", &WheelHandler::Interval)
        .Field("TimeToSpeedUp", &WheelHandler::TimeToSpeedUp)
        .Field("WheelStarted", &WheelHandler::WheelStarted)
        .Method("StartWheel", &WheelHandler::StartWheel)
        .Method("StopWheel", &WheelHandler::StopWheel);
    // FlashTime and ChipTime may be set to zero: the steps divide by at least 0.001.
    r.Component<HitFeedback>("HitFeedback")
        .Field("Kick", &HitFeedback::Kick)
        .Field("Flash", &HitFeedback::Flash)
        .Field("Chips", &HitFeedback::Chips)
        .Field("StickClip", &HitFeedback::StickClip)
        .Field("FlashTime", &HitFeedback::FlashTime)
        .Field("FlashSize", &HitFeedback::FlashSize)
        .Field("ChipTime", &HitFeedback::ChipTime)
        .Field("ChipSpeed", &HitFeedback::ChipSpeed)
        .Field("Gravity", &HitFeedback::Gravity);
    // A GameOver set to true beforehand keeps EndGame from ever acting; the armed flag is not
    // registered.
    r.Component<HitRegister>("HitRegister").Field("GameOver", &HitRegister::GameOver);
    // Setting Root and Original is not enough for a burst: the bodies that Explode pushes are
    // collected by SetExploder, which is called from code and has no entry here.
    r.Component<Exploder>("Exploder")
        .Field("Force", &Exploder::Force)
        .Field("Radius", &Exploder::Radius)
        .Field("UpwardForce", &Exploder::UpwardForce)
        .Field("Root", &Exploder::Root)
        .Field("Original", &Exploder::Original)
        .Method("Explode", &Exploder::Explode);
    r.Component<SlowdownEffect>("SlowdownEffect").Method("StartSlowdown", &SlowdownEffect::StartSlowdown);
    r.Component<ExplodeOnContact>("ExplodeOnContact")
        .Field("Power", &ExplodeOnContact::Power)
        .Method("ChangeScene", &ExplodeOnContact::ChangeScene);
}

} // namespace bladewheel
