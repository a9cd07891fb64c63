/*
 * Turns a glTF 2.0 file, text or binary, into one flat list of vertices, indices and submeshes in
 * the scene's own space. ReadGltfGeometry reads the file, lets tinygltf parse it with callbacks
 * that confine buffer files to the mesh's folder, then hands the model to Builder. Builder walks
 * the nodes to plan the triangle primitives, sizes its lists and appends each primitive with its
 * node's transform applied. Counts, offsets and references in the file are checked before the
 * memory they describe is read, and a fault becomes an error naming the file. LoadGltfMesh wraps
 * the result in a Mesh that knows where to read its geometry again.
 */
#include "platform/render/GltfLoader.h"

#include <cstring>

// Our headers first: they include nlohmann/json with default visibility, which
// tinygltf would otherwise include inside a hidden-visibility block.
#include "platform/core/CheckedValues.h"
#include "platform/core/FileRead.h"
#include "platform/core/Math.h"
#include "platform/render/Mesh.h"

// The physics module reads glTF positions with its own code; tinygltf's
// implementation lives here alone, under a namespace of this library's own so
// its symbols can never collide with another copy linked into the game.
#define tinygltf bw_render_tinygltf
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <tiny_gltf.h>
#pragma GCC diagnostic pop

namespace bw {

namespace {

namespace tg = bw_render_tinygltf;

// Handed to tinygltf as the callbacks' user pointer, so it has to outlive the parse.
struct FsGuard {
    std::filesystem::path Folder; // canonical folder of the glTF file
};

bool InsideFolder(const std::filesystem::path& folder, const std::string& path) {
    std::error_code ec;
    // Resolves links and ".." first, so a path cannot leave the folder through either; the weak
    // form also accepts a file that does not exist. A path that cannot be resolved counts as
    // outside.
    std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    if (ec) return false;
    auto f = folder.begin();
    auto q = p.begin();
    for (; f != folder.end(); ++f, ++q)
        if (q == p.end() || *f != *q) return false;
    return true;
}

// The folder test comes first, so files elsewhere are reported as missing whether or not they
// exist.
bool FsExists(const std::string& path, void* user) {
    auto* g = static_cast<FsGuard*>(user);
    std::error_code ec;
    return InsideFolder(g->Folder, path) && std::filesystem::is_regular_file(path, ec);
}

// Leaves the path as written, so a "~" or a variable name in a buffer's path is not expanded.
std::string FsExpand(const std::string& path, void*) { return path; }

// Tests the folder again instead of relying on FsExists having been asked. A separate buffer file
// has the size limit MaxMeshFileBytes, and failures are appended to err, which ends up in the
// loader's message.
bool FsRead(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
    auto* g = static_cast<FsGuard*>(user);
    if (!InsideFolder(g->Folder, path)) {
        if (err) *err += "buffer file \"" + path + "\" is outside the mesh's folder\n";
        return false;
    }
    Result<std::string> bytes = ReadRegularFile(path, "buffer file \"" + path + "\"", MaxMeshFileBytes);
    if (!bytes) {
        if (err) *err += bytes.GetError().Message + "\n";
        return false;
    }
    out->assign(bytes->begin(), bytes->end());
    return true;
}

bool FsWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err += "writing is not supported\n";
    return false;
}

bool SkipImage(tg::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
    return true; // textures come from the material, not the mesh file
}

// Limits on what one mesh file may hold: far above any mesh of the game, far below
// what would exhaust memory.
constexpr size_t MaxVertices = size_t(1) << 22;
// Three indices for each of 4,194,304 triangles, 12,582,912 in all.
constexpr size_t MaxIndices = size_t(3) << 22;

// Where an accessor's elements start in its buffer and how far apart they are; false
// when its view or any element it reads lies outside the view or the buffer.
bool AccessorSpan(const tg::Model& model, const tg::Accessor& a, size_t elem, const unsigned char*& data, size_t& start,
                  size_t& stride) {
    // glTF indexes are signed here and -1 stands for absent, so the sign is tested before the cast
    // to size_t, which would turn -1 into a huge number.
    if (a.bufferView < 0 || size_t(a.bufferView) >= model.bufferViews.size()) return false;
    const tg::BufferView& view = model.bufferViews[size_t(a.bufferView)];
    if (view.buffer < 0 || size_t(view.buffer) >= model.buffers.size()) return false;
    const tg::Buffer& buf = model.buffers[size_t(view.buffer)];
    // A stride of 0 means tightly packed, so the element's own size is used. With a view at byte
    // 100, an accessor offset of 12 and a stride of 24, element 2 starts at 100 + 12 + 2 x 24 =
    // 160.
    stride = view.byteStride ? view.byteStride : elem;
    // The view is checked against the buffer and the elements against the view. Both are needed:
    // elements could fit a view that itself runs past the buffer's data.
    if (stride < elem || !RangeFits(buf.data.size(), view.byteOffset, view.byteLength) ||
        !StridedFits(view.byteLength, a.byteOffset, a.count, stride, elem))
        return false;
    data = buf.data.data();
    start = view.byteOffset + a.byteOffset; // both inside the buffer: checked above
    return true;
}

// Reads accessor index as floats (count x components, normalised integers scaled to 0..1).
bool ReadFloats(const tg::Model& model, int index, int minComps, int maxComps, std::vector<float>& out, int& comps,
                size_t& count, std::string& why) {
    if (index < 0 || size_t(index) >= model.accessors.size()) {
        why = "accessor " + std::to_string(index) + " does not exist";
        return false;
    }
    const tg::Accessor& a = model.accessors[size_t(index)];
    // An unknown type gives -1, which the range test below refuses.
    comps = tg::GetNumComponentsInType(uint32_t(a.type));
    if (comps < minComps || comps > maxComps) {
        why = "accessor " + std::to_string(index) + " has " + std::to_string(comps) + " components";
        return false;
    }
    if (a.sparse.isSparse) {
        why = "accessor " + std::to_string(index) + " is sparse (not supported)";
        return false;
    }
    // Keeps the allocation bounded even for an accessor without a buffer view, whose count has no
    // data to be checked against.
    if (a.count > MaxVertices) {
        why = "accessor " + std::to_string(index) + " has " + std::to_string(a.count) + " elements (at most " +
              std::to_string(MaxVertices) + ")";
        return false;
    }
    count = a.count;
    // Without a buffer view no component is read, so the 4 is only there to pass the test below.
    const int compSize = a.bufferView < 0 ? 4 : tg::GetComponentSizeInBytes(uint32_t(a.componentType));
    if (compSize <= 0) {
        why = "accessor " + std::to_string(index) + " has an unknown component type";
        return false;
    }
    size_t start = 0, stride = 0;
    const unsigned char* data = nullptr;
    if (a.bufferView >= 0) {
        const size_t elem = size_t(compSize) * size_t(comps);
        if (!AccessorSpan(model, a, elem, data, start, stride)) {
            why = "accessor " + std::to_string(index) + " reads past its buffer";
            return false;
        }
    }
    // Checked against the buffer first: the element count may be anything a file says.
    out.assign(count * size_t(comps), 0.0f);
    if (a.bufferView < 0) return true; // all zeros, as glTF says
    const unsigned char* base = data + start;
    for (size_t i = 0; i < count; ++i) {
        // Elements are a stride apart, while the components within one are packed, so interleaved
        // attributes read correctly.
        const unsigned char* e = base + i * stride;
        for (int c = 0; c < comps; ++c) {
            const unsigned char* p = e + size_t(c) * size_t(compSize);
            float v = 0;
            switch (a.componentType) {
            // Copied with memcpy because a file's offsets need not be aligned for a float.
            case TINYGLTF_COMPONENT_TYPE_FLOAT: std::memcpy(&v, p, 4); break;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: v = a.normalized ? float(*p) / 255.0f : float(*p); break;
            case TINYGLTF_COMPONENT_TYPE_BYTE: {
                int8_t x;
                std::memcpy(&x, p, 1);
                // Signed values scale to -1..1. The clamp is for the lowest one: -128 / 127 is
                // about -1.008.
                v = a.normalized ? std::max(float(x) / 127.0f, -1.0f) : float(x);
                break;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                uint16_t x;
                std::memcpy(&x, p, 2);
                v = a.normalized ? float(x) / 65535.0f : float(x);
                break;
            }
            case TINYGLTF_COMPONENT_TYPE_SHORT: {
                int16_t x;
                std::memcpy(&x, p, 2);
                // As for bytes, -32768 would come out slightly below -1 without the clamp.
                v = a.normalized ? std::max(float(x) / 32767.0f, -1.0f) : float(x);
                break;
            }
            // Unsigned 32-bit integers have a known size and so get this far, but they are refused
            // as attribute values.
            default: why = "accessor " + std::to_string(index) + " has an unsupported component type"; return false;
            }
            // Stops both NaN and infinity, either of which would spread through the transforms and
            // normals. Only float components can hold them.
            if (!std::isfinite(v)) {
                why = "accessor " + std::to_string(index) + " holds a value that is not a number";
                return false;
            }
            out[i * size_t(comps) + size_t(c)] = v;
        }
    }
    return true;
}

// The caller has checked that index is not negative. One past the end makes at() throw
// std::out_of_range, which ReadGltfGeometry turns into an error.
bool ReadIndices(const tg::Model& model, int index, std::vector<uint32_t>& out, std::string& why) {
    const tg::Accessor& a = model.accessors.at(size_t(index));
    if (a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
        a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
        a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) {
        why = "indices must be unsigned integers";
        return false;
    }
    // glTF reads an accessor without a buffer view as zeros, which as indices would give only
    // collapsed triangles, so it is refused.
    if (a.type != TINYGLTF_TYPE_SCALAR || a.bufferView < 0) {
        why = "indices must be scalars in a buffer";
        return false;
    }
    // Checked before the resize below, so a count from the file cannot ask for unlimited memory.
    if (a.count > MaxIndices) {
        why = "the indices count " + std::to_string(a.count) + " (at most " + std::to_string(MaxIndices) + ")";
        return false;
    }
    const size_t size = size_t(tg::GetComponentSizeInBytes(uint32_t(a.componentType)));
    const unsigned char* data = nullptr;
    size_t start = 0, stride = 0;
    if (!AccessorSpan(model, a, size, data, start, stride)) {
        why = "indices read past their buffer";
        return false;
    }
    // Widens every index to 32 bits, so Builder can add its vertex offset without regard to the
    // file's type.
    out.resize(a.count);
    for (size_t i = 0; i < a.count; ++i) {
        const unsigned char* p = data + start + i * stride;
        uint32_t v = 0;
        if (size == 1) v = *p;
        else if (size == 2) {
            uint16_t x;
            std::memcpy(&x, p, 2);
            v = x;
        } else std::memcpy(&v, p, 4);
        out[i] = v;
    }
    return true;
}

// The node's local transform. An explicit matrix wins over the separate parts, and a node with
// neither gets the identity.
Mat4 NodeMatrix(const tg::Node& n) {
    if (n.matrix.size() == 16) {
        Mat4 m(1.0f);
        // Both glTF and glm store columns first, so value 12 of the file lands in m[3][0], the x
        // translation.
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) m[c][r] = float(n.matrix[size_t(c * 4 + r)]);
        return m;
    }
    // Built as translation x rotation x scale, so a point is scaled first and moved last. A
    // missing part is skipped, which equals its identity.
    Mat4 t(1.0f);
    if (n.translation.size() == 3)
        t = glm::translate(t, Vec3(float(n.translation[0]), float(n.translation[1]), float(n.translation[2])));
    // glTF stores a quaternion as x, y, z, w, while this constructor takes w first, hence index 3
    // in front. Normalising keeps a rounded quaternion from scaling the mesh.
    if (n.rotation.size() == 4)
        t = t * glm::mat4_cast(glm::normalize(
                    Quat(float(n.rotation[3]), float(n.rotation[0]), float(n.rotation[1]), float(n.rotation[2]))));
    if (n.scale.size() == 3) t = glm::scale(t, Vec3(float(n.scale[0]), float(n.scale[1]), float(n.scale[2])));
    return t;
}

