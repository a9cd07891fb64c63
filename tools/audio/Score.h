// Score: the notes of the music loop - a 36-bar song at 120 bpm (72 s) in C
// major, in six sections (intro, verse, chorus, breakdown, verse again with a
// bell, outro) whose last bar leads back into the first.
#pragma once

#include <vector>

namespace bw::tools::music {

constexpr float Bpm = 120.0f;
constexpr float StepSeconds = 60.0f / Bpm / 4.0f; // seconds per sixteenth
constexpr int StepsPerBar = 16;
constexpr int Bars = 36;
constexpr float LoopSeconds = Bars * StepsPerBar * StepSeconds;

enum class Voice { Kick, Snare, Clap, HatClosed, HatOpen, Shaker, Crash, Bass, Pad, Pluck, Arp, Lead, Bell };

struct Event {
    float Time = 0.0f; // seconds from the loop's start
    Voice Instrument = Voice::Kick;
    float Hz = 0.0f;         // pitched voices
    float Held = 0.0f;       // seconds
    float Velocity = 1.0f;   // 0..1
    float Pan = 0.0f;        // -1 left .. 1 right
    float Brightness = 0.5f; // pads: how open the filter is
};

// Every event of the song, in the order they were written.
std::vector<Event> BuildScore();

} // namespace bw::tools::music
