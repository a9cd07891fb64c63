// The song, bar by bar.
#include "Score.h"

#include <map>
#include <sstream>
#include <string>

#include "Dsp.h"

namespace bw::tools::music {

namespace {

// Builds the song as a flat list of timed events. BuildScore walks the bars in order and, for
// each, lets Drums, Harmony and Melody append to one shared Writer, which turns bar and
// sixteenth-step positions into seconds. SectionOf decides which pattern a bar gets, while the
// chord and tune tables supply the pitches. The tables are indexed by bar number, so their sizes
// and the section boundaries have to change together.
struct Chord {
    const char* Root;     // bass note
    const char* Notes[3]; // a close voicing round middle C
};

// Built once, on the first call. Harmony looks chords up with at(), so a name in the progression
// that has no entry here throws std::out_of_range.
const std::map<std::string, Chord>& Chords() {
    static const std::map<std::string, Chord> chords = {
        {"C", {"C2", {"E4", "G4", "C5"}}}, {"G", {"G2", {"D4", "G4", "B4"}}},  {"Am", {"A2", {"E4", "A4", "C5"}}},
        {"F", {"F2", {"F4", "A4", "C5"}}}, {"Em", {"E2", {"E4", "G4", "B4"}}}, {"Dm", {"D2", {"D4", "F4", "A4"}}},
    };
    return chords;
}

// Chord of each bar.
const char* const Progression[Bars] = {
    "C",  "Am", "F",  "G",                       // intro
    "C",  "G",  "Am", "F",  "C",  "G", "F", "G", // verse
    "Am", "F",  "C",  "G",  "Am", "F", "G", "G", // chorus
    "F",  "G",  "Em", "Am",                      // breakdown
    "C",  "G",  "Am", "F",  "C",  "G", "F", "G", // verse again
    "F",  "G",  "C",  "G",                       // outro, back to the top
};

enum class Section { Intro, Verse, Chorus, Breakdown, Verse2, Outro };

// Each limit is the first bar of the next section, so bars 4 to 11 are the verse. The same numbers
// return as table offsets in Melody and as single-bar tests in Drums and Harmony; moving a
// boundary means changing those too. Any bar from 32 up counts as the outro.
Section SectionOf(int bar) {
    if (bar < 4) return Section::Intro;
    if (bar < 12) return Section::Verse;
    if (bar < 20) return Section::Chorus;
    if (bar < 24) return Section::Breakdown;
    if (bar < 32) return Section::Verse2;
    return Section::Outro;
}

// Melodies: "note:sixteenths" tokens, "-" for a rest; one string per bar.
const char* const VerseTune[8] = {
    "E5:2 G5:2 C6:3 B5:1 G5:2 E5:2 G5:4", "D5:2 G5:2 B5:3 A5:1 G5:4 -:4",
    "C5:2 E5:2 A5:3 G5:1 E5:2 A5:2 C6:4", "A5:3 G5:1 F5:2 E5:2 F5:4 -:4",
    "E5:2 G5:2 C6:3 D6:1 E6:4 D6:2 C6:2", "B5:2 G5:2 D6:4 B5:4 -:4",
    "A5:2 C6:2 F6:3 E6:1 D6:2 C6:2 A5:4", "B5:3 C6:1 D6:4 G5:4 -:4",
};
// Replaces the last four bars of VerseTune in the second verse. As in the other tune tables, the
// lengths in each string add up to 16; Tune does not check this, and a longer bar would run into
// the next one.
const char* const Verse2Ending[4] = {
    "G5:2 C6:2 E6:3 D6:1 C6:2 G5:2 E6:4",
    "D6:2 B5:2 G5:2 B5:2 D6:4 G6:4",
    "F6:3 E6:1 D6:2 C6:2 A5:2 C6:2 F6:4",
    "D6:4 B5:2 G5:2 -:8",
};
const char* const ChorusTune[8] = {
    "A5:4 C6:2 E6:2 D6:3 C6:1 B5:2 C6:2", "A5:6 F5:2 A5:2 C6:2 F6:4",           "E6:3 D6:1 C6:2 G5:2 E6:3 D6:1 C6:4",
    "D6:4 B5:2 G5:2 B5:4 D6:4",           "E6:4 C6:2 A5:2 E6:3 F6:1 E6:2 D6:2", "C6:4 A5:2 F5:2 A5:2 C6:2 F6:4",
    "G6:4 F6:2 E6:2 D6:4 B5:4",           "D6:2 C6:2 B5:2 A5:2 G5:8",
};
const char* const BreakdownTune[4] = {"C6:4 A5:4 F5:8", "D6:4 B5:4 G5:8", "E6:4 B5:4 G5:4 E5:4", "A5:4 C6:4 E6:8"};
const char* const OutroTune[4] = {
    "A5:2 C6:2 F6:4 E6:2 D6:2 C6:4",
    "B5:2 D6:2 G6:4 F6:2 E6:2 D6:4",
    "E6:4 C6:4 G5:4 E5:4",
    "D5:2 G5:2 B5:2 D6:2 G6:8",
};

// Collects the events and is the one place where steps become seconds, so the pattern code can
// work purely in sixteenths.
class Writer {
public:
    void Note(Voice v, int bar, float step, float hz, float heldSteps, float velocity, float pan = 0.0f,
              float brightness = 0.5f) {
        Event e;
        // At 0.125 s per step, bar 1, step 4 gives (16 + 4) * 0.125 = 2.5 s. Steps may be
        // fractional.
        e.Time = (static_cast<float>(bar * StepsPerBar) + step) * StepSeconds;
        e.Instrument = v;
        e.Hz = hz;
        e.Held = heldSteps * StepSeconds;
        e.Velocity = velocity;
        e.Pan = pan;
        e.Brightness = brightness;
        _events.push_back(e);
    }

