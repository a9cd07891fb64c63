/*
 * Equips an engine with audio, reading the mixer settings first because that is the one step here
 * that returns an error, and registering types, loaders and the system only afterwards.
 */
#include "platform/audio/Audio.h"

#include <cassert>

#include "platform/core/Engine.h"

namespace bw {

void RegisterAudioTypes() { AudioSource::Register(); }

Result<AudioSystem*> InstallAudio(Engine& engine, const AudioDef& def) {
    // Builds with NDEBUG drop these asserts, so keeping to the limits is then up to the caller.
    assert(!engine.GetSystem<AudioSystem>() && "InstallAudio: audio is already installed on this engine");
    assert(def.MaxVoices > 0 && def.MaxVoices <= 4096 && "InstallAudio: MaxVoices must be 1 to 4096");
    assert(def.BufferFrames >= 64 && def.BufferFrames <= 8192 && "InstallAudio: BufferFrames must be 64 to 8192");
    MixerDef mixer = DefaultMixerDef();
    if (!def.MixerFile.empty()) {
        auto loaded = LoadMixerFile(engine.GetAssets(), def.MixerFile);
        if (!loaded) return loaded.GetError();
        mixer = std::move(loaded.Value());
    }
    RegisterAudioTypes();
    RegisterAudioLoaders(engine.GetAssets());
    return &engine.AddSystem(std::make_unique<AudioSystem>(engine, mixer, def));
}

} // namespace bw
