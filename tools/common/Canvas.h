// Canvas: an RGBA picture painted with signed-distance shapes. Colours are
// sRGB with straight alpha; painting blends "over" with analytic coverage so
// edges are anti-aliased at any size. The canvas maps a world rectangle onto
// its pixels; row 0 is either the world's bottom (texture space, where UV
// v = 0 is the first row of the PNG) or its top (pictures viewed upright).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace bw::tools {

class Canvas {
public:
    using Shape = std::function<float(glm::vec2)>;
    using Shader = std::function<glm::vec4(glm::vec2)>;

    // A width x height canvas filled with fill, showing world [worldMin, worldMax];
    // firstRowIsBottom puts worldMin.y at row 0.
    Canvas(int width, int height, glm::vec4 fill, glm::vec2 worldMin, glm::vec2 worldMax, bool firstRowIsBottom);

    // Paints colour where shape is negative, anti-aliased over one pixel.
    void Paint(const Shape& shape, glm::vec4 colour);

    // Paints shader's colour where shape is negative; feather widens the edge (world units).
    void Paint(const Shape& shape, const Shader& shader, float feather = 0.0f);

    // World position of a pixel centre.
    glm::vec2 WorldOf(int x, int y) const;

    // Size of one pixel in world units.
    float PixelSize() const { return _pixel; }

    // Colour at a pixel.
    glm::vec4 At(int x, int y) const { return _pixels[static_cast<size_t>(y) * _width + x]; }
    void Set(int x, int y, glm::vec4 c) { _pixels[static_cast<size_t>(y) * _width + x] = c; }

    int Width() const { return _width; }
    int Height() const { return _height; }

    // PNG bytes (RGBA8), deterministic.
    std::string EncodePng() const;

    // Writes the PNG; on failure returns false with error naming the path.
    bool WritePng(const std::string& path, std::string& error) const;

private:
    int _width;
    int _height;
    glm::vec2 _worldMin;
    glm::vec2 _worldMax;
    bool _firstRowIsBottom;
    float _pixel;
    std::vector<glm::vec4> _pixels;
};

// PNG bytes of raw RGBA8 pixels (row 0 first).
std::string EncodePngRgba(int width, int height, const std::vector<unsigned char>& rgba);

} // namespace bw::tools
