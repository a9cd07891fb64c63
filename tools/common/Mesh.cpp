// Triangle soups: normals, UVs, welding into indexed primitives.
#include "Mesh.h"

#include <array>
#include <cmath>
#include <map>

namespace bw::tools {

namespace {

using PositionKey = std::array<long long, 3>;

// Works on loose triangles until they are welded into an indexed primitive. Normals, UVs and
// offsets are written into each corner in place, and Weld then compares all of those attributes,
// so they must be final before it runs. Corners are matched by rounding floats to whole grid
// steps, which gives exact keys for ordered maps. The bounds and volume functions read the indexed
// result.
long long Quantise(float v, float step) { return std::llround(static_cast<double>(v) / step); }

PositionKey KeyOf(glm::vec3 p) { return {Quantise(p.x, 1e-5f), Quantise(p.y, 1e-5f), Quantise(p.z, 1e-5f)}; }

// The cross product's length is twice the triangle's area, so summing these vectors weights each
// face by its size.
glm::vec3 AreaNormal(const Triangle& t) {
    return glm::cross(t.V[1].Position - t.V[0].Position, t.V[2].Position - t.V[0].Position);
}

} // namespace

glm::vec3 FaceNormal(const Triangle& t) {
    glm::vec3 n = AreaNormal(t);
    float len = glm::length(n);
    return len > 1e-12f ? n / len : glm::vec3(0.0f);
}

void AddTriangle(Soup& soup, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec4 color) {
    Triangle t;
    t.V[0].Position = a;
    t.V[1].Position = b;
    t.V[2].Position = c;
    for (Vertex& v : t.V) v.Color = color;
    soup.push_back(t);
}

void AddQuad(Soup& soup, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec4 color) {
    AddTriangle(soup, a, b, c, color);
    AddTriangle(soup, a, c, d, color);
}

void FlatNormals(Soup& soup) {
    for (Triangle& t : soup) {
        glm::vec3 n = FaceNormal(t);
        for (Vertex& v : t.V) v.Normal = n;
    }
}

// A first pass records the faces at each position, rounded to 1e-5; a second sums, for each
// corner, those whose normals are close enough to its own face. Two corners at one position can
// therefore get different normals across a hard edge.
void SmoothNormals(Soup& soup, float maxAngleDeg) {
    const float cosLimit = std::cos(glm::radians(maxAngleDeg));
    std::vector<glm::vec3> faceUnit(soup.size());
    std::vector<glm::vec3> faceArea(soup.size());
    std::map<PositionKey, std::vector<size_t>> facesAt;
    for (size_t i = 0; i < soup.size(); ++i) {
        faceArea[i] = AreaNormal(soup[i]);
        faceUnit[i] = FaceNormal(soup[i]);
        for (const Vertex& v : soup[i].V) facesAt[KeyOf(v.Position)].push_back(i);
    }
    for (size_t i = 0; i < soup.size(); ++i) {
        for (Vertex& v : soup[i].V) {
            glm::vec3 sum(0.0f);
            for (size_t j : facesAt[KeyOf(v.Position)])
                if (glm::dot(faceUnit[i], faceUnit[j]) >= cosLimit) sum += faceArea[j];
            float len = glm::length(sum);
            // The sum can vanish when contributions cancel or no face passes the angle test; the
            // corner then keeps its own face's normal.
            v.Normal = len > 1e-12f ? sum / len : faceUnit[i];
        }
    }
}

void MapUv(Soup& soup, const std::function<glm::vec2(glm::vec3)>& uvOf) {
    for (Triangle& t : soup)
        for (Vertex& v : t.V) v.Uv = uvOf(v.Position);
}

Primitive Weld(const Soup& soup) {
    using Key = std::array<long long, 12>;
    std::map<Key, uint32_t> index;
    Primitive out;
    for (const Triangle& t : soup) {
        // The length compared is twice the area. Skipping here also keeps the corners of such a
        // triangle out of the vertex list.
        if (glm::length(AreaNormal(t)) < 1e-10f) continue;
        for (const Vertex& v : t.V) {
            // Rounding puts values into cells, so two very close values on either side of a cell
            // boundary stay separate vertices.
            Key k = {Quantise(v.Position.x, 1e-6f), Quantise(v.Position.y, 1e-6f), Quantise(v.Position.z, 1e-6f),
                     Quantise(v.Normal.x, 1e-4f),   Quantise(v.Normal.y, 1e-4f),   Quantise(v.Normal.z, 1e-4f),
                     Quantise(v.Uv.x, 1e-6f),       Quantise(v.Uv.y, 1e-6f),       Quantise(v.Color.r, 1e-4f),
                     Quantise(v.Color.g, 1e-4f),    Quantise(v.Color.b, 1e-4f),    Quantise(v.Color.a, 1e-4f)};
            // The current vertex count is the index the new vertex will get, so the push below
            // must follow each successful insertion.
            auto [it, inserted] = index.try_emplace(k, static_cast<uint32_t>(out.Vertices.size()));
            if (inserted) {
                Vertex w = v;
                float len = glm::length(w.Normal);
                // A zero normal, as FlatNormals gives a degenerate face, is replaced by +Z so that
                // stored normals have unit length.
                w.Normal = len > 1e-12f ? w.Normal / len : glm::vec3(0.0f, 0.0f, 1.0f);
                out.Vertices.push_back(w);
            }
            out.Indices.push_back(it->second);
        }
    }
    return out;
}

void Translate(Soup& soup, glm::vec3 offset) {
    for (Triangle& t : soup)
        for (Vertex& v : t.V) v.Position += offset;
}

void Bounds(const Mesh& mesh, glm::vec3& min, glm::vec3& max) {
    // A mesh without vertices leaves these values, with min greater than max.
    min = glm::vec3(1e30f);
    max = glm::vec3(-1e30f);
    for (const Primitive& p : mesh.Primitives)
        for (const Vertex& v : p.Vertices) {
            min = glm::min(min, v.Position);
            max = glm::max(max, v.Position);
        }
}

double SignedVolume(const Primitive& primitive) {
    double volume = 0.0;
    for (size_t i = 0; i + 2 < primitive.Indices.size(); i += 3) {
        glm::dvec3 a = primitive.Vertices[primitive.Indices[i]].Position;
        glm::dvec3 b = primitive.Vertices[primitive.Indices[i + 1]].Position;
        glm::dvec3 c = primitive.Vertices[primitive.Indices[i + 2]].Position;
        // Each triangle forms a signed tetrahedron with the origin, and the parts outside a closed
        // surface cancel. The face (1,0,0), (0,1,0), (0,0,1) adds 1/6.
        volume += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
    return volume;
}

} // namespace bw::tools
