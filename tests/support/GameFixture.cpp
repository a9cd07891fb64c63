/*
 * Installs the game on the lazily built engine at the first call to Game(), keeping everything it
 * stores in the test's scratch data folder. Game statics are reset before and after each test, so
 * state does not leak between tests sharing a process.
 */
#include "support/GameFixture.h"

#include "app/GameInstall.h"

namespace bw::testing {

void GameFixture::SetUp() {
    EngineFixture::SetUp();
    app::ResetGameStatics();
}

void GameFixture::TearDown() {
    EngineFixture::TearDown();
    // Comes after the base has destroyed the engine, which may still use the statics.
    app::ResetGameStatics();
}

void GameFixture::RegisterTypes() { app::RegisterAllTypes(); }

Engine& GameFixture::Game() {
    Engine& e = E();
    if (!_installed) {
        // Set before installing, so a failed install is reported once and not tried again.
        _installed = true;
        auto r = app::InstallGame(e, app::GameInstallDef{.DataDir = _data.Path(), .StateDir = _data.Path(),
                                                          .PicturesDir = _data.Path(), .Window = false,
                                                          .AutoPlayerName = "Tester"});
        EXPECT_TRUE(r.Ok()) << (r.Ok() ? "" : r.GetError().Message);
    }
    return e;
}

void ScratchGameFixture::LoadScratchScene(const std::string& name, const std::string& json) {
    // Both files must be in place before Game() creates the engine over this folder.
    std::filesystem::copy(BuildAssets() / "mixer.json", _assets.Path() / "mixer.json",
                          std::filesystem::copy_options::overwrite_existing);
    WriteAsset("scenes/" + name + ".json", json);
    Game();
    Load(name);
}

} // namespace bw::testing
