// FrontendFixture: the whole game installed on a headless engine over a scratch
// content folder (the game's mixer and physics layers, and the tiny scenes and
// templates each test writes with WriteAsset), with what the front end's tests
// read: mixer parameters, stored values and objects active or not.
#pragma once

#include <string>

#include "support/GameFixture.h"

namespace bw {
class AudioMixer;
class KeyValueStore;
} // namespace bw

namespace bladewheel::testing {

class FrontendFixture : public bw::testing::ScratchGameFixture {
protected:
    // Loads a scene at once into the ready engine; fails the test on a load error.
    bw::Scene* LoadScene(const std::string& name, bw::LoadMode mode = bw::LoadMode::Additive);

    bw::AudioMixer& Mixer();
    bw::KeyValueStore& Store();
    // A mixer parameter's value (dB or Hz); fails the test when it is unknown.
    float Param(const std::string& name);
    // A stored integer, or fallback when the key is absent.
    int Stored(const std::string& key, int fallback = -12345);
    // The first object with this name in the loaded scenes, active or not.
    bw::GameObject* FindAny(const std::string& name);
};

} // namespace bladewheel::testing
