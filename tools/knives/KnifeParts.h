// KnifeParts: the pieces knives are assembled from. A blade is a plane outline
// given thickness: a flat face in the middle, ground bevels falling to a sharp
// edge where the outline is an edge, and a squared spine where it is not.
// Handles, guards and pommels come from the shared lathe and extrusion shapes.
#pragma once

#include <functional>
#include <vector>

#include "common/Mesh.h"
#include "common/Polygon2D.h"

namespace bw::tools {

struct BladeDef {
    Polygon Outline;          // counter-clockwise, in x (width) and y (length)
    std::vector<bool> Sharp;  // per outline vertex: on the cutting edge
    std::vector<float> Grind; // per outline vertex: width of the bevel (metres)
    float Thickness = 0.022f; // at the flat face
    glm::vec4 FaceColor{1.0f};
    glm::vec4 EdgeColor{1.0f};
    glm::vec4 SpineColor{1.0f};
};

// Closed blade solid centred on z = 0, faceted like a ground blade.
Soup Blade(const BladeDef& def);

// A double-edged blade with a diamond section: the right-hand outline (x > 0,
// rising y, ending at the tip on x = 0) is mirrored, and a central ridge of
// half thickness ridgeAt(t) (t = 0 at the base, 1 at the tip) runs up it. The
// steel shades from faceColor at the ridge to edgeColor at the edges.
Soup DiamondBlade(const Polygon& rightSide, const std::function<float(float)>& ridgeAt, glm::vec4 faceColor,
                  glm::vec4 edgeColor, glm::vec4 baseColor);

// Convenience: every vertex sharp where sharpWhen(point) is true, grind width from grindOf(point).
BladeDef MakeBladeDef(const Polygon& outline, const std::function<bool(glm::vec2)>& sharpWhen,
                      const std::function<float(glm::vec2)>& grindOf);

// A handle or grip: a lathe along y from y0 (top) to y1 (bottom) whose radius
// follows radiusAt(t) for t in 0..1, with an elliptical section (x radius =
// r, z radius = r * flatten), rounded ends.
Soup Grip(float y0, float y1, float x, const std::function<float(float)>& radiusAt, float flatten, int rings,
          int segments, glm::vec4 color);

// Recolours each triangle by the colour colorAt returns for its centroid.
void PaintByCentroid(Soup& soup, const std::function<glm::vec4(glm::vec3)>& colorAt);

// Appends b to a.
void Append(Soup& a, const Soup& b);

} // namespace bw::tools
