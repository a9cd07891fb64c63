/*
 * Keeps one row of 32 bits per layer, where bit b of row a says whether the two touch. FromJson
 * and Load both obtain parsed settings and hand them to FromSettings, which turns layer names into
 * indices by their place in the list and sets the bits. Without a collisions list the result is
 * AllTouch, whereas a list with no pairs leaves every bit clear.
 */
#include "platform/physics/LayerMatrix.h"

namespace bw {

LayerMatrix LayerMatrix::AllTouch() {
    LayerMatrix m;
    m._rows.fill(~0u);
    return m;
}

bool LayerMatrix::Touch(int a, int b) const {
    // Checked before the array access and the shift, both of which are undefined for an index out
    // of range.
    if (a < 0 || a >= MaxLayers || b < 0 || b >= MaxLayers) return false;
    return (_rows[size_t(a)] >> unsigned(b)) & 1u;
}

Result<LayerMatrix> LayerMatrix::FromSettings(const PhysicsSettings& settings, const std::vector<std::string>& layers,
                                              const std::string& file) {
    if (!settings.Collisions) return AllTouch();
    auto indexOf = [&](const std::string& name) -> int {
        for (size_t i = 0; i < layers.size() && i < size_t(MaxLayers); ++i)
            if (layers[i] == name) return int(i);
        // Also reached for a name listed at or beyond MaxLayers, which is then reported as
        // unknown.
        return -1;
    };
    LayerMatrix m;
    const auto& pairs = *settings.Collisions;
    for (size_t i = 0; i < pairs.size(); ++i) {
        int a = indexOf(pairs[i][0]);
        int b = indexOf(pairs[i][1]);
        if (a < 0 || b < 0)
            return MakeError(ErrorCode::InvalidValue, file + ": /collisions/" + std::to_string(i) +
                                                          ": unknown layer \"" + pairs[i][a < 0 ? 0 : 1] +
                                                          "\" (not in \"layers\")");
        // Both directions are set to keep the matrix symmetric: layers 1 and 3 set bit 3 of row 1
        // and bit 1 of row 3.
        m._rows[size_t(a)] |= 1u << unsigned(b);
        m._rows[size_t(b)] |= 1u << unsigned(a);
    }
    return m;
}

Result<LayerMatrix> LayerMatrix::FromJson(const Json& doc, const std::vector<std::string>& layers,
                                          const std::string& file) {
    Result<PhysicsSettings> settings = ParsePhysicsSettings(doc, file);
    if (!settings) return settings.GetError();
    return FromSettings(settings.Value(), layers, file);
}

Result<LayerMatrix> LayerMatrix::Load(const Assets& assets, const std::vector<std::string>& layers,
                                      const std::string& relPath) {
    Result<std::optional<PhysicsSettings>> settings = LoadPhysicsSettings(assets, relPath);
    if (!settings) return settings.GetError();
    if (!settings.Value()) return AllTouch();
    return FromSettings(*settings.Value(), layers, relPath);
}

} // namespace bw
