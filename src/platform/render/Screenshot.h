// Screenshot: PNG files of frames (stb_image_write), written whole or not at all.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/core/Result.h"

namespace bw {

// Writes width x height RGBA pixels (rows top-down) as a PNG, through a
// temporary file renamed into place; errors (Io) name the file.
Result<void> WritePngFile(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgba);

} // namespace bw
