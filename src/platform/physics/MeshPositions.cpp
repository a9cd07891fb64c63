// The one place tinygltf is compiled for the physics module. Its namespace is
// renamed so that this copy can never clash with the renderer's own copy of
// the library in the same program; no image decoder is compiled in (images
// are skipped), and buffers are read only from the glTF file's own folder.
#include "platform/physics/MeshPositions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/core/CheckedValues.h"
#include "platform/core/FileRead.h"

// Has to stand before the include of tiny_gltf.h, whose namespace then takes the new name. The
// JSON header is included above because TINYGLTF_NO_INCLUDE_JSON stops the library from including
// its own.
#define tinygltf bw_physics_tinygltf
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_INCLUDE_JSON
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-variable"
#endif
#include <tiny_gltf.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace bw {
namespace {

namespace gltf = bw_physics_tinygltf;

// Far above any collider mesh of the game, far below what would exhaust memory.
constexpr size_t MaxHullInputPoints = size_t(1) << 22;

// Images carry nothing a hull needs.
bool SkipImage(gltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
    // True tells the loader that the image was dealt with; false would make it reject the whole
    // file.
    return true;
}

// Buffers may live next to the glTF file or below it, never elsewhere.
bool ReadInsideFolder(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* folder) {
    std::error_code ec;
    const auto& root = *static_cast<const std::filesystem::path*>(folder);
    // Resolves ".." and symbolic links first, so the path is judged by where it really leads and
    // not by its spelling.
    std::filesystem::path full = std::filesystem::weakly_canonical(path, ec);
    if (ec) {
        if (err) *err += "cannot resolve buffer \"" + path + "\"\n";
        return false;
    }
    // The comparison goes by path component, and the whole root has to match. With root /a/b, the
    // file /a/b/c.bin passes, while /a/bc/c.bin stops at "b" against "bc" and is refused.
    auto [rootEnd, fullIt] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
    if (rootEnd != root.end()) {
        if (err) *err += "buffer \"" + path + "\" lies outside the mesh's folder\n";
        return false;
    }
    Result<std::string> bytes = ReadRegularFile(full, "buffer \"" + path + "\"", MaxMeshFileBytes);
    if (!bytes) {
        if (err) *err += bytes.GetError().Message + "\n";
        return false;
    }
    out->assign(bytes->begin(), bytes->end());
    return true;
}

// Fits the loader's text into a one-line error message: newlines and spaces at the end go, inner
// newlines become semicolons, and the text is cut after 240 characters.
std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    for (char& c : s)
        if (c == '\n') c = ';';
    // The parser quotes the token it stopped in, which can be a whole embedded buffer.
    if (s.size() > 240) s = s.substr(0, 240) + "...";
    return s;
}

// Appends the positions of one primitive to out. The indices come from the file, so each step from
// accessor to view to buffer is checked before it is followed. After an error out may already hold
// some of the points; LoadMeshPositions then returns the error and drops the list.
Result<void> AppendPositions(const gltf::Model& model, int accessorIndex, const std::string& where,
                             std::vector<Vec3>& out) {
    if (accessorIndex < 0 || size_t(accessorIndex) >= model.accessors.size())
        return MakeError(ErrorCode::ParseError, where + ": POSITION names a missing accessor");
    const gltf::Accessor& acc = model.accessors[size_t(accessorIndex)];
    if (acc.type != TINYGLTF_TYPE_VEC3 || acc.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT)
        return MakeError(ErrorCode::InvalidValue, where + ": positions must be three 32-bit floats");
    if (acc.sparse.isSparse)
        return MakeError(ErrorCode::InvalidValue, where + ": sparse position accessors are not supported");
    // An accessor with no elements adds nothing, so it is accepted before a buffer view is
    // demanded of it.
    if (acc.count == 0) return {};
    if (acc.bufferView < 0 || size_t(acc.bufferView) >= model.bufferViews.size())
        return MakeError(ErrorCode::ParseError, where + ": the position accessor has no buffer view");
    const gltf::BufferView& view = model.bufferViews[size_t(acc.bufferView)];
    if (view.buffer < 0 || size_t(view.buffer) >= model.buffers.size())
        return MakeError(ErrorCode::ParseError, where + ": the buffer view names a missing buffer");
    const std::vector<unsigned char>& data = model.buffers[size_t(view.buffer)].data;
    // In glTF a stride of 0 means tightly packed, here 12 bytes per point. Interleaved data has a
    // larger one, such as 24 when a normal follows each position.
    const size_t stride = view.byteStride ? view.byteStride : 3 * sizeof(float);
    if (stride < 3 * sizeof(float))
        return MakeError(ErrorCode::ParseError, where + ": bad byte stride of the position accessor");
    // Every byte the accessor reads must lie inside its view and its buffer; the numbers
    // come from the file, so no sum or product may wrap.
    if (!RangeFits(data.size(), view.byteOffset, view.byteLength) ||
        !StridedFits(view.byteLength, acc.byteOffset, acc.count, stride, 3 * sizeof(float)))
        return MakeError(ErrorCode::ParseError, where + ": the position accessor runs past its buffer");
    // The limit of 4,194,304 points covers all primitives read so far together, and is tested
    // before any memory is reserved for the new ones.
    if (out.size() + acc.count > MaxHullInputPoints)
        return MakeError(ErrorCode::InvalidValue,
                         where + ": more than " + std::to_string(MaxHullInputPoints) + " positions");
    // With a view offset of 100, an accessor offset of 12 and a stride of 24, point 2 starts at
    // byte 100 + 12 + 48 = 160.
    const size_t first = view.byteOffset + acc.byteOffset;
    out.reserve(out.size() + acc.count);
    for (size_t i = 0; i < acc.count; ++i) {
        float p[3];
        // Copied because the offsets come from the file and need not be aligned for a float.
        std::memcpy(p, data.data() + first + i * stride, sizeof(p));
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
            return MakeError(ErrorCode::InvalidValue, where + ": a vertex position is not a finite number");
        out.emplace_back(p[0], p[1], p[2]);
    }
    return {};
}

} // namespace

