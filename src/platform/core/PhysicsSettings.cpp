/*
 * Turns the physics settings JSON into layer names and collision pairs, stopping at the first
 * fault. LoadPhysicsSettings finds and reads the file, ParsePhysicsSettings checks the document,
 * and one helper per key checks that key's list. Faults travel back as returned errors whose text
 * is built from the file name and a JSON pointer.
 */
#include "platform/core/PhysicsSettings.h"

#include <system_error>

#include "platform/core/LoadContext.h"

namespace bw {
namespace {

// The entries are checked before their number, so a wrong type is reported ahead of a wrong count.
// For ["Default", 7] the error points at /layers/1.
Result<std::vector<std::string>> ReadLayers(const Json& list, const std::string& file) {
    if (!list.is_array()) return MakeError(ErrorCode::WrongType, file + ": /layers: expected an array of layer names");
    std::vector<std::string> names;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i].is_string())
            return MakeError(ErrorCode::WrongType, file + ": /layers/" + std::to_string(i) + ": expected a string");
        names.push_back(list[i].get<std::string>());
    }
    if (names.empty() || names.size() > size_t(PhysicsSettings::MaxLayers))
        return MakeError(ErrorCode::InvalidValue, file + ": /layers: between 1 and 32 layers");
    return names;
}

Result<std::vector<std::array<std::string, 2>>> ReadCollisions(const Json& pairs, const std::string& file) {
    if (!pairs.is_array())
        return MakeError(ErrorCode::WrongType, file + ": /collisions: expected an array of layer pairs");
    std::vector<std::array<std::string, 2>> out;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const Json& p = pairs[i];
        // The size test comes before p[0] and p[1], because indexing a const JSON array past its
        // end is undefined.
        if (!p.is_array() || p.size() != 2 || !p[0].is_string() || !p[1].is_string())
            return MakeError(ErrorCode::WrongType, file + ": /collisions/" + std::to_string(i) +
                                                       ": expected a pair of layer names, found " + ShortJson(p));
        out.push_back({p[0].get<std::string>(), p[1].get<std::string>()});
    }
    return out;
}

} // namespace

Result<PhysicsSettings> ParsePhysicsSettings(const Json& doc, const std::string& file) {
    if (!doc.is_object()) return MakeError(ErrorCode::WrongType, file + ": /: expected an object");
    PhysicsSettings settings;
    // The contains test is needed as well as being the meaning of "absent": operator[] on a const
    // document must not be given a missing key.
    if (doc.contains("layers")) {
        Result<std::vector<std::string>> layers = ReadLayers(doc["layers"], file);
        if (!layers) return layers.GetError();
        settings.Layers = std::move(layers.Value());
    }
    if (doc.contains("collisions")) {
        Result<std::vector<std::array<std::string, 2>>> pairs = ReadCollisions(doc["collisions"], file);
        if (!pairs) return pairs.GetError();
        // An empty list is stored as a present, empty value. That differs from a missing key,
        // which leaves the optional unset and means every layer touches every layer.
        settings.Collisions = std::move(pairs.Value());
    }
    return settings;
}

Result<std::optional<PhysicsSettings>> LoadPhysicsSettings(const Assets& assets, const std::string& relPath) {
    const std::filesystem::path full = assets.Resolve(relPath);
    std::error_code ec;
    // The error_code overload keeps exists from throwing; when it cannot tell, it returns false
    // and the file counts as absent. Success with an empty optional is how the caller sees that.
    if (full.empty() || !std::filesystem::exists(full, ec)) return std::optional<PhysicsSettings>();
    Result<Json> doc = ReadJsonFile(full, relPath);
    if (!doc) return doc.GetError();
    Result<PhysicsSettings> settings = ParsePhysicsSettings(doc.Value(), relPath);
    if (!settings) return settings.GetError();
    return std::optional<PhysicsSettings>(std::move(settings.Value()));
}

} // namespace bw
