// AudioFields: the field type of the audio components that names a group of
// the installed mixer (MixerGroupName, "" = Master), so that a scene or
// template naming a group the mixer does not have fails to load with the file,
// the JSON pointer and the fault. It converts to and from a string, so code
// reads and writes it like one. (A source's Volume is a UnitFloat of CheckedValues.h.)
#pragma once

#include <string>
#include <utility>

#include "platform/core/Reflect.h"

namespace bw {

struct MixerGroupName {
    std::string Name; // "" routes to the mixer's root group
    MixerGroupName() = default;
    MixerGroupName(std::string name) : Name(std::move(name)) {}
    MixerGroupName(const char* name) : Name(name) {}
    operator const std::string&() const { return Name; }
    bool operator==(const MixerGroupName&) const = default;
};

template <>
struct FieldTraits<MixerGroupName> {
    // Checks the name against the engine's AudioSystem mixer when one is installed.
    static void Read(const Json& j, MixerGroupName& v, LoadContext& ctx);
    static void Remap(MixerGroupName&, const Remapper&) {}
};

} // namespace bw
