// HitRegister (on a part of every knife): a flying knife touching a stuck one
// ends the run - the wheel's target bursts (Exploder), the slow motion starts
// (SlowdownEffect) and the run is over. A knife that sticks is disarmed, so only
// the one in flight reports the touch.
#pragma once

#include "platform/core/Component.h"

namespace bladewheel {

class HitRegister : public bw::Component {
public:
    bool GameOver = false; // this component already ended the run

    void OnTriggerEnter(const bw::Contact&) override { EndGame(); }
    void OnTriggerStay(const bw::Contact&) override { EndGame(); }
    // Called when the knife sticks: a knife in the wheel is what a flying knife
    // hits, never what ends the run, so its own part stops reporting contacts.
    void Disarm() { _armed = false; }
    bool Armed() const { return _armed; }

private:
    bool _armed = true;
    void EndGame();
};

} // namespace bladewheel
