// bw_render: the OpenGL 3.3 core renderer (libepoxy).
// Owns: meshes (glTF 2.0 or built in code), textures (PNG), materials (a
// shader and named properties), GLSL programs from assets/shaders, the
// components MeshRenderer, Camera, Light and Animator, offscreen targets, and
// the RenderSystem that draws each frame, captures frames for the GIF recorder
// and writes screenshots, through a RenderDevice: the GL device a window backend
// brings, or the null device headless. Depends on bw_core only (never on SDL or
// game code); the window backend owns the GL context, reports it through
// GlContext and makes its GlRenderDevice over it.
//
// Start-up, after creating the engine and before loading scenes:
//   RegisterRenderTypes();                     // with the other Register...Types()
//   RenderSystem& render = InstallRender(engine);
#pragma once

#include "platform/render/RenderSystem.h"

namespace bw {

class Assets;
class Engine;

// Registers MeshRenderer, Camera, Light and Animator with Registry::Global().
void RegisterRenderTypes();
// Registers the ".gltf", ".glb" and ".png" loaders and the "material" JSON kind.
// shaderDir: where shader names are looked up (empty = <assets root>/shaders).
void RegisterRenderLoaders(Assets& assets, std::filesystem::path shaderDir = {});
// Registers the loaders and adds the RenderSystem (add it before the UI's system).
RenderSystem& InstallRender(Engine& engine, RenderDef def = {});

} // namespace bw
