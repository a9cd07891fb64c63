/*
 * Keeps RGBA images and uploads them to GL on demand. Pixels given in code stay in _pixels with
 * _file empty; a texture from a file starts with only its path and size, and Decode fills _pixels
 * when they are needed. GlName does the uploading: it forgets names from an earlier GL context,
 * refreshes the stale one of two GL textures (bytes as stored, or sRGB), builds the mip levels on
 * the CPU and then drops pixels that the file can supply again. LoadTextureFile checks a file
 * without decoding it, while LoadTextureMemory decodes at once.
 */
#include "platform/render/Texture.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string_view>

#include "platform/render/Gl.h"
#include <stb_image.h>

#include "platform/core/FileRead.h"
#include "platform/core/Log.h"
#include "platform/render/ColorSpace.h"
#include "platform/render/GlContext.h"

namespace bw {

Texture::Texture(int width, int height, std::vector<uint8_t> rgba, TextureDef def) : _def(def) {
    SetPixels(width, height, std::move(rgba));
}

Texture::~Texture() { FreeGpu(); }

std::shared_ptr<Texture> Texture::FromFile(std::filesystem::path file, std::string relPath, int width, int height,
                                           TextureDef def) {
    // The size must be the file's real one: Width and Height report it before any decoding, and
    // Decode later refuses an image that differs.
    assert(width > 0 && height > 0 && "Texture::FromFile: pass the size the file's header gives");
    std::shared_ptr<Texture> t(new Texture());
    t->_width = width;
    t->_height = height;
    t->_def = def;
    t->_file = std::move(file);
    t->_name = std::move(relPath);
    return t;
}

void Texture::SetPixels(int width, int height, std::vector<uint8_t> rgba) {
    assert(width > 0 && height > 0 && rgba.size() == size_t(width) * size_t(height) * 4 &&
           "Texture: pass width * height * 4 bytes of RGBA");
    _width = width;
    _height = height;
    _pixels = std::move(rgba);
    // An empty _file marks the pixels as the only copy. Were the path kept, GlName would drop the
    // new pixels after upload and a later decode would bring back the old image.
    _file.clear();
    _decodeFailed = false;
    // Both colour variants are out of date, but their GL names are kept and refilled by GlName.
    _stale[0] = _stale[1] = true;
}

namespace {

// Decodes image bytes to RGBA8 within MaxTextureSide; errors name the image.
Result<std::vector<uint8_t>> DecodeImage(const uint8_t* data, size_t size, const std::string& name, int& w, int& h) {
    // stb_image takes the length as an int, so a larger size would not survive the casts below.
    if (size == 0 || size > size_t(std::numeric_limits<int>::max()))
        return MakeError(ErrorCode::ParseError, name + ": empty or oversized image file");
    int channels = 0;
    // The header first: a small file can claim a huge image, and decoding allocates it all.
    if (stbi_info_from_memory(data, int(size), &w, &h, &channels) &&
        (w <= 0 || h <= 0 || w > MaxTextureSide || h > MaxTextureSide))
        return MakeError(ErrorCode::InvalidValue, name + ": image size " + std::to_string(w) + " x " +
                                                      std::to_string(h) + " is out of range (1 to " +
                                                      std::to_string(MaxTextureSide) + " pixels a side)");
    // The final 4 asks for RGBA whatever the file holds; channels receives the file's own count
    // and is not used.
    stbi_uc* pixels = stbi_load_from_memory(data, int(size), &w, &h, &channels, 4);
    if (!pixels) {
        const char* why = stbi_failure_reason();
        return MakeError(ErrorCode::ParseError, name + ": not a readable PNG image (" + (why ? why : "unknown") + ")");
    }
    // Checked again on the decoded size, because a failed header probe above does not stop the
    // load.
    if (w <= 0 || h <= 0 || w > MaxTextureSide || h > MaxTextureSide) {
        stbi_image_free(pixels);
        return MakeError(ErrorCode::InvalidValue,
                         name + ": image size " + std::to_string(w) + " x " + std::to_string(h) + " is out of range");
    }
    // Copied so that stb_image's buffer can go back through its own free function.
    std::vector<uint8_t> rgba(pixels, pixels + size_t(w) * size_t(h) * 4);
    stbi_image_free(pixels);
    return rgba;
}

// A PNG file's chunks, walked without inflating them: each within the file and
// matching its CRC, IHDR first, image data present, IEND last. Catches a file
// cut short or overwritten at load, before its pixels are first needed.
Result<void> CheckPngChunks(const uint8_t* data, size_t size, const std::string& name) {
    // The table for the CRC-32 that PNG uses, one entry per byte value, built on the first call
    // only.
    static const std::array<uint32_t, 256> crcTable = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // PNG numbers are big-endian: bytes 0, 0, 1, 2 give 258. Each byte is widened before shifting,
    // so a high top byte never lands in a signed int's sign bit.
    auto be32 = [data](size_t at) {
        return uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 |
               uint32_t(data[at + 3]);
    };
    auto bad = [&name](const std::string& why) {
        return MakeError(ErrorCode::ParseError, name + ": not a readable PNG image (" + why + ")");
    };
    // Skips the 8-byte signature. The caller has already matched it, so size is at least 8 and
    // size - at cannot wrap.
    size_t at = 8;
    bool first = true, imageData = false;
    for (;;) {
        // A chunk is 12 bytes plus its data: length, type and checksum take 4 each. A 13-byte IHDR
        // at 8 therefore puts the next chunk at 33.
        if (size - at < 12) return bad("cut short before its end");
        const uint32_t length = be32(at);
        // Compared by subtraction, so a huge claimed length cannot overflow a sum. Passing this
        // check keeps at within size for the next round.
        if (length > size - at - 12) return bad("a chunk runs past the end of the file");
        const uint8_t* type = data + at + 4;
        uint32_t crc = 0xffffffffu;
        // The checksum covers the type and the data but not the length field, hence the 4 extra
        // bytes starting at type.
        for (size_t i = 0; i < size_t(length) + 4; ++i) crc = crcTable[(crc ^ type[i]) & 0xff] ^ (crc >> 8);
        if ((crc ^ 0xffffffffu) != be32(at + 8 + length)) return bad("a chunk's checksum does not match");
        const std::string_view kind(reinterpret_cast<const char*>(type), 4);
        if (first && kind != "IHDR") return bad("no header chunk first");
        first = false;
        imageData |= kind == "IDAT";
        at += 12 + size_t(length);
        // Bytes after IEND are not looked at. The loop always ends, as each round moves at least
        // 12 bytes on.
        if (kind == "IEND") return imageData ? Result<void>{} : bad("no image data");
    }
}

} // namespace

bool Texture::Decode() const {
    // Held pixels count as decoded, and that includes the white fill Pixels() leaves after a
    // failure.
    if (!_pixels.empty()) return true;
    // A remembered failure keeps the file from being read, and the warning logged, on every later
    // call; SetPixels clears it.
    if (_file.empty() || _decodeFailed) return false;
    Result<std::string> bytes = ReadRegularFile(_file, _name, MaxImageFileBytes);
    int w = 0, h = 0;
    Result<std::vector<uint8_t>> rgba =
        bytes ? DecodeImage(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(), _name, w, h)
              : Result<std::vector<uint8_t>>(bytes.GetError());
    // Callers may already have used the recorded size, and the upload reads _width * _height * 4
    // bytes from _pixels, so a file changed since loading is refused.
    if (rgba && (w != _width || h != _height))
        rgba = MakeError(ErrorCode::InvalidValue, _name + ": the image is now " + std::to_string(w) + " x " +
                                                      std::to_string(h) + ", not the " + std::to_string(_width) +
                                                      " x " + std::to_string(_height) + " it was loaded as");
    if (!rgba) {
        _decodeFailed = true;
        Log::Warning("render: " + rgba.GetError().Message + "; the texture is drawn plain white");
        return false;
    }
    _pixels = std::move(rgba.Value());
    return true;
}

const std::vector<uint8_t>& Texture::Pixels() const {
    // The fill has the full recorded size, so callers can index it like the real image: a 2 x 2
    // texture gets 16 bytes of 255. For a texture from a file, the returned vector is emptied by
    // the next upload in GlName.
    if (_pixels.empty() && !Decode()) _pixels.assign(size_t(_width) * size_t(_height) * 4, uint8_t(255));
    return _pixels;
}

void Texture::FreeGpu() {
    // Names from another context are only forgotten, since the same numbers there may belong to
    // other textures.
    if (GlContext::Owns(_gen)) {
        for (unsigned& n : _names)
            if (n) glDeleteTextures(1, &n);
    }
    _names[0] = _names[1] = 0;
    _stale[0] = _stale[1] = true;
    _gen = 0;
}

namespace {

// The next mip level of an RGBA image: each pixel the mean of the 2x2 below it
// (the last row or column repeated at an odd edge), colour averaged in linear
// light when the image is sRGB, as the GPU's own mipmaps would be.
std::vector<uint8_t> HalfSize(const std::vector<uint8_t>& src, int w, int h, bool srgb, int& outW, int& outH) {
    // Both tables are built once, on first use, to spare a colour conversion per sample. A byte
    // has 256 possible inputs; the way back from linear light is sampled at 4096 steps.
    static const std::array<float, 256> toLinear = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) t[size_t(i)] = SrgbToLinear(float(i) / 255.0f);
        return t;
    }();
    static const std::array<uint8_t, 4096> toSrgb = [] {
        std::array<uint8_t, 4096> t{};
        for (int i = 0; i < 4096; ++i) t[size_t(i)] = uint8_t(std::lround(LinearToSrgb(float(i) / 4095.0f) * 255.0f));
        return t;
    }();
    // Sides halve rounding down and stop at 1, so 5 x 1 becomes 2 x 1 and then 1 x 1.
    outW = std::max(1, w / 2);
    outH = std::max(1, h / 2);
    std::vector<uint8_t> dst(size_t(outW) * size_t(outH) * 4);
    for (int y = 0; y < outH; ++y) {
        // The clamp takes effect when a side is 1: both indices are then 0 and the row is averaged
        // with itself. With a height of 5, the two output rows read rows 0 to 3.
        const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
        for (int x = 0; x < outW; ++x) {
            const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
            const uint8_t* p[4] = {
                &src[(size_t(y0) * size_t(w) + size_t(x0)) * 4], &src[(size_t(y0) * size_t(w) + size_t(x1)) * 4],
                &src[(size_t(y1) * size_t(w) + size_t(x0)) * 4], &src[(size_t(y1) * size_t(w) + size_t(x1)) * 4]};
            uint8_t* d = &dst[(size_t(y) * size_t(outW) + size_t(x)) * 4];
            for (int c = 0; c < 3; ++c) {
                if (srgb) {
                    const float l =
                        0.25f * (toLinear[p[0][c]] + toLinear[p[1][c]] + toLinear[p[2][c]] + toLinear[p[3][c]]);
                    // Two black and two white pixels average to 0.5 in linear light, which is
                    // stored as about 188; averaging the sRGB bytes directly would give 128 and
                    // darken distant surfaces.
                    d[c] = toSrgb[size_t(std::lround(std::clamp(l, 0.0f, 1.0f) * 4095.0f))];
                } else {
                    // Adding 2 rounds to the nearest value: a sum of 6 gives 2, where plain
                    // division would give 1.
                    d[c] = uint8_t((p[0][c] + p[1][c] + p[2][c] + p[3][c] + 2) / 4);
                }
            }
            // Alpha is not a colour and is stored linearly even in sRGB textures, so it is
            // averaged as it is.
            d[3] = uint8_t((p[0][3] + p[1][3] + p[2][3] + p[3][3] + 2) / 4);
        }
    }
    return dst;
}

} // namespace