// How many elements accessor index holds, if it exists, keeps to the limits and (in a
// buffer) fits its buffer; 0 otherwise (reading it then says what is wrong).
size_t CheckedCount(const tg::Model& model, int index, size_t limit) {
    if (index < 0 || size_t(index) >= model.accessors.size()) return 0;
    const tg::Accessor& a = model.accessors[size_t(index)];
    if (a.count > limit) return 0;
    // Such an accessor stands for zeros and has no buffer to fit, so its count alone matters.
    if (a.bufferView < 0) return a.count;
    const int comps = tg::GetNumComponentsInType(uint32_t(a.type));
    const int compSize = tg::GetComponentSizeInBytes(uint32_t(a.componentType));
    if (comps <= 0 || compSize <= 0) return 0;
    const unsigned char* data = nullptr;
    size_t start = 0, stride = 0;
    return AccessorSpan(model, a, size_t(comps) * size_t(compSize), data, start, stride) ? a.count : 0;
}

// tinygltf leaves the mode at -1 when the file gives none, and glTF's default is triangles. Strips
// and fans are not converted.
bool IsTriangles(const tg::Primitive& prim) { return prim.mode == -1 || prim.mode == TINYGLTF_MODE_TRIANGLES; }

// One primitive to build and where it goes. The pointer leads into the parsed model, which has to
// stay alive and unchanged until the build ends.
struct Placed {
    const tg::Primitive* Primitive;
    Mat4 Transform;
};

