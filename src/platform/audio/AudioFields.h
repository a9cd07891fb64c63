// AudioFields: checked field types of the audio components, so that a scene
// or template with an impossible value fails to load with the file, the JSON
// pointer and the fault, instead of misbehaving later.
//   UnitFloat       a level from 0 to 1 (a source's Volume);
//   MixerGroupName  the name of a group of the installed mixer ("" = Master).
// Both convert to and from their plain value, so code reads and writes them
// like a float and a string.
#pragma once

#include <string>
#include <utility>

#include "platform/core/Reflect.h"

namespace bw {

struct UnitFloat {
    float Value = 1.0f;
    UnitFloat(float value = 1.0f) : Value(value) {}
    operator float() const { return Value; }
};

struct MixerGroupName {
    std::string Name; // "" routes to the mixer's root group
    MixerGroupName() = default;
    MixerGroupName(std::string name) : Name(std::move(name)) {}
    MixerGroupName(const char* name) : Name(name) {}
    operator const std::string&() const { return Name; }
    bool operator==(const MixerGroupName&) const = default;
};

template <>
struct FieldTraits<UnitFloat> {
    static void Read(const Json& j, UnitFloat& v, LoadContext& ctx);
    static void Remap(UnitFloat&, const Remapper&) {}
};

template <>
struct FieldTraits<MixerGroupName> {
    // Checks the name against the engine's AudioSystem mixer when one is installed.
    static void Read(const Json& j, MixerGroupName& v, LoadContext& ctx);
    static void Remap(MixerGroupName&, const Remapper&) {}
};

} // namespace bw
