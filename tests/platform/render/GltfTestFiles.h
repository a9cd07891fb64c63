// Small glTF 2.0 files for tests, written from meshes built in code.
#pragma once

#include <string>

#include "platform/core/Math.h"

namespace bw {
class Mesh;
}

namespace bw::testing {

struct GltfOptions {
    bool Normals = true;
    bool Uvs = true;
    bool Colors = true;
    Vec3 NodeTranslation{0.0f}; // the mesh node's translation
    int SplitAt = -1;           // > 0: two primitives, the second starting at this triangle
};

// A .gltf text with the buffer embedded as base64.
std::string GltfFrom(const Mesh& mesh, const GltfOptions& options = {});
// Base64 of bytes (for hand-made buffers).
std::string Base64(const std::string& bytes);

} // namespace bw::testing
