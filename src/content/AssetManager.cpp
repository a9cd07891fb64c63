/*
 * Loads three lists of selectable assets from resource folders, checks each item against the
 * game's rules and hands the lists out as maps keyed by position. One function template does the
 * loading for materials and templates alike: it sorts by asset name and gives up on a list at the
 * first broken rule. The lists and the rules are shared by the whole process. SetRules has to run
 * before LoadAssets to have an effect on it, because a filled list is not checked again until
 * Reset has cleared it.
 */
#include "content/AssetManager.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <numeric>

#include "content/Collation.h"
#include "content/ColorSchemeScriptable.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Reflect.h"
#include "platform/render/Material.h"

namespace bladewheel {

std::optional<std::vector<MaterialRef>> AssetManager::WheelMaterials;
std::optional<std::vector<TemplateRef>> AssetManager::Knives;
std::optional<std::vector<TemplateRef>> AssetManager::Targets;

namespace {

// An empty list counts as not loaded, so a failed or rejected load is tried again by the next
// LoadAssets.
bool NeedsLoad(const auto& list) { return !list.has_value() || list->empty(); }

} // namespace

std::vector<size_t> AssetManager::CollationOrder(const std::vector<std::string>& names) {
    // The namespace must be spelled out: inside the member, the bare name finds the member itself,
    // which would call itself without end.
    return bladewheel::CollationOrder(names);
}

namespace {

CatalogueRules g_rules;

// A content fault naming the file (or folder) and the rule it breaks; the list stays empty.
bool Breach(const std::string& where, const std::string& rule) {
    if (rule.empty()) return false;
    bw::Engine::Get().ReportFatal(bw::MakeError(bw::ErrorCode::InvalidValue, where + ": " + rule));
    return true;
}

template <class Item, class Asset, class ToItem, class Rule>
void Fill(std::optional<std::vector<Item>>& list, const char* folder, const char* kind, ToItem toItem,
          const Rule& rule) {
    if (!NeedsLoad(list)) return;
    bw::Engine& engine = bw::Engine::Get();
    const std::string path = std::string("resources/") + folder;
    auto loaded = engine.GetAssets().LoadAll<Asset>(path);
    std::vector<Item> items;
    if (!loaded) {
        engine.ReportFatal(loaded.GetError());
    } else if (g_rules.RequireItems && loaded->empty()) {
        Breach(path, std::string("the folder holds no ") + kind + " (the catalogue needs at least one)");
    } else {
        std::vector<std::string> names;
        // Names are gathered in load order, so an index from CollationOrder also picks the asset:
        // an order of {2, 0, 1} puts the third loaded asset first.
        for (auto& a : loaded.Value()) names.push_back(a->Name);
        for (size_t i : AssetManager::CollationOrder(names)) {
            const std::shared_ptr<Asset>& asset = loaded.Value()[i];
            if (rule && Breach(asset->Path, rule(*asset))) {
                // Drops the items accepted so far as well, so a list is either complete or empty.
                items.clear();
                break;
            }
            items.push_back(toItem(asset));
        }
    }
    list = std::move(items);
}

} // namespace

void AssetManager::SetRules(CatalogueRules rules) { g_rules = std::move(rules); }

void AssetManager::LoadAssets() {
    std::function<std::string(const bw::Material&)> wheelRule = g_rules.WheelMaterial;
    Fill<MaterialRef, bw::Material>(
        WheelMaterials, "WheelMaterials", "wheel material", [](const std::shared_ptr<bw::Material>& m) { return m; },
        wheelRule);
    auto root = [](const std::shared_ptr<bw::Template>& t) { return TemplateRef(t->Root.get()); };
    // An unset rule must stay an empty function. Wrapped in the lambda it would test as set, and
    // Fill would call it and raise std::bad_function_call.
    auto onRoot = [](const std::function<std::string(const bw::GameObject&)>& rule) {
        return rule ? std::function<std::string(const bw::Template&)>(
                          [rule](const bw::Template& t) { return rule(*t.Root); })
                    : std::function<std::string(const bw::Template&)>();
    };
    Fill<TemplateRef, bw::Template>(Knives, "Knives", "knife template", root, onRoot(g_rules.Knife));
    Fill<TemplateRef, bw::Template>(Targets, "Targets", "target template", root, onRoot(g_rules.Target));
}

namespace {
template <class T>
std::map<int, T> ToMap(const std::optional<std::vector<T>>& list) {
    std::map<int, T> m;
    if (!list) return m;
    // Keys are positions in the sorted list: three items get 0, 1 and 2.
    for (size_t i = 0; i < list->size(); ++i) m.emplace(int(i), (*list)[i]);
    return m;
}
} // namespace

std::map<int, MaterialRef> AssetManager::GetAvailableWheelMaterials() { return ToMap(WheelMaterials); }
std::map<int, TemplateRef> AssetManager::GetAvailableKnives() { return ToMap(Knives); }
std::map<int, TemplateRef> AssetManager::GetAvailableTargets() { return ToMap(Targets); }

void AssetManager::Reset() {
    WheelMaterials.reset();
    Knives.reset();
    Targets.reset();
}

} // namespace bladewheel
