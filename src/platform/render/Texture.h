// Texture: an RGBA8 image for materials and the UI, from a PNG file (stb_image)
// or from pixels made in code (a font atlas, a generated pattern). The GPU copy
// is made lazily at the first bind. Colour images are sRGB (sampled as linear
// light); data images such as the wheel's colour mask are sampled as stored
// (linear) by asking for GlName(false).
// A texture from a file costs little until it is first shown: loading reads
// only its header and walks its chunks (the size, and that the file is whole);
// the pixels are decoded at the first bind (or the first Pixels()) and let go
// again once they are on the GPU. A second upload (the other colour space, a
// new GL context) decodes the file again. Pixels made in code stay on the CPU: nothing else
// could make them again. A file that no longer decodes at first use is drawn
// plain white, with one warning naming it.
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
    // The pixels, width * height * 4 bytes; a texture from a file decodes them again if
    // they were let go after upload (plain white where the file no longer decodes).
    const std::vector<uint8_t>& Pixels() const;
    // Replaces the pixels (same rule as the constructor); re-uploaded at the next bind.
    // The texture keeps them from then on, whatever file it came from.
    void SetPixels(int width, int height, std::vector<uint8_t> rgba);
    // Whether the pixels are held on the CPU now (a texture from a file holds none
    // before its first use nor after its upload).
    bool HoldsPixels() const { return !_pixels.empty(); }
    // Whether the texture's file failed to decode at its first use (it shows plain white).
    bool DecodeFailed() const { return _decodeFailed; }

    // A texture read from file (relPath names it in messages) whose header said
    // width x height: decoded when first needed. LoadTextureFile makes these.
    static std::shared_ptr<Texture> FromFile(std::filesystem::path file, std::string relPath, int width, int height,
                                             TextureDef def = {});

    // Renderer use (needs a live GL context)
    // GL texture name, uploading if needed; srgb false samples the bytes as stored.
    unsigned GlName(bool srgb);
    unsigned GlName() { return GlName(_def.Srgb); }

private:
    Texture() = default;

    int _width = 0, _height = 0;
    mutable std::vector<uint8_t> _pixels;
    TextureDef _def;
    std::filesystem::path _file; // empty: pixels made in code, kept
    std::string _name;
    mutable bool _decodeFailed = false;
    uint32_t _gen = 0;
    unsigned _names[2] = {0, 0}; // [0] linear, [1] sRGB
    bool _stale[2] = {true, true};

    void FreeGpu();
    // Decodes the file into _pixels when they are not held; false (logged once) if it fails.
    bool Decode() const;
};

// The largest image side a texture may have, in pixels (4096 x 4096 RGBA is 64 MiB).
constexpr int MaxTextureSide = 4096;

// A PNG (or any stb_image format) file as a texture, decoded when first needed (see
// above); errors name the file. A missing or unreadable file, a file over
// MaxImageFileBytes, one that is not an image or is cut short or overwritten
// (its chunks' lengths and checksums) and an image over MaxTextureSide are
// refused here, without decoding.
Result<std::shared_ptr<Texture>> LoadTextureFile(const std::filesystem::path& file, const std::string& relPath,
                                                 TextureDef def = {});
// Decodes PNG bytes held in memory.
Result<std::shared_ptr<Texture>> LoadTextureMemory(const uint8_t* data, size_t size, const std::string& name,
                                                   TextureDef def = {});

} // namespace bw
