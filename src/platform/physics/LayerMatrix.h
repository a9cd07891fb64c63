// LayerMatrix: which physics layers touch which, from the "collisions" pairs of
// the project's physics settings (PhysicsSettings.h, assets/physics.json). Each
// pair, in either order, lets colliders of those two layers touch; a pair of one
// layer twice lets that layer touch itself. Pairs that are not listed never
// touch, so a layer named in no pair touches nothing. Without a "collisions"
// key (or without the file) every layer touches every layer.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/PhysicsSettings.h"
#include "platform/core/Result.h"

namespace bw {

class LayerMatrix {
public:
    static constexpr int MaxLayers = PhysicsSettings::MaxLayers;

    // Every layer touches every layer.
    static LayerMatrix AllTouch();
    // The matrix of parsed settings; a pair naming a layer not in `layers` is InvalidValue.
    static Result<LayerMatrix> FromSettings(const PhysicsSettings& settings, const std::vector<std::string>& layers,
                                            const std::string& file);
    // Parses a settings document (ParsePhysicsSettings) and reads its matrix; file names it in errors.
    static Result<LayerMatrix> FromJson(const Json& doc, const std::vector<std::string>& layers,
                                        const std::string& file);
    // Reads relPath under the assets root; a missing file means every layer touches.
    static Result<LayerMatrix> Load(const Assets& assets, const std::vector<std::string>& layers,
                                    const std::string& relPath = "physics.json");

    // Whether colliders of layers a and b touch (false for an index out of range).
    bool Touch(int a, int b) const;
    // Bit b is set when layer a touches layer b.
    uint32_t Row(int a) const { return (a >= 0 && a < MaxLayers) ? _rows[size_t(a)] : 0u; }

private:
    std::array<uint32_t, MaxLayers> _rows{};
};

} // namespace bw
