// PhysicsSettings: the project's physics settings file (assets/physics.json),
// read by one parser for both of its readers - the engine, which takes the
// layer names objects are placed on, and the physics module, which builds from
// the collision pairs which layers touch (LayerMatrix):
//   { "layers": ["Default", "Knife", "StuckKnife"],
//     "collisions": [["Default", "Default"], ["Knife", "StuckKnife"]] }
// Every error names the file and the JSON pointer of the fault.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/Result.h"

namespace bw {

struct PhysicsSettings {
    static constexpr int MaxLayers = 32;

    std::optional<std::vector<std::string>> Layers{}; // 1 to MaxLayers names; absent: none given
    std::optional<std::vector<std::array<std::string, 2>>>
        Collisions{}; // layer pairs that touch; absent: every layer touches every layer
};

// Reads a parsed settings document: WrongType for a document that is not an object,
// "layers" that is not an array of strings or "collisions" that is not an array of
// pairs of strings; InvalidValue for fewer than 1 or more than MaxLayers layers.
// The collision pairs' names are not checked against the layers here (LayerMatrix does).
Result<PhysicsSettings> ParsePhysicsSettings(const Json& doc, const std::string& file);

// Reads and parses relPath under the assets root; nothing (and no error) when there is no such file.
Result<std::optional<PhysicsSettings>> LoadPhysicsSettings(const Assets& assets,
                                                           const std::string& relPath = "physics.json");

} // namespace bw
