// MixerRenderer: the audio-thread half of the mixer. It owns the voices and
// the group buffers, applies queued commands at the start of each Render, and
// mixes in blocks of up to 256 frames: voices into their groups, then groups
// from the leaves up (effects, then gain) into their parents, Master into the
// output, then the mute and pause stages and a final clamp to [-1, 1].
// Every change of level glides over 256 frames (about 5 ms); a stopped voice
// fades out over the same time. A streamed clip's voice decodes a block at a
// time into a scratch buffer shared by every voice. Nothing here allocates,
// locks or logs after construction.
#pragma once

#include <vector>

#include "platform/audio/GainRamp.h"
#include "platform/audio/Limiter.h"
#include "platform/audio/LowPassFilter.h"
#include "platform/audio/MixerCommands.h"
#include "platform/audio/MixerDef.h"
#include "platform/audio/SpscQueue.h"

namespace bw {

class MixerRenderer {
public:
    static constexpr int BlockFrames = 256;
    static constexpr int RampFrames = 256;

    MixerRenderer(const MixerDef& def, int maxVoices, float sampleRate, MixerControls& controls,
                  SpscQueue<MixerCommand>& commands, SpscQueue<MixerEvent>& events);

    // Renders frames of interleaved stereo float into out (audio thread only).
    void Render(float* out, int frames);

private:
    struct Group {
        int Parent = -1;
        int FirstEffect = 0; // index into the controls' effect values
        float LastDb = 0.0f;
        GainRamp Gain;
        std::vector<LowPassFilter> Filters;
        std::vector<float> Buffer; // BlockFrames stereo frames
    };
    struct Voice {
        bool Active = false;
        bool Loop = false;
        bool Stopping = false;
        uint32_t Gen = 0;
        int Group = 0;
        const float* Samples = nullptr;
        int64_t Frames = 0;
        int Channels = 2; // of Samples: 1 plays on both sides
        ClipStream* Stream = nullptr;
        int64_t Position = 0;
        GainRamp Gain;
    };

    MixerControls& _controls;
    SpscQueue<MixerCommand>& _commands;
    SpscQueue<MixerEvent>& _events;
    std::vector<Group> _groups;
    std::vector<Voice> _voices;
    bool _heard = false; // a voice has played: from then on level changes glide
    Limiter _limiter;    // the master output stays under full scale
    GainRamp _mute;
    GainRamp _pause;
    std::vector<float> _streamBlock; // BlockFrames stereo frames decoded from a stream

    void ApplyCommands();
    void ReadControls();
    void RenderBlock(float* out, int n);
    void MixVoice(Voice& v, int slot, float* buf, int n);
    void MixStream(Voice& v, int slot, float* buf, int n);
    // Adds frames of src (channels per frame; mono goes to both sides) to the stereo dst at the voice's gain.
    static void AddScaled(Voice& v, const float* src, float* dst, int frames, int channels);
    void EndVoice(Voice& v, int slot);
};

} // namespace bw
