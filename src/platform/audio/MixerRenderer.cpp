/*
 * Turns queued start, stop and volume commands plus a set of atomic control values into
 * interleaved stereo output. A command changes a voice slot, the voice adds its scaled samples to
 * its group's buffer, and the group loop carries those sums up to the output. Ended voices go back
 * through the event queue, tagged with slot and generation, so the other side can tell which sound
 * finished. Commands must be applied before any block is mixed, and controls are re-read before
 * each block. Group buffers hold data for one block only, while voices, ramps and filters carry
 * their state across calls.
 */
#include "platform/audio/MixerRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio/ClipStream.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define BW_AUDIO_FTZ 1
#endif

namespace bw {

float GainFromDecibels(float db) {
    // Returning exactly 0 here matters: RenderBlock compares a group's gain with 0.0f to skip
    // silent groups. Above that, -20 dB gives 0.1, and 30 dB is held to 24 dB, about 15.85.
    if (!(db > -80.0f)) return 0.0f; // also NaN
    return std::pow(10.0f, std::min(db, 24.0f) / 20.0f);
}

MixerRenderer::MixerRenderer(const MixerDef& def, int maxVoices, float sampleRate, MixerControls& controls,
                             SpscQueue<MixerCommand>& commands, SpscQueue<MixerEvent>& events)
    : _controls(controls), _commands(commands), _events(events) {
    int effect = 0;
    for (const MixerGroupDef& gd : def.Groups) {
        Group g;
        g.Parent = gd.Parent;
        // Effects of all groups share one flat index in definition order. Groups with 1, 0 and 2
        // effects get FirstEffect 0, 1 and 1.
        g.FirstEffect = effect;
        g.LastDb = gd.GainDb;
        g.Gain.Reset(GainFromDecibels(gd.GainDb));
        for (const MixerEffectDef& e : gd.Effects) {
            LowPassFilter f;
            f.Reset(e.CutoffHz, sampleRate);
            g.Filters.push_back(f);
            ++effect;
        }
        g.Buffer.assign(size_t(2 * BlockFrames), 0.0f);
        _groups.push_back(std::move(g));
    }
    _voices.resize(size_t(maxVoices));
    _streamBlock.assign(size_t(2 * BlockFrames), 0.0f);
    _mute.Reset(controls.Muted.load() ? 0.0f : 1.0f);
    _pause.Reset(controls.Paused.load() ? 0.0f : 1.0f);
}

void MixerRenderer::Render(float* out, int frames) {
#ifdef BW_AUDIO_FTZ
    // Flush denormals to zero while mixing: decaying filter states would
    // otherwise crawl through the slow denormal range.
    const unsigned int csr = _mm_getcsr();
    _mm_setcsr(csr | 0x8040);
#endif
    ApplyCommands();
    for (int done = 0; done < frames;) {
        // A request for 600 frames is mixed as 256, 256 and 88, so no block outgrows the group
        // buffers or the stream scratch.
        const int n = std::min(frames - done, BlockFrames);
        ReadControls();
        RenderBlock(out + 2 * done, n);
        done += n;
    }
#ifdef BW_AUDIO_FTZ
    _mm_setcsr(csr);
#endif
}

void MixerRenderer::ApplyCommands() {
    MixerCommand c;
    while (_commands.Pop(c)) {
        if (c.Slot >= _voices.size()) continue;
        Voice& v = _voices[c.Slot];
        switch (c.Type) {
        case MixerCommand::Kind::Start:
            v.Active = true;
            v.Loop = c.Loop;
            v.Stopping = false;
            v.Gen = c.Gen;
            v.Group = std::clamp(c.Group, 0, int(_groups.size()) - 1);
            v.Samples = c.Samples;
            v.Frames = c.Frames;
            v.Channels = c.Channels == 1 ? 1 : 2;
            v.Stream = c.Stream;
            v.Position = 0;
            v.Gain.Reset(c.Volume);
            break;
        case MixerCommand::Kind::Stop:
            // The generation must match, so a late Stop meant for a slot's earlier sound can't cut
            // off its current one. A repeated Stop is ignored and leaves the running fade alone.
            if (v.Active && v.Gen == c.Gen && !v.Stopping) {
                v.Stopping = true;
                v.Gain.SetTarget(0.0f, RampFrames);
                // A voice already at zero has nothing to fade, so its slot is given back at once.
                if (v.Gain.Current == 0.0f) EndVoice(v, c.Slot);
            }
            break;
        case MixerCommand::Kind::SetVolume:
            // A stopping voice refuses new volumes, as one would replace the fade's zero target.
            if (v.Active && v.Gen == c.Gen && !v.Stopping) v.Gain.SetTarget(c.Volume, RampFrames);
            break;
        }
    }
}

void MixerRenderer::ReadControls() {
    for (size_t i = 0; i < _groups.size(); ++i) {
        Group& g = _groups[i];
        const float db = _controls.GroupGainDb[i].load(std::memory_order_relaxed);
        // The decibel conversion and the new ramp happen only when the value differs from the last
        // one seen.
        if (db != g.LastDb) {
            g.LastDb = db;
            // Before anything has played there is no click to smooth: the level
            // set at start-up (the player's switches) holds from the first sample.
            if (_heard) g.Gain.SetTarget(GainFromDecibels(db), RampFrames);
            else g.Gain.Reset(GainFromDecibels(db));
        }
        for (size_t e = 0; e < g.Filters.size(); ++e)
            g.Filters[e].SetTarget(_controls.EffectValue[size_t(g.FirstEffect) + e].load(std::memory_order_relaxed));
    }
    _mute.SetTarget(_controls.Muted.load(std::memory_order_relaxed) ? 0.0f : 1.0f, RampFrames);
    _pause.SetTarget(_controls.Paused.load(std::memory_order_relaxed) ? 0.0f : 1.0f, RampFrames);
}

// Clears the sample and stream pointers, so callers must return or move on without touching the
// voice's source again.
void MixerRenderer::EndVoice(Voice& v, int slot) {
    v.Active = false;
    v.Samples = nullptr;
    v.Stream = nullptr;
    // Never fails: a slot is reused only after its event was taken, so at most
    // one event per slot is ever waiting and the queue holds one per slot.
    _events.Push(MixerEvent{uint16_t(slot), v.Gen});
}

void MixerRenderer::AddScaled(Voice& v, const float* src, float* dst, int m, int channels) {
    if (channels == 1) {
        for (int k = 0; k < m; ++k) {
            const float s = src[k] * v.Gain.Next();
            dst[2 * k] += s;
            dst[2 * k + 1] += s;
        }
        return;
    }
    // A steady gain needs no per-frame stepping, so both channels run through one flat loop.
    if (!v.Gain.Gliding()) {
        const float g = v.Gain.Current;
        for (int k = 0; k < 2 * m; ++k) dst[k] += src[k] * g;
        return;
    }
    for (int k = 0; k < m; ++k) {
        // The ramp steps once per frame, not per sample, which keeps left and right at the same
        // gain.
        const float g = v.Gain.Next();
        dst[2 * k] += src[2 * k] * g;
        dst[2 * k + 1] += src[2 * k + 1] * g;
    }
}

void MixerRenderer::MixStream(Voice& v, int slot, float* buf, int n) {
    bool rewound = false; // a stream that yields nothing right after a rewind is empty: end it
    int i = 0;
    while (i < n) {
        // A read may return fewer frames than asked; the loop keeps asking until the block is full
        // or the voice ends.
        const int got = v.Stream->Read(_streamBlock.data(), n - i);
        if (got <= 0) {
            if (!v.Loop || rewound) {
                EndVoice(v, slot);
                return;
            }
            v.Stream->Rewind();
            rewound = true;
            continue;
        }
        // Frames arrived, so a later end of stream may rewind again, even within this block.
        rewound = false;
        AddScaled(v, _streamBlock.data(), buf + 2 * i, got, 2);
        i += got;
        if (v.Stopping && !v.Gain.Gliding()) {
            EndVoice(v, slot);
            return;
        }
    }
}

void MixerRenderer::MixVoice(Voice& v, int slot, float* buf, int n) {
    if (v.Stream) {
        MixStream(v, slot, buf, n);
        return;
    }
    int i = 0;
    while (i < n) {
        if (v.Position >= v.Frames) {
            // A looping clip with no frames must end here, or the loop would never advance.
            if (!v.Loop || v.Frames == 0) {
                EndVoice(v, slot);
                return;
            }
            v.Position = 0;
        }
        // Each pass stops at the block's end or the clip's end. A looping 100-frame clip started
        // at 0 fills a 256-frame block with runs of 100, 100 and 56, leaving Position at 56.
        const int m = int(std::min<int64_t>(n - i, v.Frames - v.Position));
        AddScaled(v, v.Samples + v.Channels * v.Position, buf + 2 * i, m, v.Channels);
        i += m;
        v.Position += m;
        if (v.Stopping && !v.Gain.Gliding()) {
            EndVoice(v, slot);
            return;
        }
    }
    // A one-shot that ends exactly at the block's end is done now, not a block later.
    if (!v.Loop && v.Position >= v.Frames) EndVoice(v, slot);
}

void MixerRenderer::RenderBlock(float* out, int n) {
    for (Group& g : _groups) std::fill(g.Buffer.begin(), g.Buffer.begin() + 2 * n, 0.0f);

    // While paused and already faded out, voices hold their place.
    const bool holding = _pause.Target == 0.0f && !_pause.Gliding();
    for (size_t s = 0; s < _voices.size(); ++s) {
        Voice& v = _voices[s];
        if (!v.Active) continue;
        _heard = true;
        if (holding) {
            // Held voices aren't mixed, so their fade would never progress; a stopped one ends
            // immediately instead.
            if (v.Stopping) EndVoice(v, int(s));
            continue;
        }
        MixVoice(v, int(s), _groups[size_t(v.Group)].Buffer.data(), n);
    }

    // Children come after their parents, so walking backwards mixes leaves first.
    std::fill(out, out + 2 * n, 0.0f);
    for (size_t i = _groups.size(); i-- > 0;) {
        Group& g = _groups[i];
        // A silent group is dropped along with whatever its children added to it. Its voices were
        // still mixed above, so they keep their place in time and come back in step when the level
        // rises.
        if (g.Gain.Current == 0.0f && !g.Gain.Gliding()) {
            for (LowPassFilter& f : g.Filters) f.Settle(); // silent: nothing to carry over
            continue;
        }
        float* buf = g.Buffer.data();
        for (LowPassFilter& f : g.Filters) f.ProcessStereo(buf, n);
        g.Gain.ApplyStereo(buf, n);
        // A group with no parent writes straight to the output.
        float* dst = g.Parent >= 0 ? _groups[size_t(g.Parent)].Buffer.data() : out;
        for (int k = 0; k < 2 * n; ++k) dst[k] += buf[k];
    }

    _mute.ApplyStereo(out, n);
    _pause.ApplyStereo(out, n);
    // The limiter runs after mute and pause, so it works on the level that is really sent out.
    _limiter.ApplyStereo(out, n);
    for (int k = 0; k < 2 * n; ++k) out[k] = std::clamp(out[k], -1.0f, 1.0f);
}

} // namespace bw