    // Pitch and held time are zero because the drum voices take neither.
    void Hit(Voice v, int bar, float step, float velocity, float pan = 0.0f) {
        Note(v, bar, step, 0.0f, 0.0f, velocity, pan);
    }

    // Plays one bar of a tune from its first step. Legato shortens only the sounding part of a
    // note, not its place in the bar: "G5:4" at 0.9 sounds for 3.6 steps, and the next note still
    // starts 4 steps later.
    void Tune(Voice v, int bar, const char* text, float velocity, float pan = 0.0f, float legato = 0.9f) {
        std::istringstream in(text);
        std::string token;
        float step = 0.0f;
        while (in >> token) {
            size_t colon = token.find(':');
            float length = std::stof(token.substr(colon + 1));
            std::string name = token.substr(0, colon);
            // A rest writes no event, but the step below still advances past it.
            if (name != "-") Note(v, bar, step, dsp::NoteHz(name), length * legato, velocity, pan);
            step += length;
        }
    }

    // Moves the list out instead of copying it, so this should be the last call on a Writer.
    std::vector<Event> Take() { return std::move(_events); }

private:
    std::vector<Event> _events;
};

void Drums(Writer& w, int bar) {
    const Section s = SectionOf(bar);
    const bool odd = bar % 2 == 1;
    // Steps 0, 4, 8 and 12 are the beats; these hits fall halfway between them.
    auto offbeatHats = [&](float velocity) {
        for (int st : {2, 6, 10, 14}) w.Hit(Voice::HatClosed, bar, static_cast<float>(st), velocity, 0.25f);
    };
    switch (s) {
    case Section::Intro:
        offbeatHats(bar == 0 ? 0.35f : 0.5f);
        // The intro builds up bar by bar: hats alone, then the shaker, then kicks on two beats,
        // and finally three kicks and a snare roll.
        if (bar >= 1)
            for (int st = 0; st < 16; ++st)
                w.Hit(Voice::Shaker, bar, static_cast<float>(st), st % 2 ? 0.25f : 0.4f, -0.3f);
        if (bar == 2)
            for (int st : {0, 8}) w.Hit(Voice::Kick, bar, static_cast<float>(st), 0.8f);
        if (bar == 3) {
            for (int st : {0, 4, 8}) w.Hit(Voice::Kick, bar, static_cast<float>(st), 0.85f);
            // The roll rises from 0.35 on step 12 to 0.71 on step 15, leading into the verse.
            for (int st = 12; st < 16; ++st)
                w.Hit(Voice::Snare, bar, static_cast<float>(st), 0.35f + 0.12f * (st - 12));
        }
        break;
    case Section::Verse:
    case Section::Verse2:
    case Section::Outro: {
        // These are the first bars of the two verses. The outro shares this case but gets no
        // crash.
        if (bar == 4 || bar == 24) w.Hit(Voice::Crash, bar, 0.0f, 0.8f, -0.2f);
        for (int st : {0, 4, 8, 12}) w.Hit(Voice::Kick, bar, static_cast<float>(st), 1.0f);
        // The closing bars of the outro and of both verses.
        const bool fill = bar == Bars - 1 || bar == 11 || bar == 31;
        for (int st : {4, 12}) {
            w.Hit(Voice::Snare, bar, static_cast<float>(st), 0.85f);
            w.Hit(Voice::Clap, bar, static_cast<float>(st), 0.6f, 0.1f);
        }
        for (int st = 0; st < 16; ++st) {
            if (st % 4 == 2) {
                // The open hat rings at the end of every second bar, but gives way in fill bars,
                // where the snare takes steps 13 to 15.
                bool open = st == 14 && odd && !fill;
                w.Hit(open ? Voice::HatOpen : Voice::HatClosed, bar, static_cast<float>(st), open ? 0.5f : 0.6f, 0.25f);
            } else if (st % 2 == 1) {
                w.Hit(Voice::HatClosed, bar, static_cast<float>(st), 0.25f, 0.25f);
            }
        }
        if (s == Section::Verse2)
            for (int st = 0; st < 16; ++st)
                w.Hit(Voice::Shaker, bar, static_cast<float>(st), st % 2 ? 0.3f : 0.45f, -0.3f);
        if (fill)
            for (int st : {13, 14, 15}) w.Hit(Voice::Snare, bar, static_cast<float>(st), 0.5f + 0.12f * (st - 13));
        break;
    }
    case Section::Chorus:
        if (bar == 12) w.Hit(Voice::Crash, bar, 0.0f, 0.9f, 0.2f);
        for (int st : {0, 4, 8, 12}) w.Hit(Voice::Kick, bar, static_cast<float>(st), 1.0f);
        // An extra, softer kick just before the third beat, in every second bar.
        if (odd) w.Hit(Voice::Kick, bar, 7.0f, 0.6f);
        for (int st : {4, 12}) {
            w.Hit(Voice::Snare, bar, static_cast<float>(st), 0.9f);
            w.Hit(Voice::Clap, bar, static_cast<float>(st), 0.8f, -0.1f);
        }
        for (int st = 0; st < 16; ++st) {
            bool open = st % 4 == 2;
            w.Hit(open ? Voice::HatOpen : Voice::HatClosed, bar, static_cast<float>(st), open ? 0.35f : 0.3f, 0.25f);
        }
        for (int st = 0; st < 16; st += 2) w.Hit(Voice::Shaker, bar, static_cast<float>(st), 0.4f, -0.3f);
        if (bar == 19)
            for (int st : {12, 13, 14, 15}) w.Hit(Voice::Snare, bar, static_cast<float>(st), 0.45f + 0.1f * (st - 12));
        break;
    case Section::Breakdown:
        offbeatHats(0.4f);
        // The kick returns for the last two breakdown bars. Bar 23 adds the two missing beats and
        // a snare roll from 0.3 to 0.86, leading into the second verse.
        if (bar >= 22)
            for (int st : {0, 8}) w.Hit(Voice::Kick, bar, static_cast<float>(st), 0.75f);
        if (bar == 23) {
            for (int st : {4, 12}) w.Hit(Voice::Kick, bar, static_cast<float>(st), 0.8f);
            for (int st = 8; st < 16; ++st) w.Hit(Voice::Snare, bar, static_cast<float>(st), 0.3f + 0.08f * (st - 8));
        }
        break;
    }
}

void Harmony(Writer& w, int bar) {
    const Section s = SectionOf(bar);
    const Chord& chord = Chords().at(Progression[bar]);
    const float root = dsp::NoteHz(chord.Root);
    float notes[4];
    for (int i = 0; i < 3; ++i) notes[i] = dsp::NoteHz(chord.Notes[i]);
    // The lowest chord note an octave up, used only by the arpeggio. For C the four notes are E4,
    // G4, C5 and E5.
    notes[3] = notes[0] * 2.0f;

    // Pad: three detuned voices per chord note, spread across the stereo field.
    float padVelocity = 0.0f, brightness = 0.5f;
    switch (s) {
    case Section::Intro:
        padVelocity = 0.55f;
        // Opens the filter over the four intro bars: 0.2, 0.45, 0.7, 0.95.
        brightness = 0.2f + 0.25f * static_cast<float>(bar);
        break;
    case Section::Verse:
    case Section::Verse2:
        padVelocity = 0.28f;
        brightness = 0.4f;
        break;
    case Section::Chorus:
        padVelocity = 0.42f;
        brightness = 0.75f;
        break;
    case Section::Breakdown:
        padVelocity = 0.6f;
        brightness = 0.5f;
        break;
    case Section::Outro:
        padVelocity = 0.38f;
        brightness = 0.6f;
        break;
    }
    // Held for half a step less than the bar; the release then overlaps the start of the next
    // chord.
    for (int i = 0; i < 3; ++i) w.Note(Voice::Pad, bar, 0.0f, notes[i], 15.5f, padVelocity, 0.0f, brightness);

    // Bass.
    switch (s) {
    case Section::Intro:
        if (bar >= 2)
            for (int st : {0, 8}) w.Note(Voice::Bass, bar, static_cast<float>(st), root, 7.0f, 0.7f);
        break;
    case Section::Verse:
    case Section::Verse2:
    case Section::Outro:
        // Eighth notes that alternate between the root on the beat and its octave between beats.
        for (int st = 0; st < 16; st += 2)
            w.Note(Voice::Bass, bar, static_cast<float>(st), st % 4 == 0 ? root : root * 2.0f, 1.5f, 0.85f);
        break;
    case Section::Chorus: {
        // Each row is start step, held steps and a multiplier for the root. The row {8, 1.5, 2}
        // plays the octave on step 8 for one and a half steps.
        const float pattern[6][3] = {{0, 2.5f, 1}, {3, 2.5f, 1},  {6, 1.5f, 1},
                                     {8, 1.5f, 2}, {10, 2.5f, 1}, {13, 2.5f, 1}};
        for (const auto& p : pattern) w.Note(Voice::Bass, bar, p[0], root * p[2], p[1], 0.9f);
        break;
    }
    case Section::Breakdown:
        // The first three breakdown bars hold one long note; the last pulses in eighths under the
        // snare roll.
        if (bar < 23) w.Note(Voice::Bass, bar, 0.0f, root, 15.0f, 0.6f);
        else
            for (int st = 0; st < 16; st += 2)
                w.Note(Voice::Bass, bar, static_cast<float>(st), root, 1.5f, 0.6f + 0.04f * st);
        break;
    }

    // Chord stabs on the off-beats in the verses, syncopated in the chorus.
    if (s == Section::Verse || s == Section::Verse2 || s == Section::Outro)
        for (int st : {2, 6, 10, 14})
            for (int i = 0; i < 3; ++i) w.Note(Voice::Pluck, bar, static_cast<float>(st), notes[i], 0.8f, 0.5f, -0.15f);
    // Four of these five steps, 0, 3, 6 and 10, coincide with notes of the chorus bass pattern.
    if (s == Section::Chorus)
        for (int st : {0, 3, 6, 10, 12})
            for (int i = 0; i < 3; ++i)
                w.Note(Voice::Pluck, bar, static_cast<float>(st), notes[i], 1.2f, 0.42f, -0.15f);

    // Sparkling sixteenth arpeggios, an octave up.
    const bool arp =
        (s == Section::Intro && bar >= 1) || s == Section::Breakdown || s == Section::Verse2 || s == Section::Outro;
    if (arp) {
        // Indexes into notes, one entry per step. Doubled in pitch below, a C bar opens with E5,
        // G5, C6, E6, C6, G5.
        static const int order[16] = {0, 1, 2, 3, 2, 1, 2, 3, 0, 1, 2, 3, 2, 1, 2, 3};
        float velocity = s == Section::Verse2 ? 0.3f : 0.45f;
        for (int st = 0; st < 16; ++st)
            w.Note(Voice::Arp, bar, static_cast<float>(st), notes[order[st]] * 2.0f, 0.8f,
                   velocity * (st % 4 == 0 ? 1.0f : 0.75f), st % 2 ? 0.35f : -0.35f);
    }
}

// Each offset is the first bar of its section, which brings the bar number down to a row of that
// section's table.
void Melody(Writer& w, int bar) {
    const Section s = SectionOf(bar);
    switch (s) {
    case Section::Intro: break;
    case Section::Verse: w.Tune(Voice::Lead, bar, VerseTune[bar - 4], 0.8f, 0.1f); break;
    case Section::Chorus: w.Tune(Voice::Lead, bar, ChorusTune[bar - 12], 0.85f, 0.1f); break;
    case Section::Breakdown: w.Tune(Voice::Bell, bar, BreakdownTune[bar - 20], 0.75f, 0.2f, 1.0f); break;
    case Section::Verse2: {
        // Bars 24 to 27 repeat the opening of the first verse's tune; bars 28 to 31 take the new
        // ending. The bell doubles the lead at half its velocity, on the other side of the stereo
        // field.
        const char* tune = bar < 28 ? VerseTune[bar - 24] : Verse2Ending[bar - 28];
        w.Tune(Voice::Lead, bar, tune, 0.8f, 0.1f);
        w.Tune(Voice::Bell, bar, tune, 0.4f, -0.3f, 1.0f);
        break;
    }
    case Section::Outro: w.Tune(Voice::Lead, bar, OutroTune[bar - 32], 0.8f, 0.1f); break;
    }
}

} // namespace

// Events come out grouped by bar and part, not sorted by time. The renderer derives each noise
// seed from an event's index, so inserting or reordering events also changes the noise of the drum
// hits that shift.
std::vector<Event> BuildScore() {
    Writer w;
    for (int bar = 0; bar < Bars; ++bar) {
        Drums(w, bar);
        Harmony(w, bar);
        Melody(w, bar);
    }
    return w.Take();
}

} // namespace bw::tools::music
