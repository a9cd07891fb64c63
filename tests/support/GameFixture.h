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

} // namespace bw::testing
