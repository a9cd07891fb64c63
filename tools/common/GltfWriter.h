// GltfWriter: writes a Mesh as a glTF 2.0 file with its buffer embedded in
// base64. One node (identity transform) holds the one mesh; every primitive
// has POSITION, NORMAL, TEXCOORD_0, COLOR_0 (vec4 float) and indices (uint16
// when they fit, uint32 otherwise), mode triangles.
#pragma once

#include <string>

#include "Mesh.h"

namespace bw::tools {

// The glTF text for mesh; deterministic for equal meshes.
std::string GltfText(const Mesh& mesh);

// Writes mesh to path; on failure returns false with error naming the path.
bool WriteGltf(const std::string& path, const Mesh& mesh, std::string& error);

} // namespace bw::tools
