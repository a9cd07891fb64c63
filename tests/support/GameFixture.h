// GameFixture: a headless engine with the whole game installed (every type,
// physics, audio without a device, renderer and UI without a window, the store,
// the local games service signing in as "Tester", analytics and GIFs in the
// test's data folder), over the real content of the build or a scratch folder.
// Every test of the whole game runs on it (or, in a window, on WindowedGame):
// both make the game as a TestGame, so each engine starts on the process-wide
// state a fresh process has. A test that needs another seed or install sets
// _seed or _install before Game(); one that plays several games in a row quits
// between them with ResetEngine() or Restart().
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "support/EngineFixture.h"
#include "support/TestGame.h"

namespace bw::testing {

class GameFixture : public EngineFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    // The real content (override to use a scratch folder).
    std::filesystem::path AssetsRoot() override { return BuildAssets(); }
    // The engine with the game's types, created on first use; the game is not installed yet.
    Engine& E() override;
    // Installs the game's systems on the engine, creating it first; a failed install fails the test.
    Engine& Game();
    // Whether Game() installed the game on the current engine.
    bool InstallOk() const { return _installOk; }
    // Quits: the engine goes and the game's process-wide state with it; the next
    // Game() launches again on the same data folder.
    void ResetEngine() override;
    // Quits and empties the data folder: the next Game() is a first launch.
    void Restart();
    // Steps until pred holds or limit frames passed; returns whether it held.
    template <class Pred>
    bool StepUntil(Pred pred, int limit = 2000) {
        for (int i = 0; i < limit; ++i) {
            if (pred()) return true;
            Step();
        }
        return pred();
    }

    // How Game() installs; change it before the first Game().
    app::GameInstallDef _install = TestInstallDef(_data.Path());
    // Scratch knives and targets may carry only what a test reads, not everything
    // a run needs: set before Game() to load them without the game's content rules.
    bool _withoutContentRules = false;
    // How the engine is made; set before the first E() or Game().
    int _slowLoadFrames = 0;            // each scene load held back this many frames (a slow disk)
    bool _desktopReducedMotion = false; // the headless desktop asks for less motion

private:
    std::optional<TestGame> _game;
    bool _installOk = false;
};

// A GameFixture over a scratch assets folder holding the game's own mixer and
// physics layers, and the scenes and templates the test writes: the game's
// systems around a few hand-made objects.
class ScratchGameFixture : public GameFixture {
protected:
    void SetUp() override;
    std::filesystem::path AssetsRoot() override { return _assets.Path(); }
    // Writes scenes/<name>.json, installs the game and loads the scene.
    void LoadScratchScene(const std::string& name, const std::string& json);
};

} // namespace bw::testing
