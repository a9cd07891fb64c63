#include "platform/backend/sdl/SdlAudioDevice.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstring>
#include <string>

#include "platform/audio/AudioMixer.h"
#include "platform/core/Log.h"

namespace bw {
namespace {

void Callback(void* user, Uint8* stream, int bytes) {
    auto* mixer = static_cast<AudioMixer*>(user);
    mixer->Render(reinterpret_cast<float*>(stream), bytes / int(2 * sizeof(float)));
}

extern "C" void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// ALSA prints its own lines ("ALSA lib pcm.c: ... Unknown PCM") straight to
// stderr while SDL probes it on machines without sound. Unless the player asked
// for every line, its message handler is replaced with one that drops them; the
// library stays loaded (this handle is never closed), so the handler holds for
// SDL's own load of it. Nothing happens where ALSA is not installed.
void QuietAlsa() {
    if (Log::EchoLevel() == Log::Level::Info) return;
    static void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&IgnoreAlsaMessage);
}

} // namespace

bool SdlAudioDevice::Start(AudioMixer& mixer, int bufferFrames) {
    Stop();
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("audio: no audio driver (") + SDL_GetError() + "); the game plays silently");
        return false;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver && std::strcmp(driver, "dummy") == 0) {
        Log::Info("audio: the dummy driver is selected; the mixer runs in step with the clock");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = AudioMixer::SampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = Uint16(bufferFrames);
    want.callback = Callback;
    want.userdata = &mixer;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware wants.
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        Log::Warning(std::string("audio: cannot open an output device (") + SDL_GetError() +
                     "); the mixer runs in step with the clock, unheard");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(id, 0);
    Log::Info("audio: output on " + std::string(driver ? driver : "?") + ", 48000 Hz, " + std::to_string(have.samples) +
              " frames per buffer");
    _id = id;
    _bufferFrames = int(have.samples);
    return true;
}

void SdlAudioDevice::Stop() {
    if (_id == 0) return;
    SDL_CloseAudioDevice(_id);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    _id = 0;
    _bufferFrames = 0;
}

} // namespace bw
