// ContentRules: what the game's code relies on in every knife template, target
// template and wheel material (the README's "Adding a knife or a target"). The
// catalogue checks each item against them as it loads, so a template that breaks a
// rule stops the game with the file and the rule instead of a run that never ends;
// the content contract test runs the same checks over the shipped content.
#pragma once

#include <string>
#include <vector>

#include "content/AssetManager.h"

namespace bw {
class GameObject;
class LayerMatrix;
class Material;
} // namespace bw

namespace bladewheel {

// The first rule a knife template's root breaks, or empty when it keeps them all.
// layers: the physics layers' names and which of them touch.
std::string KnifeRuleBreach(const bw::GameObject& root, const std::vector<std::string>& layerNames,
                            const bw::LayerMatrix& layers);
// The first rule a target template's root breaks, or empty.
std::string TargetRuleBreach(const bw::GameObject& root, const std::vector<std::string>& layerNames);
// The first rule a wheel material breaks (the scheme colours it must take), or empty.
std::string WheelMaterialRuleBreach(const bw::Material& material);

// The rules above as the catalogue takes them, with every list required to hold an item.
CatalogueRules GameCatalogueRules();

} // namespace bladewheel
