// The run: StartGame (the controller: modes, score, multiplier, game over),
// Launcher and KnifePool (taps throw pooled knives), Reparent (where a knife
// sticks), WheelHandler (the wheel's turn), HitFeedback (the wheel's kick, flash
// and chips), and the failure components HitRegister, Exploder, SlowdownEffect
// and ExplodeOnContact (the splash). Depends on the services, the content and
// storage, and the engine; the front end sits above and is reached only through
// FrontendCalls.
#pragma once

namespace bladewheel {

// Registers the gameplay component types with bw::Registry::Global(); call once at start-up.
void RegisterGameplayTypes();

} // namespace bladewheel
