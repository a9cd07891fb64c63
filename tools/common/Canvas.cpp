// Signed-distance painting and PNG output.
#include "Canvas.h"

#include <algorithm>

#include <stb_image_write.h>

#include "FileIo.h"

namespace bw::tools {

namespace {

// Paints shapes, given as signed distance functions, into a float RGBA image and encodes it as
// PNG. Each Paint call blends over what earlier calls left, so the order of calls is the layering.
// Encoding rounds the floats to bytes and gathers the output of stb_image_write in a string, which
// can then be written to disk.
void CollectBytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

} // namespace

// The pixel size comes from the width alone, so edges are equally soft in both directions only if
// the world rectangle has the image's proportions.
Canvas::Canvas(int width, int height, glm::vec4 fill, glm::vec2 worldMin, glm::vec2 worldMax, bool firstRowIsBottom)
    : _width(width), _height(height), _worldMin(worldMin), _worldMax(worldMax), _firstRowIsBottom(firstRowIsBottom),
      _pixel((worldMax.x - worldMin.x) / static_cast<float>(width)),
      _pixels(static_cast<size_t>(width) * height, fill) {}

// Samples pixel centres. In a 4-row image, row 0 has v = 0.125, flipped to 0.875 when the first
// row is the top.
glm::vec2 Canvas::WorldOf(int x, int y) const {
    float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(_width);
    float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(_height);
    if (!_firstRowIsBottom) v = 1.0f - v;
    return _worldMin + (_worldMax - _worldMin) * glm::vec2(u, v);
}

void Canvas::Paint(const Shape& shape, glm::vec4 colour) {
    Paint(shape, [colour](glm::vec2) { return colour; });
}

void Canvas::Paint(const Shape& shape, const Shader& shader, float feather) {
    const float edge = _pixel + feather;
    // Work in 8 x 8 pixel blocks and skip a block when the shape is clearly
    // farther away than the block reaches (the distance bounds the shape).
    const int block = 8;
    // Half a block's diagonal is about 5.66 pixels; the factor 1.5 leaves a margin for inexact
    // distances.
    const float reach = static_cast<float>(block) * 0.7072f * _pixel * 1.5f + edge;
    for (int by = 0; by < _height; by += block)
        for (int bx = 0; bx < _width; bx += block) {
            const int x1 = std::min(bx + block, _width), y1 = std::min(by + block, _height);
            glm::vec2 centre = 0.5f * (WorldOf(bx, by) + WorldOf(x1 - 1, y1 - 1));
            if (shape(centre) > reach) continue;
            for (int y = by; y < y1; ++y)
                for (int x = bx; x < x1; ++x) {
                    glm::vec2 p = WorldOf(x, y);
                    float d = shape(p);
                    // Coverage is 0.5 on the outline, 1 at half an edge inside and 0 at half an
                    // edge outside.
                    float coverage = glm::clamp(0.5f - d / edge, 0.0f, 1.0f);
                    if (coverage <= 0.0f) continue;
                    glm::vec4 src = shader(p);
                    float a = src.a * coverage;
                    glm::vec4& dst = _pixels[static_cast<size_t>(y) * _width + x];
                    // Source-over with straight alpha: 0.5 over 0.5 gives 0.75. Colours are
                    // weighted by alpha, then divided by the result, which the test keeps from
                    // being a division by zero.
                    float outA = a + dst.a * (1.0f - a);
                    glm::vec3 rgb = outA > 1e-6f ? (glm::vec3(src) * a + glm::vec3(dst) * dst.a * (1.0f - a)) / outA
                                                 : glm::vec3(src);
                    dst = glm::vec4(rgb, outA);
                }
        }
}

std::string Canvas::EncodePng() const {
    std::vector<unsigned char> bytes(_pixels.size() * 4);
    for (size_t i = 0; i < _pixels.size(); ++i)
        for (int c = 0; c < 4; ++c)
            bytes[i * 4 + c] = static_cast<unsigned char>(glm::clamp(_pixels[i][c], 0.0f, 1.0f) * 255.0f + 0.5f);
    return EncodePngRgba(_width, _height, bytes);
}

bool Canvas::WritePng(const std::string& path, std::string& error) const {
    return WriteFileAtomic(path, EncodePng(), error);
}

// Expects tightly packed rows, so rgba must hold width * height * 4 bytes.
std::string EncodePngRgba(int width, int height, const std::vector<unsigned char>& rgba) {
    std::string out;
    stbi_write_png_to_func(CollectBytes, &out, width, height, 4, rgba.data(), width * 4);
    return out;
}

} // namespace bw::tools
