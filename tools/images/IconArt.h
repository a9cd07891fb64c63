// IconArt: the game's icon, drawn once as a list of vector shapes and given to
// a painter: the Canvas painter rasterises it at any size (the content's
// textures/icon.png and the desktop icons from 48 to 512 pixels), the SVG
// painter writes the same shapes as the scalable desktop icon. The picture is
// a fairground wheel with a cat target and a knife stuck in its rim, on a
// rounded purple tile with a soft sunburst. World units: the tile spans
// [-1, 1] on both axes, y up.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "common/Canvas.h"

namespace bw::tools {

// An sRGB colour (0xRRGGBB) with straight alpha.
struct IconColour {
    uint32_t Hex = 0;
    float Alpha = 1.0f;
};

// What the icon is drawn with. Shapes are painted in order, each over the last.
class IconPainter {
public:
    virtual ~IconPainter() = default;
    // The rounded tile (half size, corner radius), filled with a vertical gradient.
    virtual void Tile(float half, float radius, IconColour bottom, IconColour top) = 0;
    // Every other wedge of `rays` around centre, clipped to the tile.
    virtual void Rays(glm::vec2 centre, int rays, float half, float radius, IconColour colour) = 0;
    virtual void Circle(glm::vec2 centre, float radius, IconColour colour) = 0;
    // An ellipse; feather > 0 softens its edge over that width (a shadow).
    virtual void Ellipse(glm::vec2 centre, glm::vec2 radii, IconColour colour, float feather = 0.0f) = 0;
    // A disc of `count` equal sectors from angle 0, alternately even and odd.
    virtual void Sectors(glm::vec2 centre, float radius, int count, IconColour even, IconColour odd) = 0;
    // A polygon grown by outset (rounded corners).
    virtual void Polygon(const std::vector<glm::vec2>& points, float outset, IconColour colour) = 0;
    // A box (centre, half size, corner radius) grown by outset.
    virtual void Box(glm::vec2 centre, glm::vec2 half, float radius, float outset, IconColour colour) = 0;
    // Later shapes are placed by at + rotate(angle) * scale * p, until PopPlacement.
    virtual void PushPlacement(glm::vec2 at, float angle, float scale) = 0;
    virtual void PopPlacement() = 0;
};

// Draws the icon with a painter.
void DrawIcon(IconPainter& painter);

// The icon rasterised at size x size pixels (row 0 at the top).
Canvas IconCanvas(int size);

// The icon as an SVG document (viewBox 0 0 512 512).
std::string IconSvg();

} // namespace bw::tools
