/*
 * Process-wide state is reset on both sides of an engine's life: before it is made, in case other
 * code left something, and after it is destroyed. In between, the types are registered, the engine
 * is built on the given window or a headless backend, and the game is installed at most once.
 */
#include "support/TestGame.h"

#include "content/AssetManager.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Assets.h"
#include "platform/core/Translation.h"

namespace bw::testing {

void ResetGameState() {
    app::ResetGameStatics();
    // The game's install sets them and a test may have cleared them; a fresh process has none.
    bladewheel::AssetManager::SetRules({});
    Translation::UseCatalog("en", {});
    AssetShelf::SetEnabled(false); // a replay test that stopped half-way may have left it on
}

app::GameInstallDef TestInstallDef(const std::filesystem::path& dataDir, const std::string& player) {
    return app::GameInstallDef{
        .DataDir = dataDir, .StateDir = dataDir, .PicturesDir = dataDir, .Window = false, .AutoPlayerName = player};
}

TestGame::TestGame(TestGameDef def) {
    ResetGameState();
    app::RegisterAllTypes();
    std::unique_ptr<Backend> backend =
        def.Window ? std::move(def.Window)
                   : std::make_unique<HeadlessBackend>(HeadlessDef{.ReducedMotion = def.DesktopReducedMotion});
    _engine = std::make_unique<Engine>(EngineDef{.AssetsRoot = def.AssetsRoot,
                                                 .DataDir = def.DataDir,
                                                 .Seed = def.Seed,
                                                 .SlowLoadFrames = def.SlowLoadFrames},
                                       std::move(backend));
}

TestGame::~TestGame() {
    // Destroyed before the reset, so state that the engine's own teardown touches is cleared as
    // well.
    _engine.reset();
    ResetGameState();
}

Result<void> TestGame::Install(const app::GameInstallDef& def) {
    // A failed result is kept too: Installed() then says true, and a second call does not retry,
    // even with another def.
    if (!_installed) _installed = app::InstallGame(*_engine, def);
    return *_installed;
}

} // namespace bw::testing
