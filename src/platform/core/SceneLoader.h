// Building objects from data and copying hierarchies.
// Object format (scenes list them under "objects", templates hold one under "template"):
//   { "name": "Wheel", "id": "wheel", "tag": "", "layer": "Default", "active": true,
//     "position": [0, 1, 0], "rotation": [0, 0, 90], "scale": [1, 1, 1],
//     "template": "resources/Knives/Kunai.json",      // optional: start from a copy
//     "components": [ { "type": "WheelHandler", "WheelSpeed": 60 } ],
//     "children": [ ... ] }
// References to objects of the same file are "#id".
#pragma once

#include <memory>
#include <string>

#include "platform/core/Assets.h"
#include "platform/core/GameObject.h"
#include "platform/core/LoadContext.h"

namespace bw {

class Engine;

// How deep objects may nest in a scene or template, copied templates included: far
// deeper than any content needs, and shallow enough for every walk of the tree.
constexpr int MaxObjectDepth = 64;

// Builds one object (and its subtree) from JSON; throws LoadFailure (inside the loader
// only). depth is the object's level (a root is 1); past MaxObjectDepth it fails.
std::unique_ptr<GameObject> BuildObject(const Json& j, LoadContext& ctx, int depth = 1);

// A deep copy of an object: components copied through their registered fields,
// references into the copied hierarchy remapped into the copy. No callbacks run.
std::unique_ptr<GameObject> CloneTree(const GameObject& source);

// Loader of ".json" files whose top-level key is "template".
Result<std::shared_ptr<Asset>> LoadTemplateAsset(Assets& assets, const std::string& relPath, const Json& doc);
// Loader of ".json" files whose "kind" names a registered data-asset type.
Result<std::shared_ptr<Asset>> LoadDataAsset(Assets& assets, const std::string& relPath, const Json& doc);

// Reads a scene file into fresh root objects (not yet in any scene).
Result<std::vector<std::unique_ptr<GameObject>>> BuildSceneObjects(Assets& assets, const std::string& relPath);

} // namespace bw
