// Content readers for the tests.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include "ContentFiles.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <tuple>

#include <tiny_gltf.h>

namespace bw::tools::test {

namespace {

// Copies one accessor into out, or sets why and returns false. T must have exactly the size of one
// element of the requested type, because the default stride, the bounds check and the copy all use
// sizeof(T).
template <class T>
bool ReadAccessor(const tinygltf::Model& m, int index, int type, int componentType, std::vector<T>& out,
                  std::string& why) {
    if (index < 0 || index >= static_cast<int>(m.accessors.size())) return why = "accessor out of range", false;
    const tinygltf::Accessor& a = m.accessors[index];
    if (a.type != type || a.componentType != componentType) return why = "accessor has the wrong type", false;
    const tinygltf::BufferView& view = m.bufferViews[a.bufferView];
    const tinygltf::Buffer& buffer = m.buffers[view.buffer];
    // A stride of zero means the elements are tightly packed; otherwise they are interleaved with
    // other data.
    const size_t stride = view.byteStride ? view.byteStride : sizeof(T);
    const size_t begin = view.byteOffset + a.byteOffset;
    // The last element needs only its own bytes, not a whole stride: 3 elements of 12 bytes at
    // stride 32 take 2 * 32 + 12 = 76 bytes. The count is tested first because count - 1 would
    // wrap around at zero.
    if (a.count > 0 && begin + (a.count - 1) * stride + sizeof(T) > buffer.data.size())
        return why = "accessor runs past its buffer", false;
    out.resize(a.count);
    for (size_t i = 0; i < a.count; ++i) std::memcpy(&out[i], &buffer.data[begin + i * stride], sizeof(T));
    return true;
}

using Key = std::tuple<long, long, long>;
// Rounds to millionths, so 0.25 becomes 250000. Vertices split for their normals or UVs then still
// match by position, and -0 equals 0.
Key KeyOf(glm::vec3 p) { return {std::lround(p.x * 1e6), std::lround(p.y * 1e6), std::lround(p.z * 1e6)}; }

} // namespace

std::string AssetPath(const std::string& relative) { return std::string(BW_TOOLS_ASSETS) + "/" + relative; }

std::string WorkPath(const std::string& relative) { return std::string(BW_TOOLS_WORK) + "/" + relative; }

std::optional<LoadedMesh> LoadMesh(const std::string& path, std::string& why) {
    tinygltf::Model model;
    tinygltf::TinyGLTF loader;
    std::string err, warn;
    if (!loader.LoadASCIIFromFile(&model, &err, &warn, path)) return why = "does not parse: " + err, std::nullopt;
    if (model.meshes.size() != 1) return why = "expected exactly one mesh", std::nullopt;
    // Positions are measured as stored, so a node transform would make the bounds and volume
    // wrong. Even an identity transform is refused if it is written out.
    for (const tinygltf::Node& n : model.nodes)
        if (!n.matrix.empty() || !n.translation.empty() || !n.rotation.empty() || !n.scale.empty())
            return why = "a node has a transform", std::nullopt;
    LoadedMesh mesh;
    for (const tinygltf::Primitive& prim : model.meshes[0].primitives) {
        if (prim.mode != TINYGLTF_MODE_TRIANGLES) return why = "not triangles", std::nullopt;
        LoadedPrimitive p;
        // A missing attribute gives -1, which ReadAccessor refuses as out of range, so all four
        // attributes are required.
        auto attr = [&](const char* name) { return prim.attributes.count(name) ? prim.attributes.at(name) : -1; };
        if (!ReadAccessor(model, attr("POSITION"), TINYGLTF_TYPE_VEC3, TINYGLTF_COMPONENT_TYPE_FLOAT, p.Positions,
                          why) ||
            !ReadAccessor(model, attr("NORMAL"), TINYGLTF_TYPE_VEC3, TINYGLTF_COMPONENT_TYPE_FLOAT, p.Normals, why) ||
            !ReadAccessor(model, attr("TEXCOORD_0"), TINYGLTF_TYPE_VEC2, TINYGLTF_COMPONENT_TYPE_FLOAT, p.Uvs, why) ||
            !ReadAccessor(model, attr("COLOR_0"), TINYGLTF_TYPE_VEC4, TINYGLTF_COMPONENT_TYPE_FLOAT, p.Colors, why))
            return std::nullopt;
        const size_t n = p.Positions.size();
        // One index addresses all four arrays, so they must be equally long.
        if (p.Normals.size() != n || p.Uvs.size() != n || p.Colors.size() != n)
            return why = "attribute counts differ", std::nullopt;
        const int indexType = prim.indices >= 0 ? model.accessors[prim.indices].componentType : -1;
        if (indexType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
            std::vector<uint16_t> shorts;
            if (!ReadAccessor(model, prim.indices, TINYGLTF_TYPE_SCALAR, indexType, shorts, why)) return std::nullopt;
            // Widened to 32 bits, so the code after this handles one index type.
            p.Indices.assign(shorts.begin(), shorts.end());
        } else if (indexType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) {
            if (!ReadAccessor(model, prim.indices, TINYGLTF_TYPE_SCALAR, indexType, p.Indices, why))
                return std::nullopt;
        } else {
            return why = "indices missing or not uint16/uint32", std::nullopt;
        }
        if (p.Indices.empty() || p.Indices.size() % 3 != 0)
            return why = "index count not a multiple of 3", std::nullopt;
        // The loops below, and the functions that later take this primitive, index Positions
        // without checking.
        for (uint32_t i : p.Indices)
            if (i >= n) return why = "index out of range", std::nullopt;
        for (size_t i = 0; i < n; ++i) {
            mesh.Min = glm::min(mesh.Min, p.Positions[i]);
            mesh.Max = glm::max(mesh.Max, p.Positions[i]);
        }
        for (size_t i = 0; i < p.Indices.size(); i += 3) {
            glm::dvec3 a = p.Positions[p.Indices[i]], b = p.Positions[p.Indices[i + 1]],
                       c = p.Positions[p.Indices[i + 2]];
            // Adds the signed volume of the tetrahedron between the triangle and the origin:
            // corners (1,0,0), (0,1,0), (0,0,1) give 1/6. Triangles facing the origin subtract, so
            // a closed surface wound outwards sums to its enclosed volume wherever it lies, and
            // one wound inwards comes out negative.
            mesh.Volume += glm::dot(a, glm::cross(b, c)) / 6.0;
        }
        mesh.Primitives.push_back(std::move(p));
    }
    if (mesh.Primitives.empty()) return why = "no primitives", std::nullopt;
    return mesh;
}

// Counts triangles whose winding points 90 degrees or more away from the sum of their corner
// normals. Only the sign matters, so the sum needs no averaging.
int MisorientedTriangles(const LoadedPrimitive& p) {
    int bad = 0;
    for (size_t i = 0; i < p.Indices.size(); i += 3) {
        const uint32_t a = p.Indices[i], b = p.Indices[i + 1], c = p.Indices[i + 2];
        glm::vec3 n = glm::cross(p.Positions[b] - p.Positions[a], p.Positions[c] - p.Positions[a]);
        if (glm::length(n) < 1e-7f) continue; // too small to have a reliable direction
        if (glm::dot(n, p.Normals[a] + p.Normals[b] + p.Normals[c]) <= 0.0f) ++bad;
    }
    return bad;
}

// Cancels each directed edge against the same edge run the other way by a neighbour, and counts
// what is left. A closed, consistently wound surface gives 0 and a lone triangle 3. Two triangles
// sharing an edge give 4, or 6 if one is flipped, since the shared edge then runs the same way
// twice.
int OpenEdges(const LoadedPrimitive& p) {
    std::map<std::pair<Key, Key>, int> edges;
    for (size_t i = 0; i < p.Indices.size(); i += 3)
        for (int e = 0; e < 3; ++e) {
            Key a = KeyOf(p.Positions[p.Indices[i + e]]), b = KeyOf(p.Positions[p.Indices[i + (e + 1) % 3]]);
            // An edge whose ends round to the same point is its own reverse and would be counted
            // as open.
            if (a == b) continue;
            auto reverse = edges.find({b, a});
            // A cancelled edge stays in the map with count 0, so finding it is not enough.
            if (reverse != edges.end() && reverse->second > 0) --reverse->second;
            else ++edges[{a, b}];
        }
    int open = 0;
    for (const auto& [edge, count] : edges) open += count;
    return open;
}

// Returns the farthest any vertex lies in front of any triangle's plane: about 0 for a convex
// shape wound outwards, 0.01 if a vertex stands 0.01 out from a face. If every triangle is
// skipped, the result stays at -1e30.
double ConvexityError(const LoadedPrimitive& p) {
    double worst = -1e30;
    for (size_t i = 0; i < p.Indices.size(); i += 3) {
        glm::dvec3 a = p.Positions[p.Indices[i]], b = p.Positions[p.Indices[i + 1]], c = p.Positions[p.Indices[i + 2]];
        glm::dvec3 n = glm::cross(b - a, c - a);
        // A sliver's plane is too uncertain in float positions to test against (its height under 2 mm).
        double longest = std::max({glm::length(b - a), glm::length(c - b), glm::length(a - c)});
        // The cross product's length is twice the area, so dividing by the longest side gives the
        // height over it: sides 3, 4, 5 give 12 / 5 = 2.4.
        if (glm::length(n) / longest < 2e-3) continue;
        n = glm::normalize(n);
        for (const glm::vec3& v : p.Positions) worst = std::max(worst, glm::dot(glm::dvec3(v) - a, n));
    }
    return worst;
}

std::optional<LoadedImage> LoadPng(const std::string& path) {
    std::optional<std::string> bytes = ReadBytes(path);
    // 33 bytes hold the 8-byte signature and the whole 25-byte IHDR chunk, so the header reads
    // below stay inside.
    if (!bytes || bytes->size() < 33 || bytes->compare(1, 3, "PNG") != 0) return std::nullopt;
    LoadedImage img;
    // Taken from the file's header, because the decoder below converts the pixels to 8-bit RGBA
    // and hides how they were stored.
    img.BitDepth = static_cast<uint8_t>((*bytes)[24]);
    img.ColorType = static_cast<uint8_t>((*bytes)[25]);
    int channels = 0;
    unsigned char* px = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes->data()),
                                              static_cast<int>(bytes->size()), &img.Width, &img.Height, &channels, 4);
    if (!px) return std::nullopt;
    img.Rgba.assign(px, px + static_cast<size_t>(img.Width) * img.Height * 4);
    stbi_image_free(px);
    return img;
}

