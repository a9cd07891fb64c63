// MixerDef: the mixer as data, read from a JSON file such as assets/mixer.json:
//   { "mixer": {
//       "root": { "name": "Master", "gain": 0, "children": [
//           { "name": "Music", "gain": 0,
//             "effects": [ { "type": "LowPass", "cutoff": 20000 } ] },
//           { "name": "SFX", "gain": 0 } ] },
//       "parameters": [
//           { "name": "LPFilter", "value": 20000, "targets": [ "Music.LowPass.cutoff" ] },
//           { "name": "Volume", "value": 0, "targets": [ "SFX.gain", "UI.gain" ] } ] } }
// Gains are in decibels from -100 to +24 (0 = full level, -80 and below = silence);
// cutoffs in hertz. A target is "Group.gain" or "Group.Effect.param", where an
// effect is named by its "name" (its type when none is given). One parameter
// may drive several targets; a target is driven by at most one parameter. A
// parameter's "value" (optional: the first target's value) is applied at start.
#pragma once

#include <string>
#include <vector>

#include "platform/core/LoadContext.h"
#include "platform/core/Result.h"

namespace bw {

class Assets;

enum class MixerEffectType { LowPass };
enum class MixerControl { Gain, Cutoff };

struct MixerEffectDef {
    MixerEffectType Type = MixerEffectType::LowPass;
    std::string Name = "LowPass"; // how targets address it
    float CutoffHz = 20000.0f;    // LowPass: cutoff (Hz)
};

struct MixerGroupDef {
    std::string Name;
    int Parent = -1;                     // index of the parent group; -1 for the root
    float GainDb = 0.0f;                 // level (dB)
    std::vector<MixerEffectDef> Effects; // applied in order, before the gain
};

struct MixerTargetDef {
    int Group = 0;
    int Effect = -1; // index into the group's effects; -1 for the group's gain
    MixerControl Control = MixerControl::Gain;
};

struct MixerParameterDef {
    std::string Name;
    float Value = 0.0f; // initial value (dB or Hz)
    std::vector<MixerTargetDef> Targets;
};

struct MixerDef {
    std::vector<MixerGroupDef> Groups; // parents before children; [0] is the root
    std::vector<MixerParameterDef> Parameters;

    // Index of the group with this name, or -1.
    int FindGroup(std::string_view name) const;
};

// The game's layout: Master, then Music (low-pass "LPFilter" at 20000 Hz, gain
// "MusicVolume"), SFX and UI (gains together as "Volume"), all at 0 dB.
MixerDef DefaultMixerDef();

// Reads a mixer document; errors name the file and the JSON pointer.
Result<MixerDef> ParseMixerDef(const Json& doc, const std::string& relPath);
// Reads a mixer file under the assets root.
Result<MixerDef> LoadMixerFile(const Assets& assets, const std::string& relPath);

// Accepted ranges: gains (dB) and cutoffs (Hz).
constexpr float MinGainDb = -100.0f;
constexpr float MaxGainDb = 24.0f;
constexpr float MinCutoffHz = 10.0f;
constexpr float MaxCutoffHz = 24000.0f;

} // namespace bw