Result<std::vector<Vec3>> LoadMeshPositions(const std::filesystem::path& file, const std::string& displayPath,
                                            std::string_view meshName) {
    Result<std::string> bytes = ReadGltfFile(file, displayPath);
    if (!bytes) return bytes.GetError();

    std::error_code ec;
    // Made canonical in the same way as the buffer paths, since ReadInsideFolder compares the two.
    // The callbacks hold the address of this variable, so it has to live until loading is done.
    std::filesystem::path folder = std::filesystem::weakly_canonical(file, ec).parent_path();
    gltf::TinyGLTF loader;
    loader.SetImageLoader(SkipImage, nullptr);
    gltf::FsCallbacks fs{gltf::FileExists, gltf::ExpandFilePath, ReadInsideFolder, gltf::WriteWholeFile, &folder};
    loader.SetFsCallbacks(fs);

    gltf::Model model;
    std::string err, warn;
    // The content decides between the two formats, not the file's extension: a binary glTF begins
    // with these four bytes.
    const bool binary = bytes->size() >= 4 && bytes->compare(0, 4, "glTF") == 0;
    bool ok = false;
    // An exception leaves ok false and puts its text in err, so it ends in the same ParseError as
    // a file the loader refuses.
    try {
        const auto* data = reinterpret_cast<const unsigned char*>(bytes->data());
        ok = binary ? loader.LoadBinaryFromMemory(&model, &err, &warn, data, unsigned(bytes->size()), folder.string())
                    : loader.LoadASCIIFromString(&model, &err, &warn, bytes->data(), unsigned(bytes->size()),
                                                 folder.string());
    } catch (const std::exception& e) {
        err = e.what();
    }
    bytes.Value() = std::string();
    if (!ok) return MakeError(ErrorCode::ParseError, displayPath + ": not a readable glTF file (" + Trim(err) + ")");

    std::vector<Vec3> points;
    // With no name given every mesh is taken and nothing can be missing, so a file without meshes
    // gives an empty list and no error.
    bool found = meshName.empty();
    // Goes through the meshes and not the scene's nodes, so the points stay in mesh space without
    // any node transform. Meshes that share the requested name all add their points.
    for (size_t m = 0; m < model.meshes.size(); ++m) {
        const gltf::Mesh& mesh = model.meshes[m];
        if (!meshName.empty() && mesh.name != meshName) continue;
        found = true;
        for (size_t p = 0; p < mesh.primitives.size(); ++p) {
            auto it = mesh.primitives[p].attributes.find("POSITION");
            // A primitive without positions is passed over, not treated as an error.
            if (it == mesh.primitives[p].attributes.end()) continue;
            std::string where = displayPath + ": mesh " + std::to_string(m) + " primitive " + std::to_string(p);
            Result<void> r = AppendPositions(model, it->second, where, points);
            if (!r) return r.GetError();
        }
    }
    if (!found)
        return MakeError(ErrorCode::InvalidValue, displayPath + ": no mesh named \"" + std::string(meshName) + "\"");
    return points;
}

} // namespace bw
