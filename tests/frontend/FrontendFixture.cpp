/*
 * Runs the game on a headless engine over a test's own asset and data folders. SetUp clears the
 * process-wide state and copies the two files the engine reads when it is made; the first call of
 * Game then installs the game, and the scene, mixer, store and lookup helpers all go through that
 * call. Restart drops the engine, its stored data and the static state but keeps the asset files,
 * so a test can begin again on the content it wrote.
 */
#include "frontend/FrontendFixture.h"

#include <filesystem>
#include <memory>

#include "app/GameInstall.h"
#include "content/AssetManager.h"
#include "gameplay/StartGame.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/store/KeyValueStore.h"

namespace bladewheel::testing {
namespace {

// Process-wide game state starts afresh for every engine.
void ResetGameState() {
    bw::app::ResetGameStatics();
    StartGame::Retryed = false;
    StartGame::Mode = GameModeEnum::Menu;
}

} // namespace

void FrontendFixture::SetUp() {
    EngineFixture::SetUp();
    ResetGameState();
    WriteGameFiles();
}

void FrontendFixture::WriteGameFiles() {
    // The game's own mixer and physics layers (read when the engine is made);
    // everything else is the test's.
    for (const char* file : {"mixer.json", "physics.json"}) {
        // With an error code a failed copy becomes a named test failure instead of an exception.
        std::error_code ec;
        std::filesystem::copy_file(std::filesystem::path(BW_SOURCE_ASSETS) / file, _assets.Path() / file,
                                   std::filesystem::copy_options::overwrite_existing, ec);
        ASSERT_FALSE(ec) << "cannot copy " << file << ": " << ec.message();
    }
}

void FrontendFixture::TearDown() {
    // The base goes first, so the statics are cleared last and the next test finds them fresh.
    EngineFixture::TearDown();
    ResetGameState();
}

void FrontendFixture::Restart() {
    ResetEngine();
    // Makes the next Game() install again on the new engine.
    _ready = false;
    ResetGameState();
    // A fresh installation: nothing stored survives into the next engine.
    for (const auto& entry : std::filesystem::directory_iterator(_data.Path())) std::filesystem::remove_all(entry.path());
}

void FrontendFixture::RegisterTypes() { bw::app::RegisterAllTypes(); }

bw::Engine& FrontendFixture::Game() {
    if (_ready) return E();
    // Set before the installation, so one that fails is reported once and not tried again by the
    // next helper.
    _ready = true;
    bw::Engine& e = E();
    bw::app::GameInstallDef def;
    def.DataDir = _data.Path();
    def.AutoPlayerName = "Tester";
    auto installed = bw::app::InstallGame(e, def);
    EXPECT_TRUE(installed.Ok()) << (installed.Ok() ? "" : installed.GetError().Message);
    // Read only at installation: changing the flag later has no effect until a Restart.
    if (_withoutContentRules) bladewheel::AssetManager::SetRules({});
    return e;
}

bw::Scene* FrontendFixture::LoadScene(const std::string& name, bw::LoadMode mode) {
    Game();
    return Load(name, mode);
}

bw::AudioMixer& FrontendFixture::Mixer() { return Game().GetSystem<bw::AudioSystem>()->Mixer(); }

bw::KeyValueStore& FrontendFixture::Store() { return *Game().Find<bw::KeyValueStore>(); }

float FrontendFixture::Param(const std::string& name) {
    // An unknown parameter returns this value, far from any real level.
    float v = -1e9f;
    EXPECT_TRUE(Mixer().GetFloat(name, v)) << "no mixer parameter " << name;
    return v;
}

int FrontendFixture::Stored(const std::string& key, int fallback) { return Store().GetInt(key, fallback); }

bw::GameObject* FrontendFixture::FindAny(const std::string& name) {
    bw::GameObject* found = nullptr;
    Game().ForEachObject(
        [&](bw::GameObject& o) {
            if (!found && o.Name == name) found = &o;
        },
        false);
    return found;
}

} // namespace bladewheel::testing