unsigned Texture::GlName(bool srgb) {
    if (!GlContext::Live()) return 0;
    // The GL context has been replaced since the last upload. The old names are dropped without
    // glDeleteTextures, which would act on the new context's objects.
    if (_gen != GlContext::Generation()) {
        _names[0] = _names[1] = 0;
        _stale[0] = _stale[1] = true;
        _gen = GlContext::Generation();
    }
    const int k = srgb ? 1 : 0;
    // This early return binds nothing, while an upload leaves the texture bound to the active
    // unit, so callers must do their own binding.
    if (!_stale[k]) return _names[k];
    if (!_names[k]) glGenTextures(1, &_names[k]);
    glBindTexture(GL_TEXTURE_2D, _names[k]);
    // This setting belongs to the context, not the texture, and stays in force after the return.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A file that no longer decodes is one white texel (the warning was logged once).
    static const uint8_t white[4] = {255, 255, 255, 255};
    const bool decoded = Decode();
    glTexImage2D(GL_TEXTURE_2D, 0, srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, decoded ? _width : 1, decoded ? _height : 1, 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, decoded ? _pixels.data() : white);
    GLint wrap = _def.Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    // The single white texel used after a failed decode has nothing to reduce, so it takes the
    // plain filter branch.
    if (_def.Mipmaps && decoded) {
        // The levels are made here rather than by glGenerateMipmap: Mesa's software
        // rasteriser builds a shader for that the first time it is asked (hundreds of ms).
        std::vector<uint8_t> level;
        // Each level is made from the one before, not from the full image. HalfSize returns a
        // separate vector, so the source is still intact while it is read, and is replaced only by
        // the swap.
        const std::vector<uint8_t>* from = &_pixels;
        int w = _width, h = _height, lvl = 0;
        // An 8 x 2 image yields 4 x 1, 2 x 1 and 1 x 1, leaving lvl at 3.
        while (w > 1 || h > 1) {
            int nw = 0, nh = 0;
            std::vector<uint8_t> next = HalfSize(*from, w, h, srgb, nw, nh);
            level.swap(next);
            from = &level;
            w = nw;
            h = nh;
            glTexImage2D(GL_TEXTURE_2D, ++lvl, srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         level.data());
        }
        // Names the last level supplied, so that larger levels left from an earlier upload are not
        // expected or sampled.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, lvl);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        _def.Nearest ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
    } else {
        // GL's default minifying filter wants mipmaps; without this the texture would be
        // incomplete and not sample properly.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _def.Nearest ? GL_NEAREST : GL_LINEAR);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, _def.Nearest ? GL_NEAREST : GL_LINEAR);
    // Cleared only once the upload is done. The swap below gives the memory back, where clear()
    // would keep the vector's capacity.
    _stale[k] = false;
    // On the GPU now: the file's pixels are let go (decoded again should another upload need them).
    if (!_file.empty()) std::vector<uint8_t>().swap(_pixels);
    return _names[k];
}

Result<std::shared_ptr<Texture>> LoadTextureMemory(const uint8_t* data, size_t size, const std::string& name,
                                                   TextureDef def) {
    int w = 0, h = 0;
    Result<std::vector<uint8_t>> rgba = DecodeImage(data, size, name, w, h);
    if (!rgba) return rgba.GetError();
    // There is no file to decode again, so this texture keeps its pixels on the CPU after upload.
    return std::make_shared<Texture>(w, h, std::move(rgba.Value()), def);
}

Result<std::shared_ptr<Texture>> LoadTextureFile(const std::filesystem::path& file, const std::string& relPath,
                                                 TextureDef def) {
    Result<std::string> bytes = ReadRegularFile(file, relPath, MaxImageFileBytes);
    if (!bytes) return bytes.GetError();
    if (bytes->empty()) return MakeError(ErrorCode::ParseError, relPath + ": empty image file");
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes->data()), int(bytes->size()), &w, &h,
                               &channels)) {
        const char* why = stbi_failure_reason();
        return MakeError(ErrorCode::ParseError,
                         relPath + ": not a readable PNG image (" + (why ? why : "unknown") + ")");
    }
    // Refusing the size here keeps FromFile's precondition and limits what a later Decode will
    // have to allocate.
    if (w <= 0 || h <= 0 || w > MaxTextureSide || h > MaxTextureSide)
        return MakeError(ErrorCode::InvalidValue, relPath + ": image size " + std::to_string(w) + " x " +
                                                      std::to_string(h) + " is out of range (1 to " +
                                                      std::to_string(MaxTextureSide) + " pixels a side)");
    const auto* u = reinterpret_cast<const uint8_t*>(bytes->data());
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Only files with the PNG signature get the chunk walk. Damage past the header in another
    // format comes to light at the first decode.
    if (bytes->size() >= 8 && std::equal(signature, signature + 8, u))
        if (Result<void> chunks = CheckPngChunks(u, bytes->size(), relPath); !chunks) return chunks.GetError();
    // The bytes just read are discarded; Decode reads the file again when the pixels are needed.
    return Texture::FromFile(file, relPath, w, h, def);
}

} // namespace bw
