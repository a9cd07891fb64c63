/*
 * Ties mesh-drawing components to the type registry and to the RenderSystem's draw list, which
 * they join in OnCreate and leave in OnDestroy; with no RenderSystem both steps do nothing.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderSystem.h"

namespace bw {

void MeshRenderer::Register() {
    Registry::Global()
        .Component<MeshRenderer>("MeshRenderer")
        .Field("Mesh", &MeshRenderer::Mesh)
        .Field("Material", &MeshRenderer::Material)
        .Field("Materials", &MeshRenderer::Materials)
        .Field("Enabled", &MeshRenderer::Enabled);
}

void MeshRenderer::SetMaterial(std::shared_ptr<bw::Material> material) {
    Material = std::move(material);
    Materials.clear();
}

// A negative index, one past the end of Materials or a null entry falls back to Material: with two
// entries, submesh 2 gets Material.
bw::Material* MeshRenderer::MaterialFor(int submesh) const {
    if (submesh >= 0 && size_t(submesh) < Materials.size() && Materials[size_t(submesh)])
        return Materials[size_t(submesh)].get();
    return Material.get();
}

void MeshRenderer::OnCreate() {
    if (auto* rs = Engine::Get().GetSystem<RenderSystem>()) rs->Enlist(this);
}

void MeshRenderer::OnDestroy() {
    if (auto* rs = Engine::Get().GetSystem<RenderSystem>()) rs->Delist(this);
}

} // namespace bw
