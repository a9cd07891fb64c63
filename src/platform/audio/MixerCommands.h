// MixerCommands: what crosses between the game thread and the audio thread.
// Commands (game -> audio) start, stop and re-level voices; events (audio ->
// game) report voices that have ended so the game side can free their slot and
// release the clip. Level and cutoff changes do not travel here: they are
// atomics read once per block (MixerControls).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace bw {

class ClipStream;

struct MixerCommand {
    enum class Kind : uint8_t { Start, Stop, SetVolume };
    Kind Type = Kind::Start;
    bool Loop = false;
    uint16_t Slot = 0;
    uint32_t Gen = 0;
    int Group = 0;
    float Volume = 1.0f;
    const float* Samples = nullptr; // Channels per frame (interleaved stereo or mono); kept alive by the game side
    int64_t Frames = 0;
    int Channels = 2;
    ClipStream* Stream = nullptr; // a streamed clip's decoder instead of Samples; owned by the game side
};

struct MixerEvent {
    uint16_t Slot = 0;
    uint32_t Gen = 0;
};

// Levels and switches written by the game thread and read by the audio thread.
struct MixerControls {
    std::unique_ptr<std::atomic<float>[]> GroupGainDb; // per group (dB)
    std::unique_ptr<std::atomic<float>[]> EffectValue; // per effect, flat in group order (Hz)
    std::atomic<bool> Muted{false};
    std::atomic<bool> Paused{false};
};

} // namespace bw
