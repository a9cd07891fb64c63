// Reading vertex positions out of glTF 2.0 files, for collision hulls.
// Only the POSITION accessors are read; images and materials are skipped, so
// this loader shares nothing with the renderer's mesh loading.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Result.h"

namespace bw {

// The vertex positions (mesh space, metres) of every primitive of the mesh named
// meshName in a .gltf or .glb file, or of every mesh when meshName is empty.
// Node transforms are not applied: the object carrying the collider places it.
// displayPath names the file in error messages. Errors: FileNotFound,
// ParseError (not glTF, broken buffers or accessors), InvalidValue (no such mesh,
// positions that are not three floats).
Result<std::vector<Vec3>> LoadMeshPositions(const std::filesystem::path& file, const std::string& displayPath,
                                            std::string_view meshName = {});

} // namespace bw
