/*
 * Connects the render module to the engine: component types go to the registry, file loaders to
 * the asset store and the RenderSystem to the engine. Type registration is a separate call, since
 * InstallRender covers just the loaders and the system. Each loader returns its concrete asset as
 * a shared Asset, or passes on the error it met, so a failed load reaches the caller with its own
 * message.
 */
#include "platform/render/Render.h"

#include "platform/core/Engine.h"
#include "platform/render/Animator.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawOffset.h"
#include "platform/render/GltfLoader.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ShaderLibrary.h"
#include "platform/render/Texture.h"

namespace bw {

namespace {
// Shaders that ship with the game: a material may name them even where the
// shader folder is not at hand (headless tests with scratch content).
bool BuiltInShader(const std::string& name) { return name == "lit" || name == "wheel" || name == "unlit"; }
} // namespace

void RegisterRenderTypes() {
    MeshRenderer::Register();
    Camera::Register();
    Light::Register();
    Animator::Register();
    DrawOffset::Register();
}

void RegisterRenderLoaders(Assets& assets, std::filesystem::path shaderDir) {
    auto meshLoader = [](Assets&, const std::string& rel, const std::filesystem::path& full,
                         const Json*) -> Result<std::shared_ptr<Asset>> {
        auto mesh = LoadGltfMesh(full, rel);
        if (!mesh) return mesh.GetError();
        // The explicit conversion to the base pointer is needed because Result holds a
        // shared_ptr<Asset>, not a pointer to the mesh type.
        return std::shared_ptr<Asset>(mesh.Value());
    };
    assets.RegisterLoader(".gltf", meshLoader);
    assets.RegisterLoader(".glb", meshLoader);
    assets.RegisterLoader(".png",
                          [](Assets&, const std::string& rel, const std::filesystem::path& full,
                             const Json*) -> Result<std::shared_ptr<Asset>> {
                              auto tex = LoadTextureFile(full, rel);
                              if (!tex) return tex.GetError();
                              return std::shared_ptr<Asset>(tex.Value());
                          });
    assets.RegisterLoader("material",
                          [shaderDir](Assets& a, const std::string& rel, const std::filesystem::path&,
                                      const Json* doc) -> Result<std::shared_ptr<Asset>> {
                              // The folder is settled at each material load rather than at
                              // registration, so an empty shaderDir follows the asset root in use
                              // at that time. The lambda holds its own copy of shaderDir, since it
                              // outlives this call.
                              std::filesystem::path dir = shaderDir.empty() ? a.Root() / "shaders" : shaderDir;
                              auto exists = [dir](const std::string& name) {
                                  return BuiltInShader(name) || ShaderLibrary::Exists(dir, name);
                              };
                              // The exists check lets ReadMaterial test shader names without
                              // knowing about folders; built-in names pass before the disk is
                              // consulted.
                              auto m = ReadMaterial(a, rel, *doc, exists);
                              if (!m) return m.GetError();
                              return std::shared_ptr<Asset>(m.Value());
                          });
}

RenderSystem& InstallRender(Engine& engine, RenderDef def) {
    RegisterRenderLoaders(engine.GetAssets(), def.ShaderDir);
    // A repeated call keeps the first system and its settings; from the new def, just ShaderDir is
    // used, by the loaders registered above.
    if (RenderSystem* existing = engine.GetSystem<RenderSystem>()) return *existing;
    return engine.AddSystem(std::make_unique<RenderSystem>(engine, std::move(def)));
}

} // namespace bw
