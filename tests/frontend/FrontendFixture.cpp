/*
 * Gives the front end's tests direct access to the running game: scenes load into the engine that
 * Game() returns, and mixer parameters, stored integers and objects are read back from it, so
 * checks see live state.
 */
#include "frontend/FrontendFixture.h"

#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/store/KeyValueStore.h"

namespace bladewheel::testing {

bw::Scene* FrontendFixture::LoadScene(const std::string& name, bw::LoadMode mode) {
    Game();
    return Load(name, mode);
}

bw::AudioMixer& FrontendFixture::Mixer() { return Game().GetSystem<bw::AudioSystem>()->Mixer(); }

bw::KeyValueStore& FrontendFixture::Store() { return *Game().Find<bw::KeyValueStore>(); }

float FrontendFixture::Param(const std::string& name) {
    float v = -1e9f;
    EXPECT_TRUE(Mixer().GetFloat(name, v)) << "no mixer parameter " << name;
    return v;
}

int FrontendFixture::Stored(const std::string& key, int fallback) { return Store().GetInt(key, fallback); }

bw::GameObject* FrontendFixture::FindAny(const std::string& name) {
    bw::GameObject* found = nullptr;
    Game().ForEachObject(
        [&](bw::GameObject& o) {
            // The first match is kept; later objects of the same name are passed over.
            if (!found && o.Name == name) found = &o;
        },
        false);
    return found;
}

} // namespace bladewheel::testing
