// Shapes: the solid-building blocks the mesh generators share. A lathe turns
// a profile around an axis (wheel, launcher, handles); an extrusion gives a
// plane outline depth and rounded bevels (title plate, guards, blades' spines).
#pragma once

#include <vector>

#include "Mesh.h"
#include "Polygon2D.h"

namespace bw::tools {

// One point of a lathe profile: radius from the axis, height along it, the
// surface normal in that (radius, height) plane, and the texture v there.
struct ProfilePoint {
    float R = 0.0f;
    float H = 0.0f;
    glm::vec2 N{1.0f, 0.0f};
    float V = 0.0f;
};

enum class Axis { Y, Z };

struct LatheDef {
    std::vector<ProfilePoint> Profile; // ordered along the surface
    int Segments = 32;
    Axis Around = Axis::Y;
    glm::vec2 Scale{1.0f, 1.0f}; // stretches the circle into an ellipse (x, and z or y)
    glm::vec4 Color{1.0f};
    float AngleOffset = 0.0f; // radians, where segment 0 starts
};

// Surface of revolution with the profile's normals; u = angle / 2 pi (seam duplicated).
Soup Lathe(const LatheDef& def);

// The profile of a closed cylinder-like solid: flat caps at h0 and h1, side at
// radius r, rounded edges of radius bevel (steps segments each).
std::vector<ProfilePoint> RoundedCylinderProfile(float r, float h0, float h1, float bevel, int steps);

struct ExtrudeDef {
    Polygon Outline;     // counter-clockwise, in x and y
    float Z0 = 0.0f;     // back face
    float Z1 = 0.1f;     // front face
    float Bevel = 0.02f; // rounded edge radius
    int BevelSteps = 3;
    glm::vec4 FrontColor{1.0f};
    glm::vec4 SideColor{1.0f};
    float SharpCornerDeg = 40.0f; // outline corners sharper than this keep hard side edges
};

// Closed solid from a plane outline, with front and back faces and rounded bevels.
Soup Extrude(const ExtrudeDef& def);

// Flips triangles whose winding disagrees with their corners' normals.
void OrientByNormals(Soup& soup);

// Ellipsoid of the given radii around centre, with smooth normals.
Soup Ellipsoid(glm::vec3 centre, glm::vec3 radii, int segments, int rings, glm::vec4 color);

// Closed ring (torus) in the x-y plane around centre: tube radius tube, ring radius ring.
Soup Torus(glm::vec3 centre, float ring, float tube, int segments, int sides, glm::vec4 color);

// Rounded rectangle outline, counter-clockwise, centred on centre.
Polygon RoundedRect(glm::vec2 centre, glm::vec2 half, float radius, int cornerSteps);

} // namespace bw::tools