// Builds the geometry in two passes: the triangle primitives to build are listed first
// (in order, each with its node's transform), so the vertex and index lists are sized
// exactly from the accessors' counts before a vertex is made; a mesh read again later
// then holds no spare capacity either.
struct Builder {
    const tg::Model& Model;
    std::vector<Placed> Plan;
    std::vector<Vertex> Vertices;
    std::vector<uint32_t> Indices;
    std::vector<Submesh> Submeshes;
    // The reason for a failure, set by the method that returns false; the caller puts the file's
    // name before it.
    std::string Why;

    // Lists what to build without reading any vertex data. A file without scenes has no node tree
    // to start from, so each triangle primitive of its meshes is taken once, untransformed.
    bool PlanScene() {
        if (Model.scenes.empty()) {
            for (const tg::Mesh& m : Model.meshes)
                for (const tg::Primitive& prim : m.primitives)
                    if (IsTriangles(prim)) Plan.push_back({&prim, Mat4(1.0f)});
            return true;
        }
        // A missing or out-of-range default scene falls back to the first, which exists because
        // the list is not empty here.
        int scene =
            Model.defaultScene >= 0 && size_t(Model.defaultScene) < Model.scenes.size() ? Model.defaultScene : 0;
        for (int root : Model.scenes[size_t(scene)].nodes)
            if (!PlanNode(root, Mat4(1.0f), 0)) return false;
        return true;
    }

