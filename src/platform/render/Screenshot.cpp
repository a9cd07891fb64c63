#include "platform/render/Screenshot.h"

#include <fstream>
#include <string>

#include <stb_image_write.h>

namespace bw {

Result<void> WritePngFile(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgba) {
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4)
        return MakeError(ErrorCode::InvalidValue, file.string() + ": no image to write");
    std::string png;
    auto sink = [](void* ctx, void* data, int size) {
        static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), size_t(size));
    };
    if (!stbi_write_png_to_func(sink, &png, width, height, 4, rgba.data(), width * 4))
        return MakeError(ErrorCode::Io, file.string() + ": PNG encoding failed");
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    std::filesystem::path tmp = file;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return MakeError(ErrorCode::Io, file.string() + ": cannot create the file");
        out.write(png.data(), std::streamsize(png.size()));
        out.flush();
        if (!out) {
            out.close();
            std::filesystem::remove(tmp, ec);
            return MakeError(ErrorCode::Io, file.string() + ": write failed");
        }
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        return MakeError(ErrorCode::Io, file.string() + ": cannot move the file into place: " + ec.message());
    }
    return {};
}

} // namespace bw
