// FrontendFixture: a headless engine installed as the game installs it (every
// component type, physics, audio with the game's mixer file, renderer, UI,
// key-value store, games service, GIF recorder). Tests write their own tiny
// scenes and templates with WriteAsset, then load and step them.
#pragma once

#include <string>

#include "support/EngineFixture.h"

namespace bw {
class AudioMixer;
class KeyValueStore;
} // namespace bw

namespace bladewheel::testing {

class FrontendFixture : public bw::testing::EngineFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    void RegisterTypes() override;

    // The engine with its systems installed (first call creates both).
    bw::Engine& Game();
    // A fresh engine on a fresh installation (store and process-wide game state) within one test.
    void Restart();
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

    // Scratch knives and targets carry only what the menu reads, not everything a run
    // needs: set before Game() to load them without the game's content rules.
    bool _withoutContentRules = false;

private:
    bool _ready = false;
    void WriteGameFiles();
};

} // namespace bladewheel::testing
