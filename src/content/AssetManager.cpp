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

bool NeedsLoad(const auto& list) { return !list.has_value() || list->empty(); }

} // namespace

std::vector<size_t> AssetManager::CollationOrder(const std::vector<std::string>& names) {
    return bladewheel::CollationOrder(names);
}

namespace {

template <class Item, class Asset, class ToItem>
void Fill(std::optional<std::vector<Item>>& list, const char* folder, ToItem toItem) {
    if (!NeedsLoad(list)) return;
    bw::Engine& engine = bw::Engine::Get();
    auto loaded = engine.GetAssets().LoadAll<Asset>(std::string("resources/") + folder);
    std::vector<Item> items;
    if (!loaded) {
        engine.ReportFatal(loaded.GetError());
    } else {
        std::vector<std::string> names;
        for (auto& a : loaded.Value()) names.push_back(a->Name);
        for (size_t i : AssetManager::CollationOrder(names)) items.push_back(toItem(loaded.Value()[i]));
    }
    list = std::move(items);
}

} // namespace

void AssetManager::LoadAssets() {
    Fill<MaterialRef, bw::Material>(WheelMaterials, "WheelMaterials", [](const std::shared_ptr<bw::Material>& m) { return m; });
    auto root = [](const std::shared_ptr<bw::Template>& t) { return TemplateRef(t->Root.get()); };
    Fill<TemplateRef, bw::Template>(Knives, "Knives", root);
    Fill<TemplateRef, bw::Template>(Targets, "Targets", root);
}

namespace {
template <class T>
std::map<int, T> ToMap(const std::optional<std::vector<T>>& list) {
    std::map<int, T> m;
    if (!list) return m;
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

void RegisterContentTypes() {
    bw::Registry::Global().Component<AssetManager>("AssetManager");
    bw::Registry::Global()
        .Data<ColorSchemeScriptable>("ColorSchemeScriptable")
        .Field("ColorR", &ColorSchemeScriptable::ColorR)
        .Field("ColorG", &ColorSchemeScriptable::ColorG)
        .Field("ColorB", &ColorSchemeScriptable::ColorB);
}

} // namespace bladewheel