    // Adds the node's primitives, then its children's, depth first. A mesh named by two nodes is
    // planned twice, once with each transform, so its vertices are duplicated in the result.
    bool PlanNode(int index, const Mat4& parent, int depth) {
        // Nodes are not tracked as visited, so the depth limit is also what ends a cycle of
        // children. Roots have depth 0, and a node at depth 65 fails the file.
        if (index < 0 || size_t(index) >= Model.nodes.size() || depth > 64) {
            Why = "a node reference is out of range or nests too deeply";
            return false;
        }
        const tg::Node& node = Model.nodes[size_t(index)];
        // The parent stands on the left, so a point passes through the node's own transform first
        // and then up towards the root.
        Mat4 xf = parent * NodeMatrix(node);
        if (node.mesh >= 0) {
            if (size_t(node.mesh) >= Model.meshes.size()) {
                Why = "node " + std::to_string(index) + " names a missing mesh";
                return false;
            }
            for (const tg::Primitive& prim : Model.meshes[size_t(node.mesh)].primitives)
                if (IsTriangles(prim)) Plan.push_back({&prim, xf}); // lines and points are not drawn
        }
        for (int child : node.children)
            if (!PlanNode(child, xf, depth + 1)) return false;
        return true;
    }

    // Sizes the lists for the planned primitives; false when they would hold too much.
    bool Reserve() {
        // Two nodes sharing a mesh of 24 vertices and 36 indices give 48 and 72. A primitive
        // without indices is counted with one index for each vertex, as AddPrimitive makes them.
        size_t vertices = 0, indices = 0;
        for (const Placed& p : Plan) {
            auto pos = p.Primitive->attributes.find("POSITION");
            // A count of 0 for a faulty accessor is no failure yet; AddPrimitive reads the same
            // accessor later and reports what is wrong with it.
            const size_t count =
                pos == p.Primitive->attributes.end() ? 0 : CheckedCount(Model, pos->second, MaxVertices);
            vertices += count;
            indices += p.Primitive->indices >= 0 ? CheckedCount(Model, p.Primitive->indices, MaxIndices) : count;
        }
        // Limits the total as well as each accessor, since many small primitives, or one placed
        // many times, could add up. It also keeps vertex numbers within 32 bits.
        if (vertices > MaxVertices || indices > MaxIndices) {
            Why = "the mesh holds more than " + std::to_string(MaxVertices) + " vertices or " +
                  std::to_string(MaxIndices) + " indices";
            return false;
        }
        Vertices.reserve(vertices);
        Indices.reserve(indices);
        Submeshes.reserve(Plan.size());
        return true;
    }

