// MeshRenderer ("MeshRenderer"): draws a mesh with a material at its object's
// world placement while the object is active in a loaded scene. Renderers
// sharing a mesh and a material are drawn together, instanced.
//   { "type": "MeshRenderer", "Mesh": "meshes/knife.gltf", "Material": "materials/steel.json" }
// "Materials" (optional) gives one material per submesh; submeshes past its
// end use "Material".
#pragma once

#include <memory>
#include <vector>

#include "platform/core/GameObject.h"

namespace bw {

class Mesh;
class Material;

class MeshRenderer : public Component {
public:
    std::shared_ptr<bw::Mesh> Mesh;
    std::shared_ptr<bw::Material> Material;
    std::vector<std::shared_ptr<bw::Material>> Materials; // per submesh, optional
    bool Enabled = true;                                  // false hides the renderer without deactivating the object

    // The material used for all submeshes (the shared asset, not a copy).
    std::shared_ptr<bw::Material> GetMaterial() const { return Material; }
    // Replaces the material of every submesh (clears Materials).
    void SetMaterial(std::shared_ptr<bw::Material> material);
    // The material drawn for submesh i (null when there is none).
    bw::Material* MaterialFor(int submesh) const;

    void OnCreate() override;
    void OnDestroy() override;

    static void Register();
};

} // namespace bw
