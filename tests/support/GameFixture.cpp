/*
 * The game lives in an optional TestGame made on the first E(), and overriding E() sends the base
 * fixture's Step, Tap and Load to that engine instead of one made by the base. Game() adds the
 * install on top, once per engine. Quitting drops the TestGame, so changed settings count from the
 * next E().
 */
#include "support/GameFixture.h"

#include "content/AssetManager.h"

namespace bw::testing {

void GameFixture::SetUp() {
    EngineFixture::SetUp();
    ResetGameState(); // whatever a test before this one, of any kind, left behind
}

void GameFixture::TearDown() {
    _game.reset();
    EngineFixture::TearDown();
}

Engine& GameFixture::E() {
    if (!_game)
        _game.emplace(TestGameDef{.AssetsRoot = AssetsRoot(),
                                  .DataDir = _data.Path(),
                                  .Seed = _seed,
                                  .SlowLoadFrames = _slowLoadFrames,
                                  .DesktopReducedMotion = _desktopReducedMotion});
    return _game->E();
}

Engine& GameFixture::Game() {
    Engine& e = E();
    if (!_game->Installed()) {
        Result<void> r = _game->Install(_install);
        _installOk = r.Ok();
        EXPECT_TRUE(r.Ok()) << (r.Ok() ? "" : r.GetError().Message);
        // The install sets the rules, so clearing them has to come after it.
        if (_withoutContentRules) bladewheel::AssetManager::SetRules({});
    }
    return e;
}

void GameFixture::ResetEngine() {
    _game.reset();
    _installOk = false;
}

void GameFixture::Restart() {
    // The engine goes first, so nothing it may write while closing is left in the emptied folder.
    ResetEngine();
    for (const auto& entry : std::filesystem::directory_iterator(_data.Path()))
        std::filesystem::remove_all(entry.path());
}

void ScratchGameFixture::SetUp() {
    GameFixture::SetUp();
    // Read when the engine is made; everything else is the test's.
    for (const char* file : {"mixer.json", "physics.json"}) {
        std::error_code ec;
        std::filesystem::copy_file(BuildAssets() / file, _assets.Path() / file,
                                   std::filesystem::copy_options::overwrite_existing, ec);
        ASSERT_FALSE(ec) << "cannot copy " << file << ": " << ec.message();
    }
}

void ScratchGameFixture::LoadScratchScene(const std::string& name, const std::string& json) {
    WriteAsset("scenes/" + name + ".json", json);
    Game();
    Load(name);
}

} // namespace bw::testing