    // The order is fixed: Reserve counts what PlanScene listed, and AddPrimitive fills the lists
    // it sized. After a failure the lists may be partly filled and must not be used.
    bool Build() {
        if (!PlanScene() || !Reserve()) return false;
        for (const Placed& p : Plan)
            if (!AddPrimitive(*p.Primitive, p.Transform)) return false;
        return true;
    }

    // Reads and checks the whole primitive before appending anything, then adds its vertices and
    // indices to the shared lists. Positions are required; normals, texture coordinates and
    // colours are optional.
    bool AddPrimitive(const tg::Primitive& prim, const Mat4& xf) {
        auto pos = prim.attributes.find("POSITION");
        if (pos == prim.attributes.end()) {
            Why = "a primitive has no POSITION";
            return false;
        }
        std::vector<float> p, n, uv, col;
        int pc = 0, nc = 0, uc = 0, cc = 0;
        size_t count = 0, nCount = 0, uCount = 0, cCount = 0;
        if (!ReadFloats(Model, pos->second, 3, 3, p, pc, count, Why)) return false;
        bool hasNormals = false, hasUv = false, hasColor = false;
        if (auto it = prim.attributes.find("NORMAL"); it != prim.attributes.end()) {
            if (!ReadFloats(Model, it->second, 3, 3, n, nc, nCount, Why)) return false;
            // An attribute whose count differs from the positions' is ignored rather than failing
            // the file, because reading it by vertex number could run past its end. Texture
            // coordinates and colours follow the same rule.
            hasNormals = nCount == count;
        }
        if (auto it = prim.attributes.find("TEXCOORD_0"); it != prim.attributes.end()) {
            if (!ReadFloats(Model, it->second, 2, 2, uv, uc, uCount, Why)) return false;
            hasUv = uCount == count;
        }
        if (auto it = prim.attributes.find("COLOR_0"); it != prim.attributes.end()) {
            if (!ReadFloats(Model, it->second, 3, 4, col, cc, cCount, Why)) return false;
            hasColor = cCount == count;
        }
        std::vector<uint32_t> idx;
        if (prim.indices >= 0) {
            if (!ReadIndices(Model, prim.indices, idx, Why)) return false;
        } else {
            // Without indices the vertices form triangles in their stored order, so they are
            // numbered 0, 1, 2 and so on and then follow the same path.
            idx.resize(count);
            for (size_t i = 0; i < count; ++i) idx[i] = uint32_t(i);
        }
        if (idx.size() % 3 != 0) {
            Why = "a triangle primitive's index count is not a multiple of 3";
            return false;
        }
        // Checked against this primitive's own count, before the offset is added; afterwards a bad
        // index could silently point into another primitive's vertices.
        for (uint32_t i : idx)
            if (i >= count) {
                Why = "an index points past the primitive's vertices";
                return false;
            }
        // Where this primitive's vertices start in the shared list, taken before any are added.
        const uint32_t base = uint32_t(Vertices.size());
        // Normals need the inverse transpose to stay at right angles to a surface under uneven
        // scaling. With x scaled by 2, the normal (1, 1, 0) becomes (0.5, 1, 0) before
        // normalising, not (2, 1, 0).
        const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(xf)));
        for (size_t i = 0; i < count; ++i) {
            Vertex v;
            v.Position = Vec3(xf * Vec4(p[i * 3], p[i * 3 + 1], p[i * 3 + 2], 1));
            if (hasNormals) {
                Vec3 nn = nm * Vec3(n[i * 3], n[i * 3 + 1], n[i * 3 + 2]);
                // A normal of almost no length cannot be normalised without dividing by about
                // zero, so it points up instead.
                v.Normal = glm::length(nn) > 1e-12f ? glm::normalize(nn) : Vec3(0, 1, 0);
            } else {
                // Starts at zero because the face normals are summed into it below.
                v.Normal = Vec3(0.0f);
            }
            if (hasUv) v.Uv = Vec2(uv[i * 2], uv[i * 2 + 1]);
            if (hasColor) {
                // cc is 3 or 4 as the file has it, so it is both the step between colours and the
                // test for an alpha; without one the colour is opaque.
                const float* c = &col[i * size_t(cc)];
                v.Tint = Color(c[0], c[1], c[2], cc == 4 ? c[3] : 1.0f);
            }
            Vertices.push_back(v);
        }
        // Taken before the append below, because the submesh and the normal pass both start here.
        const uint32_t first = uint32_t(Indices.size());
        // Makes the index count from the start of the shared list: with 24 vertices already there,
        // index 3 becomes 27.
        for (uint32_t i : idx) Indices.push_back(base + i);
        if (!hasNormals) {
            // Smooth normals from the faces, weighted by their areas.
            for (size_t t = first; t + 2 < Indices.size(); t += 3) {
                Vertex& a = Vertices[Indices[t]];
                Vertex& b = Vertices[Indices[t + 1]];
                Vertex& c = Vertices[Indices[t + 2]];
                // The cross product is as long as twice the triangle's area, so adding it
                // unnormalised gives the weighting. Only corners that share an index are smoothed
                // together; separate vertices at one position keep separate normals.
                Vec3 fn = glm::cross(b.Position - a.Position, c.Position - a.Position);
                a.Normal += fn;
                b.Normal += fn;
                c.Normal += fn;
            }
            // Starts at base so that the finished normals of earlier primitives are left alone. A
            // vertex used by no face, or only by collapsed ones, still has a zero sum and gets the
            // upward normal.
            for (size_t i = base; i < Vertices.size(); ++i) {
                Vec3& nn = Vertices[i].Normal;
                nn = glm::length(nn) > 1e-20f ? glm::normalize(nn) : Vec3(0, 1, 0);
            }
        }
        // An empty primitive leaves no submesh, so every one listed has something to draw.
        if (!idx.empty()) Submeshes.push_back({first, uint32_t(idx.size())});
        return true;
    }
};

} // namespace

