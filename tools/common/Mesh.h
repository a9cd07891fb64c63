// Mesh: the in-memory form of a generated mesh, as written to glTF. Builders
// first collect a triangle soup (each corner with its own attributes), choose
// the normals (flat, auto-smoothed or given), then weld equal corners into an
// indexed primitive. Front faces are counter-clockwise.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace bw::tools {

struct Vertex {
    glm::vec3 Position{0.0f};
    glm::vec3 Normal{0.0f, 0.0f, 1.0f};
    glm::vec2 Uv{0.0f};
    glm::vec4 Color{1.0f}; // linear RGB, alpha 1
};

struct Primitive {
    std::vector<Vertex> Vertices;
    std::vector<uint32_t> Indices; // triangles, counter-clockwise
};

struct Mesh {
    std::string Name;
    std::vector<Primitive> Primitives;
};

// One triangle of a soup; corners in counter-clockwise order seen from outside.
struct Triangle {
    Vertex V[3];
};

using Soup = std::vector<Triangle>;

// Unit normal of the triangle's plane (zero for a degenerate triangle).
glm::vec3 FaceNormal(const Triangle& t);

// Appends a triangle with the given corners, colour and planar attributes left at defaults.
void AddTriangle(Soup& soup, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec4 color);

// Appends the quad a-b-c-d (counter-clockwise) as two triangles.
void AddQuad(Soup& soup, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec4 color);

// Gives every corner its face's normal.
void FlatNormals(Soup& soup);

// Gives each corner the area-weighted average normal of the faces that share
// its position and lie within maxAngleDeg of its own face (hard edges beyond).
void SmoothNormals(Soup& soup, float maxAngleDeg);

// Sets every corner's UV from its position.
void MapUv(Soup& soup, const std::function<glm::vec2(glm::vec3)>& uvOf);

// Merges corners with equal attributes into an indexed primitive; drops degenerate triangles.
Primitive Weld(const Soup& soup);

// Moves every vertex by offset.
void Translate(Soup& soup, glm::vec3 offset);

// Axis-aligned bounds of every vertex of the mesh.
void Bounds(const Mesh& mesh, glm::vec3& min, glm::vec3& max);

// Signed volume enclosed by a closed primitive (positive when faces point outwards).
double SignedVolume(const Primitive& primitive);

} // namespace bw::tools
