// GltfLoader: reads a glTF 2.0 file (.gltf with embedded or neighbouring
// buffers, or .glb) into one Mesh: every triangle primitive of every mesh
// node of the default scene, placed by its node transform, becomes a
// submesh, in order. Reads POSITION, NORMAL, TEXCOORD_0, COLOR_0 (float or
// normalised integers, vec3 or vec4) and indices; missing normals are
// smoothed from the faces. Buffers are read only from inside the file's own
// folder; embedded images are ignored (materials name their textures).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/Result.h"

namespace bw {

class Mesh;

// Loads a mesh; errors (ParseError, FileNotFound) name relPath and what is wrong.
Result<std::shared_ptr<Mesh>> LoadGltfMesh(const std::filesystem::path& file, const std::string& relPath);

} // namespace bw
