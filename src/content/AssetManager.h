// AssetManager: the catalogue of selectable content, loaded once per process.
// Three process-wide lists filled from the resource folders "WheelMaterials",
// "Knives" and "Targets", each sorted stably by asset name with the collation
// of the current locale (content/Collation.h: ICU, or the browser's Intl.Collator),
// so case weighs less than letters and digits are not compared as numbers.
// A list that came back empty is tried again at the next creation.
// The lists refer to assets the engine owns; nothing is copied.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"

namespace bw {
class Material;
}

namespace bladewheel {

using MaterialRef = std::shared_ptr<bw::Material>;
using TemplateRef = bw::Ref<bw::GameObject>;

class AssetManager : public bw::Component {
public:
    // Absent until the first load.
    static std::optional<std::vector<MaterialRef>> WheelMaterials;
    static std::optional<std::vector<TemplateRef>> Knives;
    static std::optional<std::vector<TemplateRef>> Targets;

    // Fills every list that is absent or empty.
    static void LoadAssets();
    // A new map from catalogue index to item, keys 0 to n-1 ascending.
    static std::map<int, MaterialRef> GetAvailableWheelMaterials();
    static std::map<int, TemplateRef> GetAvailableKnives();
    static std::map<int, TemplateRef> GetAvailableTargets();

    void OnCreate() override { LoadAssets(); }

    // Sorts names stably with the locale's collation; returns the new order as indices.
    static std::vector<size_t> CollationOrder(const std::vector<std::string>& names);
    // Forgets the lists (tests start each engine afresh).
    static void Reset();
};

void RegisterContentTypes();

} // namespace bladewheel
