// GameFixture: a headless engine with the whole game installed (every type,
// physics, audio without a device, renderer and UI without a window, an
// in-memory or scratch-folder store, the local games service signing in as
// "Tester"), over the real content of the build or a scratch folder.
#pragma once

#include "support/EngineFixture.h"

namespace bw::testing {

class GameFixture : public EngineFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    void RegisterTypes() override;
    // The real content (override to use a scratch folder).
    std::filesystem::path AssetsRoot() override { return BuildAssets(); }
    // Installs the game's systems on the engine, creating it first.
    Engine& Game();
    // Steps until pred holds or limit frames passed; returns whether it held.
    template <class Pred>
    bool StepUntil(Pred pred, int limit = 2000) {
        for (int i = 0; i < limit; ++i) {
            if (pred()) return true;
            Step();
        }
        return pred();
    }
    bool _installed = false;
};

// A GameFixture over a scratch assets folder holding the real mixer and one
// scene of the test's own: the game's systems around a few hand-made objects.
class ScratchGameFixture : public GameFixture {
protected:
    std::filesystem::path AssetsRoot() override { return _assets.Path(); }
    // Writes scenes/<name>.json, installs the game and loads the scene.
    void LoadScratchScene(const std::string& name, const std::string& json);
};

} // namespace bw::testing
