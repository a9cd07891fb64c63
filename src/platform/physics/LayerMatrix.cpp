/*
 * Builds the matrix from the settings file as one 32-bit row per layer, and answers Touch by
 * testing a single bit. Load handles the file and passes the parsed document to FromJson, which
 * turns layer names into row and bit numbers. Bad content gives an error, not a partial matrix.
 */
#include "platform/physics/LayerMatrix.h"

#include <system_error>

namespace bw {

LayerMatrix LayerMatrix::AllTouch() {
    LayerMatrix m;
    m._rows.fill(~0u);
    return m;
}

bool LayerMatrix::Touch(int a, int b) const {
    if (a < 0 || a >= MaxLayers || b < 0 || b >= MaxLayers) return false;
    return (_rows[size_t(a)] >> unsigned(b)) & 1u;
}

Result<LayerMatrix> LayerMatrix::FromJson(const Json& doc, const std::vector<std::string>& layers, const std::string& file) {
    if (!doc.is_object()) return MakeError(ErrorCode::WrongType, file + ": /: expected an object");
    // A missing key differs from an empty array, which leaves each row zero so that nothing
    // touches.
    if (!doc.contains("collisions")) return AllTouch();
    const Json& pairs = doc["collisions"];
    if (!pairs.is_array()) return MakeError(ErrorCode::WrongType, file + ": /collisions: expected an array of layer pairs");
    auto indexOf = [&](const std::string& name) -> int {
        // Only the first 32 names can be found, since an index must fit a bit of a row.
        for (size_t i = 0; i < layers.size() && i < size_t(MaxLayers); ++i)
            if (layers[i] == name) return int(i);
        return -1;
    };
    LayerMatrix m;
    for (size_t i = 0; i < pairs.size(); ++i) {
        std::string where = file + ": /collisions/" + std::to_string(i);
        const Json& p = pairs[i];
        if (!p.is_array() || p.size() != 2 || !p[0].is_string() || !p[1].is_string())
            return MakeError(ErrorCode::WrongType, where + ": expected a pair of layer names, found " + ShortJson(p));
        int a = indexOf(p[0].get<std::string>());
        int b = indexOf(p[1].get<std::string>());
        if (a < 0 || b < 0)
            return MakeError(ErrorCode::InvalidValue,
                             where + ": unknown layer \"" + p[a < 0 ? 0 : 1].get<std::string>() + "\" (not in \"layers\")");
        // Both rows are set to keep the matrix symmetric. With Default at 0 and Knife at 1, row 0
        // gains the value 2 and row 1 the value 1, so Touch gives the same answer either way
        // round.
        m._rows[size_t(a)] |= 1u << unsigned(b);
        m._rows[size_t(b)] |= 1u << unsigned(a);
    }
    return m;
}

Result<LayerMatrix> LayerMatrix::Load(const Assets& assets, const std::vector<std::string>& layers, const std::string& relPath) {
    std::filesystem::path full = assets.Resolve(relPath);
    std::error_code ec;
    if (full.empty() || !std::filesystem::exists(full, ec)) return AllTouch();
    Result<Json> doc = ReadJsonFile(full, relPath);
    if (!doc) return doc.GetError();
    return FromJson(doc.Value(), layers, relPath);
}

} // namespace bw
