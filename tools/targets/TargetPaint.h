// TargetPaint: brushes for painting a target's face texture. The canvas is in
// the face's own coordinates (metres, x right, y up, the disc of radius 0.72
// filling the square) with row 0 at the bottom, matching the mesh UVs.
#pragma once

#include <cstdint>
#include <vector>

#include "TargetShape.h"
#include "common/Canvas.h"

namespace bw::tools::target {

constexpr int TextureSize = 512;

// A face canvas filled with the interior colour (what cut faces show).
Canvas FaceCanvas(uint32_t interior);

// The head: an outline ring round the rim, the face colour inside, lighter towards the top.
void PaintHead(Canvas& c, uint32_t face, uint32_t light, uint32_t outline);

void Disc(Canvas& c, glm::vec2 at, float r, uint32_t hex, float alpha = 1.0f);
void Oval(Canvas& c, glm::vec2 at, glm::vec2 radii, float angle, uint32_t hex, float alpha = 1.0f);
void Shape(Canvas& c, const Polygon& poly, uint32_t hex, float alpha = 1.0f);
void Line(Canvas& c, const std::vector<glm::vec2>& pts, float halfWidth, uint32_t hex, float alpha = 1.0f);

// A quadratic curve stroke from a to b bending towards control.
void Curve(Canvas& c, glm::vec2 a, glm::vec2 control, glm::vec2 b, float halfWidth, uint32_t hex);

// A slab feature's footprint in edge colour, its top face (inside the bevel) in fill.
void PaintSlab(Canvas& c, const Feature& f, uint32_t fill, uint32_t edge);

// The slab's footprint grown or shrunk by `grow` metres.
Polygon SlabOutline(const Feature& f, float grow);

// A round cartoon eye: outline, iris, pupil and two highlights.
void RoundEye(Canvas& c, glm::vec2 at, glm::vec2 radii, uint32_t outline, uint32_t iris, uint32_t pupil,
              glm::vec2 pupilRadii, glm::vec2 look);

} // namespace bw::tools::target