// Reads, parses and builds in turn, returning an error that begins with relPath at the first step
// to fail. The caller owns the lists it gets; nothing in them refers to the parsed model.
Result<GltfGeometry> ReadGltfGeometry(const std::filesystem::path& file, const std::string& relPath) {
    Result<std::string> bytes = ReadGltfFile(file, relPath);
    if (!bytes) return bytes.GetError();
    std::error_code ec;
    // The folder is taken from the resolved path, so for a linked mesh file its buffers are looked
    // for beside the real file. InsideFolder depends on this canonical form.
    FsGuard guard{std::filesystem::weakly_canonical(file, ec).parent_path()};
    tg::TinyGLTF loader;
    loader.SetImageLoader(SkipImage, nullptr);
    // Holds a pointer to guard, a local of this function, so loader must not be used after it
    // returns.
    tg::FsCallbacks fs{FsExists, FsExpand, FsRead, FsWrite, &guard};
    loader.SetFsCallbacks(fs);
    tg::Model model;
    std::string err, warn;
    // Decided by the four bytes that open every binary glTF, not by the file's extension; shorter
    // files are taken as text.
    const bool binary = bytes->size() >= 4 && bytes->compare(0, 4, "glTF") == 0;
    bool ok = false;
    // An exception from the parser becomes an ordinary error: ok stays false and the message takes
    // the same path as a reported fault.
    try {
        const std::string base = guard.Folder.string();
        const auto* data = reinterpret_cast<const unsigned char*>(bytes->data());
        ok = binary ? loader.LoadBinaryFromMemory(&model, &err, &warn, data, unsigned(bytes->size()), base)
                    : loader.LoadASCIIFromString(&model, &err, &warn, bytes->data(), unsigned(bytes->size()), base);
    } catch (const std::exception& e) {
        err = e.what();
    }
    // The model has its own copy of the buffers, so the file's bytes are let go before the build
    // takes more memory.
    bytes.Value() = std::string();
    if (!ok) {
        while (!err.empty() && err.back() == '\n') err.pop_back();
        // The parser quotes the token it stopped in, which can be a whole embedded buffer.
        if (err.size() > 240) err = err.substr(0, 240) + "...";
        return MakeError(ErrorCode::ParseError,
                         relPath + ": not a readable glTF 2.0 file: " + (err.empty() ? "unknown fault" : err));
    }
    Builder b{model, {}, {}, {}, {}, {}};
    try {
        // The parser can accept a model whose references lead nowhere; at() then throws during the
        // build, and the handlers below turn that into an error as well.
        if (!b.Build()) return MakeError(ErrorCode::ParseError, relPath + ": " + b.Why);
    } catch (const std::out_of_range&) {
        return MakeError(ErrorCode::ParseError, relPath + ": a buffer or buffer view reference is out of range");
    } catch (const std::exception& e) { // bad_alloc, length_error: never past the limits above, but never fatal
        return MakeError(ErrorCode::ParseError, relPath + ": cannot build the mesh: " + e.what());
    }
    // A file with only lines or points, or with empty primitives, builds without fault but leaves
    // nothing to draw.
    if (b.Indices.empty()) return MakeError(ErrorCode::ParseError, relPath + ": the file holds no triangles");
    return GltfGeometry{std::move(b.Vertices), std::move(b.Indices), std::move(b.Submeshes)};
}

// Goes through the full read once even though drawing comes later, so a faulty file is reported at
// load time and not at the first draw.
Result<std::shared_ptr<Mesh>> LoadGltfMesh(const std::filesystem::path& file, const std::string& relPath) {
    Result<GltfGeometry> geometry = ReadGltfGeometry(file, relPath);
    if (!geometry) return geometry.GetError();
    // Checked, counted and bounded here; the geometry itself goes until it is drawn.
    auto mesh = std::make_shared<Mesh>(std::move(geometry->Vertices), std::move(geometry->Indices),
                                       std::move(geometry->Submeshes));
    // Gives the mesh the path it needs to read the geometry again, so the file has to stay in
    // place after loading.
    mesh->ReadFrom(file, relPath);
    return mesh;
}

} // namespace bw
