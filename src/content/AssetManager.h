// AssetManager: the catalogue of selectable content, loaded once per process.
// Three process-wide lists filled from the resource folders "WheelMaterials",
// "Knives" and "Targets", each sorted stably by asset name with the collation
// of the current locale (content/Collation.h: ICU, or the browser's Intl.Collator),
// so case weighs less than letters and digits are not compared as numbers.
// A list that came back empty is tried again at the next creation.
// The lists refer to assets the engine owns; nothing is copied.
#pragma once

#include <functional>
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

// What a game requires of the catalogue's items, checked as each list loads: each rule
// returns the rule an item breaks, or empty. A breach is a fatal content fault naming
// the file and the rule, and the list stays empty. Unset rules check nothing.
struct CatalogueRules {
    std::function<std::string(const bw::Material&)> WheelMaterial;
    std::function<std::string(const bw::GameObject&)> Knife;  // a knife template's root
    std::function<std::string(const bw::GameObject&)> Target; // a target template's root
    bool RequireItems = false;                                // an empty or missing folder is a fatal content fault too
};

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
    // Forgets the lists (tests start each engine afresh); the rules stay.
    static void Reset();
    // The rules every later load checks (the game's own: GameCatalogueRules in gameplay).
    static void SetRules(CatalogueRules rules);
};

} // namespace bladewheel
