/*
 * Encodes a frame to PNG in memory and passes the finished bytes to the atomic writer, so a failed
 * encode returns before the target file is involved.
 */
#include "platform/render/Screenshot.h"

#include <string>

#include <stb_image_write.h>

#include "platform/core/AtomicFile.h"

namespace bw {

Result<void> WritePngFile(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgba) {
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4)
        return MakeError(ErrorCode::InvalidValue, file.string() + ": no image to write");
    std::string png;
    auto sink = [](void* ctx, void* data, int size) {
        static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), size_t(size));
    };
    // The stride is width * 4 because the size check above guarantees tightly packed rows.
    if (!stbi_write_png_to_func(sink, &png, width, height, 4, rgba.data(), width * 4))
        return MakeError(ErrorCode::Io, file.string() + ": PNG encoding failed");
    return WriteFileAtomically(file, png);
}

} // namespace bw