std::optional<LoadedWav> LoadWav(const std::string& path, std::string& why) {
    std::optional<std::string> bytes = ReadBytes(path);
    if (!bytes) return why = "cannot read", std::nullopt;
    const std::string& d = *bytes;
    // Little-endian: bytes 34 12 in hex give 0x1234. The casts to uint8_t stop a signed char from
    // spreading its sign bit over the upper byte.
    auto u16 = [&](size_t o) {
        return static_cast<uint32_t>(static_cast<uint8_t>(d[o]) | static_cast<uint8_t>(d[o + 1]) << 8);
    };
    auto u32 = [&](size_t o) { return u16(o) | u16(o + 2) << 16; };
    if (d.size() < 44 || d.compare(0, 4, "RIFF") != 0 || d.compare(8, 4, "WAVE") != 0)
        return why = "not a RIFF/WAVE file", std::nullopt;
    // The RIFF size leaves out its own first 8 bytes, so a 44-byte file must say 36.
    if (u32(4) != d.size() - 8) return why = "RIFF size does not match the file", std::nullopt;
    LoadedWav wav;
    size_t at = 12;
    bool haveFormat = false;
    while (at + 8 <= d.size()) {
        const std::string id = d.substr(at, 4);
        const uint32_t size = u32(at + 4);
        if (at + 8 + size > d.size()) return why = "chunk " + id + " runs past the end", std::nullopt;
        if (id == "fmt ") {
            wav.Format = static_cast<int>(u16(at + 8));
            wav.Channels = static_cast<int>(u16(at + 10));
            wav.SampleRate = static_cast<int>(u32(at + 12));
            wav.Bits = static_cast<int>(u16(at + 22));
            // Block align is channels * bits / 8 and byte rate is sample rate times that: 44100 Hz
            // 16-bit stereo needs 4 and 176400.
            if (u32(at + 16) != u32(at + 12) * u16(at + 20) || u16(at + 20) != u16(at + 10) * u16(at + 22) / 8)
                return why = "inconsistent byte rate or block align", std::nullopt;
            haveFormat = true;
        } else if (id == "data") {
            // Samples can be read only once the format is known. The first data chunk ends the
            // search, so later chunks are not looked at.
            if (!haveFormat || wav.Bits != 16) return why = "data before a 16-bit format chunk", std::nullopt;
            wav.Samples.resize(size / 2);
            for (size_t i = 0; i < wav.Samples.size(); ++i)
                wav.Samples[i] = static_cast<int16_t>(u16(at + 8 + i * 2)) / 32768.0f;
            return wav;
        }
        // Chunks start at even offsets, so an odd size has a padding byte it does not count: size
        // 5 moves on by 14.
        at += 8 + size + (size & 1);
    }
    return why = "no data chunk", std::nullopt;
}

// Gives nullopt when the file cannot be opened; an empty file gives an empty string, which the
// loaders above refuse by their size checks.
std::optional<std::string> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace bw::tools::test
