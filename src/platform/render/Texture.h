// Texture: an RGBA8 image for materials and the UI, from a PNG file (stb_image)
// or from pixels made in code (a font atlas, a generated pattern). The pixels
// stay on the CPU; the GPU copy is made lazily at the first bind. Colour images
// are sRGB (sampled as linear light); data images such as the wheel's colour
// mask are sampled as stored (linear) by asking for GlName(false).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/Result.h"

namespace bw {

struct TextureDef {
    bool Srgb = true;     // the pixels are sRGB colours (false: linear data)
    bool Mipmaps = true;  // build mipmaps and sample them trilinearly
    bool Repeat = true;   // wrap (true) or clamp to the edge (false)
    bool Nearest = false; // nearest-neighbour sampling (pixel art, data)
};

class Texture : public Asset {
public:
    // width x height pixels, rows top-down, 4 bytes each (RGBA).
    Texture(int width, int height, std::vector<uint8_t> rgba, TextureDef def = {});
    ~Texture() override;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int Width() const { return _width; }
    int Height() const { return _height; }
    const TextureDef& Def() const { return _def; }
    const std::vector<uint8_t>& Pixels() const { return _pixels; }
    // Replaces the pixels (same rule as the constructor); re-uploaded at the next bind.
    void SetPixels(int width, int height, std::vector<uint8_t> rgba);

    // ---- renderer use (needs a live GL context)
    // GL texture name, uploading if needed; srgb false samples the bytes as stored.
    unsigned GlName(bool srgb);
    unsigned GlName() { return GlName(_def.Srgb); }

private:
    int _width = 0, _height = 0;
    std::vector<uint8_t> _pixels;
    TextureDef _def;
    uint32_t _gen = 0;
    unsigned _names[2] = {0, 0}; // [0] linear, [1] sRGB
    bool _stale[2] = {true, true};

    void FreeGpu();
};

// The largest image side a texture may have, in pixels (4096 x 4096 RGBA is 64 MiB).
constexpr int MaxTextureSide = 4096;

// Decodes a PNG (or any stb_image format) file into a texture; errors name the file.
// Files over MaxImageFileBytes and images over MaxTextureSide are refused before decoding.
Result<std::shared_ptr<Texture>> LoadTextureFile(const std::filesystem::path& file, const std::string& relPath,
                                                 TextureDef def = {});
// Decodes PNG bytes held in memory.
Result<std::shared_ptr<Texture>> LoadTextureMemory(const uint8_t* data, size_t size, const std::string& name,
                                                   TextureDef def = {});

} // namespace bw
