// The engine's audio: clips, sources, the mixer and the output device.
//
//   AudioClip      (AudioClip.h)      a WAV or Ogg Vorbis file decoded to 48 kHz stereo float
//   AudioSource    (AudioSource.h)    component: clip, loop, play on create, volume, output group
//   AudioMixer     (AudioMixer.h)     groups, exposed parameters (SetFloat/GetFloat), voices
//   AudioMixerGroup(AudioMixerGroup.h) a bus of the mixer; leads to its mixer
//   MixerDef       (MixerDef.h)       the mixer as data (assets/mixer.json)
//   AudioSystem    (AudioSystem.h)    engine system owning the mixer, playing it through a device
//   AudioDevice    (AudioDevice.h)    an output the backend brings; SteppedAudioDevice without one
//   WavReader      (WavReader.h)      RIFF/WAVE files, PCM and float
//
// The AudioSystem owns the mixer; the mixer owns its groups; voices keep their
// clips alive; the Assets cache owns loaded clips. The game thread and the
// audio thread share only lock-free queues and atomics. Depends on the engine
// core and stb_vorbis; never on SDL (the backends bring the device) or game code.
#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/MixerDef.h"
#include "platform/core/Result.h"

namespace bw {

class Engine;

// Registers the audio component types ("AudioSource"); call before loading scenes.
void RegisterAudioTypes();

// Sets up audio on an engine: registers the types and the ".wav"/".ogg" loaders,
// reads the mixer file (AudioDef::MixerFile) and adds the AudioSystem. Fails,
// adding nothing, when the mixer file is missing or bad.
Result<AudioSystem*> InstallAudio(Engine& engine, const AudioDef& def = {});

} // namespace bw
