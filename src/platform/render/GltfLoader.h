// GltfLoader: reads a glTF 2.0 file (.gltf with embedded or neighbouring
// buffers, or .glb) into one Mesh: every triangle primitive of every mesh
// node of the default scene, placed by its node transform, becomes a
// submesh, in order. Reads POSITION, NORMAL, TEXCOORD_0, COLOR_0 (float or
// normalised integers, vec3 or vec4) and indices; missing normals are
// smoothed from the faces. Buffers are read only from inside the file's own
// folder; embedded images are ignored (materials name their textures).
// The vertex and index lists are sized exactly from the accessors' counts.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Result.h"
#include "platform/render/Mesh.h"

namespace bw {

// A file's geometry as built: the vertices, the indices into them and one submesh
// per primitive that has triangles.
struct GltfGeometry {
    std::vector<Vertex> Vertices;
    std::vector<uint32_t> Indices;
    std::vector<Submesh> Submeshes;
};

// Reads a file's geometry; errors (ParseError, FileNotFound) name relPath and what is wrong.
Result<GltfGeometry> ReadGltfGeometry(const std::filesystem::path& file, const std::string& relPath);

// Loads a mesh from a file: checked, counted and bounded now, holding no vertices or
// indices until it is first drawn or asked for them (Mesh.h). Errors as above.
Result<std::shared_ptr<Mesh>> LoadGltfMesh(const std::filesystem::path& file, const std::string& relPath);

} // namespace bw
