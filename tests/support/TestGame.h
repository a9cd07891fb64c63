// TestGame: the whole game on an engine of its own, installed as the program
// installs it; the one way tests (GameFixture, WindowedGame) and the fuzz entries
// make a game. It forgets what an earlier game left in the process before the
// engine is made, and what this one left after the engine is gone, so games in
// one process start alike. Needs no test framework.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/GameInstall.h"
#include "platform/core/Engine.h"
#include "platform/core/Result.h"

namespace bw::testing {

// Forgets every process-wide thing a game leaves behind its engine: the game's
// statics (mode, score, continue, best, the catalogue lists), the catalogue's
// rules, the language (back to English) and the shelf of decoded content.
void ResetGameState();

// How tests install the game over dataDir: the store, games service, analytics and
// GIFs all there, no window, signed in as player without being asked.
app::GameInstallDef TestInstallDef(const std::filesystem::path& dataDir, const std::string& player = "Tester");

struct TestGameDef {
    std::filesystem::path AssetsRoot{}; // the content
    std::filesystem::path DataDir{};    // the engine's data folder (empty: nothing is written)
    uint64_t Seed = 1;                  // the engine's random seed
    std::unique_ptr<Backend> Window{};  // the backend (empty: headless)
    int SlowLoadFrames = 0;             // EngineDef::SlowLoadFrames: frames each scene load is held back
    bool DesktopReducedMotion = false;  // headless: the desktop asks for less motion
};

class TestGame {
public:
    // Forgets what earlier games left, registers every type and makes the engine.
    explicit TestGame(TestGameDef def);
    // The engine goes, and what this game left in the process with it.
    ~TestGame();
    TestGame(const TestGame&) = delete;
    TestGame& operator=(const TestGame&) = delete;

    Engine& E() { return *_engine; }
    // Installs the game's systems; a second call only returns the first one's result.
    Result<void> Install(const app::GameInstallDef& def);
    bool Installed() const { return _installed.has_value(); }

private:
    std::unique_ptr<Engine> _engine;
    std::optional<Result<void>> _installed;
};

} // namespace bw::testing
